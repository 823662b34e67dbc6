#pragma once
// The host's scene: documents with objects, a selection and an undo journal; views with a perspective
// camera; windows whose mouse drags are played from a script; object arrays; registered plug-in objects
// with a description and a change count; and a record of the commands, redraws and notifications the
// plug-in asked for. Every pointer the plug-in passes in is checked against what the host handed out.
//
// GeneralOps (position 1):
//   23 void (int32_t, bool): recorded
//   29 void (int32_t drawFlags, intptr_t): one redraw, recorded
//   37 Document* (): the active document
//   49 void (Window*, int32_t channel, double x, double y, int32_t flags): starts the window's drag script
//   50 int32_t (Window*, double* dx, double* dy, C* channels): 3 with the next step, then the script's end
//      (2 finished or 1 Escape) with zero movement; a window fed live asks its source for each step
//   51 int32_t (Window*): ends the drag; the script's end
//   66 HostObject* (int32_t id, int32_t kind): the registered plug-in object, or null
//   77 bool (int32_t command, const CommandRecord*): recorded with a copy of the settings and selection
//   78 void (int32_t event): recorded
// SceneObjectOps (18): 3 Vector* (Object*, Vector* result); 4 void (Object*, const Vector*), a change;
//   99 int32_t (HostObject*, int32_t): the change count
// SceneDocumentOps (19): 19 / 20 void (Document*): change bracket; 35 void (Document*, List*, int32_t flags):
//   the selected objects, children of selected objects only with flag 1; 48 void (Document*, int32_t):
//   restores the last undo step; 98 void (Document*, int32_t type, Object*, void*): snapshots the object
//   into the undo step of the current mouse event
// EditorViewOps (26): 11 / 12 Vector* (Vector* result, View*, const Vector*): world to screen and back
// DataValueOps (33): 0 void (Value*): empties it; 14 int32_t (const Value*); 15 double (const Value*)
// ObjectArrayOps (34): 6 bool (HostObject*, Description*, int32_t): loads the object's description;
//   7 / 8 bool (HostObject*, const ParamId*, Value*, int32_t): reads or writes a parameter by its first
//   level; 34 List* (); 35 void (List** variable); 36 int32_t (const List*); 37 Object* (const List*,
//   int32_t); 39 void (List*)
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mhost/app/settings.h"

namespace mhost {

class HostApplication;

struct Vec3 {
  double x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};
Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, double s);
double Dot(const Vec3& a, const Vec3& b);

// A typed parameter value as the host keeps it; the plug-in sees it as 16 bytes: type, then payload.
struct ParameterValue {
  int32_t type = 0;
  uint64_t payload = 0;
  static ParameterValue Int32(int32_t value);
  static ParameterValue Float(double value);
  bool operator==(const ParameterValue&) const = default;
};

class HostObject {
 public:
  virtual ~HostObject() = default;
  int32_t changeCount = 0;
  std::map<int32_t, ParameterValue> parameters;
  void Touch() { ++changeCount; }
};

struct Object;

// Objects by their address, for checking the pointers a plug-in passes in: open addressing over a table
// of at least twice the objects' count, so that a look-up is mostly one probe of one array.
class ObjectIndex {
 public:
  void Add(Object* object);
  Object* Find(const void* pointer) const;

 private:
  size_t Slot(const void* pointer) const;
  std::vector<Object*> slots_;
  size_t count_ = 0;
};

struct Document;

struct Object : HostObject {
  std::string name;
  Vec3 position;
  std::vector<Vec3> points;  // relative to the position; snapping targets beside the position itself
  Object* parent = nullptr;
  bool selected = false;
  Document* document = nullptr;
  Object* following = nullptr;  // the document's next object
};

struct UndoEntry {
  Object* object;
  Vec3 position;
  std::map<int32_t, ParameterValue> parameters;
};

struct UndoStep {
  uint64_t event = 0;
  std::vector<UndoEntry> entries;
};

struct Document : HostObject {
  std::string name;
  std::vector<std::unique_ptr<Object>> objects;
  std::vector<UndoStep> undo;
  int32_t changeDepth = 0;
  int32_t changeBrackets = 0;
  int64_t reverts = 0;

  Object* AddObject(const std::string& name, Vec3 position, Object* parent = nullptr);
  Object* FindObject(const std::string& name) const;
  // The object a pointer the plug-in passes names, in constant time; null when it is none of ours.
  Object* ObjectAt(const void* pointer) const { return index_.Find(pointer); }
  // In document order; children of selected objects only when withChildren is set.
  std::vector<Object*> Selection(bool withChildren) const;
  void Select(const std::vector<Object*>& objects);
  // Whether the object or one of its ancestors is selected.
  static bool InSelection(const Object* object);
  // Puts back what the last undo step recorded; false when the journal is empty.
  bool RevertLastUndoStep();

 private:
  ObjectIndex index_;
};

// A perspective camera: position, orthonormal axes (right, up, forward) and a focal length in pixels
// around the screen centre. Screen y grows downwards; depth is the distance along the forward axis.
struct Camera {
  Vec3 position{0, 0, -1000};
  Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  double focal = 800;
  double width = 800, height = 600;

  // Looks from position at target, keeping the world's y axis up.
  void LookAt(Vec3 from, Vec3 target);
  Vec3 WorldToScreen(const Vec3& world) const;
  Vec3 ScreenToWorld(const Vec3& screen) const;
};

struct View {
  Document* document = nullptr;
  Camera camera;
};

struct DragStep {
  double dx = 0, dy = 0;
};

inline constexpr int32_t DRAG_ESCAPE = 1, DRAG_FINISHED = 2, DRAG_CONTINUE = 3;

struct Window {
  View* view = nullptr;
  std::vector<DragStep> script;
  int32_t end = DRAG_FINISHED;  // what the drag answers after the last step
  // When set, the drag is fed live instead of from the script: each poll asks for the next step, and an
  // answer other than DRAG_CONTINUE ends the drag with that result.
  std::function<int32_t(DragStep* step)> live;

  // What the plug-in did with it.
  bool dragging = false;
  bool ended = false;  // the live source ended this drag
  int32_t channel = 0, flags = 0;
  double x = 0, y = 0;
  size_t next = 0;
  int64_t begins = 0, polls = 0, finishes = 0;
  // The positions of the view's document's objects, in document order, when the drag first answered
  // its end: what the user saw the moment Escape was pressed or the button released.
  std::optional<std::vector<Vec3>> atEnd;
};

struct ObjectList {
  std::vector<Object*> objects;
  bool flushed = false;
};

// A registered plug-in as a host object: a description of elements, each with a container.
struct PluginObject : HostObject {
  int32_t id = 0;
  int32_t kind = 0;
  bool hasDescription = true;
  std::map<int32_t, SettingsStore> elements;
};

struct CommandCall {
  int32_t command = 0;
  void* document = nullptr;
  void* object = nullptr;
  std::optional<SettingsStore> settings;
  int32_t mode = 0;
  int32_t flags = 0;
  std::vector<Object*> selection;
  bool selectionFlushed = false;
};

class Scene {
 public:
  explicit Scene(HostApplication& app) : app_(app) {}
  ~Scene();

  Document* AddDocument(const std::string& name);
  View* AddView(Document* document);
  Window* AddWindow(View* view);
  PluginObject* AddPluginObject(int32_t id, int32_t kind);
  // A container the host owns, for the events it delivers.
  void* MakeEventContainer(const SettingsStore& content);
  // A new mouse event begins: undo entries recorded from now on form a new step.
  void BeginMouseEvent() { ++event_; }

  Document* active = nullptr;
  bool commandAnswer = true;
  // Called after each redraw the plug-in asks for, when set.
  std::function<void()> onRedraw;
  // Objects the host hands back in a command's result array, which the caller must free.
  std::optional<std::vector<Object*>> commandResult;

  std::vector<CommandCall> commands;
  std::vector<int32_t> redraws;
  std::vector<int32_t> notifications;
  std::vector<std::pair<int32_t, bool>> entry23;

  // Checked lookups: null with a fault when the pointer is not one the host handed out.
  Document* FindDocument(const void* pointer, const char* operation);
  // A walk over the objects in document order (a drag's) finds each next to the last one found, which
  // is checked first, inline; every other look-up goes through the index.
  Object* FindObject(const void* pointer, const char* operation) {
    if (Object* next = nextObject_.load(std::memory_order_relaxed); next == pointer && next != nullptr) {
      nextObject_.store(next->following, std::memory_order_relaxed);
      return next;
    }
    return FindIndexedObject(pointer, operation);
  }
  HostObject* FindHostObject(const void* pointer, const char* operation);
  View* FindView(const void* pointer, const char* operation);
  Window* FindWindow(const void* pointer, const char* operation);
  // A drag asks for the same array once per object: the last one found is checked first, inline.
  ObjectList* FindList(const void* pointer, const char* operation) {
    if (ObjectList* last = lastList_.load(std::memory_order_relaxed); last == pointer && last != nullptr)
      return last;
    return FindListInSet(pointer, operation);
  }
  PluginObject* FindPlugin(int32_t id, int32_t kind) const;
  // What a pointer is to the scene, as a JSON value for the trace ("" when it is none of its own).
  std::string Describe(const void* pointer) const;

  ObjectList* NewList();
  void FreeList(ObjectList* list);
  size_t LiveLists() const { return lists_.size(); }
  uint64_t Event() const { return event_; }
  // Faults for what the plug-in left behind: arrays not freed, open change brackets.
  void ReportLeftovers();

  std::vector<std::unique_ptr<Document>>& Documents() { return documents_; }

 private:
  Object* FindIndexedObject(const void* pointer, const char* operation);
  ObjectList* FindListInSet(const void* pointer, const char* operation);

  HostApplication& app_;
  std::vector<std::unique_ptr<Document>> documents_;
  std::vector<std::unique_ptr<View>> views_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::vector<std::unique_ptr<PluginObject>> plugins_;
  std::set<ObjectList*> lists_;
  // Hints, read and written from any thread, each use checked against what the host handed out: the
  // object after the one FindObject found last (objects live as long as the scene), and the live array
  // FindList found last (cleared when it is freed).
  std::atomic<Object*> nextObject_{nullptr};
  std::atomic<ObjectList*> lastList_{nullptr};
  uint64_t event_ = 1;
};

void InstallSceneEntries(HostApplication& app);

}  // namespace mhost

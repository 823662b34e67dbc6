/*
 * Models the host's documents, objects, views, windows, plug-in objects and object arrays, and
 * answers calls on them through numbered table entries. An entry counts its call through World,
 * turns the raw pointers it was given into known objects by address lookup, and then reads or
 * changes the scene. Pointers that match nothing are recorded as session faults, and the entry
 * falls back to a neutral answer. Several entries also log what they were asked, in the scene or
 * on the window or document concerned. InstallSceneEntries must run before the entries can be
 * reached through the application, and ReportLeftovers settles what callers left open.
 */
#include "mhost/app/scene.h"

#include <cmath>
#include <cstring>

#include "mhost/app/constants.h"
#include "mhost/app/data_values.h"
#include "mhost/app/descriptions.h"
#include "mhost/app/host_application.h"
#include "mhost/app/images.h"
#include "mhost/app/session.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

Vec3 operator+(const Vec3& a, const Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(const Vec3& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

namespace {

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Divides by the length, so the vector must not be zero.
Vec3 Normalized(const Vec3& a) {
  return a * (1.0 / std::sqrt(Dot(a, a)));
}

}  // namespace

// The step through uint32_t keeps a negative value from being sign-extended into the upper half of
// the payload: -1 is stored as 0x00000000FFFFFFFF.
ParameterValue ParameterValue::Int32(int32_t value) {
  return {DATA_TYPE_INT32, static_cast<uint64_t>(static_cast<uint32_t>(value))};
}

// The payload holds the bit pattern of the double, not a converted integer, so a reader has to
// copy the bits back.
ParameterValue ParameterValue::Float(double value) {
  ParameterValue result{DATA_TYPE_REAL, 0};
  std::memcpy(&result.payload, &value, sizeof(value));
  return result;
}

// The mask works as a remainder only because the table size is a power of two. With 16 slots,
// address 0x1230 shifts to 0x123 and lands in slot 3.
size_t ObjectIndex::Slot(const void* pointer) const {
  // The address itself, past the allocator's alignment: objects made one after another land in
  // neighbouring slots, so a drag over them walks the table in order.
  return static_cast<size_t>(reinterpret_cast<uintptr_t>(pointer) >> 4) & (slots_.size() - 1);
}

// Probes linearly from the home slot until it meets the pointer or an empty slot. The loop ends
// because Add keeps at least half of the slots empty. The pointer is compared but not
// dereferenced, so an arbitrary address may be looked up, and null yields null.
Object* ObjectIndex::Find(const void* pointer) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t slot = Slot(pointer);; slot = (slot + 1) & mask) {
    Object* object = slots_[slot];
    if (object == nullptr || object == pointer) return object;
  }
}

// Grows before inserting, so that the table is at most half full. It starts at 16 slots; the ninth
// object gives 2 * 9 > 16 and doubles it to 32. Duplicates are not detected, so an object must be
// added once.
void ObjectIndex::Add(Object* object) {
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<Object*> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, nullptr);
    // The count restarts because the recursive calls count the kept objects again. They cannot
    // trigger another growth, since the new table has room for all of them. Each must be placed
    // afresh, as its slot depends on the table size.
    count_ = 0;
    for (Object* kept : old) {
      if (kept != nullptr) Add(kept);
    }
  }
  const size_t mask = slots_.size() - 1;
  size_t slot = Slot(object);
  while (slots_[slot] != nullptr) slot = (slot + 1) & mask;
  slots_[slot] = object;
  ++count_;
}

Object* Document::AddObject(const std::string& objectName, Vec3 objectPosition, Object* objectParent) {
  auto object = std::make_unique<Object>();
  object->name = objectName;
  object->position = objectPosition;
  object->parent = objectParent;
  object->document = this;
  // Links the previous last object to the new one, so that following gives the order of creation.
  // This must happen before the push, while back() is still the predecessor.
  if (!objects.empty()) objects.back()->following = object.get();
  objects.push_back(std::move(object));
  index_.Add(objects.back().get());
  return objects.back().get();
}

// Names need not be unique; the object added first wins.
Object* Document::FindObject(const std::string& objectName) const {
  for (const auto& object : objects) {
    if (object->name == objectName) return object.get();
  }
  return nullptr;
}

// True if the object itself or any of its ancestors is selected. Null, the parent of a top-level
// object, gives false.
bool Document::InSelection(const Object* object) {
  for (; object != nullptr; object = object->parent) {
    if (object->selected) return true;
  }
  return false;
}

std::vector<Object*> Document::Selection(bool withChildren) const {
  std::vector<Object*> result;
  for (const auto& object : objects) {
    if (!object->selected) continue;
    // Without children, an object is dropped when any ancestor is selected, however far up. If a
    // parent and its child are both selected, the result is the parent alone; with children it is
    // both, in document order.
    if (!withChildren && InSelection(object->parent)) continue;
    result.push_back(object.get());
  }
  return result;
}

void Document::Select(const std::vector<Object*>& chosen) {
  for (const auto& object : objects) object->selected = false;
  for (Object* object : chosen) {
    // ObjectAt screens the pointer before it is used, so an entry that this document does not know
    // is skipped.
    if (Object* own = ObjectAt(object)) own->selected = true;
  }
}

bool Document::RevertLastUndoStep() {
  if (undo.empty()) return false;
  const UndoStep step = std::move(undo.back());
  undo.pop_back();
  // Goes backwards so that the oldest entry wins when an object was recorded twice in one step. If
  // its x was recorded as 0 and then as 5, the loop restores 5 first and 0 last, the state before
  // the step.
  for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it) {
    it->object->position = it->position;
    it->object->parameters = it->parameters;
    it->object->Touch();
  }
  return true;
}

// Builds an orthogonal frame from the view direction and the world's y axis. The two points must
// differ and the direction must not be vertical, or a zero vector would be normalized. Looking
// from the origin to (0, 0, 1) gives right (1, 0, 0) and up (0, 1, 0).
void Camera::LookAt(Vec3 from, Vec3 target) {
  position = from;
  forward = Normalized(target - from);
  right = Normalized(Cross(Vec3{0, 1, 0}, forward));
  up = Cross(forward, right);
}

// Projects by focal / depth around the screen centre, with y growing downwards, and returns the
// depth as z so that ScreenToWorld can undo it. With an 800 by 600 view and focal 1000, a point 2
// right, 1 up and 500 ahead has scale 0.5 * 4 = 2 and lands at (404, 298, 500).
Vec3 Camera::WorldToScreen(const Vec3& world) const {
  const Vec3 local = world - position;
  const double depth = Dot(local, forward);
  // On the camera's own plane perspective collapses; the point is put at the screen centre.
  const double scale = depth != 0 ? focal / depth : 0;
  return {width / 2 + Dot(local, right) * scale, height / 2 - Dot(local, up) * scale, depth};
}

// Inverse of WorldToScreen, using screen.z as the depth along forward. For (404, 298, 500) in the
// same view the scale is 0.5, which gives back 2 right and 1 up. A depth of 0 yields the camera
// position, whatever x and y are.
Vec3 Camera::ScreenToWorld(const Vec3& screen) const {
  const double scale = screen.z / focal;
  const double x = (screen.x - width / 2) * scale;
  const double y = (height / 2 - screen.y) * scale;
  return position + right * x + up * y + forward * screen.z;
}

// Lists are held as raw pointers and owned by the scene, so those still in the set are deleted
// here. FreeList and ReportLeftovers take out the ones they delete, which prevents a second
// delete.
Scene::~Scene() {
  for (ObjectList* list : lists_) delete list;
}

Document* Scene::AddDocument(const std::string& name) {
  documents_.push_back(std::make_unique<Document>());
  documents_.back()->name = name;
  // The first document added becomes the active one; later ones leave it unchanged.
  if (active == nullptr) active = documents_.back().get();
  return documents_.back().get();
}

View* Scene::AddView(Document* document) {
  views_.push_back(std::make_unique<View>());
  views_.back()->document = document;
  return views_.back().get();
}

Window* Scene::AddWindow(View* view) {
  windows_.push_back(std::make_unique<Window>());
  windows_.back()->view = view;
  return windows_.back().get();
}

PluginObject* Scene::AddPluginObject(int32_t id, int32_t kind) {
  plugins_.push_back(std::make_unique<PluginObject>());
  plugins_.back()->id = id;
  plugins_.back()->kind = kind;
  return plugins_.back().get();
}

void* Scene::MakeEventContainer(const SettingsStore& content) {
  return app_.Settings().MakeHostContainer(content);
}

namespace {

// Searches by address alone and does not dereference the pointer, so a stale or foreign one simply
// gives null.
template <typename T>
T* FindIn(const std::vector<std::unique_ptr<T>>& items, const void* pointer) {
  for (const auto& item : items) {
    if (item.get() == pointer) return item.get();
  }
  return nullptr;
}

// Faults are rare: their texts are built out of line, so that an entry's own path stays short.
[[gnu::cold, gnu::noinline]] void Fault(const char* operation, const char* what) {
  Session::RecordFault(std::string(operation) + " with something that is not " + what);
}

[[gnu::cold, gnu::noinline]] void RecordFault(const char* fault) {
  Session::RecordFault(fault);
}

}  // namespace

// Names a pointer as a small JSON object: objects and documents by name, views and windows by
// their position in creation order, plug-in objects by id. An unknown pointer gives an empty
// string and, unlike the Find methods, records no fault.
std::string Scene::Describe(const void* pointer) const {
  const auto index = [&](const auto& items) -> int64_t {
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].get() == pointer) return static_cast<int64_t>(i);
    }
    return -1;
  };
  for (const auto& document : documents_) {
    if (const Object* object = document->ObjectAt(pointer))
      return "{\"object\":" + JsonText(object->name) + "}";
    if (document.get() == pointer) return "{\"document\":" + JsonText(document->name) + "}";
  }
  if (const int64_t view = index(views_); view >= 0) return "{\"view\":" + std::to_string(view) + "}";
  if (const int64_t window = index(windows_); window >= 0)
    return "{\"window\":" + std::to_string(window) + "}";
  for (const auto& plugin : plugins_) {
    if (plugin.get() == pointer) return "{\"plugin_object\":" + std::to_string(plugin->id) + "}";
  }
  if (lists_.count(static_cast<ObjectList*>(const_cast<void*>(pointer))) != 0)
    return "{\"object_array\":true}";
  return {};
}

Document* Scene::FindDocument(const void* pointer, const char* operation) {
  Document* document = FindIn(documents_, pointer);
  if (document == nullptr) Fault(operation, "a document of the host");
  return document;
}

// Searches the documents' indexes in turn. On success it also stores the object added after the
// found one in nextObject_, which is null for the last object of a document.
Object* Scene::FindIndexedObject(const void* pointer, const char* operation) {
  for (const auto& document : documents_) {
    if (Object* object = document->ObjectAt(pointer)) {
      nextObject_.store(object->following, std::memory_order_relaxed);
      return object;
    }
  }
  Fault(operation, "an object of the host");
  return nullptr;
}

// Accepts the three kinds that share the HostObject base: documents, plug-in objects and scene
// objects. It does not move nextObject_.
HostObject* Scene::FindHostObject(const void* pointer, const char* operation) {
  if (Document* document = FindIn(documents_, pointer)) return document;
  if (PluginObject* plugin = FindIn(plugins_, pointer)) return plugin;
  for (const auto& document : documents_) {
    if (Object* object = document->ObjectAt(pointer)) return object;
  }
  Fault(operation, "a host object");
  return nullptr;
}

View* Scene::FindView(const void* pointer, const char* operation) {
  View* view = FindIn(views_, pointer);
  if (view == nullptr) Fault(operation, "a view of the host");
  return view;
}

Window* Scene::FindWindow(const void* pointer, const char* operation) {
  Window* window = FindIn(windows_, pointer);
  if (window == nullptr) Fault(operation, "a window of the host");
  return window;
}

ObjectList* Scene::FindListInSet(const void* pointer, const char* operation) {
  // The cast only gives the pointer the set's key type; the address is compared, not followed, so
  // an already freed array is reported instead of read.
  auto it = lists_.find(static_cast<ObjectList*>(const_cast<void*>(pointer)));
  if (it == lists_.end()) {
    Fault(operation, "a live object array");
    return nullptr;
  }
  lastList_.store(*it, std::memory_order_relaxed);
  return *it;
}

// Both id and kind must match. A miss is an ordinary answer here and records no fault.
PluginObject* Scene::FindPlugin(int32_t id, int32_t kind) const {
  for (const auto& plugin : plugins_) {
    if (plugin->id == id && plugin->kind == kind) return plugin.get();
  }
  return nullptr;
}

ObjectList* Scene::NewList() {
  auto* list = new ObjectList();
  lists_.insert(list);
  return list;
}

void Scene::FreeList(ObjectList* list) {
  // Clears the remembered list before deleting it; otherwise lastList_ would keep the address of
  // freed memory.
  if (list == lastList_.load(std::memory_order_relaxed)) lastList_.store(nullptr, std::memory_order_relaxed);
  lists_.erase(list);
  delete list;
}

// Records one fault for all unfreed arrays together and one for each document whose change bracket
// is still open. Emptying the set after the deletes matters, because the destructor walks the same
// set.
void Scene::ReportLeftovers() {
  if (!lists_.empty())
    Session::RecordFault(std::to_string(lists_.size()) + " object arrays were never freed");
  for (ObjectList* list : lists_) delete list;
  lists_.clear();
  lastList_.store(nullptr, std::memory_order_relaxed);
  for (const auto& document : documents_) {
    if (document->changeDepth != 0) {
      Session::RecordFault("document " + document->name + " left with an open change bracket");
    }
  }
}

namespace {

// The entry's position and number are constants, so that counting the call is one increment.
template <int32_t POSITION, int32_t ENTRY>
Scene& World() {
  // Needs a current session. The entries come through here before they check their arguments, so
  // refused and faulty calls are counted too.
  HostApplication& app = Session::Current()->App();
  app.CountCall(POSITION, ENTRY);
  return app.GetScene();
}

// A vector in memory is three consecutive doubles, 24 bytes, in the order x, y, z. WriteVector
// uses the same layout.
Vec3 ReadVector(const void* pointer) {
  return {wire::Read<double>(pointer, 0), wire::Read<double>(pointer, 8), wire::Read<double>(pointer, 16)};
}

void WriteVector(void* pointer, const Vec3& v) {
  wire::Write<double>(pointer, 0, v.x);
  wire::Write<double>(pointer, 8, v.y);
  wire::Write<double>(pointer, 16, v.z);
}

// General services.

void Entry23(int32_t value, bool flag) {
  World<TABLE_GENERAL, 23>().entry23.emplace_back(value, flag);
}
void RedrawViews(int32_t flags, intptr_t) {
  Scene& scene = World<TABLE_GENERAL, 29>();
  // Logged before the callback runs, so the callback already sees this redraw in the list.
  scene.redraws.push_back(flags);
  if (scene.onRedraw) scene.onRedraw();
}
void* ActiveDocument() {
  return World<TABLE_GENERAL, 37>().active;
}

void BeginMouseDrag(void* pointer, int32_t channel, double x, double y, int32_t flags) {
  Window* window = World<TABLE_GENERAL, 49>().FindWindow(pointer, "mouse drag start");
  if (window == nullptr) return;
  // A second start is recorded as a fault but still restarts the drag with the new values.
  if (window->dragging) RecordFault("mouse drag started twice");
  window->dragging = true;
  window->channel = channel;
  window->flags = flags;
  window->x = x;
  window->y = y;
  // Rewinds the script and forgets the last drag's snapshot and end mark, so that a window can be
  // dragged repeatedly. The begins, polls and finishes counters run on across drags.
  window->next = 0;
  window->atEnd.reset();
  window->ended = false;
  ++window->begins;
}

// Delivers one movement step per call, from the live callback if the window has one and otherwise
// from its script. With a script of two steps, the first two polls return DRAG_CONTINUE with their
// movement, and the third finds next == 2, returns window->end and leaves the movement at zero.
int32_t PollMouseDrag(void* pointer, double* dx, double* dy, void* channels) {
  Scene& scene = World<TABLE_GENERAL, 50>();
  Window* window = scene.FindWindow(pointer, "mouse drag poll");
  Session::Current()->App().Settings().Find(channels, "mouse drag poll");
  if (dx == nullptr || dy == nullptr) {
    RecordFault("mouse drag poll without movement outputs");
    return DRAG_ESCAPE;
  }
  *dx = 0;
  *dy = 0;
  if (window == nullptr) return DRAG_ESCAPE;
  if (!window->dragging) {
    RecordFault("mouse drag polled before it was started");
    return DRAG_ESCAPE;
  }
  ++window->polls;
  DragStep step;
  if (window->live && !window->ended) {
    const int32_t result = window->live(&step);
    if (result != DRAG_CONTINUE) {
      // Remembers the end, so that later polls repeat the same result without calling the callback
      // again, and FinishMouseDrag returns it too.
      window->ended = true;
      window->end = result;
      return result;
    }
  } else if (window->live || window->next >= window->script.size()) {
    // Where the objects were when the drag ended: what the user saw before an Escape took them back.
    if (!window->atEnd && window->view != nullptr && window->view->document != nullptr) {
      window->atEnd.emplace();
      for (const auto& object : window->view->document->objects) window->atEnd->push_back(object->position);
    }
    return window->end;
  } else {
    step = window->script[window->next++];
  }
  *dx = step.dx;
  *dy = step.dy;
  // Steps are relative, so the window's pointer position is their running sum: starting at (100,
  // 50), steps (3, 0) and (2, -1) lead to (105, 49).
  window->x += step.dx;
  window->y += step.dy;
  return DRAG_CONTINUE;
}

int32_t FinishMouseDrag(void* pointer) {
  Window* window = World<TABLE_GENERAL, 51>().FindWindow(pointer, "mouse drag finish");
  if (window == nullptr) return DRAG_ESCAPE;
  // Finishing without a start is only reported; the call is still counted and the stored end
  // returned.
  if (!window->dragging) RecordFault("mouse drag finished before it was started");
  window->dragging = false;
  ++window->finishes;
  return window->end;
}

void* LookupPluginObject(int32_t id, int32_t kind) {
  return static_cast<HostObject*>(World<TABLE_GENERAL, 66>().FindPlugin(id, kind));
}

// Logs a command and gives the prepared answer. The record holds pointers to the document at 0,
// the object at 8 and the settings at 16, mode and flags as 32-bit integers at 24 and 28, and
// pointers to the selection at 32 and the result at 40. Without a record nothing is logged and the
// answer is false.
bool RunPluginCommand(int32_t command, void* record) {
  Scene& scene = World<TABLE_GENERAL, 77>();
  if (record == nullptr) {
    RecordFault("plug-in command without a record");
    return false;
  }
  CommandCall call;
  call.command = command;
  call.document = wire::ReadPointer(record, 0);
  call.object = wire::ReadPointer(record, 8);
  if (void* settings = wire::ReadPointer(record, 16)) {
    if (const SettingsStore* store = Session::Current()->App().Settings().Find(settings, "plug-in command")) {
      call.settings = *store;
    }
  }
  call.mode = wire::Read<int32_t>(record, 24);
  call.flags = wire::Read<int32_t>(record, 28);
  // Only checks the document; an unknown pointer records a fault but the command is logged all the
  // same.
  if (call.document != nullptr) scene.FindDocument(call.document, "plug-in command");
  if (void* selection = wire::ReadPointer(record, 32)) {
    if (ObjectList* list = scene.FindList(selection, "plug-in command")) {
      // Copies the contents, since the caller may free or refill its array after the call while
      // the log lives on.
      call.selection = list->objects;
      call.selectionFlushed = list->flushed;
    }
  }
  if (wire::ReadPointer(record, 40) != nullptr)
    RecordFault("plug-in command record with a result already set");
  if (scene.commandResult) {
    // The result is a fresh live list that the caller has to free through ObjectArrayFree;
    // otherwise ReportLeftovers counts it.
    ObjectList* result = scene.NewList();
    result->objects = *scene.commandResult;
    wire::Write<void*>(record, 40, result);
  }
  scene.commands.push_back(std::move(call));
  return scene.commandAnswer;
}

void NotifyChange(int32_t event) {
  World<TABLE_GENERAL, 78>().notifications.push_back(event);
}

// Objects.

void* GetObjectPosition(void* pointer, void* result) {
  Object* object = World<TABLE_OBJECTS, 3>().FindObject(pointer, "position read");
  if (result == nullptr) {
    RecordFault("position read into a null buffer");
    return nullptr;
  }
  // An unknown object still fills the buffer, with a default vector, so the caller does not read
  // uninitialised memory.
  WriteVector(result, object != nullptr ? object->position : Vec3{});
  return result;
}

void SetObjectPosition(void* pointer, const void* position) {
  Object* object = World<TABLE_OBJECTS, 4>().FindObject(pointer, "position write");
  if (object == nullptr) return;
  if (position == nullptr) {
    RecordFault("position write from a null vector");
    return;
  }
  object->position = ReadVector(position);
  object->Touch();
}

int32_t GetChangeCount(void* pointer, int32_t) {
  HostObject* object = World<TABLE_OBJECTS, 99>().FindHostObject(pointer, "change count");
  return object != nullptr ? object->changeCount : 0;
}

// Documents.

void BeginChange(void* pointer) {
  Document* document = World<TABLE_DOCUMENTS, 19>().FindDocument(pointer, "change start");
  if (document == nullptr) return;
  ++document->changeDepth;
  ++document->changeBrackets;
}

void EndChange(void* pointer) {
  Document* document = World<TABLE_DOCUMENTS, 20>().FindDocument(pointer, "change end");
  if (document == nullptr) return;
  // Stops at zero, so that a surplus end cannot push the depth negative and be cancelled out by a
  // later start.
  if (document->changeDepth == 0) {
    RecordFault("change ended that was never started");
    return;
  }
  --document->changeDepth;
}

void CollectSelectedObjects(void* pointer, void* array, int32_t flags) {
  Scene& scene = World<TABLE_DOCUMENTS, 35>();
  Document* document = scene.FindDocument(pointer, "selection");
  ObjectList* list = scene.FindList(array, "selection");
  // Both lookups run before this test, so a call with two bad pointers reports both.
  if (document == nullptr || list == nullptr) return;
  // Replaces whatever the array held. Bit 0 of the flags asks for selected children of selected
  // objects as well.
  list->objects = document->Selection((flags & 1) != 0);
}

void RevertLastUndo(void* pointer, int32_t) {
  Document* document = World<TABLE_DOCUMENTS, 48>().FindDocument(pointer, "undo");
  if (document == nullptr) return;
  // Counts the request even when there is no step left to revert.
  ++document->reverts;
  document->RevertLastUndoStep();
}

// Saves the object's present position and parameters, so it has to be called before they are
// changed.
void RecordUndo(void* pointer, int32_t, void* objectPointer, void*) {
  Scene& scene = World<TABLE_DOCUMENTS, 98>();
  Document* document = scene.FindDocument(pointer, "undo entry");
  // The host accepts an entry without an object and records nothing for it.
  if (document == nullptr || objectPointer == nullptr) return;
  Object* object = scene.FindObject(objectPointer, "undo entry");
  if (object == nullptr) return;
  // Entries recorded during the same event share one step and are reverted together. Two entries
  // in event 7 form one step; the next in event 8 opens another.
  if (document->undo.empty() || document->undo.back().event != scene.Event()) {
    document->undo.push_back(UndoStep{scene.Event(), {}});
  }
  document->undo.back().entries.push_back(UndoEntry{object, object->position, object->parameters});
}

// Views.

void* WorldToScreen(void* result, void* pointer, const void* world) {
  View* view = World<TABLE_VIEWS, 11>().FindView(pointer, "world to screen");
  if (result == nullptr || world == nullptr) {
    RecordFault("world to screen with a null vector");
    return result;
  }
  WriteVector(result, view != nullptr ? view->camera.WorldToScreen(ReadVector(world)) : Vec3{});
  return result;
}

void* ScreenToWorld(void* result, void* pointer, const void* screen) {
  View* view = World<TABLE_VIEWS, 12>().FindView(pointer, "screen to world");
  if (result == nullptr || screen == nullptr) {
    RecordFault("screen to world with a null vector");
    return result;
  }
  WriteVector(result, view != nullptr ? view->camera.ScreenToWorld(ReadVector(screen)) : Vec3{});
  return result;
}

// Object arrays and parameters.

bool LoadObjectDescription(void* pointer, void* description, int32_t) {
  Scene& scene = World<TABLE_ARRAYS, 6>();
  // The cast gives null both for an unknown pointer and for a host object of another kind, and
  // either makes the load fail.
  auto* plugin = dynamic_cast<PluginObject*>(scene.FindHostObject(pointer, "description load"));
  DescriptionObject* target = Session::Current()->App().Descriptions().Find(description, "description load");
  if (plugin == nullptr || target == nullptr || !plugin->hasDescription) return false;
  SettingsRegistry& settings = Session::Current()->App().Settings();
  for (const auto& [element, content] : plugin->elements)
    target->elements[element] = settings.MakeHostContainer(content);
  return true;
}

// Parameters are keyed by the first level of the id alone; deeper levels are ignored. A missing or
// empty id gives 0, which WriteParameter refuses as a key.
int32_t FirstLevel(const void* id, const char* operation) {
  const std::vector<ParamLevel>* levels = Session::Current()->App().Descriptions().Levels(id, operation);
  return levels != nullptr && !levels->empty() ? levels->front().id : 0;
}

bool ReadParameter(void* pointer, const void* id, void* value, int32_t) {
  HostObject* object = World<TABLE_ARRAYS, 7>().FindHostObject(pointer, "parameter read");
  const int32_t key = FirstLevel(id, "parameter read");
  if (object == nullptr || value == nullptr) return false;
  auto it = object->parameters.find(key);
  if (it == object->parameters.end()) return false;
  // The type goes to offset 0 as 32 bits and the payload to offset 8; bytes 4 to 7 are left alone.
  // When the read fails, nothing is written to the caller's value.
  wire::Write<int32_t>(value, 0, it->second.type);
  wire::Write<uint64_t>(value, 8, it->second.payload);
  return true;
}

bool WriteParameter(void* pointer, const void* id, const void* value, int32_t) {
  HostObject* object = World<TABLE_ARRAYS, 8>().FindHostObject(pointer, "parameter write");
  const int32_t key = FirstLevel(id, "parameter write");
  if (object == nullptr || value == nullptr || key == 0) return false;
  object->parameters[key] = ReadDataValue(value);
  object->Touch();
  return true;
}

void* ObjectArrayAlloc() {
  Scene& scene = World<TABLE_ARRAYS, 34>();
  // Lets the session's application refuse the allocation, so callers must be ready for null. No
  // list is created in that case.
  if (Session::Current()->App().Refused(TABLE_ARRAYS, 34)) return nullptr;
  return scene.NewList();
}

void ObjectArrayFree(void** variable) {
  Scene& scene = World<TABLE_ARRAYS, 35>();
  if (variable == nullptr) {
    RecordFault("object array free without a variable");
    return;
  }
  // A variable that holds null has nothing to free and is accepted without a fault.
  if (*variable == nullptr) return;
  if (ObjectList* list = scene.FindList(*variable, "object array free")) scene.FreeList(list);
}

int32_t ObjectArrayCount(const void* array) {
  const ObjectList* list = World<TABLE_ARRAYS, 36>().FindList(array, "object array count");
  return list != nullptr ? static_cast<int32_t>(list->objects.size()) : 0;
}

void* ObjectArrayGet(const void* array, int32_t index) {
  const ObjectList* list = World<TABLE_ARRAYS, 37>().FindList(array, "object array element");
  // A negative index, taken as unsigned, is past every array's end: one comparison holds both bounds.
  const auto at = static_cast<size_t>(static_cast<int64_t>(index));
  // An index out of range gives null without recording a fault.
  if (list == nullptr || at >= list->objects.size()) return nullptr;
  return list->objects[at];
}

void ObjectArrayFlush(void* array) {
  // Only sets a mark and leaves the contents alone; RunPluginCommand copies the mark into its log.
  if (ObjectList* list = World<TABLE_ARRAYS, 39>().FindList(array, "object array flush"))
    list->flushed = true;
}

}  // namespace

// Position and number in each row must agree with the template arguments of World in that
// function, or its calls would be counted under another entry. A new entry needs both. The string
// given to MHOST_TRACED_AS has one character for each parameter of the function, so it must change
// with the signature.
void InstallSceneEntries(HostApplication& app) {
  const struct {
    int32_t position, entry;
    void* function;
  } entries[] = {
      {TABLE_GENERAL, 23, MHOST_TRACED(Entry23)},
      {TABLE_GENERAL, 29, MHOST_TRACED(RedrawViews)},
      {TABLE_GENERAL, 37, MHOST_TRACED(ActiveDocument)},
      {TABLE_GENERAL, 49, MHOST_TRACED(BeginMouseDrag)},
      {TABLE_GENERAL, 50, MHOST_TRACED_AS("PollMouseDrag", ".dd.", PollMouseDrag)},
      {TABLE_GENERAL, 51, MHOST_TRACED(FinishMouseDrag)},
      {TABLE_GENERAL, 66, MHOST_TRACED(LookupPluginObject)},
      {TABLE_GENERAL, 77, MHOST_TRACED(RunPluginCommand)},
      {TABLE_GENERAL, 78, MHOST_TRACED(NotifyChange)},
      {TABLE_OBJECTS, 3, MHOST_TRACED_AS("GetObjectPosition", ".P", GetObjectPosition)},
      {TABLE_OBJECTS, 4, MHOST_TRACED_AS("SetObjectPosition", ".p", SetObjectPosition)},
      {TABLE_OBJECTS, 99, MHOST_TRACED(GetChangeCount)},
      {TABLE_DOCUMENTS, 19, MHOST_TRACED(BeginChange)},
      {TABLE_DOCUMENTS, 20, MHOST_TRACED(EndChange)},
      {TABLE_DOCUMENTS, 35, MHOST_TRACED(CollectSelectedObjects)},
      {TABLE_DOCUMENTS, 48, MHOST_TRACED(RevertLastUndo)},
      {TABLE_DOCUMENTS, 98, MHOST_TRACED(RecordUndo)},
      {TABLE_VIEWS, 11, MHOST_TRACED_AS("WorldToScreen", "P.p", WorldToScreen)},
      {TABLE_VIEWS, 12, MHOST_TRACED_AS("ScreenToWorld", "P.p", ScreenToWorld)},
      {TABLE_ARRAYS, 6, MHOST_TRACED(LoadObjectDescription)},
      {TABLE_ARRAYS, 7, MHOST_TRACED(ReadParameter)},
      {TABLE_ARRAYS, 8, MHOST_TRACED(WriteParameter)},
      {TABLE_ARRAYS, 34, MHOST_TRACED(ObjectArrayAlloc)},
      {TABLE_ARRAYS, 35, MHOST_TRACED(ObjectArrayFree)},
      {TABLE_ARRAYS, 36, MHOST_TRACED(ObjectArrayCount)},
      {TABLE_ARRAYS, 37, MHOST_TRACED(ObjectArrayGet)},
      {TABLE_ARRAYS, 39, MHOST_TRACED(ObjectArrayFlush)},
  };
  for (const auto& e : entries) app.SetEntry(e.position, e.entry, e.function);
}

}  // namespace mhost

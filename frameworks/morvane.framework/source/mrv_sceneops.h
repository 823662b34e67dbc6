#pragma once
// The host's scene as a tool and its data see it: documents and their objects, selections, undo, views
// and their windows, mouse drags, typed data values and node parameters, and plug-in commands.
#include <cstddef>
#include <cstdint>

#include "detail/mrv_sceneentries.h"
#include "mrv_geometry.h"
#include "mrv_hostenums.h"
#include "mrv_hostops.h"
#include "mrv_settings.h"

namespace mrv {

struct ParamId;
struct Description;
struct CommandRecord;

// Host objects are known by pointer only, and the host owns every one. Documents, scene objects and
// registered plug-in objects are all host objects with parameters and a change count.
struct HostObject {
  HostObject() = delete;
};
struct SceneObject : HostObject {};
struct SceneDocument : HostObject {};
struct EditorView {
  EditorView() = delete;
};
struct ViewWindow {
  ViewWindow() = delete;
};
struct ObjectArray {
  ObjectArray() = delete;
};

// A typed value in the plug-in's memory. All zero is the empty value.
struct DataValue {
  int32_t type;      // [value] the data type id; 0 for the empty value
  int32_t reserved;  // [value] 0
  uint64_t payload;  // [value] the type's 8 bytes; what they refer to is freed with DataValueFree
};
static_assert(offsetof(DataValue, type) == 0);
static_assert(offsetof(DataValue, payload) == 8);
static_assert(sizeof(DataValue) == 16);

inline constexpr int32_t DATA_TYPE_INT32 = 15;
inline constexpr int32_t DATA_TYPE_FLOAT = 19;

// Two reals, as a two-real parameter answers them.
struct RealPair {
  double first;   // [value]
  double second;  // [value]
};
static_assert(offsetof(RealPair, first) == 0);
static_assert(offsetof(RealPair, second) == 8);
static_assert(sizeof(RealPair) == 16);

// Documents and their objects.

// [hosted, main thread, borrowed, may answer null] The user's document, the host's while it is open.
inline SceneDocument* ActiveDocument() {
  return HostOp<GENERAL_OPS, 37, SceneDocument*()>::Call();
}
// [hosted, main thread] Writes the object's position into result and answers result.
inline Vector* GetObjectPosition(SceneObject* object, Vector* result) {
  return HostOp<SCENE_OBJECT_OPS, 3, Vector*(SceneObject*, Vector*)>::Call(object, result);
}
// [hosted, main thread] Moves the object to the position.
inline void SetObjectPosition(SceneObject* object, const Vector* position) {
  SetObjectPositionOp::Call(object, position);
}
// [hosted, main thread] A count that changes whenever the host object's data change; reserved is 0.
inline int32_t GetChangeCount(HostObject* object, int32_t reserved) {
  return HostOp<SCENE_OBJECT_OPS, 99, int32_t(HostObject*, int32_t)>::Call(object, reserved);
}

// Selections: object arrays of the plug-in's, filled by the host.

// [hosted, main thread] Fills the array with the document's selected objects.
inline void CollectSelectedObjects(SceneDocument* document, ObjectArray* array, GETACTIVEOBJECTFLAGS flags) {
  HostOp<SCENE_DOCUMENT_OPS, 35, void(SceneDocument*, ObjectArray*, GETACTIVEOBJECTFLAGS)>::Call(
      document, array, flags);
}
// [hosted, main thread, caller owns, may answer null] A new empty array; free it with ObjectArrayFree.
inline ObjectArray* ObjectArrayAlloc() {
  return HostOp<OBJECT_ARRAY_OPS, 34, ObjectArray*()>::Call();
}
// [hosted, main thread, takes, null ok] Frees the array the variable holds and clears the variable.
inline void ObjectArrayFree(ObjectArray*& array) {
  HostFreeAtOp<OBJECT_ARRAY_OPS, 35, ObjectArray>::Call(array);
}
// [hosted, main thread] The number of entries.
inline int32_t ObjectArrayCount(const ObjectArray* array) {
  return ObjectArrayCountOp::Call(array);
}
// [hosted, main thread, borrowed, may answer null] The object at index, the document's; null for an
// entry without one or an index out of range.
inline SceneObject* ObjectArrayGet(const ObjectArray* array, int32_t index) {
  return ObjectArrayGetOp::Call(array, index);
}
// [hosted, main thread] Called on a drag's selection once the drag is over, before the array is freed.
inline void ObjectArrayFlush(ObjectArray* array) {
  HostOp<OBJECT_ARRAY_OPS, 39, void(ObjectArray*)>::Call(array);
}

// Changes and undo: every undo entry of one mouse event forms one undo step.

// [hosted, main thread] Opens a change of the document, closed by EndChange; changes nest.
inline void BeginChange(SceneDocument* document) {
  HostOp<SCENE_DOCUMENT_OPS, 19, void(SceneDocument*)>::Call(document);
}
// [hosted, main thread] Closes the change BeginChange opened.
inline void EndChange(SceneDocument* document) {
  HostOp<SCENE_DOCUMENT_OPS, 20, void(SceneDocument*)>::Call(document);
}
// [hosted, main thread, null ok] Records an undo entry for the object before it changes; a null object
// records nothing. reserved is null.
inline void RecordUndo(SceneDocument* document, UNDOTYPE type, SceneObject* object, void* reserved) {
  HostOp<SCENE_DOCUMENT_OPS, 98, void(SceneDocument*, UNDOTYPE, SceneObject*, void*)>::Call(document, type,
                                                                                            object, reserved);
}
// [hosted, main thread] Reverts the last undo step; reserved is 0.
inline void RevertLastUndo(SceneDocument* document, int32_t reserved) {
  HostOp<SCENE_DOCUMENT_OPS, 48, void(SceneDocument*, int32_t)>::Call(document, reserved);
}
// [hosted, main thread] Tells the host what changed.
inline void NotifyChange(EVENT event) {
  HostOp<GENERAL_OPS, 78, void(EVENT)>::Call(event);
}

// Views: a screen point is (x, y, depth), x and y in view pixels from the top left, depth the distance
// in front of the camera in world units (mrv_input.h); the two conversions are inverse to each other at
// the same depth.

// [tool, main thread] The screen point (x, y, depth) of a world point, written into result; answers result.
inline Vector* WorldToScreen(Vector* result, EditorView* view, const Vector* world) {
  return WorldToScreenOp::Call(result, view, world);
}
// [tool, main thread] The world point of a screen point (x, y, depth), written into result; answers result.
inline Vector* ScreenToWorld(Vector* result, EditorView* view, const Vector* screen) {
  return ScreenToWorldOp::Call(result, view, screen);
}
// [hosted, main thread] Redraws the host's views as the flags say; reserved is 0.
inline void RedrawViews(DRAWFLAGS flags, intptr_t reserved) {
  RedrawViewsOp::Call(flags, reserved);
}

// Mouse drags, inside HandleMouseInput.

// [tool, main thread] Starts a drag at the press point (x, y) in view pixels; channel is a drag channel,
// DRAG_CHANNEL_LEFT or DRAG_CHANNEL_RIGHT for the event's button (DragChannel, mrv_input.h).
inline void BeginMouseDrag(ViewWindow* window, int32_t channel, double x, double y, MOUSEDRAGFLAGS flags) {
  HostOp<GENERAL_OPS, 49, void(ViewWindow*, int32_t, double, double, MOUSEDRAGFLAGS)>::Call(window, channel,
                                                                                            x, y, flags);
}
// [drag, main thread] CONTINUE while the drag goes on, with dx and dy the movement in view pixels since
// the previous poll (0 and 0 when the mouse stood still); FINISHED at the release, ESCAPE at Escape.
// channels is a container of the caller's that receives the input state.
inline MOUSEDRAGRESULT PollMouseDrag(ViewWindow* window, double* dx, double* dy,
                                     SettingsContainer* channels) {
  return PollMouseDragOp::Call(window, dx, dy, channels);
}
// [drag, main thread] Ends the drag; ESCAPE when the user cancelled it.
inline MOUSEDRAGRESULT FinishMouseDrag(ViewWindow* window) {
  return HostOp<GENERAL_OPS, 51, MOUSEDRAGRESULT(ViewWindow*)>::Call(window);
}

// Typed data values.

// [any time, main thread] Frees what the value holds; does nothing before the host's table, so a
// clean-up path never needs one.
inline void DataValueFree(DataValue* value) {
  if (g_hostTable == nullptr || g_hostTable->subTables[DATA_VALUE_OPS - 1] == nullptr) return;
  HostOp<DATA_VALUE_OPS, 0, void(DataValue*)>::Call(value);
}
// [hosted, main thread, caller owns] Constructs destination as a copy of source and answers it; free it
// with DataValueFree.
inline DataValue* DataValueCopy(DataValue* destination, const DataValue* source) {
  return HostInPlaceOp<DATA_VALUE_OPS, 3, DataValue*(DataValue*, const DataValue*)>::Call(destination,
                                                                                          source);
}
// [hosted, main thread] The value as one type, converted by the host.
inline int32_t DataValueGetInt32(const DataValue* value) {
  return HostOp<DATA_VALUE_OPS, 14, int32_t(const DataValue*)>::Call(value);
}
inline double DataValueGetFloat(const DataValue* value) {
  return HostOp<DATA_VALUE_OPS, 15, double(const DataValue*)>::Call(value);
}
inline RealPair DataValueGetRealPair(const DataValue* value) {
  return HostOp<DATA_VALUE_OPS, 20, RealPair(const DataValue*)>::Call(value);
}
// [hosted, main thread, caller owns] The value as a new String, released with it.
inline zarnu::String DataValueGetString(const DataValue* value) {
  return HostStringOp<DATA_VALUE_OPS, 18, const DataValue*>::Call(value);
}
// [hosted, main thread, borrowed, may answer null] The container the value holds, the value's while it lives.
inline const SettingsContainer* DataValueGetContainer(const DataValue* value) {
  return HostOp<DATA_VALUE_OPS, 21, const SettingsContainer*(const DataValue*)>::Call(value);
}

// Node parameters.

// [hosted, main thread] Fills value (freed with DataValueFree) with the parameter under id; false when
// the object has none.
inline bool ReadParameter(HostObject* object, const ParamId* id, DataValue* value, int32_t flags) {
  return HostOp<OBJECT_ARRAY_OPS, 7, bool(HostObject*, const ParamId*, DataValue*, int32_t)>::Call(
      object, id, value, flags);
}
// [hosted, main thread] Stores a copy of value as the parameter under id; false when the host refuses.
inline bool WriteParameter(HostObject* object, const ParamId* id, const DataValue* value, int32_t flags) {
  return HostOp<OBJECT_ARRAY_OPS, 8, bool(HostObject*, const ParamId*, const DataValue*, int32_t)>::Call(
      object, id, value, flags);
}
// [hosted, main thread] Loads the host object's settings description into description; false without one.
inline bool LoadObjectDescription(HostObject* object, Description* description, int32_t flags) {
  return HostOp<OBJECT_ARRAY_OPS, 6, bool(HostObject*, Description*, int32_t)>::Call(object, description,
                                                                                     flags);
}

// [hosted, main thread] One fixed parameter of the node by its id, converted by the host; 0 when it
// has none.
inline int32_t ReadInt32Parameter(HostObject* object, int32_t id) {
  return ReadParameterValue<int32_t>(object, id, 0);
}
inline double ReadFloatParameter(HostObject* object, int32_t id) {
  return ReadParameterValue<double>(object, id, 0.0);
}
// [hosted, main thread] The same for a two-real parameter; (0, 1.0) when it has none.
inline RealPair ReadRealPairParameter(HostObject* object, int32_t id) {
  return ReadParameterValue<RealPair>(object, id, RealPair{0.0, 1.0});
}
// [hosted, main thread] Writes one fixed parameter of the node by its id; false when the host refuses.
inline bool WriteInt32Parameter(HostObject* object, int32_t id, int32_t value) {
  return WriteParameterValue<int32_t>(object, id, value);
}
inline bool WriteFloatParameter(HostObject* object, int32_t id, double value) {
  return WriteParameterValue<double>(object, id, value);
}

// The parameters the framework knows by id.
enum NODEPARAMETER : int32_t {
  // The document's selection mode; 5, 6 and 7 select points, edges and polygons.
  PARAMETER_SELECTION_MODE = 1019,
  // The framework's own: the parameter writes give it the flags the host wants.
  PARAMETER_1020 [[deprecated("not for plug-ins: WriteInt32Parameter and WriteFloatParameter write it with "
                              "the flags the host wants")]] = 1020,
};
// [hosted, main thread] Whether the object's selection mode is one that works on components (5, 6 or 7).
bool InComponentMode(HostObject* object);

// Registered plug-ins and their commands.

// [hosted, main thread, borrowed, may answer null] The registered plug-in as a host object with a
// description and a change count, the host's for the session.
inline HostObject* LookupPluginObject(int32_t pluginId, PLUGINTYPE kind) {
  return HostOp<GENERAL_OPS, 66, HostObject*(int32_t, PLUGINTYPE)>::Call(pluginId, kind);
}
// [hosted, main thread] Runs the command on the record's document and selection; a result array the
// host puts in the record is the caller's to free with ObjectArrayFree.
inline bool RunPluginCommand(int32_t commandId, CommandRecord* record) {
  return HostOp<GENERAL_OPS, 77, bool(int32_t, CommandRecord*)>::Call(commandId, record);
}

// The same operations as scopes and values: what every drag tool would otherwise write by hand.

// [hosted, main thread] The object's position; (0, 0, 0) when the host answers none.
inline Vector GetObjectPosition(SceneObject* object) {
  Vector position{0, 0, 0};
  GetObjectPosition(object, &position);
  return position;
}
// [hosted, main thread] Moves the object to the position.
inline void SetObjectPosition(SceneObject* object, const Vector& position) {
  SetObjectPosition(object, &position);
}
// [tool, main thread] The screen point (x, y, depth) of a world point; (0, 0, 0) when the host answers none.
inline Vector WorldToScreen(EditorView* view, const Vector& world) {
  Vector screen{0, 0, 0};
  WorldToScreen(&screen, view, &world);
  return screen;
}
// [tool, main thread] The world point of a screen point (x, y, depth); (0, 0, 0) when the host answers none.
inline Vector ScreenToWorld(EditorView* view, const Vector& screen) {
  Vector world{0, 0, 0};
  ScreenToWorld(&world, view, &screen);
  return world;
}

// The document's selected objects, in an array of the plug-in's that frees itself. It iterates over
// the objects with range-for, skipping entries the host gives no object for:
//
//   mrv::Selection selection(document);
//   for (mrv::SceneObject* object : selection) mrv::RecordUndo(document, mrv::UNDOTYPE::CHANGE, object,
//   nullptr);
class Selection {
 public:
  class Iterator {
   public:
    // [tool, main thread, borrowed] The object, the document's.
    SceneObject* operator*() const { return ObjectArrayGet(array_, index_); }
    // [tool, main thread] On to the next entry that has an object.
    Iterator& operator++() {
      ++index_;
      Skip();
      return *this;
    }
    // [any time, any thread] Whether the two stand at different entries.
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    friend class Selection;
    Iterator(const ObjectArray* array, int32_t index, int32_t count)
        : array_(array), index_(index), count_(count) {
      Skip();
    }
    void Skip() {
      while (index_ < count_ && ObjectArrayGet(array_, index_) == nullptr) ++index_;
    }
    const ObjectArray* array_;
    int32_t index_;
    int32_t count_;
  };

  // [tool, main thread] Collects the document's selected objects, with their children unless the flags
  // say otherwise; empty when no array can be made (Valid tells).
  explicit Selection(SceneDocument* document, GETACTIVEOBJECTFLAGS flags = GETACTIVEOBJECTFLAGS::CHILDREN)
      : array_(ObjectArrayAlloc()) {
    if (array_ != nullptr) CollectSelectedObjects(document, array_, flags);
  }
  // [hosted, main thread] Frees the array.
  ~Selection() { ObjectArrayFree(array_); }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

  // [any time, any thread] False when the array could not be made: memory ran out.
  bool Valid() const { return array_ != nullptr; }
  // [tool, main thread] The number of entries, those without an object included; 0 without an array.
  int32_t Count() const { return array_ != nullptr ? ObjectArrayCount(array_) : 0; }
  // [tool, main thread] The first entry with an object, and the end.
  Iterator begin() const { return Iterator(array_, 0, Count()); }
  Iterator end() const { return Iterator(array_, Count(), Count()); }
  // [tool, main thread] Tells the host a drag of these objects is over (ObjectArrayFlush).
  void Flush() const {
    if (array_ != nullptr) ObjectArrayFlush(array_);
  }
  // [tool, main thread, borrowed, may answer null] The array, for the operations that take one.
  ObjectArray* Array() const { return array_; }

 private:
  ObjectArray* array_;
};

// A change of the document, open while the scope lives: BeginChange now, EndChange at its end.
class ChangeScope {
 public:
  // [tool, main thread] Opens the change.
  explicit ChangeScope(SceneDocument* document) : document_(document) { BeginChange(document_); }
  // [tool, main thread] Closes it.
  ~ChangeScope() { EndChange(document_); }
  ChangeScope(const ChangeScope&) = delete;
  ChangeScope& operator=(const ChangeScope&) = delete;

 private:
  SceneDocument* document_;
};

// A mouse drag inside HandleMouseInput, from BeginMouseDrag to FinishMouseDrag, with the channels
// container every poll needs and the mouse point kept as the sum of the movements:
//
//   mrv::MouseDrag drag(window, mrv::DragChannel(channel), x, y);
//   while (drag.Next()) Follow(drag.X(), drag.Y());
//   if (drag.Finish() == mrv::MOUSEDRAGRESULT::ESCAPE) mrv::RevertLastUndo(document, 0);
class MouseDrag {
 public:
  // [tool, main thread] Starts a drag of the drag channel from the window point (x, y).
  MouseDrag(ViewWindow* window, int32_t channel, double x, double y,
            MOUSEDRAGFLAGS flags = MOUSEDRAGFLAGS::DONTHIDEMOUSE | MOUSEDRAGFLAGS::NOMOVE)
      : window_(window), x_(x), y_(y) {
    SettingsContainerInit(&channels_, NO_CONTAINER_ID, nullptr);
    BeginMouseDrag(window, channel, x, y, flags);
  }
  // [drag, main thread] Finishes the drag unless Finish did, and frees the channels container.
  ~MouseDrag() {
    Finish();
    SettingsContainerFree(&channels_);
  }
  MouseDrag(const MouseDrag&) = delete;
  MouseDrag& operator=(const MouseDrag&) = delete;

  // [drag, main thread] Waits for the mouse to move: true, with X and Y the new point, while the drag
  // goes on; false once the user released the button or pressed Escape.
  bool Next() {
    double dx = 0;
    double dy = 0;
    while (!ended_ && PollMouseDrag(window_, &dx, &dy, &channels_) == MOUSEDRAGRESULT::CONTINUE) {
      if (dx == 0 && dy == 0) continue;
      x_ += dx;
      y_ += dy;
      return true;
    }
    ended_ = true;
    return false;
  }
  // [any time, any thread] The mouse's window point: the press, then where the movements took it.
  double X() const { return x_; }
  double Y() const { return y_; }
  // [drag, main thread] Ends the drag once (FinishMouseDrag): ESCAPE when the user cancelled it; later
  // calls answer the same.
  MOUSEDRAGRESULT Finish() {
    if (!finished_) result_ = FinishMouseDrag(window_);
    finished_ = true;
    return result_;
  }

 private:
  ViewWindow* window_;
  SettingsContainer channels_;
  double x_;
  double y_;
  bool ended_ = false;
  bool finished_ = false;
  MOUSEDRAGRESULT result_ = MOUSEDRAGRESULT::FINISHED;
};

// ---- Behind the author's API: the framework's own calls ----

// Entry 23 has no name of its own: called once with (1, true) before a tool command runs.
inline void GeneralOps23(int32_t value, bool flag) {
  HostOp<GENERAL_OPS, 23, void(int32_t, bool)>::Call(value, flag);
}

}  // namespace mrv

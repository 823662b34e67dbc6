#pragma once
// The host's scene as the tool and the data classes see it: objects, documents, views, object arrays,
// typed data values and parameters, and the general services of a drag and of a tool command.
#include <cstddef>
#include <cstdint>

#include "mrv_geometry.h"
#include "mrv_hostenums.h"
#include "mrv_hostops.h"
#include "mrv_settings.h"

namespace mrv {

struct ParamId;
struct Description;
struct CommandRecord;

// Host objects are known by pointer only. Documents, scene objects and registered plug-in objects
// are all host objects with parameters and a change count.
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

// A typed value in the plug-in's memory: a type id and an 8-byte payload. All zero is the empty value.
struct DataValue {
  int32_t type;
  int32_t reserved;
  uint64_t payload;
};
static_assert(offsetof(DataValue, type) == 0);
static_assert(offsetof(DataValue, payload) == 8);
static_assert(sizeof(DataValue) == 16);

inline constexpr int32_t DATA_TYPE_INT32 = 15;
inline constexpr int32_t DATA_TYPE_FLOAT = 19;

// General services (position 1).

// Entry 23 has no name of its own: called once with (1, true) before a tool command runs.
inline void GeneralOps23(int32_t value, bool flag) {
  HostOp<GENERAL_OPS, 23, void(int32_t, bool)>::Call(value, flag);
}
using RedrawViewsOp = HostOp<GENERAL_OPS, 29, void(DRAWFLAGS, intptr_t)>;
inline void RedrawViews(DRAWFLAGS flags, intptr_t reserved) {
  RedrawViewsOp::Call(flags, reserved);
}
// The document the user works in, or null.
inline SceneDocument* ActiveDocument() {
  return HostOp<GENERAL_OPS, 37, SceneDocument*()>::Call();
}
inline void BeginMouseDrag(ViewWindow* window, int32_t channel, double x, double y, MOUSEDRAGFLAGS flags) {
  HostOp<GENERAL_OPS, 49, void(ViewWindow*, int32_t, double, double, MOUSEDRAGFLAGS)>::Call(window, channel,
                                                                                            x, y, flags);
}
// CONTINUE while the drag goes on; dx and dy are the movement since the previous poll.
using PollMouseDragOp =
    HostOp<GENERAL_OPS, 50, MOUSEDRAGRESULT(ViewWindow*, double*, double*, SettingsContainer*)>;
inline MOUSEDRAGRESULT PollMouseDrag(ViewWindow* window, double* dx, double* dy,
                                     SettingsContainer* channels) {
  return PollMouseDragOp::Call(window, dx, dy, channels);
}
// ESCAPE when the user cancelled the drag.
inline MOUSEDRAGRESULT FinishMouseDrag(ViewWindow* window) {
  return HostOp<GENERAL_OPS, 51, MOUSEDRAGRESULT(ViewWindow*)>::Call(window);
}
// The registered plug-in as a host object with a description and a change count, or null.
inline HostObject* LookupPluginObject(int32_t pluginId, PLUGINTYPE kind) {
  return HostOp<GENERAL_OPS, 66, HostObject*(int32_t, PLUGINTYPE)>::Call(pluginId, kind);
}
// Runs a command on the record's document and selection.
inline bool RunPluginCommand(int32_t commandId, CommandRecord* record) {
  return HostOp<GENERAL_OPS, 77, bool(int32_t, CommandRecord*)>::Call(commandId, record);
}
inline void NotifyChange(EVENT event) {
  HostOp<GENERAL_OPS, 78, void(EVENT)>::Call(event);
}

// Scene objects (position 18); the change count serves every host object.

// Writes the object's position into result and answers result.
inline Vector* GetObjectPosition(SceneObject* object, Vector* result) {
  return HostOp<SCENE_OBJECT_OPS, 3, Vector*(SceneObject*, Vector*)>::Call(object, result);
}
using SetObjectPositionOp = HostOp<SCENE_OBJECT_OPS, 4, void(SceneObject*, const Vector*)>;
inline void SetObjectPosition(SceneObject* object, const Vector* position) {
  SetObjectPositionOp::Call(object, position);
}
// Changes whenever the object's data change.
inline int32_t GetChangeCount(HostObject* object, int32_t reserved) {
  return HostOp<SCENE_OBJECT_OPS, 99, int32_t(HostObject*, int32_t)>::Call(object, reserved);
}

// Documents (position 19).

inline void BeginChange(SceneDocument* document) {
  HostOp<SCENE_DOCUMENT_OPS, 19, void(SceneDocument*)>::Call(document);
}
inline void EndChange(SceneDocument* document) {
  HostOp<SCENE_DOCUMENT_OPS, 20, void(SceneDocument*)>::Call(document);
}
// Fills the array with the document's selected objects.
inline void CollectSelectedObjects(SceneDocument* document, ObjectArray* array, GETACTIVEOBJECTFLAGS flags) {
  HostOp<SCENE_DOCUMENT_OPS, 35, void(SceneDocument*, ObjectArray*, GETACTIVEOBJECTFLAGS)>::Call(
      document, array, flags);
}
// Reverts the last undo step; every undo entry of one mouse event forms one step.
inline void RevertLastUndo(SceneDocument* document, int32_t reserved) {
  HostOp<SCENE_DOCUMENT_OPS, 48, void(SceneDocument*, int32_t)>::Call(document, reserved);
}
// Records an undo entry for the object before it changes.
inline void RecordUndo(SceneDocument* document, UNDOTYPE type, SceneObject* object, void* reserved) {
  HostOp<SCENE_DOCUMENT_OPS, 98, void(SceneDocument*, UNDOTYPE, SceneObject*, void*)>::Call(document, type,
                                                                                            object, reserved);
}

// Views (position 26); the two conversions are inverse to each other at the same depth.

// Screen point (x, y, depth) of a world point, written into result.
using WorldToScreenOp = HostOp<EDITOR_VIEW_OPS, 11, Vector*(Vector*, EditorView*, const Vector*)>;
inline Vector* WorldToScreen(Vector* result, EditorView* view, const Vector* world) {
  return WorldToScreenOp::Call(result, view, world);
}
// World point of a screen point (x, y, depth), written into result.
using ScreenToWorldOp = HostOp<EDITOR_VIEW_OPS, 12, Vector*(Vector*, EditorView*, const Vector*)>;
inline Vector* ScreenToWorld(Vector* result, EditorView* view, const Vector* screen) {
  return ScreenToWorldOp::Call(result, view, screen);
}

// Typed data values (position 33).

// Frees what the value holds; skipped without a host table, so a clean-up path never needs one.
inline void DataValueFree(DataValue* value) {
  if (g_hostTable == nullptr || g_hostTable->subTables[DATA_VALUE_OPS - 1] == nullptr) return;
  HostOp<DATA_VALUE_OPS, 0, void(DataValue*)>::Call(value);
}
// Constructs destination as a copy of source.
inline DataValue* DataValueCopy(DataValue* destination, const DataValue* source) {
  return HostInPlaceOp<DATA_VALUE_OPS, 3, DataValue*(DataValue*, const DataValue*)>::Call(destination,
                                                                                          source);
}
inline int32_t DataValueGetInt32(const DataValue* value) {
  return HostOp<DATA_VALUE_OPS, 14, int32_t(const DataValue*)>::Call(value);
}
inline double DataValueGetFloat(const DataValue* value) {
  return HostOp<DATA_VALUE_OPS, 15, double(const DataValue*)>::Call(value);
}

// The value as a new String.
inline zarnu::String DataValueGetString(const DataValue* value) {
  zarnu::String text;
  HostOp<DATA_VALUE_OPS, 18, zarnu::String*(zarnu::String*, const DataValue*)>::Call(&text, value);
  return text;
}
struct RealPair {
  double first;
  double second;
};
static_assert(offsetof(RealPair, first) == 0);
static_assert(offsetof(RealPair, second) == 8);
static_assert(sizeof(RealPair) == 16);
inline RealPair DataValueGetRealPair(const DataValue* value) {
  return HostOp<DATA_VALUE_OPS, 20, RealPair(const DataValue*)>::Call(value);
}
// The container the value holds, owned by the value, or null.
inline const SettingsContainer* DataValueGetContainer(const DataValue* value) {
  return HostOp<DATA_VALUE_OPS, 21, const SettingsContainer*(const DataValue*)>::Call(value);
}

// Object arrays and node parameters (position 34).

// Loads the host object's settings description into description.
inline bool LoadObjectDescription(HostObject* object, Description* description, int32_t flags) {
  return HostOp<OBJECT_ARRAY_OPS, 6, bool(HostObject*, Description*, int32_t)>::Call(object, description,
                                                                                     flags);
}
// Fills value with the parameter under id; false when the object has none.
inline bool ReadParameter(HostObject* object, const ParamId* id, DataValue* value, int32_t flags) {
  return HostOp<OBJECT_ARRAY_OPS, 7, bool(HostObject*, const ParamId*, DataValue*, int32_t)>::Call(
      object, id, value, flags);
}
inline bool WriteParameter(HostObject* object, const ParamId* id, const DataValue* value, int32_t flags) {
  return HostOp<OBJECT_ARRAY_OPS, 8, bool(HostObject*, const ParamId*, const DataValue*, int32_t)>::Call(
      object, id, value, flags);
}
// A new empty array, or null.
inline ObjectArray* ObjectArrayAlloc() {
  return HostOp<OBJECT_ARRAY_OPS, 34, ObjectArray*()>::Call();
}
// Frees the array the variable holds (null allowed) and clears the variable.
inline void ObjectArrayFree(ObjectArray*& array) {
  HostFreeAtOp<OBJECT_ARRAY_OPS, 35, ObjectArray>::Call(array);
}
using ObjectArrayCountOp = HostOp<OBJECT_ARRAY_OPS, 36, int32_t(const ObjectArray*)>;
inline int32_t ObjectArrayCount(const ObjectArray* array) {
  return ObjectArrayCountOp::Call(array);
}
// The object at index, or null.
using ObjectArrayGetOp = HostOp<OBJECT_ARRAY_OPS, 37, SceneObject*(const ObjectArray*, int32_t)>;
inline SceneObject* ObjectArrayGet(const ObjectArray* array, int32_t index) {
  return ObjectArrayGetOp::Call(array, index);
}
// Called on a drag's selection once the drag is over, before the array is freed.
inline void ObjectArrayFlush(ObjectArray* array) {
  HostOp<OBJECT_ARRAY_OPS, 39, void(ObjectArray*)>::Call(array);
}

// Parameter accessors: one fixed parameter of a node, by its id, through a one-level identifier (data
// type 0). A read converts the value (int32_t, double or RealPair) when the host has one and answers
// fallback otherwise; a write stores int32_t or double with flags 8, or 136 for parameter 1020.
template <typename T>
T ReadParameterValue(HostObject* object, int32_t id, T fallback);
template <typename T>
bool WriteParameterValue(HostObject* object, int32_t id, T value);

inline int32_t ReadInt32Parameter(HostObject* object, int32_t id) {
  return ReadParameterValue<int32_t>(object, id, 0);
}
inline double ReadFloatParameter(HostObject* object, int32_t id) {
  return ReadParameterValue<double>(object, id, 0.0);
}
// A failed two-real read answers (0, 1.0).
inline RealPair ReadRealPairParameter(HostObject* object, int32_t id) {
  return ReadParameterValue<RealPair>(object, id, RealPair{0.0, 1.0});
}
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
  // Written with flag 128 beside the write flag 8.
  PARAMETER_1020 = 1020,
};
// Whether the object's parameter 1019 holds 5, 6 or 7: a mode that works on components.
bool InComponentMode(HostObject* object);

}  // namespace mrv

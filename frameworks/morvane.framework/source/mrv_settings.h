#pragma once
// Settings containers: typed values under signed 32-bit ids, with an id of their own. The plug-in's
// containers live in its own 32 bytes and are built and destroyed there by the host.
#include <cstdint>

#include "mrv_hostops.h"
#include "zarnu/string.h"

namespace mrv {

struct DataValue;

struct SettingsContainer {
  alignas(8) unsigned char storage[32];  // [host owns] built and destroyed only by the host
};
static_assert(sizeof(SettingsContainer) == 32);

// Container id meaning "none".
inline constexpr int32_t NO_CONTAINER_ID = -1;

// [hosted, main thread, caller owns, null ok] Builds a container with the id in storage, as a copy of
// source when one is given, and answers storage; destroy it with SettingsContainerFree.
inline SettingsContainer* SettingsContainerInit(SettingsContainer* storage, int32_t id,
                                                const SettingsContainer* source) {
  return HostInPlaceOp<SETTINGS_CONTAINER_OPS, 5,
                       SettingsContainer*(SettingsContainer*, int32_t,
                                          const SettingsContainer*)>::Call(storage, id, source);
}
// [hosted, main thread] Destroys a container built by SettingsContainerInit.
inline void SettingsContainerFree(SettingsContainer* container) {
  HostOp<SETTINGS_CONTAINER_OPS, 7, void(SettingsContainer*)>::Call(container);
}
// [hosted, main thread] Whether two containers hold the same id and entries.
inline bool SettingsContainersEqual(const SettingsContainer* a, const SettingsContainer* b) {
  return HostOp<SETTINGS_CONTAINER_OPS, 3, bool(const SettingsContainer*, const SettingsContainer*)>::Call(a,
                                                                                                           b);
}
// [hosted, main thread] Whether two containers differ in any entry or in their ids; the host answers
// equality.
inline bool SettingsContainersDiffer(const SettingsContainer* a, const SettingsContainer* b) {
  return HostNotOp<SETTINGS_CONTAINER_OPS, 3, bool(const SettingsContainer*, const SettingsContainer*)>::Call(
      a, b);
}
// [hosted, main thread] The container's own id.
inline int32_t GetContainerId(const SettingsContainer* container) {
  return HostOp<SETTINGS_CONTAINER_OPS, 8, int32_t(const SettingsContainer*)>::Call(container);
}

// [hosted, main thread, borrowed, null ok] The entry after cursor (null: the first) with its id and its
// value, the container's while it is unchanged; answers the cursor to go on from, null at the end. Any
// container the host has browses so: a settings container (the plug-in's, a tool's settings, an
// event, an element's), and a menu resource with its sub-menus and sections. A null container has no
// entries (null).
inline void* BrowseContainer(const SettingsContainer* container, void* cursor, int32_t* id,
                             const DataValue** value) {
  return HostOp<SETTINGS_CONTAINER_OPS, 4,
                void*(const SettingsContainer*, void*, int32_t*, const DataValue**)>::Call(container, cursor,
                                                                                           id, value);
}

// [hosted, main thread] Replaces what the container holds under the id.
inline void SetFloat(SettingsContainer* container, int32_t id, double value) {
  HostOp<SETTINGS_CONTAINER_OPS, 11, void(SettingsContainer*, int32_t, double)>::Call(container, id, value);
}
inline void SetBool(SettingsContainer* container, int32_t id, bool value) {
  HostOp<SETTINGS_CONTAINER_OPS, 12, void(SettingsContainer*, int32_t, bool)>::Call(container, id, value);
}
inline void SetInt32(SettingsContainer* container, int32_t id, int32_t value) {
  HostOp<SETTINGS_CONTAINER_OPS, 13, void(SettingsContainer*, int32_t, int32_t)>::Call(container, id, value);
}
// [hosted, main thread] Stores a copy of value under the id; the caller keeps its own.
inline void SetContainer(SettingsContainer* container, int32_t id, const SettingsContainer* value) {
  HostOp<SETTINGS_CONTAINER_OPS, 17, void(SettingsContainer*, int32_t, const SettingsContainer*)>::Call(
      container, id, value);
}

// [hosted, main thread] What the container holds under the id; preset when nothing of that type is
// stored there.
inline double GetFloat(const SettingsContainer* container, int32_t id, double preset) {
  return HostOp<SETTINGS_CONTAINER_OPS, 38, double(const SettingsContainer*, int32_t, double)>::Call(
      container, id, preset);
}
inline bool GetBool(const SettingsContainer* container, int32_t id, bool preset) {
  return HostOp<SETTINGS_CONTAINER_OPS, 39, bool(const SettingsContainer*, int32_t, bool)>::Call(container,
                                                                                                 id, preset);
}
inline int32_t GetInt32(const SettingsContainer* container, int32_t id, int32_t preset) {
  return HostOp<SETTINGS_CONTAINER_OPS, 40, int32_t(const SettingsContainer*, int32_t, int32_t)>::Call(
      container, id, preset);
}

// [hosted, main thread, borrowed, may answer null] The data value the container stores under the id, the
// container's while it is unchanged; null when it holds none there.
inline const DataValue* GetContainerData(const SettingsContainer* container, int32_t id) {
  return HostOp<SETTINGS_CONTAINER_OPS, 29, const DataValue*(const SettingsContainer*, int32_t)>::Call(
      container, id);
}

// [hosted, main thread, caller owns, null ok] The text under the id as a new String released with it;
// preset's text (empty for a null preset) when there is none.
inline zarnu::String GetString(const SettingsContainer* container, int32_t id, const zarnu::String* preset) {
  return HostStringOp<SETTINGS_CONTAINER_OPS, 41, const SettingsContainer*, int32_t,
                      const zarnu::String*>::Call(container, id, preset);
}

}  // namespace mrv

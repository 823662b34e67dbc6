#pragma once
// Free-standing host services of the general sub-table.
#include <cstdint>

#include "mrv_hosttable.h"
#include "mrv_library.h"
#include "mrv_sceneops.h"
#include "zarnu/string.h"

namespace mrv {

// [hosted, main thread] Prints the text as one line on the host console.
inline void ConsolePrint(const zarnu::String* text) {
  HostOp<GENERAL_OPS, 0, void(const zarnu::String*)>::Call(text);
}

// [hosted, main thread, caller owns] A new data value, freed with DataValueFree: the one the container
// holds under the four-character code, empty when none.
inline DataValue GetFourCCValue(uint32_t code, const SettingsContainer* container) {
  return HostOp<GENERAL_OPS, 83, DataValue(uint32_t, const SettingsContainer*)>::Call(code, container);
}

// ---- Behind the author's API: registration and library lookup, called by the framework ----

// Registers a plug-in record with the host (API version first) and answers the host's verdict.
inline bool RegisterPlugin(int32_t apiVersion, uint32_t kind, uint32_t id, const zarnu::String* name,
                           void* record, int32_t recordSize) {
  return HostOp<GENERAL_OPS, 43,
                bool(int32_t, uint32_t, uint32_t, const zarnu::String*, void*, int32_t)>::Call(apiVersion,
                                                                                               kind, id, name,
                                                                                               record,
                                                                                               recordSize);
}

// The registered plug-in with this id and kind, or null.
inline void* FindRegisteredPlugin(uint32_t id, int32_t kind) {
  return HostOp<GENERAL_OPS, 56, void*(uint32_t, int32_t)>::Call(id, kind);
}

// Fills three outputs for a plug-in handle; only the table is ours to use, and only on true.
inline bool GetPluginInfo(void* plugin, uint32_t* first, uint32_t* second, LibraryTable** table) {
  return HostOp<GENERAL_OPS, 60, bool(void*, uint32_t*, uint32_t*, LibraryTable**)>::Call(plugin, first,
                                                                                          second, table);
}

}  // namespace mrv

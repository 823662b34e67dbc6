#pragma once
// The host's root table of function sub-tables, and the one shape every host call takes: load the
// global, pick the sub-table by position, call the entry by index.
#include <cstddef>
#include <cstdint>

#include "zarnu/compiler.h"

namespace mrv {

// Positions of the sub-tables in the root table; position k starts at byte 8·k.
enum HOSTPOSITION : int32_t {
  GENERAL_OPS = 1,
  SETTINGS_CONTAINER_OPS = 4,
  STRING_OPS = 5,
  BITMAP_OPS = 6,
  FILENAME_OPS = 9,
  RESOURCE_OPS = 15,
  SCENE_OBJECT_OPS = 18,
  SCENE_DOCUMENT_OPS = 19,
  EDITOR_VIEW_OPS = 26,
  DATA_VALUE_OPS = 33,
  OBJECT_ARRAY_OPS = 34,
  HOSTPOSITION_LAST = 34,
};

struct HostTable {
  int32_t version;
  int32_t reserved;
  void* const* subTables[HOSTPOSITION_LAST];  // position k is subTables[k - 1]
};
static_assert(offsetof(HostTable, version) == 0);
static_assert(offsetof(HostTable, subTables) == 8);
static_assert(sizeof(HostTable) == 8 + 8 * 34);

inline constexpr int32_t MINIMUM_HOST_VERSION = 21000;
inline constexpr int32_t API_VERSION = 21000;

// Written once at system initialisation, never cleared.
extern ZARNU_HIDDEN HostTable* g_hostTable;

// Stores the root table and answers its version.
int32_t SetHostTable(HostTable* table);

inline void* HostEntry(int32_t position, int32_t entry) {
  return g_hostTable->subTables[position - 1][entry];
}

// One host entry by position and index. A forwarding operation is HostOp<...>::Call, which compiles to
// two dependent loads and a tail jump.
template <int32_t POSITION, int32_t ENTRY, typename Signature>
struct HostOp;

template <int32_t POSITION, int32_t ENTRY, typename R, typename... A>
struct HostOp<POSITION, ENTRY, R(A...)> {
  using Function = R (*)(A...);
  static R Call(A... args) { return Entry()(args...); }
  // The entry itself. The host's table is its promise for the whole session, so a loop that calls an
  // entry many times may read it once and call it directly: the same calls, without reloading the table
  // after each one.
  static Function Entry() { return reinterpret_cast<Function>(HostEntry(POSITION, ENTRY)); }
};

}  // namespace mrv

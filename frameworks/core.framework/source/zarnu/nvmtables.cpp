// Method tables the host fills for the interfaces with a single implementation (numbers and
// dimensions): the implementing class's method blocks of the object interface and of the interface
// itself, copied one after another.
#include <string.h>

#include "zarnu/interfaces.h"
#include "zarnu/object.h"

ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, __FILE__, 0)
ZARNU_USES(&zarnu::ClassInterface::record.header)

namespace zarnu {

namespace {

constexpr int64_t METHOD_ENTRY_SIZE = 16;

// The class's block of one interface: its method entries, 16 bytes each; null when it has none.
using GetOrCreateMTableFn = const void* (*)(const void* classTable, const VirtualInterfaceRecord* iface);

struct TableInterface {
  const VirtualInterfaceRecord* record;
  int64_t methodCount;
};

// The fixed list of every such table: the object interface first, then the interface itself.
template <typename I>
constexpr TableInterface TABLE_INTERFACES[] = {{&ObjectInterface::record, ObjectInterface::METHOD_COUNT},
                                               {&I::record, I::METHOD_COUNT}};

template <typename I>
constexpr int64_t TableSize() {
  int64_t methods = 0;
  for (const TableInterface& entry : TABLE_INTERFACES<I>) methods += entry.methodCount;
  return methods * METHOD_ENTRY_SIZE;
}

template <typename I>
bool FillTable(void* buffer, const void* classTable) {
  const auto getBlock =
      Method<GetOrCreateMTableFn>(ClassInterface::methods, ClassInterface::SLOT::GetOrCreateMTable);
  if (getBlock == nullptr) return false;
  char* to = static_cast<char*>(buffer);
  for (const TableInterface& entry : TABLE_INTERFACES<I>) {
    const void* block = getBlock(classTable, entry.record);
    if (block == nullptr) return false;
    const size_t bytes = static_cast<size_t>(entry.methodCount * METHOD_ENTRY_SIZE);
    memcpy(to, block, bytes);
    to += bytes;
  }
  return true;
}

template <typename I>
struct NvMTable {
  static inline constinit NvMTableRecord record{};
  alignas(16) static inline unsigned char buffer[TableSize<I>()] = {};
};

[[maybe_unused]] const bool g_tablesDeclared = [] {
  DeclareInterfaceNvMTable(&NvMTable<Number2IntInterface>::record, Id::Constant(Number2IntInterface::ID),
                           NvMTable<Number2IntInterface>::buffer, &FillTable<Number2IntInterface>, &g_unit);
  DeclareInterfaceNvMTable(&NvMTable<NumberFloatInterface>::record, Id::Constant(NumberFloatInterface::ID),
                           NvMTable<NumberFloatInterface>::buffer, &FillTable<NumberFloatInterface>, &g_unit);
  DeclareInterfaceNvMTable(&NvMTable<NumberIntInterface>::record, Id::Constant(NumberIntInterface::ID),
                           NvMTable<NumberIntInterface>::buffer, &FillTable<NumberIntInterface>, &g_unit);
  DeclareInterfaceNvMTable(&NvMTable<DimensionInterface>::record, Id::Constant(DimensionInterface::ID),
                           NvMTable<DimensionInterface>::buffer, &FillTable<DimensionInterface>, &g_unit);
  return true;
}();

}  // namespace

}  // namespace zarnu

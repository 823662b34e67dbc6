/*
 * Hands out functions that stand in for table entries: each records a fault naming its own place
 * and answers zero. Templates make one function per place at compile time, so the place is part of
 * the function itself. HostTrap, LibraryTrap and CoreTrap check the run-time numbers, find the
 * template instance for the table and take the function from a static array.
 */
#include "mhost/core/traps.h"

#include <array>
#include <string>
#include <utility>

#include "mhost/core/allocator.h"
#include "mhost/core/context.h"
#include "mhost/core/options.h"
#include "mhost/core/runtime.h"

namespace mhost {

namespace {

// A trap may stand in for an entry that returns a real; clearing xmm0 makes that answer zero too.
inline void ClearFloatResult() {
#if defined(__x86_64__)
  asm volatile("xorps %%xmm0, %%xmm0" ::: "xmm0");
#endif
}

// Out of line: there are thousands of traps, and each instance only passes its place.
[[gnu::noinline]] void ReportHostTrap(int32_t position, int32_t entry) {
  CoreContext::RecordFault("missing host entry " + std::to_string(position) + "." + std::to_string(entry) +
                           " called");
}

// Names the entry by byte offset, at eight bytes an entry: entry 5 is reported as "+40". Core
// traps below give the slot number instead.
[[gnu::noinline]] void ReportLibraryTrap(int32_t table, int32_t entry) {
  CoreContext::RecordFault("missing library entry " + CoreContext::LibraryTrapName(table) + "+" +
                           std::to_string(8 * entry) + " called");
}

template <int32_t P, int32_t E>
uint64_t HostTrapFunction() {
  ReportHostTrap(P, E);
  // Must follow the report, whose own code may leave a value in xmm0.
  ClearFloatResult();
  return 0;
}

template <int32_t L, int32_t K>
uint64_t LibraryTrapFunction() {
  ReportLibraryTrap(L, K);
  ClearFloatResult();
  return 0;
}

[[gnu::noinline]] void ReportCoreTrap(int32_t table, int32_t slot) {
  CoreContext::RecordFault("missing core method " + CoreContext::CoreTrapName(table) + " slot " +
                           std::to_string(slot) + " called");
}

template <int32_t I, int32_t S>
uint64_t CoreTrapFunction() {
  ReportCoreTrap(I, S);
  ClearFloatResult();
  return 0;
}

// The pack expands to one address per entry, in order, so traps[entry] is the function made for
// that entry. The index is not checked here; the public functions do that.
template <int32_t P, size_t... E>
void* HostTrapAt(int32_t entry, std::index_sequence<E...>) {
  static void* const traps[] = {reinterpret_cast<void*>(&HostTrapFunction<P, static_cast<int32_t>(E)>)...};
  return traps[entry];
}

template <int32_t L, size_t... K>
void* LibraryTrapAt(int32_t entry, std::index_sequence<K...>) {
  static void* const traps[] = {reinterpret_cast<void*>(&LibraryTrapFunction<L, static_cast<int32_t>(K)>)...};
  return traps[entry];
}

template <int32_t I, size_t... S>
void* CoreTrapAt(int32_t slot, std::index_sequence<S...>) {
  static void* const traps[] = {reinterpret_cast<void*>(&CoreTrapFunction<I, static_cast<int32_t>(S)>)...};
  return traps[slot];
}

// Turns a run-time table number into a template argument by comparing it with each L in turn. For
// table 2 the branch with L equal to 2 sets found and the others do nothing.
template <size_t... L>
void* LibraryTrapDispatch(int32_t table, int32_t entry, std::index_sequence<L...>) {
  void* found = nullptr;
  ((table == static_cast<int32_t>(L) ? (found = LibraryTrapAt<static_cast<int32_t>(L)>(
                                            entry, std::make_index_sequence<LIBRARY_TRAP_ENTRIES>()))
                                     : nullptr),
   ...);
  return found;
}

template <size_t... I>
void* CoreTrapDispatch(int32_t table, int32_t slot, std::index_sequence<I...>) {
  void* found = nullptr;
  ((table == static_cast<int32_t>(I)
        ? (found = CoreTrapAt<static_cast<int32_t>(I)>(slot, std::make_index_sequence<CORE_TRAP_SLOTS>()))
        : nullptr),
   ...);
  return found;
}

}  // namespace

// The list macro expands to one case per position with its number of entries. An unlisted position
// has none.
int32_t HostPositionEntries(int32_t position) {
  switch (position) {
#define MHOST_ENTRIES_CASE(P, N) \
  case P:                        \
    return N;
    MHOST_HOST_POSITIONS(MHOST_ENTRIES_CASE)
#undef MHOST_ENTRIES_CASE
    default:
      return 0;
  }
}

void* HostTrap(int32_t position, int32_t entry) {
  // An unlisted position counts zero entries, so any entry is refused here. The switch below
  // expands the same list, which keeps this bound equal to the size of the array it guards.
  if (entry < 0 || entry >= HostPositionEntries(position)) return nullptr;
  switch (position) {
#define MHOST_TRAP_CASE(P, N) \
  case P:                     \
    return HostTrapAt<P>(entry, std::make_index_sequence<N>());
    MHOST_HOST_POSITIONS(MHOST_TRAP_CASE)
#undef MHOST_TRAP_CASE
    default:
      return nullptr;
  }
}

void* LibraryTrap(int32_t table, int32_t entryIndex) {
  // Both numbers are checked before dispatch, because the array lookup trusts its index.
  if (table < 0 || table >= LIBRARY_TRAP_TABLES || entryIndex < 0 || entryIndex >= LIBRARY_TRAP_ENTRIES) {
    return nullptr;
  }
  return LibraryTrapDispatch(table, entryIndex, std::make_index_sequence<LIBRARY_TRAP_TABLES>());
}

void* CoreTrap(int32_t table, int32_t slot) {
  if (table < 0 || table >= CORE_TRAP_TABLES || slot < 0 || slot >= CORE_TRAP_SLOTS) return nullptr;
  return CoreTrapDispatch(table, slot, std::make_index_sequence<CORE_TRAP_TABLES>());
}

}  // namespace mhost

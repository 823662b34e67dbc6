#pragma once
// Traps fill every table slot the stand-in does not implement: a call records what was called and
// answers zero, so any unexpected call fails the test that made it.
#include <cstdint>

namespace mhost {

// Sub-table positions of the host table and how many entries each has (highest used entry + 1).
#define MHOST_HOST_POSITIONS(X) \
  X(1, 242)                     \
  X(3, 73)                      \
  X(4, 50)                      \
  X(5, 17)                      \
  X(6, 112)                     \
  X(7, 6)                       \
  X(8, 18)                      \
  X(9, 31)                      \
  X(10, 36)                     \
  X(11, 17)                     \
  X(12, 52)                     \
  X(14, 20)                     \
  X(15, 7)                      \
  X(16, 54)                     \
  X(18, 153)                    \
  X(19, 110)                    \
  X(26, 13)                     \
  X(31, 15)                     \
  X(33, 25)                     \
  X(34, 83)

inline constexpr int32_t HOST_POSITION_COUNT = 34;
inline constexpr int32_t LIBRARY_TRAP_TABLES = 4;
inline constexpr int32_t LIBRARY_TRAP_ENTRIES = 128;
// One table per non-virtual interface (68) and per virtual interface a host class implements.
inline constexpr int32_t CORE_TRAP_TABLES = 128;
inline constexpr int32_t CORE_TRAP_SLOTS = 48;

// Entries of a host sub-table position; 0 for positions the host leaves empty.
int32_t HostPositionEntries(int32_t position);

// "missing host entry P.E called"
void* HostTrap(int32_t position, int32_t entry);
// "missing library entry <id>+<offset> called", for the library in trap table `table`.
void* LibraryTrap(int32_t table, int32_t entryIndex);
// "missing core method <interface> slot S called", for the interface bound to trap table `table`.
void* CoreTrap(int32_t table, int32_t slot);

}  // namespace mhost

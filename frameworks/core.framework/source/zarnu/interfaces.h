#pragma once
// Method tables of the non-virtual interfaces that the frameworks call, filled by the host.
#include <cstdint>

#include "zarnu/object.h"

namespace zarnu {

struct SystemInterface {
  enum class SLOT : int32_t {
    _ConsoleOutput = 0,
    GetConsoleOutputType = 1,
    Alloc = 2,
    AllocClear = 3,
    Realloc = 4,
    Free = 5,
    GetAllocSize = 6,
    MemoryDiagnostics = 7,
    MemoryAddObserver = 8,
    SetMemoryAllocationThreshold = 9,
    GetCustomTimer = 10,
    GetConfigurationCount = 11,
    GetConfiguration = 12,
    ConfigurationRegister = 13,
    GetCriticalLog = 14,
    GetDefinitionCount = 15,
    GetVirtualInterfaceReference = 16,
    FindDefinition = 17,
    SetDebugErrorObserver = 18,
    ResetDebugErrorObserver = 19,
    SetCurrentErrorBorrowed = 20,
    SetCurrentError = 21,
    GetLastError = 22,
    SetDebugError = 23,
    GetDebugError = 24,
    PrivateGetInternedId = 25,
    PrivateFreeInternedId = 26,
    GetBinaries = 27,
    PrivateShowSynchronizedHashMapDiagnostics = 28,
    GetPreferencesPathSuffix = 29,
    GetApplicationId = 30,
    SetApplicationType = 31,
    FreeWithDestructorI = 32,
  };
  static constexpr int64_t METHOD_COUNT = 33;
  static void* methods[METHOD_COUNT];
  static NonVirtualInterfaceRecord record;
};

struct WeakRefServicesInterface {
  enum class SLOT : int32_t { RemoveWeakReference = 2 };
  static constexpr int64_t METHOD_COUNT = 12;
  static void* methods[METHOD_COUNT];
  static NonVirtualInterfaceRecord record;
};

struct DataTypeLibInterface {
  enum class SLOT : int32_t { PrivateHandleUnreferencedType = 37 };
  static constexpr int64_t METHOD_COUNT = 41;
  static void* methods[METHOD_COUNT];
  static NonVirtualInterfaceRecord record;
};

// The function in a slot of a method table, as the caller's signature.
template <typename Fn, typename Slot>
inline Fn Method(void* const* table, Slot slot) {
  return reinterpret_cast<Fn>(table[static_cast<int32_t>(slot)]);
}

template <typename Slot>
inline void*& SlotOf(void** table, Slot slot) {
  return table[static_cast<int32_t>(slot)];
}

}  // namespace zarnu

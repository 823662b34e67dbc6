/*
 * Defines the storage behind three host interfaces and declares each one while the library loads.
 * Every interface has a method table and a record; the record gets the table's address, a method
 * count and a list of method names, and is linked into the module that owns this unit. g_unit must
 * be registered before the declarations run, because a record whose unit has no module yet is left
 * out of the module's list.
 */
#include "zarnu/interfaces.h"

ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, "interfaces", 0)

namespace zarnu {

namespace {

// One string holds every name, each ended by its own zero, in the form name@hash. The hash
// matters: SetCurrentError appears twice and differs only there. List and count are stored without
// being compared, so they must be changed together.
constexpr char SYSTEM_METHOD_NAMES[] =
    "_ConsoleOutput@cf78c5c1924d0b0e\0GetConsoleOutputType@20c32d4d521\0Alloc@ea0e9c2880c712f4\0"
    "AllocClear@ea0e9c2880c712f4\0Realloc@2162956cfcc7778a\0Free@9d3e826847b8afb9\0"
    "GetAllocSize@733ab7b84a501\0MemoryDiagnostics@b13b1bfb893ef329\0MemoryAddObserver@17054db324f65bd8\0"
    "SetMemoryAllocationThreshold@b6e52695b185a\0GetCustomTimer@3917f98b07da\0"
    "GetConfigurationCount@4386c6f\0GetConfiguration@7ef3f5cb1a6df6e5\0"
    "ConfigurationRegister@0c43770b3722cf85\0GetCriticalLog@3dfca79618bd0edc\0"
    "GetDefinitionCount@f88e3537d9c8d941\0GetVirtualInterfaceReference@f133fc078980835d\0"
    "FindDefinition@bfd492a4ef1f9284\0SetDebugErrorObserver@17e3cdfeb8e6c2fc\0"
    "ResetDebugErrorObserver@1625bfafc6cdb9c\0SetCurrentError@3236b8134637e204\0"
    "SetCurrentError@8985c0f811dcb1df\0GetLastError@f0c5c3de858bdf3f\0SetDebugError@b9bc3af5feaf94ea\0"
    "GetDebugError@1c7b97313427d07d\0PrivateGetInternedId@b33c653c5378ea0d\0"
    "PrivateFreeInternedId@908beb5b7acca4a0\0GetBinaries@a2d2c677af4ddeeb\0"
    "PrivateShowSynchronizedHashMapDiagnostics@a98b8922ca309d15\0GetPreferencesPathSuffix@629b065104619f17\0"
    "GetApplicationId@22aadb\0SetApplicationType@9d3e8267f04b751b\0FreeWithDestructorI@6b1a30c0b982b124\0";

// The number in a placeholder is its position counted from 0; RemoveWeakReference is entry 2.
constexpr char WEAKREF_METHOD_NAMES[] =
    "Unnamed0@0\0Unnamed1@0\0RemoveWeakReference@0\0Unnamed3@0\0Unnamed4@0\0Unnamed5@0\0Unnamed6@0\0"
    "Unnamed7@0\0Unnamed8@0\0Unnamed9@0\0Unnamed10@0\0Unnamed11@0\0";

}  // namespace

// Static storage is zero before any initialiser runs, and declaring an interface stores only the
// table's address, so default hooks written into a table at load survive in either order.
void* SystemInterface::methods[METHOD_COUNT];
NonVirtualInterfaceRecord SystemInterface::record;
void* WeakRefServicesInterface::methods[METHOD_COUNT];
NonVirtualInterfaceRecord WeakRefServicesInterface::record;
void* DataTypeLibInterface::methods[METHOD_COUNT];
NonVirtualInterfaceRecord DataTypeLibInterface::record;

namespace {

[[maybe_unused]] const auto* const g_systemDeclared = DeclareStaticInterface(
    &SystemInterface::record, "net.zarnu.interface.system", SystemInterface::methods, nullptr,
    SYSTEM_METHOD_NAMES, SystemInterface::METHOD_COUNT, nullptr, nullptr, &g_unit, EntityBase::REFERENCE_NONE);
[[maybe_unused]] const auto* const g_weakRefDeclared = DeclareStaticInterface(
    &WeakRefServicesInterface::record, "net.zarnu.interface.weakrefservices", WeakRefServicesInterface::methods,
    nullptr, WEAKREF_METHOD_NAMES, WeakRefServicesInterface::METHOD_COUNT, nullptr, nullptr, &g_unit,
    EntityBase::REFERENCE_NONE);
[[maybe_unused]] const auto* const g_dataTypeLibDeclared = DeclareStaticInterface(
    &DataTypeLibInterface::record, "net.zarnu.interface.datatypelib", DataTypeLibInterface::methods, nullptr, "",
    DataTypeLibInterface::METHOD_COUNT, nullptr, nullptr, &g_unit, EntityBase::REFERENCE_NONE);

}  // namespace

}  // namespace zarnu

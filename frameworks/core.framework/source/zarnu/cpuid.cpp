// Processor features, read from the host's machine information when the module is initialised.
#include "zarnu/cpufeatures.h"
#include "zarnu/interfaces.h"
#include "zarnu/object.h"

// Named after this file when its initialisation target is added.
ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, "??", 0)
ZARNU_USES(&zarnu::ApplicationInterface::record.header, &zarnu::DataDictionaryInterface::record.header,
           &zarnu::DataTypeLibInterface::record.header)

namespace zarnu {

constinit DependencyRecord g_cpuidDependency{};

namespace {

constinit InitializationRecord g_cpuidInitialization{};

[[maybe_unused]] const bool g_cpuidRegistered = [] {
  AddDependency(&g_cpuidDependency, Id::Constant("cpuidinit"), &g_unit, UnitId(__FILE__), EntityBase::HIDDEN);
  AddInitialization(&g_cpuidInitialization, UnitId(__FILE__), &InitCpuFeatures, nullptr, &g_unit);
  return true;
}();

}  // namespace

}  // namespace zarnu

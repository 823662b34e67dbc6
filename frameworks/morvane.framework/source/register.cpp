// Declares the host framework's module.
#include "mrv_register.h"
#include "zarnu/configurationvalues.h"
#include "zarnu/cpufeatures.h"

namespace mrv {
// Constant initialisation makes the record ready before the declaration below runs during dynamic
// initialisation.
constinit zarnu::ModuleRecord g_morvaneFrameworkModule{};
}

ZARNU_TRANSLATION_UNIT(mrv::g_morvaneFrameworkModule, "register", zarnu::EntityBase::REGISTRATION_UNIT)

namespace {

// The count passed to SetModuleDependencies must match this array's length.
constinit zarnu::Id g_dependencies[2] = {zarnu::Id::Constant("net.zarnu.core.framework"),
                                         zarnu::Id::Constant("net.zarnu.mesh_misc.framework")};
// The framework's operations run after the core has read the processor and the configuration.
constinit zarnu::UseNode g_cpuidUse{};
constinit zarnu::UseNode g_configurationUse{};

// The value is never read; its initialiser exists to run the declaration when the framework is
// loaded. The module is declared before its dependencies and the two named uses are attached, and
// those use nodes need static storage because their addresses are handed over.
[[maybe_unused]] const bool g_moduleDeclared = [] {
  zarnu::DeclareModule(&mrv::g_morvaneFrameworkModule, zarnu::Id::Constant("net.zarnu.mrv.morvane.framework"),
                       &g_unit, zarnu::EntityBase::PUBLIC | zarnu::EntityBase::FRAMEWORK);
  zarnu::SetModuleDependencies(&mrv::g_morvaneFrameworkModule, g_dependencies, 2);
  zarnu::AddNamedUse(&g_cpuidUse, ".cpuidinit", &g_unit, &zarnu::g_cpuidDependency.header);
  zarnu::AddNamedUse(&g_configurationUse, ".configuration", &g_unit,
                     &zarnu::g_configurationDependency.header);
  return true;
}();

}  // namespace

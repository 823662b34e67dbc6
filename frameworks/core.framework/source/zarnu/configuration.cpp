// Configuration values the host may set: registered with the host when the module is initialised, and
// what they hold released when it ends.
#include "zarnu/configurationvalues.h"
#include "zarnu/interfaces.h"
#include "zarnu/object.h"

// Named after this file when its initialisation target is added.
ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, "??", 0)
ZARNU_USES(&zarnu::SystemInterface::record.header)

namespace zarnu {

constinit DependencyRecord g_configurationDependency{};

namespace {

constinit InitializationRecord g_configurationInitialization{};

[[maybe_unused]] const bool g_configurationRegistered = [] {
  AddDependency(&g_configurationDependency, Id::Constant("configuration"), &g_unit, UnitId(__FILE__),
                EntityBase::HIDDEN);
  AddInitialization(&g_configurationInitialization, UnitId(__FILE__), &RegisterConfigurationEntries,
                    &FreeConfigurationEntries, &g_unit);
  return true;
}();

}  // namespace

}  // namespace zarnu

// Declares the host framework's module.
#include "mrv_register.h"

namespace mrv {
constinit zarnu::ModuleRecord g_morvaneFrameworkModule{};
}

ZARNU_TRANSLATION_UNIT(mrv::g_morvaneFrameworkModule, "register", zarnu::EntityBase::REGISTRATION_UNIT)

namespace {

zarnu::Id g_dependencies[2];

[[maybe_unused]] const bool g_moduleDeclared = [] {
  g_dependencies[0].InitLiteral("net.zarnu.core.framework");
  g_dependencies[1].InitLiteral("net.zarnu.mesh_misc.framework");
  zarnu::DeclareModule(&mrv::g_morvaneFrameworkModule, "net.zarnu.mrv.morvane.framework", &g_unit,
                       zarnu::EntityBase::PUBLIC | zarnu::EntityBase::FRAMEWORK);
  zarnu::SetModuleDependencies(&mrv::g_morvaneFrameworkModule, g_dependencies, 2);
  return true;
}();

}  // namespace

// Declares the core framework's module. Most of the module's units have linked themselves into this
// record before its own declaration runs.
#include "zarnu/object.h"

namespace zarnu {
// Constant-initialised: most units of the module link themselves into it before this file runs.
constinit ModuleRecord g_coreFrameworkModule{};
}  // namespace zarnu

ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, "register", zarnu::EntityBase::REGISTRATION_UNIT)

namespace {

[[maybe_unused]] const zarnu::ModuleRecord* const g_moduleDeclared =
    zarnu::DeclareModule(&zarnu::g_coreFrameworkModule, zarnu::Id::Constant("net.zarnu.core.framework"),
                         &g_unit, zarnu::EntityBase::PUBLIC | zarnu::EntityBase::FRAMEWORK);

}  // namespace

// Declares the core framework's module. Most of the module's units have linked themselves into this
// record before its own declaration runs.
#include "zarnu/object.h"

namespace zarnu {
ModuleRecord g_coreFrameworkModule;
}

ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, "register", zarnu::EntityBase::REGISTRATION_UNIT)

namespace {

[[maybe_unused]] const zarnu::ModuleRecord* const g_moduleDeclared =
    zarnu::DeclareModule(&zarnu::g_coreFrameworkModule, "net.zarnu.core.framework", &g_unit,
                         zarnu::EntityBase::PUBLIC | zarnu::EntityBase::FRAMEWORK);

}  // namespace

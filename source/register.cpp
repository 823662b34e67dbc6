// Declares the plug-in's own module and what it builds on.
#include "zarnu/object.h"

namespace {

// constinit makes the compiler set this up, so it is ready before any start-up code uses it.
constinit zarnu::ModuleRecord g_pluginModule{};

}  // namespace

ZARNU_TRANSLATION_UNIT(g_pluginModule, "register",
                       zarnu::EntityBase::REGISTRATION_UNIT | zarnu::EntityBase::FRAMEWORK_REGISTRATION)

namespace {

constinit zarnu::Id g_dependencies[2] = {zarnu::Id::Constant("net.zarnu.mrv.morvane.framework"),
                                         zarnu::Id::Constant("net.zarnu.core.framework")};

// The constant exists only so that its initialiser runs these calls at load time. The count of 2
// must match the size of g_dependencies.
[[maybe_unused]] const bool g_moduleDeclared = [] {
  zarnu::DeclareModule(&g_pluginModule, zarnu::Id::Constant("net.zarnuexample.tarrowtool"), &g_unit, 0);
  zarnu::SetModuleDependencies(&g_pluginModule, g_dependencies, 2);
  return true;
}();

}  // namespace

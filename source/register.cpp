// Declares the plug-in's own module and what it builds on.
#include "zarnu/object.h"

namespace {

constinit zarnu::ModuleRecord g_pluginModule{};

}  // namespace

ZARNU_TRANSLATION_UNIT(g_pluginModule, "register",
                       zarnu::EntityBase::REGISTRATION_UNIT | zarnu::EntityBase::FRAMEWORK_REGISTRATION)

namespace {

zarnu::Id g_dependencies[2];

[[maybe_unused]] const bool g_moduleDeclared = [] {
  g_dependencies[0].InitLiteral("net.zarnu.mrv.morvane.framework");
  g_dependencies[1].InitLiteral("net.zarnu.core.framework");
  zarnu::DeclareModule(&g_pluginModule, "net.zarnuexample.tarrowtool", &g_unit, 0);
  zarnu::SetModuleDependencies(&g_pluginModule, g_dependencies, 2);
  return true;
}();

}  // namespace

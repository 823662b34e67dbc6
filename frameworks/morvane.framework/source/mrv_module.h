#pragma once
// The module record of a plug-in: its id and its dependencies on the two frameworks. A plug-in writes
// MRV_PLUGIN_MODULE("net.example.myplugin") once, alone in a source file of its own (morvane_add_plugin
// writes that file from its MODULE_ID).
#include "zarnu/object.h"

#define MRV_PLUGIN_MODULE(moduleId)                                                                        \
  namespace {                                                                                              \
  constinit zarnu::ModuleRecord g_pluginModule{};                                                          \
  }                                                                                                        \
  ZARNU_TRANSLATION_UNIT(g_pluginModule, "register",                                                       \
                         zarnu::EntityBase::REGISTRATION_UNIT | zarnu::EntityBase::FRAMEWORK_REGISTRATION) \
  namespace {                                                                                              \
  constinit zarnu::Id g_pluginDependencies[2] = {zarnu::Id::Constant("net.zarnu.mrv.morvane.framework"),   \
                                                 zarnu::Id::Constant("net.zarnu.core.framework")};         \
  [[maybe_unused]] const bool g_pluginModuleDeclared = [] {                                                \
    zarnu::DeclareModule(&g_pluginModule, zarnu::Id::Constant(moduleId), &g_unit, 0);                      \
    zarnu::SetModuleDependencies(&g_pluginModule, g_pluginDependencies, 2);                                \
    return true;                                                                                           \
  }();                                                                                                     \
  }

#pragma once
// The hooks every plug-in built on this framework defines; the entry function calls them.
#include <cstdint>

namespace mrv {

// Plug-in start: register what the plug-in offers; true when it registered.
bool OnPluginStart();
// A host message; true when handled successfully.
bool OnPluginMessage(int32_t id, intptr_t data);
// Plug-in end, before the framework releases the resource and the plug-in path.
void OnPluginEnd();

}  // namespace mrv

#pragma once
// The three hooks every plug-in built on this framework defines; the framework's entry function calls
// them. The host sends MESSAGE_LOAD_RESOURCE first, then starts the plug-in, and ends it before
// unloading it.
#include <cstdint>

namespace mrv {

// The message the host sends once, before the start: the plug-in loads its resource on it.
inline constexpr int32_t MESSAGE_LOAD_RESOURCE = 1;

// [start, main thread] Registers what the plug-in offers (mrv::RegisterTool<T>); true when it did.
bool OnPluginStart();
// [hosted, main thread] A host message with its data, borrowed for the call; true when handled
// successfully. MESSAGE_LOAD_RESOURCE comes before the start: load the plug-in's resource there.
bool OnPluginMessage(int32_t id, intptr_t data);
// [hosted, main thread] The plug-in's end, before the framework releases the resource and the plug-in
// path: let go of what the plug-in holds beside what the host owns.
void OnPluginEnd();

}  // namespace mrv

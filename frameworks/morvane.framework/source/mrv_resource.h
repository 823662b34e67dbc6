#pragma once
// The plug-in's resource: found and loaded once at the start-up message, freed at plug-in end.

namespace mrv {

// Gives the host's resource handle back and frees the resource directory; harmless when none was loaded.
void FreePluginResource();

}  // namespace mrv

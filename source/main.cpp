// Start-up, messages and end of the Tarrow Move Tool plug-in.
#include "mrv_plugin.h"

namespace mrv {

// The tool does not register yet, so the start reports failure.
bool OnPluginStart() { return false; }

bool OnPluginMessage(int32_t /*id*/, intptr_t /*data*/) { return false; }

void OnPluginEnd() {}

}  // namespace mrv

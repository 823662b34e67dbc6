// The test program's own plug-in hooks, so that the frameworks link into it as into any plug-in.
#include "mrv_plugin.h"

namespace mrv {

bool OnPluginStart() { return false; }
bool OnPluginMessage(int32_t /*id*/, intptr_t /*data*/) { return false; }
void OnPluginEnd() {}

}  // namespace mrv

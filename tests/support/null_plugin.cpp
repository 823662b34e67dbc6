// A plug-in that offers nothing, for programs that link the frameworks in-process.
#include "mrv_plugin.h"

namespace mrv {

bool OnPluginStart() {
  return false;
}
bool OnPluginMessage(int32_t /*id*/, intptr_t /*data*/) {
  return false;
}
void OnPluginEnd() {}

}  // namespace mrv

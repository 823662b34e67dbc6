#include "mrv_resource.h"

namespace mrv {

// Nothing is loaded yet, so there is nothing to give back.
void FreePluginResource() {}

}  // namespace mrv

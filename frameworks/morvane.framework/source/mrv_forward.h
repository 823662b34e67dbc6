#pragma once
// Deprecated since 1.1: the forwarders are machinery and live in detail/mrv_forward.h; a plug-in needs
// neither header (mrv::RegisterTool<T> fills the records). This one goes with the next major release.
#include "detail/mrv_forward.h"

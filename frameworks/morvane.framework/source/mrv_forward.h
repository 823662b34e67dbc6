#pragma once
// Deprecated since 1.1: the forwarders are machinery and live in detail/mrv_forward.h; a plug-in needs
// neither header (mrv::RegisterTool<T> fills the records). This one goes with the next major release.
// The warning shows in an author's build, also where the package's headers are system headers, and
// stays a warning under -Werror.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic warning "-W#warnings"
#warning \
    "mrv_forward.h is deprecated and goes in 2.0: include nothing in its place (RegisterTool<T> fills the records)"
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma message( \
    "mrv_forward.h is deprecated and goes in 2.0: include nothing in its place (RegisterTool<T> fills the records)")
#endif
#include "detail/mrv_forward.h"

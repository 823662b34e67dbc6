#pragma once
#include "zarnu/object.h"

namespace mrv {
// The host framework's module record.
extern zarnu::ModuleRecord g_morvaneFrameworkModule;
}  // namespace mrv

#pragma once
// The icon library's entries by byte offset, through the family's one cache slot.
#include <cstdint>

#include "mrv_hostops.h"
#include "mrv_library.h"

namespace mrv {

template <int64_t OFFSET, typename Signature>
using IconOp = LibraryOp<ICON_LIBRARY, g_iconLibraryCache, OFFSET, Signature>;

}  // namespace mrv

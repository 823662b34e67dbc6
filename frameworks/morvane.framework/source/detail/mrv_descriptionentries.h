#pragma once
// The description library's entries by byte offset, through the family's one cache slot.
#include <cstdint>

#include "mrv_hostops.h"
#include "mrv_library.h"

namespace mrv {

template <int64_t OFFSET, typename Signature>
using DescriptionOp = LibraryOp<DESCRIPTION_LIBRARY, g_descriptionLibraryCache, OFFSET, Signature>;

}  // namespace mrv

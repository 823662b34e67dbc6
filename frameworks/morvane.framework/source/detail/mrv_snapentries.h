#pragma once
// The snapping library's entries by byte offset, through the family's one cache slot, and the entry a
// drag loop reads once and calls directly.
#include <cstdint>

#include "mrv_geometry.h"
#include "mrv_hostops.h"
#include "mrv_library.h"

namespace mrv {

struct SnapEngine;
struct SnapHit;

template <int64_t OFFSET, typename Signature>
using SnapOp = LibraryOp<SNAP_LIBRARY, g_snapLibraryCache, OFFSET, Signature>;

using SnapPointOp = SnapOp<24, bool(SnapEngine*, const Vector*, SnapHit*, int32_t)>;

}  // namespace mrv

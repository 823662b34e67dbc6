#pragma once
// The host table's positions and the host libraries' ids through which the tests reach host entries,
// named once for every test file (each test program is compiled in batches of files).
#include <cstdint>

#include "mhost/app/constants.h"

namespace testsupport {

inline constexpr int32_t GENERAL = mhost::TABLE_GENERAL, SETTINGS = mhost::TABLE_SETTINGS,
                         STRINGS = mhost::TABLE_STRINGS, BITMAPS = mhost::TABLE_BITMAPS,
                         FILENAMES = mhost::TABLE_FILENAMES, RESOURCES = mhost::TABLE_RESOURCES,
                         OBJECTS = mhost::TABLE_OBJECTS, DOCUMENTS = mhost::TABLE_DOCUMENTS,
                         VIEWS = mhost::TABLE_VIEWS, VALUES = mhost::TABLE_VALUES,
                         ARRAYS = mhost::TABLE_ARRAYS;
inline constexpr uint32_t SNAP_LIBRARY = 440000112, DESCRIPTIONS = 1000467, ICON_LIBRARY = 1009310;

}  // namespace testsupport

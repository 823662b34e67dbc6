#pragma once
// The host table's positions and the host libraries' ids through which the tests reach host entries,
// named once for every test file (each test program is compiled in batches of files).
#include <cstdint>

namespace testsupport {

inline constexpr int32_t GENERAL = 1, SETTINGS = 4, STRINGS = 5, BITMAPS = 6, FILENAMES = 9, RESOURCES = 15,
                         OBJECTS = 18, DOCUMENTS = 19, VIEWS = 26, VALUES = 33, ARRAYS = 34;
inline constexpr uint32_t SNAP_LIBRARY = 440000112, DESCRIPTIONS = 1000467, ICON_LIBRARY = 1009310;

}  // namespace testsupport

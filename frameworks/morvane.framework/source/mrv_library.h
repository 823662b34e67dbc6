#pragma once
// Host libraries: function tables that host components publish under a library id, reached by byte
// offset. The size field governs which entries may be read.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "zarnu/compiler.h"

namespace mrv {

struct LibraryTable {
  uint32_t header;  // the host's; never read
  int32_t size;     // an entry at byte offset k may be used only if k <= size
};
static_assert(offsetof(LibraryTable, header) == 0);
static_assert(offsetof(LibraryTable, size) == 4);
static_assert(sizeof(LibraryTable) == 8);

// One slot per library, filled on first lookup and never cleared.
struct LibraryCache {
  LibraryTable* table;
};

enum LIBRARYID : uint32_t {
  SNAP_LIBRARY = 440000112,
  DESCRIPTION_LIBRARY = 1000467,
  ICON_LIBRARY = 1009310,
};

// Host libraries are published as plug-ins of this kind.
inline constexpr int32_t LIBRARY_PLUGIN_KIND = 17;

extern ZARNU_HIDDEN LibraryCache g_snapLibraryCache;
extern ZARNU_HIDDEN LibraryCache g_descriptionLibraryCache;
extern ZARNU_HIDDEN LibraryCache g_iconLibraryCache;

// LookupLibrary without a table in the cache: asks the host and fills the cache.
LibraryTable* FetchLibrary(uint32_t libraryId, int64_t requiredOffset, LibraryCache* cache);

// The library's table when the host has one long enough for the entry at requiredOffset, else null.
// A null cache asks the host every time. A cached table costs its load and the size check, inline.
inline LibraryTable* LookupLibrary(uint32_t libraryId, int64_t requiredOffset, LibraryCache* cache) {
  // Threads meeting an empty slot at once each store the same table: one word, read and written whole.
  LibraryTable* table = cache != nullptr
                            ? std::atomic_ref<LibraryTable*>(cache->table).load(std::memory_order_relaxed)
                            : nullptr;
  if (table == nullptr) [[unlikely]]
    return FetchLibrary(libraryId, requiredOffset, cache);
  return requiredOffset <= static_cast<int64_t>(table->size) ? table : nullptr;
}

// Whether the host has the library at all; no size check, no cache.
bool IsLibraryPresent(uint32_t libraryId);

// The entry at a byte offset of a table returned by LookupLibrary; may be null.
inline void* LibraryEntry(const LibraryTable* table, int64_t offset) {
  return *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(table) + offset);
}

}  // namespace mrv

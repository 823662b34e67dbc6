#include "mrv_library.h"

#include <atomic>

#include "mrv_generalops.h"

namespace mrv {

LibraryCache g_snapLibraryCache;
LibraryCache g_descriptionLibraryCache;
LibraryCache g_iconLibraryCache;

namespace {

LibraryTable* FetchLibrary(uint32_t libraryId) {
  void* plugin = FindRegisteredPlugin(libraryId, LIBRARY_PLUGIN_KIND);
  if (plugin == nullptr) return nullptr;
  uint32_t first = 0;
  uint32_t second = 0;
  LibraryTable* table = nullptr;
  if (!GetPluginInfo(plugin, &first, &second, &table)) return nullptr;
  return table;
}

// Threads meeting an empty slot at once each store the same table: one word, read and written whole.
LibraryTable* LoadCached(LibraryCache* cache) {
  return std::atomic_ref<LibraryTable*>(cache->table).load(std::memory_order_relaxed);
}

}  // namespace

LibraryTable* LookupLibrary(uint32_t libraryId, int64_t requiredOffset, LibraryCache* cache) {
  LibraryTable* table = cache != nullptr ? LoadCached(cache) : nullptr;
  if (table == nullptr) {
    table = FetchLibrary(libraryId);
    if (table == nullptr) return nullptr;
    // Kept even when too short: a later request for a nearer entry can use it.
    if (cache != nullptr)
      std::atomic_ref<LibraryTable*>(cache->table).store(table, std::memory_order_relaxed);
  }
  if (requiredOffset > static_cast<int64_t>(table->size)) return nullptr;
  return table;
}

bool IsLibraryPresent(uint32_t libraryId) {
  return FetchLibrary(libraryId) != nullptr;
}

}  // namespace mrv

/*
 * Finds function tables published by host plug-ins and stores them in one cache slot per library.
 * The inline lookup comes here only without a cached table; a presence query asks the host too but
 * leaves the slots alone.
 */
#include "mrv_library.h"

#include <atomic>

#include "mrv_generalops.h"

namespace mrv {

LibraryCache g_snapLibraryCache;
LibraryCache g_descriptionLibraryCache;
LibraryCache g_iconLibraryCache;

namespace {

LibraryTable* AskHost(uint32_t libraryId) {
  void* plugin = FindRegisteredPlugin(libraryId, LIBRARY_PLUGIN_KIND);
  if (plugin == nullptr) return nullptr;
  uint32_t first = 0;
  uint32_t second = 0;
  LibraryTable* table = nullptr;
  if (!GetPluginInfo(plugin, &first, &second, &table)) return nullptr;
  return table;
}

}  // namespace

LibraryTable* FetchLibrary(uint32_t libraryId, int64_t requiredOffset, LibraryCache* cache) {
  LibraryTable* table = AskHost(libraryId);
  // A miss is not stored, so the next lookup asks the host again.
  if (table == nullptr) return nullptr;
  // Kept even when too short: a later request for a nearer entry can use it.
  if (cache != nullptr) std::atomic_ref<LibraryTable*>(cache->table).store(table, std::memory_order_relaxed);
  // With a size of 40, offset 48 answers null although the table is now cached.
  return requiredOffset <= static_cast<int64_t>(table->size) ? table : nullptr;
}

bool IsLibraryPresent(uint32_t libraryId) {
  return AskHost(libraryId) != nullptr;
}

}  // namespace mrv

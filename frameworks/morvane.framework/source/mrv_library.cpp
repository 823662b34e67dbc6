#include "mrv_library.h"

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

}  // namespace

LibraryTable* LookupLibrary(uint32_t libraryId, int64_t requiredOffset, LibraryCache* cache) {
  LibraryTable* table = cache != nullptr ? cache->table : nullptr;
  if (table == nullptr) {
    table = FetchLibrary(libraryId);
    if (table == nullptr) return nullptr;
    // Kept even when too short: a later request for a nearer entry can use it.
    if (cache != nullptr) cache->table = table;
  }
  if (requiredOffset > static_cast<int64_t>(table->size)) return nullptr;
  return table;
}

bool IsLibraryPresent(uint32_t libraryId) {
  return FetchLibrary(libraryId) != nullptr;
}

}  // namespace mrv

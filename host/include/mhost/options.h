#pragma once
// One value that a test fills to shape the stand-in host.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mhost {

// A host library published as a kind-17 plug-in. Entries are by byte offset; an offset mapped to null
// punches a hole; offsets not mapped hold a trap up to the size field.
struct LibraryOptions {
  uint32_t id = 0;
  bool present = true;
  bool infoFails = false;  // the info query answers false
  bool nullTable = false;  // the info query answers true with no table
  int32_t size = 0;
  std::map<int64_t, void*> entries;
};

struct AllocationFault {
  int64_t nth = 0;          // 1-based count of the allocation that fails; 0 never
  bool persistent = false;  // every allocation from the n-th on fails
};

struct HostOptions {
  int32_t version = 21000;
  std::vector<LibraryOptions> libraries = DefaultLibraries();
  AllocationFault allocationFault;
  std::string pluginFileName = "tarrowtool.so";

  // Replaces the entry of a host sub-table; null punches a hole.
  std::map<std::pair<int32_t, int32_t>, void*> hostEntries;

  static std::vector<LibraryOptions> DefaultLibraries();
  LibraryOptions* Library(uint32_t id);
};

}  // namespace mhost

#pragma once
// One value that a test fills to shape the stand-in host.
#include <cstdint>
#include <functional>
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
  // The plug-in file the host names at system initialisation; a relative name lies in the start-up
  // directory.
  std::string pluginFileName = "tarrowtool.so";
  // The host's start-up directory; empty: the folder of the running program.
  std::string startupDirectory;
  // The host's own resource (menus) in the resource format; empty: the built-in editor menu.
  std::string hostResource;
  // Every resource load answers no handle.
  bool failResourceLoad = false;
  // The largest width and height the host's bitmap saver writes.
  int32_t saverSizeLimit = 8192;
  // Plug-in registrations of this kind are refused; 0 (PLUGINTYPE ANY) refuses every kind, -1 none.
  int32_t refuseRegistrationKind = -1;

  // Non-virtual interfaces the core runtime leaves unresolved: their installers run and every slot the
  // stubs do not take holds a trap, but nothing is bound, the handle stays null and the record is not
  // marked initialised.
  std::vector<std::string> unresolvedInterfaces;
  // Non-virtual interfaces bound on the first initialiser call for their handle instead of at binding:
  // until then the stubs stay in their slots.
  std::vector<std::string> lazyInterfaces;

  // Replaces the entry of a host sub-table; null punches a hole.
  std::map<std::pair<int32_t, int32_t>, void*> hostEntries;

  // The environment the core runtime reads configuration values from: the text of a variable, or null
  // when it is not set. Empty: the process environment.
  std::function<const char*(const char*)> environment;

  static std::vector<LibraryOptions> DefaultLibraries();
  LibraryOptions* Library(uint32_t id);
};

}  // namespace mhost

#pragma once
// One value that a test fills to shape the stand-in host: the core runtime's options and the host
// application's.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mhost/core/options.h"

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

// One of the host application's allocating entries made to fail as the host does when it has no memory
// (a null object, a value not kept): its nth call, or every call from the nth on.
struct EntryRefusal {
  int32_t position = 0, entry = 0;  // 0, 0: none
  int64_t nth = 0;                  // 1-based count of the entry's calls
  bool persistent = false;
};

struct HostOptions : CoreOptions {
  // Out of line: built in each caller, the inherited members trip a false uninitialised-use warning.
  HostOptions();
  int32_t version = 21000;
  std::vector<LibraryOptions> libraries = DefaultLibraries();
  // The plug-in file the host names at system initialisation; a relative name lies in the start-up
  // directory. Empty: the module the session loads (an attached image then has no file name).
  std::string pluginFileName;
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

  EntryRefusal entryRefusal;

  // Replaces the entry of a host sub-table; null punches a hole.
  std::map<std::pair<int32_t, int32_t>, void*> hostEntries;

  static std::vector<LibraryOptions> DefaultLibraries();
  LibraryOptions* Library(uint32_t id);
};

}  // namespace mhost

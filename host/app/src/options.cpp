#include "mhost/app/options.h"

#include "mhost/app/descriptions.h"
#include "mhost/app/icons.h"
#include "mhost/app/registrations.h"
#include "mhost/app/snapping.h"
#include "mhost/core/trace.h"

namespace mhost {

HostOptions::HostOptions() {
  trace = Trace::ForEverySession();
}

std::vector<LibraryOptions> HostOptions::DefaultLibraries() {
  // The snapping, description and icon libraries, each table as long as the entries the host serves.
  std::vector<LibraryOptions> libraries(3);
  libraries[0].id = 440000112;
  libraries[0].size = 776;
  libraries[0].entries = SnapLibraryEntries();
  libraries[1].id = 1000467;
  libraries[1].size = 424;
  libraries[1].entries = DescriptionLibraryEntries();
  libraries[1].entries[8] = RegisterDescriptionEntry();
  libraries[2].id = 1009310;
  libraries[2].size = ICON_LIBRARY_SIZE;
  libraries[2].entries = IconLibraryEntries();
  return libraries;
}

LibraryOptions* HostOptions::Library(uint32_t id) {
  for (auto& library : libraries) {
    if (library.id == id) return &library;
  }
  return nullptr;
}

}  // namespace mhost

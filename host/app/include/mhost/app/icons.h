#pragma once
// The icon library (1009310): icons by id, each a rectangle of a sheet bitmap the library owns. The host's
// own icons lie on a sheet of its drawing, written as a TIFF file into the media folder and read back the
// first time an icon is asked for; that sheet is drawn at display scale 2.0.
//
// Byte offsets:
//   8  bool (int32_t id, void* bitmap, int32_t x, y, w, h, int32_t flags): registers an icon of a bitmap,
//      which the library takes over; false for an id in use, a bitmap that is not live or a rectangle
//      outside it
//   16 bool (int32_t id, Filename* file, int32_t x, y, w, h, int32_t flags): the same with a sheet read
//      from a TIFF file; the library takes the file name over and leaves the word empty
//   24 bool (int32_t id, Record* out): fills the record's bitmap, x, y, w, h and flags (bytes 0 to 27)
//   32 bool (int32_t id): forgets the icon; its sheet stays until the library goes
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace mhost {

class HostApplication;

// The host's own icons, one after the other on its sheet.
inline constexpr int32_t HOST_ICON_FIRST = 12000, HOST_ICON_COUNT = 4, HOST_ICON_PIXELS = 32;
inline constexpr double HOST_ICON_SHEET_SCALE = 2.0;
inline constexpr int64_t ICON_LIBRARY_SIZE = 32;

struct IconEntry {
  void* sheet = nullptr;
  int32_t x = 0, y = 0, w = 0, h = 0, flags = 0;
};

class IconLibrary {
 public:
  explicit IconLibrary(HostApplication& app) : app_(app) {}

  bool Register(int32_t id, void* sheet, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags);
  const IconEntry* Find(int32_t id);
  bool Unregister(int32_t id);
  // Takes a bitmap of the store over as a sheet.
  void AdoptSheet(void* sheet) { sheets_.insert(sheet); }
  // Frees every sheet; the host's own sheet is drawn again on the next use.
  void Release();

 private:
  // Reads the host's sheet and registers its icons; false when it cannot.
  bool LoadHostSheet();

  HostApplication& app_;
  std::map<int32_t, IconEntry> icons_;
  std::set<void*> sheets_;
  bool hostSheetLoaded_ = false;
};

// The library's entries by byte offset.
std::map<int64_t, void*> IconLibraryEntries();

}  // namespace mhost

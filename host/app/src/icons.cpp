/*
 * Offers an icon library to plug-ins: an icon is an id plus a rectangle on a bitmap sheet. The
 * table entries count their call, check their arguments and pass on to IconLibrary, which keeps
 * the icons and the sheets it has adopted. The host's own icons are loaded from one image when
 * first looked up. Sheets stay until Release, even after their icons are unregistered.
 */
#include "mhost/app/icons.h"

#include "mhost/app/host_application.h"
#include "mhost/app/images.h"
#include "mhost/app/media_folder.h"
#include "mhost/app/session.h"
#include "mhost/core/objects.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

constexpr uint32_t ICON_LIBRARY_ID = 1009310;
// The record's fields; bytes 28 to 31 are padding the host never writes.
constexpr size_t ICON_BITMAP = 0, ICON_X = 8, ICON_Y = 12, ICON_W = 16, ICON_H = 20, ICON_FLAGS = 24;

// Counts under the negated library id with the byte offset as entry, the form
// HostApplication::CallCounter looks up.
IconLibrary& Icons(int64_t offset) {
  Host().App().CountCall(-static_cast<int32_t>(ICON_LIBRARY_ID), static_cast<int32_t>(offset));
  return Host().App().Icons();
}

bool RegisterIcon(int32_t id, void* bitmap, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags) {
  IconLibrary& icons = Icons(8);
  if (Host().App().Bitmaps().Find(bitmap, "icon library +8") == nullptr) return false;
  return icons.Register(id, bitmap, x, y, w, h, flags);
}

bool RegisterIconFromFile(int32_t id, void* file, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags) {
  IconLibrary& icons = Icons(16);
  std::string path;
  if (file == nullptr || !FilenameObjectText(wire::ReadPointer(file, 0), &path)) {
    Session::RecordFault("icon library +16 given no file name");
    return false;
  }
  // The name is the library's from here on.
  ReleaseObject(Host().Memory(), wire::ReadPointer(file, 0));
  // Nulling the word keeps the caller from releasing the name again. This happens before loading,
  // so the name is used up even when the call then fails.
  wire::Write<void*>(file, 0, nullptr);
  BitmapStore& store = Host().App().Bitmaps();
  void* sheet = store.Alloc();
  if (sheet == nullptr) return false;
  // Register runs only after a successful load and adopts the sheet only on success, so on either
  // failure the sheet is still ours to free.
  if (LoadImageInto(store, store.Find(sheet, "icon library +16"), path, -1, nullptr) != IMAGE_OK ||
      !icons.Register(id, sheet, x, y, w, h, flags)) {
    store.Free(sheet);
    return false;
  }
  return true;
}

bool GetIcon(int32_t id, void* record) {
  IconLibrary& icons = Icons(24);
  if (record == nullptr) {
    Session::RecordFault("icon library +24 without a record");
    return false;
  }
  const IconEntry* icon = icons.Find(id);
  // An unknown id leaves the caller's record unwritten.
  if (icon == nullptr) return false;
  wire::Write<void*>(record, ICON_BITMAP, icon->sheet);
  wire::Write<int32_t>(record, ICON_X, icon->x);
  wire::Write<int32_t>(record, ICON_Y, icon->y);
  wire::Write<int32_t>(record, ICON_W, icon->w);
  wire::Write<int32_t>(record, ICON_H, icon->h);
  wire::Write<int32_t>(record, ICON_FLAGS, icon->flags);
  return true;
}

bool UnregisterIcon(int32_t id) {
  return Icons(32).Unregister(id);
}

}  // namespace

bool IconLibrary::Register(int32_t id, void* sheet, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t flags) {
  const Bitmap* bitmap = app_.Bitmaps().Find(sheet, "icon registration");
  // A taken id is refused, not replaced. Subtracting the size avoids the overflow that x + w could
  // cause: on a sheet 64 wide, an icon 16 wide may start at 48 at most.
  if (bitmap == nullptr || icons_.count(id) != 0 || w <= 0 || h <= 0 || x < 0 || y < 0 ||
      x > bitmap->width - w || y > bitmap->height - h)
    return false;
  icons_[id] = IconEntry{sheet, x, y, w, h, flags};
  // Runs once per icon, so a sheet shared by many icons is adopted repeatedly, as LoadHostSheet
  // does.
  AdoptSheet(sheet);
  return true;
}

bool IconLibrary::Unregister(int32_t id) {
  // Find comes first because it loads the host's sheet; without it a host icon not yet loaded
  // could not be removed and would appear on a later lookup.
  return Find(id) != nullptr && icons_.erase(id) != 0;
}

const IconEntry* IconLibrary::Find(int32_t id) {
  // The host's own icons exist from the start; their sheet is read when one is first asked about.
  if (!hostSheetLoaded_ && id >= HOST_ICON_FIRST && id < HOST_ICON_FIRST + HOST_ICON_COUNT) LoadHostSheet();
  auto it = icons_.find(id);
  return it == icons_.end() ? nullptr : &it->second;
}

// Sets hostSheetLoaded_ only after the image was read, so a failed load is tried again at the next
// lookup of a host icon.
bool IconLibrary::LoadHostSheet() {
  const std::string path = app_.Media().Path("media/icons.tif");
  if (path.empty()) return false;
  BitmapStore& store = app_.Bitmaps();
  void* sheet = store.Alloc();
  if (sheet == nullptr) return false;
  Bitmap* bitmap = store.Find(sheet, "icon sheet");
  if (LoadImageInto(store, bitmap, path, -1, nullptr) != IMAGE_OK) {
    store.Free(sheet);
    return false;
  }
  double scale = HOST_ICON_SHEET_SCALE;
  DataValueCopy value;
  value.type = DATA_TYPE_REAL;
  // Copies the double's bytes into the payload, which the type set above marks as a real.
  std::memcpy(&value.payload, &scale, sizeof(scale));
  bitmap->values[100] = value;
  hostSheetLoaded_ = true;
  // The icons lie in one row, so icon i starts at i times the icon width. An id that is already
  // registered keeps its entry.
  for (int32_t i = 0; i < HOST_ICON_COUNT; ++i)
    Register(HOST_ICON_FIRST + i, sheet, i * HOST_ICON_PIXELS, 0, HOST_ICON_PIXELS, HOST_ICON_PIXELS, 0);
  return true;
}

void IconLibrary::Release() {
  for (void* sheet : sheets_) app_.Bitmaps().Free(sheet);
  sheets_.clear();
  icons_.clear();
  // Lets the host's sheet load again if one of its icons is looked up after a release.
  hostSheetLoaded_ = false;
}

// The offsets must match those each function passes to Icons, or calls are counted under another
// entry.
std::map<int64_t, void*> IconLibraryEntries() {
  return {{8, MHOST_TRACED(RegisterIcon)},
          {16, MHOST_TRACED(RegisterIconFromFile)},
          {24, MHOST_TRACED(GetIcon)},
          {32, MHOST_TRACED(UnregisterIcon)}};
}

}  // namespace mhost

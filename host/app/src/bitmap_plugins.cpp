/*
 * Offers a TIFF movie loader and a PNG saver to the plug-in as scene objects, each with a byte
 * record whose slots hold host functions. The record's data word points back to the entry that
 * owns it; the plug-in hands that word to every slot call, and EntryOf turns it back into the
 * entry. A movie goes through LoaderAction as open, load and close, with a count per path in the
 * loader's open map. OpenImage is the general way in: it picks the loader for a reader and notes
 * readers whose opening failed, which the close action consults later. Whatever is still open at
 * the end becomes a fault.
 */
#include "mhost/app/bitmap_plugins.h"

#include <algorithm>

#include "mhost/app/constants.h"
#include "mhost/app/host_application.h"
#include "mhost/app/images.h"
#include "mhost/app/media_folder.h"
#include "mhost/app/scene.h"
#include "mhost/app/session.h"
#include "mhost/app/settings.h"
#include "mhost/core/objects.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

constexpr int32_t ACTION_INIT = 1, ACTION_LOAD = 2, ACTION_FREE = 3;
constexpr size_t READER_LOADER = 0, READER_FILE_NAME = 8;
constexpr size_t CLEANUP_FUNCTION = 0, CLEANUP_DATA = 8;
constexpr int32_t CLEANUP_BLOCK_BYTES = 64;

// The first word of name points to the file name object, whose text lands in path. A null name and
// an object without usable text end in the same fault, so callers only have to return their own
// error.
bool FilenameText(const void* name, const char* entry, std::string* path) {
  if (name != nullptr && FilenameObjectText(wire::ReadPointer(name, 0), path)) return true;
  Session::RecordFault(std::string(entry) + " given no file name");
  return false;
}

// Looks up the entry's scene object and requires that it leads back to the same entry, then
// compares the kind, so that a saver's data handed to a loader slot is refused. The null result
// comes with a fault already recorded; callers add none.
BitmapPluginEntry* EntryOf(void* data, int32_t kind, const char* entry) {
  auto* plugin = static_cast<BitmapPluginEntry*>(data);
  BitmapPluginEntry* known =
      Host().App().BitmapLoadersAndSavers().Find(plugin != nullptr ? plugin->object : nullptr);
  if (known != plugin || plugin == nullptr || plugin->kind != kind) {
    Session::RecordFault(std::string(entry) + " given a data object that is not its plug-in's");
    return nullptr;
  }
  return plugin;
}

// Loader slot 20.
int32_t LoaderAction(void* data, const void* name, int32_t action, void* bitmap, int32_t frame) {
  BitmapPluginEntry* loader = EntryOf(data, PLUGIN_KIND_BITMAPLOADER, "loader slot 20");
  std::string path;
  if (loader == nullptr || !FilenameText(name, "loader slot 20", &path)) return IMAGE_PARAM_ERROR;
  switch (action) {
    // The probe is read only to learn whether the file holds several frames and is then dropped. A
    // single image answers IMAGE_WRONGTYPE and leaves no count behind, so only movies can be
    // loaded and closed here.
    case ACTION_INIT: {
      Bitmap probe;
      std::string error;
      bool isMovie = false;
      const int32_t result = ReadTiff(path, -1, &probe, &isMovie, &error);
      if (result != IMAGE_OK) return result;
      if (!isMovie) return IMAGE_WRONGTYPE;
      // Opens are counted per path: two opens of one movie make 2, the first close leaves 1 and
      // the second removes the path.
      ++loader->open[path];
      return IMAGE_OK;
    }
    case ACTION_LOAD: {
      BitmapStore& store = Host().App().Bitmaps();
      Bitmap* target = store.Find(bitmap, "loader slot 20");
      if (target == nullptr) return IMAGE_PARAM_ERROR;
      // Frames are tied to the path and not to a reader, so any earlier open of the same path that
      // still counts is enough.
      if (loader->open.count(path) == 0) {
        Session::RecordFault("loader slot 20 asked for a frame of a movie it did not open: " + path);
        return IMAGE_PARAM_ERROR;
      }
      return LoadImageInto(store, target, path, frame, nullptr);
    }
    case ACTION_FREE: {
      // The name lies in the reader, at its byte 8: a reader whose file the loader failed to read has
      // nothing for the loader to close.
      if (loader->failedOpens.count(reinterpret_cast<uintptr_t>(name) - READER_FILE_NAME) != 0) {
        // OpenImage stores the address of the reader in failedOpens, and name lies 8 bytes into
        // that reader, so taking 8 from it gives the stored key again. The refusal comes before
        // the count is touched.
        Session::RecordFault("loader slot 20 told to close the file of a reader whose opening failed");
        return IMAGE_PARAM_ERROR;
      }
      // A path without a count is answered with IMAGE_OK and no fault. An entry is erased at zero
      // because slot 18 answers the size of the map and ReportAndRelease reports every path left
      // in it.
      auto it = loader->open.find(path);
      if (it != loader->open.end() && --it->second == 0) loader->open.erase(it);
      return IMAGE_OK;
    }
    default:
      return IMAGE_PARAM_ERROR;
  }
}

// Loader slot 18.
int32_t LoaderOpenMovies(void* data) {
  BitmapPluginEntry* loader = EntryOf(data, PLUGIN_KIND_BITMAPLOADER, "loader slot 18");
  return loader != nullptr ? static_cast<int32_t>(loader->open.size()) : 0;
}

// Saver slot 19.
int32_t SaverSettings(void* data, void* settings) {
  BitmapPluginEntry* saver = EntryOf(data, PLUGIN_KIND_BITMAPSAVER, "saver slot 19");
  SettingsStore* store = Host().App().Settings().Find(settings, "saver slot 19");
  if (saver == nullptr || store == nullptr) return 0;
  store->values.insert_or_assign(SAVER_SETTING_COMPRESSION, SettingsValue(SAVER_COMPRESSION));
  return 1;
}

// Saver slot 25.
void SaverFit(void* data, int32_t, int32_t second, int32_t third, int32_t* secondOut, int32_t* thirdOut) {
  BitmapPluginEntry* saver = EntryOf(data, PLUGIN_KIND_BITMAPSAVER, "saver slot 25");
  if (saver == nullptr || secondOut == nullptr || thirdOut == nullptr) {
    if (saver != nullptr) Session::RecordFault("saver slot 25 without its two outputs");
    return;
  }
  *secondOut = std::min(second, saver->sizeLimit);
  *thirdOut = std::min(third, saver->sizeLimit);
}

// Saver slot 17.
int32_t SaverSave(void* data, const void* name, void* bitmap, void* settings, int32_t flags) {
  BitmapPluginEntry* saver = EntryOf(data, PLUGIN_KIND_BITMAPSAVER, "saver slot 17");
  std::string path;
  if (saver == nullptr || !FilenameText(name, "saver slot 17", &path)) return IMAGE_PARAM_ERROR;
  const Bitmap* image = Host().App().Bitmaps().Find(bitmap, "saver slot 17");
  if (image == nullptr) return IMAGE_PARAM_ERROR;
  if (settings != nullptr) Host().App().Settings().Find(settings, "saver slot 17");
  (void)flags;
  // A side equal to the limit still passes. SaverFit cuts to this same limit, so sizes it has
  // fitted are accepted here.
  if (image->width > saver->sizeLimit || image->height > saver->sizeLimit) {
    Session::RecordFault("saver slot 17 given a bitmap beyond the size limit it states");
    return IMAGE_PARAM_ERROR;
  }
  if (image->width <= 0 || image->height <= 0) return IMAGE_PARAM_ERROR;
  std::string error;
  if (!WritePng(path, *image, &error)) {
    Host().App().Bitmaps().SetLastError(error);
    return IMAGE_FILEERROR;
  }
  // Only files written in full are listed; a failed write leaves its reason in the bitmap store's
  // last error instead.
  saver->saved.push_back(path);
  return IMAGE_OK;
}

// Saver slot 23.
int32_t SaverSizeLimit(void* data, bool) {
  BitmapPluginEntry* saver = EntryOf(data, PLUGIN_KIND_BITMAPSAVER, "saver slot 23");
  return saver != nullptr ? saver->sizeLimit : 0;
}

// Something that is no bitmap plug-in gets null without a fault, unlike in PluginInfoFlags, so
// this entry can be used to ask whether an object is one.
const void* PluginRecord(const void* plugin) {
  Host().App().CountCall(TABLE_GENERAL, 68);
  BitmapPluginEntry* entry = Host().App().BitmapLoadersAndSavers().Find(plugin);
  return entry != nullptr ? entry->record.data() : nullptr;
}

int32_t PluginInfoFlags(const void* plugin) {
  Host().App().CountCall(TABLE_GENERAL, 71);
  BitmapPluginEntry* entry = Host().App().BitmapLoadersAndSavers().Find(plugin);
  if (entry == nullptr) {
    Session::RecordFault("general 1.71 given something that is not a bitmap plug-in");
    return 0;
  }
  return entry->infoFlags;
}

// Takes the frame rate from the image description, which must be MOVIE_FPS_PREFIX followed by
// digits alone, and the frame count from the reader. Prefix and "25" give 25, while "25.0" fails
// at the point. Both outputs are optional and stay untouched when the answer is false.
bool MovieInfo(const void* name, int32_t* fps, int64_t* frames) {
  Host().App().CountCall(TABLE_GENERAL, 95);
  std::string path;
  if (!FilenameText(name, "general 1.95", &path)) return false;
  Bitmap probe;
  std::string error, description;
  int32_t count = 0;
  if (ReadTiff(path, -1, &probe, nullptr, &error, &count, &description) != IMAGE_OK) return false;
  const std::string prefix = MOVIE_FPS_PREFIX;
  if (description.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string digits = description.substr(prefix.size());
  // Four digits at most keep the number within 9999, so std::stoi cannot throw for its range.
  if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  if (fps != nullptr) *fps = std::stoi(digits);
  if (frames != nullptr) *frames = count;
  return true;
}

void ReleaseCleanupBlock(void* block) {
  Host().Memory().Free(block);
}

// On success the reader holds the loader and the bitmap holds the frame. A bitmap allocated here
// stays in the caller's variable even when reading fails, so the caller has to free it either way.
int32_t OpenImage(void** bitmap, const void* name, int32_t frame, bool* isMovie, void* reader,
                  void* cleanup) {
  Host().App().CountCall(TABLE_BITMAPS, 107);
  std::string path;
  if (bitmap == nullptr || reader == nullptr || !FilenameText(name, "bitmap 6.107", &path)) {
    if (bitmap == nullptr || reader == nullptr)
      Session::RecordFault("bitmap 6.107 without a bitmap or reader");
    return IMAGE_PARAM_ERROR;
  }
  if (cleanup != nullptr) {
    // What a loader sets aside while it looks at a file; the caller's clean-up gives it back.
    if (void* block = Host().Memory().Alloc(CLEANUP_BLOCK_BYTES, true, nullptr, 0)) {
      // Function and block are written before the file is read, so the caller has the block to
      // give back on failure too. If the allocation fails, both words keep what they held.
      wire::Write<void*>(cleanup, CLEANUP_FUNCTION, reinterpret_cast<void*>(&ReleaseCleanupBlock));
      wire::Write<void*>(cleanup, CLEANUP_DATA, block);
    }
  }
  BitmapStore& store = Host().App().Bitmaps();
  if (*bitmap == nullptr) {
    *bitmap = store.Alloc();
    if (*bitmap == nullptr) return IMAGE_OUTOFMEMORY;
  }
  Bitmap* target = store.Find(*bitmap, "bitmap 6.107");
  if (target == nullptr) return IMAGE_PARAM_ERROR;
  bool movie = false;
  const int32_t result = LoadImageInto(store, target, path, frame < 0 ? -1 : frame, &movie);
  // The loader is named as soon as it takes the file, so a file it then fails to read leaves the reader
  // holding a loader that never started.
  BitmapPluginEntry& loader = Host().App().BitmapLoadersAndSavers().Loader();
  // IMAGE_FILESTRUCTURE, for example, counts as taken: the reader gets its loader and its address
  // goes into failedOpens. After IMAGE_NOTEXISTING the reader's loader word is not written at all.
  const bool taken = result != IMAGE_NOTEXISTING && result != IMAGE_WRONGTYPE && result != IMAGE_FILEERROR;
  if (taken) wire::Write<void*>(reader, READER_LOADER, loader.object);
  // The same reader storage may be used again after a failed opening. Without this erase, closing
  // a later successful one would be refused.
  loader.failedOpens.erase(reinterpret_cast<uintptr_t>(reader));
  if (result != IMAGE_OK) {
    if (taken) loader.failedOpens.insert(reinterpret_cast<uintptr_t>(reader));
    return result;
  }
  if (isMovie != nullptr) *isMovie = movie;
  return IMAGE_OK;
}

}  // namespace

BitmapPlugins::BitmapPlugins(HostApplication& app, int32_t saverSizeLimit) : app_(app) {
  // The records, loader_ and saver_ keep addresses of entries, so the vector must not grow beyond
  // this reservation; a third plug-in needs a larger one.
  entries_.reserve(2);
  auto make = [&](int32_t id, int32_t kind, int32_t flags) {
    BitmapPluginEntry& entry = entries_.emplace_back();
    entry.object = app_.GetScene().AddPluginObject(id, kind);
    entry.object->hasDescription = false;
    entry.kind = kind;
    entry.infoFlags = flags;
    // Slots that are not filled below stay zero and read as null pointers.
    entry.record.assign(BITMAP_PLUGIN_RECORD_SIZE, 0);
    wire::Write<void*>(entry.record.data(), RECORD_DATA, &entry);
    return &entry;
  };
  loader_ = make(TIFF_LOADER_ID, PLUGIN_KIND_BITMAPLOADER, 0);
  wire::Write<void*>(loader_->record.data(), LOADER_ACTION, reinterpret_cast<void*>(&LoaderAction));
  wire::Write<void*>(loader_->record.data(), LOADER_SLOT18, reinterpret_cast<void*>(&LoaderOpenMovies));
  saver_ = make(PNG_SAVER_ID, PLUGIN_KIND_BITMAPSAVER, PNG_SAVER_INFO_FLAGS);
  saver_->sizeLimit = saverSizeLimit;
  wire::Write<void*>(saver_->record.data(), SAVER_NAME, MakeStringObject(Host().Memory(), "PNG"));
  wire::Write<void*>(saver_->record.data(), SAVER_SAVE, reinterpret_cast<void*>(&SaverSave));
  wire::Write<void*>(saver_->record.data(), SAVER_SIZE_LIMIT, reinterpret_cast<void*>(&SaverSizeLimit));
  wire::Write<void*>(saver_->record.data(), SAVER_SLOT19, reinterpret_cast<void*>(&SaverSettings));
  wire::Write<void*>(saver_->record.data(), SAVER_SLOT25, reinterpret_cast<void*>(&SaverFit));
}

BitmapPlugins::~BitmapPlugins() {
  ReportAndRelease();
}

BitmapPluginEntry* BitmapPlugins::Find(const void* plugin) {
  if (plugin == nullptr) return nullptr;
  for (auto& entry : entries_) {
    if (entry.object == plugin) return &entry;
  }
  return nullptr;
}

// Compares addresses without reading through data, so it can be asked about any pointer.
BitmapPluginEntry* BitmapPlugins::FindData(const void* data) {
  for (auto& entry : entries_) {
    if (&entry == data) return &entry;
  }
  return nullptr;
}

// Also runs from the destructor. The open map is emptied and the name word cleared, so a second
// run repeats no fault and does not release the name string twice.
void BitmapPlugins::ReportAndRelease() {
  for (const auto& [path, count] : loader_->open)
    Session::RecordFault("movie " + path + " was opened by its loader and never closed");
  loader_->open.clear();
  ReleaseObject(Host().Memory(), wire::ReadPointer(saver_->record.data(), SAVER_NAME));
  wire::Write<void*>(saver_->record.data(), SAVER_NAME, nullptr);
}

// The positions and numbers must agree with those each function passes to CountCall.
void InstallBitmapPluginEntries(HostApplication& app) {
  app.SetEntry(TABLE_GENERAL, 68, MHOST_TRACED(PluginRecord));
  app.SetEntry(TABLE_GENERAL, 71, MHOST_TRACED(PluginInfoFlags));
  app.SetEntry(TABLE_GENERAL, 95, MHOST_TRACED(MovieInfo));
  app.SetEntry(TABLE_BITMAPS, 107, MHOST_TRACED(OpenImage));
}

}  // namespace mhost

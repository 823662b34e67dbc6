#pragma once
// The host's bitmap loader and saver plug-ins, and opening images and movies through them. Each is a
// registered plug-in object (GeneralOps 66 finds it by id and kind) with a registration record of 208
// bytes: its data object at byte 64, its functions from byte 128 (slots 16 to 25). The loader reads TIFF
// files, a file of several frames being a movie; the saver writes PNG files up to a size limit.
//
// Loader record: slot 20 (byte 160) int32_t (void* data, const Filename* name, int32_t action, void*
//   bitmap, int32_t frame): action 1 opens the movie, 2 reads the frame into the bitmap, 3 closes it
//   (a file never opened is ignored, but closing the file of a reader whose opening failed is a
//   fault); an IMAGERESULT. A movie left open at unload is a fault.
// Loader record slot 18 (byte 144) int32_t (void* data): the number of movies it holds open.
// Saver record: byte 128 a String word (the saver's name); slot 17 (byte 136) int32_t (void* data, const
//   Filename* name, void* bitmap, C* settings, int32_t flags): writes the bitmap; a bitmap beyond the
//   size limit is refused with PARAM_ERROR and a fault; slot 23 (byte 184) int32_t (void* data, bool):
//   the size limit; slot 19 (byte 152) int32_t (void* data, C* settings): writes its save settings
//   (SAVER_SETTING_COMPRESSION) into the caller's live container and answers how many it wrote; slot 25
//   (byte 200) void (void* data, int32_t first, int32_t second, int32_t third, int32_t* secondOut,
//   int32_t* thirdOut): second and third, each at most the size limit
// GeneralOps (position 1):
//   68 const void* (HostObject* plugin): the plug-in's registration record, or null
//   71 int32_t (HostObject* plugin): the plug-in's information flags
//   95 bool (const Filename* name, int32_t* fps, int64_t* frames): a movie's frame rate and frame count,
//      false when the file records no frame rate
// BitmapOps (position 6):
//   107 int32_t (void** bitmap, const Filename* name, int32_t frame, bool* isMovie, Reader* reader,
//      Cleanup* cleanup): the loader that accepts the file is written to the reader's word 0, also when
//      it then fails to read it, and reads its first frame into *bitmap (allocated when null); the cleanup
//      holder receives a function and a block of the host's that the caller must clean up. An IMAGERESULT;
//      WRONGTYPE when no loader accepts the file.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mhost {

class HostApplication;
struct PluginObject;

inline constexpr int32_t PLUGIN_KIND_BITMAPLOADER = 13, PLUGIN_KIND_BITMAPSAVER = 14;
inline constexpr int32_t TIFF_LOADER_ID = 1100001, PNG_SAVER_ID = 1100002;
inline constexpr int32_t PNG_SAVER_INFO_FLAGS = 64;
inline constexpr size_t BITMAP_PLUGIN_RECORD_SIZE = 208;
// Byte offsets of the records.
inline constexpr size_t RECORD_DATA = 64, LOADER_SLOT18 = 144, LOADER_ACTION = 160, SAVER_NAME = 128,
                        SAVER_SAVE = 136, SAVER_SLOT19 = 152, SAVER_SIZE_LIMIT = 184, SAVER_SLOT25 = 200;
// The setting saver slot 19 writes, and its value.
inline constexpr int32_t SAVER_SETTING_COMPRESSION = 1, SAVER_COMPRESSION = 6;

struct BitmapPluginEntry {
  PluginObject* object = nullptr;
  int32_t kind = 0;
  int32_t infoFlags = 0;
  std::vector<uint8_t> record;
  // The loader's open movies, by path, with how often each was opened.
  std::map<std::string, int32_t> open;
  // The readers the loader was named in whose file it then failed to read, until they open another.
  std::set<uintptr_t> failedOpens;
  // The saver's limit and the files it wrote.
  int32_t sizeLimit = 0;
  std::vector<std::string> saved;
};

class BitmapPlugins {
 public:
  BitmapPlugins(HostApplication& app, int32_t saverSizeLimit);
  ~BitmapPlugins();
  BitmapPlugins(const BitmapPlugins&) = delete;
  BitmapPlugins& operator=(const BitmapPlugins&) = delete;

  BitmapPluginEntry& Loader() { return *loader_; }
  BitmapPluginEntry& Saver() { return *saver_; }
  // The entry of a plug-in object, or of the data object its record holds; null for anything else.
  BitmapPluginEntry* Find(const void* plugin);
  BitmapPluginEntry* FindData(const void* data);
  // Faults for movies left open; frees the saver's name.
  void ReportAndRelease();

 private:
  HostApplication& app_;
  BitmapPluginEntry* loader_;
  BitmapPluginEntry* saver_;
  std::vector<BitmapPluginEntry> entries_;
};

void InstallBitmapPluginEntries(HostApplication& app);

}  // namespace mhost

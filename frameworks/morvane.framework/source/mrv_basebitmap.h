#pragma once
// Host bitmaps (position 6), icons registered by id with the icon library, layered bitmaps, movies read
// frame by frame through the host's bitmap loaders, and saving through a bitmap saver. Also the holder
// of an image loaded from the plug-in's resource directory.
#include <cstddef>
#include <cstdint>

#include "detail/mrv_iconentries.h"
#include "mrv_filename.h"
#include "mrv_hostenums.h"
#include "mrv_hostops.h"
#include "mrv_sceneops.h"
#include "zarnu/basearray.h"
#include "zarnu/string.h"

namespace mrv {

struct Bitmap {
  Bitmap() = delete;
};
// A channel of a bitmap, owned by its bitmap.
struct BitmapChannel {
  BitmapChannel() = delete;
};

// Data value of a bitmap: a real, how many image pixels make one display pixel; absent reads as 1.0.
inline constexpr int32_t BITMAP_DISPLAY_SCALE = 100;

// Bitmap operations (position 6).

// [hosted, main thread, caller owns, may answer null] A new empty bitmap, freed with FreeBitmap.
inline Bitmap* AllocBitmap() {
  return HostOp<BITMAP_OPS, 0, Bitmap*()>::Call();
}
// [hosted, main thread, takes, null ok] Frees the bitmap with its layers and clears the variable.
inline void FreeBitmap(Bitmap*& bitmap) {
  HostFreeOp<BITMAP_OPS, 1, Bitmap>::Call(bitmap);
}
// [hosted, main thread] The bitmap's size in image pixels.
inline int32_t GetBitmapWidth(const Bitmap* bitmap) {
  return HostOp<BITMAP_OPS, 3, int32_t(const Bitmap*)>::Call(bitmap);
}
inline int32_t GetBitmapHeight(const Bitmap* bitmap) {
  return HostOp<BITMAP_OPS, 4, int32_t(const Bitmap*)>::Call(bitmap);
}
// [hosted, main thread, null ok] Reads one frame of an image file (-1: the first) into the bitmap; isMovie
// may be null.
inline IMAGERESULT InitBitmapFromFile(Bitmap* bitmap, const Filename* name, int32_t frame, bool* isMovie) {
  return HostOp<BITMAP_OPS, 7, IMAGERESULT(Bitmap*, const Filename*, int32_t, bool*)>::Call(bitmap, name,
                                                                                            frame, isMovie);
}
// [hosted, main thread, borrowed, may answer null] Adds a channel (alpha: the alpha channel) and answers
// it, the bitmap's.
inline BitmapChannel* AddBitmapChannel(Bitmap* bitmap, bool alpha, bool straight) {
  return HostOp<BITMAP_OPS, 16, BitmapChannel*(Bitmap*, bool, bool)>::Call(bitmap, alpha, straight);
}
// [hosted, main thread, borrowed, may answer null] The alpha channel, the bitmap's.
inline BitmapChannel* GetAlphaChannel(const Bitmap* bitmap) {
  return HostOp<BITMAP_OPS, 19, BitmapChannel*(const Bitmap*)>::Call(bitmap);
}
// [hosted, main thread, caller owns, may answer null] A new bitmap holding the rectangle, freed with
// FreeBitmap.
inline Bitmap* CopyBitmapRect(const Bitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h) {
  return HostOp<BITMAP_OPS, 22, Bitmap*(const Bitmap*, int32_t, int32_t, int32_t, int32_t)>::Call(bitmap, x,
                                                                                                  y, w, h);
}
// [hosted, main thread] Resamples the source rectangle into the destination rectangle; corners are
// inclusive pixels.
inline void ScaleBitmapRect(const Bitmap* source, Bitmap* destination, int32_t sourceLeft, int32_t sourceTop,
                            int32_t sourceRight, int32_t sourceBottom, int32_t left, int32_t top,
                            int32_t right, int32_t bottom) {
  HostOp<BITMAP_OPS, 24,
         void(const Bitmap*, Bitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
              int32_t)>::Call(source, destination, sourceLeft, sourceTop, sourceRight, sourceBottom, left,
                              top, right, bottom);
}
// [hosted, main thread] True for a layered bitmap, whose layers (and folders of layers) are bitmaps of
// their own.
inline bool IsMultipassBitmap(const Bitmap* bitmap) {
  return HostOp<BITMAP_OPS, 26, bool(const Bitmap*)>::Call(bitmap);
}
// [hosted, main thread, caller owns] A new data value, freed with DataValueFree: the one stored under the
// id, or a copy of preset.
inline DataValue GetBitmapData(const Bitmap* bitmap, int32_t id, const DataValue* preset) {
  return HostOp<BITMAP_OPS, 47, DataValue(const Bitmap*, int32_t, const DataValue*)>::Call(bitmap, id,
                                                                                           preset);
}
// [hosted, main thread] Stores a copy of the value under the id.
inline bool SetBitmapData(Bitmap* bitmap, int32_t id, const DataValue* value) {
  return HostOp<BITMAP_OPS, 48, bool(Bitmap*, int32_t, const DataValue*)>::Call(bitmap, id, value);
}
// [hosted, main thread, caller owns] The layers of a layered bitmap in a list the caller frees with
// zarnu::Free; the layers are the bitmap's, and entries may be null.
inline bool ListBitmapLayers(const Bitmap* bitmap, int32_t flags, Bitmap*** layers, int32_t* count) {
  return HostOp<BITMAP_OPS, 57, bool(const Bitmap*, int32_t, Bitmap***, int32_t*)>::Call(bitmap, flags,
                                                                                         layers, count);
}
// [hosted, main thread] Gives the bitmap a size and a pixel depth (24, or 32 with alpha).
inline IMAGERESULT InitBitmap(Bitmap* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel,
                              int32_t flags) {
  return HostOp<BITMAP_OPS, 60, IMAGERESULT(Bitmap*, int32_t, int32_t, int32_t, int32_t)>::Call(
      bitmap, width, height, bitsPerPixel, flags);
}

// [hosted, main thread] The display scale: data value 100 as a real, 1.0 without one.
double GetBitmapScale(const Bitmap* bitmap);
// [hosted, main thread] Writes the display scale as data value 100.
bool SetBitmapScale(Bitmap* bitmap, double scale);
// [any time, any thread] A logical size: image pixels divided by the scale and truncated; a scale of 0
// leaves it unchanged.
int32_t LogicalSize(int32_t pixels, double scale);

// Icons.

// An icon as the icon library keeps it: a rectangle of a sheet the library owns.
struct IconRecord {
  Bitmap* bitmap;   // [borrowed, null ok] the sheet, the library's while the icon is registered
  int32_t x;        // [value] the rectangle's left column
  int32_t y;        // [value] the rectangle's top row
  int32_t w;        // [value] the rectangle's width in image pixels
  int32_t h;        // [value] the rectangle's height in image pixels
  int32_t flags;    // [value]
  int32_t padding;  // [value] copied with the record, never set
};

// [hosted, main thread, takes] Registers the rectangle of the sheet as the icon; on true the library has
// taken the sheet. False without the icon library.
inline bool RegisterIcon(int32_t iconId, Bitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t flags) {
  return IconOp<8, bool(int32_t, Bitmap*, int32_t, int32_t, int32_t, int32_t, int32_t)>::Call(
      iconId, bitmap, x, y, w, h, flags);
}
// [hosted, main thread, takes] The same for a sheet the library reads from the file; the library takes
// the file name over.
inline bool RegisterIconFromFile(int32_t iconId, Filename* file, int32_t x, int32_t y, int32_t w, int32_t h,
                                 int32_t flags) {
  return IconOp<16, bool(int32_t, Filename*, int32_t, int32_t, int32_t, int32_t, int32_t)>::Call(
      iconId, file, x, y, w, h, flags);
}
// [hosted, main thread] Fills icon with the library's record; false without the icon or the library.
inline bool GetIcon(int32_t iconId, IconRecord* icon) {
  return IconOp<24, bool(int32_t, IconRecord*)>::Call(iconId, icon);
}
// [hosted, main thread] Removes the icon; false without the icon or the library.
inline bool UnregisterIcon(int32_t iconId) {
  return IconOp<32, bool(int32_t)>::Call(iconId);
}

// [hosted, main thread] The icon's record, or six zero fields when there is no icon with a bitmap under
// the id.
void GetIconData(int32_t iconId, IconRecord* icon);
// [hosted, main thread, caller owns, may answer null] The icon as a new bitmap of its own carrying the
// sheet's scale, freed with FreeBitmap.
Bitmap* GetIconBitmap(int32_t iconId);
// [hosted, main thread, caller owns, may answer null] A new bitmap of the icon's rectangle at the sheet's
// scale, freed with FreeBitmap; null without a bitmap.
Bitmap* IconCopy(const IconRecord& icon);
// [hosted, main thread, caller owns, may answer null] A new bitmap of the icon at its logical size and
// display scale 1.0, freed with FreeBitmap; null without a bitmap.
Bitmap* IconScaledCopy(const IconRecord& icon);
// [hosted, main thread] The icon's logical size.
int32_t IconWidth(const IconRecord& icon);
int32_t IconHeight(const IconRecord& icon);

// [hosted, main thread, borrowed] Layered bitmaps: the array holds the non-null layers (or only the
// layers that are folders) in order, the bitmap's. A bitmap that is not layered is a programming error:
// "Stop" and false.
bool CollectLayers(const Bitmap* bitmap, zarnu::BaseArray<Bitmap*>& layers, int32_t flags);
bool CollectLayerFolders(const Bitmap* bitmap, zarnu::BaseArray<Bitmap*>& folders, int32_t flags);

// Bitmap loader and saver plug-ins, reached through their registration records.

// A registered plug-in as the host hands it out.
struct BitmapPlugin : HostObject {};

// [hosted, main thread] The information flags a plug-in was registered with.
inline int32_t GetPluginInfoFlags(const BitmapPlugin* plugin) {
  return HostOp<GENERAL_OPS, 71, int32_t(const BitmapPlugin*)>::Call(plugin);
}
// [hosted, main thread] Frame rate and frame count of a movie file; false when the host cannot tell.
inline bool GetMovieInfo(const Filename* name, int32_t* fps, int64_t* frameCount) {
  return HostOp<GENERAL_OPS, 95, bool(const Filename*, int32_t*, int64_t*)>::Call(name, fps, frameCount);
}

// [hosted, main thread, null ok] Runs the loader's action; NOTEXISTING without a record or an action.
IMAGERESULT BitmapLoaderAction(const BitmapPlugin* loader, const Filename* name, BITMAPLOADERACTION action,
                               Bitmap* bitmap, int32_t frame);
// [hosted, main thread, null ok] The answer of the loader's record slot 18, which takes nothing but the
// loader's data; 0 without a record or that slot.
int32_t BitmapLoaderSlot18(const BitmapPlugin* loader);
// [hosted, main thread, caller owns, null ok] The saver's name as a new String, released with it; empty
// without a record.
zarnu::String BitmapSaverName(const BitmapPlugin* saver);
// [hosted, main thread, null ok] The largest width and height the saver writes (flags bit 2 passed on);
// 32000 when it states none.
int32_t BitmapSaverSizeLimit(const BitmapPlugin* saver, int32_t saveFlags);
// [hosted, main thread, null ok] The answer of the saver's record slot 19, given a settings container
// made empty for the call and destroyed after it; 0 without a record or that slot.
int32_t BitmapSaverSlot19(const BitmapPlugin* saver);
// [hosted, main thread, null ok] The saver's record slot 25 with three values; secondOut and thirdOut
// receive its two answers, or second and third unchanged without a record or that slot.
void BitmapSaverSlot25(const BitmapPlugin* saver, int32_t first, int32_t second, int32_t third,
                       int32_t* secondOut, int32_t* thirdOut);
// [hosted, main thread, null ok] Saves through the saver: PARAM_ERROR, without asking the saver, for a bitmap
// beyond its size limit; NOTEXISTING without a record or a save function.
IMAGERESULT SaveBitmap(const BitmapPlugin* saver, const Filename* name, Bitmap* bitmap,
                       SettingsContainer* settings, int32_t saveFlags);

// [hosted, main thread, host owns, may answer null] The registered bitmap saver with that plug-in id.
inline BitmapPlugin* FindBitmapSaver(int32_t saverId) {
  return static_cast<BitmapPlugin*>(LookupPluginObject(saverId, PLUGINTYPE::BITMAPSAVER));
}
// [hosted, main thread, null ok] Whether the saver has any of the information bits; false for a null
// saver or an id without one.
bool BitmapSaverHasFlags(const BitmapPlugin* saver, int32_t bits);
bool BitmapSaverHasFlags(int32_t saverId, int32_t bits);
// Information bit 6 (64).
inline constexpr int32_t BITMAPSAVER_INFO_BIT6 = 64;
// [hosted, main thread, null ok] Whether the saver has information bit 6; false for a null saver.
bool BitmapSaverHasBit6(const BitmapPlugin* saver);
bool BitmapSaverHasBit6(int32_t saverId);

// The frame a MovieReader holds when none is loaded.
inline constexpr int32_t MOVIE_NO_FRAME = -2;

// Reads an image or a movie frame by frame. Its address is handed to the host, which sets loader,
// bitmap and isMovie: the layout is the host's.
class MovieReader {
 public:
  // [hosted, main thread] A reader with nothing open; destroying it closes what is open.
  MovieReader();
  ~MovieReader();
  MovieReader(const MovieReader&) = delete;
  MovieReader& operator=(const MovieReader&) = delete;

  // [hosted, main thread, caller owns, may answer null] A reader in the core allocator's memory, freed
  // with Free.
  static MovieReader* Alloc();
  // [hosted, main thread, takes, null ok] Destroys the reader and clears the variable.
  static void Free(MovieReader*& reader);

  // [hosted, main thread] Opens an image or a movie; a file still open is closed first.
  IMAGERESULT Open(const Filename* name);
  // [hosted, main thread, borrowed, null ok, may answer null] The bitmap holding the frame, the reader's
  // until the next GetFrame, Open or Close; null when it cannot be loaded. result (may be null) receives
  // the loader's answer. A still image answers its bitmap for every frame and leaves result alone.
  Bitmap* GetFrame(int32_t frame, IMAGERESULT* result);
  // [any time, any thread, null ok] Frames per second of a movie, else 1 after a good open and 0 after a
  // failed one; frameCount (may be null) receives the movie's frame count.
  int32_t GetInfo(int64_t* frameCount) const;
  // [hosted, main thread] Gives the file back to its loader and frees the bitmap.
  void Close();
  // [hosted, main thread] Closes and returns to the state of a new reader.
  void Reset();

  // [any time, any thread] The answer of the last open or frame load.
  IMAGERESULT GetResult() const { return result_; }
  // [any time, any thread] The movie frame the bitmap holds; MOVIE_NO_FRAME when none is loaded.
  int32_t GetCurrentFrame() const { return currentFrame_; }
  // [any time, any thread] Whether the open file is a movie.
  bool IsMovie() const { return isMovie_; }
  // [any time, any thread, borrowed] The loader's own 128 bytes, the reader's; zero until it writes them.
  const uint8_t* LoaderData() const { return loaderData_; }

 private:
  // An open the host refused (no loader call); a movie whose loader refused to start (closed first).
  IMAGERESULT FailOpen(IMAGERESULT failure);
  IMAGERESULT Fail(IMAGERESULT failure);
  // The construction values of everything but the loader, the bitmap and the file name.
  void Restore();

  BitmapPlugin* loader_;
  Filename fileName_;
  uint8_t loaderData_[128];
  Bitmap* bitmap_;
  bool isMovie_;
  int32_t fps_;
  int64_t frameCount_;
  int32_t currentFrame_;
  IMAGERESULT result_;

  friend struct MovieReaderLayout;
};

// Owns one bitmap loaded from the resource directory; empty when loading failed.
class ResourceBitmap {
 public:
  // [any time, any thread] An empty holder.
  ResourceBitmap() = default;
  ResourceBitmap(const ResourceBitmap&) = delete;
  ResourceBitmap& operator=(const ResourceBitmap&) = delete;
  // [hosted, main thread] Frees the bitmap it holds; nothing to do for an empty holder.
  ~ResourceBitmap();

  // [hosted, main thread, null ok] Loads the file of that name (null: an empty name) from the resource
  // directory and marks it with the display scale; false, and the holder empty, when the host gives no
  // bitmap or cannot read the file.
  bool Load(const zarnu::String* file, double scale);
  // [hosted, main thread] Frees the bitmap it holds and leaves the holder empty.
  void Free();
  // [any time, any thread, borrowed, may answer null] The bitmap, the holder's until Free or Load.
  void* GetBitmap() const { return bitmap_; }

 private:
  Bitmap* bitmap_ = nullptr;
};

// ---- Behind the author's API: the icon record's layout, the loader and saver records, the host's file
// opening for MovieReader ----

static_assert(offsetof(IconRecord, bitmap) == 0);
static_assert(offsetof(IconRecord, x) == 8);
static_assert(offsetof(IconRecord, y) == 12);
static_assert(offsetof(IconRecord, w) == 16);
static_assert(offsetof(IconRecord, h) == 20);
static_assert(offsetof(IconRecord, flags) == 24);
static_assert(offsetof(IconRecord, padding) == 28);
static_assert(sizeof(IconRecord) == 32);

// The records share their head: the plug-in's data object at byte 64, its functions from byte 128 (slots
// 16 to 25). A slot may be empty.
struct BitmapLoaderRecord {
  uint8_t reserved0[64];
  void* data;
  uint8_t reserved72[56];
  void* slots16to17[2];
  int32_t (*slot18)(void* data);  // 0 when empty
  void* slot19;
  IMAGERESULT(*action)
  (void* data, const Filename* name, BITMAPLOADERACTION action, Bitmap* bitmap,
   int32_t frame);  // slot 20
  void* slots21to25[5];
};
static_assert(offsetof(BitmapLoaderRecord, data) == 64);
static_assert(offsetof(BitmapLoaderRecord, slots16to17) == 128);
static_assert(offsetof(BitmapLoaderRecord, slot18) == 144);
static_assert(offsetof(BitmapLoaderRecord, slot19) == 152);
static_assert(offsetof(BitmapLoaderRecord, action) == 160);
static_assert(offsetof(BitmapLoaderRecord, slots21to25) == 168);
static_assert(sizeof(BitmapLoaderRecord) == 208);

struct BitmapSaverRecord {
  uint8_t reserved0[64];
  void* data;
  uint8_t reserved72[56];
  zarnu::String name;  // byte 128 is text, not a function
  IMAGERESULT(*save)
  (void* data, const Filename* name, Bitmap* bitmap, SettingsContainer* settings,
   int32_t flags);  // slot 17
  void* slot18;
  int32_t (*slot19)(void* data, SettingsContainer* settings);  // a container made for the call
  void* slots20to22[3];
  int32_t (*sizeLimit)(void* data, bool flag);  // slot 23
  void* slot24;
  void (*slot25)(void* data, int32_t first, int32_t second, int32_t third, int32_t* secondOut,
                 int32_t* thirdOut);
};
static_assert(offsetof(BitmapSaverRecord, data) == 64);
static_assert(offsetof(BitmapSaverRecord, name) == 128);
static_assert(offsetof(BitmapSaverRecord, save) == 136);
static_assert(offsetof(BitmapSaverRecord, slot18) == 144);
static_assert(offsetof(BitmapSaverRecord, slot19) == 152);
static_assert(offsetof(BitmapSaverRecord, slots20to22) == 160);
static_assert(offsetof(BitmapSaverRecord, sizeLimit) == 184);
static_assert(offsetof(BitmapSaverRecord, slot24) == 192);
static_assert(offsetof(BitmapSaverRecord, slot25) == 200);
static_assert(sizeof(BitmapSaverRecord) == 208);

// The registration record of a registered plug-in, or null.
inline const void* GetPluginRecord(const BitmapPlugin* plugin) {
  return HostOp<GENERAL_OPS, 68, const void*(const BitmapPlugin*)>::Call(plugin);
}

// Cleans up what the host set aside while opening a file; the host fills it or leaves it empty.
struct BitmapOpenCleanup {
  void (*cleanup)(void* data);
  void* data;
};
static_assert(offsetof(BitmapOpenCleanup, cleanup) == 0);
static_assert(offsetof(BitmapOpenCleanup, data) == 8);
static_assert(sizeof(BitmapOpenCleanup) == 16);

class MovieReader;
// Opens an image or a movie through the host's loaders into *bitmap; the host sets the reader's loader.
inline IMAGERESULT OpenBitmapFile(Bitmap** bitmap, const Filename* name, int32_t frame, bool* isMovie,
                                  MovieReader* reader, BitmapOpenCleanup* cleanup) {
  return HostOp<BITMAP_OPS, 107,
                IMAGERESULT(Bitmap**, const Filename*, int32_t, bool*, MovieReader*,
                            BitmapOpenCleanup*)>::Call(bitmap, name, frame, isMovie, reader, cleanup);
}

struct MovieReaderLayout {
  static_assert(offsetof(MovieReader, loader_) == 0);
  static_assert(offsetof(MovieReader, fileName_) == 8);
  static_assert(offsetof(MovieReader, loaderData_) == 16);
  static_assert(offsetof(MovieReader, bitmap_) == 144);
  static_assert(offsetof(MovieReader, isMovie_) == 152);
  static_assert(offsetof(MovieReader, fps_) == 156);
  static_assert(offsetof(MovieReader, frameCount_) == 160);
  static_assert(offsetof(MovieReader, currentFrame_) == 168);
  static_assert(offsetof(MovieReader, result_) == 172);
  static_assert(sizeof(MovieReader) == 176);
};

}  // namespace mrv

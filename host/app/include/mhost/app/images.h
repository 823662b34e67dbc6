#pragma once
// The host's bitmaps and its image reader and writers (TIFF through libtiff, PNG through libpng). A
// bitmap is an allocator block the plug-in holds by pointer; its pixels, channels, layers and data values
// are the host's.
//
// BitmapOps (position 6):
//   0  void* (): a new empty bitmap (0 by 0), or null when out of memory
//   1  void (void* bitmap): frees a bitmap that entry 0 gave, with its layers; null does nothing
//   3, 4  int32_t (const void* bitmap): width, height in image pixels
//   7  int32_t (void* bitmap, const Filename* name, int32_t frame, bool* isMovie): reads one frame (-1 or
//      0 the first) of an image file into the bitmap and answers an IMAGERESULT; isMovie, when given,
//      tells whether the file holds more than one frame. A failure leaves the bitmap as it was.
//   16 Channel* (void* bitmap, bool alpha, bool): adds the alpha channel (opaque) and answers it; the host
//      keeps no other channels and answers null for them
//   19 Channel* (const void* bitmap): the alpha channel, or null
//   22 void* (const void* bitmap, int32_t x, y, w, h): a new bitmap of the rectangle, which must lie inside
//   24 void (const void* source, void* destination, int32_t sl, st, sr, sb, dl, dt, dr, db): resamples the
//      source rectangle into the destination rectangle (inclusive corners) by area averaging
//   26 bool (const void* bitmap): whether it is layered
//   47 Value (const void* bitmap, int32_t id, const Value* preset): the value under the id, or a copy of
//      preset, returned as a 16-byte value
//   48 bool (void* bitmap, int32_t id, const Value* value): keeps a copy of a plain data value (a 32-bit
//      type id at byte 0, the payload at byte 8; types 15 int32 and 19 real) under the id
//   57 bool (const void* bitmap, int32_t flags, void*** list, int32_t* count): the layers of a layered
//      bitmap in a list from the allocator, which the caller frees; false for a plain bitmap
//   60 int32_t (void* bitmap, int32_t width, height, bitsPerPixel, flags): a black image of that size,
//      24 or 32 bits per pixel (opaque); an IMAGERESULT
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mhost {

class Allocator;
class HostApplication;

enum IMAGERESULT : int32_t {
  IMAGE_OK = 1,
  IMAGE_NOTEXISTING = -1,
  IMAGE_WRONGTYPE = -2,
  IMAGE_OUTOFMEMORY = -3,
  IMAGE_FILEERROR = -4,
  IMAGE_FILESTRUCTURE = -5,
  IMAGE_MISC_ERROR = -6,
  IMAGE_PARAM_ERROR = -7,
};

// The value entry 47 answers: type at byte 0, payload at byte 8.
struct ValueWord {
  int32_t type;
  int32_t reserved;
  uint64_t payload;
};
static_assert(sizeof(ValueWord) == 16);

inline constexpr int32_t DATA_TYPE_INT32 = 15, DATA_TYPE_REAL = 19;

struct DataValueCopy {
  int32_t type = 0;
  uint64_t payload = 0;
};

// A channel is known to the plug-in by its address; the host keeps only the alpha channel.
struct Channel {
  bool alpha = true;
};

struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;      // 24, or 32 with an alpha channel
  std::vector<uint32_t> pixels;  // RGBA bytes in memory order, rows top down
  std::map<int32_t, DataValueCopy> values;
  Channel alpha;  // the alpha channel's address, valid at 32 bits per pixel
  bool layered = false;
  std::vector<void*> layers;  // bitmaps of the store, freed with this one

  uint32_t Pixel(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Whether this build reads and writes TIFF files and writes PNG files; without libtiff or libpng for
// the target every image read answers WRONGTYPE and every write fails, saying why.
inline constexpr bool READS_TIFF = MHOST_HAVE_TIFF != 0;
inline constexpr const char* NO_TIFF_READER = "this build of the stand-in host has no TIFF reader";
inline constexpr bool WRITES_PNG = MHOST_HAVE_PNG != 0;
inline constexpr const char* NO_PNG_WRITER = "this build of the stand-in host has no PNG writer";
// Larger images are refused before their pixels are allocated.
inline constexpr uint64_t MAX_PIXELS = uint64_t{1} << 26;

// Reads one frame of a TIFF file; an IMAGERESULT, with the reason of a failure in error. frames, when
// given, receives the file's number of frames and description its text (empty without one).
int32_t ReadTiff(const std::string& path, int32_t frame, Bitmap* bitmap, bool* isMovie, std::string* error,
                 int32_t* frames = nullptr, std::string* description = nullptr);
// Writes the images as the frames of one TIFF file (RGBA), with the description text; false on failure.
bool WriteTiff(const std::string& path, const std::vector<Bitmap>& frames, const std::string& description);
// Reads a PNG of any colour type as RGBA at 32 bits per pixel; false, with the reason in error, on
// failure or for an image beyond MAX_PIXELS.
bool ReadPng(const std::string& path, Bitmap* bitmap, std::string* error);
// Writes an RGB or RGBA PNG; false, with the reason in error, on failure.
bool WritePng(const std::string& path, const Bitmap& bitmap, std::string* error);
// Resamples the source rectangle [sl, sr] x [st, sb] into the destination's [dl, dr] x [dt, db] (inclusive)
// by averaging the source area each destination pixel covers; corners outside either image are clipped.
void ResampleRect(const Bitmap& source, Bitmap* destination, int32_t sl, int32_t st, int32_t sr, int32_t sb,
                  int32_t dl, int32_t dt, int32_t dr, int32_t db);

class BitmapStore {
 public:
  explicit BitmapStore(Allocator& allocator) : allocator_(allocator) {}

  void* Alloc();
  // Frees the bitmap and its layers.
  void Free(void* bitmap);
  // A new layer (or folder of layers) of a bitmap, which becomes layered; null when out of memory.
  void* AddLayer(void* bitmap, bool folder);
  // The bitmap behind a pointer the plug-in holds, null (after recording a fault) when it is none.
  Bitmap* Find(const void* bitmap, const char* entry);
  size_t Live() const { return bitmaps_.size(); }
  // Whether the pointer is a live bitmap, without recording anything.
  bool IsBitmap(const void* bitmap) const { return bitmaps_.count(bitmap) != 0; }
  const std::string& LastError() const { return lastError_; }
  void SetLastError(std::string error) { lastError_ = std::move(error); }

 private:
  Allocator& allocator_;
  std::map<const void*, Bitmap> bitmaps_;
  std::string lastError_;
};

// Reads the frame of an image file into a bitmap of the store, keeping the bitmap's data values and
// layers; an IMAGERESULT, the reason of a failure in the store's last error.
int32_t LoadImageInto(BitmapStore& store, Bitmap* target, const std::string& path, int32_t frame,
                      bool* isMovie);

void InstallImageEntries(HostApplication& app);

}  // namespace mhost

#pragma once
// The host's bitmaps and its image reader (TIFF, through libtiff). A bitmap is an allocator block the
// plug-in holds by pointer; its pixels and data values are the host's.
//
// BitmapOps (position 6):
//   0  void* (): a new empty bitmap (0 by 0), or null when out of memory
//   1  void (void* bitmap): frees a bitmap that entry 0 gave; null does nothing
//   7  int32_t (void* bitmap, const Filename* name, int32_t frame, bool* isMovie): reads one frame (-1 or
//      0 the first) of an image file into the bitmap and answers an IMAGERESULT; isMovie, when given,
//      tells whether the file holds more than one frame. A failure leaves the bitmap as it was.
//   48 bool (void* bitmap, int32_t id, const DataValue* value): keeps a copy of a plain data value (a
//      32-bit type id at byte 0, the payload at byte 8; types 15 int32 and 19 real) under the id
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

inline constexpr int32_t DATA_TYPE_INT32 = 15, DATA_TYPE_REAL = 19;

struct DataValueCopy {
  int32_t type = 0;
  uint64_t payload = 0;
};

struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;      // 24, or 32 with an alpha channel
  std::vector<uint32_t> pixels;  // RGBA bytes in memory order, rows top down
  std::map<int32_t, DataValueCopy> values;
};

// Whether this build reads TIFF files; without libtiff for the target every image answers WRONGTYPE.
inline constexpr bool READS_TIFF = MHOST_HAVE_TIFF != 0;
inline constexpr const char* NO_TIFF_READER = "this build of the stand-in host has no TIFF reader";

// Reads one frame of a TIFF file; an IMAGERESULT, with the reason of a failure in error.
int32_t ReadTiff(const std::string& path, int32_t frame, Bitmap* bitmap, bool* isMovie, std::string* error);

class BitmapStore {
 public:
  explicit BitmapStore(Allocator& allocator) : allocator_(allocator) {}

  void* Alloc();
  void Free(void* bitmap);
  // The bitmap behind a pointer the plug-in holds, null (after recording a fault) when it is none.
  Bitmap* Find(const void* bitmap, const char* entry);
  size_t Live() const { return bitmaps_.size(); }
  const std::string& LastError() const { return lastError_; }
  void SetLastError(std::string error) { lastError_ = std::move(error); }

 private:
  Allocator& allocator_;
  std::map<const void*, Bitmap> bitmaps_;
  std::string lastError_;
};

void InstallImageEntries(HostApplication& app);

}  // namespace mhost

#pragma once
// Host bitmaps (position 6) and the holder of an image loaded from the plug-in's resource directory.
#include <cstdint>

#include "mrv_filename.h"
#include "mrv_hostenums.h"
#include "mrv_hostops.h"
#include "zarnu/string.h"

namespace mrv {

struct DataValue;
struct Bitmap {
  Bitmap() = delete;
};

// Data value of a bitmap: a real, how many image pixels make one display pixel; absent reads as 1.0.
inline constexpr int32_t BITMAP_DISPLAY_SCALE = 100;

// A new empty bitmap, or null.
inline Bitmap* AllocBitmap() {
  return HostOp<BITMAP_OPS, 0, Bitmap*()>::Call();
}
inline void FreeBitmap(Bitmap*& bitmap) {
  HostFreeOp<BITMAP_OPS, 1, Bitmap>::Call(bitmap);
}
// Reads one frame of an image file (-1: the first) into the bitmap; isMovie may be null.
inline IMAGERESULT InitBitmapFromFile(Bitmap* bitmap, const Filename* name, int32_t frame, bool* isMovie) {
  return HostOp<BITMAP_OPS, 7, IMAGERESULT(Bitmap*, const Filename*, int32_t, bool*)>::Call(bitmap, name,
                                                                                            frame, isMovie);
}
// Stores a copy of the value under the id.
inline bool SetBitmapData(Bitmap* bitmap, int32_t id, const DataValue* value) {
  return HostOp<BITMAP_OPS, 48, bool(Bitmap*, int32_t, const DataValue*)>::Call(bitmap, id, value);
}

// Owns one bitmap loaded from the resource directory; empty when loading failed.
class ResourceBitmap {
 public:
  ResourceBitmap() = default;
  ResourceBitmap(const ResourceBitmap&) = delete;
  ResourceBitmap& operator=(const ResourceBitmap&) = delete;
  ~ResourceBitmap();

  // Loads the file of that name from the resource directory and marks it with the display scale;
  // false, and the holder empty, when the host gives no bitmap or cannot read the file.
  bool Load(const zarnu::String* file, double scale);
  void Free();
  void* GetBitmap() const { return bitmap_; }

 private:
  Bitmap* bitmap_ = nullptr;
};

}  // namespace mrv

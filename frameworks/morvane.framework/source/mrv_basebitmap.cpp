#include "mrv_basebitmap.h"

#include <cstring>

#include "mrv_resource.h"
#include "mrv_sceneops.h"

namespace mrv {

ResourceBitmap::~ResourceBitmap() {
  Free();
}

bool ResourceBitmap::Load(const zarnu::String* file, double scale) {
  Free();
  bitmap_ = AllocBitmap();
  if (bitmap_ == nullptr) return false;
  Filename directory = GetResourceDirectory();
  Filename name = FilenameFromString(file != nullptr ? *file : zarnu::String());
  Filename path = JoinFilename(directory, name);
  const IMAGERESULT result = InitBitmapFromFile(bitmap_, &path, -1, nullptr);
  FreeFilename(&path);
  FreeFilename(&name);
  FreeFilename(&directory);
  if (result != IMAGERESULT::OK) {
    FreeBitmap(bitmap_);
    return false;
  }
  DataValue value{DATA_TYPE_FLOAT, 0, 0};
  static_assert(sizeof(value.payload) == sizeof(scale));
  std::memcpy(&value.payload, &scale, sizeof(scale));
  SetBitmapData(bitmap_, BITMAP_DISPLAY_SCALE, &value);
  DataValueFree(&value);
  return true;
}

void ResourceBitmap::Free() {
  if (bitmap_ != nullptr) FreeBitmap(bitmap_);
}

}  // namespace mrv

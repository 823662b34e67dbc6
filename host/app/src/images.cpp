#include "mhost/images.h"

#include <sys/stat.h>
#if MHOST_HAVE_TIFF
#include <tiffio.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "mhost/allocator.h"
#include "mhost/host_application.h"
#include "mhost/objects.h"
#include "mhost/session.h"
#include "mhost/wire.h"

namespace mhost {

namespace {

constexpr int32_t BITMAPS = 6;
constexpr uint64_t BITMAP_MAGIC = 0x50414D5449424842ull;  // "BHBITMAP"
// Larger images are refused before their pixels are allocated.
constexpr uint64_t MAX_PIXELS = uint64_t{1} << 26;

#if MHOST_HAVE_TIFF
int CollectMessage(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  auto* error = static_cast<std::string*>(userData);
  if (error->empty()) *error = std::string(module != nullptr ? module : "tiff") + ": " + text;
  return 1;  // handled: libtiff prints nothing
}

int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}
#endif

// What the first bytes say: a TIFF file of either byte order, classic or big.
bool HasTiffHeader(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char header[4] = {};
  const size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got != sizeof header) return false;
  const bool little =
      header[0] == 'I' && header[1] == 'I' && (header[2] == 42 || header[2] == 43) && header[3] == 0;
  const bool big =
      header[0] == 'M' && header[1] == 'M' && header[2] == 0 && (header[3] == 42 || header[3] == 43);
  return little || big;
}

}  // namespace

int32_t ReadTiff(const std::string& path, int32_t frame, Bitmap* bitmap, bool* isMovie, std::string* error) {
  error->clear();
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) {
    *error = path + ": " + std::strerror(errno);
    return errno == ENOENT || errno == ENOTDIR || path.empty() ? IMAGE_NOTEXISTING : IMAGE_FILEERROR;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = path + ": not a file";
    return IMAGE_FILEERROR;
  }
  if (std::FILE* probe = std::fopen(path.c_str(), "rb"); probe == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return IMAGE_FILEERROR;
  } else {
    std::fclose(probe);
  }
  if (!HasTiffHeader(path)) {
    *error = path + ": not a TIFF file";
    return IMAGE_WRONGTYPE;
  }
  if (frame < -1) {
    *error = "frame " + std::to_string(frame);
    return IMAGE_PARAM_ERROR;
  }
#if !MHOST_HAVE_TIFF
  (void)bitmap;
  (void)isMovie;
  *error = path + ": " + NO_TIFF_READER;
  return IMAGE_WRONGTYPE;
#else

  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                       TIFFOpenOptionsFree);
  if (!options) return IMAGE_OUTOFMEMORY;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &CollectMessage, error);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &IgnoreMessage, nullptr);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpenExt(path.c_str(), "r", options.get()), TIFFClose);
  if (!tiff) {
    if (error->empty()) *error = path + ": unreadable TIFF structure";
    return IMAGE_FILESTRUCTURE;
  }
  const tdir_t frames = TIFFNumberOfDirectories(tiff.get());
  const auto wanted = static_cast<tdir_t>(frame < 0 ? 0 : frame);
  if (wanted >= frames || (wanted > 0 && TIFFSetDirectory(tiff.get(), wanted) != 1)) {
    *error = path + ": no frame " + std::to_string(frame);
    return IMAGE_PARAM_ERROR;
  }
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
    *error = path + ": no image size";
    return IMAGE_FILESTRUCTURE;
  }
  if (uint64_t{width} * height > MAX_PIXELS) {
    *error = path + ": image too large";
    return IMAGE_OUTOFMEMORY;
  }
  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  const bool alpha =
      TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) == 1 && extraCount > 0;

  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  if (TIFFReadRGBAImageOriented(tiff.get(), width, height, pixels.data(), ORIENTATION_TOPLEFT, 0) != 1) {
    if (error->empty()) *error = path + ": the image data cannot be decoded";
    return IMAGE_FILESTRUCTURE;
  }
  bitmap->width = static_cast<int32_t>(width);
  bitmap->height = static_cast<int32_t>(height);
  bitmap->bitsPerPixel = alpha ? 32 : 24;
  bitmap->pixels = std::move(pixels);
  if (isMovie != nullptr) *isMovie = frames > 1;
  return IMAGE_OK;
#endif
}

void* BitmapStore::Alloc() {
  void* block = allocator_.Alloc(16, true, nullptr, 0);
  if (block == nullptr) return nullptr;
  wire::Write<uint64_t>(block, 0, BITMAP_MAGIC);
  bitmaps_.emplace(block, Bitmap());
  return block;
}

void BitmapStore::Free(void* bitmap) {
  if (bitmap == nullptr) return;
  if (Find(bitmap, "bitmap 6.1") == nullptr) return;
  bitmaps_.erase(bitmap);
  wire::Write<uint64_t>(bitmap, 0, 0);
  allocator_.Free(bitmap);
}

Bitmap* BitmapStore::Find(const void* bitmap, const char* entry) {
  auto it = bitmaps_.find(bitmap);
  if (it == bitmaps_.end()) {
    Session::RecordFault(std::string(entry) + " given a pointer that is no live bitmap");
    return nullptr;
  }
  return &it->second;
}

namespace {

Session& Host() {
  return *Session::Current();
}
BitmapStore& Store() {
  return Host().App().Bitmaps();
}

void* BitmapAlloc() {
  Host().App().CountCall(BITMAPS, 0);
  return Store().Alloc();
}

void BitmapFree(void* bitmap) {
  Host().App().CountCall(BITMAPS, 1);
  Store().Free(bitmap);
}

int32_t BitmapInitFromFile(void* bitmap, const void* name, int32_t frame, bool* isMovie) {
  Host().App().CountCall(BITMAPS, 7);
  Bitmap* target = Store().Find(bitmap, "bitmap 6.7");
  if (target == nullptr) return IMAGE_PARAM_ERROR;
  std::string path;
  if (!FilenameObjectText(name == nullptr ? nullptr : wire::ReadPointer(name, 0), &path)) {
    Session::RecordFault("bitmap 6.7 given no file name");
    return IMAGE_PARAM_ERROR;
  }
  Bitmap image;
  std::string error;
  const int32_t result = ReadTiff(path, frame, &image, isMovie, &error);
  Store().SetLastError(error);
  if (result != IMAGE_OK) return result;
  // The bitmap takes the new pixels; its data values belong to the bitmap, not to the image.
  image.values = std::move(target->values);
  *target = std::move(image);
  return IMAGE_OK;
}

bool BitmapSetData(void* bitmap, int32_t id, const void* value) {
  Host().App().CountCall(BITMAPS, 48);
  Bitmap* target = Store().Find(bitmap, "bitmap 6.48");
  if (target == nullptr || value == nullptr) return false;
  DataValueCopy copy;
  copy.type = wire::Read<int32_t>(value, 0);
  copy.payload = wire::Read<uint64_t>(value, 8);
  // Other types own what their payload points to; the host would have to copy that through them.
  if (copy.type != DATA_TYPE_INT32 && copy.type != DATA_TYPE_REAL) return false;
  target->values[id] = copy;
  return true;
}

}  // namespace

void InstallImageEntries(HostApplication& app) {
  app.SetEntry(BITMAPS, 0, reinterpret_cast<void*>(&BitmapAlloc));
  app.SetEntry(BITMAPS, 1, reinterpret_cast<void*>(&BitmapFree));
  app.SetEntry(BITMAPS, 7, reinterpret_cast<void*>(&BitmapInitFromFile));
  app.SetEntry(BITMAPS, 48, reinterpret_cast<void*>(&BitmapSetData));
}

}  // namespace mhost

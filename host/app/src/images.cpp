/*
 * Moves pictures between TIFF or PNG files and bitmaps in memory, and offers the bitmaps to
 * callers as numbered entries of one function table. A caller holds only the address of a small
 * block; BitmapStore maps it to the Bitmap, and Find records a fault for an unknown address.
 * Loading runs from BitmapInitFromFile through LoadImageInto to ReadTiff, which checks the file
 * before libtiff opens it. Pixels are 32-bit words, top row first, with red in the lowest byte and
 * alpha in the highest.
 */
#include "mhost/app/images.h"

#include <sys/stat.h>

#include "mhost/app/constants.h"
#if MHOST_HAVE_PNG
#include <png.h>
#endif
#if MHOST_HAVE_TIFF
#include <tiffio.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "mhost/app/host_application.h"
#include "mhost/app/session.h"
#include "mhost/core/allocator.h"
#include "mhost/core/objects.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

// Stored at the start of a live block and zeroed when it is freed. Find goes by the address alone
// and does not read it.
constexpr uint64_t BITMAP_MAGIC = 0x50414D5449424842ull;  // "BHBITMAP"

#if MHOST_HAVE_TIFF
// Keeps the first message only, so later ones cannot hide the original fault. userData is a string
// that has to outlive the open handle; text beyond 511 characters is cut.
int CollectMessage(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  auto* error = static_cast<std::string*>(userData);
  if (error->empty()) *error = std::string(module != nullptr ? module : "tiff") + ": " + text;
  return 1;  // handled: libtiff prints nothing
}

// Warnings must stay out of the error string, because WriteTiff takes a non-empty string as
// failure.
int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}
#endif

// Channel c (0 red ... 3 alpha) of an RGBA pixel.
uint32_t Byte(uint32_t pixel, int c) {
  return (pixel >> (8 * c)) & 0xFFu;
}

// What the first bytes say: a TIFF file of either byte order, classic or big.
bool HasTiffHeader(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char header[4] = {};
  const size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got != sizeof header) return false;
  // The version number follows in the byte order just named: 42 is stored as 42, 0 after II and as
  // 0, 42 after MM. 43 marks BigTIFF.
  const bool little =
      header[0] == 'I' && header[1] == 'I' && (header[2] == 42 || header[2] == 43) && header[3] == 0;
  const bool big =
      header[0] == 'M' && header[1] == 'M' && header[2] == 0 && (header[3] == 42 || header[3] == 43);
  return little || big;
}

// The file's own faults, found before a TIFF reader looks into it.
int32_t CheckImageFile(const std::string& path, int32_t frame, std::string* error) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) {
    *error = path + ": " + std::strerror(errno);
    return errno == ENOENT || errno == ENOTDIR || path.empty() ? IMAGE_NOTEXISTING : IMAGE_FILEERROR;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = path + ": not a file";
    return IMAGE_FILEERROR;
  }
  // HasTiffHeader answers false for an unreadable file too; opening it here first keeps a missing
  // permission from being reported as a wrong type.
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
  // -1 passes and later selects the first frame. Checked last, so faults of the file are reported
  // before a bad frame number.
  if (frame < -1) {
    *error = "frame " + std::to_string(frame);
    return IMAGE_PARAM_ERROR;
  }
  return IMAGE_OK;
}

#if MHOST_HAVE_TIFF
// One frame of an open TIFF of so many frames, top row first.
int32_t ReadFrame(TIFF* tiff, const std::string& path, int32_t frame, tdir_t frames, Bitmap* bitmap,
                  std::string* error) {
  // -1 and 0 both mean the first directory, which is current right after opening, so only later
  // frames need TIFFSetDirectory. With three frames, 2 is the last valid number.
  const auto wanted = static_cast<tdir_t>(frame < 0 ? 0 : frame);
  if (wanted >= frames || (wanted > 0 && TIFFSetDirectory(tiff, wanted) != 1)) {
    *error = path + ": no frame " + std::to_string(frame);
    return IMAGE_PARAM_ERROR;
  }
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
    *error = path + ": no image size";
    return IMAGE_FILESTRUCTURE;
  }
  // Multiplied in 64 bits: 70000 x 70000 would wrap to 605032704 in 32 bits. The test has to come
  // before the buffer is allocated.
  if (uint64_t{width} * height > MAX_PIXELS) {
    *error = path + ": image too large";
    return IMAGE_OUTOFMEMORY;
  }
  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  // An extra sample of whatever kind counts as alpha. libtiff delivers four channels in either
  // case; this only decides the depth noted in the bitmap.
  const bool alpha =
      TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) == 1 && extraCount > 0;

  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  // libtiff's plain RGBA call puts the bottom row first, hence the explicit orientation. The final
  // 0 lets decoding go on past read errors, so a successful read can still leave text in error.
  if (TIFFReadRGBAImageOriented(tiff, width, height, pixels.data(), ORIENTATION_TOPLEFT, 0) != 1) {
    if (error->empty()) *error = path + ": the image data cannot be decoded";
    return IMAGE_FILESTRUCTURE;
  }
  bitmap->width = static_cast<int32_t>(width);
  bitmap->height = static_cast<int32_t>(height);
  bitmap->bitsPerPixel = alpha ? 32 : 24;
  bitmap->pixels = std::move(pixels);
  return IMAGE_OK;
}
#endif

}  // namespace

// Without a TIFF reader the outputs stay untouched.
int32_t ReadTiff(const std::string& path, int32_t frame, [[maybe_unused]] Bitmap* bitmap,
                 [[maybe_unused]] bool* isMovie, std::string* error, [[maybe_unused]] int32_t* frameCount,
                 [[maybe_unused]] std::string* description) {
  // CollectMessage writes only into an empty string, so text from an earlier call has to go first.
  error->clear();
  if (const int32_t fault = CheckImageFile(path, frame, error); fault != IMAGE_OK) return fault;
#if !MHOST_HAVE_TIFF
  *error = path + ": " + NO_TIFF_READER;
  return IMAGE_WRONGTYPE;
#else
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                       TIFFOpenOptionsFree);
  if (!options) return IMAGE_OUTOFMEMORY;
  // The handlers belong to this one handle and not to the process, so messages of two open files
  // do not mix.
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &CollectMessage, error);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &IgnoreMessage, nullptr);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpenExt(path.c_str(), "r", options.get()), TIFFClose);
  if (!tiff) {
    if (error->empty()) *error = path + ": unreadable TIFF structure";
    return IMAGE_FILESTRUCTURE;
  }
  // Reported before the frame is read, so a caller asking past the end still learns the count.
  // isMovie is set only on success.
  const tdir_t frames = TIFFNumberOfDirectories(tiff.get());
  if (frameCount != nullptr) *frameCount = static_cast<int32_t>(frames);
  // Read while the first directory is still current, as ReadFrame may move on. The text belongs to
  // libtiff and is copied before the handle closes.
  if (description != nullptr) {
    const char* text = nullptr;
    description->clear();
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEDESCRIPTION, &text) == 1 && text != nullptr)
      *description = text;
  }
  const int32_t read = ReadFrame(tiff.get(), path, frame, frames, bitmap, error);
  if (read == IMAGE_OK && isMovie != nullptr) *isMovie = frames > 1;
  return read;
#endif
}

#if MHOST_HAVE_TIFF
// Writes each bitmap as one directory with four samples per pixel, whatever its bitsPerPixel, so
// ReadTiff reports depth 32 for it. A false result can leave a partly written file behind.
bool WriteTiff(const std::string& path, const std::vector<Bitmap>& frames, const std::string& description) {
  std::string error;
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                       TIFFOpenOptionsFree);
  if (!options) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &CollectMessage, &error);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &IgnoreMessage, nullptr);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpenExt(path.c_str(), "w", options.get()), TIFFClose);
  if (!tiff || frames.empty()) return false;
  for (const Bitmap& frame : frames) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFF* t = tiff.get();
    // TIFFWriteDirectory starts the next directory with fresh tags, so the full set is given again
    // for each frame.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(frame.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(frame.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(frame.height));
    // The page number is the frame's position in the vector, counted from 0: the third of four
    // frames gets 2 and 4.
    if (frames.size() > 1) {
      TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(&frame - frames.data()),
                   static_cast<uint16_t>(frames.size()));
    }
    if (!description.empty()) TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
    // On a little-endian host a row's words lie in memory as red, green, blue, alpha, the sample
    // order of the file, so no repacking is needed.
    std::vector<uint32_t> row(static_cast<size_t>(frame.width));
    for (int32_t y = 0; y < frame.height; ++y) {
      for (int32_t x = 0; x < frame.width; ++x) row[static_cast<size_t>(x)] = frame.Pixel(x, y);
      if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) != 1) return false;
    }
    if (TIFFWriteDirectory(t) != 1) return false;
  }
  // libtiff may report an error through the handler although its calls return success; that counts
  // as failure too.
  return error.empty();
}
#else
bool WriteTiff(const std::string&, const std::vector<Bitmap>&, const std::string&) {
  return false;
}
#endif

#if MHOST_HAVE_PNG
// A 32-bit bitmap keeps its alpha and a 24-bit one drops it, so 2 x 2 pixels take 16 or 12 bytes,
// packed without row padding.
bool WritePng(const std::string& path, const Bitmap& bitmap, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<uint32_t>(bitmap.width);
  image.height = static_cast<uint32_t>(bitmap.height);
  const bool alpha = bitmap.bitsPerPixel == 32;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> bytes(bitmap.pixels.size() * channels);
  uint8_t* out = bytes.data();
  for (uint32_t pixel : bitmap.pixels) {
    for (size_t c = 0; c < channels; ++c) *out++ = static_cast<uint8_t>(Byte(pixel, static_cast<int>(c)));
  }
  if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
    *error = path + ": " + image.message;
    return false;
  }
  return true;
}

// Converts whatever the file holds to RGBA, so even an opaque picture gets depth 32. The bitmap is
// changed only after decoding succeeded.
bool ReadPng(const std::string& path, Bitmap* bitmap, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    *error = path + ": " + image.message;
    return false;
  }
  // The size is known from the header, before pixel memory is taken. Giving up here needs
  // png_image_free; png_image_finish_read releases the state itself, on failure as well.
  if (uint64_t{image.width} * image.height > MAX_PIXELS || image.width > INT32_MAX ||
      image.height > INT32_MAX) {
    png_image_free(&image);
    *error = path + ": image too large";
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    *error = path + ": " + image.message;
    return false;
  }
  bitmap->width = static_cast<int32_t>(image.width);
  bitmap->height = static_cast<int32_t>(image.height);
  bitmap->bitsPerPixel = 32;
  // Cleared first because the channels are joined by OR: bytes 1, 2, 3, 255 become 0xFF030201.
  bitmap->pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  for (size_t i = 0; i < bitmap->pixels.size(); ++i) {
    for (int c = 0; c < 4; ++c)
      bitmap->pixels[i] |= uint32_t{bytes[4 * i + static_cast<size_t>(c)]} << (8 * c);
  }
  return true;
}
#else
bool ReadPng(const std::string& path, Bitmap*, std::string* error) {
  *error = path + ": " + NO_PNG_WRITER;
  return false;
}
bool WritePng(const std::string& path, const Bitmap&, std::string* error) {
  *error = path + ": " + NO_PNG_WRITER;
  return false;
}
#endif

// Both rectangles include their right and bottom edges, so 0 to 9 spans ten pixels. Either may
// reach beyond its bitmap; pixels outside are skipped. Source and destination must be different
// bitmaps, since reading and writing interleave.
void ResampleRect(const Bitmap& source, Bitmap* destination, int32_t sl, int32_t st, int32_t sr, int32_t sb,
                  int32_t dl, int32_t dt, int32_t dr, int32_t db) {
  if (sr < sl || sb < st || dr < dl || db < dt) return;
  // Each destination pixel covers [i, i + 1) * source span / destination span of the source rectangle;
  // a source pixel counts by how much of it lies inside. Colours are averaged premultiplied by alpha.
  struct Tap {
    int32_t index;
    double weight;
  };
  auto taps = [](int32_t from, int32_t sourceSpan, int32_t targetSpan, int32_t i) {
    // Three source pixels onto two: step is 1.5, so target 0 covers 0 to 1.5 and takes pixel 0
    // with weight 1 / 1.5 and pixel 1 with 0.5 / 1.5. Enlarging two to four, step is 0.5 and each
    // target lies inside one source pixel.
    const double step = static_cast<double>(sourceSpan) / targetSpan;
    const double begin = i * step, end = (i + 1) * step;
    std::vector<Tap> result;
    for (auto k = static_cast<int32_t>(begin); k < end && k < sourceSpan; ++k) {
      const double overlap = std::min<double>(end, k + 1) - std::max<double>(begin, k);
      if (overlap > 0) result.push_back({from + k, overlap / step});
    }
    return result;
  };
  const int32_t sourceWidth = sr - sl + 1, sourceHeight = sb - st + 1;
  const int32_t targetWidth = dr - dl + 1, targetHeight = db - dt + 1;
  const bool keepAlpha = destination->bitsPerPixel == 32;
  for (int32_t j = 0; j < targetHeight; ++j) {
    const int32_t y = dt + j;
    if (y < 0 || y >= destination->height) continue;
    const std::vector<Tap> rows = taps(st, sourceHeight, targetHeight, j);
    for (int32_t i = 0; i < targetWidth; ++i) {
      const int32_t x = dl + i;
      if (x < 0 || x >= destination->width) continue;
      const std::vector<Tap> columns = taps(sl, sourceWidth, targetWidth, i);
      // covered adds up the weights that fell inside the source. Dividing by it keeps an opaque
      // edge pixel opaque when half its area lies outside.
      double sum[4] = {0, 0, 0, 0}, covered = 0;
      for (const Tap& row : rows) {
        if (row.index < 0 || row.index >= source.height) continue;
        for (const Tap& column : columns) {
          if (column.index < 0 || column.index >= source.width) continue;
          const uint32_t pixel = source.Pixel(column.index, row.index);
          const double weight = row.weight * column.weight;
          const double alpha = Byte(pixel, 3) / 255.0;
          // An opaque red and a transparent green pixel at equal weight sum to red 127.5 and alpha
          // 0.5. A 32-bit destination gets red 255 with alpha 128 and no green.
          for (int c = 0; c < 3; ++c) sum[c] += Byte(pixel, c) * alpha * weight;
          sum[3] += alpha * weight;
          covered += weight;
        }
      }
      if (covered <= 0) continue;
      const double alpha = sum[3] / covered;
      uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) {
        // Takes the alpha factor out again; a fully transparent result has no colour to recover
        // and would divide by zero.
        const double value = alpha > 0 ? sum[c] / sum[3] : 0.0;
        pixel |= static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 255.0))) << (8 * c);
      }
      // A destination without alpha gets the averaged colour as opaque; it is not blended with
      // what was there.
      const uint32_t a = keepAlpha ? static_cast<uint32_t>(std::lround(alpha * 255.0)) : 255u;
      destination->pixels[static_cast<size_t>(y) * static_cast<size_t>(destination->width) +
                          static_cast<size_t>(x)] = pixel | (a << 24);
    }
  }
}

// The block serves as the handle, while the Bitmap itself sits in the map under the block's
// address. It starts as a default Bitmap, to be filled later.
void* BitmapStore::Alloc() {
  void* block = allocator_.Alloc(16, true, nullptr, 0);
  if (block == nullptr) return nullptr;
  wire::Write<uint64_t>(block, 0, BITMAP_MAGIC);
  bitmaps_.emplace(block, Bitmap());
  return block;
}

void BitmapStore::Free(void* bitmap) {
  if (bitmap == nullptr) return;
  Bitmap* target = Find(bitmap, "bitmap 6.1");
  if (target == nullptr) return;
  // Taken out before erase destroys the Bitmap that target points to. Layers go down with their
  // parent, each by a recursive call that also frees its own layers.
  const std::vector<void*> layers = std::move(target->layers);
  bitmaps_.erase(bitmap);
  wire::Write<uint64_t>(bitmap, 0, 0);
  allocator_.Free(bitmap);
  for (void* layer : layers) Free(layer);
}

void* BitmapStore::AddLayer(void* bitmap, bool folder) {
  Bitmap* parent = Find(bitmap, "layer");
  if (parent == nullptr) return nullptr;
  void* layer = Alloc();
  if (layer == nullptr) return nullptr;
  // Alloc has added to the map, so the parent is looked up again instead of relying on the earlier
  // pointer.
  parent = Find(bitmap, "layer");
  parent->layered = true;
  parent->layers.push_back(layer);
  Bitmap* child = Find(layer, "layer");
  // Receiving a layer makes the parent layered; the new layer is so only as a folder, even while
  // that folder is empty.
  child->layered = folder;
  return layer;
}

// The result holds only until that bitmap is freed. Null is never a key, so it is recorded as a
// fault as well.
Bitmap* BitmapStore::Find(const void* bitmap, const char* entry) {
  auto it = bitmaps_.find(bitmap);
  if (it == bitmaps_.end()) {
    Session::RecordFault(std::string(entry) + " given a pointer that is no live bitmap");
    return nullptr;
  }
  return &it->second;
}

namespace {

// Counting comes before the arguments are checked, so calls that fail are counted too.
BitmapStore& Bitmaps(int32_t entry) {
  Host().App().CountCall(TABLE_BITMAPS, entry);
  return Host().App().Bitmaps();
}

void* BitmapAlloc() {
  BitmapStore& store = Bitmaps(0);
  return Host().App().Refused(TABLE_BITMAPS, 0) ? nullptr : store.Alloc();
}

void BitmapFree(void* bitmap) {
  Bitmaps(1).Free(bitmap);
}

// One body for two entries: 3 answers the width and 4 the height, and an unknown pointer gives 0.
template <int32_t ENTRY>
int32_t BitmapSize(const void* bitmap) {
  const Bitmap* target = Bitmaps(ENTRY).Find(bitmap, ENTRY == 3 ? "bitmap 6.3" : "bitmap 6.4");
  if (target == nullptr) return 0;
  return ENTRY == 3 ? target->width : target->height;
}

int32_t BitmapInitFromFile(void* bitmap, const void* name, int32_t frame, bool* isMovie) {
  BitmapStore& store = Bitmaps(7);
  Bitmap* target = store.Find(bitmap, "bitmap 6.7");
  if (target == nullptr) return IMAGE_PARAM_ERROR;
  std::string path;
  if (!FilenameObjectText(name == nullptr ? nullptr : wire::ReadPointer(name, 0), &path)) {
    Session::RecordFault("bitmap 6.7 given no file name");
    return IMAGE_PARAM_ERROR;
  }
  return LoadImageInto(store, target, path, frame, isMovie);
}

// Only alpha can be added. A 24-bit bitmap merely changes its depth, as its pixel words already
// have an alpha byte. The result points into the Bitmap and ends with it.
void* BitmapAddChannel(void* bitmap, bool alpha, bool) {
  Bitmap* target = Bitmaps(16).Find(bitmap, "bitmap 6.16");
  if (target == nullptr || !alpha) return nullptr;
  if (target->bitsPerPixel == 24) target->bitsPerPixel = 32;
  return target->bitsPerPixel == 32 ? &target->alpha : nullptr;
}

void* BitmapAlphaChannel(const void* bitmap) {
  Bitmap* target = Bitmaps(19).Find(bitmap, "bitmap 6.19");
  return target != nullptr && target->bitsPerPixel == 32 ? &target->alpha : nullptr;
}

void* BitmapCopyRect(const void* bitmap, int32_t x, int32_t y, int32_t w, int32_t h) {
  BitmapStore& store = Bitmaps(22);
  const Bitmap* source = store.Find(bitmap, "bitmap 6.22");
  // The rectangle has to lie wholly inside. Comparing x with width - w avoids an overflow of x +
  // w: for width 100 and w 30, x may be 70 at most.
  if (source == nullptr || w <= 0 || h <= 0 || x < 0 || y < 0 || x > source->width - w ||
      y > source->height - h)
    return nullptr;
  void* copy = store.Alloc();
  if (copy == nullptr) return nullptr;
  source = store.Find(bitmap, "bitmap 6.22");
  Bitmap* target = store.Find(copy, "bitmap 6.22");
  target->width = w;
  target->height = h;
  // Depth and pixels are copied; data values and layers stay with the source.
  target->bitsPerPixel = source->bitsPerPixel;
  target->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t column = 0; column < w; ++column)
      target->pixels[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(column)] =
          source->Pixel(x + column, y + row);
  }
  return copy;
}

void BitmapScaleRect(const void* source, void* destination, int32_t sl, int32_t st, int32_t sr, int32_t sb,
                     int32_t dl, int32_t dt, int32_t dr, int32_t db) {
  BitmapStore& store = Bitmaps(24);
  const Bitmap* from = store.Find(source, "bitmap 6.24");
  Bitmap* to = store.Find(destination, "bitmap 6.24");
  if (from == nullptr || to == nullptr) return;
  if (from == to) {
    Session::RecordFault("bitmap 6.24 scales a bitmap into itself");
    return;
  }
  ResampleRect(*from, to, sl, st, sr, sb, dl, dt, dr, db);
}

bool BitmapIsLayered(const void* bitmap) {
  const Bitmap* target = Bitmaps(26).Find(bitmap, "bitmap 6.26");
  return target != nullptr && target->layered;
}

ValueWord BitmapGetData(const void* bitmap, int32_t id, const void* preset) {
  const Bitmap* target = Bitmaps(47).Find(bitmap, "bitmap 6.47");
  // A value stored under id wins, then the preset, then this empty value.
  ValueWord value{0, 0, 0};
  if (target != nullptr) {
    auto it = target->values.find(id);
    if (it != target->values.end()) return {it->second.type, 0, it->second.payload};
  }
  if (preset != nullptr) {
    value.type = wire::Read<int32_t>(preset, 0);
    value.payload = wire::Read<uint64_t>(preset, 8);
    // Only plain values are copied; the host answers the empty value for others.
    if (value.type != DATA_TYPE_INT32 && value.type != DATA_TYPE_REAL) value = {0, 0, 0};
  }
  return value;
}

bool BitmapSetData(void* bitmap, int32_t id, const void* value) {
  Bitmap* target = Bitmaps(48).Find(bitmap, "bitmap 6.48");
  if (value == nullptr) {
    Session::RecordFault("bitmap 6.48 given no value");
    return false;
  }
  if (target == nullptr) return false;
  DataValueCopy copy;
  copy.type = wire::Read<int32_t>(value, 0);
  copy.payload = wire::Read<uint64_t>(value, 8);
  // Other types own what their payload points to; the host would have to copy that through them.
  if (copy.type != DATA_TYPE_INT32 && copy.type != DATA_TYPE_REAL) return false;
  target->values[id] = copy;
  return true;
}

bool BitmapListLayers(const void* bitmap, int32_t, void*** list, int32_t* count) {
  Host().App().CountCall(TABLE_BITMAPS, 57);
  Allocator& memory = Host().Memory();
  const Bitmap* target = Host().App().Bitmaps().Find(bitmap, "bitmap 6.57");
  if (list == nullptr || count == nullptr) {
    Session::RecordFault("bitmap 6.57 without outputs");
    return false;
  }
  *list = nullptr;
  *count = 0;
  // The outputs are already null and 0, so a failure from here on leaves an empty list. A folder
  // without layers passes and answers true.
  if (target == nullptr || !target->layered) return false;
  const size_t layers = target->layers.size();
  // At least one slot is requested, so success comes with a block even for no layers. It holds
  // copies of the handles; the layers still belong to their bitmap.
  auto* block = static_cast<void**>(
      memory.Alloc(static_cast<int64_t>(std::max<size_t>(layers, 1) * 8), true, nullptr, 0));
  if (block == nullptr) return false;
  for (size_t i = 0; i < layers; ++i) block[i] = target->layers[i];
  *list = block;
  *count = static_cast<int32_t>(layers);
  return true;
}

int32_t BitmapInit(void* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel, int32_t) {
  Bitmap* target = Bitmaps(60).Find(bitmap, "bitmap 6.60");
  if (target == nullptr || width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
    return IMAGE_PARAM_ERROR;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > MAX_PIXELS) return IMAGE_OUTOFMEMORY;
  target->width = width;
  target->height = height;
  target->bitsPerPixel = bitsPerPixel;
  // 0xFF000000 is opaque black. Earlier pixels are discarded, while data values and layers remain.
  target->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
  return IMAGE_OK;
}

}  // namespace

int32_t LoadImageInto(BitmapStore& store, Bitmap* target, const std::string& path, int32_t frame,
                      bool* isMovie) {
  // Read into a separate bitmap, so a failed load leaves the target's old picture in place.
  Bitmap image;
  std::string error;
  const int32_t result = ReadTiff(path, frame, &image, isMovie, &error);
  store.SetLastError(error);
  if (result != IMAGE_OK) return result;
  // The bitmap takes the new pixels; its data values belong to the bitmap, not to the image.
  image.values = std::move(target->values);
  // The assignment below replaces the whole Bitmap, so the layer state has to be carried over too.
  // The object keeps its address, and pointers to its alpha member stay valid.
  image.layered = target->layered;
  image.layers = std::move(target->layers);
  *target = std::move(image);
  return IMAGE_OK;
}

// Each number has to match the one its function passes to Bitmaps or CountCall, or calls would be
// counted under another entry.
void InstallImageEntries(HostApplication& app) {
  const struct {
    int32_t entry;
    void* function;
  } entries[] = {
      {0, MHOST_TRACED(BitmapAlloc)},
      {1, MHOST_TRACED(BitmapFree)},
      {3, MHOST_TRACED_AS("BitmapWidth", "", BitmapSize<3>)},
      {4, MHOST_TRACED_AS("BitmapHeight", "", BitmapSize<4>)},
      {7, MHOST_TRACED(BitmapInitFromFile)},
      {16, MHOST_TRACED(BitmapAddChannel)},
      {19, MHOST_TRACED(BitmapAlphaChannel)},
      {22, MHOST_TRACED(BitmapCopyRect)},
      {24, MHOST_TRACED(BitmapScaleRect)},
      {26, MHOST_TRACED(BitmapIsLayered)},
      {47, MHOST_TRACED(BitmapGetData)},
      {48, MHOST_TRACED(BitmapSetData)},
      {57, MHOST_TRACED(BitmapListLayers)},
      {60, MHOST_TRACED(BitmapInit)},
  };
  for (const auto& e : entries) app.SetEntry(TABLE_BITMAPS, e.entry, e.function);
}

}  // namespace mhost

/*
 * Loads, scales, copies, saves and plays host bitmaps on top of the host's bitmap calls. Icon
 * sizes in pixels become logical sizes through one display scale stored as a data value on the
 * bitmap itself, so the icon functions meet in GetBitmapScale and LogicalSize. Loader and saver
 * functions fetch the plug-in's record and call its callback, answering a neutral value or an
 * error code when either is absent. MovieReader keeps a loader, a file name, one bitmap and the
 * current frame together: Open must succeed before GetFrame has a picture, and Close hands the
 * file back to the loader before the bitmap goes.
 */
#include "mrv_basebitmap.h"

#include <cstring>
#include <new>

#include "mrv_generalops.h"
#include "mrv_resource.h"
#include "zarnu/diagnostics.h"
#include "zarnu/errorbase.h"
#include "zarnu/memory.h"

namespace mrv {

namespace {

constexpr const char* MODULE = "mrv_basebitmap";
constexpr int64_t LAYERS_NOT_LAYERED_LINE = 542;
constexpr int64_t FOLDERS_NOT_LAYERED_LINE = 572;
constexpr int64_t NO_MOVIE_INFO_LINE = 301;
constexpr zarnu::SourceLocation LAYERS_SITE{MODULE, 556, 0};
constexpr zarnu::SourceLocation READER_SITE{MODULE, 360, 0};

constexpr int32_t ICON_BITS_PER_PIXEL = 24;
constexpr int32_t DEFAULT_SIZE_LIMIT = 32000;
// The bit of the save flags the size limit depends on.
constexpr int32_t SIZE_LIMIT_FLAG = 2;

// The double's bytes go into the payload unchanged, not converted to another number; the
// static_assert stops the build should the two sizes ever differ.
DataValue RealValue(double value) {
  DataValue data{DATA_TYPE_FLOAT, 0, 0};
  static_assert(sizeof(data.payload) == sizeof(value));
  std::memcpy(&data.payload, &value, sizeof(value));
  return data;
}

// The sheet's scale data value as the host stores it, 1.0 when it has none; the caller frees it.
DataValue ReadScaleValue(const Bitmap* bitmap) {
  // The preset of 1.0 makes an unscaled bitmap's logical size equal its pixel size, so callers
  // need no separate case for it.
  DataValue preset = RealValue(1.0);
  DataValue value = GetBitmapData(bitmap, BITMAP_DISPLAY_SCALE, &preset);
  DataValueFree(&preset);
  return value;
}

void ClearIcon(IconRecord* icon) {
  icon->bitmap = nullptr;
  icon->x = 0;
  icon->y = 0;
  icon->w = 0;
  icon->h = 0;
  icon->flags = 0;
}

// The cast is unchecked: the caller must name the record type that belongs to this kind of
// plug-in. A null plug-in gives a null record, so callers have one test for both.
template <typename RECORD>
const RECORD* RecordOf(const BitmapPlugin* plugin) {
  return plugin != nullptr ? static_cast<const RECORD*>(GetPluginRecord(plugin)) : nullptr;
}

using LayerFilter = bool (*)(const Bitmap* layer);

bool AnyLayer(const Bitmap*) {
  return true;
}

// Shared by the layer and folder collectors, which differ in the filter and in whether a missing
// list counts as failure. The array is emptied first, so nothing from an earlier call survives a
// false answer. When memory runs out, the entries appended so far stay in the array and the answer
// is false.
bool Collect(const Bitmap* bitmap, zarnu::BaseArray<Bitmap*>& out, int32_t flags, int64_t stopLine,
             LayerFilter keep, bool listRequired) {
  out.Resize(0);
  if (!IsMultipassBitmap(bitmap)) {
    zarnu::CriticalStop("Stop", stopLine, MODULE);
    return false;
  }
  Bitmap** list = nullptr;
  int32_t count = 0;
  if (!ListBitmapLayers(bitmap, flags, &list, &count)) return false;
  if (list == nullptr && listRequired) return false;
  bool complete = true;
  for (int32_t i = 0; list != nullptr && i < count; ++i) {
    if (list[i] == nullptr || !keep(list[i])) continue;
    if (out.Append(list[i]) == nullptr) {
      zarnu::RaiseError(LAYERS_SITE, zarnu::ERROR_TYPE::OUT_OF_MEMORY);
      complete = false;
      break;
    }
  }
  // Only the list is released, on the complete and the broken-off path alike; the bitmaps it
  // pointed to are not freed here, and the array goes on pointing to them.
  zarnu::Free(list);
  return complete;
}

}  // namespace

ResourceBitmap::~ResourceBitmap() {
  Free();
}

bool ResourceBitmap::Load(const zarnu::String* file, double scale) {
  // The earlier picture is given up before the new one is tried, so a failed load does not bring
  // it back.
  Free();
  bitmap_ = AllocBitmap();
  if (bitmap_ == nullptr) return false;
  Filename directory = GetResourceDirectory();
  Filename name = FilenameFromString(file != nullptr ? *file : zarnu::String());
  Filename path = JoinFilename(directory, name);
  const IMAGERESULT result = InitBitmapFromFile(bitmap_, &path, -1, nullptr);
  // The names are freed before the result is tested, so success and failure both release them.
  FreeFilename(&path);
  FreeFilename(&name);
  FreeFilename(&directory);
  if (result != IMAGERESULT::OK) {
    FreeBitmap(bitmap_);
    return false;
  }
  SetBitmapScale(bitmap_, scale);
  return true;
}

void ResourceBitmap::Free() {
  if (bitmap_ != nullptr) FreeBitmap(bitmap_);
}

double GetBitmapScale(const Bitmap* bitmap) {
  DataValue value = ReadScaleValue(bitmap);
  const double scale = DataValueGetFloat(&value);
  DataValueFree(&value);
  return scale;
}

bool SetBitmapScale(Bitmap* bitmap, double scale) {
  DataValue value = RealValue(scale);
  const bool stored = SetBitmapData(bitmap, BITMAP_DISPLAY_SCALE, &value);
  DataValueFree(&value);
  return stored;
}

// Divides pixels by scale and drops the fraction: 64 pixels at 2.0 give 32, 25 at 2.0 give 12. A
// scale of 0 leaves the pixels as they are, which also avoids the division.
int32_t LogicalSize(int32_t pixels, double scale) {
  if (scale == 0.0) return pixels;
  const double size = pixels / scale;
  // A scale from the host that no size can answer (not a number, or too close to 0) gives the nearest one.
  if (!(size == size)) return 0;
  // The range is checked before the cast because converting a double outside int32_t's range is
  // undefined in C++.
  if (size >= 2147483647.0) return INT32_MAX;
  if (size <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(size);
}

void GetIconData(int32_t iconId, IconRecord* icon) {
  std::memset(icon, 0, sizeof(*icon));
  // GetIcon may succeed without a bitmap or fail after writing fields, so the record is cleared
  // again: the caller gets either an icon with a bitmap or zeros.
  if (!GetIcon(iconId, icon) || icon->bitmap == nullptr) ClearIcon(icon);
}

Bitmap* GetIconBitmap(int32_t iconId) {
  IconRecord icon{};
  if (!GetIcon(iconId, &icon) || icon.bitmap == nullptr) return nullptr;
  return IconCopy(icon);
}

// The region is copied pixel for pixel, so the source's scale has to go with it: a 64-pixel-wide
// icon at 2.0 then still counts as 32 wide.
Bitmap* IconCopy(const IconRecord& icon) {
  if (icon.bitmap == nullptr) return nullptr;
  Bitmap* copy = CopyBitmapRect(icon.bitmap, icon.x, icon.y, icon.w, icon.h);
  if (copy == nullptr) return nullptr;
  DataValue scale = ReadScaleValue(icon.bitmap);
  SetBitmapData(copy, BITMAP_DISPLAY_SCALE, &scale);
  DataValueFree(&scale);
  return copy;
}

Bitmap* IconScaledCopy(const IconRecord& icon) {
  if (icon.bitmap == nullptr) return nullptr;
  const double scale = GetBitmapScale(icon.bitmap);
  const int32_t width = LogicalSize(icon.w, scale);
  const int32_t height = LogicalSize(icon.h, scale);
  Bitmap* copy = AllocBitmap();
  if (copy == nullptr) return nullptr;
  if (InitBitmap(copy, width, height, ICON_BITS_PER_PIXEL, 0) != IMAGERESULT::OK) {
    FreeBitmap(copy);
    return nullptr;
  }
  // The channel is added before scaling, so it is already in place when the pixels are written.
  if (GetAlphaChannel(icon.bitmap) != nullptr) AddBitmapChannel(copy, true, false);
  // Corners are inclusive, hence the - 1. An icon at x 16 with width 32 and scale 2.0 reads
  // columns 16 to 47 and fills columns 0 to 15.
  ScaleBitmapRect(icon.bitmap, copy, icon.x, icon.y, icon.x + icon.w - 1, icon.y + icon.h - 1, 0, 0,
                  width - 1, height - 1);
  // The pixels are already at logical size; a scale other than 1.0 would make LogicalSize divide
  // them a second time.
  SetBitmapScale(copy, 1.0);
  return copy;
}

int32_t IconWidth(const IconRecord& icon) {
  return icon.bitmap == nullptr ? icon.w : LogicalSize(icon.w, GetBitmapScale(icon.bitmap));
}

int32_t IconHeight(const IconRecord& icon) {
  return icon.bitmap == nullptr ? icon.h : LogicalSize(icon.h, GetBitmapScale(icon.bitmap));
}

bool CollectLayers(const Bitmap* bitmap, zarnu::BaseArray<Bitmap*>& layers, int32_t flags) {
  return Collect(bitmap, layers, flags, LAYERS_NOT_LAYERED_LINE, &AnyLayer, false);
}

bool CollectLayerFolders(const Bitmap* bitmap, zarnu::BaseArray<Bitmap*>& folders, int32_t flags) {
  return Collect(bitmap, folders, flags, FOLDERS_NOT_LAYERED_LINE, &IsMultipassBitmap, true);
}

IMAGERESULT BitmapLoaderAction(const BitmapPlugin* loader, const Filename* name, BITMAPLOADERACTION action,
                               Bitmap* bitmap, int32_t frame) {
  const BitmapLoaderRecord* record = RecordOf<BitmapLoaderRecord>(loader);
  if (record == nullptr || record->action == nullptr) return IMAGERESULT::NOTEXISTING;
  return record->action(record->data, name, action, bitmap, frame);
}

int32_t BitmapLoaderSlot18(const BitmapPlugin* loader) {
  const BitmapLoaderRecord* record = RecordOf<BitmapLoaderRecord>(loader);
  return record != nullptr && record->slot18 != nullptr ? record->slot18(record->data) : 0;
}

int32_t BitmapSaverSlot19(const BitmapPlugin* saver) {
  const BitmapSaverRecord* record = RecordOf<BitmapSaverRecord>(saver);
  // An empty slot is not called: there is nothing to call.
  if (record == nullptr || record->slot19 == nullptr) return 0;
  // The container lives only for this call, so the answer is taken before it is freed.
  SettingsContainer settings;
  SettingsContainerInit(&settings, NO_CONTAINER_ID, nullptr);
  const int32_t answer = record->slot19(record->data, &settings);
  SettingsContainerFree(&settings);
  return answer;
}

void BitmapSaverSlot25(const BitmapPlugin* saver, int32_t first, int32_t second, int32_t third,
                       int32_t* secondOut, int32_t* thirdOut) {
  const BitmapSaverRecord* record = RecordOf<BitmapSaverRecord>(saver);
  if (record != nullptr && record->slot25 != nullptr) {
    record->slot25(record->data, first, second, third, secondOut, thirdOut);
    return;
  }
  // Without a callback the inputs pass through as the answer; here either output pointer may be
  // null.
  if (secondOut != nullptr) *secondOut = second;
  if (thirdOut != nullptr) *thirdOut = third;
}

zarnu::String BitmapSaverName(const BitmapPlugin* saver) {
  const BitmapSaverRecord* record = RecordOf<BitmapSaverRecord>(saver);
  return record != nullptr ? record->name : zarnu::String();
}

int32_t BitmapSaverSizeLimit(const BitmapPlugin* saver, int32_t saveFlags) {
  const BitmapSaverRecord* record = RecordOf<BitmapSaverRecord>(saver);
  if (record == nullptr || record->sizeLimit == nullptr) return DEFAULT_SIZE_LIMIT;
  // The callback gets a plain yes or no for the one flag: save flags 3 give true, 1 gives false.
  return record->sizeLimit(record->data, (saveFlags & SIZE_LIMIT_FLAG) != 0);
}

IMAGERESULT SaveBitmap(const BitmapPlugin* saver, const Filename* name, Bitmap* bitmap,
                       SettingsContainer* settings, int32_t saveFlags) {
  const BitmapSaverRecord* record = RecordOf<BitmapSaverRecord>(saver);
  // A saver that answers no record has nothing to save with.
  if (record == nullptr || record->save == nullptr) return IMAGERESULT::NOTEXISTING;
  const int32_t limit = BitmapSaverSizeLimit(saver, saveFlags);
  // The limit itself is still allowed: with the default, 32000 pixels pass and 32001 are refused
  // before the saver is called.
  if (GetBitmapWidth(bitmap) > limit || GetBitmapHeight(bitmap) > limit) return IMAGERESULT::PARAM_ERROR;
  return record->save(record->data, name, bitmap, settings, saveFlags);
}

// One matching bit is enough: bits 6 against info flags 2 answers true. Bits 0 answers false, as
// does a null saver.
bool BitmapSaverHasFlags(const BitmapPlugin* saver, int32_t bits) {
  return saver != nullptr && (GetPluginInfoFlags(saver) & bits) != 0;
}

bool BitmapSaverHasFlags(int32_t saverId, int32_t bits) {
  return BitmapSaverHasFlags(FindBitmapSaver(saverId), bits);
}

bool BitmapSaverHasBit6(const BitmapPlugin* saver) {
  return BitmapSaverHasFlags(saver, BITMAPSAVER_INFO_BIT6);
}

bool BitmapSaverHasBit6(int32_t saverId) {
  return BitmapSaverHasFlags(saverId, BITMAPSAVER_INFO_BIT6);
}

MovieReader::MovieReader()
    : loader_(nullptr),
      fileName_(MakeFilename()),
      loaderData_{},
      bitmap_(nullptr),
      isMovie_(false),
      fps_(0),
      frameCount_(0),
      currentFrame_(MOVIE_NO_FRAME),
      result_(IMAGERESULT::OK) {}

MovieReader::~MovieReader() {
  // Close passes fileName_ to the loader, so the name may be freed only afterwards.
  Close();
  FreeFilename(&fileName_);
}

MovieReader* MovieReader::Alloc() {
  void* memory = zarnu::AllocClear(sizeof(MovieReader), READER_SITE);
  return memory != nullptr ? new (memory) MovieReader() : nullptr;
}

void MovieReader::Free(MovieReader*& reader) {
  zarnu::DeleteObject(reader);
}

IMAGERESULT MovieReader::Open(const Filename* name) {
  // A reader that still holds a file gives it back to its loader first.
  if (loader_ != nullptr) Reset();
  BitmapOpenCleanup cleanup{nullptr, nullptr};
  result_ = OpenBitmapFile(&bitmap_, name, currentFrame_, &isMovie_, this, &cleanup);
  if (cleanup.cleanup != nullptr) cleanup.cleanup(cleanup.data);
  // Success without a loader counts as the wrong type, since later frames and the closing both go
  // through loader_.
  if (result_ == IMAGERESULT::OK && loader_ == nullptr) result_ = IMAGERESULT::WRONGTYPE;
  if (result_ != IMAGERESULT::OK) return FailOpen(result_);
  if (!isMovie_) return IMAGERESULT::OK;
  if (!GetMovieInfo(name, &fps_, &frameCount_)) {
    // Missing movie information does not fail the opening here: the rate and the count are set to
    // 0 and the loader is still initialised.
    fps_ = 0;
    frameCount_ = 0;
    zarnu::CriticalStop("Stop", NO_MOVIE_INFO_LINE, MODULE);
  }
  FilenameCopy(name, &fileName_);
  result_ = BitmapLoaderAction(loader_, &fileName_, BITMAPLOADERACTION::INIT, nullptr, 0);
  if (result_ != IMAGERESULT::OK) return Fail(result_);
  currentFrame_ = MOVIE_NO_FRAME;
  return IMAGERESULT::OK;
}

// A still image, or the frame already held, is answered from bitmap_ without asking the loader,
// and result is then not written. The bitmap belongs to the reader and the next frame is loaded
// into the same one.
Bitmap* MovieReader::GetFrame(int32_t frame, IMAGERESULT* result) {
  if (!isMovie_ || frame == currentFrame_) return bitmap_;
  result_ = BitmapLoaderAction(loader_, &fileName_, BITMAPLOADERACTION::LOAD, bitmap_, frame);
  if (result != nullptr) *result = result_;
  if (result_ != IMAGERESULT::OK) {
    // Forgetting the current frame makes the next request go to the loader again, even for the
    // frame shown before the failure.
    currentFrame_ = MOVIE_NO_FRAME;
    return nullptr;
  }
  currentFrame_ = frame;
  return bitmap_;
}

// A movie answers its rate; otherwise the answer is 1, or 0 after a failure. A reader that has
// opened nothing also answers 1, because result_ starts as OK.
int32_t MovieReader::GetInfo(int64_t* frameCount) const {
  if (frameCount != nullptr) *frameCount = frameCount_;
  if (isMovie_) return fps_;
  return result_ == IMAGERESULT::OK ? 1 : 0;
}

void MovieReader::Close() {
  if (loader_ != nullptr) {
    BitmapLoaderAction(loader_, &fileName_, BITMAPLOADERACTION::FREE, nullptr, 0);
    // Cleared so that a second Close, such as the destructor's after Reset, does not tell the
    // loader to free the file twice.
    loader_ = nullptr;
  }
  if (bitmap_ != nullptr) FreeBitmap(bitmap_);
}

IMAGERESULT MovieReader::FailOpen(IMAGERESULT failure) {
  // A loader the host named has not started on the file yet: it is forgotten, not told to close.
  loader_ = nullptr;
  if (bitmap_ != nullptr) FreeBitmap(bitmap_);
  Restore();
  result_ = failure;
  return failure;
}

// Used once the loader was asked to initialise, so unlike FailOpen it goes through Close and the
// loader gets its FREE action.
IMAGERESULT MovieReader::Fail(IMAGERESULT failure) {
  // Back to a new reader's state, so that nothing of the movie that failed to open is answered.
  Reset();
  // Stored after Reset, which sets result_ back to OK; the other order would lose the failure.
  result_ = failure;
  return failure;
}

void MovieReader::Restore() {
  isMovie_ = false;
  fps_ = 0;
  frameCount_ = 0;
  currentFrame_ = MOVIE_NO_FRAME;
  result_ = IMAGERESULT::OK;
}

void MovieReader::Reset() {
  Close();
  Restore();
}

}  // namespace mrv

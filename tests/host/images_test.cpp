// The host's bitmaps and its TIFF reader: the plug-in's icon, the IMAGERESULT of every failure, data values.
#include "mhost/app/images.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host_entry_fixture.h"
#include "host_positions.h"

namespace {

using testsupport::BITMAPS;

using InitFromFile = int32_t(void* bitmap, void* const* name, int32_t frame, bool* isMovie);

// The icon is a product of the build, so it must have been generated before these tests run. The
// path is put together once, on the first call.
const std::string& IconPath() {
  static const std::string path = std::string(MRV_BINARY_DIR) + "/bin/res/tarrow_move_tool.tif";
  return path;
}

// The helpers wrap bitmap entries 0 (create), 1 (free) and 7 (read from a file), so that the tests
// go through the same table as a plug-in.
class ImagesTest : public testsupport::HostEntryTest {
 protected:
  void* NewBitmap() { return Entry<void*()>(BITMAPS, 0)(); }
  void FreeBitmap(void* bitmap) { Entry<void(void*)>(BITMAPS, 1)(bitmap); }
  // The entry gets the address of the word that holds the name and leaves ownership with the
  // caller, so the name is released here whatever the result. A null isMovie is allowed.
  int32_t Read(void* bitmap, const std::string& path, int32_t frame = -1, bool* isMovie = nullptr) {
    void* name = Filename(path);
    const int32_t result = Entry<InitFromFile>(BITMAPS, 7)(bitmap, &name, frame, isMovie);
    Release(name);
    return result;
  }
};

TEST_F(ImagesTest, ReadsTheGeneratedIcon) {
  if (!mhost::READS_TIFF) GTEST_SKIP() << mhost::NO_TIFF_READER;
  auto& host = Start();
  const int64_t blocks = host.Memory().LiveBlocks();
  void* bitmap = NewBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(host.Memory().LiveBlocks(), blocks + 1);
  // Starts as true, so the check for false below proves that the entry wrote it.
  bool isMovie = true;
  ASSERT_EQ(Read(bitmap, IconPath(), -1, &isMovie), mhost::IMAGE_OK) << host.App().Bitmaps().LastError();
  EXPECT_FALSE(isMovie);
  const mhost::Bitmap* image = host.App().Bitmaps().Find(bitmap, "test");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(image->height, 32);
  EXPECT_EQ(image->bitsPerPixel, 32);
  // A transparent corner, an opaque centre.
  EXPECT_EQ(image->pixels[0] >> 24, 0u);
  // Pixels lie row by row, so row 16, column 16 of the 32 wide image is index 528.
  EXPECT_EQ(image->pixels[16 * 32 + 16] >> 24, 255u);
  FreeBitmap(bitmap);
  // Freeing must return the block and also drop the bitmap from the host's list of live ones.
  EXPECT_EQ(host.Memory().LiveBlocks(), blocks);
  EXPECT_EQ(host.App().Bitmaps().Live(), 0u);
}

TEST_F(ImagesTest, EachFailureAnswersItsImageResult) {
  auto& host = Start();
  const std::string folder = testing::TempDir() + "mhost_images_" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ifstream icon(IconPath(), std::ios::binary);
  const std::string iconBytes((std::istreambuf_iterator<char>(icon)), std::istreambuf_iterator<char>());
  // Makes sure the icon was really read, and that cutting it to 120 bytes below does shorten it.
  ASSERT_GT(iconBytes.size(), 200u);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    return folder + "/" + name;
  };
  std::string garbledDirectory = iconBytes;
  // Bytes 0 to 3 stay as they were, so the file still begins like a TIFF and the failure comes
  // from its structure, not its type.
  std::memset(garbledDirectory.data() + 4, 0xFF, 4);  // the first directory lies beyond the file

  struct Case {
    std::string path;
    int32_t frame;
    int32_t result;
  };
  // Without a TIFF reader every file that passes the checks before decoding is of a type it cannot read.
  auto decoded = [](int32_t result) { return mhost::READS_TIFF ? result : mhost::IMAGE_WRONGTYPE; };
  const Case cases[] = {
      {folder + "/missing.tif", -1, mhost::IMAGE_NOTEXISTING},
      {folder + "/missing/deeper.tif", -1, mhost::IMAGE_NOTEXISTING},
      {"", -1, mhost::IMAGE_NOTEXISTING},
      {folder, -1, mhost::IMAGE_FILEERROR},
      {write("text.tif", "mres 1\nnot an image\n"), -1, mhost::IMAGE_WRONGTYPE},
      {write("empty.tif", ""), -1, mhost::IMAGE_WRONGTYPE},
      {write("truncated.tif", iconBytes.substr(0, 120)), -1, decoded(mhost::IMAGE_FILESTRUCTURE)},
      {write("garbled.tif", garbledDirectory), -1, decoded(mhost::IMAGE_FILESTRUCTURE)},
      {IconPath(), 1, decoded(mhost::IMAGE_PARAM_ERROR)},  // the icon has one frame
      {IconPath(), -2, mhost::IMAGE_PARAM_ERROR},
  };
  // One bitmap serves all the cases. It starts with width 0, so any failure that left part of an
  // image in it would show in the check after that case.
  void* bitmap = NewBitmap();
  for (const Case& c : cases) {
    EXPECT_EQ(Read(bitmap, c.path, c.frame), c.result) << c.path << " frame " << c.frame;
    EXPECT_EQ(host.App().Bitmaps().Find(bitmap, "test")->width, 0) << "a failure leaves the bitmap as it was";
  }
  // After all those failures the same bitmap can still be filled. Frame 0 is the icon's only
  // frame, which is why frame 1 was refused above.
  EXPECT_EQ(Read(bitmap, IconPath(), 0), decoded(mhost::IMAGE_OK));
  FreeBitmap(bitmap);
  std::filesystem::remove_all(folder);
}

TEST_F(ImagesTest, KeepsPlainDataValues) {
  if (!mhost::READS_TIFF) GTEST_SKIP() << mhost::NO_TIFF_READER;
  auto& host = Start();
  void* bitmap = NewBitmap();
  auto setData = Entry<bool(void*, int32_t, const void*)>(BITMAPS, 48);
  // The layout the entry reads through the pointer: the type in the first 4 bytes, 4 of padding,
  // and the payload at offset 8.
  struct DataValue {
    int32_t type;
    int32_t padding;
    uint64_t payload;
  } value{mhost::DATA_TYPE_REAL, 0, 0};
  const double scale = 2.0;
  // The payload carries the bits of the double, not its value converted to an integer, and is
  // decoded the same way below.
  std::memcpy(&value.payload, &scale, sizeof scale);
  EXPECT_TRUE(setData(bitmap, 100, &value));
  value = {mhost::DATA_TYPE_INT32, 0, 7};
  EXPECT_TRUE(setData(bitmap, 5, &value));
  value = {21, 0, 0};  // a container owns what it points to: not copied
  EXPECT_FALSE(setData(bitmap, 6, &value));

  // The values are keyed by the number given to the entry. The refused value must leave no key 6,
  // so only 100 and 5 remain.
  const auto& values = host.App().Bitmaps().Find(bitmap, "test")->values;
  ASSERT_EQ(values.size(), 2u);
  double stored = 0;
  std::memcpy(&stored, &values.at(100).payload, sizeof stored);
  EXPECT_EQ(values.at(100).type, mhost::DATA_TYPE_REAL);
  EXPECT_EQ(stored, 2.0);
  EXPECT_EQ(values.at(5).payload, 7u);
  // Reading an image keeps the bitmap's data values.
  ASSERT_EQ(Read(bitmap, IconPath()), mhost::IMAGE_OK);
  EXPECT_EQ(host.App().Bitmaps().Find(bitmap, "test")->values.size(), 2u);
  FreeBitmap(bitmap);
}

TEST_F(ImagesTest, FreeingNullDoesNothingAndAStrangerIsAFault) {
  auto& host = Start();
  FreeBitmap(nullptr);
  EXPECT_TRUE(host.Faults().empty());
  // The address of a local variable, which the host never handed out. Freeing it and reading into
  // it must each record a fault, in the order of the calls.
  int stranger = 0;
  FreeBitmap(&stranger);
  EXPECT_EQ(Read(&stranger, IconPath()), mhost::IMAGE_PARAM_ERROR);
  EXPECT_EQ(host.Faults(), (std::vector<std::string>{"bitmap 6.1 given a pointer that is no live bitmap",
                                                     "bitmap 6.7 given a pointer that is no live bitmap"}));
  // TearDown reports every fault still recorded as a failure, so the expected ones are cleared
  // once compared.
  host.ClearFaults();
}

TEST_F(ImagesTest, NoBitmapWithoutMemory) {
  mhost::HostOptions options;
  options.allocationFault = {1, false};
  Start(options);
  // The null is the whole answer: TearDown would fail the test if the host had also recorded a
  // fault or kept a block.
  EXPECT_EQ(NewBitmap(), nullptr);
}

// Each destination pixel averages the source area it covers, colours weighted by their alpha.
TEST(Resample, DestinationPixelsAverageTheSourceAreaTheyCover) {
  auto image = [](int32_t w, int32_t h, std::vector<uint32_t> pixels) {
    mhost::Bitmap bitmap;
    bitmap.width = w;
    bitmap.height = h;
    bitmap.bitsPerPixel = 32;
    bitmap.pixels = std::move(pixels);
    return bitmap;
  };
  constexpr uint32_t OPAQUE = 0xFF000000u, CLEAR = 0;
  struct Case {
    const char* name;
    mhost::Bitmap source;
    int32_t w, h;
    std::vector<uint32_t> expected;
  };
  // In "2 by 2 into 1" the mean of 0, 100, 200 and 100 is 100. In "half transparent" the alpha is
  // 255 / 2, rounded to 128 or 0x80, while the colour stays 200 because the clear pixel has no
  // weight. In "3 into 2" each target pixel covers one and a half source pixels: (0 + 90 / 2) /
  // 1.5 = 30 and (90 / 2 + 180) / 1.5 = 150.
  const Case cases[] = {
      {"2 by 2 into 1",
       image(2, 2, {OPAQUE | 0, OPAQUE | 100, OPAQUE | 200, OPAQUE | 100}),
       1,
       1,
       {OPAQUE | 100}},
      {"half transparent", image(2, 1, {OPAQUE | 200, CLEAR}), 1, 1, {0x80000000u | 200}},
      {"1 into 3", image(1, 1, {OPAQUE | 60}), 3, 1, {OPAQUE | 60, OPAQUE | 60, OPAQUE | 60}},
      {"3 into 2", image(3, 1, {OPAQUE | 0, OPAQUE | 90, OPAQUE | 180}), 2, 1, {OPAQUE | 30, OPAQUE | 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mhost::Bitmap target = image(c.w, c.h, std::vector<uint32_t>(static_cast<size_t>(c.w * c.h), 0));
    // Both rectangles are given by their first and last pixel, inclusive, hence the minus 1 on
    // each far edge.
    mhost::ResampleRect(c.source, &target, 0, 0, c.source.width - 1, c.source.height - 1, 0, 0, c.w - 1,
                        c.h - 1);
    EXPECT_EQ(target.pixels, c.expected);
  }
}

}  // namespace

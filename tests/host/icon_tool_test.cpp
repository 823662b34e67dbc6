// morvane-icon as an author runs it: its icon files are read by the host's icon library at the size
// and scale asked for, from a drawing or a PNG; a drawing it cannot read is answered 2 in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_entry_fixture.h"
#include "mhost/app/icons.h"
#include "mhost/app/images.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// Four quadrants: red, green, blue and transparent, two characters each way.
constexpr char QUADRANTS[] = R"(micon 1
; four quadrants
colour r ff0000
colour g 00ff00
colour b 0000ff80
colour . none
rows
rrgg
rrgg
bb..
bb..
end
)";

testsupport::ProgramRun RunIcon(const std::string& arguments) {
  return testsupport::RunProgram(MRV_ICON_PROGRAM, arguments);
}

// The folder exists for every test, but a host only for those that call Start, so the test of
// unreadable input can run the tool with no session at all.
class IconToolTest : public testsupport::HostEntryTest {
 protected:
  // The process id keeps test processes that run side by side apart. Tests within one process
  // share the name, which works because TearDown removes the folder after each.
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("icon_tool_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The library keeps the sheets it read until it goes.
    if (session_) session_->App().Icons().Release();
    // The base class compares the live blocks with the count taken in Start and then destroys the
    // session, so the library has to let go of its sheets before this call.
    HostEntryTest::TearDown();
    fs::remove_all(folder_);
  }
  // The stream is a temporary that closes at the end of its statement, so the bytes are in the
  // file before the path is returned and handed to the tool. Writing the same name again replaces
  // the contents.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Only composes the name and creates nothing, so it serves for outputs and for files that must
  // be missing.
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // Registers the file as an icon through the library's entry, as a plug-in does, and answers the sheet.
  const mhost::Bitmap* Registered(int32_t id, const std::string& path, int32_t w, int32_t h) {
    // The entries come straight from the library's own list, not through the root table that Entry
    // reads.
    const auto entries = mhost::IconLibraryEntries();
    using FromFile = bool(int32_t, void*, int32_t, int32_t, int32_t, int32_t, int32_t);
    using Get = bool(int32_t, void*);
    void* name = Filename(path);
    // After a refusal the name is released here if the word still holds it. After a success the
    // test does not release it, and the block count in TearDown holds only if the library has
    // given it up by then.
    if (!reinterpret_cast<FromFile*>(entries.at(16))(id, &name, 0, 0, w, h, 0)) {
      if (name != nullptr) Release(name);
      ADD_FAILURE() << "the icon library refused " << path << ": " << Host().App().Bitmaps().LastError();
      return nullptr;
    }
    // Two fields matter here: the bitmap pointer at offset 0 and the width and height as 32-bit
    // integers at offsets 16 and 20.
    alignas(8) unsigned char record[32] = {};
    EXPECT_TRUE(reinterpret_cast<Get*>(entries.at(24))(id, record));
    EXPECT_EQ(mhost::wire::Read<int32_t>(record, 16), w);
    EXPECT_EQ(mhost::wire::Read<int32_t>(record, 20), h);
    // Find turns the plug-in's pointer into the host's own Bitmap. The host keeps ownership, so
    // the caller must not free the result.
    return Host().App().Bitmaps().Find(mhost::wire::ReadPointer(record, 0), "test");
  }

  fs::path folder_;
};

TEST_F(IconToolTest, ADrawingBecomesAnIconAtEachScale) {
  if (!mhost::READS_TIFF) GTEST_SKIP() << mhost::NO_TIFF_READER;
  const std::string drawing = Write("quadrants.micon", QUADRANTS);
  Start();
  const struct {
    double scale;
    int32_t pixels;
  } cases[] = {{1, 32}, {2, 64}};
  // Each pass registers under a new id, 20001 and then 20002, because the sheet of the first pass
  // is still in the library during the second.
  int32_t id = 20000;
  for (const auto& c : cases) {
    const std::string icon = Path("quadrants@" + std::to_string(c.pixels) + ".tif");
    const testsupport::ProgramRun run =
        RunIcon(drawing + " " + icon + " --size 32 --scale " + std::to_string(c.scale));
    ASSERT_EQ(run.status, 0) << run.output;
    // A successful run prints nothing, so a stray warning fails the test too.
    EXPECT_EQ(run.output, "");
    const mhost::Bitmap* sheet = Registered(++id, icon, c.pixels, c.pixels);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->width, c.pixels);
    EXPECT_EQ(sheet->bitsPerPixel, 32);
    // These are the middles of the quadrants, far from the edges where resampling may mix
    // neighbours. At 32 pixels they are 8 and 24, at 64 pixels 16 and 48.
    const int32_t quarter = c.pixels / 4, three = 3 * c.pixels / 4;
    EXPECT_EQ(sheet->Pixel(quarter, quarter), 0xFF0000FFu);  // red, opaque; bytes in memory order
    EXPECT_EQ(sheet->Pixel(three, quarter), 0xFF00FF00u);
    EXPECT_EQ(sheet->Pixel(quarter, three) >> 24, 0x80u);  // the blue's own alpha
    EXPECT_EQ(sheet->Pixel(three, three) >> 24, 0u);       // none: transparent
  }
}

TEST_F(IconToolTest, APngIsResampledToTheIconsSize) {
  if (!mhost::READS_TIFF || !mhost::WRITES_PNG) GTEST_SKIP() << mhost::NO_PNG_WRITER;
  // A 64 by 64 PNG, opaque green left and transparent right.
  mhost::Bitmap image;
  image.width = image.height = 64;
  image.bitsPerPixel = 32;
  for (int32_t y = 0; y < 64; ++y) {
    // Pixels are appended row by row, so in every row columns 0 to 31 are green and 32 to 63
    // clear.
    for (int32_t x = 0; x < 64; ++x) image.pixels.push_back(x < 32 ? 0xFF00FF00u : 0u);
  }
  std::string error;
  ASSERT_TRUE(mhost::WritePng(Path("art.png"), image, &error)) << error;
  const std::string icon = Path("art.tif");
  // Width and height differ, so swapping them would show. Each icon pixel covers 4 by 8 pixels of
  // the art.
  const testsupport::ProgramRun run = RunIcon(Path("art.png") + " " + icon + " --size 16x8");
  ASSERT_EQ(run.status, 0) << run.output;
  Start();
  const mhost::Bitmap* sheet = Registered(20100, icon, 16, 8);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->height, 8);
  // Column 3 covers source columns 12 to 15, all green, and column 12 covers 48 to 51, all clear.
  // For the clear one only the alpha is compared.
  EXPECT_EQ(sheet->Pixel(3, 4), 0xFF00FF00u);
  EXPECT_EQ(sheet->Pixel(12, 4) >> 24, 0u);
}

TEST_F(IconToolTest, WhatItCannotReadIsAnsweredInOneLine) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"colour r ff0000\n", "drawing.micon:1: a drawing begins with the line: micon 1"},
      {"micon 1\ncolour r red\n", "drawing.micon:2: 'red' is no colour"},
      {"micon 1\ncolour r ff0000\ncolour r 00ff00\n", "drawing.micon:3: the colour 'r' is declared twice"},
      {"micon 1\ncolour r ff0000\nrows\nrr\nrx\nend\n", "drawing.micon:5: 'x' is no colour of the drawing"},
      {"micon 1\ncolour r ff0000\nrows\nrr\nr\nend\n",
       "drawing.micon:5: every row must be 2 characters long"},
      {"micon 1\ncolour r ff0000\nrows\nrr\n", "drawing.micon:4: the rows are not closed by a line: end"},
      {"micon 1\ncolour r ff0000\n", "drawing.micon: the drawing has no rows"},
      {"micon 1\npixels\n", "drawing.micon:2: unknown statement 'pixels'"},
  };
  // Every case writes over the same drawing and names the same output, so the last check of the
  // loop also makes sure that no case leaves an out.tif for the next.
  for (const auto& c : cases) {
    const std::string drawing = Write("drawing.micon", c.text);
    const testsupport::ProgramRun run = RunIcon(drawing + " " + Path("out.tif"));
    EXPECT_EQ(run.status, 2) << c.text;
    // The message is searched for and not compared whole, since the folder stands before the
    // drawing's name.
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    // The first newline must be the last character, which means exactly one line. Empty output
    // would pass this comparison, as both sides wrap to the same value, but the check above has
    // already failed then.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    EXPECT_FALSE(fs::exists(Path("out.tif"))) << c.text;
  }
  // A path it cannot open says why.
  const struct {
    std::string arguments;
    std::string says;
  } paths[] = {
      {Path("none.micon") + " " + Path("out.tif"),
       "cannot read " + Path("none.micon") + ": No such file or directory"},
      {folder_.string() + " " + Path("out.tif"),
       "cannot read " + folder_.string() + ": it names a directory"},
      {Write("ok.micon", QUADRANTS) + " " + folder_.string(),
       "cannot write " + folder_.string() + ": it names a directory"},
      {Path("ok.micon") + " " + Path("no/out.tif"),
       "cannot write " + Path("no/out.tif") + ": No such file or directory"},
  };
  // The rows were built in order before this loop, so the ok.micon written by the third row is
  // there for the fourth, which only names it. Here the whole output is compared, prefix and
  // newline included.
  for (const auto& c : paths) {
    const testsupport::ProgramRun run = RunIcon(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.output, "morvane-icon: " + c.says + "\n") << c.arguments;
  }
  const testsupport::ProgramRun size =
      RunIcon(Write("ok.micon", QUADRANTS) + " " + Path("out.tif") + " --size 0");
  EXPECT_EQ(size.status, 2);
  EXPECT_NE(size.output.find("--size 0: N or WxH"), std::string::npos) << size.output;
}

}  // namespace

// Pictures of the view: drawing lands where asked, any coordinates end quickly and stay on the canvas,
// and the PNG is complete or absent, whoever else writes the same path.
#include "mhost/program/picture.h"

#include <gtest/gtest.h>

#include "temp_path.h"
#if !defined(_WIN32)
#include <sys/stat.h>
#endif
#if MHOST_HAVE_PNG
#include <png.h>
#endif

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>

namespace {

// The whole picture decoded, as a user's viewer would; nothing when the file is no complete PNG.
std::optional<std::vector<uint8_t>> DecodePng(const std::filesystem::path& path, uint32_t* width,
                                              uint32_t* height) {
#if !MHOST_HAVE_PNG
  (void)path, (void)width, (void)height;
  return std::nullopt;
#else
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  *width = image.width;
  *height = image.height;
  return pixels;
#endif
}

TEST(Picture, DrawsMarksRingsAndText) {
  mhost::Picture picture(64, 32, {255, 255, 255});
  picture.Disc(10, 10, 3, {255, 0, 0});
  EXPECT_EQ(picture.At(10, 10).r, 255);
  EXPECT_EQ(picture.At(10, 10).g, 0);
  picture.Ring(40, 16, 8, 2, {0, 0, 255});
  EXPECT_EQ(picture.At(48, 16).b, 255);
  EXPECT_EQ(picture.At(40, 16).r, 255);  // the inside of a ring stays clear
  picture.Text(2, 20, "I", {0, 0, 0});
  EXPECT_EQ(picture.At(4, 20).r, 0);  // the stem of the I
  EXPECT_EQ(mhost::Picture::TextWidth("abc"), 18);
  picture.Line(0, 31, 63, 31, {0, 0, 0}, 1.0, 4);
  EXPECT_EQ(picture.At(1, 31).r, 0);    // a dash
  EXPECT_EQ(picture.At(5, 31).r, 255);  // the gap after it
  picture.Blend(-1, 5, {0, 0, 0});      // outside: ignored
}

// Shapes far off the canvas, at the integer limit or not finite: each call ends at once, draws
// nothing outside and, where the shape crosses the canvas, draws that part.
TEST(Picture, AnyCoordinatesEndAndDrawOnlyWhatMeetsTheCanvas) {
  constexpr double HUGE_VALUE = 1e308, NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN(),
                   INF = std::numeric_limits<double>::infinity(), NEAR_LIMIT = 2147483646.5;
  struct Case {
    const char* what;
    void (*draw)(mhost::Picture&);
    int crossedRow;  // a row the shape must mark across the canvas, or -1
  };
  const Case cases[] = {
      {"line to the integer limit",
       [](mhost::Picture& p) {
         p.Line(0, 0, NEAR_LIMIT, 0, {0, 0, 0});
       },
       0},
      {"line of 1e9 pixels",
       [](mhost::Picture& p) {
         p.Line(-1e9, 5, 1e9, 5, {0, 0, 0});
       },
       5},
      {"line across 1e308",
       [](mhost::Picture& p) {
         p.Line(-HUGE_VALUE, 7, HUGE_VALUE / 2, 7, {0, 0, 0});
       },
       -1},
      {"dashed line of 1e9 pixels",
       [](mhost::Picture& p) {
         p.Line(1e9, 3, -1e9, 3, {0, 0, 0}, 1.0, 4);
       },
       -1},
      {"line with a NaN end",
       [](mhost::Picture& p) {
         p.Line(0, 0, NOT_A_NUMBER, 4, {0, 0, 0});
       },
       -1},
      {"line to infinity",
       [](mhost::Picture& p) {
         p.Line(0, 0, INF, INF, {0, 0, 0});
       },
       -1},
      {"arrow to the limit",
       [](mhost::Picture& p) {
         p.Arrow(0, 9, NEAR_LIMIT, 9, {0, 0, 0});
       },
       9},
      {"disc at the integer limit",
       [](mhost::Picture& p) {
         p.Disc(10, NEAR_LIMIT, 6, {0, 0, 0});
       },
       -1},
      {"disc of radius 1e308",
       [](mhost::Picture& p) {
         p.Disc(10, 10, HUGE_VALUE, {0, 0, 0});
       },
       11},
      {"disc at NaN",
       [](mhost::Picture& p) {
         p.Disc(NOT_A_NUMBER, 10, 6, {0, 0, 0});
       },
       -1},
      {"ring at -1e308",
       [](mhost::Picture& p) {
         p.Ring(-HUGE_VALUE, 0, 13, 2, {0, 0, 0});
       },
       -1},
      {"ring of infinite radius",
       [](mhost::Picture& p) {
         p.Ring(0, 0, INF, 2, {0, 0, 0});
       },
       -1},
      {"fill of 1e308",
       [](mhost::Picture& p) {
         p.Fill(-HUGE_VALUE, 2, INF, 1, {0, 0, 0});
       },
       2},
      {"text at the integer limit",
       [](mhost::Picture& p) {
         p.Text(NEAR_LIMIT, NEAR_LIMIT, "Crate", {0, 0, 0});
       },
       -1},
      {"text starting far left",
       [](mhost::Picture& p) {
         p.Text(-1e12, 0, std::string(1000, 'I'), {0, 0, 0});
       },
       -1},
      {"text at NaN",
       [](mhost::Picture& p) {
         p.Text(NOT_A_NUMBER, 0, "Crate", {0, 0, 0});
       },
       -1},
  };
  for (const auto& c : cases) {
    mhost::Picture picture(40, 12, {255, 255, 255});
    c.draw(picture);
    if (c.crossedRow < 0) continue;
    for (int x = 0; x < picture.Width(); ++x)
      ASSERT_EQ(picture.At(x, c.crossedRow).r, 0) << c.what << ", column " << x;
  }
}

TEST(Picture, WritesAPngOfItsSize) {
  if (!mhost::WRITES_PNG) GTEST_SKIP() << mhost::NO_PNG_WRITER;
  const auto folder = testsupport::TempPath("mhost_picture_write");
  std::filesystem::create_directories(folder);
  const auto path = folder / "view.png";
  mhost::Picture picture(17, 9, {1, 2, 3});
  std::string error;
  ASSERT_TRUE(picture.WritePng(path.string(), &error)) << error;
  uint32_t width = 0, height = 0;
  const auto pixels = DecodePng(path, &width, &height);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(width, 17u);
  EXPECT_EQ(height, 9u);
  EXPECT_EQ((*pixels)[0], 1);
  EXPECT_EQ((*pixels)[2], 3);
  // The temporary is gone and the picture has the modes of any file the user creates.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  EXPECT_NE(std::filesystem::status(path).permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);
  std::filesystem::remove_all(folder);
}

// Two runs writing one path: whichever wins, the path holds one of the two pictures whole.
TEST(Picture, ConcurrentWritersOfOnePathLeaveOneWholePicture) {
  if (!mhost::WRITES_PNG) GTEST_SKIP() << mhost::NO_PNG_WRITER;
  const auto folder = testsupport::TempPath("mhost_picture_race");
  std::filesystem::create_directories(folder);
  const auto path = folder / "view.png";
  const mhost::Picture dark(300, 200, {10, 10, 10}), light(300, 200, {240, 240, 240});
  bool failed = false;
  for (int round = 0; round < 20 && !failed; ++round) {
    std::string darkError, lightError;
    bool darkWritten = false, lightWritten = false;
    std::thread other([&] { darkWritten = dark.WritePng(path.string(), &darkError); });
    lightWritten = light.WritePng(path.string(), &lightError);
    other.join();
    ASSERT_TRUE(darkWritten && lightWritten) << darkError << lightError;
    uint32_t width = 0, height = 0;
    const auto pixels = DecodePng(path, &width, &height);
    ASSERT_TRUE(pixels) << "round " << round << ": the picture is not a whole PNG";
    const uint8_t first = (*pixels)[0];
    for (const uint8_t value : *pixels) failed = failed || value != first;
    EXPECT_FALSE(failed) << "round " << round << ": the picture mixes both writers";
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  std::filesystem::remove_all(folder);
}

TEST(Picture, UnwritablePathSaysWhyAndLeavesNothing) {
  mhost::Picture picture(4, 4, {});
  std::string error;
  EXPECT_FALSE(picture.WritePng("/nonexistent-folder/view.png", &error));
  EXPECT_EQ(error, std::string("cannot write /nonexistent-folder/view.png: ") +
                       (mhost::WRITES_PNG ? "No such file or directory" : mhost::NO_PNG_WRITER));
}

#if !defined(_WIN32)
// What a path names decides whether a picture may replace it: a pipe or a link to one stays as it is (a
// device node, which only root can make, is refused alike); a link to a regular file is followed and stays a
// link.
TEST(Picture, ReplacesOnlyARegularFileOrALinkToOne) {
  if (!mhost::WRITES_PNG) GTEST_SKIP() << mhost::NO_PNG_WRITER;
  namespace fs = std::filesystem;
  const auto folder = testsupport::TempPath("mhost_picture_kinds");
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_symlink(folder / "pipe", folder / "link_to_pipe");
  std::ofstream(folder / "old.png") << "not yet a picture";
  fs::create_symlink(folder / "old.png", folder / "link_to_file");
  const mhost::Picture picture(5, 3, {7, 8, 9});
  const struct {
    const char* name;
    const char* refusal;  // null: written
  } cases[] = {
      {"pipe", "it names a device, a pipe or a socket, not a regular file"},
      {"link_to_pipe", "it names a device, a pipe or a socket, not a regular file"},
      {"link_to_file", nullptr},
      {"new.png", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / c.name;
    std::string error;
    const bool written = picture.WritePng(path.string(), &error);
    if (c.refusal != nullptr) {
      EXPECT_FALSE(written);
      EXPECT_EQ(error, "cannot write " + path.string() + ": " + c.refusal);
    } else {
      EXPECT_TRUE(written) << error;
      uint32_t width = 0, height = 0;
      EXPECT_TRUE(DecodePng(path, &width, &height));
    }
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "pipe")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link_to_pipe")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link_to_file")));
  uint32_t width = 0, height = 0;
  EXPECT_TRUE(DecodePng(folder / "old.png", &width, &height));
  // Nothing else was left: the four names and the file the link names.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 5);
  fs::remove_all(folder);
}
#endif

}  // namespace

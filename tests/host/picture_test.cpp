// Pictures of the view: drawing lands where asked, and the PNG is complete or absent.
#include "mhost/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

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
  picture.Blend(-1, 5, {0, 0, 0});  // outside: ignored
}

TEST(Picture, WritesAPngOfItsSize) {
  if (!mhost::WRITES_PNG) GTEST_SKIP() << mhost::NO_PNG_WRITER;
  const auto path = std::filesystem::temp_directory_path() / "mhost_picture_test.png";
  mhost::Picture picture(17, 9, {1, 2, 3});
  std::string error;
  ASSERT_TRUE(picture.WritePng(path.string(), &error)) << error;
  std::ifstream file(path, std::ios::binary);
  unsigned char header[24] = {};
  file.read(reinterpret_cast<char*>(header), sizeof(header));
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::memcmp(header, signature, 8), 0);
  EXPECT_EQ(header[19], 17);  // IHDR width, big-endian
  EXPECT_EQ(header[23], 9);   // IHDR height
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
  std::filesystem::remove(path);
}

TEST(Picture, UnwritablePathLeavesNothing) {
  mhost::Picture picture(4, 4, {});
  std::string error;
  EXPECT_FALSE(picture.WritePng("/nonexistent-folder/view.png", &error));
  EXPECT_EQ(error, std::string("cannot write /nonexistent-folder/view.png") +
                       (mhost::WRITES_PNG ? "" : std::string(": ") + mhost::NO_PNG_WRITER));
}

}  // namespace

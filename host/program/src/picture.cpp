/*
 * Draws shapes and text into an RGB raster in memory and saves it as a PNG. Each shape first cuts
 * its real-valued extent down to the canvas, through ClipSpan, the clipping in Line or the checks
 * in Text, and only then converts to integers and hands single pixels to Blend. Blend and At
 * ignore positions off the canvas, so rounding at the edges cannot reach outside the pixel array.
 * WritePng reads the pixels back through At, encodes them into a temporary file and renames that
 * over the target once it is complete.
 */
#include "mhost/program/picture.h"

#if MHOST_HAVE_PNG
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "mhost/core/printable.h"

namespace mhost {

std::string NotAPictureTarget(const std::string& path) {
  // Renaming over a device, a pipe or a folder would replace it: those stay as they are.
  std::error_code error;
  // status follows links, so a link is judged by what it names. A path that does not exist passes
  // both tests and gives the empty answer, which means the picture may go there.
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) return "it names a directory";
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return "it names a device, a pipe or a socket, not a regular file";
  return {};
}

namespace {

// Columns of the 5 by 7 glyphs for ' ' to '~'; bit 0 is the top row.
constexpr uint8_t FONT[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x56, 0x20, 0x50}, {0x00, 0x08, 0x07, 0x03, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x2A, 0x1C, 0x7F, 0x1C, 0x2A}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x80, 0x70, 0x30, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x00, 0x60, 0x60, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x72, 0x49, 0x49, 0x49, 0x46}, {0x21, 0x41, 0x49, 0x4D, 0x33}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x31}, {0x41, 0x21, 0x11, 0x09, 0x07},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x46, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x00, 0x14, 0x00, 0x00},
    {0x00, 0x40, 0x34, 0x00, 0x00}, {0x00, 0x08, 0x14, 0x22, 0x41}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x59, 0x09, 0x06}, {0x3E, 0x41, 0x5D, 0x59, 0x4E},
    {0x7C, 0x12, 0x11, 0x12, 0x7C}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x41, 0x3E}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x09, 0x01},
    {0x3E, 0x41, 0x41, 0x51, 0x73}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x1C, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x26, 0x49, 0x49, 0x49, 0x32}, {0x03, 0x01, 0x7F, 0x01, 0x03}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x3F, 0x40, 0x38, 0x40, 0x3F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x59, 0x49, 0x4D, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x41},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x41, 0x7F}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x03, 0x07, 0x08, 0x00}, {0x20, 0x54, 0x54, 0x78, 0x40},
    {0x7F, 0x28, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x28}, {0x38, 0x44, 0x44, 0x28, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x00, 0x08, 0x7E, 0x09, 0x02}, {0x18, 0xA4, 0xA4, 0x9C, 0x78},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x40, 0x3D, 0x00},
    {0x7F, 0x10, 0x28, 0x44, 0x00}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x78, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0xFC, 0x18, 0x24, 0x24, 0x18},
    {0x18, 0x24, 0x24, 0x18, 0xFC}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x24},
    {0x04, 0x04, 0x3F, 0x44, 0x24}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x4C, 0x90, 0x90, 0x90, 0x7C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x77, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x02, 0x01, 0x02, 0x04, 0x02},
};

// Moves one channel from the old value towards the new one: 100 under 200 at alpha 0.25 gives 125.
// The difference is taken as an int, so it may be negative when the new value is darker, and the
// clamped alpha keeps the result within 0 to 255.
uint8_t Mix(uint8_t under, uint8_t over, double alpha) {
  return static_cast<uint8_t>(std::lround(under + (over - under) * std::clamp(alpha, 0.0, 1.0)));
}

}  // namespace

// A size below 1 becomes 1, so there is at least one pixel and height_ - 1 and width_ - 1 are
// valid last indices. The product is formed as size_t, so it does not overflow an int.
Picture::Picture(int width, int height, Rgb background)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), background) {}

Rgb Picture::At(int x, int y) const {
  // Outside the canvas a default Rgb is answered instead of reading past the array.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Picture::Blend(int x, int y, Rgb colour, double alpha) {
  // Shapes rely on this check: Line walks up to a pixel beyond the edge, and Text draws whole
  // characters that may be cut off by it.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Rgb& pixel = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  // Pixels are stored row by row from the top, and the new colour is mixed with what is already
  // there. With an alpha below 1, the order of drawing therefore shows in the result.
  pixel = {Mix(pixel.r, colour.r, alpha), Mix(pixel.g, colour.g, alpha), Mix(pixel.b, colour.b, alpha)};
}

// Turns a real interval into the whole pixels from first to last, both included, that touch it on
// an axis of limit pixels. For 2.3 to 5.1 on a limit of 5 it gives 2 to 4. On false the two
// outputs are not written, and the caller draws nothing.
bool Picture::ClipSpan(double low, double high, int limit, int* first, int* last) {
  // Compared as reals first: a point far outside, or not a number, never reaches a conversion.
  low = std::max(std::floor(low), 0.0);
  high = std::min(std::ceil(high), static_cast<double>(limit - 1));
  // Written as a negated comparison so that a NaN, which compares false with everything, also ends
  // here. An interval wholly off the canvas ends here too, since one bound has been clamped past
  // the other.
  if (!(low <= high)) return false;
  *first = static_cast<int>(low);
  *last = static_cast<int>(high);
  return true;
}

void Picture::Line(double x0, double y0, double x1, double y1, Rgb colour, double alpha, double dash) {
  // Liang-Barsky: the part of the segment within a pixel of the canvas, so a step count stays within
  // the canvas's size whatever the end points.
  const double dx = x1 - x0, dy = y1 - y0;
  double from = 0, to = 1;
  // Each pair p, q stands for one border, in the order left, right, top, bottom: a point at
  // parameter t lies inside when p * t <= q. The borders are at -1 and at width_ or height_, one
  // pixel outside the canvas.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 + 1, width_ - x0, y0 + 1, height_ - y0};
  for (int i = 0; i < 4; ++i) {
    // Infinite or NaN ends, and differences that overflow, are dropped here, before they can spoil
    // the step count.
    if (!std::isfinite(p[i]) || !std::isfinite(q[i])) return;
    // The segment runs parallel to this border, so there is no crossing to compute and the
    // division below would be by zero. It is either wholly outside, or this border does not limit
    // it.
    if (p[i] == 0) {
      if (q[i] < 0) return;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment is entering through this border, so the start moves up;
    // otherwise it is leaving and the end moves down. On a canvas 100 wide, x from -101 to 99 has
    // p = -200 and q = -100 at the left border, so from becomes 0.5 and drawing starts at x = -1.
    if (p[i] < 0)
      from = std::max(from, t);
    else
      to = std::min(to, t);
  }
  if (from > to) return;
  const double ax = x0 + dx * from, ay = y0 + dy * from;
  const double bx = x0 + dx * to, by = y0 + dy * to;
  // The longer axis sets the step count, so neighbouring steps are at most one pixel apart and the
  // line has no gaps. A line that shrinks to a point still gets one step, which keeps the division
  // by steps valid.
  const double length = std::max(std::abs(bx - ax), std::abs(by - ay));
  const int steps = std::max(1, static_cast<int>(std::ceil(length)));
  // Dashes are measured along the whole segment, so a clipped line keeps its pattern.
  const double offset = std::hypot(dx * from, dy * from), along = std::hypot(bx - ax, by - ay);
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    // One period is a dash followed by a gap of the same length. With dash 4, distances 0 to below
    // 4 are drawn and 4 to below 8 are left out. A dash of 0 or less gives a solid line.
    if (dash > 0 && std::fmod(offset + along * t, 2 * dash) >= dash) continue;
    Blend(static_cast<int>(std::lround(ax + (bx - ax) * t)),
          static_cast<int>(std::lround(ay + (by - ay) * t)), colour, alpha);
  }
}

void Picture::Arrow(double x0, double y0, double x1, double y1, Rgb colour, double alpha, double dash) {
  Line(x0, y0, x1, y1, colour, alpha, dash);
  const double length = std::hypot(x1 - x0, y1 - y0);
  // Below 4 pixels only the shaft is drawn, as a head would cover it. The negated test also stops
  // a NaN length, and a length of 0 never reaches the division.
  if (!(length >= 4) || !std::isfinite(length)) return;
  const double ux = (x1 - x0) / length, uy = (y1 - y0) / length, head = std::min(8.0, length / 2);
  for (const double side : {-1.0, 1.0}) {
    // Each barb runs from the tip back by head and sideways by half of it. For an arrow from (0,
    // 0) to (10, 0) the head is 5, and the barbs end at (5, -2.5) and (5, 2.5).
    Line(x1, y1, x1 - head * (ux - side * 0.5 * uy), y1 - head * (uy + side * 0.5 * ux), colour, alpha);
  }
}

void Picture::Disc(double cx, double cy, double radius, Rgb colour, double alpha) {
  int top = 0, bottom = 0, left = 0, right = 0;
  if (!ClipSpan(cy - radius, cy + radius, height_, &top, &bottom) ||
      !ClipSpan(cx - radius, cx + radius, width_, &left, &right))
    return;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      // The spans give only the enclosing box; this distance test cuts the circle out of it,
      // measuring from the whole pixel coordinates.
      if (std::hypot(x - cx, y - cy) <= radius) Blend(x, y, colour, alpha);
    }
  }
}

void Picture::Ring(double cx, double cy, double radius, double thickness, Rgb colour, double alpha) {
  // The thickness lies half inside and half outside the radius, so the box needs the outer edge. A
  // radius of 10 with thickness 2 colours distances from 9 to 11.
  const double outer = radius + thickness / 2;
  int top = 0, bottom = 0, left = 0, right = 0;
  if (!ClipSpan(cy - outer, cy + outer, height_, &top, &bottom) ||
      !ClipSpan(cx - outer, cx + outer, width_, &left, &right))
    return;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (std::abs(std::hypot(x - cx, y - cy) - radius) <= thickness / 2) Blend(x, y, colour, alpha);
    }
  }
}

void Picture::Fill(double x, double y, double width, double height, Rgb colour, double alpha) {
  int top = 0, bottom = 0, left = 0, right = 0;
  // The last pixel is included, hence the - 1: x = 2 with width 4 fills columns 2 to 5. Fractional
  // edges are widened to whole pixels by ClipSpan.
  if (!ClipSpan(y, y + height - 1, height_, &top, &bottom) ||
      !ClipSpan(x, x + width - 1, width_, &left, &right))
    return;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) Blend(column, row, colour, alpha);
  }
}

void Picture::Text(double x, double y, std::string_view text, Rgb colour, int scale) {
  scale = std::clamp(scale, 1, 16);
  // A character takes five columns and one blank one, so the next starts 6 * scale pixels further
  // on.
  const double advance = 6.0 * scale;
  if (!std::isfinite(x) || !std::isfinite(y) || y >= height_ || y + 8.0 * scale <= 0) return;
  // Only the characters that can reach the canvas are drawn, from the first one inside it.
  const double skipped = x < 0 ? std::floor(-x / advance) : 0;
  // The comparison is made as doubles, so that a huge skip is never converted to size_t.
  if (skipped >= static_cast<double>(text.size()) || x >= width_) return;
  const int top = static_cast<int>(std::floor(y));
  for (size_t i = static_cast<size_t>(skipped); i < text.size(); ++i) {
    const double at = x + static_cast<double>(i) * advance;
    if (at >= width_) break;
    const int left = static_cast<int>(std::floor(at));
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The font covers only 0x20 to 0x7E. Every other byte becomes '?', so the index stays within
    // the table; a UTF-8 character of several bytes shows one '?' for each byte.
    if (c < 0x20 || c > 0x7E) c = '?';
    const uint8_t* glyph = FONT[c - 0x20];
    for (int column = 0; column < 5; ++column) {
      // Eight rows are read although most glyphs fill seven: bit 7 holds the descenders of letters
      // such as g and p.
      for (int row = 0; row < 8; ++row) {
        if ((glyph[column] >> row & 1) == 0) continue;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx)
            Blend(left + column * scale + dx, top + row * scale + dy, colour);
        }
      }
    }
  }
}

#if MHOST_HAVE_PNG
// libpng reports errors by longjmp; this frame holds nothing that needs a destructor or survives it.
static bool EncodePng(png_structp png, png_infop info, FILE* file, const Picture& picture, png_byte* row) {
  // A libpng error in any call below jumps back here with a non-zero value, and the function
  // answers false. The row buffer belongs to the caller, since a jump past a vector's destructor
  // would not be allowed.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()),
               static_cast<png_uint_32>(picture.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Rgb pixel = picture.At(x, y);
      const auto at = static_cast<size_t>(x) * 3;
      row[at] = pixel.r;
      row[at + 1] = pixel.g;
      row[at + 2] = pixel.b;
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

bool Picture::WritePng(const std::string& path, std::string* error) const {
  const auto fail = [&](const std::string& why) {
    *error = "cannot write " + Printable(path) + ": " + why;
    return false;
  };
  // A picture goes to a new path or replaces a regular file; a link is followed to what it names.
  if (const std::string why = NotAPictureTarget(path); !why.empty()) return fail(why);
  std::filesystem::path target(path);
  std::error_code statusError;
  if (std::filesystem::is_symlink(target, statusError))
    target = std::filesystem::weakly_canonical(target, statusError);
  // A temporary of its own in the same folder, renamed over the path: a reader sees the old picture or
  // the new one, and two writers of one path never write into each other's file.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // A path ending in a slash, such as "out/", has no file name. When that folder does not exist,
  // the earlier check let it pass, so it is refused here before anything is created.
  if (target.filename().empty()) return fail("it names a directory");
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return fail(std::strerror(errno));
  // mkstemp keeps the file to its owner; a picture gets the modes any new file of the user gets.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    close(descriptor);
    unlink(temporary.c_str());
    return fail(std::strerror(errno));
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<size_t>(width_) * 3);
  // When either libpng structure could not be made, info is null and nothing is encoded; the
  // clean-up below accepts null pointers.
  bool written = info != nullptr && EncodePng(png, info, file, *this, row.data());
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed even after a failed encoding. Its result counts
  // because buffered data may only reach the disk now, and a full disk shows up here.
  written = std::fclose(file) == 0 && written;
  if (!written) {
    unlink(temporary.c_str());
    return fail("the picture could not be encoded");
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temporary.c_str());
    return fail(why);
  }
  return true;
}

#else
// A build without libpng keeps the same interface, and every request fails with a message the
// caller can show.
bool Picture::WritePng(const std::string& path, std::string* error) const {
  *error = "cannot write " + Printable(path) + ": " + NO_PNG_WRITER;
  return false;
}
#endif

}  // namespace mhost

#pragma once
// A small RGB canvas for pictures of the stand-in's view, written as PNG.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mhost/app/images.h"

namespace mhost {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

class Picture {
 public:
  Picture(int width, int height, Rgb background);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb At(int x, int y) const;

  // Mixes the colour into the pixel; alpha 1 replaces it. Points outside are ignored.
  void Blend(int x, int y, Rgb colour, double alpha = 1.0);
  // Shapes take any coordinates, far outside or not finite: only what meets the canvas is drawn.
  // A dash above 0 draws the line in dashes and gaps of that many pixels.
  void Line(double x0, double y0, double x1, double y1, Rgb colour, double alpha = 1.0, double dash = 0);
  // A line with a head at its end.
  void Arrow(double x0, double y0, double x1, double y1, Rgb colour, double alpha = 1.0, double dash = 0);
  void Disc(double cx, double cy, double radius, Rgb colour, double alpha = 1.0);
  void Ring(double cx, double cy, double radius, double thickness, Rgb colour, double alpha = 1.0);
  void Fill(double x, double y, double width, double height, Rgb colour, double alpha = 1.0);
  // Printable ASCII in a 5 by 7 font with its top left corner at (x, y), scaled by an integer factor
  // (1 to 16); other bytes print as '?'.
  void Text(double x, double y, std::string_view text, Rgb colour, int scale = 1);
  static double TextWidth(std::string_view text, int scale = 1) {
    return static_cast<double>(text.size()) * 6 * scale;
  }
  static constexpr double TEXT_HEIGHT = 8;

  // Writes the picture to a temporary of its own renamed into place: no half-written file remains,
  // and two writers of one path leave one whole picture. Only a new path or a regular file (also
  // through a link) is written; anything else at the path is refused and stays. Fails, saying so, in a build
  // without a PNG writer (WRITES_PNG).
  bool WritePng(const std::string& path, std::string* error) const;

 private:
  // The pixels from low to high (reals) that lie within 0 to limit - 1; false when none do.
  static bool ClipSpan(double low, double high, int limit, int* first, int* last);

  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

// Why a picture cannot go to the path as it stands: it names a directory, or something other than a
// regular file (a device, a pipe, a socket; links are followed). Empty when a picture may go there.
std::string NotAPictureTarget(const std::string& path);

}  // namespace mhost

#pragma once
// A small RGB canvas for pictures of the stand-in's view, written as PNG.
#include <cstdint>
#include <string>
#include <vector>

#include "mhost/images.h"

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
  void Line(double x0, double y0, double x1, double y1, Rgb colour, double alpha = 1.0);
  void Disc(double cx, double cy, double radius, Rgb colour, double alpha = 1.0);
  void Ring(double cx, double cy, double radius, double thickness, Rgb colour, double alpha = 1.0);
  // Printable ASCII in a 5 by 7 font, scaled by an integer factor; other bytes print as '?'.
  void Text(int x, int y, const std::string& text, Rgb colour, int scale = 1);
  static int TextWidth(const std::string& text, int scale = 1) {
    return static_cast<int>(text.size()) * 6 * scale;
  }

  // Writes the picture through a temporary file renamed into place, so no half-written file remains.
  // Fails, saying so, in a build without a PNG writer (WRITES_PNG).
  bool WritePng(const std::string& path, std::string* error) const;

 private:
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

}  // namespace mhost

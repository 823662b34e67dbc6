// make_icon: draws the Tarrow Move Tool's icon, a four-way arrow on a transparent ground, into a
// 32 by 32 RGBA TIFF file. Run at build time: make_icon <output.tif>
#include <tiffio.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int SIZE = 32;

// Inside the arrow: a cross of two shafts with a triangular head at each of the four ends.
bool Inside(int x, int y) {
  const int dx = 2 * x + 1 - SIZE;  // doubled offsets from the centre, so the centre lies between pixels
  const int dy = 2 * y + 1 - SIZE;
  auto arm = [](int along, int across) {
    const int a = along < 0 ? -along : along;
    const int c = across < 0 ? -across : across;
    if (a <= 18 && c <= 3) return true;       // shaft
    return a > 18 && a <= 30 && c <= 30 - a;  // head, narrowing to the tip
  };
  return arm(dx, dy) || arm(dy, dx);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon <output.tif>\n");
    return 2;
  }
  std::vector<std::array<uint8_t, 4>> pixels(SIZE * SIZE, {0, 0, 0, 0});
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      bool edge = false;
      for (int ny = y - 1; ny <= y + 1; ++ny) {
        for (int nx = x - 1; nx <= x + 1; ++nx) {
          if (nx >= 0 && ny >= 0 && nx < SIZE && ny < SIZE && Inside(nx, ny)) edge = true;
        }
      }
      auto& pixel = pixels[static_cast<size_t>(y * SIZE + x)];
      if (Inside(x, y)) {
        pixel = {236, 128, 32, 255};
      } else if (edge) {
        pixel = {48, 40, 36, 255};  // a dark rim keeps the arrow readable on light and dark menus
      }
    }
  }

  TIFF* tiff = TIFFOpen(argv[1], "w");
  if (tiff == nullptr) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(SIZE));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(SIZE));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(SIZE));
  bool written = true;
  for (int y = 0; y < SIZE && written; ++y) {
    written = TIFFWriteScanline(tiff, pixels[static_cast<size_t>(y * SIZE)].data(), static_cast<uint32_t>(y),
                                0) == 1;
  }
  TIFFClose(tiff);
  if (!written) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}

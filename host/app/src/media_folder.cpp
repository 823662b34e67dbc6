/*
 * Creates a temporary folder of generated sample pictures on first request and deletes it with the
 * MediaFolder object. Root does the work once and remembers the outcome, failure included; Path
 * only puts the root in front of a relative name. The pictures are computed pixel by pixel, so no
 * image files have to be supplied.
 */
#include "mhost/app/media_folder.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "mhost/app/icons.h"

namespace mhost {

namespace {

// Packs red lowest and alpha highest, the order WriteTiff relies on; values above 255 would spill
// into the next channel.
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

Bitmap Blank(int32_t width, int32_t height, uint32_t pixel) {
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bitsPerPixel = 32;
  bitmap.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), pixel);
  return bitmap;
}

// There is no bounds check: callers keep x and y inside the bitmap.
void SetPixel(Bitmap& bitmap, int32_t x, int32_t y, uint32_t pixel) {
  bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)] = pixel;
}

// Together with the process id this keeps the folders of several objects in one process apart.
std::atomic<int> g_folders{0};

}  // namespace

// Position and colour tell the frames apart: for k = 2 the background red is 80 and the light bar
// fills columns 24 to 29. k has to keep the bar inside the width.
Bitmap MovieFrame(int32_t k) {
  Bitmap frame = Blank(MOVIE_WIDTH, MOVIE_HEIGHT, Rgba(static_cast<uint32_t>(40 * k), 30, 60));
  const int32_t left = 4 + 10 * k;
  for (int32_t y = 4; y < MOVIE_HEIGHT - 4; ++y) {
    for (int32_t x = left; x < left + 6; ++x) SetPixel(frame, x, y, Rgba(250, 250, 250));
  }
  return frame;
}

Bitmap StillImage() {
  Bitmap still = Blank(STILL_WIDTH, STILL_HEIGHT, 0);
  for (int32_t y = 0; y < STILL_HEIGHT; ++y) {
    for (int32_t x = 0; x < STILL_WIDTH; ++x)
      SetPixel(still, x, y, Rgba(static_cast<uint32_t>(12 * x), static_cast<uint32_t>(25 * y), 128));
  }
  return still;
}

Bitmap IconSheet() {
  constexpr int32_t size = HOST_ICON_PIXELS;
  Bitmap sheet = Blank(size * HOST_ICON_COUNT, size, 0);
  // One colour per icon, so HOST_ICON_COUNT may not exceed four.
  const uint32_t colours[] = {Rgba(220, 60, 40), Rgba(40, 160, 80), Rgba(40, 90, 220), Rgba(230, 180, 30)};
  for (int32_t icon = 0; icon < HOST_ICON_COUNT; ++icon) {
    for (int32_t y = 0; y < size; ++y) {
      for (int32_t x = 0; x < size; ++x) {
        const double dx = x - (size - 1) / 2.0, dy = y - (size - 1) / 2.0;
        bool inside = false;
        switch (icon) {
          case 0:  // a disc
            inside = dx * dx + dy * dy <= 13.0 * 13.0;
            break;
          case 1:  // a square
            inside = dx > -11 && dx < 11 && dy > -11 && dy < 11;
            break;
          case 2:  // a triangle, point up
            // Half the width grows by half a pixel a row, from 0 at y = 4 to 11.5 at y = 27.
            inside = y >= 4 && y <= 27 && (dx < 0 ? -dx : dx) <= (y - 4) / 2.0;
            break;
          default:  // a cross
            inside = (dx > -3 && dx < 3) || (dy > -3 && dy < 3);
            break;
        }
        if (inside) SetPixel(sheet, icon * size + x, y, colours[icon]);
      }
    }
  }
  return sheet;
}

MediaFolder::~MediaFolder() {
  if (root_.empty()) return;
  // The error_code form reports a failure without throwing out of the destructor.
  std::error_code error;
  std::filesystem::remove_all(root_, error);
}

const std::string& MediaFolder::Root() {
  if (tried_) return root_;
  tried_ = true;
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return root_;
  const fs::path root =
      base / ("mhost-media-" + std::to_string(getpid()) + "-" + std::to_string(++g_folders));
  // create_directories returns false for a folder that already exists, so a leftover of the same
  // name would count as failure.
  fs::remove_all(root, error);
  bool made = fs::create_directories(root / "media", error) &&
              fs::create_directories(root / "saved", error) &&
              fs::create_directories(root / "projects" / "scenes", error);
  // A build without libtiff could neither write the images nor read them: its folder has none.
  if (READS_TIFF) {
    std::vector<Bitmap> frames;
    frames.reserve(MOVIE_FRAMES);
    for (int32_t k = 0; k < MOVIE_FRAMES; ++k) frames.push_back(MovieFrame(k));
    made = made && WriteTiff((root / "media" / "movie.tif").string(), frames,
                             MOVIE_FPS_PREFIX + std::to_string(MOVIE_FPS));
    made = made && WriteTiff((root / "media" / "untimed.tif").string(), frames, "");
    made = made && WriteTiff((root / "media" / "still.tif").string(), {StillImage()}, "");
    made = made && WriteTiff((root / "media" / "icons.tif").string(), {IconSheet()}, "");
  }
  std::ofstream((root / "projects" / "scenes" / "notes.txt").string()) << "scene notes\n";
  if (!made) {
    fs::remove_all(root, error);
    return root_;
  }
  // Set only after the directories and images succeeded; until then Path answers with an empty
  // string.
  root_ = root.string();
  return root_;
}

std::string MediaFolder::Path(const std::string& relative) {
  const std::string& root = Root();
  return root.empty() ? std::string() : root + "/" + relative;
}

}  // namespace mhost

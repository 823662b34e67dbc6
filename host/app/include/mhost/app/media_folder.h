#pragma once
// A real directory tree in a temporary folder, made on first use and removed with the host application:
//   media/movie.tif       a movie: MOVIE_FRAMES frames at MOVIE_FPS frames per second
//   media/untimed.tif     the same frames with no frame rate recorded
//   media/still.tif       a still image
//   media/icons.tif       the host's icon sheet
//   saved/                empty, where savers write
//   projects/scenes/      holding one file, notes.txt
// Every image is of the host's own drawing; the drawings are here so that a reader can be checked
// against them.
#include <cstdint>
#include <string>

#include "mhost/app/images.h"

namespace mhost {

inline constexpr int32_t MOVIE_FRAMES = 4, MOVIE_FPS = 12, MOVIE_WIDTH = 48, MOVIE_HEIGHT = 32;
inline constexpr int32_t STILL_WIDTH = 20, STILL_HEIGHT = 10;
// The text a movie file carries its frame rate in.
inline constexpr const char* MOVIE_FPS_PREFIX = "frames per second: ";

// Frame k of the movie: a bar at a place of its own on a background whose red is 40 * k.
Bitmap MovieFrame(int32_t k);
Bitmap StillImage();
// HOST_ICON_COUNT icons side by side, each a shape of its own on a transparent ground.
Bitmap IconSheet();

class MediaFolder {
 public:
  MediaFolder() = default;
  ~MediaFolder();
  MediaFolder(const MediaFolder&) = delete;
  MediaFolder& operator=(const MediaFolder&) = delete;

  // The folder, made with its files on first use; empty when it cannot be made.
  const std::string& Root();
  // A path inside the folder; empty when there is none.
  std::string Path(const std::string& relative);

 private:
  std::string root_;
  bool tried_ = false;
};

}  // namespace mhost

#pragma once
// The picture of a story: the scene fitted to the canvas, each drag's mouse path and each object's move
// from its start to its end, the reverted drag marked, the snap targets ringed, labels that never cover
// one another or a dot, and a legend. Every point is in the view's screen pixels.
#include <optional>
#include <string>
#include <vector>

#include "mhost/app/scene.h"
#include "mhost/program/picture.h"

namespace mhost {

struct ViewDrawing {
  struct Dot {
    std::string name;
    Vec3 at;
    bool selected = false;
  };
  struct Move {
    Vec3 from, to;  // a reverted drag's move ends where the objects were when Escape was pressed
  };
  struct Drag {
    std::vector<Vec3> path;  // the press point, then each mouse position
    std::vector<Move> moves;
    bool reverted = false;
    std::optional<Vec3> snapped;  // the target its objects landed on
  };
  double width = 640, height = 480;  // the view's size, which is the canvas's
  std::vector<Dot> objects;          // where they are at the end
  std::vector<Drag> drags;
  std::optional<Vec3> hover;
  std::optional<Dot> hoverTarget;  // the snap target shown while hovering
};

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool Overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

struct ViewPicture {
  Picture picture;
  std::vector<Box> labels;  // where each drawn label went, on the canvas
  std::vector<Box> dots;    // the marks labels must keep clear of
  std::optional<Box> legend;
  int labelsLeftOut = 0;  // labels that found no free place
};

ViewPicture DrawView(const ViewDrawing& drawing);

}  // namespace mhost

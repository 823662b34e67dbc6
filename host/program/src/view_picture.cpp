/*
 * Draws a view's objects, mouse drags, object moves, snaps and hover into a picture with labels
 * and a legend, and returns it with the boxes of what was placed. DrawView lays out the legend
 * first, since its height limits the room FitToCanvas may use, and the resulting Fit then carries
 * view points to the canvas. The drawing functions paint their marks and report them to the shared
 * Labeller, which has to know them all before PlaceLabels looks for free places. The legend's box
 * is kept clear of labels from the start, but its contents are painted last.
 */
#include "mhost/program/view_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mhost/core/printable.h"

namespace mhost {

namespace {

constexpr Rgb BACKGROUND{250, 250, 246}, GRID{228, 228, 224}, FRAME{190, 190, 186}, SELECTED{40, 90, 220},
    OTHER{60, 60, 60}, START{120, 150, 220}, SNAPPED{220, 40, 40}, HOVERED{20, 150, 70},
    REVERTED{140, 140, 140}, INK{50, 50, 50};
constexpr Rgb DRAG_COLOURS[] = {{230, 140, 40}, {150, 80, 200}, {30, 150, 150}, {200, 60, 120}};
constexpr double MARGIN = 14, DOT_RADIUS = 6, RING_RADIUS = 13, LINE_GAP = 12, DASH = 4;
// Points further out than this many view sizes are left to clipping rather than shrink the rest.
constexpr double REACH = 10;
constexpr size_t LABEL_BYTES = 24;

// Wraps round after four, so the fifth drag (index 4) has the first one's colour again. A drag's
// path, label and legend row all ask with the same index and therefore match.
Rgb DragColour(size_t index) {
  return DRAG_COLOURS[index % std::size(DRAG_COLOURS)];
}

// z is not looked at, as the drawing is flat.
bool Finite(const Vec3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// The view's screen mapped onto the canvas: one scale, then an offset.
struct Fit {
  // The defaults change nothing, and DrawGrid compares against them to tell whether the view was
  // moved or shrunk. With scale 0.5 and dx 20, x = 100 lands on 70.
  double scale = 1, dx = 0, dy = 0;
  Vec3 operator()(const Vec3& p) const { return {dx + p.x * scale, dy + p.y * scale, 0}; }
};

// The scene as the view shows it when it fits there beside the legend; otherwise shrunk and centred
// until all of it does. Never enlarged: distances on the canvas stay those the user dragged.
Fit FitToCanvas(const ViewDrawing& drawing, double reserved) {
  // The bounds start inside out, so the first point taken sets all four, and with no point taken
  // left stays greater than right.
  constexpr double FARTHEST = std::numeric_limits<double>::infinity();
  double left = FARTHEST, top = FARTHEST, right = -FARTHEST, bottom = -FARTHEST;
  const auto take = [&](const Vec3& p) {
    // Distances are measured from the view's centre: in a view 800 wide, a point more than 8000 to
    // either side of x = 400 has no say in the scale.
    if (!Finite(p) || std::abs(p.x - drawing.width / 2) > REACH * drawing.width ||
        std::abs(p.y - drawing.height / 2) > REACH * drawing.height)
      return;
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  };
  for (const auto& dot : drawing.objects) take(dot.at);
  for (const auto& drag : drawing.drags) {
    for (const Vec3& p : drag.path) take(p);
    for (const auto& move : drag.moves) {
      take(move.from);
      take(move.to);
    }
  }
  if (drawing.hover) take(*drawing.hover);
  Fit fit;
  // No usable point was taken, so the view is shown as it is.
  if (!(left <= right)) return fit;
  // Room for a label beside the outermost marks.
  const double pad = MARGIN + 2 * DOT_RADIUS;
  // At least one pixel, so the scale stays positive on a canvas smaller than its margins.
  const double width = std::max(drawing.width - 2 * pad, 1.0);
  const double height = std::max(drawing.height - 2 * pad - reserved, 1.0);
  // The scene already lies within the margins and above the legend, so the unchanged Fit is kept.
  if (left >= pad && right <= drawing.width - pad && top >= pad && bottom <= drawing.height - pad - reserved)
    return fit;
  // The 1e-9 avoids dividing by zero when all points share an x or a y; the cap of 1.0 then
  // decides. For example, a view 800 wide has a pad of 26 and 748 pixels of room, so a scene from
  // -100 to 1396 gets a scale of 0.5 if the height allows it.
  fit.scale = std::min({1.0, width / std::max(right - left, 1e-9), height / std::max(bottom - top, 1e-9)});
  // Centres the scene in the room left and takes its own offset away. In the example dx is 26 + 0
  // + 50 = 76, which puts -100 on 26 and 1396 on 774, both 26 pixels from an edge.
  fit.dx = pad + (width - (right - left) * fit.scale) / 2 - left * fit.scale;
  fit.dy = pad + (height - (bottom - top) * fit.scale) / 2 - top * fit.scale;
  return fit;
}

// Places labels where they cover no placed label and no mark: beside the anchor first, then in rings
// further out with a thin leader line back to it. Marks and labels are kept by the cells of a coarse
// grid they cover, so a place is checked against its neighbours only, however large the scene.
class Labeller {
 public:
  // The grid counts from zero, so the canvas must start at the origin. The extra column and row
  // hold the far edge itself: at a width of 800, x = 800 falls in column 25, the 26th.
  Labeller(ViewPicture& out, const Box& canvas)
      : out_(out),
        canvas_(canvas),
        columns_(static_cast<int>(std::ceil(canvas.right / CELL)) + 1),
        rows_(static_cast<int>(std::ceil(canvas.bottom / CELL)) + 1),
        cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_)) {}

  // Paints nothing: the caller draws the mark, and this records its square for the result and
  // keeps labels off it. A mark made after a label was placed can no longer move that label.
  void Mark(const Vec3& at, double radius) {
    if (!Finite(at)) return;
    out_.dots.push_back({at.x - radius, at.y - radius, at.x + radius, at.y + radius});
    Insert(out_.dots.back(), false);
  }
  void Legend(const Box& box) {
    out_.legend = box;
    Insert(box, false);
  }

  // Anchors off the canvas or not finite get no label and are not counted as left out, though they
  // use up an attempt.
  void Label(const Vec3& anchor, double clearance, const std::string& text, Rgb colour) {
    // A canvas holds a few hundred readable labels; past that, searching places only costs time.
    if (++attempts_ > MAX_LABELS) {
      ++out_.labelsLeftOut;
      return;
    }
    if (!Finite(anchor) || anchor.x < canvas_.left || anchor.x > canvas_.right || anchor.y < canvas_.top ||
        anchor.y > canvas_.bottom)
      return;
    const double w = Picture::TextWidth(text) - 1, h = Picture::TEXT_HEIGHT - 1;
    // Near the anchor, a place over no drawn line first; then any free place, further out if need be.
    for (int ring = 0; ring < 10; ++ring) {
      // Both passes run before the next ring, so a near place across a line is taken before a
      // clean one further out.
      for (const bool clean : {true, false}) {
        if (Place(anchor, clearance, text, colour, w, h, ring, clean)) return;
      }
    }
    ++out_.labelsLeftOut;
  }

 private:
  // Tries eight places at this ring's distance and takes the first that will do, painting the text
  // and recording its box. When it returns false, nothing has been painted or recorded.
  bool Place(const Vec3& anchor, double clearance, const std::string& text, Rgb colour, double w, double h,
             int ring, bool clean) {
    {
      // The diagonal offset is shortened to 0.7, about the cosine of 45 degrees, so corner places
      // are about as far off as straight ones. For a clearance of 6, ring 0 gives d = 9 and e =
      // 6.3, and ring 2 gives 29 and 20.3.
      const double d = clearance + 3 + ring * 10, e = d * 0.7;
      // The order is the preference: right, left, above, below, then the four diagonals.
      const std::pair<double, double> corners[] = {
          {anchor.x + d, anchor.y - h / 2},     {anchor.x - d - w, anchor.y - h / 2},
          {anchor.x - w / 2, anchor.y - d - h}, {anchor.x - w / 2, anchor.y + d},
          {anchor.x + e, anchor.y - e - h},     {anchor.x + e, anchor.y + e},
          {anchor.x - e - w, anchor.y - e - h}, {anchor.x - e - w, anchor.y + e}};
      for (const auto& [x, y] : corners) {
        // Rounded down to whole pixels; adding back the one taken off in Label makes the box the
        // text's full width and height.
        const Box box{std::floor(x), std::floor(y), std::floor(x) + w + 1, std::floor(y) + h + 1};
        // Free has to come first: it refuses boxes that leave the canvas, so Blank reads pixels
        // inside the picture only.
        if (!Free(box) || (clean && !Blank(box))) continue;
        if (ring > 0) {
          // The point of the label's box nearest to the anchor, where the leader line ends.
          const double cx = std::clamp(anchor.x, box.left, box.right),
                       cy = std::clamp(anchor.y, box.top, box.bottom);
          // The leader starts at the clearance, not at the anchor, so it does not cross the mark:
          // with a clearance of 6 and a box 19 pixels to the right, it runs from 6 to 19. The test
          // below also keeps a length of zero from being divided by.
          const double length = std::hypot(cx - anchor.x, cy - anchor.y);
          if (length > clearance)
            out_.picture.Line(anchor.x + (cx - anchor.x) * clearance / length,
                              anchor.y + (cy - anchor.y) * clearance / length, cx, cy, colour, 0.4);
        }
        out_.picture.Text(box.left, box.top, text, colour);
        out_.labels.push_back(box);
        Insert(box, true);
        return true;
      }
    }
    return false;
  }

  // Whether the box shows only the background and the view's grid and frame.
  bool Blank(const Box& box) const {
    for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y) {
      for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
        // Looks at what has been painted so far, which is how mouse paths, arrows and leader lines
        // are noticed; none of them is entered in the grid.
        const Rgb pixel = out_.picture.At(x, y);
        bool plain = false;
        for (const Rgb& ground : {BACKGROUND, GRID, FRAME})
          plain = plain || (pixel.r == ground.r && pixel.g == ground.g && pixel.b == ground.b);
        if (!plain) return false;
      }
    }
    return true;
  }

  // The cells from low to high (reals) along one axis, clamped to the grid.
  static std::pair<int, int> Span(double low, double high, int count) {
    // Clamped while still a double, because converting a real outside int's range is undefined. A
    // span from -5 to 40 covers cells 0 to 1.
    const double last = count - 1;
    return {static_cast<int>(std::clamp(std::floor(low / CELL), 0.0, last)),
            static_cast<int>(std::clamp(std::floor(high / CELL), 0.0, last))};
  }

  void Insert(const Box& box, bool label) {
    // A box wholly off the canvas would otherwise be clamped into the edge cells and block places
    // there. Written as a negated test, it also drops boxes with NaN in them.
    if (!(box.right >= canvas_.left && box.left <= canvas_.right && box.bottom >= canvas_.top &&
          box.top <= canvas_.bottom))
      return;
    // Kept once here, while every cell the box touches gets its index; indices stay valid when
    // this vector grows, as pointers would not.
    entries_.push_back({box, label});
    const auto [left, right] = Span(box.left, box.right, columns_);
    const auto [top, bottom] = Span(box.top, box.bottom, rows_);
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column)
        cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)]
            .push_back(entries_.size() - 1);
    }
  }

  bool Free(const Box& box) const {
    if (box.left < canvas_.left || box.top < canvas_.top || box.right > canvas_.right ||
        box.bottom > canvas_.bottom)
      return false;
    // Air between labels of a character's width beside and a pixel above and below; a pixel to marks.
    const Box apart{box.left - 5, box.top - 1, box.right + 5, box.bottom + 1};
    const Box padded{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
    // The cells are taken from the wider box, which contains the other, so one search serves both
    // margins and finds neighbours just across a cell's border.
    const auto [left, right] = Span(apart.left, apart.right, columns_);
    const auto [top, bottom] = Span(apart.top, apart.bottom, rows_);
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        for (const size_t index :
             cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)]) {
          const Entry& entry = entries_[index];
          if ((entry.label ? apart : padded).Overlaps(entry.box)) return false;
        }
      }
    }
    return true;
  }

  static constexpr double CELL = 32;
  static constexpr int MAX_LABELS = 400;
  // The flag tells Free which margin to keep: the wide one to labels, the narrow one to marks and
  // the legend.
  struct Entry {
    Box box;
    bool label;
  };

  // Text, leader lines and boxes go straight into the caller's result, which must outlive the
  // labeller.
  ViewPicture& out_;
  Box canvas_;
  int columns_, rows_;
  // Row by row, each cell a list of indices into entries_: with 26 columns, row 2 and column 3 is
  // cell 55.
  std::vector<std::vector<size_t>> cells_;
  std::vector<Entry> entries_;
  int attempts_ = 0;
};

enum class SYMBOL { DOT, FAINT_DOT, ARROW, LINE, DASHED, RING, HOVER };

struct LegendEntry {
  SYMBOL symbol;
  Rgb colour;
  std::string text;
};

// x is the symbol's left edge and y its middle. Symbols stay within about 16 pixels of width,
// which leaves a gap before the text that DrawLegend starts at 21.
void DrawSymbol(Picture& picture, SYMBOL symbol, double x, double y, Rgb colour) {
  switch (symbol) {
    case SYMBOL::DOT:
      picture.Disc(x + 8, y, 4, colour);
      break;
    case SYMBOL::FAINT_DOT:
      picture.Disc(x + 8, y, 4, colour, 0.3);
      break;
    case SYMBOL::ARROW:
      picture.Arrow(x, y, x + 16, y, colour);
      break;
    case SYMBOL::LINE:
      picture.Line(x, y, x + 16, y, colour);
      break;
    case SYMBOL::DASHED:
      picture.Line(x, y, x + 16, y, colour, 1.0, 3);
      break;
    case SYMBOL::RING:
      picture.Ring(x + 8, y, 5, 2, colour);
      break;
    case SYMBOL::HOVER:
      picture.Line(x + 4, y, x + 12, y, colour);
      picture.Line(x + 8, y - 4, x + 8, y + 4, colour);
      break;
  }
}

// Rows appear only for what the drawing holds, so the number of entries, and with it the legend's
// height, changes from scene to scene.
std::vector<LegendEntry> Legend(const ViewDrawing& drawing) {
  std::vector<LegendEntry> legend;
  const auto has = [&](auto predicate) {
    return std::any_of(drawing.objects.begin(), drawing.objects.end(), predicate);
  };
  if (has([](const ViewDrawing::Dot& dot) { return dot.selected; }))
    legend.push_back({SYMBOL::DOT, SELECTED, "selected object"});
  if (has([](const ViewDrawing::Dot& dot) { return !dot.selected; }))
    legend.push_back({SYMBOL::DOT, OTHER, "other object or target"});
  bool moved = false, reverted = false, snapped = false;
  for (size_t i = 0; i < drawing.drags.size(); ++i) {
    const auto& drag = drawing.drags[i];
    // Reverted drags do not count here, because DrawDrag gives their moves neither the faint start
    // disc nor the coloured arrow that these rows explain.
    moved = moved || (!drag.reverted && !drag.moves.empty());
    reverted = reverted || drag.reverted;
    snapped = snapped || drag.snapped.has_value();
    legend.push_back(
        {drag.reverted ? SYMBOL::DASHED : SYMBOL::LINE, DragColour(i),
         "mouse path of drag " + std::to_string(i + 1) + (drag.reverted ? ", Escape: reverted" : "")});
  }
  if (moved) {
    legend.push_back({SYMBOL::FAINT_DOT, START, "where a moved object started"});
    legend.push_back({SYMBOL::ARROW, SELECTED, "an object's move, start to end"});
  }
  if (reverted) legend.push_back({SYMBOL::DASHED, REVERTED, "a move undone by Escape"});
  if (snapped) legend.push_back({SYMBOL::RING, SNAPPED, "the target a drag snapped to"});
  if (drawing.hover) legend.push_back({SYMBOL::HOVER, HOVERED, "hover point"});
  if (drawing.hoverTarget) legend.push_back({SYMBOL::RING, HOVERED, "snap target shown while hovering"});
  return legend;
}

// The legend in as many columns as the canvas's width takes, along its bottom edge.
struct LegendLayout {
  std::vector<LegendEntry> entries;
  double entryWidth = 0;
  size_t rows = 0;
  double height = 0;
  Box box;
  bool shown = false;  // a canvas too small for the legend and a drawing beside it gets the drawing alone

  // For example, with 7 entries 250 wide on a canvas 800 wide, 786 / 250 gives 3 columns and 3
  // rows, and the height is 3 * 12 + 8 = 44. That legend is 756 wide, so it is shown if the canvas
  // is at least 164 high.
  LegendLayout(const ViewDrawing& drawing, int canvasWidth, int canvasHeight) : entries(Legend(drawing)) {
    for (const auto& entry : entries) entryWidth = std::max(entryWidth, Picture::TextWidth(entry.text) + 34);
    const size_t columns =
        std::clamp<size_t>(static_cast<size_t>((canvasWidth - MARGIN) / std::max(entryWidth, 1.0)), 1, 3);
    rows = (entries.size() + columns - 1) / columns;
    const double legendWidth = static_cast<double>(columns) * entryWidth + 6;
    height = static_cast<double>(rows) * LINE_GAP + 8;
    shown = canvasHeight >= height + 120 && canvasWidth >= legendWidth + MARGIN;
    box = {MARGIN / 2, canvasHeight - height - MARGIN / 2, MARGIN / 2 + legendWidth,
           canvasHeight - MARGIN / 2.0};
  }
  // Zero for a legend that is not shown, so the scene may use the whole height.
  double Reserved() const { return shown ? height : 0; }
};

// The view itself: its grid and, when the scene reaches beyond it, its frame.
void DrawGrid(Picture& picture, const ViewDrawing& drawing, const Fit& fit) {
  const Vec3 corner = fit({0, 0, 0}), far = fit({drawing.width, drawing.height, 0});
  for (double x = 0; x <= drawing.width; x += 40)
    picture.Line(fit({x, 0, 0}).x, corner.y, fit({x, 0, 0}).x, far.y, GRID);
  for (double y = 0; y <= drawing.height; y += 40)
    picture.Line(corner.x, fit({0, y, 0}).y, far.x, fit({0, y, 0}).y, GRID);
  if (fit.scale != 1 || fit.dx != 0 || fit.dy != 0) {
    picture.Line(corner.x, corner.y, far.x, corner.y, FRAME);
    picture.Line(far.x, corner.y, far.x, far.y, FRAME);
    picture.Line(far.x, far.y, corner.x, far.y, FRAME);
    picture.Line(corner.x, far.y, corner.x, corner.y, FRAME);
  }
}

// Mouse paths two pixels wide, object moves one: where an object went with the mouse both show.
void DrawMousePath(Picture& picture, const ViewDrawing::Drag& drag, const Fit& fit, Rgb colour) {
  const double dash = drag.reverted ? DASH : 0;
  // Starts at the second point, so a path of one point draws no line; DrawDrag still marks its
  // start for the label.
  for (size_t k = 1; k < drag.path.size(); ++k) {
    const Vec3 a = fit(drag.path[k - 1]), b = fit(drag.path[k]);
    // The second line is shifted across the segment's main direction, down for a flat one and
    // sideways for a steep one. Shifted along it, the two would lie on each other and look one
    // pixel wide.
    const bool flat = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    for (const double side : {0.0, 1.0}) {
      const double sx = flat ? 0 : side, sy = flat ? side : 0;
      // Only the last segment gets an arrowhead, to show where the mouse ended.
      if (k + 1 == drag.path.size())
        picture.Arrow(a.x + sx, a.y + sy, b.x + sx, b.y + sy, colour, 1.0, dash);
      else
        picture.Line(a.x + sx, a.y + sy, b.x + sx, b.y + sy, colour, 1.0, dash);
    }
  }
}

void DrawDrag(Picture& picture, Labeller& labels, const ViewDrawing::Drag& drag, const Fit& fit, Rgb colour) {
  DrawMousePath(picture, drag, fit, colour);
  for (const auto& move : drag.moves) {
    const Vec3 a = fit(move.from), b = fit(move.to);
    // A move that stood gets a faint disc where the object began, and labels keep off it; a
    // reverted one is just a grey dashed arrow.
    if (!drag.reverted) {
      picture.Disc(a.x, a.y, DOT_RADIUS, START, 0.3);
      labels.Mark(a, DOT_RADIUS);
    }
    picture.Arrow(a.x, a.y, b.x, b.y, drag.reverted ? REVERTED : SELECTED, drag.reverted ? 0.8 : 0.6,
                  drag.reverted ? DASH : 0);
  }
  if (drag.snapped) {
    const Vec3 at = fit(*drag.snapped);
    picture.Ring(at.x, at.y, RING_RADIUS, 2.5, SNAPPED);
    // A little more than the ring's radius, so labels also clear the thickness of its stroke.
    labels.Mark(at, RING_RADIUS + 2);
  }
  // The same radius of 2 is the clearance PlaceLabels gives this drag's label, which is anchored
  // at this point.
  if (!drag.path.empty()) labels.Mark(fit(drag.path[0]), 2);
}

// The hover's snap target and point, then the objects where they are at the end.
void DrawHoverAndObjects(Picture& picture, Labeller& labels, const ViewDrawing& drawing, const Fit& fit) {
  if (drawing.hoverTarget) {
    const Vec3 at = fit(drawing.hoverTarget->at);
    // Smaller than the ring of a snapped drag, 9 against 13, so both can be seen around one
    // target.
    picture.Ring(at.x, at.y, RING_RADIUS - 4, 2, HOVERED);
    labels.Mark(at, RING_RADIUS - 2);
  }
  if (drawing.hover) {
    const Vec3 at = fit(*drawing.hover);
    picture.Line(at.x - 5, at.y, at.x + 5, at.y, HOVERED);
    picture.Line(at.x, at.y - 5, at.x, at.y + 5, HOVERED);
    labels.Mark(at, 5);
  }
  // Painted after the paths, arrows and rings, so the objects' discs lie on top of them.
  for (const auto& dot : drawing.objects) {
    const Vec3 at = fit(dot.at);
    picture.Disc(at.x, at.y, dot.selected ? DOT_RADIUS : DOT_RADIUS - 1, dot.selected ? SELECTED : OTHER);
    labels.Mark(at, DOT_RADIUS);
  }
}

// Labels last, once every mark they must keep clear of is known: objects, then drags, then the hover.
void PlaceLabels(Labeller& labels, const ViewDrawing& drawing, const Fit& fit) {
  // Selected objects go first, so they get the nearest places and are served before the limit on
  // labels is reached.
  for (const bool selected : {true, false}) {
    for (const auto& dot : drawing.objects) {
      if (dot.selected == selected)
        labels.Label(fit(dot.at), DOT_RADIUS, Printable(dot.name, LABEL_BYTES), selected ? SELECTED : OTHER);
    }
  }
  for (size_t i = 0; i < drawing.drags.size(); ++i) {
    // Without a path there is no start to anchor the label at, and path[0] would read past the end
    // of an empty vector.
    if (drawing.drags[i].path.empty()) continue;
    labels.Label(fit(drawing.drags[i].path[0]), 2,
                 "drag " + std::to_string(i + 1) + (drawing.drags[i].reverted ? " (Escape: reverted)" : ""),
                 DragColour(i));
  }
  if (drawing.hover) labels.Label(fit(*drawing.hover), 5, "hover", HOVERED);
}

void DrawLegend(Picture& picture, const LegendLayout& legend) {
  const Box& box = legend.box;
  // Not quite opaque, so lines that run beneath the legend still show faintly.
  picture.Fill(box.left, box.top, box.right - box.left, box.bottom - box.top, {255, 255, 255}, 0.85);
  for (size_t i = 0; i < legend.entries.size(); ++i) {
    // With 7 entries in 3 rows, entry 4 lands in column 1, row 1. An empty legend has zero rows,
    // but then the loop does not run and nothing is divided by it.
    const size_t column = i / legend.rows;  // the entries fill a column before the next
    const double x = box.left + 5 + static_cast<double>(column) * legend.entryWidth;
    const double y = box.top + 4 + static_cast<double>(i % legend.rows) * LINE_GAP;
    DrawSymbol(picture, legend.entries[i].symbol, x, y + 3.5, legend.entries[i].colour);
    picture.Text(x + 21, y, legend.entries[i].text, INK);
  }
}

}  // namespace

ViewPicture DrawView(const ViewDrawing& drawing) {
  // The canvas size is held between 1 and 8192 pixels a side, whatever size the view gives.
  const int width = static_cast<int>(std::clamp(drawing.width, 1.0, 8192.0));
  const int height = static_cast<int>(std::clamp(drawing.height, 1.0, 8192.0));
  ViewPicture out{Picture(width, height, BACKGROUND), {}, {}, std::nullopt, 0};
  const LegendLayout legend(drawing, width, height);
  const Fit fit = FitToCanvas(drawing, legend.Reserved());
  DrawGrid(out.picture, drawing, fit);
  Labeller labels(out, {0, 0, static_cast<double>(width), static_cast<double>(height)});
  // Entered before any label is placed, so none ends up under the legend painted at the end.
  if (legend.shown) labels.Legend(legend.box);
  for (size_t i = 0; i < drawing.drags.size(); ++i)
    DrawDrag(out.picture, labels, drawing.drags[i], fit, DragColour(i));
  DrawHoverAndObjects(out.picture, labels, drawing, fit);
  PlaceLabels(labels, drawing, fit);
  if (legend.shown) DrawLegend(out.picture, legend);
  return out;
}

}  // namespace mhost

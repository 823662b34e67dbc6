// The picture of a story: every label readable and clear of the others and of every mark, the whole
// scene on the canvas, and hostile positions drawn without end or overflow.
#include "mhost/program/view_picture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using mhost::Box;
using mhost::ViewDrawing;

void ExpectLabelsClear(const mhost::ViewPicture& drawn, const std::string& what) {
  const Box canvas{0, 0, static_cast<double>(drawn.picture.Width()),
                   static_cast<double>(drawn.picture.Height())};
  for (size_t i = 0; i < drawn.labels.size(); ++i) {
    const Box& label = drawn.labels[i];
    EXPECT_TRUE(label.left >= canvas.left && label.top >= canvas.top && label.right <= canvas.right &&
                label.bottom <= canvas.bottom)
        << what << ": label " << i << " leaves the canvas";
    for (size_t k = i + 1; k < drawn.labels.size(); ++k)
      EXPECT_FALSE(label.Overlaps(drawn.labels[k])) << what << ": labels " << i << " and " << k << " overlap";
    for (const Box& dot : drawn.dots)
      EXPECT_FALSE(label.Overlaps(dot)) << what << ": label " << i << " covers a mark";
    if (drawn.legend) {
      EXPECT_FALSE(label.Overlaps(*drawn.legend)) << what << ": label " << i << " covers the legend";
    }
  }
}

// A crowd: objects a few pixels apart, two on one point, a drag through them and one reverted.
ViewDrawing Crowd() {
  ViewDrawing drawing;
  for (int i = 0; i < 30; ++i) {
    drawing.objects.push_back(
        {"Stone" + std::to_string(i), {300.0 + (i % 6) * 9, 200.0 + (i / 6) * 7, 0}, i % 2 == 0});
  }
  drawing.objects.push_back({"Anchor", {300, 200, 0}, false});
  ViewDrawing::Drag drag;
  drag.path = {{100, 300, 0}, {300, 200, 0}};
  drag.moves = {{{100, 300, 0}, {300, 200, 0}}};
  drag.snapped = mhost::Vec3{300, 200, 0};
  drawing.drags.push_back(drag);
  ViewDrawing::Drag escape;
  escape.path = {{300, 200, 0}, {400, 260, 0}};
  escape.moves = {{{300, 200, 0}, {400, 260, 0}}};
  escape.reverted = true;
  drawing.drags.push_back(escape);
  drawing.hover = mhost::Vec3{310, 205, 0};
  drawing.hoverTarget = ViewDrawing::Dot{"Stone1", {309, 200, 0}, false};
  return drawing;
}

TEST(ViewPicture, LabelsNeverCoverEachOtherOrAMark) {
  const ViewDrawing crowd = Crowd();
  const auto drawn = mhost::DrawView(crowd);
  ExpectLabelsClear(drawn, "crowd");
  // Most of the crowd still gets its name; the rest are left out rather than overprinted.
  EXPECT_GE(drawn.labels.size(), 25u);
  EXPECT_EQ(drawn.labels.size() + static_cast<size_t>(drawn.labelsLeftOut), crowd.objects.size() + 3);

  ViewDrawing tiny = Crowd();
  tiny.width = tiny.height = 16;
  ExpectLabelsClear(mhost::DrawView(tiny), "a 16 by 16 view");
}

// Objects outside the view come onto the canvas: the drawing shrinks until the whole scene fits.
TEST(ViewPicture, TheWholeSceneIsFittedToTheCanvas) {
  ViewDrawing drawing;
  drawing.objects = {
      {"Left", {-900, 240, 0}, true}, {"Right", {1500, 240, 0}, false}, {"Low", {320, 2000, 0}, false}};
  const auto drawn = mhost::DrawView(drawing);
  EXPECT_EQ(drawn.labels.size(), 3u);
  for (const Box& dot : drawn.dots) {
    EXPECT_GE(dot.left, 0);
    EXPECT_LE(dot.right, drawing.width);
    EXPECT_GE(dot.top, 0);
    EXPECT_LE(dot.bottom, drawing.height);
  }
  // A scene that fits the view is drawn as the view shows it.
  ViewDrawing inside;
  inside.objects = {{"Crate", {200, 150, 0}, true}};
  const auto same = mhost::DrawView(inside);
  ASSERT_EQ(same.dots.size(), 1u);
  EXPECT_EQ(same.dots[0].left, 200 - 6);
  EXPECT_EQ(same.picture.At(200, 150).b, 220);  // the selected object's blue
}

TEST(ViewPicture, HostilePositionsAreDrawnWithoutEnd) {
  constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
  ViewDrawing drawing;
  drawing.objects = {{"Far", {1e308, -1e308, 0}, true},
                     {"Limit", {320, 2147483647.0, 0}, false},
                     {"Lost", {NOT_A_NUMBER, 5, 0}, false},
                     {std::string(100000, 'N'), {320, 240, 0}, false}};
  ViewDrawing::Drag drag;
  drag.path = {{0, 0, 0}, {2147483646.5, 0, 0}, {-1e9, 1e9, 0}};
  drag.moves = {{{0, 0, 0}, {1e308, 1e308, 0}}};
  drawing.drags.push_back(drag);
  drawing.hover = mhost::Vec3{std::numeric_limits<double>::infinity(), 0, 0};
  const auto drawn = mhost::DrawView(drawing);
  ExpectLabelsClear(drawn, "hostile");
  EXPECT_EQ(drawn.picture.Width(), 640);
}

}  // namespace

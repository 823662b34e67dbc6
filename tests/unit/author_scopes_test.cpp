// The author's scopes and values over the host operations: a selection that frees itself and skips
// entries without an object, a change that ends itself, positions as values, a mouse drag that keeps
// the point and always finishes, a snap session from the tool's start to its end.
#include <gtest/gtest.h>

#include <vector>

#include "host_positions.h"
#include "mrv_input.h"
#include "mrv_sceneops.h"
#include "mrv_snapping.h"
#include "scene_fixture.h"

namespace {

using testsupport::OBJECTS;
using testsupport::VIEWS;

using mhost::Vec3;
using mrv::Vector;

constexpr int32_t OBJECT_ARRAYS = 34, ALLOC = 34, POSITION = 3, SCREEN_TO_WORLD = 12;

// Host entries that answer without an answer: no array, and a position left unwritten.
void* NoArray() {
  return nullptr;
}
void* PositionUnwritten(void*, void* result) {
  return result;
}
void* ConversionUnwritten(void* result, void*, const void*) {
  return result;
}

class AuthorScopesTest : public testsupport::SceneWindowTest {
 protected:
  static mrv::SceneObject* Handle(mhost::Object* object) {
    return reinterpret_cast<mrv::SceneObject*>(object);
  }
};

TEST(InputConstants, NameTheHostsCodesAndChannels) {
  EXPECT_EQ(mrv::EVENT_MOUSE_X, 0x69707678);
  EXPECT_EQ(mrv::EVENT_MOUSE_Y, 0x69707679);
  EXPECT_EQ(mrv::EVENT_CHANNEL, 0x69706361);
  EXPECT_EQ(mrv::EVENT_CURSOR_REMOVED, 0x6369726D);
  const struct {
    int32_t input, drag;
  } channels[] = {{mrv::INPUT_CHANNEL_LEFT, 0xF000},
                  {mrv::INPUT_CHANNEL_RIGHT, 0xF001},
                  {mrv::INPUT_CHANNEL_MIDDLE, 0},
                  {0, 0},
                  {4, 0},
                  {-1, 0}};
  for (const auto& channel : channels)
    EXPECT_EQ(mrv::DragChannel(channel.input), channel.drag) << channel.input;
}

TEST_F(AuthorScopesTest, ASelectionIteratesItsObjectsSkipsEmptyEntriesAndFreesItself) {
  Begin();
  mhost::Object* crate = document_->AddObject("Crate", {1, 0, 0});
  mhost::Object* handle = document_->AddObject("Handle", {2, 0, 0}, crate);
  mhost::Object* lamp = document_->AddObject("Lamp", {3, 0, 0});
  document_->AddObject("Barrel", {4, 0, 0});
  document_->Select({crate, handle, lamp});
  {
    mrv::Selection selection(Doc());
    ASSERT_TRUE(selection.Valid());
    // Entries the host gives no object for, first, between and last.
    std::vector<mhost::Object*>& entries = World().FindList(selection.Array(), "test")->objects;
    entries.insert(entries.begin(), nullptr);
    entries.insert(entries.begin() + 2, nullptr);
    entries.push_back(nullptr);
    std::vector<mrv::SceneObject*> seen;
    for (mrv::SceneObject* object : selection) seen.push_back(object);
    EXPECT_EQ(seen, (std::vector<mrv::SceneObject*>{Handle(crate), Handle(handle), Handle(lamp)}));
    EXPECT_EQ(selection.Count(), 6);
    selection.Flush();
    EXPECT_TRUE(World().FindList(selection.Array(), "test")->flushed);
    EXPECT_EQ(World().LiveLists(), 1u);
  }
  EXPECT_EQ(World().LiveLists(), 0u);
  // Without the selected children of selected objects when the flags say so.
  mrv::Selection plain(Doc(), mrv::GETACTIVEOBJECTFLAGS::NONE);
  EXPECT_EQ(plain.Count(), 2);
}

TEST_F(AuthorScopesTest, ASelectionWithoutAnArrayIsEmptyAndSaysSo) {
  mhost::HostOptions options;
  options.hostEntries[{OBJECT_ARRAYS, ALLOC}] = reinterpret_cast<void*>(&NoArray);
  Begin(std::move(options));
  document_->Select({document_->AddObject("Crate", {1, 0, 0})});
  mrv::Selection selection(Doc());
  EXPECT_FALSE(selection.Valid());
  EXPECT_EQ(selection.Count(), 0);
  int visited = 0;
  for (mrv::SceneObject* object : selection) visited += object != nullptr;
  EXPECT_EQ(visited, 0);
  selection.Flush();  // nothing to flush, and no call with a null array
}

TEST_F(AuthorScopesTest, AChangeScopeClosesWhatItOpened) {
  Begin();
  {
    mrv::ChangeScope outer(Doc());
    mrv::ChangeScope inner(Doc());
    EXPECT_EQ(document_->changeDepth, 2);
  }
  EXPECT_EQ(document_->changeDepth, 0);
  EXPECT_EQ(document_->changeBrackets, 2);
}

TEST_F(AuthorScopesTest, PositionsComeAsValues) {
  Begin();
  mhost::Object* crate = document_->AddObject("Crate", {1, 2, 3});
  const Vector position = mrv::GetObjectPosition(Handle(crate));
  EXPECT_EQ(position.x, 1);
  EXPECT_EQ(position.y, 2);
  EXPECT_EQ(position.z, 3);
  mrv::SetObjectPosition(Handle(crate), Vector{4, 5, 6});
  EXPECT_EQ(crate->position, (Vec3{4, 5, 6}));
  // The two conversions are inverse at the same depth, which WorldToScreen answers as z.
  const Vector screen = mrv::WorldToScreen(View(), Vector{4, 5, 6});
  EXPECT_EQ(screen.z, view_->camera.WorldToScreen({4, 5, 6}).z);
  const Vector back = mrv::ScreenToWorld(View(), screen);
  EXPECT_NEAR(back.x, 4, 1e-9);
  EXPECT_NEAR(back.y, 5, 1e-9);
  EXPECT_NEAR(back.z, 6, 1e-9);
}

TEST_F(AuthorScopesTest, APositionTheHostLeavesUnwrittenIsTheOrigin) {
  mhost::HostOptions options;
  options.hostEntries[{OBJECTS, POSITION}] = reinterpret_cast<void*>(&PositionUnwritten);
  options.hostEntries[{VIEWS, SCREEN_TO_WORLD}] = reinterpret_cast<void*>(&ConversionUnwritten);
  Begin(std::move(options));
  mhost::Object* crate = document_->AddObject("Crate", {1, 2, 3});
  for (const Vector& v :
       {mrv::GetObjectPosition(Handle(crate)), mrv::ScreenToWorld(View(), Vector{10, 10, 500})}) {
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
  }
}

TEST_F(AuthorScopesTest, AMouseDragKeepsThePointSkipsStillPollsAndFinishesOnce) {
  Begin();
  window_->script = {{10, 0}, {0, 0}, {-4, 6}};
  window_->end = mhost::DRAG_ESCAPE;
  {
    mrv::MouseDrag drag(Window(), mrv::DRAG_CHANNEL_RIGHT, 100, 50);
    EXPECT_EQ(window_->channel, 0xF001);
    EXPECT_EQ(window_->flags, 3);  // the mouse stays shown and where it is
    std::vector<std::pair<double, double>> points;
    while (drag.Next()) points.emplace_back(drag.X(), drag.Y());
    EXPECT_EQ(points, (std::vector<std::pair<double, double>>{{110, 50}, {106, 56}}));
    EXPECT_FALSE(drag.Next());  // over is over: no further poll
    EXPECT_EQ(window_->polls, 4);
    EXPECT_EQ(drag.Finish(), mrv::MOUSEDRAGRESULT::ESCAPE);
    EXPECT_EQ(drag.Finish(), mrv::MOUSEDRAGRESULT::ESCAPE);
  }
  EXPECT_EQ(window_->finishes, 1);
  // A drag left early is still finished, by the scope's end.
  window_->script = {{1, 1}, {1, 1}};
  window_->end = mhost::DRAG_FINISHED;
  {
    mrv::MouseDrag drag(Window(), mrv::DRAG_CHANNEL_LEFT, 0, 0);
    EXPECT_TRUE(drag.Next());
  }
  EXPECT_FALSE(window_->dragging);
  EXPECT_EQ(window_->finishes, 2);
}

class SnapSessionTest : public AuthorScopesTest {
 protected:
  void SetUp() override {
    Begin();
    crate_ = document_->AddObject("Crate", {0, 0, 0});
    lamp_ = document_->AddObject("Lamp", {200, 0, 0});
  }
  // A world point the pixels beside p, at its depth.
  Vector Beside(const Vec3& p, double dx) {
    const Vec3 screen = view_->camera.WorldToScreen(p);
    const Vec3 world = view_->camera.ScreenToWorld({screen.x + dx, screen.y, screen.z});
    return {world.x, world.y, world.z};
  }
  const mhost::SnapLibrary& Library() { return session_->App().Snapping(); }

  mhost::Object* crate_ = nullptr;
  mhost::Object* lamp_ = nullptr;
};

TEST_F(SnapSessionTest, TheHoverShowsItsTargetWhileTheSessionLives) {
  {
    mrv::SnapSession snap;
    ASSERT_TRUE(snap.Bind(Doc(), View()));
    ASSERT_TRUE(snap.Bind(Doc(), View()));  // one engine for every operation
    EXPECT_EQ(Library().Engines().size(), 1u);
    bool snapped = false;
    const Vector on = snap.Snap(Beside(lamp_->position, 3), mrv::SNAP_QUERY_PRESS, &snapped);
    EXPECT_TRUE(snapped);
    EXPECT_EQ(on.x, 200);
    const mhost::SnapEngine* engine = *Library().Engines().begin();
    ASSERT_TRUE(engine->shown);
    EXPECT_EQ(engine->shown->object, lamp_);
    // Far from everything the point stays as it is.
    const Vector far = Beside(lamp_->position, 80);
    const Vector same = snap.Snap(far, mrv::SNAP_QUERY_PRESS, &snapped);
    EXPECT_FALSE(snapped);
    EXPECT_EQ(same.x, far.x);
    snap.End();
    EXPECT_TRUE(Library().Engines().empty());
    EXPECT_EQ(snap.Engine(), nullptr);
    // After the end a new engine comes with the next binding; the destructor frees it.
    ASSERT_TRUE(snap.Bind(Doc(), View()));
  }
  EXPECT_TRUE(Library().Engines().empty());
}

TEST_F(SnapSessionTest, ADragIgnoresTheSelectionAndTellsTheLibraryWhereItStarted) {
  crate_->selected = true;
  mrv::SnapSession snap;
  ASSERT_TRUE(snap.Bind(Doc(), View()));
  snap.BeginDrag(Doc(), Vector{7, 8, 9});
  const mhost::SnapEngine* engine = *Library().Engines().begin();
  ASSERT_TRUE(engine->reference);
  EXPECT_EQ(std::vector<double>(engine->reference->begin(), engine->reference->begin() + 6),
            (std::vector<double>{7, 8, 9, 1, 0, 0}));
  bool snapped = true;
  snap.Snap(Beside(crate_->position, 1), mrv::SNAP_QUERY_DRAG, &snapped);
  EXPECT_FALSE(snapped);
  snap.Snap(Beside(lamp_->position, 1), mrv::SNAP_QUERY_DRAG, &snapped);
  EXPECT_TRUE(snapped);
  snap.EndDrag();
  EXPECT_EQ(engine->drags, 1);
}

TEST_F(AuthorScopesTest, WithoutTheSnappingLibraryEveryPointStaysAsItIs) {
  Begin(Without(mhost::SNAP_LIBRARY_ID));
  mrv::SnapSession snap;
  EXPECT_FALSE(snap.Bind(Doc(), View()));
  bool snapped = true;
  const Vector point = snap.Snap(Vector{1, 2, 3}, mrv::SNAP_QUERY_PRESS, &snapped);
  EXPECT_FALSE(snapped);
  EXPECT_EQ(point.y, 2);
  snap.BeginDrag(Doc(), point);
  snap.EndDrag();
  snap.End();
  EXPECT_EQ(snap.Engine(), nullptr);
}

}  // namespace

// The Tarrow Move Tool in the stand-in's scene: drags, snapping, undo and Escape, hover, defaults.
#include "tool/tarrowtool.h"

#include <gtest/gtest.h>

#include <new>

#include "host_positions.h"
#include "mhost/app/constants.h"
#include "mhost/app/settings.h"
#include "scene_fixture.h"
#include "zarnu/string.h"

namespace {

using testsupport::DOCUMENTS;
using testsupport::GENERAL;
using testsupport::SNAP_LIBRARY;

using mhost::Vec3;

constexpr int64_t SNAP_INIT = 8, SNAP_POINT = 24, SNAP_REFERENCE = 40, SNAP_END = 48, SNAP_ALLOC = 64;
constexpr int32_t REDRAW = 29, POLL = 50, RECORD_UNDO = 98, REVERT = 48;

class TarrowToolTest : public testsupport::SceneWindowTest {
 protected:
  void Begin(mhost::HostOptions options = {}) {
    SceneWindowTest::Begin(std::move(options));
    tool_ = static_cast<tarrow::TarrowTool*>(zarnu::AllocClear(sizeof(tarrow::TarrowTool), {"test", 1, 0}));
    ASSERT_NE(tool_, nullptr);
    new (tool_) tarrow::TarrowTool();
  }

  void TearDown() override {
    if (tool_ != nullptr) mrv::DestroyData(tool_);
    tool_ = nullptr;
    SceneWindowTest::TearDown();
  }

  // Where the view shows a world point.
  Vec3 Screen(const Vec3& world) const { return view_->camera.WorldToScreen(world); }

  // Presses at a screen point, plays the steps and ends as asked; answers the tool's answer.
  bool Drag(const Vec3& press, std::vector<mhost::DragStep> steps, int32_t channel = 1,
            int32_t end = mhost::DRAG_FINISHED) {
    window_->script = std::move(steps);
    window_->end = end;
    mhost::SettingsStore event;
    event.values[mrv::EVENT_MOUSE_X] = press.x;
    event.values[mrv::EVENT_MOUSE_Y] = press.y;
    event.values[mrv::EVENT_CHANNEL] = channel;
    World().BeginMouseEvent();
    auto* container = static_cast<mrv::SettingsContainer*>(World().MakeEventContainer(event));
    return tool_->HandleMouseInput(Doc(), nullptr, View(), Window(), container);
  }

  // Steps that take the mouse from one screen point to another in n equal moves.
  static std::vector<mhost::DragStep> Path(const Vec3& from, const Vec3& to, int n) {
    // The steps are differences, not positions: {0, 0} to {300, 200} in 40 moves gives forty steps
    // of {7.5, 5}. An n of zero gives an empty script.
    std::vector<mhost::DragStep> steps;
    for (int i = 0; i < n; ++i) steps.push_back({(to.x - from.x) / n, (to.y - from.y) / n});
    return steps;
  }

  // The point is in screen coordinates and its z is ignored. The default id of -1 stands for an
  // ordinary hover; EVENT_CURSOR_REMOVED is passed to tell the tool that the cursor has gone.
  bool Hover(const Vec3& at, int32_t eventId = -1) {
    mhost::SettingsStore event;
    event.id = eventId;
    auto* container = static_cast<mrv::SettingsContainer*>(World().MakeEventContainer(event));
    return tool_->ShowCursorInfo(Doc(), nullptr, View(), at.x, at.y, container);
  }

  int64_t Calls(int32_t position, int32_t entry) { return session_->App().Calls(position, entry); }
  int64_t Snaps(int64_t offset) { return LibraryCalls(SNAP_LIBRARY, offset); }

  tarrow::TarrowTool* tool_ = nullptr;
};

// For positions that went through the camera or through added offsets, where the last bits may
// differ. A snapped position is compared exactly instead.
void ExpectNear(const Vec3& got, const Vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-6);
  EXPECT_NEAR(got.y, want.y, 1e-6);
  EXPECT_NEAR(got.z, want.z, 1e-6);
}

TEST_F(TarrowToolTest, DragsEverySelectedObjectOntoAnotherObjectsPointAndEscapeRestoresThem) {
  Begin();
  mhost::Object* crate = document_->AddObject("Crate", {-120, 40, 0});
  mhost::Object* lamp = document_->AddObject("Lamp", {-80, -60, 150});
  mhost::Object* barrel = document_->AddObject("Barrel", {-160, -20, -90});
  mhost::Object* anchor = document_->AddObject("Anchor", {130, 70, 40});
  document_->Select({crate, lamp, barrel});
  const Vec3 crateStart = crate->position, lampStart = lamp->position, barrelStart = barrel->position;

  // From the crate's point to within a few pixels of the anchor's.
  const Vec3 press = Screen(crate->position);
  Vec3 near = Screen(anchor->position);
  // The path stops 3 and 2 pixels away from the anchor, so only a snap, not the mouse movement,
  // can put the crate exactly on it.
  near.x += 3;
  near.y -= 2;
  ASSERT_TRUE(Drag(press, Path(press, near, 6)));

  // One offset serves all three objects: {130, 70, 40} minus {-120, 40, 0} is {250, 30, 40}. The
  // lamp ends at {170, -30, 190} and the barrel at {90, 10, -50}, so their arrangement is kept.
  const Vec3 offset = anchor->position - crateStart;
  EXPECT_EQ(crate->position, anchor->position);  // exactly on the point
  ExpectNear(lamp->position, lampStart + offset);
  ExpectNear(barrel->position, barrelStart + offset);
  // Redraws go by moving steps, six here, while undo entries go by selected objects, three here,
  // however many steps the drag has.
  EXPECT_EQ(Calls(GENERAL, REDRAW), 6);
  EXPECT_EQ(Calls(DOCUMENTS, RECORD_UNDO), 3);
  EXPECT_EQ(Snaps(SNAP_END), 1);

  // A second drag, cancelled: everything goes back to where this drag found it.
  const Vec3 cratePlaced = crate->position, lampPlaced = lamp->position, barrelPlaced = barrel->position;
  ASSERT_TRUE(Drag(Screen(crate->position), {{40, 30}, {25, 10}}, 1, mhost::DRAG_ESCAPE));
  // As the count is a running total, it also shows that the finished first drag reverted nothing,
  // and that a single call brings back all three objects.
  EXPECT_EQ(Calls(DOCUMENTS, REVERT), 1);
  EXPECT_EQ(crate->position, cratePlaced);
  EXPECT_EQ(lamp->position, lampPlaced);
  EXPECT_EQ(barrel->position, barrelPlaced);
}

TEST_F(TarrowToolTest, PressPointSnapsAndSetsTheReference) {
  Begin();
  mhost::Object* crate = document_->AddObject("Crate", {10, 20, 30});
  document_->Select({crate});
  // Pressed a few pixels off the crate: the start snaps onto it, and the reference is the hit's matrix.
  Vec3 press = Screen(crate->position);
  press.x += 4;
  ASSERT_TRUE(Drag(press, {{10, 0}}));
  // This reference is read again after the second drag, which works because the tool keeps the
  // same engine from one drag to the next.
  const auto& engine = **session_->App().Snapping().Engines().begin();
  ASSERT_TRUE(engine.reference);
  // The reference is a flat run of twelve numbers: places 0 to 2 hold the offset, here the crate's
  // position, and places 3 to 11 the three axes.
  EXPECT_DOUBLE_EQ((*engine.reference)[0], 10);
  EXPECT_DOUBLE_EQ((*engine.reference)[1], 20);
  EXPECT_DOUBLE_EQ((*engine.reference)[2], 30);
  // Pressed far from anything: the reference is the identity moved to the unsnapped press point.
  ASSERT_TRUE(Drag({5, 5, 0}, {{10, 0}}));
  EXPECT_EQ(Snaps(SNAP_REFERENCE), 2);  // once per drag, before it starts
  const std::vector<double>& reference = *engine.reference;
  // A press that hits nothing has no depth of its own, so the expected point is taken at screen
  // depth 500, as in the other tests without a snap.
  const Vec3 start = view_->camera.ScreenToWorld({5, 5, 500});
  EXPECT_NEAR(reference[0], start.x, 1e-9);
  EXPECT_NEAR(reference[1], start.y, 1e-9);
  EXPECT_NEAR(reference[2], start.z, 1e-9);
  EXPECT_EQ(std::vector<double>(reference.begin() + 3, reference.end()),
            (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(TarrowToolTest, DragWithoutSnapMovesByTheMouseAtTheStartDepth) {
  Begin();
  mhost::Object* crate = document_->AddObject("Crate", {0, 0, 0});
  document_->Select({crate});
  // Pressed far from every object: nothing snaps, and the object follows the mouse.
  const Vec3 press = Screen({-200, 150, 0});
  ASSERT_TRUE(Drag(press, {{20, 0}, {0, -10}}));
  const Vec3 start = view_->camera.ScreenToWorld({press.x, press.y, 500});
  // The two steps add up to {20, -10}. The end is converted at the depth of the start point,
  // because another depth would scale the same mouse movement differently in the world.
  const Vec3 end = view_->camera.ScreenToWorld({press.x + 20, press.y - 10, Screen(start).z});
  // The crate began at the origin, so its position now equals the offset itself.
  ExpectNear(crate->position, end - start);
}

// The drag goes on the drag channel of the button pressed, with the drag flags the host expects, and
// every redraw during it asks for the animated redraw of the views.
TEST_F(TarrowToolTest, EachButtonDragsOnItsChannelAndRedrawsAsTheHostExpects) {
  Begin();
  mhost::Object* crate = document_->AddObject("Crate", {0, 0, 0});
  document_->Select({crate});
  const struct {
    int32_t input, drag;
  } cases[] = {{mhost::INPUT_CHANNEL_LEFT, mhost::DRAG_CHANNEL_LEFT},
               {mhost::INPUT_CHANNEL_RIGHT, mhost::DRAG_CHANNEL_RIGHT}};
  int32_t begins = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    World().redraws.clear();
    ASSERT_TRUE(Drag(Screen(crate->position), {{10, 0}, {0, 10}, {5, 5}}, c.input));
    EXPECT_EQ(window_->begins, ++begins);
    EXPECT_EQ(window_->channel, c.drag);
    EXPECT_EQ(window_->flags, 3);  // the mouse shown, the pointer left where it is
    ASSERT_EQ(World().redraws.size(), 3u);
    for (const int32_t flags : World().redraws) EXPECT_EQ(flags, 1282);
  }
}

TEST_F(TarrowToolTest, EventsThatStartNoDrag) {
  Begin();
  mhost::Object* crate = document_->AddObject("Crate", {0, 0, 0});
  // Channel 3 is not ours: handled, nothing recorded, no poll.
  document_->Select({crate});
  EXPECT_TRUE(Drag(Screen(crate->position), {{5, 5}}, 3));
  EXPECT_EQ(Calls(DOCUMENTS, RECORD_UNDO), 0);
  EXPECT_EQ(Calls(GENERAL, POLL), 0);
  // Nothing selected: handled without a drag.
  document_->Select({});
  EXPECT_TRUE(Drag(Screen(crate->position), {{5, 5}}, 2));
  // The totals still being zero covers both presses. The second one does not even get as far as
  // making a snap engine.
  EXPECT_EQ(Calls(GENERAL, POLL), 0);
  EXPECT_EQ(Snaps(SNAP_ALLOC), 0);
}

TEST_F(TarrowToolTest, StillStepsRecordUndoButNeverRedraw) {
  Begin();
  mhost::Object* a = document_->AddObject("A", {0, 0, 0});
  mhost::Object* b = document_->AddObject("B", {50, 0, 0});
  document_->Select({a, b});
  ASSERT_TRUE(Drag(Screen(a->position), {{0, 0}, {0, 0}, {0, 0}}));
  // Undo is recorded for each object before the first poll, so two entries exist although nothing
  // moved. Redraws and further snap queries wait for a step that really moves the mouse.
  EXPECT_EQ(Calls(DOCUMENTS, RECORD_UNDO), 2);
  EXPECT_EQ(Calls(GENERAL, REDRAW), 0);
  EXPECT_EQ(Snaps(SNAP_POINT), 1);  // the press only
  EXPECT_EQ(a->position, (Vec3{0, 0, 0}));
}

bool g_snapAnswer = true;
// A library whose queries answer true but report no snap.
bool SnapWithoutKind(void*, const double*, void* hit, int32_t) {
  *reinterpret_cast<int32_t*>(static_cast<char*>(hit) + 112) = -1;
  return g_snapAnswer;
}

// A true answer is not enough for a hit. The tool must also read the kind, which the replacement
// sets to -1 at byte 112 of the hit record.
TEST_F(TarrowToolTest, ASnapThatAnswersTrueWithKindMinusOneLeavesThePointUnsnapped) {
  mhost::HostOptions options;
  // The cast hides the signature from the compiler, so the replacement has to match the parameters
  // with which the library entry is called.
  options.Library(SNAP_LIBRARY)->entries[SNAP_POINT] = reinterpret_cast<void*>(&SnapWithoutKind);
  Begin(options);
  mhost::Object* crate = document_->AddObject("Crate", {0, 0, 0});
  mhost::Object* other = document_->AddObject("Other", {12, 0, 0});
  document_->Select({crate});
  // The press lies right on the crate and the other object stands close by, so a snap accepted by
  // mistake would show in the final position.
  const Vec3 press = Screen(crate->position);
  ASSERT_TRUE(Drag(press, {{2, 0}}));
  const Vec3 start = view_->camera.ScreenToWorld({press.x, press.y, 500});
  const Vec3 end = view_->camera.ScreenToWorld({press.x + 2, press.y, Screen(start).z});
  ExpectNear(crate->position, end - start);  // neither onto itself nor onto the other object
  EXPECT_NE(crate->position, other->position);
}

TEST_F(TarrowToolTest, SeventeenObjectsGrowTheStartPositionsTwice) {
  Begin();
  std::vector<mhost::Object*> stones;
  for (int i = 0; i < 17; ++i) stones.push_back(document_->AddObject("Stone", {i * 30.0 - 250, 0, 0}));
  document_->Select(stones);
  // Read after the scene is built, so that only the allocations of the drag itself are counted.
  const int64_t before = session_->Memory().Attempts();
  ASSERT_TRUE(Drag({400, 500, 0}, {{10, 0}}));
  // The start positions grow twice, to 16 and to 32 places, and nothing else is allocated.
  EXPECT_EQ(session_->Memory().Attempts() - before, 2);
  EXPECT_EQ(Calls(DOCUMENTS, RECORD_UNDO), 17);
  for (int i = 0; i < 17; ++i) EXPECT_NE(stones[i]->position.x, i * 30.0 - 250) << i;
  // A drag of forty steps allocates no more than one of a single step: nothing per step.
  const int64_t start = session_->Memory().Attempts();
  ASSERT_TRUE(Drag({400, 500, 0}, Path({0, 0, 0}, {300, 200, 0}, 40)));
  // Again two: the list of start positions is built anew for each drag, and the number of steps
  // does not matter.
  EXPECT_EQ(session_->Memory().Attempts() - start, 2);
}

TEST_F(TarrowToolTest, FailedGrowthRaisesOutOfMemoryKeepsTheUndoEntriesAndAnswersFalse) {
  Begin();
  std::vector<mhost::Object*> stones;
  for (int i = 0; i < 17; ++i) stones.push_back(document_->AddObject("Stone", {i * 30.0, 0, 0}));
  document_->Select(stones);
  // The 17th append needs the second block.
  session_->Memory().SetFault({2, false});
  EXPECT_FALSE(Drag({400, 500, 0}, {{10, 0}}));
  // The seventeenth object fails before its own undo call, and the sixteen entries already made
  // are not withdrawn. As polling never begins, no stone moves.
  EXPECT_EQ(Calls(DOCUMENTS, RECORD_UNDO), 16);
  EXPECT_EQ(Calls(GENERAL, POLL), 0);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(stones[i]->position.x, i * 30.0) << i;
}

TEST_F(TarrowToolTest, NoSnappingLibraryOrFailedInitAnswersFalseAfterTheUndoEntries) {
  Begin(Without(SNAP_LIBRARY));
  mhost::Object* crate = document_->AddObject("Crate", {0, 0, 0});
  document_->Select({crate});
  EXPECT_FALSE(Drag(Screen(crate->position), {{5, 0}}));
  EXPECT_EQ(Calls(DOCUMENTS, RECORD_UNDO), 1);
  EXPECT_EQ(Calls(GENERAL, POLL), 0);
  EXPECT_EQ(tool_->snapEngine, nullptr);
  EXPECT_FALSE(Hover(Screen(crate->position)));
  EXPECT_TRUE(Hover({0, 0, 0}, mrv::EVENT_CURSOR_REMOVED));  // removal needs no library
}

bool RefuseInit(void*, void*, void*, int32_t) {
  return false;
}

// Here the library is present but its preparation fails. The outcome matches that of a missing
// library: one undo entry, no poll and an unmoved crate.
TEST_F(TarrowToolTest, RefusedSnapInitAnswersFalse) {
  mhost::HostOptions options;
  options.Library(SNAP_LIBRARY)->entries[SNAP_INIT] = reinterpret_cast<void*>(&RefuseInit);
  Begin(options);
  mhost::Object* crate = document_->AddObject("Crate", {0, 0, 0});
  document_->Select({crate});
  EXPECT_FALSE(Drag(Screen(crate->position), {{5, 0}}));
  EXPECT_EQ(Calls(DOCUMENTS, RECORD_UNDO), 1);
  EXPECT_EQ(Calls(GENERAL, POLL), 0);
  EXPECT_EQ(crate->position, (Vec3{0, 0, 0}));
}

TEST_F(TarrowToolTest, HoverMakesOneEngineAndPreparesItEachTime) {
  Begin();
  mhost::Object* post = document_->AddObject("Post", {0, 90, 0});
  EXPECT_TRUE(Hover({0, 0, 0}, mrv::EVENT_CURSOR_REMOVED));
  EXPECT_EQ(Snaps(SNAP_ALLOC), 0);
  Vec3 near = Screen(post->position);
  near.x += 2;
  EXPECT_TRUE(Hover(near));
  EXPECT_TRUE(Hover({1, 1, 0}));  // nothing there: still handled
  EXPECT_EQ(Snaps(SNAP_ALLOC), 1);
  EXPECT_EQ(Snaps(SNAP_INIT), 2);
  EXPECT_EQ(Snaps(SNAP_POINT), 2);
  EXPECT_EQ(Snaps(SNAP_END), 0);
}

TEST_F(TarrowToolTest, EndToolTwiceFreesTheEngineOnce) {
  Begin();
  // A hover is enough to make the tool create its engine, without the undo entries of a drag.
  EXPECT_TRUE(Hover({1, 1, 0}));
  ASSERT_NE(tool_->snapEngine, nullptr);
  tool_->EndTool();
  // Clearing the pointer is what makes the second EndTool harmless; otherwise it would free the
  // same engine again.
  EXPECT_EQ(tool_->snapEngine, nullptr);
  tool_->EndTool();
  EXPECT_EQ(session_->App().Snapping().Engines().size(), 0u);
  EXPECT_EQ(Snaps(72), 1);
}

TEST_F(TarrowToolTest, IdentityStateAndDescriptionName) {
  Begin();
  EXPECT_EQ(tool_->GetPluginId(), 1030693);
  EXPECT_EQ(tool_->GetToolState(), 0x40000000);
  zarnu::String name;
  tool_->GetDescriptionName(&name);
  int64_t length = 0;
  const zarnu::CString text = zarnu::CStringFromString(name);
  EXPECT_STREQ(zarnu::CStringText(text, &length), "tooltarrow");
}

TEST_F(TarrowToolTest, DefaultSettings) {
  Begin();
  mrv::SettingsContainer settings;
  mrv::SettingsContainerInit(&settings, -1, nullptr);
  tool_->InitSettings(nullptr, &settings);
  const mhost::SettingsStore* store = session_->App().Settings().Peek(&settings);
  ASSERT_NE(store, nullptr);
  // The sizes are checked as well as the values, so an extra default is noticed. The top level
  // holds 705 and the nested container; that one holds a flag, a number and two containers, which
  // makes four.
  EXPECT_EQ(store->values.size(), 2u);
  ASSERT_NE(store->Int32(705), nullptr);
  EXPECT_EQ(*store->Int32(705), 1);
  const mhost::SettingsStore* snap = store->Container(440000119);
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(snap->values.size(), 4u);
  EXPECT_TRUE(*snap->Bool(440000121));
  EXPECT_DOUBLE_EQ(*snap->Float(440000120), 10.0);
  for (int32_t id : {440000115, 440000123}) {
    const mhost::SettingsStore* nested = snap->Container(id);
    ASSERT_NE(nested, nullptr) << id;
    EXPECT_EQ(nested->values.size(), 1u);
    EXPECT_TRUE(*nested->Bool(440000121));
  }
  mrv::SettingsContainerFree(&settings);
}

}  // namespace

namespace {

using GetFunction = void* (*)(const void*, int32_t);
// Keeps the host's own entry so that the replacement can pass on every index but 0.
GetFunction g_hostGet = nullptr;
// The host's array entry, except that it gives no object for index 0.
void* GetWithAHole(const void* list, int32_t index) {
  return index == 0 ? nullptr : g_hostGet(list, index);
}

TEST_F(TarrowToolTest, AnEntryWithoutObjectKeepsTheOthersMatchedWithTheirStartPositions) {
  Begin();
  auto* root = static_cast<void* const*>(session_->App().Table());
  // The entry must be read before SetEntry replaces it. Read afterwards, it would be the
  // replacement, which would then call itself without end.
  g_hostGet = reinterpret_cast<GetFunction>(static_cast<void* const*>(root[34])[37]);
  session_->App().SetEntry(34, 37, reinterpret_cast<void*>(&GetWithAHole));
  mhost::Object* a = document_->AddObject("A", {-100, 0, 0});
  mhost::Object* b = document_->AddObject("B", {0, 50, 0});
  mhost::Object* c = document_->AddObject("C", {100, -50, 20});
  document_->Select({a, b, c});
  const Vec3 press = Screen({-200, 150, 0});
  ASSERT_TRUE(Drag(press, {{30, 0}}));
  // The offset is measured on b, the first object really handed over. If the skipped entry shifted
  // the pairing, c would start from b's {0, 50, 0} instead of its own {100, -50, 20}, and the next
  // check would fail.
  const Vec3 offset = b->position - Vec3{0, 50, 0};
  EXPECT_GT(offset.x, 0);
  EXPECT_EQ(a->position, (Vec3{-100, 0, 0}));  // never handed over, never moved
  ExpectNear(c->position, Vec3{100, -50, 20} + offset);
  EXPECT_EQ(Calls(DOCUMENTS, RECORD_UNDO), 3);  // the undo call is still made for the empty entry
}

}  // namespace

// The whole plug-in in the stand-in host: start-up banner, registration, the drag through the tool
// record's callback, and the failure reports.
#include <gtest/gtest.h>

#include <cstring>

#include "../support/plugin_fixture.h"
#include "mhost/app/constants.h"
#include "mhost/app/images.h"
#include "mhost/app/registrations.h"
#include "mhost/app/scene.h"
#include "mhost/app/settings.h"
#include "mhost/core/wire.h"

namespace {

using mhost::Vec3;

// Checks what the loaded module prints, registers and does to a scene, going through its entry
// actions and the raw bytes of its tool record. Each test starts with Run, which loads the module
// and initialises it, then calls LoadResource and, where the test needs it, Start. The console and
// the registrations are then read back from the same session, which TearDown ends. The drag test
// takes the tool object and its mouse callback out of the record and calls them directly. The
// banner lines are compared whole and in order, with the blank ones being a single space.
const std::vector<std::string> BANNER = {
    " ",
    "================================",
    "Tarrow Move Tool v1.0 R20",
    " from the MORVANE SDK R20",
    "Copyright (c) 2026 the Tarrow Move Tool developers",
    "Adapted and compiled by the Tarrow Move Tool team, 2026-12-22",
    "================================",
    " ",
};

class StartupTest : public testsupport::SessionTest {
 protected:
  // Options must be complete before this call, because they are handed over at load. The entry
  // actions that follow are left to each test, so that it can check their answers itself.
  mhost::Session& Run(mhost::HostOptions options = {}) {
    auto& host = LoadPlugin(std::move(options));
    EXPECT_EQ(host.SystemInit(), 1);
    return host;
  }
  void TearDown() override {
    // A test that never got a session has nothing to end. Otherwise the end must answer 1, even
    // after a refused registration or a failed resource load.
    if (session_) {
      EXPECT_EQ(session_->End(), 1);
    }
    SessionTest::TearDown();
  }
  // Looks the tool up by kind and id together, since the companion node is registered under the
  // same id. The result is null when the tool is not registered, so callers assert on it before
  // reading the record.
  const mhost::Registration* Tool() {
    return Host().App().Registered().Find(mhost::PLUGIN_KIND_TOOL, 1030693);
  }
};

TEST_F(StartupTest, StartsWithTheBannerAndRegistersToolAndCompanion) {
  auto& host = Run();
  EXPECT_EQ(host.LoadResource(), 1);
  EXPECT_EQ(host.Start(), 1);
  EXPECT_EQ(host.App().Console(), BANNER);
  const mhost::Registration* tool = Tool();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->name, "Tarrow Move Tool");
  EXPECT_EQ(tool->apiVersion, 21000);
  ASSERT_EQ(tool->record.size(), 384u);
  EXPECT_NE(mhost::wire::ReadPointer(tool->record.data(), 64), nullptr);  // the tool object
  // The icon loaded; a host that cannot read it gets the tool without one.
  EXPECT_EQ(mhost::wire::ReadPointer(tool->record.data(), 136) != nullptr, mhost::READS_TIFF);
  // Offsets 144 to 304 in steps of 8 make 21 pointers, and each must be set. The offset is printed
  // on failure to tell which one is null.
  for (size_t offset = 144; offset < 312; offset += 8) {
    EXPECT_NE(mhost::wire::ReadPointer(tool->record.data(), offset), nullptr) << offset;
  }
  const mhost::Registration* node = host.App().Registered().Find(mhost::PLUGIN_KIND_NODE, 1030693);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->record.size(), 320u);
  EXPECT_EQ(mhost::wire::Read<int32_t>(node->record.data(), 0), 0x30000000);
  ASSERT_EQ(host.App().Registered().Descriptions().size(), 1u);
  EXPECT_EQ(host.App().Registered().Descriptions()[0].name, "tooltarrow");
}

TEST_F(StartupTest, ARefusedRegistrationPrintsTheFailureAndLeavesNothing) {
  mhost::HostOptions options;
  options.refuseRegistrationKind = 9;
  auto& host = Run(options);
  EXPECT_EQ(host.LoadResource(), 1);
  EXPECT_EQ(host.Start(), 0);
  EXPECT_EQ(host.App().Console(),
            (std::vector<std::string>{" ", "================================", "Failed to register:",
                                      "Tarrow Move Tool v1.0 R20", "================================", " "}));
}

TEST_F(StartupTest, AResourceThatCannotLoadIsReported) {
  mhost::HostOptions options;
  options.failResourceLoad = true;
  auto& host = Run(options);
  EXPECT_EQ(host.LoadResource(), -1);
  EXPECT_EQ(host.App().Console(),
            (std::vector<std::string>{
                "================================", "Tarrow Move Tool v1.0 R20: Failed to load resource!",
                "================================"}));
  EXPECT_EQ(host.Message(2), -1);  // other messages are not handled and print nothing
  EXPECT_EQ(host.App().Console().size(), 3u);
}

using MouseCallback = bool (*)(void* tool, void* document, void* settings, void* view, void* window,
                               void* event);

TEST_F(StartupTest, ADragThroughTheToolRecordLandsOnTheTargetAndEscapeRestores) {
  auto& host = Run();
  ASSERT_EQ(host.LoadResource(), 1);
  ASSERT_EQ(host.Start(), 1);
  const mhost::Registration* tool = Tool();
  ASSERT_NE(tool, nullptr);
  void* object = mhost::wire::ReadPointer(tool->record.data(), 64);
  // Offset 160 lies in the pointer range checked by the first test. The cast holds only while
  // MouseCallback matches the signature the plug-in compiled for that slot.
  auto mouse = reinterpret_cast<MouseCallback>(mhost::wire::ReadPointer(tool->record.data(), 160));

  mhost::Scene& world = host.App().GetScene();
  mhost::Document* document = world.AddDocument("scene");
  mhost::View* view = world.AddView(document);
  mhost::Window* window = world.AddWindow(view);
  mhost::Object* crate = document->AddObject("Crate", {-120, 40, 0});
  mhost::Object* lamp = document->AddObject("Lamp", {-80, -60, 150});
  mhost::Object* barrel = document->AddObject("Barrel", {-160, -20, -90});
  mhost::Object* anchor = document->AddObject("Anchor", {130, 70, 40});
  document->Select({crate, lamp, barrel});
  // Copies taken before the drag, since the objects' own positions change under it.
  const Vec3 lampStart = lamp->position, barrelStart = barrel->position, crateStart = crate->position;

  // Plays one mouse drag and returns the callback's answer. The press point goes into the event,
  // while the window's script holds the movement that follows and how it ends. The script is
  // cleared first so that steps of an earlier drag are not played again.
  auto drag = [&](const Vec3& press, const Vec3& to, int32_t end) {
    window->script.clear();
    // The steps are relative: five fifths of the distance add up to the way from press to target.
    // From x 100 to x 150, each step is 10.
    for (int i = 0; i < 5; ++i) window->script.push_back({(to.x - press.x) / 5, (to.y - press.y) / 5});
    window->end = end;
    mhost::SettingsStore event;
    event.values[mhost::KEY_X] = press.x;
    event.values[mhost::KEY_Y] = press.y;
    event.values[mhost::KEY_CHANNEL] = mhost::INPUT_CHANNEL_LEFT;
    world.BeginMouseEvent();
    return mouse(object, document, nullptr, view, window, world.MakeEventContainer(event));
  };
  Vec3 near = view->camera.WorldToScreen(anchor->position);
  // Releasing 3 units beside the anchor on screen means that the exact match below can come only
  // from snapping to it, not from the mouse path.
  near.x -= 3;
  ASSERT_TRUE(drag(view->camera.WorldToScreen(crate->position), near, mhost::DRAG_FINISHED));
  // Here (130, 70, 40) - (-120, 40, 0) = (250, 30, 40), so the lamp should end at (170, -30, 190)
  // and the barrel at (90, 10, -50). These two are compared with a tolerance because their targets
  // are computed, unlike the crate's.
  const Vec3 offset = anchor->position - crateStart;
  EXPECT_EQ(crate->position, anchor->position);
  for (const auto& [moved, start] : {std::pair{lamp, lampStart}, std::pair{barrel, barrelStart}}) {
    EXPECT_NEAR(moved->position.x, start.x + offset.x, 1e-6);
    EXPECT_NEAR(moved->position.y, start.y + offset.y, 1e-6);
    EXPECT_NEAR(moved->position.z, start.z + offset.z, 1e-6);
  }
  const Vec3 placed = crate->position;
  // The escaped drag still answers true; what shows the cancel is the crate back at its place
  // before this second drag, not at its original start.
  ASSERT_TRUE(drag(view->camera.WorldToScreen(placed), {30, 30, 0}, mhost::DRAG_ESCAPE));
  EXPECT_EQ(crate->position, placed);
}

}  // namespace

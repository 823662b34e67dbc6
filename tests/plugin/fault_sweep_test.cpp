// The whole story of each scene with one request to the host's allocator refused at a time, and with
// every request from one on refused: whatever the plug-in and the host can no longer do, they leave
// no block behind and make no call the host would count as a fault.
#include <gtest/gtest.h>

#include <string>

#include "mhost/scene_script.h"
#include "mhost/story.h"

namespace {

mhost::SceneScript Scene(const std::string& name) {
  std::string error;
  auto script = name.empty()
                    ? mhost::ParseSceneScript(mhost::DefaultSceneJson(), "default scene", &error)
                    : mhost::ReadSceneScript(std::string(MRV_SOURCE_DIR) + "/examples/" + name, &error);
  EXPECT_TRUE(script.has_value()) << error;
  return script.value_or(mhost::SceneScript{});
}

struct Outcome {
  int status = -1;
  mhost::StoryReport report;
  std::string errors;
};

Outcome Tell(const mhost::SceneScript& script, mhost::AllocationFault fault) {
  Outcome outcome;
  mhost::StoryOptions options;
  options.pluginPath = MRV_PLUGIN_PATH;
  options.quiet = true;
  options.allocationFault = fault;
  options.report = &outcome.report;
  testing::internal::CaptureStderr();
  outcome.status = mhost::RunStory(script, options);
  outcome.errors = testing::internal::GetCapturedStderr();
  return outcome;
}

TEST(FaultSweep, EveryRefusedAllocationEndsCleanly) {
  for (const char* name : {"", "column.json", "field.json"}) {
    SCOPED_TRACE(*name != '\0' ? name : "default scene");
    const mhost::SceneScript script = Scene(name);
    const Outcome clean = Tell(script, {});
    ASSERT_EQ(clean.status, 0) << clean.errors;
    ASSERT_EQ(clean.report.refusals, 0);
    ASSERT_GT(clean.report.allocations, 0);
    for (int64_t nth = 1; nth <= clean.report.allocations; ++nth) {
      for (const bool persistent : {false, true}) {
        SCOPED_TRACE(std::to_string(nth) + (persistent ? " and every later one" : " alone"));
        const Outcome refused = Tell(script, {nth, persistent});
        EXPECT_EQ(refused.status, 0) << refused.errors;
        EXPECT_GE(refused.report.refusals, 1);
        EXPECT_FALSE(refused.report.firstRefusedSite.empty());
        EXPECT_TRUE(refused.report.faults.empty()) << refused.errors;
        EXPECT_TRUE(refused.report.leaks.empty()) << refused.errors;
      }
    }
  }
}

}  // namespace

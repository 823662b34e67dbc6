// The whole story on a host that lets the plug-in down: one request to the allocator refused at a
// time, or every request from one on; a host library with a hole, without its table, or missing (the
// root table's entries are the host's promise; a library's may be missing). Whatever the plug-in can
// no longer do, it leaves no block behind and makes no call the host would count as a fault (a null
// entry called would end the test program). The validator's sweeps run the same cases.
#include <gtest/gtest.h>

#include <string>

#include "mhost/program/scene_script.h"
#include "mhost/program/sweeps.h"

namespace {

mhost::SceneScript Scene(const std::string& name) {
  std::string error;
  auto script = name.empty()
                    ? mhost::ParseSceneScript(mhost::DefaultSceneJson(), "default scene", &error)
                    : mhost::ReadSceneScript(std::string(MRV_SOURCE_DIR) + "/examples/" + name, &error);
  EXPECT_TRUE(script.has_value()) << error;
  return script.value_or(mhost::SceneScript{});
}

// The story on that host, with what it wrote to standard error kept for a failure.
mhost::StoryReport Play(const mhost::SceneScript& script, const mhost::HostOptions& host,
                        std::string* errors) {
  testing::internal::CaptureStderr();
  mhost::StoryReport report = mhost::PlayQuietly(MRV_PLUGIN_PATH, script, host);
  *errors = testing::internal::GetCapturedStderr();
  return report;
}

TEST(FaultSweep, EveryRefusedAllocationEndsCleanly) {
  for (const char* name : {"", "column.json", "field.json"}) {
    SCOPED_TRACE(*name != '\0' ? name : "default scene");
    const mhost::SceneScript script = Scene(name);
    std::string errors;
    const mhost::StoryReport clean = Play(script, {}, &errors);
    ASSERT_EQ(mhost::FirstProblem(clean), "") << errors;
    ASSERT_TRUE(clean.errors.empty()) << errors;
    ASSERT_EQ(clean.refusals, 0);
    ASSERT_GT(clean.allocations, 0);
    for (const mhost::SweepCase& refused : mhost::AllocationCases(clean.allocations)) {
      SCOPED_TRACE(refused.what);
      const mhost::StoryReport report = Play(script, refused.host, &errors);
      EXPECT_GE(report.refusals, 1);
      EXPECT_FALSE(report.firstRefusedSite.empty());
      EXPECT_EQ(mhost::FirstProblem(report), "") << errors;
    }
  }
}

TEST(FaultSweep, AHostLibraryWithAHoleWithoutItsTableOrMissingEndsCleanly) {
  const mhost::SceneScript script = Scene("");
  for (const mhost::SweepCase& shape : mhost::MissingEntryCases()) {
    SCOPED_TRACE(shape.what);
    std::string errors;
    EXPECT_EQ(mhost::FirstProblem(Play(script, shape.host, &errors)), "") << errors;
  }
}

}  // namespace

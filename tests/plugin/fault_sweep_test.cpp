// The whole story on a host that lets the plug-in down: one request to the allocator refused at a
// time, or every request from one on; a host library with a hole, without its table, or missing (the
// root table's entries are the host's promise; a library's may be missing). Whatever the plug-in can
// no longer do, it leaves no block behind and makes no call the host would count as a fault (a null
// entry called would end the test program).
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

Outcome Tell(const mhost::SceneScript& script, mhost::HostOptions host, bool stepsMayFail = false) {
  Outcome outcome;
  mhost::StoryOptions options;
  options.pluginPath = MRV_PLUGIN_PATH;
  options.quiet = true;
  options.host = std::move(host);
  options.stepsMayFail = stepsMayFail;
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
        mhost::HostOptions host;
        host.allocationFault = {nth, persistent};
        const Outcome refused = Tell(script, host);
        EXPECT_EQ(refused.status, 0) << refused.errors;
        EXPECT_GE(refused.report.refusals, 1);
        EXPECT_FALSE(refused.report.firstRefusedSite.empty());
        EXPECT_TRUE(refused.report.faults.empty()) << refused.errors;
        EXPECT_TRUE(refused.report.leaks.empty()) << refused.errors;
      }
    }
  }
}

void ExpectClean(const Outcome& outcome) {
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(outcome.report.faults.empty()) << outcome.errors;
  EXPECT_TRUE(outcome.report.leaks.empty()) << outcome.errors;
}

TEST(FaultSweep, AHostLibraryWithAHoleWithoutItsTableOrMissingEndsCleanly) {
  const mhost::SceneScript script = Scene("");
  const mhost::HostOptions standard;
  for (size_t index = 0; index < standard.libraries.size(); ++index) {
    const mhost::LibraryOptions& library = standard.libraries[index];
    SCOPED_TRACE("library " + std::to_string(library.id));
    for (const auto& [offset, function] : library.entries) {
      SCOPED_TRACE("hole at offset " + std::to_string(offset));
      mhost::HostOptions host;
      host.libraries[index].entries[offset] = nullptr;
      ExpectClean(Tell(script, host, true));
    }
    for (const auto shape : {&mhost::LibraryOptions::present, &mhost::LibraryOptions::infoFails,
                             &mhost::LibraryOptions::nullTable}) {
      mhost::HostOptions host;
      host.libraries[index].*shape = shape == &mhost::LibraryOptions::present ? false : true;
      ExpectClean(Tell(script, host, true));
    }
  }
}

}  // namespace

// The story plays any plug-in: the tool the scene chooses (the first registered by default), the
// plug-in's console lines under the step that wrote them, and the loaded module's own file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_path.h"

namespace {

using testsupport::ProgramRun;

ProgramRun RunProgram(const std::string& arguments) {
  return testsupport::RunHost(arguments);
}

const std::string OTHER = std::string(MRV_FIXTURE_DIR) + "/other_author.so";

// Whether the lines occur whole, one after the other, in this order.
bool InOrder(const std::string& output, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const auto& line : lines) {
    // The newline put in front lets the very first output line match. Moving on by the line's
    // length stops at its last character, so its closing newline can also open the next match: in
    // \"a\\nb\\n\", a is found at 0, the search resumes at 1 and b is found at 2.
    at = ("\n" + output).find("\n" + line + "\n", at);
    if (at == std::string::npos) return false;
    at += line.size();
  }
  return true;
}

// A scene of one selected object, one hover and one drag, with the tool choice given.
std::string SceneFor(const std::string& tool) {
  // Each scene file is its own, and is gone when the test program ends.
  static struct Made {
    std::vector<std::filesystem::path> paths;
    ~Made() {
      for (const auto& path : paths) std::filesystem::remove(path);
    }
  } made;
  const auto& path = made.paths.emplace_back(
      testsupport::TempPath("mhost_any_plugin_" + std::to_string(made.paths.size()) + ".json"));
  std::ofstream(path) << "{" << (tool.empty() ? "" : "\"tool\": " + tool + ", ")
                      << R"("objects": [{"name": "A", "position": [0, 0, 0], "selected": true}],
                             "hover": [10, 10], "drags": [{"steps": [[20, 20], [30, 30]]}]})";
  return path.string();
}

TEST(AnyPlugin, AnotherAuthorsToolsRunThroughTheWholeStory) {
  const ProgramRun run = RunProgram("--plugin " + OTHER + " --scene " + SceneFor("") + " --png " +
                                    testsupport::TempPath("mhost_any_plugin.png").string());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(
      InOrder(run.output,
              {"action 2, plug-in start: 1", "  | Nudge and Probe, two tools of another author",
               "registered: tool 2000101 \"Nudge Tool\", icon 0x0, description none",
               "registered: tool 2000102 \"Probe Tool\", icon 0x0, description none",
               "the scene drives tool 2000101 \"Nudge Tool\"", "the user picks the tool: start accepted",
               "  | Nudge Tool", "hover at (10.000, 10.000): handled, snap target shown: nothing",
               "  | the cursor is over the view", "drag 1: press at (20.000, 20.000), 1 steps",
               "  | a press in the view", "the cursor leaves the view: removal event handled",
               "  | the cursor left the view", "the user leaves the tool: end", "  | the tool was put down",
               "action 3, plug-in end: 1", "  | Nudge and Probe say goodbye"}))
      << run.output;
  std::filesystem::remove(testsupport::TempPath("mhost_any_plugin.png"));
}

// Escape asks a tool that follows the drag to take its move back; a tool that acts on the press alone
// never sees it, which is no fault of the tool's.
TEST(AnyPlugin, EscapeIsExpectedOnlyOfAToolThatFollowsTheDrag) {
  const std::string scene = [] {
    const auto path = testsupport::TempPath("mhost_any_plugin_escape.json");
    std::ofstream(path) << R"({"objects": [{"name": "A", "position": [0, 0, 0], "selected": true}],
                              "drags": [{"steps": [[20, 20], [30, 30]], "escape": true}]})";
    return path.string();
  }();
  struct Case {
    const char* fixture;
    int status;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"lifts_on_press",
       0,
       {"  A           (0.000, 0.000, 0.000)         (0.000, 1.000, 0.000)",
        "  Escape: the tool did not follow the drag, so it never saw the Escape"}},
      {"ignores_escape",
       1,
       {"  A           (0.000, 0.000, 0.000)         (0.000, 1.000, 0.000)         (0.000, 1.000, 0.000)",
        "  Escape: positions were NOT restored", "morvane-host: Escape did not restore the positions"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ProgramRun run = RunProgram("--png '' --plugin " + std::string(MRV_FIXTURE_DIR) + "/" + c.fixture +
                                      ".so --scene " + scene);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_TRUE(InOrder(run.output, c.lines)) << run.output;
  }
  std::filesystem::remove(scene);
}

TEST(AnyPlugin, ARecordWithoutCallbacksGetsNoCall) {
  const ProgramRun run = RunProgram("--png '' --plugin " + std::string(MRV_FIXTURE_DIR) +
                                    "/callbackless_tool.so --scene " + SceneFor(""));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(InOrder(run.output, {"hover at (10.000, 10.000): not handled, snap target shown: nothing",
                                   "morvane-host: the tool did not handle drag 1",
                                   "the cursor leaves the view: removal event not handled",
                                   "the user leaves the tool: end", "action 3, plug-in end: 1"}))
      << run.output;
}

TEST(AnyPlugin, TheSceneChoosesTheToolByIdOrName) {
  struct Case {
    std::string tool;
    int status;
    std::string line;
  };
  const Case cases[] = {
      {"2000102", 0, "the scene drives tool 2000102 \"Probe Tool\""},
      {"\"Probe Tool\"", 0, "the scene drives tool 2000102 \"Probe Tool\""},
      // A tool the scene names that the plug-in does not have is the scene's mistake.
      {"5", 2,
       "morvane-host: the plug-in registered no tool 5; its tools: 2000101 \"Nudge Tool\", 2000102 \"Probe "
       "Tool\""},
      {"\"Nudge\"", 2,
       "morvane-host: the plug-in registered no tool \"Nudge\"; its tools: 2000101 \"Nudge Tool\", 2000102 "
       "\"Probe "
       "Tool\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    const ProgramRun run = RunProgram("--png '' --plugin " + OTHER + " --scene " + SceneFor(c.tool));
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_TRUE(InOrder(run.output, {c.line})) << run.output;
  }
  for (const char* wrong : {"-1", "1.5", "true", "\"\"", "4294967296"}) {
    const ProgramRun run = RunProgram("--plugin " + OTHER + " --scene " + SceneFor(wrong));
    EXPECT_EQ(run.status, 2) << wrong;
    EXPECT_NE(run.output.find(
                  "\"tool\" must be a plug-in id (a whole number from 0 to 4294967295) or a tool's name"),
              std::string::npos)
        << run.output;
  }
}

TEST(AnyPlugin, AModuleElsewhereFindsTheResourcesBesideItself) {
  const auto folder = testsupport::TempPath("mhost_any_plugin_module");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(MRV_PLUGIN_PATH, folder / "tarrowtool.so");
  const std::string plugin = "--png '' --plugin " + (folder / "tarrowtool.so").string();
  // No res folder beside the copy: the plug-in reports it, though the build's own lies beside the host.
  const ProgramRun bare = RunProgram(plugin);
  EXPECT_TRUE(InOrder(bare.output, {"action 6, message 1 (load the resource): -1",
                                    "  | Tarrow Move Tool v1.0 R20: Failed to load resource!"}))
      << bare.output;
  std::filesystem::copy(std::filesystem::path(MRV_PLUGIN_PATH).parent_path() / "res", folder / "res");
  const ProgramRun beside = RunProgram("--quiet " + plugin);
  EXPECT_EQ(beside.status, 0) << beside.output;
  EXPECT_EQ(beside.output, "");
  std::filesystem::remove_all(folder);
}

// A plug-in that breaks what the host must trust gets one line and status 1, not a crash of the host or
// a run that reads as a success: one that ends the process from inside the story with status 0, one
// whose module record points outside the module.
TEST(AnyPlugin, APluginThatBreaksTheHostsTrustGetsOneLineAndStatus1) {
  const struct {
    const char* fixture;
    const char* line;  // the start of the one line
  } cases[] = {
      {"exits_at_start",
       "morvane-host: the plug-in ended the process during the plug-in's start (actions 1, 6 and 2); the "
       "story did not finish\n"},
      {"points_elsewhere",
       "morvane-host: the module record points outside the module's own memory: module id at 0x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ProgramRun run =
        RunProgram("--quiet --plugin " + std::string(MRV_FIXTURE_DIR) + "/" + c.fixture + ".so");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.substr(0, std::strlen(c.line)), c.line);
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
}

}  // namespace

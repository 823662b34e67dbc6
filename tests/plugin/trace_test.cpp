// The trace of the boundary as an author meets it: written by the story, read back line by line,
// counted by trace summary, and compared by trace diff with the trace of a rebuilt plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mhost/program/scene_script.h"
#include "program_run.h"

// Named, so that a unity build of the tests keeps this file's names apart.
namespace trace_test {

using testsupport::ProgramRun;

std::filesystem::path Temporary(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("mhost_trace_" + std::to_string(getpid()) + "_" + name);
}

std::vector<nlohmann::json> ReadTrace(const std::filesystem::path& path) {
  std::vector<nlohmann::json> crossings;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    crossings.push_back(nlohmann::json::parse(line, nullptr, false));
    EXPECT_TRUE(crossings.back().is_object()) << line;
  }
  return crossings;
}

ProgramRun Traced(const std::filesystem::path& trace, const std::string& plugin = {}) {
  return testsupport::RunHost("--png '' --quiet --trace " + trace.string() +
                              (plugin.empty() ? "" : " --plugin " + plugin));
}

TEST(Trace, TheDefaultStorysCrossingsAreTheCallsTheStoryMakes) {
  const auto path = Temporary("story.jsonl");
  const ProgramRun run = Traced(path);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<nlohmann::json> crossings = ReadTrace(path);
  std::filesystem::remove(path);
  ASSERT_FALSE(crossings.empty());

  // The host's calls of the plug-in, in the story's order, from the default scene: a hover, its drags,
  // the cursor leaving.
  std::string error;
  const auto scene = mhost::ParseSceneScript(mhost::DefaultSceneJson(), "default scene", &error);
  ASSERT_TRUE(scene) << error;
  std::vector<std::string> expected = {"action action 1", "action message 1", "action action 2",
                                       "callback InitSettings", "callback StartTool"};
  if (scene->hover) expected.push_back("callback ShowCursorInfo");
  size_t steps = 0, selected = 0;
  for (const auto& drag : scene->drags) {
    expected.push_back("callback HandleMouseInput");
    steps += drag.steps.size() - 1;
  }
  for (const auto& object : scene->objects) selected += object.selected ? 1 : 0;
  expected.insert(expected.end(), {"callback ShowCursorInfo", "callback EndTool", "action action 3"});
  std::vector<std::string> hostCalls;
  std::map<std::string, size_t> pluginCalls;
  int64_t previous = -1;
  for (const auto& crossing : crossings) {
    EXPECT_GT(crossing.at("n").get<int64_t>(), previous);
    previous = crossing.at("n").get<int64_t>();
    for (const char* key : {"us", "step", "where", "args"}) EXPECT_TRUE(crossing.contains(key)) << crossing;
    const std::string kind = crossing.at("kind"), name = crossing.at("name");
    if (kind == "action" || kind == "callback") hostCalls.push_back(kind + " " + name);
    ++pluginCalls[kind + " " + name];
    if (name == "SetObjectPosition") {
      EXPECT_EQ(crossing.at("where"), "18.4");
      EXPECT_TRUE(crossing.at("args")[0].contains("object")) << crossing;
      EXPECT_EQ(crossing.at("args")[1].at("point").size(), 3u) << crossing;
      EXPECT_EQ(crossing.at("step").get<std::string>().rfind("drag ", 0), 0u) << crossing;
    }
  }
  EXPECT_EQ(hostCalls, expected);
  // Every step of every drag moves every selected object once; each drag polls once past its steps.
  EXPECT_EQ(pluginCalls["host SetObjectPosition"], steps * selected);
  EXPECT_EQ(pluginCalls["host PollMouseDrag"], steps + scene->drags.size());
  EXPECT_EQ(pluginCalls["host RegisterPlugin"], 2u);  // the tool and its companion node
  // Nothing failed in a story that went well: a comparison, a snap that finds nothing and a result the
  // plug-in ignores are answers, not failures, and would otherwise be named as the reason of a failed start.
  for (const auto& crossing : crossings) EXPECT_FALSE(crossing.value("failed", false)) << crossing;
}

TEST(Trace, DiffStopsAtTheFirstPositionARebuiltPluginSetsOtherwise) {
  const auto before = Temporary("before.jsonl"), again = Temporary("again.jsonl"),
             after = Temporary("after.jsonl");
  ASSERT_EQ(Traced(before).status, 0);
  ASSERT_EQ(Traced(again).status, 0);
  const ProgramRun nudged = Traced(after, std::string(MRV_FIXTURE_DIR) + "/tarrow_nudged/tarrow_nudged.so");
  ASSERT_EQ(nudged.status, 0) << nudged.output;

  // Two runs of one build differ only in times and addresses.
  const ProgramRun same = testsupport::RunHost("trace diff " + before.string() + " " + again.string());
  EXPECT_EQ(same.status, 0) << same.output;
  EXPECT_EQ(same.output.rfind("the traces do not part: ", 0), 0u) << same.output;

  const ProgramRun diff = testsupport::RunHost("trace diff " + before.string() + " " + after.string());
  EXPECT_EQ(diff.status, 1) << diff.output;
  const size_t minus = diff.output.find("\n- "), plus = diff.output.find("\n+ ");
  ASSERT_NE(minus, std::string::npos) << diff.output;
  ASSERT_NE(plus, std::string::npos) << diff.output;
  const std::string left = diff.output.substr(minus + 3, plus - minus - 3);
  const std::string right = diff.output.substr(plus + 3);
  EXPECT_EQ(left.rfind("drag 1  host SetObjectPosition (18.4) ", 0), 0u) << diff.output;
  EXPECT_EQ(right.rfind("drag 1  host SetObjectPosition (18.4) ", 0), 0u) << diff.output;
  // The crossings before it are shown, the last of them the object the position is for.
  EXPECT_NE(diff.output.find("  drag 1  host ObjectArrayGet (34.37) "), std::string::npos) << diff.output;
  // The first crossing that parts is the first position set: every earlier one is alike.
  const std::vector<nlohmann::json> first = ReadTrace(before), second = ReadTrace(after);
  size_t firstPosition = 0;
  while (firstPosition < first.size() && first[firstPosition].at("name") != "SetObjectPosition")
    ++firstPosition;
  EXPECT_NE(diff.output.find("the traces part at crossing " + std::to_string(firstPosition + 1) + " "),
            std::string::npos)
      << diff.output;
  ASSERT_LT(firstPosition, second.size());
  const auto& a = first[firstPosition].at("args")[1].at("point");
  const auto& b = second[firstPosition].at("args")[1].at("point");
  EXPECT_DOUBLE_EQ(b[0].get<double>() - a[0].get<double>(), 1.0);

  const ProgramRun summary = testsupport::RunHost("trace summary " + before.string());
  EXPECT_EQ(summary.status, 0) << summary.output;
  EXPECT_NE(summary.output.find("  host SetObjectPosition\n"), std::string::npos) << summary.output;
  for (const auto& path : {before, again, after}) std::filesystem::remove(path);
}

// validate --trace: the children's crossings, each with the check that made it.
TEST(Trace, ValidateTracesEachChecksSessionsWithTheCheck) {
  const auto path = Temporary("validate.jsonl");
  const ProgramRun run = testsupport::RunHost("validate " + std::string(MRV_PLUGIN_PATH) +
                                              " --only 'entry.[sv]*' --trace " + path.string());
  ASSERT_EQ(run.status, 0) << run.output;
  std::map<std::string, size_t> starts;
  for (const auto& crossing : ReadTrace(path)) {
    if (crossing.at("kind") == "action" && crossing.at("name") == "action 2")
      ++starts[crossing.at("context").get<std::string>()];
  }
  std::filesystem::remove(path);
  // entry.start starts the plug-in once; entry.version-gate never starts it.
  EXPECT_EQ(starts, (std::map<std::string, size_t>{{"entry.start", 1}})) << run.output;
}

TEST(Trace, WhatCannotBeReadOrWrittenIsTheUsersMistake) {
  const auto broken = Temporary("broken.jsonl");
  std::ofstream(broken) << "{\"n\":0,\"kind\":\"host\",\"name\":\"A\"}\nnot json\n";
  struct Case {
    std::string arguments;
    std::string line;
  };
  const Case cases[] = {
      {"--png '' --trace /nonexistent/folder/t.jsonl",
       "morvane-host: cannot write the trace to /nonexistent/folder/t.jsonl: No such file or directory\n"},
      {"trace summary /nonexistent/t.jsonl",
       "morvane-host: cannot read the trace /nonexistent/t.jsonl: No such file or directory\n"},
      {"trace diff " + broken.string() + " " + broken.string(),
       "morvane-host: " + broken.string() +
           ":2: not a crossing of a trace (one JSON object with kind and name a line)\n"},
      {"trace summary", "--help lists the options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = testsupport::RunHost(c.arguments);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
  }
  std::filesystem::remove(broken);
}

}  // namespace trace_test

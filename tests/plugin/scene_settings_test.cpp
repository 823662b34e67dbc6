// A scene sets the driven tool's settings by the names of its settings description: what it sets
// changes what the tool does, and a name or value the description does not have is answered 2 in one
// line with what would do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"
#include "temp_path.h"

namespace {

namespace fs = std::filesystem;

// The default scene with the settings given, as a file of its own.
std::string SceneWith(const std::string& name, const std::string& settings) {
  std::ifstream in(std::string(MRV_SOURCE_DIR) + "/examples/default.json");
  std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The new member goes in right behind the scene's opening brace, so it comes first and ends with
  // a comma. That needs the default scene to have at least one member of its own after the brace.
  const size_t brace = scene.find('{');
  scene.insert(brace + 1, "\n  \"settings\": " + settings + ",");
  const fs::path path = testsupport::TempPath("scene_settings_" + name + ".json");
  // The unnamed stream is closed at the end of this statement, so the scene is wholly on disk
  // before its path reaches the program.
  std::ofstream(path) << scene;
  return path.string();
}

// Runs the whole story on a scene file and hands back output and status. The paths are joined into
// the command text without quotes. Every call names the same picture file, so a later story writes
// over an earlier one's.
testsupport::ProgramRun Story(const std::string& scene) {
  return testsupport::RunHost("--plugin " + std::string(MRV_PLUGIN_PATH) + " --png " +
                              testsupport::TempPath("scene_settings.png").string() + " --scene " + scene);
}

TEST(SceneSettings, ASettingTheSceneSetsChangesWhatTheToolDoes) {
  const testsupport::ProgramRun snapping =
      Story(SceneWith("on", R"({"Snapping": {"Enable Snapping": true}})"));
  ASSERT_EQ(snapping.status, 0) << snapping.output;
  // The point is where the anchor stands in the default scene; the drag ends on it exactly because
  // it snapped.
  EXPECT_NE(snapping.output.find("snapped onto Anchor at (3.000, 1.500, 0.500)"), std::string::npos)
      << snapping.output;
  // Switched off in the tool's own settings: the host's snapping library snaps nothing for it.
  const testsupport::ProgramRun off =
      Story(SceneWith("off", R"({"Snapping": {"Enable Snapping": false}, "Realtime Update": true})"));
  ASSERT_EQ(off.status, 0) << off.output;
  EXPECT_NE(off.output.find("the scene's settings:"), std::string::npos) << off.output;
  EXPECT_NE(off.output.find("Realtime Update (703) = true"), std::string::npos) << off.output;
  EXPECT_NE(off.output.find("snap target shown: nothing"), std::string::npos) << off.output;
  // An absent text proves little by itself. The lines around it show that the settings were read,
  // that the drag ran without a snap target and that the story reached its Escape.
  EXPECT_EQ(off.output.find("snapped onto"), std::string::npos) << off.output;
  EXPECT_NE(off.output.find("Escape: every position restored"), std::string::npos) << off.output;
}

TEST(SceneSettings, AWrongNameOrValueIsAnsweredInOneLineWithWhatWouldDo) {
  const struct {
    const char* name;
    const char* settings;
    const char* says;
  } cases[] = {
      {"unknown", R"({"Snap Radius": 4})",
       R"(settings "Snap Radius": the tool has no such setting (it has Realtime Update, Snapping))"},
      {"nested", R"({"Snapping": {"Enable Snaping": false}})",
       R"(settings "Snapping" / "Enable Snaping": the tool has no such setting in "Snapping" (it has Enable )"
       R"(Snapping, Snap Radius, Point Targets, Guide Targets))"},
      {"bool", R"({"Realtime Update": 1})", R"(settings "Realtime Update" takes true or false)"},
      {"real", R"({"Snapping": {"Snap Radius": "wide"}})",
       R"(settings "Snapping" / "Snap Radius" takes a number)"},
      {"container", R"({"Snapping": true})",
       R"(settings "Snapping" is a container: an object of its settings)"},
  };
  // Each case writes a scene file under its own name, so a failing one can be looked at
  // afterwards.
  for (const auto& c : cases) {
    const testsupport::ProgramRun run = Story(SceneWith(c.name, c.settings));
    EXPECT_EQ(run.status, 2) << c.name << "\n" << run.output;
    const size_t at = run.output.find("morvane-host: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    // Cuts the first message of the program down to its one line. Were there no line end after it,
    // the count would be huge and substr would simply take the rest.
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    // The refusal has to come before the first drag, yet after it the plug-in is still unloaded in
    // order, which the allocator's closing report on the next line shows.
    EXPECT_EQ(run.output.find("drag 1"), std::string::npos) << "the story went on: " << run.output;
    EXPECT_NE(run.output.find("blocks left, no leaks"), std::string::npos) << run.output;
  }
  // A list is valid JSON, so this reaches the check of the value's kind and not the parser's
  // error.
  const testsupport::ProgramRun notAnObject = Story(SceneWith("list", "[1]"));
  EXPECT_EQ(notAnObject.status, 2);
  EXPECT_NE(notAnObject.output.find("\"settings\" must be an object of name: value"), std::string::npos)
      << notAnObject.output;
}

TEST(SceneSettings, ListNamesTheSettingsAScenesSettingsTake) {
  const testsupport::ProgramRun run =
      testsupport::RunHost("--plugin " + std::string(MRV_PLUGIN_PATH) + " --list --png " +
                           testsupport::TempPath("scene_settings.png").string());
  ASSERT_EQ(run.status, 0) << run.output;
  // One text over several lines checks names, ids, types, indentation and order together. It stops
  // after Snap Radius, so settings listed behind that one do not matter here.
  EXPECT_NE(run.output.find("  the tool's settings, by the names a scene's \"settings\" takes:\n"
                            "    Realtime Update (703): bool\n"
                            "    Snapping (440000119): container\n"
                            "        Enable Snapping (440000121): bool\n"
                            "        Snap Radius (440000120): real\n"),
            std::string::npos)
      << run.output;
}

}  // namespace

// Scene scripts: the examples read, and every broken file gets one line naming it and the problem.
#include "mhost/program/scene_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_path.h"

namespace {

// Covers scenes that must be accepted, both parsed from memory and read from disk. A change to the
// format that breaks a shipped example fails here.
TEST(SceneScript, DefaultAndExamplesRead) {
  std::string error;
  // The second argument is the name that error lines begin with. The result is empty on failure,
  // and the reason is then in error.
  auto script = mhost::ParseSceneScript(mhost::DefaultSceneJson(), "default", &error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->objects.size(), 5u);
  EXPECT_EQ(script->objects[0].name, "Crate");
  EXPECT_TRUE(script->objects[0].selected);
  EXPECT_FALSE(script->objects[3].selected);
  EXPECT_EQ(script->camera.width, 640);
  ASSERT_EQ(script->drags.size(), 2u);
  EXPECT_FALSE(script->drags[0].escape);
  EXPECT_TRUE(script->drags[1].escape);
  ASSERT_TRUE(script->hover);
  for (const char* name : {"default.json", "column.json", "field.json"}) {
    const std::string path = std::string(MRV_SOURCE_DIR) + "/examples/" + name;
    EXPECT_TRUE(mhost::ReadSceneScript(path, &error)) << error;
  }
}

TEST(SceneScript, BrokenFilesAreNamedWithTheirProblem) {
  // A valid objects list without the outer braces. Cases wrap it in braces and append one faulty
  // key, so the appended part is the sole cause of the error.
  const std::string objects = R"("objects": [{"name": "A", "position": [0, 0, 0], "selected": true}])";
  struct Case {
    std::string json;
    std::string error;
  };
  const Case cases[] = {
      {"{",
       "f.json: not valid JSON at line 1, column 2: syntax error while parsing object key - unexpected "
       "end of input; expected string literal"},
      {"{\n  \"objects\": [\n    {\"name\": \"A\",, }\n  ]\n}",
       "f.json: not valid JSON at line 3, column 18: syntax error while parsing object key - unexpected ','; "
       "expected string literal"},
      {"[]", "f.json: the scene must be an object"},
      {"{}", "f.json: \"objects\" must be a non-empty list"},
      {R"({"objects": [{"name": "A", "position": [0, 0, 0]}]})",
       "f.json: no object is selected: mark the objects the drags move with \"selected\": true"},
      {R"({"objects": [{"name": "A", "position": [0, "x", 0], "selected": true}]})",
       "f.json: objects[0].position[1] is not a number"},
      {R"({"objects": [{"name": "A", "position": [0, 0], "selected": true}]})",
       "f.json: objects[0].position must be a list of 3 numbers"},
      {"{" + objects + R"(, "drags": [{"steps": [[1, 2], [3, "four"]]}]})",
       "f.json: drags[0].steps[1][1] is not a number"},
      {"{" + objects + R"(, "drags": [{"steps": []}]})", "f.json: drags[0].steps must be a non-empty list"},
      {"{" + objects + R"(, "colour": 1})",
       "f.json: the scene has an unknown key \"colour\"; the keys there are name, tool, camera, objects, "
       "snap, "
       "settings, hover, drags"},
      {"{" + objects + R"(, "camera": {"centre": [0, 0, 0]}})",
       "f.json: \"camera\" has an unknown key \"centre\"; the keys there are center, pixelsPerUnit, width, "
       "height"},
      {"{" + objects + R"(, "drags": [{"steps": [[0, 0]], "esc": true}]})",
       "f.json: drags[0] has an unknown key \"esc\"; the keys there are steps, escape"},
      {"{" + objects + R"(, "colour\n\u0000": 1})",
       "f.json: the scene has an unknown key \"colour\\n\\x00\"; the keys there are name, tool, camera, "
       "objects, "
       "snap, settings, hover, drags"},
      {"{" + objects + R"(, "camera": {"pixelsPerUnit": 0}})",
       "f.json: camera.pixelsPerUnit must be above 0"},
      {"{" + objects + R"(, "snap": {"radius": -1}})", "f.json: snap.radius must not be negative"},
      // Sizes are checked as numbers before they become integers.
      {"{" + objects + R"(, "camera": {"width": 1e10}})",
       "f.json: camera.width must be a whole number from 16 to 8192"},
      {"{" + objects + R"(, "camera": {"height": -1e300}})",
       "f.json: camera.height must be a whole number from 16 to 8192"},
      {"{" + objects + R"(, "camera": {"width": 320.5}})",
       "f.json: camera.width must be a whole number from 16 to 8192"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(mhost::ParseSceneScript(c.json, "f.json", &error)) << c.json;
    // The whole line is compared, so rewording a message or adding a key to the scene format means
    // changing this table too.
    EXPECT_EQ(error, c.error) << c.json;
  }
}

// A camera whose conversions give no numbers, or do not come back, is the scene's fault: refused when
// read, never blamed on the plug-in.
TEST(SceneScript, UnusableCamerasAreRefused) {
  const std::string objects = R"("objects": [{"name": "A", "position": [0, 0, 0], "selected": true}])";
  // All three values are finite and the scale is above 0, so a range check on a single key would
  // not catch them. Near 1e19 neighbouring doubles lie 2048 apart, so a shift of one unit is lost
  // in rounding.
  for (const char* camera :
       {R"({"center": [0, 0, 1e19]})", R"({"center": [1e300, 0, 0]})", R"({"pixelsPerUnit": 1e306})"}) {
    std::string error;
    EXPECT_FALSE(mhost::ParseSceneScript("{" + objects + R"(, "camera": )" + camera + "}", "f.json", &error))
        << camera;
    // rfind with position 0 tests whether the line starts with this text; the detail after it is
    // left open.
    EXPECT_EQ(error.rfind("f.json: the camera cannot be used: ", 0), 0u) << error;
  }
  // Large centres and tiny scales that still convert both ways must pass, so the check cannot be
  // replaced by a narrow limit.
  for (const char* camera : {R"({"center": [1e6, -1e6, 1e6]})", R"({"pixelsPerUnit": 0.001})"}) {
    std::string error;
    EXPECT_TRUE(mhost::ParseSceneScript("{" + objects + R"(, "camera": )" + camera + "}", "f.json", &error))
        << camera << ": " << error;
  }
}

// Only regular files of a scene's size are read: a device, a folder or a file too large is named for
// what it is, and a file that cannot be opened says why.
TEST(SceneScript, ReadsOnlyRegularFilesOfBoundedSize) {
#ifdef _WIN32
  GTEST_SKIP() << "the cases name POSIX paths and the C library's messages";
#endif
  const auto large = testsupport::TempPath("mhost_scene_too_large.json");
  // Creates the file empty, because resize_file needs one that exists.
  std::ofstream{large};
  // 64 << 20 is 67108864, the largest size allowed, so the file is exactly one byte too large.
  std::filesystem::resize_file(large, (64u << 20) + 1);  // sparse: no disk is written
  const auto unreadable = testsupport::TempPath("mhost_scene_unreadable.json");
  std::ofstream(unreadable) << "{}";
  std::filesystem::permissions(unreadable, std::filesystem::perms::none);
  // Root can open the file in spite of its permissions, so this is tried out instead of assumed.
  // If it opens, the last case gets an empty error text and the loop skips it.
  const bool asRoot = std::ifstream(unreadable).good();
  struct Case {
    std::string path;
    std::string error;
  };
  // The kind of file has to be checked before reading: /dev/zero never ends, so a reader that went
  // by its content would not finish.
  const Case cases[] = {
      {"/nonexistent/scene.json", "/nonexistent/scene.json: cannot be read: No such file or directory"},
      {"/dev/zero", "/dev/zero: is not a regular file (a device, pipe or socket)"},
      {"/tmp", "/tmp: is a directory, not a scene file"},
      {large.string(), large.string() + ": is 67108865 bytes; a scene may have at most 67108864 (64 MiB)"},
      {unreadable.string(), asRoot ? "" : unreadable.string() + ": cannot be read: Permission denied"},
  };
  for (const auto& c : cases) {
    if (c.error.empty()) continue;
    std::string error;
    EXPECT_FALSE(mhost::ReadSceneScript(c.path, &error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
  // The checks above do not stop the test when they fail, so both files are removed either way.
  // Deleting the unreadable one depends on the rights of its folder, not on its own.
  std::filesystem::remove(large);
  std::filesystem::remove(unreadable);
}

TEST(SceneScript, HelpNamesEveryKeyWithItsDefault) {
  // The lines are matched with their padding and line break, so a changed default, wording or
  // column width fails here. A key without a default says "required" in its place.
  const std::string help = mhost::SceneKeysHelp();
  for (const char* line :
       {"  in camera:\n",
        "    pixelsPerUnit  screen pixels per world unit at the centre, above 0 (default: 40)\n",
        "    escape         true ends the drag with Escape instead of a release (default: false)\n",
        "    objects        a non-empty list of objects, at least one selected (required)\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line << help;
}

}  // namespace

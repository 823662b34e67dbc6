// Scene scripts: the examples read, and every broken file gets one line naming it and the problem.
#include "mhost/scene_script.h"

#include <gtest/gtest.h>

namespace {

TEST(SceneScript, DefaultAndExamplesRead) {
  std::string error;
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
  const std::string objects = R"("objects": [{"name": "A", "position": [0, 0, 0], "selected": true}])";
  struct Case {
    std::string json;
    std::string error;
  };
  const Case cases[] = {
      {"{", "f.json: not valid JSON"},
      {"[]", "f.json: the scene must be an object"},
      {"{}", "f.json: \"objects\" must be a non-empty list"},
      {R"({"objects": [{"name": "A", "position": [0, 0, 0]}]})", "f.json: no object is selected"},
      {R"({"objects": [{"name": "A", "position": [0, "x", 0], "selected": true}]})",
       "f.json: objects[0].position[1] is not a number"},
      {R"({"objects": [{"name": "A", "position": [0, 0], "selected": true}]})",
       "f.json: objects[0].position must be a list of 3 numbers"},
      {"{" + objects + R"(, "drags": [{"steps": [[1, 2], [3, "four"]]}]})",
       "f.json: drags[0].steps[1][1] is not a number"},
      {"{" + objects + R"(, "drags": [{"steps": []}]})", "f.json: drags[0].steps must be a non-empty list"},
      {"{" + objects + R"(, "colour": 1})", "f.json: the scene has an unknown key \"colour\""},
      {"{" + objects + R"(, "camera": {"pixelsPerUnit": 0}})",
       "f.json: camera.pixelsPerUnit must be above 0"},
      {"{" + objects + R"(, "snap": {"radius": -1}})", "f.json: snap.radius must not be negative"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(mhost::ParseSceneScript(c.json, "f.json", &error)) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
}

TEST(SceneScript, MissingFileIsNamed) {
  std::string error;
  EXPECT_FALSE(mhost::ReadSceneScript("/nonexistent/scene.json", &error));
  EXPECT_EQ(error, "/nonexistent/scene.json: cannot be read");
}

}  // namespace

#pragma once
// A scene for morvane-host and the script played on it, read from JSON.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "mhost/app/scene.h"
#include "mhost/program/tool_choice.h"

namespace mhost {

using Vector3 = std::array<double, 3>;
using ScreenPoint = std::array<double, 2>;

struct ScriptObject {
  std::string name;
  Vector3 position{};
  bool selected = false;
};

struct ScriptCamera {
  Vector3 center{};           // the world point at the middle of the view
  double pixelsPerUnit = 40;  // screen pixels per world unit
  int width = 640;
  int height = 480;
};

struct ScriptDrag {
  std::vector<ScreenPoint> steps;  // the press point first, then each mouse position
  bool escape = false;             // the drag ends with Escape instead of a release
};

struct SceneScript {
  std::string name;
  ToolChoice tool;       // "tool": a plug-in id or a tool's name; neither: the first tool registered
  std::string settings;  // "settings": the JSON object's text, checked once the tool is known; empty: none
  ScriptCamera camera;
  std::vector<ScriptObject> objects;
  std::vector<Vector3> snapTargets;  // points to snap to besides the objects' own positions
  double snapRadius = 12;            // in screen pixels
  std::optional<ScreenPoint> hover;
  std::vector<ScriptDrag> drags;
};

// Parses a script; on failure answers nothing and sets the error to one line naming the source and the
// problem: the line and column of invalid JSON, the valid keys beside an unknown one, the range a
// value must lie in. A camera whose conversions cannot work is refused here.
std::optional<SceneScript> ParseSceneScript(const std::string& json, const std::string& source,
                                            std::string* error);
// Reads only a regular file of at most 64 MiB; a directory, a device or a file that cannot be opened gets
// one line saying so.
std::optional<SceneScript> ReadSceneScript(const std::string& path, std::string* error);

// The host's view camera for the scene's camera: it looks along +z at the centre.
Camera ViewCamera(const ScriptCamera& camera);

// Every scene key with what it takes and its default, grouped by where it is written, for --help.
std::string SceneKeysHelp();

// The scene morvane-host runs when it is given none.
const std::string& DefaultSceneJson();

}  // namespace mhost

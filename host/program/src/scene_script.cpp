#include "mhost/scene_script.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace mhost {

namespace {

using nlohmann::json;

// A problem found while reading, with the place in the document where it was found.
struct Invalid {
  std::string what;
};

void RequireKeys(const json& object, const std::string& where, const std::set<std::string>& allowed) {
  if (!object.is_object()) throw Invalid{where + " must be an object"};
  for (const auto& [key, value] : object.items()) {
    if (allowed.count(key) == 0) throw Invalid{where + " has an unknown key \"" + key + "\""};
  }
}

double Number(const json& value, const std::string& where) {
  if (!value.is_number()) throw Invalid{where + " is not a number"};
  const double number = value.get<double>();
  if (!std::isfinite(number)) throw Invalid{where + " is not a finite number"};
  return number;
}

template <size_t N>
std::array<double, N> Point(const json& value, const std::string& where) {
  if (!value.is_array() || value.size() != N)
    throw Invalid{where + " must be a list of " + std::to_string(N) + " numbers"};
  std::array<double, N> point{};
  for (size_t i = 0; i < N; ++i) point[i] = Number(value[i], where + "[" + std::to_string(i) + "]");
  return point;
}

SceneScript Build(const json& document) {
  RequireKeys(document, "the scene", {"name", "tool", "camera", "objects", "snap", "hover", "drags"});
  SceneScript script;
  if (document.contains("name")) {
    if (!document["name"].is_string()) throw Invalid{"\"name\" is not a text"};
    script.name = document["name"].get<std::string>();
  }
  if (document.contains("tool")) {
    const json& tool = document["tool"];
    if (tool.is_string() && !tool.get<std::string>().empty()) {
      script.tool.name = tool.get<std::string>();
    } else if (tool.is_number_unsigned() && tool.get<uint64_t>() <= UINT32_MAX) {
      script.tool.id = static_cast<uint32_t>(tool.get<uint64_t>());
    } else {
      throw Invalid{"\"tool\" must be a plug-in id (a whole number from 0 to 4294967295) or a tool's name"};
    }
  }
  if (document.contains("camera")) {
    const json& camera = document["camera"];
    RequireKeys(camera, "\"camera\"", {"center", "pixelsPerUnit", "width", "height"});
    if (camera.contains("center")) script.camera.center = Point<3>(camera["center"], "camera.center");
    if (camera.contains("pixelsPerUnit"))
      script.camera.pixelsPerUnit = Number(camera["pixelsPerUnit"], "camera.pixelsPerUnit");
    if (camera.contains("width"))
      script.camera.width = static_cast<int>(Number(camera["width"], "camera.width"));
    if (camera.contains("height"))
      script.camera.height = static_cast<int>(Number(camera["height"], "camera.height"));
    if (script.camera.pixelsPerUnit <= 0) throw Invalid{"camera.pixelsPerUnit must be above 0"};
    if (script.camera.width < 16 || script.camera.height < 16 || script.camera.width > 8192 ||
        script.camera.height > 8192) {
      throw Invalid{"the camera's width and height must be between 16 and 8192"};
    }
  }
  if (!document.contains("objects") || !document["objects"].is_array() || document["objects"].empty()) {
    throw Invalid{"\"objects\" must be a non-empty list"};
  }
  for (size_t i = 0; i < document["objects"].size(); ++i) {
    const json& item = document["objects"][i];
    const std::string where = "objects[" + std::to_string(i) + "]";
    RequireKeys(item, where, {"name", "position", "selected"});
    ScriptObject object;
    if (!item.contains("name") || !item["name"].is_string() || item["name"].get<std::string>().empty()) {
      throw Invalid{where + ".name must be a non-empty text"};
    }
    object.name = item["name"].get<std::string>();
    if (!item.contains("position")) throw Invalid{where + ".position is missing"};
    object.position = Point<3>(item["position"], where + ".position");
    if (item.contains("selected")) {
      if (!item["selected"].is_boolean()) throw Invalid{where + ".selected must be true or false"};
      object.selected = item["selected"].get<bool>();
    }
    script.objects.push_back(std::move(object));
  }
  bool anySelected = false;
  for (const auto& object : script.objects) anySelected = anySelected || object.selected;
  if (!anySelected) throw Invalid{"no object is selected"};
  if (document.contains("snap")) {
    const json& snap = document["snap"];
    RequireKeys(snap, "\"snap\"", {"radius", "targets"});
    if (snap.contains("radius")) script.snapRadius = Number(snap["radius"], "snap.radius");
    if (script.snapRadius < 0) throw Invalid{"snap.radius must not be negative"};
    if (snap.contains("targets")) {
      if (!snap["targets"].is_array()) throw Invalid{"snap.targets must be a list"};
      for (size_t i = 0; i < snap["targets"].size(); ++i) {
        script.snapTargets.push_back(Point<3>(snap["targets"][i], "snap.targets[" + std::to_string(i) + "]"));
      }
    }
  }
  if (document.contains("hover")) script.hover = Point<2>(document["hover"], "hover");
  if (document.contains("drags")) {
    if (!document["drags"].is_array()) throw Invalid{"\"drags\" must be a list"};
    for (size_t i = 0; i < document["drags"].size(); ++i) {
      const json& item = document["drags"][i];
      const std::string where = "drags[" + std::to_string(i) + "]";
      RequireKeys(item, where, {"steps", "escape"});
      ScriptDrag drag;
      if (!item.contains("steps") || !item["steps"].is_array() || item["steps"].empty()) {
        throw Invalid{where + ".steps must be a non-empty list"};
      }
      for (size_t k = 0; k < item["steps"].size(); ++k) {
        drag.steps.push_back(Point<2>(item["steps"][k], where + ".steps[" + std::to_string(k) + "]"));
      }
      if (item.contains("escape")) {
        if (!item["escape"].is_boolean()) throw Invalid{where + ".escape must be true or false"};
        drag.escape = item["escape"].get<bool>();
      }
      script.drags.push_back(std::move(drag));
    }
  }
  return script;
}

}  // namespace

std::optional<SceneScript> ParseSceneScript(const std::string& text, const std::string& source,
                                            std::string* error) {
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    *error = source + ": not valid JSON";
    return std::nullopt;
  }
  try {
    return Build(document);
  } catch (const Invalid& invalid) {
    *error = source + ": " + invalid.what;
  } catch (const json::exception& exception) {
    *error = source + ": " + exception.what();
  }
  return std::nullopt;
}

std::optional<SceneScript> ReadSceneScript(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = path + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return ParseSceneScript(text.str(), path, error);
}

}  // namespace mhost

/*
 * Turns a scene written as JSON into a SceneScript, or into a single error text that starts with
 * the source's name. ReadSceneScript loads the file and hands its bytes to ParseSceneScript, which
 * parses them and gives the document to Build; Build fills the script with the help of a reader
 * for each larger part. The first problem found is thrown as Invalid and caught in
 * ParseSceneScript, so callers see only an empty optional and the text. The SCENE_KEYS table both
 * decides which keys are accepted and supplies the help. ViewCamera makes the camera from the
 * script's values, and ReadCamera tries that same camera out before accepting it.
 */
#include "mhost/program/scene_script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "mhost/core/printable.h"

namespace mhost {

namespace {

using nlohmann::json;

// The camera stands this far in front of the scene's centre; its focal length gives the scale there.
constexpr double CAMERA_DISTANCE = 1000;
// A scene is a page of text a person writes; anything far larger is a mistake, not a scene.
constexpr uintmax_t MAX_SCENE_BYTES = uintmax_t{64} << 20;

// Every key a scene may hold, by the place it is written at: what it takes and what it is without it.
struct SceneKey {
  // Must match, letter for letter, the place a reader passes to RequireKeys; with a different
  // spelling every key there would be refused as unknown.
  const char* place;
  const char* key;
  const char* value;
  // Shown in the help only: the readers never consult it, so a changed default has to be changed
  // here as well. The exact text "required" is treated specially by SceneKeysHelp.
  const char* byDefault;
};

// A new key needs a row here and code in its reader: without the row RequireKeys refuses it,
// without the code it is accepted and ignored. Rows of one place stay together, since
// SceneKeysHelp starts a new heading whenever the place changes.
constexpr SceneKey SCENE_KEYS[] = {
    {"the scene", "name", "a text naming the scene", "\"scene\""},
    {"the scene", "tool", "the tool the story drives: its plug-in id or the name it registered with",
     "the first tool registered"},
    {"the scene", "camera", "the view: an object of the camera keys below", "as below"},
    {"the scene", "objects", "a non-empty list of objects, at least one selected", "required"},
    {"the scene", "snap", "snapping: an object of the snap keys below", "as below"},
    {"the scene", "settings",
     "the tool's settings by the names of its settings description: an object of name: value, a "
     "container's settings an object of their own (--list names them)",
     "the tool's defaults"},
    {"the scene", "hover", "a screen point [x, y] the cursor rests at before the drags", "no hover"},
    {"the scene", "drags", "a list of drags played in order", "no drags"},
    {"camera", "center", "the world point [x, y, z] at the middle of the view", "[0, 0, 0]"},
    {"camera", "pixelsPerUnit", "screen pixels per world unit at the centre, above 0", "40"},
    {"camera", "width", "the view's width in pixels, a whole number from 16 to 8192", "640"},
    {"camera", "height", "the view's height in pixels, a whole number from 16 to 8192", "480"},
    {"objects[i]", "name", "a non-empty text", "required"},
    {"objects[i]", "position", "the world point [x, y, z]", "required"},
    {"objects[i]", "selected", "true or false: whether the drags move it", "false"},
    {"snap", "radius", "how near, in screen pixels, a target snaps; 0 or more", "12"},
    {"snap", "targets", "a list of world points [x, y, z] to snap to besides the objects", "[]"},
    {"drags[i]", "steps", "a non-empty list of screen points [x, y]: the press point, then each move",
     "required"},
    {"drags[i]", "escape", "true ends the drag with Escape instead of a release", "false"},
};

// A problem found while reading, with the place in the document where it was found.
struct Invalid {
  // Says where in the document but not in which file; ParseSceneScript puts the source's name in
  // front.
  std::string what;
};

// The two names differ for list items: where is the actual spot for the message, such as
// "objects[2]", while place is the table's "objects[i]". Missing keys are not noticed here; each
// reader checks for those it requires.
void RequireKeys(const json& object, const std::string& where, const std::string& place) {
  if (!object.is_object()) throw Invalid{where + " must be an object"};
  for (const auto& [key, value] : object.items()) {
    std::string valid;
    bool known = false;
    for (const SceneKey& entry : SCENE_KEYS) {
      if (place != entry.place) continue;
      known = known || key == entry.key;
      // Gathered in the same pass as the search, so that a refusal can list every key valid at
      // this place.
      valid += (valid.empty() ? "" : ", ") + std::string(entry.key);
    }
    if (!known)
      throw Invalid{where + " has an unknown key \"" + Printable(key) + "\"; the keys there are " + valid};
  }
}

// Accepts integers and reals alike and gives both as a double; a number in quotes is a text and is
// refused.
double Number(const json& value, const std::string& where) {
  if (!value.is_number()) throw Invalid{where + " is not a number"};
  const double number = value.get<double>();
  if (!std::isfinite(number)) throw Invalid{where + " is not a finite number"};
  return number;
}

// A whole number within the range, checked as a real before it becomes an integer.
int WholeNumber(const json& value, const std::string& where, int minimum, int maximum) {
  const double number = Number(value, where);
  // 640.0 passes as 640, while 640.5 differs from its floor and is refused.
  if (number != std::floor(number) || number < minimum || number > maximum)
    throw Invalid{where + " must be a whole number from " + std::to_string(minimum) + " to " +
                  std::to_string(maximum)};
  // The range check has to come first: converting a double that an int cannot hold, such as 1e300,
  // is undefined.
  return static_cast<int>(number);
}

// N cannot be deduced from the arguments, so callers spell it out: 3 for world points, 2 for
// screen points. Errors name the element, as in "camera.center[1] is not a number".
template <size_t N>
std::array<double, N> Point(const json& value, const std::string& where) {
  if (!value.is_array() || value.size() != N)
    throw Invalid{where + " must be a list of " + std::to_string(N) + " numbers"};
  std::array<double, N> point{};
  for (size_t i = 0; i < N; ++i) point[i] = Number(value[i], where + "[" + std::to_string(i) + "]");
  return point;
}

// Whether the view converts between the screen and the world: its axes are numbers and a point of
// the screen comes back where it was. Far from the origin the camera's own distance is lost in the
// centre's rounding, and nothing the plug-in does could make the conversions right.
bool Usable(const Camera& camera) {
  for (const Vec3& axis : {camera.position, camera.right, camera.up, camera.forward}) {
    if (!std::isfinite(axis.x) || !std::isfinite(axis.y) || !std::isfinite(axis.z)) return false;
  }
  // An extreme scale overflows here: 1e306 pixels per unit times the distance of 1000 is beyond a
  // double and becomes infinite.
  if (!std::isfinite(camera.focal)) return false;
  // The middle and the four corners as fractions of the view: for 640 by 480 these are (320, 240),
  // (0, 0), (640, 0), (0, 480) and (640, 480).
  for (const auto& [x, y] : {std::pair{0.5, 0.5}, {0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
    const Vec3 screen{camera.width * x, camera.height * y, CAMERA_DISTANCE};
    const Vec3 back = camera.WorldToScreen(camera.ScreenToWorld(screen));
    // Half a pixel of drift is allowed. The test is written as "not within" because comparisons
    // with NaN are false, so a NaN result counts as unusable too.
    if (!(std::abs(back.x - screen.x) <= 0.5 && std::abs(back.y - screen.y) <= 0.5)) return false;
  }
  return true;
}

// The JSON type decides: 7 is an id, "7" is a name. Negative numbers and reals such as 7.0 are not
// unsigned integers to the library and are refused. Just one of the two fields is set.
ToolChoice ReadTool(const json& tool) {
  ToolChoice choice;
  if (tool.is_string() && !tool.get<std::string>().empty()) {
    choice.name = tool.get<std::string>();
  } else if (tool.is_number_unsigned() && tool.get<uint64_t>() <= UINT32_MAX) {
    choice.id = static_cast<uint32_t>(tool.get<uint64_t>());
  } else {
    throw Invalid{"\"tool\" must be a plug-in id (a whole number from 0 to 4294967295) or a tool's name"};
  }
  return choice;
}

// Overwrites only the fields whose keys are present, so the values already in the target serve as
// defaults.
void ReadCamera(const json& camera, ScriptCamera* into) {
  RequireKeys(camera, "\"camera\"", "camera");
  // The contains test is needed as well as useful: on a const json, operator[] with a missing key
  // is undefined behaviour.
  if (camera.contains("center")) into->center = Point<3>(camera["center"], "camera.center");
  if (camera.contains("pixelsPerUnit"))
    into->pixelsPerUnit = Number(camera["pixelsPerUnit"], "camera.pixelsPerUnit");
  if (camera.contains("width")) into->width = WholeNumber(camera["width"], "camera.width", 16, 8192);
  if (camera.contains("height")) into->height = WholeNumber(camera["height"], "camera.height", 16, 8192);
  if (into->pixelsPerUnit <= 0) throw Invalid{"camera.pixelsPerUnit must be above 0"};
  // Comes last because the trial needs centre, scale and size together; each may be fine alone and
  // the combination still fail.
  if (!Usable(ViewCamera(*into)))
    throw Invalid{
        "the camera cannot be used: at this centre and scale its screen and world positions "
        "do not convert back and forth; bring camera.center nearer to 0 or change "
        "camera.pixelsPerUnit"};
}

ScriptObject ReadObject(const json& item, const std::string& where) {
  RequireKeys(item, where, "objects[i]");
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
  return object;
}

std::vector<ScriptObject> ReadObjects(const json& document) {
  // Build calls this whether or not the key exists, so a missing list, a wrong type and an empty
  // list all end in the same message.
  if (!document.contains("objects") || !document["objects"].is_array() || document["objects"].empty()) {
    throw Invalid{"\"objects\" must be a non-empty list"};
  }
  std::vector<ScriptObject> objects;
  for (size_t i = 0; i < document["objects"].size(); ++i)
    objects.push_back(ReadObject(document["objects"][i], "objects[" + std::to_string(i) + "]"));
  bool anySelected = false;
  for (const auto& object : objects) anySelected = anySelected || object.selected;
  if (!anySelected)
    throw Invalid{"no object is selected: mark the objects the drags move with \"selected\": true"};
  return objects;
}

void ReadSnap(const json& snap, SceneScript* script) {
  RequireKeys(snap, "\"snap\"", "snap");
  if (snap.contains("radius")) script->snapRadius = Number(snap["radius"], "snap.radius");
  // Zero is allowed.
  if (script->snapRadius < 0) throw Invalid{"snap.radius must not be negative"};
  // Without targets the script's list stays as it was.
  if (!snap.contains("targets")) return;
  if (!snap["targets"].is_array()) throw Invalid{"snap.targets must be a list"};
  for (size_t i = 0; i < snap["targets"].size(); ++i)
    script->snapTargets.push_back(Point<3>(snap["targets"][i], "snap.targets[" + std::to_string(i) + "]"));
}

ScriptDrag ReadDrag(const json& item, const std::string& where) {
  RequireKeys(item, where, "drags[i]");
  ScriptDrag drag;
  // One step is enough: it is the press point, and the drag then has no moves.
  if (!item.contains("steps") || !item["steps"].is_array() || item["steps"].empty()) {
    throw Invalid{where + ".steps must be a non-empty list"};
  }
  for (size_t k = 0; k < item["steps"].size(); ++k)
    drag.steps.push_back(Point<2>(item["steps"][k], where + ".steps[" + std::to_string(k) + "]"));
  if (item.contains("escape")) {
    if (!item["escape"].is_boolean()) throw Invalid{where + ".escape must be true or false"};
    drag.escape = item["escape"].get<bool>();
  }
  return drag;
}

// Parts are read in a fixed order and the first throw ends the reading, so a scene with several
// mistakes reports one at a time. The half-filled script is discarded with the throw.
SceneScript Build(const json& document) {
  RequireKeys(document, "the scene", "the scene");
  SceneScript script;
  if (document.contains("name")) {
    if (!document["name"].is_string()) throw Invalid{"\"name\" is not a text"};
    script.name = document["name"].get<std::string>();
  }
  if (document.contains("tool")) script.tool = ReadTool(document["tool"]);
  if (document.contains("camera")) ReadCamera(document["camera"], &script.camera);
  script.objects = ReadObjects(document);
  if (document.contains("snap")) ReadSnap(document["snap"], &script);
  if (document.contains("settings")) {
    // Checked against the tool's settings description once the plug-in has registered it.
    if (!document["settings"].is_object()) throw Invalid{"\"settings\" must be an object of name: value"};
    // Kept as JSON text, not as values, because the names and types are not known yet.
    script.settings = document["settings"].dump();
  }
  if (document.contains("hover")) script.hover = Point<2>(document["hover"], "hover");
  if (document.contains("drags")) {
    if (!document["drags"].is_array()) throw Invalid{"\"drags\" must be a list"};
    for (size_t i = 0; i < document["drags"].size(); ++i)
      script.drags.push_back(ReadDrag(document["drags"][i], "drags[" + std::to_string(i) + "]"));
  }
  return script;
}

// "line L, column C" of a byte offset, counting columns in bytes from 1.
std::string Place(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

}  // namespace

Camera ViewCamera(const ScriptCamera& script) {
  Camera camera;
  const Vec3 centre{script.center[0], script.center[1], script.center[2]};
  // The camera looks along +z from 1000 in front. With a centre z of 1e20 neighbouring doubles are
  // 16384 apart, so subtracting 1000 changes nothing and the camera would stand on its own centre;
  // Usable exists for such cases.
  camera.LookAt({centre.x, centre.y, centre.z - CAMERA_DISTANCE}, centre);
  // Scale is focal length over depth: 40 pixels per unit gives 40000, and at depth 1000 that is 40
  // again.
  camera.focal = script.pixelsPerUnit * CAMERA_DISTANCE;
  camera.width = script.width;
  camera.height = script.height;
  return camera;
}

// Writes the error only on failure and without a null check, so it must point to a string. The
// source is used for messages alone; nothing is opened here.
std::optional<SceneScript> ParseSceneScript(const std::string& text, const std::string& source,
                                            std::string* error) {
  const std::string name = Printable(source);
  // JSON has no zero byte outside its strings' escapes; one means the file is no text at all.
  if (const size_t zero = text.find('\0'); zero != std::string::npos) {
    *error = name + ": not valid JSON at " + Place(text, zero) + ": a zero byte, so no text file";
    return std::nullopt;
  }
  // Covers Build as well as the parse, since both can throw. The parse_error clause must stand
  // before the json::exception one, its base class, or syntax errors would lose their line and
  // column.
  try {
    return Build(json::parse(text));
  } catch (const json::parse_error& invalid) {
    // The library's message after its own "[json.exception...] parse error at ...: " prefix.
    std::string reason = invalid.what();
    // The cut drops the library's own position, which Place replaces with one worked out from the
    // byte offset.
    const size_t colon = reason.find(": ");
    reason = colon == std::string::npos ? "" : ": " + Printable(reason.substr(colon + 2), 160);
    // The offset is one past the byte that broke the document.
    *error = name + ": not valid JSON at " + Place(text, invalid.byte > 0 ? invalid.byte - 1 : 0) + reason;
  } catch (const Invalid& invalid) {
    *error = name + ": " + invalid.what;
  } catch (const json::exception& exception) {
    // Numbers beyond a double's range: the library's words without its "[json.exception...] " tag.
    std::string reason = exception.what();
    const size_t tag = reason.find("] ");
    *error = name + ": " + Printable(tag == std::string::npos ? reason : reason.substr(tag + 2), 160);
  }
  return std::nullopt;
}

std::optional<SceneScript> ReadSceneScript(const std::string& path, std::string* error) {
  const std::string name = Printable(path);
  const auto fail = [&](const std::string& why) {
    *error = name + ": " + why;
    return std::nullopt;
  };
  // Only a regular file of bounded size is read: a device or a pipe could feed it without end.
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file is accepted and judged by its target.
  if (stat(path.c_str(), &status) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return fail("is a directory, not a scene file");
  if (!S_ISREG(status.st_mode)) return fail("is not a regular file (a device, pipe or socket)");
  if (static_cast<uintmax_t>(status.st_size) > MAX_SCENE_BYTES)
    return fail("is " + std::to_string(status.st_size) + " bytes; a scene may have at most " +
                std::to_string(MAX_SCENE_BYTES) + " (64 MiB)");
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail(std::string("cannot be read: ") + std::strerror(errno));
  // Read no more than the limit allows, should the file grow meanwhile.
  std::string text(static_cast<size_t>(status.st_size), '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // If the file shrank after stat, the unread tail is still zero bytes, and ParseSceneScript would
  // refuse the text for them.
  text.resize(static_cast<size_t>(file.gcount()));
  if (file.bad()) return fail(std::string("cannot be read: ") + std::strerror(errno));
  return ParseSceneScript(text, path, error);
}

std::string SceneKeysHelp() {
  std::string help;
  std::string place;
  for (const SceneKey& entry : SCENE_KEYS) {
    if (place != entry.place) {
      place = entry.place;
      help += (help.empty() ? "" : "\n") + std::string("  in ") + place + ":\n";
    }
    std::string key = entry.key;
    // Pads the key to 15 columns so the descriptions line up; a key of 15 characters or more would
    // still get one space after it.
    key.resize(std::max<size_t>(key.size() + 1, 15), ' ');
    // Made a std::string so that the comparison with "required" below compares the characters and
    // not two pointers.
    const std::string byDefault = entry.byDefault;
    help += "    " + key + entry.value +
            (byDefault == "required" ? " (required)" : " (default: " + byDefault + ")") + "\n";
  }
  return help;
}

}  // namespace mhost

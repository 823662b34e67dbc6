#include "mhost/program/story.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "mhost/app/descriptions.h"
#include "mhost/app/registrations.h"
#include "mhost/app/resources.h"
#include "mhost/app/scene.h"
#include "mhost/app/session.h"
#include "mhost/app/settings.h"
#include "mhost/app/snapping.h"
#include "mhost/core/configuration.h"
#include "mhost/core/printable.h"
#include "mhost/core/wire.h"
#include "mhost/program/console_capture.h"
#include "mhost/program/staging.h"
#include "mhost/program/tool_choice.h"
#include "mhost/program/tool_record.h"
#include "mhost/program/view_picture.h"

namespace mhost {

namespace {

// The messages the host sends a tool: its settings changed, an element of them was triggered.
constexpr int32_t MESSAGE_SETTINGS_CHANGED = 17, MESSAGE_ELEMENT_TRIGGERED = 18;
// Names in the story's table and the picture stay short enough to keep their columns.
constexpr size_t NAME_BYTES = 40;
// What the plug-in and its records say is echoed escaped, one line each, at most this long.
constexpr size_t LINE_BYTES = 1000;

class Teller {
 public:
  explicit Teller(bool quiet) : quiet_(quiet) {}
  void operator()(const std::string& line) const {
    if (quiet_) return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }

 private:
  bool quiet_;
};

// One line on standard error after everything told so far.
void Complain(const std::string& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "morvane-host: %s\n", line.c_str());
}

// Fixed three decimals where they show the whole number; exponent form beyond.
std::string Format(double value) {
  char text[48];
  if (std::abs(value) < 1e12 || !std::isfinite(value))
    std::snprintf(text, sizeof(text), "%.3f", std::abs(value) < 5e-4 ? 0.0 : value);
  else
    std::snprintf(text, sizeof(text), "%.6e", value);
  return text;
}

std::string Point(const Vec3& p) {
  return "(" + Format(p.x) + ", " + Format(p.y) + ", " + Format(p.z) + ")";
}

// Positions restored by copy compare equal even when they are not numbers.
bool Same(const Vec3& a, const Vec3& b) {
  return std::memcmp(&a, &b, sizeof(Vec3)) == 0 || a == b;
}

std::string Column(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// The labels of the settings description the plug-in registered for the tool, by element id, from
// the resource it registered it from while that is still loaded.
std::map<int32_t, std::string> SettingNames(HostApplication& app, int32_t pluginId) {
  std::map<int32_t, std::string> names;
  for (const auto& registered : app.Registered().Descriptions()) {
    if (registered.pluginId != pluginId) continue;
    for (const ResourceLoader::Resource* resource : app.Resources().Loaded()) {
      if (resource != registered.resource) continue;
      const auto description = resource->content.descriptions.find(registered.name);
      if (description == resource->content.descriptions.end()) continue;
      for (const DescriptionElement& element : description->second.elements) {
        const auto label = resource->content.strings.find(element.label);
        if (element.label != 0 && label != resource->content.strings.end())
          names[element.id] = Printable(label->second, NAME_BYTES);
      }
    }
  }
  return names;
}

void DescribeSettings(const SettingsStore& store, const std::map<int32_t, std::string>& names,
                      const std::string& indent, const Teller& tell) {
  for (const auto& [id, value] : store.values) {
    const auto name = names.find(id);
    std::string text =
        indent + (name != names.end() ? name->second + " (" + std::to_string(id) + ")" : std::to_string(id));
    if (const bool* b = std::get_if<bool>(&value)) {
      tell(text + " = " + (*b ? "true" : "false"));
    } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
      tell(text + " = " + std::to_string(*i));
    } else if (const double* d = std::get_if<double>(&value)) {
      tell(text + " = " + Format(*d));
    } else if (const NestedSettings* nested = std::get_if<NestedSettings>(&value)) {
      tell(text + ":");
      DescribeSettings(nested->Store(), names, indent + "    ", tell);
    }
  }
}

// A variable of the configuration form that names no value the plug-in registered is most likely a
// misspelt name: it would be ignored without a word.
void WarnUnknownConfiguration(const CoreConfiguration& configuration) {
  const size_t prefix = std::strlen(CONFIGURATION_ENVIRONMENT_PREFIX);
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    if (entry.compare(0, prefix, CONFIGURATION_ENVIRONMENT_PREFIX) != 0) continue;
    const std::string name = entry.substr(prefix, entry.find('=') - prefix);
    ConfigurationValue value;
    if (configuration.Find(name, &value)) continue;
    std::string known;
    for (const ConfigurationValue& registered : configuration.Entries())
      known += (known.empty() ? "" : ", ") + Printable(registered.name);
    Complain("warning: " + Printable(CONFIGURATION_ENVIRONMENT_PREFIX + name) +
             " names no configuration value of the plug-in (it has " + (known.empty() ? "none" : known) +
             "), ignored");
  }
}

// Where the picture will go can be checked before the story, so a mistyped folder costs no run.
bool PictureFolderWritable(const std::string& path, std::string* error) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::error_code ignored;
  if (target.filename().empty() || std::filesystem::is_directory(target, ignored)) {
    *error = "cannot write the picture to " + Printable(path) + ": it names a directory";
    return false;
  }
  if (!std::filesystem::is_directory(folder, ignored)) {
    *error = "cannot write the picture to " + Printable(path) + ": the directory " +
             Printable(folder.string()) + " does not exist";
    return false;
  }
  if (access(folder.string().c_str(), W_OK) != 0) {
    *error = "cannot write the picture to " + Printable(path) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int RunStory(const SceneScript& script, const StoryOptions& options) {
  const Teller tell(options.quiet);
  std::string problem;
  if (!options.picturePath.empty() && !PictureFolderWritable(options.picturePath, &problem)) {
    Complain(problem);
    return 2;
  }
  bool ok = true;
  bool pictureWritten = true;
  Session session(options.host);
  std::vector<std::string> errors;
  std::vector<uint32_t> tools;
  bool loaded = false;
  // Errors come in their place among the steps, also when both streams go to one pipe.
  const auto error = [&](const std::string& line) {
    Complain(line);
    errors.push_back(line);
  };
  // A step that fails while the allocator refuses memory is what a plug-in must do then: told, not
  // counted against it.
  auto expect = [&](bool condition, const std::string& what) {
    if (condition) return true;
    if (options.stepsMayFail || session.Memory().Refusals() > 0) {
      tell("  (" + what + ", as it may when memory is refused)");
      errors.push_back(what);
    } else {
      error(what);
      ok = false;
    }
    return false;
  };
  // The plug-in's console lines are shown under the step that wrote them.
  std::vector<std::string> written;
  ConsoleCapture capture(session, [&](const std::string& line) { written.push_back(line); });
  auto console = [&]() {
    capture.Flush();
    for (const auto& line : written) tell("  | " + Printable(line, LINE_BYTES));
    written.clear();
  };
  // Every way out of a loaded plug-in: action 3, unload and the allocator's account, whatever happened
  // before; faults and leaks decide.
  // afterEnd runs between action 3 and the unload.
  const auto finish = [&](const std::function<void()>& afterEnd = {}) {
    const int32_t end = session.Main(3);
    tell("action 3, plug-in end: " + std::to_string(end));
    console();
    expect(end == 1, "the plug-in did not end");
    if (afterEnd) afterEnd();
    session.Unload();
    console();
    const Allocator& memory = session.Memory();
    const auto leaks = session.Leaks();
    if (memory.Refusals() > 0)
      tell("allocations refused: " + std::to_string(memory.Refusals()) + ", the first " +
           (memory.FirstRefusedSite() == "host" ? std::string("one of the host's own")
                                                : "at " + memory.FirstRefusedSite()));
    tell("unloaded; allocator: " + std::to_string(memory.Attempts()) + " requests, " +
         std::to_string(leaks.size()) + " blocks left" + (leaks.empty() ? ", no leaks" : ""));
    std::fflush(stdout);
    for (const auto& leak : leaks)
      std::fprintf(stderr, "morvane-host: %s\n", Printable(leak, LINE_BYTES).c_str());
    for (const auto& fault : session.Faults())
      std::fprintf(stderr, "morvane-host: host fault: %s\n", Printable(fault, LINE_BYTES).c_str());
    if (options.report != nullptr)
      *options.report = {loaded,
                         memory.Attempts(),
                         memory.Refusals(),
                         memory.FirstRefusedSite(),
                         session.Faults(),
                         leaks,
                         errors,
                         tools};
    if (!ok || !leaks.empty() || !session.Faults().empty()) return 1;
    return pictureWritten ? 0 : 2;
  };
  tell("load " + Printable(options.pluginPath, 4096));
  if (!session.Load(options.pluginPath)) {
    error(Printable(session.Error(), LINE_BYTES));
    if (options.report != nullptr)
      *options.report = {false, session.Memory().Attempts(), 0, {}, session.Faults(), {}, errors, {}};
    return session.NotAPlugin() ? 2 : 1;
  }
  loaded = true;
  tell("bound: " + std::to_string(session.Core().Modules().size()) +
       " modules, memory hooks and core interfaces");
  // A test's own environment is a lookup by name: only the process's can be searched for strays.
  if (!options.host.environment) WarnUnknownConfiguration(session.Core().Configuration());
  if (options.list) {
    for (const auto& line : session.Core().Registry().Listing()) tell("  " + Printable(line, LINE_BYTES));
    for (const auto& line : session.Core().Configuration().Listing())
      tell("  " + Printable(line, LINE_BYTES));
  }

  const int32_t init = session.SystemInit();
  tell("action 1, system initialisation: " + std::to_string(init));
  const int32_t message = session.Main(6, 1);
  tell("action 6, message 1 (load the resource): " + std::to_string(message));
  console();
  const int32_t start = session.Main(2);
  tell("action 2, plug-in start: " + std::to_string(start));
  console();
  expect(init == 1 && message == 1 && start == 1, "the plug-in did not start");

  for (const Registration& registered : session.App().Registered().Plugins()) {
    if (registered.kind != PLUGIN_KIND_TOOL) continue;
    tools.push_back(registered.id);
    std::string description = "none";
    for (const auto& named : session.App().Registered().Descriptions()) {
      if (named.pluginId == static_cast<int32_t>(registered.id))
        description = "\"" + Printable(named.name, NAME_BYTES) + "\"";
    }
    tell("registered: tool " + std::to_string(registered.id) + " \"" +
         Printable(registered.name, NAME_BYTES) + "\", icon " + std::to_string(registered.iconWidth) + "x" +
         std::to_string(registered.iconHeight) + ", description " + description);
  }
  std::string unchosen;
  const bool sceneChooses = script.tool.id || script.tool.name;
  const Registration* tool =
      ChooseTool(session.App().Registered(), sceneChooses ? script.tool : options.tool, &unchosen);
  if (tool != nullptr && tools.size() > 1)
    tell("the scene drives tool " + std::to_string(tool->id) + " \"" + Printable(tool->name, NAME_BYTES) +
         "\"");

  Scene& world = session.App().GetScene();
  const StagedScene staged = StageScene(session.App(), script);
  Document* document = staged.document;
  View* view = staged.view;
  Window* window = staged.window;
  const std::vector<Object*>& selection = staged.selection;

  std::optional<ToolRecord> record;
  if (tool != nullptr) record.emplace(*tool);
  if (!expect(tool != nullptr, unchosen) ||
      !expect(record->Data() != nullptr,
              "tool " + std::to_string(tool->id) + " was registered without a data object"))
    return finish();
  const auto toolId = static_cast<int32_t>(tool->id);
  // The host asks the tool for its defaults in a container of its own.
  void* settings = session.App().Settings().MakeHostContainer({});
  // A record may leave a callback null: the host then calls nothing and takes the neutral answer.
  record->InitSettings(settings);
  tell("the tool's default settings:");
  console();
  DescribeSettings(*session.App().Settings().Peek(settings), SettingNames(session.App(), toolId), "    ",
                   tell);

  const bool started = record->Start();
  tell(std::string("the user picks the tool: start ") + (started ? "accepted" : "refused"));
  console();
  expect(started, "the tool refused to start");

  const Camera& camera = view->camera;
  ViewDrawing drawing;
  drawing.width = camera.width;
  drawing.height = camera.height;
  if (script.hover) {
    const bool handled = record->Cursor(document, settings, view, (*script.hover)[0], (*script.hover)[1],
                                        world.MakeEventContainer({}));
    std::string target = "nothing";
    for (const SnapEngine* engine : session.App().Snapping().Engines()) {
      if (!engine->shown) continue;
      const std::string name =
          engine->shown->object != nullptr ? Printable(engine->shown->object->name, NAME_BYTES) : "a point";
      target = name + " at " + Point(engine->shown->point);
      drawing.hoverTarget = ViewDrawing::Dot{name, camera.WorldToScreen(engine->shown->point), false};
    }
    drawing.hover = Vec3{(*script.hover)[0], (*script.hover)[1], 0};
    tell("hover at (" + Format((*script.hover)[0]) + ", " + Format((*script.hover)[1]) +
         "): " + (handled ? "handled" : "not handled") + ", snap target shown: " + target);
    console();
  }

  for (size_t d = 0; d < script.drags.size(); ++d) {
    const ScriptDrag& drag = script.drags[d];
    std::vector<Vec3> before;
    for (const auto& object : document->objects) before.push_back(object->position);
    window->script.clear();
    window->atEnd.reset();
    ViewDrawing::Drag drawn;
    drawn.reverted = drag.escape;
    drawn.path.push_back({drag.steps[0][0], drag.steps[0][1], 0});
    for (size_t i = 1; i < drag.steps.size(); ++i) {
      window->script.push_back(
          {drag.steps[i][0] - drag.steps[i - 1][0], drag.steps[i][1] - drag.steps[i - 1][1]});
      drawn.path.push_back({drag.steps[i][0], drag.steps[i][1], 0});
    }
    window->end = drag.escape ? DRAG_ESCAPE : DRAG_FINISHED;
    SettingsStore event;
    event.values[KEY_X] = drag.steps[0][0];
    event.values[KEY_Y] = drag.steps[0][1];
    event.values[KEY_CHANNEL] = 1;
    world.BeginMouseEvent();
    tell("drag " + std::to_string(d + 1) + ": press at (" + Format(drag.steps[0][0]) + ", " +
         Format(drag.steps[0][1]) + "), " + std::to_string(window->script.size()) + " steps" +
         (drag.escape ? ", then Escape" : ""));
    const bool handled = record->Mouse(document, settings, view, window, world.MakeEventContainer(event));
    console();
    expect(handled, "the tool did not handle drag " + std::to_string(d + 1));
    // Where the objects were when Escape was pressed: what the user saw before it took them back.
    const bool during = drag.escape && window->atEnd && window->atEnd->size() == document->objects.size();
    tell("  " + Column("object", 10) + "  " + Column("before", 28) + "  " +
         (during ? Column("during", 28) + "  " : "") + "after");
    for (size_t i = 0; i < document->objects.size(); ++i) {
      const Object& object = *document->objects[i];
      if (!object.selected) continue;
      tell("  " + Column(Printable(object.name, NAME_BYTES), 10) + "  " + Column(Point(before[i]), 28) +
           "  " + (during ? Column(Point((*window->atEnd)[i]), 28) + "  " : "") + Point(object.position));
      const Vec3 to = during ? (*window->atEnd)[i] : object.position;
      if (!Same(before[i], to))
        drawn.moves.push_back({camera.WorldToScreen(before[i]), camera.WorldToScreen(to)});
    }
    if (drag.escape && !window->atEnd) {
      // A tool that acts on the press alone never polls the drag, so the Escape never reaches it.
      tell("  Escape: the tool did not follow the drag, so it never saw the Escape");
    } else if (drag.escape) {
      bool restored = true;
      for (size_t i = 0; i < document->objects.size(); ++i)
        restored = restored && Same(document->objects[i]->position, before[i]);
      tell(restored ? "  Escape: every position restored" : "  Escape: positions were NOT restored");
      expect(restored, "Escape did not restore the positions");
    } else if (!selection.empty()) {
      // The first selected object lands on the snap target when the drag snapped.
      for (const auto& object : document->objects) {
        if (object->selected || !Same(object->position, selection[0]->position)) continue;
        drawn.snapped = camera.WorldToScreen(object->position);
        tell("  snapped onto " + Printable(object->name, NAME_BYTES) + " at " + Point(object->position));
        break;
      }
    }
    drawing.drags.push_back(std::move(drawn));
  }

  if (script.hover || !script.drags.empty()) {
    // As the host does once the cursor has left the view: a cursor event of the removal id.
    SettingsStore removal;
    removal.id = EVENT_CURSOR_REMOVED;
    const ScreenPoint last = script.drags.empty() ? *script.hover : script.drags.back().steps.back();
    const bool handled =
        record->Cursor(document, settings, view, last[0], last[1], world.MakeEventContainer(removal));
    tell(std::string("the cursor leaves the view: removal event ") + (handled ? "handled" : "not handled"));
    console();
  }
  if (options.parameterCallbacks && record->HasParameterCallbacks()) {
    // The host's object of the registered tool, which the tool asks for its description.
    world.AddPluginObject(toolId, static_cast<int32_t>(PLUGIN_KIND_TOOL));
    DescriptionRegistry& ids = session.App().Descriptions();
    // The tool's own parameter and the elements of a description tool's settings.
    const int32_t elements[] = {toolId, 701, 702, 703, 704, 1};
    for (const int32_t element : elements) {
      // An identifier of one level; message 18 carries it at byte 0.
      alignas(8) unsigned char id[16];
      ids.InitId(id);
      ids.Levels(id, "story")->push_back({element, 0, 0});
      int32_t flags = 0;
      record->Query(document, settings, id, &flags);
      record->Enabled(document, settings, id);
      record->Message(document, settings, MESSAGE_ELEMENT_TRIGGERED, id);
      ids.FreeId(id);
    }
    alignas(8) unsigned char changed[16] = {};  // the tool answers in the flags at byte 8
    record->Message(document, settings, MESSAGE_SETTINGS_CHANGED, changed);
    tell("the tool was asked about its parameters, each element triggered, its settings changed");
  }
  record->End();
  tell("the user leaves the tool: end");
  console();
  if (!options.picturePath.empty()) {
    if (!WRITES_PNG) {
      tell(std::string("no picture of the view: ") + NO_PNG_WRITER);
    } else {
      for (const auto& object : document->objects)
        drawing.objects.push_back({object->name, camera.WorldToScreen(object->position), object->selected});
      std::string unwritten;
      if (DrawView(drawing).picture.WritePng(options.picturePath, &unwritten)) {
        tell("picture of the view written to " + Printable(options.picturePath, 4096));
      } else {
        Complain(unwritten);
        pictureWritten = false;
      }
    }
  }
  return finish([&] {
    if (!options.callbacksAfterEnd) return;
    // The tool object is the host's until unload: its callbacks stay callable, whatever they answer.
    record->Start();
    record->InitSettings(settings);
    record->Cursor(document, settings, view, 10, 10, world.MakeEventContainer({}));
    window->script.clear();
    window->end = DRAG_FINISHED;
    world.BeginMouseEvent();
    record->Mouse(document, settings, view, window,
                  world.MakeEventContainer({-1, {{KEY_X, 10.0}, {KEY_Y, 10.0}, {KEY_CHANNEL, 1}}}));
    record->End();
    tell("the tool's callbacks called once more after the end");
  });
}

}  // namespace mhost

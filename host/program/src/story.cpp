#include "mhost/story.h"

#include <cmath>
#include <map>
#include <vector>

#include "mhost/descriptions.h"
#include "mhost/numbers.h"
#include "mhost/picture.h"
#include "mhost/registrations.h"
#include "mhost/scene.h"
#include "mhost/session.h"
#include "mhost/settings.h"
#include "mhost/snapping.h"
#include "mhost/staging.h"
#include "mhost/tool_record.h"
#include "mhost/wire.h"

namespace mhost {

namespace {

constexpr int32_t TOOL_ID = 1030693;
// Byte offsets of the tool record's parameter callbacks.
constexpr size_t ON_QUERY = 232, ON_ENABLED = 248, ON_MESSAGE = 264;
// The tool's own parameter and the elements of a description tool's settings.
constexpr int32_t TOOL_ELEMENTS[] = {TOOL_ID, 701, 702, 703, 704, 1};
constexpr int32_t MESSAGE_SETTINGS_CHANGED = 17, MESSAGE_ELEMENT_TRIGGERED = 18;

using QueryCallback = bool (*)(void*, void*, void*, const void*, int32_t*);
using EnabledCallback = bool (*)(void*, void*, void*, const void*, void*, int32_t, void*);
using MessageCallback = bool (*)(void*, void*, void*, int32_t, void*);

class Teller {
 public:
  explicit Teller(bool quiet) : quiet_(quiet) {}
  void operator()(const std::string& line) const {
    if (!quiet_) std::printf("%s\n", line.c_str());
  }

 private:
  bool quiet_;
};

void DescribeSettings(const SettingsStore& store, const std::string& indent, const Teller& tell) {
  for (const auto& [id, value] : store.values) {
    std::string text = indent + std::to_string(id) + " = ";
    if (const bool* b = std::get_if<bool>(&value)) {
      tell(text + (*b ? "true" : "false"));
    } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
      tell(text + std::to_string(*i));
    } else if (const double* d = std::get_if<double>(&value)) {
      tell(text + FormatNumber(*d));
    } else if (const NestedSettings* nested = std::get_if<NestedSettings>(&value)) {
      tell(text + "container");
      DescribeSettings(nested->Store(), indent + "    ", tell);
    }
  }
}

struct Drawing {
  std::vector<std::pair<std::string, Vec3>> before;  // screen points before the first drag
  std::vector<std::vector<Vec3>> paths;              // screen points of each drag
  std::optional<Vec3> ring;                          // the snap target of the first drag, on screen
};

void DrawPicture(const Document& document, const View& view, const Drawing& drawing, const std::string& path,
                 const Teller& tell, bool* ok) {
  const Camera& camera = view.camera;
  Picture picture(static_cast<int>(camera.width), static_cast<int>(camera.height), {250, 250, 246});
  for (double x = 0; x < camera.width; x += 40) picture.Line(x, 0, x, camera.height, {226, 226, 222});
  for (double y = 0; y < camera.height; y += 40) picture.Line(0, y, camera.width, y, {226, 226, 222});
  for (const auto& [name, at] : drawing.before) {
    picture.Disc(at.x, at.y, 6, {120, 150, 220}, 0.25);
    picture.Text(static_cast<int>(at.x) + 8, static_cast<int>(at.y) + 8, name, {170, 180, 205});
  }
  for (const auto& steps : drawing.paths) {
    for (size_t i = 1; i < steps.size(); ++i) {
      picture.Line(steps[i - 1].x, steps[i - 1].y, steps[i].x, steps[i].y, {230, 140, 40});
    }
  }
  if (drawing.ring) picture.Ring(drawing.ring->x, drawing.ring->y, 13, 2.5, {220, 40, 40});
  for (const auto& object : document.objects) {
    const Vec3 at = camera.WorldToScreen(object->position);
    const Rgb colour = object->selected ? Rgb{40, 90, 220} : Rgb{60, 60, 60};
    picture.Disc(at.x, at.y, object->selected ? 6 : 5, colour);
    picture.Text(static_cast<int>(at.x) + 8, static_cast<int>(at.y) - 12, object->name, colour);
  }
  std::string error;
  if (!picture.WritePng(path, &error)) {
    std::fprintf(stderr, "morvane-host: %s\n", error.c_str());
    *ok = false;
    return;
  }
  tell("picture of the view written to " + path);
}

}  // namespace

int RunStory(const SceneScript& script, const StoryOptions& options) {
  const Teller tell(options.quiet);
  bool ok = true;
  Session session(options.host);
  // Every way out: the allocator's account, faults and leaks decide; a step that failed for want of
  // memory is what a plug-in must do then.
  const auto finish = [&](bool unloaded) {
    if (!unloaded) session.Unload();
    const Allocator& memory = session.Memory();
    const auto leaks = session.Leaks();
    if (memory.Refusals() > 0)
      tell("allocations refused: " + std::to_string(memory.Refusals()) + ", the first " +
           (memory.FirstRefusedSite() == "host" ? std::string("one of the host's own")
                                                : "at " + memory.FirstRefusedSite()));
    for (const auto& leak : leaks) std::fprintf(stderr, "%s\n", leak.c_str());
    for (const auto& fault : session.Faults()) std::fprintf(stderr, "host fault: %s\n", fault.c_str());
    if (options.report != nullptr)
      *options.report = {memory.Attempts(), memory.Refusals(), memory.FirstRefusedSite(), session.Faults(),
                         leaks};
    const bool stepsHeld = ok || options.stepsMayFail || memory.Refusals() > 0;
    return stepsHeld && leaks.empty() && session.Faults().empty() ? 0 : 1;
  };
  tell("load " + options.pluginPath);
  if (!session.Load(options.pluginPath)) {
    std::fprintf(stderr, "morvane-host: %s\n", session.Error().c_str());
    ok = false;
    return finish(false);
  }
  tell("bound: " + std::to_string(session.Core().Modules().size()) +
       " modules, memory hooks and core interfaces");
  if (options.list) {
    for (const auto& line : session.Core().Registry().Listing()) tell("  " + line);
    for (const auto& line : session.Core().Configuration().Listing()) tell("  " + line);
  }
  auto expect = [&](bool condition, const std::string& what) {
    if (!condition) {
      std::fprintf(stderr, "morvane-host: %s\n", what.c_str());
      ok = false;
    }
    return condition;
  };
  auto console = [&]() {
    for (const auto& line : session.App().Console()) tell("  | " + line);
    session.App().ClearConsole();
  };

  const int32_t init = session.SystemInit();
  tell("action 1, system initialisation: " + std::to_string(init));
  const int32_t message = session.Main(6, 1);
  tell("action 6, message 1 (load the resource): " + std::to_string(message));
  console();
  const int32_t start = session.Main(2);
  tell("action 2, plug-in start: " + std::to_string(start));
  console();
  expect(init == 1 && message == 1 && start == 1, "the plug-in did not start");

  const Registration* tool = FirstTool(session.App().Registered());
  if (tool != nullptr) {
    std::string description = "none";
    for (const auto& registered : session.App().Registered().Descriptions()) {
      if (registered.pluginId == static_cast<int32_t>(tool->id)) description = registered.name;
    }
    tell("registered: tool " + std::to_string(tool->id) + " \"" + tool->name + "\", icon " +
         std::to_string(tool->iconWidth) + "x" + std::to_string(tool->iconHeight) + ", description \"" +
         description + "\"");
  }

  Scene& world = session.App().GetScene();
  const StagedScene staged = StageScene(session.App(), script);
  Document* document = staged.document;
  View* view = staged.view;
  Window* window = staged.window;
  const std::vector<Object*>& selection = staged.selection;

  if (!expect(tool != nullptr && ToolRecord(*tool).Data() != nullptr, "no tool was registered")) {
    session.Main(3);
    return finish(false);
  }
  const ToolRecord record(*tool);
  // The host asks the tool for its defaults in a container of its own.
  void* settings = session.App().Settings().MakeHostContainer({});
  record.InitSettings(settings);
  tell("the tool's default settings:");
  DescribeSettings(*session.App().Settings().Peek(settings), "    ", tell);

  const bool started = record.Start();
  tell(std::string("the user picks the tool: start ") + (started ? "accepted" : "refused"));
  expect(started, "the tool refused to start");

  if (script.hover) {
    const bool handled = record.Cursor(document, settings, view, (*script.hover)[0], (*script.hover)[1],
                                       world.MakeEventContainer({}));
    std::string target = "nothing";
    for (const SnapEngine* engine : session.App().Snapping().Engines()) {
      if (engine->shown) {
        target = (engine->shown->object != nullptr ? engine->shown->object->name : std::string("a point")) +
                 " at " + FormatPoint(engine->shown->point);
      }
    }
    tell("hover at (" + FormatNumber((*script.hover)[0]) + ", " + FormatNumber((*script.hover)[1]) +
         "): " + (handled ? "handled" : "not handled") + ", snap target shown: " + target);
  }

  Drawing drawing;
  for (const auto& object : document->objects) {
    if (object->selected)
      drawing.before.emplace_back(object->name, view->camera.WorldToScreen(object->position));
  }
  for (size_t d = 0; d < script.drags.size(); ++d) {
    const ScriptDrag& drag = script.drags[d];
    std::map<const Object*, Vec3> before;
    for (const auto& object : document->objects) before[object.get()] = object->position;
    window->script.clear();
    std::vector<Vec3> path{{drag.steps[0][0], drag.steps[0][1], 0}};
    for (size_t i = 1; i < drag.steps.size(); ++i) {
      window->script.push_back(
          {drag.steps[i][0] - drag.steps[i - 1][0], drag.steps[i][1] - drag.steps[i - 1][1]});
      path.push_back({drag.steps[i][0], drag.steps[i][1], 0});
    }
    window->end = drag.escape ? DRAG_ESCAPE : DRAG_FINISHED;
    SettingsStore event;
    event.values[KEY_X] = drag.steps[0][0];
    event.values[KEY_Y] = drag.steps[0][1];
    event.values[KEY_CHANNEL] = 1;
    world.BeginMouseEvent();
    tell("drag " + std::to_string(d + 1) + ": press at (" + FormatNumber(drag.steps[0][0]) + ", " +
         FormatNumber(drag.steps[0][1]) + "), " + std::to_string(window->script.size()) + " steps" +
         (drag.escape ? ", then Escape" : ""));
    const bool handled = record.Mouse(document, settings, view, window, world.MakeEventContainer(event));
    expect(handled, "the tool did not handle drag " + std::to_string(d + 1));
    tell("  object      before                        after");
    for (const auto& object : document->objects) {
      if (!object->selected) continue;
      std::string name = object->name;
      name.resize(std::max<size_t>(name.size(), 10), ' ');
      std::string was = FormatPoint(before[object.get()]);
      was.resize(std::max<size_t>(was.size(), 28), ' ');
      tell("  " + name + "  " + was + "  " + FormatPoint(object->position));
    }
    if (drag.escape) {
      bool restored = true;
      for (const auto& object : document->objects)
        restored = restored && object->position == before[object.get()];
      tell(restored ? "  Escape: every position restored" : "  Escape: positions were NOT restored");
      expect(restored, "Escape did not restore the positions");
    } else if (!drawing.ring && !selection.empty()) {
      // The first selected object lands on the snap target when the drag snapped.
      for (const auto& object : document->objects) {
        if (object->selected || object->position != selection[0]->position) continue;
        drawing.ring = view->camera.WorldToScreen(object->position);
        tell("  snapped onto " + object->name + " at " + FormatPoint(object->position));
      }
    }
    drawing.paths.push_back(path);
  }

  if (options.parameterCallbacks) {
    // The host's object of the registered tool, which the tool asks for its description.
    world.AddPluginObject(TOOL_ID, static_cast<int32_t>(PLUGIN_KIND_TOOL));
    DescriptionRegistry& ids = session.App().Descriptions();
    for (const int32_t element : TOOL_ELEMENTS) {
      // An identifier of one level; message 18 carries it at byte 0.
      alignas(8) unsigned char id[16];
      ids.InitId(id);
      ids.Levels(id, "story")->push_back({element, 0, 0});
      int32_t flags = 0;
      wire::Read<QueryCallback>(tool->record.data(), ON_QUERY)(record.Data(), document, settings, id, &flags);
      wire::Read<EnabledCallback>(tool->record.data(), ON_ENABLED)(record.Data(), document, settings, id,
                                                                   nullptr, 0, nullptr);
      wire::Read<MessageCallback>(tool->record.data(), ON_MESSAGE)(record.Data(), document, settings,
                                                                   MESSAGE_ELEMENT_TRIGGERED, id);
      ids.FreeId(id);
    }
    alignas(8) unsigned char changed[16] = {};  // the tool answers in the flags at byte 8
    wire::Read<MessageCallback>(tool->record.data(), ON_MESSAGE)(record.Data(), document, settings,
                                                                 MESSAGE_SETTINGS_CHANGED, changed);
    tell("the tool was asked about its parameters, each element triggered, its settings changed");
  }
  record.End();
  tell("the user leaves the tool: end");
  if (!options.picturePath.empty()) {
    if (WRITES_PNG) {
      DrawPicture(*document, *view, drawing, options.picturePath, tell, &ok);
    } else {
      tell(std::string("no picture of the view: ") + NO_PNG_WRITER);
    }
  }
  const int32_t end = session.Main(3);
  tell("action 3, plug-in end: " + std::to_string(end));
  expect(end == 1, "the plug-in did not end");
  if (options.callbacksAfterEnd) {
    // The tool object is the host's until unload: its callbacks stay callable, whatever they answer.
    record.Start();
    record.InitSettings(settings);
    record.Cursor(document, settings, view, 10, 10, world.MakeEventContainer({}));
    window->script.clear();
    window->end = DRAG_FINISHED;
    world.BeginMouseEvent();
    record.Mouse(document, settings, view, window,
                 world.MakeEventContainer({-1, {{KEY_X, 10.0}, {KEY_Y, 10.0}, {KEY_CHANNEL, 1}}}));
    record.End();
    tell("the tool's callbacks called once more after the end");
  }
  session.Unload();
  const auto leaks = session.Leaks();
  tell("unloaded; allocator: " + std::to_string(session.Memory().Attempts()) + " requests, " +
       std::to_string(leaks.size()) + " blocks left" + (leaks.empty() ? ", no leaks" : ""));
  return finish(true);
}

}  // namespace mhost

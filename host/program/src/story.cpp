#include "mhost/program/story.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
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
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"
#include "mhost/program/console_capture.h"
#include "mhost/program/staging.h"
#include "mhost/program/tool_choice.h"
#include "mhost/program/tool_record.h"
#include "mhost/program/tool_settings.h"
#include "mhost/program/view_picture.h"

namespace mhost {

namespace {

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

std::string PointText(const Vec3& p) {
  return "(" + Format(p.x) + ", " + Format(p.y) + ", " + Format(p.z) + ")";
}

// Positions restored by copy compare equal even when they are not numbers.
bool Same(const Vec3& a, const Vec3& b) {
  // The same bytes, not the same values: that is what a copy keeps, NaN included.
  return std::memcmp(&a, &b, sizeof(Vec3)) == 0 || a == b;  // NOLINT(bugprone-suspicious-memory-comparison)
}

std::string Column(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// The labels of the settings description the plug-in registered for the tool, by element id, from
// the resource it registered it from while that is still loaded.
std::map<int32_t, std::string> SettingNames(HostApplication& app, int32_t pluginId) {
  std::map<int32_t, std::string> names;
  const std::map<int32_t, std::string>* strings = nullptr;
  const Description* description = RegisteredDescription(app, pluginId, &strings);
  if (description == nullptr) return names;
  for (const DescriptionElement& element : description->elements) {
    const auto label = strings->find(element.label);
    if (element.label != 0 && label != strings->end())
      names[element.id] = Printable(label->second, NAME_BYTES);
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
  if (target.filename().empty()) {
    *error = "cannot write the picture to " + Printable(path) + ": it names a directory";
    return false;
  }
  if (const std::string why = NotAPictureTarget(path); !why.empty()) {
    *error = "cannot write the picture to " + Printable(path) + ": " + why;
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

// A plug-in that ends the process from inside the story (exit, quick_exit) would leave a run that reads
// as a success: while a story runs, the end of the process says so, naming the step, and answers 1.
class ExitWatch {
 public:
  ExitWatch() {
    static std::once_flag installed;
    std::call_once(installed, [] {
      std::atexit(&Ended);
#if !defined(_WIN32)
      std::at_quick_exit(&Ended);
#endif
    });
    std::lock_guard lock(State().mutex);
    ++State().stories;
  }
  ~ExitWatch() {
    std::lock_guard lock(State().mutex);
    --State().stories;
  }
  ExitWatch(const ExitWatch&) = delete;
  ExitWatch& operator=(const ExitWatch&) = delete;

  void At(const std::string& step) const {
    std::lock_guard lock(State().mutex);
    State().step = step;
  }

 private:
  struct Watched {
    std::mutex mutex;
    int stories = 0;
    std::string step;
  };
  // Never destroyed: the exit functions read it after the other statics are gone.
  static Watched& State() {
    static Watched* const watched = new Watched;
    return *watched;
  }
  static void Ended() {
    Watched& watched = State();
    // The thread that holds the lock may be the one ending the process.
    const bool locked = watched.mutex.try_lock();
    if (watched.stories > 0) {
      std::fflush(stdout);
      std::fprintf(stderr,
                   "morvane-host: the plug-in ended the process during %s; the story did not finish\n",
                   locked ? watched.step.c_str() : "the story");
      std::fflush(stderr);
      _exit(1);
    }
    if (locked) watched.mutex.unlock();
  }
};

// The story of one plug-in: each step a member, told in the order a host takes them.
class Story {
 public:
  Story(const SceneScript& script, const StoryOptions& options)
      : script_(script),
        options_(options),
        tell_(options.quiet),
        session_(options.host),
        capture_(session_, [this](const std::string& line) { written_.push_back(line); }) {}

  int Run() {
    const ExitWatch watch;
    // Where the story is: for a plug-in that ends the process, and for the trace's lines.
    const auto at = [&](const std::string& where, const std::string& step) {
      watch.At(where);
      Step(step);
    };
    at("the load", "load");
    tell_("load " + Printable(options_.pluginPath, 4096));
    if (!session_.Load(options_.pluginPath)) return NotLoaded();
    loaded_ = true;
    TellBinding();
    at("the plug-in's start (actions 1, 6 and 2)", "start");
    StartPlugin();
    // Without a trace file the start was recorded only to say why it failed.
    if (options_.host.trace != nullptr && options_.tracePath.empty() && !keepTracing_) session_.StopTracing();
    Step("pick");
    if (!PickTool()) return Finish();
    at("the tool's defaults and start", "defaults");
    TellDefaults();
    if (!SceneSettings()) return Finish();
    Step("tool start");
    StartTool();
    at("the hover", "hover");
    if (script_.hover) Hover();
    for (size_t d = 0; d < script_.drags.size(); ++d) {
      at("drag " + std::to_string(d + 1), "drag " + std::to_string(d + 1));
      Drag(d);
    }
    at("the tool's end", "leave");
    if (script_.hover || !script_.drags.empty()) LeaveView();
    if (options_.parameterCallbacks && record_->HasParameterCallbacks()) {
      Step("parameters");
      AskParameters();
    }
    Step("tool end");
    EndTool();
    if (!options_.picturePath.empty()) Picture();
    at("the plug-in's end and unload", "end");
    return Finish(options_.callbacksAfterEnd);
  }

  // A caller's own trace keeps recording the whole story.
  void KeepTracing() { keepTracing_ = true; }

 private:
  // Errors come in their place among the steps, also when both streams go to one pipe.
  void Error(const std::string& line) {
    Complain(line);
    errors_.push_back(line);
  }

  // A step that fails while the allocator refuses memory is what a plug-in must do then: told, not
  // counted against it.
  bool Expect(bool condition, const std::string& what) {
    if (condition) return true;
    if (options_.stepsMayFail || session_.Memory().Refusals() + session_.App().EntryRefusals() > 0) {
      tell_("  (" + what + ", as it may when memory is refused)");
      errors_.push_back(what);
    } else {
      Error(what);
      ok_ = false;
    }
    return false;
  }

  void Step(const std::string& name) {
    if (options_.host.trace != nullptr) options_.host.trace->SetStep(name);
  }

  // The plug-in's console lines are shown under the step that wrote them, and what the host refused
  // of it, one line each with the reason.
  void Console() {
    capture_.Flush();
    for (const auto& line : written_) tell_("  | " + Printable(line, LINE_BYTES));
    written_.clear();
    const std::vector<std::string> refusals = session_.App().Refusals();
    // On a host that lets the plug-in down on purpose, refusals are what may follow: told, not complained of.
    for (; refusalsTold_ < refusals.size(); ++refusalsTold_) {
      const std::string line = Printable(refusals[refusalsTold_], LINE_BYTES);
      if (options_.stepsMayFail || session_.Memory().Refusals() > 0)
        tell_("  (" + line + ")");
      else
        Complain(line);
    }
  }

  // The last host call of the plug-in that failed since the last question, as the end of a line: told
  // without a refusal's reason (the refusal has its own line), reported with it.
  struct Failure {
    std::string told, reported;
  };
  Failure TakeFailure() {
    Trace* trace = options_.host.trace;
    if (trace == nullptr) return {};
    const std::string failure = trace->LastFailure(), call = trace->LastFailedCall();
    trace->ClearFailure();
    if (failure.empty()) return {};
    const std::string lead = "; the last host call of the plug-in that failed: ";
    return {lead + Printable(call, LINE_BYTES), lead + Printable(failure, LINE_BYTES)};
  }

  int NotLoaded() {
    Error(Printable(session_.Error(), LINE_BYTES));
    if (options_.report != nullptr)
      *options_.report = {
          false, session_.Memory().Attempts(), 0, {}, session_.Faults(), {}, errors_, {}, {}, {}, {}, 0};
    return session_.NotAPlugin() ? 2 : 1;
  }

  void TellBinding() {
    tell_("bound: " + std::to_string(session_.Core().Modules().size()) +
          " modules, memory hooks and core interfaces");
    // A test's own environment is a lookup by name: only the process's can be searched for strays.
    if (!options_.host.environment) WarnUnknownConfiguration(session_.Core().Configuration());
    if (!options_.list) return;
    for (const auto& line : session_.Core().Registry().Listing()) tell_("  " + Printable(line, LINE_BYTES));
    for (const auto& line : session_.Core().Configuration().Listing())
      tell_("  " + Printable(line, LINE_BYTES));
    TellResources();
  }

  // The resource folder beside the plug-in, as message 1 will load it: what it holds, or every problem.
  void TellResources() {
    const std::filesystem::path folder = std::filesystem::absolute(options_.pluginPath).parent_path() / "res";
    ResourceContent content;
    std::vector<std::string> problems;
    const std::string name = Printable(folder.lexically_normal().string(), 4096);
    if (ParseResourceFolder(folder.string(), &content, &problems)) {
      tell_("  resources " + name + ": " + std::to_string(content.strings.size()) + " strings, " +
            std::to_string(content.descriptions.size()) + " settings descriptions, " +
            std::to_string(content.menus.size()) + " menus");
      return;
    }
    for (const auto& problem : problems) tell_("  resources " + name + ": " + Printable(problem, LINE_BYTES));
  }

  // The host's order: system initialisation, the resource's message, the start.
  void StartPlugin() {
    TakeFailure();
    Failure why;
    // The first action that failed, with the host call that failed during it.
    const auto check = [&](int32_t answer, const std::string& what) {
      const Failure during = TakeFailure();
      if (answer == 1 || !why.told.empty()) return;
      const std::string answered = what + " answered " + std::to_string(answer);
      why = {answered + during.told, answered + during.reported};
    };
    const int32_t init = session_.SystemInit();
    tell_("action 1, system initialisation: " + std::to_string(init));
    check(init, "action 1");
    const int32_t message = session_.LoadResource();
    tell_("action 6, message 1 (load the resource): " + std::to_string(message));
    Console();
    check(message, "message 1");
    const int32_t start = session_.Start();
    tell_("action 2, plug-in start: " + std::to_string(start));
    Console();
    check(start, "action 2");
    startFailure_ = why.reported;
    Expect(why.told.empty(), "the plug-in did not start: " + why.told);
  }

  void TellRegisteredTools() {
    for (const Registration& registered : session_.App().Registered().Plugins()) {
      if (registered.kind != PLUGIN_KIND_TOOL) continue;
      tools_.push_back(registered.id);
      std::string description = "none";
      for (const auto& named : session_.App().Registered().Descriptions()) {
        if (named.pluginId == static_cast<int32_t>(registered.id))
          description = "\"" + Printable(named.name, NAME_BYTES) + "\"";
      }
      tell_("registered: tool " + std::to_string(registered.id) + " \"" +
            Printable(registered.name, NAME_BYTES) + "\", icon " + std::to_string(registered.iconWidth) +
            "x" + std::to_string(registered.iconHeight) + ", description " + description);
    }
  }

  // The registered tools told, the scene staged and the driven tool's record taken; false when there
  // is no tool to drive.
  bool PickTool() {
    TellRegisteredTools();
    std::string unchosen;
    const bool sceneChooses = script_.tool.id || script_.tool.name;
    const Registration* tool =
        ChooseTool(session_.App().Registered(), sceneChooses ? script_.tool : options_.tool, &unchosen);
    if (tool != nullptr && tools_.size() > 1)
      tell_("the scene drives tool " + std::to_string(tool->id) + " \"" + Printable(tool->name, NAME_BYTES) +
            "\"");
    staged_ = StageScene(session_.App(), script_);
    if (tool != nullptr) record_.emplace(*tool);
    // A tool asked for by name or id that the plug-in does not have is the asker's mistake, as long as
    // the plug-in registered tools at all.
    const bool asked = sceneChooses || options_.tool.id || options_.tool.name;
    if (tool == nullptr && asked && !tools_.empty()) {
      Error(unchosen);
      userMistake_ = true;
      return false;
    }
    if (!Expect(tool != nullptr, unchosen) ||
        !Expect(record_->Data() != nullptr,
                "tool " + std::to_string(tool->id) + " was registered without a data object"))
      return false;
    toolId_ = static_cast<int32_t>(tool->id);
    return true;
  }

  void TellDefaults() {
    // The host asks the tool for its defaults in a container of its own.
    settings_ = session_.App().Settings().MakeHostContainer({});
    // A record may leave a callback null: the host then calls nothing and takes the neutral answer.
    record_->InitSettings(settings_);
    tell_("the tool's default settings:");
    Console();
    DescribeSettings(*session_.App().Settings().Peek(settings_), SettingNames(session_.App(), toolId_),
                     "    ", tell_);
    if (options_.list) {
      tell_("  the tool's settings, by the names a scene's \"settings\" takes:");
      for (const auto& line : ListToolSettings(ToolSettings(session_.App(), toolId_))) tell_("    " + line);
    }
    // The snapping library reads the snap settings of the tool the host drives.
    session_.App().Snapping().toolSettings = settings_;
  }

  // The scene's settings, by name, written into the host's container as a person would set them in the
  // tool's panel; false when the scene names one wrongly.
  bool SceneSettings() {
    if (script_.settings.empty()) return true;
    std::string error;
    const std::vector<ToolSetting> settings = ToolSettings(session_.App(), toolId_);
    if (!ApplyToolSettings(settings, script_.settings, session_.App().Settings().Find(settings_, "scene"),
                           &error)) {
      Complain(script_.name + ": " + error);
      sceneRefused_ = true;
      return false;
    }
    tell_("the scene's settings:");
    DescribeSettings(*session_.App().Settings().Peek(settings_), SettingNames(session_.App(), toolId_),
                     "    ", tell_);
    return true;
  }

  void StartTool() {
    const bool started = record_->Start();
    tell_(std::string("the user picks the tool: start ") + (started ? "accepted" : "refused"));
    Console();
    Expect(started, "the tool refused to start");
    drawing_.width = ViewCamera().width;
    drawing_.height = ViewCamera().height;
  }

  const Camera& ViewCamera() const { return staged_.view->camera; }
  Scene& World() { return session_.App().GetScene(); }

  void Hover() {
    const ScreenPoint& at = *script_.hover;
    const bool handled = record_->Cursor(staged_.document, settings_, staged_.view, at[0], at[1],
                                         World().MakeEventContainer({}));
    std::string target = "nothing";
    for (const SnapEngine* engine : session_.App().Snapping().Engines()) {
      if (!engine->shown) continue;
      const std::string name =
          engine->shown->object != nullptr ? Printable(engine->shown->object->name, NAME_BYTES) : "a point";
      target = name + " at " + PointText(engine->shown->point);
      drawing_.hoverTarget = ViewDrawing::Dot{name, ViewCamera().WorldToScreen(engine->shown->point), false};
    }
    drawing_.hover = Vec3{at[0], at[1], 0};
    tell_("hover at (" + Format(at[0]) + ", " + Format(at[1]) +
          "): " + (handled ? "handled" : "not handled") + ", snap target shown: " + target);
    Console();
  }

  // The window plays the drag's steps after the press; the picture gets its path.
  ViewDrawing::Drag ScriptDragInWindow(const ScriptDrag& drag) {
    Window& window = *staged_.window;
    window.script.clear();
    window.atEnd.reset();
    ViewDrawing::Drag drawn;
    drawn.reverted = drag.escape;
    drawn.path.push_back({drag.steps[0][0], drag.steps[0][1], 0});
    for (size_t i = 1; i < drag.steps.size(); ++i) {
      window.script.push_back(
          {drag.steps[i][0] - drag.steps[i - 1][0], drag.steps[i][1] - drag.steps[i - 1][1]});
      drawn.path.push_back({drag.steps[i][0], drag.steps[i][1], 0});
    }
    window.end = drag.escape ? DRAG_ESCAPE : DRAG_FINISHED;
    return drawn;
  }

  // The press that starts the drag; the tool follows the window's steps from it.
  void Press(size_t index, const ScriptDrag& drag) {
    SettingsStore event;
    event.values[KEY_X] = drag.steps[0][0];
    event.values[KEY_Y] = drag.steps[0][1];
    event.values[KEY_CHANNEL] = INPUT_CHANNEL_LEFT;
    World().BeginMouseEvent();
    tell_("drag " + std::to_string(index + 1) + ": press at (" + Format(drag.steps[0][0]) + ", " +
          Format(drag.steps[0][1]) + "), " + std::to_string(staged_.window->script.size()) + " steps" +
          (drag.escape ? ", then Escape" : ""));
    const bool handled = record_->Mouse(staged_.document, settings_, staged_.view, staged_.window,
                                        World().MakeEventContainer(event));
    Console();
    Expect(handled, "the tool did not handle drag " + std::to_string(index + 1));
  }

  // The selected objects before and after the drag, and during it when Escape took them back.
  void TellPositions(const ScriptDrag& drag, const std::vector<Vec3>& before, ViewDrawing::Drag& drawn) {
    const auto& objects = staged_.document->objects;
    const std::optional<std::vector<Vec3>>& atEnd = staged_.window->atEnd;
    // Where the objects were when Escape was pressed: what the user saw before it took them back.
    const bool during = drag.escape && atEnd && atEnd->size() == objects.size();
    tell_("  " + Column("object", 10) + "  " + Column("before", 28) + "  " +
          (during ? Column("during", 28) + "  " : "") + "after");
    for (size_t i = 0; i < objects.size(); ++i) {
      const Object& object = *objects[i];
      if (!object.selected) continue;
      tell_("  " + Column(Printable(object.name, NAME_BYTES), 10) + "  " + Column(PointText(before[i]), 28) +
            "  " + (during ? Column(PointText((*atEnd)[i]), 28) + "  " : "") + PointText(object.position));
      const Vec3 to = during ? (*atEnd)[i] : object.position;
      if (!Same(before[i], to))
        drawn.moves.push_back({ViewCamera().WorldToScreen(before[i]), ViewCamera().WorldToScreen(to)});
    }
  }

  // How the drag ended: Escape restored every position, or the first selected object snapped.
  void TellDragEnd(const ScriptDrag& drag, const std::vector<Vec3>& before, ViewDrawing::Drag& drawn) {
    const auto& objects = staged_.document->objects;
    if (drag.escape && !staged_.window->atEnd) {
      // A tool that acts on the press alone never polls the drag, so the Escape never reaches it.
      tell_("  Escape: the tool did not follow the drag, so it never saw the Escape");
    } else if (drag.escape) {
      bool restored = true;
      for (size_t i = 0; i < objects.size(); ++i)
        restored = restored && Same(objects[i]->position, before[i]);
      tell_(restored ? "  Escape: every position restored" : "  Escape: positions were NOT restored");
      Expect(restored, "Escape did not restore the positions");
    } else if (!staged_.selection.empty()) {
      // The first selected object lands on the snap target when the drag snapped.
      for (const auto& object : objects) {
        if (object->selected || !Same(object->position, staged_.selection[0]->position)) continue;
        drawn.snapped = ViewCamera().WorldToScreen(object->position);
        tell_("  snapped onto " + Printable(object->name, NAME_BYTES) + " at " + PointText(object->position));
        break;
      }
    }
  }

  void Drag(size_t index) {
    const ScriptDrag& drag = script_.drags[index];
    std::vector<Vec3> before;
    for (const auto& object : staged_.document->objects) before.push_back(object->position);
    ViewDrawing::Drag drawn = ScriptDragInWindow(drag);
    Press(index, drag);
    TellPositions(drag, before, drawn);
    TellDragEnd(drag, before, drawn);
    drawing_.drags.push_back(std::move(drawn));
  }

  // As the host does once the cursor has left the view: a cursor event of the removal id.
  void LeaveView() {
    SettingsStore removal;
    removal.id = EVENT_CURSOR_REMOVED;
    const ScreenPoint last = script_.drags.empty() ? *script_.hover : script_.drags.back().steps.back();
    const bool handled = record_->Cursor(staged_.document, settings_, staged_.view, last[0], last[1],
                                         World().MakeEventContainer(removal));
    tell_(std::string("the cursor leaves the view: removal event ") + (handled ? "handled" : "not handled"));
    Console();
  }

  // As a settings panel does: each element queried, asked whether it is enabled and triggered, then
  // the settings changed.
  void AskParameters() {
    // The host's object of the registered tool, which the tool asks for its description.
    World().AddPluginObject(toolId_, static_cast<int32_t>(PLUGIN_KIND_TOOL));
    DescriptionRegistry& ids = session_.App().Descriptions();
    // The tool's own parameter, the elements of a description tool's settings, and one no tool has.
    const int32_t elements[] = {
        toolId_, TOOL_ELEMENT_SELECT, TOOL_ELEMENT_RESET, TOOL_ELEMENT_OPTION, TOOL_ELEMENT_AUTO_APPLY, 1};
    for (const int32_t element : elements) {
      // An identifier of one level; the trigger message carries it at byte 0.
      alignas(8) unsigned char id[16];
      ids.InitId(id);
      ids.Levels(id, "story")->push_back({element, 0, 0});
      int32_t flags = 0;
      record_->Query(staged_.document, settings_, id, &flags);
      record_->Enabled(staged_.document, settings_, id);
      record_->Message(staged_.document, settings_, TOOL_MESSAGE_ELEMENT_TRIGGERED, id);
      ids.FreeId(id);
    }
    alignas(8) unsigned char changed[16] = {};  // the tool answers in the flags at byte 8
    record_->Message(staged_.document, settings_, TOOL_MESSAGE_SETTINGS_CHANGED, changed);
    tell_("the tool was asked about its parameters, each element triggered, its settings changed");
  }

  void EndTool() {
    record_->End();
    tell_("the user leaves the tool: end");
    Console();
  }

  void Picture() {
    if (!WRITES_PNG) {
      tell_(std::string("no picture of the view: ") + NO_PNG_WRITER);
      return;
    }
    for (const auto& object : staged_.document->objects)
      drawing_.objects.push_back(
          {object->name, ViewCamera().WorldToScreen(object->position), object->selected});
    std::string unwritten;
    if (DrawView(drawing_).picture.WritePng(options_.picturePath, &unwritten)) {
      tell_("picture of the view written to " + Printable(options_.picturePath, 4096));
    } else {
      Complain(unwritten);
      pictureWritten_ = false;
    }
  }

  // A careless host: the tool object is the host's until unload, so its callbacks stay callable after
  // the end, whatever they answer.
  void CallbacksAfterEnd() {
    record_->Start();
    record_->InitSettings(settings_);
    record_->Cursor(staged_.document, settings_, staged_.view, 10, 10, World().MakeEventContainer({}));
    staged_.window->script.clear();
    staged_.window->end = DRAG_FINISHED;
    World().BeginMouseEvent();
    record_->Mouse(
        staged_.document, settings_, staged_.view, staged_.window,
        World().MakeEventContainer({-1, {{KEY_X, 10.0}, {KEY_Y, 10.0}, {KEY_CHANNEL, INPUT_CHANNEL_LEFT}}}));
    record_->End();
    tell_("the tool's callbacks called once more after the end");
  }

  void TellUnload(const std::vector<std::string>& leaks) {
    const Allocator& memory = session_.Memory();
    if (memory.Refusals() > 0)
      tell_("allocations refused: " + std::to_string(memory.Refusals()) + ", the first " +
            (memory.FirstRefusedSite() == "host" ? std::string("one of the host's own")
                                                 : "at " + memory.FirstRefusedSite()));
    tell_("unloaded; allocator: " + std::to_string(memory.Attempts()) + " requests, " +
          std::to_string(leaks.size()) + " blocks left" + (leaks.empty() ? ", no leaks" : ""));
    std::fflush(stdout);
    for (const auto& leak : leaks)
      std::fprintf(stderr, "morvane-host: %s\n", Printable(leak, LINE_BYTES).c_str());
    for (const auto& fault : session_.Faults())
      std::fprintf(stderr, "morvane-host: host fault: %s\n", Printable(fault, LINE_BYTES).c_str());
  }

  // Every way out of a loaded plug-in: the end, unload and the allocator's account, whatever happened
  // before; faults and leaks decide.
  int Finish(bool callbacksAfterEnd = false) {
    const int32_t end = session_.End();
    tell_("action 3, plug-in end: " + std::to_string(end));
    Console();
    Expect(end == 1, "the plug-in did not end");
    if (callbacksAfterEnd) CallbacksAfterEnd();
    session_.Unload();
    Console();
    const Allocator& memory = session_.Memory();
    const auto leaks = session_.Leaks();
    TellUnload(leaks);
    if (options_.report != nullptr) {
      *options_.report = {loaded_,
                          memory.Attempts(),
                          memory.Refusals() + session_.App().EntryRefusals(),
                          memory.FirstRefusedSite(),
                          session_.Faults(),
                          leaks,
                          errors_,
                          tools_,
                          {},
                          session_.App().Refusals(),
                          startFailure_,
                          session_.App().Registered().Plugins().size()};
      for (const AllocatingEntry& entry : AllocatingHostEntries())
        options_.report->entryCalls.push_back(session_.App().Calls(entry.position, entry.entry));
    }
    if (!ok_ || !leaks.empty() || !session_.Faults().empty()) return 1;
    return pictureWritten_ && !sceneRefused_ && !userMistake_ ? 0 : 2;
  }

  const SceneScript& script_;
  const StoryOptions& options_;
  const Teller tell_;
  Session session_;
  std::vector<std::string> written_;  // console lines not shown yet
  ConsoleCapture capture_;
  std::vector<std::string> errors_;
  std::vector<uint32_t> tools_;
  bool loaded_ = false;
  bool ok_ = true;
  bool pictureWritten_ = true;
  bool userMistake_ = false;
  std::string startFailure_;
  bool keepTracing_ = false;
  size_t refusalsTold_ = 0;
  bool sceneRefused_ = false;  // the scene's settings name what the tool does not have
  StagedScene staged_;
  std::optional<ToolRecord> record_;
  int32_t toolId_ = 0;
  void* settings_ = nullptr;  // the host's container of the tool's settings
  ViewDrawing drawing_;
};

}  // namespace

int RunStory(const SceneScript& script, const StoryOptions& options) {
  std::string problem;
  if (!options.picturePath.empty() && !PictureFolderWritable(options.picturePath, &problem)) {
    Complain(problem);
    return 2;
  }
  std::FILE* file = nullptr;
  if (!options.tracePath.empty()) {
    file = std::fopen(options.tracePath.c_str(), "w");
    if (file == nullptr) {
      Complain("cannot write the trace to " + Printable(options.tracePath, 4096) + ": " +
               std::strerror(errno));
      return 2;
    }
  }
  int status = 0;
  {
    Trace trace(file);
    StoryOptions traced = options;
    const bool ownTrace = traced.host.trace == nullptr;
    if (ownTrace) traced.host.trace = &trace;
    Story story(script, traced);
    if (!ownTrace) story.KeepTracing();
    status = story.Run();
  }
  if (file != nullptr && std::fclose(file) != 0) {
    Complain("cannot write the trace to " + Printable(options.tracePath, 4096) + ": " + std::strerror(errno));
    return status == 0 ? 2 : status;
  }
  return status;
}

}  // namespace mhost

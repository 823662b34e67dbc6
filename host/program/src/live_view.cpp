#include "mhost/program/live_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "mhost/app/registrations.h"
#include "mhost/app/session.h"
#include "mhost/app/settings.h"
#include "mhost/app/snapping.h"
#include "mhost/core/printable.h"
#include "mhost/program/numbers.h"
#include "mhost/program/staging.h"
#include "mhost/program/tool_record.h"
#include "mhost/program/tool_settings.h"

namespace mhost {

uint64_t LiveQueue::Post(LiveEvent event) {
  std::lock_guard lock(mutex_);
  // Positions are absolute: a hover, or a move of the same drag, still waiting gives way to a newer one,
  // as a busy host's pointer events do.
  const auto kind = event.kind;
  if ((kind == LiveEvent::Kind::HOVER || kind == LiveEvent::Kind::MOVE) && !events_.empty() &&
      events_.back().kind == kind && events_.back().drag == event.drag) {
    events_.pop_back();
  } else if (kind != LiveEvent::Kind::STOP && kind != LiveEvent::Kind::ESCAPE &&
             events_.size() >= capacity_) {
    return 0;
  }
  event.sequence = ++posted_;
  events_.push_back(std::move(event));
  ready_.notify_one();
  return posted_;
}

std::optional<LiveEvent> LiveQueue::Take(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // The condition is tested under the lock, so a spurious wake-up waits on, and an event already
  // waiting is handed out even when the deadline has passed.
  if (!ready_.wait_until(lock, deadline, [&] { return !events_.empty(); })) return std::nullopt;
  LiveEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

uint64_t DragGate::Open(const std::string& client) {
  std::lock_guard lock(mutex_);
  if (open_ || std::find(gone_.begin(), gone_.end(), client) != gone_.end()) return 0;
  open_ = true;
  owner_ = client;
  return ++last_;
}

bool DragGate::Admit(const std::string& client, uint64_t drag, bool closes) {
  std::lock_guard lock(mutex_);
  // An event passes only for the open drag, under its current number and from the client that
  // opened it. Closing happens under the same lock, so nothing posted after a closing event can
  // still be admitted to that drag.
  if (!open_ || drag != last_ || client != owner_) return false;
  if (closes) open_ = false;
  return true;
}

void DragGate::Close(uint64_t drag) {
  std::lock_guard lock(mutex_);
  // The number is compared so that a late close of drag 4 leaves drag 5 open. Closing the same
  // drag twice does no harm.
  if (drag == last_) open_ = false;
}

uint64_t DragGate::Abandon(const std::string& client) {
  std::lock_guard lock(mutex_);
  if (std::find(gone_.begin(), gone_.end(), client) == gone_.end()) gone_.push_back(client);
  if (gone_.size() > GONE) gone_.pop_front();
  if (!open_ || owner_ != client) return 0;
  open_ = false;
  return last_;
}

bool DragGate::Gone(const std::string& client) const {
  std::lock_guard lock(mutex_);
  return std::find(gone_.begin(), gone_.end(), client) != gone_.end();
}

bool DragGate::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void LiveState::Publish(const std::string& json) {
  uint64_t version;
  {
    std::lock_guard lock(mutex_);
    json_ = json;
    version = ++version_;
  }
  if (published_) published_(version);
}

std::pair<uint64_t, std::string> LiveState::Current() {
  std::lock_guard lock(mutex_);
  return {version_, json_};
}

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr size_t CONSOLE_LINES = 150;
constexpr size_t MAX_PATH = 512;
constexpr char ESCAPED[] = "cancelled with Escape";
// How near a click must be to an object's point to pick it, in view pixels.
constexpr double PICK_RADIUS = 10;
// The camera's scale stays within these factors of the scene's own, its centre within this reach.
constexpr double ZOOM_RANGE = 1000, CAMERA_REACH = 1e6;
// A fitted view keeps this share of each side free, for the labels.
constexpr double FIT_MARGIN = 0.12;

json Array(const Vec3& v) {
  return json::array({v.x, v.y, v.z});
}

// Slides the camera to the middle of the objects in front of it and scales it until each of them lies
// inside the view's margins. Depths do not change, since the camera only slides across its view.
void FitCamera(Camera& camera, const Document& document) {
  struct Seen {
    double u, v, depth;
  };
  std::vector<Seen> seen;
  for (const auto& object : document.objects) {
    const Vec3 local = object->position - camera.position;
    const double depth = Dot(local, camera.forward);
    if (depth > 0 && std::isfinite(depth))
      seen.push_back({Dot(local, camera.right), Dot(local, camera.up), depth});
  }
  if (seen.empty()) return;
  const auto [uLow, uHigh] =
      std::minmax_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.u < b.u; });
  const auto [vLow, vHigh] =
      std::minmax_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.v < b.v; });
  const double cu = (uLow->u + uHigh->u) / 2, cv = (vLow->v + vHigh->v) / 2;
  double focal = INFINITY;
  for (const Seen& s : seen) {
    if (s.u != cu) focal = std::min(focal, camera.width * (0.5 - FIT_MARGIN) * s.depth / std::abs(s.u - cu));
    if (s.v != cv) focal = std::min(focal, camera.height * (0.5 - FIT_MARGIN) * s.depth / std::abs(s.v - cv));
  }
  camera.position = camera.position + camera.right * cu + camera.up * cv;
  // Objects on one point keep the scale they are seen at.
  if (std::isfinite(focal) && focal > 0) camera.focal = focal;
}

}  // namespace

// One load of the plug-in: the session, the tool it registered first, and the scene it works in.
class LiveSession {
 public:
  explicit LiveSession(HostOptions options) : session(std::move(options)) {}
  Session session;
  // A copy: the host's list of registrations may grow while the view runs.
  std::optional<Registration> tool;
  std::optional<ToolRecord> record;
  StagedScene staged;
  void* settings = nullptr;
  std::vector<ToolSetting> toolSettings;  // by the names of the tool's settings description
  void* hoverEvent = nullptr;             // the host reuses its event containers, one per kind
  void* removalEvent = nullptr;           // 'cirm'
  void* mouseEvent = nullptr;
  std::optional<std::pair<double, double>> hover;
  bool dragSnapOnShow = false;  // from a press until the pointer hovers again
  double focus = 1;             // the depth of the scene's centre before the camera: pans keep it in place
  double focal = 1;             // the scene's own scale, which zooms stay near
  bool started = false;

  // The latest drag, kept on show until the next press.
  struct Drag {
    uint64_t id = 0;
    bool live = false;
    std::vector<std::pair<double, double>> path;  // the press point, then the steps, thinned out when long
    Camera camera;                                // the view's, which the path's points are of
    size_t steps = 0;
    std::vector<Vec3> before;                          // world points of the selected objects at the press
    std::optional<std::pair<double, double>> release;  // where a release left the pointer, not yet polled
    Clock::time_point deadline;
    std::string ending = "released";
    size_t undoDepth = 0;  // the journal's length after the drag: an undo from there takes the drag back
  } drag;
  // How many of the session's faults TellNews has already told; it starts again at 0 with each new
  // session.
  size_t faultsTold = 0;

  Scene& World() { return session.App().GetScene(); }
  // The container must be one made by this session's registry, since the result of Find is
  // dereferenced at once.
  SettingsStore& Store(void* container) { return *session.App().Settings().Find(container, "live view"); }
};

LiveView::LiveView(LiveOptions options, LiveQueue& queue, DragGate& gate, LiveState& state)
    : options_(std::move(options)), queue_(queue), gate_(gate), state_(state) {}

LiveView::~LiveView() = default;

void LiveView::Tell(const std::string& line, const char* kind) {
  const std::string what = kind;
  if (what == "fault") {
    std::fprintf(stderr, "host fault: %s\n", line.c_str());
  } else {
    std::printf("%s%s\n", what == "plugin" ? "  | " : "", line.c_str());
    std::fflush(stdout);
  }
  console_.push_back({told_++, line, kind});
  if (console_.size() > CONSOLE_LINES) console_.pop_front();
}

// The plug-in's console lines and the host's new faults, into the panel.
void LiveView::TellNews() {
  if (!session_) return;
  HostApplication& app = session_->session.App();
  for (const auto& line : app.Console()) Tell(line, "plugin");
  app.ClearConsole();
  const auto faults = session_->session.Faults();
  for (size_t i = session_->faultsTold; i < faults.size(); ++i) Tell(faults[i], "fault");
  // Stays set across scene changes, so a fault in one scene still decides the exit status that Run
  // answers at the end.
  if (faults.size() > session_->faultsTold) faulted_ = true;
  session_->faultsTold = faults.size();
}

bool LiveView::Load(const ExampleScene& scene, std::string* error) {
  std::string parseError;
  const auto script = ParseSceneScript(scene.json, scene.name, &parseError);
  if (!script) {
    *error = parseError;
    return false;
  }
  HostOptions host;
  // The host names the file it loaded; the plug-in finds its resources beside it.
  host.pluginFileName = options_.pluginPath;
  session_ = std::make_unique<LiveSession>(std::move(host));
  sceneName_ = scene.name;
  LiveSession& live = *session_;
  Session& session = live.session;
  if (!session.Load(options_.pluginPath)) {
    *error = session.Error();
    notAPlugin_ = session.NotAPlugin();
    session_.reset();
    return false;
  }
  Tell("load " + options_.pluginPath + " for " + scene.name);
  const int32_t init = session.SystemInit();
  const int32_t message = init == 1 ? session.LoadResource() : 0;
  const int32_t start = message == 1 ? session.Start() : 0;
  Tell("action 1: " + std::to_string(init) + ", action 6 message 1: " + std::to_string(message) +
       ", action 2: " + std::to_string(start));
  TellNews();
  if (const Registration* first = FirstTool(session.App().Registered())) live.tool = *first;
  if (start != 1 || !live.tool || ToolRecord(*live.tool).Data() == nullptr) {
    *error = start != 1 ? "the plug-in did not start" : "the plug-in registered no tool";
    Unload("it cannot be driven");
    return false;
  }
  live.record.emplace(*live.tool);
  live.staged = StageScene(session.App(), *script);
  {
    const Camera& camera = live.staged.view->camera;
    const Vec3 centre{script->camera.center[0], script->camera.center[1], script->camera.center[2]};
    live.focus = Dot(centre - camera.position, camera.forward);
    live.focal = camera.focal;
  }
  live.staged.window->live = [this](DragStep* step) { return NextStep(step); };
  live.World().onRedraw = [this] { Publish(); };
  SettingsRegistry& containers = session.App().Settings();
  live.settings = containers.MakeHostContainer({});
  live.hoverEvent = containers.MakeHostContainer({});
  SettingsStore removal;
  removal.id = EVENT_CURSOR_REMOVED;
  live.removalEvent = containers.MakeHostContainer(removal);
  live.mouseEvent = containers.MakeHostContainer({});
  live.record->InitSettings(live.settings);
  live.toolSettings = ToolSettings(session.App(), static_cast<int32_t>(live.tool->id));
  // The snapping library reads the snap settings of the tool the host drives.
  session.App().Snapping().toolSettings = live.settings;
  live.started = live.record->Start();
  Tell("tool " + std::to_string(live.tool->id) + " \"" + live.tool->name + "\" " +
       (live.started ? "picked" : "refused to start") + "; scene \"" + live.staged.document->name + "\"");
  TellNews();
  return true;
}

void LiveView::Unload(const std::string& why) {
  if (!session_) return;
  LiveSession& live = *session_;
  Session& session = live.session;
  if (live.started) live.record->End();
  live.started = false;
  const int32_t end = session.End();
  TellNews();
  session.Unload();
  const auto& leaks = session.Leaks();
  for (const auto& leak : leaks) Tell(leak, "fault");
  TellNews();
  if (!leaks.empty()) faulted_ = true;
  Tell("action 3, plug-in end: " + std::to_string(end) + " (" + why + ")");
  Tell("unloaded; allocator: " + std::to_string(session.Memory().Attempts()) + " requests, " +
       std::to_string(leaks.size()) + " blocks left" + (leaks.empty() ? ", no leaks" : ""));
  session_.reset();
  Publish();
}

bool LiveView::Start(std::string* error) {
  if (options_.scenes.empty()) {
    *error = "no scene to show";
    return false;
  }
  const bool loaded = Load(options_.scenes.front(), error);
  // Published even when loading failed, so that a waiting reader gets the scene list and the
  // console.
  Publish();
  return loaded;
}

// The flag may be set by Handle or, during a drag, by NextStep; in the second case the press
// returns normally first and the loop ends after it.
int LiveView::Run() {
  while (!stopping_) {
    const auto event = queue_.Take(Clock::time_point::max());
    if (event) Handle(*event);
  }
  if (session_) Unload("the program stops");
  return faulted_ ? 1 : 0;
}

void LiveView::Handle(const LiveEvent& event) {
  using Kind = LiveEvent::Kind;
  if (event.kind == Kind::STOP) {
    stopping_ = true;
    return;
  }
  // An event counts as handled once its effects are on show; a press, once its drag has begun.
  const auto done = [&] {
    handled_ = std::max(handled_, event.sequence);
    TellNews();
    Publish();
  };
  if (event.kind == Kind::SCENE) {
    SwitchScene(event.scene);
    done();
    return;
  }
  if (!session_ || !session_->started) {
    done();
    return;
  }
  switch (event.kind) {
    case Kind::HOVER:
    case Kind::LEAVE:
      Hover(event);
      break;
    case Kind::PRESS:
      Press(event);
      break;
    case Kind::SELECT:
      Select(event);
      break;
    case Kind::PICK:
      Pick(event);
      break;
    case Kind::PAN:
    case Kind::ZOOM:
    case Kind::FIT:
      MoveCamera(event);
      break;
    case Kind::SETTINGS:
      ChangeSettings(event);
      break;
    case Kind::UNDO:
      Undo();
      break;
    default:
      break;  // the rest of a drag that is over: ignored
  }
  done();
}

// The cursor over the view, or leaving it: a cursor event of the hover's or the removal's id.
void LiveView::Hover(const LiveEvent& event) {
  LiveSession& live = *session_;
  const StagedScene& staged = live.staged;
  const bool leaving = event.kind == LiveEvent::Kind::LEAVE;
  void* container = leaving ? live.removalEvent : live.hoverEvent;
  if (!leaving) {
    live.Store(container).values = {{KEY_X, event.x}, {KEY_Y, event.y}};
    live.hover = std::make_pair(event.x, event.y);
  } else {
    live.hover.reset();
  }
  live.dragSnapOnShow = false;
  live.record->Cursor(staged.document, live.settings, staged.view, event.x, event.y, container);
}

// The host's undo of its last journal step, between drags.
void LiveView::Undo() {
  LiveSession& live = *session_;
  Document& document = *live.staged.document;
  const size_t depth = document.undo.size();
  const size_t entries = depth == 0 ? 0 : document.undo.back().entries.size();
  const bool undone = document.RevertLastUndoStep();
  Tell(undone ? "undo: the host's journal put back " + std::to_string(entries) +
                    (entries == 1 ? " object" : " objects")
              : "undo: the journal is empty");
  // What the drag drew is no longer so once its moves are taken back.
  if (undone && live.drag.id != 0 && depth == live.drag.undoDepth) {
    live.drag.path.clear();
    live.drag.before.clear();
    live.drag.ending += ", then undone";
  }
}

void LiveView::Press(const LiveEvent& event) {
  handled_ = event.sequence;
  LiveSession& live = *session_;
  const StagedScene& staged = live.staged;
  live.drag = {};
  live.drag.id = event.drag;
  live.drag.live = true;
  live.drag.path.emplace_back(event.x, event.y);
  live.drag.camera = staged.view->camera;
  live.drag.deadline = Clock::now() + options_.dragTimeout;
  for (const Object* object : staged.document->Selection(true)) live.drag.before.push_back(object->position);
  live.hover.reset();
  live.dragSnapOnShow = true;
  live.World().BeginMouseEvent();
  live.Store(live.mouseEvent).values = {{KEY_X, event.x}, {KEY_Y, event.y}, {KEY_CHANNEL, event.channel}};
  Publish();
  const int64_t begins = staged.window->begins;
  const bool handled =
      live.record->Mouse(staged.document, live.settings, staged.view, staged.window, live.mouseEvent);
  gate_.Close(event.drag);
  live.drag.live = false;
  live.drag.undoDepth = staged.document->undo.size();
  // A cancelled drag leaves nothing behind, its drawing included.
  if (live.drag.ending == ESCAPED) {
    live.drag.path.clear();
    live.drag.before.clear();
  }
  const size_t steps = live.drag.steps;
  const bool polled = staged.window->begins > begins;
  std::string line = "drag " + std::to_string(event.drag) + ": press at (" + FormatNumber(event.x) + ", " +
                     FormatNumber(event.y) + ") on channel " + std::to_string(event.channel) + ", " +
                     std::to_string(steps) + " steps, " + (polled ? live.drag.ending : "no drag polled") +
                     "; the tool answered " + (handled ? "true" : "false");
  TellNews();
  Tell(line);
}

// The mouse at x, y: the step there, the path kept for the page.
int32_t LiveView::StepTo(double x, double y, DragStep* step) {
  auto& drag = session_->drag;
  const Window& window = *session_->staged.window;
  step->dx = x - window.x;
  step->dy = y - window.y;
  ++drag.steps;
  // Every publication carries the path: a long drag keeps every other point, its shape stays.
  if (drag.path.size() >= MAX_PATH) {
    for (size_t i = 1; 2 * i < drag.path.size(); ++i) drag.path[i] = drag.path[2 * i];
    drag.path.resize((drag.path.size() + 1) / 2);
  }
  drag.path.emplace_back(x, y);
  return DRAG_CONTINUE;
}

// What an event of the drag asks of the polling: a step, its end, or nothing (a hold).
std::optional<int32_t> LiveView::Follow(const LiveEvent& event, DragStep* step) {
  auto& drag = session_->drag;
  const Window& window = *session_->staged.window;
  using Kind = LiveEvent::Kind;
  switch (event.kind) {
    case Kind::MOVE:
      return StepTo(event.x, event.y, step);
    case Kind::RELEASE:
      drag.ending = "released";
      if (event.x != window.x || event.y != window.y) {
        drag.release = std::make_pair(event.x, event.y);
        return NextStep(step);
      }
      return DRAG_FINISHED;
    case Kind::ESCAPE:
      drag.ending = ESCAPED;
      return DRAG_ESCAPE;
    default:
      return std::nullopt;  // a hold: the page is still there
  }
}

int32_t LiveView::NextStep(DragStep* step) {
  auto& drag = session_->drag;
  const Window& window = *session_->staged.window;
  // What the plug-in did with the last step is on show before the host waits for the next.
  TellNews();
  if (published_ != handled_) Publish();
  if (drag.release) {
    // The release came from a point the drag had not reached yet: step there, then end.
    const auto [x, y] = *drag.release;
    drag.release.reset();
    if (x != window.x || y != window.y) return StepTo(x, y, step);
    return DRAG_FINISHED;
  }
  for (;;) {
    const auto event = queue_.Take(drag.deadline);
    if (!event) {
      drag.ending = "no word from its page for " +
                    FormatNumber(std::chrono::duration<double>(options_.dragTimeout).count()) +
                    " s, ended as a release";
      gate_.Close(drag.id);
      return DRAG_FINISHED;
    }
    handled_ = event->sequence;
    if (event->kind == LiveEvent::Kind::STOP) {
      stopping_ = true;
      drag.ending = "ended as a release by the program's stop";
      gate_.Close(drag.id);
      return DRAG_FINISHED;
    }
    // Only the events of this drag reach the queue while it is open; anything else is left over.
    if (event->drag != drag.id) continue;
    drag.deadline = Clock::now() + options_.dragTimeout;
    if (const auto answer = Follow(*event, step)) return *answer;
  }
}

// A click on an object in the list.
void LiveView::Select(const LiveEvent& event) {
  Document& document = *session_->staged.document;
  if (event.object >= document.objects.size()) {
    Tell("selection: the scene has no object " + std::to_string(event.object));
    return;
  }
  Choose({document.objects[event.object].get()}, event.extend);
}

// A click or a box in the view: the object nearest the click within reach, or every object whose point
// the box holds.
void LiveView::Pick(const LiveEvent& event) {
  const StagedScene& staged = session_->staged;
  const Camera& camera = staged.view->camera;
  std::vector<Object*> picked;
  double nearest = PICK_RADIUS;
  for (const auto& object : staged.document->objects) {
    const Vec3 at = camera.WorldToScreen(object->position);
    if (!(at.z > 0)) continue;
    if (event.corner) {
      const auto [x2, y2] = *event.corner;
      if (at.x >= std::min(event.x, x2) && at.x <= std::max(event.x, x2) && at.y >= std::min(event.y, y2) &&
          at.y <= std::max(event.y, y2))
        picked.push_back(object.get());
    } else if (const double distance = std::hypot(at.x - event.x, at.y - event.y); distance <= nearest) {
      nearest = distance;
      picked = {object.get()};
    }
  }
  Choose(std::move(picked), event.extend);
}

// Through the host's selection: what was picked alone is selected, or with shift it is added, and what
// was picked again is taken away.
void LiveView::Choose(std::vector<Object*> picked, bool extend) {
  Document& document = *session_->staged.document;
  std::vector<Object*> chosen;
  if (extend) {
    for (Object* object : document.Selection(true)) {
      if (std::find(picked.begin(), picked.end(), object) == picked.end()) chosen.push_back(object);
    }
    for (Object* object : picked) {
      if (!object->selected) chosen.push_back(object);
    }
  } else {
    chosen = std::move(picked);
  }
  document.Select(chosen);
  std::string names;
  for (const Object* object : document.Selection(true)) names += (names.empty() ? "" : ", ") + object->name;
  Tell("selection: " + (names.empty() ? std::string("nothing") : names));
}

// Pan, zoom and fit change the host's view camera itself, so what the plug-in converts between screen
// and world follows the page. The camera only slides and scales: its direction stays the scene's.
void LiveView::MoveCamera(const LiveEvent& event) {
  const StagedScene& staged = session_->staged;
  Camera& camera = staged.view->camera;
  const Camera before = camera;
  // The depth at which a pan keeps points under the pointer: the scene's own focus.
  const double depth = session_->focus;
  const auto slide = [&](double dx, double dy) {
    camera.position = camera.position - camera.right * (dx * depth / camera.focal) +
                      camera.up * (dy * depth / camera.focal);
  };
  if (event.kind == LiveEvent::Kind::PAN) {
    slide(event.x, event.y);
  } else if (event.kind == LiveEvent::Kind::ZOOM) {
    // About the pointer: the point under it at the focus depth stays there.
    const Vec3 anchor = camera.ScreenToWorld({event.x, event.y, depth});
    camera.focal =
        std::clamp(camera.focal * event.factor, session_->focal / ZOOM_RANGE, session_->focal * ZOOM_RANGE);
    const Vec3 now = camera.WorldToScreen(anchor);
    slide(event.x - now.x, event.y - now.y);
  } else {
    FitCamera(camera, *staged.document);
  }
  const double reach =
      std::max({std::abs(camera.position.x), std::abs(camera.position.y), std::abs(camera.position.z)});
  if (!(reach <= CAMERA_REACH) || !std::isfinite(camera.focal)) camera = before;
}

// An unknown name changes nothing. The old scene is unloaded before the new one is tried, so a
// failed load leaves no scene, only the reason in the console.
void LiveView::SwitchScene(const std::string& name) {
  for (const auto& scene : options_.scenes) {
    if (scene.name != name) continue;
    Unload("the page picked " + name);
    std::string error;
    if (!Load(scene, &error)) Tell("cannot show " + name + ": " + error, "fault");
    // Load sets the name only once the script has parsed; setting it here as well keeps the page
    // on the scene it picked when parsing failed.
    sceneName_ = name;
    return;
  }
}

// As a person changes them in the tool's panel: written into the host's container of the tool's
// settings, then the tool is told its settings changed.
void LiveView::ChangeSettings(const LiveEvent& event) {
  LiveSession& live = *session_;
  std::string error;
  SettingsStore* store = live.session.App().Settings().Find(live.settings, "settings panel");
  if (store == nullptr || !ApplyToolSettings(live.toolSettings, event.settings, store, &error)) {
    Tell("the settings were not changed: " + error);
    return;
  }
  alignas(8) unsigned char changed[16] = {};  // the tool answers in the flags at byte 8
  live.record->Message(live.staged.document, live.settings, TOOL_MESSAGE_SETTINGS_CHANGED, changed);
  Tell("settings changed: " + Printable(event.settings, 400));
}

namespace {

json ObjectsJson(const StagedScene& staged) {
  const Camera& camera = staged.view->camera;
  json objects = json::array();
  for (const auto& object : staged.document->objects) {
    const Vec3 at = camera.WorldToScreen(object->position);
    objects.push_back({{"name", object->name},
                       {"position", Array(object->position)},
                       {"screen", Array(at)},
                       {"selected", object->selected},
                       {"target", staged.snapTargets.count(object.get()) != 0}});
  }
  return objects;
}

// What the snapping library shows: the hover's target while the cursor is in the view; from a press
// on, the latest snap of the drag.
json SnapJson(LiveSession& live) {
  const Camera& camera = live.staged.view->camera;
  std::optional<SnapTarget> shown;
  for (const SnapEngine* engine : live.session.App().Snapping().Engines()) {
    if (live.dragSnapOnShow && engine->last) shown = engine->last;
    if (!live.dragSnapOnShow && live.hover && engine->shown) shown = engine->shown;
  }
  if (!shown) return nullptr;
  return {{"of", live.dragSnapOnShow ? "drag" : "hover"},
          {"name", shown->object != nullptr ? shown->object->name : std::string()},
          {"position", Array(shown->point)},
          {"screen", Array(camera.WorldToScreen(shown->point))}};
}

json DragJson(const LiveSession& live) {
  const Camera& camera = live.staged.view->camera;
  json path = json::array();
  // The path follows the camera when it moved since, through the points of the scene's focus depth.
  const Camera& then = live.drag.camera;
  const bool moved = then.position.x != camera.position.x || then.position.y != camera.position.y ||
                     then.position.z != camera.position.z || then.focal != camera.focal;
  for (const auto& [x, y] : live.drag.path) {
    if (!moved) {
      path.push_back({x, y});
      continue;
    }
    const Vec3 now = camera.WorldToScreen(then.ScreenToWorld({x, y, live.focus}));
    path.push_back({now.x, now.y});
  }
  json before = json::array();
  for (const Vec3& at : live.drag.before) {
    const Vec3 screen = camera.WorldToScreen(at);
    before.push_back({screen.x, screen.y});
  }
  return {{"id", live.drag.id},       {"live", live.drag.live}, {"path", path},
          {"steps", live.drag.steps}, {"before", before},       {"ending", live.drag.ending}};
}

}  // namespace

void LiveView::Publish() {
  json state;
  state["handled"] = handled_;
  state["scene"] = sceneName_;
  json scenes = json::array();
  for (const auto& scene : options_.scenes) scenes.push_back(scene.name);
  state["scenes"] = scenes;
  json console = json::array();
  for (const auto& line : console_)
    console.push_back({{"n", line.number}, {"text", line.text}, {"kind", line.kind}});
  state["console"] = console;
  state["loaded"] = session_ != nullptr;
  state["dragTimeout"] = std::chrono::duration<double>(options_.dragTimeout).count();
  if (session_) {
    LiveSession& live = *session_;
    const StagedScene& staged = live.staged;
    const Camera& camera = staged.view->camera;
    state["title"] = staged.document->name;
    const SettingsStore* settings = live.session.App().Settings().Peek(live.settings);
    state["settings"] = settings != nullptr ? ToolSettingsJson(live.toolSettings, *settings) : json::array();
    state["tool"] = {{"id", live.tool->id}, {"name", live.tool->name}, {"started", live.started}};
    state["view"] = {{"width", camera.width},
                     {"height", camera.height},
                     {"camera", {{"position", Array(camera.position)}, {"focal", camera.focal}}}};
    state["objects"] = ObjectsJson(staged);
    state["undo"] = staged.document->undo.size();
    // The host undoes between drags only.
    state["canUndo"] = !staged.document->undo.empty() && !live.drag.live && !gate_.IsOpen();
    state["snap"] = SnapJson(live);
    state["drag"] = DragJson(live);
  }
  state_.Publish(state.dump());
  published_ = handled_;
}

}  // namespace mhost

#include "mhost/program/serve.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "mhost/app/constants.h"
#include "mhost/program/http_front.h"
#include "mhost/program/live_view.h"
#include "mhost/program/scene_script.h"
#include "mhost/program/trace_tools.h"

namespace mhost {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
using Kind = LiveEvent::Kind;

constexpr size_t MAX_BODY = 1024;
constexpr size_t QUEUE_CAPACITY = 256;
constexpr size_t MAX_CLIENT = 64;
constexpr uint64_t MAX_OBJECT = 1u << 20;
// View coordinates beyond this are no pointer position.
constexpr double COORDINATE_LIMIT = 1e6;
constexpr auto LONG_POLL = std::chrono::seconds(10);
// What one zoom event may scale the view by.
constexpr double MIN_ZOOM = 0.125, MAX_ZOOM = 8;
// The last crossings a page is shown, and the most it may ask for (the trace keeps 200).
constexpr size_t DEFAULT_CROSSINGS = 40, MAX_CROSSINGS = 200;

// The last crossings as JSON: whether they are being recorded, whether this ask started it, and the
// crossings themselves, oldest first.
std::string Crossings(size_t count) {
  Trace* trace = Trace::ForEverySession();
  if (trace == nullptr) return R"({"recording":false,"started":false,"crossings":[]})";
  const bool started = !trace->Recording();
  trace->SetRecording(true);
  std::string crossings;
  for (const std::string& line : trace->Recent(count)) crossings += (crossings.empty() ? "" : ",") + line;
  return std::string(R"({"recording":true,"started":)") + (started ? "true" : "false") + R"(,"crossings":[)" +
         crossings + "]}";
}

// A bucket of one second's events, refilled as time passes.
struct Bucket {
  double tokens;
  Clock::time_point last;
  // Refills, then takes one event if there is one.
  bool Take(double rate, Clock::time_point now) {
    tokens = std::min(rate, tokens + std::chrono::duration<double>(now - last).count() * rate);
    last = now;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
  }
};

// Events limited per page, so that one page's flood never refuses another's; all pages together get a
// larger budget, which bounds what pages of made-up names can post.
class RateLimit {
 public:
  explicit RateLimit(int perSecond) : rate_(std::max(perSecond, 1)), all_{rate_ * ALL_PAGES, Clock::now()} {}
  bool Take(const std::string& client) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    if (pages_.size() >= MAX_PAGES && pages_.count(client) == 0) Forget(now);
    auto& page = pages_.try_emplace(client, Bucket{rate_, now}).first->second;
    return page.Take(rate_, now) && all_.Take(rate_ * ALL_PAGES, now);
  }

 private:
  // Pages whose bucket has refilled are as good as new; when none has, the longest quiet go.
  void Forget(Clock::time_point now) {
    for (auto it = pages_.begin(); it != pages_.end();) {
      Bucket refilled = it->second;
      refilled.Take(rate_, now);
      it = refilled.tokens + 1 >= rate_ ? pages_.erase(it) : std::next(it);
    }
    while (pages_.size() >= MAX_PAGES) {
      pages_.erase(std::min_element(pages_.begin(), pages_.end(),
                                    [](auto& a, auto& b) { return a.second.last < b.second.last; }));
    }
  }

  static constexpr double ALL_PAGES = 8;
  static constexpr size_t MAX_PAGES = 256;
  std::mutex mutex_;
  double rate_;
  Bucket all_;
  std::map<std::string, Bucket> pages_;
};

// Thrown while an event is checked and caught in the /api/event handler, which turns it into the
// HTTP status and a JSON "error".
struct Refusal {
  int status;
  std::string message;
};

// What each event type carries besides "client" and "type".
struct EventShape {
  Kind kind;
  bool point;   // "x" and "y"
  bool drag;    // "drag"
  bool button;  // "button", a press
  bool object;  // "object" and, optional, "extend": a selection click in the list
  bool name;    // "name", a scene
  bool box;     // optional "x2" and "y2" (a box, else a click) and "extend": a selection in the view
  bool shift;   // "dx" and "dy", a pan
  bool factor;  // "factor", a zoom about "x" and "y"
};

const std::map<std::string, EventShape>& Shapes() {
  static const std::map<std::string, EventShape> shapes = {
      {"hover", {Kind::HOVER, true, false, false, false, false, false, false, false}},
      {"leave", {Kind::LEAVE, false, false, false, false, false, false, false, false}},
      {"press", {Kind::PRESS, true, false, true, false, false, false, false, false}},
      {"move", {Kind::MOVE, true, true, false, false, false, false, false, false}},
      {"hold", {Kind::HOLD, false, true, false, false, false, false, false, false}},
      {"release", {Kind::RELEASE, true, true, false, false, false, false, false, false}},
      {"escape", {Kind::ESCAPE, false, true, false, false, false, false, false, false}},
      {"select", {Kind::SELECT, false, false, false, true, false, false, false, false}},
      {"pick", {Kind::PICK, true, false, false, false, false, true, false, false}},
      {"undo", {Kind::UNDO, false, false, false, false, false, false, false, false}},
      {"pan", {Kind::PAN, false, false, false, false, false, false, true, false}},
      {"zoom", {Kind::ZOOM, true, false, false, false, false, false, false, true}},
      {"fit", {Kind::FIT, false, false, false, false, false, false, false, false}},
      {"scene", {Kind::SCENE, false, false, false, false, true, false, false, false}},
      // The tool's settings panel: "settings", an object of name: value.
      {"settings", {Kind::SETTINGS, false, false, false, false, false, false, false, false}},
      // The page goes away: its drag, if it has one, ends as an Escape. Never queued as itself.
      {"gone", {Kind::GONE, false, false, false, false, false, false, false, false}},
  };
  return shapes;
}

double Coordinate(const json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_number())
    throw Refusal{400, std::string("\"") + key + "\" must be a number"};
  const double value = it->get<double>();
  if (!std::isfinite(value) || std::abs(value) > COORDINATE_LIMIT)
    throw Refusal{400, std::string("\"") + key + "\" is out of range"};
  return value;
}

// An optional true or false.
bool Flag(const json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end()) return false;
  if (!it->is_boolean()) throw Refusal{400, std::string("\"") + key + "\" must be true or false"};
  return it->get<bool>();
}

// The keys an event of the shape may carry.
std::set<std::string> AllowedKeys(const EventShape& shape) {
  std::set<std::string> allowed = {"client", "type"};
  if (shape.point) allowed.insert({"x", "y"});
  if (shape.drag) allowed.insert("drag");
  if (shape.button) allowed.insert("button");
  if (shape.object) allowed.insert({"object", "extend"});
  if (shape.name) allowed.insert("name");
  if (shape.box) allowed.insert({"x2", "y2", "extend"});
  if (shape.shift) allowed.insert({"dx", "dy"});
  if (shape.factor) allowed.insert("factor");
  if (shape.kind == Kind::SETTINGS) allowed.insert("settings");
  return allowed;
}

// Where the mouse is, which drag it belongs to and which button it holds.
void ReadPointer(const json& body, const EventShape& shape, LiveEvent* event) {
  if (shape.point) {
    event->x = Coordinate(body, "x");
    event->y = Coordinate(body, "y");
  }
  if (shape.drag) {
    const auto drag = body.find("drag");
    if (drag == body.end() || !drag->is_number_unsigned() || drag->get<uint64_t>() == 0)
      throw Refusal{400, "\"drag\" must be a drag number"};
    event->drag = drag->get<uint64_t>();
  }
  if (shape.button) {
    // The browser's buttons: 0 main, 1 middle, 2 secondary; the host's input channels: 1 left,
    // 2 right, 3 middle, then the others.
    const auto button = body.find("button");
    if (button == body.end() || !button->is_number_unsigned() || button->get<uint64_t>() > 4)
      throw Refusal{400, "\"button\" must be 0 to 4"};
    static constexpr int32_t CHANNELS[] = {INPUT_CHANNEL_LEFT, INPUT_CHANNEL_MIDDLE, INPUT_CHANNEL_RIGHT, 4,
                                           5};
    event->channel = CHANNELS[button->get<uint64_t>()];
  }
}

// A box selected, a pan or a zoom of the view.
void ReadView(const json& body, const EventShape& shape, LiveEvent* event) {
  if (shape.box) {
    if (body.contains("x2") || body.contains("y2"))
      event->corner = {Coordinate(body, "x2"), Coordinate(body, "y2")};
    event->extend = Flag(body, "extend");
  }
  if (shape.shift) {
    event->x = Coordinate(body, "dx");
    event->y = Coordinate(body, "dy");
  }
  if (shape.factor) {
    const auto factor = body.find("factor");
    if (factor == body.end() || !factor->is_number() || !(factor->get<double>() >= MIN_ZOOM) ||
        !(factor->get<double>() <= MAX_ZOOM))
      throw Refusal{400, "\"factor\" must be a number from 0.125 to 8"};
    event->factor = factor->get<double>();
  }
}

// The object picked, the settings given or the scene asked for.
void ReadTarget(const json& body, const EventShape& shape, const std::set<std::string>& scenes,
                LiveEvent* event) {
  if (shape.object) {
    // The plug-in's thread checks it against the scene.
    const auto object = body.find("object");
    if (object == body.end() || !object->is_number_unsigned() || object->get<uint64_t>() > MAX_OBJECT)
      throw Refusal{400, "\"object\" must be an object's place in the list"};
    event->object = object->get<size_t>();
    event->extend = Flag(body, "extend");
  }
  if (shape.kind == Kind::SETTINGS) {
    // The plug-in's thread checks the names and values against the tool's settings description.
    const auto settings = body.find("settings");
    if (settings == body.end() || !settings->is_object())
      throw Refusal{400, "\"settings\" must be an object of name: value"};
    event->settings = settings->dump();
  }
  if (shape.name) {
    const auto name = body.find("name");
    if (name == body.end() || !name->is_string() || scenes.count(name->get<std::string>()) == 0)
      throw Refusal{400, "no such scene"};
    event->scene = name->get<std::string>();
  }
}

// The event a body describes, with its client; refused with the reason when it is not one.
LiveEvent ParseEvent(const std::string& text, const std::set<std::string>& scenes, std::string* client) {
  const json body = json::parse(text, nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw Refusal{400, "the body is not a JSON object"};
  const auto type = body.find("type");
  if (type == body.end() || !type->is_string() || Shapes().count(type->get<std::string>()) == 0)
    throw Refusal{400, "unknown event type"};
  const EventShape& shape = Shapes().at(type->get<std::string>());
  const std::set<std::string> allowed = AllowedKeys(shape);
  for (const auto& [key, value] : body.items()) {
    if (allowed.count(key) == 0) throw Refusal{400, "unknown key \"" + key + "\""};
  }
  const auto who = body.find("client");
  if (who == body.end() || !who->is_string() || who->get<std::string>().empty() ||
      who->get<std::string>().size() > MAX_CLIENT)
    throw Refusal{400, "\"client\" must be a text of 1 to 64 characters"};
  *client = who->get<std::string>();
  LiveEvent event;
  event.kind = shape.kind;
  ReadPointer(body, shape, &event);
  ReadView(body, shape, &event);
  ReadTarget(body, shape, scenes, &event);
  return event;
}

std::string Instance() {
  std::random_device device;
  char text[17];
  std::snprintf(text, sizeof(text), "%08x%08x", device(), device());
  return text;
}

void Answer(httplib::Response& response, int status, const json& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

class Server {
 public:
  Server(const ServeOptions& options, const std::vector<ExampleScene>& scenes)
      : queue_(QUEUE_CAPACITY),
        state_([this](uint64_t version) { front_.Reached(version); }),
        limit_(options.eventRate),
        front_(http_, Limits()),
        view_({options.pluginPath, scenes,
               std::chrono::milliseconds(static_cast<int64_t>(std::llround(options.dragTimeout * 1000)))},
              queue_, gate_, state_) {
    for (const auto& scene : scenes) sceneNames_.insert(scene.name);
  }

  int Bind(int port, std::string* error) {
    port_ = front_.Bind(port);
    if (port_ < 0) *error = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return port_;
  }

  int Run(std::string* error) {
    if (!view_.Start(error)) return view_.NotAPlugin() ? 2 : 1;
    Route();
    front_.Start();
    std::printf("live view on http://127.0.0.1:%d/ (Ctrl-C ends it)\n", port_);
    std::fflush(stdout);
    const int status = view_.Run();
    front_.Stop();
    return status;
  }

  void Stop() {
    LiveEvent stop;
    stop.kind = Kind::STOP;
    queue_.Post(stop);
  }

 private:
  // On port 8080 "localhost:8080" is accepted. The comparison is exact, so a longer name that
  // merely begins the same way is refused.
  bool OwnHost(const std::string& host) const {
    const std::string port = ":" + std::to_string(port_);
    return host == "127.0.0.1" + port || host == "localhost" + port;
  }
  bool OwnOrigin(const std::string& origin) const {
    const std::string scheme = "http://";
    return origin.rfind(scheme, 0) == 0 && OwnHost(origin.substr(scheme.size()));
  }

  static FrontLimits Limits() {
    FrontLimits limits;
    limits.body = MAX_BODY;
    return limits;
  }

  void Route() {
    http_.set_payload_max_length(MAX_BODY);
    // What the answers' Keep-Alive header tells the browser: the front's own limits.
    http_.set_keep_alive_timeout(Limits().idle.count() / 1000);
    http_.set_keep_alive_max_count(Limits().requestsPerConnection);
    Guard();
    http_.Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Security-Policy",
                          "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                          "connect-src 'self'; frame-ancestors 'none'");
      response.set_content(LivePage(), "text/html; charset=utf-8");
    });
    http_.Get("/api/state", [this](const httplib::Request& request, httplib::Response& response) {
      State(request, response);
    });
    http_.Get("/api/crossings", AnswerCrossings);
    http_.Post("/api/event", [this](const httplib::Request& request, httplib::Response& response) {
      try {
        Post(request, response);
      } catch (const Refusal& refusal) {
        Answer(response, refusal.status, {{"error", refusal.message}});
      }
    });
  }

  // A page elsewhere in the browser, or a name that merely resolves here, must not drive the view;
  // every answer tells the browser to keep it to itself.
  void Guard() {
    http_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      // One Host, one Origin at most: a second one may be what a proxy or a server further on reads.
      const bool ownOrigin =
          request.get_header_value_count("Origin") == 0 ||
          (request.get_header_value_count("Origin") == 1 && OwnOrigin(request.get_header_value("Origin")));
      if (request.get_header_value_count("Host") != 1) {
        Answer(response, 400, {{"error", "a request names one Host"}});
        return httplib::Server::HandlerResponse::Handled;
      }
      if (OwnHost(request.get_header_value("Host")) && ownOrigin)
        return httplib::Server::HandlerResponse::Unhandled;
      Answer(response, 403, {{"error", "this server answers only its own page"}});
      return httplib::Server::HandlerResponse::Handled;
    });
    http_.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
      response.set_header("Cache-Control", "no-store");
      response.set_header("X-Content-Type-Options", "nosniff");
      response.set_header("X-Frame-Options", "DENY");
      response.set_header("Referrer-Policy", "no-referrer");
    });
  }

  // The state now, or, for a page that names the version it has, once a newer one comes.
  void State(const httplib::Request& request, httplib::Response& response) {
    uint64_t after = 0;
    bool wait = false;
    if (request.has_param("after")) {
      const std::string text = request.get_param_value("after");
      if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
        Answer(response, 400, {{"error", "\"after\" must be a version number"}});
        return;
      }
      after = std::stoull(text);
      wait = true;
    }
    const std::string client = request.get_param_value("client");
    if (client.size() > MAX_CLIENT) {
      Answer(response, 400, {{"error", "\"client\" must be a text of 1 to 64 characters"}});
      return;
    }
    // A page that knew another instance of the server gets this one's state at once.
    if (request.has_param("instance") && request.get_param_value("instance") != instance_) wait = false;
    const auto [version, state] = state_.Current();
    // The answer comes when a newer version does or the poll is due; each page may have a few
    // waiting, and past that it is answered at once.
    if (wait && version <= after && front_.Park(client, after, Clock::now() + LONG_POLL)) return;
    response.set_content("{\"version\":" + std::to_string(version) + ",\"instance\":\"" + instance_ +
                             "\",\"state\":" + state + "}",
                         "application/json");
  }

  // The last crossings of the boundary, on demand: a page's first ask starts their recording.
  static void AnswerCrossings(const httplib::Request& request, httplib::Response& response) {
    size_t count = DEFAULT_CROSSINGS;
    if (request.has_param("count")) {
      const std::string text = request.get_param_value("count");
      if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
          std::stoul(text) < 1 || std::stoul(text) > MAX_CROSSINGS) {
        Answer(response, 400, {{"error", "\"count\" must be a whole number from 1 to 200"}});
        return;
      }
      count = std::stoul(text);
    }
    response.set_content(Crossings(count), "application/json");
  }

  void Post(const httplib::Request& request, httplib::Response& response) {
    // A form of another page cannot send this type without asking first, and nothing answers its asking.
    if (request.get_header_value("Content-Type").rfind("application/json", 0) != 0)
      throw Refusal{415, "events are JSON"};
    std::string client;
    LiveEvent event = ParseEvent(request.body, sceneNames_, &client);
    if (event.kind == Kind::GONE) {
      // Answered whatever the page posted before: it is its last word.
      const uint64_t drag = gate_.Abandon(client);
      if (drag != 0) {
        LiveEvent escape;
        escape.kind = Kind::ESCAPE;
        escape.drag = drag;
        queue_.Post(escape);
      }
      Answer(response, 202, {{"ended", drag}});
      return;
    }
    if (gate_.Gone(client)) throw Refusal{410, "this page has gone; load it again"};
    if (!limit_.Take(client)) throw Refusal{429, "too many events from this page"};
    switch (event.kind) {
      case Kind::PRESS:
        event.drag = gate_.Open(client);
        if (event.drag == 0 && gate_.Gone(client)) throw Refusal{410, "this page has gone; load it again"};
        if (event.drag == 0) throw Refusal{409, "a drag is in progress; wait for your turn"};
        break;
      case Kind::MOVE:
      case Kind::HOLD:
      case Kind::RELEASE:
      case Kind::ESCAPE:
        if (!gate_.Admit(client, event.drag, event.kind == Kind::RELEASE || event.kind == Kind::ESCAPE))
          throw Refusal{409, "that drag is not in progress"};
        break;
      default:
        if (gate_.IsOpen()) throw Refusal{409, "a drag is in progress; wait for your turn"};
        break;
    }
    const uint64_t drag = event.kind == Kind::PRESS ? event.drag : 0;
    const uint64_t sequence = queue_.Post(std::move(event));
    if (sequence == 0) {
      if (drag != 0) gate_.Close(drag);
      throw Refusal{503, "the host is busy"};
    }
    json answer = {{"sequence", sequence}};
    if (drag != 0) answer["drag"] = drag;
    Answer(response, 202, answer);
  }

  HttpRoutes http_;
  LiveQueue queue_;
  DragGate gate_;
  LiveState state_;
  RateLimit limit_;
  HttpFront front_;
  LiveView view_;
  std::set<std::string> sceneNames_;
  int port_ = -1;
  // Tells this run of the server from an earlier one on the same port, whose versions a page may know.
  const std::string instance_ = Instance();
};

}  // namespace

namespace {

// The scene given, then the program's default scene and the other examples; false when the given
// scene is refused (told on standard error).
bool ServedScenes(const ServeOptions& options, std::vector<ExampleScene>* scenes) {
  if (!options.scenePath.empty()) {
    std::string error;
    if (!ReadSceneScript(options.scenePath, &error)) {
      std::fprintf(stderr, "morvane-host: %s\n", error.c_str());
      return false;
    }
    std::ifstream file(options.scenePath, std::ios::binary);
    scenes->push_back({std::filesystem::path(options.scenePath).filename().string(),
                       std::string(std::istreambuf_iterator<char>(file), {})});
  }
  for (const bool first : {true, false}) {
    for (const auto& example : ExampleScenes()) {
      if ((example.json == DefaultSceneJson()) != first) continue;
      if (scenes->empty() || example.name != scenes->front().name) scenes->push_back(example);
    }
  }
  return true;
}

// Waits for the stop signals and asks the server to stop at the first; a second one ends the process,
// since the plug-in may not come back from a call.
void AnswerSignals(const sigset_t& stopSignals, const std::atomic<bool>& finished, Server& server) {
  for (int received = 0;;) {
    int number = 0;
    if (sigwait(&stopSignals, &number) != 0) continue;
    if (finished) return;
    if (++received == 1) {
      std::printf("stopping\n");
      std::fflush(stdout);
      server.Stop();
    } else {
      std::fprintf(stderr, "morvane-host: stopped at once\n");
      std::_Exit(1);
    }
  }
}

}  // namespace

int RunServe(const ServeOptions& options) {
  // Every session the live view makes carries the trace: into the file when asked, else in memory for
  // the page's last crossings, recording once a page asks for them.
  TraceForEverySession trace;
  if (options.tracePath.empty()) {
    trace.OpenInMemory();
  } else if (std::string error; !trace.Open(options.tracePath, false, &error)) {
    std::fprintf(stderr, "morvane-host: %s\n", error.c_str());
    return 2;
  }
  std::vector<ExampleScene> scenes;
  if (!ServedScenes(options, &scenes)) return 2;

  // Signals go to a thread of their own, which asks the plug-in's thread to stop; every other thread
  // inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Server server(options, scenes);
  std::string error;
  if (server.Bind(options.port, &error) < 0) {
    std::fprintf(stderr, "morvane-host: %s\n", error.c_str());
    return 2;
  }
  std::atomic<bool> finished{false};
  std::thread signals([&] { AnswerSignals(stopSignals, finished, server); });
  const int status = server.Run(&error);
  if (status != 0 && !error.empty()) std::fprintf(stderr, "morvane-host: %s\n", error.c_str());
  finished = true;
  // The signal thread waits in sigwait: this ends its wait, it kills nothing.
  pthread_kill(signals.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
  signals.join();
  return status;
}

}  // namespace mhost

// morvane-host serve without a browser: the program as a page's requests meet it, refusals included.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "serve_probes.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// How long a step may take on a slow machine before the test gives up; no test waits this long when
// the program works.
constexpr auto PATIENCE = std::chrono::seconds(20);

// Status 0 stands for a request that got no HTTP answer at all, so it matches none of the statuses
// the tests expect.
struct Answer {
  int status = 0;
  json body;
};

// The program serving on a free port, stopped with SIGINT as a person stops it.
class LiveServer {
 public:
  // Starts the program as a child process and returns once it has printed its address. Port 0 lets
  // the system choose a free port, so the real one has to be read from that line. If the child
  // ends without printing it, reading stops at the end of the pipe and port_ stays 0, which is why
  // the tests assert Port() before anything else.
  explicit LiveServer(std::vector<std::string> options = {}) {
    std::vector<std::string> arguments = {std::string(MRV_BINARY_DIR) + "/bin/morvane-host", "serve",
                                          "--port", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Standard output and error share one pipe, so printed_ holds both in the order in which the
      // program wrote them.
      dup2(pipe[1], 1);
      dup2(pipe[1], 2);
      close(pipe[0]);
      close(pipe[1]);
      std::vector<char*> argv;
      // The pointers borrow the strings in arguments, which live until execv replaces the process;
      // the null after them ends the list, as execv requires.
      for (auto& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv failed. _exit leaves without flushing the stdio buffers copied
      // from the test process, which would print the test's pending output twice.
      _exit(127);
    }
    // The parent has to give up its write end. While it held one, fgets would not see the end of
    // the pipe after the child exits, and the loops here and in Stop would hang.
    close(pipe[1]);
    output_ = fdopen(pipe[0], "r");
    const std::string serving = "live view on http://127.0.0.1:";
    for (std::string line; ReadLine(&line);) {
      if (line.rfind(serving, 0) == 0) {
        // stoi stops at the first character that is no digit, so whatever follows the port on the
        // line does no harm.
        port_ = std::stoi(line.substr(serving.size()));
        break;
      }
    }
    http_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    http_->set_read_timeout(PATIENCE);
  }

  // Covers a test that left early through a failed ASSERT: the program is killed without ceremony
  // and reaped, so neither a server nor a zombie outlives the test. After Stop only the pipe is
  // left to close.
  ~LiveServer() {
    if (pid_ > 0 && !stopped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) fclose(output_);
  }

  int Port() const { return port_; }
  // Grows only while lines are read, which happens in the constructor up to the address line and
  // then in Stop. A test that looks for anything printed later has to call Stop first.
  const std::string& Output() const { return printed_; }

  // SIGINT, then what the program printed until it ended; the exit status.
  int Stop() {
    kill(pid_, SIGINT);
    // Reads to the end of the pipe before waiting. A child with much to say would block on a full
    // pipe, and waitpid would then wait for a process that cannot finish.
    for (std::string line; ReadLine(&line);) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    // Keeps the destructor from signalling a process id that has been reaped and that the system
    // may have given to another process.
    stopped_ = true;
    // A program ended by a signal has no exit status; -1 keeps that apart from a clean 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Answer Post(const json& body, const httplib::Headers& headers = {}) {
    return PostText(body.dump(), headers);
  }
  // Takes the body as plain text, so that a test can send what is not JSON or name another content
  // type.
  Answer PostText(const std::string& body, const httplib::Headers& headers = {},
                  const std::string& type = "application/json") {
    return Read(http_->Post("/api/event", headers, body, type.c_str()));
  }
  Answer Get(const std::string& path, const httplib::Headers& headers = {}) {
    return Read(http_->Get(path.c_str(), headers));
  }

  // The scene as the host published it last.
  json State() { return Get("/api/state").body["state"]; }
  // Follows the publications until the condition holds; the state it held for.
  json Until(const std::function<bool(const json&)>& condition) {
    // Asks for the present state first, since the condition may hold already, and then long-polls
    // with the version last seen, so each request waits for something newer instead of spinning.
    // The deadline is looked at between polls; a poll under way is bounded by the client's own
    // read timeout.
    const auto deadline = Clock::now() + PATIENCE;
    Answer answer = Get("/api/state");
    while (!condition(answer.body["state"]) && Clock::now() < deadline) {
      answer = Get("/api/state?after=" + std::to_string(answer.body["version"].get<uint64_t>()));
    }
    // Checked once more after the loop, so running out of time becomes a test failure that shows
    // the last state. That state is still returned and the test goes on.
    EXPECT_TRUE(condition(answer.body["state"])) << answer.body.dump();
    return answer.body["state"];
  }
  // The state once the plug-in's thread has taken the event.
  json After(const Answer& posted) {
    // 202 says only that the event was queued, under the sequence number in the answer. Reading
    // the state straight afterwards could miss its effect, so this waits until the published count
    // of handled events has reached that number. It may already be past it, hence at least and not
    // equal. A refused post has no sequence: it fails the check here, and 0 lets the wait end at
    // the first state.
    EXPECT_EQ(posted.status, 202) << posted.body.dump();
    const uint64_t sequence = posted.body.value("sequence", uint64_t{0});
    return Until([&](const json& state) { return state["handled"].get<uint64_t>() >= sequence; });
  }

 private:
  // Hands out one line with its line end and keeps a copy in printed_. A line longer than the
  // buffer comes in pieces, which printed_ joins again. False means the pipe has ended, or was not
  // opened.
  bool ReadLine(std::string* line) {
    char buffer[4096];
    if (output_ == nullptr || std::fgets(buffer, sizeof(buffer), output_) == nullptr) return false;
    *line = buffer;
    printed_ += buffer;
    return true;
  }
  static Answer Read(const httplib::Result& result) {
    if (!result) return {};
    // Parsing without exceptions matters for the page itself: its HTML is no JSON, and the result
    // is then a discarded value beside a usable status.
    return {result->status, json::parse(result->body, nullptr, false)};
  }

  pid_t pid_ = -1;
  // Owns the read end of the pipe; the destructor closes it through fclose.
  FILE* output_ = nullptr;
  int port_ = 0;
  bool stopped_ = false;
  std::string printed_;
  std::unique_ptr<httplib::Client> http_;
};

// Type and client are set after the fields are copied, so they win over fields of the same name.
// Most tests speak as page-a and name another client only where two pages meet.
json Event(const std::string& type, const json& fields = json::object(),
           const std::string& client = "page-a") {
  json event = fields;
  event["type"] = type;
  event["client"] = client;
  return event;
}

json Point(double x, double y) {
  return {{"x", x}, {"y", y}};
}

// Serves moves and releases alike, as both carry the drag's number and a point.
json MoveOf(uint64_t drag, double x, double y) {
  return {{"drag", drag}, {"x", x}, {"y", y}};
}

// Keyed by name, so two states compare whatever order their objects come in. The comparison of two
// such maps is exact: objects said to be back in place must have the very same numbers.
std::map<std::string, std::vector<double>> Positions(const json& state) {
  std::map<std::string, std::vector<double>> positions;
  for (const auto& object : state["objects"])
    positions[object["name"]] = object["position"].get<std::vector<double>>();
  return positions;
}

// Names come in the scene's order and not in the order of picking: Post picked first and Lamp
// added gives Lamp, Post.
std::vector<std::string> Selected(const json& state) {
  std::vector<std::string> names;
  for (const auto& object : state["objects"]) {
    if (object["selected"]) names.push_back(object["name"]);
  }
  return names;
}

// The text must lie within a single console line; one that runs over two lines is not found.
bool Told(const json& state, const std::string& text) {
  for (const auto& line : state["console"]) {
    if (line["text"].get<std::string>().find(text) != std::string::npos) return true;
  }
  return false;
}

// The default scene's first drag of the story, ending on the anchor's point.
constexpr double PRESS[2] = {200, 200};
// Four moves, which is where the tests get their "4 steps" and, with the press in front, a path of
// five points. The last one ends near enough to the anchor's point to snap to it.
constexpr double STEPS[][2] = {{260, 196}, {330, 190}, {400, 186}, {437, 183}};
const std::vector<double> ANCHOR = {3, 1.5, 0.5};

// Presses where the story's first drag does and moves along it; the drag's number.
uint64_t DragAlongTheStory(LiveServer& server, const std::string& client = "page-a") {
  // The drag is left open on return: the caller releases it, escapes it, abandons it or stops the
  // program. Every move is waited for, so the tool has taken all four by then and State() shows
  // the result.
  const Answer press = server.Post(Event("press", {{"x", PRESS[0]}, {"y", PRESS[1]}, {"button", 0}}, client));
  EXPECT_EQ(press.status, 202) << press.body.dump();
  const uint64_t drag = press.body.value("drag", uint64_t{0});
  for (const auto& step : STEPS)
    server.After(server.Post(Event("move", MoveOf(drag, step[0], step[1]), client)));
  return drag;
}

TEST(LiveServer, AnswersOnlyItsOwnHostAndOrigin) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const std::string port = std::to_string(server.Port());
  const json before = server.State();
  struct Case {
    std::string host, origin;
    int status;
  };
  // Host must match with its port, so the bare address fails as well as a wrong port. An origin
  // must match whole: https in place of http, the text null, or the right origin with more text
  // behind it are all refused. An empty origin here means that no such header is sent, which is
  // allowed.
  const Case cases[] = {
      {"evil.example:" + port, "", 403},
      {"127.0.0.1:1", "", 403},
      {"127.0.0.1", "", 403},
      {"127.0.0.1:" + port, "http://evil.example", 403},
      {"127.0.0.1:" + port, "null", 403},
      {"127.0.0.1:" + port, "https://127.0.0.1:" + port, 403},
      {"127.0.0.1:" + port, "http://127.0.0.1:" + port + ".evil.example", 403},
      {"localhost:" + port, "http://localhost:" + port, 202},
      {"127.0.0.1:" + port, "http://127.0.0.1:" + port, 202},
      {"127.0.0.1:" + port, "", 202},
  };
  for (const auto& c : cases) {
    httplib::Headers headers = {{"Host", c.host}};
    if (!c.origin.empty()) headers.emplace("Origin", c.origin);
    // The same rule has to hold for events, the state and the page, which is why each case asks
    // all three; only the status of success differs, 202 for a queued event and 200 for the
    // others.
    EXPECT_EQ(server.Post(Event("hover", Point(600, 450)), headers).status, c.status)
        << c.host << " " << c.origin;
    EXPECT_EQ(server.Get("/api/state", headers).status, c.status == 202 ? 200 : 403)
        << c.host << " " << c.origin;
    EXPECT_EQ(server.Get("/", headers).status, c.status == 202 ? 200 : 403) << c.host << " " << c.origin;
  }
  // Three hovers got through; nothing else reached the plug-in.
  const json after = server.Until([](const json& state) { return state["handled"] == 3; });
  EXPECT_EQ(Positions(after), Positions(before));
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, MalformedOrOversizedRequestsChangeNothing) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const json before = server.State();
  struct Case {
    std::string body;
    int status;
    std::string type = "application/json";
  };
  // Most bodies are a usable event with one thing wrong: no client, a number as text, a coordinate
  // out of range, an unknown button, a field the type does not have, half a box. The padded undo
  // is valid JSON and fails by its length alone, the text/plain one by its content type alone.
  const Case cases[] = {
      {"{not json", 400},
      {"[1, 2]", 400},
      {R"({"type": "hover", "x": 1, "y": 2})", 400},
      {R"({"client": "a", "type": "teleport"})", 400},
      {R"({"client": "a", "type": "hover", "x": "1", "y": 2})", 400},
      {R"({"client": "a", "type": "hover", "x": 1e7, "y": 2})", 400},
      {R"({"client": "a", "type": "press", "x": 1, "y": 2, "button": 9})", 400},
      {R"({"client": "a", "type": "press", "x": 200, "y": 200, "button": 0, "speed": 1})", 400},
      {R"({"client": "a", "type": "move", "drag": -1, "x": 0, "y": 0})", 400},
      {R"({"client": "a", "type": "scene", "name": "../../etc/passwd"})", 400},
      {R"({"client": "a", "type": "select", "object": 0, "extend": "yes"})", 400},
      {R"({"client": "a", "type": "select", "object": -1})", 400},
      {R"({"client": "a", "type": "select", "x": 200, "y": 200})", 400},
      {R"({"client": ")" + std::string(65, 'c') + R"(", "type": "undo"})", 400},
      {R"({"client": "a", "type": "undo", "pad": ")" + std::string(5000, ' ') + R"("})", 413},
      {R"({"client": "a", "type": "undo"})", 415, "text/plain"},
      {R"({"client": "a", "type": "zoom", "x": 1, "y": 2, "factor": 0})", 400},
      {R"({"client": "a", "type": "zoom", "x": 1, "y": 2, "factor": 9})", 400},
      {R"({"client": "a", "type": "pan", "dx": 1e9, "dy": 0})", 400},
      {R"({"client": "a", "type": "pick", "x": 1, "y": 2, "x2": 3})", 400},
      {R"({"client": "a", "type": "gone", "drag": 1})", 400},
  };
  for (const auto& c : cases) {
    const Answer answer = server.PostText(c.body, {}, c.type);
    // Shows the start of the body only, or the padded case would flood the message.
    EXPECT_EQ(answer.status, c.status) << c.body.substr(0, 80);
  }
  EXPECT_EQ(server.Get("/api/state?after=soon").status, 400);
  // Twenty-one digits are more than 64 bits can hold, whose largest value has twenty, so this is a
  // number that must be refused and not wrapped round.
  EXPECT_EQ(server.Get("/api/state?after=123456789012345678901").status, 400);
  EXPECT_EQ(server.Get("/nowhere").status, 404);
  // A refused press opened no drag: another page may press.
  EXPECT_EQ(server.Post(Event("press", {{"x", 600}, {"y", 450}, {"button", 0}}, "page-b")).status, 202);
  // The accepted press is the first event to be counted, so none of the refused bodies above was
  // queued before it.
  const json after = server.Until([](const json& state) { return state["handled"] == 1; });
  EXPECT_EQ(Positions(after), Positions(before));
  EXPECT_EQ(Selected(after), Selected(before));
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

// The last crossings on demand: the first ask starts the recording, later ones show what was recorded.
TEST(LiveServer, TheLastCrossingsAreShownOnDemand) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  // This ask has to come before the hover, since it turns the recording on; a hover sent earlier
  // would not be among the crossings.
  const Answer first = server.Get("/api/crossings");
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_EQ(first.body["started"], true);
  EXPECT_EQ(first.body["recording"], true);
  server.After(server.Post(Event("hover", Point(324, 118))));
  // 200 is the largest count accepted, as the refusal of 201 further down shows.
  const Answer later = server.Get("/api/crossings?count=200");
  ASSERT_EQ(later.status, 200) << later.body.dump();
  EXPECT_EQ(later.body["started"], false);
  const json& crossings = later.body["crossings"];
  ASSERT_TRUE(crossings.is_array() && !crossings.empty()) << later.body.dump();
  bool cursor = false, snap = false;
  // Starts below zero so that a first number of 0 passes too. The numbers must rise strictly, but
  // gaps between them are allowed.
  int64_t previous = -1;
  for (const auto& crossing : crossings) {
    EXPECT_GT(crossing["n"].get<int64_t>(), previous) << crossing.dump();
    previous = crossing["n"].get<int64_t>();
    cursor = cursor || (crossing["kind"] == "callback" && crossing["name"] == "ShowCursorInfo");
    snap = snap || (crossing["kind"] == "library" && crossing["name"] == "SnapPoint");
  }
  // One hover has to leave both traces: the host's callback that asks for the cursor, and the
  // tool's call into the snapping library.
  EXPECT_TRUE(cursor && snap) << later.body.dump();
  EXPECT_LE(server.Get("/api/crossings?count=2").body["crossings"].size(), 2u);
  for (const char* wrong : {"0", "201", "x", ""})
    EXPECT_EQ(server.Get(std::string("/api/crossings?count=") + wrong).status, 400) << wrong;
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, AHoverShowsTheSnapTargetUntilThePointerLeaves) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  // This point lies near the Post's place in the view but not on it, so the position in the answer
  // is the Post's own and not the pointer's.
  const json near = server.After(server.Post(Event("hover", Point(324, 118))));
  ASSERT_TRUE(near["snap"].is_object()) << near.dump();
  EXPECT_EQ(near["snap"]["name"], "Post");
  EXPECT_EQ(near["snap"]["of"], "hover");
  EXPECT_EQ(near["snap"]["position"], json({0, 3, 0}));
  EXPECT_TRUE(server.After(server.Post(Event("hover", Point(600, 450))))["snap"].is_null());
  // Brings the snap target back first; without it the leave after it would have nothing to clear
  // and would prove nothing.
  server.After(server.Post(Event("hover", Point(324, 118))));
  EXPECT_TRUE(server.After(server.Post(Event("leave")))["snap"].is_null());
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, ARelativePluginPathIsTheWorkingFoldersAndFindsItsResources) {
  // Relative to the folder the test runs in, which the child takes over through fork, so both
  // resolve the path alike.
  const std::string relative = std::filesystem::relative(MRV_PLUGIN_PATH).string();
  ASSERT_TRUE(std::filesystem::path(relative).is_relative()) << relative;
  LiveServer server({"--plugin", relative});
  ASSERT_GT(server.Port(), 0) << server.Output();
  // Stopping comes before the checks because the lines about loading may be read only now, while
  // the pipe is drained.
  EXPECT_EQ(server.Stop(), 0) << server.Output();
  // The plug-in is named its own file by its absolute name and loads its resource beside it.
  EXPECT_NE(server.Output().find("load " + std::string(MRV_PLUGIN_PATH) + " for "), std::string::npos)
      << server.Output();
  EXPECT_NE(server.Output().find("action 6 message 1: 1,"), std::string::npos) << server.Output();
  EXPECT_EQ(server.Output().find("Failed to load resource!"), std::string::npos) << server.Output();
}

// The settings panel's events: what the panel shows, and a change it makes written into the host's
// container of the tool's settings, which the snapping library then follows.
TEST(LiveServer, TheSettingsPanelShowsTheToolsSettingsAndChangesThemInTheHostsContainer) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const json first = server.State();
  ASSERT_TRUE(first["settings"].is_array()) << first.dump();
  const json& settings = first["settings"];
  ASSERT_EQ(settings.size(), 2u) << settings.dump();
  // Compares the whole entry, so a missing or additional key fails as well. The value is null and
  // not false.
  EXPECT_EQ(settings[0],
            json({{"id", 703}, {"name", "Realtime Update"}, {"type", "bool"}, {"value", nullptr}}));
  const json& snapping = settings[1];
  EXPECT_EQ(snapping["name"], "Snapping");
  EXPECT_EQ(snapping["settings"][0],
            json({{"id", 440000121}, {"name", "Enable Snapping"}, {"type", "bool"}, {"value", true}}));
  EXPECT_EQ(snapping["settings"][1]["value"], 10.0);

  // The outer "settings" is the event's field, the inner object has the form a scene uses:
  // {"Snapping": {"Enable Snapping": false}}.
  const json off = server.After(
      server.Post(Event("settings", {{"settings", {{"Snapping", {{"Enable Snapping", false}}}}}})));
  EXPECT_EQ(off["settings"][1]["settings"][0]["value"], false) << off.dump();
  EXPECT_EQ(off["settings"][1]["settings"][1]["value"], 10.0);  // the rest of the container stays
  EXPECT_TRUE(Told(off, "settings changed: "));
  // Near the post, which the hover snaps to while snapping is on: nothing now.
  EXPECT_TRUE(server.After(server.Post(Event("hover", Point(324, 118))))["snap"].is_null());

  // What the description does not have changes nothing and says why.
  const json wrong = server.After(server.Post(Event("settings", {{"settings", {{"Snap Radius", 4}}}})));
  EXPECT_TRUE(
      Told(wrong, "the settings were not changed: settings \"Snap Radius\": the tool has no such setting"))
      << wrong["console"].dump();
  // The radius was refused because it belongs inside Snapping and was given at the top level. The
  // panel must look as it did after the last good change, with snapping still off.
  EXPECT_EQ(wrong["settings"], off["settings"]);
  // A number in place of the object is turned away with the request itself, whereas an unknown
  // name is accepted as an event and answered in the console, where the description is known.
  EXPECT_EQ(server.Post(Event("settings", {{"settings", 4}})).status, 400);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, ADragIsDrivenByItsPageAloneAndEndsForGood) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const uint64_t drag = DragAlongTheStory(server);
  const json moved = server.State();
  EXPECT_TRUE(moved["drag"]["live"]);
  // A second page waits its turn: it can neither press, nor move this drag, nor change the scene.
  for (const auto& [type, fields] :
       std::vector<std::pair<std::string, json>>{{"press", {{"x", 100}, {"y", 100}, {"button", 0}}},
                                                 {"move", MoveOf(drag, 100, 100)},
                                                 {"release", MoveOf(drag, 100, 100)},
                                                 {"escape", {{"drag", drag}}},
                                                 {"select", {{"object", 4}}},
                                                 {"undo", json::object()},
                                                 {"scene", {{"name", "field.json"}}},
                                                 {"hover", Point(320, 120)}}) {
    // Even a hover is refused while another page's drag is live; the same hover from page-b goes
    // through once the drag has ended, further down.
    EXPECT_EQ(server.Post(Event(type, fields, "page-b")).status, 409) << type;
  }
  const json released = server.After(server.Post(Event("release", MoveOf(drag, 437, 183))));
  EXPECT_FALSE(released["drag"]["live"]);
  EXPECT_EQ(released["drag"]["ending"], "released");
  // The selection landed on the anchor's point, snapped, and stays there whatever comes after.
  EXPECT_EQ(Positions(released)["Crate"], ANCHOR);
  // Now the drag's own page tries, with the right number. An ended drag stays ended, so these get
  // the same 409 as a stranger's.
  for (const auto& [type, fields] :
       std::vector<std::pair<std::string, json>>{{"move", MoveOf(drag, 100, 100)},
                                                 {"release", MoveOf(drag, 100, 100)},
                                                 {"escape", {{"drag", drag}}}}) {
    EXPECT_EQ(server.Post(Event(type, fields)).status, 409) << type;
  }
  const json later = server.After(server.Post(Event("hover", Point(600, 450), "page-b")));
  EXPECT_EQ(Positions(later), Positions(released));
  // Still four steps: neither the release nor any of the refused moves counts as one.
  EXPECT_TRUE(Told(later,
                   "drag 1: press at (200.000, 200.000) on channel 1, 4 steps, released; the tool "
                   "answered true"));
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, ALongDragShowsABoundedPathFromThePressToThePointer) {
  // The rate is set far above what the test sends; otherwise some of the 700 moves could be
  // refused, and After would fail on them.
  LiveServer server({"--event-rate", "100000"});
  ASSERT_GT(server.Port(), 0) << server.Output();
  const Answer press = server.Post(Event("press", {{"x", 0}, {"y", 0}, {"button", 0}}));
  const uint64_t drag = press.body.value("drag", uint64_t{0});
  constexpr int MOVES = 700;
  json state;
  for (int i = 1; i <= MOVES; ++i) state = server.After(server.Post(Event("move", MoveOf(drag, i, 2 * i))));
  // The step count tells every move although the path keeps fewer points. 700 moves pass the limit
  // of 512, so the path has to be thinned; it must keep at least 256 points and both ends, here
  // (0, 0) and (700, 1400).
  EXPECT_EQ(state["drag"]["steps"], MOVES);
  const auto& path = state["drag"]["path"];
  EXPECT_LE(path.size(), 512u);
  EXPECT_GE(path.size(), 256u);
  EXPECT_EQ(path.front(), json({0, 0}));
  EXPECT_EQ(path.back(), json({MOVES, 2 * MOVES}));
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, ADragItsPageAbandonedEndsAsARelease) {
  LiveServer server({"--drag-timeout", "0.2"});
  ASSERT_GT(server.Port(), 0) << server.Output();
  const uint64_t drag = DragAlongTheStory(server);
  // Nothing is posted while this waits, so the program has to end the drag by its own clock. For
  // the Crate to be on the anchor, the moves before must each have come within the 0.2 s.
  const json ended = server.Until([](const json& state) { return !state["drag"]["live"]; });
  EXPECT_EQ(ended["drag"]["ending"], "no word from its page for 0.200 s, ended as a release");
  EXPECT_EQ(Positions(ended)["Crate"], ANCHOR);
  // The page that fell silent cannot take its drag up again: the number is spent.
  EXPECT_EQ(server.Post(Event("move", MoveOf(drag, 100, 100))).status, 409);
  // The next drag is anybody's.
  EXPECT_EQ(server.Post(Event("press", {{"x", 100}, {"y", 100}, {"button", 0}}, "page-b")).status, 202);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, StoppingEndsTheDragThenThePluginAndReportsTheAllocator) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  // The number is not needed, since the drag is meant to be still open when the program is told to
  // stop.
  DragAlongTheStory(server);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
  const std::string& printed = server.Output();
  const size_t drag = printed.find(
      "drag 1: press at (200.000, 200.000) on channel 1, 4 steps, ended as a release "
      "by the program's stop; the tool answered true");
  const size_t end = printed.find("action 3, plug-in end: 1 (the program stops)");
  const size_t report = printed.find("0 blocks left, no leaks");
  // Presence is checked apart from order. A text that is not found gives npos, the largest value
  // there is, so a missing report alone would still pass the comparison with end.
  EXPECT_NE(drag, std::string::npos) << printed;
  EXPECT_NE(end, std::string::npos) << printed;
  EXPECT_NE(report, std::string::npos) << printed;
  EXPECT_LT(drag, end);
  EXPECT_LT(end, report);
}

TEST(LiveServer, OnePagesFloodRefusesNoneOfAnothersEvents) {
  LiveServer server({"--event-rate", "20"});
  ASSERT_GT(server.Port(), 0) << server.Output();
  // The allowance is counted for each page. Were it shared, the flood would use it up and some of
  // the other page's 15 events would be refused.
  const auto flood = mrv_probes::FloodBesideAnotherPage(server.Port(), 200, 15);
  EXPECT_GT(flood.refused, 100);
  EXPECT_EQ(flood.other, 15);
  EXPECT_EQ(flood.otherRefused, 0);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, EventsBeyondTheRateAreRefused) {
  LiveServer server({"--event-rate", "5"});
  ASSERT_GT(server.Port(), 0) << server.Output();
  int accepted = 0, refused = 0;
  for (int i = 0; i < 40; ++i) {
    const int status = server.Post(Event("hover", Point(300 + i, 100))).status;
    accepted += status == 202;
    refused += status == 429;
  }
  // The bounds are loose because the number let through depends on how fast the machine sends. The
  // sum is exact, which shows that no hover got a third kind of answer.
  EXPECT_GE(accepted, 1);
  EXPECT_GE(refused, 1);
  EXPECT_EQ(accepted + refused, 40);
  // Reading the state is not held back by the event rate, so a page that sent too much can still
  // follow the scene.
  EXPECT_EQ(server.Get("/api/state").status, 200);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

// Long polls wait in the server's loop, not in a worker: the page is answered while any number wait, and
// past a few per page (or per nameless client) a poll is answered at once.
TEST(LiveServer, ThePageIsAnsweredWhileLongPollsWait) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  using mrv_probes::NAMES;
  struct Case {
    NAMES names;
    int polls, answers, waiting;
  };
  // Answers and waiting add up to the polls. Forty pages with names of their own all wait; twelve
  // polls under one name, or under none, leave 2 waiting and 10 answered at once.
  const Case cases[] = {
      {NAMES::EACH, 40, 0, 40},
      {NAMES::ONE, 12, 10, 2},
      {NAMES::NONE, 12, 10, 2},
  };
  for (const auto& c : cases) {
    const auto polls = mrv_probes::LongPollsThenPage(server.Port(), c.polls, c.names, c.answers);
    EXPECT_EQ(polls.polls, c.polls);
    EXPECT_EQ(polls.page, 200);
    EXPECT_EQ(polls.answered, c.answers);
    EXPECT_EQ(polls.waiting, c.waiting);
  }
  EXPECT_EQ(server.Get("/api/state").status, 200);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, ConnectionsThatSendTooSlowlyAreClosedWhileThePageIsAnswered) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const auto slow = mrv_probes::SlowSendersThenPage(server.Port(), 40, std::chrono::milliseconds(200));
  EXPECT_EQ(slow.connections, 40);
  // The page's 200 belongs with the 40 closures: slow connections are dropped one by one while the
  // server goes on serving.
  EXPECT_EQ(slow.page, 200);
  EXPECT_EQ(slow.closed, 40);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, ARequestNamesOneHostAndAtMostOneOrigin) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const std::string own = "127.0.0.1:" + std::to_string(server.Port());
  // Headers are raw text, so that a request can carry two of a kind or no Host at all, which a
  // client library would not readily send.
  struct Case {
    std::string headers;
    int status;
  };
  // Two Host lines are refused even when they are equal, and in either order, so the count decides
  // and not the value. Neither does a right first Origin excuse a second one.
  const Case cases[] = {
      {"Host: " + own + "\r\n", 200},
      {"Host: " + own + "\r\nHost: evil.example\r\n", 400},
      {"Host: evil.example\r\nHost: " + own + "\r\n", 400},
      {"Host: " + own + "\r\nHost: " + own + "\r\n", 400},
      {"", 400},
      {"Host: " + own + "\r\nOrigin: http://" + own + "\r\nOrigin: http://evil.example\r\n", 403},
      {"Host: " + own + "\r\nOrigin: http://" + own + "\r\n", 200},
  };
  for (const auto& c : cases) {
    for (const std::string path : {"/", "/api/state"}) {
      // Each case's headers end with a line end, and the one added here makes the empty line that
      // closes the head.
      EXPECT_EQ(mrv_probes::StatusOf(server.Port(), "GET " + path + " HTTP/1.1\r\n" + c.headers + "\r\n"),
                c.status)
          << path << " " << c.headers;
    }
  }
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

// The server's loop frames each request before a worker sees it: what it cannot frame is answered
// there, and requests that come in pieces, or several in one go, are each answered in turn.
TEST(LiveServer, RequestsAreFramedBeforeAWorkerRunsThem) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
  // The head is left open on purpose: each case adds its own length or encoding and the empty line
  // after it.
  const std::string post = "POST /api/event HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n";
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {post + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
      {post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
      {post + "Content-Length: 1e3\r\n\r\n", 400},
      // Refused before its body, which never comes.
      {post + "Content-Length: 5000\r\n\r\n", 413},
      {"GET / HTTP/1.1\r\n" + host + "X-Pad: " + std::string(17000, 'p') + "\r\n\r\n", 431},
      {"NOT A REQUEST\r\n" + host + "\r\n", 400},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mrv_probes::StatusOf(server.Port(), c.request), c.status) << c.request.substr(0, 120);

  const int fd = mrv_probes::Connect(server.Port());
  // Only the second request asks to close. The first leaves the connection open, as HTTP/1.1 does
  // by default, and the close after the second is what ends the reading loop.
  const std::string two =
      "GET /api/state HTTP/1.1\r\n" + host + "\r\nGET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
  // Pieces of seven bytes cut through names, values and line ends, and one may hold the end of the
  // first request with the start of the second.
  for (size_t at = 0; at < two.size(); at += 7) ASSERT_TRUE(mrv_probes::SendAll(fd, two.substr(at, 7)));
  // Both answers, until the server closes as the second asked; never longer than the patience.
  const timeval patience{std::chrono::seconds(mrv_probes::PATIENCE).count(), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
  std::string answers;
  char buffer[4096];
  // recv gives 0 once the server has closed and a negative value when the timeout set above runs
  // out; both end the loop.
  for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;)
    answers.append(buffer, static_cast<size_t>(n));
  close(fd);
  size_t ok = 0;
  // Stepping one past each match makes the next search find the following answer and not the same
  // one again.
  for (size_t at = 0; (at = answers.find("HTTP/1.1 200 OK\r\n", at)) != std::string::npos; ++at) ++ok;
  EXPECT_EQ(ok, 2u) << answers.substr(0, 400);
  EXPECT_NE(answers.find("\"instance\""), std::string::npos);
  EXPECT_NE(answers.find("<!doctype html>"), std::string::npos);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

// A page that knew an earlier run of the server on this port gets this run's state at once, though its
// version is one this run has not reached; a page of this run waits for it.
TEST(LiveServer, APageOfAnotherInstanceIsAnsweredAtOnce) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const std::string instance = server.Get("/api/state").body["instance"];
  ASSERT_EQ(instance.size(), 16u);
  // Sends a poll on a connection of its own and returns without reading, so two can wait side by
  // side; the caller closes the descriptor.
  const auto poll = [&](const std::string& known, const std::string& client) {
    const int fd = mrv_probes::Connect(server.Port());
    mrv_probes::SendAll(fd, "GET /api/state?after=99999999&client=" + client + "&instance=" + known +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n\r\n");
    return fd;
  };
  // Our own poll is sent first. When the later one has been answered and this one still has
  // nothing to read, the difference lies in the instance and not in the time given.
  const int ours = poll(instance, "page-a");
  const int earlier = poll("0123456789abcdef", "page-b");
  EXPECT_EQ(mrv_probes::ReadStatus(earlier, Clock::now() + mrv_probes::PATIENCE), 200);
  EXPECT_FALSE(mrv_probes::Readable(ours));
  close(ours);
  close(earlier);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, APageThatGoesAwayEndsItsDragAtOnceAsAnEscape) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const json start = server.State();
  const uint64_t drag = DragAlongTheStory(server);
  // Another page's going changes nothing.
  const Answer other = server.Post(Event("gone", json::object(), "page-c"));
  // A page without a drag may say it is gone too: the event is accepted, and 0 tells that no drag
  // ended by it.
  EXPECT_EQ(other.status, 202);
  EXPECT_EQ(other.body["ended"], 0);
  EXPECT_TRUE(server.State()["drag"]["live"]);
  const Answer gone = server.Post(Event("gone"));
  EXPECT_EQ(gone.status, 202);
  EXPECT_EQ(gone.body["ended"], drag);
  // The next drag is anybody's at once, and begins where the Escape left every object.
  const Answer press = server.Post(Event("press", {{"x", 600}, {"y", 450}, {"button", 0}}, "page-b"));
  EXPECT_EQ(press.status, 202) << press.body.dump();
  const json next = server.After(press);
  EXPECT_EQ(Positions(next), Positions(start));
  EXPECT_TRUE(Told(next, "drag 1: press at (200.000, 200.000) on channel 1, 4 steps, cancelled with Escape"));
  // What the gone page still had on the way is refused: a press of it would open a drag nobody ends.
  server.After(server.Post(Event("release", MoveOf(press.body["drag"], 600, 450), "page-b")));
  // Page-b's drag was released just before, so these are not refused as another page's turn, which
  // would be 409. 410 is about the page itself, known to have gone.
  for (const auto& [type, fields] :
       std::vector<std::pair<std::string, json>>{{"press", {{"x", 100}, {"y", 100}, {"button", 0}}},
                                                 {"hover", Point(100, 100)},
                                                 {"undo", json::object()}})
    EXPECT_EQ(server.Post(Event(type, fields)).status, 410) << type;
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

// Undo is offered between drags while the journal holds a step; what a drag drew goes when its moves
// are taken back, by Escape or by Undo.
TEST(LiveServer, UndoIsOfferedOnlyWhenTheHostCanUndoAndTakesTheDrawingWithIt) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  EXPECT_FALSE(server.State()["canUndo"]);
  uint64_t drag = DragAlongTheStory(server);
  // The objects have moved by now, but the drag is still open, so there is no finished step to
  // take back.
  EXPECT_FALSE(server.State()["canUndo"]);
  const json released = server.After(server.Post(Event("release", MoveOf(drag, 437, 183))));
  EXPECT_TRUE(released["canUndo"]);
  // The press and four moves make five points; the release came at the last move's place and adds
  // none. The three entries under "before" match the three objects selected at the start.
  EXPECT_EQ(released["drag"]["path"].size(), 5u);
  EXPECT_EQ(released["drag"]["before"].size(), 3u);
  const json undone = server.After(server.Post(Event("undo")));
  EXPECT_FALSE(undone["canUndo"]);
  EXPECT_EQ(undone["drag"]["ending"], "released, then undone");
  EXPECT_TRUE(undone["drag"]["path"].empty());
  EXPECT_TRUE(undone["drag"]["before"].empty());

  // The undo put everything back, so the same drag can run again from the same start, now under a
  // new number.
  drag = DragAlongTheStory(server);
  EXPECT_EQ(server.State()["drag"]["path"].size(), 5u);
  const json escaped = server.After(server.Post(Event("escape", {{"drag", drag}})));
  EXPECT_EQ(escaped["drag"]["ending"], "cancelled with Escape");
  EXPECT_TRUE(escaped["drag"]["path"].empty());
  EXPECT_TRUE(escaped["drag"]["before"].empty());
  // The first drag's step was undone and the second left none, so the journal is empty.
  EXPECT_FALSE(escaped["canUndo"]);
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

// Where each object is drawn in the view, in the same coordinates that events use, so a value can
// be posted back as a pointer's place.
std::map<std::string, std::vector<double>> Screens(const json& state) {
  std::map<std::string, std::vector<double>> screens;
  for (const auto& object : state["objects"])
    screens[object["name"]] = object["screen"].get<std::vector<double>>();
  return screens;
}

// Pan and zoom change the host's camera: a drag from the selection's new screen point onto the anchor's
// lands on the anchor, as the plug-in converts through the camera; fit brings every object back.
TEST(LiveServer, PanAndZoomMoveTheHostsCameraAndTheToolFollows) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const json start = server.State();
  server.After(server.Post(Event("pan", {{"dx", 60}, {"dy", -40}})));
  const json zoomed = server.After(server.Post(Event("zoom", {{"x", 320}, {"y", 240}, {"factor", 1.5}})));
  EXPECT_NE(zoomed["view"]["camera"], start["view"]["camera"]);
  // Taken after pan and zoom; the places from the start would miss the Crate.
  auto screens = Screens(zoomed);
  EXPECT_NE(screens["Crate"], Screens(start)["Crate"]);
  const Answer press =
      server.Post(Event("press", {{"x", screens["Crate"][0]}, {"y", screens["Crate"][1]}, {"button", 0}}));
  const uint64_t drag = press.body.value("drag", uint64_t{0});
  const double to[2] = {screens["Anchor"][0], screens["Anchor"][1]};
  // Goes 30, 70 and then 100 percent of the straight way from Crate to Anchor. The last share is
  // exactly 1, so the drag ends on the anchor's own screen point.
  for (const double share : {0.3, 0.7, 1.0}) {
    const double x = screens["Crate"][0] + (to[0] - screens["Crate"][0]) * share;
    const double y = screens["Crate"][1] + (to[1] - screens["Crate"][1]) * share;
    server.After(server.Post(Event("move", MoveOf(drag, x, y))));
  }
  const json moved = server.After(server.Post(Event("release", MoveOf(drag, to[0], to[1]))));
  EXPECT_EQ(Positions(moved)["Crate"], ANCHOR);
  // Far away, then fitted: every object inside the view.
  const json away = server.After(server.Post(Event("pan", {{"dx", 5000}, {"dy", 0}})));
  // The view is 640 wide and 480 high, so this shows that the pan really took the Post out of
  // sight before fit is tried.
  EXPECT_GT(Screens(away)["Post"][0], 640);
  const json fitted = server.After(server.Post(Event("fit")));
  for (const auto& [name, at] : Screens(fitted)) {
    EXPECT_GE(at[0], 0) << name;
    EXPECT_LE(at[0], 640) << name;
    EXPECT_GE(at[1], 0) << name;
    EXPECT_LE(at[1], 480) << name;
  }
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

// In the view, a click picks the object under it and a box every object inside, through the host's
// selection; with shift they add, or take away what they pick again.
TEST(LiveServer, AClickOrABoxInTheViewSelects) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  auto screens = Screens(server.State());
  // Clicks a little beside the object's point, so a pick has to allow for a near miss.
  const auto click = [&](const std::string& name, bool extend) {
    return json{{"x", screens[name][0] + 3}, {"y", screens[name][1] - 2}, {"extend", extend}};
  };
  // A box from corner to corner around the named objects' points, in either order of corners.
  const auto box = [&](std::vector<std::string> names, bool extend, bool flipped) {
    // Starts from extremes turned inside out, so the first object sets all four sides; 4 on each
    // side keeps the points clear of the edge.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const auto& name : names) {
      left = std::min(left, screens[name][0] - 4);
      right = std::max(right, screens[name][0] + 4);
      top = std::min(top, screens[name][1] - 4);
      bottom = std::max(bottom, screens[name][1] + 4);
    }
    return flipped ? json{{"x", right}, {"y", bottom}, {"x2", left}, {"y2", top}, {"extend", extend}}
                   : json{{"x", left}, {"y", top}, {"x2", right}, {"y2", bottom}, {"extend", extend}};
  };
  struct Case {
    json pick;
    std::vector<std::string> selected;
  };
  const Case cases[] = {
      {click("Post", false), {"Post"}},
      {click("Lamp", true), {"Lamp", "Post"}},
      {click("Post", true), {"Lamp"}},
      {json{{"x", 620}, {"y", 20}}, {}},
      {box({"Crate", "Barrel"}, false, true), {"Crate", "Barrel"}},
      {box({"Post"}, true, false), {"Crate", "Barrel", "Post"}},
      {box({"Barrel"}, true, false), {"Crate", "Post"}},
  };
  // The cases build on one another and their order counts. Post alone, Lamp added, Post taken away
  // leaves Lamp; the click on empty ground clears that; the box then picks Crate and Barrel, the
  // next adds Post and the last takes Barrel away.
  for (const auto& c : cases) {
    const json state = server.After(server.Post(Event("pick", c.pick)));
    EXPECT_EQ(Selected(state), c.selected) << c.pick.dump();
  }
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, ClicksChangeTheHostsSelectionAndUndoUsesItsJournal) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const json start = server.State();
  EXPECT_EQ(Selected(start), (std::vector<std::string>{"Crate", "Lamp", "Barrel"}));
  // Objects by their place in the scene: Crate 0, Lamp 1, Barrel 2, Anchor 3, Post 4.
  struct Click {
    size_t object;
    bool extend;
    std::vector<std::string> selected;
  };
  const Click clicks[] = {
      {4, false, {"Post"}},          // a click selects it alone
      {0, true, {"Crate", "Post"}},  // shift adds
      {4, true, {"Crate"}},          // shift takes away
      {7, true, {"Crate"}},          // no such object: nothing changes
      {0, true, {}},                 // the last one taken away leaves nothing
      {0, false, {"Crate"}},
  };
  for (const auto& click : clicks) {
    // Every click must be accepted, also the one for object 7: a place beyond the scene is no
    // malformed request, and the host simply changes nothing.
    const json state =
        server.After(server.Post(Event("select", {{"object", click.object}, {"extend", click.extend}})));
    EXPECT_EQ(Selected(state), click.selected) << click.object;
  }
  const uint64_t drag = DragAlongTheStory(server);
  const json moved = server.After(server.Post(Event("release", MoveOf(drag, 437, 183))));
  EXPECT_EQ(Positions(moved)["Crate"], ANCHOR);
  EXPECT_EQ(moved["undo"], 1);
  const json undone = server.After(server.Post(Event("undo")));
  // The clicks changed the selection only, so undoing the one drag brings back the positions from
  // the very start. The journal speaks of 1 object because the Crate alone was selected.
  EXPECT_EQ(Positions(undone), Positions(start));
  EXPECT_EQ(undone["undo"], 0);
  EXPECT_TRUE(Told(undone, "undo: the host's journal put back 1 object"));
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, PickingASceneReloadsThePluginOnIt) {
  LiveServer server;
  ASSERT_GT(server.Port(), 0) << server.Output();
  const json start = server.State();
  EXPECT_EQ(start["scene"], "default.json");
  EXPECT_EQ(start["scenes"], json({"default.json", "column.json", "field.json"}));
  // The old plug-in is ended and the new scene loaded within this one event, so the state returned
  // here already belongs to field.json, with the old plug-in's end still in the console.
  const json field = server.After(server.Post(Event("scene", {{"name", "field.json"}})));
  EXPECT_EQ(field["scene"], "field.json");
  EXPECT_TRUE(field["loaded"]);
  EXPECT_TRUE(field["tool"]["started"]);
  EXPECT_TRUE(Told(field, "action 3, plug-in end: 1 (the page picked field.json)"));
  EXPECT_TRUE(Told(field, "0 blocks left, no leaks"));
  EXPECT_NE(Positions(field), Positions(start));
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST(LiveServer, UnusableScenesAndPortsGetOneLine) {
  const std::string program = std::string(MRV_BINARY_DIR) + "/bin/morvane-host serve";
  struct Case {
    std::string arguments, line;
    int status;
  };
  // Holds a port for the whole test, so the case that asks for the same port is sure to find it
  // taken.
  LiveServer busy;
  ASSERT_GT(busy.Port(), 0) << busy.Output();
  const Case cases[] = {
      {"--scene /nonexistent/scene.json", "morvane-host: /nonexistent/scene.json: cannot be read", 2},
      {"--port " + std::to_string(busy.Port()),
       "morvane-host: cannot listen on 127.0.0.1:" + std::to_string(busy.Port()), 2},
      {"--port 0 --plugin /nonexistent/plugin.so",
       "morvane-host: /nonexistent/plugin.so cannot be read: ", 2},
  };
  for (const auto& c : cases) {
    // Run through the shell and not as a LiveServer, because these programs end by themselves.
    // popen passes on standard output only, so errors are sent there too.
    FILE* pipe = popen((program + " " + c.arguments + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the line. What follows it, such as the system's reason, is left open.
    EXPECT_EQ(output.rfind(c.line, 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  }
  EXPECT_EQ(busy.Stop(), 0) << busy.Output();
}

}  // namespace

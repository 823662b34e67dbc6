#pragma once
// The live view's host side. One thread runs the plug-in, as in the host application: requests post
// events into a queue, and that thread alone calls the plug-in, hovering, pressing and feeding the
// host's drag polling from the events as they arrive. After every step the plug-in redraws, and after
// every event, it publishes the scene as a JSON text that requests read.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mhost/app/scene.h"
#include "mhost/program/examples.h"

namespace mhost {

struct LiveEvent {
  enum class Kind {
    HOVER,
    LEAVE,
    PRESS,
    MOVE,
    HOLD,
    RELEASE,
    ESCAPE,
    GONE,
    SELECT,
    PICK,
    UNDO,
    PAN,
    ZOOM,
    FIT,
    SCENE,
    SETTINGS,
    STOP
  };
  Kind kind = Kind::HOVER;
  double x = 0, y = 0;                              // view coordinates; of a pan, how far
  std::optional<std::pair<double, double>> corner;  // a box selection's other corner; none: a click
  double factor = 1;                                // of a zoom, about x and y
  int32_t channel = 1;                              // of a press
  uint64_t drag = 0;      // the drag a press opened, or the one the event belongs to
  size_t object = 0;      // what a selection click in the list chose, by its place in the document
  bool extend = false;    // a selection with shift: adds, or takes away what it chose again
  std::string scene;      // the scene to switch to
  std::string settings;   // of a settings change: the JSON object of name: value, as a scene's "settings"
  uint64_t sequence = 0;  // given by the queue
};

// Events on their way to the plug-in's thread, in order. Bounded; a hover or a move replaces one of its
// kind still waiting at the end, and a stop or an Escape (one per drag, the gate sees to it) always gets
// through.
class LiveQueue {
 public:
  explicit LiveQueue(size_t capacity) : capacity_(capacity) {}
  // The event's sequence number, or 0 when the queue is full.
  uint64_t Post(LiveEvent event);
  // The next event, or nothing once the deadline has passed.
  std::optional<LiveEvent> Take(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<LiveEvent> events_;
  size_t capacity_;
  uint64_t posted_ = 0;
};

// Who may drive the view: at most one drag is open, and only the page that pressed may move it, so a
// second page waits its turn. A release or an Escape closes the drag for later events at once; the
// plug-in's thread closes it when the drag ended otherwise.
class DragGate {
 public:
  // Opens a drag for the client: its number, or 0 while one is open or the client has gone.
  uint64_t Open(const std::string& client);
  // Whether an event of that client belongs to the open drag; closing ones close it.
  bool Admit(const std::string& client, uint64_t drag, bool closes);
  void Close(uint64_t drag);
  // The client went away: closes its open drag, if it has one (its number, or 0), and opens none for it
  // later, such as one its press still on the way would ask for.
  uint64_t Abandon(const std::string& client);
  bool Gone(const std::string& client) const;
  bool IsOpen() const;

 private:
  static constexpr size_t GONE = 64;  // clients remembered as gone, the latest
  mutable std::mutex mutex_;
  uint64_t last_ = 0;
  bool open_ = false;
  std::string owner_;
  std::deque<std::string> gone_;
};

// The scene as last published, with a version that grows with every publication.
class LiveState {
 public:
  // Told each new version, on the publishing thread; set before anything publishes.
  explicit LiveState(std::function<void(uint64_t)> published = {}) : published_(std::move(published)) {}
  void Publish(const std::string& json);
  // The version and the text.
  std::pair<uint64_t, std::string> Current();

 private:
  std::function<void(uint64_t)> published_;
  std::mutex mutex_;
  uint64_t version_ = 0;
  std::string json_ = "{}";
};

struct LiveOptions {
  std::string pluginPath;
  std::vector<ExampleScene> scenes;  // what the page offers; the first is shown first
  // A drag without word from its page for this long ends as a release.
  std::chrono::milliseconds dragTimeout{4000};
};

class LiveSession;

class LiveView {
 public:
  LiveView(LiveOptions options, LiveQueue& queue, DragGate& gate, LiveState& state);
  ~LiveView();

  // Loads and starts the plug-in on the first scene; false with the reason when it cannot run.
  bool Start(std::string* error);
  // Whether the last load failed because the file is no plug-in at all (missing, unreadable, not a module).
  bool NotAPlugin() const { return notAPlugin_; }
  // Handles events until a stop, then ends the drag, the tool and the plug-in, unloads it and reports.
  // Answers the exit status: 0 when the plug-in never faulted or leaked.
  int Run();

 private:
  bool notAPlugin_ = false;
  void Handle(const LiveEvent& event);
  // The drag polling's source while the tool drags: the next step from the queue.
  int32_t NextStep(DragStep* step);
  int32_t StepTo(double x, double y, DragStep* step);
  std::optional<int32_t> Follow(const LiveEvent& event, DragStep* step);
  void Hover(const LiveEvent& event);
  void Undo();
  void Press(const LiveEvent& event);
  void Select(const LiveEvent& event);
  void Pick(const LiveEvent& event);
  void MoveCamera(const LiveEvent& event);
  void Choose(std::vector<Object*> picked, bool extend);
  void SwitchScene(const std::string& name);
  void ChangeSettings(const LiveEvent& event);
  bool Load(const ExampleScene& scene, std::string* error);
  void Unload(const std::string& why);
  void Tell(const std::string& line, const char* kind = "host");
  void TellNews();
  void Publish();

  LiveOptions options_;
  LiveQueue& queue_;
  DragGate& gate_;
  LiveState& state_;
  std::unique_ptr<LiveSession> session_;
  std::string sceneName_;
  struct ConsoleLine {
    uint64_t number;
    std::string text;
    const char* kind;
  };
  std::deque<ConsoleLine> console_;
  uint64_t told_ = 0;       // console lines so far
  uint64_t handled_ = 0;    // sequence number of the latest event taken
  uint64_t published_ = 0;  // handled_ as last published
  bool stopping_ = false;
  bool faulted_ = false;
};

}  // namespace mhost

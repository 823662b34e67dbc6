#pragma once
// The trace of the boundary: on request every crossing between host and plug-in, in the order they
// began, as one JSON line each (its kind, name, where it sits, the arguments as far as the host knows
// their types, the answer, the story's step and the time).
//
// Off costs nothing: each host function is written into a table as itself, and only a session whose
// options carry a trace writes the function's traced twin instead. A twin is made once per function by
// MHOST_TRACED, which names it; its hints say what a pointer argument holds where the C++ type cannot:
//   p  a point read before the call (three doubles)      P  a point the call writes
//   t  a String reference (a word holding a string)      s  a string object
//   i  a four-character identifier                       d / n  a double / int32_t the call writes
//   .  by the argument's own type (a pointer: what the host knows it to be, else an address)
// A false or null answer marks the crossing failed, unless the hint after the arguments is
//   -  the answer is a value, not a verdict (a comparison, a miss, a result the caller ignores)
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace mhost {

// One traced function: its name and hints from the macro, and where it was last written into a table.
struct TraceSite {
  std::string name;
  const char* hints = "";
  std::string kind;   // "host", "library", "core"
  std::string where;  // "1.29", "library 440000112+24", "net.zarnu.interface.string Append@ea77..."
};

class Trace {
 public:
  // Writes to the file (null: keeps only what LastFailure and Recent report).
  explicit Trace(std::FILE* file = nullptr);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // The trace the twins write to; null when no session traces.
  static Trace* Active();
  static void SetActive(Trace* trace);
  // The trace every session made from then on carries by default (null: none), for a program that
  // traces all it runs.
  static Trace* ForEverySession();
  static void SetForEverySession(Trace* trace);
  // What the program is doing around the story (a validator's check), written with every crossing.
  void SetContext(const std::string& context);

  // What the story is doing, written with every crossing.
  void SetStep(const std::string& step);
  // Stops and restarts recording; the twins stay in the tables. Any thread may ask for either.
  void SetRecording(bool recording) { recording_.store(recording, std::memory_order_relaxed); }
  bool Recording() const { return recording_.load(std::memory_order_relaxed); }
  // What the host knows of a pointer, as a JSON value ("" when nothing).
  void SetDescriber(std::function<std::string(const void*)> describe) { describe_ = std::move(describe); }
  // Refusal reasons of the host, matched to the crossing during which they were given.
  void Refused(const std::string& reason);

  // The last crossing of the plug-in into the host that failed, one line for a person: the last that
  // drew a refusal or a host fault, else the last answered false or null; empty when none did since
  // the last ClearFailure.
  std::string LastFailure() const;
  // The same without the refusal's reason, for a caller that has told it already.
  std::string LastFailedCall() const;
  void ClearFailure();
  // The last crossings (at most count), as their JSON lines.
  std::vector<std::string> Recent(size_t count) const;
  // Crossings recorded since the start.
  int64_t Count() const;

  // --- for the twins and the host's own crossings --------------------------------------------------
  class Call {
   public:
    Call(Trace& trace, const char* kind, const std::string& name, const std::string& where,
         const char* hints);
    Call(Trace& trace, const TraceSite& site)
        : Call(trace, site.kind.c_str(), site.name, site.where, site.hints) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();
    void Argument(int64_t value);
    void Argument(uint64_t value);
    void Argument(double value);
    void Argument(bool value);
    void Argument(const void* value);
    // An output the callee wrote, read after the call by its hint.
    void Output(const void* value);
    void Answer(int64_t value);
    void Answer(uint64_t value);
    void Answer(double value);
    void Answer(bool value);
    void Answer(const void* value);
    // The call failed in the host's eyes without its answer saying so.
    void Failed() { failed_ = true; }
    void SkipArgument();

   private:
    char Hint(size_t position) const;
    static bool IsOutput(char hint);
    void Next(const std::string& json);
    Trace& trace_;
    size_t index_ = 0;
    std::string args_, out_, answer_;
    const char* hints_;
    size_t argument_ = 0;
    size_t output_ = 0;
    bool failed_ = false;
    size_t faults_;
  };

  // Counts host faults so that a crossing during which one was recorded fails.
  void Fault() { ++faults_; }
  // The host call of the plug-in this thread is inside ("SetObjectPosition (host entry 18.4)"), the
  // innermost; empty outside one.
  std::string Inside() const;

 private:
  struct Record {
    std::string head;     // everything before the arguments
    std::string line;     // the whole line once it has ended
    std::string reason;   // refusals given during it
    std::string summary;  // name and place, for a person
    bool done = false;
    bool plugInCall = false;  // the plug-in called the host (not the host the plug-in)
  };
  size_t Begin(const char* kind, const std::string& name, const std::string& where);
  void End(size_t index, const std::string& args, const std::string& out, const std::string& answer,
           bool failed);
  std::string Describe(const void* pointer) const;
  friend class Call;

  std::FILE* file_;
  std::atomic<bool> recording_{true};
  mutable std::mutex mutex_;
  std::string step_, context_;
  std::function<std::string(const void*)> describe_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::deque<Record> pending_;  // begun, in order; written once every earlier one has ended
  size_t first_ = 0;            // the sequence number of pending_.front()
  int64_t count_ = 0;
  std::deque<std::string> recent_;
  std::string lastRefused_, lastRefusedCall_, lastFalse_;
  std::atomic<size_t> faults_{0};
};

// JSON text of a string (quoted, escaped; invalid UTF-8 as escapes of its bytes).
std::string JsonText(const std::string& text);

// Registers the twin of a plain function once; TraceTwin answers it with the site's place set, or null.
void RegisterTraceTwin(void* plain, void* twin, TraceSite* site);
void* TraceTwin(void* plain, const char* kind, const std::string& where, const std::string& name = {});
// The plain function of a twin; null for anything that is no twin.
void* TracePlain(void* twin);

namespace trace_detail {

template <typename T>
const void* Pointer(T value) {
  if constexpr (std::is_function_v<std::remove_pointer_t<T>>)
    return reinterpret_cast<const void*>(value);
  else
    return static_cast<const void*>(value);
}

// Whether the trace reads a value of this type, and the value widened to one of Call's overloads.
template <typename T>
inline constexpr bool READABLE = std::is_arithmetic_v<T> || std::is_pointer_v<T>;

template <typename T>
auto Widened(T value) {
  if constexpr (std::is_same_v<T, bool>)
    return value;
  else if constexpr (std::is_floating_point_v<T>)
    return static_cast<double>(value);
  else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
    return static_cast<int64_t>(value);
  else if constexpr (std::is_integral_v<T>)
    return static_cast<uint64_t>(value);
  else
    return Pointer(value);
}

template <typename T>
void Pass(Trace::Call& call, T value) {
  if constexpr (READABLE<T>)
    call.Argument(Widened(value));
  else
    call.SkipArgument();
}

template <typename T>
void Out(Trace::Call& call, T value) {
  if constexpr (std::is_pointer_v<T>)
    call.Output(Pointer(value));
  else
    call.Output(nullptr);
}

template <typename T>
void Answer(Trace::Call& call, T value) {
  if constexpr (READABLE<T>) call.Answer(Widened(value));
}

template <auto F>
struct Twin;

template <typename R, typename... A, R (*F)(A...)>
struct Twin<F> {
  static inline TraceSite site;
  static R Call(A... args) {
    Trace* trace = Trace::Active();
    if (trace == nullptr || !trace->Recording()) return F(args...);
    Trace::Call call(*trace, site);
    (Pass(call, args), ...);
    if constexpr (std::is_void_v<R>) {
      F(args...);
      (Out(call, args), ...);
    } else {
      R answer = F(args...);
      (Out(call, args), ...);
      Answer(call, answer);
      return answer;
    }
  }
};

template <auto F>
void* Register(const char* name, const char* hints) {
  // Once per function and process: the twin and its site are the function's for good.
  static const bool registered = [&] {
    Twin<F>::site.name = name;
    Twin<F>::site.hints = hints;
    RegisterTraceTwin(reinterpret_cast<void*>(F), reinterpret_cast<void*>(&Twin<F>::Call), &Twin<F>::site);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<void*>(F);
}

}  // namespace trace_detail

}  // namespace mhost

// The host function itself, as a table word, with its traced twin registered under its name.
#define MHOST_TRACED(...) ::mhost::trace_detail::Register<&__VA_ARGS__>(#__VA_ARGS__, "")
#define MHOST_TRACED_AS(name, hints, ...) ::mhost::trace_detail::Register<&__VA_ARGS__>(name, hints)

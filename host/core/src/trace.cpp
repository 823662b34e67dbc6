/*
 * Turns calls into lines of JSON, one line a call, kept in the order the calls began. A Call
 * object opens a record through Begin when it is made, gathers arguments, outputs and the answer
 * as JSON text, and closes the record through End when it is destroyed. A finished record waits in
 * pending_ until those begun before it are finished too. A per-thread stack of record indices lets
 * Refused and Inside find the call the current thread is in. mutex_ guards the records and the
 * failure texts, while the table of twins has its own lock.
 */
#include "mhost/core/trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "mhost/core/objects.h"

namespace mhost {

namespace {

// Lines the live view can ask for.
constexpr size_t RECENT_LINES = 200;
// Texts in a trace line are cut here: a trace is for reading.
constexpr size_t TEXT_BYTES = 400;

std::atomic<Trace*> g_active{nullptr};
std::atomic<Trace*> g_everySession{nullptr};

// The crossings this thread is inside, innermost last: a refusal belongs to the innermost.
// Plain storage: a plug-in that ends the process runs its exit functions, which may still cross, after
// the thread's objects with destructors are gone. Crossings nested deeper are not matched to refusals.
constexpr size_t OPEN_DEPTH = 64;
thread_local size_t t_open[OPEN_DEPTH];
// Counts crossings past OPEN_DEPTH as well, so that Begin and End stay balanced: at depth 65 no
// slot of t_open is written, but the count still goes up and comes down.
thread_local size_t t_depth = 0;

// Two views of the same pairs: byPlain leads from a function to its twin and the site to fill in,
// byTwin leads back. The pointers are borrowed.
struct Twins {
  std::mutex mutex;
  std::map<void*, std::pair<void*, TraceSite*>> byPlain;
  std::map<void*, void*> byTwin;
};

// A static inside the function is built on first use, so registering from another file's static
// initialiser does not depend on initialisation order.
Twins& AllTwins() {
  static Twins twins;
  return twins;
}

// JSON has no infinities or NaN, so these become quoted words. Seventeen significant digits bring
// the same double back when read: 0.1 is written as 0.10000000000000001.
std::string NumberJson(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "\"nan\"" : value > 0 ? "\"inf\"" : "\"-inf\"";
  char text[40];
  std::snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

std::string AddressJson(const void* pointer) {
  char text[40];
  // Written alike on every platform (%p is not).
  std::snprintf(text, sizeof(text), "{\"address\":\"0x%llx\"}",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
  return text;
}

// Reads the low 32 bits as four characters, high byte first: 0x61626364 becomes {"id":"abcd"}. A
// value such as 5 has unprintable bytes and is written as a decimal number.
std::string Identifier(int64_t value) {
  const auto word = static_cast<uint32_t>(value);
  char text[5] = {static_cast<char>(word >> 24), static_cast<char>(word >> 16), static_cast<char>(word >> 8),
                  static_cast<char>(word), 0};
  for (int i = 0; i < 4; ++i) {
    // Bytes from 0x80 up fail here whether char is signed (they are negative) or unsigned (they
    // exceed 0x7e).
    if (text[i] < 0x20 || text[i] > 0x7e) return std::to_string(value);
  }
  return "{\"id\":" + JsonText(text) + "}";
}

std::string Point(const void* pointer) {
  if (pointer == nullptr) return "null";
  double v[3];
  // Copies 24 bytes, so the pointer must lead to three doubles but need not be aligned for them.
  std::memcpy(v, pointer, sizeof(v));
  return "{\"point\":[" + NumberJson(v[0]) + "," + NumberJson(v[1]) + "," + NumberJson(v[2]) + "]}";
}

std::string Text(const void* object) {
  std::string text;
  if (!StringObjectText(object, &text)) return AddressJson(object);
  // The cut counts bytes and may split a UTF-8 sequence; JsonText then escapes the bytes left
  // over, so the line stays readable JSON.
  if (text.size() > TEXT_BYTES) text.resize(TEXT_BYTES);
  return JsonText(text);
}

}  // namespace

// The result includes the surrounding quotes, so callers append it as a complete JSON value.
std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", c);
      out += escape;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // A valid UTF-8 sequence is kept; any other byte becomes the code point of its value.
      const size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
      bool valid = length != 0 && i + length <= text.size() && c < 0xf5;
      for (size_t k = 1; valid && k < length; ++k)
        valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
      if (valid) {
        out.append(text, i, length);
        // The loop's own ++i steps over the last byte of the sequence.
        i += length - 1;
      } else {
        char escape[8];
        std::snprintf(escape, sizeof(escape), "\\u%04x", c);
        out += escape;
      }
    }
  }
  return out + "\"";
}

// The site is kept by pointer and written later by TraceTwin, so it must outlive the registration.
// Registering the same plain function again replaces its twin and site.
void RegisterTraceTwin(void* plain, void* twin, TraceSite* site) {
  Twins& twins = AllTwins();
  std::lock_guard lock(twins.mutex);
  twins.byPlain[plain] = {twin, site};
  twins.byTwin[twin] = plain;
}

void* TracePlain(void* twin) {
  Twins& twins = AllTwins();
  std::lock_guard lock(twins.mutex);
  const auto found = twins.byTwin.find(twin);
  return found != twins.byTwin.end() ? found->second : nullptr;
}

// Looks up the twin and labels its site on the way. An unregistered function gives nullptr and
// changes nothing; an empty name leaves the site's earlier name in place.
void* TraceTwin(void* plain, const char* kind, const std::string& where, const std::string& name) {
  Twins& twins = AllTwins();
  std::lock_guard lock(twins.mutex);
  const auto found = twins.byPlain.find(plain);
  if (found == twins.byPlain.end()) return nullptr;
  TraceSite& site = *found->second.second;
  site.kind = kind;
  site.where = where;
  if (!name.empty()) site.name = name;
  return found->second.first;
}

Trace::Trace(std::FILE* file) : file_(file) {}

Trace::~Trace() {
  std::lock_guard lock(mutex_);
  // What never ended (the process is going down under it) is written as it stands.
  for (Record& record : pending_) {
    // The head is an object left open after "where", so this text closes it. Records already done
    // but held back by an earlier one keep their complete line.
    if (!record.done) record.line = record.head + ",\"unfinished\":true}";
    if (file_ != nullptr) std::fprintf(file_, "%s\n", record.line.c_str());
  }
  pending_.clear();
  if (file_ != nullptr) std::fflush(file_);
  Trace* self = this;
  // Clears the active pointer if it still names this trace; another trace made active meanwhile
  // stays.
  g_active.compare_exchange_strong(self, nullptr);
}

Trace* Trace::Active() {
  return g_active.load(std::memory_order_relaxed);
}

void Trace::SetActive(Trace* trace) {
  g_active.store(trace, std::memory_order_relaxed);
}

Trace* Trace::ForEverySession() {
  return g_everySession.load(std::memory_order_relaxed);
}

void Trace::SetForEverySession(Trace* trace) {
  g_everySession.store(trace, std::memory_order_relaxed);
}

// Applies to records begun from now on, since Begin copies the context into the head. An empty
// context leaves the key out of the line.
void Trace::SetContext(const std::string& context) {
  std::lock_guard lock(mutex_);
  context_ = context;
}

void Trace::SetStep(const std::string& step) {
  std::lock_guard lock(mutex_);
  step_ = step;
}

void Trace::Refused(const std::string& reason) {
  if (t_depth == 0 || t_depth > OPEN_DEPTH) return;
  std::lock_guard lock(mutex_);
  const size_t index = t_open[t_depth - 1];
  // A record below first_ has already been written out. That test must come first, because the
  // unsigned subtraction would wrap for such an index.
  if (index < first_ || index - first_ >= pending_.size()) return;
  Record& record = pending_[index - first_];
  // Several refusals within one call are joined in order, as "first; second".
  record.reason = record.reason.empty() ? reason : record.reason + "; " + reason;
}

// Searches from the innermost crossing outwards and skips those that are not plug-in calls, so a
// nested record of another kind does not hide the call around it. Empty when there is none.
std::string Trace::Inside() const {
  std::lock_guard lock(mutex_);
  for (size_t depth = std::min(t_depth, OPEN_DEPTH); depth > 0; --depth) {
    const size_t index = t_open[depth - 1];
    if (index < first_ || index - first_ >= pending_.size()) continue;
    const Record& record = pending_[index - first_];
    if (record.plugInCall) return record.summary;
  }
  return {};
}

// A refusal with a reason outranks a plain failed answer, even a later one, until ClearFailure
// empties both.
std::string Trace::LastFailure() const {
  std::lock_guard lock(mutex_);
  return lastRefused_.empty() ? lastFalse_ : lastRefused_;
}

std::string Trace::LastFailedCall() const {
  std::lock_guard lock(mutex_);
  return lastRefused_.empty() ? lastFalse_ : lastRefusedCall_;
}

void Trace::ClearFailure() {
  std::lock_guard lock(mutex_);
  lastRefused_.clear();
  lastRefusedCall_.clear();
  lastFalse_.clear();
}

std::vector<std::string> Trace::Recent(size_t count) const {
  std::lock_guard lock(mutex_);
  // Takes the newest lines, oldest first: with 200 kept and 10 asked for, it starts at 190.
  const size_t from = recent_.size() > count ? recent_.size() - count : 0;
  return {recent_.begin() + static_cast<std::ptrdiff_t>(from), recent_.end()};
}

int64_t Trace::Count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

size_t Trace::Begin(const char* kind, const std::string& name, const std::string& where) {
  // Taken before the lock, so time spent waiting for it is not counted.
  const auto micro =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_)
          .count();
  std::lock_guard lock(mutex_);
  // Indices run on without reuse: with first_ at 7 and three records pending, the new one is 10.
  // Its place in pending_ is the index minus first_.
  const size_t index = first_ + pending_.size();
  Record record;
  // Context and step are fixed here, when the call begins. The kind goes in unescaped, so it must
  // be plain text without quotes.
  record.head = "{\"n\":" + std::to_string(index) + ",\"us\":" + std::to_string(micro) +
                (context_.empty() ? "" : ",\"context\":" + JsonText(context_)) +
                ",\"step\":" + JsonText(step_) + ",\"kind\":\"" + kind + "\",\"name\":" + JsonText(name) +
                ",\"where\":" + JsonText(where);
  record.summary = name + " (" + (std::strcmp(kind, "host") == 0 ? "host entry " : "") + where + ")";
  record.plugInCall =
      std::strcmp(kind, "host") == 0 || std::strcmp(kind, "library") == 0 || std::strcmp(kind, "core") == 0;
  pending_.push_back(std::move(record));
  if (t_depth < OPEN_DEPTH) t_open[t_depth] = index;
  ++t_depth;
  return index;
}

void Trace::End(size_t index, const std::string& args, const std::string& out, const std::string& answer,
                bool failed) {
  // Done before the early return below, so the thread's depth comes down even when the record is
  // no longer held.
  if (t_depth > 0) --t_depth;
  std::lock_guard lock(mutex_);
  if (index < first_ || index - first_ >= pending_.size()) return;
  Record& record = pending_[index - first_];
  failed = failed || !record.reason.empty();
  record.line = record.head + ",\"args\":[" + args + "]";
  if (!out.empty()) record.line += ",\"out\":[" + out + "]";
  if (!answer.empty()) record.line += ",\"answer\":" + answer;
  if (!record.reason.empty()) record.line += ",\"reason\":" + JsonText(record.reason);
  if (failed) record.line += ",\"failed\":true";
  record.line += "}";
  record.done = true;
  // Other kinds are marked failed in their own line but do not replace the last failure.
  if (failed && record.plugInCall) {
    std::string told = record.summary + " answered " + (answer.empty() ? "nothing" : answer);
    if (!record.reason.empty()) {
      lastRefusedCall_ = told + ", refused";
      lastRefused_ = told + ": " + record.reason;
    } else {
      lastFalse_ = told;
    }
  }
  // Writes finished records from the front and stops at the first open one. If call 5 contains
  // call 6, the end of 6 writes nothing; the end of 5 then writes both, 5 first.
  while (!pending_.empty() && pending_.front().done) {
    if (file_ != nullptr) std::fprintf(file_, "%s\n", pending_.front().line.c_str());
    // Moves the text away, so it must follow the write to the file.
    recent_.push_back(std::move(pending_.front().line));
    if (recent_.size() > RECENT_LINES) recent_.pop_front();
    pending_.pop_front();
    // Goes up with each pop_front, which keeps index minus first_ pointing at the right record.
    ++first_;
    ++count_;
  }
}

std::string Trace::Describe(const void* pointer) const {
  if (pointer == nullptr) return "null";
  // The describer gets the first say; an empty text from it means the pointer is unknown, and the
  // bare address is written instead.
  if (describe_) {
    std::string known = describe_(pointer);
    if (!known.empty()) return known;
  }
  return AddressJson(pointer);
}

Trace::Call::Call(Trace& trace, const char* kind, const std::string& name, const std::string& where,
                  const char* hints)
    : trace_(trace), hints_(hints != nullptr ? hints : ""), faults_(trace.faults_.load()) {
  index_ = trace_.Begin(kind, name, where);
}

Trace::Call::~Call() {
  trace_.End(index_, args_, out_, answer_, failed_ || trace_.faults_.load() != faults_);
}

// Each position has one hint letter; positions past the end read as '.', which asks for no special
// form.
char Trace::Call::Hint(size_t position) const {
  return position < std::strlen(hints_) ? hints_[position] : '.';
}

bool Trace::Call::IsOutput(char hint) {
  return hint == 'P' || hint == 'd' || hint == 'n';
}

void Trace::Call::Next(const std::string& json) {
  if (!args_.empty()) args_ += ",";
  args_ += json;
}

void Trace::Call::Argument(int64_t value) {
  const char hint = Hint(argument_++);
  Next(hint == 'i' ? Identifier(value) : std::to_string(value));
}

void Trace::Call::Argument(uint64_t value) {
  const char hint = Hint(argument_++);
  Next(hint == 'i' ? Identifier(static_cast<int64_t>(value)) : std::to_string(value));
}

void Trace::Call::Argument(double value) {
  // The position moves on though no hint is read, so the hints of later arguments still line up.
  ++argument_;
  Next(NumberJson(value));
}

void Trace::Call::Argument(bool value) {
  ++argument_;
  Next(value ? "true" : "false");
}

void Trace::Call::Argument(const void* value) {
  const char hint = Hint(argument_++);
  if (IsOutput(hint)) {
    // The storage is not read before the call has filled it; its value is written later by Output.
    Next("\"out\"");
  } else if (value == nullptr) {
    Next("null");
  } else if (hint == 'p') {
    Next(Point(value));
  } else if (hint == 't') {
    // Here the argument points to a slot holding the string object, while 's' below is given the
    // object itself.
    Next(Text(*static_cast<void* const*>(value)));
  } else if (hint == 's') {
    Next(Text(value));
  } else {
    Next(trace_.Describe(value));
  }
}

void Trace::Call::SkipArgument() {
  ++argument_;
  Next("null");
}

void Trace::Call::Output(const void* value) {
  // Counts separately from argument_, so outputs are passed again from the first position. With
  // hints ".P" the first Output adds nothing and the second writes the point.
  const char hint = Hint(output_++);
  if (!IsOutput(hint)) return;
  if (!out_.empty()) out_ += ",";
  if (value == nullptr) {
    out_ += "null";
  } else if (hint == 'P') {
    out_ += Point(value);
  } else if (hint == 'd') {
    double number;
    std::memcpy(&number, value, sizeof(number));
    out_ += NumberJson(number);
  } else {
    int32_t number;
    std::memcpy(&number, value, sizeof(number));
    out_ += std::to_string(number);
  }
}

void Trace::Call::Answer(int64_t value) {
  answer_ = std::to_string(value);
}

void Trace::Call::Answer(uint64_t value) {
  answer_ = std::to_string(value);
}

void Trace::Call::Answer(double value) {
  answer_ = NumberJson(value);
}

void Trace::Call::Answer(bool value) {
  answer_ = value ? "true" : "false";
  // Once the arguments are in, argument_ equals their number, so this reads the hint just after
  // them: with two arguments, "..-" says that false is an ordinary answer. Answer must therefore
  // come after the arguments.
  failed_ = failed_ || (!value && Hint(argument_) != '-');
}

void Trace::Call::Answer(const void* value) {
  answer_ = trace_.Describe(value);
  failed_ = failed_ || (value == nullptr && Hint(argument_) != '-');
}

}  // namespace mhost

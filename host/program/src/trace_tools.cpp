#include "mhost/program/trace_tools.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "mhost/core/printable.h"
#include "mhost/core/trace.h"

namespace mhost {

namespace {

// Crossings shown before the one where two traces part.
constexpr size_t CONTEXT = 5;
// A trace line longer than this is no line the host wrote.
constexpr size_t LINE_LIMIT = 1 << 20;

int Refuse(const std::string& why) {
  std::fprintf(stderr, "morvane-host: %s\n", why.c_str());
  return 2;
}

// Reads a trace one crossing at a time; a line that is no crossing stops it with the reason.
class TraceReader {
 public:
  explicit TraceReader(const std::string& path) : path_(path), in_(path, std::ios::binary) {
    if (!in_) error_ = "cannot read the trace " + Printable(path, 4096) + ": " + std::strerror(errno);
  }
  const std::string& Error() const { return error_; }
  size_t Line() const { return line_; }

  std::optional<nlohmann::json> Next() {
    std::string text;
    while (error_.empty() && std::getline(in_, text)) {
      ++line_;
      if (text.empty()) continue;
      nlohmann::json crossing;
      if (text.size() <= LINE_LIMIT) crossing = nlohmann::json::parse(text, nullptr, false);
      if (!crossing.is_object() || !crossing.contains("kind") || !crossing.contains("name") ||
          !crossing["kind"].is_string() || !crossing["name"].is_string()) {
        error_ = Printable(path_, 4096) + ":" + std::to_string(line_) +
                 ": not a crossing of a trace (one JSON object with kind and name a line)";
        return std::nullopt;
      }
      return crossing;
    }
    return std::nullopt;
  }

 private:
  std::string path_;
  std::ifstream in_;
  std::string error_;
  size_t line_ = 0;
};

// What two builds on one scene must agree on: everything but times, sequence numbers and addresses.
nlohmann::json Comparable(nlohmann::json value) {
  if (value.is_object()) {
    if (value.size() == 1 && value.contains("address")) return "address";
    value.erase("n");
    value.erase("us");
    for (auto& [key, member] : value.items()) member = Comparable(member);
  } else if (value.is_array()) {
    for (auto& member : value) member = Comparable(member);
  }
  return value;
}

std::string CrossingLine(const nlohmann::json& crossing) {
  std::string line = crossing.value("step", "") + "  " + crossing.value("kind", "") + " " +
                     crossing.value("name", "") + " (" + crossing.value("where", "") + ")";
  if (crossing.contains("args")) line += " " + crossing["args"].dump();
  if (crossing.contains("out")) line += " -> " + crossing["out"].dump();
  if (crossing.contains("answer")) line += " = " + crossing["answer"].dump();
  if (crossing.contains("reason")) line += "  refused: " + crossing["reason"].get<std::string>();
  return Printable(line, 600);
}

}  // namespace

TraceForEverySession::~TraceForEverySession() {
  Close();
}

void TraceForEverySession::Close() {
  if (trace_ != nullptr && Trace::ForEverySession() == trace_.get()) Trace::SetForEverySession(nullptr);
  trace_.reset();
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool TraceForEverySession::Open(const std::string& path, bool append, std::string* error) {
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), append ? "a" : "w");
  if (file_ == nullptr) {
    *error = "cannot write the trace to " + Printable(path, 4096) + ": " + std::strerror(errno);
    return false;
  }
  // Whole lines reach the file as they are written, so that a process that ends keeps what it traced.
  std::setvbuf(file_, nullptr, _IOLBF, 1 << 16);
  trace_ = std::make_unique<Trace>(file_);
  Trace::SetForEverySession(trace_.get());
  return true;
}

void TraceForEverySession::OpenInMemory() {
  trace_ = std::make_unique<Trace>(nullptr);
  trace_->SetRecording(false);
  Trace::SetForEverySession(trace_.get());
}

int RunTraceSummary(const std::string& path) {
  TraceReader reader(path);
  if (!reader.Error().empty()) return Refuse(reader.Error());
  struct Count {
    int64_t calls = 0, failed = 0;
  };
  std::map<std::string, Count> counts;
  int64_t total = 0, failed = 0;
  while (const auto crossing = reader.Next()) {
    const bool fails = crossing->value("failed", false);
    Count& count = counts[crossing->value("kind", "") + " " + crossing->value("name", "")];
    ++count.calls;
    count.failed += fails ? 1 : 0;
    ++total;
    failed += fails ? 1 : 0;
  }
  if (!reader.Error().empty()) return Refuse(reader.Error());
  std::vector<std::pair<std::string, Count>> sorted(counts.begin(), counts.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second.calls > b.second.calls; });
  std::printf("%lld crossings, %zu names, %lld failed\n", static_cast<long long>(total), sorted.size(),
              static_cast<long long>(failed));
  for (const auto& [name, count] : sorted) {
    std::printf("%10lld  %s", static_cast<long long>(count.calls), Printable(name, 200).c_str());
    if (count.failed > 0) std::printf("  (%lld failed)", static_cast<long long>(count.failed));
    std::printf("\n");
  }
  return 0;
}

int RunTraceDiff(const std::string& first, const std::string& second) {
  TraceReader a(first), b(second);
  if (!a.Error().empty()) return Refuse(a.Error());
  if (!b.Error().empty()) return Refuse(b.Error());
  std::vector<nlohmann::json> before;  // the last crossings both share
  int64_t index = 0;
  while (true) {
    const auto left = a.Next();
    const auto right = b.Next();
    if (!a.Error().empty()) return Refuse(a.Error());
    if (!b.Error().empty()) return Refuse(b.Error());
    if (!left && !right) {
      std::printf("the traces do not part: %lld crossings alike\n", static_cast<long long>(index));
      return 0;
    }
    if (left && right && Comparable(*left) == Comparable(*right)) {
      before.push_back(*left);
      if (before.size() > CONTEXT) before.erase(before.begin());
      ++index;
      continue;
    }
    std::printf("the traces part at crossing %lld (line %zu of %s, line %zu of %s):\n",
                static_cast<long long>(index) + 1, a.Line(), Printable(first, 4096).c_str(), b.Line(),
                Printable(second, 4096).c_str());
    for (const auto& shared : before) std::printf("  %s\n", CrossingLine(shared).c_str());
    std::printf("- %s\n", left ? CrossingLine(*left).c_str() : "(the trace ends)");
    std::printf("+ %s\n", right ? CrossingLine(*right).c_str() : "(the trace ends)");
    return 1;
  }
}

}  // namespace mhost

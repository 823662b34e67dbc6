#pragma once
// morvane-host trace: reads traces the host wrote with --trace (one JSON object a line).
#include <cstdio>
#include <memory>
#include <string>

#include "mhost/core/trace.h"

namespace mhost {

// A trace file that every session made from now on writes to, until this is gone; append adds to what
// the file holds (a validator's children, one after another).
class TraceForEverySession {
 public:
  TraceForEverySession() = default;
  ~TraceForEverySession();
  TraceForEverySession(const TraceForEverySession&) = delete;
  TraceForEverySession& operator=(const TraceForEverySession&) = delete;
  // False with one line in error when the file cannot be written; an empty path traces nothing.
  bool Open(const std::string& path, bool append, std::string* error);
  // A trace kept in memory for the last crossings, recording only once asked to (SetRecording).
  void OpenInMemory();
  Trace* Get() { return trace_.get(); }
  // Writes what is left and stops tracing.
  void Close();

 private:
  std::FILE* file_ = nullptr;
  std::unique_ptr<Trace> trace_;
};

// Counts the crossings by kind and name, the most frequent first; failed ones apart. Answers 0, or 2
// (with one line) for a file that cannot be read or is no trace.
int RunTraceSummary(const std::string& path);

// The first crossing where two traces part, with the few before it, ignoring times, sequence numbers
// and addresses. Answers 0 when they do not part, 1 when they do, 2 for a file that cannot be read or
// is no trace.
int RunTraceDiff(const std::string& first, const std::string& second);

}  // namespace mhost

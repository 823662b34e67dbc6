#pragma once
// One runner of isolated cases, for the validator and the reliability sweeps: a piece of work in a
// child process of its own, in a process group of its own, under a time limit. The child's output is
// kept in bounded form (its last lines, each cut to a length), and when the case ends the whole group
// ends with it, so a plug-in that forks leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace mhost {

enum class RunOutcome {
  HELD,       // answered held
  FAILED,     // answered not held
  CRASHED,    // ended by a signal
  EXITED,     // ended the process itself before it answered (exit from inside the case)
  TIMED_OUT,  // still running at the time limit
};
const char* OutcomeName(RunOutcome outcome);

struct IsolatedOptions {
  int timeLimit = 30;      // seconds
  size_t linesKept = 12;   // the child's last lines of standard output and error
  size_t lineBytes = 200;  // of each; a longer line is cut and says how long it was
  // With onReport, the child has a pipe of its own for lines to the runner (its result, its progress),
  // apart from its output; reportFd is the number it has in a child that replaces itself (exec).
  std::function<void(const std::string&)> onReport;  // each whole report line, as it comes
  int reportFd = -1;
  size_t reportBytes = 8192;  // longest report line taken; the rest of a longer one is dropped
};

struct IsolatedRun {
  RunOutcome outcome = RunOutcome::FAILED;
  int exitStatus = -1;  // when the child exited
  int signal = 0;       // when a signal ended it
  // The child had ended while processes it started still held its output open; they were ended.
  bool outputHeldOpen = false;
  // Processes of its group outlived it and were ended.
  bool leftProcesses = false;
  std::deque<std::string> lastLines;  // made printable: control characters escaped
  uint64_t outputBytes = 0;           // everything it wrote, kept or not
  std::string startError;             // why no child ran; empty when one did
};

// Runs body in a forked child whose standard output and error go to the runner; body gets the
// descriptor of its report pipe (-1 without one). The child's answer is body's return: 0 held, anything
// else failed; a child that ends before it answers (exit from inside body) is told apart. A body that
// replaces the process (execs) answers through its exit status alone.
IsolatedRun RunIsolated(const std::function<int(int report)>& body, const IsolatedOptions& options,
                        bool execs = false);

// A check in a child: held when it answers true.
RunOutcome RunCheckIsolated(const std::function<bool()>& check, int timeLimit);

}  // namespace mhost

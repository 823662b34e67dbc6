#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "mhost/core/printable.h"
#include "mhost/program/isolated.h"

namespace mhost {

namespace {

constexpr char VERDICT_HELD = 'H', VERDICT_FAILED = 'F';
// Without a process descriptor to wait on, how often the runner looks whether the child has ended.
constexpr int WAIT_STEP_MS = 10;
// How long the runner reads what is left in the pipes once the case has ended.
constexpr int DRAIN_MS = 1000;

// A pipe end that closes itself.
class End {
 public:
  End() = default;
  explicit End(int fd) : fd_(fd) {}
  ~End() { Close(); }
  End(const End&) = delete;
  End& operator=(const End&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

bool MakePipe(End* read, End* write) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  read->Reset(ends[0]);
  write->Reset(ends[1]);
  return true;
}

// Whole lines out of a stream of bytes, each cut to a length: what is kept stays bounded whatever the
// child writes, with or without newlines.
class LineCutter {
 public:
  LineCutter(size_t lineBytes, std::function<void(std::string line, uint64_t length)> onLine)
      : lineBytes_(lineBytes), onLine_(std::move(onLine)) {}
  void Feed(const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      if (bytes[i] == '\n') {
        Flush();
        continue;
      }
      if (line_.size() < lineBytes_) line_.push_back(bytes[i]);
      ++length_;
    }
  }
  // The last line, when it had no newline.
  void Finish() {
    if (length_ > 0) Flush();
  }

 private:
  void Flush() {
    onLine_(std::move(line_), length_);
    line_.clear();
    length_ = 0;
  }
  size_t lineBytes_;
  std::function<void(std::string, uint64_t)> onLine_;
  std::string line_;
  uint64_t length_ = 0;
};

int OpenProcessDescriptor(pid_t child) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#else
  (void)child;
  return -1;
#endif
}

[[noreturn]] void RunChild(const std::function<int(int)>& body, int output, int report, int reportFd,
                           int verdict) {
  setpgid(0, 0);
  const int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  // dup2 leaves the new descriptor open across exec.
  if (report >= 0 && reportFd >= 0) {
    if (report == reportFd) {
      fcntl(report, F_SETFD, 0);
    } else if (dup2(report, reportFd) >= 0) {
      report = reportFd;
    }
  }
  const int answer = body(report);
  std::fflush(stdout);
  std::fflush(stderr);
  const char byte = answer == 0 ? VERDICT_HELD : VERDICT_FAILED;
  if (verdict >= 0) (void)!write(verdict, &byte, 1);
  // No exit functions: the child's state is the parent's copy.
  _exit(answer == 0 ? 0 : 1);
}

}  // namespace

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::HELD:
      return "held";
    case RunOutcome::FAILED:
      return "failed";
    case RunOutcome::CRASHED:
      return "crashed";
    case RunOutcome::EXITED:
      return "ended the process";
    case RunOutcome::TIMED_OUT:
      return "timed out";
  }
  return "?";
}

IsolatedRun RunIsolated(const std::function<int(int)>& body, const IsolatedOptions& options, bool execs) {
  IsolatedRun run;
  End outputRead, outputWrite, reportRead, reportWrite, verdictRead, verdictWrite;
  if (!MakePipe(&outputRead, &outputWrite) || (options.onReport && !MakePipe(&reportRead, &reportWrite)) ||
      (!execs && !MakePipe(&verdictRead, &verdictWrite))) {
    run.startError = "cannot make a pipe";
    return run;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    run.startError = "cannot start a child process";
    return run;
  }
  if (child == 0) RunChild(body, outputWrite.Get(), reportWrite.Get(), options.reportFd, verdictWrite.Get());
  // Both sides set the group, so that it exists whichever runs first.
  setpgid(child, child);
  outputWrite.Close();
  reportWrite.Close();
  verdictWrite.Close();
  End processFd(OpenProcessDescriptor(child));

  LineCutter output(options.lineBytes, [&](std::string line, uint64_t length) {
    std::string shown = Printable(line, options.lineBytes);
    if (length > line.size()) shown += " ... (a line of " + std::to_string(length) + " bytes)";
    run.lastLines.push_back(std::move(shown));
    if (run.lastLines.size() > options.linesKept) run.lastLines.pop_front();
  });
  LineCutter report(options.reportBytes, [&](std::string line, uint64_t) { options.onReport(line); });
  char verdict = 0;
  const auto take = [&](End& end, int index) {
    char buffer[4096];
    const ssize_t got = read(end.Get(), buffer, sizeof(buffer));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
      end.Close();
      return;
    }
    const auto size = static_cast<size_t>(got);
    if (index == 0) {
      run.outputBytes += size;
      output.Feed(buffer, size);
    } else if (index == 1) {
      report.Feed(buffer, size);
    } else {
      verdict = buffer[size - 1];
    }
  };

  int status = 0;
  bool reaped = false, timedOut = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeLimit);
  End* ends[3] = {&outputRead, &reportRead, &verdictRead};
  while (!reaped) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      kill(-child, SIGKILL);
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      reaped = true;
      break;
    }
    pollfd fds[4];
    int count = 0, index[4];
    for (int i = 0; i < 3; ++i) {
      if (ends[i]->Get() < 0) continue;
      fds[count] = {ends[i]->Get(), POLLIN, 0};
      index[count++] = i;
    }
    if (processFd.Get() >= 0) {
      fds[count] = {processFd.Get(), POLLIN, 0};
      index[count++] = 3;
    }
    int wait = static_cast<int>(left.count());
    if (processFd.Get() < 0 && wait > WAIT_STEP_MS) wait = WAIT_STEP_MS;
    if (poll(fds, static_cast<nfds_t>(count), wait) < 0 && errno != EINTR) break;
    for (int k = 0; k < count; ++k) {
      if (fds[k].revents == 0 || index[k] == 3) continue;
      take(*ends[index[k]], index[k]);
    }
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) reaped = true;
    if (done < 0 && errno != EINTR) break;
  }
  if (!timedOut && reaped) {
    // The child has ended and its own ends are closed: an end that has not hung up is held by processes
    // it started.
    for (End* end : ends) {
      if (end->Get() < 0) continue;
      pollfd fd = {end->Get(), POLLIN, 0};
      if (poll(&fd, 1, 0) >= 0 && (fd.revents & POLLHUP) == 0) run.outputHeldOpen = true;
    }
  }
  // Whatever of its group is still running ends with it.
  if (kill(-child, SIGKILL) == 0) run.leftProcesses = true;
  // What is left in the pipes, until the ended processes' ends close; one that escaped the group
  // cannot hold the runner longer than the drain's bound.
  const auto drainEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(DRAIN_MS);
  for (int i = 0; i < 3; ++i) {
    while (ends[i]->Get() >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(drainEnd - std::chrono::steady_clock::now());
      pollfd fd = {ends[i]->Get(), POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      take(*ends[i], i);
    }
  }
  output.Finish();
  report.Finish();

  if (timedOut) {
    run.outcome = RunOutcome::TIMED_OUT;
  } else if (!reaped) {
    run.startError = "lost the child process";
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
    run.outcome = RunOutcome::CRASHED;
  } else {
    run.exitStatus = WEXITSTATUS(status);
    if (execs) {
      run.outcome = run.exitStatus == 0 ? RunOutcome::HELD : RunOutcome::FAILED;
    } else if (verdict == VERDICT_HELD && run.exitStatus == 0) {
      run.outcome = RunOutcome::HELD;
    } else if (verdict == VERDICT_FAILED) {
      run.outcome = RunOutcome::FAILED;
    } else {
      run.outcome = RunOutcome::EXITED;
    }
  }
  return run;
}

RunOutcome RunCheckIsolated(const std::function<bool()>& check, int timeLimit) {
  IsolatedOptions options;
  options.timeLimit = timeLimit;
  const IsolatedRun run = RunIsolated([&](int) { return check() ? 0 : 1; }, options);
  return run.startError.empty() ? run.outcome : RunOutcome::FAILED;
}

}  // namespace mhost

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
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

// The parent's side of one child: its output, report and verdict read as they come, its end awaited
// within the time limit, what its group left behind, and the outcome.
class ChildWatch {
 public:
  ChildWatch(const IsolatedOptions& options, IsolatedRun& run)
      : run_(run),
        output_(options.lineBytes,
                [&run, &options](const std::string& line, uint64_t length) {
                  std::string shown = Printable(line, options.lineBytes);
                  if (length > line.size()) shown += " ... (a line of " + std::to_string(length) + " bytes)";
                  run.lastLines.push_back(std::move(shown));
                  if (run.lastLines.size() > options.linesKept) run.lastLines.pop_front();
                }),
        report_(options.reportBytes,
                [&options](const std::string& line, uint64_t) { options.onReport(line); }) {}

  End outputRead, reportRead, verdictRead;

  // The child started, watched through a process descriptor where the system has them.
  void Attach(pid_t child) {
    child_ = child;
    processFd_.Reset(OpenProcessDescriptor(child));
  }

  // Reads until the child has ended or its time is up, when its whole group is killed.
  void Wait(int timeLimit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimit);
    while (!reaped_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        timedOut_ = true;
        kill(-child_, SIGKILL);
        kill(child_, SIGKILL);
        while (waitpid(child_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        break;
      }
      if (!ReadOnce(static_cast<int>(left.count()))) break;
      const pid_t done = waitpid(child_, &status_, WNOHANG);
      if (done == child_) reaped_ = true;
      if (done < 0 && errno != EINTR) break;
    }
  }

  // The child has ended and its own ends are closed: an end that has not hung up is held by processes
  // it started. Whatever of its group is still running ends with it, and what is left in the pipes is
  // read until their ends close; one that escaped the group cannot hold the runner past the drain.
  void Finish() {
    if (!timedOut_ && reaped_) {
      for (End* end : Ends()) {
        if (end->Get() < 0) continue;
        pollfd fd = {end->Get(), POLLIN, 0};
        if (poll(&fd, 1, 0) >= 0 && (fd.revents & POLLHUP) == 0) run_.outputHeldOpen = true;
      }
    }
    if (kill(-child_, SIGKILL) == 0) run_.leftProcesses = true;
    const auto drainEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(DRAIN_MS);
    const auto ends = Ends();
    for (int i = 0; i < 3; ++i) {
      while (ends[i]->Get() >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            drainEnd - std::chrono::steady_clock::now());
        pollfd fd = {ends[i]->Get(), POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
        Take(*ends[i], i);
      }
    }
    output_.Finish();
    report_.Finish();
  }

  // A child that execs is judged by its exit status; one that runs the body, by the verdict it wrote.
  void Judge(bool execs) {
    if (timedOut_) {
      run_.outcome = RunOutcome::TIMED_OUT;
    } else if (!reaped_) {
      run_.startError = "lost the child process";
    } else if (WIFSIGNALED(status_)) {
      run_.signal = WTERMSIG(status_);
      run_.outcome = RunOutcome::CRASHED;
    } else {
      run_.exitStatus = WEXITSTATUS(status_);
      if (execs) {
        run_.outcome = run_.exitStatus == 0 ? RunOutcome::HELD : RunOutcome::FAILED;
      } else if (verdict_ == VERDICT_HELD && run_.exitStatus == 0) {
        run_.outcome = RunOutcome::HELD;
      } else if (verdict_ == VERDICT_FAILED) {
        run_.outcome = RunOutcome::FAILED;
      } else {
        run_.outcome = RunOutcome::EXITED;
      }
    }
  }

 private:
  std::array<End*, 3> Ends() { return {&outputRead, &reportRead, &verdictRead}; }

  // One wait of at most so long for an end to fill or the child to end; false when polling failed.
  bool ReadOnce(int wait) {
    const auto ends = Ends();
    pollfd fds[4];
    int count = 0, index[4];
    for (int i = 0; i < 3; ++i) {
      if (ends[i]->Get() < 0) continue;
      fds[count] = {ends[i]->Get(), POLLIN, 0};
      index[count++] = i;
    }
    if (processFd_.Get() >= 0) {
      fds[count] = {processFd_.Get(), POLLIN, 0};
      index[count++] = 3;
    }
    if (processFd_.Get() < 0 && wait > WAIT_STEP_MS) wait = WAIT_STEP_MS;
    if (poll(fds, static_cast<nfds_t>(count), wait) < 0 && errno != EINTR) return false;
    for (int k = 0; k < count; ++k) {
      if (fds[k].revents == 0 || index[k] == 3) continue;
      Take(*ends[index[k]], index[k]);
    }
    return true;
  }

  // What one end has: output lines, report lines, or the verdict byte.
  void Take(End& end, int index) {
    char buffer[4096];
    const ssize_t got = read(end.Get(), buffer, sizeof(buffer));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
      end.Close();
      return;
    }
    const auto size = static_cast<size_t>(got);
    if (index == 0) {
      run_.outputBytes += size;
      output_.Feed(buffer, size);
    } else if (index == 1) {
      report_.Feed(buffer, size);
    } else {
      verdict_ = buffer[size - 1];
    }
  }

  pid_t child_ = 0;
  End processFd_;
  IsolatedRun& run_;
  LineCutter output_, report_;
  char verdict_ = 0;
  int status_ = 0;
  bool reaped_ = false, timedOut_ = false;
};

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
  End outputWrite, reportWrite, verdictWrite;
  ChildWatch watch(options, run);
  if (!MakePipe(&watch.outputRead, &outputWrite) ||
      (options.onReport && !MakePipe(&watch.reportRead, &reportWrite)) ||
      (!execs && !MakePipe(&watch.verdictRead, &verdictWrite))) {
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
  watch.Attach(child);
  watch.Wait(options.timeLimit);
  watch.Finish();
  watch.Judge(execs);
  return run;
}

RunOutcome RunCheckIsolated(const std::function<bool()>& check, int timeLimit) {
  IsolatedOptions options;
  options.timeLimit = timeLimit;
  const IsolatedRun run = RunIsolated([&](int) { return check() ? 0 : 1; }, options);
  return run.startError.empty() ? run.outcome : RunOutcome::FAILED;
}

}  // namespace mhost

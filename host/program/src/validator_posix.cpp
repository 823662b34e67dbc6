#include <fnmatch.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "mhost/app/platform.h"
#include "mhost/core/printable.h"
#include "mhost/core/trace.h"
#include "mhost/program/isolated.h"
#include "mhost/program/trace_tools.h"
#include "mhost/program/validator.h"
#include "mhost/program/validator_report.h"

namespace mhost {

namespace {

constexpr int CHILD_REPORT_FD = 3;
constexpr size_t OUTPUT_LINES_SHOWN = 12;
// The longest detail of a check's line; it may quote what a plug-in named.
constexpr size_t DETAIL_BYTES = 1000;

bool ParseStatus(const std::string& label, CheckStatus* status) {
  for (const CheckStatus candidate : {CheckStatus::PASSED, CheckStatus::FAILED, CheckStatus::CRASHED,
                                      CheckStatus::SKIPPED, CheckStatus::WARNING}) {
    if (label == StatusLabel(candidate)) {
      *status = candidate;
      return true;
    }
  }
  return false;
}

bool Matches(const std::vector<std::string>& patterns, const char* name) {
  for (const auto& pattern : patterns) {
    if (fnmatch(pattern.c_str(), name, 0) == 0) return true;
  }
  return false;
}

// Why a check does not run, or empty when it does.
std::string NotSelected(const ValidateOptions& options, const char* name) {
  // An empty only list selects everything. The skip patterns are tried afterwards, so a name
  // matching both lists is skipped.
  if (!options.only.empty() && !Matches(options.only, name)) return "not selected by --only";
  for (const auto& pattern : options.skip) {
    if (fnmatch(pattern.c_str(), name, 0) == 0) return "skipped by --skip " + pattern;
  }
  return {};
}

// A write to a pipe may take just part of the text, so this continues from where it stopped.
// Errors other than an interruption end it silently, leaving the rest unsent.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

// Keeps the detail on its line of the report, every control character escaped.
std::string OneLine(const std::string& text) {
  return Printable(text, DETAIL_BYTES);
}

struct ChildRun {
  CheckOutcome outcome;
  std::deque<std::string> output;  // the child's last lines of standard output and error, printable
};

// The command line of the child that runs one check: this program again, in process, for that check.
std::vector<std::string> ChildArguments(const Check& check, const ValidateOptions& options) {
  const std::string seed = std::to_string(options.seed), fd = std::to_string(CHILD_REPORT_FD);
  std::vector<std::string> arguments = {"morvane-host", "validate", options.pluginPath, "--in-process",
                                        "--only",       check.name, "--seed",           seed,
                                        "--report-fd",  fd};
  if (options.quick) arguments.emplace_back("--quick");
  if (!options.tracePath.empty()) arguments.insert(arguments.end(), {"--trace", options.tracePath});
  return arguments;
}

// How the child ended, told as the check's outcome: its own result, or the time, signal or status that
// came instead, with what the check was doing; and what the plug-in left running, said beside it.
void JudgeChild(const IsolatedRun& ran, bool result, const std::string& doing, const ValidateOptions& options,
                CheckOutcome* outcome) {
  const std::string where = doing.empty() ? "" : " while " + doing;
  if (ran.outcome == RunOutcome::TIMED_OUT) {
    *outcome = {CheckStatus::FAILED,
                "did not finish within " + std::to_string(options.timeoutSeconds) + " s" + where};
  } else if (ran.outcome == RunOutcome::CRASHED) {
    const std::string killed =
        "killed by signal " + std::to_string(ran.signal) + " (" + strsignal(ran.signal) + ")";
    // A result came first: the plug-in's code still ran as the process ended (its exit functions).
    *outcome = result ? CheckOutcome{CheckStatus::CRASHED, std::string(StatusLabel(outcome->status)) + ": " +
                                                               outcome->detail + "; then " + killed +
                                                               " as the process ended"}
                      : CheckOutcome{CheckStatus::CRASHED, killed + where};
  } else if (!result) {
    *outcome = {CheckStatus::CRASHED,
                "ended with status " + std::to_string(ran.exitStatus) + " before its result" + where};
  }
  // The check's own result stands; what the plug-in left running is said beside it, and a pass that
  // left processes is a warning.
  if (ran.outputHeldOpen || ran.leftProcesses) {
    if (outcome->status == CheckStatus::PASSED) outcome->status = CheckStatus::WARNING;
    outcome->detail +=
        std::string(outcome->detail.empty() ? "" : "; ") + "the plug-in left processes running" +
        (ran.outputHeldOpen ? " that held the check's output open" : "") + "; the host ended them";
  }
}

// Runs one check in a fresh process of this program and reads its result from a pipe of its own; the
// plug-in's own printing goes to another pipe, of which the last lines are kept for the report.
ChildRun RunInChild(const Check& check, const ValidateOptions& options) {
  ChildRun run;
  std::vector<std::string> arguments = ChildArguments(check, options);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::string doing;
  bool result = false;
  IsolatedOptions isolated;
  isolated.timeLimit = options.timeoutSeconds;
  isolated.linesKept = OUTPUT_LINES_SHOWN;
  isolated.reportFd = CHILD_REPORT_FD;
  // Progress notes and the result, one line each.
  isolated.onReport = [&](const std::string& line) {
    const size_t tab = line.find('\t');
    const std::string kind = line.substr(0, tab), rest = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (kind == "progress") doing = rest;
    const size_t second = rest.find('\t');
    if (kind == "result" && ParseStatus(rest.substr(0, second), &run.outcome.status)) {
      run.outcome.detail = second == std::string::npos ? "" : rest.substr(second + 1);
      result = true;
    }
  };
  const IsolatedRun ran = RunIsolated(
      [&](int) {
        // The program's file by name: under a tool such as valgrind, /proc/self/exe is the tool's own.
        const std::string self = ExecutablePath();
        execv(self.empty() ? "/proc/self/exe" : self.c_str(), argv.data());
        return 127;
      },
      isolated, true);
  if (!ran.startError.empty()) return {{CheckStatus::FAILED, ran.startError}, {}};
  run.output = ran.lastLines;
  JudgeChild(ran, result, doing, options, &run.outcome);
  return run;
}

CheckOutcome RunHere(const Check& check, const ValidateOptions& options) {
  CheckContext context;
  context.pluginPath = options.pluginPath;
  context.seed = options.seed;
  context.quick = options.quick;
  const int fd = options.reportFd;
  context.progress = [fd](const std::string& doing) {
    if (fd >= 0) WriteAll(fd, "progress\t" + OneLine(doing) + "\n");
  };
  if (Trace* trace = Trace::ForEverySession()) trace->SetContext(check.name);
  return check.run(context);
}

}  // namespace

namespace {

// Status 2 with one line when the path names no file: the user's mistake, not the plug-in's.
bool PluginFileGiven(const ValidateOptions& options) {
  std::error_code error;
  if (options.pluginPath.empty()) {
    std::fprintf(stderr, "morvane-host: validate needs the plug-in to check (--list prints the checks)\n");
    return false;
  }
  if (!std::filesystem::is_regular_file(options.pluginPath, error)) {
    std::fprintf(stderr, "morvane-host: %s: %s\n", options.pluginPath.c_str(),
                 std::filesystem::exists(options.pluginPath, error) ? "is not a file" : "no such file");
    return false;
  }
  return true;
}

// One check: left out, run here, or run in a child of its own.
ChildRun RunOne(const Check& check, const ValidateOptions& options, bool child, bool* run) {
  ChildRun outcome;
  *run = true;
  if (const std::string reason = NotSelected(options, check.name); !reason.empty()) {
    *run = !child;
    outcome.outcome = {CheckStatus::SKIPPED, reason};
  } else if (options.inProcess) {
    std::fflush(stdout);
    outcome.outcome = RunHere(check, options);
  } else {
    std::fflush(stdout);
    outcome = RunInChild(check, options);
  }
  return outcome;
}

// The check's line, and the plug-in's last lines under a check that failed or crashed.
void TellCheck(const Check& check, const ChildRun& run) {
  const CheckOutcome& outcome = run.outcome;
  // A child's detail came escaped and cut already: the margin keeps it from being cut twice.
  std::printf("%-8s %-24s %s\n", StatusLabel(outcome.status), check.name,
              Printable(outcome.detail, DETAIL_BYTES + 32).c_str());
  if (outcome.status == CheckStatus::FAILED || outcome.status == CheckStatus::CRASHED) {
    for (const auto& line : run.output) std::printf("         | %s\n", line.c_str());
  }
  std::fflush(stdout);
}

// Status 2 before any check runs when a report asked for cannot be written: a path is the user's mistake,
// and a run of every check should not end in it. The file is opened, not written, so a report from an
// earlier run stays as it was until this run's is whole.
bool ReportPathsWritable(const ValidateOptions& options) {
  for (const std::string* path : {&options.jsonPath, &options.junitPath}) {
    if (path->empty()) continue;
    if (std::filesystem::is_directory(*path) || !std::ofstream(*path, std::ios::binary | std::ios::app)) {
      std::fprintf(stderr, "morvane-host: cannot write %s: %s\n", Printable(*path, 4096).c_str(),
                   std::filesystem::is_directory(*path) ? "it names a directory" : std::strerror(errno));
      return false;
    }
  }
  return true;
}

// The JSON and JUnit reports asked for; false when one cannot be written (told on standard error).
bool WriteReports(const ValidateOptions& options, const std::vector<CheckResult>& results) {
  std::string problem;
  bool written = true;
  if (!options.jsonPath.empty() && !WriteJsonReport(options.jsonPath, options, results, &problem)) {
    std::fprintf(stderr, "morvane-host: %s\n", problem.c_str());
    written = false;
  }
  if (!options.junitPath.empty() && !WriteJunitReport(options.junitPath, options, results, &problem)) {
    std::fprintf(stderr, "morvane-host: %s\n", problem.c_str());
    written = false;
  }
  return written;
}

void TellSummary(const ValidateOptions& options, const int (&counts)[5]) {
  const int failed = counts[static_cast<int>(CheckStatus::FAILED)];
  const int crashed = counts[static_cast<int>(CheckStatus::CRASHED)];
  std::printf("%d passed, %d failed, %d crashed, %d skipped, %d warnings\n",
              counts[static_cast<int>(CheckStatus::PASSED)], failed, crashed,
              counts[static_cast<int>(CheckStatus::SKIPPED)], counts[static_cast<int>(CheckStatus::WARNING)]);
  if (failed + crashed > 0) {
    std::printf("seed %llu; to repeat one check: morvane-host validate %s --seed %llu --only NAME\n",
                static_cast<unsigned long long>(options.seed), options.pluginPath.c_str(),
                static_cast<unsigned long long>(options.seed));
  }
}

}  // namespace

int RunValidator(const ValidateOptions& options) {
  if (options.list) {
    std::fputs(CheckListing("").c_str(), stdout);
    return 0;
  }
  int counts[5] = {};
  const bool child = options.reportFd >= 0;
  if (!PluginFileGiven(options)) return 2;
  if (!child && !ReportPathsWritable(options)) return 2;
  // The validator begins the trace afresh; its children append what they trace, one after another.
  TraceForEverySession trace;
  std::string problem;
  if (!options.tracePath.empty()) {
    const bool here = child || options.inProcess;
    if (!trace.Open(options.tracePath, child, &problem)) {
      std::fprintf(stderr, "morvane-host: %s\n", problem.c_str());
      return 2;
    }
    if (!here) trace.Close();
  }
  if (!child) std::printf("validating %s\n", options.pluginPath.c_str());
  std::vector<CheckResult> results;
  for (const Check& check : ValidatorChecks()) {
    const auto began = std::chrono::steady_clock::now();
    bool told = false;
    ChildRun run = RunOne(check, options, child, &told);
    if (!told) continue;
    CheckOutcome& outcome = run.outcome;
    if (outcome.status == CheckStatus::PASSED && outcome.detail.empty()) outcome.detail = check.description;
    ++counts[static_cast<int>(outcome.status)];
    if (child) {
      std::fflush(stdout);
      WriteAll(options.reportFd,
               std::string("result\t") + StatusLabel(outcome.status) + "\t" + OneLine(outcome.detail) + "\n");
      continue;
    }
    results.push_back({&check,
                       outcome,
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
                       {run.output.begin(), run.output.end()}});
    TellCheck(check, run);
  }
  const bool failed =
      counts[static_cast<int>(CheckStatus::FAILED)] + counts[static_cast<int>(CheckStatus::CRASHED)] > 0;
  // A report that cannot be written is the user's mistake (a path), told after the run.
  const bool written = child || WriteReports(options, results);
  if (!child) TellSummary(options, counts);
  if (failed) return 1;
  return written ? 0 : 2;
}

}  // namespace mhost

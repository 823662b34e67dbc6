/*
 * Measures how reliably a plug-in behaves, by running it again and again under harsh host
 * conditions and counting the runs that held. ReliabilityFigures lists the measurements and
 * TakeFigure runs one of them, filling a Figure with counts, the first failures and a detail text.
 * Most measurements describe a host through HostOptions, play scenes through Tell and judge them
 * with Clean, each run isolated through CountIsolated so that a crash costs only that run. The
 * load cycles instead share one child, which reports each cycle over a descriptor. Several
 * measurements take the first scene as the main one, so options.scenes must not be empty.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "mhost/app/constants.h"
#include "mhost/app/registrations.h"
#include "mhost/app/session.h"
#include "mhost/program/isolated.h"
#include "mhost/program/probes.h"
#include "mhost/program/reliability.h"
#include "mhost/program/story.h"
#include "mhost/program/sweeps.h"

namespace mhost {

namespace {

// Later failures still count as runs that did not hold, but their texts are dropped, so a sweep
// that fails everywhere does not pile up thousands of lines.
constexpr size_t FAILURES_KEPT = 5;
constexpr int32_t RESOURCE_OPS = TABLE_RESOURCES;

void Count(Figure& figure, bool held, const std::string& what) {
  ++figure.runs;
  if (held) {
    ++figure.held;
  } else if (figure.failures.size() < FAILURES_KEPT) {
    figure.failures.push_back(what);
  }
}

// One isolated run, counted: a run that did not hold is named with how it ended.
void CountIsolated(Figure& figure, const SweepOptions& options, const std::string& what,
                   const std::function<bool()>& check) {
  // The check's answer comes back as an outcome: HELD stands for true, and everything else is
  // counted as a failure with its name in brackets.
  const RunOutcome outcome = RunCheckIsolated(check, options.timeLimit);
  Count(figure, outcome == RunOutcome::HELD, what + " (" + OutcomeName(outcome) + ")");
}

struct Told {
  // Not a success status, so a story that never answered cannot pass Clean.
  int status = -1;
  StoryReport report;
};

// A story; with everything, the host also asks about the tool's parameters and calls its callbacks
// after the end.
Told Tell(const SweepOptions& options, const SceneScript& script, HostOptions host, bool stepsMayFail,
          bool everything = false) {
  Told told;
  StoryOptions story;
  story.pluginPath = options.pluginPath;
  story.quiet = true;
  story.host = std::move(host);
  story.stepsMayFail = stepsMayFail;
  story.callbacksAfterEnd = everything;
  story.parameterCallbacks = everything;
  // RunStory writes its findings straight into told through this pointer, so told must be alive
  // for the whole call.
  story.report = &told.report;
  told.status = RunStory(script, story);
  return told;
}

bool Clean(const Told& told) {
  // The status alone is not enough: host faults and blocks left behind are also looked at in the
  // report itself.
  return told.status == 0 && told.report.faults.empty() && told.report.leaks.empty();
}

// A story on a host shaped so, over every scene, with everything a host may call.
bool CleanEverywhere(const SweepOptions& options, const HostOptions& host) {
  // All scenes run within the caller's single isolated check, so they share one time limit, and
  // the first scene that is not clean ends the loop.
  for (const auto& [name, script] : options.scenes) {
    if (!Clean(Tell(options, script, host, true, true))) return false;
  }
  return true;
}

// Whether the story calls the entry: taken out of the table, a trap stands in its place and records
// the call.
bool Calls(const SweepOptions& options, const SceneScript& script, size_t library, int64_t offset,
           bool everything) {
  const RunOutcome outcome = RunCheckIsolated(
      [&] {
        HostOptions host;
        // The entry is erased, not set to null: an erased entry gets the trap that records a call,
        // while CountLibraryHoles sets null to see how the plug-in copes without it.
        host.libraries[library].entries.erase(offset);
        // This must match the host's fault text word for word, for example "missing library entry
        // 7+16 called" for offset 16 of library 7. If the wording changed on one side only, every
        // entry would be reported as uncalled.
        const std::string trap = "missing library entry " + std::to_string(host.libraries[library].id) + "+" +
                                 std::to_string(offset) + " called";
        for (const auto& fault : Tell(options, script, host, true, everything).report.faults) {
          if (fault == trap) return true;
        }
        return false;
      },
      options.timeLimit);
  // HELD means here that the trap was hit. A child that crashes or runs out of time before it
  // reports counts as not calling the entry.
  return outcome == RunOutcome::HELD;
}

// The entry's actions as a careless host may send them; 0 stands for action 1 with a null table.
constexpr int32_t ACTIONS[] = {1, 0, 2, 3, 4, 6};

bool Allowed(int32_t action, int32_t answer) {
  switch (action) {
    // With a null table the plug-in may either reject the call or answer 1; both are accepted.
    case 0:
      return answer == ENTRY_REJECTED || answer == 1;
    case ENTRY_SYSTEM_INIT:
      return answer == 1;
    case ENTRY_START:
      return answer == 0 || answer == 1;
    case ENTRY_END:
      return answer == 1;
    case ENTRY_QUERY:
      return answer == ENTRY_QUERY_ANSWER;
    default:
      return answer == 1 || answer == -1;
  }
}

// Sends the entry's actions in the given order, then ends what is still open and runs a normal
// start and end. An order is survived only if the answers are allowed, the plug-in still works
// afterwards, and neither faults nor leaks remain.
bool SurvivesOrder(const SweepOptions& options, const std::vector<int32_t>& order) {
  Session session;
  if (!session.Load(options.pluginPath)) return false;
  int32_t outstanding = 0;
  bool ok = true;
  for (const int32_t action : order) {
    int32_t answer = 0;
    if (action == 0) {
      answer = session.Main(ENTRY_SYSTEM_INIT, 0, 0, session.App().PluginFile());
    } else if (action == ENTRY_SYSTEM_INIT) {
      answer = session.SystemInit();
    } else {
      answer = session.Main(action, action == ENTRY_MESSAGE ? MESSAGE_LOAD_RESOURCE : 0);
    }
    ok = ok && Allowed(action, answer);
    // Both forms of initialisation are counted whatever they answered, and an end without an open
    // one does not push the count below zero. After 1, 1 and one end, the count is 1, and the loop
    // below sends one more end.
    if (action <= ENTRY_SYSTEM_INIT) ++outstanding;
    if (action == ENTRY_END && outstanding > 0) --outstanding;
  }
  // The host makes good: it balances its initialisations, then starts the plug-in as it should. A
  // resource loaded once in this run is not loaded again, and without it the tool does not register.
  for (; outstanding > 0; --outstanding) ok = session.End() == 1 && ok;
  // Read before the LoadResource below, so that only attempts made during the order are counted.
  const bool resourceTried = session.App().Calls(RESOURCE_OPS, 0) > 0;
  ok = session.SystemInit() == 1 && ok;
  const int32_t message = session.LoadResource();
  // An unhandled message is accepted only if the order had already tried the resource; otherwise
  // it would hide a plug-in that never loads it.
  ok = (message == 1 || (message == ENTRY_UNHANDLED && resourceTried)) && ok;
  // The answer is not examined; whether the start worked is judged by the tool found among the
  // registrations.
  session.Start();
  bool registered = false;
  for (const Registration& plugin : session.App().Registered().Plugins())
    registered = registered || plugin.kind == PLUGIN_KIND_TOOL;
  ok = (message == ENTRY_UNHANDLED || registered) && ok;
  ok = session.End() == 1 && ok;
  // The module is unloaded before faults and leaks are read, so that what its unloading does, or
  // fails to free, is included.
  session.Unload();
  return ok && session.Faults().empty() && session.Leaks().empty();
}

std::string OrderName(const std::vector<int32_t>& order) {
  std::string name = "actions";
  // The order {0, 2} becomes "actions 1(null table) 2", as 0 is only this code's mark for the
  // second form of action 1.
  for (const int32_t action : order) name += action == 0 ? " 1(null table)" : " " + std::to_string(action);
  return name;
}

}  // namespace

std::string Figure::Line() const {
  // The detail text starts with its own noun, so the line reads for example "load cycles: 9 of 10
  // load, story, unload cycles ...".
  std::string line = name + ": " + std::to_string(held) + " of " + std::to_string(runs) + " " + detail;
  if (!failures.empty()) line += "; first not held: " + failures.front();
  return line;
}

namespace {

Figure AllocationFailuresSurvived(const SweepOptions& options) {
  Figure figure;
  int64_t requests = 0, entryCalls = 0;
  for (const auto& [name, script] : options.scenes) {
    // A run without refusals comes first, because its report tells how many requests there are to
    // refuse. If that run is not clean, the count means nothing, so the scene gets one failure and
    // its sweep is left out.
    const Told clean = Tell(options, script, {}, false);
    if (!Clean(clean)) {
      Count(figure, false, name + " without a refusal");
      continue;
    }
    requests += clean.report.allocations;
    std::vector<SweepCase> cases = AllocationCases(clean.report.allocations);
    for (SweepCase& refused : EntryRefusalCases(clean.report)) cases.push_back(std::move(refused));
    for (const int64_t calls : clean.report.entryCalls) entryCalls += calls;
    for (const SweepCase& refused : cases) {
      // A lambda cannot capture a structured binding in C++17, so the script gets an ordinary
      // name.
      const SceneScript& played = script;
      CountIsolated(figure, options, name + " " + refused.what, [&] {
        const Told told = Tell(options, played, refused.host, false);
        // At least one refusal must really have happened. Otherwise the run did not test its case,
        // and a clean ending would prove nothing.
        return Clean(told) && told.report.refusals >= 1;
      });
    }
  }
  figure.detail = "runs (" + std::to_string(options.scenes.size()) + " scenes, " + std::to_string(requests) +
                  " requests and " + std::to_string(entryCalls) +
                  " calls of the host's allocating entries, each refused alone and from there on)";
  return figure;
}

// How many library entries the story reaches, the main one alone and the others besides, and which
// none reaches.
struct Reach {
  int64_t offered = 0, byStory = 0, byScenarios = 0;
  std::string uncalled;

  void Look(const SweepOptions& options, size_t index, const std::string& id, int64_t offset) {
    ++offered;
    // The main story is tried first, without the extra callbacks. Only when it misses the entry
    // are all scenes played with everything on, until one reaches it, so an entry is counted in
    // one group only.
    if (Calls(options, options.scenes.front().second, index, offset, false)) {
      ++byStory;
      return;
    }
    bool reached = false;
    for (const auto& [name, script] : options.scenes)
      reached = reached || Calls(options, script, index, offset, true);
    if (reached) {
      ++byScenarios;
    } else {
      // Each item brings its own leading blank or comma, so Detail can append the list directly
      // after "called by none:".
      uncalled += (uncalled.empty() ? " " : ", ") + id + "+" + std::to_string(offset);
    }
  }

  std::string Detail() const {
    return "runs (reach: the main story calls " + std::to_string(byStory) + " of the " +
           std::to_string(offered) +
           " library entries offered; the other scenes, the parameter callbacks and the callbacks "
           "after the end " +
           std::to_string(byScenarios) + " more; called by none:" + (uncalled.empty() ? " none" : uncalled) +
           ")";
  }
};

// One library's entries, each null and each cut off by a table just short of it, and the library
// missing, failing its query or without a table.
void CountLibraryHoles(Figure& figure, const SweepOptions& options, size_t index, Reach& reach) {
  // An unchanged host serves as the list of libraries and entries. Each check builds a fresh one
  // with a single alteration, so the alterations never add up.
  const HostOptions standard;
  const LibraryOptions& library = standard.libraries[index];
  const std::string id = std::to_string(library.id);
  for (const auto& [offset, function] : library.entries) {
    reach.Look(options, index, id, offset);
    const int64_t entry = offset;
    CountIsolated(figure, options, "library " + id + "+" + std::to_string(offset) + " null", [&] {
      HostOptions host;
      host.libraries[index].entries[entry] = nullptr;
      return CleanEverywhere(options, host);
    });
    CountIsolated(figure, options, "library " + id + " just short of +" + std::to_string(offset), [&] {
      HostOptions host;
      // The table's stated size is set 8 below the entry's offset, so the entry at 24 gets a size
      // of 16. The entry itself stays in the list; only the size tells the plug-in that it is out
      // of reach.
      host.libraries[index].size = static_cast<int32_t>(entry - 8);
      return CleanEverywhere(options, host);
    });
  }
  const std::pair<const char*, bool LibraryOptions::*> shapes[] = {
      {"missing", &LibraryOptions::present},
      {"failing its info query", &LibraryOptions::infoFails},
      {"without a table", &LibraryOptions::nullTable}};
  for (const auto& [what, field] : shapes) {
    bool LibraryOptions::*const shape = field;
    CountIsolated(figure, options, "library " + id + " " + what, [&] {
      HostOptions host;
      // "present" must become false to do harm, while the other two flags must become true; the
      // comparison yields the right value for each.
      host.libraries[index].*shape = shape != &LibraryOptions::present;
      return CleanEverywhere(options, host);
    });
  }
}

Figure MissingEntriesAnsweredNeutrally(const SweepOptions& options) {
  Figure figure;
  Reach reach;
  const size_t libraries = HostOptions().libraries.size();
  // One pass over the libraries fills both the figure and the reach, so the detail text may only
  // be made after the loop.
  for (size_t index = 0; index < libraries; ++index) CountLibraryHoles(figure, options, index, reach);
  for (const int32_t kind :
       {static_cast<int32_t>(PLUGIN_KIND_TOOL), static_cast<int32_t>(PLUGIN_KIND_NODE), 0}) {
    CountIsolated(figure, options, "registration of kind " + std::to_string(kind) + " refused", [&] {
      HostOptions host;
      host.refuseRegistrationKind = kind;
      return CleanEverywhere(options, host);
    });
  }
  figure.detail = reach.Detail();
  return figure;
}

Figure HostCallsOutOfOrderSurvived(const SweepOptions& options) {
  const int maxLength = options.maxOrderLength;
  Figure figure;
  int64_t orders = 0;
  // Starts with one empty order, which the first round extends by each action. With 6 actions and
  // a maximum length of 3, this makes 6 + 36 + 216 = 258 orders, so each further length costs
  // about six times as much.
  std::vector<std::vector<int32_t>> level{{}};
  for (int length = 1; length <= maxLength; ++length) {
    std::vector<std::vector<int32_t>> next;
    for (const auto& prefix : level) {
      for (const int32_t action : ACTIONS) {
        next.push_back(prefix);
        next.back().push_back(action);
        // The reference points into next, and the following push_back may move the elements. It
        // stays valid because the isolated run is over before the loop goes on.
        const std::vector<int32_t>& order = next.back();
        CountIsolated(figure, options, OrderName(order), [&] { return SurvivesOrder(options, order); });
        ++orders;
      }
    }
    level = std::move(next);
  }
  for (const auto& [name, script] : options.scenes) {
    const SceneScript& played = script;
    CountIsolated(figure, options, name + " callbacks after the end",
                  [&] { return Clean(Tell(options, played, {}, true, true)); });
  }
  figure.detail = "runs (" + std::to_string(orders) +
                  " orders of the actions 1, 1 with a null table, 2, 3, 4, 6 up to length " +
                  std::to_string(maxLength) + "; the tool's callbacks after the end in " +
                  std::to_string(options.scenes.size()) + " scenes)";
  return figure;
}

// The cycles run in one child, since one process is their point; each reports how it ended, so that a
// child that crashes or ends itself midway counts every cycle it did not finish against the figure.
Figure CleanLoadCycles(const SweepOptions& options) {
  Figure figure;
  const SceneScript& script = options.scenes.front().second;
  IsolatedOptions isolated;
  // One child runs all cycles, so it gets the time limit of a single run times their number.
  isolated.timeLimit = options.timeLimit * options.cycles;
  isolated.onReport = [&](const std::string& line) {
    // The child sends "held" or "failed", a tab and the reason. The tab alone tells them apart, so
    // the two formats must be changed together.
    const size_t tab = line.find('\t');
    Count(figure, tab == std::string::npos, tab == std::string::npos ? "" : line.substr(tab + 1));
  };
  const IsolatedRun run = RunIsolated(
      [&](int report) {
        // Taken inside the child before the first cycle, so the descriptors it inherited, the
        // report's own included, are not held against the plug-in.
        const size_t descriptors = OpenDescriptors();
        for (int cycle = 1; cycle <= options.cycles; ++cycle) {
          const Told told = Tell(options, script, {}, false);
          std::string problem = CycleProblem(options.pluginPath, told.report);
          if (problem.empty() && told.status != 0)
            problem = "the story answered " + std::to_string(told.status);
          if (const size_t now = OpenDescriptors(); problem.empty() && now > descriptors)
            problem = std::to_string(now - descriptors) + " descriptors left open";
          const std::string line =
              problem.empty() ? "held\n" : "failed\tcycle " + std::to_string(cycle) + ": " + problem + "\n";
          // Written directly, without a stdio buffer, so the cycles already reported are not lost
          // if a later one crashes the child.
          if (write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
        }
        return 0;
      },
      isolated);
  if (figure.runs < options.cycles) {
    const std::string how = run.startError.empty() ? OutcomeName(run.outcome) : run.startError;
    // Fixed before the loop, since Count raises figure.runs. If 40 of 100 cycles reported, the
    // other 60 are all counted as failures named "cycles from 41 on".
    const int64_t first = figure.runs + 1;
    while (figure.runs < options.cycles)
      Count(figure, false, "cycles from " + std::to_string(first) + " on (" + how + ")");
  }
  figure.detail =
      "load, story, unload cycles in one process with 0 blocks and 0 descriptors left and the module "
      "unmapped after each";
  return figure;
}

Figure TwoCopiesSideBySide(const SweepOptions& options) {
  Figure figure;
  namespace fs = std::filesystem;
  std::error_code error;
  // The process number in the name keeps simultaneous runs apart, and a folder left by an earlier
  // process of the same number is cleared first.
  const fs::path folder = fs::temp_directory_path() / ("mhost_copies_" + std::to_string(getpid()));
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  const fs::path original = fs::canonical(options.pluginPath, error);
  const fs::path copies[] = {folder / "tarrow_first.so", folder / "tarrow_second.so"};
  // Two separate files are needed: loading the same file twice would give the same module with the
  // same static data, and nothing would be tested side by side.
  for (const fs::path& copy : copies) fs::copy_file(original, copy, error);
  // Both find the resources beside them, as the original does.
  fs::create_directory_symlink(original.parent_path() / "res", folder / "res", error);
  // Both roles are tried: first copy 0 is held while copy 1 tells its story, then the other way
  // round.
  for (int held = 0; held < 2; ++held) {
    const int told = 1 - held;
    CountIsolated(figure, options,
                  copies[told].filename().string() + " beside a started " + copies[held].filename().string(),
                  [&] {
                    HostOptions host;
                    host.pluginFileName = copies[held].string();
                    Session first(host);
                    if (!first.Load(copies[held].string())) return false;
                    bool ok = first.SystemInit() == 1 && first.LoadResource() == 1 && first.Start() == 1;
                    const size_t consoleLines = first.App().Console().size();
                    // Puts the held session aside, so that Tell can set up its own in the same
                    // process; the exchange below puts it back before its entry is called again.
                    Session::Exchange(nullptr);
                    SweepOptions other = options;
                    other.pluginPath = copies[told].string();
                    ok = Clean(Tell(other, options.scenes.front().second, {}, false)) && ok;
                    Session::Exchange(&first);
                    // The held copy kept its own state and host: its resource still loaded, nothing of the
                    // other's lines.
                    ok = first.LoadResource() == 1 && first.App().Console().size() == consoleLines &&
                         first.End() == 1 && ok;
                    // Unloaded only after the other copy has finished, and before faults and leaks
                    // are read, so that the blocks it leaves are seen.
                    first.Unload();
                    return ok && first.Faults().empty() && first.Leaks().empty();
                  });
  }
  fs::remove_all(folder, error);
  figure.detail =
      "runs (each copy tells its story while the other is loaded and started, which ends cleanly after)";
  return figure;
}

}  // namespace

const std::vector<FigureKind>& ReliabilityFigures() {
  // Built once, on the first call, and kept until the program ends, so callers may hold references
  // to its elements.
  static const std::vector<FigureKind> figures = {
      {"allocation", "allocation failures survived",
       "stories over every scene with each allocation request refused, alone and from there on",
       &AllocationFailuresSurvived},
      {"entries", "missing host entries answered neutrally",
       "stories with each library entry null, each library short, missing or tableless, each registration "
       "kind refused",
       &MissingEntriesAnsweredNeutrally},
      {"order", "host calls out of order survived",
       "the entry's actions in every order up to a length, and the tool's callbacks after the end",
       &HostCallsOutOfOrderSurvived},
      {"cycles", "load cycles", "load, story and unload cycles in one process that leave nothing behind",
       &CleanLoadCycles},
      {"copies", "two copies side by side",
       "stories of one copy of the module while another copy is loaded and started", &TwoCopiesSideBySide},
  };
  return figures;
}

Figure TakeFigure(const FigureKind& kind, const SweepOptions& options) {
  Figure figure = kind.take(options);
  // The measuring functions leave the name empty, so a Figure taken without this function would
  // print a line starting with a bare colon.
  figure.name = kind.name;
  return figure;
}

}  // namespace mhost

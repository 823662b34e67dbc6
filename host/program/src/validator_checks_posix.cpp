// The validator's checks, one table. Each check loads the plug-in afresh into its own sessions of the
// stand-in host and judges only what a host can see: answers, records, faults, blocks left, crashes.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "mhost/app/constants.h"
#include "mhost/app/module_file.h"
#include "mhost/app/platform.h"
#include "mhost/app/registrations.h"
#include "mhost/app/session.h"
#include "mhost/core/wire.h"
#include "mhost/program/probes.h"
#include "mhost/program/scene_script.h"
#include "mhost/program/story.h"
#include "mhost/program/sweeps.h"
#include "mhost/program/validator.h"

namespace mhost {

namespace {

constexpr int64_t ZARNU_VERSION = 21014;
constexpr int32_t MINIMUM_HOST_VERSION = 21000;
// Record flags only the host sets; a constructor may carry them only for a class proxy.
constexpr uint32_t HOST_ONLY_FLAGS = 0x98005E, CLASS_PROXY = 0x8000;
constexpr size_t LIST_LIMIT = 100000;
// How many cases a sweep runs in its quick form.
constexpr size_t QUICK_SAMPLE = 10;
// C heap a load cycle may take and keep without a warning: the host's own bookkeeping varies a little.
constexpr size_t HEAP_SLACK = 1024;

CheckOutcome Pass(std::string detail = {}) {
  return {CheckStatus::PASSED, std::move(detail)};
}
CheckOutcome Fail(std::string detail) {
  return {CheckStatus::FAILED, std::move(detail)};
}

std::string Hex(uint64_t value) {
  // The longest text is 0x, 16 digits and the closing zero, 19 bytes in all.
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// What is wrong with a session once it has unloaded: the first fault, else the first block left.
std::string Residue(Session& session) {
  // Unloading comes first, so that faults raised while unloading are included and blocks released
  // by it are not taken for leaks. The session is spent afterwards.
  session.Unload();
  const auto faults = session.Faults();
  if (!faults.empty()) return "host fault: " + faults.front();
  if (!session.Leaks().empty()) return "left at unload: " + session.Leaks().front();
  return {};
}

// --- the module file -------------------------------------------------------------------------------

CheckOutcome LoadAndExports(const CheckContext& context) {
  context.progress("loading with immediate binding");
  void* module = dlopen(context.pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    return Fail(std::string("does not load with immediate binding: ") + (reason != nullptr ? reason : "?"));
  }
  const bool entry = dlsym(module, "mrv_main") != nullptr, record = dlsym(module, "g_zarnu") != nullptr;
  dlclose(module);
  if (!entry || !record) return Fail(std::string("does not export ") + (entry ? "g_zarnu" : "mrv_main"));
  std::vector<std::string> names;
  std::string error;
  if (!ReadOwnExports(context.pluginPath, &names, &error)) return Fail(context.pluginPath + " " + error);
  std::string others;
  for (const auto& name : names) {
    if (name != "mrv_main" && name != "g_zarnu") others += (others.empty() ? "" : ", ") + name;
  }
  if (!others.empty()) return Fail("exports more than mrv_main and g_zarnu: " + others);
  return Pass();
}

// --- the module record -----------------------------------------------------------------------------

// Walks a list chained through the records' next words; false when it loops or runs away.
bool WalkList(void* first, size_t next, std::vector<void*>* records) {
  std::set<void*> seen;
  for (void* record = first; record != nullptr; record = wire::ReadPointer(record, next)) {
    // insert reports false for a record already visited, which means a loop. The limit stops a
    // chain that never repeats: record 100001 ends the walk. Records found until then stay in the
    // output.
    if (!seen.insert(record).second || seen.size() > LIST_LIMIT) return false;
    // Appends without clearing, so one vector can gather several lists. A null first pointer adds
    // nothing and counts as a good list.
    records->push_back(record);
  }
  return true;
}

// Returns an empty string for a sound record, otherwise the first thing wrong with it; what is the
// word for the record in the message.
std::string CheckRecord(void* record, const char* what) {
  const std::string id = wire::ReadText(record, wire::entity::ID_TEXT);
  const auto value = wire::Read<uint64_t>(record, wire::entity::ID_VALUE);
  // Without a text there is nothing to hash, so the id word is then left unjudged.
  const bool hasText = wire::ReadPointer(record, wire::entity::ID_TEXT) != nullptr;
  if (hasText && value != wire::IdValue(id))
    return std::string(what) + " \"" + id + "\" has the id word " + Hex(value) + ", its hash is " +
           Hex(wire::IdValue(id));
  const auto flags = wire::Read<uint32_t>(record, wire::entity::FLAGS);
  // Flags 0x2 fail, since that bit is in the host-only mask; 0x8002 passes, because the class
  // proxy bit lifts the rule.
  if ((flags & HOST_ONLY_FLAGS) != 0 && (flags & CLASS_PROXY) == 0)
    return std::string(what) + " \"" + id + "\" carries flags only the host sets (" +
           Hex(flags & HOST_ONLY_FLAGS) + ")";
  return {};
}

CheckOutcome ModuleRecord(const CheckContext& context) {
  LoadedModule module;
  std::string reason;
  if (!module.Open(context.pluginPath, &reason)) return {CheckStatus::SKIPPED, "the module does not load"};
  void* zarnu = module.Symbol("g_zarnu");
  std::string problem;
  size_t modules = 0, records = 0;
  const auto walk = [&]() -> std::string {
    if (zarnu == nullptr) return "no g_zarnu";
    // Everything below reads only what this walk found inside the module's own segments.
    if (std::string outside = RecordBounds(module.Segments()).Walk(zarnu); !outside.empty()) return outside;
    const auto version = wire::Read<int64_t>(zarnu, wire::root::VERSION);
    if (version != ZARNU_VERSION)
      return "module record version " + std::to_string(version) + ", not " + std::to_string(ZARNU_VERSION);
    std::vector<void*> list;
    if (!WalkList(wire::ReadPointer(zarnu, wire::root::MODULES), wire::module::NEXT_MODULE, &list))
      return "the module list loops";
    for (void* record : list) {
      ++modules;
      if (wire::Read<int32_t>(record, wire::entity::KIND) != wire::kind::MODULE)
        return "the module list holds a record of kind " + std::to_string(wire::Read<int32_t>(record, 0));
      if (wire::ReadPointer(record, wire::module::ROOT) != zarnu)
        return "module \"" + wire::ReadText(record, wire::entity::ID_TEXT) +
               "\" does not point back to g_zarnu";
      if (std::string fault = CheckRecord(record, "module"); !fault.empty()) return fault;
      std::vector<void*> units, entities;
      if (!WalkList(wire::ReadPointer(record, wire::module::UNITS), wire::entity::NEXT, &units) ||
          !WalkList(wire::ReadPointer(record, wire::module::ENTITIES), wire::entity::NEXT, &entities))
        return "a list of module \"" + wire::ReadText(record, wire::entity::ID_TEXT) + "\" loops";
      for (void* unit : units) {
        if (wire::Read<int32_t>(unit, wire::entity::KIND) != wire::kind::TRANSLATION_UNIT)
          return "the unit list of a module holds a record that is no unit";
        if (std::string fault = CheckRecord(unit, "unit"); !fault.empty()) return fault;
        if (!WalkList(wire::ReadPointer(unit, wire::unit::FIRST_CHILD), wire::entity::NEXT, &entities))
          return "the records of unit \"" + wire::ReadText(unit, wire::entity::ID_TEXT) + "\" loop";
      }
      for (void* entity : entities) {
        ++records;
        const auto kind = wire::Read<int32_t>(entity, wire::entity::KIND);
        if (kind < wire::kind::INTERFACE || kind > wire::kind::REGISTRY)
          return "a record of the unknown kind " + std::to_string(kind);
        if (std::string fault = CheckRecord(entity, "record"); !fault.empty()) return fault;
      }
    }
    return modules == 0 ? "the module record lists no module" : "";
  };
  problem = walk();
  module.Close();
  if (!problem.empty()) return Fail(problem);
  return Pass(std::to_string(modules) + " modules and " + std::to_string(records) +
              " records walk cleanly: version, lists, identifier words, flags");
}

CheckOutcome Binding(const CheckContext& context) {
  Session session;
  // A failed load is a failure here, while the checks that follow skip on it. No action is sent to
  // the entry: load and unload alone are judged.
  if (!session.Load(context.pluginPath)) return Fail(session.Error());
  if (std::string residue = Residue(session); !residue.empty()) return Fail(residue);
  return Pass("the core runtime binds it; every installer writes only its own slots");
}

// --- the entry -------------------------------------------------------------------------------------

struct ExpectedAnswer {
  const char* what;
  int32_t action;
  // Passed to the entry as the word after the action; for action 6 it is the message number.
  intptr_t first;
  // Any of these answers is accepted, for calls where the plug-in has a choice.
  std::set<int32_t> allowed;
};

std::string Ask(Session& session, const ExpectedAnswer& answer) {
  const int32_t got = session.Main(answer.action, answer.first);
  if (answer.allowed.count(got) != 0) return {};
  std::string expected;
  for (const int32_t a : answer.allowed) expected += (expected.empty() ? "" : " or ") + std::to_string(a);
  return std::string(answer.what) + " answered " + std::to_string(got) + ", not " + expected;
}

CheckOutcome ActionCodes(const CheckContext& context) {
  Session session;
  if (!session.Load(context.pluginPath)) return {CheckStatus::SKIPPED, session.Error()};
  context.progress("action 1");
  if (const int32_t init = session.SystemInit(); init != 1)
    return Fail("action 1 with this host answered " + std::to_string(init) + ", not 1");
  const ExpectedAnswer answers[] = {
      {"action 4 (query)", ENTRY_QUERY, 0, {ENTRY_QUERY_ANSWER}},
      {"action 6, message 1", ENTRY_MESSAGE, MESSAGE_LOAD_RESOURCE, {1, ENTRY_UNHANDLED}},
      {"action 6, message 1 with high bits set",
       ENTRY_MESSAGE,
       static_cast<intptr_t>(0x100000001),
       {1, ENTRY_UNHANDLED}},
      {"action 6, message 2", ENTRY_MESSAGE, 2, {ENTRY_UNHANDLED}},
      {"action 2 (start)", ENTRY_START, 0, {0, 1}},
      {"action 0", 0, 0, {ENTRY_UNHANDLED}},
      {"action 5", 5, 0, {ENTRY_UNHANDLED}},
      {"action 7", 7, 0, {ENTRY_UNHANDLED}},
      {"action -1", -1, 0, {ENTRY_UNHANDLED}},
      {"action 3 (end)", 3, 0, {1}},
  };
  for (const ExpectedAnswer& answer : answers) {
    context.progress(answer.what);
    if (std::string wrong = Ask(session, answer); !wrong.empty()) return Fail(wrong);
  }
  if (std::string residue = Residue(session); !residue.empty()) return Fail(residue);
  return Pass("actions 1, 2, 3, 4 and 6 answer as the entry promises, every other action -1");
}

CheckOutcome VersionGate(const CheckContext& context) {
  struct Case {
    const char* what;
    int32_t version;
    bool fileName;
    int32_t answer;
  };
  const Case cases[] = {{"a host table of version 20999", MINIMUM_HOST_VERSION - 1, true, -3},
                        {"no file name of the plug-in", MINIMUM_HOST_VERSION, false, -3},
                        {"a host table of version 21000", MINIMUM_HOST_VERSION, true, 1}};
  for (const Case& c : cases) {
    context.progress(std::string("action 1 with ") + c.what);
    HostOptions options;
    options.version = c.version;
    Session session(options);
    if (!session.Load(context.pluginPath)) return {CheckStatus::SKIPPED, session.Error()};
    const int32_t got = session.Main(ENTRY_SYSTEM_INIT, reinterpret_cast<intptr_t>(session.App().Table()), 0,
                                     c.fileName ? session.App().PluginFile() : nullptr);
    if (got != c.answer)
      return Fail(std::string("action 1 with ") + c.what + " answered " + std::to_string(got) + ", not " +
                  std::to_string(c.answer));
    if (const int32_t end = session.End(); end != 1)
      return Fail(std::string("action 3 after action 1 with ") + c.what + " answered " + std::to_string(end));
    if (std::string residue = Residue(session); !residue.empty())
      return Fail(std::string("after action 1 with ") + c.what + ": " + residue);
  }
  return Pass("a host below version 21000 or without the plug-in's file name is answered -3");
}

CheckOutcome InitCounting(const CheckContext& context) {
  Session session;
  if (!session.Load(context.pluginPath)) return {CheckStatus::SKIPPED, session.Error()};
  for (int i = 0; i < 2; ++i) {
    if (const int32_t init = session.SystemInit(); init != 1)
      return Fail("system initialisation " + std::to_string(i + 1) + " answered " + std::to_string(init));
  }
  session.LoadResource();
  const int64_t initialised = session.Memory().LiveBlocks();
  if (const int32_t end = session.End(); end != 1)
    return Fail("the first of two ends answered " + std::to_string(end));
  if (session.Memory().LiveBlocks() != initialised)
    return Fail("the first of two ends released what the second initialisation still needs");
  if (const int32_t end = session.End(); end != 1)
    return Fail("the second end answered " + std::to_string(end));
  if (std::string residue = Residue(session); !residue.empty()) return Fail(residue);
  return Pass("two initialisations need two ends; only the last one releases");
}

CheckOutcome UnusualOrder(const CheckContext& context) {
  // After action 1, any order of the host's calls: starts without a message, messages again, ends and
  // new beginnings, queries in between.
  const ExpectedAnswer choices[] = {
      {"action 2", ENTRY_START, 0, {0, 1}},
      {"action 6, message 1", ENTRY_MESSAGE, MESSAGE_LOAD_RESOURCE, {1, ENTRY_UNHANDLED}},
      {"action 6, message 9", ENTRY_MESSAGE, 9, {ENTRY_UNHANDLED}},
      {"action 4", ENTRY_QUERY, 0, {ENTRY_QUERY_ANSWER}},
      {"action 1", ENTRY_SYSTEM_INIT, 0, {1}},
      {"action 3", ENTRY_END, 0, {1}}};
  std::mt19937_64 random(context.seed);
  const int sequences = context.quick ? 3 : 12;
  for (int n = 0; n < sequences; ++n) {
    Session session;
    if (!session.Load(context.pluginPath)) return {CheckStatus::SKIPPED, session.Error()};
    std::string done = "action 1";
    session.SystemInit();
    int outstanding = 1;
    for (int step = 0; step < 10; ++step) {
      const ExpectedAnswer& answer = choices[random() % std::size(choices)];
      done += ", " + std::string(answer.what);
      context.progress(done);
      std::string wrong;
      if (answer.action == ENTRY_SYSTEM_INIT) {
        if (const int32_t got = session.SystemInit(); got != 1)
          wrong = "action 1 answered " + std::to_string(got);
      } else if (answer.action == ENTRY_END && outstanding == 0) {
        continue;
      } else {
        wrong = Ask(session, answer);
      }
      if (!wrong.empty()) return Fail("after " + done + ": " + wrong);
      outstanding += answer.action == ENTRY_SYSTEM_INIT ? 1 : answer.action == ENTRY_END ? -1 : 0;
      // A plug-in that has ended starts again with action 1, as a host does.
      if (outstanding == 0) {
        session.SystemInit();
        outstanding = 1;
        done += ", action 1";
      }
    }
    for (; outstanding > 0; --outstanding) session.End();
    if (std::string residue = Residue(session); !residue.empty())
      return Fail("after " + done + ": " + residue);
  }
  return Pass(std::to_string(sequences) +
              " sequences of calls in unusual orders answer by contract and leave nothing");
}

// --- registration records --------------------------------------------------------------------------

struct ZeroArea {
  // Byte offsets, with to excluded: {4, 8} covers bytes 4 to 7.
  size_t from, to;
};

struct RecordKind {
  uint32_t kind;
  const char* name;
  // Bytes outside these areas are not judged by the zero test.
  std::vector<ZeroArea> zero;
};

// The tool row leaves bytes 64 to 71 out of its zero areas, because the data object's pointer
// stands there; RegistrationRecords requires it to be set.
const RecordKind RECORD_KINDS[] = {
    {PLUGIN_KIND_TOOL, "tool", {{4, 8}, {16, 64}, {72, 128}, {312, 384}}},
    {PLUGIN_KIND_NODE, "node", {{4, 8}, {16, 64}, {68, 80}, {232, 320}}},
};

// Loads, initialises and starts the plug-in; the session is left running.
bool Start(Session& session, const CheckContext& context) {
  if (!session.Load(context.pluginPath)) return false;
  session.SystemInit();
  session.LoadResource();
  session.Start();
  return true;
}

CheckOutcome RegistrationRecords(const CheckContext& context) {
  Session session;
  if (!Start(session, context)) return {CheckStatus::SKIPPED, session.Error()};
  std::string problem, unknown;
  size_t checked = 0;
  for (const Registration& registration : session.App().Registered().Plugins()) {
    const RecordKind* kind = nullptr;
    for (const RecordKind& known : RECORD_KINDS) {
      if (known.kind == registration.kind) kind = &known;
    }
    if (kind == nullptr) {
      unknown += (unknown.empty() ? "" : ", ") + std::to_string(registration.kind);
      continue;
    }
    ++checked;
    const std::string what = std::string(kind->name) + " record " + std::to_string(registration.id);
    for (const ZeroArea& area : kind->zero) {
      for (size_t at = area.from; at < area.to && problem.empty(); ++at) {
        if (registration.record[at] != 0)
          problem = what + ": bytes " + std::to_string(area.from) + "-" + std::to_string(area.to - 1) +
                    " must be zero, byte " + std::to_string(at) + " is " +
                    std::to_string(registration.record[at]);
      }
    }
    if (problem.empty() && kind->kind == PLUGIN_KIND_TOOL &&
        wire::ReadPointer(registration.record.data(), 64) == nullptr)
      problem = what + " has no data object";
  }
  session.End();
  if (!problem.empty()) return Fail(problem);
  if (std::string residue = Residue(session); !residue.empty()) return Fail(residue);
  if (checked == 0 && unknown.empty()) return {CheckStatus::SKIPPED, "the plug-in registered nothing"};
  if (!unknown.empty())
    return {CheckStatus::WARNING, "records of kinds this host does not know were not checked: " + unknown};
  return Pass(std::to_string(checked) + " registration records have their sizes and zero areas");
}

// --- the story: every tool, sweeps, cycles ---------------------------------------------------------

const SceneScript& DefaultScene() {
  // Parsed at first use and then shared, so each story in this process plays the same scene and
  // the runs can be compared.
  static const SceneScript script = [] {
    std::string error;
    return ParseSceneScript(DefaultSceneJson(), "default scene", &error).value_or(SceneScript{});
  }();
  return script;
}

CheckOutcome NotLoaded(const StoryReport& report) {
  return {CheckStatus::SKIPPED, report.errors.empty() ? "the plug-in does not load" : report.errors.front()};
}

StoryReport PlayDefaultScene(const CheckContext& context, HostOptions host, ToolChoice tool = {}) {
  return PlayQuietly(context.pluginPath, DefaultScene(), std::move(host), std::move(tool));
}

CheckOutcome Starting(const CheckContext& context) {
  context.progress("the story's start");
  const StoryReport report = PlayDefaultScene(context, {});
  if (!report.loaded) return NotLoaded(report);
  if (!report.startFailure.empty()) return Fail("the plug-in did not start: " + report.startFailure);
  // On the standard host every refusal is the plug-in's mistake, even one its start did not notice.
  if (!report.refused.empty())
    return Fail(
        std::string(report.registrations == 0 ? "start answered 1 and nothing was registered: " : "") +
        "refused: " + report.refused.front());
  if (report.registrations == 0)
    return {CheckStatus::WARNING, "start answered 1, and the plug-in registered nothing a host could offer"};
  return Pass("action 1, message 1 and action 2 answer 1; " + std::to_string(report.registrations) +
              " registrations, none refused");
}

CheckOutcome ToolCallbacks(const CheckContext& context) {
  context.progress("the story with the first tool");
  const StoryReport first = PlayDefaultScene(context, {});
  if (!first.loaded) return NotLoaded(first);
  if (first.tools.empty()) return {CheckStatus::SKIPPED, "the plug-in registered no tool"};
  std::string warning;
  for (const uint32_t id : first.tools) {
    const std::string what = "tool " + std::to_string(id);
    context.progress("the story with " + what);
    const StoryReport report =
        id == first.tools.front() ? first : PlayDefaultScene(context, {}, {id, std::nullopt});
    if (std::string residue = FirstProblem(report); !residue.empty()) return Fail(what + ": " + residue);
    if (warning.empty() && !report.errors.empty()) warning = what + ": " + report.errors.front();
  }
  if (!warning.empty()) return {CheckStatus::WARNING, warning};
  return Pass("tools registered: " + std::to_string(first.tools.size()) +
              "; each survives start, settings, hover, drags, Escape, cursor removal, end and destroy");
}

// The cases a sweep runs: all, or in its quick form a sample chosen by the seed.
template <typename T>
std::vector<T> Sample(std::vector<T> cases, const CheckContext& context) {
  // With 10 cases or fewer the quick form runs them all, in their own order.
  if (!context.quick || cases.size() <= QUICK_SAMPLE) return cases;
  // A new generator for each call, so the choice depends on the seed and the list alone and not on
  // which checks ran before.
  std::mt19937_64 random(context.seed);
  std::shuffle(cases.begin(), cases.end(), random);
  // resize needs T to have a default constructor even though it only shrinks here.
  cases.resize(QUICK_SAMPLE);
  return cases;
}

CheckOutcome AllocationSweep(const CheckContext& context) {
  context.progress("the story without refusals");
  const StoryReport clean = PlayDefaultScene(context, {});
  if (!clean.loaded) return NotLoaded(clean);
  if (std::string residue = FirstProblem(clean); !residue.empty())
    return Fail("even without refusals: " + residue);
  // The core allocator's requests, then the calls of the host's own allocating entries.
  std::vector<SweepCase> all = AllocationCases(clean.allocations);
  std::vector<SweepCase> entries = EntryRefusalCases(clean);
  int64_t entryCalls = 0;
  for (const int64_t calls : clean.entryCalls) entryCalls += calls;
  all.insert(all.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  size_t runs = 0;
  for (const SweepCase& refused : Sample(std::move(all), context)) {
    context.progress(refused.what);
    ++runs;
    if (std::string residue = FirstProblem(PlayDefaultScene(context, refused.host)); !residue.empty())
      return Fail(refused.what + ": " + residue);
  }
  return Pass(std::to_string(runs) + " runs with refused allocations (of " +
              std::to_string(clean.allocations) + " requests and " + std::to_string(entryCalls) +
              " calls of the host's allocating entries, each refused alone and from there on) end without a "
              "fault or a block left");
}

CheckOutcome MissingEntrySweep(const CheckContext& context) {
  context.progress("the story on the standard host");
  if (const StoryReport standardRun = PlayDefaultScene(context, {}); !standardRun.loaded)
    return NotLoaded(standardRun);
  const std::vector<SweepCase> shapes = MissingEntryCases();
  for (const SweepCase& shape : shapes) {
    context.progress(shape.what);
    if (std::string residue = FirstProblem(PlayDefaultScene(context, shape.host)); !residue.empty())
      return Fail(shape.what + ": " + residue);
  }
  return Pass(std::to_string(shapes.size()) +
              " runs on hosts with a library entry or a library missing end cleanly");
}

CheckOutcome LoadCycles(const CheckContext& context) {
  const int cycles = context.quick ? 4 : 8;
  size_t files = 0, heap = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    context.progress("load cycle " + std::to_string(cycle));
    const StoryReport report = PlayDefaultScene(context, {});
    if (!report.loaded) return NotLoaded(report);
    if (std::string problem = CycleProblem(context.pluginPath, report); !problem.empty())
      return Fail(problem + " (cycle " + std::to_string(cycle) + ")");
    // The first cycles may leave what the process keeps once (the loader's and the C library's caches).
    if (cycle == 2) {
      files = OpenDescriptors();
      heap = HeapInUse();
    }
  }
  const int measured = cycles - 2;
  if (const size_t now = OpenDescriptors(); now > files)
    return Fail(std::to_string(now - files) + " files left open over " + std::to_string(measured) +
                " cycles");
  // The plug-in may use the C heap for its own buffers; what it keeps across unloads grows each cycle.
  if (const size_t now = HeapInUse(); now > heap + HEAP_SLACK * static_cast<size_t>(measured))
    return {CheckStatus::WARNING, "the C heap grew by " + std::to_string(now - heap) + " bytes over " +
                                      std::to_string(measured) + " cycles"};
  return Pass(std::to_string(cycles) +
              " cycles of load, story and unload leave no block, file or mapping behind");
}

}  // namespace

const std::vector<Check>& ValidatorChecks() {
  static const std::vector<Check> checks = {
      {"load.exports",
       "it loads with immediate binding and exports mrv_main, g_zarnu and no other symbol of its own",
       &LoadAndExports},
      {"record.walk",
       "its module record walks cleanly: version 21014, lists that end, identifier words equal to their "
       "hashes, only flags a constructor may set",
       &ModuleRecord},
      {"record.binding",
       "the core runtime binds it without a fault; each installer writes only its own slots", &Binding},
      {"entry.start",
       "it starts on the standard host: action 1, message 1 and action 2 answer 1, nothing it asks is "
       "refused, and it registers something",
       &Starting},
      {"entry.actions",
       "every action code answers as the entry promises (4: 5, unknown actions and messages: -1)",
       &ActionCodes},
      {"entry.version-gate",
       "a host table below version 21000, or no file name of the plug-in, is answered -3", &VersionGate},
      {"entry.init-count", "two initialisations need two ends, and only the last end releases",
       &InitCounting},
      {"entry.unusual-order",
       "random sequences of starts, messages, queries, ends and new beginnings answer by contract and leave "
       "nothing",
       &UnusualOrder},
      {"register.records", "registration records of known kinds (tool, node) have their sizes and zero areas",
       &RegistrationRecords},
      {"tool.callbacks",
       "every registered tool survives start, settings, hover, drags, Escape, cursor removal, end and "
       "destroy",
       &ToolCallbacks},
      {"sweep.allocation",
       "the whole story with each allocation refused, once and from then on, ends without a fault or a block "
       "left",
       &AllocationSweep},
      {"sweep.missing-entry",
       "the whole story with each host library entry punched out, and each library missing, without a table "
       "or failing, ends cleanly",
       &MissingEntrySweep},
      {"load.cycles",
       "loading, playing and unloading again and again leaves the module unloaded and no block, file or "
       "mapping behind",
       &LoadCycles},
  };
  return checks;
}

}  // namespace mhost

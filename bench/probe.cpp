// Regions whose instructions callgrind counts (make bench runs this program under it): each region is
// collected alone and dumped under its label, and the host allocator's requests within it are printed as
// "label host-allocations N". Modes: drag (the plug-in's step and the hand-written one over a host whose
// entries cost a constant), standin (a step through the stand-in host), diagnostic (lines of 2,047 and 4,096
// bytes), startup PATH (load, bind, actions 1, 6/1 and 2 of a module), shapes (host operations and calls
// through a plain pointer, CALLS each, over the constant host), containers (HashMap and the standard map:
// CALLS shuffled look-ups, insertion and clear of MAP_KEYS keys; Id::Hash and the standard hash of
// HASH_TEXTS texts of each length).
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "containers.h"
#include "drag_hosts.h"
#include "mhost/core/trace.h"
#include "mrv_snapping.h"
#include "zarnu/diagnostics.h"
#include "zarnu/utilities/apibaseid.h"

// The host operations' shapes (tests/module/forward_probe.cpp), compiled as plug-in code.
extern "C" {
void* ProbeForward(uint32_t id, int32_t kind);
void* ProbeDirectForward(uint32_t id, int32_t kind);
bool ProbeCached(mrv::SnapEngine* engine, const mrv::Vector* point, mrv::SnapHit* hit, int32_t flags);
bool ProbeDirectCached(mrv::SnapEngine* engine, const mrv::Vector* point, mrv::SnapHit* hit, int32_t flags);
extern void* (*g_probeDirectForward)(uint32_t, int32_t);
extern bool (*g_probeDirectCached)(mrv::SnapEngine*, const mrv::Vector*, mrv::SnapHit*, int32_t);
}

namespace {

constexpr int64_t STEPS = 4;
constexpr int CALLS = 1000;
constexpr int64_t MAP_KEYS[] = {1000, 100000};
constexpr int HASH_TEXTS = 64;
constexpr size_t HASH_LENGTHS[] = {8, 16, 64, 256, 1024};
constexpr int32_t SIZES[] = {1, 16, 1024, 65536};

template <typename F>
void Region(mhost::Session& session, const std::string& label, F&& work) {
  const int64_t before = session.Memory().Attempts();
  CALLGRIND_TOGGLE_COLLECT;
  work();
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT(label.c_str());
  std::printf("%s host-allocations %lld\n", label.c_str(),
              static_cast<long long>(session.Memory().Attempts() - before));
}

int Drag() {
  benchhost::StandIn memory;
  for (int32_t n : SIZES) {
    benchhost::ConstantHost host(n);
    benchhost::Tool tool;
    const auto pluginDrag = [&](int64_t steps) {
      host.SetSteps(steps);
      tool->HandleMouseInput(host.Document(), nullptr, host.View(), host.Window(), host.Event());
    };
    const mrv::Vector start{0, 0, 500};
    const auto handDrag = [&](int64_t steps) {
      host.SetSteps(steps);
      benchhost::HandWrittenDrag(host, start);
    };
    // The first drag makes the engine and fills the library's cache slot.
    pluginDrag(1);
    handDrag(1);
    for (int64_t steps : {int64_t{0}, STEPS}) {
      const std::string suffix = "/" + std::to_string(n) + "/" + std::to_string(steps);
      Region(memory.Session(), "plugin" + suffix, [&] { pluginDrag(steps); });
      Region(memory.Session(), "hand" + suffix, [&] { handDrag(steps); });
    }
  }
  return 0;
}

// The stand-in host's own step: every instruction of a drag through its entries, host and plug-in.
int StandInDrag() {
  for (int32_t n : {1024, 65536}) {
    benchhost::StandIn standIn(n);
    benchhost::Tool tool;
    standIn.Drag(tool, 1);
    for (int64_t steps : {int64_t{0}, STEPS}) {
      Region(standIn.Session(), "standin/" + std::to_string(n) + "/" + std::to_string(steps),
             [&] { standIn.Drag(tool, steps); });
    }
  }
  return 0;
}

// The same step through sessions that never traced, traced and then stopped (the story's tables after
// its start when it writes no trace), and tracing into memory: regions "trace/<kind>/<n>/<steps>".
int TraceDrag() {
  constexpr int32_t n = 1024;
  for (const char* kind : {"plain", "off", "on"}) {
    mhost::Trace trace;
    mhost::HostOptions options;
    if (std::strcmp(kind, "plain") != 0) options.trace = &trace;
    benchhost::StandIn standIn(n, options);
    if (std::strcmp(kind, "off") == 0) standIn.Session().StopTracing();
    benchhost::Tool tool;
    standIn.Drag(tool, 1);
    for (int64_t steps : {int64_t{0}, STEPS}) {
      Region(standIn.Session(),
             std::string("trace/") + kind + "/" + std::to_string(n) + "/" + std::to_string(steps),
             [&] { standIn.Drag(tool, steps); });
    }
  }
  return 0;
}

int Diagnostic() {
  benchhost::StandIn memory;
  // A line of L bytes: L - 1 characters and the line break, then the terminating zero.
  for (size_t length : {size_t{2047}, size_t{4096}}) {
    const std::string text(length - 1, 'd');
    Region(memory.Session(), "diagnostic/" + std::to_string(length),
           [&] { zarnu::DiagnosticOutput(zarnu::OUTPUT::DIAGNOSTIC, text.c_str(), 1, "probe"); });
  }
  return 0;
}

// A module the host cannot bind (the empty baseline) ends the region after its load and prints
// "startup loaded 0".
int Startup(const char* path) {
  mhost::Session session;
  bool loaded = false;
  Region(session, "startup", [&] {
    loaded = session.Load(path);
    if (!loaded) return;
    session.SystemInit();
    session.LoadResource();
    session.Start();
  });
  std::printf("startup loaded %d\n", loaded ? 1 : 0);
  if (loaded) {
    session.End();
    session.Unload();
  }
  return 0;
}

// Each shape and its plain call, CALLS times over the constant host, the library's slot filled first.
int Shapes() {
  benchhost::StandIn memory;
  benchhost::ConstantHost host(1);
  g_probeDirectForward = mrv::HostOp<mrv::GENERAL_OPS, 56, void*(uint32_t, int32_t)>::Entry();
  g_probeDirectCached = mrv::SnapPointOp::Entry();
  const mrv::Vector point{1, 2, 3};
  mrv::SnapHit hit{};
  const auto calls = [&](const char* name, auto&& call) {
    Region(memory.Session(), std::string("shape/") + name, [&] {
      for (int i = 0; i < CALLS; ++i) {
        auto answer = call();
        asm volatile("" : : "r"(answer));
      }
    });
  };
  calls("ProbeForward", [] { return ProbeForward(440000112u, 17); });
  calls("ProbeDirectForward", [] { return ProbeDirectForward(440000112u, 17); });
  calls("ProbeCached", [&] { return ProbeCached(host.Engine(), &point, &hit, 1); });
  calls("ProbeDirectCached", [&] { return ProbeDirectCached(host.Engine(), &point, &hit, 1); });
  return 0;
}

// The work of the container benchmarks, each side in regions of its own.
int Containers() {
  benchhost::StandIn memory;
  for (int64_t n : MAP_KEYS) {
    const benchhost::Keys keys(n);
    const std::vector<size_t> order = keys.Shuffled();
    const std::string size = std::to_string(n);
    zarnu::HashMap map;
    benchhost::StandardMap standard;
    Region(memory.Session(), "hashmap-insert/" + size, [&] { benchhost::Fill(map, keys); });
    Region(memory.Session(), "std-insert/" + size, [&] { benchhost::Fill(standard, keys); });
    for (int own = 0; own <= 1; ++own) {
      const std::vector<zarnu::CString>& asked = own != 0 ? keys.lookups : keys.keys;
      const std::string suffix = size + "/" + std::to_string(own);
      benchhost::Cursor mine{order}, theirs{order};
      Region(memory.Session(), "hashmap-find/" + suffix, [&] {
        for (int i = 0; i < CALLS; ++i) {
          const zarnu::CString* found = map.Find(asked[mine.Next()]);
          asm volatile("" : : "r"(found));
        }
      });
      Region(memory.Session(), "std-find/" + suffix, [&] {
        for (int i = 0; i < CALLS; ++i) {
          auto found = standard.find(keys.lookupTexts[theirs.Next()]);
          asm volatile("" : : "r"(&*found));
        }
      });
    }
    Region(memory.Session(), "hashmap-clear/" + size, [&] { map.Clear(); });
    Region(memory.Session(), "std-clear/" + size, [&] { standard.clear(); });
  }
  for (size_t length : HASH_LENGTHS) {
    const std::vector<std::string> texts(HASH_TEXTS, std::string(length, 'h'));
    const std::string suffix = std::to_string(length);
    Region(memory.Session(), "id-hash/" + suffix, [&] {
      for (const std::string& text : texts) {
        const uint64_t hash = zarnu::Id::Hash(text.data(), text.size());
        asm volatile("" : : "r"(hash));
      }
    });
    Region(memory.Session(), "std-hash/" + suffix, [&] {
      for (const std::string& text : texts) {
        const size_t hash = std::hash<std::string_view>{}(text);
        asm volatile("" : : "r"(hash));
      }
    });
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "drag") == 0) return Drag();
  if (argc == 2 && std::strcmp(argv[1], "diagnostic") == 0) return Diagnostic();
  if (argc == 2 && std::strcmp(argv[1], "standin") == 0) return StandInDrag();
  if (argc == 2 && std::strcmp(argv[1], "trace") == 0) return TraceDrag();
  if (argc == 2 && std::strcmp(argv[1], "shapes") == 0) return Shapes();
  if (argc == 2 && std::strcmp(argv[1], "containers") == 0) return Containers();
  if (argc == 3 && std::strcmp(argv[1], "startup") == 0) return Startup(argv[2]);
  std::fprintf(stderr,
               "usage: %s drag | standin | trace | diagnostic | shapes | containers | startup MODULE\n",
               argv[0]);
  return 2;
}

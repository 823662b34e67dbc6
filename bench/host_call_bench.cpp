// What a host operation costs against calling the same function through a plain pointer: a forwarding
// operation, and a library operation whose table is cached.
#include <benchmark/benchmark.h>

#include <vector>

#include "mrv_generalops.h"
#include "mrv_hosttable.h"
#include "mrv_snapping.h"
#include "turns.h"

namespace {

constexpr int64_t BATCH = 4096;

void* FindPlugin(uint32_t id, int32_t kind) {
  benchmark::DoNotOptimize(id);
  benchmark::DoNotOptimize(kind);
  return nullptr;
}

bool SnapPoint(mrv::SnapEngine* engine, const mrv::Vector* point, mrv::SnapHit* hit, int32_t flags) {
  benchmark::DoNotOptimize(engine);
  benchmark::DoNotOptimize(point);
  benchmark::DoNotOptimize(hit);
  benchmark::DoNotOptimize(flags);
  return false;
}

// A root table with one general entry, and a snapping library already in its cache slot.
struct FakeHost {
  std::vector<void*> general = std::vector<void*>(242, nullptr);
  std::vector<uint64_t> snapLibrary = std::vector<uint64_t>(776 / 8 + 1, 0);
  mrv::HostTable table{};
  FakeHost() {
    general[56] = reinterpret_cast<void*>(&FindPlugin);
    table.version = 21000;
    table.subTables[mrv::GENERAL_OPS - 1] = general.data();
    mrv::g_hostTable = &table;
    snapLibrary[0] = uint64_t{776} << 32;
    snapLibrary[24 / 8] = reinterpret_cast<uint64_t>(&SnapPoint);
    mrv::g_snapLibraryCache.table = reinterpret_cast<mrv::LibraryTable*>(snapLibrary.data());
  }
  ~FakeHost() {
    mrv::g_hostTable = nullptr;
    mrv::g_snapLibraryCache = {};
  }
};

void* (*volatile g_direct)(uint32_t, int32_t) = &FindPlugin;
bool (*volatile g_directSnap)(mrv::SnapEngine*, const mrv::Vector*, mrv::SnapHit*, int32_t) = &SnapPoint;

void Forward(benchmark::State& state) {
  FakeHost host;
  benchhost::TakeTurns(
      state, BATCH, [] { benchmark::DoNotOptimize(mrv::FindRegisteredPlugin(440000112u, 17)); },
      [] { benchmark::DoNotOptimize(g_direct(440000112u, 17)); });
}
BENCHMARK(Forward);

void CachedLibrary(benchmark::State& state) {
  FakeHost host;
  const mrv::Vector point{1, 2, 3};
  mrv::SnapHit hit{};
  benchhost::TakeTurns(
      state, BATCH, [&] { benchmark::DoNotOptimize(mrv::SnapPoint(nullptr, &point, &hit, 1)); },
      [&] { benchmark::DoNotOptimize(g_directSnap(nullptr, &point, &hit, 1)); });
}
BENCHMARK(CachedLibrary);

}  // namespace

// What one host operation costs against calling the same function through a plain pointer.
#include <benchmark/benchmark.h>

#include <vector>

#include "mrv_generalops.h"
#include "mrv_hosttable.h"

namespace {

void* FindPlugin(uint32_t id, int32_t kind) {
  benchmark::DoNotOptimize(id);
  benchmark::DoNotOptimize(kind);
  return nullptr;
}

struct FakeHost {
  std::vector<void*> general = std::vector<void*>(242, nullptr);
  mrv::HostTable table{};
  FakeHost() {
    general[56] = reinterpret_cast<void*>(&FindPlugin);
    table.version = 21000;
    table.subTables[mrv::GENERAL_OPS - 1] = general.data();
    mrv::g_hostTable = &table;
  }
};

void* (*volatile g_direct)(uint32_t, int32_t) = &FindPlugin;

void BaselineIndirectCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_direct(440000112u, 17));
}
BENCHMARK(BaselineIndirectCall);

void HostOperation(benchmark::State& state) {
  FakeHost host;
  for (auto _ : state) benchmark::DoNotOptimize(mrv::FindRegisteredPlugin(440000112u, 17));
}
BENCHMARK(HostOperation);

}  // namespace

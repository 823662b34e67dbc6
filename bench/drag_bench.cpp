// One drag step of the Tarrow Move Tool against the hand-written loop making the same host calls, over a
// host whose entries cost a constant; and the stand-in host's own cost of a step as the selection grows.
// A step's time is that of a drag of STEPS steps less that of a drag of none, over STEPS; the stand-in's
// steps cost far more, so fewer of them serve.
#include <benchmark/benchmark.h>

#include "drag_hosts.h"

namespace {

constexpr int64_t STEPS = 256;
constexpr int64_t STAND_IN_STEPS = 32;

void DragPlugin(benchmark::State& state) {
  benchhost::StandIn memory;
  benchhost::ConstantHost host(static_cast<int32_t>(state.range(0)));
  benchhost::Tool tool;
  for (auto _ : state) {
    host.SetSteps(state.range(1));
    benchmark::DoNotOptimize(
        tool->HandleMouseInput(host.Document(), nullptr, host.View(), host.Window(), host.Event()));
  }
}

void DragHandWritten(benchmark::State& state) {
  benchhost::StandIn memory;
  benchhost::ConstantHost host(static_cast<int32_t>(state.range(0)));
  const mrv::Vector start{0, 0, 500};
  for (auto _ : state) {
    host.SetSteps(state.range(1));
    benchhost::HandWrittenDrag(host, start);
    benchmark::ClobberMemory();
  }
}

void DragStandIn(benchmark::State& state) {
  benchhost::StandIn standIn(static_cast<int32_t>(state.range(0)));
  benchhost::Tool tool;
  for (auto _ : state) benchmark::DoNotOptimize(standIn.Drag(tool, state.range(1)));
}

void ConstantHostSizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1, 16, 1024, 65536})
    for (int64_t steps : {int64_t{0}, STEPS}) b->Args({n, steps});
}

void StandInSizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1024, 65536})
    for (int64_t steps : {int64_t{0}, STAND_IN_STEPS}) b->Args({n, steps});
}

BENCHMARK(DragPlugin)->Apply(ConstantHostSizes);
BENCHMARK(DragHandWritten)->Apply(ConstantHostSizes);
BENCHMARK(DragStandIn)->Apply(StandInSizes)->Unit(benchmark::kMillisecond);

}  // namespace

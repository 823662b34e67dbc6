// One drag step of the Tarrow Move Tool against the hand-written loop making the same host calls, over a
// host whose entries cost a constant; and the stand-in host's own cost of a step as the selection grows.
// A step's time is that of a drag of STEPS steps less that of a drag of none, over STEPS; the stand-in's
// steps cost far more, so fewer of them serve.
#include <benchmark/benchmark.h>

#include <chrono>

#include "drag_hosts.h"

namespace {

constexpr int64_t STEPS = 256;
constexpr int64_t STAND_IN_STEPS = 32;

// The plug-in's drag and the hand-written one take turns within each iteration, so that both see the
// same drift of a shared machine; each is timed by itself and reported per step as a counter.
void DragPair(benchmark::State& state) {
  benchhost::StandIn memory;
  benchhost::ConstantHost host(static_cast<int32_t>(state.range(0)));
  benchhost::Tool tool;
  const mrv::Vector start{0, 0, 500};
  const auto timed = [&](int64_t steps, auto&& drag) {
    host.SetSteps(steps);
    const auto begin = std::chrono::steady_clock::now();
    drag();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
  };
  const auto plugin = [&] {
    benchmark::DoNotOptimize(
        tool->HandleMouseInput(host.Document(), nullptr, host.View(), host.Window(), host.Event()));
  };
  const auto hand = [&] {
    benchhost::HandWrittenDrag(host, start);
    benchmark::ClobberMemory();
  };
  double pluginTime = 0, handTime = 0;
  for (auto _ : state) {
    pluginTime += timed(STEPS, plugin) - timed(0, plugin);
    handTime += timed(STEPS, hand) - timed(0, hand);
  }
  state.counters["plugin"] = benchmark::Counter(pluginTime / STEPS, benchmark::Counter::kAvgIterations);
  state.counters["hand"] = benchmark::Counter(handTime / STEPS, benchmark::Counter::kAvgIterations);
}

void DragStandIn(benchmark::State& state) {
  benchhost::StandIn standIn(static_cast<int32_t>(state.range(0)));
  benchhost::Tool tool;
  for (auto _ : state) benchmark::DoNotOptimize(standIn.Drag(tool, state.range(1)));
}

void StandInSizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1024, 65536})
    for (int64_t steps : {int64_t{0}, STAND_IN_STEPS}) b->Args({n, steps});
}

BENCHMARK(DragPair)->Arg(1)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(DragStandIn)->Apply(StandInSizes)->Unit(benchmark::kMillisecond);

}  // namespace

// One drag step of the Tarrow Move Tool against the hand-written loop making the same host calls, over a
// host whose entries cost a constant; and the stand-in host's own cost of a step as the selection grows.
// A step's time is that of a drag of many steps less that of a drag of none, over the steps; the stand-in's
// steps cost far more, so fewer of them serve.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>

#include "drag_hosts.h"

namespace {

constexpr int64_t STAND_IN_STEPS = 32;

// A step of the plug-in's drag and of the hand-written one, taking turns as in turns.h: a drag of the
// benchmark's steps less a drag of none, over the steps. Large selections take fewer steps, so that each
// repetition still holds many drags to take the fastest of.
void DragPair(benchmark::State& state) {
  benchhost::StandIn memory;
  benchhost::ConstantHost host(static_cast<int32_t>(state.range(0)));
  benchhost::Tool tool;
  const int64_t dragSteps = state.range(1);
  const mrv::Vector start{0, 0, 500};
  const auto plugin = [&](int64_t steps) {
    host.SetSteps(steps);
    benchmark::DoNotOptimize(
        tool->HandleMouseInput(host.Document(), nullptr, host.View(), host.Window(), host.Event()));
  };
  const auto hand = [&](int64_t steps) {
    host.SetSteps(steps);
    benchhost::HandWrittenDrag(host, start);
    benchmark::ClobberMemory();
  };
  // The fastest drag of each length, for the reason turns.h gives.
  const auto timed = [](auto& drag, int64_t steps) {
    const auto begin = std::chrono::steady_clock::now();
    drag(steps);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
  };
  constexpr double NEVER = std::numeric_limits<double>::infinity();
  double plugin0 = NEVER, pluginSteps = NEVER, hand0 = NEVER, handSteps = NEVER;
  for (auto _ : state) {
    pluginSteps = std::min(pluginSteps, timed(plugin, dragSteps));
    plugin0 = std::min(plugin0, timed(plugin, 0));
    handSteps = std::min(handSteps, timed(hand, dragSteps));
    hand0 = std::min(hand0, timed(hand, 0));
  }
  state.counters["measured"] = (pluginSteps - plugin0) / static_cast<double>(dragSteps);
  state.counters["baseline"] = (handSteps - hand0) / static_cast<double>(dragSteps);
}

// A step through the stand-in host's entries: its fastest drag of the steps less its fastest of none.
void DragStandIn(benchmark::State& state) {
  benchhost::StandIn standIn(static_cast<int32_t>(state.range(0)));
  benchhost::Tool tool;
  const int64_t dragSteps = state.range(1);
  // Processor time: a drag of this length spans many time slices of a shared machine.
  const auto timed = [&](int64_t steps) {
    const std::clock_t begin = std::clock();
    benchmark::DoNotOptimize(standIn.Drag(tool, steps));
    return static_cast<double>(std::clock() - begin) * 1e9 / CLOCKS_PER_SEC;
  };
  // A first drag grows the host's journals; the ones timed find them grown.
  timed(dragSteps);
  double none = std::numeric_limits<double>::infinity(), some = none;
  for (auto _ : state) {
    some = std::min(some, timed(dragSteps));
    none = std::min(none, timed(0));
  }
  state.counters["step"] = (some - none) / static_cast<double>(dragSteps);
}

BENCHMARK(DragPair)->Args({1, 256})->Args({16, 256})->Args({1024, 256})->Args({65536, 4});
BENCHMARK(DragStandIn)
    ->Args({1024, STAND_IN_STEPS})
    ->Args({65536, STAND_IN_STEPS})
    ->Unit(benchmark::kMillisecond);

}  // namespace

#pragma once
// A measured operation and its baseline run in turns within each iteration of one benchmark, each timed
// by itself over a batch of runs, the order swapped every iteration, so that both meet the same state of
// a shared machine. Each side's fastest batch is reported per run, as the counters "measured" and
// "baseline": a batch that another process interrupted only ever comes out slower.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

namespace benchhost {

template <typename MEASURED, typename BASELINE>
void TakeTurns(benchmark::State& state, int64_t batch, MEASURED&& measured, BASELINE&& baseline) {
  const auto timed = [batch](auto& operation) {
    const auto begin = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < batch; ++i) operation();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
  };
  double measuredTime = std::numeric_limits<double>::infinity();
  double baselineTime = measuredTime;
  bool measuredFirst = true;
  for (auto _ : state) {
    if (measuredFirst) {
      measuredTime = std::min(measuredTime, timed(measured));
      baselineTime = std::min(baselineTime, timed(baseline));
    } else {
      baselineTime = std::min(baselineTime, timed(baseline));
      measuredTime = std::min(measuredTime, timed(measured));
    }
    measuredFirst = !measuredFirst;
  }
  const double runs = static_cast<double>(batch);
  state.counters["measured"] = measuredTime / runs;
  state.counters["baseline"] = baselineTime / runs;
}

}  // namespace benchhost

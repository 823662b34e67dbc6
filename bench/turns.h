#pragma once
// Operations measured against each other run in turns within each iteration of one benchmark, each timed
// by itself over a batch of runs, the order reversed every iteration, so that all meet the same state of a
// shared machine. Each one's fastest batch is reported per run as a counter of its name ("measured" and
// "baseline" for a pair): a batch that another process interrupted only ever comes out slower.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>

namespace benchhost {

template <typename OPERATION>
double TimedBatch(int64_t batch, OPERATION& operation) {
  const auto begin = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < batch; ++i) operation();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
}

template <typename... OPERATIONS>
void TakeTurns(benchmark::State& state, int64_t batch,
               const std::array<const char*, sizeof...(OPERATIONS)>& names, OPERATIONS&&... operations) {
  constexpr size_t COUNT = sizeof...(OPERATIONS);
  // The call through std::function is once per batch; the operations themselves are called directly.
  const std::array<std::function<double()>, COUNT> timed{
      std::function<double()>([&operations, batch] { return TimedBatch(batch, operations); })...};
  std::array<double, COUNT> fastest;
  fastest.fill(std::numeric_limits<double>::infinity());
  bool forward = true;
  for (auto _ : state) {
    for (size_t k = 0; k < COUNT; ++k) {
      const size_t i = forward ? k : COUNT - 1 - k;
      fastest[i] = std::min(fastest[i], timed[i]());
    }
    forward = !forward;
  }
  for (size_t i = 0; i < COUNT; ++i) state.counters[names[i]] = fastest[i] / static_cast<double>(batch);
}

template <typename MEASURED, typename BASELINE>
void TakeTurns(benchmark::State& state, int64_t batch, MEASURED&& measured, BASELINE&& baseline) {
  TakeTurns(state, batch, {"measured", "baseline"}, measured, baseline);
}

}  // namespace benchhost

// The core framework's containers and identifiers against the standard library doing the same work,
// each pair taking turns within one benchmark (turns.h).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drag_hosts.h"
#include "turns.h"
#include "zarnu/basearray.h"
#include "zarnu/hashmap.h"
#include "zarnu/string.h"
#include "zarnu/utilities/apibaseid.h"

namespace {

constexpr int64_t ELEMENTS = 1024;
constexpr int KEYS = 1024;

// Appends ELEMENTS values into reserved capacity, then sums them.
void BaseArray(benchmark::State& state) {
  // Declared first so that it is destroyed last: the array still has a bound host when it gives
  // its memory back.
  benchhost::StandIn memory;
  zarnu::BaseArray<int64_t> array;
  array.ReserveForAppend(ELEMENTS);
  std::vector<int64_t> vector;
  vector.reserve(ELEMENTS);
  benchhost::TakeTurns(
      state, 16,
      [&] {
        array.Flush();
        for (int64_t i = 0; i < ELEMENTS; ++i) array.Append(i);
        int64_t sum = 0;
        for (int64_t value : array) sum += value;
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        // clear() keeps the vector's capacity, so after the one reserve() above no push_back here
        // reallocates.
        vector.clear();
        for (int64_t i = 0; i < ELEMENTS; ++i) vector.push_back(i);
        int64_t sum = 0;
        for (int64_t value : vector) sum += value;
        benchmark::DoNotOptimize(sum);
      });
}
BENCHMARK(BaseArray);

// The same keys as host byte strings and as standard strings, with the maps built from them.
struct Keys {
  Keys() {
    for (int i = 0; i < KEYS; ++i) {
      // The largest product, 1023 * 7919 = 8101137, fits an int. All keys are distinct and share a
      // 17-character prefix, so they are 18 to 24 characters long and two of them differ only in
      // their digits.
      texts.push_back("net.zarnu.option." + std::to_string(i * 7919));
      keys.push_back(zarnu::CStringFromCText(texts.back().c_str()));
    }
  }
  std::vector<std::string> texts;
  std::vector<zarnu::CString> keys;
  const zarnu::CString value = zarnu::CStringFromCText("value");
  const std::string text = "value";
};

void HashMapFind(benchmark::State& state) {
  benchhost::StandIn memory;
  const Keys keys;
  zarnu::HashMap map;
  std::unordered_map<std::string, std::string> standard;
  bool created = false;
  // The keys are const and serve the lookups again later, so the map is handed a temporary copy.
  // The created flag is a required output that nothing reads.
  for (const auto& key : keys.keys) (void)map.InsertOrFind(zarnu::CString(key), keys.value, created);
  for (const auto& text : keys.texts) standard.emplace(text, keys.text);
  // One run is a pass over all 1024 keys, and TakeTurns divides by the batch alone. The counters
  // therefore give the time of 1024 successful lookups, not of one.
  benchhost::TakeTurns(
      state, 4,
      [&] {
        for (const auto& key : keys.keys) benchmark::DoNotOptimize(map.Find(key));
      },
      [&] {
        for (const auto& text : keys.texts) benchmark::DoNotOptimize(standard.find(text));
      });
}
BENCHMARK(HashMapFind);

void HashMapInsert(benchmark::State& state) {
  benchhost::StandIn memory;
  const Keys keys;
  benchhost::TakeTurns(
      state, 1,
      [&] {
        // The map is built and destroyed inside the operation, so its growth from empty and its
        // release are both timed. The standard side does the same.
        zarnu::HashMap map;
        bool created = false;
        for (const auto& key : keys.keys) (void)map.InsertOrFind(zarnu::CString(key), keys.value, created);
        benchmark::DoNotOptimize(map.GetCount());
      },
      [&] {
        std::unordered_map<std::string, std::string> standard;
        for (const auto& text : keys.texts) standard.emplace(text, keys.text);
        benchmark::DoNotOptimize(standard.size());
      });
}
BENCHMARK(HashMapInsert);

// Texts of the benchmark's length; two copies of each so that equal texts never share a pointer.
struct Texts {
  explicit Texts(int64_t length) {
    // The fixed seed gives the same texts on every run, so results for one length can be compared
    // between runs.
    std::mt19937 random(7);
    for (int i = 0; i < 64; ++i) {
      std::string text(static_cast<size_t>(length), ' ');
      for (char& c : text) c = static_cast<char>('a' + random() % 26);
      first.push_back(text);
      second.push_back(text);
    }
  }
  std::vector<std::string> first, second;
};

void Hash(benchmark::State& state) {
  const Texts texts(state.range(0));
  // A run hashes all 64 texts, so a batch times 64 * 64 = 4096 hashes and the counters report the
  // time of 64.
  benchhost::TakeTurns(
      state, 64,
      [&] {
        for (const auto& text : texts.first)
          benchmark::DoNotOptimize(zarnu::Id::Hash(text.data(), text.size()));
      },
      [&] {
        for (const auto& text : texts.first) benchmark::DoNotOptimize(std::hash<std::string_view>{}(text));
      });
}
BENCHMARK(Hash)->RangeMultiplier(2)->Range(8, 64);

// Equal: each text against its copy. Unequal: each text against the next one, of the same length.
template <bool EQUAL>
void Equals(benchmark::State& state) {
  const Texts texts(state.range(0));
  std::vector<zarnu::Id> a, b;
  std::vector<std::string_view> x, y;
  for (size_t i = 0; i < texts.first.size(); ++i) {
    // The modulo wraps the last text round to the first: for i = 63, (63 + 1) % 64 = 0. With the
    // lengths equal, a comparison of sizes cannot settle the unequal case.
    const std::string& other = EQUAL ? texts.second[i] : texts.second[(i + 1) % texts.second.size()];
    // Hashes are computed during this setup, which leaves only the comparison itself in the timed
    // part. The views below point into texts, which is declared before them and not changed again.
    a.emplace_back(texts.first[i].c_str(), zarnu::Id::Hash(texts.first[i].c_str()));
    b.emplace_back(other.c_str(), zarnu::Id::Hash(other.c_str()));
    x.emplace_back(texts.first[i]);
    y.emplace_back(other);
  }
  benchhost::TakeTurns(
      state, 64,
      [&] {
        for (size_t i = 0; i < a.size(); ++i) benchmark::DoNotOptimize(a[i] == b[i]);
      },
      [&] {
        for (size_t i = 0; i < x.size(); ++i) benchmark::DoNotOptimize(x[i] == y[i]);
      });
}
BENCHMARK(Equals<true>)->RangeMultiplier(2)->Range(8, 64);
BENCHMARK(Equals<false>)->RangeMultiplier(2)->Range(8, 64);

}  // namespace

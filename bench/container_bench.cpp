// The core framework's containers and identifiers against the standard library doing the same work, each
// pair taking turns within one benchmark (turns.h); where they are built, a reference implementation takes
// its turn beside them, shown and never targeted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "containers.h"
#include "drag_hosts.h"
#include "turns.h"
#include "zarnu/basearray.h"
#include "zarnu/hashmap.h"
#include "zarnu/string.h"
#include "zarnu/utilities/apibaseid.h"
#if MRV_BENCH_ABSL
#include <absl/container/flat_hash_map.h>
#endif
#if MRV_BENCH_XXHASH
#include <xxhash.h>
#endif

namespace {

using benchhost::Cursor;
using benchhost::Fill;
using benchhost::Keys;
using benchhost::StandardMap;

constexpr int64_t ELEMENTS = 1024;

// Appends ELEMENTS values into reserved capacity, then sums them.
void BaseArray(benchmark::State& state) {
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
        vector.clear();
        for (int64_t i = 0; i < ELEMENTS; ++i) vector.push_back(i);
        int64_t sum = 0;
        for (int64_t value : vector) sum += value;
        benchmark::DoNotOptimize(sum);
      });
}
BENCHMARK(BaseArray);

#if MRV_BENCH_ABSL
using FlatMap = absl::flat_hash_map<std::string, std::string>;
#endif

// Find with the keys in an order shuffled once, so that one look-up tells the caches nothing of the
// next; each side walks the same order, and a time is per look-up. The map is asked with its own key
// objects (second argument 0), as a program holding its keys asks, or with keys of their own (1), as
// the format statement's Get asks with a name it has just made.
void HashMapFind(benchmark::State& state) {
  benchhost::StandIn memory;
  const Keys keys(state.range(0));
  zarnu::HashMap map;
  StandardMap standard;
  Fill(map, keys);
  Fill(standard, keys);
  const std::vector<size_t> order = keys.Shuffled();
  Cursor mine{order}, theirs{order};
  const std::vector<zarnu::CString>& asked = state.range(1) != 0 ? keys.lookups : keys.keys;
  const auto measured = [&] { benchmark::DoNotOptimize(map.Find(asked[mine.Next()])); };
  const auto baseline = [&] { benchmark::DoNotOptimize(standard.find(keys.lookupTexts[theirs.Next()])); };
#if MRV_BENCH_ABSL
  FlatMap flat;
  Fill(flat, keys);
  Cursor reference{order};
  benchhost::TakeTurns(state, 1024, {"measured", "baseline", "absl"}, measured, baseline,
                       [&] { benchmark::DoNotOptimize(flat.find(keys.lookupTexts[reference.Next()])); });
#else
  benchhost::TakeTurns(state, 1024, measured, baseline);
#endif
}
BENCHMARK(HashMapFind)->ArgsProduct({{1000, 100000, 1000000}, {0, 1}});

// Insertion of N keys into an empty map, then its clear (the map's erase, of every key at once: it has no
// erase of one key), in turns; each side's fastest of each, per key.
template <typename MAP>
void InsertAndClear(MAP& map, const Keys& keys, double& insert, double& clear) {
  const auto begin = std::chrono::steady_clock::now();
  Fill(map, keys);
  const auto filled = std::chrono::steady_clock::now();
  if constexpr (std::is_same_v<MAP, zarnu::HashMap>) {
    map.Clear();
  } else {
    map.clear();
  }
  const auto end = std::chrono::steady_clock::now();
  insert = std::min(insert, std::chrono::duration<double, std::nano>(filled - begin).count());
  clear = std::min(clear, std::chrono::duration<double, std::nano>(end - filled).count());
}

void HashMapInsertClear(benchmark::State& state) {
  benchhost::StandIn memory;
  const Keys keys(state.range(0));
  constexpr double NEVER = std::numeric_limits<double>::infinity();
  struct Side {
    const char* name;
    double insert = NEVER, clear = NEVER;
  };
  Side mine{"measured"}, theirs{"baseline"};
#if MRV_BENCH_ABSL
  Side reference{"absl"};
#endif
  bool forward = true;
  for (auto _ : state) {
    // Each side starts from an empty map of its own, as a program's new map does.
    const auto ours = [&] {
      zarnu::HashMap map;
      InsertAndClear(map, keys, mine.insert, mine.clear);
    };
    const auto standard = [&] {
      StandardMap map;
      InsertAndClear(map, keys, theirs.insert, theirs.clear);
    };
    if (forward) {
      ours();
      standard();
    } else {
      standard();
      ours();
    }
#if MRV_BENCH_ABSL
    FlatMap flat;
    InsertAndClear(flat, keys, reference.insert, reference.clear);
#endif
    forward = !forward;
  }
  const double n = static_cast<double>(keys.texts.size());
  for (const Side* side : {
         &mine, &theirs
#if MRV_BENCH_ABSL
             ,
             &reference
#endif
       }) {
    state.counters[std::string("insert:") + side->name] = side->insert / n;
    state.counters[std::string("clear:") + side->name] = side->clear / n;
  }
}
BENCHMARK(HashMapInsertClear)->Arg(1000)->Arg(100000)->Arg(1000000);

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
  const auto measured = [&] {
    for (const auto& text : texts.first) benchmark::DoNotOptimize(zarnu::Id::Hash(text.data(), text.size()));
  };
  const auto baseline = [&] {
    for (const auto& text : texts.first) benchmark::DoNotOptimize(std::hash<std::string_view>{}(text));
  };
#if MRV_BENCH_XXHASH
  benchhost::TakeTurns(state, 64, {"measured", "baseline", "xxh3"}, measured, baseline, [&] {
    for (const auto& text : texts.first) benchmark::DoNotOptimize(XXH3_64bits(text.data(), text.size()));
  });
#else
  benchhost::TakeTurns(state, 64, measured, baseline);
#endif
}
BENCHMARK(Hash)->Arg(8)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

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

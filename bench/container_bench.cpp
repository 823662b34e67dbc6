// The core framework's containers and identifiers against the standard library doing the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drag_hosts.h"
#include "zarnu/basearray.h"
#include "zarnu/hashmap.h"
#include "zarnu/string.h"
#include "zarnu/utilities/apibaseid.h"

namespace {

constexpr int64_t ELEMENTS = 1024;
constexpr int KEYS = 1024;

// Appends ELEMENTS values into reserved capacity, then sums them.
void BaseArrayBaseline(benchmark::State& state) {
  std::vector<int64_t> array;
  array.reserve(ELEMENTS);
  for (auto _ : state) {
    array.clear();
    for (int64_t i = 0; i < ELEMENTS; ++i) array.push_back(i);
    int64_t sum = 0;
    for (int64_t value : array) sum += value;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BaseArrayBaseline);

void BaseArray(benchmark::State& state) {
  benchhost::StandIn memory;
  {
    zarnu::BaseArray<int64_t> array;
    array.ReserveForAppend(ELEMENTS);
    for (auto _ : state) {
      array.Flush();
      for (int64_t i = 0; i < ELEMENTS; ++i) array.Append(i);
      int64_t sum = 0;
      for (int64_t value : array) sum += value;
      benchmark::DoNotOptimize(sum);
    }
  }
}
BENCHMARK(BaseArray);

std::vector<std::string> KeyTexts() {
  std::vector<std::string> keys;
  for (int i = 0; i < KEYS; ++i) keys.push_back("net.zarnu.option." + std::to_string(i * 7919));
  return keys;
}

void HashMapFindBaseline(benchmark::State& state) {
  const std::vector<std::string> texts = KeyTexts();
  std::unordered_map<std::string, std::string> map;
  for (const auto& text : texts) map.emplace(text, "value");
  for (auto _ : state) {
    for (const auto& text : texts) benchmark::DoNotOptimize(map.find(text));
  }
}
BENCHMARK(HashMapFindBaseline);

void HashMapFind(benchmark::State& state) {
  benchhost::StandIn memory;
  {
    const std::vector<std::string> texts = KeyTexts();
    std::vector<zarnu::CString> keys;
    for (const auto& text : texts) keys.push_back(zarnu::CStringFromCText(text.c_str()));
    const zarnu::CString value = zarnu::CStringFromCText("value");
    zarnu::HashMap map;
    bool created = false;
    for (const auto& key : keys) (void)map.InsertOrFind(zarnu::CString(key), value, created);
    for (auto _ : state) {
      for (const auto& key : keys) benchmark::DoNotOptimize(map.Find(key));
    }
  }
}
BENCHMARK(HashMapFind);

void HashMapInsertBaseline(benchmark::State& state) {
  const std::vector<std::string> texts = KeyTexts();
  const std::string value = "value";
  for (auto _ : state) {
    std::unordered_map<std::string, std::string> map;
    for (const auto& text : texts) map.emplace(text, value);
    benchmark::DoNotOptimize(map);
  }
}
BENCHMARK(HashMapInsertBaseline);

void HashMapInsert(benchmark::State& state) {
  benchhost::StandIn memory;
  {
    const std::vector<std::string> texts = KeyTexts();
    std::vector<zarnu::CString> keys;
    for (const auto& text : texts) keys.push_back(zarnu::CStringFromCText(text.c_str()));
    const zarnu::CString value = zarnu::CStringFromCText("value");
    for (auto _ : state) {
      zarnu::HashMap map;
      bool created = false;
      for (const auto& key : keys) (void)map.InsertOrFind(zarnu::CString(key), value, created);
      benchmark::DoNotOptimize(map.GetCount());
    }
  }
}
BENCHMARK(HashMapInsert);

// Texts of the benchmark's length; two copies of each so that equal texts never share a pointer.
struct Texts {
  explicit Texts(int64_t length) {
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

void HashBaseline(benchmark::State& state) {
  const Texts texts(state.range(0));
  for (auto _ : state) {
    for (const auto& text : texts.first) benchmark::DoNotOptimize(std::hash<std::string_view>{}(text));
  }
}
BENCHMARK(HashBaseline)->RangeMultiplier(2)->Range(8, 64);

void Hash(benchmark::State& state) {
  const Texts texts(state.range(0));
  for (auto _ : state) {
    for (const auto& text : texts.first) benchmark::DoNotOptimize(zarnu::Id::Hash(text.data(), text.size()));
  }
}
BENCHMARK(Hash)->RangeMultiplier(2)->Range(8, 64);

// Equal: each text against its copy. Unequal: each text against the next one, of the same length.
template <bool EQUAL>
void EqualsBaseline(benchmark::State& state) {
  const Texts texts(state.range(0));
  std::vector<std::string_view> a, b;
  for (size_t i = 0; i < texts.first.size(); ++i) {
    a.emplace_back(texts.first[i]);
    b.emplace_back(EQUAL ? texts.second[i] : texts.second[(i + 1) % texts.second.size()]);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < a.size(); ++i) benchmark::DoNotOptimize(a[i] == b[i]);
  }
}

template <bool EQUAL>
void Equals(benchmark::State& state) {
  const Texts texts(state.range(0));
  std::vector<zarnu::Id> a, b;
  for (size_t i = 0; i < texts.first.size(); ++i) {
    const std::string& other = EQUAL ? texts.second[i] : texts.second[(i + 1) % texts.second.size()];
    a.emplace_back(texts.first[i].c_str(), zarnu::Id::Hash(texts.first[i].c_str()));
    b.emplace_back(other.c_str(), zarnu::Id::Hash(other.c_str()));
  }
  for (auto _ : state) {
    for (size_t i = 0; i < a.size(); ++i) benchmark::DoNotOptimize(a[i] == b[i]);
  }
}
BENCHMARK(EqualsBaseline<true>)->RangeMultiplier(2)->Range(8, 64);
BENCHMARK(Equals<true>)->RangeMultiplier(2)->Range(8, 64);
BENCHMARK(EqualsBaseline<false>)->RangeMultiplier(2)->Range(8, 64);
BENCHMARK(Equals<false>)->RangeMultiplier(2)->Range(8, 64);

}  // namespace

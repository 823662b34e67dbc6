#pragma once
// The key sets and maps of the container benchmarks (container_bench.cpp) and of the probe's container
// regions (probe.cpp), so that both measure the same work.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "zarnu/hashmap.h"
#include "zarnu/string.h"

namespace benchhost {

// N keys as host byte strings and as standard strings, each twice: once for the maps, once in objects of
// their own for the look-ups, as a program looks up a name it has just made.
struct Keys {
  explicit Keys(int64_t n) {
    for (int64_t i = 0; i < n; ++i) texts.push_back("net.zarnu.option." + std::to_string(i * 7919));
    for (const std::string& key : texts) keys.push_back(zarnu::CStringFromCText(key.c_str()));
    for (const std::string& key : texts) lookups.push_back(zarnu::CStringFromCText(key.c_str()));
    lookupTexts = texts;
  }
  // The keys' indices in an order shuffled once, the same in every run.
  std::vector<size_t> Shuffled() const {
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(30));
    return order;
  }
  std::vector<std::string> texts, lookupTexts;
  std::vector<zarnu::CString> keys, lookups;
  const zarnu::CString value = zarnu::CStringFromCText("value");
  const std::string text = "value";
};

// Walks an order round and round.
struct Cursor {
  const std::vector<size_t>& order;
  size_t at = 0;
  size_t Next() {
    const size_t i = order[at];
    at = at + 1 == order.size() ? 0 : at + 1;
    return i;
  }
};

using StandardMap = std::unordered_map<std::string, std::string>;

inline void Fill(zarnu::HashMap& map, const Keys& keys) {
  bool created = false;
  for (const auto& key : keys.keys) (void)map.InsertOrFind(zarnu::CString(key), keys.value, created);
}

template <typename MAP>
void Fill(MAP& map, const Keys& keys) {
  for (const auto& text : keys.texts) map.emplace(text, keys.text);
}

}  // namespace benchhost

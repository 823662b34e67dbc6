#pragma once
// The chained hash map of the core framework, with byte-string keys and values (the format statement's
// options). A map is 64 bytes that the host reads by offset: buckets of two words (the first node of
// the chain, the bucket's index in usedBuckets) and 32-byte nodes. usedBuckets lists the buckets that
// hold a node in the order they were first used, so clearing and copying visit only those.
#include <cstddef>
#include <cstdint>

#include "zarnu/sourcelocation.h"
#include "zarnu/string.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

class HashMap {
 public:
  struct Node {
    Node* next;
    uint64_t hash;
    CString key;
    CString value;
  };

  struct Bucket {
    Node* first;
    int64_t usedIndex;
  };

  static constexpr double DEFAULT_LOAD_FACTOR = 0.65;

  HashMap() = default;
  ~HashMap() { Destroy(); }
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  // The key's hash: h * 31 + byte over its text; a null key is the empty text.
  static uint64_t KeyHash(const CString& key);

  // The value slot of the key's node, or null.
  CString* Find(const CString& key);
  const CString* Find(const CString& key) const { return const_cast<HashMap*>(this)->Find(key); }

  // The key's node, created (the key moved in, one new reference to the value) when it was missing.
  // Out of memory: the error, and the map unchanged.
  Result<Node*> InsertOrFind(CString&& key, const CString& value, bool& created);

  // Inserts every entry of other; with overwrite an existing key takes other's key and value. A failure
  // stops the walk with the out-of-memory error.
  Result<void> CopyFrom(const HashMap& other, bool overwrite);

  // Releases every node; the buckets stay.
  void Clear();
  // Releases the nodes and the buckets.
  void Destroy();

  int64_t GetCount() const { return size_; }
  // 0 before the first insertion.
  int64_t GetBucketCount() const { return mask_ + 1; }
  int64_t GetThreshold() const { return threshold_; }
  int64_t GetUsedBucketCount() const { return usedCount_; }
  // The index of the i-th used bucket, in the order of first use.
  int64_t GetUsedBucketIndex(int64_t i) const { return usedBuckets_[i] - buckets_; }

 private:
  template <typename>
  friend struct HashMapLayout;

  // Null when a node or the first buckets cannot be had; *failure then names the place.
  Node* Insert(CString&& key, const CString& value, bool& created, const SourceLocation** failure);
  // Takes n (a power of two) buckets and moves every node over; false leaves the map as it was.
  bool Grow(int64_t n);
  void MarkUsed(Bucket* bucket);

  uint64_t reserved0_ = 0;
  Bucket* buckets_ = nullptr;
  int64_t mask_ = -1;
  Bucket** usedBuckets_ = nullptr;
  int64_t usedCount_ = 0;
  int64_t size_ = 0;
  int64_t threshold_ = 0;
  double loadFactor_ = DEFAULT_LOAD_FACTOR;
};

template <typename>
struct HashMapLayout {
  static constexpr size_t BUCKETS = offsetof(HashMap, buckets_);
  static constexpr size_t MASK = offsetof(HashMap, mask_);
  static constexpr size_t USED_BUCKETS = offsetof(HashMap, usedBuckets_);
  static constexpr size_t USED_COUNT = offsetof(HashMap, usedCount_);
  static constexpr size_t SIZE = offsetof(HashMap, size_);
  static constexpr size_t THRESHOLD = offsetof(HashMap, threshold_);
  static constexpr size_t LOAD_FACTOR = offsetof(HashMap, loadFactor_);
};
static_assert(HashMapLayout<void>::BUCKETS == 8);
static_assert(HashMapLayout<void>::MASK == 16);
static_assert(HashMapLayout<void>::USED_BUCKETS == 24);
static_assert(HashMapLayout<void>::USED_COUNT == 32);
static_assert(HashMapLayout<void>::SIZE == 40);
static_assert(HashMapLayout<void>::THRESHOLD == 48);
static_assert(HashMapLayout<void>::LOAD_FACTOR == 56);
static_assert(sizeof(HashMap) == 64);
static_assert(offsetof(HashMap::Bucket, first) == 0);
static_assert(offsetof(HashMap::Bucket, usedIndex) == 8);
static_assert(sizeof(HashMap::Bucket) == 16);
static_assert(offsetof(HashMap::Node, next) == 0);
static_assert(offsetof(HashMap::Node, hash) == 8);
static_assert(offsetof(HashMap::Node, key) == 16);
static_assert(offsetof(HashMap::Node, value) == 24);
static_assert(sizeof(HashMap::Node) == 32);

}  // namespace zarnu

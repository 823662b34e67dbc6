/*
 * Keeps byte-string pairs in a chained hash table whose bucket count is a power of two, so a mask
 * picks the bucket. A second array lists the buckets that hold nodes, which lets copying and
 * clearing skip the empty ones. Nothing is allocated until the first Insert, which calls Grow for
 * both arrays; later inserts call it again once the node count passes the threshold. Insert only
 * reports where it failed, and its callers raise the error.
 */
#include "zarnu/hashmap.h"

#include <string.h>

#include <new>

#include "zarnu/errorbase.h"
#include "zarnu/memory.h"
#include "zarnu/utilities/apibaseid.h"

namespace zarnu {

namespace {

// Insert hands out pointers to two of these positions, so they must outlive the call.
constexpr SourceLocation HASHMAP_FIRST_BUCKETS_FAILED = {"zarnu/hashmap", 1163, 0};
constexpr SourceLocation HASHMAP_NODE = {"zarnu/hashmap", 1179, 0};
constexpr SourceLocation HASHMAP_NODE_FAILED = {"zarnu/hashmap", 1183, 0};
constexpr SourceLocation HASHMAP_COPY_FAILED = {"zarnu/hashmap", 1636, 0};
constexpr SourceLocation HASHMAP_BUCKETS = {"zarnu/hashmap", 2323, 0};
constexpr SourceLocation HASHMAP_USED_BUCKETS = {"zarnu/hashmap", 2331, 0};

// The smallest power of two that holds the first nodes without growing at once.
int64_t FirstBucketCount(double loadFactor) {
  // The cast cuts toward zero, so this is 2 plus the whole part of 21 / loadFactor. A factor of
  // 0.75 gives 2 + 28 = 30, rounded up to 32 buckets.
  const int64_t least = loadFactor > 0 ? 2 - static_cast<int64_t>(-21 / loadFactor) : 20;
  int64_t n = 1;
  while (n < least) n *= 2;
  return n;
}

// The identifiers' running hash, eight bytes per step, over the text up to its terminating zero.
uint64_t TextHash(const char* text) {
  return Id::RunningHash(text, strlen(text));
}

// The key's text, read once for its hash and for every comparison along its chain.
struct KeyText {
  // The hash is computed from text, so text must stay declared before hash. The struct only refers
  // to the key and must not outlive it.
  explicit KeyText(const CString& cstring) : key(cstring), text(CStringText(cstring)), hash(TextHash(text)) {}
  const CString& key;
  const char* text;
  uint64_t hash;
};

bool SameKey(const HashMap::Node& node, const KeyText& key) {
  // Comparing the stored hashes first spares most strcmp calls; equal hashes alone do not prove
  // equal keys.
  if (node.hash != key.hash) return false;
  if (node.key.GetObject() == key.key.GetObject()) return true;
  return strcmp(CStringText(node.key), key.text) == 0;
}

void DeleteNode(HashMap::Node* node) {
  node->~Node();
  Free(node);
}

}  // namespace

uint64_t HashMap::KeyHash(const CString& key) {
  return TextHash(CStringText(key));
}

// The answer points into the node, so it lasts only as long as the entry does.
CString* HashMap::Find(const CString& key) {
  if (buckets_ == nullptr) return nullptr;
  const KeyText wanted(key);
  for (Node* node = buckets_[wanted.hash & static_cast<uint64_t>(mask_)].first; node != nullptr;
       node = node->next) {
    if (SameKey(*node, wanted)) return &node->value;
  }
  return nullptr;
}

// Call it only while the bucket's chain is still empty, before the first node is linked. Each
// bucket is then listed once, and the list cannot outgrow its array, which has one slot per
// bucket.
void HashMap::MarkUsed(Bucket* bucket) {
  bucket->usedIndex = usedCount_;
  usedBuckets_[usedCount_++] = bucket;
}

bool HashMap::Grow(int64_t n) {
  auto* buckets = static_cast<Bucket*>(Alloc(n * static_cast<int64_t>(sizeof(Bucket)), HASHMAP_BUCKETS));
  auto* used = static_cast<Bucket**>(Alloc(n * static_cast<int64_t>(sizeof(Bucket*)), HASHMAP_USED_BUCKETS));
  // Both arrays are obtained before any member changes, so a failure leaves the table as it was.
  if (buckets == nullptr || used == nullptr) {
    Free(buckets);
    Free(used);
    return false;
  }
  Free(usedBuckets_);
  // The new list must be in place before the loop, because MarkUsed writes to it. The old nodes
  // are reached through the old buckets, not through the old list.
  usedBuckets_ = used;
  usedCount_ = 0;
  memset(static_cast<void*>(buckets), 0, static_cast<size_t>(n) * sizeof(Bucket));
  // An empty table has mask_ -1, so the first Grow moves nothing.
  for (int64_t i = 0; i <= mask_; ++i) {
    for (Node* node = buckets_[i].first; node != nullptr;) {
      Node* next = node->next;
      // The stored hash saves reading the key again. With 32 buckets hash 45 sits in bucket 13 (45
      // & 31); with 64 it moves to bucket 45.
      Bucket* target = &buckets[node->hash & static_cast<uint64_t>(n - 1)];
      if (target->first == nullptr) MarkUsed(target);
      node->next = target->first;
      target->first = node;
      node = next;
    }
  }
  Free(buckets_);
  buckets_ = buckets;
  mask_ = n - 1;
  // 32 buckets at a factor of 0.75 give 24, so the 25th node triggers growth. A factor of zero or
  // less turns growth off.
  threshold_ = loadFactor_ > 0 ? static_cast<int64_t>(static_cast<double>(n) * loadFactor_) : INT64_MAX;
  return true;
}

HashMap::Node* HashMap::Insert(CString&& key, const CString& value, bool& created,
                               const SourceLocation** failure) {
  created = false;
  if (buckets_ == nullptr && !Grow(FirstBucketCount(loadFactor_))) {
    *failure = &HASHMAP_FIRST_BUCKETS_FAILED;
    return nullptr;
  }
  const KeyText wanted(key);
  const uint64_t hash = wanted.hash;
  Bucket* bucket = &buckets_[hash & static_cast<uint64_t>(mask_)];
  for (Node* node = bucket->first; node != nullptr; node = node->next) {
    // An existing entry is returned unchanged, and the caller's key has not been moved from.
    if (SameKey(*node, wanted)) return node;
  }
  void* block = Alloc(sizeof(Node), HASHMAP_NODE);
  if (block == nullptr) {
    *failure = &HASHMAP_NODE_FAILED;
    return nullptr;
  }
  // The key is given away here, so wanted must not be used for comparisons after this.
  Node* node = new (block) Node{bucket->first, hash, static_cast<CString&&>(key), value};
  if (bucket->first == nullptr) MarkUsed(bucket);
  bucket->first = node;
  ++size_;
  created = true;
  // The node is in; a table that cannot grow only gets longer chains.
  if (size_ > threshold_) Grow(mask_ * 2 + 2);
  // Growing relinks nodes without moving them, so this pointer is still good after a Grow.
  return node;
}

Result<HashMap::Node*> HashMap::InsertOrFind(CString&& key, const CString& value, bool& created) {
  const SourceLocation* failure = nullptr;
  Node* node = Insert(static_cast<CString&&>(key), value, created, &failure);
  if (node == nullptr) return ResultFailure<Node*>(RaiseError(*failure, ERROR_TYPE::OUT_OF_MEMORY));
  return ResultValue(node);
}

// Without overwrite, entries already here win over those of the other map. A failure keeps what
// was copied so far; the caller decides whether to drop it.
Result<void> HashMap::CopyFrom(const HashMap& other, bool overwrite) {
  // Inserting while walking the same table could rebuild the lists under the loop.
  if (&other == this) return OK;
  for (int64_t i = 0; i < other.usedCount_; ++i) {
    for (const Node* source = other.usedBuckets_[i]->first; source != nullptr; source = source->next) {
      bool created = false;
      const SourceLocation* failure = nullptr;
      Node* node = Insert(CString(source->key), source->value, created, &failure);
      if (node == nullptr) return ResultFailure(RaiseError(HASHMAP_COPY_FAILED, ERROR_TYPE::OUT_OF_MEMORY));
      if (!created && overwrite) {
        node->key = source->key;
        node->value = source->value;
      }
    }
  }
  return OK;
}

// Deletes the nodes but keeps both arrays, the mask and the threshold, so the table can be
// refilled without allocating buckets again.
void HashMap::Clear() {
  for (int64_t i = 0; i < usedCount_; ++i) {
    for (Node* node = usedBuckets_[i]->first; node != nullptr;) {
      Node* next = node->next;
      DeleteNode(node);
      node = next;
    }
  }
  if (buckets_ != nullptr)
    memset(static_cast<void*>(buckets_), 0, static_cast<size_t>(mask_ + 1) * sizeof(Bucket));
  size_ = 0;
  usedCount_ = 0;
}

void HashMap::Destroy() {
  Clear();
  Free(buckets_);
  buckets_ = nullptr;
  // Back to the unallocated state: with buckets_ null, the next Insert starts again from
  // FirstBucketCount.
  mask_ = -1;
  Free(usedBuckets_);
  usedBuckets_ = nullptr;
  threshold_ = 0;
}

}  // namespace zarnu

#pragma once
// The count word in front of every host-allocated block and shared object. One reference is worth
// 16; the low four bits are the host's but take part in both thresholds below.
#include <atomic>
#include <cstdint>

namespace zarnu {

inline constexpr uint64_t REFERENCE_UNIT = 16;

using ReleaseHook = void (*)(void* object);

inline uint64_t& CountWord(const void* object) {
  return *reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(object)) - 8);
}

inline void AddReference(const void* object) {
  std::atomic_ref<uint64_t>(CountWord(object)).fetch_add(REFERENCE_UNIT, std::memory_order_seq_cst);
}

// The decision comes from the value the atomic operation returned, so exactly one releaser runs the
// hook even when several threads drop their references at once.
inline void ReleaseReference(const void* object, ReleaseHook hook) {
  const uint64_t before =
      std::atomic_ref<uint64_t>(CountWord(object)).fetch_sub(REFERENCE_UNIT, std::memory_order_seq_cst);
  if (before < 2 * REFERENCE_UNIT) hook(const_cast<void*>(object));
}

// A plain read suffices: a holder that sees itself exclusive is the only one that can reach the object.
inline bool IsExclusive(const void* object) {
  return std::atomic_ref<uint64_t>(CountWord(object)).load(std::memory_order_relaxed) < 24;
}

// The object is not yet visible to anyone else, so a plain store is enough.
inline void AdoptNew(const void* object) {
  std::atomic_ref<uint64_t>(CountWord(object)).store(REFERENCE_UNIT, std::memory_order_relaxed);
}

}  // namespace zarnu

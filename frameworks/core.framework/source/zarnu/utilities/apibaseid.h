#pragma once
// Identifiers: a text pointer and one value word packing length, owned flag and a 43-bit hash, so
// that most mismatches are decided by one integer comparison. The host reads them inside every
// registration record.
#include <cstddef>
#include <cstdint>

namespace zarnu {

struct Id {
  static constexpr uint64_t HASH_MASK = 0x7FFFFFFFFFFull;
  static constexpr uint64_t OWNED = 1ull << 43;
  static constexpr int LENGTH_SHIFT = 44;
  static constexpr uint64_t LENGTH_MASK = 0xFFFFFull;

  const char* text;
  uint64_t value;

  // Value word of a text that outlives the identifier (owned flag clear); null gives 0.
  static uint64_t Hash(const char* text);
  static uint64_t Hash(const char* text, size_t length);

  // Points at the text without copying; the caller guarantees its lifetime.
  void InitLiteral(const char* literal);
  // Gives up the current text (releasing an owned block) and leaves the empty identifier.
  void Reset();

  uint64_t Length() const { return value >> LENGTH_SHIFT; }
  bool IsOwned() const { return (value & OWNED) != 0; }
};
static_assert(offsetof(Id, text) == 0);
static_assert(offsetof(Id, value) == 8);
static_assert(sizeof(Id) == 16);

}  // namespace zarnu

#pragma once
// Identifiers: a text pointer and one value word packing length, owned flag and a 43-bit hash, so
// that most mismatches are decided by one integer comparison. The host reads them inside every
// registration record, so the value word is computed exactly as the core runtime computes it.
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zarnu {

template <typename TAG>
class TextReference;
struct StringTag;
struct CStringTag;
using String = TextReference<StringTag>;
using CString = TextReference<CStringTag>;

struct InternedId;

struct Id {
  // [value] The value word's parts: the 43-bit hash, the owned flag, the 20-bit length above them.
  static constexpr uint64_t HASH_MASK = 0x7FFFFFFFFFFull;
  static constexpr uint64_t OWNED = 1ull << 43;
  static constexpr int LENGTH_SHIFT = 44;
  static constexpr uint64_t LENGTH_MASK = 0xFFFFFull;

  // Either a constant text (owned flag clear) or a block from Alloc with a count word in front that
  // every holder of the same owned text shares.
  const char* text = nullptr;  // [borrowed, null ok] The text, Length() bytes; null when empty.
  uint64_t value = 0;          // [value] Length, owned flag and hash; 0 for the empty identifier.

  // [any time, any thread] The empty identifier.
  constexpr Id() = default;
  // [any time, any thread] A constant text with its value word.
  constexpr Id(const char* literal, uint64_t valueWord) : text(literal), value(valueWord) {}
  // [bound, any thread] Copies share an owned text by reference; no text is ever copied.
  Id(const Id& other);
  Id& operator=(const Id& other) {
    Assign(other);
    return *this;
  }
  constexpr ~Id() { Reset(); }

  // [any time, any thread, borrowed] A hashed identifier of a text that outlives it.
  static constexpr Id Literal(const char* literal) { return Id(literal, Hash(literal)); }
  // [any time, any thread, borrowed] The same, hashed at build time: a record built from it needs no work at
  // load for its identifier.
  static consteval Id Constant(const char* literal) { return Id(literal, Hash(literal)); }
  // [any time, any thread, null ok] Value word of a constant text (owned flag clear); null gives 0.
  static constexpr uint64_t Hash(const char* text) {
    if (text == nullptr) return 0;
    if (std::is_constant_evaluated()) {
      size_t length = 0;
      while (text[length] != 0) ++length;
      return ValueWord(length, RunningHashBytewise(text, length));
    }
    return HashText(text);
  }
  // [any time, any thread] The value word of length bytes of text.
  static constexpr uint64_t Hash(const char* text, size_t length) {
    if (std::is_constant_evaluated()) return ValueWord(length, RunningHashBytewise(text, length));
    return HashBytes(text, length);
  }
  // [any time, any thread] The running hash h = 31h + b over the bytes, one byte per step: the definition
  // the fast form keeps.
  static constexpr uint64_t RunningHashBytewise(const char* text, size_t length) {
    uint64_t h = 0;
    for (size_t i = 0; i < length; ++i) h = h * 31 + static_cast<unsigned char>(text[i]);
    return h;
  }
  // [any time, any thread] The same running hash, eight bytes per step; what every hash at run time uses.
  static uint64_t RunningHash(const char* text, size_t length);

  // [bound, any thread, borrowed] Points at the text without copying; the caller guarantees its lifetime.
  void InitLiteral(const char* literal);
  // [bound, any thread, null ok] Copies the text into an owned block. Null or empty text leaves the empty
  // identifier; false means out of memory, which also leaves the empty identifier.
  [[nodiscard]] bool InitCopy(const char* source);
  // [bound, any thread] As InitCopy, for the bytes before the first zero within the first maximum bytes.
  [[nodiscard]] bool InitFromBlock(const void* block, int64_t maximum);
  // [bound, any thread] The string's text as UTF-8, copied as by InitCopy; false when it cannot be
  // converted or copied.
  [[nodiscard]] bool InitFromString(const String& string);
  // [bound, any thread] The byte string's own bytes, copied as by InitCopy.
  [[nodiscard]] bool InitFromCString(const CString& cstring);
  // [bound, any thread] Shares the other identifier's text, as a copy does.
  void Assign(const Id& other);
  // [bound, any thread, null ok] Copies the identifier at the start of the interned block; null reads as
  // the empty identifier.
  void Assign(const InternedId& other);
  // [bound, any thread] Gives up the current text (releasing one reference to an owned block) and leaves the
  // empty identifier.
  constexpr void Reset() {
    if (IsOwned() && text != nullptr) ReleaseText(text);
    text = nullptr;
    value = 0;
  }

  // [any time, any thread] The owned flag does not take part: a literal and an owned copy of the same
  // text are equal.
  static bool Equals(const Id& a, const Id& b) {
    if (((a.value ^ b.value) & ~OWNED) != 0) return false;
    if (a.text == b.text) return true;
    return a.text != nullptr && b.text != nullptr && memcmp(a.text, b.text, a.Length()) == 0;
  }
  bool operator==(const Id& other) const { return Equals(*this, other); }

  // [any time, any thread] The text's length in bytes, whether the text is owned, whether it is empty.
  constexpr uint64_t Length() const { return value >> LENGTH_SHIFT; }
  constexpr bool IsOwned() const { return (value & OWNED) != 0; }
  constexpr bool IsEmpty() const { return value == 0; }

 private:
  static constexpr uint64_t ValueWord(size_t length, uint64_t runningHash) {
    return ((static_cast<uint64_t>(length) & LENGTH_MASK) << LENGTH_SHIFT) + (runningHash & HASH_MASK);
  }
  // The run-time hashes, out of line: a count of their calls is the count of hashes computed.
  static uint64_t HashText(const char* text);
  static uint64_t HashBytes(const char* text, size_t length);
  static void ReleaseText(const char* text);
  bool InitOwned(const char* source, size_t length);
};
// [any time, any thread, borrowed] The record that stands for a null identifier wherever one is read by
// reference; never written.
const Id& EmptyId();

// ---- Behind the author's API: the layout the host reads ----

static_assert(offsetof(Id, text) == 0);
static_assert(offsetof(Id, value) == 8);
static_assert(sizeof(Id) == 16);

}  // namespace zarnu

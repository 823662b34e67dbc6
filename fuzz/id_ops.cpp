// Identifier operations in any order against a reference: the value word packs length, owned flag and
// the 43-bit hash h = h * 31 + byte; equality is equality of the texts; owned texts are shared and freed
// once.
#include <deque>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "zarnu/utilities/apibaseid.h"

namespace {

constexpr int SLOTS = 4;

// An identifier without text (null) differs from one pointing at an empty literal.
struct Reference {
  // The text is kept as "" for a null identifier too, so null alone tells it from an empty
  // literal.
  std::string text;
  bool owned = false;
  bool null = true;
};

// Length sits from bit 44 up, the owned flag at bit 43, the hash below. "ab" hashes to 97 * 31 +
// 98 = 3105, so its word is (2 << 44) | 3105, plus 1 << 43 when owned. Empty text gives 0 whatever
// the flags. Bytes are taken unsigned, or 0xC3 would be added as a negative number.
uint64_t ValueWord(const Reference& id) {
  uint64_t hash = 0;
  for (const unsigned char c : id.text) hash = hash * 31 + c;
  if (id.text.empty()) return 0;
  return (static_cast<uint64_t>(id.text.size() & 0xFFFFF) << 44) | (hash & 0x7FFFFFFFFFFull) |
         (id.owned ? 1ull << 43 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::AttachedHost();
  fuzzsupport::NoLeak noLeak;
  fuzzsupport::Bytes bytes(data, size);
  // A deque keeps its elements in place as it grows; a vector would move them and leave
  // identifiers pointing at freed text.
  std::deque<std::string> literals;  // outlive the identifiers that point at them
  {
    zarnu::Id ids[SLOTS];
    Reference reference[SLOTS];
    while (!bytes.Empty()) {
      const int slot = static_cast<int>(bytes.Below(SLOTS));
      Reference& ref = reference[slot];
      switch (bytes.Below(6)) {
        case 0: {
          const std::string text = bytes.Text(12, "abcAB.\xc3\x80");
          // This leaves the switch, not the loop: after a refusal the checks below expect the slot
          // unchanged.
          if (!ids[slot].InitCopy(text.c_str())) break;
          ref = {text, !text.empty(), text.empty()};
          break;
        }
        case 1: {
          // The explicit length 4 keeps the zero byte in the alphabet.
          const std::string block = bytes.Text(12, std::string_view("ab.\0", 4));
          const int64_t maximum = bytes.Below(14);
          if (!ids[slot].InitFromBlock(block.data(), maximum)) break;
          // Cut at the maximum, then at the first zero byte: "ab\0a" with maximum 4 gives "ab",
          // with 1 gives "a".
          const std::string taken = block.substr(0, static_cast<size_t>(maximum)).c_str();
          ref = {taken, !taken.empty(), taken.empty()};
          break;
        }
        case 2: {
          const std::string& text = literals.emplace_back(bytes.Text(12, "abcAB."));
          ids[slot].InitLiteral(text.c_str());
          ref = {text, false, false};
          break;
        }
        case 3: {
          const int other = static_cast<int>(bytes.Below(SLOTS));
          // other may equal slot, so self-assignment is covered.
          ids[slot] = ids[other];
          ref = reference[other];
          break;
        }
        case 4:
          ids[slot].Reset();
          ref = {};
          break;
        default: {
          const int other = static_cast<int>(bytes.Below(SLOTS));
          // Ownership is left out: an owned "ab" equals a literal "ab".
          const bool equal = ref.null == reference[other].null && ref.text == reference[other].text;
          fuzzsupport::Expect(zarnu::Id::Equals(ids[slot], ids[other]) == equal,
                              "equality of \"" + ref.text + "\" and \"" + reference[other].text + "\"");
          break;
        }
      }
      fuzzsupport::Expect(ids[slot].value == ValueWord(ref), "value word of \"" + ref.text + "\"");
      fuzzsupport::Expect(
          ref.null ? ids[slot].text == nullptr : ids[slot].text != nullptr && ids[slot].text == ref.text,
          "text of \"" + ref.text + "\"");
      // Hash sees only the text and cannot set the owned bit, so owned identifiers are skipped.
      if (!ref.owned) {
        fuzzsupport::Expect(zarnu::Id::Hash(ref.text.c_str()) == ValueWord(ref), "hash of a literal");
      }
    }
  }
  return 0;
}

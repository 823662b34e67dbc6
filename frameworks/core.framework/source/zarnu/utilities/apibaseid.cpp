#include "zarnu/utilities/apibaseid.h"

#include "zarnu/baseref.h"
#include "zarnu/memory.h"

namespace zarnu {

uint64_t Id::Hash(const char* text, size_t length) {
  uint64_t h = 0;
  for (size_t i = 0; i < length; ++i) h = h * 31 + static_cast<unsigned char>(text[i]);
  return ((static_cast<uint64_t>(length) & LENGTH_MASK) << LENGTH_SHIFT) + (h & HASH_MASK);
}

uint64_t Id::Hash(const char* text) {
  if (text == nullptr) return 0;
  size_t length = 0;
  while (text[length] != 0) ++length;
  return Hash(text, length);
}

void Id::InitLiteral(const char* literal) {
  Reset();
  text = literal;
  value = Hash(literal);
}

void Id::Reset() {
  if (IsOwned() && text != nullptr) ReleaseReference(text, &Free);
  text = nullptr;
  value = 0;
}

}  // namespace zarnu

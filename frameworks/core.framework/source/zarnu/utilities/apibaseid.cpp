#include "zarnu/utilities/apibaseid.h"

#include <string.h>

#include "zarnu/baseref.h"
#include "zarnu/constantids.h"
#include "zarnu/memory.h"

namespace zarnu {

namespace {

// Every owned identifier text is tagged with this one site.
constexpr SourceLocation OWNED_TEXT_SITE = {"apibaseid", 19, 0};

Id g_emptyIdRecord;

}  // namespace

const Id& EmptyId() {
  return g_emptyIdRecord;
}

Id::Id(const Id& other) : text(other.text), value(other.value) {
  if (IsOwned() && text != nullptr) AddReference(text);
}

uint64_t Id::Hash(const char* source, size_t length) {
  uint64_t h = 0;
  for (size_t i = 0; i < length; ++i) h = h * 31 + static_cast<unsigned char>(source[i]);
  return ((static_cast<uint64_t>(length) & LENGTH_MASK) << LENGTH_SHIFT) + (h & HASH_MASK);
}

uint64_t Id::Hash(const char* source) {
  return source == nullptr ? 0 : Hash(source, strlen(source));
}

void Id::InitLiteral(const char* literal) {
  Reset();
  text = literal;
  value = Hash(literal);
}

bool Id::InitOwned(const char* source, size_t length) {
  Reset();
  if (length == 0) return true;
  auto* block = static_cast<char*>(Alloc(static_cast<int64_t>(length) + 1, OWNED_TEXT_SITE));
  if (block == nullptr) return false;
  // A fresh block's count word is zero; this identifier holds the first reference.
  AddReference(block);
  memcpy(block, source, length);
  block[length] = 0;
  text = block;
  value = Hash(block, length) | OWNED;
  return true;
}

bool Id::InitCopy(const char* source) {
  return InitOwned(source, source == nullptr ? 0 : strlen(source));
}

bool Id::InitFromBlock(const void* block, int64_t maximum) {
  if (block == nullptr || maximum <= 0) return InitOwned(nullptr, 0);
  const auto* bytes = static_cast<const char*>(block);
  const void* end = memchr(bytes, 0, static_cast<size_t>(maximum));
  const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - bytes)
                                       : static_cast<size_t>(maximum);
  return InitOwned(bytes, length);
}

void Id::Assign(const Id& other) {
  if (&other == this) return;
  // Take the new reference before dropping the old one: other may share this identifier's block.
  if (other.IsOwned() && other.text != nullptr) AddReference(other.text);
  Reset();
  text = other.text;
  value = other.value;
}

void Id::Reset() {
  if (IsOwned() && text != nullptr) ReleaseReference(text, &Free);
  text = nullptr;
  value = 0;
}

bool Id::Equals(const Id& a, const Id& b) {
  if (((a.value ^ b.value) & ~OWNED) != 0) return false;
  if (a.text == b.text) return true;
  if (a.text == nullptr || b.text == nullptr) return false;
  // Texts with the same hash mostly share their start, so the end tells them apart sooner.
  for (uint64_t i = a.Length(); i > 0; --i) {
    if (a.text[i - 1] != b.text[i - 1]) return false;
  }
  return true;
}

bool HashConstantIds(Id* const* ids, int64_t count) {
  for (int64_t i = 0; i < count; ++i) ids[i]->value = Id::Hash(ids[i]->text);
  return true;
}

}  // namespace zarnu

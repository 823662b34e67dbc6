#include "zarnu/utilities/apibaseid.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zarnu/baseref.h"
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

namespace {

// Eight bytes, first byte lowest, whatever the machine's byte order.
uint64_t LoadLittleEndian64(const char* bytes) {
  uint64_t word;
  memcpy(&word, bytes, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

uint32_t LoadLittleEndian32(const char* bytes) {
  uint32_t word;
  memcpy(&word, bytes, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap32(word);
#endif
  return word;
}

constexpr uint64_t P2 = 31ull * 31;
constexpr uint64_t P4 = P2 * P2;
constexpr uint64_t P8 = P4 * P4;

// b0·31^7 + b1·31^6 + ... + b7 for the eight bytes of a word, b0 its lowest. Neighbouring bytes are
// combined in 16-bit lanes, then pairs of those in 32-bit lanes; no lane can carry into the next (255·32
// < 2^16, 8160·962 < 2^32), and the sum is below 2^64, so it is exact.
uint64_t EightByteTerm(uint64_t word) {
  const uint64_t pairs = (word & 0x00FF00FF00FF00FFull) * 31 + ((word >> 8) & 0x00FF00FF00FF00FFull);
  const uint64_t quads = (pairs & 0x0000FFFF0000FFFFull) * P2 + ((pairs >> 16) & 0x0000FFFF0000FFFFull);
  return (quads & 0xFFFFFFFFull) * P4 + (quads >> 32);
}

#if defined(__SSE2__)
// EightByteTerm of both words of sixteen bytes, one in each 64-bit lane: the same three steps, the
// first two as multiply-adds of neighbouring 16-bit lanes.
__m128i SixteenByteTerms(const char* bytes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i byteWeights = _mm_set1_epi32(0x0001001F);  // b·31 + the next b
  const __m128i pairWeights = _mm_set1_epi32(0x000103C1);  // p·961 + the next p
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), byteWeights),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), byteWeights));
  const __m128i quads = _mm_madd_epi16(pairs, pairWeights);
  return _mm_add_epi64(_mm_mul_epu32(quads, _mm_set1_epi64x(static_cast<int64_t>(P4))),
                       _mm_srli_epi64(quads, 32));
}
#endif

// h·31^8 + term is eight steps of h·31 + b. Two words per pass: their terms are combined apart from h,
// so that one multiplication per sixteen bytes depends on the last.
inline uint64_t Running(const char* text, size_t length) {
  uint64_t h = 0;
  size_t i = 0;
  for (; i + 16 <= length; i += 16) {
#if defined(__SSE2__)
    const __m128i terms = SixteenByteTerms(text + i);
    const auto first = static_cast<uint64_t>(_mm_cvtsi128_si64(terms));
    const auto second = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(terms, terms)));
#else
    const uint64_t first = EightByteTerm(LoadLittleEndian64(text + i));
    const uint64_t second = EightByteTerm(LoadLittleEndian64(text + i + 8));
#endif
    h = h * (P8 * P8) + (first * P8 + second);
  }
  if (i + 8 <= length) {
    h = h * P8 + EightByteTerm(LoadLittleEndian64(text + i));
    i += 8;
  }
  if (i + 4 <= length) {
    // The first step of EightByteTerm on four bytes: b0·31 + b1 and b2·31 + b3 in 16-bit lanes.
    const uint64_t word = LoadLittleEndian32(text + i);
    const uint64_t pairs = (word & 0x00FF00FFull) * 31 + ((word >> 8) & 0x00FF00FFull);
    h = h * P4 + (pairs & 0xFFFFull) * P2 + (pairs >> 16);
    i += 4;
  }
  for (; i < length; ++i) h = h * 31 + static_cast<unsigned char>(text[i]);
  return h;
}

}  // namespace

uint64_t Id::RunningHash(const char* text, size_t length) {
  return Running(text, length);
}

uint64_t Id::HashBytes(const char* text, size_t length) {
  return ValueWord(length, Running(text, length));
}

uint64_t Id::HashText(const char* text) {
  return HashBytes(text, strlen(text));
}

void Id::ReleaseText(const char* text) {
  ReleaseReference(text, &Free);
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

}  // namespace zarnu

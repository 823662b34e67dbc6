/*
 * Builds and reads the reference-counted text objects used for strings and filenames. Both kinds
 * share one layout and differ only in the magic word, which the readers check before they use the
 * length. The count sits in the eight bytes before the payload and moves in steps of 16: a new
 * object starts with one reference, and releasing the last one returns the memory to the
 * allocator.
 */
#include "mhost/objects.h"

#include <atomic>
#include <cstring>

#include "mhost/allocator.h"
#include "mhost/wire.h"

namespace mhost {

namespace {

// Payload: [magic 8][length 8][bytes ... 0].
constexpr size_t MAGIC_AT = 0, LENGTH_AT = 8, TEXT_AT = 16;

void* MakeTextObject(Allocator& allocator, uint64_t magic, const std::string& text) {
  // "abc" takes 16 + 3 + 1 = 20 bytes. The closing zero is never written, as it comes from asking
  // for cleared memory.
  auto size = static_cast<int64_t>(TEXT_AT + text.size() + 1);
  void* object = allocator.Alloc(size, true, nullptr, 0);
  if (object == nullptr) return nullptr;
  wire::Write<uint64_t>(object, MAGIC_AT, magic);
  wire::Write<int64_t>(object, LENGTH_AT, static_cast<int64_t>(text.size()));
  std::memcpy(static_cast<char*>(object) + TEXT_AT, text.data(), text.size());
  return object;
}

uint64_t& CountWord(void* object) { return *reinterpret_cast<uint64_t*>(static_cast<char*>(object) - 8); }

// A null object reads as empty text and succeeds; a wrong magic word fails and leaves the text
// empty.
bool TextOf(const void* object, uint64_t magic, std::string* text) {
  text->clear();
  if (object == nullptr) return true;
  if (wire::Read<uint64_t>(object, MAGIC_AT) != magic) return false;
  const auto length = wire::Read<int64_t>(object, LENGTH_AT);
  text->assign(static_cast<const char*>(object) + TEXT_AT, static_cast<size_t>(length));
  return true;
}

}  // namespace

void* MakeStringObject(Allocator& allocator, const std::string& utf8) {
  void* object = MakeTextObject(allocator, STRING_MAGIC, utf8);
  if (object != nullptr) CountWord(object) = 16;
  return object;
}

bool StringObjectText(const void* object, std::string* utf8) { return TextOf(object, STRING_MAGIC, utf8); }

void* MakeFilenameObject(Allocator& allocator, const std::string& path) {
  void* object = MakeTextObject(allocator, FILENAME_MAGIC, path);
  if (object != nullptr) CountWord(object) = 16;
  return object;
}

bool FilenameObjectText(const void* object, std::string* path) { return TextOf(object, FILENAME_MAGIC, path); }

void RetainObject(void* object) { std::atomic_ref<uint64_t>(CountWord(object)).fetch_add(16); }

void ReleaseObject(Allocator& allocator, void* object) {
  if (object == nullptr) return;
  // fetch_sub returns the count before the subtraction: 16 means this was the last reference and
  // frees the object, while 32 leaves one holder.
  if (std::atomic_ref<uint64_t>(CountWord(object)).fetch_sub(16) < 32) allocator.Free(object);
}

}  // namespace mhost

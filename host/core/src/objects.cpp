#include "mhost/core/objects.h"

#include <atomic>
#include <cstring>

#include "mhost/core/allocator.h"
#include "mhost/core/utf8.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

// File-name payload: [magic 8][length 8][bytes ... 0].
constexpr size_t MAGIC_AT = 0, LENGTH_AT = 8, TEXT_AT = 16;

}  // namespace

void* MakeStringObject(Allocator& allocator, const std::string& utf8) {
  return NewStringObject(allocator, DecodeUtf8(utf8));
}

bool StringObjectText(const void* object, std::string* utf8) {
  std::u32string text;
  const bool isString = StringText(object, &text);
  *utf8 = EncodeUtf8(text);
  return isString;
}

void* MakeFilenameObject(Allocator& allocator, const std::string& path) {
  auto size = static_cast<int64_t>(TEXT_AT + path.size() + 1);
  void* object = allocator.Alloc(size, true, nullptr, 0);
  if (object == nullptr) return nullptr;
  wire::Write<uint64_t>(object, MAGIC_AT, FILENAME_MAGIC);
  wire::Write<int64_t>(object, LENGTH_AT, static_cast<int64_t>(path.size()));
  std::memcpy(static_cast<char*>(object) + TEXT_AT, path.data(), path.size());
  wire::CountWordOf(object).store(wire::ONE_REFERENCE);
  return object;
}

bool FilenameObjectText(const void* object, std::string* path) {
  path->clear();
  // Null reads as an empty path, not as a failure.
  if (object == nullptr) return true;
  if (wire::Read<uint64_t>(object, MAGIC_AT) != FILENAME_MAGIC) return false;
  const auto length = wire::Read<int64_t>(object, LENGTH_AT);
  path->assign(static_cast<const char*>(object) + TEXT_AT, static_cast<size_t>(length));
  return true;
}

void RetainObject(void* object) {
  wire::CountWordOf(object).fetch_add(wire::ONE_REFERENCE);
}

void ReleaseObject(Allocator& allocator, void* object) {
  if (object == nullptr) return;
  if (!wire::DropReference(object)) return;
  const auto magic = wire::Read<uint64_t>(object, MAGIC_AT);
  if (magic == STRING_MAGIC || magic == CSTRING_MAGIC) {
    FreeTextObject(allocator, object);
  } else {
    allocator.Free(object);
  }
}

}  // namespace mhost

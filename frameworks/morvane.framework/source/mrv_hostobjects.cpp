#include "mrv_hostobjects.h"

#include "zarnu/memory.h"

namespace mrv {

namespace {

constexpr zarnu::SourceLocation STORED_TEXT_SITE{"mrv_hostobjects", 14, 0};

}  // namespace

zarnu::String ReadStoredText(const Position10Object* object) {
  const int64_t count = GetStoredByteCount(object);
  if (count <= 0) return zarnu::String();
  // Blocks of the host's readers come in multiples of 16 bytes.
  char* buffer = static_cast<char*>(zarnu::Alloc((count + 15) / 16 * 16, STORED_TEXT_SITE));
  if (buffer == nullptr) return zarnu::String();
  zarnu::String text;
  if (ReadStoredBytes(object, buffer, count)) text = zarnu::StringFromCText(buffer, count - 1);
  zarnu::Free(buffer);
  return text;
}

}  // namespace mrv

#pragma once
// What the core's string files share: the object payload and the checks every method makes.
#include <cstdint>
#include <string>
#include <string_view>

namespace mhost {

class Allocator;

namespace textobject {

// Payload of a string or byte-string object. Unicode data holds capacity + 1 code points, byte data
// capacity + 1 bytes; the element after the text is always zero.
struct TextObject {
  uint64_t magic;
  int64_t length;
  int64_t capacity;
  void* data;
};

// Host bit 3 of the count word: the core keeps the object for others (literals, default instances).
inline constexpr uint64_t SHARED_BIT = 8;

TextObject* As(const void* object, uint64_t magic);
// The current context's allocator; null (with a recorded fault) outside a context.
Allocator* Memory();
// The error answered for a failure detected at `line` of this core.
void* Fail(int32_t errorType, int64_t line);
// True when the object may be changed; else records the caller's fault.
bool Exclusive(const void* object, const char* method);
// The object behind a method's object argument, of the given kind; records a fault when it is not.
TextObject* Target(const void* object, uint64_t magic, const char* method);

// Replace or extend the content; false when out of memory (the object is unchanged then).
bool SetUnicode(Allocator& allocator, TextObject* text, std::u32string_view content);
bool SetBytes(Allocator& allocator, TextObject* text, std::string_view content);
bool AppendUnicode(Allocator& allocator, TextObject* text, std::u32string_view content);
bool AppendBytes(Allocator& allocator, TextObject* text, std::string_view content);

std::u32string_view UnicodeOf(const TextObject* text);
std::string_view BytesOf(const TextObject* text);

// The text behind a reference word argument: null or a null word read as empty, a string as its code
// points, a byte string as its bytes decoded. False (fault recorded) for anything else.
bool ReadReference(const void* reference, std::u32string* text, const char* method);

// Appends count elements of elementSize bytes each through a library's appendable array (the append
// entry of its callback table, which answers room for one element or null).
enum class Appended { ALL, NO_APPEND_ENTRY, OUT_OF_MEMORY };
Appended AppendThrough(const void* appendArray, const void* elements, size_t elementSize, size_t count);
// The same, answering the method's error word: null, or the error (the fault recorded for an array
// without an append entry).
void* AppendOrFail(const void* appendArray, const void* elements, size_t elementSize, size_t count,
                   const char* method);

// A new String object with one reference from the host, null when out of memory.
void* NewString(std::u32string_view content);

}  // namespace textobject

}  // namespace mhost

#pragma once
// The stand-in host reads and writes the plug-in's records only through byte offsets of its own, never
// through the frameworks' declarations: two independent readings make a layout mistake visible.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace mhost::wire {

template <typename T>
T Read(const void* base, size_t offset) {
  T value;
  // T may be a pointer: then the pointer itself is the word read.
  std::memcpy(&value, static_cast<const char*>(base) + offset,
              sizeof(T));  // NOLINT(bugprone-sizeof-expression)
  return value;
}

template <typename T>
void Write(void* base, size_t offset, T value) {
  std::memcpy(static_cast<char*>(base) + offset, &value, sizeof(T));  // NOLINT(bugprone-sizeof-expression)
}

// The count word in front of every payload the core hands out, shared with the plug-in: changed only
// atomically. The references count from bit 4 up; the bits below are flags.
inline constexpr uint64_t ONE_REFERENCE = 16;
inline std::atomic_ref<uint64_t> CountWordOf(const void* payload) {
  return std::atomic_ref<uint64_t>(
      *reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(payload)) - 8));
}
// Drops one reference; true when it was the last one (the flag bits do not count).
inline bool DropReference(const void* payload) {
  return CountWordOf(payload).fetch_sub(ONE_REFERENCE) < 2 * ONE_REFERENCE;
}

inline void* ReadPointer(const void* base, size_t offset) {
  return Read<void*>(base, offset);
}

inline std::string ReadText(const void* base, size_t offset) {
  const char* text = Read<const char*>(base, offset);
  return text == nullptr ? std::string() : std::string(text);
}

// Value word of an identifier as the host computes it: length in bits 44 up, 43-bit hash below.
inline uint64_t IdValue(const std::string& text) {
  uint64_t h = 0;
  for (unsigned char c : text) h = h * 31 + c;
  return ((static_cast<uint64_t>(text.size()) & 0xFFFFF) << 44) + (h & 0x7FFFFFFFFFFull);
}

// Byte offsets of the plug-in's records.
namespace root {
inline constexpr size_t VERSION = 0, MODULES = 8, HOST_ID = 16, INITIALIZER = 40, SIZE = 88;
}
namespace entity {
inline constexpr size_t KIND = 0, ID_TEXT = 8, ID_VALUE = 16, OWNER = 24, STATE = 32, FLAGS = 40, NEXT = 48;
}
namespace module {
inline constexpr size_t UNITS = 72, ENTITIES = 80, INTERNED_IDS = 88, DATA_TYPES = 112, DEPENDENCIES = 120,
                        DEPENDENCY_COUNT = 128, NEXT_MODULE = 144, ROOT = 152;
}
namespace unit {
inline constexpr size_t MODULE = 56, FIRST_CHILD = 64, LAST_CHILD = 72, USES = 80;
}
namespace nvinterface {
inline constexpr size_t HANDLE = 64, METHODS = 72, HOST_WORD = 80, METHOD_NAMES = 88, METHOD_COUNT = 96,
                        INSTALLER = 104, DATA_TYPE = 112, FALLBACK = 120;
}
// A FormatStatement is one word: its option map, a HashMap of byte-string keys and values, or null.
namespace formatstatement {
inline constexpr size_t MAP = 0;
}
namespace hashmap {
inline constexpr size_t BUCKETS = 8, MASK = 16, SIZE = 40;
inline constexpr size_t BUCKET_SIZE = 16, BUCKET_FIRST = 0;
inline constexpr size_t NODE_NEXT = 0, NODE_HASH = 8, NODE_KEY = 16, NODE_VALUE = 24;
}  // namespace hashmap
// An array handed over as an appendable array: {callback table, array}; slot 17 appends one element.
namespace appendarray {
inline constexpr size_t TABLE = 0, ARRAY = 8;
inline constexpr size_t APPEND_ENTRY = size_t{17} * 8;
}  // namespace appendarray
// Published objects (DECLARATION, COMPONENT, CLASS, REGISTRY): the host's handle and reference cell.
namespace declaration {
inline constexpr size_t HANDLE = 64, CELL = 72;
}
// A configuration entry as a library registers it: texts, category, the variable's address, its type,
// then minimum and maximum (integer and float) or the default text (text types).
namespace configentry {
inline constexpr size_t NAME = 0, HELP = 8, CATEGORY = 16, VARIABLE = 24, TYPE = 32, MINIMUM = 40,
                        MAXIMUM = 48, DEFAULT_TEXT = 48, SIZE = 56;
inline constexpr int32_t BOOL = 0, INT = 1, FLOAT = 2, STRING = 3, STRING_OTHER = 4;
}  // namespace configentry
namespace initialization {
inline constexpr size_t INIT = 72, FREE = 80;
}
// A use of a unit: next, the target by name (twice), the direct target, header, dependency name, flag.
namespace usenode {
inline constexpr size_t NEXT = 0, NAMED_TARGET = 8, NAMED_TARGET_AGAIN = 16, DIRECT_TARGET = 24, HEADER = 32,
                        DEPENDENCY_NAME = 40, FLAG = 48, SIZE = 56;
}
// INTERFACE_NVMTABLE: the buffer the host fills and the filler (buffer, class table word) -> bool.
namespace nvmtable {
inline constexpr size_t BUFFER = 72, FILLER = 80;
}
// A data-type registration: the type the host filled, the next node, the getter.
namespace datatypenode {
inline constexpr size_t TYPE = 0, NEXT = 8, GETTER = 16;
}
namespace internedrequest {
inline constexpr size_t VARIABLE = 0, TEXT = 8, NEXT = 16;
}
// An identifier: text pointer, then the value word (length from bit 44, owned flag at bit 43).
namespace id {
inline constexpr size_t TEXT = 0, VALUE = 8, SIZE = 16;
inline constexpr uint64_t OWNED = 1ull << 43;
inline constexpr int LENGTH_SHIFT = 44;
}  // namespace id
namespace kind {
inline constexpr int32_t INTERFACE = 1, NVMTABLE = 2, NONVIRTUAL_INTERFACE = 3, DECLARATION = 4,
                         COMPONENT = 5, CLASS = 6, TRANSLATION_UNIT = 7, MODULE = 8, INITIALIZATION = 9,
                         DEPENDENCY = 10, REGISTRY = 11;
}

}  // namespace mhost::wire

// The core's conversions between numbers and text, "@" formatting and enumeration texts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "mhost/core/allocator.h"
#include "mhost/core/context.h"
#include "mhost/core/objects.h"
#include "mhost/core/options.h"
#include "mhost/core/runtime.h"
#include "mhost/core/strings.h"
#include "mhost/core/trace.h"
#include "mhost/core/utf8.h"
#include "mhost/core/wire.h"
#include "strings_private.h"

namespace mhost {

using textobject::TextObject;

namespace {

// Longer paddings and precisions than these say nothing more and are cut.
constexpr int64_t MAX_FLOAT_WIDTH = 1024, MAX_FLOAT_DIGITS = 100;

uint64_t TextHash(std::string_view text) {
  uint64_t h = 0;
  for (unsigned char c : text) h = h * 31 + c;
  return h;
}

// The byte-string value under `key` in the statement's option map, if any.
bool FindOption(const void* map, std::string_view key, std::string* value) {
  const void* buckets = wire::ReadPointer(map, wire::hashmap::BUCKETS);
  const auto mask = wire::Read<int64_t>(map, wire::hashmap::MASK);
  if (buckets == nullptr || mask < 0) return false;
  const uint64_t hash = TextHash(key);
  const auto bucket = static_cast<size_t>(hash & static_cast<uint64_t>(mask)) * wire::hashmap::BUCKET_SIZE;
  // A chain longer than the map's node count is a broken map; the walk stops there.
  int64_t steps = wire::Read<int64_t>(map, wire::hashmap::SIZE);
  for (const void* node = wire::ReadPointer(buckets, bucket + wire::hashmap::BUCKET_FIRST); node != nullptr;
       node = wire::ReadPointer(node, wire::hashmap::NODE_NEXT)) {
    if (steps-- <= 0) {
      CoreContext::RecordFault("a format statement's option map has a chain longer than its node count");
      return false;
    }
    if (wire::Read<uint64_t>(node, wire::hashmap::NODE_HASH) != hash) continue;
    std::string name;
    if (!CStringText(wire::ReadPointer(node, wire::hashmap::NODE_KEY), &name) ||
        !CStringText(wire::ReadPointer(node, wire::hashmap::NODE_VALUE), value)) {
      CoreContext::RecordFault("a format statement holds an option that is not a host byte string");
      return false;
    }
    if (name == key) return true;
  }
  return false;
}

// The option as FormatStatement's Get answers it: the named one, else the one under the empty name.
std::string FormatOption(const void* statement, std::string_view name) {
  const void* map = statement == nullptr ? nullptr : wire::ReadPointer(statement, wire::formatstatement::MAP);
  std::string value;
  if (map == nullptr) return value;
  if (!FindOption(map, name, &value)) FindOption(map, "", &value);
  return value;
}

bool ValidSize(int64_t size, const char* method) {
  if (size == 1 || size == 2 || size == 4 || size == 8) return true;
  CoreContext::RecordFault(std::string(method) + " called with size " + std::to_string(size));
  return false;
}

std::string IntegerText(uint64_t bits, bool isSigned, int64_t size, bool hex) {
  const int width = static_cast<int>(size * 8);
  const uint64_t mask = width == 64 ? ~0ull : (1ull << width) - 1;
  bits &= mask;
  char buffer[32];
  std::to_chars_result end{};
  if (hex) {
    end = std::to_chars(buffer, buffer + sizeof(buffer), bits, 16);
  } else if (isSigned) {
    const uint64_t sign = 1ull << (width - 1);
    const auto value = static_cast<int64_t>((bits ^ sign) - sign);
    end = std::to_chars(buffer, buffer + sizeof(buffer), value);
  } else {
    end = std::to_chars(buffer, buffer + sizeof(buffer), bits);
  }
  return std::string(buffer, end.ptr);
}

// Appends ASCII text to a string or byte-string object.
void* AppendAscii(void* object, const std::string& text, const char* method) {
  Allocator* memory = textobject::Memory();
  TextObject* unicode = textobject::As(object, STRING_MAGIC);
  TextObject* bytes = textobject::As(object, CSTRING_MAGIC);
  if (memory == nullptr || (unicode == nullptr && bytes == nullptr)) {
    CoreContext::RecordFault(std::string(method) +
                             (object == nullptr ? " called with a null object"
                                                : " called with an object that is not a host string"));
    return textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
  }
  if (!textobject::Exclusive(object, method)) return textobject::Fail(ERROR_ILLEGAL_STATE, __LINE__);
  const bool appended = unicode != nullptr ? textobject::AppendUnicode(*memory, unicode, DecodeUtf8(text))
                                           : textobject::AppendBytes(*memory, bytes, text);
  return appended ? nullptr : textobject::Fail(ERROR_OUT_OF_MEMORY, __LINE__);
}

void* AppendNumber(void* object, uint64_t bits, bool isSigned, int64_t size, const void* statement,
                   const char* method) {
  if (!ValidSize(size, method)) size = 8;
  const bool hex = FormatOption(statement, "int") == "x";
  return AppendAscii(object, IntegerText(bits, isSigned, size, hex), method);
}

std::u32string FloatText(double value, int64_t before, int64_t digits, bool exponent, uint32_t fill) {
  std::string text;
  if (std::isnan(value)) {
    text = "nan";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else {
    const int precision =
        static_cast<int>(std::min<int64_t>(digits < 0 ? -digits : digits, MAX_FLOAT_DIGITS));
    char buffer[512];
    const auto end =
        std::to_chars(buffer, buffer + sizeof(buffer), value,
                      exponent ? std::chars_format::scientific : std::chars_format::fixed, precision);
    text.assign(buffer, end.ptr);
    const size_t mantissaEnd = std::min(text.find('e'), text.size());
    std::string mantissa = text.substr(0, mantissaEnd);
    const std::string tail = text.substr(mantissaEnd);
    if (digits < 0 && mantissa.find('.') != std::string::npos) {
      mantissa.erase(mantissa.find_last_not_of('0') + 1);
      if (mantissa.back() == '.') mantissa.pop_back();
    }
    // A value that rounds to zero prints without its sign.
    if (mantissa[0] == '-' && mantissa.find_first_not_of("-0.") == std::string::npos) mantissa.erase(0, 1);
    text = mantissa + tail;
  }
  std::u32string out = DecodeUtf8(text);
  const size_t sign = out[0] == U'-' ? 1 : 0;
  const size_t integral = std::min(out.find_first_of(U".e"), out.size()) - sign;
  const auto width = static_cast<size_t>(std::clamp<int64_t>(before, 0, MAX_FLOAT_WIDTH));
  // Zeros go between the sign and the digits, any other fill in front of the sign.
  if (width > integral) out.insert(fill == U'0' ? sign : 0, width - integral, ScalarOrReplacement(fill));
  return out;
}

void** WriteFloat(void** slot, double value, int64_t before, int64_t digits, bool exponent, uint32_t fill) {
  *slot = textobject::NewString(FloatText(value, before, digits, exponent, fill));
  return slot;
}

bool AsciiOf(const void* source, std::string* text, const char* method) {
  std::u32string unicode;
  if (!textobject::ReadReference(source, &unicode, method)) return false;
  text->clear();
  for (char32_t c : unicode) {
    if (c >= 0x80) return false;
    text->push_back(static_cast<char>(c));
  }
  const size_t first = text->find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    text->clear();
    return true;
  }
  text->erase(text->find_last_not_of(" \t\r\n") + 1);
  text->erase(0, first);
  return true;
}

// The names of an enumeration's name block, in order.
std::vector<std::string_view> MemberNames(const char* names) {
  std::vector<std::string_view> members;
  if (names == nullptr) return members;
  for (const char* name = names; *name != '\0'; name += std::strlen(name) + 1) members.emplace_back(name);
  return members;
}

std::string FlagText(uint64_t value, const std::vector<std::string_view>& names, const int64_t* values,
                     uint64_t mask) {
  std::string text;
  uint64_t left = value;
  for (size_t i = 0; i < names.size() && left != 0; ++i) {
    const uint64_t member = static_cast<uint64_t>(values[i]) & mask;
    if (member == 0 || (value & member) != member || (left & member) == 0) continue;
    text += text.empty() ? "" : "|";
    text += names[i];
    left &= ~member;
  }
  if (text.empty()) return {};
  if (left != 0) text += "|0x" + IntegerText(left, false, 8, true);
  return text;
}

}  // namespace

namespace core {

ErrorWord AppendInt(void* object, int64_t value, int64_t size, const void* formatStatement) {
  return AppendNumber(object, static_cast<uint64_t>(value), true, size, formatStatement, "AppendInt");
}

ErrorWord AppendUInt(void* object, uint64_t value, int64_t size, const void* formatStatement) {
  return AppendNumber(object, value, false, size, formatStatement, "AppendUInt");
}

void** FloatToString32(void** slot, float value, int64_t before, int64_t digits, bool exponent, uint32_t fill,
                       const void*) {
  return WriteFloat(slot, value, before, digits, exponent, fill);
}

void** FloatToString64(void** slot, double value, int64_t before, int64_t digits, bool exponent,
                       uint32_t fill, const void*) {
  return WriteFloat(slot, value, before, digits, exponent, fill);
}

FloatResult StringToFloat(const void* source, const void*, const void*) {
  std::string text;
  if (!AsciiOf(source, &text, "StringToFloat") || text.empty())
    return {textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__), 0.0};
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  if (*begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
  double value = 0.0;
  const auto [stop, status] = std::from_chars(begin, end, value);
  if (status == std::errc::result_out_of_range) {
    // Out of range: the infinity of its sign for a large value, zero for a tiny one.
    return {textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__), std::strtod(begin, nullptr)};
  }
  if (status != std::errc() || stop != end) return {textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__), 0.0};
  return {nullptr, value};
}

int64_t ScanParameterBasic(const void* source, bool isSigned, const void*, const void*, bool* error) {
  auto fail = [error](int64_t answer) {
    if (error != nullptr) *error = true;
    return answer;
  };
  std::string text;
  if (!AsciiOf(source, &text, "ScanParameterBasic") || text.empty()) return fail(0);
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  if (*begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+') ++begin;
  if (isSigned) {
    int64_t value = 0;
    const auto [stop, status] = std::from_chars(begin, end, value);
    if (status == std::errc::result_out_of_range) {
      return fail(*begin == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max());
    }
    return status != std::errc() || stop != end ? fail(0) : value;
  }
  uint64_t value = 0;
  const auto [stop, status] = std::from_chars(begin, end, value);
  if (status == std::errc::result_out_of_range) return fail(-1);  // all bits: the largest unsigned value
  return status != std::errc() || stop != end ? fail(0) : static_cast<int64_t>(value);
}

void* FormatXArgs(const void* format, int64_t count, const void* const* values,
                  const FormatArgFunction* functions) {
  Allocator* memory = textobject::Memory();
  if (memory == nullptr) return nullptr;
  std::u32string pattern;
  if (!textobject::ReadReference(format, &pattern, "FormatXArgs")) return nullptr;
  if (count < 0 || (count > 0 && (values == nullptr || functions == nullptr))) {
    CoreContext::RecordFault("FormatXArgs called with " + std::to_string(count) +
                             " arguments and no argument arrays");
    count = 0;
  }
  std::u32string text;
  int64_t next = 0;
  for (char32_t c : pattern) {
    if (c != U'@' || next >= count) {
      text.push_back(c);
      continue;
    }
    const int64_t argument = next++;
    const FormatArgFunction function = functions[argument];
    if (function == nullptr) {
      CoreContext::RecordFault("FormatXArgs argument " + std::to_string(argument) +
                               " has no format function");
      continue;
    }
    void* piece = nullptr;
    function(&piece, values[argument], nullptr);
    std::u32string pieceText;
    const bool isString = StringText(piece, &pieceText);
    if (!isString) CoreContext::RecordFault("a format function wrote an object that is not a host string");
    if (isString) ReleaseObject(*memory, piece);
    text += pieceText;
  }
  void* result = NewStringObject(*memory, text);
  if (result == nullptr) return nullptr;
  void* holder = memory->Alloc(sizeof(void*), false, nullptr, 0);
  if (holder == nullptr) {
    FreeTextObject(*memory, result);
    return nullptr;
  }
  wire::Write<void*>(holder, 0, result);
  return holder;
}

void** StringPrivateEnumToString(void** slot, int64_t value, const char* typeName, int64_t size, bool flagSet,
                                 const int64_t* values, const char* names, const void*) {
  std::vector<std::string_view> members = MemberNames(names);
  if (!members.empty() && values == nullptr) {
    CoreContext::RecordFault("PrivateEnumToString was given member names without values");
    members.clear();
  }
  if (!ValidSize(size, "PrivateEnumToString")) size = 8;
  const std::string type = typeName == nullptr ? std::string() : std::string(typeName);
  const uint64_t mask = size == 8 ? ~0ull : (1ull << (size * 8)) - 1;
  std::string text;
  for (size_t i = 0; i < members.size() && text.empty(); ++i) {
    const bool same = flagSet
                          ? ((static_cast<uint64_t>(values[i]) ^ static_cast<uint64_t>(value)) & mask) == 0
                          : values[i] == value;
    if (same) text = members[i];
  }
  if (text.empty() && flagSet) text = FlagText(static_cast<uint64_t>(value) & mask, members, values, mask);
  if (text.empty()) {
    text = type + "(" +
           (flagSet ? "0x" + IntegerText(static_cast<uint64_t>(value), false, size, true)
                    : std::to_string(value)) +
           ")";
  }
  *slot = textobject::NewString(DecodeUtf8(text));
  return slot;
}

}  // namespace core

std::vector<CoreMethod> StringConversionMethods() {
  return {
      {"FloatToString@caaec0d78626fcdf", MHOST_TRACED(core::FloatToString32)},
      {"FloatToString@404736f9f8590ea0", MHOST_TRACED(core::FloatToString64)},
      {"AppendInt@ddf175b513a7badd", MHOST_TRACED(core::AppendInt)},
      {"AppendUInt@1f4199735848b73e", MHOST_TRACED(core::AppendUInt)},
      {"AppendInt@dc8bc391effdafa2", MHOST_TRACED(core::AppendInt)},
      {"AppendUInt@f3f1073206b15b19", MHOST_TRACED(core::AppendUInt)},
      {"StringToFloat@ac3097ce13f5103b", MHOST_TRACED(core::StringToFloat)},
      {"ScanParameterBasic@7c3148c018ea6e55", MHOST_TRACED(core::ScanParameterBasic)},
      {"FormatXArgs@ee1650e6235338bb", MHOST_TRACED(core::FormatXArgs)},
  };
}

}  // namespace mhost

#pragma once
// The core runtime's texts: Unicode string objects ("net.zarnu.interface.string"), byte strings
// ("net.zarnu.interface.cstring"), the conversions ("net.zarnu.interface.stringconversion") and the
// default logger ("net.zarnu.interface.logger").
//
// Objects live in allocator blocks with the count word in front (one reference counts 16). The payload
// is the stand-in's own: a magic word, the length, the capacity and a separate data block (UTF-32 code
// points, or bytes with a terminating NUL). Every method that changes an object requires it to be
// exclusive (count word below 24): a write to a shared object is the caller's fault, is recorded, and
// answers the illegal-state error without touching the object. Cached literals and default instances
// carry host bit 3, so a caller that wants to change one clones it first.
//
// Calling convention of every method below:
// - "slot": the first argument is the caller's result memory, written and never read; the method
//   answers the slot again. A result without value is one word, the error (null on success); a
//   result with value is that word followed by the value. A String slot is one word receiving a new
//   reference.
// - Without a slot, a method that can fail answers its error word by value; an error with a value
//   comes back as a small struct by value (FloatResult).
// - `String*`/`CString*` arguments point to the caller's reference word (null or the word's null
//   reads as empty text); "object" arguments are the object pointer itself and may not be null.
// - Flags are bytes (bool); sizes, lengths and counts are signed 64-bit; length -1 means "up to the
//   NUL".
// - Codec arguments are accepted and not read: every codec of this core is UTF-8.
// - A format statement argument points to the caller's FormatStatement word: the option map (the
//   library's HashMap, read by byte offsets) or null for none. The conversions read the option
//   "int" (falling back to the option under the empty name): "x" gives lowercase hexadecimal
//   without prefix or padding, of the value narrowed to its size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mhost/core/methods.h"

namespace mhost {

class Allocator;
class CoreContext;

inline constexpr uint64_t STRING_MAGIC = 0x474E495254535348ull;   // "HSSTRING"
inline constexpr uint64_t CSTRING_MAGIC = 0x474E525453435348ull;  // "HSCSTRNG"
inline constexpr uint64_t LOGGER_MAGIC = 0x5245474F4C4C5348ull;   // "HSLLOGER"

// Core error kinds (ERROR_TYPE) that these methods answer.
inline constexpr int32_t ERROR_OUT_OF_MEMORY = 0, ERROR_ILLEGAL_ARGUMENT = 2, ERROR_ILLEGAL_STATE = 3,
                         ERROR_NOT_IMPLEMENTED = 4;

// Where a failing method gets the error it answers: the core's raise of a standard error (borrowed
// pointer). Until one is set, failures answer a static placeholder that is only fit to be tested
// against null.
using RaiseErrorFunction = void* (*)(int32_t errorType, const char* file, int64_t line);
void SetStringErrorSource(RaiseErrorFunction raise);

// ---- host-side access to the objects -------------------------------------------------------------
// New objects with one reference (count word 16), or null when out of memory. `file` null marks a
// block of the host itself.
void* NewStringObject(Allocator& allocator, std::u32string_view text, const char* file = nullptr,
                      int64_t line = 0);
void* NewCStringObject(Allocator& allocator, std::string_view bytes, const char* file = nullptr,
                       int64_t line = 0);
// The text of an object; null reads as empty. False when the object is not of that kind.
bool StringText(const void* object, std::u32string* text);
bool CStringText(const void* object, std::string* bytes);
// Frees a string or byte-string object and its data whatever its count word says.
void FreeTextObject(Allocator& allocator, void* object);
uint64_t CountWord(const void* object);

// The core's state of a context: literal caches, default instances, the default logger. Created on
// first use, released (with every object it keeps) when the context unloads.
void ReleaseStringCore(CoreContext& context);
// The empty texts handed out for null references, shared (host bit set); null when out of memory.
void* DefaultStringInstance();
void* DefaultCStringInstance();
// The logger published as "net.zarnu.core.logger.default".
void* DefaultLogger();

struct LoggedLine {
  int32_t audience = 0;
  int32_t meta = 0;
  std::string text;  // UTF-8, writes with NONEWLINE continue the same line
  std::string file;
  int64_t line = 0;
};
std::vector<LoggedLine> LoggedLines();

// ---- method tables, bound by name --------------------------------------------------------------
std::vector<CoreMethod> StringInterfaceMethods();
std::vector<CoreMethod> CStringInterfaceMethods();
std::vector<CoreMethod> StringConversionMethods();
std::vector<CoreMethod> LoggerInterfaceMethods();

namespace core {

using ErrorWord = void*;  // result without value: the borrowed error, null on success

struct CStringArrayResult {  // GetCString: error, then a byte array the caller frees when capacity > 0
  void* error;
  char* data;     // the array's own address (&data) while capacity is 0
  int64_t count;  // bytes without the terminating NUL
  int64_t capacity;
};

struct InternalData {
  const char* data;  // NUL-terminated
  int64_t length;
};

struct FloatResult {  // by value: two registers on Linux, memory the caller passes on Windows x64
  void* error;
  double value;
};
static_assert(offsetof(FloatResult, value) == 8 && sizeof(FloatResult) == 16);
static_assert(std::is_trivially_copyable_v<FloatResult>);

// Writes one value's text into the String slot (a word, null on entry), given the value's address and
// the placeholder's format statement (null for none).
using FormatArgFunction = void (*)(void* stringSlot, const void* value, const void* formatStatement);

// Appendable plug-in array: a two-word object {callback table, array}. The core calls only slot 17,
// `void* (*)(const void* arrayObject)`: appends one zeroed element and answers its address, or null.
// Elements are bytes for GetCStringAppendArray and 32-bit code points for GetUtf32.

// "net.zarnu.interface.string"
void StringFree(void* object);                                               // Free@6b89c862671671d5
int64_t StringGetLength(const void* object);                                 // GetLength@4386c86
ErrorWord* StringAppend(ErrorWord* slot, void* object, const void* string);  // Append@ea775bd82f5116d7
ErrorWord* StringAppendUtf32(ErrorWord* slot, void* object, const char32_t* text,
                             int64_t length);                     // Append@b4033cadc2b31126
void* StringAlloc(const void* location);                          // Alloc@1751981016543732
void* StringAllocCopy(const void* location, const void* object);  // Alloc@3c3d07742898e9ad
ErrorWord* StringGetCStringAppendArray(ErrorWord* slot, const void* object, const void* appendArray,
                                       const void* encoding);  // GetCStringAppendArray@63cd211d0c0d47e6
CStringArrayResult* StringGetCString(CStringArrayResult* slot, const void* object,
                                     const void* encoding);  // GetCString@401a7de2072eb5cc
ErrorWord* StringSetCString(ErrorWord* slot, void* object, const char* text, int64_t length,
                            const void* decoding);  // SetCString@5c5e8978bfe2a356
ErrorWord* StringSetUtf32(ErrorWord* slot, void* object, const char32_t* text,
                          int64_t length);  // SetUtf32@b4033cadc2b31126
// The code points appended one by one through the appendable array (32-bit elements).
ErrorWord* StringGetUtf32(ErrorWord* slot, const void* object,
                          const void* appendArray);  // GetUtf32@e029f3e59e414238
// A String word the core keeps for this literal until unload; `mode` (-1) is not read. Out of memory:
// a word holding null, not kept.
void* const* StringGetAndCacheConstString(const char* text, int64_t length,
                                          int64_t mode);  // GetAndCacheConstString@14bc444251b198d1
// The enumeration value's text into the String slot: the member's name; for a flag set the names
// of its members joined by "|" (a member equal to the whole value first, leftover bits as 0x...);
// a value without a member as "TYPENAME(value)". `names` is the NUL-separated block closed by an
// empty name, `values` one entry per name (null with no member).
void** StringPrivateEnumToString(void** slot, int64_t value, const char* typeName, int64_t size, bool flagSet,
                                 const int64_t* values, const char* names,
                                 const void* formatArgument);  // PrivateEnumToString@755fa2dfc6de58ba

// "net.zarnu.interface.cstring"
void CStringFree(void* object);                // Free@070b12f769a3a54a
int64_t CStringGetLength(const void* object);  // GetLength@4386c86
ErrorWord CStringInit(void* object, int64_t length,
                      int64_t flags);  // Init@a498e1935d4107cb: length zero bytes
ErrorWord* CStringAppend(ErrorWord* slot, void* object, const void* cstring);  // Append@647f5767f40aec50
ErrorWord* CStringAppendBytes(ErrorWord* slot, void* object, const char* text,
                              int64_t length);                     // Append@71bd771ba9388182
void* CStringAlloc(const void* location);                          // Alloc@b7c43dffd54c3a35
void* CStringAllocCopy(const void* location, const void* object);  // Alloc@61a6f1c14ce020fd
// The NUL-terminated text into buffer, cut to capacity - 1 bytes.
void CStringGetCStringBlock(const void* object, char* buffer,
                            int64_t capacity);  // GetCStringBlock@719f3b9d595e9a7b
ErrorWord* CStringSetCString(ErrorWord* slot, void* object, const char* text,
                             int64_t length);             // SetCString@71bd771ba9388182
InternalData CStringGetInternalData(const void* object);  // GetInternalData@c0d4f1cbab9b3d33
void* const* CStringGetAndCacheConstString(const char* text,
                                           int64_t length);  // GetAndCacheConstString@7bdde785d9c7a3bd

// "net.zarnu.interface.stringconversion". The Append methods take a string or a byte-string object.
// Float texts: `digits` >= 0 digits after the point; -n at most n, trailing zeros dropped; `before`
// > 0 pads the integral part with `fill` to that many characters; `exponent` gives the e-form.
void** FloatToString32(void** slot, float value, int64_t before, int64_t digits, bool exponent, uint32_t fill,
                       const void* formatStatement);  // FloatToString@caaec0d78626fcdf
void** FloatToString64(void** slot, double value, int64_t before, int64_t digits, bool exponent,
                       uint32_t fill, const void* formatStatement);  // FloatToString@404736f9f8590ea0
ErrorWord AppendInt(void* object, int64_t value, int64_t size,
                    const void* formatStatement);  // AppendInt@ddf175b513a7badd, AppendInt@dc8bc391effdafa2
ErrorWord AppendUInt(
    void* object, uint64_t value, int64_t size,
    const void* formatStatement);  // AppendUInt@1f4199735848b73e, AppendUInt@f3f1073206b15b19
// Decimal text, surrounding blanks allowed; the two pass-through words are not read. A syntax error
// answers the illegal-argument error and 0, a value out of range that error and the infinity or 0.
FloatResult StringToFloat(const void* source, const void* first,
                          const void* second);  // StringToFloat@ac3097ce13f5103b
// Decimal integer (sign allowed for signed scans); sets *error on a syntax error or a value out of
// range (answering 0 or the clamped bound) and never clears it.
int64_t ScanParameterBasic(const void* source, bool isSigned, const void* first, const void* second,
                           bool* error);  // ScanParameterBasic@7c3148c018ea6e55
// Replaces each "@" of the format, in order, with the text of the next argument; "@" beyond the
// arguments stay as they are and arguments beyond the "@" are not formatted. Answers a holder (an
// allocator block holding one String word) or null when out of memory.
void* FormatXArgs(const void* format, int64_t count, const void* const* values,
                  const FormatArgFunction* functions);  // FormatXArgs@ee1650e6235338bb

// "net.zarnu.interface.logger"
ErrorWord* LoggerWrite(ErrorWord* slot, void* logger, int32_t audience, const void* text,
                       const void* location,
                       int32_t meta);  // Write@a41c9c0e90c0bbdb

}  // namespace core

}  // namespace mhost

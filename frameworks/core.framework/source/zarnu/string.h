#pragma once
// Texts between the library and the host: references to the core runtime's Unicode string objects
// (String) and 8-bit string objects (CString). The library never lays out string storage; it holds
// references and calls the core's string operations. A null reference reads as the empty text. Every
// write goes through MakeWritable, so a shared object never changes under another holder.
//
// Texts for people are made with zarnu::Format (zarnu/format.h).
#include <cstddef>
#include <cstdint>

#include "zarnu/basearray.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

struct FormatStatement;

// One reference to a host string object, or null. Copying adds a reference, dropping releases one.
template <typename TAG>
class TextReference {
 public:
  // [bound, any thread] Copying adds a reference, moving hands it over, dropping releases one; a null
  // reference needs no core.
  TextReference() = default;
  TextReference(const TextReference& other);
  TextReference(TextReference&& other) : object_(other.object_) { other.object_ = nullptr; }
  TextReference& operator=(const TextReference& other);
  TextReference& operator=(TextReference&& other);
  ~TextReference() { Reset(); }

  // [any time, any thread, takes, null ok] Takes over a reference the caller owns.
  static TextReference Adopt(void* object) {
    TextReference reference;
    reference.object_ = object;
    return reference;
  }

  // [any time, any thread, borrowed, may answer null] The object, valid while this reference holds it.
  void* GetObject() const { return object_; }
  // [any time, any thread] Whether the reference is null, which reads as the empty text.
  bool IsNull() const { return object_ == nullptr; }
  // [bound, any thread, borrowed, may answer null] The object for a core call: this one, else the
  // interface's default instance, else null (no core).
  const void* ObjectOrDefault() const;
  // [bound, any thread] Releases the reference and leaves it null.
  void Reset();

  // [any time, any thread, caller owns, may answer null] Hands the reference to the caller (who drops it
  // with Adopt) and leaves this one null.
  void* Detach() {
    void* object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  void* object_ = nullptr;
};

struct StringTag;
struct CStringTag;
using String = TextReference<StringTag>;
using CString = TextReference<CStringTag>;

// Operations that build a text answer a new one (caller owns: a String frees itself) and the empty, null
// one when the core fails, memory runs out or the module is not bound yet.

// [bound, any thread] Number of characters; 0 for null or without a core.
int64_t GetLength(const String& string);

// [bound, any thread, caller owns] A new String from C text; length -1 means up to the NUL.
String StringFromCText(const char* text, int64_t length);
// [bound, any thread, borrowed] The core's cached String of a literal (length without the NUL), valid for
// the session; a keeper copies it (one reference).
const String& StringLiteral(const char* text, int64_t length);
template <size_t N>
const String& StringLiteral(const char (&text)[N]) {
  return StringLiteral(text, static_cast<int64_t>(N - 1));
}
// [bound, any thread, borrowed] The core's cached byte string of a literal, valid for the session.
const CString& CStringLiteral(const char* text, int64_t length);

// [bound, any thread] Appends C text, a String or a byte string's bytes (decoded up to their NUL) in
// place; a failed append leaves the target empty.
void AppendCText(String& string, const char* text);
void AppendString(String& string, const String& text);
void AppendCString(String& string, const CString& text);
// [bound, any thread, caller owns] A new String: a copy of string with the text appended.
String ConcatCText(const String& string, const char* text);

// [bound, any thread, caller owns] Decodes a byte string's bytes (its own length) as UTF-8.
String StringFromCString(const CString& cstring);
// [bound, any thread, caller owns] Decodes the bytes up to the NUL with the caller's codec (a pointer to
// its reference).
String StringFromCString(const CString& cstring, const void* decoding);
// [bound, any thread, caller owns, null ok] Encodes a String with the codec, UTF-8 when it is null.
CString CStringFromString(const String& string, const void* encoding = nullptr);
// [bound, any thread, caller owns, null ok] A byte string from C text; length -1 means up to the NUL.
CString CStringFromCText(const char* text, int64_t length = -1);
// [bound, any thread, borrowed, null ok] The byte string's text and length (length may be null), valid
// while the byte string is held and unchanged; an empty text for null or without a core.
const char* CStringText(const CString& cstring, int64_t* length = nullptr);

// [bound, any thread] Appends the text's characters as 32-bit code points to the array.
Result<void> GetUtf32(const String& string, BaseArray<char32_t>& characters);
// [bound, any thread] Replaces the text with count 32-bit code points; the reference is made writable
// first.
Result<void> SetUtf32(String& string, const char32_t* characters, int64_t count);

// [bound, any thread, caller owns, null ok] Texts of values; a format statement (null for none) is passed
// to the core unchanged. Unicode code units print as numbers.
String ToString(char value, const FormatStatement* formatStatement);
String ToString(unsigned char value, const FormatStatement* formatStatement);
String ToString(int16_t value, const FormatStatement* formatStatement);
String ToString(int32_t value, const FormatStatement* formatStatement);
String ToString(int64_t value, const FormatStatement* formatStatement);
String ToString(uint16_t value, const FormatStatement* formatStatement);
String ToString(uint32_t value, const FormatStatement* formatStatement);
String ToString(uint64_t value, const FormatStatement* formatStatement);
String ToString(char16_t value, const FormatStatement* formatStatement);
String ToString(char32_t value, const FormatStatement* formatStatement);
String ToString(float value, const FormatStatement* formatStatement);
String ToString(double value, const FormatStatement* formatStatement);
String ToString(const char* text, const FormatStatement* formatStatement);
// [bound, any thread, caller owns, null ok] An object of a virtual interface by its own ToString; null
// gives "nullptr".
String ObjectToString(const void* object, const FormatStatement* formatStatement);
// [bound, any thread, caller owns, null ok] Arrays of characters in braces, elements joined by ","; a
// null array gives "nullptr".
String ToString(const BaseArray<char32_t>* array, const FormatStatement* formatStatement);
String ToString(const BufferedCharArray* array, const FormatStatement* formatStatement);

// [bound, any thread, null ok] Scans a number from source (a and b are the core's scan options, null for
// none). The output and error are cleared first; error is set when the text is no number or the value
// does not fit the target (integers store the narrowed value anyway).
void ScanValue(double& out, const String& source, const void* a, const void* b, bool& error);
void ScanValue(float& out, const String& source, const void* a, const void* b, bool& error);
void ScanValue(int64_t& out, const String& source, const void* a, const void* b, bool& error);
void ScanValue(int32_t& out, const String& source, const void* a, const void* b, bool& error);
void ScanValue(int16_t& out, const String& source, const void* a, const void* b, bool& error);
void ScanValue(int8_t& out, const String& source, const void* a, const void* b, bool& error);
void ScanValue(uint64_t& out, const String& source, const void* a, const void* b, bool& error);
void ScanValue(uint32_t& out, const String& source, const void* a, const void* b, bool& error);
void ScanValue(uint16_t& out, const String& source, const void* a, const void* b, bool& error);
void ScanValue(uint8_t& out, const String& source, const void* a, const void* b, bool& error);

// ---- Behind the author's API: writable objects, codecs, the format layer under Format, debugger texts ----

static_assert(sizeof(String) == 8);
static_assert(sizeof(CString) == 8);

// Returns an object that only this reference holds, creating or copying it as needed; null when the
// core could not allocate. With replace set a failed copy leaves the reference null.
void* MakeWritable(String& reference, bool replace);
void* MakeWritable(CString& reference, bool replace);

// The lazily resolved UTF-8 codecs, as passed to the core: a pointer to a reference, never null; the
// reference reads null while the entry is unresolved.
const void* Utf8Decoding();
const void* Utf8Encoding();

// Writes one value's text into the slot, replacing what it holds.
using FormatArgFunction = void (*)(String* slot, const void* value, const FormatStatement* formatStatement);

// The plug-in's own format functions: an object (a pointer to it), a pointer to an object pointer, a
// signed 64-bit integer, a real, a String (a pointer to it: its text as it stands).
void FormatObject(String* slot, const void* value, const FormatStatement* formatStatement);
void FormatObjectReference(String* slot, const void* value, const FormatStatement* formatStatement);
void FormatInt64(String* slot, const void* value, const FormatStatement* formatStatement);
void FormatFloat64(String* slot, const void* value, const FormatStatement* formatStatement);
void FormatText(String* slot, const void* value, const FormatStatement* formatStatement);

// A String on the core's heap, owned by the receiver; freed with FreeStringHolder.
struct StringHolder {
  String string;
};
void FreeStringHolder(StringHolder*& holder);

// Replaces each "@" of the format in order with the text the matching function writes. Null when the
// formatting failed.
StringHolder* FormatString(const char* format, int64_t count, const void* const* values,
                           const FormatArgFunction* functions);

// The text of an object rendered into one static 1024-byte buffer shared by all calls; for debuggers.
const char* DebugText(const void* object);
// The same for a pointer to an object pointer; null writes the empty text.
const char* DebugTextOfReference(const void* const* reference);

}  // namespace zarnu

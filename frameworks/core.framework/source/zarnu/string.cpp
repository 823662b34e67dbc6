/*
 * Carries out text operations by calling the core through interface method tables that the host
 * binds. A builder starts from a null reference, gets an object of its own from MakeWritable, lets
 * the core fill it and resets the reference when a step fails, so a null result stands for
 * failure. Readers take ObjectOrDefault instead, which lets a null reference borrow the core's
 * default object. Number scanning, value printing and pattern formatting sit on top of these two
 * paths and go through the conversion interface. The debugger functions at the end render a
 * formatted text into one shared buffer.
 */
#include "zarnu/string.h"

#include <string.h>

#include <type_traits>

#include "zarnu/arraycallbacks.h"
#include "zarnu/baseref.h"
#include "zarnu/errorbase.h"
#include "zarnu/interfaces.h"
#include "zarnu/memory.h"

ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, __FILE__, 0)
ZARNU_USES(&zarnu::StringInterface::record.header, &zarnu::CStringInterface::record.header,
           &zarnu::StringConversionInterface::record.header)

namespace zarnu {

namespace {

// Entries of the core's registry; the host fills their cells on the first use.
constinit DeclarationRecord g_utf8Decoding{};
constinit DeclarationRecord g_utf8Encoding{};

// The variable exists only so that its initializer runs while the module loads and declares both
// codecs. The records are constinit, so they are ready before this dynamic initialization touches
// them.
[[maybe_unused]] const bool g_codecsDeclared = [] {
  DeclareEntity(&g_utf8Decoding, EntityBase::DECLARATION, Id::Constant("net.zarnu.stringdecoding.utf8"),
                &g_unit, 0);
  DeclareEntity(&g_utf8Encoding, EntityBase::DECLARATION, Id::Constant("net.zarnu.stringencoding.utf8"),
                &g_unit, 0);
  return true;
}();

// Handed to the Alloc slot when MakeWritableText creates a new object; a copy passes a location of
// its own.
constexpr SourceLocation BASEREF_CREATE = {"zarnu/baseref", 778, 0};

using FreeFn = void (*)(void* object);
using AllocFn = void* (*)(const SourceLocation* location);
using AllocCopyFn = void* (*)(const SourceLocation* location, const void* object);

using AppendFn = Result<void>* (*)(Result<void>* slot, void* object, const String* string);
using SetCStringFn = Result<void>* (*)(Result<void>* slot, void* object, const char* text, int64_t length,
                                       const void* decoding);
using GetCStringFn = Result<ArrayMem>* (*)(Result<ArrayMem>* slot, const void* object, const void* encoding);
using CacheStringFn = const String* (*)(const char* text, int64_t length, int64_t mode);
using GetUtf32Fn = Result<void>* (*)(Result<void>* slot, const void* object, const AppendableArray* out);
using SetUtf32Fn = Result<void>* (*)(Result<void>* slot, void* object, const char32_t* text, int64_t length);

using CStringInitFn = Result<void> (*)(void* object, int64_t length, int64_t flags);
using CStringSetCStringFn = Result<void>* (*)(Result<void>* slot, void* object, const char* text,
                                              int64_t length);
using CStringInternalDataFn = CStringDataMem (*)(const void* object);
using CStringBlockFn = void (*)(const void* object, char* buffer, int64_t capacity);
using CacheCStringFn = const CString* (*)(const char* text, int64_t length);

using Float32ToStringFn = String* (*)(String* slot, float value, int64_t before, int64_t digits,
                                      bool exponent, uint32_t fill, const FormatStatement* formatStatement);
using Float64ToStringFn = String* (*)(String* slot, double value, int64_t before, int64_t digits,
                                      bool exponent, uint32_t fill, const FormatStatement* formatStatement);
using AppendIntFn = Result<void> (*)(void* object, int64_t value, int64_t size,
                                     const FormatStatement* formatStatement);
using AppendUIntFn = Result<void> (*)(void* object, uint64_t value, int64_t size,
                                      const FormatStatement* formatStatement);
using StringToFloatFn = Result<double> (*)(const String* source, const void* a, const void* b);
using ScanParameterBasicFn = int64_t (*)(const String* source, bool isSigned, const void* a, const void* b,
                                         bool* error);
using FormatXArgsFn = StringHolder* (*)(const String* format, int64_t count, const void* const* values,
                                        const FormatArgFunction* functions);

// Floats print with the core's defaults: no padding, at most three digits after the point.
constexpr int64_t FLOAT_BEFORE = -1, FLOAT_DIGITS = -3;
constexpr uint32_t FLOAT_FILL = '0';

// Leads from a reference's tag to the interface that serves it, so one template body covers String
// and CString. The primary template has no definition, so any other tag fails to compile.
template <typename TAG>
struct TextInterface;
template <>
struct TextInterface<StringTag> {
  using I = StringInterface;
};
template <>
struct TextInterface<CStringTag> {
  using I = CStringInterface;
};

// A slot of a method table, null until the host has bound it; no caller calls a null slot.
template <typename Fn, typename I>
Fn Entry(typename I::SLOT slot) {
  return Method<Fn>(I::methods, slot);
}

// Reset passes this to ReleaseReference as the function that frees the object, which is why it
// takes a plain void pointer and is picked by tag.
template <typename TAG>
void ReleaseText(void* object) {
  using I = typename TextInterface<TAG>::I;
  if (const auto free = Entry<FreeFn, I>(I::SLOT::Free)) free(object);
}

// StringLiteral and CStringLiteral return references, so their failure answer needs an object that
// outlives the call.
constinit String g_nullString{};
constinit CString g_nullCString{};

// Works on an object that is already writable and reports failure without touching the reference
// that holds it; the caller does the reset. A null text is swapped for a literal, so the core gets
// a real pointer.
bool SetCString(void* object, const char* text, int64_t length, const void* decoding) {
  const auto set = Entry<SetCStringFn, StringInterface>(StringInterface::SLOT::SetCString);
  // The core receives the address of this slot and answers a pointer to a result; success is read
  // through the answered pointer.
  Result<void> slot{nullptr};
  return set != nullptr && set(&slot, object, text != nullptr ? text : "", length, decoding)->Success();
}

String StringFromBytes(const char* text, int64_t length, const void* decoding) {
  String result;
  void* object = MakeWritable(result, true);
  if (object == nullptr) return result;
  // A failed decoding drops the new object, so a caller can tell failure (null) from a
  // successfully decoded empty text (an object with no characters).
  if (!SetCString(object, text, length, decoding)) result.Reset();
  return result;
}

// The text pointer is borrowed from the object and must not outlive it. The placeholder for a
// missing object, slot or text has length 0, so callers can use the pointer without a null check,
// and CStringFromString can recognise it by its length.
CStringDataMem InternalData(const CString& cstring) {
  const void* object = cstring.ObjectOrDefault();
  const auto read = Entry<CStringInternalDataFn, CStringInterface>(CStringInterface::SLOT::GetInternalData);
  if (object == nullptr || read == nullptr) return CStringDataMem{"", 0};
  CStringDataMem data = read(object);
  if (data.text == nullptr) data = CStringDataMem{"", 0};
  return data;
}

// A new String holding a number appended by the core; empty on failure.
String NumberText(bool isSigned, uint64_t bits, int64_t size, const FormatStatement* formatStatement) {
  String result;
  void* object = MakeWritable(result, true);
  if (object == nullptr) return result;
  bool done = false;
  // The bits arrive already widened to 64, and isSigned picks the slot that reads them. An int16_t
  // of -2 comes in as 0xFFFFFFFFFFFFFFFE with size 2, and the cast back to int64_t gives -2 again;
  // size is the byte width of the original type.
  if (isSigned) {
    const auto append =
        Entry<AppendIntFn, StringConversionInterface>(StringConversionInterface::SLOT::AppendInt);
    done = append != nullptr && append(object, static_cast<int64_t>(bits), size, formatStatement).Success();
  } else {
    const auto append =
        Entry<AppendUIntFn, StringConversionInterface>(StringConversionInterface::SLOT::AppendUInt);
    done = append != nullptr && append(object, bits, size, formatStatement).Success();
  }
  // Covers a missing slot as well as a failed append, so no partly written number leaves this
  // function.
  if (!done) result.Reset();
  return result;
}

// One byte as itself without a format statement, else as a number.
String CharacterText(char value, bool isSigned, const FormatStatement* formatStatement) {
  // The byte is widened by the requested signedness, not by that of char: 0xFF becomes 255 on the
  // unsigned path, and -1 on the signed path where char is signed.
  if (formatStatement != nullptr) {
    return isSigned ? NumberText(true, static_cast<uint64_t>(static_cast<int64_t>(value)), 1, formatStatement)
                    : NumberText(false, static_cast<unsigned char>(value), 1, formatStatement);
  }
  // No NUL follows the parameter in memory, so the length of 1 has to be given. The byte is
  // decoded alone, and in UTF-8 only values below 0x80 are a whole character by themselves.
  return StringFromBytes(&value, 1, Utf8Decoding());
}

// Appends text; false (the target then empty) when the append failed.
bool Append(String& target, const String& text) {
  AppendString(target, text);
  // Null is a reliable sign of failure: a successful append leaves an object in the target even
  // when the added text is empty.
  return !target.IsNull();
}

// Two elements whose texts are 97 and 98 give {97,98}, and a count of 0 gives {} without reading
// first. A failed append has already emptied the result, so the early returns answer null, not a
// cut-off list.
template <typename ELEMENT, typename TEXT>
String ArrayText(const ELEMENT* first, int64_t count, TEXT&& text) {
  String result;
  if (!Append(result, StringLiteral("{"))) return result;
  for (int64_t i = 0; i < count; ++i) {
    if (i > 0 && !Append(result, StringLiteral(","))) return result;
    if (!Append(result, text(first[i]))) return result;
  }
  // The answer can be ignored, because a failure here leaves result null as well.
  Append(result, StringLiteral("}"));
  return result;
}

// One slot scans integers of every width and both signs; ScanInteger does the narrowing and the
// range check.
ScanParameterBasicFn IntegerScanner() {
  return Entry<ScanParameterBasicFn, StringConversionInterface>(
      StringConversionInterface::SLOT::ScanParameterBasic);
}

// The narrowed value is stored in every case; the flag tells whether it lost anything (the 64-bit
// result against its own narrowing, sign- or zero-extended back).
template <typename T>
void ScanInteger(T& out, const String& source, const void* a, const void* b, bool& error) {
  using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
  out = 0;
  error = false;
  const auto scan = IntegerScanner();
  if (scan == nullptr) {
    error = true;
    return;
  }
  // The scanner returns 64 bits as int64_t, and the cast reads them as unsigned for unsigned
  // targets. It also gets the address of error, so it can report text that is no number.
  const auto value = static_cast<Wide>(scan(&source, std::is_signed_v<T>, a, b, &error));
  out = static_cast<T>(value);
  // Scanning 300 into a uint8_t stores 44, and 44 widened again differs from 300, so error is set.
  // The flag is only raised here, never cleared, which keeps an error from the scanner. For 64-bit
  // targets the two sides are equal, so only the scanner can report a value out of range.
  if (static_cast<Wide>(out) != value) error = true;
}

Result<double> ScanFloat(const String& source, const void* a, const void* b) {
  const auto scan =
      Entry<StringToFloatFn, StringConversionInterface>(StringConversionInterface::SLOT::StringToFloat);
  // A missing slot is turned into a result of the same type, so the double and float scans need
  // just one failure check.
  if (scan == nullptr) return NullReturnResult<double>(NULL_RETURN_REASON::NULLPTR);
  return scan(&source, a, b);
}

// Runs only the destructor, which drops the holder's String; the memory itself is left to
// FreeWithDestructorI.
void DestroyHolder(void* holder) {
  static_cast<StringHolder*>(holder)->~StringHolder();
}

// Shared by every DebugText call; a debugger reads it.
char g_debugText[1024];

// Takes over the holder and frees it as soon as the bytes are made, since the CString is an object
// of its own and no longer needs the String.
const char* RenderDebugText(StringHolder* holder) {
  // Cleared first, so that a failure further down shows an empty text and not the one from the
  // previous call.
  g_debugText[0] = 0;
  if (holder == nullptr) return g_debugText;
  const CString bytes = CStringFromString(holder->string, Utf8Encoding());
  FreeStringHolder(holder);
  const void* object = bytes.ObjectOrDefault();
  const auto block = Entry<CStringBlockFn, CStringInterface>(CStringInterface::SLOT::GetCStringBlock);
  if (object != nullptr && block != nullptr) block(object, g_debugText, sizeof(g_debugText));
  // Puts a NUL at index 1023 whatever the core wrote, so a reader stops inside the buffer.
  g_debugText[sizeof(g_debugText) - 1] = 0;
  return g_debugText;
}

// A null reference gets a new object, an object held only here is returned as it is, and a shared
// one is copied. Callers must write to the returned pointer only, and not at all when it is null.
template <typename TAG>
void* MakeWritableText(TextReference<TAG>& reference, bool replace) {
  using I = typename TextInterface<TAG>::I;
  void* old = reference.GetObject();
  void* fresh = nullptr;
  if (old == nullptr) {
    if (const auto create = Entry<AllocFn, I>(I::SLOT::Alloc)) fresh = create(&BASEREF_CREATE);
  } else {
    if (IsExclusive(old)) return old;
    const SourceLocation copyLocation{"zarnu/baseref", 780, 0};
    if (const auto copy = Entry<AllocCopyFn, I>(I::SLOT::Alloc2)) fresh = copy(&copyLocation, old);
  }
  // When the copy fails, replace decides what remains: with it the reference becomes null, without
  // it the reference keeps the old shared text. The null return tells the caller in both cases.
  if (replace || fresh != nullptr) {
    if (fresh != nullptr) AdoptNew(fresh);
    // Adopt takes the new reference over without counting it again, and the move assignment then
    // releases the old object. This has to come after the copy above, which still reads from that
    // object.
    reference = TextReference<TAG>::Adopt(fresh);
  }
  return fresh;
}

}  // namespace

// Copies share one object and only raise its count; the characters are duplicated later, when a
// holder asks for a writable object.
template <typename TAG>
TextReference<TAG>::TextReference(const TextReference& other) : object_(other.object_) {
  if (object_ != nullptr) AddReference(object_);
}

template <typename TAG>
TextReference<TAG>& TextReference<TAG>::operator=(const TextReference& other) {
  if (other.object_ != nullptr) AddReference(other.object_);
  Reset();
  object_ = other.object_;
  return *this;
}

template <typename TAG>
TextReference<TAG>& TextReference<TAG>::operator=(TextReference&& other) {
  // Without this test a self-move would release the object in Reset and then take over null. For
  // two different references the count of the moved object does not change.
  if (this != &other) {
    Reset();
    object_ = other.object_;
    other.object_ = nullptr;
  }
  return *this;
}

// Meant for reading: the default object is shared by all null references. Writers go through
// MakeWritable, which sees the null reference and creates an object of its own.
template <typename TAG>
const void* TextReference<TAG>::ObjectOrDefault() const {
  // The core puts its empty text into the interface's host word when it binds the interface.
  return object_ != nullptr ? object_ : TextInterface<TAG>::I::hostWord;
}

// The field is cleared before the release, so the reference no longer points at the object while
// it is being freed.
template <typename TAG>
void TextReference<TAG>::Reset() {
  void* object = object_;
  object_ = nullptr;
  if (object != nullptr) ReleaseReference(object, &ReleaseText<TAG>);
}

// The member bodies are in this source file and not in the header, so other translation units link
// against these explicit instantiations.
template class TextReference<StringTag>;

int64_t GetLength(const String& string) {
  const void* object = string.ObjectOrDefault();
  if (object == nullptr) return 0;
  // Relies on the interface being bound whenever an object, own or default, is at hand, because
  // this slot is called without a null test.
  return Method<int64_t (*)(const void*)>(StringInterface::methods, StringInterface::SLOT::GetLength)(object);
}
template class TextReference<CStringTag>;

void* MakeWritable(String& reference, bool replace) {
  return MakeWritableText(reference, replace);
}
void* MakeWritable(CString& reference, bool replace) {
  return MakeWritableText(reference, replace);
}

const void* Utf8Decoding() {
  // Asked again on each call and not kept, because the host fills the record's cell only on first
  // use.
  return GetPublishedObject(&g_utf8Decoding);
}
const void* Utf8Encoding() {
  return GetPublishedObject(&g_utf8Encoding);
}

String StringFromCText(const char* text, int64_t length) {
  return StringFromBytes(text, length, Utf8Decoding());
}

// A missing slot and a failed lookup both answer the same shared null String, so the returned
// reference is valid in every case and reads as the empty text.
const String& StringLiteral(const char* text, int64_t length) {
  const auto cache = Entry<CacheStringFn, StringInterface>(StringInterface::SLOT::GetAndCacheConstString2);
  if (cache == nullptr) return g_nullString;
  const String* cached = cache(text, length, -1);
  return cached != nullptr ? *cached : g_nullString;
}

const CString& CStringLiteral(const char* text, int64_t length) {
  const auto cache = Entry<CacheCStringFn, CStringInterface>(CStringInterface::SLOT::GetAndCacheConstString);
  if (cache == nullptr) return g_nullCString;
  const CString* cached = cache(text, length);
  return cached != nullptr ? *cached : g_nullCString;
}

void AppendString(String& string, const String& text) {
  // A reference of its own keeps the source apart from the target even when they are the same.
  const String source = text;
  // Appending a text to itself works through the count: source raises it to 2, the object is no
  // longer exclusive, and the target becomes a copy. "ab" appended to itself thus reads from the
  // old object, writes to the new one and gives "abab".
  void* target = MakeWritable(string, true);
  // With replace set, MakeWritable has already left string null, so the failure is visible without
  // a reset.
  if (target == nullptr) return;
  const auto append = Entry<AppendFn, StringInterface>(StringInterface::SLOT::Append);
  Result<void> slot{nullptr};
  if (append == nullptr || append(&slot, target, &source)->Failure()) string.Reset();
}

void AppendCText(String& string, const char* text) {
  AppendString(string, StringFromCText(text, -1));
}

void AppendCString(String& string, const CString& text) {
  // Passes -1 and not the stored length, so the bytes a, b, 0, c append only "ab".
  AppendString(string, StringFromBytes(InternalData(text).text, -1, Utf8Decoding()));
}

String ConcatCText(const String& string, const char* text) {
  // Shares the object of string at first; the append finds it shared and copies it, so the
  // caller's text stays as it was.
  String result = string;
  AppendCText(result, text);
  return result;
}

String StringFromCString(const CString& cstring) {
  // Uses the stored length, so bytes behind an embedded NUL reach the decoder too; the overload
  // with a codec stops at the first NUL.
  const CStringDataMem data = InternalData(cstring);
  return StringFromBytes(data.text, data.length, Utf8Decoding());
}

String StringFromCString(const CString& cstring, const void* decoding) {
  return StringFromBytes(InternalData(cstring).text, -1, decoding);
}

CString CStringFromString(const String& string, const void* encoding) {
  // Starts with count and capacity 0, so when the core cannot be called the code below makes an
  // empty text and has nothing to free.
  Result<ArrayMem> bytes{nullptr, {nullptr, 0, 0}};
  const void* object = string.ObjectOrDefault();
  const auto get = Entry<GetCStringFn, StringInterface>(StringInterface::SLOT::GetCString);
  if (object != nullptr && get != nullptr)
    get(&bytes, object, encoding != nullptr ? encoding : Utf8Encoding());
  // A failed encoding counts as the empty text.
  const int64_t count = bytes.Success() && bytes.value.count > 0 ? bytes.value.count : 0;

  CString result;
  void* target = MakeWritable(result, true);
  const auto init = Entry<CStringInitFn, CStringInterface>(CStringInterface::SLOT::Init);
  if (target != nullptr) {
    // Init also runs for a count of 0, so an empty text ends as a real object; null is left for a
    // failed allocation, a failed Init or missing room for the bytes.
    if (init == nullptr || init(target, count, 0).Failure()) {
      result.Reset();
    } else if (count > 0) {
      // An object without internal data reads as the shared empty literal, which is never written.
      const CStringDataMem data = InternalData(result);
      if (data.length >= count) {
        // Writing through the const pointer is allowed because the object was just made and has no
        // other holder. The length test before it bounds the copy: a count of 5 against the
        // placeholder's length of 0 resets the result instead.
        memcpy(const_cast<char*>(data.text), bytes.value.data, static_cast<size_t>(count));
      } else {
        result.Reset();
      }
    }
  }
  // Goes by capacity and not by success, so memory that came with a failed encoding is freed too.
  // It must follow the memcpy, which reads from this array.
  if (bytes.value.capacity > 0) Free(bytes.value.data);
  return result;
}

// Follows the same steps as StringFromBytes, but the bytes go into the object without a codec
// being passed.
CString CStringFromCText(const char* text, int64_t length) {
  CString result;
  void* object = MakeWritable(result, true);
  if (object == nullptr) return result;
  const auto set = Entry<CStringSetCStringFn, CStringInterface>(CStringInterface::SLOT::SetCString);
  Result<void> slot{nullptr};
  if (set == nullptr || set(&slot, object, text != nullptr ? text : "", length)->Failure()) result.Reset();
  return result;
}

Result<void> GetUtf32(const String& string, BaseArray<char32_t>& characters) {
  const void* object = string.ObjectOrDefault();
  const auto get = Entry<GetUtf32Fn, StringInterface>(StringInterface::SLOT::GetUtf32);
  if (object == nullptr || get == nullptr) return NullReturnResult(NULL_RETURN_REASON::NULLPTR);
  const AppendableArray out = Appendable(characters);
  Result<void> slot{nullptr};
  // The result is copied out before returning, since the answered pointer may refer to the local
  // slot.
  return *get(&slot, object, &out);
}

Result<void> SetUtf32(String& string, const char32_t* characters, int64_t count) {
  const auto set = Entry<SetUtf32Fn, StringInterface>(StringInterface::SLOT::SetUtf32);
  if (set == nullptr) return NullReturnResult(NULL_RETURN_REASON::NULLPTR);
  // Asked for only after the slot is known, so a missing core causes no copy. Without replace, a
  // failed copy leaves the caller's old text in place.
  void* object = MakeWritable(string, false);
  if (object == nullptr) return NullReturnResult(NULL_RETURN_REASON::MAKE_WRITABLE_FAILED);
  Result<void> slot{nullptr};
  return *set(&slot, object, characters, count);
}

const char* CStringText(const CString& cstring, int64_t* length) {
  const CStringDataMem data = InternalData(cstring);
  if (length != nullptr) *length = data.length;
  return data.text;
}

String ToString(char value, const FormatStatement* formatStatement) {
  return CharacterText(value, true, formatStatement);
}
String ToString(unsigned char value, const FormatStatement* formatStatement) {
  // The cast to char only carries the bit pattern; with isSigned false, CharacterText turns it
  // back, so 200 prints as 200 when a format statement is given.
  return CharacterText(static_cast<char>(value), false, formatStatement);
}
String ToString(int16_t value, const FormatStatement* formatStatement) {
  return NumberText(true, static_cast<uint64_t>(static_cast<int64_t>(value)), 2, formatStatement);
}
String ToString(int32_t value, const FormatStatement* formatStatement) {
  return NumberText(true, static_cast<uint64_t>(static_cast<int64_t>(value)), 4, formatStatement);
}
String ToString(int64_t value, const FormatStatement* formatStatement) {
  return NumberText(true, static_cast<uint64_t>(value), 8, formatStatement);
}
String ToString(uint16_t value, const FormatStatement* formatStatement) {
  return NumberText(false, value, 2, formatStatement);
}
String ToString(uint32_t value, const FormatStatement* formatStatement) {
  return NumberText(false, value, 4, formatStatement);
}
String ToString(uint64_t value, const FormatStatement* formatStatement) {
  return NumberText(false, value, 8, formatStatement);
}
// Zero-extended although it uses the signed slot, so the value handed over is not negative;
// without a format statement the code unit for A gives 65, not a letter.
String ToString(char16_t value, const FormatStatement* formatStatement) {
  return NumberText(true, static_cast<uint64_t>(value), 2, formatStatement);
}
String ToString(char32_t value, const FormatStatement* formatStatement) {
  return NumberText(true, static_cast<uint64_t>(value), 4, formatStatement);
}

// Float and double have a slot each, so a float is not widened here. The result stays null when
// the slot is missing.
String ToString(float value, const FormatStatement* formatStatement) {
  String result;
  const auto print =
      Entry<Float32ToStringFn, StringConversionInterface>(StringConversionInterface::SLOT::FloatToString);
  if (print != nullptr) print(&result, value, FLOAT_BEFORE, FLOAT_DIGITS, false, FLOAT_FILL, formatStatement);
  return result;
}

String ToString(double value, const FormatStatement* formatStatement) {
  String result;
  const auto print =
      Entry<Float64ToStringFn, StringConversionInterface>(StringConversionInterface::SLOT::FloatToString2);
  if (print != nullptr) print(&result, value, FLOAT_BEFORE, FLOAT_DIGITS, false, FLOAT_FILL, formatStatement);
  return result;
}

// The format statement has no effect on a text; the parameter keeps the signature in line with the
// other overloads.
String ToString(const char* text, const FormatStatement* /*formatStatement*/) {
  return StringFromCText(text, -1);
}

String ObjectToString(const void* object, const FormatStatement* formatStatement) {
  // A null object gives the readable word, unlike a failure, which gives a null String.
  if (object == nullptr) return StringLiteral("nullptr");
  String result;
  ObjectInterface::Call<String*>(object, ObjectInterface::METHOD::ToString, &result, formatStatement);
  return result;
}

// The elements go through the char32_t overload, so without a format statement they appear as
// numbers.
String ToString(const BaseArray<char32_t>* array, const FormatStatement* formatStatement) {
  if (array == nullptr) return StringLiteral("nullptr");
  return ArrayText(array->GetFirst(), array->GetCount(),
                   [formatStatement](char32_t c) { return ToString(c, formatStatement); });
}

// Without a format statement each char is shown as itself, so a and b give {a,b}; with one the
// elements are printed as numbers.
String ToString(const BufferedCharArray* array, const FormatStatement* formatStatement) {
  if (array == nullptr) return StringLiteral("nullptr");
  return ArrayText(array->GetFirst(), array->GetCount(),
                   [formatStatement](char c) { return ToString(c, formatStatement); });
}

void ScanValue(double& out, const String& source, const void* a, const void* b, bool& error) {
  const Result<double> scanned = ScanFloat(source, a, b);
  // The result's value is stored even after a failure, so a caller has to look at error before
  // using it.
  out = scanned.value;
  error = scanned.Failure();
}

void ScanValue(float& out, const String& source, const void* a, const void* b, bool& error) {
  constexpr double FLOAT_MAX = 3.4028234663852886e38;
  out = 0;
  error = false;
  const Result<double> scanned = ScanFloat(source, a, b);
  // The range is tested before the cast, because converting a double beyond the float range is
  // undefined. 1e39 sets error and leaves 0. A NaN passes both comparisons and is stored, and a
  // value too small for a float is rounded without an error.
  if (scanned.Failure() || scanned.value > FLOAT_MAX || scanned.value < -FLOAT_MAX) {
    error = true;
    return;
  }
  out = static_cast<float>(scanned.value);
}

// The type of out is the template argument and settles both the signedness of the scan and the
// width it is checked against; the integer overloads below work the same way.
void ScanValue(int64_t& out, const String& source, const void* a, const void* b, bool& error) {
  ScanInteger(out, source, a, b, error);
}
void ScanValue(int32_t& out, const String& source, const void* a, const void* b, bool& error) {
  ScanInteger(out, source, a, b, error);
}
void ScanValue(int16_t& out, const String& source, const void* a, const void* b, bool& error) {
  ScanInteger(out, source, a, b, error);
}
// The 8-bit targets are scanned as numbers too: the text 65 stores the value 65 and not a
// character.
void ScanValue(int8_t& out, const String& source, const void* a, const void* b, bool& error) {
  ScanInteger(out, source, a, b, error);
}
void ScanValue(uint64_t& out, const String& source, const void* a, const void* b, bool& error) {
  ScanInteger(out, source, a, b, error);
}
void ScanValue(uint32_t& out, const String& source, const void* a, const void* b, bool& error) {
  ScanInteger(out, source, a, b, error);
}
void ScanValue(uint16_t& out, const String& source, const void* a, const void* b, bool& error) {
  ScanInteger(out, source, a, b, error);
}
void ScanValue(uint8_t& out, const String& source, const void* a, const void* b, bool& error) {
  ScanInteger(out, source, a, b, error);
}

void FormatObject(String* slot, const void* value, const FormatStatement* formatStatement) {
  *slot = ObjectToString(value, formatStatement);
}

// Takes the address of an object pointer and reads it only when the argument is formatted. A null
// address and a null object both end as "nullptr".
void FormatObjectReference(String* slot, const void* value, const FormatStatement* formatStatement) {
  const void* object = value != nullptr ? *static_cast<const void* const*>(value) : nullptr;
  *slot = ObjectToString(object, formatStatement);
}

// The value must point to a full int64_t, so narrower integers have to be widened before their
// address is passed; null is not accepted.
void FormatInt64(String* slot, const void* value, const FormatStatement* formatStatement) {
  *slot = ToString(*static_cast<const int64_t*>(value), formatStatement);
}

void FormatFloat64(String* slot, const void* value, const FormatStatement* formatStatement) {
  *slot = ToString(*static_cast<const double*>(value), formatStatement);
}

// Copying the String only adds a reference, so the argument's characters are not converted or
// formatted again.
void FormatText(String* slot, const void* value, const FormatStatement* /*formatStatement*/) {
  *slot = *static_cast<const String*>(value);
}

void FreeStringHolder(StringHolder*& holder) {
  if (holder == nullptr) return;
  // The pointer is taken by reference and cleared afterwards, so a second call with the same
  // variable returns at once.
  FreeWithDestructorI(holder, &DestroyHolder);
  holder = nullptr;
}

StringHolder* FormatString(const char* format, int64_t count, const void* const* values,
                           const FormatArgFunction* functions) {
  const auto formatX =
      Entry<FormatXArgsFn, StringConversionInterface>(StringConversionInterface::SLOT::FormatXArgs);
  if (formatX == nullptr) return nullptr;
  // A pattern the core could not make would be formatted as the empty text and answered as a success.
  const String pattern = StringFromCText(format, -1);
  // The null test catches only failures, because a pattern that was built from an empty text still
  // has an object.
  if (pattern.IsNull()) return nullptr;
  // values[i] belongs to functions[i], so both arrays need count entries and each function must
  // fit the type its value points to.
  return formatX(&pattern, count, values, functions);
}

const char* DebugText(const void* object) {
  const void* values[] = {object};
  const FormatArgFunction functions[] = {&FormatObject};
  // The temporary holder passes straight to RenderDebugText, which frees it and also accepts null
  // after a failed format.
  return RenderDebugText(FormatString("@", 1, values, functions));
}

const char* DebugTextOfReference(const void* const* reference) {
  // A null address gives the empty text here, while a valid address holding a null object goes on
  // to the formatter and shows "nullptr".
  if (reference == nullptr) {
    g_debugText[0] = 0;
    return g_debugText;
  }
  const void* values[] = {reference};
  const FormatArgFunction functions[] = {&FormatObjectReference};
  return RenderDebugText(FormatString("@", 1, values, functions));
}

}  // namespace zarnu

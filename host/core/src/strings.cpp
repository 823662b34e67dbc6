#include "mhost/core/strings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "mhost/core/allocator.h"
#include "mhost/core/context.h"
#include "mhost/core/options.h"
#include "mhost/core/runtime.h"
#include "mhost/core/trace.h"
#include "mhost/core/utf8.h"
#include "mhost/core/wire.h"
#include "strings_private.h"

namespace mhost {

namespace textobject {

namespace {

std::atomic<RaiseErrorFunction> g_raise{nullptr};

// Stands for an error until the core's own errors are wired in: non-null is all a caller may test.
alignas(16) uint64_t g_placeholderError[8] = {};

int64_t Grown(int64_t capacity, int64_t needed) {
  const int64_t grown = std::max(needed, capacity + capacity / 2);
  return (grown + 15) / 16 * 16;
}

// Makes room for `length` elements (plus the terminating zero) of `unit` bytes each.
bool Reserve(Allocator& allocator, TextObject* text, int64_t length, size_t unit) {
  if (length <= text->capacity) return true;
  const int64_t capacity = Grown(text->capacity, length);
  void* data = allocator.Alloc((capacity + 1) * static_cast<int64_t>(unit), true, nullptr, 0);
  if (data == nullptr) return false;
  if (text->data != nullptr) {
    std::memcpy(data, text->data, static_cast<size_t>(text->length + 1) * unit);
    allocator.Free(text->data);
  }
  text->data = data;
  text->capacity = capacity;
  return true;
}

template <typename Char>
bool Put(Allocator& allocator, TextObject* text, int64_t at, std::basic_string_view<Char> content) {
  const int64_t length = at + static_cast<int64_t>(content.size());
  if (!Reserve(allocator, text, length, sizeof(Char))) return false;
  if (text->data == nullptr) return true;  // empty stays without data
  auto* data = static_cast<Char*>(text->data);
  if (!content.empty()) std::memcpy(data + at, content.data(), content.size() * sizeof(Char));
  data[length] = 0;
  text->length = length;
  return true;
}

std::u32string Scalars(std::u32string_view content) {
  std::u32string clean(content);
  for (char32_t& c : clean) c = ScalarOrReplacement(c);
  return clean;
}

}  // namespace

TextObject* As(const void* object, uint64_t magic) {
  if (object == nullptr) return nullptr;
  auto* text = static_cast<TextObject*>(const_cast<void*>(object));
  return text->magic == magic ? text : nullptr;
}

Allocator* Memory() {
  CoreContext* context = CoreContext::Current();
  if (context == nullptr) {
    CoreContext::RecordFault("a core string method was called outside a session");
    return nullptr;
  }
  return &context->Memory();
}

void* Fail(int32_t errorType, int64_t line) {
  RaiseErrorFunction raise = g_raise.load();
  void* error = raise != nullptr ? raise(errorType, "mhost/core_strings", line) : nullptr;
  return error != nullptr ? error : static_cast<void*>(g_placeholderError);
}

bool Exclusive(const void* object, const char* method) {
  if (CountWord(object) < wire::ONE_REFERENCE + SHARED_BIT) return true;
  CoreContext::RecordFault(std::string(method) + " changes a shared object (count word " +
                           std::to_string(CountWord(object)) + ")");
  return false;
}

namespace {

// Out of line, so that a method's own path builds no text for it.
[[gnu::cold, gnu::noinline]] void NotATextObject(const void* object, const char* method) {
  CoreContext::RecordFault(std::string(method) + (object == nullptr
                                                      ? " called with a null object"
                                                      : " called with an object of another kind"));
}

}  // namespace

TextObject* Target(const void* object, uint64_t magic, const char* method) {
  TextObject* text = As(object, magic);
  if (text == nullptr) [[unlikely]]
    NotATextObject(object, method);
  return text;
}

bool SetUnicode(Allocator& allocator, TextObject* text, std::u32string_view content) {
  const std::u32string clean = Scalars(content);
  return Put<char32_t>(allocator, text, 0, clean);
}

bool SetBytes(Allocator& allocator, TextObject* text, std::string_view content) {
  return Put<char>(allocator, text, 0, content);
}

bool AppendUnicode(Allocator& allocator, TextObject* text, std::u32string_view content) {
  const std::u32string clean = Scalars(content);
  return Put<char32_t>(allocator, text, text->length, clean);
}

bool AppendBytes(Allocator& allocator, TextObject* text, std::string_view content) {
  return Put<char>(allocator, text, text->length, content);
}

std::u32string_view UnicodeOf(const TextObject* text) {
  if (text == nullptr || text->data == nullptr) return {};
  return {static_cast<const char32_t*>(text->data), static_cast<size_t>(text->length)};
}

std::string_view BytesOf(const TextObject* text) {
  if (text == nullptr || text->data == nullptr) return {};
  return {static_cast<const char*>(text->data), static_cast<size_t>(text->length)};
}

Appended AppendThrough(const void* appendArray, const void* elements, size_t elementSize, size_t count) {
  using AppendFunction = void* (*)(const void*);
  const void* table =
      appendArray == nullptr ? nullptr : wire::ReadPointer(appendArray, wire::appendarray::TABLE);
  const auto append =
      table == nullptr ? nullptr : wire::Read<AppendFunction>(table, wire::appendarray::APPEND_ENTRY);
  if (append == nullptr) return Appended::NO_APPEND_ENTRY;
  const auto* from = static_cast<const unsigned char*>(elements);
  for (size_t i = 0; i < count; ++i, from += elementSize) {
    void* element = append(appendArray);
    if (element == nullptr) return Appended::OUT_OF_MEMORY;
    std::memcpy(element, from, elementSize);
  }
  return Appended::ALL;
}

void* AppendOrFail(const void* appendArray, const void* elements, size_t elementSize, size_t count,
                   const char* method) {
  switch (AppendThrough(appendArray, elements, elementSize, count)) {
    case Appended::ALL:
      return nullptr;
    case Appended::NO_APPEND_ENTRY:
      CoreContext::RecordFault(std::string(method) + " was given an array without an append entry");
      return Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    case Appended::OUT_OF_MEMORY:
      break;
  }
  return Fail(ERROR_OUT_OF_MEMORY, __LINE__);
}

bool ReadReference(const void* reference, std::u32string* text, const char* method) {
  text->clear();
  const void* object = reference == nullptr ? nullptr : wire::ReadPointer(reference, 0);
  if (object == nullptr) return true;
  if (const TextObject* unicode = As(object, STRING_MAGIC)) {
    text->assign(UnicodeOf(unicode));
    return true;
  }
  if (const TextObject* bytes = As(object, CSTRING_MAGIC)) {
    *text = DecodeUtf8(BytesOf(bytes));
    return true;
  }
  CoreContext::RecordFault(std::string(method) +
                           " was given a reference to an object that is not a host string");
  return false;
}

void* NewString(std::u32string_view content) {
  Allocator* memory = Memory();
  return memory == nullptr ? nullptr : NewStringObject(*memory, content);
}

}  // namespace textobject

using textobject::TextObject;

void SetStringErrorSource(RaiseErrorFunction raise) {
  textobject::g_raise.store(raise);
}

namespace {

void* NewTextObject(Allocator& allocator, uint64_t magic, const char* file, int64_t line) {
  void* object = allocator.Alloc(sizeof(TextObject), true, file, line);
  if (object == nullptr) return nullptr;
  auto* text = static_cast<TextObject*>(object);
  text->magic = magic;
  wire::CountWordOf(object).store(wire::ONE_REFERENCE);
  return object;
}

void* AllocAt(const void* location, uint64_t magic) {
  Allocator* memory = textobject::Memory();
  if (memory == nullptr) return nullptr;
  const char* file = location == nullptr ? "?" : wire::Read<const char*>(location, 0);
  const int64_t line = location == nullptr ? 0 : wire::Read<int64_t>(location, 8);
  return NewTextObject(*memory, magic, file != nullptr ? file : "?", line);
}

// The core's per-context state. Literal words live in map nodes, whose addresses never move.
struct StringCore {
  std::mutex mutex;
  std::unordered_map<std::string, void*> literals, byteLiterals;
  void* defaultString = nullptr;
  void* defaultCString = nullptr;
  void* logger = nullptr;
  std::vector<LoggedLine> lines;
  bool lineOpen = false;
};

std::mutex g_coresMutex;
std::map<const CoreContext*, std::unique_ptr<StringCore>> g_cores;

StringCore* CoreOf(CoreContext* context) {
  if (context == nullptr) {
    CoreContext::RecordFault("the core's string state was asked for outside a session");
    return nullptr;
  }
  std::lock_guard lock(g_coresMutex);
  auto& core = g_cores[context];
  if (!core) core = std::make_unique<StringCore>();
  return core.get();
}

void MarkShared(void* object) {
  if (object != nullptr) {
    wire::CountWordOf(object).fetch_or(textobject::SHARED_BIT);
  }
}

// Drops the core's own reference of a kept object.
void ReleaseKept(Allocator& allocator, void* object) {
  if (object == nullptr) return;
  if (wire::DropReference(object)) {
    if (wire::Read<uint64_t>(object, 0) == LOGGER_MAGIC) {
      allocator.Free(object);
    } else {
      FreeTextObject(allocator, object);
    }
  }
}

void* const* CachedLiteral(const char* text, int64_t length, bool bytes) {
  static void* const g_nullWord = nullptr;
  const char* method = bytes ? "CString GetAndCacheConstString" : "String GetAndCacheConstString";
  if (text == nullptr && length != 0) {
    CoreContext::RecordFault(std::string(method) + " called with a null text");
    return &g_nullWord;
  }
  if (length < 0) length = text == nullptr ? 0 : static_cast<int64_t>(std::strlen(text));
  CoreContext* context = CoreContext::Current();
  StringCore* core = CoreOf(context);
  if (core == nullptr) return &g_nullWord;
  const std::string key(text == nullptr ? "" : text, static_cast<size_t>(length));
  std::lock_guard lock(core->mutex);
  auto& cache = bytes ? core->byteLiterals : core->literals;
  if (auto it = cache.find(key); it != cache.end()) return &it->second;
  void* object =
      bytes ? NewCStringObject(context->Memory(), key) : NewStringObject(context->Memory(), DecodeUtf8(key));
  if (object == nullptr) return &g_nullWord;
  MarkShared(object);
  return &cache.emplace(key, object).first->second;
}

void* DefaultInstance(bool bytes) {
  CoreContext* context = CoreContext::Current();
  StringCore* core = CoreOf(context);
  if (core == nullptr) return nullptr;
  std::lock_guard lock(core->mutex);
  void*& instance = bytes ? core->defaultCString : core->defaultString;
  if (instance == nullptr) {
    instance = bytes ? NewCStringObject(context->Memory(), {}) : NewStringObject(context->Memory(), {});
    MarkShared(instance);
  }
  return instance;
}

}  // namespace

// ---- host-side access ------------------------------------------------------------------------------

void* NewStringObject(Allocator& allocator, std::u32string_view text, const char* file, int64_t line) {
  void* object = NewTextObject(allocator, STRING_MAGIC, file, line);
  if (object != nullptr && !textobject::SetUnicode(allocator, static_cast<TextObject*>(object), text)) {
    allocator.Free(object);
    return nullptr;
  }
  return object;
}

void* NewCStringObject(Allocator& allocator, std::string_view bytes, const char* file, int64_t line) {
  void* object = NewTextObject(allocator, CSTRING_MAGIC, file, line);
  if (object != nullptr && !textobject::SetBytes(allocator, static_cast<TextObject*>(object), bytes)) {
    allocator.Free(object);
    return nullptr;
  }
  return object;
}

bool StringText(const void* object, std::u32string* text) {
  text->clear();
  if (object == nullptr) return true;
  const TextObject* unicode = textobject::As(object, STRING_MAGIC);
  if (unicode == nullptr) return false;
  text->assign(textobject::UnicodeOf(unicode));
  return true;
}

bool CStringText(const void* object, std::string* bytes) {
  bytes->clear();
  if (object == nullptr) return true;
  const TextObject* text = textobject::As(object, CSTRING_MAGIC);
  if (text == nullptr) return false;
  bytes->assign(textobject::BytesOf(text));
  return true;
}

void FreeTextObject(Allocator& allocator, void* object) {
  if (object == nullptr) return;
  auto* text = static_cast<TextObject*>(object);
  if (text->magic != STRING_MAGIC && text->magic != CSTRING_MAGIC) {
    CoreContext::RecordFault("a string Free was given an object that is not a host string");
    return;
  }
  allocator.Free(text->data);
  text->magic = 0;
  allocator.Free(object);
}

uint64_t CountWord(const void* object) {
  return wire::CountWordOf(object).load();
}

void ReleaseStringCore(CoreContext& context) {
  std::unique_ptr<StringCore> core;
  {
    std::lock_guard lock(g_coresMutex);
    auto it = g_cores.find(&context);
    if (it == g_cores.end()) return;
    core = std::move(it->second);
    g_cores.erase(it);
  }
  Allocator& allocator = context.Memory();
  for (auto& [text, object] : core->literals) ReleaseKept(allocator, object);
  for (auto& [text, object] : core->byteLiterals) ReleaseKept(allocator, object);
  ReleaseKept(allocator, core->defaultString);
  ReleaseKept(allocator, core->defaultCString);
  ReleaseKept(allocator, core->logger);
}

void* DefaultStringInstance() {
  return DefaultInstance(false);
}
void* DefaultCStringInstance() {
  return DefaultInstance(true);
}

void* DefaultLogger() {
  CoreContext* context = CoreContext::Current();
  StringCore* core = CoreOf(context);
  if (core == nullptr) return nullptr;
  std::lock_guard lock(core->mutex);
  if (core->logger == nullptr) {
    core->logger = context->Memory().Alloc(16, true, nullptr, 0);
    if (core->logger != nullptr) {
      wire::Write<uint64_t>(core->logger, 0, LOGGER_MAGIC);
      wire::CountWordOf(core->logger).store(wire::ONE_REFERENCE + textobject::SHARED_BIT);
    }
  }
  return core->logger;
}

std::vector<LoggedLine> LoggedLines() {
  StringCore* core = CoreOf(CoreContext::Current());
  if (core == nullptr) return {};
  std::lock_guard lock(core->mutex);
  return core->lines;
}

namespace core {

// ---- "net.zarnu.interface.logger" ------------------------------------------------------------------

ErrorWord* LoggerWrite(ErrorWord* slot, void* logger, int32_t audience, const void* text,
                       const void* location, int32_t meta) {
  constexpr int32_t NONEWLINE = 8;
  *slot = nullptr;
  if (logger == nullptr || wire::Read<uint64_t>(logger, 0) != LOGGER_MAGIC) {
    CoreContext::RecordFault("logger Write called without the host's logger");
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  std::u32string content;
  if (!textobject::ReadReference(text, &content, "logger Write")) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  StringCore* state = CoreOf(CoreContext::Current());
  if (state == nullptr) return slot;
  std::lock_guard lock(state->mutex);
  if (!state->lineOpen) {
    LoggedLine line;
    line.audience = audience;
    line.meta = meta;
    if (location != nullptr) {
      line.file = wire::ReadText(location, 0);
      line.line = wire::Read<int64_t>(location, 8);
    }
    state->lines.push_back(std::move(line));
  }
  state->lines.back().text += EncodeUtf8(content);
  state->lineOpen = (meta & NONEWLINE) != 0;
  return slot;
}

// ---- "net.zarnu.interface.string" ------------------------------------------------------------------

void StringFree(void* object) {
  if (object == nullptr) return;
  Allocator* memory = textobject::Memory();
  if (memory != nullptr && textobject::Target(object, STRING_MAGIC, "String Free") != nullptr) {
    FreeTextObject(*memory, object);
  }
}

int64_t StringGetLength(const void* object) {
  const TextObject* text = textobject::Target(object, STRING_MAGIC, "String GetLength");
  return text == nullptr ? 0 : text->length;
}

void* StringAlloc(const void* location) {
  return AllocAt(location, STRING_MAGIC);
}

void* StringAllocCopy(const void* location, const void* object) {
  const TextObject* source = textobject::Target(object, STRING_MAGIC, "String Alloc (copy)");
  if (source == nullptr) return nullptr;
  void* copy = AllocAt(location, STRING_MAGIC);
  if (copy == nullptr) return nullptr;
  if (!textobject::SetUnicode(*textobject::Memory(), static_cast<TextObject*>(copy),
                              textobject::UnicodeOf(source))) {
    FreeTextObject(*textobject::Memory(), copy);
    return nullptr;
  }
  return copy;
}

namespace {

// The common frame of a Unicode write: checks the target, then applies `change`.
template <typename Change>
ErrorWord* WriteUnicode(ErrorWord* slot, void* object, const char* method, Change change) {
  *slot = nullptr;
  TextObject* text = textobject::Target(object, STRING_MAGIC, method);
  Allocator* memory = textobject::Memory();
  if (text == nullptr || memory == nullptr) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
  } else if (!textobject::Exclusive(object, method)) {
    *slot = textobject::Fail(ERROR_ILLEGAL_STATE, __LINE__);
  } else if (!change(*memory, text)) {
    *slot = textobject::Fail(ERROR_OUT_OF_MEMORY, __LINE__);
  }
  return slot;
}

template <typename Change>
ErrorWord* WriteBytes(ErrorWord* slot, void* object, const char* method, Change change) {
  *slot = nullptr;
  TextObject* text = textobject::Target(object, CSTRING_MAGIC, method);
  Allocator* memory = textobject::Memory();
  if (text == nullptr || memory == nullptr) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
  } else if (!textobject::Exclusive(object, method)) {
    *slot = textobject::Fail(ERROR_ILLEGAL_STATE, __LINE__);
  } else if (!change(*memory, text)) {
    *slot = textobject::Fail(ERROR_OUT_OF_MEMORY, __LINE__);
  }
  return slot;
}

// C text of a given length, or up to its NUL for -1; null reads as empty.
bool CText(const char* text, int64_t length, std::string_view* out, const char* method) {
  if (text == nullptr) {
    *out = {};
    if (length <= 0) return true;
    CoreContext::RecordFault(std::string(method) + " called with a null text of length " +
                             std::to_string(length));
    return false;
  }
  if (length < -1) {
    CoreContext::RecordFault(std::string(method) + " called with length " + std::to_string(length));
    return false;
  }
  *out = length == -1 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
  return true;
}

bool Utf32Text(const char32_t* text, int64_t length, std::u32string_view* out, const char* method) {
  if (text == nullptr || length < -1) {
    *out = {};
    if (text == nullptr && length <= 0) return true;
    CoreContext::RecordFault(std::string(method) + " called with a null text or a bad length");
    return false;
  }
  *out = length == -1 ? std::u32string_view(text) : std::u32string_view(text, static_cast<size_t>(length));
  return true;
}

}  // namespace

ErrorWord* StringAppend(ErrorWord* slot, void* object, const void* string) {
  std::u32string tail;
  if (!textobject::ReadReference(string, &tail, "String Append")) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  return WriteUnicode(slot, object, "String Append", [&](Allocator& memory, TextObject* text) {
    return textobject::AppendUnicode(memory, text, tail);
  });
}

ErrorWord* StringAppendUtf32(ErrorWord* slot, void* object, const char32_t* text, int64_t length) {
  std::u32string_view tail;
  if (!Utf32Text(text, length, &tail, "String Append (UTF-32)")) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  return WriteUnicode(slot, object, "String Append (UTF-32)", [&](Allocator& memory, TextObject* target) {
    return textobject::AppendUnicode(memory, target, tail);
  });
}

ErrorWord* StringSetCString(ErrorWord* slot, void* object, const char* text, int64_t length, const void*) {
  std::string_view bytes;
  if (!CText(text, length, &bytes, "String SetCString")) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  return WriteUnicode(slot, object, "String SetCString", [&](Allocator& memory, TextObject* target) {
    return textobject::SetUnicode(memory, target, DecodeUtf8(bytes));
  });
}

ErrorWord* StringSetUtf32(ErrorWord* slot, void* object, const char32_t* text, int64_t length) {
  std::u32string_view content;
  if (!Utf32Text(text, length, &content, "String SetUtf32")) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  return WriteUnicode(slot, object, "String SetUtf32", [&](Allocator& memory, TextObject* target) {
    return textobject::SetUnicode(memory, target, content);
  });
}

CStringArrayResult* StringGetCString(CStringArrayResult* slot, const void* object, const void*) {
  *slot = {nullptr, reinterpret_cast<char*>(&slot->data), 0, 0};
  const TextObject* text = textobject::Target(object, STRING_MAGIC, "String GetCString");
  Allocator* memory = textobject::Memory();
  if (text == nullptr || memory == nullptr) {
    slot->error = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  const std::string bytes = EncodeUtf8(textobject::UnicodeOf(text));
  auto* data = static_cast<char*>(memory->Alloc(static_cast<int64_t>(bytes.size()) + 1, false, nullptr, 0));
  if (data == nullptr) {
    slot->error = textobject::Fail(ERROR_OUT_OF_MEMORY, __LINE__);
    return slot;
  }
  std::memcpy(data, bytes.c_str(), bytes.size() + 1);
  slot->data = data;
  slot->count = static_cast<int64_t>(bytes.size());
  slot->capacity = slot->count + 1;
  return slot;
}

ErrorWord* StringGetCStringAppendArray(ErrorWord* slot, const void* object, const void* appendArray,
                                       const void*) {
  const TextObject* text = textobject::Target(object, STRING_MAGIC, "String GetCStringAppendArray");
  if (text == nullptr) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  const std::string bytes = EncodeUtf8(textobject::UnicodeOf(text));
  *slot =
      textobject::AppendOrFail(appendArray, bytes.data(), 1, bytes.size(), "String GetCStringAppendArray");
  return slot;
}

ErrorWord* StringGetUtf32(ErrorWord* slot, const void* object, const void* appendArray) {
  const TextObject* text = textobject::Target(object, STRING_MAGIC, "String GetUtf32");
  if (text == nullptr) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  const std::u32string_view characters = textobject::UnicodeOf(text);
  *slot = textobject::AppendOrFail(appendArray, characters.data(), sizeof(char32_t), characters.size(),
                                   "String GetUtf32");
  return slot;
}

void* const* StringGetAndCacheConstString(const char* text, int64_t length, int64_t) {
  return CachedLiteral(text, length, false);
}

// ---- "net.zarnu.interface.cstring" -----------------------------------------------------------------

void CStringFree(void* object) {
  if (object == nullptr) return;
  Allocator* memory = textobject::Memory();
  if (memory != nullptr && textobject::Target(object, CSTRING_MAGIC, "CString Free") != nullptr) {
    FreeTextObject(*memory, object);
  }
}

int64_t CStringGetLength(const void* object) {
  const TextObject* text = textobject::Target(object, CSTRING_MAGIC, "CString GetLength");
  return text == nullptr ? 0 : text->length;
}

ErrorWord CStringInit(void* object, int64_t length, int64_t) {
  ErrorWord error = nullptr;
  if (length < 0) {
    CoreContext::RecordFault("CString Init called with length " + std::to_string(length));
    return textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
  }
  WriteBytes(&error, object, "CString Init", [&](Allocator& memory, TextObject* text) {
    return textobject::SetBytes(memory, text, std::string(static_cast<size_t>(length), '\0'));
  });
  return error;
}

ErrorWord* CStringAppend(ErrorWord* slot, void* object, const void* cstring) {
  const void* source = cstring == nullptr ? nullptr : wire::ReadPointer(cstring, 0);
  std::string tail;
  if (!CStringText(source, &tail)) {
    CoreContext::RecordFault(
        "CString Append was given a reference to an object that is not a host byte string");
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  return WriteBytes(slot, object, "CString Append", [&](Allocator& memory, TextObject* text) {
    return textobject::AppendBytes(memory, text, tail);
  });
}

ErrorWord* CStringAppendBytes(ErrorWord* slot, void* object, const char* text, int64_t length) {
  std::string_view tail;
  if (!CText(text, length, &tail, "CString Append (bytes)")) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  return WriteBytes(slot, object, "CString Append (bytes)", [&](Allocator& memory, TextObject* target) {
    return textobject::AppendBytes(memory, target, tail);
  });
}

void* CStringAlloc(const void* location) {
  return AllocAt(location, CSTRING_MAGIC);
}

void* CStringAllocCopy(const void* location, const void* object) {
  const TextObject* source = textobject::Target(object, CSTRING_MAGIC, "CString Alloc (copy)");
  if (source == nullptr) return nullptr;
  void* copy = AllocAt(location, CSTRING_MAGIC);
  if (copy == nullptr) return nullptr;
  if (!textobject::SetBytes(*textobject::Memory(), static_cast<TextObject*>(copy),
                            textobject::BytesOf(source))) {
    FreeTextObject(*textobject::Memory(), copy);
    return nullptr;
  }
  return copy;
}

void CStringGetCStringBlock(const void* object, char* buffer, int64_t capacity) {
  const TextObject* text = textobject::Target(object, CSTRING_MAGIC, "CString GetCStringBlock");
  if (buffer == nullptr || capacity <= 0) return;
  const std::string_view bytes = textobject::BytesOf(text);
  const size_t count = std::min(bytes.size(), static_cast<size_t>(capacity - 1));
  if (count > 0) std::memcpy(buffer, bytes.data(), count);
  buffer[count] = '\0';
}

ErrorWord* CStringSetCString(ErrorWord* slot, void* object, const char* text, int64_t length) {
  std::string_view bytes;
  if (!CText(text, length, &bytes, "CString SetCString")) {
    *slot = textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__);
    return slot;
  }
  return WriteBytes(slot, object, "CString SetCString", [&](Allocator& memory, TextObject* target) {
    return textobject::SetBytes(memory, target, bytes);
  });
}

InternalData CStringGetInternalData(const void* object) {
  const TextObject* text = textobject::Target(object, CSTRING_MAGIC, "CString GetInternalData");
  if (text == nullptr || text->data == nullptr) return {"", 0};
  return {static_cast<const char*>(text->data), text->length};
}

void* const* CStringGetAndCacheConstString(const char* text, int64_t length) {
  return CachedLiteral(text, length, true);
}

}  // namespace core

std::vector<CoreMethod> StringInterfaceMethods() {
  return {
      {"Free@6b89c862671671d5", MHOST_TRACED(core::StringFree)},
      {"GetLength@4386c86", MHOST_TRACED(core::StringGetLength)},
      {"Append@ea775bd82f5116d7", MHOST_TRACED(core::StringAppend)},
      {"Append@b4033cadc2b31126", MHOST_TRACED(core::StringAppendUtf32)},
      {"Alloc@1751981016543732", MHOST_TRACED(core::StringAlloc)},
      {"Alloc@3c3d07742898e9ad", MHOST_TRACED(core::StringAllocCopy)},
      {"GetCStringAppendArray@63cd211d0c0d47e6", MHOST_TRACED(core::StringGetCStringAppendArray)},
      {"GetCString@401a7de2072eb5cc", MHOST_TRACED(core::StringGetCString)},
      {"SetCString@5c5e8978bfe2a356", MHOST_TRACED(core::StringSetCString)},
      {"GetUtf32@e029f3e59e414238", MHOST_TRACED(core::StringGetUtf32)},
      {"SetUtf32@b4033cadc2b31126", MHOST_TRACED(core::StringSetUtf32)},
      {"GetAndCacheConstString@14bc444251b198d1", MHOST_TRACED(core::StringGetAndCacheConstString)},
      {"PrivateEnumToString@755fa2dfc6de58ba", MHOST_TRACED(core::StringPrivateEnumToString)},
  };
}

std::vector<CoreMethod> CStringInterfaceMethods() {
  return {
      {"Free@070b12f769a3a54a", MHOST_TRACED(core::CStringFree)},
      {"GetLength@4386c86", MHOST_TRACED(core::CStringGetLength)},
      {"Init@a498e1935d4107cb", MHOST_TRACED(core::CStringInit)},
      {"Append@647f5767f40aec50", MHOST_TRACED(core::CStringAppend)},
      {"Append@71bd771ba9388182", MHOST_TRACED(core::CStringAppendBytes)},
      {"Alloc@b7c43dffd54c3a35", MHOST_TRACED(core::CStringAlloc)},
      {"Alloc@61a6f1c14ce020fd", MHOST_TRACED(core::CStringAllocCopy)},
      {"GetCStringBlock@719f3b9d595e9a7b", MHOST_TRACED(core::CStringGetCStringBlock)},
      {"SetCString@71bd771ba9388182", MHOST_TRACED(core::CStringSetCString)},
      {"GetInternalData@c0d4f1cbab9b3d33", MHOST_TRACED(core::CStringGetInternalData)},
      {"GetAndCacheConstString@7bdde785d9c7a3bd", MHOST_TRACED(core::CStringGetAndCacheConstString)},
  };
}

std::vector<CoreMethod> LoggerInterfaceMethods() {
  return {{"Write@a41c9c0e90c0bbdb", MHOST_TRACED(core::LoggerWrite)}};
}

}  // namespace mhost

#include "mhost/core/streams.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <type_traits>

#include "mhost/core/allocator.h"
#include "mhost/core/binding.h"
#include "mhost/core/context.h"
#include "mhost/core/options.h"
#include "mhost/core/registry.h"
#include "mhost/core/runtime.h"
#include "mhost/core/strings.h"
#include "mhost/core/utf8.h"
#include "mhost/core/wire.h"
#include "strings_private.h"

namespace mhost {

namespace {

constexpr char STREAM_INTERFACE[] = "net.zarnu.interface.streamconversion";
constexpr size_t STREAM_METHODS = 2;
constexpr size_t GET_BLOCK_SIZE = 0, CONVERT = 1;

struct StreamPayload {
  void* tableWord;
  uint64_t magic;
  StreamConversionKind kind;
};

struct ConvertResult {
  void* error;
  bool done;
};
static_assert(offsetof(ConvertResult, done) == 8);
static_assert(sizeof(ConvertResult) == 16);
static_assert(std::is_trivially_copyable_v<ConvertResult>);  // by value, as the plug-in's Result<bool>

const StreamPayload* StreamPayloadOf(const void* object) {
  if (object == nullptr || wire::Read<uint64_t>(object, offsetof(StreamPayload, magic)) != STREAM_MAGIC)
    return nullptr;
  return static_cast<const StreamPayload*>(object);
}

int64_t BlockSizeOf(StreamConversionKind kind) {
  return kind == StreamConversionKind::HEX_DECODING ? 2 : 1;
}

int64_t GetBlockSize(const void* self) {
  const StreamPayload* stream = StreamPayloadOf(self);
  if (stream == nullptr) {
    CoreContext::RecordFault("GetBlockSize called on something that is not a stream conversion");
    return 1;
  }
  return BlockSizeOf(stream->kind);
}

// How many leading bytes form whole sequences: a sequence cut off by the end stays for the next piece.
size_t WholeSequences(const std::string& bytes) {
  const size_t size = bytes.size();
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const size_t length = byte >= 0xF0 && byte <= 0xF4   ? 4
                          : byte >= 0xE0 && byte <= 0xEF ? 3
                          : byte >= 0xC2 && byte <= 0xDF ? 2
                                                         : 1;
    return length > back ? size - back : size;
  }
  return size;
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The elements the piece turns into, and how many source elements that took; false for a source
// element the conversion cannot take.
bool ConvertPiece(StreamConversionKind kind, const char32_t* source, int64_t count, bool flush,
                  std::u32string* out, int64_t* taken) {
  const auto size = static_cast<size_t>(count);
  switch (kind) {
    case StreamConversionKind::UTF8_ENCODING: {
      std::string bytes;
      for (size_t i = 0; i < size; ++i) AppendUtf8(bytes, source[i]);
      for (char byte : bytes) out->push_back(static_cast<unsigned char>(byte));
      *taken = count;
      return true;
    }
    case StreamConversionKind::UTF8_DECODING: {
      std::string bytes;
      for (size_t i = 0; i < size; ++i) {
        if (source[i] > 0xFF) return false;
        bytes.push_back(static_cast<char>(source[i]));
      }
      const size_t whole = flush ? size : WholeSequences(bytes);
      *out = DecodeUtf8(std::string_view(bytes).substr(0, whole));
      *taken = static_cast<int64_t>(whole);
      return true;
    }
    case StreamConversionKind::HEX_DECODING: {
      const size_t pairs = size / 2;
      if (flush && size % 2 != 0) return false;
      for (size_t i = 0; i < pairs; ++i) {
        const int high = HexDigit(source[2 * i]), low = HexDigit(source[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        out->push_back(static_cast<char32_t>(high * 16 + low));
      }
      *taken = static_cast<int64_t>(2 * pairs);
      return true;
    }
  }
  return false;
}

ConvertResult StreamConvert(const void* self, const char32_t* source, int64_t count, int64_t* consumed,
                            const void* output, bool flush) {
  const StreamPayload* stream = StreamPayloadOf(self);
  if (stream == nullptr || consumed == nullptr || count < 0 || (source == nullptr && count > 0)) {
    CoreContext::RecordFault(
        "Convert called on something that is not a stream conversion, or with a bad source");
    return {textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__), false};
  }
  *consumed = 0;
  std::u32string produced;
  int64_t taken = 0;
  if (!ConvertPiece(stream->kind, source, count, flush, &produced, &taken))
    return {textobject::Fail(ERROR_ILLEGAL_ARGUMENT, __LINE__), false};
  if (void* error =
          textobject::AppendOrFail(output, produced.data(), sizeof(char32_t), produced.size(), "Convert"))
    return {error, false};
  *consumed = taken;
  return {nullptr, flush && taken == count};
}

const char* IdOf(StreamConversionKind kind) {
  switch (kind) {
    case StreamConversionKind::UTF8_ENCODING:
      return "net.zarnu.stringencoding.utf8";
    case StreamConversionKind::UTF8_DECODING:
      return "net.zarnu.stringdecoding.utf8";
    case StreamConversionKind::HEX_DECODING:
      break;
  }
  return "net.zarnu.streamconversion.hexdecoding";
}

}  // namespace

void CoreStreams::Bind(CoreRegistry& registry) {
  for (const auto kind : {StreamConversionKind::UTF8_DECODING, StreamConversionKind::UTF8_ENCODING}) {
    registry.Publish(IdOf(kind), Publisher{[this, kind] { return NewConversion(kind); },
                                           [this](void* conversion) { Release(conversion); }, false});
  }
}

const HostClass* CoreStreams::ClassFor(StreamConversionKind kind) {
  const auto found = classes_.find(kind);
  if (found != classes_.end()) return found->second;
  ClassSpec definition;
  definition.name = IdOf(kind);
  definition.interfaces[OBJECT_INTERFACE].resize(OBJECT_METHODS);
  auto& methods = definition.interfaces[STREAM_INTERFACE];
  methods.resize(STREAM_METHODS);
  methods[GET_BLOCK_SIZE].function = reinterpret_cast<void*>(&GetBlockSize);
  methods[CONVERT].function = reinterpret_cast<void*>(&StreamConvert);
  if (kind == StreamConversionKind::UTF8_ENCODING)
    definition.interfaces["net.zarnu.interface.stringencoding"];
  if (kind == StreamConversionKind::UTF8_DECODING)
    definition.interfaces["net.zarnu.interface.stringdecoding"];
  const HostClass* streamClass = context_.Core().Binding().DefineClass(definition);
  classes_[kind] = streamClass;
  return streamClass;
}

void* CoreStreams::NewConversion(StreamConversionKind kind) {
  void* object = context_.Core().Binding().NewObject(ClassFor(kind), sizeof(StreamPayload));
  if (object == nullptr) return nullptr;
  auto* stream = static_cast<StreamPayload*>(object);
  stream->magic = STREAM_MAGIC;
  stream->kind = kind;
  return object;
}

void CoreStreams::Release(void* conversion) {
  if (StreamPayloadOf(conversion) == nullptr) {
    if (conversion != nullptr) CoreContext::RecordFault("a stream conversion released twice or never made");
    return;
  }
  if (!wire::DropReference(conversion)) return;
  static_cast<StreamPayload*>(conversion)->magic = 0;
  context_.Memory().Free(conversion);
}

bool CoreStreams::IsConversion(const void* object) {
  return StreamPayloadOf(object) != nullptr;
}

}  // namespace mhost

/*
 * Converts a whole text by unpacking it to 32-bit characters, feeding these to the converter in
 * pieces and packing the collected output into a new String. The source length is checked against
 * the converter's block size before the first piece, and every failure returns early, so partial
 * output never reaches the caller.
 */
#include "zarnu/streamconversion.h"

#include "zarnu/errorbase.h"
#include "zarnu/interfaces.h"

namespace zarnu {

namespace {

constexpr SourceLocation STREAMCONVERSION_BLOCK_SIZE = {"zarnu/streamconversion", 123, 0};
constexpr SourceLocation STREAMCONVERSION_NO_PROGRESS = {"zarnu/streamconversion", __LINE__, 0};

// "source size @ must be a multiple of @." with both sizes; without a message when it cannot be made.
ErrorObject* BlockSizeError(int64_t sourceSize, int64_t blockSize) {
  const void* values[] = {&sourceSize, &blockSize};
  const FormatArgFunction functions[] = {&FormatInt64, &FormatInt64};
  StringHolder* message = FormatString("source size @ must be a multiple of @.", 2, values, functions);
  // Without message text the error still carries its type and site.
  if (message == nullptr) return RaiseError(STREAMCONVERSION_BLOCK_SIZE, ERROR_TYPE::ILLEGAL_STATE);
  ErrorObject* error = RaiseError(STREAMCONVERSION_BLOCK_SIZE, ERROR_TYPE::ILLEGAL_STATE, message->string);
  // Freed only after RaiseError has used the text.
  FreeStringHolder(message);
  return error;
}

// Needs a block size of at least 1, which the caller ensures. Blocks of 3 give 4096 - 1 = 4095; a
// block of 5000 is handed over whole.
int64_t PieceSize(int64_t blockSize) {
  if (blockSize >= STREAM_CONVERSION_PIECE) return blockSize;
  return STREAM_CONVERSION_PIECE - STREAM_CONVERSION_PIECE % blockSize;
}

}  // namespace

Result<String> ConvertString(const void* converter, const String& source) {
  if (converter == nullptr) return NullReturnResult<String>(NULL_RETURN_REASON::NULLPTR);
  BaseArray<char32_t> characters;
  if (const Result<void> got = GetUtf32(source, characters); got.Failure())
    return ResultFailure<String>(got.error);

  using METHOD = StreamConversionInterface::METHOD;
  int64_t blockSize = StreamConversionInterface::Call<int64_t>(converter, METHOD::GetBlockSize);
  // Also keeps the remainder operations from dividing by zero.
  if (blockSize < 1) blockSize = 1;
  const int64_t count = characters.GetCount();
  if (count % blockSize != 0) return ResultFailure<String>(BlockSizeError(count, blockSize));

  BaseArray<char32_t> output;
  const AppendableArray out = Appendable(output);
  const int64_t pieceSize = PieceSize(blockSize);
  int64_t offset = 0;
  for (;;) {
    const int64_t piece = count - offset < pieceSize ? count - offset : pieceSize;
    // An empty source still gets one call, with 0 elements and flush set.
    const bool flush = offset + piece == count;
    int64_t consumed = 0;
    const Result<bool> step = StreamConversionInterface::Call<Result<bool>, const char32_t*, int64_t,
                                                              int64_t*, const AppendableArray*, bool>(
        converter, METHOD::Convert, characters.GetFirst() + offset, piece, &consumed, &out, flush);
    if (step.Failure()) return ResultFailure<String>(step.error);
    if (step.value) break;
    // A converter that neither finishes nor takes anything would be offered the same piece forever.
    if (consumed <= 0 || consumed > piece)
      return ResultFailure<String>(RaiseError(STREAMCONVERSION_NO_PROGRESS, ERROR_TYPE::ILLEGAL_STATE));
    // With 5000 characters and blocks of 1, a fully taken first piece moves offset to 4096; the
    // next has 904 and sets flush.
    offset += consumed;
  }

  String result;
  if (const Result<void> set = SetUtf32(result, output.GetFirst(), output.GetCount()); set.Failure())
    return ResultFailure<String>(set.error);
  return ResultValue(static_cast<String&&>(result));
}

}  // namespace zarnu

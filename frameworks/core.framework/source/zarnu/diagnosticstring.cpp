/*
 * Passes texts to the diagnostic output and to the core's default logger, and owns the message
 * holders that formatted calls hand in. The formatted variants unwrap the holder, call the plain
 * String variant and free the holder afterwards. Both sinks are reached through method slots
 * looked up on each call, so a missing method or object ends the call early instead of crashing.
 * Diagnostic calls return nothing, while logger calls answer a Result.
 */
#include "zarnu/diagnosticstring.h"

#include "zarnu/arraycallbacks.h"
#include "zarnu/basearray.h"
#include "zarnu/configurationvalues.h"
#include "zarnu/errorbase.h"
#include "zarnu/interfaces.h"

ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, __FILE__, 0)
ZARNU_USES(&zarnu::StringInterface::record.header, &zarnu::LoggerInterface::record.header)

namespace {
// Whether a report may stop in the debugger is a configuration value.
constinit zarnu::UseNode g_configurationUse{};
// Exists for the call in its initialiser, which links the node when the module's dynamic
// initialisers run. The node itself is constinit, so it is ready before that and is not reset
// afterwards.
[[maybe_unused]] const zarnu::UseNode* const g_configurationUsed = zarnu::AddNamedUse(
    &g_configurationUse, ".configuration", &g_unit, &zarnu::g_configurationDependency.header);
}  // namespace

namespace zarnu {

namespace {

// The core's default logger, a registry entry the host fills on first use.
constinit DeclarationRecord g_defaultLogger{};

// Declares the record under its id during dynamic initialisation; the bool only gives the lambda a
// reason to run.
[[maybe_unused]] const bool g_loggerDeclared = [] {
  DeclareEntity(&g_defaultLogger, EntityBase::DECLARATION, Id::Constant("net.zarnu.core.logger.default"),
                &g_unit, 0);
  return true;
}();

constexpr char FORMAT_FAILED[] = "Console output failed";
// Errors that cannot be returned are reported where the generated object code would report them.
constexpr char UNHANDLED_ERROR_FILE[] = "core.framework/generated/hxx/objectbase1";
constexpr int64_t UNHANDLED_ERROR_LINE = 427;

using GetCStringAppendArrayFn = Result<void>* (*)(Result<void>* slot, const void* object,
                                                  const AppendableArray* array, const void* encoding);
using LoggerWriteFn = Result<void>* (*)(Result<void>* slot, void* logger, int32_t audience,
                                        const String* text, const SourceLocation* location, int32_t meta);

}  // namespace

void DiagnosticOutputString(OUTPUT flags, const String& string, int64_t line, const char* file) {
  const void* object = string.ObjectOrDefault();
  const auto encode =
      Method<GetCStringAppendArrayFn>(StringInterface::methods, StringInterface::SLOT::GetCStringAppendArray);
  if (object == nullptr || encode == nullptr) return;
  BufferedCharArray buffer;
  const AppendableArray appendable = Appendable(buffer);
  Result<void> encoded{nullptr};
  // The callee writes its Result into the storage passed first and returns a pointer to it, hence
  // the direct call to Failure. Nothing has been printed yet, so a failed conversion leaves no
  // partial line.
  if (encode(&encoded, object, &appendable, Utf8Encoding())->Failure()) return;
  char* end = buffer.Append();
  if (end == nullptr) {
    // With no return value to carry it, the error is left as the thread's current error and the
    // text is not printed.
    RaiseError(RESULTBASE_OUT_OF_MEMORY_FORMAT, ERROR_TYPE::OUT_OF_MEMORY);
    return;
  }
  DiagnosticOutput(flags, buffer.GetFirst(), line, file);
}

void DiagnosticOutputFormatted(OUTPUT flags, StringHolder* holder, int64_t line, const char* file) {
  if (holder == nullptr) {
    DiagnosticOutput(OUTPUT_CRITICAL_REPORT, FORMAT_FAILED, line, file);
    return;
  }
  DiagnosticOutputString(flags, holder->string, line, file);
  // The string lives inside the holder, so it may be freed only after the output call has
  // returned.
  FreeStringHolder(holder);
}

void ReportUnhandledError(const ErrorObject* error) {
  const String text = error != nullptr ? ObjectToString(error, nullptr) : String();
  DiagnosticOutputString(OUTPUT_CRITICAL_REPORT, text, UNHANDLED_ERROR_LINE, UNHANDLED_ERROR_FILE);
  // Comes last so that the text is already out when execution stops.
  DebugStop();
}

Result<void> LoggerWrite(TARGETAUDIENCE audience, WRITEMETA meta, const String& text, int64_t line,
                         const char* file) {
  // The cell is read on every call and nothing is cached here, so a logger published later is
  // picked up.
  void* logger = *GetPublishedObject(&g_defaultLogger);
  const auto write = Method<LoggerWriteFn>(LoggerInterface::methods, LoggerInterface::SLOT::Write);
  if (logger == nullptr || write == nullptr) return NullReturnResult(NULL_RETURN_REASON::NULLPTR);
  const SourceLocation location{file, line, 0};
  Result<void> slot{nullptr};
  // The slot's parameter order differs from this function's: audience, text, location, then meta.
  return *write(&slot, logger, static_cast<int32_t>(audience), &text, &location, static_cast<int32_t>(meta));
}

Result<void> LoggerWrite(TARGETAUDIENCE audience, WRITEMETA meta, const char* text, int64_t line,
                         const char* file) {
  // The temporary String lives until the end of the full expression, so it outlasts the nested
  // call.
  return LoggerWrite(audience, meta, StringFromCText(text, -1), line, file);
}

Result<void> LoggerWriteFormatted(TARGETAUDIENCE audience, WRITEMETA meta, StringHolder* holder, int64_t line,
                                  const char* file) {
  // This path answers OK, so the caller cannot tell from the result that its message was replaced.
  if (holder == nullptr) {
    ConsoleWrite(FORMAT_FAILED, SourceLocation{file, line, 0});
    return OK;
  }
  // The result is kept in a local because the holder has to outlive the write and still be freed
  // before returning.
  const Result<void> written = LoggerWrite(audience, meta, holder->string, line, file);
  FreeStringHolder(holder);
  return written;
}

}  // namespace zarnu

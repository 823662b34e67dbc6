#pragma once
// Diagnostic reports of a String or of a formatted message, the report of an error that its code
// cannot return, and the core's default logger.
#include <cstdint>

#include "zarnu/diagnostics.h"
#include "zarnu/string.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

// The text encoded as UTF-8 into a line buffer, then one report as DiagnosticOutput makes it. A string
// that cannot be converted is dropped.
void DiagnosticOutputString(OUTPUT flags, const String& string, int64_t line, const char* file);
// Takes the holder over. A null holder (formatting failed) reports "Console output failed" as a
// critical line whatever the flags.
void DiagnosticOutputFormatted(OUTPUT flags, StringHolder* holder, int64_t line, const char* file);
// Prints the error's text as a critical line, then DebugStop. A null error prints an empty text.
void ReportUnhandledError(const ErrorObject* error);

enum class TARGETAUDIENCE : int32_t {
  DEBUGGER = 2,
  DEVELOPERS = 4,
  USERS = 8,
  ALL = 14,
};

enum class WRITEMETA : int32_t {
  DEFAULT = 1,
  WARNING = 2,
  CRITICAL = 4,
  NONEWLINE = 8,
  UI_SYNC_DRAW = 4096,
};

// Writes through the core's default logger; without one nothing is written and the null-return error
// is the answer.
Result<void> LoggerWrite(TARGETAUDIENCE audience, WRITEMETA meta, const String& text, int64_t line,
                         const char* file);
Result<void> LoggerWrite(TARGETAUDIENCE audience, WRITEMETA meta, const char* text, int64_t line,
                         const char* file);
// Takes the holder over; a null holder writes "Console output failed" to the console instead.
Result<void> LoggerWriteFormatted(TARGETAUDIENCE audience, WRITEMETA meta, StringHolder* holder, int64_t line,
                                  const char* file);

}  // namespace zarnu

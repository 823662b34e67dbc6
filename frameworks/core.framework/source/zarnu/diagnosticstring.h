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

#define ZARNU_TARGETAUDIENCE_MEMBERS(X) \
  X(DEBUGGER, 2)                        \
  X(DEVELOPERS, 4)                      \
  X(USERS, 8)                           \
  X(ALL, 14)
ZARNU_ENUM(TARGETAUDIENCE, int32_t, FLAG_SET, ZARNU_TARGETAUDIENCE_MEMBERS)

#define ZARNU_WRITEMETA_MEMBERS(X) \
  X(DEFAULT, 1)                    \
  X(WARNING, 2)                    \
  X(CRITICAL, 4)                   \
  X(NONEWLINE, 8)                  \
  X(UI_SYNC_DRAW, 4096)
ZARNU_ENUM(WRITEMETA, int32_t, FLAG_SET, ZARNU_WRITEMETA_MEMBERS)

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

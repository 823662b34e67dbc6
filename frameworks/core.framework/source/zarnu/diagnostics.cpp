#include "zarnu/diagnostics.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zarnu/platform/platform.h"
#include "zarnu/sourcelocation.h"

namespace zarnu {

bool g_enableDebugBreak = true;

namespace {

constexpr size_t INLINE_LINE = 2048;

uint32_t g_outputMask = 0;
bool g_outputInitialised = false;
bool g_debuggerAttached = platform::IsDebuggerAttached();

const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  if (slash != nullptr) return slash + 1;
  const char* backslash = strrchr(path, '\\');
  return backslash != nullptr ? backslash + 1 : path;
}

void ConsoleWrite(const char* text, const SourceLocation& /*location*/) {
  printf("%s", text);
  fflush(stdout);
  platform::DebuggerOutput(text);
}

}  // namespace

void DiagnosticOutput(uint32_t flags, const char* text, int64_t line, const char* file) {
  if (!g_outputInitialised) {
    g_debuggerAttached = platform::IsDebuggerAttached();
    g_outputInitialised = true;
    g_outputMask = OUTPUT_NOLINEBREAK | OUTPUT_TYPES;
  }
  if ((g_outputMask & flags & OUTPUT_TYPES) == 0) return;
  if (text == nullptr) text = "";
  if (file == nullptr) file = "";

  char location[1024];
  location[0] = 0;
  int locationLength = 0;
  if ((flags & OUTPUT_HEADER) != 0) {
    locationLength = g_debuggerAttached
                         ? snprintf(location, sizeof(location), "%s(%d): ", file, static_cast<int>(line))
                         : snprintf(location, sizeof(location), " [%s(%d)]", BaseName(file), static_cast<int>(line));
    if (locationLength < 0) locationLength = 0;
    if (locationLength > 1023) locationLength = 1023;
  }
  const char* prefix = "";
  if ((flags & OUTPUT_WARNING) != 0) {
    prefix = "WARNING: ";
  } else if ((flags & OUTPUT_CRITICAL) != 0) {
    prefix = "CRITICAL: ";
  }
  const size_t prefixLength = strlen(prefix);
  const size_t textLength = strlen(text);
  const bool lineBreak = (flags & OUTPUT_NOLINEBREAK) == 0;
  const size_t size = static_cast<size_t>(locationLength) + textLength + prefixLength + (lineBreak ? 1 : 0) + 1;

  // Long lines only go to the C heap: a report must not disturb the host's allocator accounting.
  char inlineBuffer[INLINE_LINE];
  char* buffer = inlineBuffer;
  if (size > INLINE_LINE) {
    buffer = static_cast<char*>(calloc(size, 1));
    if (buffer == nullptr) return;
  }
  char* out = buffer;
  if (g_debuggerAttached) {
    memcpy(out, location, static_cast<size_t>(locationLength));
    out += locationLength;
  }
  memcpy(out, prefix, prefixLength);
  out += prefixLength;
  memcpy(out, text, textLength);
  out += textLength;
  if (!g_debuggerAttached) {
    memcpy(out, location, static_cast<size_t>(locationLength));
    out += locationLength;
  }
  if (lineBreak) *out++ = '\n';
  *out = 0;
  ConsoleWrite(buffer, SourceLocation{file, line, 0});
  if (buffer != inlineBuffer) free(buffer);
}

void DebugStop() {
  if (g_debuggerAttached && g_enableDebugBreak) platform::BreakIntoDebugger();
}

void CriticalStop(const char* text, int64_t line, const char* file) {
  DiagnosticOutput(OUTPUT_CRITICAL_REPORT, text, line, file);
  DebugStop();
}

}  // namespace zarnu

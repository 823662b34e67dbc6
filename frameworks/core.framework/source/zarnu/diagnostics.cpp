#include "zarnu/diagnostics.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "zarnu/basearray.h"
#include "zarnu/interfaces.h"
#include "zarnu/platform/platform.h"

namespace zarnu {

OUTPUT g_outputMask = OUTPUT{};
bool g_outputInitialised = false;
bool g_debuggerAttached = platform::IsDebuggerAttached();

namespace {

constexpr size_t LOCATION_BUFFER = 1024;

thread_local bool g_askingOutputType = false;

using GetConsoleOutputTypeFn = OUTPUT (*)();
using ConsoleOutputFn = void (*)(const char* text, const SourceLocation* location);

// The host marks an interface initialised once its implementations are in the table.
bool InterfaceUp(const NonVirtualInterfaceRecord& record) {
  return (record.header.flags & EntityBase::INITIALIZED) != 0 && record.methods != nullptr;
}

void* SystemSlot(SystemInterface::SLOT slot) {
  return InterfaceUp(SystemInterface::record) ? LoadSlot(SystemInterface::methods, static_cast<int32_t>(slot))
                                              : nullptr;
}

// Without a debugger the position goes behind the text, named by the file alone: the part after the
// last "/", or when there is none after the last "\".
const char* FileName(const char* path) {
  const char* slash = strrchr(path, '/');
  if (slash != nullptr) return slash + 1;
  const char* backslash = strrchr(path, '\\');
  return backslash != nullptr ? backslash + 1 : path;
}

void Append(char*& out, const char* text, size_t length) {
  memcpy(out, text, length);
  out += length;
}

}  // namespace

void DiagnosticOutput(OUTPUT flags, const char* text, int64_t line, const char* file) {
  if (!g_outputInitialised) {
    g_debuggerAttached = platform::IsDebuggerAttached();
    g_outputInitialised = true;
    g_outputMask = OUTPUT::NOLINEBREAK | OUTPUT_TYPES;
  }
  // Until the core answers without the mark, it is asked again at every report. The slot may hold a
  // stub that reports its own failure to resolve: that report goes out with the mask as it stands.
  if (HasAny(g_outputMask, OUTPUT::NOLINEBREAK) && !g_askingOutputType) {
    if (void* ask = SystemSlot(SystemInterface::SLOT::GetConsoleOutputType)) {
      g_askingOutputType = true;
      g_outputMask = reinterpret_cast<GetConsoleOutputTypeFn>(ask)();
      g_askingOutputType = false;
    }
  }
  if (!HasAny(g_outputMask & flags, OUTPUT_TYPES)) return;
  if (text == nullptr) text = "";
  if (file == nullptr) file = "";

  char location[LOCATION_BUFFER];
  size_t locationLength = 0;
  if (HasAny(flags, OUTPUT::HEADER)) {
    const int written =
        g_debuggerAttached
            ? snprintf(location, sizeof(location), "%s(%d): ", file, static_cast<int>(line))
            : snprintf(location, sizeof(location), " [%s(%d)]", FileName(file), static_cast<int>(line));
    // A longer location is cut to the buffer.
    if (written > 0) locationLength = std::min(static_cast<size_t>(written), sizeof(location) - 1);
  }
  const char* prefix = "";
  if (HasAny(flags, OUTPUT::WARNING)) {
    prefix = "WARNING: ";
  } else if (HasAny(flags, OUTPUT::CRITICAL)) {
    prefix = "CRITICAL: ";
  }
  const size_t prefixLength = strlen(prefix);
  const size_t textLength = strlen(text);
  const bool lineBreak = !HasAny(flags, OUTPUT::NOLINEBREAK);
  const size_t size = locationLength + textLength + prefixLength + (lineBreak ? 1 : 0) + 1;

  BufferedCharArray buffer;
  if (!buffer.Resize(static_cast<int64_t>(size), COLLECTION_RESIZE_FLAGS::FIT_TO_SIZE)) return;
  char* out = buffer.GetFirst();
  if (g_debuggerAttached) Append(out, location, locationLength);
  Append(out, prefix, prefixLength);
  Append(out, text, textLength);
  if (!g_debuggerAttached) Append(out, location, locationLength);
  if (lineBreak) *out++ = '\n';
  *out = 0;
  ConsoleWrite(buffer.GetFirst(), SourceLocation{file, line, 0});
}

void ConsoleWrite(const char* text, const SourceLocation& location) {
  // The core's console needs its logger and thread services as well.
  if (InterfaceUp(LoggerInterface::record) && InterfaceUp(ThreadServicesInterface::record)) {
    if (void* console = SystemSlot(SystemInterface::SLOT::_ConsoleOutput)) {
      reinterpret_cast<ConsoleOutputFn>(console)(text, &location);
      return;
    }
  }
  printf("%s", text);
  fflush(stdout);
  platform::DebuggerOutput(text);
}

void DebugStop() {
  if (g_debuggerAttached && g_enableDebugBreak) platform::BreakIntoDebugger();
}

void CriticalStop(const char* text, int64_t line, const char* file) {
  DiagnosticOutput(OUTPUT_CRITICAL_REPORT, text, line, file);
  DebugStop();
}

}  // namespace zarnu

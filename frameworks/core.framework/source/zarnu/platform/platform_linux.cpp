#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "zarnu/platform/platform.h"

namespace zarnu::platform {

bool IsDebuggerAttached() {
  // A tracer shows up as a non-zero TracerPid in the process status.
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof(buffer) - 1);
  close(fd);
  if (got <= 0) return false;
  buffer[got] = 0;
  const char* field = strstr(buffer, "TracerPid:");
  if (field == nullptr) return false;
  field += 10;
  while (*field == ' ' || *field == '\t') ++field;
  return *field != '0' && *field >= '1' && *field <= '9';
}

void DebuggerOutput(const char* text) {
  // Linux has no separate debugger channel: with a tracer attached the text goes to standard error,
  // which is where a debugger session shows it.
  if (text == nullptr || !IsDebuggerAttached()) return;
  const size_t length = strlen(text);
  if (write(STDERR_FILENO, text, length) < 0) return;
}

void BreakIntoDebugger() {
  raise(SIGTRAP);
}

}  // namespace zarnu::platform

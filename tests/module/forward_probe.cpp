// Forwarding host operations, compiled as plug-in code, for the disassembly check.
#include "mrv_generalops.h"

extern "C" void* ProbeForward(uint32_t id, int32_t kind) {
  return mrv::FindRegisteredPlugin(id, kind);
}
extern "C" void ProbeForwardVoid(const zarnu::String* text) {
  mrv::ConsolePrint(text);
}

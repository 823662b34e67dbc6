#include "mhost/core/context.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "mhost/core/runtime.h"

namespace mhost {

namespace {
std::atomic<CoreContext*> g_current{nullptr};
}

CoreContext::CoreContext() {
  CoreContext* expected = nullptr;
  if (!g_current.compare_exchange_strong(expected, this)) {
    std::fprintf(stderr, "mhost: a second session was started while one is active\n");
    std::abort();
  }
}

CoreContext::~CoreContext() {
  CoreContext* self = this;
  g_current.compare_exchange_strong(self, nullptr);
}

CoreContext* CoreContext::Exchange(CoreContext* next) {
  return g_current.exchange(next);
}

CoreContext* CoreContext::Current() {
  return g_current.load();
}

void CoreContext::RecordFault(const std::string& fault) {
  CoreContext* context = Current();
  if (context == nullptr) {
    std::fprintf(stderr, "mhost: %s (no session)\n", fault.c_str());
    return;
  }
  context->AddFault(fault);
}

std::string CoreContext::LibraryTrapName(int32_t table) {
  CoreContext* context = Current();
  return context != nullptr ? context->LibraryName(table) : "?";
}

std::string CoreContext::CoreTrapName(int32_t table) {
  CoreContext* context = Current();
  return context != nullptr ? context->Core().TrapName(table) : "?";
}

}  // namespace mhost

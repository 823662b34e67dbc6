#include "mhost/core/context.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "mhost/core/runtime.h"

namespace mhost {

namespace detail {
std::atomic<CoreContext*> g_currentContext{nullptr};
}  // namespace detail

CoreContext::CoreContext() {
  CoreContext* expected = nullptr;
  if (!detail::g_currentContext.compare_exchange_strong(expected, this)) {
    std::fprintf(stderr, "mhost: a second session was started while one is active\n");
    std::abort();
  }
}

CoreContext::~CoreContext() {
  CoreContext* self = this;
  detail::g_currentContext.compare_exchange_strong(self, nullptr);
}

CoreContext* CoreContext::Exchange(CoreContext* next) {
  return detail::g_currentContext.exchange(next);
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

#include "mrv_pmain.h"

#include "mrv_hosttable.h"
#include "mrv_plugin.h"
#include "mrv_resource.h"
#include "zarnu/memory.h"

namespace mrv {

int32_t g_systemInitCount = 0;
Filename* g_pluginPath = nullptr;

namespace {

// Nothing in the host enforces the order of actions: start and messages need an accepted host table,
// and an end without an outstanding initialisation must not leave the count below zero.
bool g_hostAccepted = false;

constexpr zarnu::SourceLocation PATH_HOLDER_SITE{"mrv_pmain", 44, 0};

int32_t SystemInit(HostTable* table, const Filename* pluginFile) {
  if (++g_systemInitCount != 1) return ANSWER_OK;
  // A null table is rejected like an old one: the count stays, for the end that balances it.
  if (table == nullptr) return ANSWER_REJECTED;
  const int32_t version = SetHostTable(table);
  if (version < MINIMUM_HOST_VERSION || pluginFile == nullptr) return ANSWER_REJECTED;
  g_hostAccepted = true;
  auto* holder = static_cast<Filename*>(zarnu::AllocClear(sizeof(Filename), PATH_HOLDER_SITE));
  if (holder != nullptr) FilenameInit(holder);
  g_pluginPath = holder;
  // Without a holder initialisation still succeeds; the resource lookup then works without the path.
  if (holder != nullptr) FilenameCopy(pluginFile, holder);
  return ANSWER_OK;
}

int32_t End() {
  if (g_systemInitCount == 0) return ANSWER_OK;
  if (--g_systemInitCount != 0) return ANSWER_OK;
  g_hostAccepted = false;
  OnPluginEnd();
  FreePluginResource();
  if (g_pluginPath != nullptr) {
    zarnu::FreeWithDestructorI(g_pluginPath,
                               [](void* holder) { FreeFilename(static_cast<Filename*>(holder)); });
    g_pluginPath = nullptr;
  }
  return ANSWER_OK;
}

}  // namespace

}  // namespace mrv

extern "C" int32_t mrv_main(int32_t action, intptr_t first, intptr_t second, void* third) {
  using namespace mrv;
  switch (action) {
    case ACTION_SYSTEM_INIT:
      return SystemInit(reinterpret_cast<HostTable*>(first), static_cast<const Filename*>(third));
    case ACTION_START:
      return g_hostAccepted && OnPluginStart() ? 1 : 0;
    case ACTION_END:
      return End();
    case ACTION_QUERY:
      return ANSWER_QUERY;
    case ACTION_MESSAGE:
      return g_hostAccepted &&
                     OnPluginMessage(static_cast<int32_t>(static_cast<uint64_t>(first) & 0xFFFFFFFFu), second)
                 ? ANSWER_OK
                 : ANSWER_FAILED;
    default:
      return ANSWER_FAILED;
  }
}

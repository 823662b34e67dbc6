/*
 * Keeps the root table through which the host operations are called.
 */
#include "mrv_hosttable.h"

namespace mrv {

HostTable* g_hostTable = nullptr;

int32_t SetHostTable(HostTable* table) {
  g_hostTable = table;
  return table->version;
}

}  // namespace mrv

#pragma once
// What a test can shape of the core runtime; the host application's options extend it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mhost {

class Trace;

struct AllocationFault {
  int64_t nth = 0;          // 1-based count of the allocation that fails; 0 never
  bool persistent = false;  // every allocation from the n-th on fails
};

struct CoreOptions {
  AllocationFault allocationFault;

  // Non-virtual interfaces the core runtime leaves unresolved: their installers run and every slot the
  // stubs do not take holds a trap, but nothing is bound, the handle stays null and the record is not
  // marked initialised.
  std::vector<std::string> unresolvedInterfaces;
  // Non-virtual interfaces bound on the first initialiser call for their handle instead of at binding:
  // until then the stubs stay in their slots.
  std::vector<std::string> lazyInterfaces;

  // The environment the core runtime reads configuration values from: the text of a variable, or null
  // when it is not set. Empty: the process environment.
  std::function<const char*(const char*)> environment;

  // Where every crossing of the boundary is written; null: nowhere, and the tables hold the host's
  // functions themselves. The caller keeps it alive for the session.
  Trace* trace = nullptr;
};

}  // namespace mhost

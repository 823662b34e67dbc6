// The validator reads ELF modules and runs each check in a forked child; on this platform it has no
// checks yet and says so.
#include <cstdio>

#include "mhost/program/validator.h"

namespace mhost {

const std::vector<Check>& ValidatorChecks() {
  static const std::vector<Check> checks;
  return checks;
}

int RunValidator(const ValidateOptions& /*options*/) {
  std::fprintf(stderr, "morvane-host: validate is not available on this platform\n");
  return 2;
}

}  // namespace mhost

#pragma once
// What the validator reports beside its lines: the list of its checks, and its results as JSON and as
// a JUnit report for a CI server.
#include <string>
#include <vector>

#include "mhost/program/validator.h"

namespace mhost {

struct CheckResult {
  const Check* check = nullptr;
  CheckOutcome outcome;
  double seconds = 0;               // the check's wall time, the child's start and end included
  std::vector<std::string> output;  // the child's last lines, for a failure
};

// "name<spaces>description", one line per check in the table's order, for --list and the help.
std::string CheckListing(const std::string& indent);
// The result as the report lines give it (Passed, Failed, Crashed, Skipped, Warning), and as JSON and
// JUnit give it (passed, failed, ...).
const char* StatusLabel(CheckStatus status);
std::string ResultName(CheckStatus status);

// False with one line in error when the file cannot be written.
bool WriteJsonReport(const std::string& path, const ValidateOptions& options,
                     const std::vector<CheckResult>& results, std::string* error);
bool WriteJunitReport(const std::string& path, const ValidateOptions& options,
                      const std::vector<CheckResult>& results, std::string* error);

}  // namespace mhost

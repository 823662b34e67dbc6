/*
 * Turns the validator's check results into a JSON report and a JUnit XML report, and lists the
 * checks there are as text. Each report is built whole in memory in one pass over the results,
 * with its totals gathered on the way, before WriteFile opens and truncates the path. StatusLabel
 * is the one source of the status words: ResultName derives the JSON names from it, and those
 * names double as the keys of the JSON summary. A failure to write comes back as false with a
 * message in the caller's error string.
 */
#include "mhost/program/validator_report.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "mhost/core/printable.h"

namespace mhost {

namespace {

// Name column of the listing: the longest check name and two spaces.
size_t NameWidth() {
  size_t width = 0;
  for (const Check& check : ValidatorChecks()) width = std::max(width, std::strlen(check.name));
  return width + 2;
}

// Printable cuts the text before the escaping here, so an entity such as &amp; is never cut in
// half, though the result may be longer than 4000 bytes. The apostrophe stays as it is: the
// attributes built below are all in double quotes.
std::string XmlText(const std::string& text) {
  std::string out;
  for (const char c : Printable(text, 4000)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Three decimals, so 0.01234 becomes "0.012".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", seconds);
  return text;
}

bool WriteFile(const std::string& path, const std::string& text, std::string* error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << text;
  // A stream that failed to open or to take the text is still in its failed state here, so this
  // one test covers opening, writing and flushing.
  if (file.flush()) return true;
  *error = "cannot write " + Printable(path, 4096) + ": " + std::strerror(errno);
  return false;
}

}  // namespace

std::string CheckListing(const std::string& indent) {
  const size_t width = NameWidth();
  std::string listing;
  for (const Check& check : ValidatorChecks()) {
    std::string name = check.name;
    // NameWidth is at least two more than any name's length, so this only pads and never cuts:
    // with a longest name of 10 the width is 12, and a name of 4 gets 8 spaces.
    name.resize(width, ' ');
    listing += indent + name + check.description + "\n";
  }
  return listing;
}

// These words are also what a child sends over its report pipe, and ParseStatus finds the status
// again by comparing them exactly, so no two statuses may share one.
const char* StatusLabel(CheckStatus status) {
  switch (status) {
    case CheckStatus::PASSED:
      return "Passed";
    case CheckStatus::FAILED:
      return "Failed";
    case CheckStatus::CRASHED:
      return "Crashed";
    case CheckStatus::SKIPPED:
      return "Skipped";
    case CheckStatus::WARNING:
      return "Warning";
  }
  return "?";
}

std::string ResultName(CheckStatus status) {
  std::string name = StatusLabel(status);
  // "Crashed" becomes "crashed". The cast to unsigned char is needed because tolower is undefined
  // for negative char values.
  name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

bool WriteJsonReport(const std::string& path, const ValidateOptions& options,
                     const std::vector<CheckResult>& results, std::string* error) {
  // Made an array explicitly, so a run with no results writes [] and not null.
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  // Every status starts at zero, so the summary has all five even when some never occur. The keys
  // must match ResultName: a missing one would be inserted as null, and get<int>() would throw on
  // it.
  nlohmann::ordered_json counts = {
      {"passed", 0}, {"failed", 0}, {"crashed", 0}, {"skipped", 0}, {"warning", 0}};
  for (const CheckResult& result : results) {
    const std::string name = ResultName(result.outcome.status);
    counts[name] = counts[name].get<int>() + 1;
    nlohmann::ordered_json check = {{"name", result.check->name},
                                    {"result", name},
                                    {"detail", result.outcome.detail},
                                    {"seed", options.seed},
                                    {"time", result.seconds}};
    const bool failed =
        result.outcome.status == CheckStatus::FAILED || result.outcome.status == CheckStatus::CRASHED;
    // The same rule as on the console: a check's printed lines are told only when it failed or
    // crashed.
    if (failed && !result.output.empty()) check["output"] = result.output;
    checks.push_back(std::move(check));
  }
  const nlohmann::ordered_json report = {{"plugin", options.pluginPath},
                                         {"seed", options.seed},
                                         {"quick", options.quick},
                                         {"checks", std::move(checks)},
                                         {"summary", std::move(counts)}};
  // Outside text (a plug-in's output, a path) may hold bytes that are no UTF-8: they are replaced.
  return WriteFile(path, report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n",
                   error);
}

// Failed checks become JUnit failures and crashed ones errors. Warnings have no total of their
// own: two passes, a warning and a crash give tests 4, failures 0, errors 1, skipped 0.
bool WriteJunitReport(const std::string& path, const ValidateOptions& options,
                      const std::vector<CheckResult>& results, std::string* error) {
  int failures = 0, errors = 0, skipped = 0;
  double total = 0;
  std::string cases;
  for (const CheckResult& result : results) {
    total += result.seconds;
    const std::string& detail = result.outcome.detail;
    cases += "    <testcase classname=\"morvane-host.validate\" name=\"" + XmlText(result.check->name) +
             "\" time=\"" + Seconds(result.seconds) + "\">\n";
    std::string output;
    for (const auto& line : result.output) output += line + "\n";
    switch (result.outcome.status) {
      case CheckStatus::FAILED:
        ++failures;
        cases += "      <failure message=\"" + XmlText(detail) + "\">" + XmlText(output) + "</failure>\n";
        break;
      case CheckStatus::CRASHED:
        ++errors;
        cases += "      <error message=\"" + XmlText(detail) + "\">" + XmlText(output) + "</error>\n";
        break;
      case CheckStatus::SKIPPED:
        ++skipped;
        cases += "      <skipped message=\"" + XmlText(detail) + "\"/>\n";
        break;
      case CheckStatus::WARNING:
        // Neither a failure nor an error element, so a reader of the report counts the case as
        // passed while the warning's text is kept.
        cases += "      <system-out>warning: " + XmlText(detail) + "</system-out>\n";
        break;
      case CheckStatus::PASSED:
        break;
    }
    cases += "    </testcase>\n";
  }
  // Put together after the loop because the suite's opening tag holds the totals, which are known
  // only once all cases are built.
  const std::string suite =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"morvane-host validate " +
      XmlText(options.pluginPath) + "\" tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
      std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" +
      std::to_string(skipped) + "\" time=\"" + Seconds(total) +
      "\">\n    <properties>\n      <property name=\"seed\" value=\"" + std::to_string(options.seed) +
      "\"/>\n    </properties>\n" + cases + "  </testsuite>\n</testsuites>\n";
  return WriteFile(path, suite, error);
}

}  // namespace mhost

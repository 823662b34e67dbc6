/*
 * Builds lists of host configurations that each make one thing go wrong, and plays a scene under a
 * given configuration to see what the host reports. The case builders only fill in options and a
 * readable name; nothing runs until a case's host options are handed to PlayQuietly.
 * EntryRefusalCases also needs the report of an earlier run, whose call counts set how many cases
 * it makes. FirstProblem then reduces a report to one line.
 */
#include "mhost/program/sweeps.h"

#include "mhost/app/host_application.h"

namespace mhost {

// Each request number gives two cases, one refusing that request alone and one refusing it and all
// later ones, so 3 requests give 6 cases. Zero or less gives an empty list.
std::vector<SweepCase> AllocationCases(int64_t requests) {
  std::vector<SweepCase> cases;
  for (int64_t nth = 1; nth <= requests; ++nth) {
    for (const bool persistent : {false, true}) {
      SweepCase refused{
          "request " + std::to_string(nth) + (persistent ? " and every later one" : "") + " refused", {}};
      refused.host.allocationFault = {nth, persistent};
      cases.push_back(std::move(refused));
    }
  }
  return cases;
}

std::vector<SweepCase> EntryRefusalCases(const StoryReport& clean) {
  std::vector<SweepCase> cases;
  const auto& entries = AllocatingHostEntries();
  // entryCalls is matched to entries by index, so both must keep the same order. The loop stops at
  // the shorter list, and an entry with a count of 0 adds no cases.
  for (size_t i = 0; i < entries.size() && i < clean.entryCalls.size(); ++i) {
    const AllocatingEntry& entry = entries[i];
    const std::string name = "host entry " + std::to_string(entry.position) + "." +
                             std::to_string(entry.entry) + " (" + entry.what + ")";
    for (int64_t nth = 1; nth <= clean.entryCalls[i]; ++nth) {
      for (const bool persistent : {false, true}) {
        SweepCase refused{
            name + " call " + std::to_string(nth) + (persistent ? " and every later one" : "") + " refused",
            {}};
        refused.host.entryRefusal = {entry.position, entry.entry, nth, persistent};
        cases.push_back(std::move(refused));
      }
    }
  }
  return cases;
}

std::vector<SweepCase> MissingEntryCases() {
  std::vector<SweepCase> cases;
  const HostOptions standard;
  for (size_t index = 0; index < standard.libraries.size(); ++index) {
    const LibraryOptions& library = standard.libraries[index];
    const std::string name = "library " + std::to_string(library.id);
    for (const auto& entry : library.entries) {
      SweepCase hole{name + " without its entry at +" + std::to_string(entry.first), {}};
      // The index and key come from standard but are applied to the case's own default host, so
      // the two must have the same libraries. The key stays in place with a null value.
      hole.host.libraries[index].entries[entry.first] = nullptr;
      cases.push_back(std::move(hole));
    }
    SweepCase missing{name + " missing", {}}, failing{name + " failing its info query", {}},
        tableless{name + " without a table", {}};
    missing.host.libraries[index].present = false;
    failing.host.libraries[index].infoFails = true;
    tableless.host.libraries[index].nullTable = true;
    // Looping over pointers lets each named case be moved out; a list of the cases themselves
    // would copy them.
    for (SweepCase* shape : {&missing, &failing, &tableless}) cases.push_back(std::move(*shape));
  }
  return cases;
}

StoryReport PlayQuietly(const std::string& pluginPath, const SceneScript& scene, HostOptions host,
                        ToolChoice tool) {
  StoryOptions options;
  options.pluginPath = pluginPath;
  options.quiet = true;
  options.host = std::move(host);
  options.stepsMayFail = true;
  options.tool = std::move(tool);
  StoryReport report;
  // The outcome reaches the caller through this pointer, so report has to stay alive until
  // RunStory returns.
  options.report = &report;
  RunStory(scene, options);
  return report;
}

// Host faults take precedence over leaks, and an empty string means the report holds neither.
std::string FirstProblem(const StoryReport& report) {
  if (!report.faults.empty()) return "host fault: " + report.faults.front();
  if (!report.leaks.empty()) return "left at unload: " + report.leaks.front();
  return {};
}

}  // namespace mhost

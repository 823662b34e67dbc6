#pragma once
// The whole story, quietly, on hosts that let the plug-in down: one refused allocation, a host library
// entry punched out, a library missing. What the validator's sweeps and the fault-sweep tests run.
#include <cstdint>
#include <string>
#include <vector>

#include "mhost/app/options.h"
#include "mhost/program/story.h"

namespace mhost {

struct SweepCase {
  std::string what;  // e.g. "request 3 refused", "library 440000112 without its entry at +64"
  HostOptions host;
};

// Each of so many allocation requests refused, alone and with every later one.
std::vector<SweepCase> AllocationCases(int64_t requests);
// Each call of each of the host's allocating entries that the clean story made refused, alone and with
// every later call of that entry.
std::vector<SweepCase> EntryRefusalCases(const StoryReport& clean);
// Each entry of each standard host library punched out; each library missing, failing its info query,
// without a table.
std::vector<SweepCase> MissingEntryCases();

// Plays the scene on that host, printing nothing; steps may fail as they must on such a host.
StoryReport PlayQuietly(const std::string& pluginPath, const SceneScript& scene, HostOptions host,
                        ToolChoice tool = {});
// What a host holds against the run: the first fault, else the first block left; empty when clean.
std::string FirstProblem(const StoryReport& report);

}  // namespace mhost

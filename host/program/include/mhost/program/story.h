#pragma once
// The story morvane-host tells: the plug-in loaded into the stand-in host and driven through a scene
// script, each step announced on its own line, with a picture of the view at the end.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mhost/app/options.h"
#include "mhost/program/scene_script.h"
#include "mhost/program/tool_choice.h"

namespace mhost {

// What became of a story, for a caller that tells more than the exit status.
struct StoryReport {
  bool loaded = false;      // the plug-in loaded and bound
  int64_t allocations = 0;  // requests made to the host's allocator, refused ones included
  int64_t refusals = 0;
  std::string firstRefusedSite;
  std::vector<std::string> faults;
  std::vector<std::string> leaks;
  std::vector<std::string> errors;  // the story's own error lines: steps that did not go as a host expects
  std::vector<uint32_t> tools;      // plug-in ids of the tools registered, in order
  // Calls of each of the host's allocating entries (AllocatingHostEntries), in its order.
  std::vector<int64_t> entryCalls;
  std::vector<std::string> refused;  // what the host refused of the plug-in, one reason each
  std::string startFailure;          // why the start failed, empty when it did not
  size_t registrations = 0;          // plug-ins registered, of every kind
};

struct StoryOptions {
  std::string pluginPath;
  // Which tool is driven; the scene's choice when it makes one.
  ToolChoice tool;
  std::string picturePath;  // empty: no picture
  bool quiet = false;
  bool list = false;
  // Where the trace of every crossing goes (JSON lines); empty: nowhere, the story then only keeps
  // the last failing crossing of the start to say why it failed.
  std::string tracePath;
  // The stand-in's shape: the default host unless a caller refuses memory (allocationFault), punches
  // holes into host tables or takes libraries away.
  HostOptions host;
  // Steps may fail as they must on such a host: only host faults and blocks left decide the status.
  // Always so while the allocator has refused a request.
  bool stepsMayFail = false;
  // A careless host: after action 3 it calls the registered tool's callbacks once more (start, the
  // defaults, a hover, a press and release, end); only faults and blocks left decide then.
  bool callbacksAfterEnd = false;
  // Before the tool ends, the host asks it about its parameters as a settings panel would: a query,
  // whether an element is enabled, each element triggered (message 18) and the settings changed (17).
  bool parameterCallbacks = false;
  StoryReport* report = nullptr;  // filled when given
};

// Runs the script; answers the program's exit status: 0 when every step went as a host expects, no
// fault and no block left; 1 when the plug-in misbehaved; 2 for the user's mistakes (a plug-in file
// that is none, a picture or trace path that cannot be written, a tool the scene names that the
// plug-in did not register). Errors and refusals go to standard error as one line each.
int RunStory(const SceneScript& script, const StoryOptions& options);

}  // namespace mhost

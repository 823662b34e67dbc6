#pragma once
// The story morvane-host tells: the plug-in loaded into the stand-in host and driven through a scene
// script, each step announced on its own line, with a picture of the view at the end.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mhost/options.h"
#include "mhost/scene_script.h"

namespace mhost {

// What became of a story, for a caller that tells more than the exit status.
struct StoryReport {
  int64_t allocations = 0;  // requests made to the host's allocator, refused ones included
  int64_t refusals = 0;
  std::string firstRefusedSite;
  std::vector<std::string> faults;
  std::vector<std::string> leaks;
};

struct StoryOptions {
  std::string pluginPath;
  std::string picturePath;  // empty: no picture
  bool quiet = false;
  bool list = false;
  // Requests the host's allocator refuses, to see the plug-in through its out-of-memory paths.
  AllocationFault allocationFault;
  StoryReport* report = nullptr;  // filled when given
};

// Runs the script; answers the program's exit status (0 when every step went as a host expects, no
// fault and no block left). Errors go to standard error as one line each. While allocations are
// refused, steps may fail as they must without memory: only host faults and blocks left count then.
int RunStory(const SceneScript& script, const StoryOptions& options);

}  // namespace mhost

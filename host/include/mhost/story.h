#pragma once
// The story morvane-host tells: the plug-in loaded into the stand-in host and driven through a scene
// script, each step announced on its own line, with a picture of the view at the end.
#include <cstdio>
#include <string>

#include "mhost/scene_script.h"

namespace mhost {

struct StoryOptions {
  std::string pluginPath;
  std::string picturePath;  // empty: no picture
  bool quiet = false;
  bool list = false;
};

// Runs the script; answers the program's exit status (0 when every step went as a host expects, no
// fault and no block left). Errors go to standard error as one line each.
int RunStory(const SceneScript& script, const StoryOptions& options);

}  // namespace mhost

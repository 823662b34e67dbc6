#pragma once
// morvane-host serve: the live view in a browser. A server on the loopback interface serves one page
// and two requests: the scene as last published (waiting for a newer one when asked), and events that
// the page posts for the plug-in's thread. It answers only requests whose Host and Origin are its own.
#include <string>

namespace mhost {

struct ServeOptions {
  std::string pluginPath;
  std::string scenePath;   // shown first, before the examples; empty: the examples only
  int port = 8719;         // 0: any free port
  double dragTimeout = 4;  // seconds without word from the dragging page before the drag ends
  int eventRate = 200;     // events per second each page may post, in bursts of as many
  std::string tracePath;   // every crossing of every session served, as JSON lines; empty: none
};

// Serves until SIGINT or SIGTERM; answers the exit status: 0 when the plug-in never faulted or leaked,
// 1 when it did or could not be started, 2 for a scene or a port it cannot use.
int RunServe(const ServeOptions& options);

// The page, embedded at build time.
const std::string& LivePage();

}  // namespace mhost

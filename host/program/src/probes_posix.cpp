/*
 * Measures what a plug-in leaves behind in this process, from the Linux /proc files and the C
 * library's heap figures. CycleProblem turns such a measurement and a story's report into one line
 * naming the first problem.
 */
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "mhost/app/platform.h"
#include "mhost/program/probes.h"
#include "mhost/program/sweeps.h"

namespace mhost {

size_t OpenDescriptors() {
  std::error_code error;
  // The iteration opens a descriptor of its own, which is counted too. Comparing two counts
  // cancels it out.
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd", error),
                                           std::filesystem::directory_iterator()));
}

size_t MappingsOf(const std::string& path) {
  std::error_code error;
  const auto file = std::filesystem::weakly_canonical(path, error).string();
  std::ifstream maps("/proc/self/maps");
  size_t count = 0;
  for (std::string line; std::getline(maps, line);) {
    // A line of the maps file ends with the mapped file's resolved path, hence the canonical name.
    // One loaded module usually has several such lines.
    if (line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0)
      ++count;
  }
  return count;
}

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

std::string CycleProblem(const std::string& pluginPath, const StoryReport& report) {
  if (!report.loaded) return report.errors.empty() ? "the plug-in does not load" : report.errors.front();
  // First, since a module that stays never runs its exit functions and so leaves blocks too.
  if (LoadedModule::IsMapped(pluginPath)) return "the module stays in the process after the host closed it";
  if (const size_t mapped = MappingsOf(pluginPath); mapped > 0)
    return "the module file is still mapped " + std::to_string(mapped) + " times after it was closed";
  return FirstProblem(report);
}

}  // namespace mhost

#pragma once
// What a process holds that an unloaded plug-in may have left in it, as the system reports it: open
// descriptors, mappings of the module's file, the C heap in use. The validator's load cycles and the
// reliability figure of load cycles both judge a cycle by these.
#include <cstddef>
#include <string>

#include "mhost/program/story.h"

namespace mhost {

size_t OpenDescriptors();
// Mappings of this process that come from the file at path.
size_t MappingsOf(const std::string& path);
// Bytes of the C heap in use; zero where the allocator does not say (under a sanitizer's allocator).
size_t HeapInUse();

// What one story of a load cycle left: the module still loaded, its file still mapped, else the story's
// first fault or block left. Empty when the cycle was clean.
std::string CycleProblem(const std::string& pluginPath, const StoryReport& report);

}  // namespace mhost

#pragma once
// Registering a tool: one call in OnPluginStart.
//
//   return mrv::RegisterTool<MyTool>(MY_TOOL_ID, "My Tool", 0, mrv::ResourceIcon("my_tool.tif"),
//                                    "What my tool does");
//
// The call builds the tool in host memory, hands it to the host with its record and companion node,
// and deletes it again when the host does not take it. The records and the registration underneath are
// in detail/mrv_toolrecords.h.
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "detail/mrv_toolrecords.h"
#include "mrv_toolplugin.h"
#include "zarnu/memory.h"
#include "zarnu/sourcelocation.h"

namespace mrv {

// [any time, any thread, borrowed] An icon read from the image file of that name in the plug-in's
// resource at that display scale, when the registration needs it; file is borrowed until then.
inline ToolIcon ResourceIcon(const RegisterText& file, double scale = 1.0) {
  return ToolIcon(file, scale);
}

// [start, main thread, borrowed, null ok] Builds a T from args in host memory (zero-filled, the
// allocation tagged with site) and registers it as the tool id with its companion node; true when the
// host took both. name and help are a zarnu::String or a string literal, icon a bitmap, null or a
// ResourceIcon; all are borrowed for the call. The host owns the tool from then on; a tool it did not
// take is deleted again, and nothing is left behind when memory is refused.
// id is the tool's plug-in id: one the host knows no other registration under (a second registration
// under an id is refused, and the stand-in host names the first). infoFlags are the host's, handed to it
// as they are; a plain tool passes 0, and the companion node gets them with 0x30000000 added.
template <typename T, typename... Args>
bool RegisterTool(const zarnu::SourceLocation& site, int32_t id, const RegisterText& name, int32_t infoFlags,
                  const ToolIcon& icon, const RegisterText& help, Args&&... args) {
  static_assert(std::is_base_of_v<ToolData, T>,
                "mrv::RegisterTool<T>: T must derive from mrv::ToolData or mrv::DescriptionToolData, "
                "the classes the host's tool record calls");
  static_assert(!std::is_abstract_v<T>,
                "mrv::RegisterTool<T>: T must supply every pure operation, GetPluginId() at least");
  static_assert(alignof(T) <= 16, "mrv::RegisterTool<T>: host blocks are 16-byte aligned");
  void* memory = zarnu::AllocClear(sizeof(T), site);
  ToolData* tool = nullptr;
  if (memory != nullptr) {
    T* built = new (memory) T(std::forward<Args>(args)...);
    tool = built;
    // The host frees the tool's block by the address it is handed, which must be the block's own.
    if (static_cast<void*>(tool) != memory) {
      built->~T();
      zarnu::Free(memory);
      return false;
    }
  }
  return detail::RegisterBuiltTool(id, name, infoFlags, icon, help, tool);
}

// [start, main thread, borrowed, null ok] As above, the allocation tagged with the frameworks' own site.
template <typename T, typename... Args>
bool RegisterTool(int32_t id, const RegisterText& name, int32_t infoFlags, const ToolIcon& icon,
                  const RegisterText& help, Args&&... args) {
  return RegisterTool<T>(detail::REGISTERED_TOOL_SITE, id, name, infoFlags, icon, help,
                         std::forward<Args>(args)...);
}

}  // namespace mrv

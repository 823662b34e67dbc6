#pragma once
// How a tool becomes known to the host: a fixed record of plain callbacks, each forwarding to one
// virtual operation of the tool's data object, and a companion node record registered under the same id.
#include <cstddef>
#include <cstdint>

#include "mrv_forward.h"
#include "mrv_hostenums.h"
#include "mrv_toolplugin.h"
#include "zarnu/string.h"

namespace mrv {

using DestroyCallback = void (*)(BaseData* data);
using NodeFactory = NodeData* (*)();

struct ToolPluginRecord {
  int32_t infoFlags;
  int32_t reserved4;
  DestroyCallback destroy;
  uint8_t reserved16[48];
  ToolData* data;
  uint8_t reserved72[56];
  const zarnu::String* helpText;
  void* icon;
  // Slots 3, 4, 5, 15, 13, 7, 1, 2, 9, 10, 6, 17, 18, 20, 19, 22, 16, 12, 14, 8, 21, in this order.
  Callback callbacks[21];
  uint8_t reserved312[72];
};
static_assert(offsetof(ToolPluginRecord, infoFlags) == 0);
static_assert(offsetof(ToolPluginRecord, destroy) == 8);
static_assert(offsetof(ToolPluginRecord, data) == 64);
static_assert(offsetof(ToolPluginRecord, helpText) == 128);
static_assert(offsetof(ToolPluginRecord, icon) == 136);
static_assert(offsetof(ToolPluginRecord, callbacks) == 144);
static_assert(offsetof(ToolPluginRecord, reserved312) == 312);
static_assert(sizeof(ToolPluginRecord) == 384);

struct NodePluginRecord {
  int32_t infoFlags;
  int32_t reserved4;
  DestroyCallback destroy;
  uint8_t reserved16[48];
  int32_t value;
  uint8_t reserved68[12];
  void* pointer;
  void* icon;
  NodeFactory factory;
  // Slots 1, 2, 3, 4, 5, 6, 8, 7, 11, 12, 13, 14, 10, 9, 15, 16, in this order.
  Callback callbacks[16];
  uint8_t reserved232[88];
};
static_assert(offsetof(NodePluginRecord, infoFlags) == 0);
static_assert(offsetof(NodePluginRecord, destroy) == 8);
static_assert(offsetof(NodePluginRecord, value) == 64);
static_assert(offsetof(NodePluginRecord, pointer) == 80);
static_assert(offsetof(NodePluginRecord, icon) == 88);
static_assert(offsetof(NodePluginRecord, factory) == 96);
static_assert(offsetof(NodePluginRecord, callbacks) == 104);
static_assert(offsetof(NodePluginRecord, reserved232) == 232);
static_assert(sizeof(NodePluginRecord) == 320);

// The companion's info flags: the tool's with these two bits added.
inline constexpr int32_t COMPANION_FLAGS = 0x30000000;

// Registers the tool record and its companion node; true when both were accepted. Once the tool record
// is accepted the data object belongs to the host, which dataTaken (when given) tells the caller: a
// data object the host did not take is still the caller's to delete.
bool RegisterTool(int32_t id, const zarnu::String* name, int32_t infoFlags, void* icon,
                  const zarnu::String* helpText, ToolData* data, bool* dataTaken = nullptr);
bool RegisterCompanionNode(int32_t id, const zarnu::String* name, int32_t infoFlags, NodeFactory factory,
                           void* icon, int32_t value, void* pointer);

// The host's destroy callback and the companion's node factory.
void DestroyDataCallback(BaseData* data);
NodeData* MakeNodeData();

}  // namespace mrv

#include "mrv_toolregistration.h"

#include <new>

#include "mrv_forward.h"
#include "mrv_generalops.h"
#include "mrv_resource.h"
#include "zarnu/memory.h"

namespace mrv {

namespace {

constexpr zarnu::SourceLocation NODE_FACTORY_SITE{"mrv_toolplugin", 141, 0};

}  // namespace

void DestroyDataCallback(BaseData* data) {
  DestroyData(data);
}

NodeData* MakeNodeData() {
  void* memory = zarnu::AllocClear(sizeof(NodeData), NODE_FACTORY_SITE);
  return memory != nullptr ? new (memory) NodeData() : nullptr;
}

bool RegisterCompanionNode(int32_t id, const zarnu::String* name, int32_t infoFlags, NodeFactory factory,
                           void* icon, int32_t value, void* pointer) {
  NodePluginRecord record{};
  record.infoFlags = infoFlags;
  record.destroy = &DestroyDataCallback;
  record.value = value;
  record.pointer = pointer;
  record.icon = icon;
  record.factory = factory;
  FillSlotCallbacks(record.callbacks, NODE_RECORD_SLOTS);
  return RegisterPlugin(API_VERSION, static_cast<uint32_t>(PLUGINTYPE_KIND::NODE), static_cast<uint32_t>(id),
                        name, &record, static_cast<int32_t>(sizeof(record)));
}

bool RegisterTool(int32_t id, const zarnu::String* name, int32_t infoFlags, void* icon,
                  const zarnu::String* helpText, ToolData* data, bool* dataTaken) {
  if (dataTaken != nullptr) *dataTaken = false;
  if (data == nullptr) return false;
  ToolPluginRecord record{};
  zarnu::String description;
  data->GetDescriptionName(&description);
  if (!description.IsNull() && zarnu::GetLength(description) != 0 &&
      !RegisterSettingsDescription(id, &description, nullptr)) {
    return false;
  }
  record.infoFlags = infoFlags;
  record.destroy = &DestroyDataCallback;
  record.data = data;
  record.helpText = helpText;
  record.icon = icon;
  FillSlotCallbacks(record.callbacks, TOOL_RECORD_SLOTS);
  if (!RegisterPlugin(API_VERSION, static_cast<uint32_t>(PLUGINTYPE_KIND::TOOL), static_cast<uint32_t>(id),
                      name, &record, static_cast<int32_t>(sizeof(record)))) {
    return false;
  }
  if (dataTaken != nullptr) *dataTaken = true;
  return RegisterCompanionNode(id, name, infoFlags | COMPANION_FLAGS, &MakeNodeData, icon, 0, nullptr);
}

}  // namespace mrv

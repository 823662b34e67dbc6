/*
 * Registers a tool with the host in two steps: the tool's own record goes first, then a node
 * record under the same id as its companion. RegisterBuiltTool takes a finished tool, resolves its
 * icon and texts, and calls RegisterTool, which fills the tool record and then goes on to
 * RegisterCompanionNode. Ownership of the tool passes to the host once the tool record is
 * accepted, and the dataTaken flag carries that news back separately from the result.
 */
#include "mrv_toolregistration.h"

#include "detail/mrv_forward.h"
#include "mrv_basebitmap.h"
#include "mrv_generalops.h"
#include "mrv_resource.h"
#include "zarnu/memory.h"

namespace mrv {

namespace {

constexpr zarnu::SourceLocation NODE_FACTORY_SITE{"mrv_toolplugin", 141, 0};

}  // namespace

// Both records carry this as their destroy entry, so data the host owns ends through the same
// DestroyData that RegisterBuiltTool uses for a tool that was not taken.
void DestroyDataCallback(BaseData* data) {
  DestroyData(data);
}

NodeData* MakeNodeData() {
  return detail::MakeNode<NodeData, NODE_FACTORY_SITE>();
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
  // The place in this list, not the number in a hook's name, decides the callback slot: NodeHook8
  // stands before NodeHook7, and NodeHook10 and NodeHook9 follow NodeHook14. Sorting the list by
  // name would make the host call the wrong hooks.
  const Callback callbacks[] = {
      ForwardTo<&NodeData::NodeHook1>(),  ForwardTo<&NodeData::NodeHook2>(),
      ForwardTo<&NodeData::NodeHook3>(),  ForwardTo<&NodeData::NodeHook4>(),
      ForwardTo<&NodeData::NodeHook5>(),  ForwardTo<&NodeData::NodeHook6>(),
      ForwardTo<&NodeData::NodeHook8>(),  ForwardTo<&NodeData::NodeHook7>(),
      ForwardTo<&NodeData::NodeHook11>(), ForwardTo<&NodeData::NodeHook12>(),
      ForwardTo<&NodeData::NodeHook13>(), ForwardTo<&NodeData::NodeHook14>(),
      ForwardTo<&NodeData::NodeHook10>(), ForwardTo<&NodeData::NodeHook9>(),
      ForwardTo<&NodeData::NodeHook15>(), ForwardTo<&NodeData::NodeHook16>(),
  };
  CopyCallbacks(record.callbacks, callbacks);
  return RegisterPlugin(API_VERSION, static_cast<uint32_t>(PLUGINTYPE::NODE), static_cast<uint32_t>(id), name,
                        &record, static_cast<int32_t>(sizeof(record)));
}

bool RegisterTool(int32_t id, const zarnu::String* name, int32_t infoFlags, void* icon,
                  const zarnu::String* helpText, ToolData* data, bool* dataTaken) {
  // Cleared before the first early return, so each failure up to the tool's acceptance leaves the
  // data with the caller.
  if (dataTaken != nullptr) *dataTaken = false;
  if (data == nullptr) return false;
  ToolPluginRecord record{};
  zarnu::String description;
  data->GetDescriptionName(&description);
  // A tool with a null or empty description name skips this step and still registers. A named
  // description must register first, and its failure stops the tool before the host has seen its
  // data.
  if (!description.IsNull() && zarnu::GetLength(description) != 0 &&
      !RegisterSettingsDescription(id, &description, nullptr)) {
    return false;
  }
  record.infoFlags = infoFlags;
  record.destroy = &DestroyDataCallback;
  record.data = data;
  record.helpText = helpText;
  record.icon = icon;
  // Order matters here as well: the reserved entries hold the places between the tool's
  // operations, and removing one would shift those after it.
  const Callback callbacks[] = {
      ForwardTo<&ToolData::StartTool>(),           ForwardTo<&ToolData::EndTool>(),
      ForwardTo<&ToolData::HandleMouseInput>(),    ForwardTo<&ToolData::GetToolState>(),
      ForwardTo<&ToolData::ShowCursorInfo>(),      ForwardTo<detail::ReservedSlots::SLOT_7>(),
      ForwardTo<&ToolData::AttachPanel>(),         ForwardTo<&ToolData::ReleasePanel>(),
      ForwardTo<detail::ReservedSlots::SLOT_9>(),  ForwardTo<detail::ReservedSlots::SLOT_10>(),
      ForwardTo<detail::ReservedSlots::SLOT_6>(),  ForwardTo<&ToolData::QueryParameter>(),
      ForwardTo<detail::ReservedSlots::SLOT_18>(), ForwardTo<&ToolData::IsParameterEnabled>(),
      ForwardTo<detail::ReservedSlots::SLOT_19>(), ForwardTo<&ToolData::HandleMessage>(),
      ForwardTo<&ToolData::InitSettings>(),        ForwardTo<detail::ReservedSlots::SLOT_12>(),
      ForwardTo<&ToolData::GetDescriptionName>(),  ForwardTo<detail::ReservedSlots::SLOT_8>(),
      ForwardTo<detail::ReservedSlots::SLOT_21>(),
  };
  CopyCallbacks(record.callbacks, callbacks);
  if (!RegisterPlugin(API_VERSION, static_cast<uint32_t>(PLUGINTYPE::TOOL), static_cast<uint32_t>(id), name,
                      &record, static_cast<int32_t>(sizeof(record)))) {
    return false;
  }
  // Set before the companion is tried: if that fails, the result is false although the host
  // already owns the tool.
  if (dataTaken != nullptr) *dataTaken = true;
  return RegisterCompanionNode(id, name, infoFlags | COMPANION_FLAGS, &MakeNodeData, icon, 0, nullptr);
}

bool detail::RegisterBuiltTool(int32_t id, const RegisterText& name, int32_t infoFlags, const ToolIcon& icon,
                               const RegisterText& help, ToolData* tool) {
  const zarnu::String& helpText = help.Get();
  ResourceBitmap loaded;
  if (icon.FromFile()) loaded.Load(&icon.File().Get(), icon.Scale());
  const zarnu::String& toolName = name.Get();
  bool taken = false;
  const bool registered =
      RegisterTool(id, &toolName, infoFlags, icon.FromFile() ? loaded.GetBitmap() : icon.Bitmap(), &helpText,
                   tool, &taken);
  // The host has copied what it keeps of the icon by now.
  loaded.Free();
  // Decided by taken, not by registered, since deleting after a failed companion would free a tool
  // the host still holds.
  if (!taken) DestroyData(tool);
  return registered;
}

}  // namespace mrv

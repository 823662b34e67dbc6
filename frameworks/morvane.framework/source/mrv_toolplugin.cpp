#include "mrv_toolplugin.h"

#include "zarnu/diagnostics.h"
#include "zarnu/string.h"

namespace mrv {

namespace {

// The unnamed host position whose entries the inherited panel operations call.
constexpr int32_t DATA_CLASS_OPS = 12;

constexpr uint8_t HOOK_FLAG = 0x02;
constexpr int32_t QUERY_MATCHED = 2;

// Elements of the description beside the tool's own (mrv_toolplugin.h).
constexpr int32_t ELEMENT_DESCRIPTION = 1;
constexpr int32_t ELEMENT_ENABLED = 15;

constexpr int32_t COMMAND_SELECT = 200000060;
constexpr int32_t COMMAND_APPLY = 200000061;

// Runs the destructor and leaves the memory alone, because FreeWithDestructorI releases the block
// afterwards; a delete here would release it twice.
void DestroyInPlace(void* object) {
  static_cast<BaseData*>(object)->~BaseData();
}

// The id is needed for the lookup only and is freed before the result is tested, so both outcomes
// release it. An element without a container counts as not set. The value is read while the
// description is still alive, so callers free the description afterwards.
bool ElementBoolSet(Description* description, int32_t element) {
  ParamId id{};
  ParamIdInit(&id, element);
  const SettingsContainer* container = GetElementContainer(description, &id, nullptr);
  ParamIdFree(&id);
  return container != nullptr && GetBool(container, ELEMENT_ENABLED, false);
}

bool ApplyPendingOrAuto(const SettingsContainer* settings) {
  return GetInt32(settings, TOOL_SETTING_AUTO_APPLY, 0) != 0 ||
         GetInt32(settings, TOOL_SETTING_APPLY_PENDING, 0) != 0;
}

}  // namespace

void DestroyData(BaseData* data) {
  if (data != nullptr) zarnu::FreeWithDestructorI(data, &DestroyInPlace);
}

// Asks the tool's CreatePanel for a panel and gives the host the panel's own handle under value. A
// null answer means there was no handle or no panel, or that the panel left hostHandle null.
void* detail::ToolSlots::AttachPanel(void* context, void* handle, int32_t value) {
  if (handle == nullptr) return nullptr;
  PanelData* panel = CreatePanel(context, handle, value);
  if (panel == nullptr) return nullptr;
  void* hostHandle = panel->hostHandle;
  HostOp<DATA_CLASS_OPS, 31, void(void*, int32_t, void*)>::Call(handle, value, hostHandle);
  return hostHandle;
}

// The host looks up the panel behind the handle; DestroyData ignores a null result.
void detail::ToolSlots::ReleasePanel(void* handle) {
  DestroyData(HostOp<DATA_CLASS_OPS, 2, PanelData*(void*)>::Call(handle));
}

bool ToolData::HandleMouseInput(SceneDocument*, SettingsContainer*, EditorView*, ViewWindow*,
                                const SettingsContainer*) {
  return true;
}

PanelData* ToolData::CreatePanel(void*, void*, int32_t) {
  return nullptr;
}

bool ToolData::ShowCursorInfo(SceneDocument*, SettingsContainer*, EditorView*, double, double,
                              const SettingsContainer*) {
  return false;
}

// RegisterTool reads this null String as having no settings description and skips that
// registration.
zarnu::String* ToolData::GetDescriptionName(zarnu::String* name) {
  *name = zarnu::String();
  return name;
}

void ToolData::InitSettings(void*, SettingsContainer*) {}

bool ToolData::QueryParameter(SceneDocument*, SettingsContainer*, const ParamId*, int32_t*) {
  return false;
}

// A host that hands no flags has not set the flag.
bool detail::ToolSlots::ReservedSlot18(void*, void*, void*, void*, const uint8_t* flags) {
  return flags != nullptr && (*flags & HOOK_FLAG) != 0;
}

bool detail::ToolSlots::ReservedSlot19(void*, void*, void*, void*, const uint8_t* flags) {
  return flags != nullptr && (*flags & HOOK_FLAG) != 0;
}

bool ToolData::IsParameterEnabled(SceneDocument*, SettingsContainer*, const ParamId*, void*, int32_t, void*) {
  return true;
}

bool ToolData::HandleMessage(SceneDocument*, SettingsContainer*, int32_t, void*) {
  return false;
}

bool DescriptionToolData::StartTool() {
  holdUpdates = true;
  // The first settings message then differs from the stored count even when the tool's count is 0.
  lastChangeCount = -1;
  return true;
}

void DescriptionToolData::InitSettings(void* context, SettingsContainer* settings) {
  SetInt32(settings, TOOL_SETTING_AUTO_APPLY, 1);
  ToolData::InitSettings(context, settings);
}

bool DescriptionToolData::QueryParameter(SceneDocument* document, SettingsContainer* settings,
                                         const ParamId* id, int32_t* flags) {
  // The bit is ORed in, so bits already in *flags survive. Ids other than the tool's own get the
  // default answer.
  if (ParamIdMatches(id, GetPluginId())) {
    *flags |= QUERY_MATCHED;
    return true;
  }
  return ToolData::QueryParameter(document, settings, id, flags);
}

bool DescriptionToolData::IsParameterEnabled(SceneDocument* document, SettingsContainer* settings,
                                             const ParamId* id, void* a, int32_t b, void* c) {
  // The tool applies changes itself while it is not held, so the element would fight it.
  if (ParamIdLevel(id, 0)->id == TOOL_ELEMENT_AUTO_APPLY && !holdUpdates && ApplyPendingOrAuto(settings))
    return false;
  return ToolData::IsParameterEnabled(document, settings, id, a, b, c);
}

bool DescriptionToolData::HandleMessage(SceneDocument* document, SettingsContainer* settings, int32_t type,
                                        void* data) {
  switch (type) {
    case TOOL_MESSAGE_HOLD_UPDATES:
      holdUpdates = true;
      break;
    // Both messages carry their record; one without is not handled here.
    case TOOL_MESSAGE_ELEMENT_TRIGGERED:
      if (data != nullptr &&
          ElementTriggered(document, settings, &static_cast<ElementMessage*>(data)->element))
        return true;
      break;
    case TOOL_MESSAGE_SETTINGS_CHANGED:
      if (data != nullptr && SettingsChanged(document, settings, static_cast<SettingsChangedMessage*>(data)))
        return true;
      break;
    default:
      break;
  }
  return ToolData::HandleMessage(document, settings, type, data);
}

bool DescriptionToolData::ElementTriggered(SceneDocument* document, SettingsContainer* settings,
                                           const ParamId* element) {
  const int32_t id = ParamIdLevel(element, 0)->id;
  if (id == TOOL_ELEMENT_SELECT) {
    SceneDocument* active = ActiveDocument();
    holdUpdates = false;
    SendSelectionCommand(COMMAND_SELECT, active);
    SetInt32(settings, TOOL_SETTING_APPLY_PENDING, 1);
    return true;
  }
  if (id == TOOL_ELEMENT_RESET) {
    InitSettings(document, settings);
    return true;
  }
  if (id != TOOL_ELEMENT_AUTO_APPLY && id != ELEMENT_DESCRIPTION) return false;

  Description* description = AllocDescription();
  HostObject* plugin = LookupPluginObject(GetPluginId(), PLUGINTYPE::TOOL);
  const bool loaded =
      description != nullptr && plugin != nullptr && LoadObjectDescription(plugin, description, 0);
  if (loaded && (ElementBoolSet(description, TOOL_ELEMENT_OPTION) ||
                 ElementBoolSet(description, TOOL_ELEMENT_AUTO_APPLY))) {
    FreeDescription(description);
    return true;
  }
  SetInt32(settings, TOOL_SETTING_APPLY_PENDING, 1);
  holdUpdates = false;
  FreeDescription(description);
  return false;
}

bool DescriptionToolData::SettingsChanged(SceneDocument* document, SettingsContainer* settings,
                                          SettingsChangedMessage* message) {
  message->flags |= SETTINGS_CHANGED_ANSWER;
  HostObject* plugin = LookupPluginObject(GetPluginId(), PLUGINTYPE::TOOL);
  const int32_t changeCount = plugin != nullptr ? GetChangeCount(plugin, 0) : 0;
  if (changeCount == lastChangeCount || holdUpdates || !ApplyPendingOrAuto(settings)) return false;

  SetInt32(settings, TOOL_SETTING_APPLY_PENDING, 0);
  lastChangeCount = plugin != nullptr ? GetChangeCount(plugin, 0) : changeCount;

  ObjectArray* array = ObjectArrayAlloc();
  if (document == nullptr || array == nullptr) {
    ObjectArrayFree(array);
    return true;
  }
  SendSelectionCommand(COMMAND_APPLY, document);
  CollectSelectedObjects(document, array, GETACTIVEOBJECTFLAGS::CHILDREN);
  CommandRecord record{
      document, nullptr, settings, SelectionCommandMode(document), MODELINGCOMMANDFLAGS::CREATEUNDO,
      array,    nullptr};
  GeneralOps23(1, true);
  BeginChange(document);
  RunPluginCommand(GetPluginId(), &record);
  EndChange(document);
  ObjectArrayFree(record.result);
  ObjectArrayFree(record.selection);
  return false;
}

bool SendSelectionCommand(int32_t commandId, SceneDocument* document) {
  ObjectArray* array = ObjectArrayAlloc();
  CommandRecord record{};
  bool answer = true;
  if (document != nullptr && array != nullptr) {
    CollectSelectedObjects(document, array, GETACTIVEOBJECTFLAGS::CHILDREN);
    record.document = document;
    record.selection = array;
    answer = RunPluginCommand(commandId, &record);
  }
  // Both frees run on every path. When the command was skipped, record.result is still null from
  // the zeroed record.
  ObjectArrayFree(array);
  ObjectArrayFree(record.result);
  return answer;
}

// Values other than 5, 6 and 7 make the command work on whole objects.
MODELINGCOMMANDMODE SelectionCommandMode(SceneDocument* document) {
  switch (ReadInt32Parameter(document, PARAMETER_SELECTION_MODE)) {
    case 5:
      return MODELINGCOMMANDMODE::POINTSELECTION;
    case 6:
      return MODELINGCOMMANDMODE::EDGESELECTION;
    case 7:
      return MODELINGCOMMANDMODE::POLYGONSELECTION;
    default:
      return MODELINGCOMMANDMODE::ALL;
  }
}

}  // namespace mrv

// A pure operation called during construction or destruction: report it and go on.
extern "C" void __cxa_pure_virtual() {
  zarnu::CriticalStop("Stop: a pure virtual operation was called.", __LINE__, __FILE__);
}

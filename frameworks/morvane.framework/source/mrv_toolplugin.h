#pragma once
// A tool is a class derived from ToolData, or from DescriptionToolData when a settings description lays
// out its settings. It overrides the operations below that it needs and supplies GetPluginId; every
// other one keeps the default written beside it. mrv::RegisterTool<T> (mrv_toolregistration.h) builds
// the tool in host memory and hands it to the host, which then owns it.
//
// The document, settings, view and window a tool operation is handed belong to the host and are valid
// for that call only.
#include <cstdint>

#include "detail/mrv_toolslots.h"
#include "mrv_description.h"
#include "mrv_sceneops.h"
#include "mrv_settings.h"
#include "zarnu/string.h"

namespace mrv {

// A panel a tool makes in CreatePanel: derive from it and fill in the host's handle.
class PanelData : public BaseData {
 public:
  void* hostHandle = nullptr;  // [value, null ok] the handle the host knows the panel by; null: none
};

class ToolData : public detail::ToolSlots {
 public:
  // [any time, any thread] Sets the dispatch table only: the host's block is zero-filled already.
  ToolData() {}

  // [tool, main thread] The user picked the tool; false refuses it. Default: true.
  bool StartTool() override { return true; }
  // [tool, main thread] The user left the tool: let go of what was held for its use. Default: nothing.
  void EndTool() override {}
  // [tool, main thread] A press in a view: follow the drag (BeginMouseDrag ... FinishMouseDrag)
  // and change the document; false when the input could not be handled. Default: true.
  bool HandleMouseInput(SceneDocument* document, SettingsContainer* settings, EditorView* view,
                        ViewWindow* window, const SettingsContainer* event) override;
  // [tool, main thread, host owns, may answer null] The panel the tool shows for that host handle, or
  // null for none; the host frees it through its destructor. Default: null.
  PanelData* CreatePanel(void* context, void* handle, int32_t value) override;
  // [tool, main thread] The cursor moved over the view at (x, y), or left it (the event's id
  // is 'cirm'): show what a press would do; true when something was shown. Default: false.
  bool ShowCursorInfo(SceneDocument* document, SettingsContainer* settings, EditorView* view, double x,
                      double y, const SettingsContainer* event) override;
  // [tool, main thread, caller owns] Sets name to the tool's settings description name (the caller
  // releases it) and answers name; a null or empty name registers none. Default: the null String.
  zarnu::String* GetDescriptionName(zarnu::String* name) override;
  // [tool, main thread] The tool's state bits for the host. Default: TOOL_STATE.
  int32_t GetToolState() override { return TOOL_STATE; }
  // [tool, main thread] Writes the tool's default settings into settings. Default: nothing.
  void InitSettings(void* context, SettingsContainer* settings) override;
  // [tool, main thread] Whether the tool answers for the description element id; it may set
  // bits in *flags. Default: false.
  bool QueryParameter(SceneDocument* document, SettingsContainer* settings, const ParamId* id,
                      int32_t* flags) override;
  // [tool, main thread] Whether the description element id is enabled in the tool's panel.
  // Default: true.
  bool IsParameterEnabled(SceneDocument* document, SettingsContainer* settings, const ParamId* id, void* a,
                          int32_t b, void* c) override;
  // [tool, main thread, null ok] A host message of that type with its data (borrowed for the call);
  // true when handled. Default: false.
  bool HandleMessage(SceneDocument* document, SettingsContainer* settings, int32_t type, void* data) override;
  // [any time, any thread] The tool's plug-in id, the one it registers with; every tool supplies it.
  int32_t GetPluginId() override = 0;

  static constexpr int32_t TOOL_STATE = 0x40000000;  // [value] the state every tool answers by default
};

// The settings description of a description tool: the host registers it under the tool's plug-in id
// from the name GetDescriptionName answers (a description of the plug-in's resource), and each
// element's id is also the id of its value in the tool's settings container (the container InitSettings
// fills and every operation is handed). A container element holds its children's values in a
// container of its own; a group element only arranges its children, whose values stay at its level.
// The elements and settings every description tool has, and the messages it handles:
inline constexpr int32_t TOOL_ELEMENT_SELECT = 701;         // button: applies the settings to the selection
inline constexpr int32_t TOOL_ELEMENT_RESET = 702;          // button: InitSettings again
inline constexpr int32_t TOOL_ELEMENT_OPTION = 703;         // bool element whose enabled state holds updates
inline constexpr int32_t TOOL_ELEMENT_AUTO_APPLY = 704;     // button, disabled while changes apply themselves
inline constexpr int32_t TOOL_SETTING_AUTO_APPLY = 705;     // int32 setting: 1 applies every change at once
inline constexpr int32_t TOOL_SETTING_APPLY_PENDING = 706;  // int32 setting: 1 while a change waits
inline constexpr int32_t TOOL_MESSAGE_SETTINGS_CHANGED = 17;     // its data a SettingsChangedMessage
inline constexpr int32_t TOOL_MESSAGE_ELEMENT_TRIGGERED = 18;    // its data an ElementMessage
inline constexpr int32_t TOOL_MESSAGE_HOLD_UPDATES = 200000096;  // no data

// A tool whose settings a description lays out: it applies a changed setting to the selection by
// running its own command (RunPluginCommand with its plug-in id) unless updates are held.
class DescriptionToolData : public ToolData {
 public:
  // [any time, any thread] Sets the dispatch table only; the fields keep the block's zero until StartTool.
  DescriptionToolData() {}

  // [tool, main thread] Holds updates and forgets the last change count; answers true.
  bool StartTool() override;
  // [tool, main thread] Sets auto-apply (705) to 1, then ToolData's default.
  void InitSettings(void* context, SettingsContainer* settings) override;
  // [tool, main thread] True, with bit value 2 set in *flags, for the tool's own plug-in id.
  bool QueryParameter(SceneDocument* document, SettingsContainer* settings, const ParamId* id,
                      int32_t* flags) override;
  // [tool, main thread] Element 704 is disabled while updates are not held and a change is pending or
  // applied automatically; every other element is enabled.
  bool IsParameterEnabled(SceneDocument* document, SettingsContainer* settings, const ParamId* id, void* a,
                          int32_t b, void* c) override;
  // [tool, main thread, null ok] Messages 17 (settings changed: applies them), 18 (an element
  // triggered) and 200000096 (hold updates); anything else ToolData's default.
  bool HandleMessage(SceneDocument* document, SettingsContainer* settings, int32_t type, void* data) override;

  bool holdUpdates;         // [value] changes wait while set; false when built, true after StartTool
  int32_t lastChangeCount;  // [value] the change count last applied; 0 when built, -1 after StartTool

 private:
  bool ElementTriggered(SceneDocument* document, SettingsContainer* settings, const ParamId* element);
  bool SettingsChanged(SceneDocument* document, SettingsContainer* settings, SettingsChangedMessage* message);
};

// [tool, main thread, null ok] Runs the command on the document's selection (collected with its
// children); what the host answers, or true without a document or when no array can be made.
bool SendSelectionCommand(int32_t commandId, SceneDocument* document);

// [tool, main thread] The mode of a command on the document, from its selection mode parameter (1019).
MODELINGCOMMANDMODE SelectionCommandMode(SceneDocument* document);

// [bound, main thread, takes, null ok] Destroys a data object built in host memory, as the host's
// destroy callback does: its destructor without releasing, then the core frees the block.
void DestroyData(BaseData* data);

// ---- Behind the author's API: layout checks ----

static_assert(sizeof(ToolData) == 8);
static_assert(sizeof(DescriptionToolData) == 16);

}  // namespace mrv

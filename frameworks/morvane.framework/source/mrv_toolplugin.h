#pragma once
// The classes every plug-in object handed to the host derives from. The host reaches them only
// through the registration callbacks, each of which forwards to one virtual operation by its slot, so
// the order of the virtual operations below is the host's and must not change.
#include <cstddef>
#include <cstdint>

#include "mrv_description.h"
#include "mrv_sceneops.h"
#include "mrv_settings.h"
#include "zarnu/memory.h"
#include "zarnu/string.h"

namespace mrv {

// Objects are allocated zero-filled by the core runtime and built in place; constructors set nothing
// but their dispatch table and the fields they name.
class BaseData {
 public:
  BaseData() {}
  // Slot 0. The host destroys through FreeWithDestructorI without releasing; a deleting destruction
  // releases through the class's delete below.
  virtual ~BaseData() {}

  // The objects live in the host's allocator, so the deleting destructor must give them back there.
  static void operator delete(void* object) { zarnu::Free(object); }

 protected:
  BaseData(const BaseData&) = default;
  BaseData& operator=(const BaseData&) = default;
};
static_assert(sizeof(BaseData) == 8);

class NodeData : public BaseData {
 public:
  NodeData() : reserved(nullptr) {}

  virtual bool NodeHook1() { return true; }
  virtual void NodeHook2() {}
  virtual bool NodeHook3() { return true; }
  virtual bool NodeHook4() { return true; }
  virtual bool NodeHook5() { return true; }
  virtual bool NodeHook6() { return true; }
  virtual void NodeHook7() {}
  virtual int32_t NodeHook8() { return 0; }
  virtual int32_t NodeHook9() { return 0; }
  virtual bool NodeHook10() { return false; }
  virtual bool NodeHook11() { return false; }
  virtual bool NodeHook12() { return true; }
  virtual bool NodeHook13() { return true; }
  virtual bool NodeHook14() { return true; }
  virtual bool NodeHook15() { return false; }
  virtual bool NodeHook16() { return false; }

  void* reserved;  // the host's; null after construction
};
static_assert(sizeof(NodeData) == 16);

// A panel object: after its dispatch table, the handle the host knows it by.
class PanelData : public BaseData {
 public:
  void* hostHandle = nullptr;
};

class ToolData : public BaseData {
 public:
  ToolData() {}

  virtual void* AttachPanel(void* context, void* handle, int32_t value);
  virtual void ReleasePanel(void* handle);
  virtual bool StartTool() { return true; }
  virtual void EndTool() {}
  virtual bool HandleMouseInput(SceneDocument* document, SettingsContainer* settings, EditorView* view,
                                ViewWindow* window, const SettingsContainer* event);
  virtual bool ToolHook6() { return false; }
  virtual int32_t ToolHook7() { return 2; }
  virtual bool ToolHook8() { return true; }
  virtual bool ToolHook9() { return false; }
  virtual void ToolHook10() {}
  // Null: no panel.
  virtual PanelData* CreatePanel(void* context, void* handle, int32_t value);
  virtual bool ToolHook12() { return false; }
  virtual bool ShowCursorInfo(SceneDocument* document, SettingsContainer* settings, EditorView* view,
                              double x, double y, const SettingsContainer* event);
  // Sets name to the null String and answers it.
  virtual zarnu::String* GetDescriptionName(zarnu::String* name);
  virtual int32_t GetToolState() { return TOOL_STATE; }
  virtual void InitSettings(void* context, SettingsContainer* settings);
  virtual bool QueryParameter(SceneDocument* document, SettingsContainer* settings, const ParamId* id,
                              int32_t* flags);
  // Bit 1 of the flags byte.
  virtual bool ToolHook18(void* a, void* b, void* c, void* d, const uint8_t* flags);
  virtual bool ToolHook19(void* a, void* b, void* c, void* d, const uint8_t* flags);
  virtual bool IsParameterEnabled(SceneDocument* document, SettingsContainer* settings, const ParamId* id,
                                  void* a, int32_t b, void* c);
  virtual bool ToolHook21() { return false; }
  virtual bool HandleMessage(SceneDocument* document, SettingsContainer* settings, int32_t type, void* data);
  // Every tool supplies its plug-in id.
  virtual int32_t GetPluginId() = 0;

  static constexpr int32_t TOOL_STATE = 0x40000000;
};
static_assert(sizeof(ToolData) == 8);

// Message 18 begins with the triggered element's identifier.
struct ElementMessage {
  ParamId element;
};
static_assert(offsetof(ElementMessage, element) == 0);

// Message 17 carries flags the tool answers in at byte 8.
struct SettingsChangedMessage {
  uint8_t reserved[8];
  int32_t flags;
};
static_assert(offsetof(SettingsChangedMessage, flags) == 8);

inline constexpr int32_t SETTINGS_CHANGED_ANSWER = 0x02 | 0x10;

// A tool whose settings a description lays out.
class DescriptionToolData : public ToolData {
 public:
  DescriptionToolData() {}

  bool StartTool() override;
  void InitSettings(void* context, SettingsContainer* settings) override;
  bool QueryParameter(SceneDocument* document, SettingsContainer* settings, const ParamId* id,
                      int32_t* flags) override;
  bool IsParameterEnabled(SceneDocument* document, SettingsContainer* settings, const ParamId* id, void* a,
                          int32_t b, void* c) override;
  bool ToolHook21() override { return ToolData::ToolHook21(); }
  bool HandleMessage(SceneDocument* document, SettingsContainer* settings, int32_t type, void* data) override;

  bool holdUpdates;
  int32_t lastChangeCount;

 private:
  bool ElementTriggered(SceneDocument* document, SettingsContainer* settings, const ParamId* element);
  bool SettingsChanged(SceneDocument* document, SettingsContainer* settings, SettingsChangedMessage* message);
};
static_assert(sizeof(DescriptionToolData) == 16);

// What a tool command runs on.
struct CommandRecord {
  SceneDocument* document;
  HostObject* object;
  SettingsContainer* settings;
  MODELINGCOMMANDMODE mode;
  MODELINGCOMMANDFLAGS flags;
  ObjectArray* selection;
  ObjectArray* result;  // the host may fill it; the caller frees it
};
static_assert(offsetof(CommandRecord, document) == 0);
static_assert(offsetof(CommandRecord, object) == 8);
static_assert(offsetof(CommandRecord, settings) == 16);
static_assert(offsetof(CommandRecord, mode) == 24);
static_assert(offsetof(CommandRecord, flags) == 28);
static_assert(offsetof(CommandRecord, selection) == 32);
static_assert(offsetof(CommandRecord, result) == 40);
static_assert(sizeof(CommandRecord) == 48);

// Runs a command on the document's selection (collected with its children); true without a document
// or an array.
bool SendSelectionCommand(int32_t commandId, SceneDocument* document);

// The mode of a command on the document, from its parameter 1019.
MODELINGCOMMANDMODE SelectionCommandMode(SceneDocument* document);

// The destruction the host's destroy callback asks for: the object's slot 0 without releasing, then
// the core runtime frees the block. Null is harmless.
void DestroyData(BaseData* data);

}  // namespace mrv

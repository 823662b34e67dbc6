#pragma once
// The plug-in data classes as the host sees them: the root class, the node class, and every virtual
// slot of a tool in the host's order. The host reaches them only through the registration callbacks,
// each of which forwards to one slot, so no declaration below may move, appear or disappear.
// mrv_toolplugin.h re-declares the named tool operations as overrides with their defaults; an override
// takes its base's slot, so that class adds none.
#include <cstddef>
#include <cstdint>

#include "mrv_description.h"
#include "mrv_sceneops.h"
#include "mrv_settings.h"
#include "zarnu/memory.h"
#include "zarnu/string.h"

namespace mrv {

class PanelData;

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

// The companion node of every tool; the hooks have no role of their own, the host receives these
// answers.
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

namespace detail {

struct ReservedSlots;

// Slots 1 to 23 of a tool. The named operations are pure here: ToolData gives each its default. The
// reserved slots (6 to 10, 12, 18, 19, 21) are the host's: it calls them through the tool record and
// receives the answers below. They play no part a tool could take over, so they are private; only the
// registration reaches them, through ReservedSlots. The access sections change no slot's place.
class ToolSlots : public BaseData {
 public:
  // The inherited panel steps: CreatePanel makes the panel, these hand it to the host and take it back.
  virtual void* AttachPanel(void* context, void* handle, int32_t value);
  virtual void ReleasePanel(void* handle);
  virtual bool StartTool() = 0;
  virtual void EndTool() = 0;
  virtual bool HandleMouseInput(SceneDocument* document, SettingsContainer* settings, EditorView* view,
                                ViewWindow* window, const SettingsContainer* event) = 0;

 private:
  virtual bool ReservedSlot6() { return false; }
  virtual int32_t ReservedSlot7() { return 2; }
  virtual bool ReservedSlot8() { return true; }
  virtual bool ReservedSlot9() { return false; }
  virtual void ReservedSlot10() {}

 public:
  virtual PanelData* CreatePanel(void* context, void* handle, int32_t value) = 0;

 private:
  virtual bool ReservedSlot12() { return false; }

 public:
  virtual bool ShowCursorInfo(SceneDocument* document, SettingsContainer* settings, EditorView* view,
                              double x, double y, const SettingsContainer* event) = 0;
  virtual zarnu::String* GetDescriptionName(zarnu::String* name) = 0;
  virtual int32_t GetToolState() = 0;
  virtual void InitSettings(void* context, SettingsContainer* settings) = 0;
  virtual bool QueryParameter(SceneDocument* document, SettingsContainer* settings, const ParamId* id,
                              int32_t* flags) = 0;

 private:
  // Bit 1 of the flags byte.
  virtual bool ReservedSlot18(void* a, void* b, void* c, void* d, const uint8_t* flags);
  virtual bool ReservedSlot19(void* a, void* b, void* c, void* d, const uint8_t* flags);

 public:
  virtual bool IsParameterEnabled(SceneDocument* document, SettingsContainer* settings, const ParamId* id,
                                  void* a, int32_t b, void* c) = 0;

 private:
  virtual bool ReservedSlot21() { return false; }

 public:
  virtual bool HandleMessage(SceneDocument* document, SettingsContainer* settings, int32_t type,
                             void* data) = 0;
  virtual int32_t GetPluginId() = 0;

 protected:
  ToolSlots() {}

 private:
  friend struct ReservedSlots;
};
static_assert(sizeof(ToolSlots) == 8);

// The reserved slots by their number, for the registration that hands them to the host.
struct ReservedSlots {
  static constexpr auto SLOT_6 = &ToolSlots::ReservedSlot6;
  static constexpr auto SLOT_7 = &ToolSlots::ReservedSlot7;
  static constexpr auto SLOT_8 = &ToolSlots::ReservedSlot8;
  static constexpr auto SLOT_9 = &ToolSlots::ReservedSlot9;
  static constexpr auto SLOT_10 = &ToolSlots::ReservedSlot10;
  static constexpr auto SLOT_12 = &ToolSlots::ReservedSlot12;
  static constexpr auto SLOT_18 = &ToolSlots::ReservedSlot18;
  static constexpr auto SLOT_19 = &ToolSlots::ReservedSlot19;
  static constexpr auto SLOT_21 = &ToolSlots::ReservedSlot21;
};

}  // namespace detail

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

}  // namespace mrv

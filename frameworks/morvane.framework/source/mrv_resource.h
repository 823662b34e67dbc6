#pragma once
// The plug-in's resources: the folder its texts, settings descriptions and menus load from, loaded once
// by the host at the start-up message and freed at plug-in end. All parsing is the host's.
#include <cstdint>

#include "mrv_filename.h"
#include "mrv_settings.h"
#include "zarnu/string.h"

namespace mrv {

struct DataValue;

// One resource the host loaded (or lent). The static instance starts all zero.
class PluginResource {
 public:
  // [hosted, main thread] Computes the resource directory and loads it once; whether a handle is held.
  bool Init();
  // [hosted, main thread] The same with a directory of the caller's, which stays the caller's.
  bool InitWithDirectory(const Filename* directory, bool mainResource);
  // [hosted, main thread] Borrows the host's own resource; true when a handle came back.
  bool Attach();
  // [hosted, main thread] Gives the handle back and frees the directory; a borrowed resource is left
  // alone. A failed load stays failed: loadTried is kept.
  void Free();
  // [hosted, main thread] Reads the stored directory again into the same handle; true for a borrowed one.
  bool Reload();

  // [any time, any thread, host owns, may answer null] The host's handle, null until a load succeeded.
  void* GetHandle() const { return handle_; }
  // [any time, any thread] Whether the handle is the host's own resource, lent by Attach.
  bool IsBorrowed() const { return borrowed_; }
  // [any time, any thread, borrowed, may answer null] The stored directory, the resource's until Free.
  const Filename* GetDirectory() const { return directory_; }

 private:
  bool Load(const Filename* directory, bool mainResource);

  void* handle_ = nullptr;
  bool loadTried_ = false;
  bool borrowed_ = false;
  Filename* directory_ = nullptr;  // core allocator block, kept from the first initialisation
  bool mainResource_ = false;
};

// The plug-in's own resource: its start-up message loads it, the framework frees it at plug-in end.
extern PluginResource g_pluginResource;

// [hosted, main thread, caller owns] A new file name, freed with FreeFilename: the folder this plug-in's
// resources load from. Beside a host module (the plug-in's folder lies directly in the start-up
// directory) it is <start-up>/resource/modules/<file name without suffix>; otherwise the folder "res"
// beside the plug-in file.
Filename GetResourceDirectory();

// [hosted, main thread, host owns, null ok] The text with that id from the resource (null:
// g_pluginResource); the host's empty string when nothing is loaded or the resource has no such text.
const zarnu::String* LoadString(const PluginResource* resource, int32_t id);
// [hosted, main thread, caller owns] A new String: the text of g_pluginResource with its "#" markers
// replaced by the arguments in order; empty when the text runs out of markers.
zarnu::String LoadString(int32_t id, const zarnu::String& first);
zarnu::String LoadString(int32_t id, const zarnu::String& first, const zarnu::String& second);
zarnu::String LoadString(int32_t id, const zarnu::String& first, const zarnu::String& second,
                         const zarnu::String& third);
zarnu::String LoadString(int32_t id, const zarnu::String& first, const zarnu::String& second,
                         const zarnu::String& third, const zarnu::String& fourth);

// [hosted, main thread, null ok] Registers the plug-in's settings description of that name from a loaded
// resource (null handle: g_pluginResource's); false without the description library. pluginId is the id
// of one of the plug-in's own registrations; each id takes one description, so the host refuses a second
// one. RegisterTool registers a tool's own description (GetDescriptionName) under the tool's id itself:
// register none by hand for that id, before or after.
bool RegisterSettingsDescription(int32_t pluginId, const zarnu::String* name, void* resourceHandle);

// [hosted, main thread, host owns, may answer null] The host's menu resource of that name.
inline SettingsContainer* GetMenuResource(const zarnu::String* name) {
  return HostOp<RESOURCE_OPS, 3, SettingsContainer*(const zarnu::String*)>::Call(name);
}
// [hosted, main thread] Whether the resource holds a settings description of that name.
inline bool ResourceHasDescription(void* handle, const zarnu::String* name) {
  return HostOp<RESOURCE_OPS, 4, bool(void*, const zarnu::String*)>::Call(handle, name);
}

// Menu entries by id: 1 a sub-menu (its title under id 4), 3 a command, 5 a section.
enum MENUENTRY : int32_t {
  MENU_SUBMENU = 1,
  MENU_COMMAND = 3,
  MENU_SECTION = 5,
  MENU_TITLE = 4,
};

// [hosted, main thread, host owns, may answer null] The entry of the sub-menu of the editor menu
// "M_EDITOR" with that title.
const DataValue* FindSubMenu(const zarnu::String* title);
// [hosted, main thread, host owns, null ok, may answer null] The entry of the sub-menu or command of the
// menu (null: "M_EDITOR") with that title.
const DataValue* FindMenuItem(const zarnu::String* title, const SettingsContainer* menu);
// [hosted, main thread, null ok] Whether the menu holds the command, searching sub-menus and sections;
// false for a null menu.
bool MenuHasCommand(const SettingsContainer* menu, const zarnu::String* command);

// ---- Behind the author's API: the framework's clean-up at plug-in end ----

// Frees g_pluginResource; harmless when none was loaded.
void FreePluginResource();

}  // namespace mrv

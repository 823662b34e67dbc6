/*
 * Works out the folder the plug-in's resources load from, has the host load it once, and answers
 * texts and menu entries from host data. One static resource serves the callers that name none;
 * its directory depends on the plug-in path kept at system initialisation, so loading comes after
 * that and freeing comes before the path is released. Text lookups go through the resource's
 * handle, while menu searches walk host containers entry by entry and need no handle.
 */
#include "mrv_resource.h"

#include "mrv_description.h"
#include "mrv_pmain.h"
#include "mrv_sceneops.h"
#include "mrv_stringops.h"
#include "zarnu/memory.h"

namespace mrv {

PluginResource g_pluginResource;

namespace {

constexpr zarnu::SourceLocation DIRECTORY_SITE{"mrv_resource", 62, 0};

inline void* LoadResourceFolder(const Filename* directory) {
  return HostOp<RESOURCE_OPS, 0, void*(const Filename*)>::Call(directory);
}

const SettingsContainer* EditorMenu() {
  return GetMenuResource(&zarnu::StringLiteral("M_EDITOR"));
}

bool SameText(const zarnu::String& a, const zarnu::String* b) {
  return StringCompare(&a, b) == 0;
}

// A sub-menu entry whose title is the given one.
bool IsSubMenuTitled(const DataValue* value, const zarnu::String* title) {
  const SettingsContainer* subMenu = DataValueGetContainer(value);
  // An entry without a title compares as the host's empty string, so the comparison has a text on
  // both sides.
  return subMenu != nullptr && SameText(GetString(subMenu, MENU_TITLE, HostEmptyString()), title);
}

void FreeStoredDirectory(void* holder) {
  FreeFilename(static_cast<Filename*>(holder));
}

zarnu::String Substitute(int32_t id, const zarnu::String* const* arguments, int32_t count) {
  // Works on a copy, because the loaded text belongs to the host.
  zarnu::String text = *LoadString(nullptr, id);
  for (int32_t index = 0; index < count; ++index) {
    const zarnu::String marker = zarnu::StringFromCText("#", -1);
    // Every search starts at 0 again, so a marker inside an inserted argument is the next one found.
    int32_t position = 0;
    // Too few markers discard the whole text, while surplus markers stay in it: "# of #" with the
    // single argument "3" gives "3 of #".
    if (!StringFind(&text, &marker, &position, 0)) return zarnu::String();
    StringErase(&text, position, 1);
    // The marker is already erased, so the argument lands exactly in its place: "# of #" with "3"
    // and "7" becomes "3 of #", then "3 of 7".
    StringInsert(&text, position, arguments[index], -1, -1);
  }
  return text;
}

}  // namespace

Filename GetResourceDirectory() {
  if (g_pluginPath == nullptr) {
    // Without a stored plug-in path there is no folder to start from, so "res" is joined to a
    // fresh file name.
    Filename none = MakeFilename();
    Filename directory = JoinFilename(none, "res");
    FreeFilename(&none);
    return directory;
  }
  Filename pluginFolder = FilenameDirectory(*g_pluginPath);
  Filename outerFolder = FilenameDirectory(pluginFolder);
  Filename startup = GetStartupDirectory();
  const bool hostModule = FilenamesEqual(&outerFolder, &startup);
  FreeFilename(&outerFolder);
  if (!hostModule) {
    // Freed here only on this branch; the module branch still builds its path from it.
    FreeFilename(&startup);
    Filename directory = JoinFilename(pluginFolder, "res");
    FreeFilename(&pluginFolder);
    return directory;
  }
  FreeFilename(&pluginFolder);
  Filename bare = CopyFilename(*g_pluginPath);
  FilenameRemoveSuffix(&bare);
  Filename last = FilenameLastComponent(bare);
  // The last component goes through its text to become a file name of its own that can be joined
  // below the modules folder.
  Filename moduleName = FilenameFromString(FilenameText(last));
  Filename resource = JoinFilename(startup, "resource");
  Filename modules = JoinFilename(resource, "modules");
  Filename directory = JoinFilename(modules, moduleName);
  FreeFilename(&modules);
  FreeFilename(&resource);
  FreeFilename(&moduleName);
  FreeFilename(&last);
  FreeFilename(&bare);
  FreeFilename(&startup);
  return directory;
}

bool PluginResource::Init() {
  Filename directory = GetResourceDirectory();
  // Loading keeps a copy of the directory, so the local one can be freed whether or not it
  // succeeded.
  const bool loaded = Load(&directory, true);
  FreeFilename(&directory);
  return loaded;
}

bool PluginResource::InitWithDirectory(const Filename* directory, bool mainResource) {
  return Load(directory, mainResource);
}

bool PluginResource::Load(const Filename* directory, bool mainResource) {
  mainResource_ = mainResource;
  // The first directory stays stored until Free; a later call with another one does not replace
  // it.
  if (directory_ == nullptr) {
    auto* stored = static_cast<Filename*>(zarnu::AllocClear(sizeof(Filename), DIRECTORY_SITE));
    // Leaves before the attempt is marked, so a later call may still try to load.
    if (stored == nullptr) return false;
    // The zeroed block has to be a valid file name before it can be copied into.
    FilenameInit(stored);
    FilenameCopy(directory, stored);
    directory_ = stored;
  }
  // A load is tried once per run; a failure is final.
  if (loadTried_) return handle_ != nullptr;
  handle_ = LoadResourceFolder(directory);
  loadTried_ = true;
  return handle_ != nullptr;
}

bool PluginResource::Attach() {
  // This mark makes Free leave the handle with the host and Reload answer true without a call.
  borrowed_ = true;
  handle_ = HostOp<RESOURCE_OPS, 1, void*()>::Call();
  return handle_ != nullptr;
}

void PluginResource::Free() {
  if (borrowed_) return;
  if (handle_ != nullptr) {
    // The host gets back the same main-resource flag that the last load request recorded.
    HostOp<RESOURCE_OPS, 6, void(void*, bool)>::Call(handle_, mainResource_);
    handle_ = nullptr;
  }
  if (directory_ != nullptr) {
    zarnu::FreeWithDestructorI(directory_, &FreeStoredDirectory);
    // With both pointers cleared, a second Free finds nothing to release.
    directory_ = nullptr;
  }
}

bool PluginResource::Reload() {
  if (borrowed_) return true;
  if (directory_ == nullptr) return false;
  // Uses the directory stored by the first load, so nothing can be read again once Free has
  // dropped it.
  return HostOp<RESOURCE_OPS, 5, bool(void*, const Filename*, void*)>::Call(handle_, directory_, this);
}

const zarnu::String* LoadString(const PluginResource* resource, int32_t id) {
  const PluginResource& from = resource != nullptr ? *resource : g_pluginResource;
  // Without a handle the host is not asked at all.
  if (from.GetHandle() == nullptr) return HostEmptyString();
  const zarnu::String* text =
      HostOp<RESOURCE_OPS, 2, const zarnu::String*(void*, int32_t)>::Call(from.GetHandle(), id);
  // Callers dereference the answer; a host without the text answers null.
  return text != nullptr ? text : HostEmptyString();
}

zarnu::String LoadString(int32_t id, const zarnu::String& first) {
  // Only addresses are collected; the arguments outlive the substitution because the caller holds
  // them for the whole call.
  const zarnu::String* arguments[] = {&first};
  return Substitute(id, arguments, 1);
}

zarnu::String LoadString(int32_t id, const zarnu::String& first, const zarnu::String& second) {
  const zarnu::String* arguments[] = {&first, &second};
  return Substitute(id, arguments, 2);
}

zarnu::String LoadString(int32_t id, const zarnu::String& first, const zarnu::String& second,
                         const zarnu::String& third) {
  const zarnu::String* arguments[] = {&first, &second, &third};
  return Substitute(id, arguments, 3);
}

zarnu::String LoadString(int32_t id, const zarnu::String& first, const zarnu::String& second,
                         const zarnu::String& third, const zarnu::String& fourth) {
  const zarnu::String* arguments[] = {&first, &second, &third, &fourth};
  return Substitute(id, arguments, 4);
}

bool RegisterSettingsDescription(int32_t pluginId, const zarnu::String* name, void* resourceHandle) {
  void* handle = resourceHandle != nullptr ? resourceHandle : g_pluginResource.GetHandle();
  // The library is handed a reference of its own for the call.
  const zarnu::String reference = name != nullptr ? *name : zarnu::String();
  return DescriptionOp<8, bool(int32_t, const zarnu::String*, void*)>::Call(pluginId, &reference, handle);
}

// The first entry of one level titled so: a sub-menu by its title, and with commands also a command by its
// name.
static const DataValue* FindEntry(const zarnu::String* title, const SettingsContainer* menu, bool commands) {
  // Also covers an editor menu the host could not supply.
  if (menu == nullptr) return nullptr;
  int32_t id = 0;
  const DataValue* value = nullptr;
  // A null cursor starts the walk, and the cursor handed back continues it; id and value describe
  // the entry just reached.
  for (void* cursor = BrowseContainer(menu, nullptr, &id, &value); cursor != nullptr;
       cursor = BrowseContainer(menu, cursor, &id, &value)) {
    // Sub-menus are compared by title but not entered, so an entry nested deeper is not found.
    if (id == MENU_SUBMENU && IsSubMenuTitled(value, title)) return value;
    if (commands && id == MENU_COMMAND && SameText(DataValueGetString(value), title)) return value;
  }
  return nullptr;
}

const DataValue* FindSubMenu(const zarnu::String* title) {
  // Without commands, a command whose name equals the title is passed over.
  return FindEntry(title, EditorMenu(), false);
}

const DataValue* FindMenuItem(const zarnu::String* title, const SettingsContainer* menu) {
  return FindEntry(title, menu != nullptr ? menu : EditorMenu(), true);
}

bool MenuHasCommand(const SettingsContainer* menu, const zarnu::String* command) {
  if (menu == nullptr) return false;
  int32_t id = 0;
  const DataValue* value = nullptr;
  for (void* cursor = BrowseContainer(menu, nullptr, &id, &value); cursor != nullptr;
       cursor = BrowseContainer(menu, cursor, &id, &value)) {
    // Descends depth first and stops at the first match. An entry without a container ends its
    // branch at the null check above.
    if ((id == MENU_SUBMENU || id == MENU_SECTION) && MenuHasCommand(DataValueGetContainer(value), command))
      return true;
    if (id == MENU_COMMAND && SameText(DataValueGetString(value), command)) return true;
  }
  return false;
}

void FreePluginResource() {
  g_pluginResource.Free();
}

}  // namespace mrv

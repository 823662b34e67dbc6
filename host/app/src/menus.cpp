/*
 * Lets callers find menus by name, walk their entries and read texts through numbered table
 * entries. Callers hold plain addresses of Menu and MenuEntry objects, and this code compares such
 * an address with those of the menus it knows before using it. A walk starts with GetMenu and goes
 * on with Browse, and ValueContainer turns an entry into the next container. Those last two serve
 * settings containers as well and ask the settings registry first.
 */
#include "mhost/app/menus.h"

#include <string>

#include "mhost/app/constants.h"
#include "mhost/app/host_application.h"
#include "mhost/app/resources.h"
#include "mhost/app/result_places.h"
#include "mhost/app/session.h"
#include "mhost/app/settings.h"
#include "mhost/core/objects.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

// SUBMENU and SECTION are the entry ids whose nested entries form a container of their own; TITLE
// is the id under which GetString gives a container's title.
constexpr int32_t SUBMENU = 1, SECTION = 5, TITLE = 4;

// A menu container is a whole menu or one of its sub-menus or sections.
struct MenuView {
  // Both pointers borrow from the resource or from the static string in MenuOf; the view owns
  // nothing.
  const std::vector<MenuEntry>* entries = nullptr;
  const std::string* title = nullptr;
};

// Searches depth first, by address. With entry given, any item matches; without it only a sub-menu
// or section does, so a plain entry passed as a container is answered with false.
bool FindInMenu(const std::vector<MenuEntry>& entries, const void* pointer, MenuView* view,
                const MenuEntry** entry) {
  for (const MenuEntry& item : entries) {
    if (&item == pointer) {
      if (entry != nullptr) *entry = &item;
      if (view != nullptr && (item.id == SUBMENU || item.id == SECTION)) *view = {&item.entries, &item.text};
      return entry != nullptr || (item.id == SUBMENU || item.id == SECTION);
    }
    if (FindInMenu(item.entries, pointer, view, entry)) return true;
  }
  return false;
}

// Every menu of every resource the host holds: its own and the loaded ones.
template <typename Visit>
bool ForEachMenu(Visit visit) {
  // The walk ends at the first visit that returns true. Loaded resources come before the host's
  // own, so in GetMenu a loaded menu hides a host menu of the same name.
  ResourceLoader& loader = Host().App().Resources();
  std::vector<const ResourceLoader::Resource*> resources = loader.Loaded();
  resources.push_back(loader.HostResource());
  for (const auto* resource : resources) {
    if (resource == nullptr) continue;
    for (const auto& [name, menu] : resource->content.menus) {
      if (visit(menu)) return true;
    }
  }
  return false;
}

// A menu or one of its sub-menus or sections; false, without a word, for anything else.
bool MenuOf(const void* pointer, MenuView* view) {
  // Static because the view keeps its address after the return; a whole menu is given an empty
  // title.
  static const std::string noTitle;
  return pointer != nullptr && ForEachMenu([&](const Menu& menu) {
           if (&menu == pointer) {
             *view = {&menu.entries, &noTitle};
             return true;
           }
           return FindInMenu(menu.entries, pointer, view, nullptr);
         });
}

bool ContainerOf(const void* pointer, MenuView* view, const char* entry) {
  const bool found = MenuOf(pointer, view);
  if (!found) Session::RecordFault(std::string(entry) + " given a container that is no menu");
  return found;
}

// Null is recorded as a fault too.
const MenuEntry* MenuEntryOf(const void* pointer, const char* entry) {
  const MenuEntry* found = nullptr;
  if (pointer != nullptr)
    ForEachMenu([&](const Menu& menu) { return FindInMenu(menu.entries, pointer, nullptr, &found); });
  if (found == nullptr) Session::RecordFault(std::string(entry) + " given a value that is no menu entry");
  return found;
}

// The text goes to a place of the host's own; the caller's slot is left as it was.
void* ProduceText(const char* entry, const std::string& text) {
  return Host().App().Results().Hold(entry, MakeStringObject(Host().Memory(), text));
}

const void* GetMenu(const void* name) {
  Host().App().CountCall(TABLE_RESOURCES, 3);
  std::string text;
  if (name == nullptr || !StringObjectText(wire::ReadPointer(name, 0), &text)) {
    Session::RecordFault("resource 15.3 given no String");
    return nullptr;
  }
  const Menu* menu = nullptr;
  ForEachMenu([&](const Menu& candidate) {
    if (candidate.name != text) return false;
    menu = &candidate;
    return true;
  });
  return menu;
}

// Every container the host has: a settings container (an event, a tool's settings, an element's) or a
// menu resource.
void* Browse(const void* container, void* cursor, int32_t* id, const void** value) {
  Host().App().CountCall(TABLE_SETTINGS, 4);
  SettingsRegistry& settings = Host().App().Settings();
  // No container has no entries: the neutral answer, as the contract allows a null container.
  if (container == nullptr) return nullptr;
  if (settings.Peek(container) != nullptr) return settings.Browse(container, cursor, id, value);
  MenuView view;
  if (!MenuOf(container, &view)) {
    Session::RecordFault(
        "BrowseContainer (settings 4.4) given something that is no container of the host: it browses "
        "settings containers, events and menus");
    return nullptr;
  }
  // The cursor is the next index in the shape of a pointer. For two entries the caller passes
  // null, 1, 2 and gets 1, 2, null; the last call leaves id and value untouched.
  const auto index = reinterpret_cast<uintptr_t>(cursor);
  if (index >= view.entries->size()) return nullptr;
  if (id != nullptr) *id = (*view.entries)[index].id;
  if (value != nullptr) *value = &(*view.entries)[index];
  return reinterpret_cast<void*>(index + 1);
}

void* GetString(void*, const void* container, int32_t id, const void* preset) {
  Host().App().CountCall(TABLE_SETTINGS, 41);
  MenuView view;
  std::string text;
  // The container is checked before the id, so a wrong one is recorded whatever id is asked.
  // Otherwise the preset answers, and without one the text is empty.
  if (ContainerOf(container, &view, "settings 4.41") && id == TITLE) {
    text = *view.title;
  } else if (preset != nullptr) {
    StringObjectText(wire::ReadPointer(preset, 0), &text);
  }
  return ProduceText("settings 4.41", text);
}

void* ValueString(void*, const void* value) {
  Host().App().CountCall(TABLE_VALUES, 18);
  const MenuEntry* entry = MenuEntryOf(value, "value 33.18");
  return ProduceText("value 33.18", entry != nullptr ? entry->text : std::string());
}

const void* ValueContainer(const void* value) {
  Host().App().CountCall(TABLE_VALUES, 21);
  if (const void* nested = Host().App().Settings().BrowsedContainer(value)) return nested;
  const MenuEntry* entry = MenuEntryOf(value, "value 33.21");
  // The entry's own address serves as the container, which FindInMenu recognises again on the next
  // Browse.
  return entry != nullptr && (entry->id == SUBMENU || entry->id == SECTION) ? entry : nullptr;
}

}  // namespace

// These numbers repeat those in the CountCall calls and have to stay equal to them.
void InstallMenuEntries(HostApplication& app) {
  app.SetEntry(TABLE_RESOURCES, 3, MHOST_TRACED(GetMenu));
  app.SetEntry(TABLE_SETTINGS, 4, MHOST_TRACED_AS("BrowseContainer", "", Browse));
  app.SetEntry(TABLE_SETTINGS, 41, MHOST_TRACED_AS("GetContainerString", "", GetString));
  app.SetEntry(TABLE_VALUES, 18, MHOST_TRACED(ValueString));
  app.SetEntry(TABLE_VALUES, 21, MHOST_TRACED(ValueContainer));
}

}  // namespace mhost

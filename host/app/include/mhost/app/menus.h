#pragma once
// The host's menus as containers: a menu and each of its sub-menus and sections is a container whose
// entries the container browser walks; an entry's data value is the entry itself.
//   ResourceOps 3          const void* (const String* name): the menu of that name, host-owned; null
//                          when no loaded resource has it (the host's own resource has "M_EDITOR")
//   SettingsContainerOps 4 void* (const void* menu, void* cursor, int32_t* id, const void** value): the
//                          entry after cursor (null: the first) and the next cursor; null at the end
//   SettingsContainerOps 41 String* (String* slot, const void* menu, int32_t id, const String* preset):
//                          id 4 the sub-menu's title, else the preset's text, as a new reference
//   DataValueOps 18        String* (String* slot, const void* value): a command's name, as a new reference
// The two texts are answered in a word of the host's own; the slot is left as it was (result_places.h).
//   DataValueOps 21        const void* (const void* value): a sub-menu's or section's container, else null
// These entries serve menus only; given anything else they record a fault and answer null.
namespace mhost {

class HostApplication;

void InstallMenuEntries(HostApplication& app);

}  // namespace mhost

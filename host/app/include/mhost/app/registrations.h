#pragma once
// Plug-ins and settings descriptions registered with the host. The host copies a record's bytes during
// the registration call: the plug-in's record may live on its stack.
//
// GeneralOps (position 1):
//   43 bool (int32_t apiVersion, uint32_t kind, uint32_t id, const String* name, void* record, int32_t size):
//      registers a plug-in; refused for an API version below 21000, a null or empty record, a record
//      size other than the kind's (tool 9: 384 bytes, node 11: 320), a kind and id already registered
// DescriptionLibrary (1000467), byte offset 8:
//      bool (int32_t pluginId, const String* name, void* resource): registers the settings description
//      of that name from a loaded resource (null: none, refused); the host keeps the text, no reference
#include <cstdint>
#include <string>
#include <vector>

namespace mhost {

class HostApplication;

inline constexpr uint32_t PLUGIN_KIND_TOOL = 9, PLUGIN_KIND_NODE = 11;

struct Registration {
  int32_t apiVersion = 0;
  uint32_t kind = 0;
  uint32_t id = 0;
  std::string name;
  std::vector<uint8_t> record;
  int32_t iconWidth = 0, iconHeight = 0;  // of the tool's icon as handed over; 0 without one
};

struct DescriptionRegistration {
  int32_t pluginId = 0;
  std::string name;
  const void* resource = nullptr;
};

class Registrations {
 public:
  const std::vector<Registration>& Plugins() const { return plugins_; }
  const std::vector<DescriptionRegistration>& Descriptions() const { return descriptions_; }
  const Registration* Find(uint32_t kind, uint32_t id) const;

  // Destroys the data object of every tool record through the record's destroy callback (bytes 8 and 64),
  // as the host does before it unloads the module; each object is destroyed once.
  void DestroyDataObjects();

  bool Register(Registration registration);
  bool RegisterDescription(DescriptionRegistration registration);

 private:
  std::vector<Registration> plugins_;
  std::vector<DescriptionRegistration> descriptions_;
};

void InstallRegistrationEntries(HostApplication& app);
// The description library's entry at byte offset 8.
void* RegisterDescriptionEntry();

}  // namespace mhost

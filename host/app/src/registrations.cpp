#include "mhost/app/registrations.h"

#include <cstring>

#include "mhost/app/constants.h"
#include "mhost/app/host_application.h"
#include "mhost/app/images.h"
#include "mhost/app/resources.h"
#include "mhost/app/session.h"
#include "mhost/core/objects.h"
#include "mhost/core/printable.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

constexpr size_t TOOL_ICON = 136;

constexpr int32_t MINIMUM_API_VERSION = 21000;
// Byte offsets into a tool record, which RecordSize fixes at 384 bytes.
constexpr size_t TOOL_DESTROY = 8, TOOL_DATA = 64;

int32_t RecordSize(uint32_t kind) {
  switch (kind) {
    case PLUGIN_KIND_TOOL:
      return 384;
    case PLUGIN_KIND_NODE:
      return 320;
    default:
      return 0;  // not a kind this host checks
  }
}

std::string KindName(uint32_t kind) {
  switch (kind) {
    case PLUGIN_KIND_TOOL:
      return "tool";
    case PLUGIN_KIND_NODE:
      return "node";
    default:
      return "plug-in of kind " + std::to_string(kind);
  }
}

// "tool 1030693 "Tarrow Move Tool"": the record kind, the id and the name of a registration.
std::string Named(uint32_t kind, uint32_t id, const std::string& name) {
  return KindName(kind) + " " + std::to_string(id) + " \"" + Printable(name, 80) + "\"";
}

bool Refuse(const std::string& reason) {
  Host().App().Refuse(reason);
  return false;
}

bool RegistrationName(const void* name, const char* entry, std::string* text) {
  if (StringObjectText(name == nullptr ? nullptr : wire::ReadPointer(name, 0), text)) return true;
  Session::RecordFault(std::string(entry) + " given a name that is no string");
  return false;
}

bool RegisterPlugin(int32_t apiVersion, uint32_t kind, uint32_t id, const void* name, void* record,
                    int32_t size) {
  Host().App().CountCall(TABLE_GENERAL, 43);
  Registration registration;
  if (!RegistrationName(name, "general 1.43", &registration.name))
    return Refuse("registration of " + KindName(kind) + " " + std::to_string(id) +
                  " refused: its name is no host string (a String reference is needed)");
  const std::string what = Named(kind, id, registration.name);
  const int32_t refused = Host().Options().refuseRegistrationKind;
  if (refused == 0 || (refused > 0 && static_cast<uint32_t>(refused) == kind))
    return Refuse("registration of " + what + " refused: this host is set to refuse " +
                  (refused == 0 ? std::string("every registration") : "registrations of that kind"));
  if (apiVersion < MINIMUM_API_VERSION)
    return Refuse("registration of " + what + " refused: API version " + std::to_string(apiVersion) +
                  " is below " + std::to_string(MINIMUM_API_VERSION) + ", the oldest this host takes");
  if (record == nullptr || size <= 0)
    return Refuse(
        "registration of " + what + " refused: " +
        (record == nullptr ? std::string("no record") : "a record of " + std::to_string(size) + " bytes"));
  const int32_t expected = RecordSize(kind);
  if (expected != 0 && size != expected) {
    Session::RecordFault("registration of kind " + std::to_string(kind) + " with a record of " +
                         std::to_string(size) + " bytes, not " + std::to_string(expected));
    return Refuse("registration of " + what + " refused: its record has " + std::to_string(size) +
                  " bytes, a " + KindName(kind) + " record has " + std::to_string(expected));
  }
  if (const Registration* earlier = Host().App().Registered().Find(kind, id)) {
    size_t position = 0;
    for (const Registration& each : Host().App().Registered().Plugins()) {
      ++position;
      if (&each == earlier) break;
    }
    return Refuse("registration of " + what + " refused: id " + std::to_string(id) + " is already held by " +
                  Named(earlier->kind, earlier->id, earlier->name) + ", registration " +
                  std::to_string(position) + " of this plug-in; each " + KindName(kind) +
                  " needs an id of its own");
  }
  registration.apiVersion = apiVersion;
  registration.kind = kind;
  registration.id = id;
  const auto* bytes = static_cast<const uint8_t*>(record);
  registration.record.assign(bytes, bytes + size);
  // The plug-in frees its icon once the call returns, so the host keeps what it shows of it now.
  if (kind == PLUGIN_KIND_TOOL) {
    if (void* icon = wire::ReadPointer(record, TOOL_ICON)) {
      if (const Bitmap* bitmap = Host().App().Bitmaps().Find(icon, "general 1.43")) {
        registration.iconWidth = bitmap->width;
        registration.iconHeight = bitmap->height;
      }
    }
  }
  return Host().App().Registered().Register(std::move(registration));
}

bool RegisterDescription(int32_t pluginId, const void* name, void* resource) {
  DescriptionRegistration registration;
  if (!RegistrationName(name, "description library +8", &registration.name))
    return Refuse("settings description for plug-in " + std::to_string(pluginId) +
                  " refused: its name is no host string");
  const std::string what = "settings description \"" + Printable(registration.name, 80) + "\" for plug-in " +
                           std::to_string(pluginId);
  if (resource == nullptr)
    return Refuse(what + " refused: no resource handle (the plug-in's resource is loaded by message 1)");
  const ResourceLoader::Resource* loaded = Host().App().Resources().Find(resource, "description library +8");
  if (loaded == nullptr) return Refuse(what + " refused: the handle is no loaded resource");
  if (loaded->content.descriptions.count(registration.name) == 0) {
    std::string names;
    for (const auto& [known, description] : loaded->content.descriptions)
      names += (names.empty() ? "" : ", ") + Printable(known, 80);
    return Refuse(what + " refused: the resource " + Printable(loaded->directory, 400) +
                  " has no description of that name (it has " + (names.empty() ? "none" : names) + ")");
  }
  for (const DescriptionRegistration& earlier : Host().App().Registered().Descriptions()) {
    if (earlier.pluginId != pluginId) continue;
    return Refuse(
        what + " refused: plug-in " + std::to_string(pluginId) + " already has the settings description \"" +
        Printable(earlier.name, 80) +
        "\", registered earlier; an id takes one description, and RegisterTool registers the tool's own");
  }
  registration.pluginId = pluginId;
  registration.resource = resource;
  return Host().App().Registered().RegisterDescription(std::move(registration));
}

}  // namespace

const Registration* Registrations::Find(uint32_t kind, uint32_t id) const {
  for (const auto& registration : plugins_) {
    if (registration.kind == kind && registration.id == id) return &registration;
  }
  return nullptr;
}

bool Registrations::Register(Registration registration) {
  // The pair of kind and id is the key: tool 7 and node 7 can both be kept, a second tool 7 is
  // refused.
  if (Find(registration.kind, registration.id) != nullptr) return false;
  plugins_.push_back(std::move(registration));
  return true;
}

bool Registrations::RegisterDescription(DescriptionRegistration registration) {
  for (const auto& existing : descriptions_) {
    // One description for each plug-in id, whatever its name or resource.
    if (existing.pluginId == registration.pluginId) return false;
  }
  descriptions_.push_back(std::move(registration));
  return true;
}

void Registrations::DestroyDataObjects() {
  for (auto& registration : plugins_) {
    if (registration.kind != PLUGIN_KIND_TOOL) continue;
    void* data = wire::ReadPointer(registration.record.data(), TOOL_DATA);
    auto destroy = wire::Read<void (*)(void*)>(registration.record.data(), TOOL_DESTROY);
    if (data == nullptr) continue;
    // Cleared in the host's copy before the callback runs, so a second pass finds null and neither
    // destroys nor reports it again.
    wire::Write<void*>(registration.record.data(), TOOL_DATA, nullptr);
    if (destroy == nullptr) {
      Session::RecordFault("tool " + std::to_string(registration.id) +
                           " has a data object and no destroy callback");
      continue;
    }
    destroy(data);
  }
}

void InstallRegistrationEntries(HostApplication& app) {
  app.SetEntry(TABLE_GENERAL, 43, MHOST_TRACED_AS("RegisterPlugin", "...t..", RegisterPlugin));
}

void* RegisterDescriptionEntry() {
  return MHOST_TRACED_AS("RegisterSettingsDescription", ".t.", RegisterDescription);
}

}  // namespace mhost

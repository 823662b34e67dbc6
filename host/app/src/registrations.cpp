#include "mhost/app/registrations.h"

#include <cstring>

#include "mhost/app/host_application.h"
#include "mhost/app/images.h"
#include "mhost/app/resources.h"
#include "mhost/app/session.h"
#include "mhost/core/objects.h"
#include "mhost/core/wire.h"
#include "mhost/core/trace.h"

namespace mhost {

namespace {

constexpr size_t TOOL_ICON = 136;

constexpr int32_t GENERAL = 1;
constexpr int32_t MINIMUM_API_VERSION = 21000;
constexpr size_t TOOL_DESTROY = 8, TOOL_DATA = 64;

Session& Host() {
  return *Session::Current();
}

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

bool NameText(const void* name, const char* entry, std::string* text) {
  if (StringObjectText(name == nullptr ? nullptr : wire::ReadPointer(name, 0), text)) return true;
  Session::RecordFault(std::string(entry) + " given a name that is no string");
  return false;
}

bool RegisterPlugin(int32_t apiVersion, uint32_t kind, uint32_t id, const void* name, void* record,
                    int32_t size) {
  Host().App().CountCall(GENERAL, 43);
  Registration registration;
  if (!NameText(name, "general 1.43", &registration.name)) return false;
  const int32_t refused = Host().Options().refuseRegistrationKind;
  if (refused == 0 || (refused > 0 && static_cast<uint32_t>(refused) == kind)) return false;
  if (apiVersion < MINIMUM_API_VERSION || record == nullptr || size <= 0) return false;
  const int32_t expected = RecordSize(kind);
  if (expected != 0 && size != expected) {
    Session::RecordFault("registration of kind " + std::to_string(kind) + " with a record of " +
                         std::to_string(size) + " bytes, not " + std::to_string(expected));
    return false;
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
  if (!NameText(name, "description library +8", &registration.name)) return false;
  if (resource == nullptr) return false;
  const ResourceLoader::Resource* loaded = Host().App().Resources().Find(resource, "description library +8");
  if (loaded == nullptr || loaded->content.descriptions.count(registration.name) == 0) return false;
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
  if (Find(registration.kind, registration.id) != nullptr) return false;
  plugins_.push_back(std::move(registration));
  return true;
}

bool Registrations::RegisterDescription(DescriptionRegistration registration) {
  for (const auto& existing : descriptions_) {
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
  app.SetEntry(GENERAL, 43, MHOST_TRACED_AS("RegisterPlugin", "...t..", RegisterPlugin));
}

void* RegisterDescriptionEntry() {
  return MHOST_TRACED_AS("RegisterSettingsDescription", ".t.", RegisterDescription);
}

}  // namespace mhost

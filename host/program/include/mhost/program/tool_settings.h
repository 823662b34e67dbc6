#pragma once
// A registered tool's settings as a person meets them: by the names its settings description gives
// them, read from the resource it registered the description from. Only labelled elements of a value
// type (bool, int32, real) or containers of them are settings; a group only arranges its elements.
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace mhost {

class HostApplication;
struct Description;
struct SettingsStore;

struct ToolSetting {
  int32_t id = 0;
  std::string name;
  std::string type;                   // bool, int32, real or container
  std::vector<ToolSetting> children;  // of a container
};

// The settings description the tool registered, from the resource it registered it from while that is
// still loaded, with that resource's strings; null without one.
const Description* RegisteredDescription(HostApplication& app, int32_t pluginId,
                                         const std::map<int32_t, std::string>** strings);

// The settings of the description the tool registered; empty without one.
std::vector<ToolSetting> ToolSettings(HostApplication& app, int32_t pluginId);

// Writes the values of a JSON object of name: value (a container's an object of its own) into the
// tool's settings; false, with one line naming the setting, what it takes or the valid names, when a
// name is unknown or a value of the wrong type. Nothing is written then.
bool ApplyToolSettings(const std::vector<ToolSetting>& settings, const std::string& json,
                       SettingsStore* store, std::string* error);

// The settings with the values the store holds, as a JSON list of {"id", "name", "type", "value"}
// (null for a value the store does not hold), a container's {"settings": [...]} instead of its value:
// what a settings panel shows.
nlohmann::json ToolSettingsJson(const std::vector<ToolSetting>& settings, const SettingsStore& store);

// One line per setting, "Name (id): type", a container's settings indented under it.
std::vector<std::string> ListToolSettings(const std::vector<ToolSetting>& settings);

}  // namespace mhost

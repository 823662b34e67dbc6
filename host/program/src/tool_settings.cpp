#include "mhost/program/tool_settings.h"

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "mhost/app/host_application.h"
#include "mhost/app/registrations.h"
#include "mhost/app/resources.h"
#include "mhost/app/settings.h"
#include "mhost/core/printable.h"

namespace mhost {

namespace {

using json = nlohmann::json;

// Setting names in messages and lists, at most this long.
constexpr size_t SETTING_NAME_BYTES = 40;

bool IsSetting(const std::string& type) {
  return type == "bool" || type == "int32" || type == "real" || type == "container";
}

// The settings under parent (0: the top level), looking through groups.
std::vector<ToolSetting> Children(const Description& description,
                                  const std::map<int32_t, std::string>& strings, int32_t parent) {
  std::vector<ToolSetting> settings;
  for (const DescriptionElement& element : description.elements) {
    if (element.parent != parent) continue;
    if (element.type == "group") {
      for (ToolSetting& inner : Children(description, strings, element.id)) settings.push_back(inner);
      continue;
    }
    const auto label = strings.find(element.label);
    if (!IsSetting(element.type) || element.label == 0 || label == strings.end()) continue;
    ToolSetting setting{element.id, label->second, element.type, {}};
    if (element.type == "container") setting.children = Children(description, strings, element.id);
    settings.push_back(std::move(setting));
  }
  return settings;
}

std::string Names(const std::vector<ToolSetting>& settings) {
  std::string names;
  for (const ToolSetting& setting : settings)
    names += (names.empty() ? "" : ", ") + Printable(setting.name, SETTING_NAME_BYTES);
  return names.empty() ? "none" : names;
}

// Writes one level; where names the level for the message ("" the top).
bool Apply(const std::vector<ToolSetting>& settings, const json& values, const std::string& where,
           SettingsStore* store, std::string* error) {
  for (const auto& [name, value] : values.items()) {
    const ToolSetting* setting = nullptr;
    for (const ToolSetting& candidate : settings) {
      if (candidate.name == name) setting = &candidate;
    }
    const std::string path = where.empty() ? "\"" + Printable(name, SETTING_NAME_BYTES) + "\""
                                           : where + " / \"" + Printable(name, SETTING_NAME_BYTES) + "\"";
    if (setting == nullptr) {
      *error = "settings " + path + ": the tool has no such setting" + (where.empty() ? "" : " in " + where) +
               " (it has " + Names(settings) + ")";
      return false;
    }
    if (setting->type == "bool") {
      if (!value.is_boolean()) {
        *error = "settings " + path + " takes true or false";
        return false;
      }
      store->values[setting->id] = value.get<bool>();
    } else if (setting->type == "int32") {
      if (!value.is_number_integer() || value.get<double>() < std::numeric_limits<int32_t>::min() ||
          value.get<double>() > std::numeric_limits<int32_t>::max()) {
        *error = "settings " + path + " takes a whole number from -2147483648 to 2147483647";
        return false;
      }
      store->values[setting->id] = static_cast<int32_t>(value.get<int64_t>());
    } else if (setting->type == "real") {
      if (!value.is_number() || !std::isfinite(value.get<double>())) {
        *error = "settings " + path + " takes a number";
        return false;
      }
      store->values[setting->id] = value.get<double>();
    } else {
      if (!value.is_object()) {
        *error = "settings " + path + " is a container: an object of its settings (" +
                 Names(setting->children) + ")";
        return false;
      }
      SettingsStore inner;
      if (const SettingsStore* held = store->Container(setting->id)) inner = *held;
      if (!Apply(setting->children, value, path, &inner, error)) return false;
      store->values.insert_or_assign(setting->id, NestedSettings(inner));
    }
  }
  return true;
}

json Panel(const std::vector<ToolSetting>& settings, const SettingsStore* store) {
  json list = json::array();
  for (const ToolSetting& setting : settings) {
    json entry = {{"id", setting.id}, {"name", setting.name}, {"type", setting.type}};
    const SettingsValue* held = nullptr;
    if (store != nullptr) {
      const auto found = store->values.find(setting.id);
      if (found != store->values.end()) held = &found->second;
    }
    entry["value"] = nullptr;
    if (setting.type == "container") {
      entry.erase("value");
      entry["settings"] = Panel(setting.children, store != nullptr ? store->Container(setting.id) : nullptr);
    } else if (const bool* b = held != nullptr ? std::get_if<bool>(held) : nullptr) {
      entry["value"] = *b;
    } else if (const int32_t* i = held != nullptr ? std::get_if<int32_t>(held) : nullptr) {
      entry["value"] = *i;
    } else if (const double* d = held != nullptr ? std::get_if<double>(held) : nullptr) {
      entry["value"] = *d;
    }
    list.push_back(std::move(entry));
  }
  return list;
}

void List(const std::vector<ToolSetting>& settings, const std::string& indent,
          std::vector<std::string>* lines) {
  for (const ToolSetting& setting : settings) {
    lines->push_back(indent + Printable(setting.name, SETTING_NAME_BYTES) + " (" +
                     std::to_string(setting.id) + "): " + setting.type);
    List(setting.children, indent + "    ", lines);
  }
}

}  // namespace

const Description* RegisteredDescription(HostApplication& app, int32_t pluginId,
                                         const std::map<int32_t, std::string>** strings) {
  for (const auto& registered : app.Registered().Descriptions()) {
    if (registered.pluginId != pluginId) continue;
    for (const ResourceLoader::Resource* resource : app.Resources().Loaded()) {
      if (resource != registered.resource) continue;
      const auto description = resource->content.descriptions.find(registered.name);
      if (description == resource->content.descriptions.end()) continue;
      *strings = &resource->content.strings;
      return &description->second;
    }
  }
  return nullptr;
}

std::vector<ToolSetting> ToolSettings(HostApplication& app, int32_t pluginId) {
  const std::map<int32_t, std::string>* strings = nullptr;
  const Description* description = RegisteredDescription(app, pluginId, &strings);
  return description != nullptr ? Children(*description, *strings, 0) : std::vector<ToolSetting>{};
}

bool ApplyToolSettings(const std::vector<ToolSetting>& settings, const std::string& text,
                       SettingsStore* store, std::string* error) {
  const json values = json::parse(text, nullptr, false);
  if (!values.is_object()) {
    *error = "settings must be an object of name: value";
    return false;
  }
  SettingsStore changed = *store;
  if (!Apply(settings, values, "", &changed, error)) return false;
  *store = std::move(changed);
  return true;
}

json ToolSettingsJson(const std::vector<ToolSetting>& settings, const SettingsStore& store) {
  return Panel(settings, &store);
}

std::vector<std::string> ListToolSettings(const std::vector<ToolSetting>& settings) {
  std::vector<std::string> lines;
  List(settings, "", &lines);
  return lines;
}

}  // namespace mhost

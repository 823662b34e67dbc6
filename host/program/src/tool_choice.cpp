/*
 * Picks the tool to run from a plug-in's registrations by id, by name or, with neither given, the
 * first one.
 */
#include "mhost/program/tool_choice.h"

#include "mhost/app/registrations.h"

namespace mhost {

namespace {

std::string Describe(const Registration& tool) {
  return std::to_string(tool.id) + " \"" + tool.name + "\"";
}

}  // namespace

// Returns null and writes error when nothing matches; on success error is left untouched.
const Registration* ChooseTool(const Registrations& registered, const ToolChoice& choice,
                               std::string* error) {
  std::string tools;
  for (const Registration& plugin : registered.Plugins()) {
    if (plugin.kind != PLUGIN_KIND_TOOL) continue;
    // An id overrides a name: with both set, the name is ignored.
    const bool wanted = choice.id ? plugin.id == *choice.id : !choice.name || plugin.name == *choice.name;
    if (wanted) return &plugin;
    tools += (tools.empty() ? "" : ", ") + Describe(plugin);
  }
  // Every rejected tool was added to the list, so an empty list means no tool was registered.
  if (tools.empty()) {
    *error = "the plug-in registered no tool";
  } else {
    const std::string asked = choice.id ? std::to_string(*choice.id) : "\"" + choice.name.value_or("") + "\"";
    *error = "the plug-in registered no tool " + asked + "; its tools: " + tools;
  }
  return nullptr;
}

}  // namespace mhost

#pragma once
// Which registered tool a host drives: the one asked for by plug-in id or by name, else the first tool
// the plug-in registered.
#include <cstdint>
#include <optional>
#include <string>

namespace mhost {

class Registrations;
struct Registration;

struct ToolChoice {
  std::optional<uint32_t> id;
  std::optional<std::string> name;  // the name the tool registered with, compared exactly
};

// The chosen tool's registration; null with one line saying why (naming the tools there are).
const Registration* ChooseTool(const Registrations& registered, const ToolChoice& choice, std::string* error);

}  // namespace mhost

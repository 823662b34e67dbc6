#include "mhost/core/configuration.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "mhost/core/allocator.h"
#include "mhost/core/context.h"
#include "mhost/core/objects.h"
#include "mhost/core/options.h"
#include "mhost/core/printable.h"
#include "mhost/core/runtime.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

const char* TypeName(CONFIGURATION_TYPE type) {
  switch (type) {
    case CONFIGURATION_TYPE::BOOL:
      return "bool";
    case CONFIGURATION_TYPE::INT:
      return "integer";
    case CONFIGURATION_TYPE::FLOAT:
      return "float";
    case CONFIGURATION_TYPE::STRING:
    case CONFIGURATION_TYPE::STRING_OTHER:
      break;
  }
  return "text";
}

std::string CategoryName(int32_t category) {
  static const char* const names[] = {"regular",   "development",    "module",
                                      "extension", "implementation", "none"};
  if (category >= 0 && category < static_cast<int32_t>(std::size(names))) return names[category];
  return "category " + std::to_string(category);
}

bool IsText(CONFIGURATION_TYPE type) {
  return type == CONFIGURATION_TYPE::STRING || type == CONFIGURATION_TYPE::STRING_OTHER;
}

std::string ShortestFloatText(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof(text), value);
  return ec == std::errc() ? std::string(text, end) : std::string("?");
}

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

// The whole text as a bool; false when it is none of the accepted words.
bool ParseBool(std::string_view text, bool* value) {
  static const char* const yes[] = {"true", "1", "yes", "on"};
  static const char* const no[] = {"false", "0", "no", "off"};
  for (const char* word : yes) {
    if (!EqualsIgnoringCase(text, word)) continue;
    *value = true;
    return true;
  }
  for (const char* word : no) {
    if (!EqualsIgnoringCase(text, word)) continue;
    *value = false;
    return true;
  }
  return false;
}

// The whole text as a number of T: INVALIDARGUMENT when it is not one, OUTOFRANGE when T cannot hold
// it or it lies outside [minimum, maximum], USED otherwise.
template <typename T>
CONFIGURATIONENTRY_STATE ParseNumber(std::string_view text, T minimum, T maximum, T* value) {
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, *value);
  if (stop != end || ec == std::errc::invalid_argument) return CONFIGURATIONENTRY_STATE::INVALIDARGUMENT;
  if (ec == std::errc::result_out_of_range) return CONFIGURATIONENTRY_STATE::OUTOFRANGE;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(*value)) return CONFIGURATIONENTRY_STATE::INVALIDARGUMENT;
  }
  return *value < minimum || *value > maximum ? CONFIGURATIONENTRY_STATE::OUTOFRANGE
                                              : CONFIGURATIONENTRY_STATE::USED;
}

// Why an offered value was not taken, for the warning and the listing.
std::string Rejection(const ConfigurationValue& value) {
  const std::string offered = "\"" + Printable(value.offeredText) + "\"";
  if (value.state == CONFIGURATIONENTRY_STATE::INVALIDARGUMENT)
    return offered + " is not " + (value.type == CONFIGURATION_TYPE::INT ? "an " : "a ") +
           TypeName(value.type);
  if (value.type == CONFIGURATION_TYPE::INT)
    return offered + " is outside [" + std::to_string(value.intMinimum) + ", " +
           std::to_string(value.intMaximum) + "]";
  return offered + " is outside [" + ShortestFloatText(value.floatMinimum) + ", " +
         ShortestFloatText(value.floatMaximum) + "]";
}

}  // namespace

void CoreConfiguration::Register(const void* record) {
  if (record == nullptr) {
    CoreContext::RecordFault("ConfigurationRegister called without an entry");
    return;
  }
  const auto* name = wire::Read<const char*>(record, wire::configentry::NAME);
  if (name == nullptr || *name == '\0') {
    CoreContext::RecordFault("ConfigurationRegister called with an entry without a name");
    return;
  }
  const auto type = wire::Read<int32_t>(record, wire::configentry::TYPE);
  if (type < wire::configentry::BOOL || type > wire::configentry::STRING_OTHER) {
    CoreContext::RecordFault("ConfigurationRegister: entry " + std::string(name) + " has the unknown type " +
                             std::to_string(type));
    return;
  }
  void* variable = wire::ReadPointer(record, wire::configentry::VARIABLE);
  if (variable == nullptr) {
    CoreContext::RecordFault("ConfigurationRegister: entry " + std::string(name) + " has no variable");
    return;
  }

  std::lock_guard lock(mutex_);
  if (!bound_) {
    // A library bound anew: what was kept belonged to the one before.
    values_.clear();
    saved_.clear();
    bound_ = true;
  }
  for (const ConfigurationValue& known : values_) {
    if (known.name != name) continue;
    // The same entry again (a repeated initialisation): the first registration stands and its value is
    // not applied twice. Another variable under a taken name would never see the host's value.
    if (known.variable != variable)
      CoreContext::RecordFault("ConfigurationRegister: a second entry named " + known.name +
                               " with another variable");
    return;
  }

  ConfigurationValue value;
  value.name = name;
  value.help = wire::ReadText(record, wire::configentry::HELP);
  value.category = wire::Read<int32_t>(record, wire::configentry::CATEGORY);
  value.type = static_cast<CONFIGURATION_TYPE>(type);
  value.variable = variable;
  if (value.type == CONFIGURATION_TYPE::INT) {
    value.intMinimum = wire::Read<int64_t>(record, wire::configentry::MINIMUM);
    value.intMaximum = wire::Read<int64_t>(record, wire::configentry::MAXIMUM);
  } else if (value.type == CONFIGURATION_TYPE::FLOAT) {
    value.floatMinimum = wire::Read<double>(record, wire::configentry::MINIMUM);
    value.floatMaximum = wire::Read<double>(record, wire::configentry::MAXIMUM);
  } else if (IsText(value.type)) {
    value.defaultText = wire::ReadText(record, wire::configentry::DEFAULT_TEXT);
  }

  const std::string key = CONFIGURATION_ENVIRONMENT_PREFIX + value.name;
  const auto& environment = context_.Options().environment;
  Apply(value, environment ? environment(key.c_str()) : std::getenv(key.c_str()));
  values_.push_back(std::move(value));
}

void CoreConfiguration::Apply(ConfigurationValue& value, const char* text) {
  if (text == nullptr) {
    // The library leaves a text variable as it is and keeps the default in the entry for the host.
    if (IsText(value.type) && !value.defaultText.empty() && wire::ReadPointer(value.variable, 0) == nullptr)
      SetText(value, value.defaultText);
    return;
  }
  value.offered = true;
  value.offeredText = text;
  // Integers and floats: parsed within the entry's range, written only when taken.
  auto SetNumber = [&](auto minimum, auto maximum) {
    decltype(minimum) parsed = 0;
    value.state = ParseNumber(text, minimum, maximum, &parsed);
    if (value.state != CONFIGURATIONENTRY_STATE::USED) return;
    Save(value.variable, sizeof(parsed));
    wire::Write(value.variable, 0, parsed);
  };
  switch (value.type) {
    case CONFIGURATION_TYPE::BOOL: {
      bool parsed = false;
      value.state = ParseBool(text, &parsed) ? CONFIGURATIONENTRY_STATE::USED
                                             : CONFIGURATIONENTRY_STATE::INVALIDARGUMENT;
      if (value.state == CONFIGURATIONENTRY_STATE::USED) {
        Save(value.variable, 1);
        wire::Write<uint8_t>(value.variable, 0, parsed ? 1 : 0);
      }
      break;
    }
    case CONFIGURATION_TYPE::INT:
      SetNumber(value.intMinimum, value.intMaximum);
      break;
    case CONFIGURATION_TYPE::FLOAT:
      SetNumber(value.floatMinimum, value.floatMaximum);
      break;
    case CONFIGURATION_TYPE::STRING:
    case CONFIGURATION_TYPE::STRING_OTHER:
      if (!SetText(value, text)) {
        std::fprintf(
            stderr, "morvane-host: warning: configuration value %s: no memory for its text, left unchanged\n",
            Printable(value.name).c_str());
        return;
      }
      value.state = CONFIGURATIONENTRY_STATE::USED;
      break;
  }
  if (value.state == CONFIGURATIONENTRY_STATE::USED) {
    value.origin = CONFIGURATIONENTRY_ORIGIN::ENVIRONMENT;
  } else {
    std::fprintf(stderr, "morvane-host: warning: configuration value %s: %s, left unchanged\n",
                 Printable(value.name).c_str(), Rejection(value).c_str());
  }
}

bool CoreConfiguration::SetText(ConfigurationValue& value, const std::string& utf8) {
  void* object = MakeStringObject(context_.Memory(), utf8);
  if (object == nullptr) return false;
  // The variable holds exactly one reference, which the library drops at its exit.
  ReleaseObject(context_.Memory(), wire::ReadPointer(value.variable, 0));
  wire::Write(value.variable, 0, object);
  return true;
}

void CoreConfiguration::Save(void* variable, size_t size) {
  for (const Saved& saved : saved_) {
    if (saved.variable == variable) return;
  }
  Saved saved{variable, size, {}};
  std::memcpy(saved.bytes, variable, size);
  saved_.push_back(saved);
}

std::vector<ConfigurationValue> CoreConfiguration::Entries() const {
  std::lock_guard lock(mutex_);
  return values_;
}

bool CoreConfiguration::Find(const std::string& name, ConfigurationValue* value) const {
  std::lock_guard lock(mutex_);
  for (const ConfigurationValue& known : values_) {
    if (known.name != name) continue;
    *value = known;
    return true;
  }
  return false;
}

std::string CoreConfiguration::ValueText(const ConfigurationValue& value) const {
  {
    std::lock_guard lock(mutex_);
    if (!bound_) return {};
  }
  switch (value.type) {
    case CONFIGURATION_TYPE::BOOL:
      return wire::Read<uint8_t>(value.variable, 0) != 0 ? "true" : "false";
    case CONFIGURATION_TYPE::INT:
      return std::to_string(wire::Read<int64_t>(value.variable, 0));
    case CONFIGURATION_TYPE::FLOAT:
      return ShortestFloatText(wire::Read<double>(value.variable, 0));
    case CONFIGURATION_TYPE::STRING:
    case CONFIGURATION_TYPE::STRING_OTHER:
      break;
  }
  std::string text;
  if (!StringObjectText(wire::ReadPointer(value.variable, 0), &text)) return "(not a string)";
  return "\"" + text + "\"";
}

std::vector<std::string> CoreConfiguration::Listing() const {
  std::vector<std::string> lines;
  for (const ConfigurationValue& value : Entries()) {
    std::string line =
        "configuration " + Printable(value.name) + " = " + Printable(ValueText(value)) + " (" +
        TypeName(value.type) + ", " + CategoryName(value.category) + ", " +
        (value.origin == CONFIGURATIONENTRY_ORIGIN::ENVIRONMENT ? "from the environment" : "default") + ")";
    if (value.offered && value.state != CONFIGURATIONENTRY_STATE::USED)
      line += std::string(", ") + CONFIGURATION_ENVIRONMENT_PREFIX + Printable(value.name) +
              " ignored: " + Rejection(value);
    lines.push_back(line);
  }
  return lines;
}

void CoreConfiguration::Restore() {
  std::lock_guard lock(mutex_);
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) std::memcpy(it->variable, it->bytes, it->size);
  saved_.clear();
  bound_ = false;
}

void CoreConfiguration::Forget() {
  std::lock_guard lock(mutex_);
  saved_.clear();
  bound_ = false;
}

void* ConfigurationRegister(const void* entry) {
  CoreContext* context = CoreContext::Current();
  if (context == nullptr) {
    CoreContext::RecordFault("ConfigurationRegister called outside a session");
    return nullptr;
  }
  context->Core().Configuration().Register(entry);
  return nullptr;
}

}  // namespace mhost

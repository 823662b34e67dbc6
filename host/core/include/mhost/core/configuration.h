#pragma once
// The core runtime's configuration registry: every configuration entry a library registers through
// "ConfigurationRegister@0c43770b3722cf85", and the value the host gave its variable.
//
// The host's only configuration source is the environment: MORVANE_HOST_CONFIG_<name>, with <name> the
// entry's name as registered (MORVANE_HOST_CONFIG_g_enableDebugBreak=false). The text is read through
// HostOptions::environment. A value that does not parse or lies outside the entry's range leaves the
// variable as the library set it, with one warning line on standard error: it is the user's mistake,
// not a fault of the library.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace mhost {

class CoreContext;

inline constexpr char CONFIGURATION_ENVIRONMENT_PREFIX[] = "MORVANE_HOST_CONFIG_";

// The variable behind an entry: a byte, a signed 64-bit integer, a 64-bit float, or a String reference
// word (two forms, treated alike).
enum class CONFIGURATION_TYPE : int32_t { BOOL = 0, INT = 1, FLOAT = 2, STRING = 3, STRING_OTHER = 4 };

// Where the variable's value came from.
enum class CONFIGURATIONENTRY_ORIGIN : int32_t {
  APPLICATION = 0,
  CONFIGURATION = 1,
  ENVIRONMENT = 2,
  COMMANDLINE = 3
};
// What became of the value a source offered: none offered, not readable as the type, taken, or
// outside the entry's range.
enum class CONFIGURATIONENTRY_STATE : int32_t { UNUSED = 0, INVALIDARGUMENT = 1, USED = 2, OUTOFRANGE = 3 };

struct ConfigurationValue {
  std::string name;
  std::string help;
  int32_t category = 0;
  CONFIGURATION_TYPE type = CONFIGURATION_TYPE::BOOL;
  void* variable = nullptr;  // in the library's data; read only while it is bound
  int64_t intMinimum = 0, intMaximum = 0;
  double floatMinimum = 0, floatMaximum = 0;
  std::string defaultText;  // text entries
  CONFIGURATIONENTRY_ORIGIN origin = CONFIGURATIONENTRY_ORIGIN::APPLICATION;
  CONFIGURATIONENTRY_STATE state = CONFIGURATIONENTRY_STATE::UNUSED;
  bool offered = false;  // the environment named the entry
  std::string offeredText;
};

class CoreConfiguration {
 public:
  explicit CoreConfiguration(CoreContext& context) : context_(context) {}
  CoreConfiguration(const CoreConfiguration&) = delete;
  CoreConfiguration& operator=(const CoreConfiguration&) = delete;

  // Takes one entry (56 bytes, read by the host's own offsets) and sets its variable from the
  // environment. A null entry, a nameless one, one without a variable or of an unknown type is the
  // library's fault and is ignored.
  void Register(const void* entry);

  // Every entry taken, in registration order.
  std::vector<ConfigurationValue> Entries() const;
  // The entry of that name; false when none was registered.
  bool Find(const std::string& name, ConfigurationValue* value) const;
  // The variable's current value as text ("true", "42", "0.5", "\"text\""); empty once unbound.
  std::string ValueText(const ConfigurationValue& value) const;
  // One line per entry: name, type, category, current value and where it came from.
  std::vector<std::string> Listing() const;

  // Puts back the bool, integer and float variables this host wrote, for a library image that outlives
  // the context; text variables are the library's to release at its exit.
  void Restore();
  // The library is gone: its variables are no longer touched or read.
  void Forget();

 private:
  struct Saved {
    void* variable;
    size_t size;
    unsigned char bytes[8];
  };

  void Apply(ConfigurationValue& value, const char* text);
  // A new String of the text in place of the variable's; false (variable unchanged) without memory.
  bool SetText(ConfigurationValue& value, const std::string& utf8);
  // Remembers the variable's bytes before its first write.
  void Save(void* variable, size_t size);

  CoreContext& context_;
  mutable std::mutex mutex_;
  std::vector<ConfigurationValue> values_;
  std::vector<Saved> saved_;
  bool bound_ = true;
};

// "ConfigurationRegister@0c43770b3722cf85" of the system interface: registers with the active context.
// Its answer is not read by the library.
void* ConfigurationRegister(const void* entry);

}  // namespace mhost

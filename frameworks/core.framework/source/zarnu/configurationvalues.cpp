/*
 * Collects configuration variables in a fixed table while static initialisers run, then hands the
 * entries to the host in one pass. Each declaration claims the next entry and, except for strings,
 * stores the default in the variable. Registration must therefore come after the declarations it
 * is to cover, and the release step walks the same table to empty the string variables.
 */
#include "zarnu/configurationvalues.h"

#include "zarnu/interfaces.h"
#include "zarnu/object.h"

namespace zarnu {

// Constant-initialised: declarations of any unit may run before this unit's initialisers.
constinit ConfigurationEntry g_configurationEntries[CONFIGURATION_CAPACITY] = {};
// Entries below this index are in use; it only grows.
constinit int64_t g_configurationCount = 0;

namespace {

using ConfigurationRegisterFn = void* (*)(const ConfigurationEntry* entry);

// Answers null when the table is full. The variable then keeps working with its default but is
// unknown to the host. Names are not compared, so declaring one twice takes two entries.
ConfigurationEntry* NextEntry(const char* name, void* variable, int32_t type, CONFIGURATION_CATEGORY category,
                              const char* help) {
  if (g_configurationCount >= CONFIGURATION_CAPACITY) return nullptr;
  ConfigurationEntry* entry = &g_configurationEntries[g_configurationCount++];
  entry->name = name;
  entry->help = help;
  entry->category = category;
  entry->variable = variable;
  entry->type = type;
  return entry;
}

// Tells whether variable points to a String, which the cast on release depends on.
bool IsText(const ConfigurationEntry& entry) {
  return entry.type == CONFIGURATION_TYPE_STRING || entry.type == CONFIGURATION_TYPE_STRING_OTHER;
}

}  // namespace

// Returns the default so that a global can be initialised by its own declaration: the initialiser
// then stores the same value again.
bool DeclareConfigurationBool(const char* name, bool* variable, bool defaultValue,
                              CONFIGURATION_CATEGORY category, const char* help) {
  NextEntry(name, variable, CONFIGURATION_TYPE_BOOL, category, help);
  *variable = defaultValue;
  return defaultValue;
}

// The limits are only recorded for the host; the default is not checked against them.
int64_t DeclareConfigurationInt(const char* name, int64_t* variable, int64_t defaultValue, int64_t minimum,
                                int64_t maximum, CONFIGURATION_CATEGORY category, const char* help) {
  if (ConfigurationEntry* entry = NextEntry(name, variable, CONFIGURATION_TYPE_INT, category, help)) {
    entry->intMinimum = minimum;
    entry->intMaximum = maximum;
  }
  *variable = defaultValue;
  return defaultValue;
}

double DeclareConfigurationFloat(const char* name, double* variable, double defaultValue, double minimum,
                                 double maximum, CONFIGURATION_CATEGORY category, const char* help) {
  if (ConfigurationEntry* entry = NextEntry(name, variable, CONFIGURATION_TYPE_FLOAT, category, help)) {
    entry->floatMinimum = minimum;
    entry->floatMaximum = maximum;
  }
  *variable = defaultValue;
  return defaultValue;
}

// The variable is left untouched and only the default text is recorded. The result is true even
// when the table is full.
bool DeclareConfigurationString(const char* name, String* variable, const char* defaultText,
                                CONFIGURATION_CATEGORY category, const char* help, int32_t type) {
  // Any other type becomes the plain string type, so that IsText recognises the entry and its
  // String is released.
  if (type != CONFIGURATION_TYPE_STRING_OTHER) type = CONFIGURATION_TYPE_STRING;
  if (ConfigurationEntry* entry = NextEntry(name, variable, type, category, help))
    entry->defaultText = defaultText;
  return true;
}

bool g_enableDebugBreak = DeclareConfigurationBool("g_enableDebugBreak", &g_enableDebugBreak, true,
                                                   CONFIGURATION_CATEGORY::DEVELOPMENT,
                                                   "enable debug breaks (when debugger is attached)");
bool g_enableParallelFor = DeclareConfigurationBool("g_enableParallelFor", &g_enableParallelFor, true,
                                                    CONFIGURATION_CATEGORY::DEVELOPMENT,
                                                    "enable parallel execution of all ParallelFor loops");

// Succeeds without registering anything when a core module is in the list or the host offers no
// registration method.
Result<void> RegisterConfigurationEntries() {
  // The core registers its own values; a library that carries it must not register them twice.
  for (const ModuleRecord* module = g_zarnu.modules; module != nullptr; module = module->nextModule) {
    if ((module->header.flags & EntityBase::CORE) != 0) return OK;
  }
  const auto registerEntry =
      Method<ConfigurationRegisterFn>(SystemInterface::methods, SystemInterface::SLOT::ConfigurationRegister);
  if (registerEntry == nullptr) return OK;
  // The host receives pointers into the static table, so the entries stay at the same address.
  for (int64_t i = 0; i < g_configurationCount; ++i) registerEntry(&g_configurationEntries[i]);
  return OK;
}

// Runs over all declared entries, whether or not they were registered. Numbers and switches hold
// nothing to release.
void FreeConfigurationEntries() {
  for (int64_t i = 0; i < g_configurationCount; ++i) {
    if (IsText(g_configurationEntries[i])) static_cast<String*>(g_configurationEntries[i].variable)->Reset();
  }
}

}  // namespace zarnu

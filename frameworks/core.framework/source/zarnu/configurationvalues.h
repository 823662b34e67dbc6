#pragma once
// Configuration values: process-wide variables the host may set from its configuration sources. Each
// is declared by a static initialiser into a table of 256 entries that is registered with the host
// when the module is initialised; the library reads the variables directly.
#include <cstddef>
#include <cstdint>

#include "zarnu/string.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

#define ZARNU_CONFIGURATION_CATEGORY_MEMBERS(X) \
  X(REGULAR, 0)                                 \
  X(DEVELOPMENT, 1)                             \
  X(MODULE, 2)                                  \
  X(EXTENSION, 3)                               \
  X(IMPLEMENTATION, 4)                          \
  X(NONE, 5)
ZARNU_ENUM(CONFIGURATION_CATEGORY, int32_t, PLAIN, ZARNU_CONFIGURATION_CATEGORY_MEMBERS)

#define ZARNU_CONFIGURATIONENTRY_ORIGIN_MEMBERS(X) \
  X(APPLICATION, 0)                                \
  X(CONFIGURATION, 1)                              \
  X(ENVIRONMENT, 2)                                \
  X(COMMANDLINE, 3)
ZARNU_ENUM(CONFIGURATIONENTRY_ORIGIN, int32_t, PLAIN, ZARNU_CONFIGURATIONENTRY_ORIGIN_MEMBERS)

#define ZARNU_CONFIGURATIONENTRY_STATE_MEMBERS(X) \
  X(UNUSED, 0)                                    \
  X(INVALIDARGUMENT, 1)                           \
  X(USED, 2)                                      \
  X(OUTOFRANGE, 3)
ZARNU_ENUM(CONFIGURATIONENTRY_STATE, int32_t, PLAIN, ZARNU_CONFIGURATIONENTRY_STATE_MEMBERS)

// The variable's kind: a byte, a signed 64-bit integer, a 64-bit float, or a String (two forms).
enum : int32_t {
  CONFIGURATION_TYPE_BOOL = 0,
  CONFIGURATION_TYPE_INT = 1,
  CONFIGURATION_TYPE_FLOAT = 2,
  CONFIGURATION_TYPE_STRING = 3,
  CONFIGURATION_TYPE_STRING_OTHER = 4,
};

// The initialisation target "configuration": a unit that reads the values names it in its use list.
struct DependencyRecord;
extern DependencyRecord g_configurationDependency;

// Handed to the host as it stands.
struct ConfigurationEntry {
  const char* name;
  const char* help;
  CONFIGURATION_CATEGORY category;
  int32_t reserved20;
  void* variable;
  int32_t type;
  int32_t reserved36;
  union {
    int64_t intMinimum;
    double floatMinimum;
  };
  union {
    int64_t intMaximum;
    double floatMaximum;
    const char* defaultText;
  };
};
static_assert(offsetof(ConfigurationEntry, name) == 0);
static_assert(offsetof(ConfigurationEntry, help) == 8);
static_assert(offsetof(ConfigurationEntry, category) == 16);
static_assert(offsetof(ConfigurationEntry, variable) == 24);
static_assert(offsetof(ConfigurationEntry, type) == 32);
static_assert(offsetof(ConfigurationEntry, intMinimum) == 40);
static_assert(offsetof(ConfigurationEntry, intMaximum) == 48);
static_assert(offsetof(ConfigurationEntry, defaultText) == 48);
static_assert(sizeof(ConfigurationEntry) == 56);

inline constexpr int64_t CONFIGURATION_CAPACITY = 256;
extern ConfigurationEntry g_configurationEntries[CONFIGURATION_CAPACITY];
extern int64_t g_configurationCount;

// Each answers the default, which the declaring initialiser assigns to the variable. A declaration
// beyond the table's capacity is dropped.
bool DeclareConfigurationBool(const char* name, bool* variable, bool defaultValue,
                              CONFIGURATION_CATEGORY category, const char* help);
int64_t DeclareConfigurationInt(const char* name, int64_t* variable, int64_t defaultValue, int64_t minimum,
                                int64_t maximum, CONFIGURATION_CATEGORY category, const char* help);
double DeclareConfigurationFloat(const char* name, double* variable, double defaultValue, double minimum,
                                 double maximum, CONFIGURATION_CATEGORY category, const char* help);
// Text values keep their default text in the entry; the variable stays as it is. Answers true.
bool DeclareConfigurationString(const char* name, String* variable, const char* defaultText,
                                CONFIGURATION_CATEGORY category, const char* help,
                                int32_t type = CONFIGURATION_TYPE_STRING);

extern bool g_enableDebugBreak;
extern bool g_enableParallelFor;

// Init function of the configuration unit: registers every entry with the host, unless a module of the
// library is the core itself. Always succeeds.
Result<void> RegisterConfigurationEntries();
// Its free function: releases what the text variables hold.
void FreeConfigurationEntries();

}  // namespace zarnu

// The core runtime's configuration registry, fed entries as a library hands them over and values from
// an environment of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host_entry_fixture.h"
#include "mhost/core/configuration.h"
#include "mhost/core/strings.h"
#include "mhost/core/wire.h"

namespace {

namespace wire = mhost::wire;
using mhost::CONFIGURATIONENTRY_ORIGIN;
using mhost::CONFIGURATIONENTRY_STATE;

// The raw codes a library writes into an entry's type and category fields. Codes 3 and 4 both mark
// a text entry.
constexpr int32_t BOOL = 0, INT = 1, FLOAT = 2, TEXT = 3, TEXT_OTHER = 4, DEVELOPMENT = 1;
constexpr auto USED = CONFIGURATIONENTRY_STATE::USED;
constexpr auto INVALID = CONFIGURATIONENTRY_STATE::INVALIDARGUMENT;
constexpr auto OUTOFRANGE = CONFIGURATIONENTRY_STATE::OUTOFRANGE;

// The environment variable that is looked up for an entry: g_depth is read from
// MORVANE_HOST_CONFIG_g_depth.
std::string Key(const std::string& name) {
  return mhost::CONFIGURATION_ENVIRONMENT_PREFIX + name;
}

// One environment text and its expected outcome. For a refused text, `value` repeats the
// variable's starting value, since a refusal must leave the variable alone.
template <typename T>
struct Case {
  const char* text;
  CONFIGURATIONENTRY_STATE state;
  T value;  // what the variable holds afterwards
};

// Drives the registry through the same record layout a library uses. A test calls StartWith first,
// because the environment has to be in place before an entry is registered, then builds records
// with the Entry helpers and registers them. Value, Entries and the variables themselves then show
// what came of it.
class CoreConfigurationTest : public testsupport::HostEntryTest {
 protected:
  // A session whose environment holds exactly these variables.
  void StartWith(std::map<std::string, std::string> environment) {
    mhost::HostOptions options;
    // The function owns the map, so the c_str() pointers it returns stay valid as long as the
    // function itself. A missing name gives null while a variable set to "" gives an empty text,
    // and the registry treats those two differently.
    options.environment = [environment = std::move(environment)](const char* name) -> const char* {
      const auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second.c_str();
    };
    Start(std::move(options));
  }

  // A new 56-byte entry written by offsets as the library lays it out, kept for the test.
  void* Entry(const char* name, int32_t type, void* variable) {
    // emplace_back zero-fills the new record, so range and default fields that are not written
    // read as 0 or null. Growing a deque at its end leaves its elements where they are, so records
    // already handed to the registry keep their addresses.
    auto& record = records_.emplace_back();
    wire::Write(record.data(), wire::configentry::NAME, name);
    wire::Write(record.data(), wire::configentry::HELP, "help of the value");
    wire::Write(record.data(), wire::configentry::CATEGORY, DEVELOPMENT);
    wire::Write(record.data(), wire::configentry::VARIABLE, variable);
    wire::Write(record.data(), wire::configentry::TYPE, type);
    return record.data();
  }
  // T sets how many bytes are written for each bound, so it has to match the variable's type:
  // int64_t for INT and double for FLOAT.
  template <typename T>
  void* RangedEntry(const char* name, int32_t type, T* variable, T minimum, T maximum) {
    void* record = Entry(name, type, variable);
    wire::Write(record, wire::configentry::MINIMUM, minimum);
    wire::Write(record, wire::configentry::MAXIMUM, maximum);
    return record;
  }
  // `variable` is the address of the pointer that holds the String, not the String itself. A null
  // `defaultText` makes an entry without a default.
  void* TextEntry(const char* name, void** variable, const char* defaultText, int32_t type = TEXT) {
    void* record = Entry(name, type, variable);
    wire::Write(record, wire::configentry::DEFAULT_TEXT, defaultText);
    return record;
  }

  // A name the registry doesn't know fails the test but doesn't stop it; the caller then gets a
  // value that Find did not fill.
  mhost::ConfigurationValue Value(const std::string& name) {
    mhost::ConfigurationValue value;
    EXPECT_TRUE(Host().Core().Configuration().Find(name, &value)) << name;
    return value;
  }

  // Copies the faults before clearing them, so each call returns only what was recorded since the
  // last clearing.
  std::vector<std::string> TakeFaults() {
    auto faults = Host().Faults();
    Host().ClearFaults();
    return faults;
  }

  // One entry per case, each with its own variable starting at `initial` and its own environment value;
  // checks what became of each.
  template <typename T>
  void CheckCases(int32_t type, T initial, T minimum, T maximum, const std::vector<Case<T>>& cases) {
    std::map<std::string, std::string> environment;
    std::vector<std::string> names;
    for (size_t i = 0; i < cases.size(); ++i) {
      // Each case needs a name of its own, because a second entry with the same name and another
      // variable is refused with a fault.
      names.push_back("g_case" + std::to_string(i));
      environment[Key(names.back())] = cases[i].text;
    }
    StartWith(environment);
    // Sized once and never grown, so the addresses given to the entries stay valid until the
    // checks.
    std::deque<T> variables(cases.size(), initial);
    for (size_t i = 0; i < cases.size(); ++i)
      mhost::ConfigurationRegister(RangedEntry(names[i].c_str(), type, &variables[i], minimum, maximum));
    // Checking starts only after the last registration, so an entry that disturbed an earlier
    // one's variable would show up here.
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string("\"") + cases[i].text + "\"");
      const auto value = Value(names[i]);
      EXPECT_TRUE(value.offered);
      EXPECT_EQ(value.offeredText, cases[i].text);
      EXPECT_EQ(value.state, cases[i].state);
      // A refused text still counts as offered, but the origin stays APPLICATION because the
      // variable keeps the value the library gave it.
      EXPECT_EQ(value.origin, cases[i].state == USED ? CONFIGURATIONENTRY_ORIGIN::ENVIRONMENT
                                                     : CONFIGURATIONENTRY_ORIGIN::APPLICATION);
      EXPECT_EQ(variables[i], cases[i].value);
    }
  }

  std::deque<std::array<unsigned char, wire::configentry::SIZE>> records_;
};

// The range passed here is 0 to 0, yet "true" stores 1: bounds play no part for bools. A word has
// to match in full, so a trailing space or an extra letter makes it invalid.
TEST_F(CoreConfigurationTest, BoolValuesAreTheCommonWordsInAnyCase) {
  // The variable starts as a byte that is neither false nor true, so every write shows.
  CheckCases<uint8_t>(BOOL, 2, 0, 0,
                      {{"true", USED, 1},
                       {"FALSE", USED, 0},
                       {"1", USED, 1},
                       {"0", USED, 0},
                       {"Yes", USED, 1},
                       {"no", USED, 0},
                       {"oN", USED, 1},
                       {"OFF", USED, 0},
                       {"", INVALID, 2},
                       {"maybe", INVALID, 2},
                       {"true ", INVALID, 2},
                       {"2", INVALID, 2},
                       {"offf", INVALID, 2}});
}

// Both bounds are inclusive: 100 is used and 101 is not. 9223372036854775808 is one more than an
// int64_t can hold and is reported as out of range, not as malformed. A leading plus sign or space
// is refused, although strtoll would accept either.
TEST_F(CoreConfigurationTest, IntegerValuesAreWholeDecimalsWithinTheirRange) {
  CheckCases<int64_t>(INT, 7, -10, 100,
                      {{"42", USED, 42},
                       {"-10", USED, -10},
                       {"100", USED, 100},
                       {"101", OUTOFRANGE, 7},
                       {"-11", OUTOFRANGE, 7},
                       {"9223372036854775808", OUTOFRANGE, 7},
                       {"-9223372036854775809", OUTOFRANGE, 7},
                       {"", INVALID, 7},
                       {"4x", INVALID, 7},
                       {"+5", INVALID, 7},
                       {" 5", INVALID, 7},
                       {"0x10", INVALID, 7},
                       {"1.5", INVALID, 7}});
}

// 1e999 is a well-formed number too large for a double, so it is out of range, while "nan" and
// "inf" are invalid although strtod would read them.
TEST_F(CoreConfigurationTest, FloatValuesAreFiniteNumbersWithinTheirRange) {
  CheckCases<double>(FLOAT, 0.25, 0, 1,
                     {{"0.5", USED, 0.5},
                      {"1", USED, 1},
                      {"0", USED, 0},
                      {"1e-3", USED, 0.001},
                      {"1.5", OUTOFRANGE, 0.25},
                      {"-0.1", OUTOFRANGE, 0.25},
                      {"1e999", OUTOFRANGE, 0.25},
                      {"nan", INVALID, 0.25},
                      {"inf", INVALID, 0.25},
                      {"abc", INVALID, 0.25},
                      {"0.5x", INVALID, 0.25},
                      {" 0.5", INVALID, 0.25},
                      {"", INVALID, 0.25}});
}

TEST_F(CoreConfigurationTest, TheRegistryKeepsEachEntryAndListsItsValueAndOrigin) {
  StartWith({{Key("g_quiet"), "on"}, {Key("g_depth"), "500"}});
  int64_t depth = 7;
  double scale = 0.5;
  uint8_t quiet = 0;
  // The explicit int64_t is needed because the plain literals 1 and 64 would deduce int, which
  // conflicts with the type of `depth`. The 500 from the environment exceeds 64, so `depth` stays
  // 7.
  mhost::ConfigurationRegister(RangedEntry<int64_t>("g_depth", INT, &depth, 1, 64));
  mhost::ConfigurationRegister(RangedEntry("g_scale", FLOAT, &scale, 0.125, 8.0));
  mhost::ConfigurationRegister(Entry("g_quiet", BOOL, &quiet));

  // Entries come back in the order of registration, with g_quiet last although the environment
  // above names it first.
  const auto entries = Host().Core().Configuration().Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "g_depth");
  EXPECT_EQ(entries[0].help, "help of the value");
  EXPECT_EQ(entries[0].category, DEVELOPMENT);
  EXPECT_EQ(entries[0].type, mhost::CONFIGURATION_TYPE::INT);
  EXPECT_EQ(entries[0].variable, &depth);
  EXPECT_EQ(entries[0].intMinimum, 1);
  EXPECT_EQ(entries[0].intMaximum, 64);
  EXPECT_EQ(entries[1].floatMinimum, 0.125);
  EXPECT_EQ(entries[1].floatMaximum, 8.0);
  EXPECT_EQ(entries[1].state, CONFIGURATIONENTRY_STATE::UNUSED);
  EXPECT_EQ(entries[1].origin, CONFIGURATIONENTRY_ORIGIN::APPLICATION);
  EXPECT_FALSE(entries[1].offered);
  EXPECT_EQ(scale, 0.5);

  // The listing shows the value in force and, for a refused text, the environment variable with
  // the reason. Bools are printed as true or false, so the "on" given for g_quiet appears as true.
  EXPECT_EQ(Host().Core().Configuration().Listing(),
            (std::vector<std::string>{
                "configuration g_depth = 7 (integer, development, default), MORVANE_HOST_CONFIG_g_depth "
                "ignored: \"500\" is outside [1, 64]",
                "configuration g_scale = 0.5 (float, development, default)",
                "configuration g_quiet = true (bool, development, from the environment)"}));
}

TEST_F(CoreConfigurationTest, AnEntryTheHostCannotReadIsAFaultAndIgnored) {
  // This value would turn `variable` into 1 if one of the bad bool entries were applied after all,
  // so the 0 checked in the loop proves they were ignored.
  StartWith({{Key("g_value"), "1"}});
  uint8_t variable = 0;
  struct Bad {
    const char* what;
    void* record;
    const char* fault;
  };
  // The known type codes run from 0 to 4, so 5 and -1 lie just outside at either end.
  const Bad cases[] = {
      {"no entry", nullptr, "ConfigurationRegister called without an entry"},
      {"no name", Entry(nullptr, BOOL, &variable),
       "ConfigurationRegister called with an entry without a name"},
      {"empty name", Entry("", BOOL, &variable), "ConfigurationRegister called with an entry without a name"},
      {"type 5", Entry("g_value", 5, &variable),
       "ConfigurationRegister: entry g_value has the unknown type 5"},
      {"type -1", Entry("g_value", -1, &variable),
       "ConfigurationRegister: entry g_value has the unknown type -1"},
      {"no variable", Entry("g_value", BOOL, nullptr),
       "ConfigurationRegister: entry g_value has no variable"},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.what);
    mhost::ConfigurationRegister(bad.record);
    EXPECT_EQ(TakeFaults(), std::vector<std::string>{bad.fault});
    EXPECT_TRUE(Host().Core().Configuration().Entries().empty());
    EXPECT_EQ(variable, 0);
  }
}

TEST_F(CoreConfigurationTest, ASecondRegistrationOfAnEntryKeepsTheFirst) {
  StartWith({{Key("g_value"), "5"}});
  int64_t variable = 0;
  void* record = RangedEntry<int64_t>("g_value", INT, &variable, 0, 10);
  mhost::ConfigurationRegister(record);
  ASSERT_EQ(variable, 5);
  // 3 differs from both the starting 0 and the environment's 5, so applying the value again or
  // resetting the variable would show.
  variable = 3;  // the library's own write since
  mhost::ConfigurationRegister(record);
  EXPECT_EQ(variable, 3) << "the environment is applied once";
  EXPECT_EQ(Host().Core().Configuration().Entries().size(), 1u);
  EXPECT_TRUE(TakeFaults().empty());

  int64_t other = 0;
  // Same name but another variable: this is a fault, and `other` stays 0 instead of receiving the
  // environment's 5. Registering the same record again, as above, is silent.
  mhost::ConfigurationRegister(RangedEntry<int64_t>("g_value", INT, &other, 0, 10));
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{
                              "ConfigurationRegister: a second entry named g_value with another variable"});
  EXPECT_EQ(other, 0);
  EXPECT_EQ(Host().Core().Configuration().Entries().size(), 1u);
}

TEST_F(CoreConfigurationTest, TextValuesReplaceTheVariablesStringWithANewOne) {
  StartWith({{Key("g_title"), "Tarrow \xc3\xa9"}, {Key("g_other"), "second form"}, {Key("g_blank"), ""}});
  void* title = String("old title");
  void* other = nullptr;
  void* blank = nullptr;
  void* fallback = nullptr;
  void* kept = String("the library's own");
  void* none = nullptr;
  // Kept only to ask the allocator about this address later; it must not be read once the String
  // is released.
  const void* oldTitle = title;
  ASSERT_TRUE(Host().Memory().Owns(oldTitle));
  mhost::ConfigurationRegister(TextEntry("g_title", &title, "default title"));
  EXPECT_FALSE(Host().Memory().Owns(oldTitle)) << "the variable's old String is released";
  mhost::ConfigurationRegister(TextEntry("g_other", &other, nullptr, TEXT_OTHER));
  mhost::ConfigurationRegister(TextEntry("g_blank", &blank, "not blank"));
  // Without a value from the environment the host gives the default to a variable that holds none.
  mhost::ConfigurationRegister(TextEntry("g_fallback", &fallback, "fallback"));
  // The variable already holds a text, so the default is not applied.
  mhost::ConfigurationRegister(TextEntry("g_kept", &kept, "default"));
  // With neither an environment value nor a default there is nothing to store, and the variable
  // stays null.
  mhost::ConfigurationRegister(TextEntry("g_none", &none, nullptr));

  EXPECT_EQ(StringText(title), "Tarrow \xc3\xa9");
  EXPECT_EQ(mhost::CountWord(title), 16u) << "the variable holds the one reference";
  EXPECT_EQ(StringText(other), "second form");
  ASSERT_NE(blank, nullptr) << "an empty value is a value";
  EXPECT_EQ(StringText(blank), "");
  EXPECT_EQ(StringText(fallback), "fallback");
  EXPECT_EQ(StringText(kept), "the library's own");
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Value("g_title").state, USED);
  EXPECT_EQ(Value("g_title").origin, CONFIGURATIONENTRY_ORIGIN::ENVIRONMENT);
  EXPECT_EQ(Value("g_title").defaultText, "default title");
  EXPECT_EQ(Value("g_fallback").state, CONFIGURATIONENTRY_STATE::UNUSED);
  EXPECT_EQ(Value("g_fallback").origin, CONFIGURATIONENTRY_ORIGIN::APPLICATION);
  EXPECT_EQ(Host().Core().Configuration().ValueText(Value("g_title")), "\"Tarrow \xc3\xa9\"");
  // The variables hold the references, including those to Strings the host made, so the test has
  // to release all five. `none` is left out because it is still null.
  for (void** word : {&title, &other, &blank, &fallback, &kept}) Release(*word);
}

TEST_F(CoreConfigurationTest, RestorePutsBackWhatTheHostWroteIntoNumbersAndBools) {
  StartWith(
      {{Key("g_flag"), "false"}, {Key("g_count"), "9"}, {Key("g_ratio"), "0.75"}, {Key("g_name"), "x"}});
  uint8_t flag = 1;
  int64_t count = 2;
  double ratio = 0.5;
  void* name = nullptr;
  mhost::ConfigurationRegister(Entry("g_flag", BOOL, &flag));
  mhost::ConfigurationRegister(RangedEntry<int64_t>("g_count", INT, &count, 0, 10));
  mhost::ConfigurationRegister(RangedEntry("g_ratio", FLOAT, &ratio, 0.0, 1.0));
  mhost::ConfigurationRegister(TextEntry("g_name", &name, nullptr));
  // These checks make sure the environment's values arrived; otherwise the comparisons after
  // Restore would pass without anything having been put back.
  ASSERT_EQ(flag, 0);
  ASSERT_EQ(count, 9);
  ASSERT_EQ(ratio, 0.75);
  // Puts back the values found at registration: 0 becomes 1, 9 becomes 2 and 0.75 becomes 0.5.
  // Texts keep what the host wrote.
  Host().Core().Configuration().Restore();
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ratio, 0.5);
  EXPECT_EQ(StringText(name), "x") << "the library releases its texts itself";
  EXPECT_EQ(Host().Core().Configuration().ValueText(Value("g_flag")), "") << "no longer read once unbound";
  Release(name);
}

}  // namespace

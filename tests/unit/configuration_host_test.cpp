// Configuration values of the library as the stand-in host sets them from its environment.
#include <cstring>
#include <map>
#include <string>

#include "attached_session.h"
#include "mhost/core/configuration.h"
#include "mhost/core/objects.h"
#include "zarnu/configurationvalues.h"

namespace {

using mhost::CONFIGURATIONENTRY_ORIGIN;
using mhost::CONFIGURATIONENTRY_STATE;

// Runs the library inside a host session whose environment lookups are answered from a map, and
// checks what the configuration variables hold, what state and origin the host records for them,
// and what remains once the session is over. A test builds a map, hands it through WithEnvironment
// to Attach, inspects variables and host entries while attached, then calls Detach and may look
// again. The configuration table is global and outlives a session, so the fixture copies it before
// a test and puts it back afterwards.
mhost::HostOptions WithEnvironment(std::map<std::string, std::string> environment) {
  mhost::HostOptions options;
  // The closure owns the map, so a returned pointer stays good only while that closure lives. Null
  // means the name is absent, which differs from a name set to an empty text.
  options.environment = [environment = std::move(environment)](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  return options;
}

class HostConfigurationTest : public testsupport::AttachedTest {
 protected:
  void SetUp() override {
    // Tests may declare entries that point at fixture members such as title_. Without this copy
    // such an entry would stay in the global table after its variable is destroyed.
    std::memcpy(savedEntries_, zarnu::g_configurationEntries, sizeof(savedEntries_));
    savedCount_ = zarnu::g_configurationCount;
  }
  // The session ends (and the text variables are released) before the table is put back.
  void TearDown() override {
    // After a test that called Detach this is the second call, so the base TearDown must tolerate
    // being repeated.
    AttachedTest::TearDown();
    std::memcpy(zarnu::g_configurationEntries, savedEntries_, sizeof(savedEntries_));
    zarnu::g_configurationCount = savedCount_;
  }
  // Unloads, failing the test on any fault or leak of the session.
  void Detach() { AttachedTest::TearDown(); }

  mhost::ConfigurationValue Value(const std::string& name) {
    mhost::ConfigurationValue value;
    // An unknown name records a failure but does not stop the test; the caller then compares a
    // default-constructed value.
    EXPECT_TRUE(session_->Core().Configuration().Find(name, &value)) << name;
    return value;
  }

  zarnu::String title_;
  zarnu::ConfigurationEntry savedEntries_[zarnu::CONFIGURATION_CAPACITY];
  int64_t savedCount_ = 0;
};

TEST_F(HostConfigurationTest, TheEnvironmentSetsTheLibrarysValuesUntilTheSessionEnds) {
  struct Case {
    const char* text;  // null: not in the environment
    bool value;
    CONFIGURATIONENTRY_STATE state;
  };
  const Case cases[] = {
      {nullptr, true, CONFIGURATIONENTRY_STATE::UNUSED},
      {"false", false, CONFIGURATIONENTRY_STATE::USED},
      {"Off", false, CONFIGURATIONENTRY_STATE::USED},
      {"maybe", true, CONFIGURATIONENTRY_STATE::INVALIDARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "unset");
    // The second variable is set to "0" in each pass, which shows that a missing or rejected text
    // for g_enableDebugBreak does not keep other values from being read.
    std::map<std::string, std::string> environment{{"MORVANE_HOST_CONFIG_g_enableParallelFor", "0"}};
    if (c.text != nullptr) environment["MORVANE_HOST_CONFIG_g_enableDebugBreak"] = c.text;
    Attach(WithEnvironment(environment));
    EXPECT_EQ(zarnu::g_enableDebugBreak, c.value);
    EXPECT_FALSE(zarnu::g_enableParallelFor);
    const auto debugBreak = Value("g_enableDebugBreak");
    EXPECT_EQ(debugBreak.variable, &zarnu::g_enableDebugBreak);
    EXPECT_EQ(debugBreak.help, "enable debug breaks (when debugger is attached)");
    EXPECT_EQ(debugBreak.state, c.state);
    // Only an accepted text counts as coming from the environment: "Off" gives USED and
    // ENVIRONMENT, while "maybe" gives INVALIDARGUMENT, keeps the default true and stays
    // APPLICATION.
    EXPECT_EQ(debugBreak.origin, c.state == CONFIGURATIONENTRY_STATE::USED
                                     ? CONFIGURATIONENTRY_ORIGIN::ENVIRONMENT
                                     : CONFIGURATIONENTRY_ORIGIN::APPLICATION);
    Detach();
    // The image outlives the session: it gets its defaults back.
    EXPECT_TRUE(zarnu::g_enableDebugBreak);
    EXPECT_TRUE(zarnu::g_enableParallelFor);
  }
}

TEST_F(HostConfigurationTest, ATextValueIsReleasedByTheLibraryAtItsExit) {
  // Declared once, ahead of the loop: the entry survives the first Detach, so the second Attach
  // handles it again. With no text given then, "untitled" shows that nothing of the first pass
  // lingers.
  EXPECT_TRUE(zarnu::DeclareConfigurationString("g_testTitle", &title_, "untitled",
                                                zarnu::CONFIGURATION_CATEGORY::REGULAR, "a title"));
  const std::pair<const char*, const char*> cases[] = {{"from the environment", "from the environment"},
                                                       {nullptr, "untitled"}};
  for (const auto& [given, expected] : cases) {
    SCOPED_TRACE(expected);
    std::map<std::string, std::string> environment;
    if (given != nullptr) environment["MORVANE_HOST_CONFIG_g_testTitle"] = given;
    Attach(WithEnvironment(environment));
    std::string text;
    EXPECT_TRUE(mhost::StringObjectText(title_.GetObject(), &text));
    EXPECT_EQ(text, expected);
    EXPECT_EQ(Value("g_testTitle").origin, given != nullptr ? CONFIGURATIONENTRY_ORIGIN::ENVIRONMENT
                                                            : CONFIGURATIONENTRY_ORIGIN::APPLICATION);
    Detach();  // a String the library did not release is a leak here
    EXPECT_TRUE(title_.IsNull());
  }
}

TEST_F(HostConfigurationTest, ALibraryCarryingTheCoreRegistersNothingSoTheEnvironmentHasNoEffect) {
  zarnu::ModuleRecord* module = g_zarnu.modules;
  ASSERT_NE(module, nullptr);
  const uint32_t flags = module->header.flags;
  module->header.flags |= zarnu::EntityBase::CORE;
  Attach(WithEnvironment({{"MORVANE_HOST_CONFIG_g_enableDebugBreak", "false"}}));
  // Read while attached, because after Detach the variable has its default true again and would
  // prove nothing.
  const bool debugBreak = zarnu::g_enableDebugBreak;
  const size_t registered = session_->Core().Configuration().Entries().size();
  Detach();
  // The module record outlives the session, so the flag has to be put back by hand, and only after
  // Detach so that the whole session runs with it set.
  module->header.flags = flags;
  EXPECT_TRUE(debugBreak);
  EXPECT_EQ(registered, 0u);
}

}  // namespace

// Configuration values, processor features and the String variants of the diagnostic output.
#include <cstring>
#include <string>
#include <vector>

#include "string_fixture.h"
#include "zarnu/baseref.h"
#include "zarnu/configurationvalues.h"
#include "zarnu/cpufeatures.h"
#include "zarnu/datatypebase.h"
#include "zarnu/diagnosticstring.h"

namespace {

using testsupport::StringTest;

// Checks the library's side of configuration values, processor feature flags and diagnostic
// output, largely by putting test functions into the method tables through which the library calls
// its core. ConfigurationTest collects registrations in g_registered and saves the global
// configuration table, so its tests may fill or empty it. The feature test answers lookups from a
// fake dictionary and counts references in g_dictionary. DiagnosticStringTest joins captured
// standard output with new console lines and compares the text as a whole.
std::vector<const zarnu::ConfigurationEntry*> g_registered;
// Installed through a cast to void*, so the signature has to match what the library calls through
// that slot. It keeps the pointer and not a copy, which lets a test compare addresses; the null it
// returns counts as no error.
void* RecordRegistration(const zarnu::ConfigurationEntry* entry) {
  g_registered.push_back(entry);
  return nullptr;
}

class ConfigurationTest : public StringTest {
 protected:
  void SetUp() override {
    StringTest::SetUp();
    // The list is a global and would otherwise still hold the pointers recorded by an earlier
    // test.
    g_registered.clear();
    Keep(&zarnu::SystemInterface::methods[static_cast<int>(
             zarnu::SystemInterface::SLOT::ConfigurationRegister)],
         reinterpret_cast<void*>(&RecordRegistration));
    std::memcpy(savedEntries_, zarnu::g_configurationEntries, sizeof(savedEntries_));
    savedCount_ = zarnu::g_configurationCount;
  }
  void TearDown() override {
    // Restored before the base TearDown, so that what runs there meets the library's own entries
    // and not ones whose variables were locals of a finished test body.
    std::memcpy(zarnu::g_configurationEntries, savedEntries_, sizeof(savedEntries_));
    zarnu::g_configurationCount = savedCount_;
    StringTest::TearDown();
  }

  zarnu::ConfigurationEntry savedEntries_[zarnu::CONFIGURATION_CAPACITY];
  int64_t savedCount_ = 0;
};

TEST_F(ConfigurationTest, TheLibrarysValuesAreDeclaredWithTheirTexts) {
  // Entries 0 and 1 are read by index below, so fewer than two must end the test here. More are
  // allowed.
  ASSERT_GE(zarnu::g_configurationCount, 2);
  const zarnu::ConfigurationEntry& debugBreak = zarnu::g_configurationEntries[0];
  EXPECT_STREQ(debugBreak.name, "g_enableDebugBreak");
  EXPECT_STREQ(debugBreak.help, "enable debug breaks (when debugger is attached)");
  EXPECT_EQ(debugBreak.variable, &zarnu::g_enableDebugBreak);
  EXPECT_EQ(debugBreak.category, zarnu::CONFIGURATION_CATEGORY::DEVELOPMENT);
  EXPECT_EQ(debugBreak.type, zarnu::CONFIGURATION_TYPE_BOOL);
  const zarnu::ConfigurationEntry& parallelFor = zarnu::g_configurationEntries[1];
  EXPECT_STREQ(parallelFor.name, "g_enableParallelFor");
  EXPECT_STREQ(parallelFor.help, "enable parallel execution of all ParallelFor loops");
  EXPECT_TRUE(zarnu::g_enableParallelFor);

  ASSERT_TRUE(zarnu::RegisterConfigurationEntries().Success());
  // One registration per table entry. The next check shows that the address of the table's own
  // entry is handed over, not that of a copy.
  ASSERT_EQ(static_cast<int64_t>(g_registered.size()), zarnu::g_configurationCount);
  EXPECT_EQ(g_registered[0], &zarnu::g_configurationEntries[0]);
}

TEST_F(ConfigurationTest, AModuleWithTheCoreFlagRegistersNothing) {
  zarnu::ModuleRecord* module = g_zarnu.modules;
  ASSERT_NE(module, nullptr);
  const uint32_t flags = module->header.flags;
  module->header.flags |= zarnu::EntityBase::CORE;
  // A non-fatal check, so the flag is put back on the next line even when it fails. Registering
  // nothing still counts as success.
  EXPECT_TRUE(zarnu::RegisterConfigurationEntries().Success());
  module->header.flags = flags;
  EXPECT_TRUE(g_registered.empty());
}

TEST_F(ConfigurationTest, TheTableHoldsAtMost256Entries) {
  // More declarations than the table has room for. If it starts with 2 entries, 254 fillers fit
  // and the remaining 46 find it full.
  bool values[300] = {};
  // The result is assigned to the very variable whose address is passed, so a declaration both
  // records the variable and supplies its initial value.
  for (bool& value : values)
    value = zarnu::DeclareConfigurationBool("g_filler", &value, true, zarnu::CONFIGURATION_CATEGORY::NONE,
                                            "filler");
  EXPECT_EQ(zarnu::g_configurationCount, zarnu::CONFIGURATION_CAPACITY);
  // A copy by value, taken while the table is full, to show later that one more declaration does
  // not overwrite the last slot.
  const zarnu::ConfigurationEntry last = zarnu::g_configurationEntries[zarnu::CONFIGURATION_CAPACITY - 1];
  // Starts as true with a default of false, so the false seen below can only come from the return
  // value of the declaration that found no room.
  bool late = true;
  late = zarnu::DeclareConfigurationBool("g_late", &late, false, zarnu::CONFIGURATION_CATEGORY::NONE, "late");
  EXPECT_FALSE(late);
  EXPECT_EQ(zarnu::g_configurationCount, zarnu::CONFIGURATION_CAPACITY);
  EXPECT_EQ(
      std::memcmp(&last, &zarnu::g_configurationEntries[zarnu::CONFIGURATION_CAPACITY - 1], sizeof(last)), 0);
  // The last filler came after the table was full and still received its default.
  EXPECT_TRUE(values[299]);
}

TEST_F(ConfigurationTest, TextValuesAreReleasedAtTheEnd) {
  zarnu::String text;
  // Emptying the table puts the new entry at index 0 and leaves it as the only one that
  // FreeConfigurationEntries has to deal with.
  zarnu::g_configurationCount = 0;
  EXPECT_TRUE(zarnu::DeclareConfigurationString("g_text", &text, "default",
                                                zarnu::CONFIGURATION_CATEGORY::REGULAR, "a text"));
  EXPECT_STREQ(zarnu::g_configurationEntries[0].defaultText, "default");
  EXPECT_EQ(zarnu::g_configurationEntries[0].type, zarnu::CONFIGURATION_TYPE_STRING);
  // Replaces the text after the declaration, so the release has to act on what the variable holds
  // at the end and not on its default.
  text = zarnu::StringFromCText("set by the host", -1);
  zarnu::FreeConfigurationEntries();
  EXPECT_TRUE(text.IsNull());
}

// A machine-information dictionary of the test's own: keys by text, each answered with a value of one of
// the stand-in core's types.
uint64_t g_dictionary[2] = {32, 0};

zarnu::Result<void*>* FakeMachineInfo(zarnu::Result<void*>* slot) {
  // The object handed out is the second word; the word in front of it is its reference count,
  // which moves in steps of 16. One call raises it from 32 to 48, and the test expects 32 again
  // once the library is done.
  g_dictionary[0] += 16;
  *slot = zarnu::ResultValue<void*>(&g_dictionary[1]);
  return slot;
}

// Answers a known key with a value of a chosen type, and an unknown or null key with neither error
// nor value. A missing key is therefore a success without a value, and the slot's value stays as
// the caller prepared it.
zarnu::Result<zarnu::Data>* FakeGetData(zarnu::Result<zarnu::Data>* slot, const void*, const zarnu::Id* key) {
  const std::string text = key->text != nullptr ? key->text : "";
  const char* type = text == "net.zarnu.machineinfo.supportsse2"  ? "net.zarnu.datatype.bool"
                     : text == "net.zarnu.machineinfo.supportavx" ? "net.zarnu.datatype.int32"
                     : text == "net.zarnu.machineinfo.supportaes" ? "net.zarnu.datatype.char"
                                                                  : nullptr;
  slot->error = nullptr;
  if (type != nullptr) {
    EXPECT_TRUE(slot->value
                    .Init(static_cast<const zarnu::DataTypeObject*>(
                        mhost::Session::Current()->Core().DataTypes().Find(type)))
                    .Success());
    // The same 1 is stored for bool, int32 and char, so a reader that ignored the type would
    // report all three features as present.
    slot->value.storage = 1;
  }
  return slot;
}

// The fake dictionary is a static array, so there is nothing to free when its last user lets go.
void NoRelease(void*) {}

TEST_F(ConfigurationTest, FeatureFlagsAreTrueOnlyForBoolValues) {
  Keep(&zarnu::ApplicationInterface::methods[static_cast<int>(
           zarnu::ApplicationInterface::SLOT::GetMachineInfo)],
       reinterpret_cast<void*>(&FakeMachineInfo));
  Keep(&zarnu::DataDictionaryInterface::methods[static_cast<int>(
           zarnu::DataDictionaryInterface::SLOT::GetData)],
       reinterpret_cast<void*>(&FakeGetData));
  Keep(&zarnu::DataDictionaryInterface::methods[0], reinterpret_cast<void*>(&NoRelease));
  // The application interface resolves through its fallback, as a core without a handle for it would.
  auto& record = zarnu::ApplicationInterface::record;
  const auto handle = record.handle;
  const auto fallback = record.fallback;
  record.handle = nullptr;
  // The fallback does nothing, which leaves the methods installed above in place while the
  // interface resolves.
  record.fallback = [](void**) {};
  const zarnu::CpuFeatureFlags before = zarnu::g_cpuFeatures;
  // Kept in a variable and asserted only after the record is restored: a failing ASSERT returns
  // from the test at once and would leave the altered record behind.
  const bool initialised = zarnu::InitCpuFeatures().Success();
  record.handle = handle;
  record.fallback = fallback;
  ASSERT_TRUE(initialised);
  const zarnu::CpuFeatureFlags read = zarnu::g_cpuFeatures;
  // The real flags go back before the checks, which work on the copy.
  zarnu::g_cpuFeatures = before;
  EXPECT_TRUE(read.sse2);
  EXPECT_FALSE(read.avx) << "a 32-bit integer is no bool";
  EXPECT_FALSE(read.aes) << "a one-byte integer is no bool either";
  EXPECT_FALSE(read.avx2) << "a missing key is false";
  // Every reference and value the library received is given back.
  EXPECT_EQ(g_dictionary[0], 32u);
  auto& types = session_->Core().DataTypes();
  for (const char* type : {"net.zarnu.datatype.bool", "net.zarnu.datatype.int32", "net.zarnu.datatype.char"})
    EXPECT_EQ(types.LiveValues(type), 0) << type;
}

class DiagnosticStringTest : public StringTest {
 protected:
  // Lines reach the core's console once it is up, standard output before.
  std::string Printed(void (*report)()) {
    // Only lines added after this count belong to the report; the console may already hold earlier
    // ones.
    const size_t before = session_->Core().Binding().ConsoleOutput().size();
    testing::internal::CaptureStdout();
    report();
    std::string printed = testing::internal::GetCapturedStdout();
    const auto& console = session_->Core().Binding().ConsoleOutput();
    for (size_t i = before; i < console.size(); ++i) printed += console[i];
    return printed;
  }
};

TEST_F(DiagnosticStringTest, StringsAndHoldersPrintAsOneLine) {
  // Plain diagnostic output has neither a prefix nor a position, even though file and line are
  // passed.
  EXPECT_EQ(Printed([] {
              zarnu::DiagnosticOutputString(zarnu::OUTPUT::DIAGNOSTIC,
                                            zarnu::StringFromCText("plain line", -1), 7, "dir/file.cpp");
            }),
            "plain line\n");
  // A null String prints as empty text, hence the two spaces after the colon. The position keeps
  // only the file name: "a/b.cpp" with 9 becomes [b.cpp(9)].
  EXPECT_EQ(Printed([] {
              zarnu::DiagnosticOutputString(zarnu::OUTPUT_CRITICAL_REPORT, zarnu::String(), 9, "a/b.cpp");
            }),
            "CRITICAL:  [b.cpp(9)]\n");
  // A null holder is replaced by a message of its own, printed as critical with the caller's
  // position although plain diagnostic output was asked for.
  EXPECT_EQ(Printed([] {
              zarnu::DiagnosticOutputFormatted(zarnu::OUTPUT::DIAGNOSTIC, nullptr, 12, "x/holder.cpp");
            }),
            "CRITICAL: Console output failed [holder.cpp(12)]\n");
  EXPECT_EQ(Printed([] {
              const int64_t value = 3;
              // Arguments travel as two parallel arrays: the address in values[0] is formatted by
              // functions[0]. Here "@" becomes 3.
              const void* values[] = {&value};
              const zarnu::FormatArgFunction functions[] = {&zarnu::FormatInt64};
              zarnu::DiagnosticOutputFormatted(zarnu::OUTPUT::WARNING,
                                               zarnu::FormatString("@ left", 1, values, functions), 1, "f");
            }),
            "WARNING: 3 left\n");
}

TEST_F(DiagnosticStringTest, LongStringsLeaveTheInlineBuffer) {
  EXPECT_EQ(Printed([] {
              // The whole output is compared, so a cut at a buffer's end or a lost line break
              // would show.
              std::string text(5000, 'x');
              zarnu::DiagnosticOutputString(zarnu::OUTPUT::DIAGNOSTIC,
                                            zarnu::StringFromCText(text.c_str(), -1), 1, "f");
            }),
            std::string(5000, 'x') + "\n");
}

TEST_F(DiagnosticStringTest, ANullHolderForTheLoggerGoesToTheConsole) {
  // Unlike the diagnostic call with a null holder, the logger's text has no prefix, no position
  // and no line break.
  EXPECT_EQ(Printed([] {
              EXPECT_TRUE(zarnu::LoggerWriteFormatted(zarnu::TARGETAUDIENCE::ALL, zarnu::WRITEMETA::DEFAULT,
                                                      nullptr, 3, "log.cpp")
                              .Success());
            }),
            "Console output failed");
}

TEST_F(DiagnosticStringTest, AMissingErrorPrintsAnEmptyCriticalLine) {
  // The caller passes no position here, so the one in the expected line is supplied by the library
  // itself.
  EXPECT_EQ(Printed([] { zarnu::ReportUnhandledError(nullptr); }), "CRITICAL:  [objectbase1(427)]\n");
}

}  // namespace

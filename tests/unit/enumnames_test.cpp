// Enumeration values printed by their members' names: what ToString hands the core, and the texts the
// stand-in core composes from it.
#include <climits>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "mrv_hostenums.h"
#include "string_fixture.h"
#include "zarnu/basearray.h"
#include "zarnu/coreenums.h"
#include "zarnu/datatype.h"
#include "zarnu/diagnostics.h"
#include "zarnu/diagnosticstring.h"
#include "zarnu/object.h"
#include "zarnu/objectbinding.h"

// A plug-in's own enumeration, declared outside the frameworks' namespaces as the README shows it.
#define MY_REPORTMODE_MEMBERS(X) X(NONE, 0) X(COUNT, 1) X(CENTRE, 2)
ZARNU_ENUM(REPORTMODE, int32_t, FLAG_SET, MY_REPORTMODE_MEMBERS)

namespace {

using testsupport::StringTest;

// What one PrivateEnumToString call was given; the name block is copied up to its closing empty name.
struct EnumCall {
  int64_t value = 0;
  std::string typeName;
  int64_t size = 0;
  bool flagSet = false;
  const int64_t* values = nullptr;
  std::vector<std::string> names;
  bool namesPointerSet = false;
};
EnumCall g_call;

zarnu::String* RecordEnumCall(zarnu::String* slot, int64_t value, const char* typeName, int64_t size,
                              bool flagSet, const int64_t* values, const char* names, const void*) {
  g_call = {value, typeName, size, flagSet, values, {}, names != nullptr};
  for (const char* name = names; name != nullptr && *name != 0; name += std::strlen(name) + 1)
    g_call.names.emplace_back(name);
  return slot;
}

// A 4-byte value of the enumeration with these bits, whatever the signedness of its underlying type.
template <typename E>
E Bits(uint32_t bits) {
  return static_cast<E>(static_cast<std::underlying_type_t<E>>(bits));
}

class EnumNamesTest : public StringTest {
 protected:
  void Record() {
    Keep(
        &zarnu::StringInterface::methods[static_cast<int>(zarnu::StringInterface::SLOT::PrivateEnumToString)],
        reinterpret_cast<void*>(&RecordEnumCall));
  }
};

TEST_F(EnumNamesTest, ToStringHandsTheCoreTheWidenedValueAndTheTable) {
  Record();
  struct Case {
    const char* what;
    void (*print)();
    int64_t value;
    const char* typeName;
    int64_t size;
    bool flagSet;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"a signed 2-byte value is sign-extended",
       [] { zarnu::ToString(zarnu::THREADPRIORITY::LOW, nullptr); },
       -63,
       "THREADPRIORITY",
       2,
       false,
       {"LOW", "LOWEST"}},
      {"an unsigned byte is zero-extended",
       [] { zarnu::ToString(static_cast<zarnu::NULL_RETURN_TYPE>(255), nullptr); },
       255,
       "NULL_RETURN_TYPE",
       1,
       false,
       {"VOID_ZERO", "VOID_ZERO_FREE_FUNCTION", "INTEGRAL_ZERO", "FLOAT_ZERO", "DOUBLE_ZERO",
        "POINTER_TO_ZERO", "OTHER"}},
      {"an unsigned 4-byte flag set is zero-extended",
       [] { zarnu::ToString(zarnu::EntityBase::REFERENCE_MASK, nullptr); },
       0xF0000000,
       "EntityBase::FLAGS",
       4,
       true,
       {}},
      {"a signed 4-byte flag set is sign-extended",
       [] { zarnu::ToString(Bits<zarnu::OUTPUT>(0x80000000u), nullptr); },
       INT32_MIN,
       "OUTPUT",
       4,
       true,
       {"DIAGNOSTIC", "WARNING", "CRITICAL", "NOLINEBREAK", "HEADER"}},
      {"the resize flags are signed",
       [] { zarnu::ToString(Bits<zarnu::COLLECTION_RESIZE_FLAGS>(0x80000000u), nullptr); },
       INT32_MIN,
       "COLLECTION_RESIZE_FLAGS",
       4,
       true,
       {}},
      {"the conversion flags are signed",
       [] { zarnu::ToString(Bits<zarnu::CONVERSION_FLAGS>(0xFFFFFFFFu), nullptr); },
       -1,
       "CONVERSION_FLAGS",
       4,
       true,
       {}},
      {"a flag set with a member that lists last",
       [] { zarnu::ToString(mrv::CAMORPH_DATA_FLAGS::NONE, nullptr); },
       0,
       "CAMORPH_DATA_FLAGS",
       4,
       true,
       {"ALL", "NONE"}},
      {"a 64-bit flag set is passed unchanged",
       [] { zarnu::ToString(zarnu::VALUEKIND::CONTAINER_OR_REF, nullptr); },
       0x3c0000000000000,
       "VALUEKIND",
       8,
       true,
       {}},
      {"a member of a single-member tag",
       [] { zarnu::ToString(zarnu::ERROR_FAILED::VALUE, nullptr); },
       1,
       "ERROR_FAILED",
       4,
       false,
       {"VALUE"}},
  };
  for (const Case& c : cases) {
    g_call = {};
    c.print();
    EXPECT_EQ(g_call.value, c.value) << c.what;
    EXPECT_EQ(g_call.typeName, c.typeName) << c.what;
    EXPECT_EQ(g_call.size, c.size) << c.what;
    EXPECT_EQ(g_call.flagSet, c.flagSet) << c.what;
    if (!c.names.empty()) {
      EXPECT_EQ(g_call.names, c.names) << c.what;
    }
    EXPECT_NE(g_call.values, nullptr) << c.what;
  }
  // CAMORPH_DATA_FLAGS keeps the host's order: NONE = 0 after ALL = 1023.
  zarnu::ToString(mrv::CAMORPH_DATA_FLAGS::ALL, nullptr);
  EXPECT_EQ(g_call.values[0], 1023);
  EXPECT_EQ(g_call.values[1], 0);
}

TEST_F(EnumNamesTest, AnEnumerationWithoutMembersPassesAnEmptyBlockAndNoValues) {
  Record();
  zarnu::ToString(zarnu::INNERMOST_MEMBER{}, nullptr);
  EXPECT_EQ(g_call.typeName, "INNERMOST_MEMBER");
  EXPECT_TRUE(g_call.namesPointerSet);
  EXPECT_TRUE(g_call.names.empty());
  EXPECT_EQ(g_call.values, nullptr);
  const zarnu::EnumNameTable& table = EnumNames(zarnu::INNERMOST_MEMBER{});
  EXPECT_EQ(table.names[0], '\0');
}

TEST_F(EnumNamesTest, TheTablesKeepDeclarationOrderNotValueOrder) {
  const zarnu::EnumNameTable& table = EnumNames(mrv::DRAWFLAGS{});
  std::vector<std::string> names;
  for (const char* name = table.names; *name != 0; name += std::strlen(name) + 1) names.emplace_back(name);
  ASSERT_EQ(names.size(), 21u);
  EXPECT_EQ(names[11], "ONLY_BASEDRAW");
  EXPECT_EQ(table.values[11], 4194304);
  EXPECT_EQ(names[12], "ONLY_HIGHLIGHT");
  EXPECT_EQ(table.values[12], 262144);
  EXPECT_EQ(names[14], "PRIVATE_NO_WAIT_GL_FINISHED");
  EXPECT_EQ(table.values[14], 8);
  // SNAPFLAGS and SNAPPRIORITY share the format and differ in the flag-set marker.
  EXPECT_TRUE(EnumNames(mrv::SNAPFLAGS{}).flagSet);
  EXPECT_FALSE(EnumNames(mrv::SNAPPRIORITY{}).flagSet);
}

TEST_F(EnumNamesTest, TheStandInCorePrintsValuesByTheirMembers) {
  struct Case {
    zarnu::String text;
    const char* expected;
  };
  const Case cases[] = {
      {zarnu::ToString(mrv::UNDOTYPE::CHANGE, nullptr), "CHANGE"},
      {zarnu::ToString(mrv::MOUSEDRAGFLAGS::DONTHIDEMOUSE | mrv::MOUSEDRAGFLAGS::NOMOVE, nullptr),
       "DONTHIDEMOUSE|NOMOVE"},
      {zarnu::ToString(
           mrv::DRAWFLAGS::ONLY_ACTIVE_VIEW | mrv::DRAWFLAGS::NO_ANIMATION | mrv::DRAWFLAGS::NO_THREAD,
           nullptr),
       "NO_THREAD|NO_ANIMATION|ONLY_ACTIVE_VIEW"},
      {zarnu::ToString(static_cast<mrv::UNDOTYPE>(7), nullptr), "UNDOTYPE(7)"},
      {zarnu::ToString(mrv::IMAGERESULT::FILEERROR, nullptr), "FILEERROR"},
      {zarnu::ToString(zarnu::THREADPRIORITY::LOW, nullptr), "LOW"},
      {zarnu::ToString(static_cast<zarnu::THREADPRIORITY>(-5), nullptr), "THREADPRIORITY(-5)"},
      {zarnu::ToString(static_cast<zarnu::NULL_RETURN_TYPE>(255), nullptr), "NULL_RETURN_TYPE(255)"},
      {zarnu::ToString(mrv::CAMORPH_DATA_FLAGS::NONE, nullptr), "NONE"},
      {zarnu::ToString(mrv::CAMORPH_DATA_FLAGS::ALL, nullptr), "ALL"},
      {zarnu::ToString(zarnu::TARGETAUDIENCE::ALL, nullptr), "ALL"},
      {zarnu::ToString(zarnu::OUTPUT_CRITICAL_REPORT, nullptr), "CRITICAL|HEADER"},
      {zarnu::ToString(zarnu::EntityBase::INTERFACE_NVMTABLE, nullptr), "INTERFACE_NVMTABLE"},
      {zarnu::ToString(zarnu::INNERMOST_MEMBER{}, nullptr), "INNERMOST_MEMBER(0)"},
      {zarnu::ToString(zarnu::COMPARERESULT::INCOMPARABLE, nullptr), "INCOMPARABLE"},
      {zarnu::ToString(REPORTMODE::COUNT | REPORTMODE::CENTRE, nullptr), "COUNT|CENTRE"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.text), c.expected);
}

}  // namespace

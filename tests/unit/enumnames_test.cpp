// Enumeration values printed by their members' names: what ToString hands the core, and the texts the
// stand-in core composes from it.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "mrv_hostenums.h"
#include "string_fixture.h"
#include "zarnu/basearray.h"
#include "zarnu/configurationvalues.h"
#include "zarnu/coreenums.h"
#include "zarnu/datatype.h"
#include "zarnu/diagnostics.h"
#include "zarnu/diagnosticstring.h"
#include "zarnu/object.h"
#include "zarnu/objectbinding.h"

// A plug-in's own enumeration, declared outside the frameworks' namespaces as the README shows it.
#define MY_REPORTMODE_MEMBERS(X) X(NONE, 0) X(COUNT, 1) X(CENTRE, 2)
// The arguments are the type's name, its underlying type, its kind and the macro listing the
// members. Declared at global scope, it shows that neither the operators nor ToString need the
// type to live in a framework namespace: COUNT | CENTRE prints as "COUNT|CENTRE" further down.
ZARNU_ENUM(REPORTMODE, int32_t, FLAG_SET, MY_REPORTMODE_MEMBERS)

namespace {

using testsupport::StringTest;

// What one PrivateEnumToString call was given; the name block is copied up to its closing empty name.
struct EnumCall {
  // The value after widening to 64 bits, whatever the size of the enumeration. The size member
  // holds the original width in bytes.
  int64_t value = 0;
  std::string typeName;
  int64_t size = 0;
  bool flagSet = false;
  // Kept as a pointer, not copied. The tests read through it after the call has returned, which
  // works as long as the enumeration's value table outlives the call.
  const int64_t* values = nullptr;
  std::vector<std::string> names;
  // Tells a null name pointer from an empty name block, since both leave names empty.
  bool namesPointerSet = false;
};
// Global because the recorder is installed as a plain function pointer and has no other place to
// leave its result.
EnumCall g_call;

zarnu::String* RecordEnumCall(zarnu::String* slot, int64_t value, const char* typeName, int64_t size,
                              bool flagSet, const int64_t* values, const char* names, const void*) {
  // Replaces the whole record, so names left from an earlier call do not mix with those the loop
  // appends.
  g_call = {value, typeName, size, flagSet, values, {}, names != nullptr};
  // The names lie one behind the other, each ended by a NUL, and an empty name closes the block.
  // In "LOW\0LOWEST\0\0" the first step is 3 + 1 characters and leads to LOWEST, the next is 6 + 1
  // and leads to the empty name, which ends the loop. A null block is not entered at all.
  for (const char* name = names; name != nullptr && *name != 0; name += std::strlen(name) + 1)
    g_call.names.emplace_back(name);
  return slot;
}

// A 4-byte value of the enumeration with these bits, whatever the signedness of its underlying type.
template <typename E>
E Bits(uint32_t bits) {
  // The inner cast fixes the signedness before the enumeration is formed. The bits 0x80000000
  // become -2147483648 with a signed underlying type and 2147483648 with an unsigned one, and that
  // is the difference the widening cases look for.
  return static_cast<E>(static_cast<std::underlying_type_t<E>>(bits));
}

class EnumNamesTest : public StringTest {
 protected:
  // Puts the recorder in the slot that ToString calls through. It has to run before the first
  // ToString of a test; from then on the core's own function composes no text, so a test that
  // checks printed texts must not call it.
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
    // A plain function pointer, so the lambdas in the table cannot capture. Each one names its
    // enumeration itself, which lets values of different types share one table.
    void (*print)();
    int64_t value;
    const char* typeName;
    int64_t size;
    bool flagSet;
    // Left empty where the member list is not checked; the loop below then skips the comparison.
    // It does not mean that the enumeration has no members.
    std::vector<std::string> names;
  };
  // The cases pair both signs with different widths. The 2-byte LOW is 0xFFC1 and must arrive as
  // -63, not 65473, while the unsigned 4-byte 0xF0000000 must stay 4026531840 and not turn
  // negative. The value 255 belongs to no member, which shows that the value is passed on without
  // being looked up first.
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
    // Clears the previous record, so a case whose call never reached the recorder fails instead of
    // passing on old data.
    g_call = {};
    c.print();
    EXPECT_EQ(g_call.value, c.value) << c.what;
    EXPECT_EQ(g_call.typeName, c.typeName) << c.what;
    EXPECT_EQ(g_call.size, c.size) << c.what;
    EXPECT_EQ(g_call.flagSet, c.flagSet) << c.what;
    // An empty list in the case means that the names are not compared, not that none are expected.
    if (!c.names.empty()) {
      EXPECT_EQ(g_call.names, c.names) << c.what;
    }
    EXPECT_NE(g_call.values, nullptr) << c.what;
  }
  // CAMORPH_DATA_FLAGS keeps the host's order: NONE = 0 after ALL = 1023.
  zarnu::ToString(mrv::CAMORPH_DATA_FLAGS::ALL, nullptr);
  // The pointer comes from the ToString call just above. ALL stands at index 0 and NONE at index
  // 1, matching the order of the recorded names, so a name and its value share one index.
  EXPECT_EQ(g_call.values[0], 1023);
  EXPECT_EQ(g_call.values[1], 0);
}

TEST_F(EnumNamesTest, AnEnumerationWithoutMembersPassesAnEmptyBlockAndNoValues) {
  Record();
  zarnu::ToString(zarnu::INNERMOST_MEMBER{}, nullptr);
  EXPECT_EQ(g_call.typeName, "INNERMOST_MEMBER");
  // The name block is present but holds only its closing empty name, whereas the value pointer is
  // null. Code that walks a table must therefore use the names to find the end and not read a
  // value before it has found a name.
  EXPECT_TRUE(g_call.namesPointerSet);
  EXPECT_TRUE(g_call.names.empty());
  EXPECT_EQ(g_call.values, nullptr);
  // EnumNames is found through the namespace of its argument, so no qualifier is needed. The value
  // passed only selects the enumeration, which is why an empty-braced one will do.
  const zarnu::EnumNameTable& table = EnumNames(zarnu::INNERMOST_MEMBER{});
  // The walking loops read this character first, so it must exist even when there is no member.
  EXPECT_EQ(table.names[0], '\0');
}

TEST_F(EnumNamesTest, TheTablesKeepDeclarationOrderNotValueOrder) {
  const zarnu::EnumNameTable& table = EnumNames(mrv::DRAWFLAGS{});
  std::vector<std::string> names;
  // The same walk as in RecordEnumCall, without the null check, since the table supplies a block
  // even for an enumeration without members.
  for (const char* name = table.names; *name != 0; name += std::strlen(name) + 1) names.emplace_back(name);
  // Asserted because the lines below index up to 14, and a shorter table would be read past its
  // end.
  ASSERT_EQ(names.size(), 21u);
  // Sorting by value would put ONLY_HIGHLIGHT, 262144, before ONLY_BASEDRAW, 4194304, and would
  // move the value 8 at index 14 near the front. Order matters because the texts of flag sets list
  // their names in table order.
  EXPECT_EQ(names[11], "ONLY_BASEDRAW");
  EXPECT_EQ(table.values[11], 4194304);
  EXPECT_EQ(names[12], "ONLY_HIGHLIGHT");
  EXPECT_EQ(table.values[12], 262144);
  EXPECT_EQ(names[14], "PRIVATE_NO_WAIT_GL_FINISHED");
  EXPECT_EQ(table.values[14], 8);
  // SNAPFLAGS and SNAPPRIORITY share the format and differ in the flag-set marker.
  EXPECT_TRUE(EnumNames(mrv::SNAPFLAGS{}).flagSet);
  // The marker decides how a value is composed: a flag set may be split into several names, while
  // any other enumeration is matched as one value.
  EXPECT_FALSE(EnumNames(mrv::SNAPPRIORITY{}).flagSet);
}

// Record is not called here, so the host composes the texts. A value equal to a member prints that
// member's name, a combination of flags prints the names joined by a bar, and a value that fits no
// member prints as the type name with the number in parentheses.
TEST_F(EnumNamesTest, TheStandInCorePrintsValuesByTheirMembers) {
  struct Case {
    zarnu::String text;
    const char* expected;
  };
  // The DRAWFLAGS case joins 1024, 256 and 2 in falling order but prints NO_THREAD first, because
  // the table's order decides and not the order in the expression. CAMORPH_DATA_FLAGS::ALL, 1023,
  // prints as one name since the whole value is a member. The number in parentheses keeps its
  // sign, as in THREADPRIORITY(-5), and an enumeration without members prints even 0 in this form.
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
  // The texts were composed while the table was being built, so a failure here concerns their
  // content and not the moment of the call.
  for (const Case& c : cases) EXPECT_EQ(Text(c.text), c.expected);
}

// Each declared enumeration against the host's tables: type name, size, kind and members with their
// values, in order where the table lists every member; every member whose value no other member shares
// prints as its own name.
TEST_F(EnumNamesTest, EveryMemberHasTheHostsValueAndPrintsItsName) {
  using Members = std::vector<std::pair<std::string, int64_t>>;
  // What the host is expected to know about one enumeration, next to the table the headers declare
  // for it. The expected numbers are written out instead of taken from the enumerators, so a
  // changed declaration cannot change the expectation with it.
  struct Case {
    // A reference, so the checks read the declared table itself and not a copy.
    const zarnu::EnumNameTable& table;
    const char* typeName;
    // The width in bytes of the underlying type. Most entries have 4; THREADPRIORITY has 2,
    // NULL_RETURN_TYPE 1 and VALUEKIND 8.
    int64_t size;
    bool flagSet;
    bool complete;  // false: the members listed are among others, in an order the table does not give
    // Name and value pairs. As a vector it compares in order, which is what the complete entries
    // rely on; the others use it only as a list to search for.
    Members members;
  };
  // To add an enumeration, give its members in declaration order and set complete only if none is
  // left out. Several names may share a value, as NONE, ON_SHRINK_KEEP_CAPACITY and
  // ON_GROW_RESERVE_CAPACITY share 0. The values are 64-bit: EntityBase::FLAGS is unsigned, so its
  // REFERENCE_MASK is expected as the positive number 0xF0000000.
  const Case cases[] = {
      {EnumNames(mrv::SNAPFLAGS{}),
       "SNAPFLAGS",
       4,
       true,
       true,
       {{"NONE", 0}, {"IGNORE_SELECTED", 1}, {"IGNORE_AXIS", 2}, {"POINTSONLY", 4}, {"SURFACEONLY", 8}}},
      {EnumNames(mrv::SNAPPRIORITY{}),
       "SNAPPRIORITY",
       4,
       false,
       true,
       {{"NONE", 0}, {"PLANE", 1000}, {"GUIDE", 2000}, {"EDGE", 3000}, {"POINT", 4000}}},
      {EnumNames(mrv::INFERREDGUIDETYPE{}),
       "INFERREDGUIDETYPE",
       4,
       false,
       true,
       {{"POINT", 0}, {"LINE", 1}, {"PLANE", 2}}},
      {EnumNames(mrv::MOUSEDRAGRESULT{}),
       "MOUSEDRAGRESULT",
       4,
       false,
       true,
       {{"ESCAPE", 1}, {"FINISHED", 2}, {"CONTINUE", 3}}},
      {EnumNames(mrv::MOUSEDRAGFLAGS{}),
       "MOUSEDRAGFLAGS",
       4,
       true,
       true,
       {{"NONE", 0},
        {"DONTHIDEMOUSE", 1},
        {"NOMOVE", 2},
        {"EVERYPACKET", 4},
        {"COMPENSATEVIEWPORTORG", 8},
        {"AIRBRUSH", 16}}},
      {EnumNames(mrv::UNDOTYPE{}),
       "UNDOTYPE",
       4,
       false,
       true,
       {{"NONE", 0},
        {"CHANGE", 40},
        {"CHANGE_NOCHILDREN", 41},
        {"CHANGE_SMALL", 42},
        {"CHANGE_SELECTION", 43},
        {"NEWOBJ", 44},
        {"DELETEOBJ", 45},
        {"ACTIVATE", 46},
        {"DEACTIVATE", 47},
        {"BITS", 48},
        {"HIERARCHY_PSR", 49},
        {"PRIVATE_STRING", 9996},
        {"PRIVATE_MULTISELECTIONAXIS", 9997},
        {"START", 9998},
        {"END", 9999}}},
      {EnumNames(mrv::DRAWFLAGS{}),
       "DRAWFLAGS",
       4,
       true,
       true,
       {{"NONE", 0},
        {"NO_THREAD", 2},
        {"NO_REDUCTION", 4},
        {"NO_ANIMATION", 256},
        {"ONLY_ACTIVE_VIEW", 1024},
        {"NO_EXPRESSIONS", 4096},
        {"INDRAG", 8192},
        {"NO_HIGHLIGHT_PLANE", 16384},
        {"FORCEFULLREDRAW", 32768},
        {"ONLY_CAMERAEXPRESSION", 65536},
        {"INMOVE", 131072},
        {"ONLY_BASEDRAW", 4194304},
        {"ONLY_HIGHLIGHT", 262144},
        {"STATICBREAK", 524288},
        {"PRIVATE_NO_WAIT_GL_FINISHED", 8},
        {"PRIVATE_ONLYBACKGROUND", 16},
        {"PRIVATE_NOBLIT", 512},
        {"PRIVATE_OPENGLHACK", 2048},
        {"PRIVATE_ONLY_PREPARE", 2097152},
        {"PRIVATE_NO_3DCLIPPING", 16777216},
        {"DONT_OVERWRITE_RENDERING", 33554432}}},
      {EnumNames(mrv::GETACTIVEOBJECTFLAGS{}),
       "GETACTIVEOBJECTFLAGS",
       4,
       true,
       true,
       {{"NONE", 0}, {"CHILDREN", 1}, {"SELECTIONORDER", 2}}},
      {EnumNames(mrv::EVENT{}),
       "EVENT",
       4,
       true,
       true,
       {{"NONE", 0},
        {"FORCEREDRAW", 1},
        {"ANIMATE", 2},
        {"NOEXPRESSION", 4},
        {"GLHACK", 8},
        {"CAMERAEXPRESSION", 16},
        {"ENQUEUE_REDRAW", 32},
        {"DONT_OVERWRITE_RENDERING", 64}}},
      {EnumNames(mrv::TOOLDRAW{}),
       "TOOLDRAW",
       4,
       true,
       true,
       {{"NONE", 0}, {"HANDLES", 1}, {"AXIS", 2}, {"HIGHLIGHTS", 4}}},
      {EnumNames(mrv::TOOLDRAWFLAGS{}),
       "TOOLDRAWFLAGS",
       4,
       true,
       true,
       {{"NONE", 0}, {"INVERSE_Z", 1}, {"HIGHLIGHT", 2}}},
      {EnumNames(mrv::DRAWPASS{}),
       "DRAWPASS",
       4,
       false,
       true,
       {{"OBJECT", 0}, {"BOX", 1}, {"HANDLES", 2}, {"HIGHLIGHTS", 3}, {"XRAY", 4}}},
      {EnumNames(mrv::PLUGINTYPE{}),
       "PLUGINTYPE",
       4,
       false,
       true,
       {{"ANY", 0},
        {"SHADER", 1},
        {"MATERIAL", 2},
        {"COMMAND", 4},
        {"OBJECT", 5},
        {"TAG", 6},
        {"BITMAPFILTER", 7},
        {"VIDEOPOST", 8},
        {"TOOL", 9},
        {"SCENEHOOK", 10},
        {"NODE", 11},
        {"LIBRARY", 12},
        {"BITMAPLOADER", 13},
        {"BITMAPSAVER", 14},
        {"SCENELOADER", 15},
        {"SCENESAVER", 16},
        {"COREMESSAGE", 17},
        {"CUSTOMGUI", 18},
        {"CUSTOMDATATYPE", 19},
        {"RESOURCEDATATYPE", 20},
        {"MANAGERINFORMATION", 21},
        {"CTRACK", 32},
        {"FALLOFF", 33},
        {"VMAPTRANSFER", 34},
        {"PREFS", 35},
        {"SNAP", 36},
        {"FIELDLAYER", 37}}},
      {EnumNames(mrv::IMAGERESULT{}),
       "IMAGERESULT",
       4,
       false,
       true,
       {{"OK", 1},
        {"NOTEXISTING", -1},
        {"WRONGTYPE", -2},
        {"OUTOFMEMORY", -3},
        {"FILEERROR", -4},
        {"FILESTRUCTURE", -5},
        {"MISC_ERROR", -6},
        {"PARAM_ERROR", -7},
        {"THREADCANCELED", -8}}},
      {EnumNames(mrv::BITMAPLOADERACTION{}),
       "BITMAPLOADERACTION",
       4,
       false,
       true,
       {{"INIT", 1}, {"LOAD", 2}, {"FREE", 3}, {"INITLAYERSET", 4}}},
      {EnumNames(mrv::CAMORPH_DATA_FLAGS{}),
       "CAMORPH_DATA_FLAGS",
       4,
       true,
       false,
       {{"ALL", 1023}, {"NONE", 0}}},
      {EnumNames(zarnu::OUTPUT{}),
       "OUTPUT",
       4,
       true,
       true,
       {{"DIAGNOSTIC", 1},
        {"WARNING", 2},
        {"CRITICAL", 4},
        {"NOLINEBREAK", 0x20000000},
        {"HEADER", 0x40000000}}},
      {EnumNames(zarnu::TARGETAUDIENCE{}),
       "TARGETAUDIENCE",
       4,
       true,
       true,
       {{"DEBUGGER", 2}, {"DEVELOPERS", 4}, {"USERS", 8}, {"ALL", 14}}},
      {EnumNames(zarnu::WRITEMETA{}),
       "WRITEMETA",
       4,
       true,
       true,
       {{"DEFAULT", 1}, {"WARNING", 2}, {"CRITICAL", 4}, {"NONEWLINE", 8}, {"UI_SYNC_DRAW", 4096}}},
      {EnumNames(zarnu::EQUALITY{}), "EQUALITY", 4, false, true, {{"SHALLOW", 0}, {"DEEP", 1}}},
      {EnumNames(zarnu::COMPARERESULT{}),
       "COMPARERESULT",
       4,
       false,
       false,
       {{"LESS", -1}, {"INCOMPARABLE", -2}}},
      {EnumNames(zarnu::THREADPRIORITY{}),
       "THREADPRIORITY",
       2,
       false,
       false,
       {{"LOW", -63}, {"LOWEST", -127}}},
      {EnumNames(zarnu::ENUM_DONT_INITIALIZE{}), "ENUM_DONT_INITIALIZE", 4, false, true, {{"VALUE", 0}}},
      {EnumNames(zarnu::IN_PLACE_TYPE{}), "IN_PLACE_TYPE", 4, false, true, {{"VALUE", 1}}},
      {EnumNames(zarnu::NO_VALUE_TYPE{}), "NO_VALUE_TYPE", 4, false, true, {{"VALUE", 1}}},
      {EnumNames(zarnu::NO_MATCH_TYPE{}), "NO_MATCH_TYPE", 4, false, true, {{"VALUE", 1}}},
      {EnumNames(zarnu::ERROR_OK{}), "ERROR_OK", 4, false, true, {{"VALUE", 1}}},
      {EnumNames(zarnu::ERROR_FAILED{}), "ERROR_FAILED", 4, false, true, {{"VALUE", 1}}},
      {EnumNames(zarnu::INNERMOST_MEMBER{}), "INNERMOST_MEMBER", 4, false, true, {}},
      {EnumNames(zarnu::ERROR_TYPE{}),
       "ERROR_TYPE",
       4,
       false,
       true,
       {{"OUT_OF_MEMORY", 0},
        {"NULLPTR", 1},
        {"ILLEGAL_ARGUMENT", 2},
        {"ILLEGAL_STATE", 3},
        {"NOT_IMPLEMENTED", 4},
        {"UNRESOLVED", 5},
        {"UNKNOWN", 6}}},
      {EnumNames(zarnu::NULL_RETURN_REASON{}),
       "NULL_RETURN_REASON",
       4,
       false,
       true,
       {{"NULLPTR", 0}, {"MAKE_WRITABLE_FAILED", 1}, {"UNRESOLVED", 2}, {"NULLIMPL", 3}}},
      {EnumNames(zarnu::NULL_RETURN_TYPE{}),
       "NULL_RETURN_TYPE",
       1,
       false,
       true,
       {{"VOID_ZERO", 0},
        {"VOID_ZERO_FREE_FUNCTION", 1},
        {"INTEGRAL_ZERO", 2},
        {"FLOAT_ZERO", 3},
        {"DOUBLE_ZERO", 4},
        {"POINTER_TO_ZERO", 5},
        {"OTHER", 6}}},
      {EnumNames(zarnu::CONFIGURATION_CATEGORY{}),
       "CONFIGURATION_CATEGORY",
       4,
       false,
       true,
       {{"REGULAR", 0},
        {"DEVELOPMENT", 1},
        {"MODULE", 2},
        {"EXTENSION", 3},
        {"IMPLEMENTATION", 4},
        {"NONE", 5}}},
      {EnumNames(zarnu::CONFIGURATIONENTRY_ORIGIN{}),
       "CONFIGURATIONENTRY_ORIGIN",
       4,
       false,
       true,
       {{"APPLICATION", 0}, {"CONFIGURATION", 1}, {"ENVIRONMENT", 2}, {"COMMANDLINE", 3}}},
      {EnumNames(zarnu::CONFIGURATIONENTRY_STATE{}),
       "CONFIGURATIONENTRY_STATE",
       4,
       false,
       true,
       {{"UNUSED", 0}, {"INVALIDARGUMENT", 1}, {"USED", 2}, {"OUTOFRANGE", 3}}},
      {EnumNames(zarnu::EntityBase::TYPE{}),
       "EntityBase::TYPE",
       4,
       false,
       true,
       {{"INVALID_0", 0},
        {"INTERFACE", 1},
        {"INTERFACE_NVMTABLE", 2},
        {"NONVIRTUAL_INTERFACE", 3},
        {"DECLARATION", 4},
        {"COMPONENT", 5},
        {"CLASS", 6},
        {"TRANSLATION_UNIT", 7},
        {"MODULE", 8},
        {"INITIALIZATION", 9},
        {"DEPENDENCY", 10},
        {"REGISTRY", 11},
        {"REGISTRY_MODULE", 12},
        {"GLOBAL", 13},
        {"COUNT", 14}}},
      {EnumNames(zarnu::EntityBase::FLAGS{}),
       "EntityBase::FLAGS",
       4,
       true,
       false,
       {{"NONE", 0},
        {"CONSTRUCTED", 0x1},
        {"DISABLED", 0x2},
        {"INITIALIZED", 0x4},
        {"INITIALIZING", 0x8},
        {"INITIALIZATION_FAILED", 0x10},
        {"NULL_AS_DEFAULT", 0x20},
        {"USED", 0x40},
        {"HIDDEN", 0x80},
        {"REGISTRATION_UNIT", 0x100},
        {"DEFINITION", 0x200},
        {"SINGLE_BASE", 0x400},
        {"EXPLICIT", 0x800},
        {"FRAMEWORK", 0x1000},
        {"CORE", 0x2000},
        {"PROXY", 0x4000},
        {"CLASS_PROXY", 0x8000},
        {"FINAL", 0x10000},
        {"SINGLE_IMPLEMENTATION", 0x20000},
        {"MAIN_DEFINITION", 0x40000},
        {"CALLABLE", 0x80000},
        {"IMPLEMENTABLE", 0x100000},
        {"ADAPTER", 0x200000},
        {"SYNTHETIC", 0x400000},
        {"LIVE", 0x800000},
        {"EXPECT_FAILURE", 0x1000000},
        {"FRAMEWORK_REGISTRATION", 0x2000000},
        {"AT_REGISTRY_WITH_DEPENDENCIES", 0x4000000},
        {"PUBLIC", 0x8000000},
        {"REFERENCE_NONE", 0x0},
        {"REFERENCE_POINTER", 0x10000000},
        {"REFERENCE_CONST_POINTER", 0x20000000},
        {"REFERENCE_NORMAL", 0x30000000},
        {"REFERENCE_CONST", 0x40000000},
        {"REFERENCE_COPY_ON_WRITE", 0x50000000},
        {"REFERENCE_ALWAYS_COPY_ON_WRITE", 0x60000000},
        {"REFERENCE_MASK", 0xF0000000},
        {"ON_CONSTRUCTION_MASK", 0xFF67FFA1}}},
      {EnumNames(zarnu::VALUEKIND{}),
       "VALUEKIND",
       8,
       true,
       false,
       {{"GENERIC", 0x2},
        {"INTEGRAL", 0x10},
        {"DATA", 0x200},
        {"REF_OR_POINTER", 0x2000},
        {"CONST_QUALIFIED", 0x200000000},
        {"OPAQUE_QUALIFIED", 0x400000000},
        {"QUALIFIER_MASK", 0x600000000},
        {"OBJECT_REF", 0x100000000000},
        {"COW_MASK", 0x50000},
        {"STRONG_MASK", 0x58000},
        {"PTR_MASK", 0x7c000},
        {"ARRAY_CONTAINER_MASK", 0x180000000000000},
        {"DERIVED_CONTAINER_MASK", 0x180000000000000},
        {"CONTAINER_MASK", 0x1c0000000000000},
        {"CONTAINER_OR_REF", 0x3c0000000000000},
        {"REFERENCE_MASK", 0x180000},
        {"ARITHMETIC_MASK", 0x30},
        {"TUPLE_MASK", 0x600000},
        {"TUPLE_INHERIT_MASK", 0x2fc000000000},
        {"POINTER_FLAGS", 0xe6000006008}}},
      {EnumNames(mrv::MODELINGCOMMANDMODE{}),
       "MODELINGCOMMANDMODE",
       4,
       false,
       false,
       {{"ALL", 0}, {"POINTSELECTION", 1}, {"POLYGONSELECTION", 2}, {"EDGESELECTION", 3}}},
      {EnumNames(mrv::MODELINGCOMMANDFLAGS{}), "MODELINGCOMMANDFLAGS", 4, true, false, {{"CREATEUNDO", 1}}},
      {EnumNames(zarnu::COLLECTION_RESIZE_FLAGS{}),
       "COLLECTION_RESIZE_FLAGS",
       4,
       true,
       false,
       {{"ON_SHRINK_FIT_TO_SIZE", 0x1},
        {"ON_GROW_FIT_TO_SIZE", 0x2},
        {"ON_GROW_UNINITIALIZED", 0x4},
        {"FIT_TO_SIZE", 0x3},
        {"DEFAULT", 0x2},
        {"POD_UNINITIALIZED", 0x6},
        {"NONE", 0},
        {"ON_SHRINK_KEEP_CAPACITY", 0},
        {"ON_GROW_RESERVE_CAPACITY", 0}}},
      {EnumNames(zarnu::CONVERSION_FLAGS{}),
       "CONVERSION_FLAGS",
       4,
       true,
       false,
       {{"NARROWING", 0x1},
        {"WIDENING_LOSSY", 0x2},
        {"WIDENING_LOSSLESS", 0x4},
        {"REDUCING", 0x8},
        {"EXPANDING", 0x10},
        {"STRUCT_CAST", 0x20},
        {"INCONVERTIBLE", 0x400}}},
  };
  for (const Case& c : cases) {
    // The checks below are the same for each entry, so the type name is added to their failure
    // messages.
    SCOPED_TRACE(c.typeName);
    // Compares the characters; EXPECT_EQ on two character pointers would compare their addresses.
    EXPECT_STREQ(c.table.typeName, c.typeName);
    EXPECT_EQ(c.table.size, c.size);
    EXPECT_EQ(c.table.flagSet, c.flagSet);
    Members declared;
    // Rebuilds the pairs from the two parallel parts of the table. The number of pairs gathered so
    // far is the index of the next value: for SNAPPRIORITY the second name, PLANE, is read when
    // one pair exists and so takes values[1], which is 1000. An enumeration without members ends
    // the loop before its null value pointer is touched.
    for (const char* name = c.table.names; *name != 0; name += std::strlen(name) + 1)
      declared.emplace_back(name, c.table.values[declared.size()]);
    // For a complete entry one comparison covers the names, values, order and count, so a member
    // added to or missing from the declaration fails.
    if (c.complete) {
      EXPECT_EQ(declared, c.members);
    } else {
      // For a partial entry each listed pair must occur somewhere in the table. Name and value are
      // searched for together, so a right name with a wrong value is not found.
      for (const auto& member : c.members)
        EXPECT_NE(std::find(declared.begin(), declared.end(), member), declared.end()) << member.first;
    }
    for (const auto& [name, value] : c.members) {
      // Counts over the declared table and not over the case's list, so a member that an
      // incomplete entry leaves out still counts as sharing the value. The lambda captures a copy
      // under the same name because C++17 does not allow a structured binding to be captured
      // directly.
      const auto sharing =
          std::count_if(declared.begin(), declared.end(),
                        [value = value](const auto& other) { return other.second == value; });
      // With a shared value the text can name only one of the members, and which one is not
      // settled here. In COLLECTION_RESIZE_FLAGS both DEFAULT and ON_GROW_FIT_TO_SIZE are 2, so
      // neither is printed.
      if (sharing == 1) {
        // The loop has only the table and a number, not the enumeration's type, so it calls the
        // function that takes both directly. A member made of other flags must print as itself:
        // TARGETAUDIENCE::ALL is 14, the sum of 2, 4 and 8, and the expected text is "ALL", not
        // the three single names.
        EXPECT_EQ(Text(zarnu::EnumToString(c.table, value, nullptr)), name);
      }
    }
  }
}

}  // namespace

// Data types through the stand-in core: comparisons, values, typed reads, conversions, the getter's
// report, the member check, the default operations and the printed forms.
#include <string>
#include <vector>

#include "mhost/core/datatypes.h"
#include "mhost/core/errors.h"
#include "string_fixture.h"
#include "zarnu/arraycallbacks.h"
#include "zarnu/baseref.h"
#include "zarnu/datatypebase.h"
#include "zarnu/errordeclarations.h"
#include "zarnu/formatstatement.h"

namespace {

using testsupport::StringTest;
using zarnu::CONVERSION_FLAGS;
using zarnu::Data;
using zarnu::DataTypeObject;

// Runs the library's data type functions on types defined in the host's core and compares results,
// errors, console lines and memory counts. SetUp adds shapes that each have a peculiarity, such as
// a failing copy, missing operations or a shifted member; Type then finds a type by its name
// without this prefix, and the pointer goes to the library function under test. Message turns an
// error into text, while ConsoleLines and ConsoleSince form a pair: take the count first, act,
// then fetch what was added.
constexpr char P[] = "net.zarnu.datatype.";

// Fills in the parts that every shape needs; SetUp adds bases, conversions, members or fault
// switches to the result before defining it. The name is given without the prefix.
mhost::TypeShape ShapeOf(const std::string& name, int64_t size, uint64_t kind) {
  mhost::TypeShape shape;
  shape.id = P + name;
  shape.size = size;
  shape.kind = kind;
  return shape;
}

class DataTypeTest : public StringTest {
 protected:
  void SetUp() override {
    // The base comes first, since Types() reaches the core through the session.
    StringTest::SetUp();
    // Nine bytes is one more than the 8-byte word inside a Data, the smallest size that needs a
    // block of its own.
    mhost::TypeShape block9 = ShapeOf("test.block9", 9, 0);
    // Also larger than the word, so a copy has already allocated its block by the time it fails.
    mhost::TypeShape failing = ShapeOf("test.failingcopy", 12, 0);
    failing.failingCopy = true;
    mhost::TypeShape bare = ShapeOf("test.bare", 4, 0);
    bare.noOperations = true;
    // Two entries from int64: the narrowing one first.
    mhost::TypeShape target =
        ShapeOf("test.target", 4, mhost::valuekind::SCALAR | mhost::valuekind::INTEGRAL);
    // Both entries convert from the same source, so their order decides: the first is used unless
    // its flag is excluded, and then the second gets its turn.
    target.conversions = {{std::string(P) + "int64", mhost::conversionflags::NARROWING, "narrowing"},
                          {std::string(P) + "int64", mhost::conversionflags::WIDENING_LOSSY, "lossy"}};
    // Names int32 as its base. Together with the references defined next it gives IsSameType a
    // base and derived pair to compare through pointees.
    mhost::TypeShape derived = ShapeOf("test.derived", 8, 0);
    derived.bases = {std::string(P) + "int32"};
    mhost::TypeShape refDerived = ShapeOf("test.ref.derived", 8, mhost::valuekind::REF_OR_POINTER);
    refDerived.pointee = derived.id;
    mhost::TypeShape refInt = ShapeOf("test.ref.int32", 8, mhost::valuekind::REF_OR_POINTER);
    refInt.pointee = std::string(P) + "int32";
    mhost::TypeShape refInt64 = ShapeOf("test.ref.int64", 8, mhost::valuekind::REF_OR_POINTER);
    refInt64.pointee = std::string(P) + "int64";
    mhost::TypeShape shifted = ShapeOf("test.shifted", 16, 0x200000);
    shifted.members = {{"first", std::string(P) + "int32", 0}, {"second", std::string(P) + "float64", 8}};
    // The first member agrees with its declared offset 0; the second is declared at 8 but sits at
    // 12 for the host, so exactly one mismatch is there to be found.
    shifted.hostOffsets = {0, 12};
    for (auto* shape :
         {&block9, &failing, &bare, &target, &derived, &refDerived, &refInt, &refInt64, &shifted})
      Types().Define(*shape);
  }

  mhost::CoreDataTypes& Types() { return session_->Core().DataTypes(); }
  const DataTypeObject* Type(const std::string& name) {
    const auto* type = static_cast<const DataTypeObject*>(Types().Find(P + name));
    // Not fatal: an unknown name fails the test, but the caller still receives null and carries on
    // with it.
    EXPECT_NE(type, nullptr) << name;
    return type;
  }
  std::string Message(const zarnu::ErrorObject* error) {
    // The text is copied out at once, so the returned string stays valid when a later call
    // replaces the error.
    const auto view = session_->Core().Errors().View(error);
    EXPECT_TRUE(view.has_value());
    return view ? view->id + ": " + view->message : std::string();
  }
  // Console lines written from here on.
  std::vector<std::string> ConsoleSince(size_t before) {
    const auto& console = session_->Core().Binding().ConsoleOutput();
    // A copy of the lines, so later output does not change it. The count passed in must come from
    // ConsoleLines and not exceed the present size.
    return std::vector<std::string>(console.begin() + static_cast<std::ptrdiff_t>(before), console.end());
  }
  size_t ConsoleLines() { return session_->Core().Binding().ConsoleOutput().size(); }
};

TEST_F(DataTypeTest, IsSameTypeFollowsTheRules) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The order within a row matters, because the relation is not symmetric: generic matches float64
  // but not the other way round. Rules also combine: const.int32 is first reduced to int32 and
  // then matches uint32 as an integer of the same size.
  const Case cases[] = {
      {"int32", "uint32", true},       // integral of one size: signedness is not compared
      {"int32", "int64", false},       // integral of different sizes
      {"int32", "float32", false},     // one size, but a float is not integral
      {"bool", "char", false},         // a bool is no integer
      {"generic", "float64", true},    // a generic type matches every type
      {"float64", "generic", false},   // only on the first side
      {"const.int32", "int32", true},  // qualified: the underlying type counts
      {"const.int32", "uint32", true},
      {"ref.int32", "test.ref.int32", true},  // references to the same type
      {"ref.int32", "test.ref.int64", false},
      {"ref.int32", "test.ref.derived", true},  // the first's pointee is a base of the second's
      {"test.ref.derived", "ref.int32", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zarnu::IsSameType(Type(c.a), Type(c.b)), c.same) << c.a << " / " << c.b;
  // Two nulls are the same type, while one null matches nothing, not even generic on the second
  // side.
  EXPECT_TRUE(zarnu::IsSameType(nullptr, nullptr));
  EXPECT_FALSE(zarnu::IsSameType(Type("int32"), nullptr));
  EXPECT_FALSE(zarnu::IsSameType(nullptr, Type("generic")));
}

TEST_F(DataTypeTest, SmallValuesStayInTheWordLargerOnesGetABlockOfTheirSize) {
  // Baselines, since the session may already hold memory; the checks below look only at
  // differences.
  const int64_t blocks = session_->Memory().LiveBlocks();
  const int64_t bytes = session_->Memory().LiveBytes();
  {
    Data small;
    ASSERT_TRUE(small.Init(Type("int64")).Success());
    // An 8-byte value lives in the storage word itself, so its address is the address of that word
    // and no block appears.
    EXPECT_EQ(small.GetAddress(), &small.storage);
    EXPECT_EQ(session_->Memory().LiveBlocks(), blocks);
    Data large;
    ASSERT_TRUE(large.Init(Type("test.block9")).Success());
    // Here the word holds a pointer to the block instead. The byte count grows by exactly 9,
    // without rounding to a word.
    EXPECT_EQ(large.GetAddress(), reinterpret_cast<void*>(large.storage));
    EXPECT_EQ(session_->Memory().LiveBlocks(), blocks + 1);
    EXPECT_EQ(session_->Memory().LiveBytes(), bytes + 9);
    EXPECT_EQ(Types().LiveValues(std::string(P) + "test.block9"), 1);

    // Moving hands the block over; the source is left without a value and frees nothing.
    Data moved(static_cast<Data&&>(large));
    EXPECT_FALSE(large.HasValue());
    EXPECT_TRUE(moved.HasValue());
    Data assigned;
    assigned = static_cast<Data&&>(moved);
    // Still one block and one live value after two moves, so neither the move constructor nor the
    // move assignment copied anything.
    EXPECT_EQ(session_->Memory().LiveBlocks(), blocks + 1);
    EXPECT_EQ(Types().LiveValues(std::string(P) + "test.block9"), 1);
  }
  // Freed exactly once: the stand-in records a value destroyed twice, and the fixture checks leaks.
  EXPECT_EQ(session_->Memory().LiveBlocks(), blocks);
  EXPECT_EQ(Types().LiveValues(std::string(P) + "test.block9"), 0);
  Data none;
  EXPECT_EQ(none.Init(nullptr).error != nullptr, true);
  // The failed Init also leaves its error as the current one, and its position is read back from
  // there.
  EXPECT_EQ(session_->Core().Errors().View(session_->Core().Errors().CurrentError())->line, 33);
}

TEST_F(DataTypeTest, CopiesSetIfDifferentAndEquality) {
  Data a, b;
  ASSERT_TRUE(a.Init(Type("test.block9")).Success());
  // Index 8 is the last of the nine bytes and lies beyond the first word, so a copy or comparison
  // that stopped after 8 bytes would be noticed.
  static_cast<unsigned char*>(a.GetAddress())[8] = 7;
  ASSERT_TRUE(b.CopyFrom(a).Success());
  EXPECT_NE(b.GetAddress(), a.GetAddress());
  EXPECT_TRUE(b.IsEqual(a, zarnu::EQUALITY::SHALLOW));
  // Success and outcome are separate: the call succeeds, and its value tells whether anything was
  // written. Equal contents give false.
  const auto unchanged = b.SetIfDifferent(a);
  ASSERT_TRUE(unchanged.Success());
  EXPECT_FALSE(unchanged.value);
  // Changing one byte of the source is enough to make the next call copy and answer true.
  static_cast<unsigned char*>(a.GetAddress())[0] = 1;
  const auto changed = b.SetIfDifferent(a);
  ASSERT_TRUE(changed.Success());
  EXPECT_TRUE(changed.value);
  EXPECT_TRUE(b.IsEqual(a, zarnu::EQUALITY::DEEP));

  // A large value whose copy fails leaves nothing behind; a small one keeps what was constructed.
  Data failing, copy;
  ASSERT_TRUE(failing.Init(Type("test.failingcopy")).Success());
  // The error the copy answers is the core's prototype, made on first use.
  ASSERT_NE(session_->Core().Registry().Published("net.zarnu.error.illegalstate"), nullptr);
  const int64_t blocks = session_->Memory().LiveBlocks();
  EXPECT_TRUE(copy.CopyFrom(failing).Failure());
  EXPECT_FALSE(copy.HasValue());
  // The block taken for the 12-byte copy is freed again when constructing into it fails.
  EXPECT_EQ(session_->Memory().LiveBlocks(), blocks);
}

TEST_F(DataTypeTest, EveryRefusedAllocationOfACopyLeavesNothing) {
  Data source;
  ASSERT_TRUE(source.Init(Type("test.block9")).Success());
  // The error a refusal raises replaces the thread's current error: one is there before counting.
  ASSERT_NE(zarnu::RaiseError({"datatype_test", 1, 0}, zarnu::ERROR_TYPE::OUT_OF_MEMORY), nullptr);
  // Refuses the first allocation, then the second and so on, until a pass finishes without meeting
  // a refusal. If a copy makes one allocation, pass 1 fails and pass 2 succeeds and ends the loop.
  for (int64_t refused = 1;; ++refused) {
    const int64_t blocks = session_->Memory().LiveBlocks();
    session_->Memory().SetFault({refused, false});  // counts from here
    Data copy;
    const bool copied = copy.CopyFrom(source).Success();
    // Noted before the fault setting is cleared, so that clearing cannot disturb the count.
    const bool refusedOne = session_->Memory().Refusals() > 0;
    session_->Memory().SetFault({});
    if (!refusedOne) {
      ASSERT_TRUE(copied);
      // Ending in the very first pass would mean that no allocation was ever refused and the
      // failure path never ran.
      EXPECT_GT(refused, 1) << "the copy allocates";
      break;
    }
    EXPECT_FALSE(copied) << "refused allocation " << refused;
    EXPECT_FALSE(copy.HasValue()) << "refused allocation " << refused;
    EXPECT_EQ(session_->Memory().LiveBlocks(), blocks) << "refused allocation " << refused;
    // An upper limit, so that a copy which is refused on every pass cannot keep the loop running
    // for ever.
    ASSERT_LT(refused, 20);
  }
}

TEST_F(DataTypeTest, TypedReadAnswersTheValueOfTheWantedTypeOnly) {
  Data flag;
  ASSERT_TRUE(flag.Init(Type("bool")).Success());
  flag.storage = 1;
  const auto read = zarnu::TypedRead(flag, zarnu::g_dataTypeBool.registration);
  ASSERT_TRUE(read.Success());
  EXPECT_TRUE(*static_cast<const bool*>(read.value));

  // All three hold a 1, which would read as true if only the memory were looked at. They cover a
  // type as small as a bool as well as larger ones.
  for (const char* other : {"char", "int32", "uint64"}) {
    Data value;
    ASSERT_TRUE(value.Init(Type(other)).Success());
    value.storage = 1;
    const auto wrong = zarnu::TypedRead(value, zarnu::g_dataTypeBool.registration);
    EXPECT_TRUE(wrong.Failure()) << other;
    // A failed read still answers a usable address, and what lies there is false, so a caller that
    // reads it regardless of the error gets the default.
    ASSERT_NE(wrong.value, nullptr) << other;
    EXPECT_FALSE(*static_cast<const bool*>(wrong.value)) << other;
    const auto view = session_->Core().Errors().View(wrong.error);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->id, "net.zarnu.error.illegalstate");
    EXPECT_EQ(view->file, "zarnu/datatypebase");
    EXPECT_EQ(view->line, 1552);
  }
  Data empty;
  // A Data without a type is an error too and is not read as false with success.
  EXPECT_TRUE(zarnu::TypedRead(empty, zarnu::g_dataTypeBool.registration).Failure());
  // The type-erased Data itself is answered as is.
  const auto data = zarnu::TypedRead(flag, zarnu::g_dataTypeData.registration);
  ASSERT_TRUE(data.Success());
  // The address of the Data object itself, not of the value inside it.
  EXPECT_EQ(data.value, &flag);
}

TEST_F(DataTypeTest, ConversionsCopyWalkTheTableOrAskTheHandler) {
  struct Case {
    const char* what;
    const char* destination;
    const char* source;
    CONVERSION_FLAGS excluded;
    const char* conversion;  // the tag of the conversion used, null for a plain copy
  };
  const Case cases[] = {
      {"same type copies", "int32", "uint32", CONVERSION_FLAGS::NONE, nullptr},
      {"a qualified destination converts like its type", "const.int32", "int32", CONVERSION_FLAGS::NONE,
       nullptr},
      {"the first matching entry", "test.target", "int64", CONVERSION_FLAGS::NONE, "narrowing"},
      {"an excluded entry is skipped for the next", "test.target", "int64", CONVERSION_FLAGS::NARROWING,
       "lossy"},
      {"the handler when no entry matches", "float64", "int32", CONVERSION_FLAGS::NONE, "handler"},
      {"the table before the handler", "int64", "int32", CONVERSION_FLAGS::NONE, "int32->int64"},
  };
  for (const Case& c : cases) {
    Data source;
    ASSERT_TRUE(source.Init(Type(c.source)).Success());
    source.storage = 5;
    uint64_t destination[2] = {};
    // The list of conversions run grows over the whole session, so a row is judged by what it
    // adds: nothing for a plain copy, one tag otherwise.
    const size_t before = Types().ConversionsRun().size();
    // The two test.target rows differ only in the excluded flags: with NONE the "narrowing" entry
    // runs, with NARROWING excluded the search goes on to "lossy".
    const auto converted = zarnu::ConvertData(Type(c.destination), destination, source, c.excluded);
    EXPECT_TRUE(converted.Success()) << c.what;
    const auto run = Types().ConversionsRun();
    if (c.conversion == nullptr) {
      EXPECT_EQ(run.size(), before) << c.what;
    } else {
      ASSERT_EQ(run.size(), before + 1) << c.what;
      EXPECT_EQ(run.back(), c.conversion) << c.what;
    }
    const auto* to = Type(c.destination);
    if (zarnu::HasKind(to->kind, zarnu::VALUEKIND::INTEGRAL)) {
      // A 4-byte destination is compared by its low 32 bits only, since the conversion owns no
      // more of the word than that.
      EXPECT_EQ(destination[0] & (to->size == 8 ? ~0ull : 0xFFFFFFFFull), 5u) << c.what;
    } else {
      double real;
      // The float64 row lands here. Its bytes are copied into a double, because reading the
      // integer array through a double pointer would break the aliasing rules.
      __builtin_memcpy(&real, destination, sizeof(real));
      EXPECT_EQ(real, 5.0) << c.what;
    }
  }
}

TEST_F(DataTypeTest, FailedConversionsSayWhy) {
  Data empty, wide;
  ASSERT_TRUE(wide.Init(Type("int64")).Success());
  uint64_t destination = 0;
  // A result's error is borrowed: each is read before the next conversion.
  const auto check = [this](zarnu::Result<void> result, const char* expected) {
    // An ASSERT inside the lambda leaves just the lambda, so the remaining conversions are still
    // tried after a failure.
    ASSERT_TRUE(result.Failure()) << expected;
    EXPECT_EQ(Message(result.error), expected);
  };
  check(zarnu::ConvertData(Type("int32"), &destination, empty, CONVERSION_FLAGS::NONE),
        "net.zarnu.error.illegalargument: Illegal argument: Condition srcType not fulfilled. ");
  check(zarnu::ConvertData(Type("int32"), nullptr, wide, CONVERSION_FLAGS::NONE),
        "net.zarnu.error.illegalargument: Illegal argument: Condition &dest != nullptr not fulfilled. ");
  // With narrowing excluded no entry from int64 to int32 is usable and the handler offers none
  // either. The message uses the short names, without the prefix.
  check(zarnu::ConvertData(Type("int32"), &destination, wide, CONVERSION_FLAGS::NARROWING),
        "net.zarnu.error.unsupportedargument: No known conversion from int64 to int32.");
  // A missing destination type counts as an unknown conversion and prints as nullptr, whereas the
  // missing destination memory above is an illegal argument.
  check(zarnu::ConvertData(nullptr, &destination, wide, CONVERSION_FLAGS::NONE),
        "net.zarnu.error.unsupportedargument: No known conversion from int64 to nullptr.");
  // None of the refused conversions wrote to the destination.
  EXPECT_EQ(destination, 0u);
}

zarnu::DataTypeResult* FailWith(zarnu::DataTypeResult* result, const char* id) {
  // The getters below are lambdas without captures, as they become plain function pointers, so the
  // core is reached through the current session and not through the fixture.
  result->error =
      static_cast<zarnu::ErrorObject*>(mhost::Session::Current()->Core().Registry().Published(id));
  result->type = nullptr;
  return result;
}

TEST_F(DataTypeTest, AGetterErrorIsReportedUnlessTheTypeIsUnregistered) {
  zarnu::DataTypeRegistration unknown{};
  // Registering links this local object into the module's list, unlike broken below, which only
  // gets a getter.
  zarnu::RegisterDataType(
      &unknown,
      [](zarnu::DataTypeResult* result, void*, void*, void*) {
        return FailWith(result, "net.zarnu.error.unregistereddatatype");
      },
      &zarnu::g_coreFrameworkModule);
  zarnu::DataTypeRegistration broken{};
  broken.getter = [](zarnu::DataTypeResult* result, void*, void*, void*) {
    return FailWith(result, "net.zarnu.error.illegalstate");
  };
  size_t before = ConsoleLines();
  EXPECT_NE(zarnu::EnsureDataType(unknown, true), nullptr);
  EXPECT_TRUE(ConsoleSince(before).empty());
  // A failed lookup caches nothing.
  EXPECT_EQ(unknown.dataType, nullptr);
  // Takes the local registration off the list again, or the module would point at a dead object
  // after the test. This works because unknown is still the first element.
  zarnu::g_coreFrameworkModule.dataTypes = unknown.next;

  // The same getter runs twice: with false its error is only returned, with true it is also
  // printed.
  EXPECT_NE(zarnu::EnsureDataType(broken, false), nullptr);
  EXPECT_TRUE(ConsoleSince(before).empty());
  before = ConsoleLines();
  EXPECT_NE(zarnu::EnsureDataType(broken, true), nullptr);
  EXPECT_EQ(ConsoleSince(before), std::vector<std::string>{"Error while initializing data type: "
                                                           "net.zarnu.error.illegalstate\n"});
  // An id the core does not know answers the unregistered error, quietly.
  zarnu::DeclaredDataType missing{{}, zarnu::Id::Constant("net.zarnu.datatype.test.missing")};
  // The getter borrowed from bool goes by the id declared next to the registration it is given, so
  // it serves any declared type. Here that id is unknown to the core.
  missing.registration.getter = zarnu::g_dataTypeBool.registration.getter;
  before = ConsoleLines();
  EXPECT_NE(zarnu::EnsureDataType(missing.registration, true), nullptr);
  EXPECT_TRUE(ConsoleSince(before).empty());
  // A known one is cached with the reference the getter took.
  zarnu::DeclaredDataType known{{}, zarnu::Id::Constant("net.zarnu.datatype.int16")};
  known.registration.getter = zarnu::g_dataTypeBool.registration.getter;
  EXPECT_EQ(zarnu::EnsureDataType(known.registration, true), nullptr);
  EXPECT_EQ(known.registration.dataType, Types().Find(std::string(P) + "int16"));
}

TEST_F(DataTypeTest, TheMemberCheckReportsEveryMismatchAndGoesOn) {
  const auto* int32 = Type("int32");
  const auto* float64 = Type("float64");
  // Offsets and types as the library sees them; the check compares them with what the core's type
  // says.
  const zarnu::DeclaredMember matching[] = {{0, int32}, {8, float64}};
  size_t before = ConsoleLines();
  EXPECT_TRUE(zarnu::CheckTupleMembers(Type("tuple.int32.float64"), matching, 2));
  EXPECT_TRUE(ConsoleSince(before).empty());

  // Only the first member's type is wrong, so the report names "first" and the correct second
  // member adds no line. Offsets agree and stay silent.
  const zarnu::DeclaredMember wrongType[] = {{0, float64}, {8, float64}};
  EXPECT_FALSE(zarnu::CheckTupleMembers(Type("tuple.int32.float64"), wrongType, 2));
  EXPECT_EQ(ConsoleSince(before),
            (std::vector<std::string>{
                "CRITICAL: Type mismatch of member first of tuple.int32.float64. [datatype(127)]\n",
                "CRITICAL: Stop [datatype(128)]\n"}));
  before = ConsoleLines();
  // The types match, but the second member is declared at 8 while the host places it at 12.
  EXPECT_FALSE(zarnu::CheckTupleMembers(Type("test.shifted"), matching, 2));
  EXPECT_EQ(ConsoleSince(before),
            (std::vector<std::string>{
                "CRITICAL: Offset mismatch of member second of test.shifted. [datatype(122)]\n",
                "CRITICAL: Stop [datatype(123)]\n"}));
}

TEST_F(DataTypeTest, DefaultOperationsReportAndAnswerTheirSafeOutcome) {
  const auto* bare = Type("test.bare");
  size_t before = ConsoleLines();
  Data value;
  // Succeeds although the type has no Construct: the default operation prints its line and
  // returns.
  EXPECT_TRUE(value.Init(bare).Success());
  // Done by hand so that the Destruct line appears second in the expected list; left to the
  // destructor it would come after the console has been compared.
  value.Reset();
  uint32_t memory = 0xABCDu;
  // Both operands are the same memory and the answer is still false: with no comparison available,
  // nothing is claimed to be equal.
  EXPECT_FALSE(zarnu::datatypedefaults::IsEqual(bare, &memory, &memory, zarnu::EQUALITY::DEEP));
  EXPECT_EQ(zarnu::datatypedefaults::Compare(bare, &memory, &memory), zarnu::COMPARERESULT::INCOMPARABLE);
  EXPECT_EQ(zarnu::datatypedefaults::GetHashCode(bare, &memory), 0u);
  zarnu::datatypedefaults::MoveConstruct(bare, &memory, &memory, 1);
  EXPECT_EQ(memory, 0xABCDu);
  EXPECT_EQ(ConsoleSince(before),
            (std::vector<std::string>{
                "CRITICAL: Stop: Function Construct not implemented by test.bare. [datatype(391)]\n",
                "CRITICAL: Stop: Function Destruct not implemented by test.bare. [datatype(396)]\n",
                "CRITICAL: Stop: Function IsEqual not implemented by test.bare. [datatype(426)]\n",
                "CRITICAL: Stop: Function Compare not implemented by test.bare. [datatype(432)]\n",
                "CRITICAL: Stop: Function GetHashCode not implemented by test.bare. [datatype(438)]\n",
                "CRITICAL: Stop: Function MoveConstruct not implemented by test.bare. [datatype(401)]\n",
            }));
  before = ConsoleLines();
  // CopyFrom and DescribeIO can return an error, so they answer with one and print nothing, unlike
  // the operations above, which can only report on the console.
  EXPECT_EQ(Message(zarnu::datatypedefaults::CopyFrom(bare, &memory, &memory, 1).error),
            "net.zarnu.error.functionnotimplemented: Function CopyFrom not implemented by test.bare.");
  EXPECT_EQ(Message(zarnu::datatypedefaults::DescribeIO(nullptr, nullptr).error),
            "net.zarnu.error.functionnotimplemented: Function DescribeIO not implemented by nullptr.");
  EXPECT_TRUE(ConsoleSince(before).empty());
}

TEST_F(DataTypeTest, PrintedForms) {
  Data empty, number;
  ASSERT_TRUE(number.Init(Type("int32")).Success());
  number.storage = 42;
  zarnu::FormatStatement decimal;
  // Asks for decimal in place of the default form of addresses: 0x1f00 prints as 1f00 by default
  // and as 7936 with this statement.
  ASSERT_TRUE(decimal.Set("int", zarnu::CStringFromCText("d")).Success());
  // Passed by address in the cases below, so it has to be an object that lives through the whole
  // table.
  const zarnu::Id name = zarnu::Id::Literal("first");
  struct Case {
    zarnu::String text;
    const char* expected;
  };
  // The three kinds of nothing print differently: an empty Data as "nulldata", a member reference
  // without type and name as "null", and a null type pointer as "nullptr". A member without a name
  // prints its type alone, with no trailing space.
  const Case cases[] = {
      {zarnu::ToString(empty, nullptr), "nulldata"},
      {zarnu::ToString(number, nullptr), "42"},
      {zarnu::TypedAddressToString(Type("int32"), reinterpret_cast<const void*>(0x1f00), nullptr),
       "int32(1f00)"},
      {zarnu::ToString(zarnu::MemberReference{Type("int32"), &name}, nullptr), "int32 first"},
      {zarnu::ToString(zarnu::MemberReference{Type("int32"), nullptr}, nullptr), "int32"},
      {zarnu::ToString(zarnu::MemberReference{nullptr, nullptr}, nullptr), "null"},
      {zarnu::ToString(static_cast<const DataTypeObject*>(nullptr), nullptr), "nullptr"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.text), c.expected);
  EXPECT_EQ(Text(zarnu::TypedAddressToString(Type("int32"), reinterpret_cast<const void*>(0x1f00), &decimal)),
            "int32(7936)");
}

TEST_F(DataTypeTest, ArraysAnswerTheirElementTypeAndCompareAcrossKinds) {
  zarnu::BufferedCharArray bytes;
  zarnu::BaseArray<char32_t> wide;
  // Append answers the address of a new element, which is filled through the dereference.
  for (char c : {'a', 'b'}) *bytes.Append() = c;
  for (char32_t c : {U'a', U'b'}) *wide.Append() = c;
  const zarnu::AppendableArray byteArray = zarnu::Appendable(bytes);
  const zarnu::AppendableArray wideArray = zarnu::Appendable(wide);
  // The element type is the core's own type object, so comparing pointers is enough.
  EXPECT_EQ(byteArray.callbacks->getElementType(&byteArray), Types().Find(std::string(P) + "char"));
  EXPECT_EQ(wideArray.callbacks->getElementType(&wideArray), Types().Find(std::string(P) + "utf32char"));
  // A second array with the same letters, so that equality has to come from the contents and not
  // from both sides being one object.
  zarnu::BufferedCharArray sameBytes;
  for (char c : {'a', 'b'}) *sameBytes.Append() = c;
  const zarnu::AppendableArray sameArray = zarnu::Appendable(sameBytes);
  EXPECT_TRUE(byteArray.callbacks->isEqual(&byteArray, &sameArray));
  // Same content, but elements of other types.
  EXPECT_FALSE(byteArray.callbacks->isEqual(&byteArray, &wideArray));
  // Asked from the other side as well, since each array answers through its own callbacks.
  EXPECT_FALSE(wideArray.callbacks->isEqual(&wideArray, &byteArray));
}

}  // namespace

namespace {

TEST_F(DataTypeTest, TheCoreCatchesATypeReleasedTooOftenOrKeptPastUnload) {
  const auto* type = Type("float32");
  // One release more than references taken reaches the core's last reference.
  zarnu::DataType extra = zarnu::DataType::Adopt(type);
  extra.Reset();
  zarnu::AddReference(type);  // the core's own, given back
  // A reference the library never gives back.
  zarnu::AddReference(Type("int16"));
  // Unloaded by hand, because references that are still held are counted only at this point and
  // the test wants to read the result.
  session_->Unload();
  const auto faults = session_->Faults();
  EXPECT_EQ(faults, (std::vector<std::string>{"data type float32 released more often than referenced",
                                              "1 references to data types were not released at unload"}));
  // Both faults were provoked on purpose; left in the session, they would make the fixture's own
  // check fail the test.
  session_->ClearFaults();
}

}  // namespace

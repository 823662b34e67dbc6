// Static registration in-process: the constructors' checks, the unit and module lists, renaming of
// units, the base-name rule and the side nodes. Records here belong to modules of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attached_session.h"
#include "zarnu/interfaces.h"
#include "zarnu/internedid.h"
#include "zarnu/object.h"

namespace {

using zarnu::EntityBase;

// Tests look for this prefix anywhere in the output, so they do not depend on the wording that
// follows it.
constexpr const char* ASSERTION = "Assertion failed: ";

// Follows the next links and gives an empty vector for a null head. The stop at 100 records makes
// a list that wrongly loops back on itself show up as a failed comparison instead of a test that
// hangs.
std::vector<const EntityBase*> List(const EntityBase* head) {
  std::vector<const EntityBase*> records;
  for (; head != nullptr && records.size() < 100; head = head->next) records.push_back(head);
  return records;
}

// Needs at least one registered unit, because module.units is dereferenced before List can test
// for null. Each unit must also have an id text, as a std::string cannot be built from a null
// pointer.
std::vector<std::string> UnitIds(const zarnu::ModuleRecord& module) {
  std::vector<std::string> ids;
  for (const EntityBase* unit : List(&module.units->header)) ids.emplace_back(unit->id.text);
  return ids;
}

// The root record lists the modules of the image; a test's own module is taken out again.
class RootListGuard {
 public:
  // DeclareModule links a record from the test's stack into the global root list, which would
  // dangle once the test returns. Putting the old head back is enough, since a new module goes in
  // front and leaves the older ones unchanged behind it.
  ~RootListGuard() { g_zarnu.modules = head_; }

 private:
  // The head is read when the guard is constructed, so the guard has to exist before the test
  // calls DeclareModule.
  zarnu::ModuleRecord* head_ = g_zarnu.modules;
};

// The tests only compare the addresses of NoInit and NoFree with the stored pointers and never
// call them themselves.
zarnu::Result<void> NoInit() {
  return zarnu::OK;
}
void NoFree() {}

// Units can register with a module that has no id yet: each is put in front of module.units.
// DeclareModule then fills in the module's header and must leave the list already gathered there
// intact.
TEST(Registration, AModuleDeclaredAfterItsUnitsListsThem) {
  RootListGuard guard;
  zarnu::ModuleRecord module{};
  zarnu::TranslationUnitRecord units[5]{};
  const char* files[] = {"one.cpp", "two.cpp", "three.cpp", "four.cpp", "five.cpp"};
  for (int i = 0; i < 5; ++i) zarnu::RegisterTranslationUnit(&units[i], &module, files[i], 0);
  zarnu::TranslationUnitRecord registerUnit{};
  zarnu::RegisterTranslationUnit(&registerUnit, &module, "register", EntityBase::REGISTRATION_UNIT);
  // Read before DeclareModule replaces the head, so that nextModule can be compared with it below.
  zarnu::ModuleRecord* const previous = g_zarnu.modules;

  zarnu::DeclareModule(&module, "net.zarnu.test.late", &registerUnit,
                       EntityBase::PUBLIC | EntityBase::FRAMEWORK);

  // Insertion at the front reverses the order: one.cpp came first and ends last, and the register
  // unit, added after the five others, leads.
  EXPECT_EQ(UnitIds(module), (std::vector<std::string>{"register", "five.cpp", "four.cpp", "three.cpp",
                                                       "two.cpp", "one.cpp"}));
  EXPECT_STREQ(module.header.id.text, "net.zarnu.test.late");
  EXPECT_EQ(module.header.id.value, zarnu::Id::Hash("net.zarnu.test.late"));
  EXPECT_EQ(module.header.kind, EntityBase::MODULE);
  // The caller passes only PUBLIC and FRAMEWORK; the constructor adds CONSTRUCTED and DEFINITION.
  EXPECT_EQ(module.header.flags,
            EntityBase::PUBLIC | EntityBase::FRAMEWORK | EntityBase::CONSTRUCTED | EntityBase::DEFINITION);
  // The module hangs as a child in its registration unit. It is the sole child there, so the first
  // and last child are the same header.
  EXPECT_EQ(module.header.owner, &registerUnit.header);
  EXPECT_EQ(registerUnit.firstChild, &module.header);
  EXPECT_EQ(registerUnit.lastChild, &module.header);
  EXPECT_EQ(g_zarnu.modules, &module);
  EXPECT_EQ(module.nextModule, previous);
  EXPECT_EQ(module.root, &g_zarnu);
  for (const auto& unit : units) {
    EXPECT_EQ(unit.module, &module);
    // A unit has nothing above it in the ownership chain and names itself as owner, so code that
    // climbs owners has to stop when a record owns itself.
    EXPECT_EQ(unit.header.owner, &unit.header);
    EXPECT_EQ(unit.header.flags, EntityBase::CONSTRUCTED | EntityBase::DEFINITION);
    // The records start zeroed, so these three non-zero words must have been written by
    // RegisterTranslationUnit.
    EXPECT_EQ(unit.word112, -1);
    EXPECT_EQ(unit.word120, -2);
    EXPECT_EQ(unit.word128, -1);
  }
}

// DeclareModule takes its id argument only when the header has no id yet. The rest of the header,
// such as the kind, is filled in either way.
TEST(Registration, AModuleWhoseIdIsSetKeepsIt) {
  RootListGuard guard;
  zarnu::ModuleRecord module{};
  module.header.id = zarnu::Id::Literal("net.zarnu.test.early");
  zarnu::TranslationUnitRecord unit{};
  zarnu::RegisterTranslationUnit(&unit, &module, "register", EntityBase::REGISTRATION_UNIT);
  zarnu::DeclareModule(&module, "net.zarnu.test.later", &unit, 0);
  EXPECT_STREQ(module.header.id.text, "net.zarnu.test.early");
  EXPECT_EQ(module.header.kind, EntityBase::MODULE);
}

// A backslash is looked for only when the path has no slash at all. The two are not treated as
// equal separators, which is why a mixed path can keep a backslash in its id.
TEST(Registration, BaseNameCutsAtTheLastSlashElseTheLastBackslash) {
  struct Case {
    const char* path;
    const char* id;
  };
  // In the third case the only slash stands before zarnu, so all behind it stays, the later
  // backslash included. The fourth has its slash last and leaves just the file name. The fifth has
  // neither separator and is kept whole.
  const Case cases[] = {
      {"/work/zarnu/object.cpp", "object.cpp"},
      {"C:\\work\\zarnu\\object.cpp", "object.cpp"},
      {"C:\\work/zarnu\\object.cpp", "zarnu\\object.cpp"},  // a slash wins over a later backslash
      {"work\\zarnu/object.cpp", "object.cpp"},
      {"object.cpp", "object.cpp"},
  };
  for (const auto& c : cases) {
    zarnu::ModuleRecord module{};
    zarnu::TranslationUnitRecord unit{};
    zarnu::RegisterTranslationUnit(&unit, &module, c.path, 0);
    EXPECT_STREQ(unit.header.id.text, c.id) << c.path;
    // The hash has to be taken from the shortened name; one taken from the full path would not
    // match an id made from the text alone.
    EXPECT_EQ(unit.header.id.value, zarnu::Id::Hash(c.id)) << c.path;

    // Initialisation entries take their file's base name by the same rule.
    zarnu::TranslationUnitRecord renamed{};
    // The unit starts under another name, so finding the base name on it afterwards proves that
    // AddInitialization renamed it.
    zarnu::RegisterTranslationUnit(&renamed, &module, "??", 0);
    zarnu::InitializationRecord init{};
    zarnu::AddInitialization(&init, c.path, &NoInit, nullptr, &renamed);
    EXPECT_STREQ(init.header.id.text, c.id) << c.path;
    EXPECT_STREQ(renamed.header.id.text, c.id) << c.path;
  }
}

TEST(Registration, InitialisationEntriesRenameTheirUnitAndAppendInOrder) {
  zarnu::ModuleRecord module{};
  zarnu::TranslationUnitRecord unit{};
  zarnu::RegisterTranslationUnit(&unit, &module, "??", 0);
  EXPECT_STREQ(unit.header.id.text, "??");
  zarnu::DependencyRecord target{};
  zarnu::InitializationRecord first{};
  zarnu::InitializationRecord second{};
  // The file argument serves to rename the unit. The dependency itself keeps the id it was given,
  // firstinit, as checked below.
  zarnu::AddDependency(&target, zarnu::Id::Literal("firstinit"), &unit, "/src/first.cpp", EntityBase::HIDDEN);
  EXPECT_STREQ(unit.header.id.text, "first.cpp");
  zarnu::AddInitialization(&first, "/src/first.cpp", &NoInit, nullptr, &unit);
  zarnu::AddInitialization(&second, "/src/second.cpp", &NoInit, &NoFree, &unit);
  EXPECT_STREQ(unit.header.id.text, "second.cpp");
  EXPECT_EQ(unit.header.id.value, zarnu::Id::Hash("second.cpp"));

  // Children are appended at the tail, unlike units and entities, which go in front. Their list
  // therefore reads in the order of the calls, and lastChild moves with each one.
  EXPECT_EQ(List(unit.firstChild),
            (std::vector<const EntityBase*>{&target.header, &first.header, &second.header}));
  EXPECT_EQ(unit.lastChild, &second.header);
  EXPECT_STREQ(target.header.id.text, "firstinit");
  EXPECT_EQ(target.header.kind, EntityBase::DEPENDENCY);
  EXPECT_EQ(target.header.flags, EntityBase::HIDDEN | EntityBase::CONSTRUCTED | EntityBase::DEFINITION);
  EXPECT_EQ(first.header.kind, EntityBase::INITIALIZATION);
  EXPECT_EQ(first.header.flags, EntityBase::CONSTRUCTED | EntityBase::DEFINITION);
  EXPECT_EQ(first.header.owner, &unit.header);
  EXPECT_EQ(first.init, &NoInit);
  // An entry may come without a free function; the null is stored as it is.
  EXPECT_EQ(first.free, nullptr);
  EXPECT_EQ(second.free, &NoFree);
  // Children hang in their unit, not in the module's entity list.
  EXPECT_EQ(module.entities, nullptr);
}

// The ADAPTER flag given to a dependency is passed up to its unit, although the unit was
// registered with no flags. The round with 0 shows that a plain dependency does not set it.
TEST(Registration, AnAdapterChildMakesItsUnitAnAdapter) {
  for (const uint32_t flags : {0u, static_cast<uint32_t>(EntityBase::ADAPTER)}) {
    zarnu::ModuleRecord module{};
    zarnu::TranslationUnitRecord unit{};
    zarnu::RegisterTranslationUnit(&unit, &module, "adapter.cpp", 0);
    zarnu::DependencyRecord child{};
    zarnu::AddDependency(&child, zarnu::Id::Literal("adapted"), &unit, "adapter.cpp", flags);
    // flags is either 0 or exactly ADAPTER, so the masked value can be compared with it directly.
    EXPECT_EQ(unit.header.flags & EntityBase::ADAPTER, flags) << flags;
    EXPECT_EQ(child.header.flags & EntityBase::ADAPTER, flags) << flags;
  }
}

using RegistrationChecks = testsupport::AttachedTest;

// Each case gets a fresh module, unit and record. An accepted record is then the only entity in
// its module, while a refused one must leave the entity list null and the record as zeroed as it
// began.
TEST_F(RegistrationChecks, ConstructorsRefuseWhatOnlyAProgrammingErrorGives) {
  auto& host = Attach();
  zarnu::Id owned;
  // An id made by InitCopy is refused even though its text is valid, whereas a literal with a
  // similar text is accepted.
  ASSERT_TRUE(owned.InitCopy("net.zarnu.test.owned"));
  struct Case {
    const char* name;
    zarnu::Id id;
    uint32_t flags;
    bool linked;
  };
  // Two checks have exemptions: CLASS_PROXY lets a host-only flag through, and HIDDEN or PROXY
  // excuses a missing id. The rows pair each refusal with the flag that lifts it.
  const Case cases[] = {
      {"literal id", zarnu::Id::Literal("net.zarnu.test.a"), 0, true},
      {"a host-only flag", zarnu::Id::Literal("net.zarnu.test.b"), EntityBase::INITIALIZED, false},
      {"a host-only flag with CLASS_PROXY", zarnu::Id::Literal("net.zarnu.test.c"),
       EntityBase::LIVE | EntityBase::CLASS_PROXY, true},
      {"no id", zarnu::Id(), 0, false},
      {"no id, hidden", zarnu::Id(), EntityBase::HIDDEN, true},
      {"no id, proxy", zarnu::Id(), EntityBase::PROXY, true},
      {"owned id", owned, 0, false},
  };
  for (const auto& c : cases) {
    zarnu::ModuleRecord module{};
    zarnu::TranslationUnitRecord unit{};
    zarnu::RegisterTranslationUnit(&unit, &module, "checks.cpp", 0);
    zarnu::DeclarationRecord record{};
    // Bound, the report goes to the host's console.
    const size_t reported = host.Core().Binding().ConsoleOutput().size();
    zarnu::DeclareEntity(&record, EntityBase::DECLARATION, c.id, &unit, c.flags);
    std::string output;
    for (size_t i = reported; i < host.Core().Binding().ConsoleOutput().size(); ++i) {
      output += host.Core().Binding().ConsoleOutput()[i];
    }
    if (c.linked) {
      EXPECT_EQ(output, "") << c.name;
      EXPECT_EQ(module.entities, &record.header) << c.name;
      EXPECT_EQ(record.header.kind, EntityBase::DECLARATION) << c.name;
      // A declaration gains CONSTRUCTED but not DEFINITION, unlike the units, modules,
      // dependencies and initialisation entries above.
      EXPECT_EQ(record.header.flags, c.flags | EntityBase::CONSTRUCTED) << c.name;
      EXPECT_EQ(record.header.owner, &unit.header) << c.name;
    } else {
      EXPECT_NE(output.find(ASSERTION), std::string::npos) << c.name << ": " << output;
      EXPECT_EQ(module.entities, nullptr) << c.name;
      // The checks run before anything is written, so the kind and id text still have the zeros
      // from the record's initialiser.
      EXPECT_EQ(record.header.kind, 0) << c.name;
      EXPECT_EQ(record.header.id.text, nullptr) << c.name;
    }
  }
}

// Linking a record that is already listed would overwrite its next link and could make the list
// loop. DeclareEntity therefore refuses a constructed record, unless the new flags contain
// CLASS_PROXY.
TEST(Registration, ARecordIsNotConstructedTwice) {
  zarnu::ModuleRecord module{};
  zarnu::TranslationUnitRecord unit{};
  zarnu::RegisterTranslationUnit(&unit, &module, "twice.cpp", 0);
  zarnu::DeclarationRecord other{};
  zarnu::DeclarationRecord record{};
  // Declared first so that the record under test has a successor; a damaged next link would then
  // lose this entry or bring up a repeated one.
  zarnu::DeclareEntity(&other, EntityBase::CLASS, zarnu::Id::Literal("net.zarnu.class.other"), &unit, 0);
  zarnu::DeclareEntity(&record, EntityBase::CLASS, zarnu::Id::Literal("net.zarnu.class.twice"), &unit,
                       EntityBase::FINAL);

  testing::internal::CaptureStdout();
  zarnu::DeclareEntity(&record, EntityBase::CLASS, zarnu::Id::Literal("net.zarnu.class.again"), &unit, 0);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find(ASSERTION), std::string::npos) << output;
  EXPECT_STREQ(record.header.id.text, "net.zarnu.class.twice");
  // Entities go in front of the list, so the later record leads.
  EXPECT_EQ(List(module.entities), (std::vector<const EntityBase*>{&record.header, &other.header}));

  // A class proxy is built again in place: its flags start from zero, and it stays listed once.
  testing::internal::CaptureStdout();
  zarnu::DeclareEntity(&record, EntityBase::CLASS, zarnu::Id::Literal("net.zarnu.class.twice"), &unit,
                       EntityBase::CLASS_PROXY);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // FINAL from the first construction is gone, so the flags were replaced and not merged with the
  // old ones.
  EXPECT_EQ(record.header.flags, EntityBase::CLASS_PROXY | EntityBase::CONSTRUCTED);
  EXPECT_EQ(List(module.entities), (std::vector<const EntityBase*>{&record.header, &other.header}));
}

// The rule for a rebuilt class proxy holds for interface records too: the first round links the
// record, and the second fills it again without linking it. A second link would make List return
// repeated entries.
TEST(Registration, AnInterfaceRecordBuiltAgainIsListedOnce) {
  zarnu::ModuleRecord module{};
  zarnu::TranslationUnitRecord unit{};
  zarnu::RegisterTranslationUnit(&unit, &module, "again.cpp", 0);
  zarnu::DeclarationRecord other{};
  zarnu::DeclareEntity(&other, EntityBase::CLASS, zarnu::Id::Literal("net.zarnu.class.other"), &unit, 0);
  zarnu::NonVirtualInterfaceRecord record{};
  void* methods[1] = {};
  for (int round = 0; round < 2; ++round) {
    zarnu::DeclareStaticInterface(&record, "net.zarnu.interface.again", methods, nullptr, "", 0, nullptr,
                                  &unit, EntityBase::CLASS_PROXY);
  }
  EXPECT_EQ(List(module.entities), (std::vector<const EntityBase*>{&record.header, &other.header}));
}

TEST(Registration, SideNodesHangInTheirLists) {
  zarnu::ModuleRecord module{};
  zarnu::TranslationUnitRecord unit{};
  zarnu::RegisterTranslationUnit(&unit, &module, "uses.cpp", 0);
  zarnu::DeclarationRecord target{};
  zarnu::DeclareEntity(&target, EntityBase::DECLARATION, zarnu::Id::Literal("net.zarnu.test.target"), &unit,
                       0);
  zarnu::DependencyRecord dependency{};
  zarnu::AddDependency(&dependency, zarnu::Id::Literal("target"), &unit, "uses.cpp", EntityBase::HIDDEN);

  zarnu::UseNode direct{};
  zarnu::UseNode named{};
  // A use names its target either directly by record or through a dependency record. The two calls
  // fill different fields, and the target field of the other kind stays null.
  zarnu::AddUse(&direct, &target.header, &unit, "zarnu/target.h", 0);
  zarnu::AddNamedUse(&named, ".target", &unit, &dependency.header);
  // Uses are put in front, so the second one added is the head.
  EXPECT_EQ(unit.uses, &named);
  EXPECT_EQ(named.next, &direct);
  EXPECT_EQ(direct.directTarget, &target.header);
  EXPECT_EQ(direct.namedTarget, nullptr);
  EXPECT_STREQ(direct.header, "zarnu/target.h");
  EXPECT_EQ(named.namedTarget, &dependency.header);
  EXPECT_EQ(named.namedTargetAgain, &dependency.header);
  EXPECT_EQ(named.directTarget, nullptr);
  EXPECT_STREQ(named.dependencyName, ".target");

  zarnu::UseNode refused{};
  testing::internal::CaptureStdout();
  // A use without a target is reported and not linked, so the head stays where it was. No host is
  // attached in this test, and the report is captured from standard output.
  zarnu::AddUse(&refused, nullptr, &unit, nullptr, 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(ASSERTION), std::string::npos);
  EXPECT_EQ(unit.uses, &named);

  zarnu::InternedId variable;
  zarnu::InternedIdRequest first{};
  zarnu::InternedIdRequest second{};
  // Two requests may share one variable. Each has its own node and text, and the newer node leads
  // the module's list.
  zarnu::RequestInternedId(&first, &variable, "net.zarnu.test.first", &module);
  zarnu::RequestInternedId(&second, &variable, "net.zarnu.test.second", &module);
  EXPECT_EQ(module.internedIds, &second);
  EXPECT_EQ(second.next, &first);
  EXPECT_EQ(first.variable, &variable);
  EXPECT_STREQ(first.text, "net.zarnu.test.first");

  zarnu::DataTypeRegistration type{};
  // A node may be listed before its data type exists. This one stays null, so its destructor has
  // nothing to release when the test ends.
  zarnu::RegisterDataType(&type, nullptr, &module);
  EXPECT_EQ(module.dataTypes, &type);
  EXPECT_EQ(type.dataType, nullptr);
}

// The release function goes into a table of plain function pointers and cannot carry state of its
// own, so it records its calls in globals.
int g_releasedTypes = 0;
void* g_releasedType = nullptr;
void CountReleasedType(void* type) {
  ++g_releasedTypes;
  g_releasedType = type;
}

// Replaces the release entry in the host's method table with a counting function, lets two nodes
// go out of scope, and checks that only the one with a data type was released.
TEST(Registration, ADataTypeNodeReleasesOnlyATypeTheHostFilled) {
  void*& slot = zarnu::SlotOf(zarnu::DataTypeLibInterface::methods,
                              zarnu::DataTypeLibInterface::SLOT::PrivateHandleUnreferencedType);
  // The table is shared by the whole process, so the former entry is saved and put back before the
  // checks.
  void* const previous = slot;
  slot = reinterpret_cast<void*>(&CountReleasedType);
  alignas(16) uint64_t type[2] = {16, 0};
  zarnu::ModuleRecord module{};
  {
    // The inner scope ends the nodes' lives while the counting function is still in place and the
    // module they are listed in still exists.
    zarnu::DataTypeRegistration unfilled{};
    zarnu::DataTypeRegistration filled{};
    zarnu::RegisterDataType(&unfilled, nullptr, &module);
    zarnu::RegisterDataType(&filled, nullptr, &module);
    // Both nodes are registered with null. Setting the pointer afterwards plays the part of the
    // host, and this same address must reach the release function.
    filled.dataType = &type[1];
  }
  slot = previous;
  EXPECT_EQ(g_releasedTypes, 1);
  EXPECT_EQ(g_releasedType, &type[1]);
}

}  // namespace

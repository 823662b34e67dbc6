// The module record of the real module, read as a host reads it: by byte offsets from g_zarnu.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../support/plugin_fixture.h"
#include "mhost/app/platform.h"
#include "mhost/core/datatypes.h"
#include "mhost/core/errors.h"
#include "mhost/core/wire.h"

namespace {

namespace wire = mhost::wire;

// Most checks compare a flag word as a whole against a combination of these bits, so an unexpected
// extra bit fails as well as a missing one.
constexpr uint32_t ENTITY_CONSTRUCTED = 0x1, HIDDEN = 0x80, REGISTRATION_UNIT = 0x100, DEFINITION = 0x200,
                   FRAMEWORK = 0x1000, FRAMEWORK_REGISTRATION = 0x2000000, PUBLIC = 0x8000000;

using ModuleRecordTest = testsupport::SessionTest;

// The core enumerations declared as data types, by their names in lower case.
constexpr const char* ENUM_DATA_TYPES[] = {
    "iobrowseflags",
    "subsystem",
    "application_urltype",
    "applicationmode",
    "iotimemode",
    "urlcompare",
    "iodetect",
    "openstreamflags",
    "normalizeflags",
    "ioattributes",
    "ioshowinosflags",
    "writemeta",
    "targetaudience",
    "output",
    "valuekind",
    "compareresult",
    "equality",
    "collection_resize_flags",
    "asset_update_policy",
};

struct ValueList {
  const char* id;
  // The order counts, because the values are compared with consecutive places in the record.
  std::vector<std::string> values;
};
const ValueList IDENTIFIER_VALUE_LISTS[] = {
    {"net.zarnu.description.data.info.classification",
     {"unclassified", "type", "struct", "portbundle", "node", "template", "global"}},
    {"net.zarnu.description.base.command",
     {"attribute", "group", "preset", "separator", "string", "exportedstring", "command", "commandseparator",
      "include", "remove", "value"}},
    {"net.zarnu.description.data.base.unit", {"none", "percent", "degree", "meter", "time"}},
};

std::string Text(const void* record) {
  return wire::ReadText(record, wire::entity::ID_TEXT);
}
int32_t Kind(const void* record) {
  return wire::Read<int32_t>(record, wire::entity::KIND);
}
uint32_t Flags(const void* record) {
  return wire::Read<uint32_t>(record, wire::entity::FLAGS);
}

// Follows a chain of records in which the next pointer stands at the given byte offset, and
// returns them in list order. A null head gives an empty vector. The limit of 10000 ends the walk
// if a damaged list runs in a circle, so the test fails on its checks and does not hang.
std::vector<void*> Walk(void* head, size_t next) {
  std::vector<void*> records;
  for (; head != nullptr && records.size() < 10000; head = wire::ReadPointer(head, next))
    records.push_back(head);
  return records;
}

std::vector<void*> Modules(void* root) {
  return Walk(wire::ReadPointer(root, wire::root::MODULES), wire::module::NEXT_MODULE);
}
std::vector<void*> Units(void* module) {
  return Walk(wire::ReadPointer(module, wire::module::UNITS), wire::entity::NEXT);
}
// A module's entities, its units and a unit's children are all linked through the same field,
// entity::NEXT. A record has one such link, so it can hang in only one of these lists at a time.
std::vector<void*> Entities(void* module) {
  return Walk(wire::ReadPointer(module, wire::module::ENTITIES), wire::entity::NEXT);
}
std::vector<void*> Children(void* unit) {
  return Walk(wire::ReadPointer(unit, wire::unit::FIRST_CHILD), wire::entity::NEXT);
}

// Dependencies are not a linked list but an array of ids laid end to end, with id i at i *
// id::SIZE. With a count of zero the array pointer is never used.
std::vector<std::string> Dependencies(void* module) {
  std::vector<std::string> ids;
  const auto* array = static_cast<const char*>(wire::ReadPointer(module, wire::module::DEPENDENCIES));
  for (int64_t i = 0; i < wire::Read<int64_t>(module, wire::module::DEPENDENCY_COUNT); ++i) {
    ids.push_back(wire::ReadText(array + i * wire::id::SIZE, wire::id::TEXT));
  }
  return ids;
}

// The record of a list that carries the id, or null.
void* FindById(const std::vector<void*>& records, const std::string& id) {
  // Returns the first match in list order. Callers must check for null before they read through
  // the result, because the wire functions work on raw offsets.
  for (void* record : records) {
    if (Text(record) == id) return record;
  }
  return nullptr;
}

void* CoreModule(void* root) {
  return FindById(Modules(root), "net.zarnu.core.framework");
}

TEST_F(ModuleRecordTest, ModulesFlagsAndDependencies) {
  auto& host = LoadPlugin();
  void* root = host.Core().Root();
  EXPECT_EQ(wire::Read<int64_t>(root, wire::root::VERSION), 21014);
  struct Expected {
    const char* id;
    uint32_t flags;
    std::vector<std::string> dependencies;
    // The unit's flags differ between modules: only the tool's own module also carries the bit for
    // framework registration.
    uint32_t registerUnitFlags;
  };
  // The list is newest first, and which unit's initialisers run first is the C runtime's choice (link
  // order with the ELF start-up, the reverse with MinGW's): the host reads the modules by id.
  const Expected expected[] = {
      {"net.zarnu.core.framework", PUBLIC | FRAMEWORK, {}, REGISTRATION_UNIT},
      {"net.zarnu.mrv.morvane.framework",
       PUBLIC | FRAMEWORK,
       {"net.zarnu.core.framework", "net.zarnu.mesh_misc.framework"},
       REGISTRATION_UNIT},
      {"net.zarnuexample.tarrowtool",
       0,
       {"net.zarnu.mrv.morvane.framework", "net.zarnu.core.framework"},
       REGISTRATION_UNIT | FRAMEWORK_REGISTRATION},
  };
  const auto modules = Modules(root);
  // The loop below looks up only the ids it expects, so the count is what shows that no further
  // module has registered itself.
  ASSERT_EQ(modules.size(), std::size(expected));
  for (const Expected& e : expected) {
    void* module = FindById(modules, e.id);
    ASSERT_NE(module, nullptr) << e.id;
    EXPECT_EQ(Kind(module), wire::kind::MODULE) << e.id;
    // Every module must be constructed and defined. For the tool, whose own flags are 0, the word
    // is exactly 0x201.
    EXPECT_EQ(Flags(module), e.flags | ENTITY_CONSTRUCTED | DEFINITION) << e.id;
    // The vectors are compared in order, so the sequence of the dependencies is checked along with
    // their names.
    EXPECT_EQ(Dependencies(module), e.dependencies) << e.id;
    EXPECT_EQ(wire::ReadPointer(module, wire::module::ROOT), root) << e.id;
    // Declared by its unit "register", in whose child list it hangs.
    void* unit = wire::ReadPointer(module, wire::entity::OWNER);
    ASSERT_NE(unit, nullptr) << e.id;
    EXPECT_EQ(Text(unit), "register") << e.id;
    EXPECT_EQ(Flags(unit), e.registerUnitFlags | ENTITY_CONSTRUCTED | DEFINITION) << e.id;
    // The links must close in both directions: the module names the unit as its owner, the unit
    // names the module, and the unit's child list contains it.
    EXPECT_EQ(wire::ReadPointer(unit, wire::unit::MODULE), module) << e.id;
    const auto children = Children(unit);
    EXPECT_NE(std::find(children.begin(), children.end(), module), children.end()) << e.id;
  }
}

TEST_F(ModuleRecordTest, EveryIdWordIsTheHashOfItsTextWithTheOwnedFlagClear) {
  auto& host = LoadPlugin();
  int64_t checked = 0;
  // Checks one id, a text pointer with a 64-bit hash beside it, at an offset from its record. A
  // null text must go with a hash of 0. Taking the base and the offset separately lets the same
  // check serve records and the elements of the dependency array.
  auto check = [&checked](const void* base, size_t offset, const std::string& what) {
    const auto* text = wire::Read<const char*>(base, offset + wire::id::TEXT);
    const auto value = wire::Read<uint64_t>(base, offset + wire::id::VALUE);
    EXPECT_EQ(value, text != nullptr ? wire::IdValue(text) : 0)
        << what << " " << (text != nullptr ? text : "");
    // The owned flag marks text that has to be released. The module's own ids must leave it clear,
    // unlike the host's identifier, where it is set.
    EXPECT_EQ(value & wire::id::OWNED, 0u) << what;
    ++checked;
  };
  for (void* module : Modules(host.Core().Root())) {
    const std::string id = Text(module);
    check(module, wire::entity::ID_TEXT, "module");
    const auto* dependencies =
        static_cast<const char*>(wire::ReadPointer(module, wire::module::DEPENDENCIES));
    for (int64_t i = 0; i < wire::Read<int64_t>(module, wire::module::DEPENDENCY_COUNT); ++i) {
      // For the array the offset is counted from its start, so dependency 2 is read at 2 *
      // id::SIZE.
      check(dependencies, static_cast<size_t>(i) * wire::id::SIZE, "dependency of " + id);
    }
    const auto units = Units(module);
    for (void* unit : units) {
      check(unit, wire::entity::ID_TEXT, "unit of " + id);
      EXPECT_EQ(Kind(unit), wire::kind::TRANSLATION_UNIT);
      // A unit is its own owner, while its children and the module's entities point to a unit.
      EXPECT_EQ(wire::ReadPointer(unit, wire::entity::OWNER), unit) << Text(unit);
      EXPECT_EQ(wire::ReadPointer(unit, wire::unit::MODULE), module) << Text(unit);
      // These three fields are read by plain byte offset, and every unit must hold -1, -2 and -1
      // in them once the module is loaded.
      EXPECT_EQ(wire::Read<int64_t>(unit, 112), -1) << Text(unit);
      EXPECT_EQ(wire::Read<int64_t>(unit, 120), -2) << Text(unit);
      EXPECT_EQ(wire::Read<int64_t>(unit, 128), -1) << Text(unit);
      EXPECT_NE(Text(unit), "??") << "a unit was never named";
      for (void* child : Children(unit)) {
        check(child, wire::entity::ID_TEXT, "child of " + Text(unit));
        EXPECT_EQ(wire::ReadPointer(child, wire::entity::OWNER), unit) << Text(child);
      }
    }
    for (void* entity : Entities(module)) {
      check(entity, wire::entity::ID_TEXT, "entity of " + id);
      // Only this one bit is tested, because the other flags vary with the kind of entity. The
      // NvMTable records, for one, carry no definition bit.
      EXPECT_NE(Flags(entity) & ENTITY_CONSTRUCTED, 0u) << Text(entity);
      // The owner must be one of the units gathered from this same module, so an entity that hangs
      // in another module's list is found out.
      void* owner = wire::ReadPointer(entity, wire::entity::OWNER);
      EXPECT_NE(std::find(units.begin(), units.end(), owner), units.end())
          << Text(entity) << " has a foreign owner";
    }
  }
  // If the walks came back empty, no check would run and the test would pass without having looked
  // at anything. This lower bound prevents that.
  EXPECT_GT(checked, 100);
}

TEST_F(ModuleRecordTest, TheCoreModuleCarriesItsInitialisationSteps) {
  auto& host = LoadPlugin();
  void* core = CoreModule(host.Core().Root());
  ASSERT_NE(core, nullptr);
  struct Expected {
    const char* unit;
    const char* dependency;
    // Tells whether the step must also have a function for undoing its work: configuration.cpp has
    // one, cpuid.cpp has none.
    bool freeFunction;
  };
  for (const Expected& e :
       {Expected{"cpuid.cpp", "cpuidinit", false}, Expected{"configuration.cpp", "configuration", true}}) {
    void* unit = FindById(Units(core), e.unit);
    ASSERT_NE(unit, nullptr) << e.unit;
    const auto children = Children(unit);
    // The children are read by index from here on, so a wrong count has to stop the test.
    ASSERT_EQ(children.size(), 2u) << e.unit;
    // The unit also stores its last child directly. That pointer must agree with the end of the
    // walked list, which puts the dependency first and the initialisation step second.
    EXPECT_EQ(wire::ReadPointer(unit, wire::unit::LAST_CHILD), children[1]) << e.unit;
    EXPECT_EQ(Kind(children[0]), wire::kind::DEPENDENCY) << e.unit;
    EXPECT_EQ(Text(children[0]), e.dependency) << e.unit;
    // The dependency record is hidden while the step beside it is not, and both words are compared
    // in full.
    EXPECT_EQ(Flags(children[0]), HIDDEN | ENTITY_CONSTRUCTED | DEFINITION) << e.unit;
    EXPECT_EQ(Kind(children[1]), wire::kind::INITIALIZATION) << e.unit;
    EXPECT_EQ(Text(children[1]), e.unit) << e.unit;
    EXPECT_EQ(Flags(children[1]), ENTITY_CONSTRUCTED | DEFINITION) << e.unit;
    EXPECT_NE(wire::ReadPointer(children[1], wire::initialization::INIT), nullptr) << e.unit;
    EXPECT_EQ(wire::ReadPointer(children[1], wire::initialization::FREE) != nullptr, e.freeFunction)
        << e.unit;
  }
  const auto steps = host.Core().Registry().InitializationsRun();
  // The set leaves open which step ran first. It would also swallow a step that ran twice, so the
  // size of the original list is checked after it.
  EXPECT_EQ(std::set<std::string>(steps.begin(), steps.end()),
            (std::set<std::string>{"cpuid.cpp", "configuration.cpp"}));
  EXPECT_EQ(steps.size(), 2u);
}

TEST_F(ModuleRecordTest, TheCoreModulePublishesErrorsAndRegistries) {
  auto& host = LoadPlugin();
  // Exactly the prototypes the host publishes.
  const std::set<std::string> errors(mhost::ErrorIds().begin(), mhost::ErrorIds().end());
  // The ids were put into a set, so 23 also means that the host's own list holds no duplicates.
  ASSERT_EQ(errors.size(), 23u);
  const std::set<std::string> registries = {"net.zarnu.registry.classtransformers",
                                            "net.zarnu.registry.classes",
                                            "net.zarnu.registry.dataformatreaderfactories",
                                            "net.zarnu.registry.dataformatwriterfactories",
                                            "net.zarnu.registry.datatypecppidentifiers",
                                            "net.zarnu.registry.datatypes",
                                            "net.zarnu.registry.descriptionprocessors",
                                            "net.zarnu.registry.dimensions",
                                            "net.zarnu.registry.executionjobs",
                                            "net.zarnu.registry.fileformathandlers",
                                            "net.zarnu.registry.fileformats",
                                            "net.zarnu.registry.iohandlers",
                                            "net.zarnu.registry.datatype.legacyidentifiers",
                                            "net.zarnu.core.registry.loggertypes",
                                            "net.zarnu.core.registry.loggers",
                                            "net.zarnu.registry.machineimplementationfactories",
                                            "net.zarnu.registry.moduleversioninfos",
                                            "net.zarnu.registry.parametrictypes",
                                            "net.zarnu.datadescription.registry.processenumlist",
                                            "net.zarnu.registry.readarchiveclasses",
                                            "net.zarnu.registry.streamconversiontests",
                                            "net.zarnu.registry.streamconversions",
                                            "net.zarnu.registry.stringdecodings",
                                            "net.zarnu.registry.stringencodings",
                                            "net.zarnu.registry.units",
                                            "net.zarnu.registry.writearchiveclasses"};
  ASSERT_EQ(errors.size(), 23u);
  ASSERT_EQ(registries.size(), 26u);
  // A multiset keeps duplicates, so an object that was published twice fails the comparison at the
  // end, where a set would hide it.
  std::map<int32_t, std::multiset<std::string>> byKind;
  for (void* module : Modules(host.Core().Root())) {
    for (void* entity : Entities(module)) {
      const int32_t kind = Kind(entity);
      // Other kinds of entity, such as the NvMTable records, have tests of their own and are
      // passed over here.
      if (kind != wire::kind::DECLARATION && kind != wire::kind::REGISTRY) continue;
      // Searching every module, and not just the core one, shows that no other module publishes a
      // declaration or a registry.
      EXPECT_EQ(Text(module), "net.zarnu.core.framework") << Text(entity);
      byKind[kind].insert(Text(entity));
      // The host gave each a handle for its initialiser; cells are filled only on demand.
      EXPECT_NE(wire::ReadPointer(entity, wire::declaration::HANDLE), nullptr) << Text(entity);
    }
  }
  // Beside the errors: the text codecs and the default logger, resolved on first use, the enumeration data
  // types and the identifier value lists.
  std::multiset<std::string> declarations(errors.begin(), errors.end());
  declarations.insert(
      {"net.zarnu.core.logger.default", "net.zarnu.stringdecoding.utf8", "net.zarnu.stringencoding.utf8"});
  for (const char* name : ENUM_DATA_TYPES)
    declarations.insert(std::string("net.zarnu.datatype.enum.") + name);
  for (const auto& list : IDENTIFIER_VALUE_LISTS) declarations.insert(list.id);
  // The comparison fails on a missing entry as well as on an extra one. The expected total is 48:
  // 23 errors, 3 objects resolved on first use, 19 enumeration data types and 3 identifier value
  // lists.
  EXPECT_EQ(byKind[wire::kind::DECLARATION], declarations);
  EXPECT_EQ(byKind[wire::kind::REGISTRY], std::multiset<std::string>(registries.begin(), registries.end()));
}

TEST_F(ModuleRecordTest, TheHostWritesItsInitialiserAndIdentifier) {
  auto& host = LoadPlugin();
  void* root = host.Core().Root();
  EXPECT_NE(wire::ReadPointer(root, wire::root::INITIALIZER), nullptr);
  void* text = wire::ReadPointer(root, wire::root::HOST_ID + wire::id::TEXT);
  // The text is read as a C string next, so a null pointer has to stop the test here.
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(static_cast<const char*>(text), mhost::CoreRegistry::HOST_ID);
  // The text lies in a block of the host's allocator, which is why its id must carry the owned
  // flag checked below.
  EXPECT_TRUE(host.Memory().Owns(text));
  // The flag is a bit within the hash word itself, so the expected value is the hash of the text
  // with that bit added.
  EXPECT_EQ(wire::Read<uint64_t>(root, wire::root::HOST_ID + wire::id::VALUE),
            wire::IdValue(mhost::CoreRegistry::HOST_ID) | wire::id::OWNED);
  // The library resets it at exit, releasing the host's block: the fixture's leak check sees it.
}

TEST_F(ModuleRecordTest, RepeatedCyclesReturnEveryBlockAndUnloadTheModule) {
  for (int cycle = 0; cycle < 100; ++cycle) {
    auto& host = LoadPlugin();
    ASSERT_TRUE(host.Loaded()) << "cycle " << cycle;
    ASSERT_EQ(host.SystemInit(), 1) << "cycle " << cycle;
    ASSERT_EQ(host.End(), 1) << "cycle " << cycle;
    // Unloading here, ahead of TearDown, lets the counts be read while the host object still
    // exists. After it even the host's own blocks must be gone, so the expected number is 0 and
    // not a starting count.
    host.Unload();
    // The checks are assertions, so the first bad cycle ends the test with its number and its
    // leaks, before later cycles can add to them.
    ASSERT_EQ(host.Memory().LiveBlocks(), 0) << "cycle " << cycle;
    ASSERT_TRUE(host.Leaks().empty()) << "cycle " << cycle << "\n" << Join(host.Leaks());
    ASSERT_TRUE(host.Faults().empty()) << "cycle " << cycle << "\n" << Join(host.Faults());
    // Gone for real: a module that stayed mapped would keep its records and its exit work undone.
    ASSERT_FALSE(mhost::LoadedModule::IsMapped(MRV_PLUGIN_PATH)) << "cycle " << cycle;
    TearDown();
  }
}

TEST_F(ModuleRecordTest, TheNvMTableRecordsAreFilledWithTheClassOfTheirInterface) {
  auto& host = LoadPlugin();
  void* core = CoreModule(host.Core().Root());
  ASSERT_NE(core, nullptr);
  std::set<std::string> ids;
  for (void* entity : Entities(core)) {
    if (Kind(entity) != wire::kind::NVMTABLE) continue;
    ids.insert(Text(entity));
    // The word is compared whole: these records are constructed but carry no definition bit,
    // unlike the modules and their units.
    EXPECT_EQ(Flags(entity), ENTITY_CONSTRUCTED) << Text(entity);
    // All four records belong to the single unit nvmtables.cpp, and the pointer itself is
    // compared, not just the name.
    EXPECT_EQ(wire::ReadPointer(entity, wire::entity::OWNER), FindById(Units(core), "nvmtables.cpp"))
        << Text(entity);
    // The module supplies both the buffer that takes the table and the function that fills it. The
    // host's view further down tells whether the filling took place.
    EXPECT_NE(wire::ReadPointer(entity, wire::nvmtable::BUFFER), nullptr) << Text(entity);
    EXPECT_NE(wire::ReadPointer(entity, wire::nvmtable::FILLER), nullptr) << Text(entity);
  }
  const std::set<std::string> expected = {"net.zarnu.interface.number2.int",
                                          "net.zarnu.interface.number.float",
                                          "net.zarnu.interface.number.int", "net.zarnu.interface.dimension"};
  EXPECT_EQ(ids, expected);
  // The host's check compares every copied entry with the class's own table.
  std::set<std::string> filled;
  for (const auto& table : host.Core().Binding().NvMTables()) {
    EXPECT_TRUE(table.filled) << table.id;
    EXPECT_EQ(table.methods, 5) << table.id << ": the object interface's five methods first";
    filled.insert(table.id);
  }
  // The ids the host filled must be the same four that the records carry, so none was skipped and
  // none was made up.
  EXPECT_EQ(filled, expected);
}

TEST_F(ModuleRecordTest, UnitsListWhatTheirCodeUses) {
  auto& host = LoadPlugin();
  struct Use {
    std::string target;  // the id of the entity used
    std::string name;    // the dependency name of a named use
    // std::set needs an order. Comparing both fields keeps a direct use and a named use of the
    // same target apart, because their names differ: empty against ".configuration".
    bool operator<(const Use& other) const {
      return std::tie(target, name) < std::tie(other.target, other.name);
    }
  };
  std::map<std::string, std::set<Use>> byUnit;
  // Every entity and child of every module is gathered before the first use is examined, because a
  // use may point to a record in a module that comes later in the list.
  std::set<void*> records;
  for (void* module : Modules(host.Core().Root())) {
    for (void* entity : Entities(module)) records.insert(entity);
    for (void* unit : Units(module)) {
      for (void* child : Children(unit)) records.insert(child);
    }
  }
  for (void* module : Modules(host.Core().Root())) {
    for (void* unit : Units(module)) {
      for (void* use : Walk(wire::ReadPointer(unit, wire::unit::USES), wire::usenode::NEXT)) {
        void* direct = wire::ReadPointer(use, wire::usenode::DIRECT_TARGET);
        void* named = wire::ReadPointer(use, wire::usenode::NAMED_TARGET);
        const std::string name = wire::ReadText(use, wire::usenode::DEPENDENCY_NAME);
        EXPECT_EQ(wire::Read<uint8_t>(use, wire::usenode::FLAG), 0);
        // A use takes one of two forms. It is direct, with a target, no named target and an empty
        // name, or it is named, pointing to a dependency record.
        if (direct != nullptr) {
          EXPECT_EQ(named, nullptr);
          EXPECT_TRUE(name.empty());
          EXPECT_EQ(records.count(direct), 1u) << "a use of a record the module does not list";
          byUnit[Text(module) + "/" + Text(unit)].insert({Text(direct), ""});
        } else {
          ASSERT_NE(named, nullptr);
          // A named use stores its target in two fields, and both must hold the same pointer.
          EXPECT_EQ(wire::ReadPointer(use, wire::usenode::NAMED_TARGET_AGAIN), named);
          EXPECT_EQ(Kind(named), wire::kind::DEPENDENCY);
          // The name of the use is the id of the dependency with a dot in front: the record
          // "configuration" is used as ".configuration".
          EXPECT_EQ("." + Text(named), name);
          byUnit[Text(module) + "/" + Text(unit)].insert({Text(named), name});
        }
      }
    }
  }
  const auto has = [&byUnit](const std::string& unit, const std::string& target,
                             const std::string& name = "") {
    // Asking for a unit that was never seen adds an empty set to the map and yields false, so a
    // wrong unit name shows up as a failed check. Leaving out the name asks for a direct use.
    return byUnit[unit].count({target, name}) == 1;
  };
  // The other framework's register unit reaches the core module's two initialisation steps by
  // dependency name, the same pair that the core module's own units declare.
  EXPECT_TRUE(has("net.zarnu.mrv.morvane.framework/register", "cpuidinit", ".cpuidinit"));
  EXPECT_TRUE(has("net.zarnu.mrv.morvane.framework/register", "configuration", ".configuration"));
  EXPECT_TRUE(has("net.zarnu.core.framework/diagnosticstring.cpp", "configuration", ".configuration"));
  EXPECT_TRUE(has("net.zarnu.core.framework/string.cpp", "net.zarnu.interface.string"));
  EXPECT_TRUE(has("net.zarnu.core.framework/cpuid.cpp", "net.zarnu.interface.datatypelib"));
  EXPECT_TRUE(has("net.zarnu.core.framework/datatype.cpp", "net.zarnu.error.unregistereddatatype"));
  EXPECT_TRUE(has("net.zarnu.core.framework/nvmtables.cpp", "net.zarnu.interface.class"));
}

TEST_F(ModuleRecordTest, DataTypesAreDeclaredAndComputedOnDemand) {
  auto& host = LoadPlugin();
  void* core = CoreModule(host.Core().Root());
  ASSERT_NE(core, nullptr);
  // Data types have a list of their own with its own link field, separate from the module's
  // entities. Each node has a getter from the start and a type pointer that stays null until the
  // type is needed.
  const auto nodes = Walk(wire::ReadPointer(core, wire::module::DATA_TYPES), wire::datatypenode::NEXT);
  ASSERT_EQ(nodes.size(), 4u);
  for (void* node : nodes) EXPECT_NE(wire::ReadPointer(node, wire::datatypenode::GETTER), nullptr);
  // Binding read the processor features as "bool": that one type is computed, the others wait.
  void* boolType = host.Core().DataTypes().Find("net.zarnu.datatype.bool");
  std::vector<void*> computed;
  for (void* node : nodes) {
    if (void* type = wire::ReadPointer(node, wire::datatypenode::TYPE)) computed.push_back(type);
  }
  // Exactly one type may be present, and it must be the very object that the host returns for this
  // id, not a copy.
  EXPECT_EQ(computed, std::vector<void*>{boolType});
  // The enumeration data types are published objects whose cells the host fills on demand.
  int enumerations = 0;
  for (void* entity : Entities(core)) {
    const std::string id = Text(entity);
    // With position 0, rfind matches only a prefix, so this passes over every entity that is not
    // an enumeration data type.
    if (id.rfind("net.zarnu.datatype.enum.", 0) != 0) continue;
    ++enumerations;
    EXPECT_EQ(Kind(entity), wire::kind::DECLARATION) << id;
    // The cell must still be null at this point, otherwise the call below would prove nothing
    // about filling on demand.
    EXPECT_EQ(wire::ReadPointer(entity, wire::declaration::CELL), nullptr) << id;
    char result[16];
    // The initialiser is the function pointer that the host wrote into the root record, read back
    // from there and called the way a user of the record would call it. What it puts into result
    // is not examined; the cell shows whether it worked.
    const auto initializer =
        wire::Read<void* (*)(void*, void*, const void*)>(host.Core().Root(), wire::root::INITIALIZER);
    initializer(result, wire::ReadPointer(entity, wire::declaration::HANDLE), static_cast<char*>(entity) + 8);
    // There are two steps of indirection: the record's field points to a cell, and the cell holds
    // the pointer to the type object.
    auto* const* cell = static_cast<void* const*>(wire::ReadPointer(entity, wire::declaration::CELL));
    ASSERT_NE(cell, nullptr) << id;
    EXPECT_EQ(*cell, host.Core().DataTypes().Find(id));
    // The stored size is that of the enumeration's values in bytes: 8 for valuekind and 4 for the
    // other eighteen.
    EXPECT_EQ(wire::Read<int64_t>(*cell, mhost::typeobject::SIZE),
              id == "net.zarnu.datatype.enum.valuekind" ? 8 : 4);
  }
  // This matches the length of ENUM_DATA_TYPES and makes sure that the loop did not simply pass
  // over everything.
  EXPECT_EQ(enumerations, 19);
}

TEST_F(ModuleRecordTest, IdentifierValueListsHoldTheirValuesHashed) {
  auto& host = LoadPlugin();
  void* core = CoreModule(host.Core().Root());
  ASSERT_NE(core, nullptr);
  for (const auto& list : IDENTIFIER_VALUE_LISTS) {
    void* record = nullptr;
    for (void* entity : Entities(core)) {
      if (Text(entity) == list.id) record = entity;
    }
    // The values are read through this pointer, so a list that was not found has to stop the test
    // here.
    ASSERT_NE(record, nullptr) << list.id;
    EXPECT_EQ(Kind(record), wire::kind::DECLARATION);
    for (size_t i = 0; i < list.values.size(); ++i) {
      // The values start at byte 80 of the record and follow each other without gaps, each a full
      // id of text and hash. For the classification list, "struct" has index 2 and is read at 80 +
      // 2 * id::SIZE.
      const size_t at = 80 + i * wire::id::SIZE;
      EXPECT_EQ(wire::ReadText(record, at + wire::id::TEXT), list.values[i]) << list.id;
      // The hash stored beside each text must equal the one the host computes, with the owned flag
      // clear.
      EXPECT_EQ(wire::Read<uint64_t>(record, at + wire::id::VALUE), wire::IdValue(list.values[i])) << list.id;
    }
  }
}

}  // namespace

// The module record of the real module, read as a host reads it: by byte offsets from g_zarnu.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/plugin_fixture.h"
#include "mhost/core_errors.h"
#include "mhost/platform.h"
#include "mhost/wire.h"

namespace {

namespace wire = mhost::wire;

constexpr uint32_t CONSTRUCTED = 0x1, HIDDEN = 0x80, REGISTRATION_UNIT = 0x100, DEFINITION = 0x200,
                   FRAMEWORK = 0x1000, FRAMEWORK_REGISTRATION = 0x2000000, PUBLIC = 0x8000000;

using ModuleRecordTest = testsupport::SessionTest;

std::string Text(const void* record) {
  return wire::ReadText(record, wire::entity::ID_TEXT);
}
int32_t Kind(const void* record) {
  return wire::Read<int32_t>(record, wire::entity::KIND);
}
uint32_t Flags(const void* record) {
  return wire::Read<uint32_t>(record, wire::entity::FLAGS);
}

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
std::vector<void*> Entities(void* module) {
  return Walk(wire::ReadPointer(module, wire::module::ENTITIES), wire::entity::NEXT);
}
std::vector<void*> Children(void* unit) {
  return Walk(wire::ReadPointer(unit, wire::unit::FIRST_CHILD), wire::entity::NEXT);
}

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
  for (void* record : records) {
    if (Text(record) == id) return record;
  }
  return nullptr;
}

TEST_F(ModuleRecordTest, ModulesFlagsAndDependencies) {
  auto& host = LoadPlugin();
  void* root = host.Core().Root();
  EXPECT_EQ(wire::Read<int64_t>(root, wire::root::VERSION), 21014);
  struct Expected {
    const char* id;
    uint32_t flags;
    std::vector<std::string> dependencies;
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
  ASSERT_EQ(modules.size(), std::size(expected));
  for (const Expected& e : expected) {
    void* module = FindById(modules, e.id);
    ASSERT_NE(module, nullptr) << e.id;
    EXPECT_EQ(Kind(module), wire::kind::MODULE) << e.id;
    EXPECT_EQ(Flags(module), e.flags | CONSTRUCTED | DEFINITION) << e.id;
    EXPECT_EQ(Dependencies(module), e.dependencies) << e.id;
    EXPECT_EQ(wire::ReadPointer(module, wire::module::ROOT), root) << e.id;
    // Declared by its unit "register", in whose child list it hangs.
    void* unit = wire::ReadPointer(module, wire::entity::OWNER);
    ASSERT_NE(unit, nullptr) << e.id;
    EXPECT_EQ(Text(unit), "register") << e.id;
    EXPECT_EQ(Flags(unit), e.registerUnitFlags | CONSTRUCTED | DEFINITION) << e.id;
    EXPECT_EQ(wire::ReadPointer(unit, wire::unit::MODULE), module) << e.id;
    const auto children = Children(unit);
    EXPECT_NE(std::find(children.begin(), children.end(), module), children.end()) << e.id;
  }
}

TEST_F(ModuleRecordTest, EveryIdWordIsTheHashOfItsTextWithTheOwnedFlagClear) {
  auto& host = LoadPlugin();
  int64_t checked = 0;
  auto check = [&checked](const void* base, size_t offset, const std::string& what) {
    const auto* text = wire::Read<const char*>(base, offset + wire::id::TEXT);
    const auto value = wire::Read<uint64_t>(base, offset + wire::id::VALUE);
    EXPECT_EQ(value, text != nullptr ? wire::IdValue(text) : 0)
        << what << " " << (text != nullptr ? text : "");
    EXPECT_EQ(value & wire::id::OWNED, 0u) << what;
    ++checked;
  };
  for (void* module : Modules(host.Core().Root())) {
    const std::string id = Text(module);
    check(module, wire::entity::ID_TEXT, "module");
    const auto* dependencies =
        static_cast<const char*>(wire::ReadPointer(module, wire::module::DEPENDENCIES));
    for (int64_t i = 0; i < wire::Read<int64_t>(module, wire::module::DEPENDENCY_COUNT); ++i) {
      check(dependencies, static_cast<size_t>(i) * wire::id::SIZE, "dependency of " + id);
    }
    const auto units = Units(module);
    for (void* unit : units) {
      check(unit, wire::entity::ID_TEXT, "unit of " + id);
      EXPECT_EQ(Kind(unit), wire::kind::TRANSLATION_UNIT);
      EXPECT_EQ(wire::ReadPointer(unit, wire::entity::OWNER), unit) << Text(unit);
      EXPECT_EQ(wire::ReadPointer(unit, wire::unit::MODULE), module) << Text(unit);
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
      EXPECT_NE(Flags(entity) & CONSTRUCTED, 0u) << Text(entity);
      void* owner = wire::ReadPointer(entity, wire::entity::OWNER);
      EXPECT_NE(std::find(units.begin(), units.end(), owner), units.end())
          << Text(entity) << " has a foreign owner";
    }
  }
  EXPECT_GT(checked, 100);
}

TEST_F(ModuleRecordTest, TheCoreModuleCarriesItsInitialisationSteps) {
  auto& host = LoadPlugin();
  void* core = FindById(Modules(host.Core().Root()), "net.zarnu.core.framework");
  ASSERT_NE(core, nullptr);
  struct Expected {
    const char* unit;
    const char* dependency;
    bool freeFunction;
  };
  for (const Expected& e :
       {Expected{"cpuid.cpp", "cpuidinit", false}, Expected{"configuration.cpp", "configuration", true}}) {
    void* unit = FindById(Units(core), e.unit);
    ASSERT_NE(unit, nullptr) << e.unit;
    const auto children = Children(unit);
    ASSERT_EQ(children.size(), 2u) << e.unit;
    EXPECT_EQ(wire::ReadPointer(unit, wire::unit::LAST_CHILD), children[1]) << e.unit;
    EXPECT_EQ(Kind(children[0]), wire::kind::DEPENDENCY) << e.unit;
    EXPECT_EQ(Text(children[0]), e.dependency) << e.unit;
    EXPECT_EQ(Flags(children[0]), HIDDEN | CONSTRUCTED | DEFINITION) << e.unit;
    EXPECT_EQ(Kind(children[1]), wire::kind::INITIALIZATION) << e.unit;
    EXPECT_EQ(Text(children[1]), e.unit) << e.unit;
    EXPECT_EQ(Flags(children[1]), CONSTRUCTED | DEFINITION) << e.unit;
    EXPECT_NE(wire::ReadPointer(children[1], wire::initialization::INIT), nullptr) << e.unit;
    EXPECT_EQ(wire::ReadPointer(children[1], wire::initialization::FREE) != nullptr, e.freeFunction)
        << e.unit;
  }
  const auto steps = host.Core().Registry().InitializationsRun();
  EXPECT_EQ(std::set<std::string>(steps.begin(), steps.end()),
            (std::set<std::string>{"cpuid.cpp", "configuration.cpp"}));
  EXPECT_EQ(steps.size(), 2u);
}

TEST_F(ModuleRecordTest, TheCoreModulePublishesErrorsAndRegistries) {
  auto& host = LoadPlugin();
  // Exactly the prototypes the host publishes.
  const std::set<std::string> errors(mhost::ErrorIds().begin(), mhost::ErrorIds().end());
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
  std::map<int32_t, std::multiset<std::string>> byKind;
  for (void* module : Modules(host.Core().Root())) {
    for (void* entity : Entities(module)) {
      const int32_t kind = Kind(entity);
      if (kind != wire::kind::DECLARATION && kind != wire::kind::REGISTRY) continue;
      EXPECT_EQ(Text(module), "net.zarnu.core.framework") << Text(entity);
      byKind[kind].insert(Text(entity));
      // The host gave each a handle for its initialiser; cells are filled only on demand.
      EXPECT_NE(wire::ReadPointer(entity, wire::declaration::HANDLE), nullptr) << Text(entity);
    }
  }
  // Beside the errors: the text codecs and the default logger, resolved on first use.
  std::multiset<std::string> declarations(errors.begin(), errors.end());
  declarations.insert(
      {"net.zarnu.core.logger.default", "net.zarnu.stringdecoding.utf8", "net.zarnu.stringencoding.utf8"});
  EXPECT_EQ(byKind[wire::kind::DECLARATION], declarations);
  EXPECT_EQ(byKind[wire::kind::REGISTRY], std::multiset<std::string>(registries.begin(), registries.end()));
}

TEST_F(ModuleRecordTest, TheHostWritesItsInitialiserAndIdentifier) {
  auto& host = LoadPlugin();
  void* root = host.Core().Root();
  EXPECT_NE(wire::ReadPointer(root, wire::root::INITIALIZER), nullptr);
  void* text = wire::ReadPointer(root, wire::root::HOST_ID + wire::id::TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(static_cast<const char*>(text), mhost::CoreRegistry::HOST_ID);
  EXPECT_TRUE(host.Memory().Owns(text));
  EXPECT_EQ(wire::Read<uint64_t>(root, wire::root::HOST_ID + wire::id::VALUE),
            wire::IdValue(mhost::CoreRegistry::HOST_ID) | wire::id::OWNED);
  // The library resets it at exit, releasing the host's block: the fixture's leak check sees it.
}

TEST_F(ModuleRecordTest, RepeatedCyclesReturnEveryBlockAndUnloadTheModule) {
  for (int cycle = 0; cycle < 100; ++cycle) {
    auto& host = LoadPlugin();
    ASSERT_TRUE(host.Loaded()) << "cycle " << cycle;
    ASSERT_EQ(host.SystemInit(), 1) << "cycle " << cycle;
    ASSERT_EQ(host.Main(3), 1) << "cycle " << cycle;
    host.Unload();
    ASSERT_EQ(host.Memory().LiveBlocks(), 0) << "cycle " << cycle;
    ASSERT_TRUE(host.Leaks().empty()) << "cycle " << cycle << "\n" << Join(host.Leaks());
    ASSERT_TRUE(host.Faults().empty()) << "cycle " << cycle << "\n" << Join(host.Faults());
    // Gone for real: a module that stayed mapped would keep its records and its exit work undone.
    ASSERT_FALSE(mhost::LoadedModule::IsMapped(MRV_PLUGIN_PATH)) << "cycle " << cycle;
    TearDown();
  }
}

}  // namespace

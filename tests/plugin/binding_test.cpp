// Binding of the real module's interfaces: what the installers hand the host, which slots they stub,
// and the records the host reads, all by the stand-in's own byte offsets.
#include "mhost/core/binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../support/plugin_fixture.h"
#include "mhost/core/wire.h"

namespace {

using BindingTest = testsupport::SessionTest;
using mhost::wire::Read;
using mhost::wire::ReadPointer;
using mhost::wire::ReadText;

constexpr char SYSTEM[] = "net.zarnu.interface.system";
// Single bits of an entity's flags word, which the tests combine and compare for equality, so an
// unexpected extra bit fails them too.
constexpr uint32_t CONSTRUCTED = 0x1, INITIALIZED = 0x4, SINGLE_BASE = 0x400, SINGLE_IMPLEMENTATION = 0x20000;
// The reference kind is a value in the top four bits, not a set of separate bits: 0x50000000
// contains the bit of 0x40000000. Mask with 0xF0000000 and compare the whole value; testing one
// bit would confuse the kinds.
constexpr uint32_t REFERENCE_NONE = 0, REFERENCE_NORMAL = 0x30000000, REFERENCE_CONST = 0x40000000,
                   REFERENCE_COPY_ON_WRITE = 0x50000000;
// The kind byte of a slot that the installer fills with a stub of its own.
constexpr int32_t KIND_OTHER = 6;
// INTERFACE record offsets.
constexpr size_t OFFSET = 72, BASES = 88, METHOD_NAMES = 96, NAME_TEXT = 104, NAME_VALUE = 112,
                 TYPE_NAME = 120, LAST_WORD = 136;

// Collects the entities of one kind from every loaded module, in module order. The pointers are
// the modules' own records, not copies, so what is read through them is what the host sees.
std::vector<void*> Entities(mhost::Session& host, int32_t kind) {
  std::vector<void*> found;
  for (const auto& module : host.Core().Modules()) {
    for (void* entity : module.entities) {
      if (Read<int32_t>(entity, mhost::wire::entity::KIND) == kind) found.push_back(entity);
    }
  }
  return found;
}

// Returns the first record of the kind whose id text matches, or null, so callers assert the
// result before reading offsets from it.
void* Find(mhost::Session& host, int32_t kind, const std::string& id) {
  for (void* entity : Entities(host, kind)) {
    if (ReadText(entity, mhost::wire::entity::ID_TEXT) == id) return entity;
  }
  return nullptr;
}

// Splits a packed name list: NUL-terminated strings back to back, closed by an empty one. A null
// pointer gives an empty list. For "a", "bc" and the closing empty string the pointer moves by 2,
// then by 3, and stops.
std::vector<std::string> Names(const char* packed) {
  std::vector<std::string> names;
  while (packed != nullptr && *packed != 0) {
    names.emplace_back(packed);
    packed += names.back().size() + 1;
  }
  return names;
}

// The expected kinds hold a 6 at indexes 1, 25, 27 and 30 and nowhere else, the same four slots
// the installation lists as stubs.
TEST_F(BindingTest, SystemInstallerWritesExactlySlots1_25_27_30AndHandsOver33Kinds) {
  auto& host = LoadPlugin();
  const auto* system = host.Core().Binding().FindInstallation(SYSTEM);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->stubSlots, (std::vector<int64_t>{1, 25, 27, 30}));
  EXPECT_EQ(system->count, 33);
  // The installation must refer to the very record the module registered, and its table must be
  // the one that record points to; an equal copy would not pass.
  EXPECT_EQ(system->record, Find(host, mhost::wire::kind::NONVIRTUAL_INTERFACE, SYSTEM));
  EXPECT_EQ(system->table, ReadPointer(system->record, mhost::wire::nvinterface::METHODS));
  const std::vector<uint8_t> kinds = {0, 6, 2, 2, 2, 1, 2, 2, 2, 0, 4, 2, 2, 2, 2, 2, 2,
                                      2, 2, 0, 2, 2, 2, 0, 2, 6, 0, 6, 0, 2, 6, 0, 0};
  EXPECT_EQ(system->kinds, kinds);
}

// Derives the expected stub slots from the kinds instead of listing them for each interface: the
// indexes whose kind is KIND_OTHER, in ascending order, must equal the recorded stubs.
TEST_F(BindingTest, EveryInstallerStubsExactlyItsOtherSlots) {
  auto& host = LoadPlugin();
  const auto& installations = host.Core().Binding().Installations();
  EXPECT_EQ(installations.size(), 68u);  // 59 interfaces and 9 records of static methods
  for (const auto& installation : installations) {
    std::vector<int64_t> other;
    for (size_t slot = 0; slot < installation.kinds.size(); ++slot) {
      if (installation.kinds[slot] == KIND_OTHER) other.push_back(static_cast<int64_t>(slot));
    }
    // There is one kind byte for each slot, so an index into the kinds is also a slot number.
    EXPECT_EQ(installation.kinds.size(), static_cast<size_t>(installation.count)) << installation.id;
    EXPECT_EQ(installation.stubSlots, other) << installation.id;
  }
  // No OTHER kind: the installer only forwards to the host.
  const auto* locks = host.Core().Binding().FindInstallation("net.zarnu.interface.lockservices");
  ASSERT_NE(locks, nullptr);
  EXPECT_EQ(locks->count, 9);
  EXPECT_TRUE(locks->stubSlots.empty());
  EXPECT_EQ(locks->kinds, std::vector<uint8_t>(9, 0));
}

// The number of these records equals the number of installations. The cases then check each field
// by the host's offsets and one method name by its slot.
TEST_F(BindingTest, NonVirtualRecordsCarryIdCountNamesAndReferenceKind) {
  auto& host = LoadPlugin();
  EXPECT_EQ(Entities(host, mhost::wire::kind::NONVIRTUAL_INTERFACE).size(), 68u);
  struct Case {
    const char* id;
    int64_t count;
    uint32_t reference;
    int64_t slot;
    const char* name;
  };
  // Slots 20 and 21 of the system interface share the name before the @ and differ only in the
  // suffix, so a lookup needs the full string. Several rows name the last slot, such as 36 of 37
  // or 4 of 5, which shows that the list reaches its end.
  const Case cases[] = {
      {SYSTEM, 33, REFERENCE_NONE, 21, "SetCurrentError@8985c0f811dcb1df"},
      {SYSTEM, 33, REFERENCE_NONE, 20, "SetCurrentError@3236b8134637e204"},
      {"net.zarnu.interface.string", 45, REFERENCE_COPY_ON_WRITE, 0, "Free@6b89c862671671d5"},
      {"net.zarnu.interface.cstring", 37, REFERENCE_COPY_ON_WRITE, 36,
       "GetAndCacheConstString@7bdde785d9c7a3bd"},
      {"net.zarnu.interface.stringconversion", 22, REFERENCE_NONE, 19, "FormatXArgs@ee1650e6235338bb"},
      {"net.zarnu.interface.dll", 12, REFERENCE_NORMAL, 7, "Release@a54f4799cbe1a498"},
      {"net.zarnu.interface.class", 22, REFERENCE_CONST, 17, "DestructInstance@0"},
      {"net.zarnu.interface.datatypelib", 41, REFERENCE_NONE, 37, "PrivateHandleUnreferencedType@0"},
      {"net.zarnu.interface.weakrefservices", 12, REFERENCE_NONE, 2, "RemoveWeakReference@0"},
      {"net.zarnu.interface.application", 12, REFERENCE_NONE, 7, "Unnamed7@0"},
      {"net.zarnu.interface.urlfilecacheentry", 3, REFERENCE_CONST, 0, "Free@0"},
      {"net.zarnu.reflection.interface.proxy", 5, REFERENCE_NONE, 4, "Unnamed4@0"},
      {"net.zarnu.interface.datadescriptiondefinition", 5, REFERENCE_NONE, 0, "Unnamed0@0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    void* record = Find(host, mhost::wire::kind::NONVIRTUAL_INTERFACE, c.id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Read<uint64_t>(record, mhost::wire::entity::ID_VALUE), mhost::wire::IdValue(c.id));
    EXPECT_EQ(Read<int64_t>(record, mhost::wire::nvinterface::METHOD_COUNT), c.count);
    // The flags must match exactly: a copy-on-write interface reads 0x50000005, which is
    // 0x50000000 with the constructed and initialized bits.
    EXPECT_EQ(Read<uint32_t>(record, mhost::wire::entity::FLAGS), CONSTRUCTED | INITIALIZED | c.reference);
    EXPECT_EQ(ReadPointer(record, mhost::wire::nvinterface::FALLBACK), nullptr);
    const auto names = host.Core().Binding().MethodNames(c.id);
    // Must stop the test on a wrong length, because the next line indexes the names by slot.
    ASSERT_EQ(names.size(), static_cast<size_t>(c.count));
    EXPECT_EQ(names[static_cast<size_t>(c.slot)], c.name);
  }
}

// Checks first what all virtual records share, then a few records in detail for the two ways in
// which they store their bases.
TEST_F(BindingTest, VirtualRecordsCarryTypeNameBasesNamesAndTheHostsOffset) {
  auto& host = LoadPlugin();
  const auto virtuals = Entities(host, mhost::wire::kind::INTERFACE);
  EXPECT_EQ(virtuals.size(), 78u);
  std::map<uint32_t, int> references;
  for (void* record : virtuals) {
    const std::string id = ReadText(record, mhost::wire::entity::ID_TEXT);
    SCOPED_TRACE(id);
    const auto flags = Read<uint32_t>(record, mhost::wire::entity::FLAGS);
    // Keeps only the reference kind: flags of 0x50000401 count under 0x50000000.
    ++references[flags & 0xF0000000u];
    EXPECT_EQ(ReadText(record, NAME_TEXT), id);
    EXPECT_EQ(Read<uint64_t>(record, NAME_VALUE), mhost::wire::IdValue(id));
    EXPECT_EQ(Read<int64_t>(record, LAST_WORD), -1);
    EXPECT_EQ(Read<int64_t>(record, OFFSET), host.Core().Binding().OffsetOf(id));
    // Looking for the prefix at position 0 only makes this a test that the type name starts with
    // "zarnu.".
    EXPECT_EQ(ReadText(record, TYPE_NAME).rfind("zarnu.", 0), 0u);
  }
  // The three counts add up to 78, the number of virtual records, so none of them has the
  // reference kind none.
  EXPECT_EQ(references[REFERENCE_NORMAL], 43);
  EXPECT_EQ(references[REFERENCE_CONST], 9);
  EXPECT_EQ(references[REFERENCE_COPY_ON_WRITE], 26);

  void* object = Find(host, mhost::wire::kind::INTERFACE, "net.zarnu.interface.object");
  void* error = Find(host, mhost::wire::kind::INTERFACE, "net.zarnu.interface.error");
  void* numberInt = Find(host, mhost::wire::kind::INTERFACE, "net.zarnu.interface.number.int");
  void* stream = Find(host, mhost::wire::kind::INTERFACE, "net.zarnu.interface.streamconversion");
  ASSERT_TRUE(object && error && numberInt && stream);

  EXPECT_EQ(ReadText(object, TYPE_NAME), "zarnu.ObjectInterface");
  // The exact comparison also shows that the initialized bit, set in the non-virtual records, is
  // not set here.
  EXPECT_EQ(Read<uint32_t>(object, mhost::wire::entity::FLAGS), CONSTRUCTED | REFERENCE_NORMAL);
  EXPECT_EQ(ReadPointer(ReadPointer(object, BASES), 0), nullptr);  // the root: an empty base array
  EXPECT_EQ(Names(static_cast<const char*>(ReadPointer(object, METHOD_NAMES))),
            (std::vector<std::string>{"ToString@7de9f6f51c89c899", "InitObject@a54f4799cbe1a498",
                                      "IsEqual@461edd3261b22fbd", "Compare@2086e2255360fea5",
                                      "GetHashCodeImpl@95445951"}));

  EXPECT_EQ(ReadText(error, TYPE_NAME), "zarnu.ErrorInterface");
  EXPECT_EQ(Read<uint32_t>(error, mhost::wire::entity::FLAGS),
            CONSTRUCTED | SINGLE_BASE | REFERENCE_COPY_ON_WRITE);
  // With SINGLE_BASE set, the bases field points straight at the base's record; without it, the
  // field points at an array of record pointers that ends with null. Reading one form as the other
  // would take a record's first bytes for a pointer.
  EXPECT_EQ(ReadPointer(error, BASES), object);
  const auto errorNames = Names(static_cast<const char*>(ReadPointer(error, METHOD_NAMES)));
  ASSERT_EQ(errorNames.size(), 15u);
  EXPECT_EQ(errorNames[1], "SetLocation@1775b50675d4dfdf");
  EXPECT_EQ(errorNames[14], "PrivateSetDebugError@0a91ca9694ef5c50");

  EXPECT_EQ(ReadText(numberInt, TYPE_NAME), "zarnu.NumberInterface<Int,4>");
  EXPECT_EQ(Read<uint32_t>(numberInt, mhost::wire::entity::FLAGS),
            CONSTRUCTED | REFERENCE_NORMAL | SINGLE_IMPLEMENTATION);
  // This record has one base but no SINGLE_BASE flag, so it uses the array form: the base is at
  // byte 0 and the closing null at byte 8.
  EXPECT_EQ(ReadPointer(ReadPointer(numberInt, BASES), 8), nullptr);  // one base, then the end

  EXPECT_EQ(ReadText(stream, TYPE_NAME), "zarnu.StreamConversionInterface");
  EXPECT_EQ(Names(static_cast<const char*>(ReadPointer(stream, METHOD_NAMES))),
            (std::vector<std::string>{"GetBlockSize@0", "Convert@0"}));
  void* encoding = Find(host, mhost::wire::kind::INTERFACE, "net.zarnu.interface.stringencoding");
  ASSERT_NE(encoding, nullptr);
  // Comparing the field with the record itself works because this interface stores its single base
  // directly, as the error interface does.
  EXPECT_EQ(ReadPointer(encoding, BASES), stream);

  // Offsets are the host's: distinct for every interface.
  std::vector<int64_t> offsets;
  for (void* record : virtuals) offsets.push_back(Read<int64_t>(record, OFFSET));
  // Sorting puts equal offsets side by side, so finding no equal neighbours proves that all of
  // them differ.
  std::sort(offsets.begin(), offsets.end());
  EXPECT_EQ(std::adjacent_find(offsets.begin(), offsets.end()), offsets.end());
}

// Finds each hook's slot through its full name and compares the function there with the one the
// host offers under that name, so no slot number is written into the test.
TEST_F(BindingTest, MemoryHooksAreBoundByName) {
  auto& host = LoadPlugin();
  void* record = Find(host, mhost::wire::kind::NONVIRTUAL_INTERFACE, SYSTEM);
  ASSERT_NE(record, nullptr);
  auto** table = static_cast<void**>(ReadPointer(record, mhost::wire::nvinterface::METHODS));
  std::map<std::string, void*> bound;
  for (const auto& method : mhost::SystemInterfaceMethods()) bound[method.name] = method.function;
  const auto names = host.Core().Binding().MethodNames(SYSTEM);
  for (const char* name :
       {"Alloc@ea0e9c2880c712f4", "AllocClear@ea0e9c2880c712f4", "Realloc@2162956cfcc7778a",
        "Free@9d3e826847b8afb9", "FreeWithDestructorI@6b1a30c0b982b124"}) {
    // Names are listed in slot order, so the distance from the beginning is the slot. A missing
    // name gives the list's length, 33, which the assertion rejects before the table is read at
    // that index.
    const auto slot = std::find(names.begin(), names.end(), name) - names.begin();
    ASSERT_LT(slot, 33) << name;
    EXPECT_EQ(table[slot], bound[name]) << name;
  }
}

}  // namespace

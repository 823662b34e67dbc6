#pragma once
// Static registration records. Every module, unit, interface and published object of the library is a
// record in writable data, built by static initialisers at load and chained under g_zarnu, which the
// host walks after loading. All records are wire formats: the host reads them by byte offset.
#include <cstddef>
#include <cstdint>

#include "zarnu/compiler.h"
#include "zarnu/constantids.h"
#include "zarnu/enumnames.h"
#include "zarnu/utilities/apibaseid.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

// Record kinds and flags, as the core runtime prints them.
#define ZARNU_ENTITY_TYPE_MEMBERS(X) \
  X(INVALID_0, 0)                    \
  X(INTERFACE, 1)                    \
  X(INTERFACE_NVMTABLE, 2)           \
  X(NONVIRTUAL_INTERFACE, 3)         \
  X(DECLARATION, 4)                  \
  X(COMPONENT, 5)                    \
  X(CLASS, 6)                        \
  X(TRANSLATION_UNIT, 7)             \
  X(MODULE, 8)                       \
  X(INITIALIZATION, 9)               \
  X(DEPENDENCY, 10)                  \
  X(REGISTRY, 11)                    \
  X(REGISTRY_MODULE, 12)             \
  X(GLOBAL, 13)                      \
  X(COUNT, 14)
#define ZARNU_ENTITY_FLAGS_MEMBERS(X)           \
  X(NONE, 0)                                    \
  X(CONSTRUCTED, 0x1)                           \
  X(DISABLED, 0x2)                              \
  X(INITIALIZED, 0x4)                           \
  X(INITIALIZING, 0x8)                          \
  X(INITIALIZATION_FAILED, 0x10)                \
  X(NULL_AS_DEFAULT, 0x20)                      \
  X(USED, 0x40)                                 \
  X(HIDDEN, 0x80)                               \
  X(REGISTRATION_UNIT, 0x100)                   \
  X(DEFINITION, 0x200)                          \
  X(SINGLE_BASE, 0x400)                         \
  X(EXPLICIT, 0x800)                            \
  X(FRAMEWORK, 0x1000)                          \
  X(CORE, 0x2000)                               \
  X(PROXY, 0x4000)                              \
  X(CLASS_PROXY, 0x8000)                        \
  X(FINAL, 0x10000)                             \
  X(SINGLE_IMPLEMENTATION, 0x20000)             \
  X(MAIN_DEFINITION, 0x40000)                   \
  X(CALLABLE, 0x80000)                          \
  X(IMPLEMENTABLE, 0x100000)                    \
  X(ADAPTER, 0x200000)                          \
  X(SYNTHETIC, 0x400000)                        \
  X(LIVE, 0x800000)                             \
  X(EXPECT_FAILURE, 0x1000000)                  \
  X(FRAMEWORK_REGISTRATION, 0x2000000)          \
  X(AT_REGISTRY_WITH_DEPENDENCIES, 0x4000000)   \
  X(PUBLIC, 0x8000000)                          \
  X(REFERENCE_NONE, 0x0)                        \
  X(REFERENCE_POINTER, 0x10000000)              \
  X(REFERENCE_CONST_POINTER, 0x20000000)        \
  X(REFERENCE_NORMAL, 0x30000000)               \
  X(REFERENCE_CONST, 0x40000000)                \
  X(REFERENCE_COPY_ON_WRITE, 0x50000000)        \
  X(REFERENCE_ALWAYS_COPY_ON_WRITE, 0x60000000) \
  X(REFERENCE_MASK, 0xF0000000)                 \
  X(ON_CONSTRUCTION_MASK, 0xFF67FFA1)

struct EntityBase {
  enum TYPE : int32_t { ZARNU_ENUM_MEMBERS(ZARNU_ENTITY_TYPE_MEMBERS) };
  enum FLAGS : uint32_t { ZARNU_ENUM_MEMBERS(ZARNU_ENTITY_FLAGS_MEMBERS) };
  // States only the host sets; a constructor refuses them unless CLASS_PROXY is given.
  static constexpr uint32_t HOST_ONLY_FLAGS = ~static_cast<uint32_t>(ON_CONSTRUCTION_MASK);

  int32_t kind;
  int32_t reserved0;
  Id id;
  EntityBase* owner;
  uint64_t state;
  uint32_t flags;
  uint32_t reserved1;
  EntityBase* next;
};
static_assert(offsetof(EntityBase, kind) == 0);
static_assert(offsetof(EntityBase, id) == 8);
static_assert(offsetof(EntityBase, owner) == 24);
static_assert(offsetof(EntityBase, state) == 32);
static_assert(offsetof(EntityBase, flags) == 40);
static_assert(offsetof(EntityBase, next) == 48);
static_assert(sizeof(EntityBase) == 56);
static_assert(EntityBase::HOST_ONLY_FLAGS == 0x98005E);

ZARNU_ENUM_NAMES(EntityBase::TYPE, "EntityBase::TYPE", PLAIN, ZARNU_ENTITY_TYPE_MEMBERS)
ZARNU_ENUM_NAMES(EntityBase::FLAGS, "EntityBase::FLAGS", FLAG_SET, ZARNU_ENTITY_FLAGS_MEMBERS)

struct ModuleRecord;
struct ZarnuRoot;
struct InternedIdRequest;
struct DataTypeRegistration;
struct UseNode;

struct TranslationUnitRecord {
  EntityBase header;
  ModuleRecord* module;
  EntityBase* firstChild;
  EntityBase* lastChild;
  UseNode* uses;
  uint64_t reserved88;
  uint64_t reserved96;
  uint64_t reserved104;
  int64_t word112;
  int64_t word120;
  int64_t word128;
};
static_assert(offsetof(TranslationUnitRecord, module) == 56);
static_assert(offsetof(TranslationUnitRecord, firstChild) == 64);
static_assert(offsetof(TranslationUnitRecord, lastChild) == 72);
static_assert(offsetof(TranslationUnitRecord, uses) == 80);
static_assert(offsetof(TranslationUnitRecord, word112) == 112);
static_assert(offsetof(TranslationUnitRecord, word128) == 128);
static_assert(sizeof(TranslationUnitRecord) == 136);

struct ModuleRecord {
  EntityBase header;
  uint64_t reserved56;
  uint64_t reserved64;
  TranslationUnitRecord* units;
  EntityBase* entities;
  InternedIdRequest* internedIds;
  uint64_t reserved96;
  uint64_t reserved104;
  DataTypeRegistration* dataTypes;
  const Id* dependencies;
  int64_t dependencyCount;
  uint64_t reserved136;
  ModuleRecord* nextModule;
  ZarnuRoot* root;
};
static_assert(offsetof(ModuleRecord, units) == 72);
static_assert(offsetof(ModuleRecord, entities) == 80);
static_assert(offsetof(ModuleRecord, internedIds) == 88);
static_assert(offsetof(ModuleRecord, dataTypes) == 112);
static_assert(offsetof(ModuleRecord, dependencies) == 120);
static_assert(offsetof(ModuleRecord, dependencyCount) == 128);
static_assert(offsetof(ModuleRecord, nextModule) == 144);
static_assert(offsetof(ModuleRecord, root) == 152);
static_assert(sizeof(ModuleRecord) == 160);

// First word of the initialiser's answer: the error object, null when the entity is now initialised.
struct InitializerResult {
  void* error;
  void* value;
};
static_assert(sizeof(InitializerResult) == 16);
using Initializer = InitializerResult* (*)(InitializerResult* result, void* handle, const Id* id);

struct ZarnuRoot {
  int64_t version;
  ModuleRecord* modules;
  Id hostId;
  uint64_t reserved32;
  Initializer initializer;
  uint64_t reserved48[5];
};
static_assert(offsetof(ZarnuRoot, version) == 0);
static_assert(offsetof(ZarnuRoot, modules) == 8);
static_assert(offsetof(ZarnuRoot, hostId) == 16);
static_assert(offsetof(ZarnuRoot, initializer) == 40);
static_assert(sizeof(ZarnuRoot) == 88);

inline constexpr int64_t ZARNU_VERSION = 21014;

using MethodInstaller = void* (*)(void* hostFunction, void** table);
using InterfaceFallback = void (*)(void** table);

struct NonVirtualInterfaceRecord {
  EntityBase header;
  uint64_t reserved56;
  void* handle;
  void** methods;
  void* hostWord;
  const char* methodNames;
  int64_t methodCount;
  MethodInstaller installer;
  void* dataType;
  InterfaceFallback fallback;
  uint64_t reserved128;

  // Exit clean-up: a data type the host filled is released (zarnu/objectbinding.cpp).
  ~NonVirtualInterfaceRecord();
};
static_assert(offsetof(NonVirtualInterfaceRecord, handle) == 64);
static_assert(offsetof(NonVirtualInterfaceRecord, methods) == 72);
static_assert(offsetof(NonVirtualInterfaceRecord, hostWord) == 80);
static_assert(offsetof(NonVirtualInterfaceRecord, methodNames) == 88);
static_assert(offsetof(NonVirtualInterfaceRecord, methodCount) == 96);
static_assert(offsetof(NonVirtualInterfaceRecord, installer) == 104);
static_assert(offsetof(NonVirtualInterfaceRecord, dataType) == 112);
static_assert(offsetof(NonVirtualInterfaceRecord, fallback) == 120);
static_assert(sizeof(NonVirtualInterfaceRecord) == 136);

// DECLARATION, COMPONENT, CLASS and REGISTRY records: a published object whose reference cell the host
// fills, on demand through the initialiser.
struct DeclarationRecord {
  EntityBase header;
  uint64_t reserved56;
  void* handle;
  void** cell;
};
static_assert(offsetof(DeclarationRecord, handle) == 64);
static_assert(offsetof(DeclarationRecord, cell) == 72);
static_assert(sizeof(DeclarationRecord) == 80);

// INTERFACE_NVMTABLE: a buffer the host fills, through the filler, with a class's method blocks of a
// fixed list of interfaces, 16 bytes per method.
using NvMTableFiller = bool (*)(void* buffer, const void* classTable);

struct NvMTableRecord {
  EntityBase header;
  uint64_t reserved56;
  uint64_t reserved64;
  void* buffer;
  NvMTableFiller filler;
};
static_assert(offsetof(NvMTableRecord, buffer) == 72);
static_assert(offsetof(NvMTableRecord, filler) == 80);
static_assert(sizeof(NvMTableRecord) == 88);

// An initialisation step the host runs once before the first entry call (init) and after the last (free).
using InitFunction = Result<void> (*)();
using FreeFunction = void (*)();

struct InitializationRecord {
  EntityBase header;
  uint64_t reserved56;
  uint64_t reserved64;
  InitFunction init;
  FreeFunction free;
};
static_assert(offsetof(InitializationRecord, init) == 72);
static_assert(offsetof(InitializationRecord, free) == 80);
static_assert(sizeof(InitializationRecord) == 88);

// A target other units name in their use lists (".cpuidinit"), so that the host orders its unit first.
struct DependencyRecord {
  EntityBase header;
};
static_assert(sizeof(DependencyRecord) == 56);

// What a unit's code uses: an entity directly, or an initialisation target by a name starting with a dot.
struct UseNode {
  UseNode* next;
  EntityBase* namedTarget;
  EntityBase* namedTargetAgain;
  EntityBase* directTarget;
  const char* header;
  const char* dependencyName;
  uint8_t flag;
  uint8_t reserved49[7];
};
static_assert(offsetof(UseNode, next) == 0);
static_assert(offsetof(UseNode, namedTarget) == 8);
static_assert(offsetof(UseNode, namedTargetAgain) == 16);
static_assert(offsetof(UseNode, directTarget) == 24);
static_assert(offsetof(UseNode, header) == 32);
static_assert(offsetof(UseNode, dependencyName) == 40);
static_assert(offsetof(UseNode, flag) == 48);
static_assert(sizeof(UseNode) == 56);

// Asks the host to intern a text into a variable; the variable releases it at exit.
struct InternedIdRequest {
  InternedId* variable;
  const char* text;
  InternedIdRequest* next;
};
static_assert(offsetof(InternedIdRequest, variable) == 0);
static_assert(offsetof(InternedIdRequest, text) == 8);
static_assert(offsetof(InternedIdRequest, next) == 16);
static_assert(sizeof(InternedIdRequest) == 24);

struct DataTypeObject;

// A getter's answer: the error (null on success) and the type, with one reference for the cache.
struct DataTypeResult {
  ErrorObject* error;
  const DataTypeObject* type;
};
static_assert(offsetof(DataTypeResult, type) == 8);
static_assert(sizeof(DataTypeResult) == 16);

// A data type computed on demand through the getter (zarnu/datatype); the node releases it at exit. The
// getter gets the output and the two arguments its caller passes through.
using DataTypeGetter = DataTypeResult* (*)(DataTypeResult* result, void* output, void* first, void* second);

struct DataTypeRegistration {
  void* dataType;
  DataTypeRegistration* next;
  DataTypeGetter getter;

  ~DataTypeRegistration();
};
static_assert(offsetof(DataTypeRegistration, dataType) == 0);
static_assert(offsetof(DataTypeRegistration, next) == 8);
static_assert(offsetof(DataTypeRegistration, getter) == 16);
static_assert(sizeof(DataTypeRegistration) == 24);

}  // namespace zarnu

extern "C" {
// The library's root record; the host finds it by name after loading.
extern ZARNU_EXPORT zarnu::ZarnuRoot g_zarnu;
}

namespace zarnu {

// The text after the last "/" or, when there is none, after the last "\"; a bare name is taken whole.
constexpr const char* BaseName(const char* path) {
  if (path == nullptr) return nullptr;
  const char* slash = nullptr;
  const char* backslash = nullptr;
  for (const char* c = path; *c != 0; ++c) {
    if (*c == '/') slash = c;
    if (*c == '\\') backslash = c;
  }
  if (slash != nullptr) return slash + 1;
  return backslash != nullptr ? backslash + 1 : path;
}

// The identifier of a source file's unit, its base name, hashed at build time.
consteval Id UnitId(const char* path) {
  return Id::Constant(BaseName(path));
}

// Constructors: each takes a zero-initialised record in static storage and answers it. A failed check is
// a programming error: it is reported and the record stays unlinked. The forms taking a file or id text
// hash it at load; those taking an Id (Id::Constant, UnitId) need no work for it.
TranslationUnitRecord* RegisterTranslationUnit(TranslationUnitRecord* record, ModuleRecord* module,
                                               const char* file, uint32_t flags);
TranslationUnitRecord* RegisterTranslationUnit(TranslationUnitRecord* record, ModuleRecord* module,
                                               const Id& name, uint32_t flags);
ModuleRecord* DeclareModule(ModuleRecord* record, const char* id, TranslationUnitRecord* parent,
                            uint32_t flags);
ModuleRecord* DeclareModule(ModuleRecord* record, const Id& id, TranslationUnitRecord* parent,
                            uint32_t flags);
void SetModuleDependencies(ModuleRecord* module, const Id* dependencies, int64_t count);
// DECLARATION, COMPONENT, CLASS and REGISTRY records; the id must be a literal.
DeclarationRecord* DeclareEntity(DeclarationRecord* record, int32_t kind, const Id& id,
                                 TranslationUnitRecord* owner, uint32_t flags);
// Both append to the unit's child list and rename the unit after the base name of the source file.
InitializationRecord* AddInitialization(InitializationRecord* record, const char* file, InitFunction init,
                                        FreeFunction free, TranslationUnitRecord* unit);
InitializationRecord* AddInitialization(InitializationRecord* record, const Id& fileName, InitFunction init,
                                        FreeFunction free, TranslationUnitRecord* unit);
DependencyRecord* AddDependency(DependencyRecord* record, const Id& id, TranslationUnitRecord* unit,
                                const char* file, uint32_t flags);
DependencyRecord* AddDependency(DependencyRecord* record, const Id& id, TranslationUnitRecord* unit,
                                const Id& fileName, uint32_t flags);
NvMTableRecord* DeclareInterfaceNvMTable(NvMTableRecord* record, const char* id, void* buffer,
                                         NvMTableFiller filler, TranslationUnitRecord* owner);
NvMTableRecord* DeclareInterfaceNvMTable(NvMTableRecord* record, const Id& id, void* buffer,
                                         NvMTableFiller filler, TranslationUnitRecord* owner);
UseNode* AddUse(UseNode* node, EntityBase* target, TranslationUnitRecord* unit, const char* header,
                uint8_t flag);
UseNode* AddNamedUse(UseNode* node, const char* dependencyName, TranslationUnitRecord* unit,
                     EntityBase* target);
InternedIdRequest* RequestInternedId(InternedIdRequest* node, InternedId* variable, const char* text,
                                     ModuleRecord* module);
DataTypeRegistration* RegisterDataType(DataTypeRegistration* node, DataTypeGetter getter,
                                       ModuleRecord* module);
NonVirtualInterfaceRecord* DeclareStaticInterface(NonVirtualInterfaceRecord* record, const char* id,
                                                  void** methods, void* hostWord, const char* methodNames,
                                                  int64_t methodCount, MethodInstaller installer,
                                                  InterfaceFallback fallback, TranslationUnitRecord* owner,
                                                  uint32_t flags);
NonVirtualInterfaceRecord* DeclareStaticInterface(NonVirtualInterfaceRecord* record, const Id& id,
                                                  void** methods, void* hostWord, const char* methodNames,
                                                  int64_t methodCount, MethodInstaller installer,
                                                  InterfaceFallback fallback, TranslationUnitRecord* owner,
                                                  uint32_t flags);

// Checks and constructs a record's header and pushes the record on its owner's module entity list. A
// failed check is reported and answers false; the record then stays unlinked.
bool ConstructEntity(EntityBase* record, int32_t kind, const Id& id, TranslationUnitRecord* owner,
                     uint32_t flags);

// The reference cell of a published object, resolved on demand; never null. An object the host cannot
// provide reads as the all-zero cell, that is a null reference.
void* const* GetPublishedObject(DeclarationRecord* record);

// One direct use per entity, pushed on the unit's use list in order.
void AddUses(UseNode* nodes, EntityBase* const* targets, int64_t count, TranslationUnitRecord* unit);

// The core framework's module; its record lives in the unit that declares it.
extern ModuleRecord g_coreFrameworkModule;

}  // namespace zarnu

// Registers the translation-unit record of the including source file with a module. Placed before any
// other static record of the file, so that its records find their module through it.
#define ZARNU_TRANSLATION_UNIT(moduleRecord, fileName, flags)                                   \
  namespace {                                                                                   \
  constinit zarnu::TranslationUnitRecord g_unit{};                                              \
  [[maybe_unused]] const zarnu::TranslationUnitRecord* const g_unitRegistered =                 \
      zarnu::RegisterTranslationUnit(&g_unit, &(moduleRecord), zarnu::UnitId(fileName), flags); \
  }

// Declares the entities (interfaces, published objects, classes) the including unit's code calls, so
// that the host initialises them before the unit. After ZARNU_TRANSLATION_UNIT.
#define ZARNU_USES(...)                                                                               \
  namespace {                                                                                         \
  zarnu::EntityBase* const g_usedEntities[] = {__VA_ARGS__};                                          \
  constinit zarnu::UseNode g_useNodes[sizeof(g_usedEntities) / sizeof(g_usedEntities[0])] = {};       \
  [[maybe_unused]] const bool g_usesAdded =                                                           \
      (zarnu::AddUses(g_useNodes, g_usedEntities, sizeof(g_usedEntities) / sizeof(g_usedEntities[0]), \
                      &g_unit),                                                                       \
       true);                                                                                         \
  }

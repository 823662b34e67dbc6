#include "zarnu/object.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

#include "zarnu/baseref.h"
#include "zarnu/diagnostics.h"
#include "zarnu/interfaces.h"
#include "zarnu/memory.h"

extern "C" {
// Constant-initialised: units of earlier files link their modules into it before this file's
// initialisers run. Its destructor resets hostId at exit, releasing the host's text.
ZARNU_EXPORT constinit zarnu::ZarnuRoot g_zarnu = {zarnu::ZARNU_VERSION, nullptr, {nullptr, 0}, 0, nullptr,
                                                   {0, 0, 0, 0, 0}};
}

namespace zarnu {

namespace {

// If CriticalStop returns, the answer is false, so each caller must leave by itself. A long
// expression is cut to fit the 256 bytes, terminator included.
bool Check(bool condition, const char* expression, int line) {
  if (condition) return true;
  char text[256];
  snprintf(text, sizeof(text), "Assertion failed: %s", expression);
  CriticalStop(text, line, __FILE__);
  return false;
}

// A macro, so that the report carries the text of the condition and the line of the check rather
// than those of Check.
#define ZARNU_CHECK(condition) Check((condition), #condition, __LINE__)

// The four checks every record constructor makes before it writes anything.
// A record built again in place (CLASS_PROXY, INTERFACE) is in its list already: linking it a second
// time would make the list loop, so its constructor links only a record built for the first time.
enum Construction { REFUSED = 0, FIRST_TIME, AGAIN };

Construction ConstructHeader(EntityBase* record, int32_t kind, const Id& id, EntityBase* owner,
                             uint32_t flags) {
  // Has to be decided before kind and owner are overwritten below. Either one being set marks an
  // earlier construction.
  const Construction construction = record->kind != 0 || record->owner != nullptr ? AGAIN : FIRST_TIME;
  const bool classProxy = (flags & EntityBase::CLASS_PROXY) != 0;
  if (!ZARNU_CHECK(classProxy || (flags & EntityBase::HOST_ONLY_FLAGS) == 0)) return REFUSED;
  // A record with an owner needs a hashed identifier, unless it is of kind INVALID_0 or is flagged
  // HIDDEN or PROXY.
  if (!ZARNU_CHECK(owner == nullptr || id.value != 0 || kind == EntityBase::INVALID_0 ||
                   (flags & (EntityBase::HIDDEN | EntityBase::PROXY)) != 0))
    return REFUSED;
  // Only an INTERFACE or a CLASS_PROXY may be built again, so AGAIN is never returned for another
  // record. Their flags are cleared because the new ones are merged in with an OR below, and bits
  // from the earlier construction would otherwise remain.
  if (kind == EntityBase::INTERFACE || classProxy) {
    record->flags = 0;
  } else if (!ZARNU_CHECK(record->state == 0 && record->owner == nullptr && record->kind == 0)) {
    return REFUSED;
  }
  // The record keeps just the text pointer and never releases it, so an identifier that owns its
  // text is refused.
  if (!ZARNU_CHECK(!id.IsOwned())) return REFUSED;
  record->kind = kind;
  // Both identifiers are literals (the check above, and every earlier construction made it): the words
  // are copied, with no reference to take or give up.
  record->id.text = id.text;
  record->id.value = id.value;
  record->owner = owner;
  record->state = 0;
  record->flags |= flags | EntityBase::CONSTRUCTED;
  return construction;
}

Id LiteralId(const char* text) {
  return Id::Literal(text);
}

// Stands for an object the host cannot provide: reads as a null reference.
constinit void* const g_emptyCell = nullptr;

// The acquire load pairs with a release store on the writing side: whoever sees the new word also
// sees what was written before it.
template <typename T>
T LoadHostWord(T& word) {
  return std::atomic_ref<T>(word).load(std::memory_order_acquire);
}

// The owner must be the header of a translation unit. The cast relies on that header standing at
// the very start of the unit's record.
ModuleRecord* ModuleOf(EntityBase* owner) {
  return owner == nullptr ? nullptr : reinterpret_cast<TranslationUnitRecord*>(owner)->module;
}

// Adds at the front, so entities declared as A, B, C are listed as C, B, A. Without a module the
// record stays unlinked, yet ConstructEntity still reports success.
void PushEntity(EntityBase* record, EntityBase* owner) {
  ModuleRecord* module = ModuleOf(owner);
  if (module == nullptr) return;
  record->next = module->entities;
  module->entities = record;
}

// Adds at the end, so children keep the order in which they were declared; lastChild saves walking
// the list.
void AppendChild(TranslationUnitRecord* unit, EntityBase* child) {
  child->next = nullptr;
  if (unit->lastChild == nullptr) {
    unit->firstChild = child;
  } else {
    unit->lastChild->next = child;
  }
  unit->lastChild = child;
  // One ADAPTER child marks the whole unit, so the flag can be read from the unit without visiting
  // its children.
  if ((child->flags & EntityBase::ADAPTER) != 0) unit->header.flags |= EntityBase::ADAPTER;
}

// The unit's name becomes known with the file of its first initialisation entry or target.
void RenameUnit(TranslationUnitRecord* unit, const Id& fileName) {
  unit->header.id = fileName;
}

}  // namespace

TranslationUnitRecord* RegisterTranslationUnit(TranslationUnitRecord* record, ModuleRecord* module,
                                               const char* file, uint32_t flags) {
  return RegisterTranslationUnit(record, module, LiteralId(BaseName(file)), flags);
}

// A unit is its own owner, which means its name must have a non-zero hash. The module is only
// linked to here and may still be undeclared, but it must not be null.
TranslationUnitRecord* RegisterTranslationUnit(TranslationUnitRecord* record, ModuleRecord* module,
                                               const Id& name, uint32_t flags) {
  auto* header = &record->header;
  const Construction construction =
      ConstructHeader(header, EntityBase::TRANSLATION_UNIT, name, header, flags | EntityBase::DEFINITION);
  if (construction == REFUSED) return record;
  record->module = module;
  if (construction == FIRST_TIME) {
    header->next = module->units != nullptr ? &module->units->header : nullptr;
    module->units = record;
  }
  record->word112 = -1;
  record->word120 = -2;
  record->word128 = -1;
  return record;
}

// Passing an empty Id is fine here, because the other overload looks at the record's own id again
// and prefers it.
ModuleRecord* DeclareModule(ModuleRecord* record, const char* id, TranslationUnitRecord* parent,
                            uint32_t flags) {
  // An id set already is kept; only a record without one needs the text hashed.
  return DeclareModule(record, record->header.id.value != 0 ? Id() : LiteralId(id), parent, flags);
}

ModuleRecord* DeclareModule(ModuleRecord* record, const Id& id, TranslationUnitRecord* parent,
                            uint32_t flags) {
  auto* header = &record->header;
  // Units may have pushed themselves onto the record before it was declared; its id may be set already.
  const Id moduleId = header->id.value != 0 ? header->id : id;
  // moduleId must be taken before this line, which wipes the record's id; ConstructHeader writes
  // it back once its checks pass.
  header->id = Id{nullptr, 0};
  const Construction construction =
      ConstructHeader(header, EntityBase::MODULE, moduleId, &parent->header, flags | EntityBase::DEFINITION);
  if (construction == REFUSED) return record;
  record->reserved56 = 0;
  record->reserved64 = 0;
  record->root = &g_zarnu;
  // A record built again is already in both lists. They use separate links, next among the
  // parent's children and nextModule under g_zarnu, so one record can be in both.
  if (construction == AGAIN) return record;
  AppendChild(parent, header);
  record->nextModule = g_zarnu.modules;
  g_zarnu.modules = record;
  return record;
}

// The array is referenced, not copied, so it must live as long as the module. Once a list is set,
// a second call is reported and changes nothing.
void SetModuleDependencies(ModuleRecord* module, const Id* dependencies, int64_t count) {
  if (!ZARNU_CHECK(module->dependencies == nullptr)) return;
  module->dependencies = dependencies;
  module->dependencyCount = count;
}

DeclarationRecord* DeclareEntity(DeclarationRecord* record, int32_t kind, const Id& id,
                                 TranslationUnitRecord* owner, uint32_t flags) {
  if (!ConstructEntity(&record->header, kind, id, owner, flags)) return record;
  record->reserved56 = 0;
  record->handle = nullptr;
  return record;
}

InitializationRecord* AddInitialization(InitializationRecord* record, const char* file, InitFunction init,
                                        FreeFunction free, TranslationUnitRecord* unit) {
  return AddInitialization(record, LiteralId(BaseName(file)), init, free, unit);
}

// The record becomes a child of the unit and does not enter the module's entity list. A refused
// record leaves the unit's name as it was.
InitializationRecord* AddInitialization(InitializationRecord* record, const Id& fileName, InitFunction init,
                                        FreeFunction free, TranslationUnitRecord* unit) {
  const Construction construction = ConstructHeader(&record->header, EntityBase::INITIALIZATION, fileName,
                                                    &unit->header, EntityBase::DEFINITION);
  if (construction == REFUSED) return record;
  record->init = init;
  record->free = free;
  if (construction == FIRST_TIME) AppendChild(unit, &record->header);
  RenameUnit(unit, fileName);
  return record;
}

DependencyRecord* AddDependency(DependencyRecord* record, const Id& id, TranslationUnitRecord* unit,
                                const char* file, uint32_t flags) {
  return AddDependency(record, id, unit, LiteralId(BaseName(file)), flags);
}

// id identifies the dependency record itself, while fileName serves only to name the unit.
DependencyRecord* AddDependency(DependencyRecord* record, const Id& id, TranslationUnitRecord* unit,
                                const Id& fileName, uint32_t flags) {
  const Construction construction = ConstructHeader(&record->header, EntityBase::DEPENDENCY, id,
                                                    &unit->header, flags | EntityBase::DEFINITION);
  if (construction == REFUSED) return record;
  if (construction == FIRST_TIME) AppendChild(unit, &record->header);
  RenameUnit(unit, fileName);
  return record;
}

// Use nodes have no header and thus no check for a repeat. Each may be added once: adding the
// first node again would make its next point to itself.
UseNode* AddUse(UseNode* node, EntityBase* target, TranslationUnitRecord* unit, const char* header,
                uint8_t flag) {
  if (!ZARNU_CHECK(target != nullptr)) return node;
  node->directTarget = target;
  node->header = header;
  node->flag = flag;
  node->next = unit->uses;
  unit->uses = node;
  return node;
}

// nodes must have room for count entries. Since AddUse adds at the front, the targets end up in
// reverse order.
void AddUses(UseNode* nodes, EntityBase* const* targets, int64_t count, TranslationUnitRecord* unit) {
  for (int64_t i = 0; i < count; ++i) AddUse(&nodes[i], targets[i], unit, nullptr, 0);
}

NvMTableRecord* DeclareInterfaceNvMTable(NvMTableRecord* record, const char* id, void* buffer,
                                         NvMTableFiller filler, TranslationUnitRecord* owner) {
  return DeclareInterfaceNvMTable(record, LiteralId(id), buffer, filler, owner);
}

// Only the addresses of buffer and filler are stored; the table is not filled at this point, so
// both must stay valid afterwards.
NvMTableRecord* DeclareInterfaceNvMTable(NvMTableRecord* record, const Id& id, void* buffer,
                                         NvMTableFiller filler, TranslationUnitRecord* owner) {
  if (!ConstructEntity(&record->header, EntityBase::INTERFACE_NVMTABLE, id, owner, EntityBase::CONSTRUCTED))
    return record;
  record->reserved56 = 0;
  record->reserved64 = 0;
  record->buffer = buffer;
  record->filler = filler;
  return record;
}

// Unlike AddUse, this accepts a null target and stores it as it is.
UseNode* AddNamedUse(UseNode* node, const char* dependencyName, TranslationUnitRecord* unit,
                     EntityBase* target) {
  node->namedTarget = target;
  node->namedTargetAgain = target;
  node->dependencyName = dependencyName;
  node->next = unit->uses;
  unit->uses = node;
  return node;
}

// Merely queues the request. Until the variable is given a block, it reads as the empty
// identifier.
InternedIdRequest* RequestInternedId(InternedIdRequest* node, InternedId* variable, const char* text,
                                     ModuleRecord* module) {
  node->variable = variable;
  node->text = text;
  node->next = module->internedIds;
  module->internedIds = node;
  return node;
}

DataTypeRegistration* RegisterDataType(DataTypeRegistration* node, DataTypeGetter getter,
                                       ModuleRecord* module) {
  // Null tells the destructor that there is no type to release, should none ever be filled in.
  node->dataType = nullptr;
  node->getter = getter;
  node->next = module->dataTypes;
  module->dataTypes = node;
  return node;
}

DataTypeRegistration::~DataTypeRegistration() {
  // Only a type the host filled is released; the hook's default keeps this harmless before binding.
  ReleaseDataTypeReference(dataType);
}

// Never answers null, so the caller can always read through the result. A cell already filled is
// returned at once; otherwise the initialiser runs and the cell is read again. The empty answer is
// not remembered, so a later call tries anew.
void* const* GetPublishedObject(DeclarationRecord* record) {
  void** cell = LoadHostWord(record->cell);
  if (cell != nullptr) return cell;
  const Initializer initializer = LoadHostWord(g_zarnu.initializer);
  if (!Check(initializer != nullptr, "g_zarnu.GetInitializer()", __LINE__)) return &g_emptyCell;
  // Only the cell decides: the initialiser's answer is not examined.
  InitializerResult result{nullptr, nullptr};
  initializer(&result, LoadHostWord(record->handle), &record->header.id);
  cell = LoadHostWord(record->cell);
  return cell != nullptr ? cell : &g_emptyCell;
}

// True for a record built again as well: the caller then refills its fields, while the record
// keeps its single place in the list.
bool ConstructEntity(EntityBase* record, int32_t kind, const Id& id, TranslationUnitRecord* owner,
                     uint32_t flags) {
  const Construction construction = ConstructHeader(record, kind, id, &owner->header, flags);
  if (construction == FIRST_TIME) PushEntity(record, &owner->header);
  return construction != REFUSED;
}

NonVirtualInterfaceRecord* DeclareStaticInterface(NonVirtualInterfaceRecord* record, const char* id,
                                                  void** methods, void* hostWord, const char* methodNames,
                                                  int64_t methodCount, MethodInstaller installer,
                                                  InterfaceFallback fallback, TranslationUnitRecord* owner,
                                                  uint32_t flags) {
  return DeclareStaticInterface(record, LiteralId(id), methods, hostWord, methodNames, methodCount, installer,
                                fallback, owner, flags);
}

NonVirtualInterfaceRecord* DeclareStaticInterface(NonVirtualInterfaceRecord* record, const Id& id,
                                                  void** methods, void* hostWord, const char* methodNames,
                                                  int64_t methodCount, MethodInstaller installer,
                                                  InterfaceFallback fallback, TranslationUnitRecord* owner,
                                                  uint32_t flags) {
  if (fallback != nullptr) flags |= EntityBase::NULL_AS_DEFAULT;
  if (!ConstructEntity(&record->header, EntityBase::NONVIRTUAL_INTERFACE, id, owner, flags)) return record;
  record->reserved56 = 0;
  record->handle = nullptr;
  record->methods = methods;
  record->hostWord = hostWord;
  record->methodNames = methodNames;
  record->methodCount = methodCount;
  record->installer = installer;
  record->dataType = nullptr;
  record->fallback = fallback;
  record->reserved128 = 0;
  return record;
}

}  // namespace zarnu

#include "zarnu/object.h"

#include <stdio.h>
#include <string.h>

#include "zarnu/diagnostics.h"

extern "C" {
ZARNU_EXPORT zarnu::ZarnuRoot g_zarnu = {zarnu::ZARNU_VERSION, nullptr, {nullptr, 0}, 0,
                                                                    nullptr, {0, 0, 0, 0, 0}};
}

namespace zarnu {

namespace {

// The text after the last "/" or, when there is none, after the last "\"; a bare name is taken whole.
const char* BaseName(const char* path) {
  if (path == nullptr) return nullptr;
  const char* slash = strrchr(path, '/');
  if (slash != nullptr) return slash + 1;
  const char* backslash = strrchr(path, '\\');
  return backslash != nullptr ? backslash + 1 : path;
}

bool Check(bool condition, const char* expression, int line) {
  if (condition) return true;
  char text[256];
  snprintf(text, sizeof(text), "Assertion failed: %s", expression);
  CriticalStop(text, line, __FILE__);
  return false;
}

#define ZARNU_CHECK(condition) Check((condition), #condition, __LINE__)

// The four checks every record constructor makes before it writes anything.
bool ConstructHeader(EntityBase* record, int32_t kind, const Id& id, EntityBase* owner, uint32_t flags) {
  const bool classProxy = (flags & EntityBase::CLASS_PROXY) != 0;
  if (!ZARNU_CHECK(classProxy || (flags & EntityBase::HOST_ONLY_FLAGS) == 0)) return false;
  if (!ZARNU_CHECK(owner == nullptr || id.value != 0 || kind == EntityBase::INVALID_0 ||
                   (flags & (EntityBase::HIDDEN | EntityBase::PROXY)) != 0))
    return false;
  if (kind == EntityBase::INTERFACE || classProxy) {
    record->flags = 0;
  } else if (!ZARNU_CHECK(record->state == 0 && record->owner == nullptr && record->kind == 0)) {
    return false;
  }
  if (!ZARNU_CHECK(!id.IsOwned())) return false;
  record->kind = kind;
  record->id = id;
  record->owner = owner;
  record->state = 0;
  record->flags |= flags | EntityBase::CONSTRUCTED;
  return true;
}

Id LiteralId(const char* text) {
  Id id{nullptr, 0};
  id.InitLiteral(text);
  return id;
}

ModuleRecord* ModuleOf(EntityBase* owner) {
  return owner == nullptr ? nullptr : reinterpret_cast<TranslationUnitRecord*>(owner)->module;
}

void PushEntity(EntityBase* record, EntityBase* owner) {
  ModuleRecord* module = ModuleOf(owner);
  if (module == nullptr) return;
  record->next = module->entities;
  module->entities = record;
}

void AppendChild(TranslationUnitRecord* unit, EntityBase* child) {
  child->next = nullptr;
  if (unit->lastChild == nullptr) {
    unit->firstChild = child;
  } else {
    unit->lastChild->next = child;
  }
  unit->lastChild = child;
  if ((child->flags & EntityBase::ADAPTER) != 0) unit->header.flags |= EntityBase::ADAPTER;
}

}  // namespace

TranslationUnitRecord* RegisterTranslationUnit(TranslationUnitRecord* record, ModuleRecord* module,
                                               const char* file, uint32_t flags) {
  auto* header = &record->header;
  if (!ConstructHeader(header, EntityBase::TRANSLATION_UNIT, LiteralId(BaseName(file)), header,
                       flags | EntityBase::DEFINITION))
    return record;
  record->module = module;
  header->next = module->units != nullptr ? &module->units->header : nullptr;
  module->units = record;
  record->word112 = -1;
  record->word120 = -2;
  record->word128 = -1;
  return record;
}

ModuleRecord* DeclareModule(ModuleRecord* record, const char* id, TranslationUnitRecord* parent, uint32_t flags) {
  auto* header = &record->header;
  // Units may have pushed themselves onto the record before it was declared; its id may be set already.
  const Id moduleId = header->id.value != 0 ? header->id : LiteralId(id);
  header->id = Id{nullptr, 0};
  if (!ConstructHeader(header, EntityBase::MODULE, moduleId, &parent->header, flags | EntityBase::DEFINITION)) {
    return record;
  }
  record->reserved56 = 0;
  record->reserved64 = 0;
  AppendChild(parent, header);
  record->nextModule = g_zarnu.modules;
  g_zarnu.modules = record;
  record->root = &g_zarnu;
  return record;
}

void SetModuleDependencies(ModuleRecord* module, const Id* dependencies, int64_t count) {
  if (!ZARNU_CHECK(module->dependencies == nullptr)) return;
  module->dependencies = dependencies;
  module->dependencyCount = count;
}

NonVirtualInterfaceRecord* DeclareStaticInterface(NonVirtualInterfaceRecord* record, const char* id, void** methods,
                                                  void* hostWord, const char* methodNames, int64_t methodCount,
                                                  MethodInstaller installer, InterfaceFallback fallback,
                                                  TranslationUnitRecord* owner, uint32_t flags) {
  if (fallback != nullptr) flags |= EntityBase::NULL_AS_DEFAULT;
  if (!ConstructHeader(&record->header, EntityBase::NONVIRTUAL_INTERFACE, LiteralId(id), &owner->header, flags)) {
    return record;
  }
  PushEntity(&record->header, &owner->header);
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

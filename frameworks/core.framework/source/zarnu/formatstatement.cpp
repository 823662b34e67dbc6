/*
 * Builds and copies the option maps that steer the core's conversions, and prints addresses
 * through such a map. Each statement owns its map alone: copying duplicates the entries, and
 * assigning drops the old map first. Constructors and assignment cannot return an error, so they
 * print it and leave the map null. Get then answers null and Set fails, which is how the loss
 * reaches AddressToString.
 */
#include "zarnu/formatstatement.h"

#include <new>

#include "zarnu/diagnosticstring.h"
#include "zarnu/errorbase.h"
#include "zarnu/interfaces.h"
#include "zarnu/memory.h"

namespace zarnu {

namespace {

constexpr SourceLocation STATEMENT_CREATE = {"string", 376, 0};
constexpr SourceLocation STATEMENT_COPY = {"string", 385, 0};
constexpr SourceLocation STATEMENT_ASSIGN = {"string", 410, 0};

using AppendUIntFn = Result<void> (*)(void* object, uint64_t value, int64_t size,
                                      const FormatStatement* formatStatement);

// A constructor cannot hand the failure back: it is printed and the statement holds no map.
HashMap* NewMap(const SourceLocation& location) {
  void* block = Alloc(sizeof(HashMap), location);
  if (block == nullptr) {
    ReportUnhandledError(RaiseError(RESULTBASE_OUT_OF_MEMORY, ERROR_TYPE::OUT_OF_MEMORY));
    return nullptr;
  }
  return new (block) HashMap();
}

// Clears the caller's pointer too, so CopyMap answers null after dropping a partial copy.
void DeleteMap(HashMap*& map) {
  if (map == nullptr) return;
  map->~HashMap();
  Free(map);
  map = nullptr;
}

HashMap* CopyMap(const HashMap* source, const SourceLocation& location) {
  // A source without a map gives a copy without one, and nothing is reported.
  if (source == nullptr) return nullptr;
  HashMap* map = NewMap(location);
  if (map == nullptr) return nullptr;
  const Result<void> copied = map->CopyFrom(*source, false);
  if (copied.Failure()) {
    // A half-filled map would silently lack options, so the whole copy is given up.
    ReportUnhandledError(copied.error);
    DeleteMap(map);
  }
  return map;
}

}  // namespace

FormatStatement::FormatStatement() : map(NewMap(STATEMENT_CREATE)) {}

FormatStatement::FormatStatement(const FormatStatement& other) : map(CopyMap(other.map, STATEMENT_COPY)) {}

FormatStatement& FormatStatement::operator=(const FormatStatement& other) {
  // Without this test a self-assignment would delete the map it is about to copy.
  if (this == &other) return *this;
  DeleteMap(map);
  map = CopyMap(other.map, STATEMENT_ASSIGN);
  return *this;
}

FormatStatement::~FormatStatement() {
  DeleteMap(map);
}

CString FormatStatement::Get(const char* name) const {
  if (map == nullptr) return CString();
  const CString* value = map->Find(CStringFromCText(name));
  // The null CString looks up the entry under the empty name, the fallback for options that are
  // not set.
  if (value == nullptr) value = map->Find(CString());
  return value != nullptr ? *value : CString();
}

Result<void> FormatStatement::Set(const char* name, const CString& value) {
  CString key = CStringFromCText(name);
  if (map == nullptr || key.IsNull()) {
    return ResultFailure(RaiseError(RESULTBASE_OUT_OF_MEMORY_FORMAT, ERROR_TYPE::OUT_OF_MEMORY));
  }
  bool created = false;
  const Result<HashMap::Node*> node = map->InsertOrFind(static_cast<CString&&>(key), value, created);
  // The map raised the error of its failure already.
  if (node.Failure()) return ResultFailure(node.error);
  // InsertOrFind leaves the value of an existing entry alone, so replacing it is done here.
  if (!created) node.value->value = value;
  return OK;
}

String AddressToString(const void* address, const FormatStatement* formatStatement) {
  // A copy of the caller's options, so that every other option reaches the number as well.
  const bool copies = formatStatement != nullptr && formatStatement->map != nullptr;
  // If this copy ends up without a map, Set below fails and the answer is a null String.
  FormatStatement hex = copies ? FormatStatement(*formatStatement) : FormatStatement();
  CString option = copies ? formatStatement->Get("int") : CString();
  int64_t length = 0;
  CStringText(option, &length);
  if (length == 0) option = CStringFromCText("x");
  if (hex.Set("int", option).Failure()) return String();
  String result;
  void* object = MakeWritable(result, true);
  const auto append =
      Method<AppendUIntFn>(StringConversionInterface::methods, StringConversionInterface::SLOT::AppendUInt);
  if (object == nullptr || append == nullptr ||
      append(object, reinterpret_cast<uintptr_t>(address), 8, &hex).Failure()) {
    // Drops whatever a failed append may have written, so the caller gets a null String rather
    // than part of a number.
    result.Reset();
  }
  return result;
}

}  // namespace zarnu

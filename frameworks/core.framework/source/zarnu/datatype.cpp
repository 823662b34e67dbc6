/*
 * Resolves the data types the library declares, caches them in their registrations and compares
 * them with the library's own expectations. A registration's getter asks the data-type library for
 * the type by id; EnsureDataType stores the answer, and GetDataType calls it while nothing is
 * cached. DataType handles count references on the resulting objects. The comparison helpers
 * decide whether two types are interchangeable, and CheckTupleMembers uses them to test a
 * structure's layout. The defaults at the end stand in for operations a type leaves out, either
 * stopping or returning an error.
 */
#include "zarnu/datatype.h"

#include "zarnu/baseref.h"
#include "zarnu/diagnosticstring.h"
#include "zarnu/errorbase.h"
#include "zarnu/errordeclarations.h"
#include "zarnu/interfaces.h"
#include "zarnu/memory.h"
#include "zarnu/string.h"

ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, __FILE__, 0)
ZARNU_USES(&zarnu::DataTypeLibInterface::record.header, &zarnu::StringInterface::record.header,
           &zarnu::g_errorUnregisteredDataType.header, &zarnu::g_errorIllegalArgument.header,
           &zarnu::g_errorUnsupportedArgument.header, &zarnu::g_errorFunctionNotImplemented.header,
           &zarnu::g_errorIllegalState.header, &zarnu::g_errorNullptr.header,
           &zarnu::g_errorOutOfMemory.header)

namespace zarnu {

namespace {

// Reports name this module as the core's own data-type code does.
constexpr char DATATYPE_FILE[] = "datatype";
// These numbers are passed to the reports as line numbers and do not follow the lines of this
// source. The stop after a mismatch report uses the next number, such as 123 after 122.
constexpr int64_t LINE_INIT_ERROR = 18;
constexpr int64_t LINE_OFFSET_MISMATCH = 122;
constexpr int64_t LINE_TYPE_MISMATCH = 127;

using GetDataTypeFn = Result<void*>* (*)(Result<void*>* slot, const Id* id);
using GetTupleMemberOffsetsFn = Result<ArrayMem>* (*)(Result<ArrayMem>* slot, const void* type);
using IsBaseOfOrSameFn = bool (*)(const void* base, const void* type, int64_t reserved);

String IdText(const Id& id) {
  return id.text != nullptr ? StringFromCText(id.text, static_cast<int64_t>(id.Length())) : String();
}

// Values and functions are matched by position, so both arrays must keep the same order and
// length. The result may be null, and FormatTexts frees the holder it receives.
StringHolder* FormatHolder(const char* format, const String& first, const String& second) {
  const void* values[] = {&first, &second};
  const FormatArgFunction functions[] = {&FormatText, &FormatText};
  return FormatString(format, 2, values, functions);
}

// A failed format still reports, as "Console output failed".
void Report(OUTPUT flags, const char* format, const String& first, const String& second, int64_t line) {
  DiagnosticOutputFormatted(flags, FormatHolder(format, first, second), line, DATATYPE_FILE);
}

// The getter of every type the library declares by id: the data-type library's type of that id.
DataTypeResult* GetDeclaredType(DataTypeResult* result, void*, void* registration, void*) {
  // The cast works because registration is the first member of DeclaredDataType, so both share one
  // address. Moving that member would make the id below read from the wrong place.
  const auto* declared = static_cast<const DeclaredDataType*>(registration);
  *result = {nullptr, nullptr};
  const Id& id = declared->id;
  Result<void*> answer{nullptr, nullptr};
  const auto get =
      Method<GetDataTypeFn>(DataTypeLibInterface::methods, DataTypeLibInterface::SLOT::GetDataType);
  if (get == nullptr) {
    // With the library's method unresolved, the caller gets an error and a null type, so the
    // failure can be told from a type that was found.
    result->error = static_cast<ErrorObject*>(*PrivateGetNullReturnError(NULL_RETURN_REASON::UNRESOLVED));
    return result;
  }
  get(&answer, &id);
  result->error = answer.error;
  result->type = answer.error == nullptr ? static_cast<const DataTypeObject*>(answer.value) : nullptr;
  return result;
}

// The host's unregistered-data-type errors are copies of the prototype it publishes, so they share its
// class: the class method table is the object's first word.
bool IsUnregisteredDataTypeError(const ErrorObject* error) {
  const void* prototype = *GetPublishedObject(&g_errorUnregisteredDataType);
  // Without a published prototype there is nothing to compare with, so the error counts as an
  // ordinary one and may be reported.
  if (prototype == nullptr) return false;
  const void* table;
  const void* prototypeTable;
  __builtin_memcpy(&table, error, sizeof(table));
  __builtin_memcpy(&prototypeTable, prototype, sizeof(prototypeTable));
  return table == prototypeTable;
}

}  // namespace

String FormatTexts(const char* format, const String& first, const String& second) {
  StringHolder* holder = FormatHolder(format, first, second);
  // The text is copied out before the holder that contains it is freed.
  String text = holder != nullptr ? holder->string : String();
  FreeStringHolder(holder);
  return text;
}

constinit DeclaredDataType g_dataTypeBool{{}, Id::Constant("net.zarnu.datatype.bool")};
constinit DeclaredDataType g_dataTypeChar{{}, Id::Constant("net.zarnu.datatype.char")};
constinit DeclaredDataType g_dataTypeUtf32Char{{}, Id::Constant("net.zarnu.datatype.utf32char")};
constinit DeclaredDataType g_dataTypeData{{}, Id::Constant("net.zarnu.datatype.data")};

namespace {

[[maybe_unused]] const bool g_typesRegistered = [] {
  // A type added above must also be listed here, or its registration gets no getter and its type
  // stays null.
  for (DeclaredDataType* declared : {&g_dataTypeBool, &g_dataTypeChar, &g_dataTypeUtf32Char, &g_dataTypeData})
    RegisterDataType(&declared->registration, &GetDeclaredType, &g_coreFrameworkModule);
  return true;
}();

}  // namespace

void DataType::AddRef() const {
  if (type_ != nullptr) AddReference(type_);
}

void DataType::Reset() {
  void* type = const_cast<DataTypeObject*>(type_);
  // The handle is emptied before the release, so it no longer points at the type while the release
  // runs. A second Reset passes null on.
  type_ = nullptr;
  ReleaseDataTypeReference(type);
}

DataType& DataType::operator=(const DataType& other) {
  if (this != &other) {
    // Taking the new reference before giving up the old one keeps the incoming type held
    // throughout the release.
    other.AddRef();
    Reset();
    type_ = other.type_;
  }
  return *this;
}

DataType& DataType::operator=(DataType&& other) {
  if (this != &other) {
    Reset();
    type_ = other.type_;
    // The reference changes hands without touching the count; clearing the source keeps its
    // destructor from releasing it a second time.
    other.type_ = nullptr;
  }
  return *this;
}

DataType DataType::Borrowed(const DataTypeObject* type) {
  if (type != nullptr) AddReference(type);
  return Adopt(type);
}

// Asks the getter on every call, even when a type is already cached, and replaces the cached one.
// A registration without a getter ends with a null type and a null error, so a null answer does
// not prove that a type is there.
ErrorObject* EnsureDataType(DataTypeRegistration& registration, bool report, void* context) {
  DataTypeResult answer{nullptr, nullptr};
  if (registration.getter != nullptr) registration.getter(&answer, context, &registration, nullptr);
  ReleaseDataTypeReference(registration.dataType);
  registration.dataType = const_cast<DataTypeObject*>(answer.type);
  ErrorObject* error = answer.error;
  // The null test has to come first, because the class check reads the error's first word.
  // Unregistered types are returned without a report.
  if (error == nullptr || !report || IsUnregisteredDataTypeError(error)) return error;
  const void* values[] = {error};
  const FormatArgFunction functions[] = {&FormatObject};
  DiagnosticOutputFormatted(OUTPUT::DIAGNOSTIC,
                            FormatString("Error while initializing data type: @", 1, values, functions),
                            LINE_INIT_ERROR, DATATYPE_FILE);
  return error;
}

// The registration keeps the reference, so the caller only borrows the answer. A failure is not
// remembered: the next call asks again, and may report again.
const DataTypeObject* GetDataType(DataTypeRegistration& registration) {
  if (registration.dataType == nullptr) EnsureDataType(registration, true);
  return static_cast<const DataTypeObject*>(registration.dataType);
}

const DataTypeObject* UnqualifiedType(const DataTypeObject* type) {
  while (type != nullptr && type->underlying != nullptr) type = type->underlying;
  return type;
}

bool IsSameType(const DataTypeObject* a, const DataTypeObject* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  // The first argument is the one that may be generic, so the order of arguments matters. This is
  // tested before qualifiers are stripped.
  if (HasKind(a->kind, VALUEKIND::GENERIC)) return true;
  a = UnqualifiedType(a);
  b = UnqualifiedType(b);
  if (a == b) return true;
  // Holds only the flags both types have. Kinds 0x1000000000010 and 0x10 share 0x10, INTEGRAL, so
  // a signed and an unsigned type of 4 bytes match, while sizes 4 and 8 do not.
  const VALUEKIND common = a->kind & b->kind;
  if (HasKind(common, VALUEKIND::INTEGRAL) && a->size == b->size) return true;
  if (HasKind(common, VALUEKIND::REF_OR_POINTER)) {
    if (a->pointee == b->pointee) return true;
    const auto isBase = Method<IsBaseOfOrSameFn>(DataTypeLibInterface::methods,
                                                 DataTypeLibInterface::SLOT::PrivateIsBaseOfOrSame);
    // The first type's pointee is passed as the base, so a reference to a base accepts one to a
    // derived type, not the reverse. Without the library's method, unequal pointees do not match.
    return isBase != nullptr && isBase(a->pointee, b->pointee, 0);
  }
  return false;
}

String ToString(const DataTypeObject* type, const FormatStatement* formatStatement) {
  return ObjectToString(type, formatStatement);
}

// A null type fails at once. Host members beyond count are not examined, so a declared list that
// covers only the first members can match, and an empty one does.
bool CheckTupleMembers(const DataTypeObject* type, const DeclaredMember* members, int64_t count) {
  if (type == nullptr) return false;
  const auto offsets = Method<GetTupleMemberOffsetsFn>(DataTypeLibInterface::methods,
                                                       DataTypeLibInterface::SLOT::GetTupleMemberOffsets);
  Result<ArrayMem> answer{nullptr, {nullptr, 0, 0}};
  if (offsets != nullptr) offsets(&answer, type);
  const auto* hostOffsets = static_cast<const int64_t*>(answer.value.data);
  // If the offsets cannot be had the count is 0, and each declared member is then reported as an
  // offset mismatch.
  const int64_t hostCount = answer.Success() && hostOffsets != nullptr ? answer.value.count : 0;
  const int64_t hostMembers = type->members != nullptr ? type->members->count : 0;
  const String typeText = ToString(type, nullptr);
  bool matched = true;
  for (int64_t i = 0; i < count; ++i) {
    const DataTypeMember* host = i < hostMembers ? &type->members->members[i] : nullptr;
    const String name = host != nullptr && host->name != nullptr ? IdText(*host->name) : String();
    // The index is tested before the offset is read. Declared offsets 0 and 8 against host offsets
    // 0 and 4 fail at index 1 only.
    if (i >= hostCount || hostOffsets[i] != members[i].offset) {
      Report(OUTPUT_CRITICAL_REPORT, "Offset mismatch of member @ of @.", name, typeText,
             LINE_OFFSET_MISMATCH);
      CriticalStop("Stop", LINE_OFFSET_MISMATCH + 1, DATATYPE_FILE);
      matched = false;
    }
    // Tested apart from the offset, so one member can produce two reports. The loop goes on after
    // a mismatch to cover the remaining members.
    if (host == nullptr || !IsSameType(members[i].type, host->type)) {
      Report(OUTPUT_CRITICAL_REPORT, "Type mismatch of member @ of @.", name, typeText, LINE_TYPE_MISMATCH);
      CriticalStop("Stop", LINE_TYPE_MISMATCH + 1, DATATYPE_FILE);
      matched = false;
    }
  }
  return matched;
}

String ToString(const MemberReference& member, const FormatStatement* formatStatement) {
  if (member.type == nullptr && member.name == nullptr) return StringLiteral("null");
  String text = ToString(member.type, formatStatement);
  // A name whose value word is 0 counts as no name, and the type is printed alone.
  if (member.name != nullptr && member.name->value != 0) {
    AppendCText(text, " ");
    AppendString(text, IdText(*member.name));
  }
  return text;
}

namespace datatypedefaults {

namespace {

// "Stop: Function NAME not implemented by @." with the type's text, then a stop in the debugger.
void StopNotImplemented(const char* format, const DataTypeObject* type, int64_t line) {
  const String typeText = ToString(type, nullptr);
  // The formats used here contain a single "@", so the second text is left empty.
  Report(OUTPUT_CRITICAL_REPORT, format, typeText, String(), line);
  DebugStop();
}

// Unlike the stops, this hands the caller an error with the composed message and does not break
// into the debugger.
Result<void> NotImplemented(const char* format, const DataTypeObject* type) {
  const String message = FormatTexts(format, ToString(type, nullptr), String());
  return ResultFailure(RaiseError({DATATYPE_FILE, 0, 0}, g_errorFunctionNotImplemented, message));
}

}  // namespace

void Construct(const DataTypeObject* type, void*, int64_t) {
  StopNotImplemented("Stop: Function Construct not implemented by @.", type, 391);
}
void Destruct(const DataTypeObject* type, void*, int64_t) {
  StopNotImplemented("Stop: Function Destruct not implemented by @.", type, 396);
}
void MoveConstruct(const DataTypeObject* type, void*, void*, int64_t) {
  StopNotImplemented("Stop: Function MoveConstruct not implemented by @.", type, 401);
}
bool IsEqual(const DataTypeObject* type, const void*, const void*, EQUALITY) {
  StopNotImplemented("Stop: Function IsEqual not implemented by @.", type, 426);
  // Reached when execution continues after the stop; the values are treated as different. Compare
  // likewise answers INCOMPARABLE, and GetHashCode 0.
  return false;
}
COMPARERESULT Compare(const DataTypeObject* type, const void*, const void*) {
  StopNotImplemented("Stop: Function Compare not implemented by @.", type, 432);
  return COMPARERESULT::INCOMPARABLE;
}
uint64_t GetHashCode(const DataTypeObject* type, const void*) {
  StopNotImplemented("Stop: Function GetHashCode not implemented by @.", type, 438);
  return 0;
}
Result<void> CopyFrom(const DataTypeObject* type, void*, const void*, int64_t) {
  return NotImplemented("Function CopyFrom not implemented by @.", type);
}
Result<void> DescribeIO(const DataTypeObject* type, const void*) {
  return NotImplemented("Function DescribeIO not implemented by @.", type);
}

}  // namespace datatypedefaults

}  // namespace zarnu

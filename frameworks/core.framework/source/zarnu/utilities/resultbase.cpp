// Raising standard errors and answering the shared null-return errors.
#include "zarnu/utilities/resultbase.h"

#include <string.h>

#include "coreinterfaces.h"
#include "zarnu/baseref.h"
#include "zarnu/diagnostics.h"
#include "zarnu/errorbase.h"
#include "zarnu/errordeclarations.h"
#include "zarnu/memory.h"
#include "zarnu/objectbinding.h"
#include "zarnu/string.h"

namespace zarnu {

namespace {

using SetCurrentErrorFn = ErrorObject* (*)(ErrorObject** reference);
// The new object's count word is 0 until it is adopted.
using CreatePointerFn = void* (*)(const void* classTable);
using DeleteInstanceFn = void (*)(void* object);
using DestructInstanceFn = void (*)(void* object);
using CopyInstanceFn = Result<void> (*)(void* target, const void* source);

template <typename Fn>
Fn ClassMethod(ClassInterface::SLOT slot) {
  return Method<Fn>(ClassInterface::methods, slot);
}

DeclarationRecord* PrototypeOf(ERROR_TYPE kind) {
  switch (kind) {
    case ERROR_TYPE::OUT_OF_MEMORY:
      return &g_errorOutOfMemory;
    case ERROR_TYPE::NULLPTR:
      return &g_errorNullptr;
    case ERROR_TYPE::ILLEGAL_ARGUMENT:
      return &g_errorIllegalArgument;
    case ERROR_TYPE::ILLEGAL_STATE:
      return &g_errorIllegalState;
    case ERROR_TYPE::NOT_IMPLEMENTED:
      return &g_errorFunctionNotImplemented;
    case ERROR_TYPE::UNRESOLVED:
      return &g_errorUnresolved;
    case ERROR_TYPE::UNKNOWN:
      break;
  }
  return &g_errorUnknown;
}

// A new object of the prototype's class holding a copy of it, or null. The class is known to the host
// by the method table in the object's first word.
void* Clone(const void* prototype) {
  const auto create = ClassMethod<CreatePointerFn>(ClassInterface::SLOT::CreatePointer);
  if (create == nullptr) return nullptr;
  void* classTable;
  memcpy(&classTable, prototype, sizeof(classTable));
  void* copy = create(classTable);
  if (copy == nullptr) return nullptr;
  const auto copyInstance = ClassMethod<CopyInstanceFn>(ClassInterface::SLOT::CopyInstance);
  if (copyInstance != nullptr && copyInstance(copy, prototype).Success()) return copy;
  if (const auto remove = ClassMethod<DeleteInstanceFn>(ClassInterface::SLOT::DeleteInstance)) remove(copy);
  return nullptr;
}

void DestructThroughClass(void* object) {
  if (const auto destruct = ClassMethod<DestructInstanceFn>(ClassInterface::SLOT::DestructInstance))
    destruct(object);
}

void ReleaseToHost(void* object) {
  FreeWithDestructorI(object, &DestructThroughClass);
}

// With a message, an exclusive copy also gets the message after its location.
ErrorObject* Raise(const SourceLocation& location, DeclarationRecord* prototype, const String* message) {
  auto* local = static_cast<ErrorObject*>(*GetPublishedObject(prototype));
  bool exclusive = true;
  if (local != nullptr) {
    AddReference(local);
    // Prototypes are shared between threads and never written: a raise works on its own copy.
    if (!IsExclusive(local)) {
      auto* copy = static_cast<ErrorObject*>(Clone(local));
      if (copy != nullptr) {
        AdoptNew(copy);
        ReleaseObjectReference(local);
        local = copy;
      } else {
        exclusive = false;
      }
    }
  }
  // Without a copy the prototype itself is handed over, without a location.
  if (local != nullptr && exclusive) {
    ErrorInterface::Call<void>(local, ErrorInterface::METHOD::SetLocation, &location);
    if (message != nullptr) ErrorInterface::Call<void>(local, ErrorInterface::METHOD::SetMessage, message);
  }
  ErrorObject* answer = nullptr;
  // The host may take the reference over; whatever it leaves in it is released here.
  const auto setCurrent =
      Method<SetCurrentErrorFn>(SystemInterface::methods, SystemInterface::SLOT::SetCurrentError2);
  if (setCurrent != nullptr) answer = setCurrent(&local);
  if (local != nullptr) ReleaseObjectReference(local);
  return answer;
}

}  // namespace

void ReleaseObjectReference(const void* object) {
  ReleaseReference(object, &ReleaseToHost);
}

ErrorObject* RaiseError(const SourceLocation& location, ERROR_TYPE kind) {
  return Raise(location, PrototypeOf(kind), nullptr);
}

ErrorObject* RaiseError(const SourceLocation& location, ERROR_TYPE kind, const String& message) {
  return Raise(location, PrototypeOf(kind), &message);
}

ErrorObject* RaiseError(const SourceLocation& location, DeclarationRecord& prototype, const String& message) {
  return Raise(location, &prototype, &message);
}

void* const* PrivateGetNullReturnError(NULL_RETURN_REASON reason) {
  switch (reason) {
    case NULL_RETURN_REASON::NULLPTR:
    case NULL_RETURN_REASON::MAKE_WRITABLE_FAILED:
      return GetPublishedObject(&g_errorNullptr);
    case NULL_RETURN_REASON::UNRESOLVED:
      return GetPublishedObject(&g_errorUnresolved);
    case NULL_RETURN_REASON::NULLIMPL:
      return GetPublishedObject(&g_errorFunctionNotImplemented);
  }
  CriticalStop("Stop: reason not supported by PrivateGetNullReturnError.", 644, "object");
  return GetPublishedObject(&g_errorNullptr);
}

}  // namespace zarnu

#include "mhost/core/errors.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

#include "mhost/core/allocator.h"
#include "mhost/core/binding.h"
#include "mhost/core/context.h"
#include "mhost/core/options.h"
#include "mhost/core/registry.h"
#include "mhost/core/runtime.h"
#include "mhost/core/streams.h"
#include "mhost/core/strings.h"
#include "mhost/core/trace.h"
#include "mhost/core/utf8.h"
#include "mhost/core/wire.h"
#include "strings_private.h"

namespace mhost {

namespace {

constexpr char ERROR_INTERFACE[] = "net.zarnu.interface.error";
constexpr char UNKNOWN_ERROR[] = "net.zarnu.error.unknown";
constexpr size_t ERROR_METHODS = 15;
constexpr size_t OBJECT_TO_STRING = 0, ERROR_SET_LOCATION = 1, ERROR_GET_MESSAGE = 4, ERROR_SET_MESSAGE = 5;

// ERROR_TYPE and the prototype each kind copies.
const char* PrototypeIdOf(int32_t errorType) {
  switch (errorType) {
    case 0:
      return "net.zarnu.error.outofmemory";
    case 1:
      return "net.zarnu.error.nullptr";
    case 2:
      return "net.zarnu.error.illegalargument";
    case 3:
      return "net.zarnu.error.illegalstate";
    case 4:
      return "net.zarnu.error.functionnotimplemented";
    case 5:
      return "net.zarnu.error.unresolved";
    default:
      return UNKNOWN_ERROR;
  }
}

// The payload behind the count word. Only the table word is read by the library.
struct ErrorPayload {
  void* tableWord;
  uint64_t magic;
  const void* errorClass;
  int64_t line;
  bool located;
  std::string file;
  std::string id;
  std::string message;  // UTF-8
};

ErrorPayload* ErrorPayloadOf(void* object) {
  if (object == nullptr || wire::Read<uint64_t>(object, offsetof(ErrorPayload, magic)) != ERROR_MAGIC)
    return nullptr;
  return static_cast<ErrorPayload*>(object);
}

CoreErrors* Errors() {
  CoreContext* context = CoreContext::Current();
  return context != nullptr ? &context->Core().Errors() : nullptr;
}

// ---- the library's entries -------------------------------------------------------------------------

void* SetCurrentErrorBorrowed(void** reference) {
  CoreErrors* errors = Errors();
  return errors != nullptr && reference != nullptr ? errors->SetCurrent(reference, false) : nullptr;
}

void* SetCurrentErrorTaken(void** reference) {
  CoreErrors* errors = Errors();
  return errors != nullptr && reference != nullptr ? errors->SetCurrent(reference, true) : nullptr;
}

void* GetLastError() {
  CoreErrors* errors = Errors();
  return errors != nullptr ? errors->CurrentError() : nullptr;
}

void* CreatePointer(const void* classTable) {
  CoreErrors* errors = Errors();
  return errors != nullptr ? errors->NewInstance(classTable) : nullptr;
}

void DeleteInstance(void* object) {
  if (CoreErrors* errors = Errors()) errors->DeleteInstance(object);
}

void DestructInstance(void* object) {
  if (CoreErrors* errors = Errors()) errors->DestructInstance(object);
}

// A one-word result: the error, null on success.
void* CopyInstance(void* target, const void* source) {
  CoreErrors* errors = Errors();
  if (errors == nullptr) return nullptr;
  return errors->CopyInstance(target, source) ? nullptr : errors->Raise(3, "core_errors", __LINE__);
}

// The host's own failures answer errors raised like the library's.
void* HostRaise(int32_t errorType, const char* file, int64_t line) {
  // The error source is the process's, set by the first binding: a session that bound nothing answers
  // as if none were set, whatever sessions came before it.
  CoreErrors* errors = Errors();
  return errors != nullptr && errors->Bound() ? errors->Raise(errorType, file, line) : nullptr;
}

void SetLocation(void* self, const void* location) {
  ErrorPayload* error = ErrorPayloadOf(self);
  if (error == nullptr || location == nullptr) {
    CoreContext::RecordFault("SetLocation called on something that is not an error, or without a location");
    return;
  }
  const char* file = wire::Read<const char*>(location, 0);
  error->file = file != nullptr ? file : "";
  error->line = wire::Read<int64_t>(location, 8);
  error->located = true;
}

// message: a pointer to the caller's String reference word.
void SetMessage(void* self, const void* message) {
  ErrorPayload* error = ErrorPayloadOf(self);
  std::u32string text;
  if (error == nullptr) {
    CoreContext::RecordFault("SetMessage called on something that is not an error");
    return;
  }
  if (!textobject::ReadReference(message, &text, "SetMessage")) return;
  error->message = EncodeUtf8(text);
}

// A String slot receiving a new reference to a copy of the message.
void** GetMessage(const void* self, void** slot) {
  *slot = nullptr;
  const ErrorPayload* error = ErrorPayloadOf(const_cast<void*>(self));
  if (error == nullptr) {
    CoreContext::RecordFault("GetMessage called on something that is not an error");
    return slot;
  }
  *slot = textobject::NewString(DecodeUtf8(error->message));
  return slot;
}

// The text of an error as a report shows it: id, message, place.
void** ErrorToString(const void* self, void** slot, const void* /*formatStatement*/) {
  *slot = nullptr;
  const ErrorPayload* error = ErrorPayloadOf(const_cast<void*>(self));
  if (error == nullptr) {
    CoreContext::RecordFault("ToString called on something that is not an error");
    return slot;
  }
  *slot = textobject::NewString(
      DecodeUtf8(DescribeError(error->id, error->message, error->located, error->file, error->line)));
  return slot;
}

}  // namespace

std::string DescribeError(const std::string& id, const std::string& message, bool located,
                          const std::string& file, int64_t line) {
  std::string text = id;
  if (!message.empty()) text += ": " + message;
  if (located) text += " [" + file + ":" + std::to_string(line) + "]";
  return text;
}

const std::vector<std::string>& ErrorIds() {
  static const std::vector<std::string> ids = {"net.zarnu.error.disabled",
                                               "net.zarnu.error.errno",
                                               "net.zarnu.error.fileformat",
                                               "net.zarnu.error.functionnotimplemented",
                                               "net.zarnu.error.illegalargument",
                                               "net.zarnu.error.illegalstate",
                                               "net.zarnu.error.io",
                                               "net.zarnu.error.job",
                                               "net.zarnu.error.nsystem",
                                               "net.zarnu.error.nullptr",
                                               "net.zarnu.error.outofmemory",
                                               "net.zarnu.error.shutdown",
                                               "net.zarnu.error.system",
                                               "net.zarnu.error.systemprocesskilled",
                                               "net.zarnu.error.systemprocessoperation",
                                               "net.zarnu.error.threadcancelled",
                                               "net.zarnu.error.unexpected",
                                               UNKNOWN_ERROR,
                                               "net.zarnu.error.unknownfilesize",
                                               "net.zarnu.error.unregistereddatatype",
                                               "net.zarnu.error.unresolved",
                                               "net.zarnu.error.unsupportedargument",
                                               "net.zarnu.error.unsupportedoperation"};
  return ids;
}

std::vector<CoreMethod> ErrorSystemMethods() {
  return {{"SetCurrentError@3236b8134637e204", MHOST_TRACED(SetCurrentErrorBorrowed)},
          {"SetCurrentError@8985c0f811dcb1df", MHOST_TRACED(SetCurrentErrorTaken)},
          {"GetLastError@f0c5c3de858bdf3f", MHOST_TRACED(GetLastError)}};
}

std::vector<CoreMethod> ClassInterfaceMethods() {
  return {{"CreatePointer@0", MHOST_TRACED(CreatePointer)},
          {"DeleteInstance@0", MHOST_TRACED(DeleteInstance)},
          {"DestructInstance@0", MHOST_TRACED(DestructInstance)},
          {"CopyInstance@0", MHOST_TRACED(CopyInstance)}};
}

CoreErrors::~CoreErrors() {
  Clear();
}

void CoreErrors::Bind(CoreBinding& binding, CoreRegistry& registry) {
  binding.Implement(SYSTEM_INTERFACE, ErrorSystemMethods());
  binding.Implement(CLASS_INTERFACE, ClassInterfaceMethods());
  SetStringErrorSource(&HostRaise);
  bound_ = true;
  for (const auto& id : ErrorIds()) {
    registry.Publish(id, Publisher{[this, id]() -> void* {
                                     std::lock_guard inner(mutex_);
                                     void* prototype = NewError(ClassFor(id), nullptr, 0);
                                     if (prototype != nullptr) prototypes_[id] = prototype;
                                     return prototype;
                                   },
                                   [this, id](void* prototype) {
                                     std::lock_guard inner(mutex_);
                                     prototypes_.erase(id);
                                     ReleaseError(prototype);
                                   },
                                   false});
  }
}

void CoreErrors::Clear() {
  std::lock_guard lock(mutex_);
  auto current = std::move(current_);
  current_.clear();
  for (auto& [thread, error] : current) ReleaseError(error);
  if (fallback_ != nullptr) ReleaseError(std::exchange(fallback_, nullptr));
  classes_.clear();
  bound_ = false;
}

const HostClass* CoreErrors::ClassFor(const std::string& id) {
  const auto found = classes_.find(id);
  if (found != classes_.end()) return found->second;
  ClassSpec definition;
  definition.name = id;
  auto& objectMethods = definition.interfaces[OBJECT_INTERFACE];
  objectMethods.resize(OBJECT_METHODS);
  objectMethods[OBJECT_TO_STRING].function = reinterpret_cast<void*>(&ErrorToString);
  auto& errorMethods = definition.interfaces[ERROR_INTERFACE];
  errorMethods.resize(ERROR_METHODS);
  errorMethods[ERROR_SET_LOCATION].function = reinterpret_cast<void*>(&SetLocation);
  errorMethods[ERROR_GET_MESSAGE].function = reinterpret_cast<void*>(&GetMessage);
  errorMethods[ERROR_SET_MESSAGE].function = reinterpret_cast<void*>(&SetMessage);
  const HostClass* errorClass = context_.Core().Binding().DefineClass(definition);
  classes_[id] = errorClass;
  return errorClass;
}

const HostClass* CoreErrors::ClassOfTable(const void* tableWord) const {
  for (const auto& [id, errorClass] : classes_) {
    if (errorClass != nullptr && errorClass->TableWord() == tableWord) return errorClass;
  }
  return nullptr;
}

void* CoreErrors::NewError(const HostClass* errorClass, const char* file, int64_t line) {
  if (errorClass == nullptr) return nullptr;
  void* block = context_.Core().Binding().NewObject(errorClass, static_cast<int64_t>(sizeof(ErrorPayload)));
  if (block == nullptr) return nullptr;
  return new (block)
      ErrorPayload{errorClass->TableWord(),     ERROR_MAGIC,        errorClass,   line, file != nullptr,
                   file != nullptr ? file : "", errorClass->Name(), std::string()};
}

void CoreErrors::ReleaseError(void* error) {
  if (!wire::DropReference(error)) return;
  DeleteInstance(error);
}

void* CoreErrors::Fallback() {
  if (fallback_ == nullptr) fallback_ = NewError(ClassFor(UNKNOWN_ERROR), nullptr, 0);
  return fallback_;
}

void* CoreErrors::Prototype(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto found = prototypes_.find(id);
  return found != prototypes_.end() ? found->second : nullptr;
}

std::optional<ErrorView> CoreErrors::View(const void* error) const {
  ErrorPayload* payload = ErrorPayloadOf(const_cast<void*>(error));
  if (payload == nullptr) return std::nullopt;
  return ErrorView{
      payload->id,     payload->located, payload->file, payload->line, wire::CountWordOf(error).load(),
      payload->message};
}

void* CoreErrors::CurrentError() const {
  std::lock_guard lock(mutex_);
  const auto found = current_.find(std::this_thread::get_id());
  return found != current_.end() ? found->second : nullptr;
}

void* CoreErrors::Raise(int32_t errorType, const char* file, int64_t line) {
  void* error = nullptr;
  {
    std::lock_guard lock(mutex_);
    error = NewError(ClassFor(PrototypeIdOf(errorType)), file != nullptr ? file : "", line);
  }
  if (error == nullptr) return Fallback();
  return SetCurrent(&error, true);
}

void* CoreErrors::SetCurrent(void** reference, bool takeOver) {
  std::lock_guard lock(mutex_);
  void* error = *reference;
  if (error == nullptr) return Fallback();
  if (ErrorPayloadOf(error) == nullptr) {
    CoreContext::RecordFault("SetCurrentError called with something that is not an error");
    return Fallback();
  }
  if (takeOver) {
    *reference = nullptr;
  } else {
    wire::CountWordOf(error).fetch_add(wire::ONE_REFERENCE);
  }
  void*& slot = current_[std::this_thread::get_id()];
  void* previous = std::exchange(slot, error);
  if (previous != nullptr) ReleaseError(previous);
  return error;
}

void* CoreErrors::NewInstance(const void* classTable) {
  std::lock_guard lock(mutex_);
  const HostClass* errorClass = ClassOfTable(classTable);
  if (errorClass == nullptr) {
    CoreContext::RecordFault("CreatePointer called for a class the core does not know");
    return nullptr;
  }
  void* error = NewError(errorClass, nullptr, 0);
  // Not adopted yet: the caller stores its own count word.
  if (error != nullptr) wire::CountWordOf(error).store(0);
  return error;
}

void CoreErrors::DeleteInstance(void* object) {
  if (CoreStreams::IsConversion(object)) {
    context_.Memory().Free(object);
    return;
  }
  if (ErrorPayloadOf(object) == nullptr) {
    CoreContext::RecordFault("DeleteInstance called with something that is not an error");
    return;
  }
  DestructInstance(object);
  context_.Memory().Free(object);
}

void CoreErrors::DestructInstance(void* object) {
  // A stream conversion's payload needs no destruction.
  if (CoreStreams::IsConversion(object)) return;
  ErrorPayload* error = ErrorPayloadOf(object);
  if (error == nullptr) {
    CoreContext::RecordFault("DestructInstance called with something that is not an error");
    return;
  }
  error->~ErrorPayload();
}

bool CoreErrors::CopyInstance(void* target, const void* source) {
  ErrorPayload* to = ErrorPayloadOf(target);
  const ErrorPayload* from = ErrorPayloadOf(const_cast<void*>(source));
  if (to == nullptr || from == nullptr || to->errorClass != from->errorClass) {
    CoreContext::RecordFault("CopyInstance called with errors of different classes");
    return false;
  }
  to->located = from->located;
  to->file = from->file;
  to->line = from->line;
  to->message = from->message;
  return true;
}

}  // namespace mhost

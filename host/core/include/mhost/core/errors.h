#pragma once
// The core runtime's errors: one class per published error id, its prototype object published through
// the registry's reference cells, the class-interface methods that clone and destroy instances, and
// the current error of each thread.
//
// An error object is an object of a core class (CoreBinding::NewObject): the count word in front, its
// class's table word first, implementing the object interface and the error interface, of which
// ToString, SetLocation, GetMessage and SetMessage are the stand-in's; every other method is a trap. The rest
// of the payload is its own.
//
// Calling convention of the methods below (the library's side of each is its result layout):
// - SetCurrentError (system slot 20, borrowed) and (slot 21, taken over) get a pointer to the caller's
//   error word; slot 21 empties the word it takes. Both answer the error to put into results. A null
//   word leaves the current error as it is and answers the unknown error, so a raise without a
//   prototype still fails.
// - GetLastError (slot 22) answers the calling thread's current error, borrowed, or null.
// - CreatePointer (class slot 13) gets the class method table of an existing error (its first word)
//   and answers a new zeroed instance of that class with count word 0, or null when out of memory.
//   DeleteInstance (16) destroys and frees such an instance; DestructInstance (17) only destroys, for
//   FreeWithDestructorI; CopyInstance (18) copies one error into another of the same class and answers
//   a one-word result (null on success).
// - SetLocation (error method 1) gets a pointer to a SourceLocation {file, line, 0}.
// - SetMessage (error method 5) gets a pointer to the caller's String reference word; GetMessage (4)
//   and ToString (object method 0) get a String slot (one word receiving a new reference) and answer
//   it; ToString's last argument, a format statement, is not read.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mhost/core/methods.h"

namespace mhost {

class CoreContext;
class CoreBinding;
class CoreRegistry;
class HostClass;

inline constexpr uint64_t ERROR_MAGIC = 0x4F524F5252455348ull;  // "HSERRORO"

// The error ids the library declares prototypes for.
const std::vector<std::string>& ErrorIds();

std::vector<CoreMethod> ErrorSystemMethods();
std::vector<CoreMethod> ClassInterfaceMethods();

// What a test can see of an error object.
struct ErrorView {
  std::string id;
  bool located = false;
  std::string file;
  int64_t line = 0;
  uint64_t countWord = 0;
  std::string message;  // UTF-8, empty when none was set
};

// An error's text as its ToString writes it: the id, ": " and the message when there is one, and
// " [file:line]" once it is located.
std::string DescribeError(const std::string& id, const std::string& message, bool located,
                          const std::string& file, int64_t line);

class CoreErrors {
 public:
  explicit CoreErrors(CoreContext& context) : context_(context) {}
  ~CoreErrors();
  CoreErrors(const CoreErrors&) = delete;
  CoreErrors& operator=(const CoreErrors&) = delete;

  // Before the binding: hands the binding the methods above and publishes one prototype per error id.
  void Bind(CoreBinding& binding, CoreRegistry& registry);
  // Releases every current error and the fallback error and forgets the classes; the registry
  // releases the prototypes.
  void Clear();

  // The prototype of an id (null before it was published) and what an object holds.
  void* Prototype(const std::string& id) const;
  std::optional<ErrorView> View(const void* error) const;
  // The calling thread's current error, borrowed.
  void* CurrentError() const;
  // The host's own raise: a new error of the kind, located, made the calling thread's current error.
  void* Raise(int32_t errorType, const char* file, int64_t line);
  // Between Bind and Clear: the session's errors serve the core's own raises.
  bool Bound() const { return bound_; }

  // The implementations behind the methods above.
  void* SetCurrent(void** reference, bool takeOver);
  void* NewInstance(const void* classTable);
  void DeleteInstance(void* object);
  void DestructInstance(void* object);
  bool CopyInstance(void* target, const void* source);

 private:
  const HostClass* ClassOfTable(const void* tableWord) const;
  const HostClass* ClassFor(const std::string& id);
  void* NewError(const HostClass* errorClass, const char* file, int64_t line);
  void ReleaseError(void* error);
  void* Fallback();

  CoreContext& context_;
  mutable std::recursive_mutex mutex_;
  std::map<std::string, const HostClass*> classes_;
  std::map<std::string, void*> prototypes_;
  std::map<std::thread::id, void*> current_;
  void* fallback_ = nullptr;
  bool bound_ = false;
};

}  // namespace mhost

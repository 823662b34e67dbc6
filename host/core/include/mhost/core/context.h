#pragma once
// What the core runtime needs of the host that runs it: the allocator, the core runtime itself, its
// options, where faults are recorded and the names of the host's libraries for trap reports. The host
// application's session is such a context; one is active at a time per process.
#include <atomic>
#include <cstdint>
#include <string>

namespace mhost {

class CoreContext;
namespace detail {
// Read on every host call, so the look-up is inline: one load.
extern std::atomic<CoreContext*> g_currentContext;
}  // namespace detail

class Allocator;
class CoreRuntime;
struct CoreOptions;

class CoreContext {
 public:
  CoreContext(const CoreContext&) = delete;
  CoreContext& operator=(const CoreContext&) = delete;

  virtual Allocator& Memory() = 0;
  virtual CoreRuntime& Core() = 0;
  virtual CoreOptions& Options() = 0;

  // The active context; null outside one.
  static CoreContext* Current() { return detail::g_currentContext.load(std::memory_order_acquire); }
  // Makes next the active context (null: none) and answers the one that was.
  static CoreContext* Exchange(CoreContext* next);
  // Records a fault against the active context; with none, it goes to standard error.
  static void RecordFault(const std::string& fault);
  // What a trap report calls the host library or core interface of a trap table ("?" unknown).
  static std::string LibraryTrapName(int32_t table);
  static std::string CoreTrapName(int32_t table);

 protected:
  // Becomes the active context; a second active one ends the process, being a fault of the test.
  CoreContext();
  virtual ~CoreContext();

  virtual void AddFault(const std::string& fault) = 0;
  virtual std::string LibraryName(int32_t table) const = 0;
};

}  // namespace mhost

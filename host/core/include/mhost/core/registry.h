#pragma once
// The core runtime's side of module initialisation: its initialiser and identifier in the root record,
// the reference cells of published objects, interned identifiers, and the library's initialisation
// steps. Everything is read and written by the stand-in's own byte offsets.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace mhost {

class CoreContext;
class CoreRuntime;

// What the host publishes for one declaration id. make answers the object holding one reference that
// belongs to the cell (null: the host has none after all); release drops that reference at unload.
struct Publisher {
  std::function<void*()> make;
  std::function<void(void*)> release;
  // Filled while binding instead of on the first initialiser call.
  bool eager = false;
};

class CoreRegistry {
 public:
  // The identifier the host writes into the root record.
  static constexpr char HOST_ID[] = "net.zarnu.application.modeler";

  CoreRegistry(CoreContext& context, CoreRuntime& core) : context_(context), core_(core) {}
  ~CoreRegistry();
  CoreRegistry(const CoreRegistry&) = delete;
  CoreRegistry& operator=(const CoreRegistry&) = delete;

  // Publishes an object for a declaration id; a later call for the same id replaces the earlier one.
  void Publish(const std::string& id, Publisher publisher);
  // A plain allocator block with a count word of 16, freed at unload when its last reference goes.
  void PublishBlock(const std::string& id, bool eager = false);
  void Unpublish(const std::string& id);
  // Gives the initialiser's calls for handles that are not published objects (interfaces) to a handler:
  // it answers true when the handle was its own and sets *error to null once the entity is initialised.
  using InitializerHandler = std::function<bool(void* handle, const void* id, void** error)>;
  void AddInitializerHandler(InitializerHandler handler);

  // After the core runtime has read the root record: checks every record, writes the initialiser, the
  // host id, the handles and eager cells, interns the requested identifiers and writes the interned
  // slots of the system interface. False (with the reason) when a record cannot be used.
  bool Bind(std::string* error);
  // Runs each initialisation step once, dependencies first; false when a step failed.
  bool RunInitializations(std::string* error);
  // Runs the free functions of the steps that ran, in reverse order.
  void RunFrees();
  // For an image that outlives the context: drops what the library's exit functions would have
  // released (the host id, the interned identifiers in request variables).
  void ReleaseForImage();
  // After the image is gone or unbound: releases the published objects and forgets every record.
  void Clear();

  // The object published for an id, filled on first use; a placeholder that only tests as non-null
  // when the host has none.
  void* Published(const std::string& id);

  // The initialiser the host writes into the root record.
  void* Initialize(void* result, void* handle, const void* id);
  // Interned identifiers: the host's side of PrivateGetInternedId and PrivateFreeInternedId.
  struct Interned {
    void* error;
    void* block;
  };
  Interned Intern(const void* id);
  void FreeInterned(void* block);

  int64_t InitializerCalls() const;
  int64_t InternedBlocks() const;
  // Steps in the order they ran (their ids), for tests and the listing.
  std::vector<std::string> InitializationsRun() const;
  // What the host read: modules, units and entity counts by kind, one line each.
  std::vector<std::string> Listing() const;

 private:
  struct Entity {
    void* record = nullptr;
    std::string id;
    void* cell = nullptr;  // the reference cell the record's word points to once filled
    bool filled = false;
  };
  struct Step {
    void* record;
    std::string id;
  };

  bool CheckRecords(std::string* error);
  bool Fill(Entity& entity);
  void* ErrorObject(const std::string& id);
  void* NewBlock(int64_t size, int64_t line);
  void ReleaseBlock(void* block);
  void WriteWord(void* base, size_t offset, void* value);

  CoreContext& context_;
  CoreRuntime& core_;
  mutable std::recursive_mutex mutex_;
  std::map<std::string, Publisher> publishers_;
  std::vector<InitializerHandler> handlers_;
  std::deque<Entity> entities_;  // stable addresses: an entity's address is its handle
  std::map<void*, Entity*> byHandle_;
  std::map<std::string, Entity*> byId_;
  std::map<std::string, void*> interned_;
  std::vector<Step> stepsRun_;
  int64_t initializerCalls_ = 0;
  void* unavailable_ = nullptr;
};

// Answered by value as two words, the platform's way for a plain aggregate, as the plug-in declares the
// call: in two registers on Linux, through memory the caller passes on Windows x64.
static_assert(offsetof(CoreRegistry::Interned, block) == 8 && sizeof(CoreRegistry::Interned) == 16);
static_assert(std::is_trivially_copyable_v<CoreRegistry::Interned>);

}  // namespace mhost

/*
 * Keeps settings containers for the plug-in and serves them through the entries of TABLE_SETTINGS.
 * A container is known by the address of its storage: live_ maps that address to a heap-allocated
 * SettingsStore, and the storage receives little more than a pointer to it and a magic word. An
 * entry counts its call, finds the store by address and then reads or changes the typed values in
 * it. Containers built by Init must be destroyed through Free, while those from MakeHostContainer
 * belong to the host until ReportAndRelease.
 */
#include "mhost/app/settings.h"

#include <cstring>
#include <iterator>

#include "mhost/app/host_application.h"
#include "mhost/app/images.h"
#include "mhost/app/session.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

// Copies the whole store, so later changes to the source container do not show in the nested one.
NestedSettings::NestedSettings(const SettingsStore& store) : store_(std::make_unique<SettingsStore>(store)) {}
NestedSettings::NestedSettings(const NestedSettings& other)
    : store_(std::make_unique<SettingsStore>(*other.store_)) {}
NestedSettings& NestedSettings::operator=(const NestedSettings& other) {
  if (this != &other) store_ = std::make_unique<SettingsStore>(*other.store_);
  return *this;
}
NestedSettings::~NestedSettings() = default;
bool NestedSettings::operator==(const NestedSettings& other) const {
  return *store_ == *other.store_;
}

namespace {

// Null stands both for an absent key and for a value of another type; nothing is converted, so an
// int32 5 asked for as a double gives null.
template <typename T>
const T* Typed(const std::map<int32_t, SettingsValue>& values, int32_t key) {
  auto it = values.find(key);
  return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

const bool* SettingsStore::Bool(int32_t key) const {
  return Typed<bool>(values, key);
}
const int32_t* SettingsStore::Int32(int32_t key) const {
  return Typed<int32_t>(values, key);
}
const double* SettingsStore::Float(int32_t key) const {
  return Typed<double>(values, key);
}
const SettingsStore* SettingsStore::Container(int32_t key) const {
  const NestedSettings* nested = Typed<NestedSettings>(values, key);
  return nested != nullptr ? &nested->Store() : nullptr;
}

SettingsRegistry::~SettingsRegistry() {
  ReportAndRelease();
}

// Builds a container that Free refuses to destroy. hostBlocks_ keeps the block allocated, so the
// address that serves as key in live_ cannot be reused meanwhile.
void* SettingsRegistry::MakeHostContainer(const SettingsStore& content) {
  auto block = std::make_unique<unsigned char[]>(SETTINGS_CONTAINER_SIZE);
  auto store = std::make_unique<SettingsStore>(content);
  wire::Write<SettingsStore*>(block.get(), 0, store.get());
  wire::Write<uint64_t>(block.get(), 8, SETTINGS_MAGIC);
  void* container = block.get();
  live_.emplace(container, Live{std::move(store), true, {}});
  hostBlocks_.push_back(std::move(block));
  return container;
}

// Gives one value per call. The cursor is the index of the next value carried as a pointer, and
// null starts the walk. With two values, null gives the first and returns 1, 1 gives the second
// and returns 2, and 2 returns null.
void* SettingsRegistry::Browse(const void* container, void* cursor, int32_t* id, const void** value) {
  const SettingsStore* store = Peek(container);
  if (store == nullptr) return nullptr;
  Browsed& browsed = browsed_[container];
  // A new walk renders the values afresh and ends the life of the words from the last one. Their
  // nestedOf_ entries go first, since a new word may get an old address.
  if (cursor == nullptr) {
    for (const auto& old : browsed.values) nestedOf_.erase(old.get());
    browsed.values.clear();
    for (const auto& [key, content] : store->values) {
      auto word = std::make_unique<uint64_t[]>(2);
      int32_t type = DATA_TYPE_INT32;
      uint64_t payload = 0;
      if (const bool* b = std::get_if<bool>(&content)) {
        payload = *b ? 1 : 0;
      } else if (const int32_t* i = std::get_if<int32_t>(&content)) {
        // The detour through uint32_t leaves the upper half zero: -1 becomes 0x00000000FFFFFFFF.
        payload = static_cast<uint32_t>(*i);
      } else if (const double* d = std::get_if<double>(&content)) {
        type = DATA_TYPE_REAL;
        std::memcpy(&payload, d, sizeof(payload));
      } else if (const NestedSettings* nested = std::get_if<NestedSettings>(&content)) {
        // A nested container is not put in the payload: type and payload stay 0, and
        // BrowsedContainer finds the container made here by the word's address.
        type = 0;
        nestedOf_[word.get()] = MakeHostContainer(nested->Store());
      }
      wire::Write<int32_t>(word.get(), 0, type);
      wire::Write<uint64_t>(word.get(), 8, payload);
      browsed.values.push_back(std::move(word));
    }
  }
  const auto index = reinterpret_cast<uintptr_t>(cursor);
  // The store may have shrunk since the words were made, so the index must fit both before
  // std::next steps through the map.
  if (index >= browsed.values.size() || index >= store->values.size()) return nullptr;
  if (id != nullptr) *id = std::next(store->values.begin(), static_cast<std::ptrdiff_t>(index))->first;
  if (value != nullptr) *value = browsed.values[index].get();
  return reinterpret_cast<void*>(index + 1);
}

const void* SettingsRegistry::BrowsedContainer(const void* value) const {
  const auto found = nestedOf_.find(value);
  return found != nestedOf_.end() ? found->second : nullptr;
}

// Known by address alone: storage handed to Init is the plug-in's fresh memory, never read.
const SettingsStore* SettingsRegistry::Peek(const void* container) const {
  auto it = live_.find(container);
  return it != live_.end() ? it->second.store.get() : nullptr;
}

SettingsStore* SettingsRegistry::Find(const void* container, const char* operation) {
  const SettingsStore* store = Peek(container);
  if (store == nullptr) {
    Session::RecordFault(std::string(operation) + " on something that is not a live settings container");
  }
  return const_cast<SettingsStore*>(store);
}

void SettingsRegistry::Init(void* storage, int32_t id, const void* source) {
  if (storage == nullptr) {
    Session::RecordFault("settings container built in null storage");
    return;
  }
  // The copy is complete before live_ changes, so a source at the same address as storage is still
  // read in time.
  auto store = std::make_unique<SettingsStore>();
  if (source != nullptr) {
    const SettingsStore* from = Find(source, "copy of a settings container");
    if (from != nullptr) *store = *from;
  }
  // With a source, -1 keeps the source's id: a copy of container 7 stays 7 when given -1 and
  // becomes 9 when given 9.
  if (source == nullptr || id != -1) store->id = id;
  auto it = live_.find(storage);
  if (it != live_.end()) {
    Session::RecordFault(it->second.hostOwned ? "settings container built over one the host owns"
                                              : "settings container built twice without being destroyed");
    if (it->second.hostOwned) return;
    live_.erase(it);
  }
  wire::Write<SettingsStore*>(storage, 0, store.get());
  wire::Write<uint64_t>(storage, 8, SETTINGS_MAGIC);
  wire::Write<uint64_t>(storage, 16, 0);
  wire::Write<uint64_t>(storage, 24, 0);
  live_.emplace(storage, Live{std::move(store), false, {}});
}

void SettingsRegistry::Free(void* container) {
  auto it = live_.find(container);
  if (it == live_.end() || it->second.hostOwned) {
    Session::RecordFault(it == live_.end() ? "destroy of something that is not a live settings container"
                                           : "destroy of a settings container the host owns");
    return;
  }
  // Frees the store but not the storage, which is the plug-in's. Zeroing the first two words
  // removes the pointer to the freed store.
  live_.erase(it);
  wire::Write<uint64_t>(container, 0, 0);
  wire::Write<uint64_t>(container, 8, 0);
}

// The word is kept per container and key, so the pointer outlives the call, until the next call
// for that key rewrites the word or the container is destroyed. An int32 or a double gives a word;
// other types and absent keys give null.
const void* SettingsRegistry::DataValue(const void* container, int32_t key) {
  auto it = live_.find(container);
  if (it == live_.end()) {
    Session::RecordFault("settings 4.29 given something that is not a live settings container");
    return nullptr;
  }
  const SettingsStore& store = *it->second.store;
  Live::Word& word = it->second.values[key];
  std::memset(word.bytes, 0, sizeof(word.bytes));
  if (const int32_t* integer = store.Int32(key)) {
    wire::Write<int32_t>(word.bytes, 0, DATA_TYPE_INT32);
    wire::Write<uint64_t>(word.bytes, 8, static_cast<uint32_t>(*integer));
  } else if (const double* real = store.Float(key)) {
    wire::Write<int32_t>(word.bytes, 0, DATA_TYPE_REAL);
    wire::Write<double>(word.bytes, 8, *real);
  } else {
    // The lookup above created this word, so it is taken out again when there is nothing to hand
    // over.
    it->second.values.erase(key);
    return nullptr;
  }
  return word.bytes;
}

// The destructor runs this as well; containers already reported are gone from live_ by then and
// are not reported twice.
void SettingsRegistry::ReportAndRelease() {
  for (const auto& [container, live] : live_) {
    if (!live.hostOwned)
      Session::RecordFault("settings container with id " + std::to_string(live.store->id) +
                           " was never destroyed");
  }
  live_.clear();
  hostBlocks_.clear();
}

namespace {

SettingsRegistry& Containers(int32_t entry) {
  Session::Current()->App().CountCall(TABLE_SETTINGS, entry);
  return Session::Current()->App().Settings();
}

// Both lookups run before the test, so two bad arguments record two faults. A container that is
// not live equals nothing, not even itself.
bool Equal(const void* a, const void* b) {
  auto& registry = Containers(3);
  const SettingsStore* first = registry.Find(a, "compare");
  const SettingsStore* second = registry.Find(b, "compare");
  return first != nullptr && second != nullptr && *first == *second;
}

void SettingsContainerInit(void* storage, int32_t id, const void* source) {
  Containers(5).Init(storage, id, source);
}
void SettingsContainerFree(void* container) {
  Containers(7).Free(container);
}

int32_t GetContainerId(const void* container) {
  const SettingsStore* store = Containers(8).Find(container, "id");
  return store != nullptr ? store->id : 0;
}

// A container that cannot grow keeps what it had: the value is not stored.
bool Refused(int32_t entry) {
  return Session::Current()->App().Refused(TABLE_SETTINGS, entry);
}

// Refused is asked only once the container is found. The new value replaces the old one's type
// too: after a bool is set over an int32, an int32 read returns its preset.
template <int32_t ENTRY, typename T>
void Set(void* container, int32_t key, T value) {
  SettingsStore* store = Containers(ENTRY).Find(container, "set");
  if (store != nullptr && !Refused(ENTRY)) store->values.insert_or_assign(key, SettingsValue(value));
}

// The nested copy is made before the map changes, so a container can even be set into itself.
void SetContainer(void* container, int32_t key, const void* value) {
  auto& registry = Containers(17);
  SettingsStore* store = registry.Find(container, "set container");
  const SettingsStore* nested = registry.Find(value, "set container from");
  if (store != nullptr && nested != nullptr && !Refused(17))
    store->values.insert_or_assign(key, NestedSettings(*nested));
}

const void* GetData(const void* container, int32_t key) {
  return Containers(29).DataValue(container, key);
}

// The preset answers for a dead container, an absent key and a value of another type; of these,
// only the dead container records a fault.
template <int32_t ENTRY, typename T>
T Get(const void* container, int32_t key, T preset) {
  const SettingsStore* store = Containers(ENTRY).Find(container, "get");
  if (store == nullptr) return preset;
  const T* value = Typed<T>(store->values, key);
  return value != nullptr ? *value : preset;
}

}  // namespace

// The slot must equal the number its function passes to Containers, or calls are counted under
// another entry.
void InstallSettingsEntries(HostApplication& app) {
  app.SetEntry(TABLE_SETTINGS, 3, MHOST_TRACED_AS("SettingsContainersEqual", "", Equal));
  app.SetEntry(TABLE_SETTINGS, 5, MHOST_TRACED(SettingsContainerInit));
  app.SetEntry(TABLE_SETTINGS, 7, MHOST_TRACED(SettingsContainerFree));
  app.SetEntry(TABLE_SETTINGS, 8, MHOST_TRACED(GetContainerId));
  app.SetEntry(TABLE_SETTINGS, 11, MHOST_TRACED_AS("SetFloat", ".i.", Set<11, double>));
  app.SetEntry(TABLE_SETTINGS, 12, MHOST_TRACED_AS("SetBool", ".i.", Set<12, bool>));
  app.SetEntry(TABLE_SETTINGS, 13, MHOST_TRACED_AS("SetInt32", ".i.", Set<13, int32_t>));
  app.SetEntry(TABLE_SETTINGS, 17, MHOST_TRACED(SetContainer));
  app.SetEntry(TABLE_SETTINGS, 29, MHOST_TRACED_AS("GetDataValue", ".i", GetData));
  app.SetEntry(TABLE_SETTINGS, 38, MHOST_TRACED_AS("GetFloat", ".i.", Get<38, double>));
  app.SetEntry(TABLE_SETTINGS, 39, MHOST_TRACED_AS("GetBool", ".i.", Get<39, bool>));
  app.SetEntry(TABLE_SETTINGS, 40, MHOST_TRACED_AS("GetInt32", ".i.", Get<40, int32_t>));
}

}  // namespace mhost

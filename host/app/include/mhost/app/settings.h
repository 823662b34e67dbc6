#pragma once
// Settings containers: typed values under signed 32-bit ids, with an id of their own. The plug-in's
// containers live in its own 32 bytes: word 0 points to the host's store, word 1 holds a magic word.
// The host's own containers (event containers, element containers) are 32-byte blocks it owns.
//
// SettingsContainerOps (position 4):
//   3  bool (const C* a, const C* b): equal ids and equal entries
//   5  void (C* storage, int32_t id, const C* source): builds a container; with a source it starts as a
//      copy of it (its id too when id is -1)
//   7  void (C*): destroys a container the plug-in built
//   8  int32_t (const C*): the container's id
//   11, 12, 13  void (C*, int32_t id, double | bool | int32_t): stores the value, replacing the entry
//   17 void (C*, int32_t id, const C* value): stores a copy of value
//   29 const Value* (const C*, int32_t id): the data value stored under the id, the container's until the
//      next call for that id: an integer as type 15, a real as type 19; null for anything else
//   38, 39, 40  double | bool | int32_t (const C*, int32_t id, default): the value of that type, or the
//   default
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace mhost {

class HostApplication;
struct SettingsStore;

// A nested container held by value: copying copies its content.
class NestedSettings {
 public:
  explicit NestedSettings(const SettingsStore& store);
  NestedSettings(const NestedSettings& other);
  NestedSettings& operator=(const NestedSettings& other);
  ~NestedSettings();
  const SettingsStore& Store() const { return *store_; }
  bool operator==(const NestedSettings& other) const;

 private:
  std::unique_ptr<SettingsStore> store_;
};

using SettingsValue = std::variant<bool, int32_t, double, NestedSettings>;

struct SettingsStore {
  int32_t id = -1;
  std::map<int32_t, SettingsValue> values;
  bool operator==(const SettingsStore& other) const = default;

  const bool* Bool(int32_t key) const;
  const int32_t* Int32(int32_t key) const;
  const double* Float(int32_t key) const;
  const SettingsStore* Container(int32_t key) const;
};

inline constexpr uint64_t SETTINGS_MAGIC = 0x53474E4954544553ull;  // "SETTINGS"
inline constexpr size_t SETTINGS_CONTAINER_SIZE = 32;

class SettingsRegistry {
 public:
  SettingsRegistry() = default;
  ~SettingsRegistry();
  SettingsRegistry(const SettingsRegistry&) = delete;
  SettingsRegistry& operator=(const SettingsRegistry&) = delete;

  // A container the host owns, for events and elements; valid until the registry goes.
  void* MakeHostContainer(const SettingsStore& content);
  // The store of a live container (the plug-in's or the host's), or null with a fault recorded.
  SettingsStore* Find(const void* container, const char* operation);
  // The store behind a container without recording anything; null when it is not live.
  const SettingsStore* Peek(const void* container) const;

  // BrowseContainer over a live settings container (an event, a tool's settings, an element's): the
  // entry after cursor (null: the first) in id order, its id and its value as a 16-byte data value (a
  // bool or an int32_t of type 15, a real of type 19, a nested container of type 0 whose container
  // BrowsedContainer answers); the cursor to go on from, null at the end. The values are the
  // container's until it is browsed again from the start.
  void* Browse(const void* container, void* cursor, int32_t* id, const void** value);
  // The container a browsed value of a nested container holds; null for any other value.
  const void* BrowsedContainer(const void* value) const;
  // The data value (16 bytes) of entry 29 for the container's entry under key, or null.
  const void* DataValue(const void* container, int32_t key);

  void Init(void* storage, int32_t id, const void* source);
  void Free(void* container);
  // Faults for every container the plug-in built and never destroyed; then forgets them all.
  void ReportAndRelease();

 private:
  struct Live {
    std::unique_ptr<SettingsStore> store;
    bool hostOwned;
    // The data values entry 29 answered, by key.
    struct Word {
      alignas(8) unsigned char bytes[16];
    };
    std::map<int32_t, Word> values;
  };
  // Every live container by its address, the plug-in's and the host's.
  std::map<const void*, Live> live_;
  std::vector<std::unique_ptr<unsigned char[]>> hostBlocks_;
  // What a browse of each container handed out, by container: the values and, by value, the nested
  // containers made for them.
  struct Browsed {
    std::vector<std::unique_ptr<uint64_t[]>> values;
  };
  std::map<const void*, Browsed> browsed_;
  std::map<const void*, void*> nestedOf_;
};

void InstallSettingsEntries(HostApplication& app);

}  // namespace mhost

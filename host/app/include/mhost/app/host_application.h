#pragma once
// The host application's side: the root table with every position the plug-in uses, the libraries
// published by id, and the host entries implemented so far.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mhost/app/options.h"
#include "mhost/core/traps.h"

namespace mhost {

namespace detail {
// Where each position's call counters begin among the counters of every entry, position after position;
// known at compile time, so that a host entry's count is one increment at a fixed index.
constexpr std::array<int32_t, HOST_POSITION_COUNT + 2> FirstCallCounters() {
  std::array<int32_t, HOST_POSITION_COUNT + 2> entries{};
#define MHOST_POSITION_ENTRIES(P, N) entries[P] = N;
  MHOST_HOST_POSITIONS(MHOST_POSITION_ENTRIES)
#undef MHOST_POSITION_ENTRIES
  std::array<int32_t, HOST_POSITION_COUNT + 2> first{};
  int32_t counters = 0;
  for (size_t position = 0; position < first.size(); ++position) {
    first[position] = counters;
    counters += entries[position];
  }
  return first;
}
inline constexpr std::array<int32_t, HOST_POSITION_COUNT + 2> FIRST_CALL_COUNTER = FirstCallCounters();
}  // namespace detail

class BitmapPlugins;
class BitmapStore;
class IconLibrary;
class MediaFolder;
class DescriptionRegistry;
class HandedObjects;
class Scene;
class SettingsRegistry;
class StoredTexts;
class SnapLibrary;
class Registrations;
class ResourceLoader;
class ResultPlaces;
class Session;
class Trace;

// The host entries that allocate for the plug-in, each of which a sweep can make fail (EntryRefusal).
struct AllocatingEntry {
  int32_t position, entry;
  const char* what;
};
const std::vector<AllocatingEntry>& AllocatingHostEntries();

class HostApplication {
 public:
  HostApplication(Session& session, const HostOptions& options);
  ~HostApplication();
  HostApplication(const HostApplication&) = delete;
  HostApplication& operator=(const HostApplication&) = delete;

  // The root table handed over at system initialisation.
  void* Table() { return root_.data(); }
  // The host's file-name word naming the plug-in file.
  void* PluginFile() { return &pluginFile_; }
  void SetPluginFile(const std::string& path);
  std::vector<std::string> Console() const { return console_; }
  // How often the plug-in called an implemented host entry.
  int64_t Calls(int32_t position, int32_t entry) const;
  // Counted on every host call: inline, one relaxed increment of the entry's counter when the entry is
  // one of the root table's.
  void CountCall(int32_t position, int32_t entry) {
    if (int64_t* counter = RootCallCounter(position, entry)) [[likely]] {
      std::atomic_ref<int64_t>(*counter).fetch_add(1, std::memory_order_relaxed);
      return;
    }
    CountOtherCall(position, entry);
  }
  void ClearConsole() { console_.clear(); }
  // Called by an allocating entry: true when this call is to fail as it would without memory.
  bool Refused(int32_t position, int32_t entry);
  // How many calls the entry refusal refused.
  int64_t EntryRefusals() const { return entryRefusals_; }

  // Puts the host's functions themselves back where their traced twins are, in the host table and the
  // libraries' tables; the trace then hears of no refusal either.
  void Untrace();

  // The entry the host table holds at a position, for tests that replace one.
  void SetEntry(int32_t position, int32_t entry, void* function);
  // Frees what the host itself allocated, before the leak report.
  void ReleaseOwnObjects();

  ResourceLoader& Resources() { return *resources_; }
  BitmapStore& Bitmaps() { return *bitmaps_; }
  IconLibrary& Icons() { return *icons_; }
  BitmapPlugins& BitmapLoadersAndSavers() { return *bitmapPlugins_; }
  // The temporary directory tree of the host's own media and of the files plug-ins write.
  MediaFolder& Media() { return *media_; }
  StoredTexts& Texts() { return *texts_; }
  // The objects operations of position 16 handed to the plug-in.
  HandedObjects& Handed() { return *handed_; }
  Registrations& Registered() { return *registrations_; }
  SettingsRegistry& Settings() { return *settings_; }
  Scene& GetScene() { return *scene_; }
  DescriptionRegistry& Descriptions() { return *descriptions_; }
  SnapLibrary& Snapping() { return *snapping_; }
  // The words the entries that produce a reference answer.
  ResultPlaces& Results() { return *results_; }
  // Library entries count their calls under position -id, with the byte offset as entry.
  int64_t LibraryCalls(uint32_t id, int64_t offset) const {
    return Calls(-static_cast<int32_t>(id), static_cast<int32_t>(offset));
  }
  // The String word of the shared empty string (StringOps entry 0).
  void* EmptyString() { return &emptyString_; }

  // Host entry implementations reach the application through the session.
  void Print(const std::string& line);
  // A request of the plug-in the host refused, with one line saying why: the thing, the rule and what
  // would satisfy it. Not a fault: a host may refuse; the trace marks the crossing that drew it.
  void Refuse(const std::string& reason);
  std::vector<std::string> Refusals() const;
  // Called with each console line as it is printed, after it is kept; an empty function stops it.
  void ListenToConsole(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }
  struct Library;
  Library* FindLibrary(uint32_t id);
  // Whether a plug-in can reach the library's entry at the offset: the library is published with a
  // table that long and the entry is not a hole.
  bool LibraryOffers(uint32_t id, int64_t offset);
  std::string LibraryTrapName(int32_t table) const;
  // What a pointer the plug-in passes is to the host, as a JSON value for the trace ("" unknown).
  std::string Describe(const void* pointer);

  struct Library {
    LibraryOptions options;
    std::vector<uint64_t> table;  // header word and size, then the entries
    std::vector<int64_t> calls;   // by entry, the byte offset divided by 8
  };

 private:
  void BuildTables(const HostOptions& options);
  void BuildLibraries(const HostOptions& options);
  // The counter of an entry of the root table or of a published library, or null for any other.
  int64_t* CallCounter(int32_t position, int32_t entry);
  int64_t* RootCallCounter(int32_t position, int32_t entry) {
    if (position < 1 || position > HOST_POSITION_COUNT) return nullptr;
    const int32_t first = detail::FIRST_CALL_COUNTER[static_cast<size_t>(position)];
    const int32_t entries = detail::FIRST_CALL_COUNTER[static_cast<size_t>(position) + 1] - first;
    return entry >= 0 && entry < entries ? &calls_[static_cast<size_t>(first) + static_cast<size_t>(entry)]
                                         : nullptr;
  }
  // A library entry's call, or one outside every table.
  void CountOtherCall(int32_t position, int32_t entry);

  Session& session_;
  Trace* trace_ = nullptr;
  // While the host installs its own entries: one installed twice is a mistake of the stand-in.
  bool installing_ = false;
  std::vector<void*> root_;
  std::vector<std::vector<void*>> subTables_;
  // One counter per entry of the root table, position after position (detail::FIRST_CALL_COUNTER), held
  // in the application itself so that a count is one increment at a fixed offset.
  std::array<int64_t, detail::FIRST_CALL_COUNTER[HOST_POSITION_COUNT + 1]> calls_{};
  std::vector<std::unique_ptr<Library>> libraries_;
  std::vector<std::string> console_;
  mutable std::mutex refusalsMutex_;
  std::vector<std::string> refusals_;
  std::function<void(const std::string&)> listener_;
  // Calls outside every table: a test calling an entry by a position the host does not publish. Host
  // entries may be called from several of the plug-in's threads at once.
  mutable std::mutex otherCallsMutex_;
  std::map<std::pair<int32_t, int32_t>, int64_t> otherCalls_;
  EntryRefusal refusal_;
  int64_t refusalCalls_ = 0, entryRefusals_ = 0;
  void* emptyString_ = nullptr;
  void* pluginFile_ = nullptr;
  std::unique_ptr<ResourceLoader> resources_;
  std::unique_ptr<BitmapStore> bitmaps_;
  std::unique_ptr<MediaFolder> media_;
  std::unique_ptr<StoredTexts> texts_;
  std::unique_ptr<HandedObjects> handed_;
  std::unique_ptr<IconLibrary> icons_;
  std::unique_ptr<BitmapPlugins> bitmapPlugins_;
  std::unique_ptr<Registrations> registrations_;
  std::unique_ptr<SettingsRegistry> settings_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<DescriptionRegistry> descriptions_;
  std::unique_ptr<SnapLibrary> snapping_;
  std::unique_ptr<ResultPlaces> results_;
};

}  // namespace mhost

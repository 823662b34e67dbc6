/*
 * Builds and owns the function tables a plug-in calls through: a root table whose words point to
 * one table per position, and one table for each configured library. Slots start out as traps and
 * are then overwritten with the host's functions, optionally wrapped in tracing twins. The
 * constructor creates the stores first, then the host tables, then the libraries, because later
 * steps use what earlier ones set. While running, entries report back here to count calls and to
 * ask whether a call should be refused. ReleaseOwnObjects finally frees the host's objects and has
 * the stores report what was left behind.
 */
#include "mhost/app/host_application.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mhost/app/bitmap_plugins.h"
#include "mhost/app/constants.h"
#include "mhost/app/data_values.h"
#include "mhost/app/descriptions.h"
#include "mhost/app/filenames.h"
#include "mhost/app/handed_objects.h"
#include "mhost/app/icons.h"
#include "mhost/app/images.h"
#include "mhost/app/media_folder.h"
#include "mhost/app/menus.h"
#include "mhost/app/registrations.h"
#include "mhost/app/resources.h"
#include "mhost/app/result_places.h"
#include "mhost/app/scene.h"
#include "mhost/app/session.h"
#include "mhost/app/settings.h"
#include "mhost/app/snapping.h"
#include "mhost/app/stored_texts.h"
#include "mhost/app/string_ops.h"
#include "mhost/core/objects.h"
#include "mhost/core/trace.h"
#include "mhost/core/traps.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

constexpr int32_t LIBRARY_KIND = 17;

// GeneralOps 0: one console line from a String reference (a word holding a string object).
void ConsolePrint(const void* stringRef) {
  Host().App().CountCall(TABLE_GENERAL, 0);
  std::string line;
  const void* object = stringRef == nullptr ? nullptr : wire::ReadPointer(stringRef, 0);
  if (!StringObjectText(object, &line)) {
    Session::RecordFault("console print of an object that is not a host string");
    return;
  }
  Host().App().Print(line);
}

// GeneralOps 56: libraries are plug-ins of kind 17.
void* FindRegisteredPlugin(uint32_t id, int32_t kind) {
  Host().App().CountCall(TABLE_GENERAL, 56);
  if (kind != LIBRARY_KIND) return nullptr;
  HostApplication::Library* library = Host().App().FindLibrary(id);
  // The Library object itself serves as the plug-in handle. GetPluginInfo casts it back without a
  // check, so only pointers from here may be passed to it.
  return library != nullptr && library->options.present ? library : nullptr;
}

// GeneralOps 60: the plug-in's two info words and its function table.
bool GetPluginInfo(void* plugin, uint32_t* first, uint32_t* second, void** table) {
  Host().App().CountCall(TABLE_GENERAL, 60);
  auto* library = static_cast<HostApplication::Library*>(plugin);
  if (library == nullptr) {
    Session::RecordFault("plug-in info asked for a null plug-in");
    return false;
  }
  if (first != nullptr) *first = LIBRARY_KIND;
  if (second != nullptr) *second = library->options.id;
  // This failure comes after the two info words are written, and it leaves the caller's table
  // pointer untouched. A null table is a different case, which still reports success.
  if (library->options.infoFails) return false;
  if (table != nullptr) *table = library->options.nullTable ? nullptr : library->table.data();
  return true;
}

}  // namespace

// The file name and start-up directory rows match the entries that pass through NameObject, and so
// through Refused. An entry added there needs a row here as well.
const std::vector<AllocatingEntry>& AllocatingHostEntries() {
  static const std::vector<AllocatingEntry> entries = {
      {TABLE_ARRAYS, 34, "object array"},
      {TABLE_BITMAPS, 0, "bitmap"},
      {TABLE_SETTINGS, 11, "settings value (real)"},
      {TABLE_SETTINGS, 12, "settings value (boolean)"},
      {TABLE_SETTINGS, 13, "settings value (integer)"},
      {TABLE_SETTINGS, 17, "settings container in a container"},
      {TABLE_FILENAMES, 25, "file name from a text"},
      {TABLE_FILENAMES, 7, "file name from a string"},
      {TABLE_FILENAMES, 16, "file name with a component appended"},
      {TABLE_FILENAMES, 26, "file name without its suffix"},
      {TABLE_FILENAMES, 8, "directory of a file name"},
      {TABLE_FILENAMES, 9, "last component of a file name"},
      {TABLE_GENERAL, 8, "start-up directory"},
  };
  return entries;
}

HostApplication::HostApplication(Session& session, const HostOptions& options)
    : session_(session), refusal_(options.entryRefusal) {
  resources_ = std::make_unique<ResourceLoader>(
      session_.Memory(), options.hostResource.empty() ? DefaultHostResource() : options.hostResource);
  bitmaps_ = std::make_unique<BitmapStore>(session_.Memory());
  registrations_ = std::make_unique<Registrations>();
  settings_ = std::make_unique<SettingsRegistry>();
  scene_ = std::make_unique<Scene>(*this);
  descriptions_ = std::make_unique<DescriptionRegistry>();
  snapping_ = std::make_unique<SnapLibrary>();
  results_ = std::make_unique<ResultPlaces>(session_.Memory());
  media_ = std::make_unique<MediaFolder>();
  texts_ = std::make_unique<StoredTexts>(session_.Memory());
  handed_ = std::make_unique<HandedObjects>(session_.Memory());
  icons_ = std::make_unique<IconLibrary>(*this);
  bitmapPlugins_ = std::make_unique<BitmapPlugins>(*this, options.saverSizeLimit);
  // Must come before BuildLibraries, which relies on the trace_ set here to decide whether library
  // entries get twins.
  BuildTables(options);
  BuildLibraries(options);
  SetPluginFile(PluginFilePath(options));
}

// Swaps the object inside pluginFile_ while the address of that word stays the same, which is how
// Describe recognises it. An empty path leaves the word null.
void HostApplication::SetPluginFile(const std::string& path) {
  ReleaseObject(session_.Memory(), pluginFile_);
  pluginFile_ = path.empty() ? nullptr : MakeFilenameObject(session_.Memory(), path);
}

void HostApplication::Print(const std::string& line) {
  console_.push_back(line);
  if (listener_) listener_(line);
}

void HostApplication::Refuse(const std::string& reason) {
  if (trace_ != nullptr) trace_->Refused(reason);
  // Guards the list only; the trace has been told before the lock is taken. Refusals returns a
  // copy under the same lock, so its caller can walk the list while other threads add to it.
  std::lock_guard lock(refusalsMutex_);
  refusals_.push_back(reason);
}

std::vector<std::string> HostApplication::Refusals() const {
  std::lock_guard lock(refusalsMutex_);
  return refusals_;
}

HostApplication::~HostApplication() {
  ReleaseOwnObjects();
}

// Also run by the destructor, so it may follow an explicit call. Both words are nulled after
// release to keep the second run from releasing them again, and the stores are tested because each
// is held by pointer.
void HostApplication::ReleaseOwnObjects() {
  ReleaseObject(session_.Memory(), emptyString_);
  emptyString_ = nullptr;
  ReleaseObject(session_.Memory(), pluginFile_);
  pluginFile_ = nullptr;
  // The core keeps its literals and default instances until the library is gone.
  ReleaseStringCore(session_);
  if (results_) results_->ReportAndRelease();
  if (resources_) resources_->ReleaseAll();
  // Frees icon sheets through the bitmap store, so bitmaps_ must still exist at this point.
  if (icons_) icons_->Release();
  if (texts_) texts_->ReportAndRelease();
  if (handed_) handed_->ReportAndRelease();
  if (bitmapPlugins_) bitmapPlugins_->ReportAndRelease();
  // What the plug-in built in the host and never gave back is a fault of its own.
  // An engine can only be given back through the library's free entry.
  if (snapping_) snapping_->ReportAndRelease(LibraryOffers(SNAP_LIBRARY_ID, SNAP_FREE_ENGINE_OFFSET));
  if (descriptions_)
    descriptions_->ReportAndRelease(LibraryOffers(DESCRIPTION_LIBRARY_ID, DESCRIPTION_FREE_ID_OFFSET),
                                    LibraryOffers(DESCRIPTION_LIBRARY_ID, DESCRIPTION_FREE_OFFSET));
  if (scene_) scene_->ReportLeftovers();
  if (settings_) settings_->ReportAndRelease();
}

void HostApplication::BuildTables(const HostOptions& options) {
  trace_ = options.trace;
  // One word more than there are positions, so that a position is its own index and word 0 is free
  // for the version.
  root_.assign(HOST_POSITION_COUNT + 1, nullptr);
  // Clears all eight bytes first, since the version fills only the first four and the rest should
  // read as zero.
  wire::Write<int64_t>(root_.data(), 0, 0);
  wire::Write<int32_t>(root_.data(), 0, options.version);
  subTables_.resize(HOST_POSITION_COUNT + 1);
  for (int32_t position = 1; position <= HOST_POSITION_COUNT; ++position) {
    const int32_t entries = HostPositionEntries(position);
    // A position without entries keeps a null root word and an empty table, so SetEntry rejects
    // every entry number for it.
    if (entries == 0) continue;
    auto& table = subTables_[static_cast<size_t>(position)];
    table.resize(static_cast<size_t>(entries));
    // Each slot starts with the trap for its own position and entry. SetEntry compares against
    // that same trap to tell an unclaimed slot from a claimed one.
    for (int32_t entry = 0; entry < entries; ++entry)
      table[static_cast<size_t>(entry)] = HostTrap(position, entry);
    // The root now points into the table's storage, so the table must not be resized after this.
    root_[static_cast<size_t>(position)] = table.data();
  }
  // While this is set, SetEntry aborts on a slot that was already claimed. It is cleared before
  // the entries from the options go in, as those may replace others.
  installing_ = true;
  SetEntry(TABLE_GENERAL, 0, MHOST_TRACED_AS("ConsolePrint", "t", ConsolePrint));
  SetEntry(TABLE_GENERAL, 56, MHOST_TRACED(FindRegisteredPlugin));
  SetEntry(TABLE_GENERAL, 60, MHOST_TRACED(GetPluginInfo));
  InstallFilenameEntries(*this);
  InstallResourceEntries(*this);
  InstallMenuEntries(*this);
  InstallImageEntries(*this);
  InstallBitmapPluginEntries(*this);
  InstallRegistrationEntries(*this);
  InstallSettingsEntries(*this);
  InstallSceneEntries(*this);
  InstallDataValueEntries(*this);
  InstallStoredTextEntries(*this);
  InstallHandedObjectEntries(*this);
  InstallStringOps(*this);
  // StringOps entry 0 is data: a String reference to the shared empty string.
  emptyString_ = MakeStringObject(session_.Memory(), "");
  // The slot gets the address of the emptyString_ member, not the string object, so the
  // application object must stay in place while the table is in use.
  SetEntry(TABLE_STRINGS, 0, &emptyString_);
  installing_ = false;
  // A test's own entries replace the host's on purpose.
  for (const auto& [where, function] : options.hostEntries) SetEntry(where.first, where.second, function);
}

void HostApplication::BuildLibraries(const HostOptions& options) {
  int32_t trapTable = 0;
  for (const LibraryOptions& libraryOptions : options.libraries) {
    auto library = std::make_unique<Library>();
    library->options = libraryOptions;
    // The size is the byte offset of the last entry, not a length: 32 gives 32 / 8 + 1 = 5 words,
    // with entries at 8, 16, 24 and 32. A negative size still yields the one header word, and the
    // raw value is written there.
    const int64_t lastOffset = std::max<int64_t>(libraryOptions.size, 0);
    library->table.assign(static_cast<size_t>(lastOffset / 8 + 1), 0);
    // One counter per table word, so an entry's byte offset divided by 8 indexes both the table
    // and its counters.
    library->calls.assign(library->table.size(), 0);
    wire::Write<int32_t>(library->table.data(), 4, libraryOptions.size);
    for (int64_t offset = 8; offset <= lastOffset; offset += 8) {
      auto it = libraryOptions.entries.find(offset);
      void* entry = it != libraryOptions.entries.end()
                        ? it->second
                        : LibraryTrap(trapTable, static_cast<int32_t>(offset / 8));
      if (void* twin = trace_ != nullptr ? TraceTwin(entry, "library",
                                                     "library " + std::to_string(libraryOptions.id) + "+" +
                                                         std::to_string(offset))
                                         : nullptr)
        entry = twin;
      wire::Write<void*>(library->table.data(), static_cast<size_t>(offset), entry);
    }
    // Follows the library's index in libraries_, which LibraryTrapName depends on to turn a trap's
    // table number back into a library id.
    ++trapTable;
    libraries_.push_back(std::move(library));
  }
}

// Puts the plain functions back where tracing twins were installed; slots TracePlain does not
// recognise stay as they are. With trace_ null, later SetEntry calls install plain functions too.
void HostApplication::Untrace() {
  trace_ = nullptr;
  for (auto& table : subTables_) {
    for (void*& slot : table) {
      if (void* plain = TracePlain(slot)) slot = plain;
    }
  }
  for (auto& library : libraries_) {
    // Starts at word 1 because word 0 holds the size, not a function.
    for (size_t word = 1; word < library->table.size(); ++word) {
      void* slot = wire::Read<void*>(library->table.data(), 8 * word);
      if (void* plain = TracePlain(slot)) wire::Write<void*>(library->table.data(), 8 * word, plain);
    }
  }
}

void HostApplication::SetEntry(int32_t position, int32_t entry, void* function) {
  // The position is checked before it is used as an index. The size test also catches positions
  // that have no entries.
  if (position < 1 || position > HOST_POSITION_COUNT || entry < 0 ||
      static_cast<size_t>(entry) >= subTables_[static_cast<size_t>(position)].size()) {
    Session::RecordFault("host entry " + std::to_string(position) + "." + std::to_string(entry) +
                         " is outside the host table");
    return;
  }
  void*& slot = subTables_[static_cast<size_t>(position)][static_cast<size_t>(entry)];
  if (installing_ && slot != HostTrap(position, entry)) {
    // Two parts of the host claim one entry: the later would silently replace the earlier.
    std::fprintf(stderr, "morvane-host: host entry %d.%d is installed twice\n", position, entry);
    std::abort();
  }
  if (trace_ != nullptr) {
    // A null twin means the function goes into the slot unwrapped.
    if (void* twin = TraceTwin(function, "host", std::to_string(position) + "." + std::to_string(entry)))
      function = twin;
  }
  slot = function;
}

// Finds the counter for a host or library entry, or null when there is none, in which case callers
// fall back to the otherCalls_ map. The position is widened to 64 bits before it is negated, since
// the smallest 32-bit value has no positive counterpart.
int64_t* HostApplication::CallCounter(int32_t position, int32_t entry) {
  if (position >= 1 && position <= HOST_POSITION_COUNT) return RootCallCounter(position, entry);
  // Library entries count under position -id with the byte offset as entry.
  Library* library =
      position < 0 ? FindLibrary(static_cast<uint32_t>(-static_cast<int64_t>(position))) : nullptr;
  // Library offsets must fall on a word: offset 24 is index 3, while 20 has no counter.
  if (library == nullptr || entry < 0 || entry % 8 != 0) return nullptr;
  const auto index = static_cast<size_t>(entry / 8);
  return index < library->calls.size() ? &library->calls[index] : nullptr;
}

int64_t HostApplication::Calls(int32_t position, int32_t entry) const {
  // The cast only reuses the non-const lookup; the counter is read, not changed. Relaxed order is
  // enough because the count publishes no other data.
  if (const int64_t* counter = const_cast<HostApplication*>(this)->CallCounter(position, entry))
    return std::atomic_ref<const int64_t>(*counter).load(std::memory_order_relaxed);
  std::lock_guard lock(otherCallsMutex_);
  auto it = otherCalls_.find({position, entry});
  return it == otherCalls_.end() ? 0 : it->second;
}

// Host entries may be called from several of the plug-in's threads at once.
void HostApplication::CountOtherCall(int32_t position, int32_t entry) {
  // Known entries are counted by an atomic add without a lock; only the rest pay for the mutex
  // around the map.
  if (int64_t* counter = CallCounter(position, entry)) {
    std::atomic_ref<int64_t>(*counter).fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::lock_guard lock(otherCallsMutex_);
  ++otherCalls_[{position, entry}];
}

bool HostApplication::Refused(int32_t position, int32_t entry) {
  // Calls to other entries leave here, without taking the lock or advancing the count. A limit of
  // zero or less turns refusal off.
  if (refusal_.nth <= 0 || position != refusal_.position || entry != refusal_.entry) return false;
  // Host entries may be called from several of the plug-in's threads at once.
  std::lock_guard lock(otherCallsMutex_);
  const int64_t call = ++refusalCalls_;
  // With nth 3, calls 1 and 2 pass and call 3 is refused. Call 4 passes again unless the refusal
  // is persistent, which refuses every call from the third on.
  const bool refused = call == refusal_.nth || (refusal_.persistent && call > refusal_.nth);
  if (refused) ++entryRefusals_;
  return refused;
}

// True only if a plug-in could reach a supplied function at this offset: the library is present,
// its info call succeeds with a table, and the offset lies within the size. A slot that merely
// holds a trap does not count.
bool HostApplication::LibraryOffers(uint32_t id, int64_t offset) {
  const Library* library = FindLibrary(id);
  if (library == nullptr) return false;
  const LibraryOptions& options = library->options;
  if (!options.present || options.infoFails || options.nullTable || offset > options.size) return false;
  const auto entry = options.entries.find(offset);
  return entry != options.entries.end() && entry->second != nullptr;
}

// The first library with the id wins if ids repeat. Libraries are held by unique_ptr, so the
// pointer stays good when the vector grows.
HostApplication::Library* HostApplication::FindLibrary(uint32_t id) {
  for (auto& library : libraries_) {
    if (library->options.id == id) return library.get();
  }
  return nullptr;
}

// Matches addresses the host knows and returns a small JSON object as text, or an empty text for
// an unknown pointer. A library matches by the same handle that FindRegisteredPlugin returns.
std::string HostApplication::Describe(const void* pointer) {
  if (pointer == root_.data()) return "{\"host\":\"table\"}";
  if (pointer == &pluginFile_) return "{\"host\":\"plug-in file\"}";
  if (std::string known = scene_->Describe(pointer); !known.empty()) return known;
  if (const SettingsStore* store = settings_->Peek(pointer))
    return "{\"container\":" + std::to_string(store->id) + "}";
  for (const auto& library : libraries_) {
    if (pointer == library.get()) return "{\"library\":" + std::to_string(library->options.id) + "}";
  }
  return {};
}

// The table number comes from the trap and is the library's index in creation order, not its id.
std::string HostApplication::LibraryTrapName(int32_t table) const {
  if (table < 0 || static_cast<size_t>(table) >= libraries_.size()) return "?";
  return std::to_string(libraries_[static_cast<size_t>(table)]->options.id);
}

}  // namespace mhost

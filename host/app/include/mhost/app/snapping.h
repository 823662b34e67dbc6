#pragma once
// The snapping library (440000112). An engine per tool, bound to a document and a view by its
// initialisation; targets are the positions and points of the document's objects and, when the scene
// asks for it, the points of a grid. A point snaps to the nearest target within a radius in screen
// pixels. A hit is 168 bytes: the matrix (offset = snapped point) at 0, target at 96, component at 104,
// kind at 112 (-1 nothing), two vectors at 120 and 144.
//
// Byte offsets:
//   8   bool (Engine*, Document*, View*, int32_t flags): binds the engine; false for an unknown document or
//       view, or when snapping is switched off
//   24  bool (Engine*, const Vector* point, Hit*, int32_t flags): snaps; flag 1 ignores the selected
//       objects and their children. A query with flag 0 is a hover: the engine remembers its target
//   40  int32_t (Engine*, Document*, const Matrix*, int32_t): keeps the reference matrix; answers 1
//   48  bool (Engine*): ends a drag; true
//   64  Engine* (): a new engine
//   72  void (Engine** variable): frees the engine and clears the variable
// The rest of the family, whose meaning is the library's own: each call is kept with its arguments as
// words (a real by its bits, a flag as 0 or 1), in the library's order, and answered as follows.
//   16, 304, 536  bool (void* p): true
//   32  bool (void* p, void* a, void* b, bool flag, void* c, int32_t value): true
//   56, 776  void (void* p, void* a)
//   264 bool (int32_t id, const String* name, void* first, void* second, int32_t value, Record*, int32_t
//       info): registers a snapping mode; the 376-byte record has the info at 0, the destroy callback at
//       8, three pointers at 128, 136 and 152, two values at 144 and 148, ten callbacks at 160 to 239
//       and zero bytes everywhere else. A record that breaks this, or whose info differs from the last
//       argument, is a fault and refused
//   272 bool (uint32_t n, void* p): true
//   280 void (uint32_t n, bool flag, void* p)
//   288 C* (C* temporary, void* p, uint32_t n): a container of the library's own holding its switch and
//       radius (SNAP_SETTING_ENABLED, SNAP_SETTING_RADIUS); the temporary is left alone
//   296, 312  void (void* p, void* a, uint32_t n)
//   320 void (void* p, void* a, uint32_t n, double x)
//   520 bool (void* p, void* a, void* b, void* c): true
//   528 int32_t (void* p): the number of engines alive
//   544 void (void* p, uint32_t n)
//   552 const Matrix* (Matrix* temporary, void* a, void* b): the library's own working frame
//       (SNAP_WORKING_FRAME); the temporary is left alone
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mhost/app/scene.h"

namespace mhost {

inline constexpr int32_t SNAP_KIND_POINT = 4000, SNAP_KIND_GRID = 1000;

struct SnapSettings {
  bool enabled = true;
  double radius = 10;  // screen pixels
  bool grid = false;
  double gridSpacing = 100;
};

struct SnapTarget {
  Vec3 point;
  Object* object = nullptr;  // null for a grid point
  int32_t component = -1;    // index into the object's points; -1 for its position
  int32_t kind = SNAP_KIND_POINT;
  bool operator==(const SnapTarget&) const = default;
};

struct SnapEngine {
  Document* document = nullptr;
  View* view = nullptr;
  int64_t inits = 0, queries = 0, drags = 0;
  std::optional<std::vector<double>> reference;  // 12 reals as handed over
  std::optional<SnapTarget> shown;               // what a hover would show
  std::optional<SnapTarget> last;                // what the latest query of any kind snapped to
};

// The library's settings ids, as a tool's snap settings use them.
inline constexpr int32_t SNAP_SETTING_ENABLED = 440000121, SNAP_SETTING_RADIUS = 440000120;
// What entry 552 answers: offset (1, 2, 3), axes y, z, x.
inline constexpr double SNAP_WORKING_FRAME[12] = {1, 2, 3, 0, 1, 0, 0, 0, 1, 1, 0, 0};

struct SnapCall {
  int64_t offset = 0;
  std::vector<uint64_t> words;
};

struct SnapMode {
  int32_t id = 0;
  std::string name;
  int32_t info = 0;
};

class SnapLibrary {
 public:
  ~SnapLibrary();
  SnapSettings settings;
  // The settings container of the tool the host drives: nothing snaps while its snap settings
  // (a container under 440000119) hold 440000121 false. Null: none known.
  const void* toolSettings = nullptr;
  // The calls of the entries whose meaning is the library's own, in order.
  std::vector<SnapCall> calls;
  std::vector<SnapMode> modes;

  SnapEngine* NewEngine();
  void FreeEngine(SnapEngine* engine);
  SnapEngine* Find(const void* engine, const char* operation);
  const std::set<SnapEngine*>& Engines() const { return engines_; }
  int64_t EnginesMade() const { return made_; }
  // The nearest target within the radius, from the engine's view.
  std::optional<SnapTarget> Snap(const SnapEngine& engine, const Vec3& point, bool ignoreSelected) const;
  // Faults for every engine never freed, when the plug-in could have freed it (the library offered
  // its free entry); then forgets them.
  void ReportAndRelease(bool freeOffered = true);

 private:
  std::set<SnapEngine*> engines_;
  int64_t made_ = 0;
};

inline constexpr uint32_t SNAP_LIBRARY_ID = 440000112;
inline constexpr int64_t SNAP_FREE_ENGINE_OFFSET = 72;

// The library's built-in entries by byte offset.
std::map<int64_t, void*> SnapLibraryEntries();

}  // namespace mhost

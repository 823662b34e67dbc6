// The snapping client: neutral answers when the library, the table length or an entry is missing,
// the argument orders and copies of the members the tool does not call, and snapping in the
// stand-in's library.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mrv_snapmode.h"
#include "mrv_snapping.h"
#include "scene_fixture.h"

namespace {

using mrv::Matrix;
using mrv::SnapHit;
using mrv::Vector;

// Tests the snapping client in three stages. First the library, part of its table or a single
// entry is taken away, and the members must answer fixed neutral values. Then entries are replaced
// by recording functions, or the host library's own call log is read, to compare argument order
// and copied results. Last, an engine is created in a small scene, and points placed a few pixels
// beside objects show when snapping takes hold.
constexpr uint32_t SNAP = 440000112;

// Compares bits, not values, which suits the tests because the matrices are expected to be exact
// copies.
bool SameMatrix(const Matrix& a, const Matrix& b) {
  return std::memcmp(&a, &b, sizeof(Matrix)) == 0;
}

// What the recording entries saw.
struct Seen {
  // Pointers, flags and integers are all widened to 64 bits, so one list can hold the arguments of
  // entries with different signatures.
  std::vector<uint64_t> args;
  int calls = 0;
};
Seen g_seen;

class SnapClientTest : public testsupport::SceneTest {
 protected:
  // Only clears the recorder. Each test calls Start itself, after it has prepared the library
  // options.
  void SetUp() override { g_seen = {}; }
};

TEST(SnapHit, ResetGivesTheValuesBeforeAQuery) {
  SnapHit hit;
  // Fills the struct with a non-zero pattern, so a field that the reset does not write shows up in
  // the checks.
  std::memset(&hit, 0x5a, sizeof(hit));
  mrv::ResetSnapHit(&hit);
  EXPECT_TRUE(SameMatrix(hit.matrix, mrv::IDENTITY_MATRIX));
  EXPECT_EQ(hit.target, nullptr);
  EXPECT_EQ(hit.component, -1);
  EXPECT_EQ(hit.kind, mrv::NO_SNAP);
  for (double v : {hit.vecA.x, hit.vecA.y, hit.vecA.z, hit.vecB.x, hit.vecB.y, hit.vecB.z}) EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(mrv::IsSnapped(true, hit));  // true with kind -1 is no snap
  hit.kind = 4000;
  EXPECT_TRUE(mrv::IsSnapped(true, hit));
  EXPECT_FALSE(mrv::IsSnapped(false, hit));
}

TEST_F(SnapClientTest, WithoutTheLibraryEveryMemberIsNeutral) {
  Start(Without(SNAP));
  Vector point{1, 2, 3};
  SnapHit hit;
  mrv::ResetSnapHit(&hit);
  Matrix matrix = mrv::IDENTITY_MATRIX;
  EXPECT_EQ(mrv::AllocSnapEngine(), nullptr);
  // Any non-null address will do: without a library nothing looks behind it.
  auto* engine = reinterpret_cast<mrv::SnapEngine*>(&point);  // never reaches a library
  EXPECT_FALSE(mrv::SnapInit(engine, nullptr, nullptr, 0));
  EXPECT_FALSE(mrv::SnapPoint(engine, &point, &hit, 0));
  EXPECT_EQ(mrv::SetSnapReference(engine, nullptr, &matrix, 0), 0);
  EXPECT_FALSE(mrv::EndSnapDrag(engine));
  // Takes the pointer by reference and clears it only when the library could free the engine; here
  // it stays as it was.
  mrv::FreeSnapEngine(engine);
  EXPECT_NE(engine, nullptr);  // left to the owner
  EXPECT_FALSE(mrv::SnapOp16(&point));
  EXPECT_FALSE(mrv::SnapOp32(&point, nullptr, nullptr, true, nullptr, 1));
  mrv::SnapOp56(&point, nullptr);
  EXPECT_FALSE(mrv::SnapOp272(&point, 1));
  mrv::SnapOp280(true, &point, 1);
  mrv::SnapOp296(&point, nullptr, 1);
  EXPECT_FALSE(mrv::SnapOp304(&point));
  mrv::SnapOp312(&point, nullptr, 1);
  mrv::SnapOp320(&point, nullptr, 1, 2.0);
  EXPECT_FALSE(mrv::SnapOp520(&point, nullptr, nullptr, nullptr));
  EXPECT_EQ(mrv::SnapOp528(&point), 0);
  EXPECT_FALSE(mrv::SnapOp536(&point));
  mrv::SnapOp544(&point, 1);
  mrv::SnapOp776(&point, nullptr);
  Matrix out{};
  // The result is written to the first argument, whose address is also returned; the fallback is
  // the identity matrix, not the zeros it started with.
  EXPECT_EQ(mrv::SnapOp552(&out, nullptr, nullptr), &out);
  EXPECT_TRUE(SameMatrix(out, mrv::IDENTITY_MATRIX));
  mrv::SettingsContainer container;
  // Even without a library the container is constructed, with id -1 and no values, so the caller
  // has to free it as usual.
  EXPECT_EQ(mrv::SnapOp288(&container, nullptr, 1), &container);
  EXPECT_EQ(mrv::GetContainerId(&container), -1);
  const mhost::SettingsStore* store = session_->App().Settings().Peek(&container);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->values.empty());
  mrv::SettingsContainerFree(&container);
}

bool RecordEndDrag(void* engine) {
  g_seen.args = {reinterpret_cast<uint64_t>(engine)};
  ++g_seen.calls;
  return true;
}

TEST_F(SnapClientTest, ATableOfSize48ServesEndSnapDragButNotAllocSnapEngine) {
  mhost::HostOptions options;
  // The size is the offset of the last entry the table offers: 48 still includes the entry at 48,
  // while allocation at 64 lies beyond it and must not be called.
  options.Library(SNAP)->size = 48;
  options.Library(SNAP)->entries[48] = reinterpret_cast<void*>(&RecordEndDrag);
  Start(options);
  int token = 0;
  EXPECT_TRUE(mrv::EndSnapDrag(reinterpret_cast<mrv::SnapEngine*>(&token)));
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.args[0], reinterpret_cast<uint64_t>(&token));
  EXPECT_EQ(mrv::AllocSnapEngine(), nullptr);
  // The host's count confirms that the entry was left alone, and did not merely answer null.
  EXPECT_EQ(LibraryCalls(SNAP, 64), 0);
  EXPECT_EQ(mrv::g_snapLibraryCache.table->size, 48);  // one slot for the whole family
}

TEST_F(SnapClientTest, ANullEntryIsNeverCalled) {
  mhost::HostOptions options;
  // Only the point query at offset 24 is taken out; allocating and freeing the engine still work.
  options.Library(SNAP)->entries[24] = nullptr;
  Start(options);
  mrv::SnapEngine* engine = mrv::AllocSnapEngine();
  ASSERT_NE(engine, nullptr);
  Vector point{0, 0, 0};
  SnapHit hit;
  mrv::ResetSnapHit(&hit);
  EXPECT_FALSE(mrv::SnapPoint(engine, &point, &hit, 0));
  // The hit keeps the values from the reset, so a caller that looks at the kind sees no snap.
  EXPECT_EQ(hit.kind, mrv::NO_SNAP);
  mrv::FreeSnapEngine(engine);
  // Here the library did free the engine, so the client cleared the caller's pointer.
  EXPECT_EQ(engine, nullptr);
  EXPECT_TRUE(session_->App().Snapping().Engines().empty());
}

// Takes the number first, while SnapOp272 takes the pointer first; the client has to swap them.
bool Record272(uint32_t n, void* p) {
  g_seen.args = {n, reinterpret_cast<uint64_t>(p)};
  return true;
}
void Record280(uint32_t n, bool flag, void* p) {
  g_seen.args = {n, flag, reinterpret_cast<uint64_t>(p)};
}

Matrix g_answered{{7, 8, 9}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
// The caller supplies the memory for the matrix, and the entry returns that same address.
const Matrix* Answer552(Matrix* temporary, void* a, void* b) {
  g_seen.args = {reinterpret_cast<uint64_t>(a), reinterpret_cast<uint64_t>(b)};
  *temporary = g_answered;
  return temporary;
}

mhost::SettingsStore g_libraryStore;
// Ignores the temporary and answers another container, so the client has to copy from the returned
// pointer, not from the memory it passed in.
void* Answer288(void* /*temporary*/, void* p, uint32_t n) {
  g_seen.args = {reinterpret_cast<uint64_t>(p), n};
  return mhost::Session::Current()->App().Settings().MakeHostContainer(g_libraryStore);
}

TEST_F(SnapClientTest, MembersTheToolDoesNotCallForwardInTheLibrarysOrder) {
  mhost::HostOptions options;
  auto& entries = options.Library(SNAP)->entries;
  entries[272] = reinterpret_cast<void*>(&Record272);
  entries[280] = reinterpret_cast<void*>(&Record280);
  entries[288] = reinterpret_cast<void*>(&Answer288);
  entries[552] = reinterpret_cast<void*>(&Answer552);
  Start(options);
  int p = 0, a = 0, b = 0;
  EXPECT_TRUE(mrv::SnapOp272(&p, 42));
  EXPECT_EQ(g_seen.args, (std::vector<uint64_t>{42, reinterpret_cast<uint64_t>(&p)}));
  // The client's order is flag, pointer, number; the library's is number, flag, pointer. So (true,
  // &p, 43) arrives as 43, 1, &p.
  mrv::SnapOp280(true, &p, 43);
  EXPECT_EQ(g_seen.args, (std::vector<uint64_t>{43, 1, reinterpret_cast<uint64_t>(&p)}));

  Matrix out = mrv::IDENTITY_MATRIX;
  EXPECT_EQ(mrv::SnapOp552(&out, &a, &b), &out);
  EXPECT_EQ(g_seen.args,
            (std::vector<uint64_t>{reinterpret_cast<uint64_t>(&a), reinterpret_cast<uint64_t>(&b)}));
  EXPECT_TRUE(SameMatrix(out, g_answered));

  g_libraryStore = {};
  // One boolean and one number, so the copy is checked for both kinds of value.
  g_libraryStore.values[440000121] = true;
  g_libraryStore.values[440000120] = 10.0;
  mrv::SettingsContainer copy;
  EXPECT_EQ(mrv::SnapOp288(&copy, &p, 44), &copy);
  EXPECT_EQ(g_seen.args, (std::vector<uint64_t>{reinterpret_cast<uint64_t>(&p), 44}));
  EXPECT_TRUE(mrv::GetBool(&copy, 440000121, false));
  EXPECT_EQ(mrv::GetFloat(&copy, 440000120, 0.0), 10.0);
  mrv::SettingsContainerFree(&copy);  // the client freed its temporary: no container is left behind
}

uint64_t W(const void* pointer) {
  return reinterpret_cast<uint64_t>(pointer);
}

// The members the tool does not call, against the stand-in's own library: each reaches its entry with
// the arguments in the library's order, and the library's answer comes back unchanged.
TEST_F(SnapClientTest, EveryMemberReachesTheHostsLibraryInItsOrder) {
  auto& host = Start();
  mhost::SnapLibrary& library = host.App().Snapping();
  int p = 0, a = 0, b = 0, c = 0;
  uint64_t half;
  const double x = 2.5;
  // Takes the bits of 2.5 as a 64-bit word, the form in which the library's log holds a double.
  std::memcpy(&half, &x, sizeof(half));
  struct Case {
    int64_t offset;
    std::function<void()> call;
    std::vector<uint64_t> words;
  };
  // Each case pairs a table offset with a call and the words the library must log. The -5 is
  // widened from a signed 32-bit value, so its expected word is sign-extended to
  // 0xFFFFFFFFFFFFFFFB. SnapOp528 answers 0 because no engine has been allocated in this test.
  const Case cases[] = {
      {16, [&] { EXPECT_TRUE(mrv::SnapOp16(&p)); }, {W(&p)}},
      {32,
       [&] { EXPECT_TRUE(mrv::SnapOp32(&p, &a, &b, true, &c, -5)); },
       {W(&p), W(&a), W(&b), 1, W(&c), static_cast<uint64_t>(int32_t{-5})}},
      {56, [&] { mrv::SnapOp56(&p, &a); }, {W(&p), W(&a)}},
      {272, [&] { EXPECT_TRUE(mrv::SnapOp272(&p, 42)); }, {42, W(&p)}},
      {280, [&] { mrv::SnapOp280(true, &p, 43); }, {43, 1, W(&p)}},
      {296, [&] { mrv::SnapOp296(&p, &a, 7); }, {W(&p), W(&a), 7}},
      {304, [&] { EXPECT_TRUE(mrv::SnapOp304(&p)); }, {W(&p)}},
      {312, [&] { mrv::SnapOp312(&p, &a, 8); }, {W(&p), W(&a), 8}},
      {320, [&] { mrv::SnapOp320(&p, &a, 9, x); }, {W(&p), W(&a), 9, half}},
      {520, [&] { EXPECT_TRUE(mrv::SnapOp520(&p, &a, &b, &c)); }, {W(&p), W(&a), W(&b), W(&c)}},
      {528, [&] { EXPECT_EQ(mrv::SnapOp528(&p), 0) << "no engine is alive"; }, {W(&p)}},
      {536, [&] { EXPECT_TRUE(mrv::SnapOp536(&p)); }, {W(&p)}},
      {544, [&] { mrv::SnapOp544(&p, 11); }, {W(&p), 11}},
      {776, [&] { mrv::SnapOp776(&p, &a); }, {W(&p), W(&a)}},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE("entry " + std::to_string(entry.offset));
    // The log grows with each call, so it is emptied before every case.
    library.calls.clear();
    entry.call();
    // Exactly one call: the client neither skips the entry nor calls it twice.
    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0].offset, entry.offset);
    EXPECT_EQ(library.calls[0].words, entry.words);
  }

  // The two that answer a copy: of the library's own matrix and container, not of the temporary.
  library.calls.clear();
  Matrix out = mrv::IDENTITY_MATRIX;
  EXPECT_EQ(mrv::SnapOp552(&out, &a, &b), &out);
  EXPECT_EQ(std::memcmp(&out, mhost::SNAP_WORKING_FRAME, sizeof(out)), 0);
  mrv::SettingsContainer copy;
  EXPECT_EQ(mrv::SnapOp288(&copy, &p, 44), &copy);
  EXPECT_TRUE(mrv::GetBool(&copy, mhost::SNAP_SETTING_ENABLED, false));
  EXPECT_EQ(mrv::GetFloat(&copy, mhost::SNAP_SETTING_RADIUS, 0.0), library.settings.radius);
  mrv::SettingsContainerFree(&copy);
  ASSERT_EQ(library.calls.size(), 2u);
  // The first word is the address of the client's temporary, which cannot be known beforehand, so
  // only the words after it are compared.
  EXPECT_EQ(std::vector<uint64_t>(library.calls[0].words.begin() + 1, library.calls[0].words.end()),
            (std::vector<uint64_t>{W(&a), W(&b)}));
  EXPECT_NE(library.calls[0].words[0], W(&out)) << "a temporary of the client's own";
  EXPECT_EQ(std::vector<uint64_t>(library.calls[1].words.begin() + 1, library.calls[1].words.end()),
            (std::vector<uint64_t>{W(&p), 44}));

  // A snapping mode: the record as the library reads it.
  const zarnu::String name = zarnu::StringFromCText("Edge middles", -1);
  // Fields not set here keep their defaults; the library still has to accept the record.
  mrv::SnapModeArguments arguments;
  arguments.first = &a;
  arguments.value = 3;
  arguments.pointer128 = &b;
  arguments.value148 = 9;
  EXPECT_TRUE(mrv::RegisterSnapMode(77, &name, 5, arguments));
  ASSERT_EQ(library.modes.size(), 1u);
  EXPECT_EQ(library.modes[0].id, 77);
  EXPECT_EQ(library.modes[0].name, "Edge middles");
  EXPECT_EQ(library.modes[0].info, 5);
}

class SnapLibraryTest : public testsupport::SceneTest {
 protected:
  // Puts two objects 200 units apart before the camera and binds the engine to this document and
  // view. The crate's extra point is relative to its position, so in the world it lies at (50, 0,
  // 0).
  void SetUp() override {
    Start();
    document_ = World().AddDocument("scene");
    view_ = World().AddView(document_);
    view_->camera.LookAt({0, 300, -1000}, {0, 0, 0});
    crate_ = document_->AddObject("Crate", {0, 0, 0});
    crate_->points = {{50, 0, 0}};
    lamp_ = document_->AddObject("Lamp", {200, 0, 0});
    engine_ = mrv::AllocSnapEngine();
    // Asserted, because each test passes this engine to the library.
    ASSERT_NE(engine_, nullptr);
    ASSERT_TRUE(mrv::SnapInit(engine_, Document(), View(), 0));
  }
  void TearDown() override {
    // The engine has to go before the base class ends the session that owns the library.
    mrv::FreeSnapEngine(engine_);
    EXPECT_EQ(engine_, nullptr);
    SceneTest::TearDown();
  }
  mrv::SceneDocument* Document() { return reinterpret_cast<mrv::SceneDocument*>(document_); }
  mrv::EditorView* View() { return reinterpret_cast<mrv::EditorView*>(view_); }

  // A world point the given pixels beside the world point p, at its depth.
  Vector Beside(const mhost::Vec3& p, double dx, double dy) {
    const mhost::Vec3 screen = view_->camera.WorldToScreen(p);
    const mhost::Vec3 world = view_->camera.ScreenToWorld({screen.x + dx, screen.y + dy, screen.z});
    return {world.x, world.y, world.z};
  }

  // The snapped point, or nothing.
  std::optional<Vector> Snap(const Vector& point, int32_t flags) {
    SnapHit hit;
    mrv::ResetSnapHit(&hit);
    if (!mrv::IsSnapped(mrv::SnapPoint(engine_, &point, &hit, flags), hit)) return std::nullopt;
    return hit.matrix.offset;
  }

  mhost::Document* document_ = nullptr;
  mhost::View* view_ = nullptr;
  mhost::Object* crate_ = nullptr;
  mhost::Object* lamp_ = nullptr;
  mrv::SnapEngine* engine_ = nullptr;
};

TEST_F(SnapLibraryTest, APointNearAnObjectSnapsOntoIt) {
  // The shift of (4, -3) is 5 pixels long and snaps, while the 12 pixels used at the end of this
  // test do not.
  const std::optional<Vector> snapped = Snap(Beside(lamp_->position, 4, -3), 0);
  ASSERT_TRUE(snapped);
  EXPECT_DOUBLE_EQ(snapped->x, 200);
  EXPECT_DOUBLE_EQ(snapped->y, 0);
  EXPECT_DOUBLE_EQ(snapped->z, 0);
  // An object's own points are targets too.
  const std::optional<Vector> corner = Snap(Beside(crate_->position + crate_->points[0], -2, 2), 0);
  ASSERT_TRUE(corner);
  EXPECT_DOUBLE_EQ(corner->x, 50);
  // Beyond the radius nothing snaps.
  EXPECT_FALSE(Snap(Beside(lamp_->position, 12, 0), 0));
}

TEST_F(SnapLibraryTest, ADragIgnoresTheSelectedObjectsAndTheirChildren) {
  mhost::Object* child = document_->AddObject("Handle", {400, 0, 0}, crate_);
  crate_->selected = true;
  // Flag 0 is a hover and flag 1 a drag step. The selected crate attracts a hover, but during a
  // drag neither it nor its child does, while the unselected lamp still does.
  EXPECT_TRUE(Snap(Beside(crate_->position, 1, 1), 0));
  EXPECT_FALSE(Snap(Beside(crate_->position, 1, 1), 1));
  EXPECT_FALSE(Snap(Beside(child->position, 1, 1), 1));
  EXPECT_TRUE(Snap(Beside(lamp_->position, 1, 1), 1));
}

TEST_F(SnapLibraryTest, AHoverRemembersTheTargetItWouldShow) {
  // The fixture has allocated one engine, so the first in the set is the one under test.
  const mhost::SnapEngine* engine = *session_->App().Snapping().Engines().begin();
  Snap(Beside(lamp_->position, 2, 2), 0);
  ASSERT_TRUE(engine->shown);
  EXPECT_EQ(engine->shown->object, lamp_);
  Snap(Beside(lamp_->position, 2, 2), 1);  // a drag step shows nothing new
  EXPECT_EQ(engine->shown->object, lamp_);
  // About 85 pixels away from the lamp, so the hover finds nothing and clears the remembered
  // target.
  Snap(Beside(lamp_->position, 60, 60), 0);
  EXPECT_FALSE(engine->shown);
}

TEST_F(SnapLibraryTest, TheGridSnapsWhenAskedForAndObjectsWin) {
  // No object is near this point, so only the grid can attract it.
  const Vector nearGrid = Beside({100, 0, 100}, 3, 0);
  EXPECT_FALSE(Snap(nearGrid, 0));
  // Changed on the running library: the next query already sees it, without a new engine.
  session_->App().Snapping().settings.grid = true;
  const std::optional<Vector> snapped = Snap(nearGrid, 0);
  ASSERT_TRUE(snapped);
  EXPECT_DOUBLE_EQ(snapped->x, 100);
  EXPECT_DOUBLE_EQ(snapped->z, 100);
  // The lamp is found with the grid switched on as well.
  const std::optional<Vector> onLamp = Snap(Beside(lamp_->position, 3, 0), 0);
  ASSERT_TRUE(onLamp);
  EXPECT_DOUBLE_EQ(onLamp->x, 200);
}

TEST_F(SnapLibraryTest, EachToolHasItsOwnEngine) {
  // A second engine beside the fixture's own, so the library must keep two.
  mrv::SnapEngine* other = mrv::AllocSnapEngine();
  EXPECT_NE(other, engine_);
  EXPECT_EQ(session_->App().Snapping().Engines().size(), 2u);
  Matrix reference = mrv::IDENTITY_MATRIX;
  reference.offset = {1, 2, 3};
  EXPECT_EQ(mrv::SetSnapReference(other, Document(), &reference, 0), 1);
  EXPECT_TRUE(mrv::EndSnapDrag(other));
  // Frees only this engine; the remaining one belongs to the fixture and is freed in TearDown.
  mrv::FreeSnapEngine(other);
  EXPECT_EQ(session_->App().Snapping().Engines().size(), 1u);
}

}  // namespace

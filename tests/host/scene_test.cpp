// The stand-in's scene through its host table: views whose conversions are inverses, drags played
// from a script, the selection, the undo journal, settings containers, parameters and commands.
#include "mhost/app/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host_entry_fixture.h"
#include "host_positions.h"
#include "mhost/app/constants.h"
#include "mhost/app/descriptions.h"
#include "mhost/app/settings.h"

namespace {

using testsupport::ARRAYS;
using testsupport::DOCUMENTS;
using testsupport::GENERAL;
using testsupport::OBJECTS;
using testsupport::SETTINGS;
using testsupport::VALUES;
using testsupport::VIEWS;

using mhost::Vec3;

// Runs each test against a started host with one document, one view and one window. The tests call
// the host as a plug-in does, through its entries, and then look at the scene's own objects to see
// what happened.
class SceneEntryTest : public testsupport::HostEntryTest {
 protected:
  void SetUp() override {
    // The host must run before the scene can be reached. The document, view and window then follow
    // in that order, because each is created from the one before.
    Start();
    document_ = World().AddDocument("scene");
    view_ = World().AddView(document_);
    window_ = World().AddWindow(view_);
  }
  mhost::Scene& World() { return Host().App().GetScene(); }

  // Entry 11 turns world into screen coordinates with the depth in z, and entry 12 goes back. The
  // result is written to a separate array, and the function must return that array's address.
  Vec3 Convert(int32_t entry, const Vec3& v) {
    double in[3] = {v.x, v.y, v.z}, out[3] = {};
    auto* convert = Entry<void*(void*, void*, const void*)>(VIEWS, entry);
    EXPECT_EQ(convert(out, view_, in), out);
    return {out[0], out[1], out[2]};
  }

  // A container built in test memory as the plug-in builds its own.
  struct Container {
    // Raw storage, left unset until the host's entry 5 builds a container in it; entry 7 has to
    // destroy it before it goes out of scope.
    alignas(8) unsigned char bytes[32];
  };

  // These point to objects made by the scene, so the fixture does not delete them.
  mhost::Document* document_ = nullptr;
  mhost::View* view_ = nullptr;
  mhost::Window* window_ = nullptr;
};

double Distance(const Vec3& a, const Vec3& b) {
  return std::sqrt(mhost::Dot(a - b, a - b));
}

TEST_F(SceneEntryTest, ScreenAndWorldConversionsAreInversesAtEveryDepth) {
  struct CameraCase {
    Vec3 from, target;
  };
  // One camera looks straight along z, one at a slant, and one almost straight down, where the
  // view direction is close to vertical.
  const CameraCase cameras[] = {
      {{0, 0, -1000}, {0, 0, 0}}, {{350, 420, -900}, {10, -20, 30}}, {{-5, 2000, 1}, {0, 0, 0}}};
  const Vec3 worlds[] = {{0, 0, 0}, {123.5, -45.25, 300}, {-800, 10, -200}, {1e4, 2e3, -5e3}};
  // The depths range from just in front of the camera to far away, and -300 lies behind it; the
  // conversions must hold there as well.
  const double depths[] = {1, 0.001, 500, 12345.678, -300};
  for (const CameraCase& c : cameras) {
    view_->camera.LookAt(c.from, c.target);
    for (const Vec3& world : worlds) {
      const Vec3 screen = Convert(11, world);
      // The tolerance grows with the distance from the camera, as rounding errors do: at distance
      // 1000 it is 1e-9 times 1001, about 1e-6.
      EXPECT_LT(Distance(Convert(12, screen), world), 1e-9 * (1 + Distance(world, c.from)));
      for (double depth : depths) {
        // The other direction, starting from the screen. The offset moves the point away from a
        // projected one, and the depth is chosen freely, so the inverse must use the given depth.
        const Vec3 point{screen.x + 17.5, screen.y - 3.25, depth};
        const Vec3 back = Convert(11, Convert(12, point));
        EXPECT_NEAR(back.x, point.x, 1e-9 * (1 + std::abs(point.x)));
        EXPECT_NEAR(back.y, point.y, 1e-9 * (1 + std::abs(point.y)));
        // Relative to the depth, with a small floor: a depth of 0.001 allows an error of 2e-12, so
        // errors near the camera are not hidden.
        EXPECT_NEAR(back.z, point.z, 1e-9 * std::abs(depth) + 1e-12);
      }
    }
  }
  // The centre of the screen lies on the line of sight; depth grows away from the camera.
  view_->camera.LookAt({0, 0, -1000}, {0, 0, 0});
  const Vec3 centre = Convert(11, {0, 0, 0});
  EXPECT_DOUBLE_EQ(centre.x, view_->camera.width / 2);
  EXPECT_DOUBLE_EQ(centre.y, view_->camera.height / 2);
  // The camera stands at z -1000 and looks at the origin, so the depth is the plain distance of
  // 1000.
  EXPECT_DOUBLE_EQ(centre.z, 1000);
  EXPECT_LT(Convert(11, {0, 10, 0}).y, centre.y);  // up in the world is up on the screen
}

TEST_F(SceneEntryTest, ADragPlaysItsScriptAndEndsAsScripted) {
  Container channels;
  Entry<void(void*, int32_t, const void*)>(SETTINGS, 5)(&channels, -1, nullptr);
  auto* begin = Entry<void(void*, int32_t, double, double, int32_t)>(GENERAL, 49);
  auto* poll = Entry<int32_t(void*, double*, double*, void*)>(GENERAL, 50);
  auto* finish = Entry<int32_t(void*)>(GENERAL, 51);
  for (const int32_t end : {mhost::DRAG_FINISHED, mhost::DRAG_ESCAPE}) {
    window_->script = {{3, 4}, {0, 0}, {-1, 0.5}};
    window_->end = end;
    begin(window_, mhost::DRAG_CHANNEL_LEFT, 100, 200, 3);
    EXPECT_EQ(window_->channel, mhost::DRAG_CHANNEL_LEFT);
    EXPECT_EQ(window_->flags, 3);
    double dx = -1, dy = -1;
    std::vector<std::pair<double, double>> steps;
    while (poll(window_, &dx, &dy, &channels) == mhost::DRAG_CONTINUE) steps.emplace_back(dx, dy);
    EXPECT_EQ(steps, (std::vector<std::pair<double, double>>{{3, 4}, {0, 0}, {-1, 0.5}}));
    EXPECT_EQ(dx, 0);  // the end carries no movement
    EXPECT_EQ(finish(window_), end);
    EXPECT_DOUBLE_EQ(window_->x, 102);
    EXPECT_DOUBLE_EQ(window_->y, 204.5);
    EXPECT_FALSE(window_->dragging);
  }
  EXPECT_EQ(window_->begins, 2);
  Entry<void(void*)>(SETTINGS, 7)(&channels);
}

TEST_F(SceneEntryTest, ALiveDragAsksItsSourceForEachStepUntilItEnds) {
  Container channels;
  Entry<void(void*, int32_t, const void*)>(SETTINGS, 5)(&channels, -1, nullptr);
  auto* begin = Entry<void(void*, int32_t, double, double, int32_t)>(GENERAL, 49);
  auto* poll = Entry<int32_t(void*, double*, double*, void*)>(GENERAL, 50);
  auto* finish = Entry<int32_t(void*)>(GENERAL, 51);
  for (const int32_t end : {mhost::DRAG_ESCAPE, mhost::DRAG_FINISHED}) {
    std::vector<mhost::DragStep> feed = {{2, -1}, {0.5, 0.5}};
    int asked = 0;
    window_->live = [&](mhost::DragStep* step) {
      ++asked;
      if (feed.empty()) return end;
      *step = feed.front();
      feed.erase(feed.begin());
      return mhost::DRAG_CONTINUE;
    };
    begin(window_, mhost::DRAG_CHANNEL_LEFT, 10, 20, 3);
    double dx = 0, dy = 0;
    EXPECT_EQ(poll(window_, &dx, &dy, &channels), mhost::DRAG_CONTINUE);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(2.0, -1.0));
    EXPECT_EQ(poll(window_, &dx, &dy, &channels), mhost::DRAG_CONTINUE);
    EXPECT_EQ(poll(window_, &dx, &dy, &channels), end);
    // A plug-in polling past the end hears the end again; the source is not asked for more.
    EXPECT_EQ(poll(window_, &dx, &dy, &channels), end);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0.0, 0.0));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(finish(window_), end);
    EXPECT_DOUBLE_EQ(window_->x, 12.5);
    EXPECT_DOUBLE_EQ(window_->y, 19.5);
  }
  Entry<void(void*)>(SETTINGS, 7)(&channels);
}

TEST_F(SceneEntryTest, PollingADragThatWasNotStartedIsAFault) {
  double dx = 0, dy = 0;
  Container channels;
  Entry<void(void*, int32_t, const void*)>(SETTINGS, 5)(&channels, -1, nullptr);
  // The answer is an end, not DRAG_CONTINUE, so a plug-in looping on this entry stops instead of
  // running forever.
  EXPECT_EQ(Entry<int32_t(void*, double*, double*, void*)>(GENERAL, 50)(window_, &dx, &dy, &channels),
            mhost::DRAG_ESCAPE);
  EXPECT_EQ(Host().Faults(), (std::vector<std::string>{"mouse drag polled before it was started"}));
  Host().ClearFaults();
  Entry<void(void*)>(SETTINGS, 7)(&channels);
}

TEST_F(SceneEntryTest, SelectionWithAndWithoutChildren) {
  mhost::Object* crate = document_->AddObject("Crate", {0, 0, 0});
  // The lid is a child of the crate, and both will be selected. That overlap is what the two ways
  // of collecting treat differently.
  mhost::Object* lid = document_->AddObject("Lid", {0, 1, 0}, crate);
  mhost::Object* lamp = document_->AddObject("Lamp", {5, 0, 0});
  // Not selected, so it must not turn up in either list.
  document_->AddObject("Floor", {0, -1, 0});
  document_->Select({crate, lid, lamp});
  auto* alloc = Entry<void*()>(ARRAYS, 34);
  // With 1 as the last argument all selected objects are collected; with 0 an object whose parent
  // is also selected is left out. A tool that moves parents would otherwise move the child twice.
  auto* collect = Entry<void(void*, void*, int32_t)>(DOCUMENTS, 35);
  auto* count = Entry<int32_t(const void*)>(ARRAYS, 36);
  auto* get = Entry<void*(const void*, int32_t)>(ARRAYS, 37);
  void* array = alloc();
  collect(document_, array, 1);
  ASSERT_EQ(count(array), 3);
  EXPECT_EQ(get(array, 0), crate);
  EXPECT_EQ(get(array, 1), lid);
  EXPECT_EQ(get(array, 2), lamp);
  // An index one past the end gives null, not a fault.
  EXPECT_EQ(get(array, 3), nullptr);
  // The same array is filled again. The count of 2, not 5, shows that collecting replaces the
  // earlier content.
  collect(document_, array, 0);
  EXPECT_EQ(count(array), 2);  // the lid goes with its selected parent
  // Freeing takes the address of the pointer. The count of live lists afterwards shows that
  // nothing was left behind.
  Entry<void(void**)>(ARRAYS, 35)(&array);
  EXPECT_EQ(World().LiveLists(), 0u);
}

TEST_F(SceneEntryTest, RevertingUndoesTheWholeLastMouseEvent) {
  mhost::Object* crate = document_->AddObject("Crate", {0, 0, 0});
  mhost::Object* lamp = document_->AddObject("Lamp", {5, 0, 0});
  auto* record = Entry<void(void*, int32_t, void*, void*)>(DOCUMENTS, 98);
  auto* set = Entry<void(void*, const void*)>(OBJECTS, 4);
  auto* revert = Entry<void(void*, int32_t)>(DOCUMENTS, 48);
  // Moves both objects within one mouse event. Each is recorded before its position is set, since
  // a revert needs the old position, and both new positions are computed before the first write.
  const auto moveBoth = [&](double by) {
    World().BeginMouseEvent();
    record(document_, 40, crate, nullptr);
    record(document_, 40, lamp, nullptr);
    const double a[3] = {crate->position.x + by, 0, 0}, b[3] = {lamp->position.x + by, 0, 0};
    set(crate, a);
    set(lamp, b);
  };
  moveBoth(10);
  moveBoth(100);
  // Four objects were recorded, but the journal has one step for each mouse event.
  EXPECT_EQ(document_->undo.size(), 2u);
  // Noted before the revert, because putting a position back must count as a change like any other
  // write.
  const int32_t changes = crate->changeCount;
  revert(document_, 0);
  // The crate went from 0 to 10 to 110 and the lamp from 5 to 15 to 115; one revert takes back
  // only the last move, for both.
  EXPECT_EQ(crate->position, (Vec3{10, 0, 0}));
  EXPECT_EQ(lamp->position, (Vec3{15, 0, 0}));
  EXPECT_GT(crate->changeCount, changes);
  revert(document_, 0);
  EXPECT_EQ(crate->position, (Vec3{0, 0, 0}));
  EXPECT_EQ(lamp->position, (Vec3{5, 0, 0}));
  revert(document_, 0);  // nothing left: nothing happens
  // The third call is counted although there was nothing to undo, so this number tells how often a
  // revert was asked for, not how many took effect.
  EXPECT_EQ(document_->reverts, 3);
}

// Every object of every document is found by its pointer, however many there are; a pointer inside an
// object, or to anything else, is none of them.
TEST_F(SceneEntryTest, ObjectsAreFoundByPointerAndOthersAreFaults) {
  // Objects alternate between two documents, 1500 in each, so a search through only the first one
  // would fail at index 1.
  mhost::Document* other = World().AddDocument("other");
  std::vector<mhost::Object*> objects;
  for (int i = 0; i < 3000; ++i)
    objects.push_back((i % 2 == 0 ? document_ : other)->AddObject("o", {double(i), 0, 0}));
  auto* get = Entry<void*(void*, void*)>(OBJECTS, 3);
  auto* set = Entry<void(void*, const void*)>(OBJECTS, 4);
  for (size_t i = 0; i < objects.size(); ++i) {
    double at[3] = {};
    // The entry returns the array it was given, so a plug-in can use the call as an expression.
    ASSERT_EQ(get(objects[i], at), at);
    ASSERT_EQ(at[0], double(i)) << i;
  }
  // Also tries a write in the middle of the range, so that lookup is tested for writing as well as
  // reading.
  const double moved[3] = {-1, -1, -1};
  set(objects[1234], moved);
  EXPECT_EQ(objects[1234]->position, (Vec3{-1, -1, -1}));
  EXPECT_TRUE(Host().Faults().empty());

  // Two false pointers follow: one 8 bytes inside a real object, the other to this variable. Both
  // must be refused before anything is written.
  double local = 0;
  set(reinterpret_cast<char*>(objects[7]) + 8, moved);
  set(&local, moved);
  EXPECT_EQ(objects[7]->position, (Vec3{7, 0, 0}));
  EXPECT_EQ(Host().Faults(),
            (std::vector<std::string>(2, "position write with something that is not an object of the host")));
  Host().ClearFaults();
}

// A drag's look-ups try the object after the last one found and the last array found first; that never
// admits a pointer the host did not hand out or took back, and every call is still counted.
TEST_F(SceneEntryTest, LookupsInADragsOrderStillCheckEveryPointerAndCountEveryCall) {
  std::vector<mhost::Object*> objects;
  for (int i = 0; i < 4; ++i) objects.push_back(document_->AddObject("o", {double(i), 0, 0}));
  document_->Select(objects);
  auto* alloc = Entry<void*()>(ARRAYS, 34);
  auto* release = Entry<void(void**)>(ARRAYS, 35);
  auto* count = Entry<int32_t(const void*)>(ARRAYS, 36);
  auto* element = Entry<void*(const void*, int32_t)>(ARRAYS, 37);
  auto* collect = Entry<void(void*, void*, int32_t)>(DOCUMENTS, 35);
  auto* set = Entry<void(void*, const void*)>(OBJECTS, 4);
  void* array = alloc();
  collect(document_, array, 0);
  const double moved[3] = {9, 9, 9};
  for (int32_t i = 0; i < count(array); ++i) set(element(array, i), moved);
  for (const mhost::Object* object : objects) EXPECT_EQ(object->position, (Vec3{9, 9, 9}));
  EXPECT_EQ(Host().App().Calls(ARRAYS, 36), 5);
  EXPECT_EQ(Host().App().Calls(ARRAYS, 37), 4);
  EXPECT_EQ(Host().App().Calls(OBJECTS, 4), 4);
  EXPECT_EQ(element(array, -1), nullptr);
  EXPECT_EQ(element(array, 4), nullptr);
  EXPECT_TRUE(Host().Faults().empty());

  // Nothing follows the last object: a null pointer, or one inside an object, is no object.
  set(nullptr, moved);
  set(reinterpret_cast<char*>(objects[3]) + 8, moved);
  // The array found last, once freed, is no array.
  void* freed = array;
  release(&array);
  EXPECT_EQ(count(freed), 0);
  EXPECT_EQ(element(freed, 0), nullptr);
  const std::string notObject = "position write with something that is not an object of the host";
  EXPECT_EQ(Host().Faults(),
            (std::vector<std::string>{
                notObject, notObject, "object array count with something that is not a live object array",
                "object array element with something that is not a live object array"}));
  EXPECT_EQ(Host().App().Calls(ARRAYS, 36), 6);
  Host().ClearFaults();
}

TEST_F(SceneEntryTest, SettingsContainersNestCopiesAndCompare) {
  auto* init = Entry<void(void*, int32_t, const void*)>(SETTINGS, 5);
  auto* destroy = Entry<void(void*)>(SETTINGS, 7);
  auto* setBool = Entry<void(void*, int32_t, bool)>(SETTINGS, 12);
  auto* setInt = Entry<void(void*, int32_t, int32_t)>(SETTINGS, 13);
  auto* setContainer = Entry<void(void*, int32_t, const void*)>(SETTINGS, 17);
  auto* getInt = Entry<int32_t(const void*, int32_t, int32_t)>(SETTINGS, 40);
  auto* getFloat = Entry<double(const void*, int32_t, double)>(SETTINGS, 38);
  auto* equal = Entry<bool(const void*, const void*)>(SETTINGS, 3);
  Container inner, outer, copy;
  init(&inner, -1, nullptr);
  setBool(&inner, 440000121, true);
  // The id given when a container is built is kept with it and can be read back through entry 8.
  init(&outer, 77, nullptr);
  // Stores a copy of the inner container, not a reference, so the change on the next line does not
  // reach it.
  setContainer(&outer, 440000119, &inner);
  setBool(&inner, 440000121, false);  // the stored copy keeps the old value
  setInt(&outer, 705, 1);
  setInt(&outer, 705, 2);  // replaces
  EXPECT_EQ(getInt(&outer, 705, 0), 2);
  EXPECT_EQ(getFloat(&outer, 705, 1.5), 1.5);  // another type reads as the default
  EXPECT_EQ(Entry<int32_t(const void*)>(SETTINGS, 8)(&outer), 77);
  // Looks at the host's own store instead of using an entry, to see the nested copy directly.
  const mhost::SettingsStore* stored = Host().App().Settings().Peek(&outer)->Container(440000119);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(*stored->Bool(440000121));
  // Built from a source, the container takes over the content and also the id: it reads back as
  // 77, not as the -1 passed here.
  init(&copy, -1, &outer);
  EXPECT_TRUE(equal(&copy, &outer));
  EXPECT_EQ(Entry<int32_t(const void*)>(SETTINGS, 8)(&copy), 77);
  // A change to the copy must make the two unequal and leave the source at 2.
  setInt(&copy, 705, 3);
  EXPECT_FALSE(equal(&copy, &outer));
  EXPECT_EQ(getInt(&outer, 705, 0), 2);
  for (Container* c : {&inner, &outer, &copy}) destroy(c);
}

// Storage handed to the host is the plug-in's fresh memory: whatever it holds (here the bytes of a
// live container, as stale stack memory may) is neither read nor taken for a container.
TEST_F(SceneEntryTest, StorageIsKnownByAddressNeverByWhatItHolds) {
  auto* init = Entry<void(void*, int32_t, const void*)>(SETTINGS, 5);
  auto* destroy = Entry<void(void*)>(SETTINGS, 7);
  auto* getId = Entry<int32_t(const void*)>(SETTINGS, 8);
  Container live, stale;
  init(&live, 5, nullptr);
  std::memcpy(stale.bytes, live.bytes, sizeof stale.bytes);
  // The bytes are the same as in the live container, but no container was built at this address,
  // so the host must not find one.
  EXPECT_EQ(Host().App().Settings().Peek(&stale), nullptr);
  init(&stale, 6, nullptr);
  EXPECT_TRUE(Host().Faults().empty());
  // Building the second container must not have disturbed the first, even though its storage began
  // as a copy of it.
  EXPECT_EQ(getId(&live), 5);
  EXPECT_EQ(getId(&stale), 6);
  destroy(&stale);
  destroy(&live);
  // Built twice at one address without a destroy between is still the plug-in's fault.
  init(&live, 1, nullptr);
  init(&live, 2, nullptr);
  EXPECT_EQ(Host().Faults(),
            (std::vector<std::string>{"settings container built twice without being destroyed"}));
  Host().ClearFaults();
  // One destroy is enough after the double build, because only one container exists at the
  // address.
  destroy(&live);
}

TEST_F(SceneEntryTest, AContainerNeverDestroyedIsReported) {
  Container leaked;
  Entry<void(void*, int32_t, const void*)>(SETTINGS, 5)(&leaked, 12, nullptr);
  // Reports what is still alive and releases it, so no destroy follows; the id in the message
  // tells which container was forgotten.
  Host().App().Settings().ReportAndRelease();
  EXPECT_EQ(Host().Faults(), (std::vector<std::string>{"settings container with id 12 was never destroyed"}));
  Host().ClearFaults();
}

TEST_F(SceneEntryTest, ParametersAndDataValues) {
  // Set directly in the document, so the read below is tested apart from the write.
  document_->parameters[1019] = mhost::ParameterValue::Int32(6);
  auto* read = Entry<bool(void*, const void*, void*, int32_t)>(ARRAYS, 7);
  auto* write = Entry<bool(void*, const void*, const void*, int32_t)>(ARRAYS, 8);
  auto& descriptions = Host().App().Descriptions();
  unsigned char id[16];
  // The id storage must be initialised before levels are added to it, and freed at the end.
  descriptions.InitId(id);
  descriptions.Levels(id, "test")->push_back({1019, 0, 0});
  unsigned char value[16] = {};
  ASSERT_TRUE(read(document_, id, value, 0));
  EXPECT_EQ(Entry<int32_t(const void*)>(VALUES, 14)(value), 6);
  // A stored integer can also be read as a floating-point number: 6 gives 6.0.
  EXPECT_EQ(Entry<double(const void*)>(VALUES, 15)(value), 6.0);
  Entry<void(void*)>(VALUES, 0)(value);
  // Clearing sets the type at byte 0 to zero, which marks the value as empty.
  EXPECT_EQ(mhost::wire::Read<int32_t>(value, 0), 0);
  const double real = 2.5;
  // A value built by hand: its type goes at byte 0 and the number at byte 8.
  mhost::wire::Write<int32_t>(value, 0, 19);
  mhost::wire::Write<double>(value, 8, real);
  ASSERT_TRUE(write(document_, id, value, 8));
  // Writing replaces the type together with the number: the integer 6 becomes the floating-point
  // 2.5.
  EXPECT_EQ(document_->parameters[1019], mhost::ParameterValue::Float(2.5));
  // Levels gives access to the id's own list, so this redirects the same id to a parameter the
  // document does not have. The read must then report failure.
  descriptions.Levels(id, "test")->front().id = 1000;
  EXPECT_FALSE(read(document_, id, value, 0));
  descriptions.FreeId(id);
}

TEST_F(SceneEntryTest, CommandsAreRecordedWithWhatTheyWereGiven) {
  mhost::Object* crate = document_->AddObject("Crate", {0, 0, 0});
  void* array = Entry<void*()>(ARRAYS, 34)();
  // Nothing is selected yet, so this leaves the array empty; the second call must pick up the
  // crate after it is selected.
  Entry<void(void*, void*, int32_t)>(DOCUMENTS, 35)(document_, array, 1);
  crate->selected = true;
  Entry<void(void*, void*, int32_t)>(DOCUMENTS, 35)(document_, array, 1);
  Container settings;
  Entry<void(void*, int32_t, const void*)>(SETTINGS, 5)(&settings, -1, nullptr);
  Entry<void(void*, int32_t, int32_t)>(SETTINGS, 13)(&settings, 705, 1);
  // What the command is to hand back; the host puts it into a new array for the caller.
  World().commandResult = std::vector<mhost::Object*>{crate};
  // Bytes 0, 16 and 32 hold pointers to the document, the settings and the selection; 24 and 28
  // hold the mode and flags. Byte 40 starts as zero and receives the result, so a pointer there
  // can only come from the host.
  unsigned char record[48] = {};
  mhost::wire::Write<void*>(record, 0, document_);
  mhost::wire::Write<void*>(record, 16, &settings);
  mhost::wire::Write<int32_t>(record, 24, 2);
  mhost::wire::Write<int32_t>(record, 28, 1);
  mhost::wire::Write<void*>(record, 32, array);
  EXPECT_TRUE(Entry<bool(int32_t, void*)>(GENERAL, 77)(1030693, record));
  ASSERT_EQ(World().commands.size(), 1u);
  const mhost::CommandCall& call = World().commands[0];
  EXPECT_EQ(call.command, 1030693);
  // The call record stores the document as its base type, so the pointer is converted before it is
  // compared.
  EXPECT_EQ(call.document, static_cast<mhost::HostObject*>(document_));
  EXPECT_EQ(call.mode, 2);
  EXPECT_EQ(call.flags, 1);
  EXPECT_EQ(call.selection, std::vector<mhost::Object*>{crate});
  EXPECT_EQ(*call.settings->Int32(705), 1);
  void* result = mhost::wire::ReadPointer(record, 40);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Entry<int32_t(const void*)>(ARRAYS, 36)(result), 1);
  // The result array belongs to the caller after the call and is freed like the one allocated
  // here.
  Entry<void(void**)>(ARRAYS, 35)(&result);
  Entry<void(void**)>(ARRAYS, 35)(&array);
  Entry<void(void*)>(SETTINGS, 7)(&settings);
}

}  // namespace

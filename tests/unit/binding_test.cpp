// Interface binding in-process: Resolve and its three outcomes, the stub patterns for an interface the
// host leaves unresolved or binds on demand, and the virtual call through the interface offset.
#include "mhost/core/binding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "attached_session.h"
#include "zarnu/errorbase.h"
#include "zarnu/interfaces.h"

namespace {

using BindingTest = testsupport::AttachedTest;

// A report comes in three pieces: this text, the interface's id with a line break, and STOP. The
// host's console keeps them as three entries, while captured standard output runs them together.
constexpr char UNRESOLVABLE[] = "Method invocation of unresolvable interface ";
constexpr char STOP[] = "CRITICAL: Stop [object(349)]\n";

// With the size taken before a call as the starting index, this leaves out whatever attaching had
// already printed. The index must not exceed the number of lines.
std::vector<std::string> Tail(const std::vector<std::string>& lines, size_t from) {
  return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

// ---- Resolve against a record of the test's own ---------------------------------------------------

struct ResolveProbe {
  int fallbackCalls = 0;
  void** fallbackTable = nullptr;
  int initializerCalls = 0;
  void* handle = nullptr;
  const zarnu::Id* id = nullptr;
  // Set by the test before the call, unlike the other fields, which the probes fill in. Null means
  // that the initialiser succeeded.
  void* answerError = nullptr;
};
// The probes are plain functions called through pointers, so they can pass on what they saw only
// through a global. SetUp() resets it for each test.
ResolveProbe g_probe;

// Writes the chosen error into the caller's result slot and answers that same slot, keeping the
// arguments for comparison.
zarnu::InitializerResult* ProbeInitializer(zarnu::InitializerResult* result, void* handle,
                                           const zarnu::Id* id) {
  ++g_probe.initializerCalls;
  g_probe.handle = handle;
  g_probe.id = id;
  result->error = g_probe.answerError;
  return result;
}

// Leaves the table's slots empty. Resolve answers true all the same, so it is the call of the
// fallback that counts, not what it puts into the table.
void ProbeFallback(void** table) {
  ++g_probe.fallbackCalls;
  g_probe.fallbackTable = table;
}

// Calls Resolve directly on a record the fixture owns, without attaching a host. The initialiser
// lives in g_zarnu, which other tests use too, so SetUp() saves it and TearDown() puts it back
// even after a failed test.
class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_probe = {};
    savedInitializer_ = g_zarnu.initializer;
    record_.header.id = zarnu::Id::Literal("net.zarnu.interface.probe");
    record_.methods = table_;
    record_.methodCount = 2;
  }
  void TearDown() override { g_zarnu.initializer = savedInitializer_; }

  // Without a host attached, reports go to standard output. The capture spans this single call, so
  // the text holds nothing from other steps.
  bool ResolveCapturing(bool report, std::string* output) {
    testing::internal::CaptureStdout();
    const bool resolved = zarnu::Resolve(&record_, report);
    *output = testing::internal::GetCapturedStdout();
    return resolved;
  }

  zarnu::Initializer savedInitializer_ = nullptr;
  void* table_[2] = {nullptr, nullptr};
  zarnu::NonVirtualInterfaceRecord record_{};
  // Only its address matters: it gives the record a non-null handle that the probe can recognise.
  int handleToken_ = 0;
};

// With a handle there are three outcomes: the initialiser succeeds, it fails and the fallback
// serves, or it fails with no fallback and the answer is false. The probe's counts add up over the
// test, so the second call brings the initialiser to 2.
TEST_F(ResolveTest, TheInitialiserDecidesWhenTheRecordHasAHandle) {
  record_.handle = &handleToken_;
  g_zarnu.initializer = &ProbeInitializer;
  std::string output;
  EXPECT_TRUE(ResolveCapturing(true, &output));
  EXPECT_EQ(g_probe.initializerCalls, 1);
  EXPECT_EQ(g_probe.handle, &handleToken_);
  // Compares addresses, not text: the initialiser is given the id inside the record itself.
  EXPECT_EQ(g_probe.id, &record_.header.id);
  EXPECT_EQ(output, "");

  int error = 0;
  g_probe.answerError = &error;
  record_.fallback = &ProbeFallback;  // a failed initialiser call falls back
  EXPECT_TRUE(ResolveCapturing(true, &output));
  EXPECT_EQ(g_probe.initializerCalls, 2);
  EXPECT_EQ(g_probe.fallbackCalls, 1);
  EXPECT_EQ(g_probe.fallbackTable, table_);

  record_.fallback = nullptr;
  EXPECT_FALSE(ResolveCapturing(false, &output));
  EXPECT_EQ(output, "");
}

// An initialiser is installed but must stay unused: with no handle to give it, Resolve goes
// straight to the fallback, or fails if there is none.
TEST_F(ResolveTest, WithoutHandleOnlyTheFallbackCanResolve) {
  g_zarnu.initializer = &ProbeInitializer;
  record_.fallback = &ProbeFallback;
  std::string output;
  EXPECT_TRUE(ResolveCapturing(true, &output));
  EXPECT_EQ(g_probe.fallbackCalls, 1);
  EXPECT_EQ(g_probe.initializerCalls, 0);
  EXPECT_EQ(output, "");

  record_.fallback = nullptr;
  // The same failure is run twice. With report false it is silent; with true it prints the
  // interface's id and the Stop line. The answer is false both times.
  EXPECT_FALSE(ResolveCapturing(false, &output));
  EXPECT_EQ(output, "");
  EXPECT_FALSE(ResolveCapturing(true, &output));
  EXPECT_EQ(output, std::string(UNRESOLVABLE) + "net.zarnu.interface.probe\n" + STOP);
}

// The assertion is printed in addition to the usual outcome: with a fallback it is the only line
// and the answer is true, without one the unresolvable report follows and the answer is false.
TEST_F(ResolveTest, AMissingInitialiserIsAnAssertionAndTheFallbackStillServes) {
  record_.handle = &handleToken_;
  g_zarnu.initializer = nullptr;
  record_.fallback = &ProbeFallback;
  std::string output;
  EXPECT_TRUE(ResolveCapturing(true, &output));
  EXPECT_EQ(output, "CRITICAL: Assertion failed: g_zarnu.GetInitializer() [object(139)]\n");
  EXPECT_EQ(g_probe.fallbackCalls, 1);

  record_.fallback = nullptr;
  EXPECT_FALSE(ResolveCapturing(true, &output));
  EXPECT_EQ(output, std::string("CRITICAL: Assertion failed: g_zarnu.GetInitializer() [object(139)]\n") +
                        UNRESOLVABLE + "net.zarnu.interface.probe\n" + STOP);
}

// ---- stubs through the stand-in host ----------------------------------------------------------------

using UnloadFn = zarnu::Result<void> (*)(void* library);
using SetCStringFn = zarnu::Result<void>* (*)(zarnu::Result<void>* slot, void* object, const char* text,
                                              int64_t length);
using GetCStringFn = zarnu::Result<zarnu::ArrayMem>* (*)(zarnu::Result<zarnu::ArrayMem>* slot,
                                                         const void* object, const void* encoding);
using InternalDataFn = zarnu::CStringDataMem (*)(const void* object);
using OpaqueFn = zarnu::OpaqueWords (*)();

// These methods return a result that can carry an error, so their stubs answer the host's
// unresolved error and print nothing. Release is the exception and answers success.
TEST_F(BindingTest, PatternOneStubsOfAnUnresolvedInterfaceAnswerUnresolvedSilently) {
  mhost::HostOptions options;
  options.unresolvedInterfaces = {"net.zarnu.interface.dll", "net.zarnu.interface.string"};
  auto& host = Attach(options);
  // Fetched once as the reference that the stubs' errors are compared with by address.
  void* const unresolved = *zarnu::PrivateGetNullReturnError(zarnu::NULL_RETURN_REASON::UNRESOLVED);
  ASSERT_NE(unresolved, nullptr) << "the host publishes the unresolved error";
  const size_t lines = host.Core().Binding().ConsoleOutput().size();
  int library = 0;
  testing::internal::CaptureStdout();

  using zarnu::DllInterface;
  for (auto slot : {DllInterface::SLOT::Unload, DllInterface::SLOT::UpdateSymbolData}) {
    const auto result = zarnu::Method<UnloadFn>(DllInterface::methods, slot)(&library);
    EXPECT_EQ(result.error, unresolved);
  }
  // Release answers success: nothing is left to release without the host.
  EXPECT_EQ(zarnu::Method<UnloadFn>(DllInterface::methods, DllInterface::SLOT::Release)(&library).error,
            nullptr);

  // Results through the caller's slot: the slot is overwritten and answered.
  using zarnu::StringInterface;
  // Starts with a wrong, non-null error, so the comparison below shows that the stub really wrote
  // to the slot.
  zarnu::Result<void> slot{reinterpret_cast<zarnu::ErrorObject*>(&library)};
  EXPECT_EQ(zarnu::Method<SetCStringFn>(StringInterface::methods, StringInterface::SLOT::SetCString)(
                &slot, &library, "x", 1),
            &slot);
  EXPECT_EQ(slot.error, unresolved);
  // The starting values are the reverse of what is expected: no error and an array that claims 3
  // of 4 elements. The stub has to replace all of them.
  zarnu::Result<zarnu::ArrayMem> text{nullptr, {&library, 3, 4}};
  zarnu::Method<GetCStringFn>(StringInterface::methods, StringInterface::SLOT::GetCString)(&text, &library,
                                                                                           nullptr);
  EXPECT_EQ(text.error, unresolved);
  EXPECT_EQ(text.value.data, nullptr);
  EXPECT_EQ(text.value.count, 0);
  EXPECT_EQ(text.value.capacity, 0);

  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(host.Core().Binding().ConsoleOutput().size(), lines);
}

// This method returns a plain value with no place for an error, so the failure shows only on the
// console. The second call proves that the report is repeated and not limited to the first use.
TEST_F(BindingTest, PatternTwoStubsReportThreeLinesEveryCallAndAnswerTheEmptyValue) {
  mhost::HostOptions options;
  options.unresolvedInterfaces = {"net.zarnu.interface.cstring"};
  auto& host = Attach(options);
  const size_t lines = host.Core().Binding().ConsoleOutput().size();
  int object = 0;
  using zarnu::CStringInterface;
  for (int call = 0; call < 2; ++call) {
    const auto data = zarnu::Method<InternalDataFn>(CStringInterface::methods,
                                                    CStringInterface::SLOT::GetInternalData)(&object);
    EXPECT_EQ(data.text, nullptr);
    EXPECT_EQ(data.length, 0);
  }
  const std::vector<std::string> once = {UNRESOLVABLE, "net.zarnu.interface.cstring\n", STOP};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Tail(host.Core().Binding().ConsoleOutput(), lines), twice);
}

TEST_F(BindingTest, AStubOfAnOtherMethodWithoutSignatureReportsWhileTheHostLacksIt) {
  // The host implements neither GetBinaries nor GetApplicationId: the system interface never resolves.
  auto& host = Attach();
  const size_t lines = host.Core().Binding().ConsoleOutput().size();
  using zarnu::SystemInterface;
  // Called through a type that simply returns two words, both of which must be 0 when the
  // interface can't be resolved.
  const auto words =
      zarnu::Method<OpaqueFn>(SystemInterface::methods, SystemInterface::SLOT::GetApplicationId)();
  EXPECT_EQ(words.first, 0u);
  EXPECT_EQ(words.second, 0u);
  EXPECT_EQ(Tail(host.Core().Binding().ConsoleOutput(), lines),
            (std::vector<std::string>{UNRESOLVABLE, "net.zarnu.interface.system\n", STOP}));
}

int g_unloads = 0;
void* g_unloaded = nullptr;

// The null error means success, which sets this answer apart from that of a stub that could not
// resolve.
zarnu::Result<void> TestUnload(void* library) {
  ++g_unloads;
  g_unloaded = library;
  return {nullptr};
}

// Fills every slot except the one under test, so that a call that lands in the wrong slot fails by
// name instead of jumping through null.
void NotCalled() {
  ADD_FAILURE() << "an implementation that is not the test's was called";
}

// Eight threads count here at once, so a plain integer like g_unloads would be a data race.
std::atomic<int> g_concurrentUnloads{0};

zarnu::Result<void> CountUnload(void*) {
  ++g_concurrentUnloads;
  return {nullptr};
}

// Threads that call an unresolved interface at once all resolve it and reach the host's implementation.
TEST_F(BindingTest, ConcurrentFirstCallsResolveAndAllReachTheHost) {
  using zarnu::DllInterface;
  std::vector<mhost::CoreMethod> methods;
  // The names lie one after another in a single string, each ended by a zero, and an empty name
  // ends the list. Adding 1 to the length steps over the terminator.
  for (const char* name = DllInterface::METHOD_NAMES; *name != 0; name += std::strlen(name) + 1) {
    methods.push_back({name, reinterpret_cast<void*>(&NotCalled)});
  }
  // Entry 6 is the method that SLOT::Unload calls, so the order of the names has to match the
  // order of the slots.
  methods[6].function = reinterpret_cast<void*>(&CountUnload);
  mhost::HostOptions options;
  options.lazyInterfaces = {"net.zarnu.interface.dll"};
  // The session is built step by step so that the host knows its implementation before the plug-in
  // attaches.
  session_.emplace(options);
  session_->Core().Binding().Implement(DllInterface::ID, methods);
  ASSERT_TRUE(session_->Attach(&g_zarnu, &mrv_main)) << session_->Error();
  g_concurrentUnloads = 0;
  constexpr int THREADS = 8;
  std::atomic<bool> go{false};
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      // Holds each thread until all have been created, which brings their first calls close
      // together.
      while (!go.load()) {
      }
      int library = 0;
      if (zarnu::Method<UnloadFn>(DllInterface::methods, DllInterface::SLOT::Unload)(&library).error !=
          nullptr)
        ++failed;
    });
  }
  go = true;
  // Joining comes before the counts are read, so that every call is finished by then.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(g_concurrentUnloads.load(), THREADS);
  // However many threads took part in resolving, the table must end with the host's function in
  // the slot.
  EXPECT_EQ(zarnu::SlotOf(DllInterface::methods, DllInterface::SLOT::Unload),
            reinterpret_cast<void*>(&CountUnload));
}

// The first call goes through the stub, which resolves the interface and passes the call on; the
// second goes straight to the host. The initialiser's count therefore rises by 1 in all, not by 1
// per call.
TEST_F(BindingTest, AStubResolvesOnDemandThenCallsTheHostsImplementation) {
  using zarnu::DllInterface;
  // Every method of the library interface, under the names the library hands over.
  std::vector<mhost::CoreMethod> methods;
  for (const char* name = DllInterface::METHOD_NAMES; *name != 0; name += std::strlen(name) + 1) {
    methods.push_back({name, reinterpret_cast<void*>(&NotCalled)});
  }
  // Guards the index 6 below against a change in the list of names.
  ASSERT_EQ(methods.size(), 12u);
  methods[6].function = reinterpret_cast<void*>(&TestUnload);

  mhost::HostOptions options;
  options.lazyInterfaces = {"net.zarnu.interface.dll"};
  session_.emplace(options);
  session_->Core().Binding().Implement(DllInterface::ID, methods);
  ASSERT_TRUE(session_->Attach(&g_zarnu, &mrv_main)) << session_->Error();
  auto& binding = session_->Core().Binding();
  // Attaching may have called the initialiser already, so only the increase from here is checked.
  const int64_t calls = binding.InitializeCalls();
  g_unloads = 0;

  int library = 0;
  auto unload = [&] {
    return zarnu::Method<UnloadFn>(DllInterface::methods, DllInterface::SLOT::Unload)(&library);
  };
  EXPECT_EQ(unload().error, nullptr);
  EXPECT_EQ(g_unloads, 1);
  EXPECT_EQ(g_unloaded, &library);
  EXPECT_EQ(binding.InitializeCalls(), calls + 1);
  // Resolved: the slot is the host's now, and the stub is off the path.
  EXPECT_EQ(zarnu::SlotOf(DllInterface::methods, DllInterface::SLOT::Unload),
            reinterpret_cast<void*>(&TestUnload));
  EXPECT_EQ(unload().error, nullptr);
  EXPECT_EQ(g_unloads, 2);
  EXPECT_EQ(binding.InitializeCalls(), calls + 1);
}

int g_typeReleases = 0;
void* g_releasedBoundType = nullptr;

void ProbeTypeRelease(void* type) {
  ++g_typeReleases;
  g_releasedBoundType = type;
}

// Both records point to one type whose count word is 32, two references of 16 each. Their
// destructors at the end of the inner block take it to 16 and then to 0, so the hook runs once,
// for the last reference.
TEST(InterfaceRecords, ReleaseTheirHostFilledDataTypeAtExit) {
  using zarnu::DataTypeLibInterface;
  void*& release =
      zarnu::SlotOf(DataTypeLibInterface::methods, DataTypeLibInterface::SLOT::PrivateHandleUnreferencedType);
  void* const saved = release;
  // The slot belongs to a table shared with other tests, so it is replaced only around the block
  // and put back before the checks.
  release = reinterpret_cast<void*>(&ProbeTypeRelease);
  alignas(16) uint64_t type[2] = {32, 0};  // one reference each
  {
    zarnu::VirtualInterfaceRecord objectInterface{};
    objectInterface.dataType = &type[1];
    zarnu::NonVirtualInterfaceRecord staticMethods{};
    staticMethods.dataType = &type[1];
    zarnu::VirtualInterfaceRecord unfilled{};  // nothing to release
  }
  release = saved;
  EXPECT_EQ(g_typeReleases, 1);
  EXPECT_EQ(g_releasedBoundType, &type[1]);
}

// ---- virtual calls -------------------------------------------------------------------------------

struct VirtualProbe {
  const void* self = nullptr;
  int64_t argument = 0;
};
VirtualProbe g_virtual;

// Adding 1 makes the answer differ from the argument, so a returned 42 for 41 shows that the
// function ran and its result came through.
int64_t RecordVirtualCall(const void* self, int64_t argument) {
  g_virtual = {self, argument};
  return argument + 1;
}

// For method 1 at interface offset 48 the function is read at 48 + 16 + 1 = 65 and the adjustment
// at 48 + 16 + 9 = 73. The adjustment is added to the object's address before the call.
TEST(VirtualCall, ReadsTheFunctionAtOffsetPlus16iPlus1AndTheAdjustmentAtPlus9) {
  zarnu::VirtualInterfaceRecord iface{};
  iface.offset = 48;
  alignas(16) unsigned char table[128] = {};
  auto* function = &RecordVirtualCall;
  const int64_t adjust = 8;
  // Copied bytewise, because a pointer at the odd offset 65 isn't aligned.
  std::memcpy(table + 48 + 17, &function, sizeof(function));  // method 1
  std::memcpy(table + 48 + 25, &adjust, sizeof(adjust));
  // The class table pointer must come first, as the call reads it from the start of the object.
  // The adjusted address, 8 bytes in, falls on the payload.
  struct {
    const void* classTable;
    int64_t payload[2];
  } object{table, {0, 0}};
  EXPECT_EQ(zarnu::VirtualCall<int64_t>(iface, &object, 1, int64_t{41}), 42);
  EXPECT_EQ(g_virtual.self, reinterpret_cast<const char*>(&object) + 8);
  EXPECT_EQ(g_virtual.argument, 41);
}

TEST_F(BindingTest, HostClassesPlaceEachInterfaceAtItsOffset) {
  auto& host = Attach();
  auto& binding = host.Core().Binding();
  mhost::ClassSpec definition;
  definition.name = "net.zarnu.class.test";
  // Method 0 is left empty, and method 1 is RecordVirtualCall with an adjustment of 16.
  definition.interfaces["net.zarnu.interface.error"] = {{},
                                                        {reinterpret_cast<void*>(&RecordVirtualCall), 16}};
  const mhost::HostClass* hostClass = binding.DefineClass(definition);
  ASSERT_NE(hostClass, nullptr);
  // The plug-in's record and the host must agree on the offset, or calls would read the wrong part
  // of the class table.
  EXPECT_EQ(zarnu::ErrorInterface::record.offset, binding.OffsetOf(zarnu::ErrorInterface::ID));

  void* object = binding.NewObject(hostClass, 32);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(binding.ClassOf(object), hostClass);
  // The count word lies 8 bytes before the object, and 16 stands for the one reference a new
  // object starts with.
  EXPECT_EQ(*static_cast<uint64_t*>(static_cast<void*>(static_cast<char*>(object) - 8)), 16u);
  const auto* table = static_cast<const char*>(hostClass->TableWord());
  void* read = nullptr;
  // 17 is 16 * 1 + 1, the function of method 1 by the same layout as in the test above.
  std::memcpy(&read, table + zarnu::ErrorInterface::record.offset + 17, sizeof(read));
  EXPECT_EQ(read, reinterpret_cast<void*>(&RecordVirtualCall));

  using zarnu::ErrorInterface;
  EXPECT_EQ(ErrorInterface::Call<int64_t>(object, ErrorInterface::METHOD::SetLocation, int64_t{6}), 7);
  EXPECT_EQ(g_virtual.self, static_cast<char*>(object) + 16);
  // A method the class leaves out is a trap.
  ErrorInterface::Call<int64_t>(object, ErrorInterface::METHOD::GetLocation);
  const auto faults = host.Faults();
  // The trap returns to its caller, so the call can be checked afterwards by the one fault it
  // recorded.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], "missing core method net.zarnu.interface.error slot 0 called");
  // The fault was provoked on purpose, so it is taken off the host's list before the session ends.
  host.ClearFaults();
  // Goes straight back to the host's memory instead of through a release of its reference.
  host.Memory().Free(object);
}

}  // namespace

// Module initialisation in-process: published objects resolved through the host's initialiser, the
// identifiers the host writes and interns, and what an image that outlives its session gets back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "attached_session.h"
#include "zarnu/baseref.h"
#include "zarnu/internedid.h"
#include "zarnu/registries.h"

namespace {

// A request of this image's own: the host interns it while binding, and the variable gives it up.
zarnu::InternedId g_requested;
// Request and variable have static storage because their addresses are handed over during static
// initialisation and used later, when a session binds.
zarnu::InternedIdRequest g_request;
// The variable exists only so that the call runs before main; its value is never read, hence
// maybe_unused.
[[maybe_unused]] const auto* const g_requestMade = zarnu::RequestInternedId(
    &g_request, &g_requested, "net.zarnu.test.requested", &zarnu::g_coreFrameworkModule);

class PublishedTest : public testsupport::AttachedTest {
 protected:
  // Starts a session that publishes a plain block for one registry, then binds the image.
  mhost::Session& AttachPublishing(const std::string& id, bool eager) {
    session_.emplace();
    // The block has to be published before Attach, because an eager cell is filled while the image
    // binds.
    session_->Core().Registry().PublishBlock(id, eager);
    EXPECT_TRUE(session_->Attach(&g_zarnu, &mrv_main)) << session_->Error();
    return *session_;
  }
};

TEST_F(PublishedTest, AnObjectIsPublishedOnDemandOnce) {
  auto& host = AttachPublishing("net.zarnu.registry.units", false);
  auto& registry = host.Core().Registry();
  EXPECT_EQ(zarnu::g_registryUnits.cell, nullptr);
  // Taken after binding, so only calls caused by the lookups below are counted.
  const int64_t calls = registry.InitializerCalls();
  void* const* cell = zarnu::GetPublishedObject(&zarnu::g_registryUnits);
  ASSERT_NE(*cell, nullptr);
  EXPECT_TRUE(host.Memory().Owns(*cell));
  EXPECT_EQ(zarnu::CountWord(*cell), 16u);
  EXPECT_EQ(registry.InitializerCalls(), calls + 1);
  // The second lookup returns the same cell without another initialiser call, so callers may ask
  // repeatedly at no cost to the host.
  EXPECT_EQ(zarnu::GetPublishedObject(&zarnu::g_registryUnits), cell);
  EXPECT_EQ(registry.InitializerCalls(), calls + 1);
}

TEST_F(PublishedTest, ACellFilledWhileBindingNeedsNoInitialiser) {
  auto& host = AttachPublishing("net.zarnu.registry.units", true);
  const int64_t calls = host.Core().Registry().InitializerCalls();
  ASSERT_NE(zarnu::g_registryUnits.cell, nullptr);
  void* const* cell = zarnu::GetPublishedObject(&zarnu::g_registryUnits);
  EXPECT_EQ(cell, zarnu::g_registryUnits.cell);
  EXPECT_NE(*cell, nullptr);
  EXPECT_EQ(host.Core().Registry().InitializerCalls(), calls);
}

TEST_F(PublishedTest, AnUnavailableObjectReadsAsTheEmptyCellEveryTime) {
  auto& host = Attach();
  const int64_t calls = host.Core().Registry().InitializerCalls();
  for (int i = 1; i <= 3; ++i) {
    // The answer is a pointer to an empty cell, not a null pointer, so a caller can dereference it
    // once before testing the object.
    void* const* cell = zarnu::GetPublishedObject(&zarnu::g_registryDimensions);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(*cell, nullptr);
    // A failure is not remembered: each attempt asks the initialiser again, and the object's own
    // cell stays null.
    EXPECT_EQ(host.Core().Registry().InitializerCalls(), calls + i);
  }
  EXPECT_EQ(zarnu::g_registryDimensions.cell, nullptr);
}

TEST(Published, WithoutAnInitialiserTheCellIsEmpty) {
  // The test needs an image with no session bound, so it also depends on earlier sessions having
  // cleared the initialiser when they ended.
  ASSERT_EQ(g_zarnu.initializer, nullptr);
  testing::internal::CaptureStdout();
  void* const* cell = zarnu::GetPublishedObject(&zarnu::g_registryUnits);
  const std::string output = testing::internal::GetCapturedStdout();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*cell, nullptr);
  EXPECT_NE(output.find("Assertion failed: g_zarnu.GetInitializer()"), std::string::npos) << output;
}

TEST_F(PublishedTest, TheHostWritesItsWordsAndTakesThemBack) {
  EXPECT_EQ(g_requested.block, nullptr);
  auto& host = Attach();
  EXPECT_NE(g_zarnu.initializer, nullptr);
  EXPECT_STREQ(g_zarnu.hostId.text, mhost::CoreRegistry::HOST_ID);
  EXPECT_TRUE(g_zarnu.hostId.IsOwned());
  EXPECT_TRUE(g_zarnu.hostId == zarnu::Id::Literal(mhost::CoreRegistry::HOST_ID));
  EXPECT_TRUE(host.Memory().Owns(g_zarnu.hostId.text));
  ASSERT_NE(g_requested.block, nullptr);
  EXPECT_TRUE(g_requested.Get() == zarnu::Id::Literal("net.zarnu.test.requested"));
  // A copy the plug-in keeps past the session does not keep the host's block.
  zarnu::Id copy(g_zarnu.hostId);
  copy.Reset();

  // Unloading is done here and not left to TearDown, so that the words the host wrote can be
  // inspected afterwards. The initialiser, host identifier, interned block and registry handle
  // must all be empty again, or the image would keep pointers into a session that has ended.
  session_->Unload();
  EXPECT_EQ(g_zarnu.initializer, nullptr);
  EXPECT_EQ(g_zarnu.hostId.text, nullptr);
  EXPECT_EQ(g_zarnu.hostId.value, 0u);
  EXPECT_EQ(g_requested.block, nullptr);
  EXPECT_EQ(zarnu::g_registryUnits.handle, nullptr);
}

TEST_F(PublishedTest, InitialisationStepsRunOnceEach) {
  auto& host = Attach();
  const auto steps = host.Core().Registry().InitializationsRun();
  // An exact count catches both mistakes: a skipped step gives 0 and a repeated one gives 2.
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "cpuid.cpp"), 1);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "configuration.cpp"), 1);
}

}  // namespace

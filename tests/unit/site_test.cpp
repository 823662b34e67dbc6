// ZARNU_SITE: one constant record per line, named as our own sites are, seen by the host's allocator.
#include <gtest/gtest.h>

#include <string>

#include "attached_session.h"
#include "zarnu/memory.h"
#include "zarnu/sourcelocation.h"

namespace sitetest {
// Sites written in files of other systems and shapes (site_probe.cpp).
const zarnu::SourceLocation& WindowsSite();
const zarnu::SourceLocation& DottedSite();
const zarnu::SourceLocation& BareSite();
}  // namespace sitetest

namespace {

// A constant expression: the record is made when the file is compiled.
constexpr const zarnu::SourceLocation* FIRST = &ZARNU_SITE;
constexpr int64_t FIRST_LINE = __LINE__ - 1;
constexpr const zarnu::SourceLocation* SECOND = &ZARNU_SITE;

const zarnu::SourceLocation* SiteOfACall() {
  return &ZARNU_SITE;
}

TEST(SiteTest, ASiteNamesItsFileWithoutFolderOrExtensionAndItsLine) {
  EXPECT_STREQ(FIRST->file, "site_test");
  EXPECT_EQ(FIRST->line, FIRST_LINE);
  EXPECT_EQ(FIRST->reserved, 0u);
  EXPECT_EQ(SECOND->line, FIRST_LINE + 2);
  EXPECT_STREQ(sitetest::WindowsSite().file, "tool");
  EXPECT_EQ(sitetest::WindowsSite().line, 7);
  EXPECT_STREQ(sitetest::DottedSite().file, "move.tool");
  EXPECT_EQ(sitetest::DottedSite().line, 3);
  EXPECT_STREQ(sitetest::BareSite().file, "README");
  EXPECT_EQ(sitetest::BareSite().line, 11);
}

TEST(SiteTest, EachLineHasOneRecordOfItsOwn) {
  EXPECT_NE(FIRST, SECOND);
  // The host may keep the pointer: every pass over a line answers the same record.
  EXPECT_EQ(SiteOfACall(), SiteOfACall());
  EXPECT_NE(SiteOfACall(), FIRST);
  EXPECT_NE(&sitetest::WindowsSite(), &sitetest::DottedSite());
}

class SiteHostTest : public testsupport::AttachedTest {};

TEST_F(SiteHostTest, TheHostSeesTheSiteOfAnAllocation) {
  Attach();
  session_->Memory().SetFault({1, false});
  const int64_t line = __LINE__ + 1;
  void* block = zarnu::AllocClear(16, ZARNU_SITE);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(session_->Memory().FirstRefusedSite(), "site_test:" + std::to_string(line));
  session_->Memory().SetFault({});
}

}  // namespace

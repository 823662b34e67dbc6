// The host application's text operations on String references.
#include <gtest/gtest.h>

#include "host_entry_fixture.h"
#include "host_positions.h"
#include "mhost/core/strings.h"

namespace {

using testsupport::STRINGS;

// Every test of this fixture calls Start() first, so the host exists before String() makes an
// object or Entry() looks up a function.
class StringOpsTest : public testsupport::HostEntryTest {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(StringOpsTest, FindEraseAndInsertEditACopyOfASharedText) {
  void* text = String("Count: # of #");
  void* marker = String("#");
  void* other = text;  // a second reference to the same object
  // text and other hold the same pointer, so the second reference needs its own count; the loop at
  // the end releases both.
  mhost::RetainObject(other);
  int32_t position = 0;
  auto* find = Entry<bool(const void*, const void*, int32_t*, int32_t)>(STRINGS, 5);
  ASSERT_TRUE(find(&text, &marker, &position, 0));
  EXPECT_EQ(position, 7);
  EXPECT_TRUE(find(&text, &marker, &position, 8));
  EXPECT_EQ(position, 12);
  // The text is 13 characters long, so a search from 13 starts at its end; a miss returns false
  // and sets the position to -1.
  EXPECT_FALSE(find(&text, &marker, &position, 13));
  EXPECT_EQ(position, -1);

  void* three = String("three");
  Entry<void(void*, int64_t, int64_t)>(STRINGS, 7)(&text, 7, 1);
  Entry<void(void*, int64_t, const void*, int64_t, int64_t)>(STRINGS, 8)(&text, 7, &three, -1, -1);
  EXPECT_EQ(StringText(text), "Count: three of #");
  EXPECT_EQ(StringText(other), "Count: # of #");  // the other reference still reads the old text
  // 17 is the length of the text by now, so this insert appends; start 1 and count 2 pick "hr" out
  // of "three".
  Entry<void(void*, int64_t, const void*, int64_t, int64_t)>(STRINGS, 8)(&text, 17, &three, 1, 2);
  EXPECT_EQ(StringText(text), "Count: three of #hr");

  auto* compare = Entry<int32_t(const void*, const void*)>(STRINGS, 16);
  EXPECT_EQ(compare(&text, &text), 0);
  EXPECT_EQ(compare(&marker, &three), -1);
  EXPECT_EQ(compare(&three, &marker), 1);
  for (void** word : {&text, &marker, &other, &three}) Release(*word);
  mhost::ReleaseStringCore(Host());
}

}  // namespace

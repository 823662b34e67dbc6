// Description identifiers: level equality, depth, the prefix test, and the neutral answers without
// the description library.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "host_positions.h"
#include "mrv_description.h"
#include "scene_fixture.h"

namespace {

using testsupport::DESCRIPTIONS;

using mrv::ParamId;
using mrv::ParamLevel;

// Fixture for tests that build identifiers. Make hands out pointers into ids_, and TearDown frees
// those identifiers while the host is still up, since ParamIdFree works on identifiers the
// description library built. A test that needs several hosts calls Start and TearDown itself, once
// for each host.
class DescriptionTest : public testsupport::SceneTest {
 protected:
  // An identifier of the given levels, destroyed at the end of the test.
  ParamId* Make(const std::vector<ParamLevel>& levels) {
    // The identifier is initialised in place, in the slot it keeps. The reference and the returned
    // pointer stay valid while later calls append to ids_.
    ParamId& id = ids_.emplace_back();
    mrv::ParamIdInit(&id);
    for (size_t i = 0; i < levels.size(); ++i) {
      if (i == 0) {
        // The first level is set and the later ones are pushed behind it, so {{5, 0, 0}, {7, 0,
        // 0}} takes one ParamIdSetLevel and one ParamIdPushLevel. An empty list does neither and
        // leaves the identifier as ParamIdInit made it, with depth 0.
        mrv::ParamIdSetLevel(&id, &levels[i]);
      } else {
        mrv::ParamIdPushLevel(&id, &levels[i]);
      }
    }
    return &id;
  }

  // The identifiers go before the base class ends the session. Clearing the list lets this run
  // twice in one test: a call from the test body frees everything, and the later call by the test
  // framework finds no identifier to free again.
  void TearDown() override {
    for (ParamId& id : ids_) mrv::ParamIdFree(&id);
    ids_.clear();
    SceneTest::TearDown();
  }

  // A deque, because appending at its end does not move existing elements. With a vector,
  // Make(c.a) could be left dangling by Make(c.b) in the same expression.
  std::deque<ParamId> ids_;
};

// Equality with wildcards is symmetric but not transitive: {5, 0, 0} equals both {5, 3, 0} and {5,
// 4, 0}, which differ from each other. Levels must therefore not be used as keys that rely on
// ordinary equality.
TEST(ParamLevel, EqualityTable) {
  struct Case {
    ParamLevel a, b;
    bool equal;
  };
  const Case cases[] = {
      {{5, 3, 0}, {5, 0, 9}, true},   // a zero type or creator matches any
      {{5, 3, 0}, {5, 4, 0}, false},  // both types set and different
      {{5, 0, 2}, {5, 0, 3}, false},  // both creators set and different
      {{5, 0, 0}, {6, 0, 0}, false}, {{0, 0, 0}, {0, 0, 0}, true},
      {{0, 0, 0}, {0, 3, 0}, false},  // the all-zero level equals only itself
      {{0, 3, 0}, {0, 3, 7}, true},
  };
  for (const Case& c : cases) {
    // Both operand orders are checked because the zero that matches anything may stand on either
    // side.
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.id << "," << c.a.type << "," << c.a.creator;
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

TEST_F(DescriptionTest, ConstructionAndDepth) {
  Start();
  ParamId one, level, two, three;
  mrv::ParamIdInit(&one, 704);
  mrv::ParamIdInit(&level, ParamLevel{9, 3, 4});
  mrv::ParamIdInit(&two, ParamLevel{1, 0, 0}, ParamLevel{2, 15, 0});
  mrv::ParamIdInit(&three, ParamLevel{1, 0, 0}, ParamLevel{2, 0, 0}, ParamLevel{3, 0, 0});
  EXPECT_EQ(mrv::ParamIdDepth(Make({})), 0);
  EXPECT_EQ(mrv::ParamIdDepth(&one), 1);
  // The second pair of parentheses keeps the preprocessor from splitting the macro argument at the
  // commas inside the braces.
  EXPECT_TRUE((*mrv::ParamIdLevel(&one, 0) == ParamLevel{704, 0, 0}));
  EXPECT_EQ(mrv::ParamIdLevel(&level, 0)->type, 3);
  EXPECT_EQ(mrv::ParamIdLevel(&level, 0)->creator, 4);
  EXPECT_EQ(mrv::ParamIdDepth(&two), 2);
  EXPECT_EQ(mrv::ParamIdLevel(&two, 1)->type, 15);
  EXPECT_EQ(mrv::ParamIdDepth(&three), 3);
  // Reading past the end still yields a level that can be dereferenced, with id 0. That is also
  // what ends the count in ParamIdDepth.
  EXPECT_EQ(mrv::ParamIdLevel(&three, 3)->id, 0);  // past the last level
  // The depth stops at the first level whose id is 0.
  EXPECT_EQ(mrv::ParamIdDepth(Make({{4, 0, 0}, {0, 5, 0}, {6, 0, 0}})), 1);
  EXPECT_TRUE(mrv::ParamIdMatches(&one, 704));
  EXPECT_FALSE(mrv::ParamIdMatches(&one, 705));
  // These four are locals and not in ids_, so TearDown does not know them and they are freed here.
  for (ParamId* id : {&one, &level, &two, &three}) mrv::ParamIdFree(id);
}

TEST_F(DescriptionTest, PrefixTable) {
  Start();
  struct Case {
    std::vector<ParamLevel> a, b;
    bool matches;
    // The number of leading levels that agree, reported even when the answer is false. For a = {5,
    // 7} and b = {5} it is 1: the first level agrees, but a is longer than b and so is no prefix
    // of it.
    int32_t count;
  };
  const Case cases[] = {
      {{}, {{5, 0, 0}}, false, 0},
      {{}, {}, false, 0},
      {{{5, 0, 0}}, {{5, 0, 0}, {7, 0, 0}}, true, 1},
      {{{5, 0, 0}, {7, 0, 0}}, {{5, 0, 0}}, false, 1},
      {{{5, 0, 0}, {7, 0, 0}}, {{5, 0, 0}, {7, 0, 0}}, true, 2},
      {{{5, 0, 0}, {7, 0, 0}}, {{6, 0, 0}, {7, 0, 0}}, false, 0},
      {{{5, 3, 0}}, {{5, 0, 9}}, true, 1},
      {{{5, 3, 0}}, {{5, 4, 0}}, false, 0},
      {{{5, 0, 2}}, {{5, 0, 3}}, false, 0},
      {{{5, 0, 0}, {7, 1, 0}}, {{5, 2, 0}, {7, 2, 0}, {9, 0, 0}}, false, 1},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a call that leaves the count unwritten on a mismatch or an empty
    // identifier is noticed.
    int32_t count = -1;
    EXPECT_EQ(mrv::ParamIdMatches(Make(c.a), Make(c.b), &count), c.matches)
        << c.a.size() << " " << c.b.size();
    EXPECT_EQ(count, c.count) << c.a.size() << " " << c.b.size();
  }
  EXPECT_TRUE(mrv::ParamIdMatches(Make({{5, 0, 0}}), Make({{5, 0, 0}}), nullptr));
}

TEST_F(DescriptionTest, WithoutTheLibraryEverythingIsNeutral) {
  Start(Without(DESCRIPTIONS));
  ParamId id{};
  mrv::ParamIdInit(&id, 704);
  // The pointer is dereferenced right away, so even without the library it has to lead to a
  // readable level.
  const ParamLevel* level = mrv::ParamIdLevel(&id, 0);
  EXPECT_TRUE((*level == ParamLevel{0, 0, 0}));
  EXPECT_EQ(mrv::ParamIdDepth(&id), 0);
  EXPECT_FALSE(mrv::ParamIdMatches(&id, 704));
  // Without the library not even an identifier compared with itself matches, and the null count is
  // accepted here too.
  EXPECT_FALSE(mrv::ParamIdMatches(&id, &id, nullptr));
  mrv::Description* description = mrv::AllocDescription();
  EXPECT_EQ(description, nullptr);
  mrv::FreeDescription(description);
  EXPECT_EQ(mrv::GetElementContainer(description, &id, nullptr), nullptr);
  mrv::ParamIdFree(&id);
}

TEST_F(DescriptionTest, NullLevelEntryReadsAsTheEmptyLevel) {
  mhost::HostOptions options;
  // Reading a level goes through entry 216. With it gone each level reads as empty, and the depth
  // becomes 0 because counting stops at the first id of 0.
  options.Library(DESCRIPTIONS)->entries[216] = nullptr;
  Start(options);
  ParamId* id = Make({{704, 0, 0}});
  EXPECT_EQ(mrv::ParamIdLevel(id, 0)->id, 0);
  EXPECT_EQ(mrv::ParamIdDepth(id), 0);
  EXPECT_TRUE(mrv::ParamIdMatches(id, 704));  // entry 40 is still there
}

const ParamLevel* NoLevel(const ParamId*, uint32_t) {
  return nullptr;
}

TEST_F(DescriptionTest, ALevelTheHostAnswersNullReadsAsTheEmptyLevel) {
  mhost::HostOptions options;
  options.Library(DESCRIPTIONS)->entries[216] = reinterpret_cast<void*>(&NoLevel);
  Start(options);
  ParamId* id = Make({{704, 0, 0}});
  // An assertion rather than an expectation, since the next line dereferences the pointer.
  ASSERT_NE(mrv::ParamIdLevel(id, 0), nullptr);
  EXPECT_EQ(mrv::ParamIdLevel(id, 0)->id, 0);
}

// An entry 416 that answers an identifier other than the temporary it is given.
const ParamId* g_own = nullptr;
// The replaced entry is a plain function pointer and cannot capture, so it reports what it was
// given through these globals.
const ParamId* g_temporary = nullptr;
int32_t g_value = 0;
const ParamId* AnswerOwn(ParamId* temporary, int32_t value) {
  g_temporary = temporary;
  g_value = value;
  return g_own;
}

// The caller's identifier is built afresh from what the entry answers, copied through entry 232, and the
// temporary is gone afterwards (the unload reports an identifier left behind); without the entry it is
// built from the value alone.
TEST_F(DescriptionTest, AnIdentifierIsConstructedAfreshFromWhatTheLibraryAnswers) {
  enum ENTRY { HOSTS, OWN_ANSWER, MISSING };
  struct Case {
    const char* what;
    ENTRY entry;
    std::vector<ParamLevel> levels;
    int64_t copies;
  };
  const Case cases[] = {
      {"the host's library", HOSTS, {{704, 0, 0}}, 1},
      {"an answer other than the temporary", OWN_ANSWER, {{704, 3, 9}, {5, 0, 0}}, 1},
      {"without the entry", MISSING, {{704, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mhost::HostOptions options;
    if (c.entry == MISSING) options.Library(DESCRIPTIONS)->entries[416] = nullptr;
    if (c.entry == OWN_ANSWER)
      options.Library(DESCRIPTIONS)->entries[416] = reinterpret_cast<void*>(&AnswerOwn);
    Start(options);
    g_own = Make({{704, 3, 9}, {5, 0, 0}});
    g_temporary = nullptr;
    // No ParamIdInit comes first: the call under test has to construct the identifier itself.
    ParamId id;
    EXPECT_EQ(mrv::ParamIdInitOp416(&id, 704), &id);
    ASSERT_EQ(mrv::ParamIdDepth(&id), static_cast<int32_t>(c.levels.size()));
    for (size_t i = 0; i < c.levels.size(); ++i) {
      const ParamLevel* level = mrv::ParamIdLevel(&id, static_cast<uint32_t>(i));
      // The fields are compared one by one because level equality lets 0 match anything. A result
      // of {704, 0, 0} would pass as equal to the expected {704, 3, 9}.
      EXPECT_EQ(level->id, c.levels[i].id);
      EXPECT_EQ(level->type, c.levels[i].type);
      EXPECT_EQ(level->creator, c.levels[i].creator);
    }
    EXPECT_EQ(LibraryCalls(DESCRIPTIONS, 232), c.copies);
    if (c.entry == OWN_ANSWER) {
      EXPECT_EQ(g_value, 704);
      EXPECT_NE(g_temporary, &id) << "the entry fills a temporary, not the caller's identifier";
      EXPECT_EQ(mrv::ParamIdDepth(g_own), 2) << "what it answered is left as it was";
    }
    mrv::ParamIdFree(&id);
    // Each case needs its own host with its own entries, so the session ends here and Start opens
    // the next one.
    TearDown();
  }
}

TEST_F(DescriptionTest, TheOperationAt208TakesTheIdentifierAlone) {
  Start();
  ParamId* id = Make({{704, 0, 0}});
  mrv::ParamIdOp208(id);
  EXPECT_EQ(LibraryCalls(DESCRIPTIONS, 208), 1);
  EXPECT_EQ(mrv::ParamIdDepth(id), 1);
  // Ends the first host, which also frees id. The second half repeats the call with entry 208
  // missing, where it must do nothing and count no library call.
  TearDown();
  mhost::HostOptions options;
  options.Library(DESCRIPTIONS)->entries[208] = nullptr;
  Start(options);
  mrv::ParamIdOp208(Make({{704, 0, 0}}));
  EXPECT_EQ(LibraryCalls(DESCRIPTIONS, 208), 0);
}

TEST_F(DescriptionTest, FreedDescriptionLeavesTheVariableNull) {
  Start();
  mrv::Description* description = mrv::AllocDescription();
  ASSERT_NE(description, nullptr);
  mrv::FreeDescription(description);
  EXPECT_EQ(description, nullptr);
  // The first call set the variable to null, so this second one must stop before the library.
  // Entry 24 therefore counts one call, not two.
  mrv::FreeDescription(description);
  EXPECT_EQ(LibraryCalls(DESCRIPTIONS, 24), 1);  // an empty variable is not passed on
}

}  // namespace

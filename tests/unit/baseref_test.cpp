// Count-word arithmetic: thresholds on the whole word, and exactly one releaser under contention.
#include "zarnu/baseref.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// An object with its count word in front, as every host block has.
struct CountedWord {
  // The first word is the count and the object begins at the second, so the functions under test
  // find the count 8 bytes before the pointer they are given.
  alignas(16) uint64_t word[2] = {0, 0};
  void* Object() { return &word[1]; }
};

std::atomic<int> g_releasedWords{0};
std::atomic<void*> g_releasedObject{nullptr};
void CountRelease(void* object) {
  g_releasedWords.fetch_add(1);
  g_releasedObject = object;
}

TEST(BaseRef, ReleaseThresholdComparesTheWholeWord) {
  struct Case {
    uint64_t before;
    bool released;
    uint64_t after;
  };
  const Case cases[] = {
      {16, true, 0},   // the last reference
      {31, true, 15},  // one reference with all four host bits set
      {32, false, 16}, {47, false, 31}, {48, false, 32},
  };
  for (const auto& c : cases) {
    CountedWord counted;
    counted.word[0] = c.before;
    g_releasedWords = 0;
    g_releasedObject = nullptr;
    zarnu::ReleaseReference(counted.Object(), &CountRelease);
    EXPECT_EQ(g_releasedWords.load(), c.released ? 1 : 0) << "word " << c.before;
    EXPECT_EQ(g_releasedObject.load(), c.released ? counted.Object() : nullptr);
    EXPECT_EQ(counted.word[0], c.after);
  }
}

TEST(BaseRef, ExclusiveBelow24) {
  for (uint64_t word = 16; word < 40; ++word) {
    CountedWord counted;
    counted.word[0] = word;
    EXPECT_EQ(zarnu::IsExclusive(counted.Object()), word < 24) << "word " << word;
  }
}

TEST(BaseRef, FreshBlockTakesOneReferenceAndOneRelease) {
  CountedWord counted;
  zarnu::AddReference(counted.Object());
  EXPECT_EQ(counted.word[0], 16u);
  g_releasedWords = 0;
  zarnu::ReleaseReference(counted.Object(), &CountRelease);
  EXPECT_EQ(g_releasedWords.load(), 1);
}

TEST(BaseRef, AdoptNewStoresOneReference) {
  CountedWord counted;
  counted.word[0] = 0x55;
  zarnu::AdoptNew(counted.Object());
  EXPECT_EQ(counted.word[0], 16u);
}

// The same threads release in every round, each round a row of objects in the same order, so that the
// threads that run at once meet on each of them: on two cores a release made of a load and a store
// loses counts in the first rounds, and one that reads the word again after its subtraction runs a hook
// twice in every run on more cores and in about half the runs on two. They wait for a round yielding,
// so that on two cores the test's own thread gets to start it. Each wait gives whatever else the machine runs
// a turn, so the rounds are few and long: 20,000 rounds of one object took minutes beside a build on two
// cores.
TEST(BaseRef, ConcurrentReleasesRunTheHookExactlyOnce) {
  constexpr int THREADS = 8;
  constexpr int ROUNDS = 400;
  constexpr int ROW = 500;  // objects of a round
  std::vector<CountedWord> counted(ROW);
  std::atomic<int> started{0}, done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      for (int round = 1; round <= ROUNDS; ++round) {
        while (started.load() < round) std::this_thread::yield();
        for (auto& object : counted) zarnu::ReleaseReference(object.Object(), &CountRelease);
        done.fetch_add(1);
      }
    });
  }
  int wrong = 0, released = 0;
  uint64_t left = 0;
  for (int round = 1; round <= ROUNDS; ++round) {
    for (auto& object : counted) object.word[0] = 16 * THREADS;
    g_releasedWords = 0;
    done = 0;
    started = round;
    while (done.load() < THREADS) std::this_thread::yield();
    uint64_t words = 0;
    for (const auto& object : counted) words += object.word[0];
    if (wrong == 0 && (g_releasedWords.load() != ROW || words != 0)) {
      wrong = round;
      released = g_releasedWords.load();
      left = words;
    }
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0) << "round " << wrong << ": the hook ran " << released << " times for " << ROW
                      << " objects, their words left at " << left << " in all";
}

}  // namespace

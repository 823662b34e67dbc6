// Raising errors through the host: exclusive located copies of the published prototypes, the fallback
// when a copy cannot be had, the kind table, and the shared null-return errors.
#include "mhost/core/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "attached_session.h"
#include "zarnu/basearray.h"
#include "zarnu/diagnostics.h"
#include "zarnu/errorbase.h"
#include "zarnu/string.h"

namespace {

using zarnu::ERROR_TYPE;
using zarnu::NULL_RETURN_REASON;

class ErrorsTest : public testsupport::AttachedTest {
 protected:
  // Goes through the session, so a test calls Attach before its first use.
  mhost::CoreErrors& Errors() { return session_->Core().Errors(); }

  // Reports an unknown pointer as a test failure and answers a default view, so callers can go on
  // comparing fields without touching an empty optional. A fatal ASSERT is not possible here, as
  // it needs a function that returns void.
  mhost::ErrorView View(const void* error) {
    const auto view = Errors().View(error);
    EXPECT_TRUE(view.has_value()) << "not an error object";
    return view.value_or(mhost::ErrorView{});
  }
};

constexpr zarnu::SourceLocation FIRST_SITE = {"errors_test", 10, 0};
// Differs from the first site in its line alone, so a location left over from an earlier raise
// would show as 10 instead of 20.
constexpr zarnu::SourceLocation SECOND_SITE = {"errors_test", 20, 0};

TEST_F(ErrorsTest, RaisingTwiceGivesTwoLocatedCopiesAndLeavesThePrototypeAlone) {
  Attach();
  zarnu::ErrorObject* first = zarnu::RaiseError(FIRST_SITE, ERROR_TYPE::OUT_OF_MEMORY);
  ASSERT_NE(first, nullptr);
  // Looked up after the raise, because raising is what publishes the prototype.
  void* prototype = Errors().Prototype("net.zarnu.error.outofmemory");
  ASSERT_NE(prototype, nullptr);
  // The host's reference and the raise's own made 32: the raise worked on a copy.
  EXPECT_NE(static_cast<void*>(first), prototype);
  // Read before the second raise: the thread's current error is the sole holder of this copy, and
  // the next raise replaces it.
  const auto firstView = View(first);
  EXPECT_EQ(firstView.id, "net.zarnu.error.outofmemory");
  EXPECT_TRUE(firstView.located);
  EXPECT_EQ(firstView.file, "errors_test");
  EXPECT_EQ(firstView.line, 10);
  // One reference adds 16 to the count word, so 16 means one holder and 32 means two.
  EXPECT_EQ(firstView.countWord, 16u);  // held by the thread's current error only
  EXPECT_EQ(Errors().CurrentError(), first);

  zarnu::ErrorObject* second = zarnu::RaiseError(SECOND_SITE, ERROR_TYPE::OUT_OF_MEMORY);
  ASSERT_NE(second, nullptr);
  // Compared with the prototype and not with first, which lost its last reference when this error
  // became current; its address may have been used again.
  EXPECT_NE(static_cast<void*>(second), prototype);
  const auto secondView = View(second);
  EXPECT_TRUE(secondView.located);
  EXPECT_EQ(secondView.line, 20);
  EXPECT_EQ(Errors().CurrentError(), second);

  const auto prototypeView = View(prototype);
  EXPECT_FALSE(prototypeView.located);
  // Back to the host's single reference: both raises have returned the one they took while
  // copying.
  EXPECT_EQ(prototypeView.countWord, 16u);
}

TEST_F(ErrorsTest, AMessageIsWrittenIntoTheRaisedCopyOnly) {
  Attach();
  const zarnu::String message = zarnu::StringFromCText("disk \xc3\xa9 full", -1);
  zarnu::ErrorObject* error = zarnu::RaiseError(FIRST_SITE, ERROR_TYPE::ILLEGAL_STATE, message);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(View(error).message, "disk \xc3\xa9 full");
  EXPECT_EQ(View(error).line, 10);
  // The prototype is shared by later raises of this kind, so a message written into it would turn
  // up in errors that have nothing to do with this one.
  EXPECT_EQ(View(Errors().Prototype("net.zarnu.error.illegalstate")).message, "");
  // Its text names the kind, the message and the place.
  EXPECT_EQ(zarnu::DebugText(error),
            std::string("net.zarnu.error.illegalstate: disk \xc3\xa9 full [errors_test:10]"));
}

TEST_F(ErrorsTest, EachKindCopiesItsPrototype) {
  Attach();
  // Kind 99 lies outside the table and is answered like 6, with the unknown error, instead of
  // failing the raise.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "net.zarnu.error.outofmemory"},
      {1, "net.zarnu.error.nullptr"},
      {2, "net.zarnu.error.illegalargument"},
      {3, "net.zarnu.error.illegalstate"},
      {4, "net.zarnu.error.functionnotimplemented"},
      {5, "net.zarnu.error.unresolved"},
      {6, "net.zarnu.error.unknown"},
      {99, "net.zarnu.error.unknown"},
  };
  for (const auto& [kind, id] : cases) {
    SCOPED_TRACE(kind);
    zarnu::ErrorObject* error = zarnu::RaiseError(FIRST_SITE, static_cast<ERROR_TYPE>(kind));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(View(error).id, id);
    // The prototype is asked for after the raise, which makes sure it has been published by then.
    EXPECT_NE(static_cast<void*>(error), Errors().Prototype(id));
  }
}

TEST_F(ErrorsTest, AFailedCopyHandsOverThePrototypeWithoutALocation) {
  auto& host = Attach();
  ASSERT_NE(zarnu::RaiseError(FIRST_SITE, ERROR_TYPE::OUT_OF_MEMORY), nullptr);  // publishes the prototype
  void* prototype = Errors().Prototype("net.zarnu.error.outofmemory");
  // Refuses the next allocation and those after it, so the copy cannot get a block. The prototype
  // has to exist before this, which is why one raise comes first.
  host.Memory().SetFault({1, true});
  zarnu::ErrorObject* error = zarnu::RaiseError(SECOND_SITE, ERROR_TYPE::OUT_OF_MEMORY);
  // Lifted before the checks, so that they run with a working allocator.
  host.Memory().SetFault({});
  EXPECT_EQ(static_cast<void*>(error), prototype);
  const auto view = View(prototype);
  // SECOND_SITE is dropped: writing it into the shared prototype would give that place to later
  // errors too.
  EXPECT_FALSE(view.located);
  EXPECT_EQ(view.countWord, 32u);  // the host's reference and the current error's
  EXPECT_EQ(Errors().CurrentError(), prototype);
}

TEST_F(ErrorsTest, WithoutAPrototypeTheHostsAnswerIsReturned) {
  auto& host = Attach();
  // With the prototype withdrawn, the raise has nothing to copy and passes a null reference on to
  // the host.
  host.Core().Registry().Unpublish("net.zarnu.error.illegalstate");
  zarnu::ErrorObject* error = zarnu::RaiseError(FIRST_SITE, ERROR_TYPE::ILLEGAL_STATE);
  // The stand-in answers its unknown error for a null reference, so the raise still fails.
  ASSERT_NE(error, nullptr);
  const auto view = View(error);
  EXPECT_EQ(view.id, "net.zarnu.error.unknown");
  EXPECT_FALSE(view.located);
}

TEST_F(ErrorsTest, NullReturnReasonsAnswerTheSharedErrors) {
  auto& host = Attach();
  // Two reasons share the nullptr error, so four reasons lead to three prototypes.
  const std::pair<NULL_RETURN_REASON, const char*> cases[] = {
      {NULL_RETURN_REASON::NULLPTR, "net.zarnu.error.nullptr"},
      {NULL_RETURN_REASON::MAKE_WRITABLE_FAILED, "net.zarnu.error.nullptr"},
      {NULL_RETURN_REASON::UNRESOLVED, "net.zarnu.error.unresolved"},
      {NULL_RETURN_REASON::NULLIMPL, "net.zarnu.error.functionnotimplemented"},
  };
  for (const auto& [reason, id] : cases) {
    SCOPED_TRACE(id);
    // The answer is the address of a cell that holds the error pointer, so both the cell and its
    // content are checked.
    void* const* cell = zarnu::PrivateGetNullReturnError(reason);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(*cell, nullptr);
    EXPECT_EQ(*cell, Errors().Prototype(id));
    // Nothing is created, copied or located: the same cell every time.
    const int64_t blocks = host.Memory().LiveBlocks();
    EXPECT_EQ(zarnu::PrivateGetNullReturnError(reason), cell);
    EXPECT_EQ(host.Memory().LiveBlocks(), blocks);
    EXPECT_FALSE(View(*cell).located);
  }
  // Asking for a shared error is not a raise: the thread's current error stays unset after the
  // whole loop.
  EXPECT_EQ(Errors().CurrentError(), nullptr);

  // The typed form wraps the same shared error in a result, next to a null value.
  const auto unresolved = zarnu::NullReturnResult<void*>(NULL_RETURN_REASON::UNRESOLVED);
  EXPECT_EQ(static_cast<void*>(unresolved.error), Errors().Prototype("net.zarnu.error.unresolved"));
  EXPECT_EQ(unresolved.value, nullptr);
}

TEST_F(ErrorsTest, AnUnknownReasonStopsAndAnswersTheNullptrError) {
  auto& host = Attach();
  // 7 matches no supported reason. The call still answers a usable cell, and the stop shows up as
  // the last console line.
  void* const* cell = zarnu::PrivateGetNullReturnError(static_cast<NULL_RETURN_REASON>(7));
  ASSERT_NE(*cell, nullptr);
  EXPECT_EQ(*cell, Errors().Prototype("net.zarnu.error.nullptr"));
  const auto& console = host.Core().Binding().ConsoleOutput();
  // Fatal, because back() on an empty list is undefined.
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(),
            "CRITICAL: Stop: reason not supported by PrivateGetNullReturnError. [object(644)]\n");
}

TEST_F(ErrorsTest, AFailedArrayCopyRaisesOutOfMemoryAtTheArraysSite) {
  auto& host = Attach();
  zarnu::BaseArray<int32_t> source;
  for (int32_t i = 0; i < 20; ++i) ASSERT_NE(source.Append(i), nullptr);
  zarnu::BaseArray<int32_t> target;
  ASSERT_NE(target.Append(7), nullptr);
  host.Memory().SetFault({1, false});  // only the array's block is refused
  // Unlike the persistent fault used above, this one passes after a single refusal. The error's
  // own copy therefore gets its block, and the result carries a location.
  const auto result = target.CopyFrom(source);
  host.Memory().SetFault({});
  ASSERT_TRUE(result.Failure());
  const auto view = View(result.error);
  EXPECT_EQ(view.id, "net.zarnu.error.outofmemory");
  EXPECT_EQ(view.file, "zarnu/basearray");
  // This is the line in zarnu/basearray that the raise records, so the number has to follow when
  // code above that raise moves.
  EXPECT_EQ(view.line, 1276);
  // A failed copy leaves the target as it was: one element, still 7. The check is fatal because
  // the next line reads index 0.
  ASSERT_EQ(target.GetCount(), 1);
  EXPECT_EQ(target[0], 7);
}

}  // namespace

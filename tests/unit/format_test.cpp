// Format and Print through the stand-in core: the text of every argument type, an author's own
// formatter, failures of any part, and lines on the host's console.
#include "zarnu/format.h"

#include <climits>
#include <cstdint>
#include <string>

#include "mrv_print.h"
#include "string_fixture.h"
#include "zarnu/baseref.h"
#include "zarnu/errorbase.h"

// An author's own types: an enumeration of the frameworks' kind, and a record with its formatter.
#define FORMAT_TEST_SHADE_MEMBERS(X) \
  X(LIGHT, 1)                        \
  X(DARK, 2)
ZARNU_ENUM(FORMAT_TEST_SHADE, int32_t, PLAIN, FORMAT_TEST_SHADE_MEMBERS)
#define FORMAT_TEST_LAYERS_MEMBERS(X) \
  X(NONE, 0)                          \
  X(TOP, 1)                           \
  X(BOTTOM, 2)
ZARNU_ENUM(FORMAT_TEST_LAYERS, uint32_t, FLAG_SET, FORMAT_TEST_LAYERS_MEMBERS)

namespace formattest {
struct Angle {
  double degrees;
};
// Stands for a value whose text cannot be made.
struct Unprintable {};
}  // namespace formattest

template <>
struct zarnu::Formatter<formattest::Angle> {
  static void Write(zarnu::String& slot, const formattest::Angle& angle) {
    slot = zarnu::Format("@ deg", angle.degrees);
  }
};
template <>
struct zarnu::Formatter<formattest::Unprintable> {
  static void Write(zarnu::String& slot, const formattest::Unprintable&) { slot.Reset(); }
};

namespace {

using testsupport::StringTest;
using zarnu::Format;
using zarnu::String;

constexpr zarnu::SourceLocation RAISE_SITE = {"format_test", 44, 0};

struct FormatCase {
  const char* label;
  String (*make)();
  const char* expected;
};

TEST_F(StringTest, FormatWritesEachArgumentTypeAsItsFormatterPrintsIt) {
  static const FormatCase cases[] = {
      {"int8_t", [] { return Format("@", int8_t{-128}); }, "-128"},
      {"uint8_t", [] { return Format("@", uint8_t{200}); }, "200"},
      {"int16_t", [] { return Format("@", int16_t{-300}); }, "-300"},
      {"uint16_t", [] { return Format("@", uint16_t{65535}); }, "65535"},
      {"int32_t", [] { return Format("@", int32_t{INT32_MIN}); }, "-2147483648"},
      {"uint32_t", [] { return Format("@", uint32_t{4000000000u}); }, "4000000000"},
      {"int64_t", [] { return Format("@", int64_t{INT64_MIN}); }, "-9223372036854775808"},
      {"uint64_t", [] { return Format("@", uint64_t{UINT64_MAX}); }, "18446744073709551615"},
      {"long", [] { return Format("@", -5L); }, "-5"},
      {"long long", [] { return Format("@", -6LL); }, "-6"},
      {"unsigned long", [] { return Format("@", ULONG_MAX); },
       sizeof(long) == 8 ? "18446744073709551615" : "4294967295"},
      {"int", [] { return Format("@", 3); }, "3"},
      {"char", [] { return Format("[@]", 'x'); }, "[x]"},
      {"char32_t", [] { return Format("@", U'A'); }, "65"},
      {"bool", [] { return Format("@ @", true, false); }, "true false"},
      {"double", [] { return Format("@ @ @", 2.25, -0.5, 3.0); }, "2.25 -0.5 3"},
      {"float", [] { return Format("@", 0.5f); }, "0.5"},
      {"String", [] { return Format("<@>", zarnu::StringFromCText("tarrow", -1)); }, "<tarrow>"},
      {"null String", [] { return Format("<@>", String()); }, "<>"},
      {"literal", [] { return Format("@ tool", "move"); }, "move tool"},
      {"C text", [] { return Format("@", static_cast<const char*>("pointer")); }, "pointer"},
      {"null C text", [] { return Format("@", static_cast<const char*>(nullptr)); }, "nullptr"},
      {"array ends at its NUL",
       [] {
         char buffer[16] = "ab";
         return Format("@|", buffer);
       },
       "ab|"},
      {"array without NUL",
       [] {
         const char raw[3] = {'x', 'y', 'z'};
         return Format("@|", raw);
       },
       "xyz|"},
      {"Id", [] { return Format("@", zarnu::Id::Constant("net.tarrow.move")); }, "net.tarrow.move"},
      {"empty Id", [] { return Format("<@>", zarnu::Id()); }, "<>"},
      {"enumeration", [] { return Format("@", FORMAT_TEST_SHADE::DARK); }, "DARK"},
      {"flag set", [] { return Format("@", FORMAT_TEST_LAYERS::TOP | FORMAT_TEST_LAYERS::BOTTOM); },
       "TOP|BOTTOM"},
      {"framework enumeration", [] { return Format("@", zarnu::ERROR_TYPE::ILLEGAL_STATE); },
       "ILLEGAL_STATE"},
      {"null error", [] { return Format("@", static_cast<zarnu::ErrorObject*>(nullptr)); }, "nullptr"},
      {"success", [] { return Format("@", zarnu::OK); }, "nullptr"},
      {"error", [] { return Format("@", zarnu::RaiseError(RAISE_SITE, zarnu::ERROR_TYPE::ILLEGAL_STATE)); },
       "net.zarnu.error.illegalstate [format_test:44]"},
      {"failed result",
       [] {
         const zarnu::Result<int64_t> failed = zarnu::ResultFailure<int64_t>(zarnu::RaiseError(
             RAISE_SITE, zarnu::ERROR_TYPE::ILLEGAL_ARGUMENT, zarnu::StringFromCText("no", -1)));
         return Format("failed: @", failed);
       },
       "failed: net.zarnu.error.illegalargument: no [format_test:44]"},
      {"vector",
       [] {
         return Format("@", mrv::Vector{1, 2, 3});
       },
       "(1, 2, 3)"},
      {"vector of fractions",
       [] {
         return Format("@", mrv::Vector{-0.5, 0.25, 1e20});
       },
       "(-0.5, 0.25, 100000000000000000000)"},
      {"author's formatter", [] { return Format("turn @", formattest::Angle{90}); }, "turn 90 deg"},
      {"no arguments", [] { return Format("plain"); }, "plain"},
      {"empty pattern", [] { return Format(""); }, ""},
      {"literal @ as an argument", [] { return Format("mail @@@", "tarrow", "@", "host"); },
       "mail tarrow@host"},
      {"several",
       [] {
         return Format("moved @ objects to @", 3, mrv::Vector{1, 2, 3});
       },
       "moved 3 objects to (1, 2, 3)"},
  };
  for (const FormatCase& c : cases) {
    const String text = c.make();
    EXPECT_FALSE(text.IsNull()) << c.label;
    EXPECT_EQ(Text(text), c.expected) << c.label;
  }
}

TEST_F(StringTest, AFormatterThatFailsFailsTheWholeText) {
  // The core would leave the piece out; the text without it would be a wrong one.
  EXPECT_TRUE(Format("a @ b @", 1, formattest::Unprintable{}).IsNull());
  EXPECT_TRUE(Format("@", formattest::Unprintable{}).IsNull());
  EXPECT_EQ(Text(Format("after @", 1)), "after 1");
}

// Every allocation of a Format refused in turn, once and from there on: each answers the empty String,
// and whatever it made is given back.
TEST_F(StringTest, RefusingEachAllocationAnswersTheEmptyStringAndLeaksNothing) {
  const String name = zarnu::StringFromCText("Crate", -1);
  // Kept past other core calls, whose failures replace the thread's current error: a reference of ours.
  zarnu::ErrorObject* error = zarnu::RaiseError(RAISE_SITE, zarnu::ERROR_TYPE::NULLPTR);
  ASSERT_NE(error, nullptr);
  zarnu::AddReference(error);
  auto format = [&] {
    return Format("@ moved @ objects to @ (@, @, @, @, @)", name, 3, mrv::Vector{1, 2, 3}, 0.5, "cm",
                  zarnu::Id::Constant("net.tarrow"), FORMAT_TEST_SHADE::LIGHT, error);
  };
  const char* expected =
      "Crate moved 3 objects to (1, 2, 3) (0.5, cm, net.tarrow, LIGHT, net.zarnu.error.nullptr "
      "[format_test:44])";
  // The core's cached literals are made once, by this first run.
  ASSERT_EQ(Text(format()), expected);
  mhost::Allocator& memory = session_->Memory();
  // A refused block makes the core raise an out-of-memory error, which replaces the thread's current
  // error. One such error is made current first, so that every later one replaces it block for block.
  for (int64_t nth = 1; session_->Core().Errors().CurrentError() == error; ++nth) {
    ASSERT_LT(nth, 100) << "no refusal raised an error";
    memory.SetFault({nth, false});
    format();
    memory.SetFault({});
  }
  for (const bool persistent : {false, true}) {
    int64_t refused = 0;
    for (int64_t nth = 1;; ++nth) {
      const int64_t live = memory.LiveBlocks();
      memory.SetFault({nth, persistent});
      String text = format();
      const int64_t refusals = memory.Refusals();
      memory.SetFault({});
      if (refusals == 0) {
        EXPECT_EQ(Text(text), expected) << "all " << nth - 1 << " allocations granted";
        break;
      }
      ++refused;
      EXPECT_TRUE(text.IsNull()) << "allocation " << nth << " refused: " << Text(text);
      text.Reset();
      EXPECT_EQ(memory.LiveBlocks(), live) << "allocation " << nth << " refused";
    }
    // The text alone takes several blocks, each vector component and the nested pattern more.
    EXPECT_GT(refused, 10) << (persistent ? "persistent" : "once");
  }
  zarnu::ReleaseObjectReference(error);
}

TEST_F(StringTest, FormatBeforeTheCoreIsBoundAnswersTheEmptyString) {
  session_->Unload();
  session_.reset();
  EXPECT_TRUE(Format("@ objects", 3).IsNull());
  Attach();
}

class PrintTest : public StringTest {
 protected:
  void SetUp() override {
    StringTest::SetUp();
    ASSERT_EQ(session_->SystemInit(), 1);
  }
  void TearDown() override {
    if (session_) {
      EXPECT_EQ(session_->End(), 1);
    }
    StringTest::TearDown();
  }
  std::vector<std::string> Console() { return session_->App().Console(); }
};

TEST_F(PrintTest, PrintWritesTheFormattedLineOnTheHostConsole) {
  session_->App().ClearConsole();
  EXPECT_TRUE(mrv::Print("moved @ objects to @", 3, mrv::Vector{1, 2, 3}));
  EXPECT_TRUE(mrv::Print("done"));
  EXPECT_EQ(Console(), (std::vector<std::string>{"moved 3 objects to (1, 2, 3)", "done"}));
}

TEST_F(PrintTest, ALineThatCannotBeMadePrintsNothing) {
  session_->App().ClearConsole();
  EXPECT_FALSE(mrv::Print("@ objects", formattest::Unprintable{}));
  session_->Memory().SetFault({1, true});
  EXPECT_FALSE(mrv::Print("moved @ objects", 3));
  session_->Memory().SetFault({});
  EXPECT_TRUE(Console().empty()) << Console().front();
}

}  // namespace

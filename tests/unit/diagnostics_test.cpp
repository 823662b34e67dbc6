// Diagnostic lines: their exact formats, the output-type filter, the first report, the two
// destinations, and when a critical report stops in the debugger.
#include "zarnu/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature. The Clang test sits
// in a nested #if because a compiler without __has_feature could not parse its call. Where neither
// applies the name stays undefined and counts as 0 in the #if below.
#define MRV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MRV_TEST_ASAN 1
#endif
#endif
#if MRV_TEST_ASAN
// From the sanitizer runtime: whether its allocator handed out this block.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

#include "attached_session.h"
#include "mhost/app/platform.h"
#include "zarnu/interfaces.h"
#include "zarnu/platform/platform.h"

namespace {

using zarnu::OUTPUT;

// Keeps the process-wide output state of one test away from the others.
class OutputState {
 public:
  // Saves the four globals first and then sets a known start: initialisation counted as done, so
  // that the first report does not overwrite the mask, every output type let through, and no
  // debugger. g_enableDebugBreak is saved but not preset, so a test that depends on it must set
  // it.
  OutputState()
      : mask_(zarnu::g_outputMask),
        initialised_(zarnu::g_outputInitialised),
        debugger_(zarnu::g_debuggerAttached),
        debugBreak_(zarnu::g_enableDebugBreak) {
    zarnu::g_outputInitialised = true;
    zarnu::g_outputMask = zarnu::OUTPUT_TYPES;
    zarnu::g_debuggerAttached = false;
  }
  // Runs after the test body even when an assertion ended it early, so a changed mask or debugger
  // flag does not reach the next test.
  ~OutputState() {
    zarnu::g_outputMask = mask_;
    zarnu::g_outputInitialised = initialised_;
    zarnu::g_debuggerAttached = debugger_;
    zarnu::g_enableDebugBreak = debugBreak_;
  }

 private:
  OUTPUT mask_;
  bool initialised_;
  bool debugger_;
  bool debugBreak_;
};

class DiagnosticsTest : public ::testing::Test {
 protected:
  // Returns what one report writes to standard output. GoogleTest allows one capture at a time, so
  // this must not be called between another CaptureStdout and its GetCapturedStdout.
  static std::string Printed(OUTPUT flags, const char* text, int64_t line, const char* file) {
    testing::internal::CaptureStdout();
    zarnu::DiagnosticOutput(flags, text, line, file);
    return testing::internal::GetCapturedStdout();
  }

  OutputState state_;
};

struct LineCase {
  const char* name;
  OUTPUT flags;
  const char* text;
  int64_t line;
  const char* file;
  // Chooses the layout. With a debugger the whole path and line come before the text; without one
  // the bare file name and line follow it in brackets.
  bool debugger;
  const char* expected;
};

// The location appears only in the cases flagged OUTPUT_CRITICAL_REPORT. The warning and the plain
// diagnostics are given a file and line too, yet print neither. A null text counts as empty, which
// leaves two spaces in "CRITICAL:  [f.cpp(7)]".
TEST_F(DiagnosticsTest, LinesHaveTheirExactFormat) {
  const OUTPUT critical = zarnu::OUTPUT_CRITICAL_REPORT;
  const LineCase cases[] = {
      {"critical without debugger", critical, "Assertion failed: e", 139, "/src/zarnu/object.cpp", false,
       "CRITICAL: Assertion failed: e [object.cpp(139)]\n"},
      {"critical with debugger", critical, "Assertion failed: e", 139, "/src/zarnu/object.cpp", true,
       "/src/zarnu/object.cpp(139): CRITICAL: Assertion failed: e\n"},
      {"warning wins over critical", OUTPUT::WARNING | OUTPUT::CRITICAL, "w", 1, "f", false, "WARNING: w\n"},
      {"plain diagnostic", OUTPUT::DIAGNOSTIC, "plain", 1, "f", false, "plain\n"},
      {"no line break", OUTPUT::DIAGNOSTIC | OUTPUT::NOLINEBREAK, "part", 1, "f", false, "part"},
      {"null text", critical, nullptr, 7, "f.cpp", false, "CRITICAL:  [f.cpp(7)]\n"},
      // The name is cut after the last forward slash even when a backslash follows it.
      {"slash then backslash", critical, "t", 5, "a/b\\c.cpp", false, "CRITICAL: t [b\\c.cpp(5)]\n"},
      {"backslashes only", critical, "t", 5, "C:\\src\\d.cpp", false, "CRITICAL: t [d.cpp(5)]\n"},
      {"bare name", critical, "t", 5, "e.cpp", false, "CRITICAL: t [e.cpp(5)]\n"},
      {"whole path with debugger", critical, "t", 5, "C:\\src\\d.cpp", true,
       "C:\\src\\d.cpp(5): CRITICAL: t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zarnu::g_debuggerAttached = c.debugger;
    EXPECT_EQ(Printed(c.flags, c.text, c.line, c.file), c.expected);
  }
}

TEST_F(DiagnosticsTest, AnUnfinishedLineContinuesWithTheNextReport) {
  testing::internal::CaptureStdout();
  // NOLINEBREAK holds back the line feed only. The text is written at once, and the second report
  // supplies the rest of the line and its end.
  zarnu::DiagnosticOutput(OUTPUT::DIAGNOSTIC | OUTPUT::NOLINEBREAK,
                          "Method invocation of unresolvable interface ", 347, "object");
  zarnu::DiagnosticOutput(OUTPUT::DIAGNOSTIC, "net.zarnu.interface.lexer", 348, "object");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Method invocation of unresolvable interface net.zarnu.interface.lexer\n");
}

TEST_F(DiagnosticsTest, TheMaskFiltersByOutputType) {
  zarnu::g_outputMask = OUTPUT::DIAGNOSTIC;
  // A report passes when its flags share an output type with the mask. The critical report has no
  // DIAGNOSTIC bit and is dropped.
  EXPECT_EQ(Printed(zarnu::OUTPUT_CRITICAL_REPORT, "hidden", 1, "f"), "");
  // One shared bit is enough, and the prefix still comes from the report's own flags, not from the
  // part the mask let through.
  EXPECT_EQ(Printed(OUTPUT::DIAGNOSTIC | OUTPUT::CRITICAL, "shown", 1, "f"), "CRITICAL: shown\n");
  zarnu::g_outputMask = OUTPUT{};
  EXPECT_EQ(Printed(OUTPUT::DIAGNOSTIC, "hidden", 1, "f"), "");
}

TEST_F(DiagnosticsTest, TheFirstReportTakesTheDebuggerAnswerAndTheInitialMask) {
  // Puts the state back to before the first report. The mask is expected to become 0x20000007,
  // which is DIAGNOSTIC 1, WARNING 2 and CRITICAL 4 plus the NOLINEBREAK bit 0x20000000. In a mask
  // that last bit is the mark that the core has yet to give its final answer.
  zarnu::g_outputInitialised = false;
  zarnu::g_outputMask = OUTPUT{};
  // Starts with the opposite of the true answer, so the check below fails if the first report does
  // not ask the platform.
  zarnu::g_debuggerAttached = !zarnu::platform::IsDebuggerAttached();
  Printed(OUTPUT::DIAGNOSTIC, "first", 1, "f");
  EXPECT_TRUE(zarnu::g_outputInitialised);
  EXPECT_EQ(zarnu::g_debuggerAttached, zarnu::platform::IsDebuggerAttached());
  // Without a bound core the mark stays: the core is asked again once it is up.
  EXPECT_EQ(static_cast<uint32_t>(zarnu::g_outputMask), 0x20000007u);
}

TEST_F(DiagnosticsTest, LongLinesArriveWholeAndLongLocationsAreCut) {
  // The lengths lie around a 2048-byte line: 2046 characters, a line feed and a NUL just fit, 2047
  // are one too many, and 5000 need far more room.
  for (const size_t length : {size_t{2046}, size_t{2047}, size_t{5000}}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'x');
    EXPECT_EQ(Printed(OUTPUT::DIAGNOSTIC, text.c_str(), 1, "f"), text + "\n");
  }
  zarnu::g_debuggerAttached = true;
  const std::string path(2000, 'p');
  // The location is cut to 1023 characters while the message after it stays whole. Here the path
  // alone has 2000, so the line number is lost and "CRITICAL: t" follows directly on the last p.
  const std::string location = (path + "(9): ").substr(0, 1023);
  EXPECT_EQ(Printed(zarnu::OUTPUT_CRITICAL_REPORT, "t", 9, path.c_str()), location + "CRITICAL: t\n");
}

TEST_F(DiagnosticsTest, CriticalStopTrapsOnlyWithADebuggerAndDebugBreaksEnabled) {
  // With the breaks disabled the report prints and execution goes on.
  zarnu::g_debuggerAttached = true;
  zarnu::g_enableDebugBreak = false;
  testing::internal::CaptureStdout();
  zarnu::CriticalStop("Stop", 12, "g.cpp");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "g.cpp(12): CRITICAL: Stop\n");

  // The other half of the condition: breaks are enabled but no debugger is attached. DebugStop
  // must return, or the test process would end here.
  zarnu::g_debuggerAttached = false;
  zarnu::g_enableDebugBreak = true;
  zarnu::DebugStop();

  // The threadsafe style starts the test program anew for the death test instead of continuing in
  // a forked copy of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The flags are set inside the statement, so they change in the child process alone. _Exit(0) is
  // reached only if DebugStop returns, and that normal exit is then not accepted as an end at a
  // breakpoint.
  EXPECT_EXIT(
      {
        zarnu::g_debuggerAttached = true;
        zarnu::g_enableDebugBreak = true;
        zarnu::DebugStop();
        std::_Exit(0);
      },
      mhost::EndedAtBreakpoint, "");
}

// With the core bound the lines go to its console.
class CoreConsoleTest : public testsupport::AttachedTest {
 protected:
  // Sets the mask to the output types without the mark. A test that wants the core to be asked
  // adds the NOLINEBREAK bit to the mask itself.
  OutputState state_;
};

TEST_F(CoreConsoleTest, LinesGoToTheCoresConsoleOnceItIsUp) {
  auto& host = Attach();
  testing::internal::CaptureStdout();
  zarnu::DiagnosticOutput(zarnu::OUTPUT_CRITICAL_REPORT, "Stop", 349, "/src/object.cpp");
  // Nothing may reach standard output any more: the console takes the place of that destination
  // and is not an addition to it.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Asserted because back() on an empty list is undefined.
  ASSERT_FALSE(host.Core().Binding().ConsoleOutput().empty());
  EXPECT_EQ(host.Core().Binding().ConsoleOutput().back(), "CRITICAL: Stop [object.cpp(349)]\n");
}

std::vector<uint32_t> g_outputTypeAnswers;
size_t g_outputTypeQuestions = 0;

// Gives the prepared answers in order and counts the questions. Once they run out it answers 0, a
// mask without any output type, so an unexpected further question would also hide the report.
uint32_t AnswerOutputType() {
  const size_t index = g_outputTypeQuestions++;
  return index < g_outputTypeAnswers.size() ? g_outputTypeAnswers[index] : 0;
}

TEST_F(CoreConsoleTest, TheCoreIsAskedUntilItAnswersWithoutTheMark) {
  auto& host = Attach();
  g_outputTypeAnswers = {0x20000007, static_cast<uint32_t>(OUTPUT::DIAGNOSTIC)};
  g_outputTypeQuestions = 0;
  zarnu::SlotOf(zarnu::SystemInterface::methods, zarnu::SystemInterface::SLOT::GetConsoleOutputType) =
      reinterpret_cast<void*>(&AnswerOutputType);
  // The mark in the mask is what makes the next report ask. The first answer, 0x20000007, still
  // carries it, so "two" asks again; the second answer is DIAGNOSTIC alone, so "three" is printed
  // without a third question.
  zarnu::g_outputMask = OUTPUT::NOLINEBREAK | zarnu::OUTPUT_TYPES;
  const auto& console = host.Core().Binding().ConsoleOutput();
  // The console may already hold lines from attaching, so the checks count from here.
  const size_t before = console.size();

  zarnu::DiagnosticOutput(OUTPUT::CRITICAL, "one", 1, "f");  // answered with the mark: shown
  zarnu::DiagnosticOutput(OUTPUT::CRITICAL, "two", 1, "f");  // asked again: diagnostics only
  zarnu::DiagnosticOutput(OUTPUT::DIAGNOSTIC, "three", 1, "f");
  EXPECT_EQ(g_outputTypeQuestions, 2u);
  ASSERT_EQ(console.size(), before + 2);
  EXPECT_EQ(console[before], "CRITICAL: one\n");
  EXPECT_EQ(console[before + 1], "three\n");
}

size_t g_reportingQuestions = 0;

// What a stub that cannot resolve does when asked: it reports, and that report asks again.
uint32_t ReportWhenAsked() {
  if (++g_reportingQuestions > 3) return 0;  // bounds the failing case, short of the stack's end
  // Runs while the outer report is still waiting for its answer. If this report asked as well, the
  // two functions would call each other until the limit above ends it.
  zarnu::DiagnosticOutput(OUTPUT::DIAGNOSTIC, "unresolvable", 1, "f");
  return static_cast<uint32_t>(OUTPUT::NOLINEBREAK | zarnu::OUTPUT_TYPES);
}

TEST_F(CoreConsoleTest, AReportWhileTheCoreIsAskedDoesNotAskAgain) {
  auto& host = Attach();
  g_reportingQuestions = 0;
  zarnu::SlotOf(zarnu::SystemInterface::methods, zarnu::SystemInterface::SLOT::GetConsoleOutputType) =
      reinterpret_cast<void*>(&ReportWhenAsked);
  zarnu::g_outputMask = OUTPUT::NOLINEBREAK | zarnu::OUTPUT_TYPES;
  const auto& console = host.Core().Binding().ConsoleOutput();
  const size_t before = console.size();
  zarnu::DiagnosticOutput(OUTPUT::DIAGNOSTIC, "report", 1, "f");
  // Two reports but one question: the inner one was printed without asking. Its line comes first
  // because the outer report asks before it prints its own text.
  EXPECT_EQ(g_reportingQuestions, 1u);
  EXPECT_EQ(std::vector<std::string>(console.begin() + static_cast<std::ptrdiff_t>(before), console.end()),
            (std::vector<std::string>{"unresolvable\n", "report\n"}));
  // Still answered with the mark: the next report asks once more.
  zarnu::DiagnosticOutput(OUTPUT::DIAGNOSTIC, "again", 1, "f");
  EXPECT_EQ(g_reportingQuestions, 2u);
}

// One line as the console slot received it. The text is copied, and where it lay is noted during
// the call, while the sender's buffer still exists.
struct PrintedLine {
  std::string text;
  bool onHeap;
};
// The address of a local in the test body, used as the upper bound when deciding whether a buffer
// is on the stack. It must be set before the first line is printed.
const char* g_callerFrame = nullptr;
std::vector<PrintedLine> g_printed;

// Under AddressSanitizer locals may live in its fake frames, so its allocator is asked instead.
bool OnHeap(const char* text, const char* calleeFrame) {
#if MRV_TEST_ASAN
  (void)calleeFrame;
  return __sanitizer_get_ownership(text) != 0;
#else
  // The stack grows down: a buffer on it lies between this frame and the test's.
  return !(text > calleeFrame && text < g_callerFrame);
#endif
}

void RecordLine(const char* text, const zarnu::SourceLocation* /*location*/) {
  // Its address marks the lower end of the range. A buffer of DiagnosticOutput, which is called
  // from the test and calls this function, lies between the two marks.
  const char here = 0;
  g_printed.push_back({text, OnHeap(text, &here)});
}

TEST_F(CoreConsoleTest, LinesOfUpTo2048BytesAreBuiltOnTheStack) {
  Attach();
  zarnu::SlotOf(zarnu::SystemInterface::methods, zarnu::SystemInterface::SLOT::_ConsoleOutput) =
      reinterpret_cast<void*>(&RecordLine);
  g_printed.clear();
  const char frame = 0;
  g_callerFrame = &frame;
  // 2046 characters, the line feed and the NUL fill the inline buffer exactly.
  const std::string fits(2046, 'a');
  // With the line feed and the NUL this makes 2049 bytes, one more than the inline buffer holds,
  // so the line has to be built on the heap.
  const std::string spills(2047, 'b');
  zarnu::DiagnosticOutput(OUTPUT::DIAGNOSTIC, fits.c_str(), 1, "f");
  zarnu::DiagnosticOutput(OUTPUT::DIAGNOSTIC, spills.c_str(), 1, "f");
  ASSERT_EQ(g_printed.size(), 2u);
  EXPECT_EQ(g_printed[0].text, fits + "\n");
  EXPECT_FALSE(g_printed[0].onHeap);
  EXPECT_EQ(g_printed[1].text, spills + "\n");
  EXPECT_TRUE(g_printed[1].onHeap);
}

}  // namespace

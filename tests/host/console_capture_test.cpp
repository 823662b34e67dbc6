// The console capture hands on whole lines in the order the plug-in wrote them, whichever console it
// wrote to, and a core line still waiting for its line feed when it is asked to or when it ends.
#include "mhost/program/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mhost/app/session.h"

namespace {

TEST(ConsoleCapture, HandsOnWholeLinesInTheOrderWritten) {
  struct Write {
    bool core;
    std::string text;
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"host lines one by one", {{false, "a"}, {false, ""}, {false, "b"}}, {"a", "", "b"}},
      {"core text joined up to each line feed",
       {{true, "x"}, {true, "y\nz\n"}, {true, "w\n"}},
       {"xy", "z", "w"}},
      {"a host line after pending core text",
       {{true, "partial"}, {false, "host"}, {true, "next\n"}},
       {"partial", "host", "next"}},
      {"core text without a line feed at the end", {{true, "a\n"}, {true, "tail"}}, {"a", "tail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mhost::Session session;
    std::vector<std::string> lines;
    {
      mhost::ConsoleCapture capture(session, [&](const std::string& line) { lines.push_back(line); });
      for (const Write& write : c.writes) {
        if (write.core) {
          session.Core().Binding().WriteConsole(write.text.c_str());
        } else {
          session.App().Print(write.text);
        }
      }
    }
    EXPECT_EQ(lines, c.lines);
    // Once the capture is gone nothing more is handed on; the consoles still keep every line.
    session.App().Print("later");
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(session.App().Console().back(), "later");
  }
}

}  // namespace

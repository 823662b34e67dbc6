#pragma once
// The plug-in's console while it is written: the host console's lines (GeneralOps 0) and the core
// runtime's console output (_ConsoleOutput), each line handed on as soon as it is complete, so that a
// caller shows it at the step that wrote it.
#include <functional>
#include <string>

namespace mhost {

class Session;

class ConsoleCapture {
 public:
  using Sink = std::function<void(const std::string& line)>;
  ConsoleCapture(Session& session, Sink sink);
  // Hands on a core line still waiting for its line feed, and stops listening.
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Hands on a core line still waiting for its line feed.
  void Flush();

 private:
  void CoreText(const std::string& text);

  Session& session_;
  Sink sink_;
  std::string pending_;  // core output written without a line feed yet
};

}  // namespace mhost

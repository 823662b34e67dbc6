#include "mhost/program/console_capture.h"

#include "mhost/app/session.h"

namespace mhost {

ConsoleCapture::ConsoleCapture(Session& session, Sink sink) : session_(session), sink_(std::move(sink)) {
  session_.App().ListenToConsole([this](const std::string& line) {
    // A host console line is one line whatever it holds; a pending core line came first.
    Flush();
    sink_(line);
  });
  session_.Core().Binding().ListenToConsole([this](const std::string& text) { CoreText(text); });
}

ConsoleCapture::~ConsoleCapture() {
  Flush();
  session_.App().ListenToConsole({});
  session_.Core().Binding().ListenToConsole({});
}

void ConsoleCapture::CoreText(const std::string& text) {
  // The core's output carries its own line feeds; a text without one continues on the next write.
  size_t start = 0;
  for (size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', start)) {
    sink_(pending_ + text.substr(start, feed - start));
    pending_.clear();
    start = feed + 1;
  }
  pending_ += text.substr(start);
}

void ConsoleCapture::Flush() {
  if (pending_.empty()) return;
  sink_(pending_);
  pending_.clear();
}

}  // namespace mhost

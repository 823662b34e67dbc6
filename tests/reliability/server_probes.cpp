// mrv_server_probes: hostile clients against morvane-host serve, as an adversarial tester tries them,
// each answered well or not. Prints "server probes: A of B ..." and answers 1 when A is below B.
// Usage: mrv_server_probes PROGRAM (the morvane-host to start)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "serve_probes.h"

namespace {

// The program serving on a free port with a rate a flood passes, stopped with SIGINT.
class Server {
 public:
  explicit Server(const std::string& program) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(program.c_str(), program.c_str(), "serve", "--port", "0", "--event-rate", "20", nullptr);
      _exit(127);
    }
    close(out[1]);
    output_ = fdopen(out[0], "r");
    const std::string serving = "live view on http://127.0.0.1:";
    char line[4096];
    while (output_ != nullptr && std::fgets(line, sizeof(line), output_) != nullptr) {
      if (std::string(line).rfind(serving, 0) == 0) {
        port_ = std::stoi(std::string(line).substr(serving.size()));
        break;
      }
    }
  }
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGINT);
      char line[4096];
      while (output_ != nullptr && std::fgets(line, sizeof(line), output_) != nullptr) {
      }
      waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) fclose(output_);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  int port_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mrv_server_probes PROGRAM\n");
    return 2;
  }
  const Server server(argv[1]);
  const int port = server.Port();
  if (port <= 0) {
    std::fprintf(stderr, "mrv_server_probes: the server printed no address\n");
    return 1;
  }
  using mrv_probes::NAMES;
  const std::string own = "127.0.0.1:" + std::to_string(port);
  const std::vector<std::pair<const char*, std::function<std::string()>>> probes = {
      {"forty long polls of as many pages, then the page",
       [&] {
         const auto polls = mrv_probes::LongPollsThenPage(port, 40, NAMES::EACH, 0);
         return polls.page == 200 && polls.waiting == 40 ? "" : "page " + std::to_string(polls.page);
       }},
      {"twelve long polls without a name, as another page's image tags send them, then the page",
       [&] {
         const auto polls = mrv_probes::LongPollsThenPage(port, 12, NAMES::NONE, 10);
         return polls.page == 200 && polls.answered == 10 ? ""
                                                          : "page " + std::to_string(polls.page) + ", " +
                                                                std::to_string(polls.answered) + " answered";
       }},
      {"forty connections sending a byte a second, then the page",
       [&] {
         const auto slow = mrv_probes::SlowSendersThenPage(port, 40, std::chrono::milliseconds(1000));
         return slow.page == 200 && slow.closed == 40
                    ? ""
                    : "page " + std::to_string(slow.page) + ", " + std::to_string(slow.closed) + " closed";
       }},
      {"two Host headers, its own first",
       [&] {
         const int status =
             mrv_probes::StatusOf(port, "GET / HTTP/1.1\r\nHost: " + own + "\r\nHost: evil.example\r\n\r\n");
         return status == 400 ? "" : "status " + std::to_string(status);
       }},
      {"two Host headers, a foreign one first",
       [&] {
         const int status =
             mrv_probes::StatusOf(port, "GET / HTTP/1.1\r\nHost: evil.example\r\nHost: " + own + "\r\n\r\n");
         return status == 400 ? "" : "status " + std::to_string(status);
       }},
      {"one page's flood of events beside another page's",
       [&] {
         const auto flood = mrv_probes::FloodBesideAnotherPage(port, 200, 15);
         return flood.refused > 0 && flood.other == 15 && flood.otherRefused == 0
                    ? ""
                    : std::to_string(flood.otherRefused) + " of the other page's events refused";
       }},
  };
  int held = 0;
  for (const auto& [name, probe] : probes) {
    const std::string why = probe();
    if (why.empty()) {
      ++held;
    } else {
      std::printf("  %s: %s\n", name, why.c_str());
    }
  }
  std::printf(
      "server probes: %d of %zu hostile clients answered well (long polls, slow senders, two Host "
      "headers, a flood beside another page)\n",
      held, probes.size());
  return held == static_cast<int>(probes.size()) ? 0 : 1;
}

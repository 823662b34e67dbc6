#include "serve_probes.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace mrv_probes {

namespace {

using Clock = std::chrono::steady_clock;

int Remaining(Clock::time_point deadline) {
  return static_cast<int>(std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

std::string Host(int port) {
  return "127.0.0.1:" + std::to_string(port);
}

}  // namespace

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool SendAll(int fd, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The status line's number, once it has come; 0 when the connection closed or the deadline passed first.
int ReadStatus(int fd, Clock::time_point deadline) {
  std::string text;
  while (text.find("\r\n") == std::string::npos) {
    pollfd one{fd, POLLIN, 0};
    if (poll(&one, 1, Remaining(deadline)) <= 0) return 0;
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) return 0;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (text.rfind("HTTP/1.", 0) != 0 || text.size() < 12) return 0;
  return std::atoi(text.c_str() + 9);
}

bool Readable(int fd) {
  pollfd one{fd, POLLIN, 0};
  return poll(&one, 1, 0) > 0;
}

int StatusOf(int port, const std::string& request) {
  const int fd = Connect(port);
  if (fd < 0) return 0;
  const int status = SendAll(fd, request) ? ReadStatus(fd, Clock::now() + PATIENCE) : 0;
  close(fd);
  return status;
}

std::string PageRequest(int port) {
  return "GET / HTTP/1.1\r\nHost: " + Host(port) + "\r\nConnection: close\r\n\r\n";
}

LongPolls LongPollsThenPage(int port, int polls, NAMES names, int answers) {
  LongPolls figures;
  std::vector<int> open;
  for (int i = 0; i < polls; ++i) {
    const int fd = Connect(port);
    if (fd < 0) continue;
    const std::string client = names == NAMES::NONE  ? ""
                               : names == NAMES::ONE ? "&client=probe"
                                                     : "&client=probe-" + std::to_string(i);
    if (SendAll(fd,
                "GET /api/state?after=99999999" + client + " HTTP/1.1\r\nHost: " + Host(port) + "\r\n\r\n")) {
      open.push_back(fd);
    } else {
      close(fd);
    }
  }
  figures.polls = static_cast<int>(open.size());
  figures.page = StatusOf(port, PageRequest(port));
  const auto deadline = Clock::now() + PATIENCE;
  std::vector<bool> done(open.size(), false);
  while (figures.answered < answers && Clock::now() < deadline) {
    std::vector<pollfd> waiting;
    for (size_t i = 0; i < open.size(); ++i) {
      if (!done[i]) waiting.push_back({open[i], POLLIN, 0});
    }
    if (waiting.empty() || poll(waiting.data(), waiting.size(), Remaining(deadline)) <= 0) break;
    for (const pollfd& one : waiting) {
      if (one.revents == 0) continue;
      const size_t i = static_cast<size_t>(std::find(open.begin(), open.end(), one.fd) - open.begin());
      done[i] = true;
      figures.answered += ReadStatus(one.fd, deadline) == 200;
    }
  }
  for (size_t i = 0; i < open.size(); ++i) {
    if (!done[i]) figures.waiting += !Readable(open[i]);
    close(open[i]);
  }
  return figures;
}

SlowSenders SlowSendersThenPage(int port, int connections, std::chrono::milliseconds gap) {
  SlowSenders figures;
  const std::string request =
      "GET / HTTP/1.1\r\nHost: " + Host(port) + "\r\nX-Pad: " + std::string(200, 'p') + "\r\n\r\n";
  std::vector<int> open;
  for (int i = 0; i < connections; ++i) {
    const int fd = Connect(port);
    if (fd >= 0 && SendAll(fd, request.substr(0, 1))) open.push_back(fd);
  }
  figures.connections = static_cast<int>(open.size());
  figures.page = StatusOf(port, PageRequest(port));
  // A byte at a time, with a gap between: the request never completes before the server's patience ends.
  std::vector<bool> closed(open.size(), false);
  const auto deadline = Clock::now() + PATIENCE;
  for (size_t sent = 1;
       figures.closed < figures.connections && Clock::now() < deadline && sent < request.size() - 1; ++sent) {
    std::vector<pollfd> watch;
    for (size_t i = 0; i < open.size(); ++i) {
      if (!closed[i]) watch.push_back({open[i], POLLIN, 0});
    }
    poll(watch.data(), watch.size(), static_cast<int>(gap.count()));
    for (size_t i = 0; i < open.size(); ++i) {
      if (closed[i]) continue;
      char byte;
      // Readable with nothing to read, or a send refused: the server closed it.
      const bool ended = Readable(open[i]) ? recv(open[i], &byte, 1, MSG_DONTWAIT) <= 0
                                           : !SendAll(open[i], request.substr(sent, 1));
      if (ended) {
        closed[i] = true;
        ++figures.closed;
      }
    }
  }
  for (const int fd : open) close(fd);
  return figures;
}

Flood FloodBesideAnotherPage(int port, int events, int otherEvents) {
  Flood figures;
  httplib::Client flooding("127.0.0.1", port), other("127.0.0.1", port);
  for (httplib::Client* client : {&flooding, &other}) client->set_read_timeout(PATIENCE);
  const auto hover = [](const char* page, int i) {
    return std::string(R"({"type":"hover","client":")") + page + R"(","x":)" + std::to_string(300 + i % 50) +
           R"(,"y":100})";
  };
  const auto post = [](httplib::Client& client, const std::string& body) {
    const auto answer = client.Post("/api/event", body, "application/json");
    return answer ? answer->status : 0;
  };
  for (int i = 0; i < events; ++i) {
    const int status = post(flooding, hover("flooding-page", i));
    ++figures.flooded;
    figures.refused += status == 429;
    // The other page's events come in the middle of the flood, once its refusals have begun.
    if (i == events / 2) {
      for (int k = 0; k < otherEvents; ++k) {
        const int mine = post(other, hover("other-page", k));
        ++figures.other;
        figures.otherRefused += mine != 202;
      }
    }
  }
  return figures;
}

}  // namespace mrv_probes

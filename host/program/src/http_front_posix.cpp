#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mhost/program/http_front.h"

namespace mhost {

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks for deadlines that passed, at the most.
constexpr auto TICK = std::chrono::milliseconds(50);
constexpr size_t CHUNK = 16384;

bool SameText(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) &&
         std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

const char* StatusText(int status) {
  switch (status) {
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Bad Request";
  }
}

std::string Address(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof(text));
  return text;
}

int PortOf(const sockaddr_storage& address) {
  return address.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) : 0;
}

}  // namespace

struct HttpFront::Connection {
  enum class Phase { READING, WORKING, PARKED, WRITING };
  int fd = -1;
  Phase phase = Phase::READING;
  Clock::time_point deadline;
  bool watched = false;   // in the poller's set
  std::string in;         // what arrived and is not yet answered
  size_t requestEnd = 0;  // in[0, requestEnd) is the request a worker runs
  bool started = false;   // a byte of the next request arrived
  std::string out;
  size_t sent = 0;
  size_t served = 0;
  bool closeAfter = false;  // once the answer is out
  bool due = false;         // a parked request's wait is over: it answers now
  // Set by Park while a worker runs the request.
  bool parking = false, parked = false;
  std::string client;
  uint64_t after = 0;
  Clock::time_point parkedUntil;
};

namespace {

// A request already read, for the library's parser; what it writes goes into the connection's buffer.
class BufferStream : public httplib::Stream {
 public:
  BufferStream(const std::string& in, size_t end, std::string& out, int fd)
      : in_(in), end_(end), out_(out), fd_(fd) {}
  bool is_readable() const override { return at_ < end_; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, end_ - at_);
    std::memcpy(ptr, in_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { Name(getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Name(getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  void Name(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (get(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    ip = Address(address);
    port = PortOf(address);
  }

  const std::string& in_;
  size_t end_, at_ = 0;
  std::string& out_;
  int fd_;
};

thread_local HttpFront::Connection* g_running = nullptr;  // the request this worker runs

}  // namespace

HttpFront::HttpFront(HttpRoutes& routes, FrontLimits limits) : routes_(routes), limits_(limits) {}

HttpFront::~HttpFront() {
  Stop();
  for (const int fd : {listener_, poller_, bell_}) {
    if (fd >= 0) close(fd);
  }
}

int HttpFront::Bind(int port) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return -1;
  // Not SO_REUSEPORT: no other server may share the port.
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof(address);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 128) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    listener_ = -1;
    return -1;
  }
  return ntohs(address.sin_port);
}

void HttpFront::Start() {
  poller_ = epoll_create1(EPOLL_CLOEXEC);
  bell_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  for (const int fd : {listener_, bell_}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(poller_, EPOLL_CTL_ADD, fd, &event);
  }
  for (size_t i = 0; i < std::max<size_t>(limits_.workers, 1); ++i) workers_.emplace_back([this] { Work(); });
  loop_ = std::thread([this] { Loop(); });
}

void HttpFront::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  Notify();
  if (loop_.joinable()) loop_.join();
}

bool HttpFront::Park(const std::string& client, uint64_t after, Clock::time_point deadline) {
  Connection* c = g_running;
  if (c == nullptr || c->due) return false;
  std::lock_guard lock(mutex_);
  if (stopping_ || parkedCount_ >= limits_.parked || parkedBy_[client] >= limits_.parkedPerClient) {
    if (parkedBy_[client] == 0) parkedBy_.erase(client);
    return false;
  }
  ++parkedBy_[client];
  ++parkedCount_;
  c->parking = true;
  c->client = client;
  c->after = after;
  c->parkedUntil = deadline;
  return true;
}

void HttpFront::Reached(uint64_t value) {
  {
    std::lock_guard lock(mutex_);
    reached_ = std::max(reached_, value);
    woken_ = true;
  }
  Notify();
}

void HttpFront::Notify() {
  const uint64_t one = 1;
  if (bell_ >= 0 && write(bell_, &one, sizeof(one)) < 0) {
    // Full only when the loop has a wake-up pending anyway.
  }
}

void HttpFront::Work() {
  for (;;) {
    Connection* c = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !ready_.empty(); });
      if (stopping_) return;
      c = ready_.front();
      ready_.pop_front();
    }
    g_running = c;
    BufferStream stream(c->in, c->requestEnd, c->out, c->fd);
    bool closed = false;
    routes_.Answer(stream, c->closeAfter || c->served + 1 >= limits_.requestsPerConnection, closed);
    if (closed) c->closeAfter = true;
    g_running = nullptr;
    {
      std::lock_guard lock(mutex_);
      finished_.push_back(c);
    }
    Notify();
  }
}

void HttpFront::Interest(Connection& c, uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.fd = c.fd;
  if (events == 0) {
    if (c.watched) epoll_ctl(poller_, EPOLL_CTL_DEL, c.fd, nullptr);
    c.watched = false;
    return;
  }
  epoll_ctl(poller_, c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &event);
  c.watched = true;
}

void HttpFront::Close(int fd) {
  const auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  if (c.parked) {
    std::lock_guard lock(mutex_);
    if (--parkedBy_[c.client] == 0) parkedBy_.erase(c.client);
    --parkedCount_;
  }
  Interest(c, 0);
  close(fd);
  connections_.erase(it);
}

void HttpFront::Accept() {
  for (;;) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (connections_.size() >= limits_.connections) {
      close(fd);
      continue;
    }
    // Small answers go out at once rather than wait for the client's delayed acknowledgement.
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->deadline = Clock::now() + limits_.idle;
    Interest(*c, EPOLLIN | EPOLLRDHUP);
    connections_[fd] = std::move(c);
  }
}

void HttpFront::Receive(Connection& c) {
  // Enough for one whole request and the start of the next; the rest waits in the socket.
  const size_t room = limits_.head + limits_.body + CHUNK;
  bool ended = false;
  while (c.in.size() < room) {
    char buffer[CHUNK];
    const ssize_t n = recv(c.fd, buffer, std::min(sizeof(buffer), room - c.in.size()), 0);
    if (n > 0) {
      c.in.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) ended = true;
    if (n == 0 || errno != EINTR) break;
  }
  const int fd = c.fd;
  Examine(c);
  if (!ended || connections_.count(fd) == 0) return;
  // The client will send no more: what it sent in full is still answered.
  if (c.phase == Connection::Phase::READING) {
    Close(fd);
  } else {
    c.closeAfter = true;
  }
}

// Whether the bytes so far hold a whole request; if so, it goes to a worker.
void HttpFront::Examine(Connection& c) {
  if (c.phase != Connection::Phase::READING || c.in.empty()) return;
  if (!c.started) {
    c.started = true;
    c.deadline = Clock::now() + limits_.request;
  }
  const size_t end = c.in.find("\r\n\r\n");
  if (end == std::string::npos || end + 4 > limits_.head) {
    if (c.in.size() >= limits_.head) Refuse(c, 431, "the request's head is too large");
    return;
  }
  const size_t headEnd = end + 4;
  // Only the framing is read here; the library parses the rest.
  size_t length = 0;
  int lengths = 0;
  for (size_t at = c.in.find("\r\n") + 2; at < end;) {
    const size_t lineEnd = c.in.find("\r\n", at);
    const std::string line = c.in.substr(at, lineEnd - at);
    at = lineEnd + 2;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (SameText(name, "transfer-encoding")) {
      Refuse(c, 411, "a request body needs its Content-Length");
      return;
    }
    if (SameText(name, "content-length")) {
      if (++lengths > 1 || value.empty() || value.size() > 9 ||
          value.find_first_not_of("0123456789") != std::string::npos) {
        Refuse(c, 400, "the request's Content-Length is not one number");
        return;
      }
      length = std::stoul(value);
    }
  }
  if (length > limits_.body) {
    Refuse(c, 413, "the request's body is too large");
    return;
  }
  if (c.in.size() < headEnd + length) return;
  c.requestEnd = headEnd + length;
  Dispatch(c, false);
}

void HttpFront::Dispatch(Connection& c, bool due) {
  c.phase = Connection::Phase::WORKING;
  c.due = due;
  c.out.clear();
  c.sent = 0;
  Interest(c, 0);
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(&c);
  }
  work_.notify_one();
}

// Back from a worker: the answer goes out, or the request waits.
void HttpFront::Finish(Connection& c) {
  if (c.parking) {
    c.parking = false;
    c.parked = true;
    c.out.clear();
    bool now;
    {
      std::lock_guard lock(mutex_);
      now = reached_ > c.after;
    }
    c.phase = Connection::Phase::PARKED;
    c.deadline = c.parkedUntil;
    Interest(c, EPOLLRDHUP);
    if (now) Wake(c, false);
    return;
  }
  c.in.erase(0, c.requestEnd);
  c.requestEnd = 0;
  if (++c.served >= limits_.requestsPerConnection) c.closeAfter = true;
  c.phase = Connection::Phase::WRITING;
  c.deadline = Clock::now() + limits_.answer;
  Send(c);
}

void HttpFront::Send(Connection& c) {
  while (c.sent < c.out.size()) {
    const ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Interest(c, EPOLLOUT | EPOLLRDHUP);
      return;
    } else {
      Close(c.fd);
      return;
    }
  }
  if (c.closeAfter) {
    // What the client sent beyond its request is read first, so that closing sends no reset before
    // the client has the answer.
    shutdown(c.fd, SHUT_WR);
    char buffer[CHUNK];
    while (recv(c.fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
    }
    Close(c.fd);
    return;
  }
  c.out.clear();
  c.sent = 0;
  c.phase = Connection::Phase::READING;
  c.started = false;
  c.deadline = Clock::now() + limits_.idle;
  Interest(c, EPOLLIN | EPOLLRDHUP);
  Examine(c);
}

void HttpFront::Refuse(Connection& c, int status, const char* reason) {
  const std::string body = std::string("{\"error\":\"") + reason + "\"}";
  c.out = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
  c.sent = 0;
  c.closeAfter = true;
  c.phase = Connection::Phase::WRITING;
  c.deadline = Clock::now() + limits_.answer;
  Send(c);
}

// A parked request runs again: to answer what it waited for, or, when due, whatever there is.
void HttpFront::Wake(Connection& c, bool due) {
  {
    std::lock_guard lock(mutex_);
    if (--parkedBy_[c.client] == 0) parkedBy_.erase(c.client);
    --parkedCount_;
  }
  c.parked = false;
  Dispatch(c, due);
}

void HttpFront::Expire(Clock::time_point now) {
  std::vector<Connection*> due;
  for (auto& [fd, c] : connections_) {
    if (c->phase != Connection::Phase::WORKING && c->deadline <= now) due.push_back(c.get());
  }
  for (Connection* c : due) {
    // Too slow to send a request, idle too long, or too slow to take its answer: closed. A parked
    // request's wait is over: it answers.
    if (c->phase == Connection::Phase::PARKED)
      Wake(*c, true);
    else
      Close(c->fd);
  }
}

// One readiness the poller told: a new connection, the bell, or a connection ready for its phase.
void HttpFront::Ready(const epoll_event& event) {
  const int fd = event.data.fd;
  if (fd == listener_) {
    Accept();
    return;
  }
  if (fd == bell_) {
    uint64_t rung;
    while (read(bell_, &rung, sizeof(rung)) > 0) {
    }
    return;
  }
  const auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  const uint32_t what = event.events;
  switch (c.phase) {
    case Connection::Phase::READING:
      if (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) Receive(c);
      break;
    case Connection::Phase::WRITING:
      if (what & (EPOLLHUP | EPOLLERR))
        Close(fd);
      else if (what & EPOLLOUT)
        Send(c);
      break;
    case Connection::Phase::PARKED:
      // A client that went away no longer waits.
      Close(fd);
      break;
    case Connection::Phase::WORKING:
      break;
  }
}

// What the workers handed back: answers to send, and parked polls a newer version wakes. False once
// the front stops.
bool HttpFront::TakeBack() {
  std::deque<Connection*> finished;
  bool woken;
  uint64_t reached;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    finished.swap(finished_);
    woken = woken_;
    woken_ = false;
    reached = reached_;
  }
  for (Connection* c : finished) Finish(*c);
  if (woken) {
    std::vector<Connection*> ready;
    for (auto& [fd, c] : connections_) {
      if (c->phase == Connection::Phase::PARKED && c->after < reached) ready.push_back(c.get());
    }
    for (Connection* c : ready) Wake(*c, false);
  }
  return true;
}

void HttpFront::Loop() {
  epoll_event events[64];
  auto scanned = Clock::now();
  for (;;) {
    const int n = epoll_wait(poller_, events, 64, static_cast<int>(TICK.count()));
    for (int i = 0; i < n; ++i) Ready(events[i]);
    if (!TakeBack()) break;
    const auto now = Clock::now();
    if (now - scanned >= TICK) {
      scanned = now;
      Expire(now);
    }
  }
  while (!connections_.empty()) Close(connections_.begin()->first);
  if (listener_ >= 0) {
    close(listener_);
    listener_ = -1;
  }
}

}  // namespace mhost

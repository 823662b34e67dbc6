#pragma once
// The live view's connections, held by one thread that waits on all of them at once: idle ones, ones
// still sending their request, answers still being taken, and long polls parked until their answer is
// due. A worker runs a request only once all its bytes have arrived, through the HTTP library's parser
// and routes, and writes the answer into a buffer that the waiting thread sends on. So no client holds
// a worker by sending, reading or waiting slowly: a worker's time is the handler's own.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct epoll_event;

namespace mhost {

struct FrontLimits {
  size_t workers = 4;
  size_t connections = 512;                 // held at once; further ones are closed as they come
  std::chrono::milliseconds idle{5000};     // a kept-alive connection's wait for its next request
  std::chrono::milliseconds request{5000};  // from a request's first byte to its last
  std::chrono::milliseconds answer{10000};  // for the client to take a whole answer
  size_t head = 16384;                      // bytes of a request line and its headers
  size_t body = 1024;                       // larger bodies are refused unread, the connection closed
  size_t requestsPerConnection = 1000;      // then the connection is closed after its answer
  size_t parked = 256;                      // long polls waiting at once
  size_t parkedPerClient = 2;               // of those, with one client's name (or with none)
};

// The routes and the parser: the library's server, used only to answer requests already read.
class HttpRoutes : public httplib::Server {
 public:
  bool Answer(httplib::Stream& stream, bool close, bool& closed) {
    return process_request(stream, close, closed, nullptr);
  }
};

class HttpFront {
 public:
  HttpFront(HttpRoutes& routes, FrontLimits limits);
  ~HttpFront();

  // Listens on 127.0.0.1; port 0 takes any free one. The port, or -1.
  int Bind(int port);
  // Serves on threads of its own until Stop.
  void Start();
  // Closes every connection, the parked polls' unanswered, and ends the threads.
  void Stop();

  // From a handler, for the request it runs: waits, without a worker, until Reached passes `after` or
  // the deadline; then the request is run again and should answer. False when the request must be
  // answered now: its wait is over, or the client (by the name it gave, empty for none) or all clients
  // together already have as many parked as they may.
  bool Park(const std::string& client, uint64_t after, std::chrono::steady_clock::time_point deadline);
  // What parked requests wait for: every one parked with a smaller `after` runs again.
  void Reached(uint64_t value);

  struct Connection;  // the loop's own, but for the request a worker runs

 private:
  void Loop();
  void Ready(const epoll_event& event);
  bool TakeBack();
  void Work();
  void Accept();
  void Receive(Connection& c);
  void Examine(Connection& c);
  void Dispatch(Connection& c, bool due);
  void Finish(Connection& c);
  void Wake(Connection& c, bool due);
  void Send(Connection& c);
  void Refuse(Connection& c, int status, const char* reason);
  void Close(int fd);
  void Interest(Connection& c, uint32_t events);
  void Expire(std::chrono::steady_clock::time_point now);
  void Notify();

  HttpRoutes& routes_;
  FrontLimits limits_;
  int listener_ = -1, poller_ = -1, bell_ = -1;
  std::map<int, std::unique_ptr<Connection>> connections_;  // the loop's own
  std::thread loop_;
  std::vector<std::thread> workers_;

  mutable std::mutex mutex_;  // what the loop, the workers and Reached share
  std::condition_variable work_;
  std::deque<Connection*> ready_;     // complete requests for the workers
  std::deque<Connection*> finished_;  // answered requests back to the loop
  std::map<std::string, size_t> parkedBy_;
  size_t parkedCount_ = 0;
  uint64_t reached_ = 0;
  bool woken_ = false;  // Reached moved since the loop last looked
  bool stopping_ = false;
};

}  // namespace mhost

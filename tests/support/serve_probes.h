#pragma once
// Hostile clients of morvane-host serve, as probes a test or a reliability figure can run against a
// server on a loopback port. Each answers what it saw; none judges it.
#include <chrono>
#include <string>
#include <vector>

namespace mrv_probes {

// How long a probe waits for any one answer before it counts it as none.
inline constexpr auto PATIENCE = std::chrono::seconds(20);

// A connection of the probe's own, to 127.0.0.1: the socket, or -1.
int Connect(int port);
bool SendAll(int fd, const std::string& text);
// The status line's number once it has come; 0 when the connection closed or the deadline passed first.
int ReadStatus(int fd, std::chrono::steady_clock::time_point deadline);
// Whether the server sent something (or closed) already.
bool Readable(int fd);

// The status of the answer to a raw request on a fresh connection; 0 when none came.
int StatusOf(int port, const std::string& request);

// A plain GET of the page, with the server's own Host.
std::string PageRequest(int port);

// Whose long polls: no name (as an image tag of another page sends them), one name, or each its own.
enum class NAMES { NONE, ONE, EACH };
struct LongPolls {
  int polls = 0;
  int page = 0;      // the page's status, asked for while the polls wait
  int answered = 0;  // polls answered before the probe looked
  int waiting = 0;   // polls still unanswered then
};
// Opens long polls for a version the server will not reach soon, then asks for the page; then waits
// until `answers` polls have been answered (or PATIENCE passed) and counts those still waiting.
LongPolls LongPollsThenPage(int port, int polls, NAMES names, int answers);

struct SlowSenders {
  int connections = 0;
  int page = 0;    // the page's status, asked for while they send
  int closed = 0;  // of the slow connections, those the server closed before their request was whole
};
// Opens connections that send a request a byte at a time, a byte every `gap`, and asks for the page
// among them; then keeps sending until the server has closed each or PATIENCE passed.
SlowSenders SlowSendersThenPage(int port, int connections, std::chrono::milliseconds gap);

struct Flood {
  int flooded = 0, refused = 0;     // the flooding page's events, and those refused for the rate
  int other = 0, otherRefused = 0;  // a second page's events in the middle of the flood
};
// One page posts `events` hovers as fast as it can while another posts `otherEvents`.
Flood FloodBesideAnotherPage(int port, int events, int otherEvents);

}  // namespace mrv_probes

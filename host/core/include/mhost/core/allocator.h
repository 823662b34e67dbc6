#pragma once
// The core runtime's allocator: every block has the 8-byte count word in front of it, live blocks and
// bytes are counted, and allocations fail on request.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "mhost/core/options.h"

namespace mhost {

struct BlockInfo {
  int64_t size = 0;
  std::string site;  // "file:line" of the request
  uint64_t serial = 0;
};

class Allocator {
 public:
  using FaultSink = std::function<void(const std::string&)>;

  explicit Allocator(FaultSink sink) : sink_(std::move(sink)) {}
  ~Allocator();

  // A site of null records no source position (the host's own blocks).
  void* Alloc(int64_t size, bool clear, const char* file, int64_t line);
  void* Realloc(void* block, int64_t size, const char* file, int64_t line);
  void Free(void* block);

  void SetFault(const AllocationFault& fault);
  int64_t Attempts() const;
  // How many requests the fault has refused so far, and where the first of them came from ("file:line",
  // "host" for the host's own blocks); empty while none was refused.
  int64_t Refusals() const;
  std::string FirstRefusedSite() const;
  int64_t LiveBlocks() const;
  int64_t LiveBytes() const;
  bool Owns(const void* block) const;
  // One line per block still live, oldest first.
  std::vector<std::string> LeakReport() const;

 private:
  bool ShouldFail(const char* file, int64_t line);

  FaultSink sink_;
  mutable std::mutex mutex_;
  std::unordered_map<const void*, BlockInfo> live_;
  int64_t liveBytes_ = 0;
  int64_t attempts_ = 0;
  uint64_t serial_ = 0;
  AllocationFault fault_;
  int64_t refusals_ = 0;
  std::string firstRefusedSite_;
};

}  // namespace mhost

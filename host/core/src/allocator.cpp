/*
 * Hands out heap blocks while keeping a ledger of the live ones, so that leaks, double frees and
 * foreign pointers can be reported. Alloc enters a block into live_, Free takes it out, and
 * Realloc is built from the two. A configurable fault makes chosen allocations answer null. The
 * ledger and the counters share one mutex, which ShouldFail expects its caller to hold.
 */
#include "mhost/core/allocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace mhost {

namespace {

// Payloads stay 16-byte aligned: [magic][count word][payload ...].
constexpr size_t HEADER = 16;
constexpr uint64_t MAGIC = 0x4D52564B4C4F4342ull;

char* BaseOf(const void* block) {
  return const_cast<char*>(static_cast<const char*>(block)) - HEADER;
}

std::string Describe(const void* block) {
  std::ostringstream out;
  out << block;
  return out.str();
}

}  // namespace

Allocator::~Allocator() {
  for (auto& [block, info] : live_) std::free(BaseOf(block));
}

// Counts the attempt even when no fault is set. With nth = 3, attempts 1 and 2 pass and 3 fails; 4
// passes again unless the fault is persistent.
bool Allocator::ShouldFail(const char* file, int64_t line) {
  ++attempts_;
  if (fault_.nth <= 0) return false;
  if (fault_.persistent ? attempts_ < fault_.nth : attempts_ != fault_.nth) return false;
  if (refusals_++ == 0)
    firstRefusedSite_ = file != nullptr ? std::string(file) + ":" + std::to_string(line) : "host";
  return true;
}

void* Allocator::Alloc(int64_t size, bool clear, const char* file, int64_t line) {
  std::lock_guard lock(mutex_);
  if (ShouldFail(file, line)) return nullptr;
  if (size < 0) {
    sink_("allocation of negative size " + std::to_string(size));
    return nullptr;
  }
  auto* base = static_cast<char*>(std::malloc(HEADER + static_cast<size_t>(size)));
  if (base == nullptr) return nullptr;
  std::memcpy(base, &MAGIC, sizeof(MAGIC));
  std::memset(base + 8, 0, 8);
  // Unset bytes are filled with a pattern so that a reader of uncleared memory sees garbage, not zeros.
  std::memset(base + HEADER, clear ? 0 : 0xA5, static_cast<size_t>(size));
  void* block = base + HEADER;
  BlockInfo info;
  info.size = size;
  info.serial = ++serial_;
  if (file != nullptr) info.site = std::string(file) + ":" + std::to_string(line);
  live_.emplace(block, std::move(info));
  liveBytes_ += size;
  return block;
}

// A null block makes this a plain allocation. Failure leaves the old block alive and still the
// caller's; size 0 does not free but answers a new empty block.
void* Allocator::Realloc(void* block, int64_t size, const char* file, int64_t line) {
  if (block == nullptr) return Alloc(size, false, file, line);
  int64_t oldSize = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = live_.find(block);
    if (it == live_.end()) {
      sink_("realloc of unknown block " + Describe(block));
      return nullptr;
    }
    oldSize = it->second.size;
  }
  // The lock is released by now because Alloc and Free take it themselves.
  void* grown = Alloc(size, false, file, line);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, static_cast<size_t>(std::min(oldSize, size)));
  // The count word sits in the 8 bytes before the payload; copying it keeps the references and
  // flag bits across the move.
  std::memcpy(BaseOf(grown) + 8, BaseOf(block) + 8, 8);
  Free(block);
  return grown;
}

void Allocator::Free(void* block) {
  if (block == nullptr) return;
  std::lock_guard lock(mutex_);
  auto it = live_.find(block);
  // An unknown address is only reported, since handing it to std::free could corrupt the heap.
  if (it == live_.end()) {
    sink_("free of unknown or already freed block " + Describe(block));
    return;
  }
  liveBytes_ -= it->second.size;
  live_.erase(it);
  std::free(BaseOf(block));
}

// Counting restarts, so nth is relative to this call and not to the allocator's start.
void Allocator::SetFault(const AllocationFault& fault) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  attempts_ = 0;
  refusals_ = 0;
  firstRefusedSite_.clear();
}

int64_t Allocator::Attempts() const {
  std::lock_guard lock(mutex_);
  return attempts_;
}

int64_t Allocator::Refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

std::string Allocator::FirstRefusedSite() const {
  std::lock_guard lock(mutex_);
  return firstRefusedSite_;
}

int64_t Allocator::LiveBlocks() const {
  std::lock_guard lock(mutex_);
  return static_cast<int64_t>(live_.size());
}

int64_t Allocator::LiveBytes() const {
  std::lock_guard lock(mutex_);
  return liveBytes_;
}

bool Allocator::Owns(const void* block) const {
  std::lock_guard lock(mutex_);
  return live_.count(block) != 0;
}

std::vector<std::string> Allocator::LeakReport() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<uint64_t, std::string>> rows;
  for (const auto& [block, info] : live_) {
    rows.emplace_back(info.serial, "leaked block of " + std::to_string(info.size) + " bytes from " +
                                       (info.site.empty() ? std::string("the host") : info.site));
  }
  // Serials grow with each allocation, so the rows come out in allocation order, whatever order
  // live_ has; a reallocated block counts from its last move.
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> report;
  report.reserve(rows.size());
  for (auto& row : rows) report.push_back(std::move(row.second));
  return report;
}

}  // namespace mhost

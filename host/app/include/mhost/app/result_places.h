#pragma once
// Where the host's entries that produce a reference (a string or a file name) put it: a word of the
// host's own, whose address is the entry's answer, while the caller's slot is left as it was given. The
// caller takes the reference from the answered word and clears it; a word still holding one when the
// same thread is answered again, or at unload, is a fault, and the host releases what it holds.
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace mhost {

class Allocator;

class ResultPlaces {
 public:
  explicit ResultPlaces(Allocator& memory) : memory_(memory) {}
  ~ResultPlaces() { ReportAndRelease(); }
  ResultPlaces(const ResultPlaces&) = delete;
  ResultPlaces& operator=(const ResultPlaces&) = delete;

  // The calling thread's word, holding object (null for an empty result), for the entry named.
  void* Hold(const char* entry, void* object);
  // Faults for every reference nobody took; releases it.
  void ReportAndRelease();

 private:
  struct Place {
    void* object = nullptr;
    std::string entry;
  };
  void Check(Place& place);

  Allocator& memory_;
  std::mutex mutex_;
  // One word per thread, so threads answered at once never see each other's.
  std::map<std::thread::id, Place> places_;
};

}  // namespace mhost

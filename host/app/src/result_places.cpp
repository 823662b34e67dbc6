/*
 * Hands each thread a place to receive a returned object reference, and checks that the previous
 * reference was taken out before the place is used again or all places are dropped.
 */
#include "mhost/app/result_places.h"

#include "mhost/core/context.h"
#include "mhost/core/objects.h"

namespace mhost {

void ResultPlaces::Check(Place& place) {
  // Null means the caller took the reference; otherwise it is still owned here and must be
  // released.
  if (place.object == nullptr) return;
  CoreContext::RecordFault("the reference that " + place.entry +
                           " answered was left in its place instead of being taken");
  ReleaseObject(memory_, place.object);
  place.object = nullptr;
}

void* ResultPlaces::Hold(const char* entry, void* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  Place& place = places_[std::this_thread::get_id()];
  Check(place);
  place.object = object;
  place.entry = entry;
  return &place.object;
}

void ResultPlaces::ReportAndRelease() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [thread, place] : places_) Check(place);
  places_.clear();
}

}  // namespace mhost

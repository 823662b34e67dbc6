/*
 * Tracks the 32-byte objects that Hand gives out, so that the free entry releases only pointers
 * found in the set and leftovers are reported as one fault before they are freed.
 */
#include "mhost/app/handed_objects.h"

#include <string>

#include "mhost/app/host_application.h"
#include "mhost/app/session.h"
#include "mhost/core/allocator.h"
#include "mhost/core/trace.h"

namespace mhost {

namespace {

constexpr int32_t FREE_ENTRY = 4;
constexpr int64_t HANDED_OBJECT_BYTES = 32;

void FreeHandedObject(void* object) {
  Session::Current()->App().CountCall(TABLE_HANDED_OBJECTS, FREE_ENTRY);
  Session::Current()->App().Handed().Free(object);
}

}  // namespace

HandedObjects::~HandedObjects() {
  ReportAndRelease();
}

void* HandedObjects::Hand() {
  void* object = allocator_.Alloc(HANDED_OBJECT_BYTES, true, nullptr, 0);
  if (object != nullptr) objects_.insert(object);
  return object;
}

void HandedObjects::Free(void* object) {
  // Erasing is both the test and the removal, so a second free of the same pointer is a fault and
  // never reaches the allocator.
  if (objects_.erase(object) == 0) {
    Session::RecordFault(object == nullptr
                             ? std::string("position 16.4 given null")
                             : std::string("position 16.4 given a pointer it never handed out"));
    return;
  }
  allocator_.Free(object);
}

void HandedObjects::ReportAndRelease() {
  if (!objects_.empty())
    Session::RecordFault(std::to_string(objects_.size()) + " objects of position 16 were never given back");
  for (void* object : objects_) allocator_.Free(object);
  // Emptying the set lets the destructor run this again after HostApplication has called it,
  // without a second report or a double free.
  objects_.clear();
}

void InstallHandedObjectEntries(HostApplication& app) {
  app.SetEntry(TABLE_HANDED_OBJECTS, FREE_ENTRY, MHOST_TRACED(FreeHandedObject));
}

}  // namespace mhost

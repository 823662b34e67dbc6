#pragma once
// Host objects that operations of position 16 hand to a plug-in, which gives each back through entry 4
// once it is done with it. Each is an allocator block; what it stands for is the handing operation's.
//
// Position 16:
//   4  void (void* object): frees an object handed over; a null or unknown pointer is a fault (the
//      plug-in spares the call for an empty variable)
#include <cstddef>
#include <cstdint>
#include <set>

namespace mhost {

class Allocator;
class HostApplication;

class HandedObjects {
 public:
  explicit HandedObjects(Allocator& allocator) : allocator_(allocator) {}
  ~HandedObjects();
  HandedObjects(const HandedObjects&) = delete;
  HandedObjects& operator=(const HandedObjects&) = delete;

  // A new object for the plug-in, or null when out of memory.
  void* Hand();
  void Free(void* object);
  size_t Live() const { return objects_.size(); }
  // Faults for every object the plug-in never gave back; then frees them.
  void ReportAndRelease();

 private:
  Allocator& allocator_;
  std::set<void*> objects_;
};

void InstallHandedObjectEntries(HostApplication& app);

}  // namespace mhost

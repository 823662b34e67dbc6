#include "mrv_filename.h"

#include "zarnu/baseref.h"
#include "zarnu/memory.h"

namespace mrv {

void FreeFilename(Filename* name) {
  FilenameDestroy(name);
  if (name->object != nullptr) {
    zarnu::ReleaseReference(name->object, &zarnu::Free);
    name->object = nullptr;
  }
}

}  // namespace mrv

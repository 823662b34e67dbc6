#pragma once
// The machine information of the core runtime, read from this machine's processor:
//   application  GetMachineInfo@c916016dbfde0060  Result<void*>* (Result<void*>* slot): the data
//                dictionary, with one more reference for the caller
//   datadictionary GetData@2eae62019803af60  Result<Data>* (slot, const void* dictionary, const Id* key):
//                the bool under "net.zarnu.machineinfo.support<feature>" (false for a key it lacks);
//                Free@0 is never reached: the host keeps a reference of its own. A Data is (type object,
//                storage word): the core's "net.zarnu.datatype.bool" with one reference for the caller and
//                the value in the word.
#include <vector>

#include "mhost/core/methods.h"

namespace mhost {

std::vector<CoreMethod> ApplicationMethods();
std::vector<CoreMethod> DataDictionaryMethods();

}  // namespace mhost

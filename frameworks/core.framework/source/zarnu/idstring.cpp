// Identifiers made from and turned into core strings.
#include "zarnu/errorbase.h"
#include "zarnu/internedid.h"
#include "zarnu/string.h"
#include "zarnu/utilities/apibaseid.h"

namespace zarnu {

// The text pointer is taken before Reset, and false can only come from InitFromBlock. A null or
// empty string counts as success and leaves the identifier as Reset made it.
bool Id::InitFromCString(const CString& cstring) {
  int64_t length = 0;
  const char* bytes = CStringText(cstring, &length);
  Reset();
  if (bytes == nullptr || length <= 0) return true;
  return InitFromBlock(bytes, length);
}

bool Id::InitFromString(const String& string) {
  Reset();
  const CString converted = CStringFromString(string, Utf8Encoding());
  // A null byte string for a non-empty text means the conversion failed.
  if (converted.IsNull()) return GetLength(string) == 0;
  return InitFromCString(converted);
}

// The conversion works on a temporary, so running out of memory returns before Intern can drop the
// block already held.
Result<void> InternedId::InitFromString(const String& string) {
  Id copy;
  if (!copy.InitFromString(string))
    return ResultFailure(RaiseError(RESULTBASE_OUT_OF_MEMORY, ERROR_TYPE::OUT_OF_MEMORY));
  return Intern(copy);
}

Result<void> InternedId::InitFromCString(const CString& cstring) {
  Id copy;
  if (!copy.InitFromCString(cstring)) {
    return ResultFailure(RaiseError(RESULTBASE_OUT_OF_MEMORY, ERROR_TYPE::OUT_OF_MEMORY));
  }
  return Intern(copy);
}

// An identifier may have a null text pointer; an empty literal then stands in for it.
String InternedId::ToString() const {
  const Id& id = Get();
  return StringFromCText(id.text != nullptr ? id.text : "", static_cast<int64_t>(id.Length()));
}

}  // namespace zarnu

// The other side of each clash of handles.cpp; overloads within one file are no clash.
namespace mhost {

namespace {

const char* const PAGE = R"page({ void Exported() {} })page";      // in a literal, not a name
const char* const QUOTED = R"("; int Columns() { return 0; } ")";  // nor in one with quotes
CHECK_LIMIT(2);

void Free(int handle) {  // clash
  (void)handle;
}
void Local(int) {}
void Local(double) {}

}  // namespace

inline long Widen(long value) {  // clash
  return value;
}

template <typename T>
inline T Halve(T value) {  // clash
  return value / 2;
}

namespace {
int Twice(int value);  // clash
int Count() {          // Holder::Count of handles.cpp is a member
  return 3;
}
}  // namespace

}  // namespace mhost

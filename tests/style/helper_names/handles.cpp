// Helpers of check_helper_names.py's fixture: the lines marked "clash" are the places it must name.
namespace mhost {

class Thing {
 public:
  void Free();
  bool operator==(const Thing& other) const;
};

void Thing::Free() {}  // a member, not a helper
bool Thing::operator==(const Thing&) const {
  return true;
}

namespace {

constexpr int LIMIT = 4;

void Free(void* object) {  // clash
  (void)object;
}

template <typename T>
T Widen(T value) {  // clash
  return value + LIMIT;
}

struct Holder {
  int Count() const { return 1; }  // a member, not a helper
};

struct Counter {
  int Count() const;
};
int Counter::Count() const {  // a member defined out of its class, not a helper
  return 2;
}

int Halve(int value) {  // clash
  return value / 2;
}

CHECK_LIMIT(LIMIT);  // a macro, not a helper

}  // namespace

static int Twice(int value) {  // clash
  return 2 * value;
}

int Exported(int value) {  // declared in a header: the linker keeps such names apart
  return value;
}

}  // namespace mhost

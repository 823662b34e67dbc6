#pragma once
// Declarations the contract check must judge; each line it must report ends in "// fault".
#include <cstdint>

namespace sample {

// [any time, any thread] A tagged function.
int32_t Tagged(int32_t value);
// [bound, any thread, caller owns] One tag for a run of overloads.
int32_t Run(int32_t value);
int64_t Run(int64_t value);

int32_t Untagged(int32_t value);  // fault

// A comment without a tag.
void Plain();  // fault
// [later, main thread] The first term must say when.
void WrongWhen();  // fault
// [hosted, main thread, any thread] One thread term only.
void TwoThreads();  // fault
// [hosted, main thread, sometimes] A term outside the vocabulary.
void UnknownTerm();  // fault
// [tool] A function needs its thread.
void NoThread();  // fault

// [any time, any thread] A template with its body.
template <typename T>
T Twice(T value) {
  return value + value;
}
inline int32_t AfterABody() {
  return 0;
}

inline int32_t AfterAGap() {  // fault
  return 0;
}

#define SAMPLE_DECLARE(name) int32_t name()
SAMPLE_DECLARE(Declared);

enum class MODE : int32_t { NONE, ALL };
inline constexpr int32_t LIMIT = 3;

struct Record {
  int32_t count;  // [value] Tagged on its line.
  // [borrowed] Tagged above.
  const char* text;
  int32_t flags;  // fault
  // [value, null ok] A field's tag is its own; a run does not cover it.
  int32_t* more;
  alignas(8) unsigned char storage[8];  // [host owns] A field, though it has parentheses.
  alignas(8) unsigned char other[8];    // fault
  static constexpr int32_t SIZE = 16;

  // [any time, any thread] Operators are functions.
  bool operator==(const Record& other) const;
  Record& operator=(const Record& other) = delete;
};

class Tool {
 public:
  // [hosted, main thread] Built with an initialiser list that holds braces.
  Tool() : counts_{0, 0}, name_(nullptr) {}
  virtual ~Tool();

  bool Untagged();  // fault
  // [tool, main thread] What the host calls.
  virtual bool Press(int32_t x, int32_t y);

 protected:
  bool Helper();  // fault

 private:
  bool Hidden();
  int32_t counts_[2];
  const char* name_;
};

namespace detail {
int32_t Machinery();
}  // namespace detail

// ---- Behind the author's API: nothing below is checked ----
int32_t Underneath();

}  // namespace sample

// Compiled by the tests, once as it is and once per wrong call, none of which may compile.
#include "mrv_print.h"
#include "zarnu/format.h"

zarnu::String Matching(int count) {
  return zarnu::Format("moved @ objects to @", count, mrv::Vector{1, 2, 3});
}

#if defined(TOO_FEW_ARGUMENTS)
zarnu::String TooFew(int count) {
  return zarnu::Format("moved @ objects to @", count);
}
#elif defined(TOO_MANY_ARGUMENTS)
zarnu::String TooMany(int count) {
  return zarnu::Format("moved @ objects", count, 2);
}
#elif defined(NO_FORMATTER)
struct Unknown {};
zarnu::String NoFormatter() {
  return zarnu::Format("@", Unknown{});
}
#elif defined(PRINT_TOO_FEW_ARGUMENTS)
bool PrintTooFew() {
  return mrv::Print("moved @ objects");
}
#endif

// The other platform's side of console_posix.cpp.
namespace mhost {
namespace {
int Columns() {
  return 120;
}
}  // namespace
}  // namespace mhost

// One platform's side: never built with console_windows.cpp, so their names do not meet.
namespace mhost {
namespace {
int Columns() {
  return 80;
}
}  // namespace
}  // namespace mhost

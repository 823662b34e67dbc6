// A program's own file beside the library's: in none of its batches.
namespace {
void Free(void*) {}
}  // namespace

/*
 * Starts one host session at the first call and hands out the same one afterwards; a failed attach
 * or refused table aborts.
 */
#include "fuzz_support.h"

#include "mrv_pmain.h"
#include "zarnu/object.h"

namespace fuzzsupport {

mhost::Session& AttachedHost() {
  static std::optional<mhost::Session> session;
  if (!session) {
    session.emplace();
    if (!session->Attach(&g_zarnu, &mrv_main)) Finding("the stand-in did not attach: " + session->Error());
    if (session->SystemInit() != 1) Finding("the stand-in's table was refused");
  }
  return *session;
}

}  // namespace fuzzsupport

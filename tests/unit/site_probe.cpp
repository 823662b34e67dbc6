// Sites of files with other paths: a folder of the other system, a name with two dots, none. Each
// #line numbers the line after it, whose next line holds the site.
#include "zarnu/sourcelocation.h"

namespace sitetest {

#line 6 "C:\\plugins\\tarrow\\tool.cpp"
const zarnu::SourceLocation& WindowsSite() {
  return ZARNU_SITE;
}
#line 2 "/home/author/src/move.tool.cpp"
const zarnu::SourceLocation& DottedSite() {
  return ZARNU_SITE;
}
#line 10 "docs/README"
const zarnu::SourceLocation& BareSite() {
  return ZARNU_SITE;
}

}  // namespace sitetest

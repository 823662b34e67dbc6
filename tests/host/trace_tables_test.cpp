// Tracing costs nothing when it is off: a session without a trace, and one whose tracing has stopped,
// hold the host's functions themselves in the host table and the libraries' tables; a tracing one holds
// their traced twins, which record each call in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "mhost/app/constants.h"
#include "mhost/app/scene.h"
#include "mhost/app/session.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

// Named, so that a unity build of the tests keeps this file's names apart.
namespace trace_tables_test {

constexpr int32_t OBJECTS = mhost::TABLE_OBJECTS, SET_POSITION = 4;
constexpr uint32_t SNAP_LIBRARY = 440000112;
constexpr size_t SNAP_POINT = 24;

void* HostEntry(mhost::Session& session, int32_t position, int32_t entry) {
  const void* table = mhost::wire::ReadPointer(session.App().Table(), 8 * static_cast<size_t>(position));
  return mhost::wire::ReadPointer(table, 8 * static_cast<size_t>(entry));
}

void* LibraryEntry(mhost::Session& session, size_t offset) {
  auto* library = session.App().FindLibrary(SNAP_LIBRARY);
  return mhost::wire::Read<void*>(library->table.data(), offset);
}

TEST(TraceTables, OffTheTablesHoldTheHostsOwnFunctions) {
  void* plainEntry = nullptr;
  void* plainLibrary = nullptr;
  {
    mhost::Session plain;
    plainEntry = HostEntry(plain, OBJECTS, SET_POSITION);
    plainLibrary = LibraryEntry(plain, SNAP_POINT);
  }
  mhost::Trace trace;
  mhost::HostOptions options;
  options.trace = &trace;
  mhost::Session traced(options);
  EXPECT_NE(HostEntry(traced, OBJECTS, SET_POSITION), plainEntry);
  EXPECT_NE(LibraryEntry(traced, SNAP_POINT), plainLibrary);
  EXPECT_EQ(mhost::TracePlain(HostEntry(traced, OBJECTS, SET_POSITION)), plainEntry);
  traced.StopTracing();
  EXPECT_EQ(HostEntry(traced, OBJECTS, SET_POSITION), plainEntry);
  EXPECT_EQ(LibraryEntry(traced, SNAP_POINT), plainLibrary);
}

TEST(TraceTables, ATwinRecordsItsCallWithTheArgumentsDecoded) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    mhost::Trace trace(file);
    mhost::HostOptions options;
    options.trace = &trace;
    mhost::Session session(options);
    mhost::Document* document = session.App().GetScene().AddDocument("doc");
    mhost::Object* crate = document->AddObject("Crate \"1\"", {0, 0, 0});
    trace.SetStep("drag 1");
    const double position[3] = {1.5, -2, 0.25};
    reinterpret_cast<void (*)(void*, const double*)>(HostEntry(session, OBJECTS, SET_POSITION))(crate,
                                                                                                position);
    int stray = 0;
    reinterpret_cast<void (*)(void*, const double*)>(HostEntry(session, OBJECTS, SET_POSITION))(&stray,
                                                                                                position);
    EXPECT_EQ(crate->position, (mhost::Vec3{1.5, -2, 0.25}));
    EXPECT_EQ(trace.Count(), 2);
    // The second call drew a host fault: it failed, and it is the last failure of a plug-in's call.
    EXPECT_EQ(trace.LastFailure(), "SetObjectPosition (host entry 18.4) answered nothing");
    // While tracing, a fault names the entry it happened in.
    EXPECT_EQ(session.Faults(),
              std::vector<std::string>{"position write with something that is not an object "
                                       "of the host (in SetObjectPosition (host entry 18.4))"});
    session.ClearFaults();
  }
  std::rewind(file);
  char line[1024];
  ASSERT_NE(std::fgets(line, sizeof(line), file), nullptr);
  std::string first = line;
  first.erase(0, first.find(",\"step\""));  // without the sequence number and the time
  EXPECT_EQ(first,
            ",\"step\":\"drag 1\",\"kind\":\"host\",\"name\":\"SetObjectPosition\",\"where\":\"18.4\","
            "\"args\":[{\"object\":\"Crate \\\"1\\\"\"},{\"point\":[1.5,-2,0.25]}]}\n");
  ASSERT_NE(std::fgets(line, sizeof(line), file), nullptr);
  const std::string second = line;
  EXPECT_NE(second.find("\"args\":[{\"address\":\"0x"), std::string::npos) << second;
  EXPECT_NE(second.find(",\"failed\":true}"), std::string::npos) << second;
  std::fclose(file);
}

}  // namespace trace_tables_test

// The GDB channel without a real GDB: a fake that stays silent, answers
// late, or dies shows the time-outs, the pairing of replies by token and
// the end of GDB's output.
#include "debugger/engine/mi/gdbsession.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/sys/thread.h"
#include "tests/debugger_mi/testutil.h"

namespace vide::mi {
namespace {

using test::FixturePath;

struct CollectingSink : MiRecordSink {
  void OnRecord(const MiRecord& r) override { records.push_back(r); }
  void OnGdbEnded() override { ++ended; }
  std::vector<MiRecord> records;
  int ended = 0;
};

GdbStartOptions FakeGdb(const char* mode, const char* delay = "0") {
  GdbStartOptions o;
  o.program = FixturePath("fakegdb.sh");
  o.arguments = {};
  auto env = vardo::sys::Environment::FromProcess();
  env.Set("FAKE_GDB_MODE", mode);
  env.Set("FAKE_GDB_DELAY", delay);
  o.environment = env;
  return o;
}

TEST(GdbSession, SilentGdbTimesOut) {
  GdbSession s;
  CollectingSink sink;
  s.SetSink(&sink);
  ASSERT_TRUE(s.Start(FakeGdb("silent")));
  EXPECT_GT(s.gdbProcessId(), 0);
  // Each wait ends on its own limit (it lasts at least that long; how much
  // longer depends on the machine's load, so only that it ended counts).
  double t0 = vardo::sys::GetTime();
  EXPECT_FALSE(s.WaitForPrompt(0.2));
  CommandReply r = s.Execute("-gdb-version", 0.1);
  EXPECT_EQ(r.status, CommandStatus::timedOut);
  EXPECT_FALSE(r.answered());
  EXPECT_GE(vardo::sys::GetTime() - t0, 0.29);
  // An orderly exit that GDB ignores ends in a termination.
  s.Exit(0.3);
  EXPECT_FALSE(s.HasProcess());
  ASSERT_TRUE(s.exitStatus());
  EXPECT_FALSE(s.exitStatus()->exited);  // terminated, not ended by itself
  EXPECT_EQ(sink.ended, 1);
  EXPECT_EQ(s.Execute("-gdb-version", 0.1).status, CommandStatus::noGdb);
}

TEST(GdbSession, LateReplyIsNotTakenForTheNextCommand) {
  GdbSession s;
  CollectingSink sink;
  s.SetSink(&sink);
  ASSERT_TRUE(s.Start(FakeGdb("late", "0.3")));
  ASSERT_TRUE(s.WaitForPrompt(5));
  CommandReply first = s.Execute("-first", 0.1);
  EXPECT_EQ(first.status, CommandStatus::timedOut);
  CommandReply second = s.Execute("-second", 5);
  ASSERT_EQ(second.status, CommandStatus::done);
  EXPECT_EQ(second.record.results.Get("value"), "-second");
  EXPECT_EQ(second.record.token, 2u);  // the timed-out command had token 1
  // The late reply went to the sink like any record, before the right one.
  int firstAt = -1, secondAt = -1;
  for (std::size_t i = 0; i < sink.records.size(); ++i) {
    auto v = sink.records[i].results.Get("value");
    if (v == "-first") firstAt = static_cast<int>(i);
    if (v == "-second") secondAt = static_cast<int>(i);
  }
  EXPECT_GE(firstAt, 0);
  EXPECT_GT(secondAt, firstAt);
  EXPECT_TRUE(s.promptSeen());
  s.Exit(2);
  ASSERT_TRUE(s.exitStatus());
  EXPECT_EQ(s.exitStatus()->code, 0);
}

TEST(GdbSession, ControlCharactersAreRefusedAndNotSent) {
  GdbSession s;
  CollectingSink sink;
  s.SetSink(&sink);
  ASSERT_TRUE(s.Start(FakeGdb("late")));
  ASSERT_TRUE(s.WaitForPrompt(5));
  for (const char* bad : {"-a\n-gdb-exit", "-a\r", "-a\x1b", "-a\tb"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(s.Execute(bad, 1).status, CommandStatus::refused);
  }
  // GDB is still there and saw none of them.
  CommandReply r = s.Execute("-next", 5);
  ASSERT_EQ(r.status, CommandStatus::done);
  EXPECT_EQ(r.record.results.Get("value"), "-next");
  s.Exit(2);
}

TEST(GdbSession, LostGdbEndsWaitsAtOnce) {
  GdbSession s;
  CollectingSink sink;
  s.SetSink(&sink);
  int wakeUps = 0;
  std::mutex m;
  s.SetWakeUp([&] {
    std::lock_guard lock(m);
    ++wakeUps;
  });
  ASSERT_TRUE(s.Start(FakeGdb("lost")));
  ASSERT_TRUE(s.WaitForPrompt(5));
  // The wait ends with GDB's output, not on its limit (that would say timedOut).
  CommandReply r = s.Execute("-anything", 600);
  EXPECT_EQ(r.status, CommandStatus::noGdb);
  EXPECT_EQ(sink.ended, 1);
  EXPECT_FALSE(s.IsOpen());
  ASSERT_TRUE(s.exitStatus());
  EXPECT_EQ(s.exitStatus()->code, 3);
  s.Exit(1);  // joins the reader: its last wake-up has been made
  EXPECT_EQ(sink.ended, 1);
  {
    std::lock_guard lock(m);
    EXPECT_GE(wakeUps, 2);  // the prompt, and the end
  }
}

TEST(GdbSession, MissingProgramDoesNotStart) {
  GdbSession s;
  GdbStartOptions o;
  o.program = "/nonexistent/gdb";
  std::string error;
  EXPECT_FALSE(s.Start(o, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.Execute("-gdb-version", 0.1).status, CommandStatus::noGdb);
}

TEST(GdbSession, RealGdbAnswersWithItsToken) {
  GdbSession s;
  CollectingSink sink;
  s.SetSink(&sink);
  ASSERT_TRUE(s.Start({}));
  ASSERT_TRUE(s.WaitForPrompt(20));
  CommandReply v = s.Execute("-gdb-version", 10);
  ASSERT_EQ(v.status, CommandStatus::done);
  EXPECT_TRUE(v.record.hasToken);
  bool sawVersion = false;
  for (const auto& r : sink.records)
    if (r.type == MiRecordType::console && r.text.find("GNU gdb") != std::string::npos) sawVersion = true;
  EXPECT_TRUE(sawVersion);
  CommandReply e = s.Execute("-no-such-command", 10);
  EXPECT_EQ(e.status, CommandStatus::error);
  EXPECT_TRUE(e.answered());
  EXPECT_FALSE(e.ok());
  EXPECT_NE(e.record.results.Get("msg").find("Undefined MI command"), std::string_view::npos);
  // A CLI command carries the token as well.
  EXPECT_EQ(s.Execute("show version", 10).status, CommandStatus::done);
  s.Exit(5);
  ASSERT_TRUE(s.exitStatus());
  EXPECT_TRUE(s.exitStatus()->exited);
  EXPECT_EQ(s.exitStatus()->code, 0);
}

}  // namespace
}  // namespace vide::mi

// Commands sent without waiting and the one reply a query waits for: a
// GDB that misses either is unresponsive, and nothing waits on it again.
#include <gtest/gtest.h>

#include <fstream>

#include "debugger/engine/mi/debuggersession.h"
#include "runtime/sys/thread.h"
#include "tests/debugger_mi/testutil.h"

namespace vide::mi {
namespace {

using test::FixturePath;
using test::RecordingHost;
using test::TempDir;

class PostedCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    GdbInitOptions o;
    o.gdbProgram = FixturePath("fakegdb.sh");
    auto env = vardo::sys::Environment::FromProcess();
    env.Set("FAKE_GDB_MODE", "stops");
    env.Set("FAKE_GDB_WEDGE", dir / "wedge");
    env.Set("FAKE_GDB_LOG", dir / "commands");
    o.environment = env;
    o.targetFile = "/bin/true";
    s.replyLimit = 0.3;
    ASSERT_TRUE(s.GdbInit(o)) << host.log;
    ASSERT_EQ(s.state, DebuggerState::loaded);
  }
  void Wedge() { std::ofstream(dir / "wedge") << ""; }
  std::size_t Sent() {
    std::ifstream in(dir / "commands");
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  // The owner's turns: records handed over, deadlines checked.
  bool Turn(const std::function<bool()>& done, double seconds = 60) {
    const double end = vardo::sys::GetTime() + seconds;
    while (!done()) {
      if (vardo::sys::GetTime() > end) return false;
      s.WaitFor(done, 0.05);
      s.CheckDeadlines();
    }
    return true;
  }

  TempDir dir;
  RecordingHost host;
  DebuggerSession s{&host};
};

TEST_F(PostedCommands, AReplyIsHandedOverAfterTheRecordDidItsPart) {
  std::vector<std::string> seen;
  ASSERT_NE(s.GdbPost("-stack-info-depth", [&](const MiRecord& r) {
    seen.push_back(r.cls + " " + std::to_string(s.frameCount));
  }), 0u);
  // GDB is not idle until it answered.
  EXPECT_FALSE(s.promptSeen);
  ASSERT_TRUE(Turn([&] { return !seen.empty() && s.promptSeen; }));
  EXPECT_EQ(seen, std::vector<std::string>{"done 2"});
  // An execution command: nothing else goes while it waits and the program runs.
  ASSERT_NE(s.GdbPostExecution("-exec-run"), 0u);
  EXPECT_TRUE(s.programMoving());
  EXPECT_EQ(s.GdbExecute("-stack-info-depth").status, CommandStatus::busy);
  EXPECT_EQ(s.GdbPostExecution("-exec-next"), 0u);
  ASSERT_TRUE(Turn([&] { return s.state == DebuggerState::stopped && s.promptSeen; })) << host.log;
  EXPECT_FALSE(s.programMoving());
  EXPECT_TRUE(s.GdbCommand(0, false, "-stack-info-depth"));
  EXPECT_FALSE(s.gdbUnresponsive());
  s.GdbExit(2);
}

TEST_F(PostedCommands, AMissedReplyMakesGdbUnresponsiveAndLaterCommandsFailAtOnce) {
  Wedge();
  const std::size_t before = Sent();
  // A query waits for its reply up to the limit, once.
  CommandReply r = s.GdbExecute("-stack-info-depth");
  EXPECT_EQ(r.status, CommandStatus::timedOut);
  EXPECT_TRUE(s.gdbUnresponsive());
  EXPECT_FALSE(s.gdbAnswers());
  EXPECT_NE(host.log.find("Debugger Fatal Error: GDB stopped answering\n"), std::string::npos) << host.log;
  EXPECT_EQ(s.GdbExecute("-thread-list-ids").status, CommandStatus::noGdb);
  EXPECT_FALSE(s.GdbCommand(0, false, "-thread-list-ids"));
  EXPECT_EQ(s.GdbPost("-thread-list-ids"), 0u);
  EXPECT_EQ(Sent(), before + 1);
  EXPECT_EQ(host.log.find("stopped answering"), host.log.rfind("stopped answering"));
  s.GdbExit(0.3);
  EXPECT_FALSE(s.gdb().HasProcess());
}

TEST_F(PostedCommands, APostedCommandThatIsNeverAnsweredMakesGdbUnresponsive) {
  Wedge();
  bool answered = false;
  ASSERT_NE(s.GdbPost("-stack-info-depth", [&](const MiRecord&) { answered = true; }), 0u);
  // Nothing waits: the deadline is checked on the owner's turns.
  ASSERT_TRUE(Turn([&] { return s.gdbUnresponsive(); }));
  EXPECT_FALSE(answered);
  EXPECT_NE(host.log.find("Debugger Fatal Error: GDB stopped answering\n"), std::string::npos) << host.log;
  s.GdbExit(0.3);
}

}  // namespace
}  // namespace vide::mi

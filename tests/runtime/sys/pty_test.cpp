#include "runtime/sys/pty.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tempdir.h"

namespace vardo::sys {
namespace {

// What the terminal's reader handed over, collected across threads.
class Collected {
 public:
  PseudoTerminal::OutputHandler Handler() {
    return [this](std::string_view piece) {
      std::lock_guard lock(mutex_);
      pieces_.emplace_back(piece);
      text_ += piece;
      cv_.notify_all();
    };
  }
  // Waits until the output holds `part`; the limit only ends a stuck test.
  bool WaitFor(std::string_view part) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return text_.find(part) != std::string::npos; });
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  std::vector<std::string> pieces() {
    std::lock_guard lock(mutex_);
    return pieces_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::string text_;
  std::vector<std::string> pieces_;
};

int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PseudoTerminal, IsTheProgramsTerminalAndTakesWhatTheUserTypes) {
  auto t = PseudoTerminal::Open();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->slavePath().rfind("/dev/pts/", 0), 0u) << t->slavePath();
  Collected out;
  t->StartReader(out.Handler());

  // tty(1) names its standard input's terminal: the program sits on ours.
  auto tty = t->Spawn({"tty"});
  ASSERT_TRUE(tty);
  ASSERT_TRUE(out.WaitFor(t->slavePath() + "\n")) << out.text();
  EXPECT_EQ(Reap(*tty), 0);

  // The terminal outlives its program: the next one reads a typed line.
  // The terminal echoes it, and "\n" stays "\n" on the way out.
  auto head = t->Spawn({"head", "-n", "1"});
  ASSERT_TRUE(head);
  EXPECT_EQ(t->Write("typed line\n"), 11u);
  ASSERT_TRUE(out.WaitFor("typed line\ntyped line\n")) << out.text();
  EXPECT_EQ(Reap(*head), 0);
  EXPECT_EQ(out.text().find('\r'), std::string::npos);

  // End of input ends a program that reads to the end.
  auto cat = t->Spawn({"cat"});
  ASSERT_TRUE(cat);
  t->Write("last\n");
  ASSERT_TRUE(out.WaitFor("last\nlast\n")) << out.text();
  EXPECT_TRUE(t->SendEndOfFile());
  EXPECT_EQ(Reap(*cat), 0);
}

TEST(PseudoTerminal, SpawnsInTheWorkingFolderAndReportsWhatCannotStart) {
  testing::TempDir dir;
  auto t = PseudoTerminal::Open();
  ASSERT_TRUE(t);
  Collected out;
  t->StartReader(out.Handler());
  DualPipeOptions options;
  options.workingDir = dir.path();
  auto pwd = t->Spawn({"pwd"}, options);
  ASSERT_TRUE(pwd);
  ASSERT_TRUE(out.WaitFor(dir.path() + "\n")) << out.text();
  EXPECT_EQ(Reap(*pwd), 0);

  std::string error;
  EXPECT_FALSE(t->Spawn({"vardo-no-such-program"}, {}, &error));
  EXPECT_NE(error.find("vardo-no-such-program"), std::string::npos) << error;
  options.workingDir = dir / "missing";
  EXPECT_FALSE(t->Spawn({"pwd"}, options, &error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  EXPECT_FALSE(t->Spawn({}, {}, &error));
}

TEST(PseudoTerminal, NeverCutsAUtf8SequenceAndHandsEverythingOverAtTheEnd) {
  auto t = PseudoTerminal::Open();
  ASSERT_TRUE(t);
  Collected out;
  t->StartReader(out.Handler());
  // The terminal echoes what is typed: "é" arrives in two writes.
  const std::size_t start = t->bytesRead();
  t->Write("\xC3");
  for (int i = 0; i < 3000 && t->bytesRead() < start + 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(t->bytesRead(), start + 1) << "the first half arrives alone";
  t->Write("\xA9!");
  ASSERT_TRUE(out.WaitFor("\xC3\xA9!")) << out.text();
  for (const std::string& piece : out.pieces()) EXPECT_NE(piece, "\xC3");

  // A sequence that never completes is handed over as U+FFFD when the
  // reader stops (once its echo has reached the terminal, which the kernel
  // does later).
  const std::size_t before = t->bytesRead();
  t->Write("\xE2\x82");
  for (int i = 0; i < 3000 && t->bytesRead() < before + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(t->bytesRead(), before + 2);
  t->StopReader();
  EXPECT_EQ(out.text(), "\xC3\xA9!\xEF\xBF\xBD");
}

// A program that ends in the middle of a character: once it has gone, the
// draining shows the cut character as U+FFFD, and the terminal, kept for the
// next program, starts that one clean.
TEST(PseudoTerminal, AProgramsCutLastCharacterIsShownAtItsEnd) {
  auto t = PseudoTerminal::Open();
  ASSERT_TRUE(t);
  Collected out;
  t->StartReader(out.Handler());
  auto cut = t->Spawn({"printf", "tail \\342\\202"});
  ASSERT_TRUE(cut);
  EXPECT_EQ(Reap(*cut), 0);
  t->Drain();
  EXPECT_EQ(out.text(), "tail ") << "held while the sequence may still complete";
  t->Drain(true);
  EXPECT_EQ(out.text(), "tail \xEF\xBF\xBD");
  auto next = t->Spawn({"printf", "\\342\\202\\254"});
  ASSERT_TRUE(next);
  EXPECT_EQ(Reap(*next), 0);
  ASSERT_TRUE(out.WaitFor("\xE2\x82\xAC")) << out.text();
  t->StopReader();
  EXPECT_EQ(out.text(), "tail \xEF\xBF\xBD\xE2\x82\xAC");
}

}  // namespace
}  // namespace vardo::sys

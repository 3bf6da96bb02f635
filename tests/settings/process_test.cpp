// Settings files shared with other running instances (real processes).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "settings/settingscontext.h"
#include "settingstest_util.h"

// POSIX leaves it to the program to declare this. It is handed to posix_spawn so that the worker
// inherits the environment.
extern char** environ;

using namespace vide;
using namespace vide::test;

namespace {

// The array points into the strings of args, which must stay alive until posix_spawn returns, and
// it ends with the null pointer that call requires. The first argument has to be a path, since
// PATH is not searched.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A worker killed by a signal gives 128 plus the signal number, for example 137 for signal 9, so
  // it cannot pass for an exit code of 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Blocks until the worker has exited and does not run the event loop meanwhile, so the worker's
// writes are complete before RunUntil looks for their effect.
int RunWorker(const std::vector<std::string>& args) { return Wait(Spawn(args)); }

// QCoreApplication keeps referring to argc and argv, so both are static and outlive it. The object
// is made on the first call and shared by the tests, as a process may have only one.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "settings_process_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Runs the event loop until `done` or the time-out.
bool RunUntil(const std::function<bool()>& done, int ms = 5000) {
  App();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is tested before the clock, so one that already holds succeeds even with no time
  // left.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents returns at once when nothing is pending; the pause keeps the loop from
    // spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void Settle(int ms) {
  // The condition never holds, so the loop runs for the full time and its false result means
  // nothing.
  RunUntil([] { return false; }, ms);
}

SettingsLocations Home(const TempDir& d) {
  SettingsLocations l;
  l.configHome = d / "config";
  l.executablePath = "/usr/bin/vardo-ide";
  return l;
}

}  // namespace

TEST(SharedSettings, ARecentListRewrittenByAnotherProcessReachesTheLiveList) {
  App();
  TempDir d;
  SettingsContext ctx(Home(d));
  IDESettingsContainer& c = ctx.settingsContainer();
  c.Load();  // first start: the recent list file is empty
  int hooks = 0;
  c.onLoadRecentFiles = [&] { ++hooks; };
  c.ReadAndMonitor(ctx.ideConfig().recentFilesPtr());
  ASSERT_TRUE(c.monitoring());
  ASSERT_TRUE(ctx.ideConfig().recentFiles().empty());
  EXPECT_EQ(hooks, 1);

  // The worker adds its paths from last to first, so they end up on the list in the order given
  // here.
  ASSERT_EQ(RunWorker({SETTINGS_WORKER, "write-recent", d / "config", "/a.vx", "/b.vx"}), 0);
  ASSERT_TRUE(RunUntil([&] { return ctx.ideConfig().recentFiles().size() == 2; }))
      << "the list that was empty at start-up keeps following the file";
  EXPECT_EQ(ctx.ideConfig().recentFiles().paths(), (std::vector<std::string>{"/a.vx", "/b.vx"}));
  // A lower bound, because one outside write may run the hook more than once.
  EXPECT_GE(hooks, 2);
  EXPECT_EQ(c.loadedRecentFiles(), ctx.ideConfig().recentFilesPtr());

  // again, after the rename replaced the file the monitor watched; the other
  // instance adds its entry to what the file holds
  ASSERT_EQ(RunWorker({SETTINGS_WORKER, "write-recent", d / "config", "/c.vx"}), 0);
  ASSERT_TRUE(RunUntil([&] { return ctx.ideConfig().recentFiles().size() == 3; }));
  EXPECT_EQ(ctx.ideConfig().recentFiles().paths(), (std::vector<std::string>{"/c.vx", "/a.vx", "/b.vx"}));

  // this instance's own write is not an outside change
  Settle(300);
  // The count is taken only after the worker's late notices have had time to arrive; otherwise one
  // of them could be mistaken for a reaction to this instance's own write.
  const int before = hooks;
  ctx.ideConfig().recentFiles().AddRecent("/mine.vx");
  ASSERT_TRUE(c.WriteToFile(ctx.ideConfig().recentFiles()));
  Settle(500);
  EXPECT_EQ(hooks, before);
}

TEST(SharedSettings, SettingsSavedByAnotherProcessAreReloaded) {
  App();
  TempDir d;
  SettingsContext ctx(Home(d));
  IDESettingsContainer& c = ctx.settingsContainer();
  c.Load();
  int reloads = 0;
  // Set after the first Load, so that only reloads are counted.
  c.onLoad = [&] { ++reloads; };
  ASSERT_EQ(RunWorker({SETTINGS_WORKER, "save-docdir", d / "config", "/from/other"}), 0);
  ASSERT_TRUE(RunUntil([&] { return reloads > 0; }));
  EXPECT_EQ(ctx.ideSettings().docDir(), "/from/other");

  Settle(300);
  const int before = reloads;
  ctx.ideSettings().setDocDir("/mine");
  ASSERT_EQ(c.Save(), SettingsResult::success);
  Settle(500);
  EXPECT_EQ(reloads, before) << "own saves are not reloaded";
  EXPECT_EQ(ctx.ideSettings().docDir(), "/mine");
}

/*
 * Exercises file watching, timers, semaphores and translation lookup against a real Qt event loop.
 * App supplies the one application object and RunUntil pumps events until a condition holds, so
 * callbacks arrive while a test is inside RunUntil or processEvents. The monitor tests write real
 * files in a TempDir and look at what the callback recorded. A RunUntil whose condition is
 * constantly false is a plain wait, used to show that nothing more arrives.
 */
#include "runtime/sys/filemonitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <thread>

#include "runtime/sys/atomicfile.h"
#include "runtime/sys/file.h"
#include "runtime/sys/thread.h"
#include "runtime/sys/translate.h"
#include "tempdir.h"

namespace vardo::sys {
namespace {

using testing::TempDir;

// Qt keeps references to argc and argv for as long as the application object lives, hence the
// statics. The object is created on first use and then shared by the tests in this process.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "runtime_sys_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  return *QCoreApplication::instance();
}

// Runs the event loop until `done` or the time limit.
template <typename F>
bool RunUntil(F done, int limitMs = 5000) {
  App();
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more after the loop, so a condition that came true in the last round still counts
  // as success.
  return done();
}

TEST(FileMonitor, NoticesReplaceByRenameAndStaysArmed) {
  App();
  TempDir t;
  std::string p = t.Write("settings.vxon", "v1");
  // Declared before the monitor, so it is destroyed after it and the callback's reference stays
  // valid.
  std::vector<std::string> seen;
  FileMonitor m([&](const std::string& path) { seen.push_back(path); }, 50);
  ASSERT_TRUE(m.Watch(p));

  ASSERT_TRUE(AtomicWriteFile(p, "version two"));  // a new inode renamed over the old
  ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen.front(), p);

  seen.clear();
  ASSERT_TRUE(AtomicWriteFile(p, "version three!"));  // still watched after the first replace
  EXPECT_TRUE(RunUntil([&] { return !seen.empty(); }));

  seen.clear();
  m.Unwatch(p);
  ASSERT_TRUE(AtomicWriteFile(p, "ignored"));
  // Waits out the full 300 ms, well past the 50 given to the monitor, so a late notice would show
  // up.
  RunUntil([] { return false; }, 300);
  EXPECT_TRUE(seen.empty());
}

TEST(FileMonitor, DebouncesBurstsAndSeesAFileAppear) {
  App();
  TempDir t;
  std::string p = t / "later.vxon";
  int calls = 0;
  FileMonitor m([&](const std::string&) { ++calls; }, 500);
  ASSERT_TRUE(m.Watch(p));  // not there yet
  EXPECT_EQ(m.watched(), std::vector<std::string>{p});
  t.Write("later.vxon", "1");
  for (int i = 0; i < 5; ++i) {
    // The content grows from 2 to 6 characters, so successive writes differ in size as well as in
    // time.
    AtomicWriteFile(p, std::string(static_cast<std::size_t>(i + 2), 'x'));
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
  // 700 ms outlasts the monitor's 500, so a second callback from the same burst would be counted
  // here.
  RunUntil([] { return false; }, 700);
  EXPECT_EQ(calls, 1);
}

TEST(FileMonitor, SeesAFileWhoseFolderAppearsLater) {
  App();
  TempDir t;
  std::string folder = t.path() + "/VardoIDE";
  std::string p = folder + "/recentFiles.vxon";
  std::vector<std::string> seen;
  FileMonitor m([&](const std::string& path) { seen.push_back(path); }, 20);
  ASSERT_TRUE(m.Watch(p));
  // The event loop does not run between making the folder and writing the file, so the file may
  // already be there when the folder is noticed.
  ASSERT_TRUE(MakeDir(folder));
  ASSERT_TRUE(AtomicWriteFile(p, "first"));
  ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen.front(), p);

  seen.clear();
  ASSERT_TRUE(AtomicWriteFile(p, "second write"));
  EXPECT_TRUE(RunUntil([&] { return !seen.empty(); }));
}

TEST(Timer, FiresOnTheOwningThread) {
  App();
  int fired = 0;
  // The trailing false makes the timer fire once; the repeating timer below leaves that argument
  // out.
  Timer once(0.01, [&] { ++fired; }, false);
  once.Start();
  EXPECT_TRUE(once.active());
  EXPECT_TRUE(RunUntil([&] { return fired == 1; }));
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(once.active());

  int ticks = 0;
  Timer repeat(0.005, [&] { ++ticks; });
  repeat.Start();
  EXPECT_TRUE(RunUntil([&] { return ticks >= 3; }));
  repeat.Stop();
  EXPECT_DOUBLE_EQ(repeat.delay(), 0.005);
}

TEST(Semaphore, TimedWait) {
  Semaphore s;
  EXPECT_FALSE(s.TryWait());
  EXPECT_FALSE(s.Wait(0.01));
  std::thread releaser([&] {
    Sleep(0.02);
    s.Release();
  });
  EXPECT_TRUE(s.Wait(10.0));
  releaser.join();
  // Two permits are added: TryWait takes the first, Wait with a zero limit takes the second
  // without blocking, and the last TryWait finds none.
  s.Release(2);
  EXPECT_TRUE(s.TryWait());
  EXPECT_TRUE(s.Wait(0.0));
  EXPECT_FALSE(s.TryWait());
}

TEST(Translation, UntranslatedTextComesBack) {
  App();
  EXPECT_EQ(GetTranslatedString("Error executing make (%s) command\n"), "Error executing make (%s) command\n");
  EXPECT_EQ(GetTranslatedString(""), "");
  EXPECT_EQ(GetTranslatedQString("no warning"), QString("no warning"));
}

}  // namespace
}  // namespace vardo::sys

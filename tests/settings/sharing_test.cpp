// Settings files shared by instances in one process (each its own context on
// the same folder): what one instance changes is never reverted by another's
// older copy; and files that are not settings files are refused, never read
// whole or waited on, and never replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/settingscontext.h"
#include "settingstest_util.h"

using namespace vide;
using namespace vide::test;

namespace {

// Instances built from the same TempDir get the same configHome and therefore share their files.
SettingsLocations Home(const TempDir& d) {
  SettingsLocations l;
  l.configHome = d / "config";
  l.executablePath = "/usr/bin/vardo-ide";
  return l;
}

// An instance started as the application starts it.
struct Instance {
  // Follows the start-up order: settings, compiler configurations, then the two recent lists.
  // Problems found on the way are collected in that order, which the test of broken files relies
  // on.
  explicit Instance(const TempDir& d) : ctx(Home(d)) {
    c().Load();
    c().ReadFromDirectory(ctx.ideConfig().compilers());
    c().ReadAndMonitor(ctx.ideConfig().recentFilesPtr());
    c().ReadAndMonitor(ctx.ideConfig().recentProjectsPtr());
  }
  IDESettingsContainer& c() { return ctx.settingsContainer(); }
  IDESettings& s() { return ctx.ideSettings(); }
  RecentFiles& recent() { return ctx.ideConfig().recentFiles(); }
  SettingsContext ctx;
};

// The folder below configHome that holds the settings files. A HeldLock has to be placed here to
// get in the way of an instance.
std::string Folder(const TempDir& d) { return d / "config/VardoIDE"; }

}  // namespace

TEST(SharedSettingsFiles, NoInstanceRevertsAnothersSettings) {
  TempDir d;
  // Both load before anything is saved, so each starts with a copy that the other's first save
  // makes out of date.
  Instance a(d), b(d);
  a.s().setDocDir("/docs/a");
  ASSERT_EQ(a.c().Save(), SettingsResult::success);
  // b still holds the old docDir in memory; its own change must not revert a's
  b.s().setIdeFileDialogLocation("/src/b");
  ASSERT_EQ(b.c().Save(), SettingsResult::success);
  EXPECT_EQ(b.s().docDir(), "/docs/a") << "the saving instance takes in the others' changes";
  a.s().useFreeCaret = true;
  a.s().setDocDir("");  // a change that unsets a key is a change too
  ASSERT_EQ(a.c().Save(), SettingsResult::success);

  // A third instance knows only what is in the files, so these checks show what was written and
  // not what a or b still hold in memory.
  Instance reader(d);
  EXPECT_EQ(reader.s().docDir(), "");
  EXPECT_EQ(reader.s().ideFileDialogLocation(), "/src/b");
  EXPECT_TRUE(reader.s().useFreeCaret);
  // the same key changed by two: the later save wins
  a.s().setLanguage(std::string_view("de"));
  ASSERT_EQ(a.c().Save(), SettingsResult::success);
  b.s().setLanguage(std::string_view("fr"));
  ASSERT_EQ(b.c().Save(), SettingsResult::success);
  // Loads again by hand, since reader still has the values from before the last two saves.
  ASSERT_EQ(reader.c().Load(), SettingsResult::success);
  EXPECT_EQ(reader.s().language(), "fr");
  EXPECT_EQ(reader.s().ideFileDialogLocation(), "/src/b");
}

TEST(SharedSettingsFiles, AReloadKeepsChangesNotWrittenYet) {
  TempDir d;
  Instance a(d), b(d);
  {
    // The lock makes the save fail, which leaves docDir changed in memory but not in the file. It
    // is released at the end of the block so that b can save.
    HeldLock busy(Folder(d), LOCK_EX);
    ASSERT_TRUE(busy.locked());
    a.s().setDocDir("/docs/a");
    EXPECT_NE(a.c().Save(), SettingsResult::success);
  }
  b.s().setIdeFileDialogLocation("/src/b");
  ASSERT_EQ(b.c().Save(), SettingsResult::success);
  // The file now holds b's change but not a's. The reload has to take in the first without losing
  // the second, and the next save must still write the second.
  a.c().OnAskReloadSettings();  // what the file monitor does
  EXPECT_EQ(a.s().ideFileDialogLocation(), "/src/b");
  EXPECT_EQ(a.s().docDir(), "/docs/a") << "the unsaved change stays";
  ASSERT_EQ(a.c().Save(), SettingsResult::success);
  Instance reader(d);
  EXPECT_EQ(reader.s().docDir(), "/docs/a");
  EXPECT_EQ(reader.s().ideFileDialogLocation(), "/src/b");
}

TEST(SharedSettingsFiles, RecentListsMergeAndABusyWriteIsNotDropped) {
  TempDir d;
  Instance a(d), b(d);
  a.recent().AddRecent("/a1.vx");
  ASSERT_TRUE(a.c().WriteToFile(a.recent()));
  b.recent().AddRecent("/b1.vx");
  ASSERT_TRUE(b.c().WriteToFile(b.recent()));
  // When b loaded, the list was empty. Its write first takes in "/a1.vx" from the file and then
  // puts its own entry in front.
  EXPECT_EQ(b.recent().paths(), (std::vector<std::string>{"/b1.vx", "/a1.vx"}));
  EXPECT_TRUE(b.recent().pendingChanges().empty());

  {
    HeldLock busy(Folder(d), LOCK_EX);
    ASSERT_TRUE(busy.locked());
    a.recent().AddRecent("/a2.vx");
    EXPECT_FALSE(a.c().WriteToFile(a.recent()));
    // The earlier write cleared the pending changes, so the one left is "/a2.vx".
    EXPECT_EQ(a.recent().pendingChanges().size(), 1u) << "kept for the next write";
  }
  b.recent().AddRecent("/b2.vx");
  b.recent().Remove("/a1.vx");
  ASSERT_TRUE(b.c().WriteToFile(b.recent()));
  a.recent().AddRecent("/a3.vx");
  ASSERT_TRUE(a.c().WriteToFile(a.recent()));
  // After b's write the file holds "/b2.vx", "/b1.vx". The two pending additions of a, "/a2.vx"
  // and then "/a3.vx", are applied on top of that. "/a1.vx" does not come back, although a still
  // had it in memory, because only changes are merged and not whole lists.
  EXPECT_EQ(a.recent().paths(), (std::vector<std::string>{"/a3.vx", "/a2.vx", "/b2.vx", "/b1.vx"}));

  // a list without changes of its own rewrites nothing
  Instance reader(d);
  EXPECT_EQ(reader.recent().paths(), a.recent().paths());
  // A fresh list has no pending changes, so writing it succeeds and works as a read.
  RecentFiles untouched;
  ASSERT_TRUE(reader.c().WriteToFile(untouched));
  EXPECT_EQ(untouched.paths(), a.recent().paths()) << "and takes in what the file holds";
}

TEST(SharedSettingsFiles, BrokenListsAndConfigurationsAreKeptAsideAndReported) {
  TempDir d;
  { Instance first(d); }
  const std::string recent = Folder(d) + "/recentFiles.vxon";
  const std::string config = Folder(d) + "/compilerConfigs/arm.vxon";
  // Both texts break off in the middle, so neither can be parsed. They are compared again below to
  // show that the files kept aside are unaltered.
  WriteText(recent, "{ recentFiles: [\"/a.vx\", ");
  WriteText(config, "{ name: \"arm\", numJobs: ");
  CapturedMessages messages;
  Instance a(d);
  // No onProblem hook is set during start-up, so the problems wait here until they are taken.
  // Taking them empties the store, as the second call shows.
  const std::vector<std::string> problems = a.c().TakeProblems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find(config), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find(recent), std::string::npos) << problems[1];
  for (const std::string& p : problems) EXPECT_NE(p.find(".corrupt-"), std::string::npos) << p;
  EXPECT_TRUE(a.c().TakeProblems().empty());
  int kept = 0;
  for (const std::string& folder : {Folder(d), Folder(d) + "/compilerConfigs"})
    for (const std::string& n : List(folder))
      if (n.find(".vxon.corrupt-") != std::string::npos) {
        ++kept;
        const std::string text = ReadText(folder + "/" + n);
        EXPECT_TRUE(text == "{ recentFiles: [\"/a.vx\", " || text == "{ name: \"arm\", numJobs: ") << text;
      }
  EXPECT_EQ(kept, 2);
  // the next write starts a new file; later problems go straight to the hook
  a.recent().AddRecent("/b.vx");
  // This succeeds because the broken file was moved out of the way and no longer stands at the
  // path.
  ASSERT_TRUE(a.c().WriteToFile(a.recent()));
  std::vector<std::string> later;
  a.c().onProblem = [&](const std::string& p) { later.push_back(p); };
  WriteText(recent, "[");
  // The hook is set by now, so this problem goes to it directly. A failed read must not empty the
  // list in memory.
  a.c().ReadAndMonitor(a.ctx.ideConfig().recentFilesPtr());
  EXPECT_EQ(later.size(), 1u);
  EXPECT_EQ(a.recent().paths(), std::vector<std::string>{"/b.vx"}) << "the list stays as it was";
}

// What may stand where a settings file should be, and must neither hang the
// start nor be read whole nor be replaced.
TEST(SharedSettingsFiles, FifosDevicesAndHugeFilesAreRefusedAndLeftInPlace) {
  enum class Kind { fifo, devZero, huge };
  struct Case { const char* file; Kind kind; };
  const Case cases[] = {
      {"config.vxon", Kind::fifo},          {"config.vxon", Kind::devZero},
      {"config.vxon", Kind::huge},          {"recentFiles.vxon", Kind::fifo},
      {"recentFiles.vxon", Kind::devZero},  {"recentFiles.vxon", Kind::huge},
      {"compilerConfigs/arm.vxon", Kind::fifo},
      {"compilerConfigs/arm.vxon", Kind::devZero}, {"compilerConfigs/arm.vxon", Kind::huge},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + " " + std::to_string(static_cast<int>(k.kind)));
    // Each case gets a folder of its own, so nothing one case puts in place can affect the next.
    TempDir d;
    { Instance first(d); }
    const std::string path = Folder(d) + "/" + k.file;
    // The first instance may have created the file, and mkfifo and symlink both fail if the name
    // exists. Removing a file that is not there is no error.
    std::filesystem::remove(path);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (k.kind == Kind::fifo) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }
    if (k.kind == Kind::devZero) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }
    if (k.kind == Kind::huge) {
      WriteText(path, "{ }");
      // Extends the file to one byte over the limit, the smallest size that must be refused,
      // without writing the contents out.
      ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(settingsFileSizeLimit + 1)), 0);
    }
    CapturedMessages messages;
    Instance a(d);  // returns: nothing waits on a FIFO or reads /dev/zero
    const std::vector<std::string> problems = a.c().TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(path), std::string::npos) << problems[0];
    // The FIFO and the device reached through the link are refused for their kind, the large file
    // for its size.
    EXPECT_TRUE(messages.Contains(k.kind == Kind::huge ? "larger than" : "not a regular file"));

    a.s().setDocDir("/x");
    a.recent().AddRecent("/x.vx");
    // All three writes are tried in each case, and only the one aimed at the blocked path may
    // fail. With recentFiles.vxon blocked, for example, saved and configured are true and listed
    // is false.
    const bool saved = a.c().Save() == SettingsResult::success;
    const bool listed = a.c().WriteToFile(a.recent());
    const bool configured = a.c().WriteCompilerConfig(*MakeDefaultCompiler("arm", false));
    EXPECT_EQ(saved, std::string(k.file) != "config.vxon");
    EXPECT_EQ(listed, std::string(k.file) != "recentFiles.vxon");
    EXPECT_EQ(configured, std::string(k.file) != "compilerConfigs/arm.vxon");
    struct stat st;
    // lstat looks at the link itself. stat would follow it to /dev/zero and could not show that
    // the link is still there.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    if (k.kind == Kind::fifo) { EXPECT_TRUE(S_ISFIFO(st.st_mode)); }
    if (k.kind == Kind::devZero) { EXPECT_TRUE(S_ISLNK(st.st_mode)); }
    // The unchanged size shows that the file was neither replaced nor cut short.
    if (k.kind == Kind::huge) { EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), settingsFileSizeLimit + 1); }
  }
}

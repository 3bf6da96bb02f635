#include "runtime/sys/atomicfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tempdir.h"

namespace vardo::sys {
namespace {

using testing::TempDir;

// Entries of the folder other than `keep`: a leftover temporary file shows here.
std::vector<std::string> Others(const std::string& folder, const std::string& keep) {
  std::vector<std::string> names;
  FileListing l(folder);
  while (l.Find())
    if (l.name() != keep) names.push_back(l.name());
  return names;
}

TEST(AtomicFile, WritesAndReplaces) {
  TempDir t;
  std::string p = t / "settings.vxon";
  ASSERT_TRUE(AtomicWriteFile(p, "first"));
  EXPECT_EQ(FileReadAll(p).value_or(""), "first");
  ASSERT_TRUE(AtomicWriteFile(p, std::string(100000, 'z')));
  EXPECT_EQ(FileGetSize(p), 100000u);
  ASSERT_TRUE(AtomicWriteFile(p, ""));
  EXPECT_EQ(FileReadAll(p).value_or("x"), "");
  EXPECT_TRUE(Others(t.path(), "settings.vxon").empty());
}

TEST(AtomicFile, KeepsPermissionsAndWritesThroughLinks) {
  TempDir t;
  std::string p = t.Write("secret.vws", "old");
  chmod(p.c_str(), 0600);
  ASSERT_TRUE(AtomicWriteFile(p, "new"));
  EXPECT_EQ(FileGetStats(p)->mode, 0600u);

  std::string link = t / "link.vws";
  symlink(p.c_str(), link.c_str());
  ASSERT_TRUE(AtomicWriteFile(link, "via link"));
  EXPECT_TRUE(FileExists(link) & isSymbolicLink);
  EXPECT_EQ(FileReadAll(p).value_or(""), "via link");
}

TEST(AtomicFile, StreamingWriterCommitsOnlyOnCommit) {
  TempDir t;
  std::string p = t.Write("proj.vpj", "old");
  {
    AtomicFileWriter w(p);
    ASSERT_TRUE(w.ok());
    EXPECT_TRUE(w.Write("{\n"));
    EXPECT_TRUE(w.Printf("  \"n\": %d,\n", 42));
    EXPECT_EQ(FileReadAll(p).value_or(""), "old");  // nothing visible before Commit
  }
  EXPECT_EQ(FileReadAll(p).value_or(""), "old");  // dropped without Commit
  EXPECT_TRUE(Others(t.path(), "proj.vpj").empty());

  AtomicFileWriter w(p);
  EXPECT_EQ(StripLastDirectory(w.tempPath()), t.path());  // same folder, so rename is atomic
  EXPECT_TRUE(w.Write("a") && w.Printf("%s", "b") && w.Commit());
  EXPECT_TRUE(w.Commit());
  EXPECT_EQ(FileReadAll(p).value_or(""), "ab");
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
  TempDir t;
  std::string p = t.Write("proj.vpj", "old content");
  AtomicFileWriter::FailWriteAfterForTesting(2);
  AtomicFileWriter w(p);
  EXPECT_TRUE(w.Write("part one"));
  EXPECT_FALSE(w.Write("part two"));
  EXPECT_FALSE(w.Write("part three"));  // stays failed
  EXPECT_FALSE(w.Commit());
  EXPECT_FALSE(w.error().empty());
  AtomicFileWriter::FailWriteAfterForTesting(0);
  EXPECT_EQ(FileReadAll(p).value_or(""), "old content");
  EXPECT_TRUE(Others(t.path(), "proj.vpj").empty());
}

TEST(AtomicFile, FullDiskKeepsTheOldFile) {
  // A file-size limit makes write(2) fail with EFBIG, as a full disk would.
  TempDir t;
  std::string p = t.Write("big.mk", "old");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    bool ok = AtomicWriteFile(p, std::string(100000, 'q'), &error);
    _exit(ok ? 1 : (error.empty() ? 2 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileReadAll(p).value_or(""), "old");
  EXPECT_TRUE(Others(t.path(), "big.mk").empty());
}

// Temporaries of `name` in `folder`.
std::vector<std::string> Temporaries(const std::string& folder, const std::string& name) {
  std::vector<std::string> names;
  FileListing l(folder);
  while (l.Find())
    if (l.name().starts_with(AtomicTempPrefix(name))) names.push_back(l.name());
  return names;
}

// A child that starts a save, says so on `ready`, and then either dies where
// it stands (kill) or finishes the save once `go` is closed.
pid_t StartChildSave(const std::string& path, bool kill, const int (&readyPipe)[2], const int (&goPipe)[2]) {
  pid_t child = fork();
  if (child != 0) return child;
  close(readyPipe[0]);
  close(goPipe[1]);
  const int ready = readyPipe[1], go = goPipe[0];
  AtomicFileWriter w(path);
  bool ok = w.ok() && w.Write("child");
  char c = ok ? 'y' : 'n';
  if (write(ready, &c, 1) != 1) _exit(2);
  if (kill) raise(SIGKILL);
  while (read(go, &c, 1) > 0) {
  }
  _exit(ok && w.Commit() ? 0 : 1);
}

TEST(AtomicFile, NextSaveRemovesTemporariesOfKilledSavesOnly) {
  TempDir t;
  const std::string p = t.Write("main.c", "old");
  // What must stay: other files' temporaries, a folder and a link of the same
  // pattern, and the older settings form.
  const std::string otherTemp = t.Write(".util.c.tmp-abc123", "other file");
  MakeDir(t / ".main.c.tmp-folder");
  symlink(otherTemp.c_str(), (t / ".main.c.tmp-link").c_str());
  t.Write("main.c.tmp", "older form");

  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  // The live writer starts first: the killed one's start must leave it be.
  char c = 0;
  const pid_t live = StartChildSave(p, false, ready, go);
  ASSERT_TRUE(read(ready[0], &c, 1) == 1 && c == 'y');
  const pid_t killed = StartChildSave(p, true, ready, go);
  ASSERT_TRUE(read(ready[0], &c, 1) == 1 && c == 'y');
  close(go[0]);
  int status = 0;
  ASSERT_EQ(waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(Temporaries(t.path(), "main.c").size(), 4u);  // the killed one, the live one, folder, link

  // Our own save: the killed writer's temporary goes, the live writer's stays.
  AtomicFileWriter w(p);
  ASSERT_TRUE(w.ok());
  std::vector<std::string> left = Temporaries(t.path(), "main.c");
  EXPECT_EQ(left.size(), 4u);  // the live child's, ours, the folder and the link
  EXPECT_TRUE(w.Write("ours") && w.Commit());
  EXPECT_EQ(Temporaries(t.path(), "main.c").size(), 3u);

  close(go[1]);  // the live child finishes its save
  ASSERT_EQ(waitpid(live, &status, 0), live);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(FileReadAll(p).value_or(""), "child");
  EXPECT_EQ(Temporaries(t.path(), "main.c"),
            (std::vector<std::string>{".main.c.tmp-folder", ".main.c.tmp-link"}));
  EXPECT_EQ(FileReadAll(otherTemp).value_or(""), "other file");
  EXPECT_EQ(FileReadAll(t / "main.c.tmp").value_or(""), "older form");
  close(ready[0]);
  close(ready[1]);
}

TEST(AtomicFile, UnwritableFolderFails) {
  TempDir t;
  std::string p = t.Write("ro/file.txt", "old");
  std::string error;
  EXPECT_FALSE(AtomicWriteFile(t / "no/such/folder/file.txt", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(AtomicWriteFile(t / "ro", "x"));  // a folder is never replaced

  std::string ro = t.Write("open/locked.txt", "locked");
  chmod(ro.c_str(), 0444);
  chmod((t / "open").c_str(), 0777);
  chmod(t.path().c_str(), 0755);
  chmod((t / "ro").c_str(), 0555);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Permissions do not bind root: drop to an ordinary user first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string e;
    if (AtomicWriteFile(p, "new", &e) || e.empty()) _exit(1);
    // A read-only file in a writable folder: the rename could replace it, but must not.
    if (AtomicWriteFile(ro, "new", &e) || e.find("read-only") == std::string::npos) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod((t / "ro").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileReadAll(p).value_or(""), "old");
  EXPECT_TRUE(Others(t / "ro", "file.txt").empty());
  EXPECT_EQ(FileReadAll(ro).value_or(""), "locked");
  EXPECT_TRUE(Others(t / "open", "locked.txt").empty());
}

}  // namespace
}  // namespace vardo::sys

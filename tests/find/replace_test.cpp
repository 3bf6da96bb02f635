/*
 * Runs SearchThread in replace mode over temporary trees and compares three results: the files on
 * disk, the log text and the returned totals. ReplaceJob builds the job, and hooks on the
 * recording sink act in the middle of a run, to stop it or to change a file. The later tests also
 * register open documents, through SetOpenDocuments before the run, so that a replacement goes to
 * an editor's text and not to the file. FakeDocuments stands for those editors and notes which
 * thread called it.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "runtime/sys/atomicfile.h"
#include "shell/find/searchthread.h"
#include "tests/find/testtree.h"

namespace vide {
namespace {

using findtest::RecordingSink;
using findtest::TempTree;
using ::testing::HasSubstr;
using ::testing::Not;

// Builds a job that replaces in a whole directory tree. Both texts are taken by value and moved
// into the criteria, so callers can pass literals or temporaries.
SearchJob ReplaceJob(const std::string& dir, std::string what, std::string with) {
  SearchJob job;
  job.criteria.mode = FindInFilesMode::directory;
  job.criteria.dir = dir;
  job.criteria.subDirs = true;
  job.criteria.replaceMode = true;
  job.criteria.contentCriteria = std::move(what);
  job.criteria.contentReplace = std::move(with);
  job.criteria.filter = {"All files", ""};
  return job;
}

TEST(ReplaceInFiles, RewritesKeepingLineEndsAndLogsEachReplacement) {
  TempTree t;
  t.Write("a.c", "int old = 1;\r\nold(old);\r\nnone\r\n");
  t.Write("b.c", "untouched\n");
  // A new file renamed over the old name would have another inode, so the number taken here can
  // show afterwards whether b.c was replaced, even by the same bytes.
  struct stat before;
  ASSERT_EQ(stat(t.Path("b.c").c_str(), &before), 0);
  RecordingSink sink;
  SearchThread thread(sink);
  const SearchTotals totals = thread.Run(ReplaceJob(t.root(), "old", "fresh"));
  EXPECT_EQ(t.Read("a.c"), "int fresh = 1;\r\nfresh(fresh);\r\nnone\r\n");
  EXPECT_EQ(sink.Logged(),
            "Searching \"" + t.root() + "\" and its sub directories for files containing \"old\"\n\n"
            "   a.c:1:5        > int fresh = 1;\n"
            "   a.c:2:1        > fresh(fresh);\n"
            "   a.c:2:7        > fresh(fresh);\n"
            "Replaced 3 matches in \"a.c\"\n\n"
            "Completed search replaced a total of 3 matches in 1 out of the 2 files searched\n");
  EXPECT_EQ(totals.matchTotal, 3);
  struct stat after;
  ASSERT_EQ(stat(t.Path("b.c").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // a file without the text is not rewritten
}

TEST(ReplaceInFiles, ReplacementHoldingTheTextIsNotReplacedAgainAndLineBreaksShiftLines) {
  TempTree t;
  t.Write("a.txt", "a\nx a\na\n");
  RecordingSink sink;
  SearchThread thread(sink);
  thread.Run(ReplaceJob(t.root(), "a", "a\na"));
  EXPECT_EQ(t.Read("a.txt"), "a\na\nx a\na\na\na\n");
  // Lines and columns are those of the rewritten file, where the replacement starts.
  EXPECT_THAT(sink.Logged(), HasSubstr("   a.txt:1:1        > a\n   a.txt:3:3        > x a\n   a.txt:5:1        > a\n"));
}

TEST(ReplaceInFiles, FailedWriteKeepsTheFileAndSaysSo) {
  TempTree t;
  t.Write("a.c", "old\n");
  t.Write("b.c", "old old\n");
  RecordingSink sink;
  SearchThread thread(sink);
  // The call is made on the class and not on one writer, so the setting outlives this run and must
  // be set back to 0 below. No ASSERT may stand between the two calls, since its early return
  // would leave later tests with failing writes.
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(1);  // the first file's write fails
  const SearchTotals totals = thread.Run(ReplaceJob(t.root(), "old", "new"));
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(0);
  EXPECT_EQ(t.Read("a.c"), "old\n");
  EXPECT_EQ(t.Read("b.c"), "new new\n");
  const std::string log = sink.Logged();
  EXPECT_THAT(log, HasSubstr("Unable to write file a.c ("));
  EXPECT_THAT(log, HasSubstr("); it keeps its content\n\n"));
  EXPECT_THAT(log, Not(HasSubstr("Replaced 1 match in \"a.c\"")));
  // The failed file still counts as searched, but neither its match nor the file itself goes into
  // the replaced totals: only the two hits of b.c remain.
  EXPECT_THAT(log, HasSubstr("replaced a total of 2 matches in 1 out of the 2 files searched"));
  EXPECT_EQ(totals.writeFailures, 1);
  // No temporary file is left behind.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(t.root())) names.push_back(e.path().filename());
  // A directory iterator gives its entries in no fixed order, so the names are sorted before they
  // are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.c", "b.c"}));
}

TEST(ReplaceInFiles, BinaryFilesAndLinksAreNotRewritten) {
  TempTree t, outside;
  // The length is given because a string built from the pointer alone would end at the NUL byte; 3
  // + 1 + 3 makes 7.
  const std::string blob("old\0old", 7);
  t.Write("blob.bin", blob);
  outside.Write("target.c", "old\n");
  // The link leads out of the searched tree, so following it would change a file the user did not
  // ask to search.
  ASSERT_EQ(symlink(outside.Path("target.c").c_str(), t.Path("link.c").c_str()), 0);
  RecordingSink sink;
  SearchThread thread(sink);
  const SearchTotals totals = thread.Run(ReplaceJob(t.root(), "old", "new"));
  EXPECT_EQ(t.Read("blob.bin"), blob);
  EXPECT_EQ(outside.Read("target.c"), "old\n");
  EXPECT_THAT(sink.Logged(), HasSubstr("Found 2 matches in binary file \"blob.bin\"\n\n"));
  EXPECT_THAT(sink.Logged(), HasSubstr("Not replacing in link.c: it is a symbolic link\n\n"));
  // In replace mode the total counts replacements. The two matches reported for the binary file
  // were only found, so they do not add to it.
  EXPECT_EQ(totals.matchTotal, 0);
}

TEST(ReplaceInFiles, StopAtOnceLeavesTheNextFileUntouched) {
  TempTree t;
  t.Write("a.c", "old\n");
  t.Write("b.c", "old\n");
  RecordingSink sink;
  SearchThread thread(sink);
  // The summary of a.c is logged when that file is already rewritten. The first Abort would let a
  // current file finish, the second asks to stop at once, so b.c must not be started.
  sink.onLog = [&](const std::string& text) {
    if (text.starts_with("Replaced")) {
      thread.Abort();
      thread.Abort();
    }
  };
  thread.Run(ReplaceJob(t.root(), "old", "new"));
  EXPECT_EQ(t.Read("a.c"), "new\n");
  EXPECT_EQ(t.Read("b.c"), "old\n");
}


TEST(ReplaceInFiles, TheFileKeepsItsOwnerGroupAndPermissions) {
  TempTree t;
  t.Write("a.c", "old\n");
  const std::string path = t.Path("a.c");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  // Root can hand the file to anyone; others keep it their own.
  const uid_t uid = root ? 12345 : geteuid();
  // User and group get different numbers, so a mix-up of the two would show in the checks below.
  const gid_t gid = root ? 12346 : getegid();
  ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
  RecordingSink sink;
  SearchThread thread(sink);
  thread.Run(ReplaceJob(t.root(), "old", "new"));
  EXPECT_EQ(t.Read("a.c"), "new\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
  // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits, so
  // an added special bit would fail the test too.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ReplaceInFiles, AFileWhoseOwnerCannotBeKeptIsLeftAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file another user owns";
  TempTree t;
  t.Write("a.c", "old\n");
  const std::string path = t.Path("a.c");
  // The folder is open to everyone and the file can be read and written by everyone. Ownership is
  // then the one thing the child cannot restore, and the failure can be put down to it.
  ASSERT_EQ(chmod(t.root().c_str(), 0777), 0);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chown(path.c_str(), 12345, 12345), 0);
  int fds[2];
  // The search runs in a child process because dropping root cannot be undone here. A failed
  // EXPECT in the child would not reach the parent's test result, so the child sends its log
  // through this pipe and its verdict as an exit code.
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // An ordinary user who may write the file but not give a file away.
    close(fds[0]);
    // The group must be changed first: after setuid to an ordinary user the process no longer has
    // the right to change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    RecordingSink sink;
    SearchThread thread(sink);
    const SearchTotals totals = thread.Run(ReplaceJob(t.root(), "old", "new"));
    const std::string log = sink.Logged();
    // The child leaves through _exit on every path, so neither the test framework's exit work nor
    // the destructors of its copies, such as that of t, run a second time.
    if (write(fds[1], log.data(), log.size()) != static_cast<ssize_t>(log.size())) _exit(3);
    // Exit codes: 0 for exactly one write failure, 1 for another count, 2 when the user could not
    // be changed, 3 when the log was not fully sent.
    _exit(totals.writeFailures == 1 ? 0 : 1);
  }
  // The parent has to close its own copy of the write end; while that is open, read never reports
  // the end of the data and the loop below would not finish.
  close(fds[1]);
  std::string log;
  char buffer[4096];
  // Ends on 0, when the child has closed its end, and also on a negative result after an error.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained. The other way round, a child with more log than the
  // pipe can hold would block in write while the parent blocks here.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first. The child's
  // log is printed on failure, as it is the only trace of what happened there.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  EXPECT_THAT(log, HasSubstr("Unable to write file a.c (its owner and group cannot be kept); it keeps its content"));
  EXPECT_EQ(t.Read("a.c"), "old\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(t.root())) names.push_back(e.path().filename());
  EXPECT_EQ(names, (std::vector<std::string>{"a.c"}));  // no temporary file left
}

TEST(ReplaceInFiles, AHardLinkedFileIsSkippedWithTheReason) {
  TempTree t;
  t.Write("a.c", "old\n");
  // Both names now lead to one inode. A new file put in place under one name would leave the other
  // name with the old content and split the pair.
  ASSERT_EQ(link(t.Path("a.c").c_str(), t.Path("b.c").c_str()), 0);
  RecordingSink sink;
  SearchThread thread(sink);
  const SearchTotals totals = thread.Run(ReplaceJob(t.root(), "old", "new"));
  EXPECT_EQ(t.Read("a.c"), "old\n");
  struct stat a, b;
  ASSERT_EQ(stat(t.Path("a.c").c_str(), &a), 0);
  ASSERT_EQ(stat(t.Path("b.c").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);  // still one file
  EXPECT_THAT(sink.Logged(), HasSubstr("Not replacing in a.c: other names (hard links) lead to the same file\n\n"));
  EXPECT_THAT(sink.Logged(), Not(HasSubstr("b.c")));  // the same file under its other name is not reported again
  EXPECT_EQ(totals.matchTotal, 0);
}

TEST(ReplaceInFiles, AFileChangedWhileItIsReplacedKeepsTheChange) {
  TempTree t;
  t.Write("a.c", "old\nmore\n");
  RecordingSink sink;
  SearchThread thread(sink);
  // The hook must append only once, for the first result line; the flag also proves below that the
  // hook ran at all.
  bool appended = false;
  sink.onLog = [&](const std::string& text) {
    if (!appended && text.starts_with("   a.c:")) {
      appended = true;
      // The stream is a temporary, so it is closed at the end of this statement and the added line
      // is in the file before the search goes on.
      std::ofstream(t.Path("a.c"), std::ios::app) << "someone else's line\n";
    }
  };
  const SearchTotals totals = thread.Run(ReplaceJob(t.root(), "old", "new"));
  EXPECT_TRUE(appended);
  // The other writer's line must survive, and "old" must still be there: the replacement is given
  // up as a whole, not merged.
  EXPECT_EQ(t.Read("a.c"), "old\nmore\nsomeone else's line\n");
  EXPECT_THAT(sink.Logged(), HasSubstr("Unable to write file a.c (file changed while replacing); it keeps its content"));
  EXPECT_EQ(totals.writeFailures, 1);
}

// Gives the highest resident memory the process has had so far, which Linux counts in KiB. The
// value never falls, so the difference of two readings tells by how much the peak was raised
// between them.
long MaxRssKiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(ReplaceInFiles, ALargeFileIsStreamedNotHeldInMemory) {
  TempTree t;
  constexpr std::size_t lines = 1u << 21;  // 64 MiB of 32-byte lines
  // Both lines are 32 bytes long, and "new" is as long as "old", so the file size must be the same
  // before and after the run.
  const std::string line = "0123456789 abcdefghijklmnopqrst\n", hit = "old 456789 abcdefghijklmnopqrst\n";
  ASSERT_EQ(line.size(), 32u);
  {
    // The inner block closes the stream, so all of the data is written out before the search opens
    // the file.
    std::ofstream out(t.Path("big.txt"), std::ios::binary);
    for (std::size_t i = 0; i < lines; ++i) out << (i % 100000 == 7 ? hit : line);
  }
  const long before = MaxRssKiB();
  RecordingSink sink;
  SearchThread thread(sink);
  const SearchTotals totals = thread.Run(ReplaceJob(t.root(), "old", "new"));
  const long grown = MaxRssKiB() - before;
  EXPECT_EQ(totals.matchTotal, 21);
  // The whole file and a copy would be 128 MiB; a few buffers are enough.
  EXPECT_LT(grown, 32 * 1024) << "KiB";
  EXPECT_EQ(std::filesystem::file_size(t.Path("big.txt")), lines * 32);
  EXPECT_THAT(sink.Logged(), HasSubstr("   big.txt:100008:1   > new 456789 abcdefghijklmnopqrst\n"));
}

// ------------------------------------------------------- open documents

// Editors as the search reaches them; records the thread each call came on.
class FakeDocuments : public OpenDocuments {
 public:
  // Hands out a copy of the text, taken under the lock. A path without an entry gives nullopt,
  // which is how the tests play an editor that was closed before the search came to its file.
  std::optional<std::string> OpenDocumentText(const std::string& path) override {
    std::lock_guard lock(mutex);
    threads.push_back(std::this_thread::get_id());
    auto it = texts.find(path);
    if (it == texts.end()) return std::nullopt;
    return it->second;
  }
  // Does all ranges of one call as a single edit, so edits counts calls and not replacements. A
  // refusal is noted in threads but changes no text.
  bool ReplaceInOpenDocument(const std::string& path, const std::vector<TextRange>& ranges,
                             std::string_view text) override {
    std::lock_guard lock(mutex);
    threads.push_back(std::this_thread::get_id());
    if (refuse) return false;
    ++edits;
    std::string& doc = texts[path];
    // Goes from the last range to the first, which needs the ranges in ascending order. Replacing
    // "old" at 0 by a five-letter text first would move the next one from 4 to 6 and make its
    // stored start wrong.
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) doc.replace(r->start, r->length, text);
    return true;
  }
  std::mutex mutex;
  std::map<std::string, std::string> texts;
  // One entry for each call of either method, refused calls included; an empty list proves that
  // the search never reached the editors.
  std::vector<std::thread::id> threads;
  bool refuse = false;
  int edits = 0;
};

// Device and inode identify the file whatever path leads to it. If stat fails, both keep the
// defaults of OpenDocumentFile and only the path is set.
OpenDocumentFile DocumentFor(const std::string& path) {
  OpenDocumentFile doc;
  doc.path = path;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    doc.dev = st.st_dev;
    doc.ino = st.st_ino;
  }
  return doc;
}

TEST(ReplaceInOpenDocuments, TheEditorsTextIsReplacedAsOneEditAndTheFileIsLeftAlone) {
  // The editor's text has two hits and the disk file has one, so the log and both contents show
  // which of them was searched. In the last case the job still lists the document, but the editor
  // no longer has it, and the file on disk is replaced as usual.
  struct Case {
    const char* name;
    bool open;
    bool refuse;
    const char* document;  // after
    const char* disk;      // after
    const char* logged;
    int writeFailures;
  } cases[] = {
      {"open", true, false, "new new y\n", "old x\n",
       "   a.c:1:1        > new new y\n   a.c:1:5        > new new y\n"
       "Replaced 2 matches in \"a.c\" in its open editor (not saved yet)\n\n",
       0},
      {"refused", true, true, "old old y\n", "old x\n", "Unable to replace in the open editor of a.c; nothing changed\n\n",
       1},
      {"closed meanwhile", false, false, "", "new x\n", "   a.c:1:1        > new x\nReplaced 1 match in \"a.c\"\n\n", 0},
  };
  for (const Case& c : cases) {
    TempTree t;
    t.Write("a.c", "old x\n");
    FakeDocuments docs;
    docs.refuse = c.refuse;
    if (c.open) docs.texts[t.Path("a.c")] = "old old y\n";  // the user's unsaved edits
    RecordingSink sink;
    SearchThread thread(sink);
    // No context object is given here, and the test turns no event loop, yet the calls have to
    // arrive.
    thread.SetOpenDocuments(&docs, nullptr);
    SearchJob job = ReplaceJob(t.root(), "old", "new");
    job.openDocuments.push_back(DocumentFor(t.Path("a.c")));
    const SearchTotals totals = thread.Run(job);
    // Looked at only for open documents, because operator[] would add an empty entry for one that
    // is not there.
    if (c.open) {
      EXPECT_EQ(docs.texts[t.Path("a.c")], c.document) << c.name;
    }
    // Two matches must arrive as one edit, so that the user can take them back together.
    EXPECT_EQ(docs.edits, c.open && !c.refuse ? 1 : 0) << c.name;
    EXPECT_EQ(t.Read("a.c"), c.disk) << c.name;
    EXPECT_THAT(sink.Logged(), HasSubstr(c.logged)) << c.name;
    // A refused edit counts as a write failure, just like a file that could not be written, and
    // the disk file is not used as a way out.
    EXPECT_EQ(totals.writeFailures, c.writeFailures) << c.name;
  }
}

TEST(ReplaceInOpenDocuments, TheDocumentIsFoundUnderAnotherPathToTheSameFile) {
  TempTree t;
  t.Write("src/a.c", "old\n");
  ASSERT_EQ(symlink(t.Path("src").c_str(), t.Path("alias").c_str()), 0);
  FakeDocuments docs;
  docs.texts[t.Path("alias/a.c")] = "old\n";
  RecordingSink sink;
  SearchThread thread(sink);
  thread.SetOpenDocuments(&docs, nullptr);
  SearchJob job = ReplaceJob(t.Path("src"), "old", "new");
  // The walk meets the file as src/a.c while the editor knows it as alias/a.c. The two paths
  // differ as text, so the match has to come from device and inode, and the edit must go out under
  // the editor's path.
  job.openDocuments.push_back(DocumentFor(t.Path("alias/a.c")));
  thread.Run(job);
  EXPECT_EQ(docs.texts[t.Path("alias/a.c")], "new\n");
  EXPECT_EQ(t.Read("src/a.c"), "old\n");
}

TEST(ReplaceInOpenDocuments, CallsReachTheEditorsThreadAndAStopDoesNotWaitForIt) {
  TempTree t;
  t.Write("a.c", "old\n");
  FakeDocuments docs;
  docs.texts[t.Path("a.c")] = "old\n";
  QObject context;  // lives on this thread, as the dialog on the GUI thread
  {
    RecordingSink sink;
    SearchThread thread(sink);
    thread.SetOpenDocuments(&docs, &context);
    SearchJob job = ReplaceJob(t.root(), "old", "new");
    job.openDocuments.push_back(DocumentFor(t.Path("a.c")));
    thread.Start(job);
    // The calls wait in this thread's event queue, so the loop has to keep processing events or
    // the search could not get past the document. After 20 seconds it gives up and the check below
    // fails.
    QElapsedTimer timer;
    timer.start();
    while (thread.active() && timer.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(thread.active());
    EXPECT_EQ(docs.texts[t.Path("a.c")], "new\n");
    ASSERT_FALSE(docs.threads.empty());
    for (const auto& id : docs.threads) EXPECT_EQ(id, std::this_thread::get_id());
  }
  // This thread does not turn its event loop: stopping must not wait for the call.
  docs.threads.clear();
  docs.texts[t.Path("a.c")] = "old\n";
  RecordingSink sink;
  // Set on the thread that writes the status line and read on this one, hence atomic.
  std::atomic<bool> reached{false};
  sink.onTell = [&reached](const std::string& text) {
    // This status line shows that the search has come to the file whose text it must ask the
    // editor for.
    if (text.starts_with("Searching a.c")) reached = true;
  };
  SearchThread thread(sink);
  thread.SetOpenDocuments(&docs, &context);
  SearchJob job = ReplaceJob(t.root(), "old", "new");
  job.openDocuments.push_back(DocumentFor(t.Path("a.c")));
  thread.Start(job);
  while (!reached) std::this_thread::yield();
  // The yield loop above processed no events, so a call to the editor can only be waiting in the
  // queue. StopAndWait has to give that call up; waiting for its answer would block both threads
  // for good.
  thread.StopAndWait();
  EXPECT_FALSE(thread.active());
  QCoreApplication::processEvents();  // a dropped call must not run now
  EXPECT_TRUE(docs.threads.empty());
  EXPECT_EQ(docs.texts[t.Path("a.c")], "old\n");
  EXPECT_EQ(t.Read("a.c"), "old\n");
}

}  // namespace
}  // namespace vide

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/sys/atomicfile.h"
#include "shell/find/searchthread.h"
#include "tests/find/testtree.h"

namespace vide {
namespace {

using findtest::RecordingSink;
using findtest::TempTree;
using ::testing::HasSubstr;
using ::testing::Not;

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
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(1);  // the first file's write fails
  const SearchTotals totals = thread.Run(ReplaceJob(t.root(), "old", "new"));
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(0);
  EXPECT_EQ(t.Read("a.c"), "old\n");
  EXPECT_EQ(t.Read("b.c"), "new new\n");
  const std::string log = sink.Logged();
  EXPECT_THAT(log, HasSubstr("Unable to write file a.c ("));
  EXPECT_THAT(log, HasSubstr("); it keeps its content\n\n"));
  EXPECT_THAT(log, Not(HasSubstr("Replaced 1 match in \"a.c\"")));
  EXPECT_THAT(log, HasSubstr("replaced a total of 2 matches in 1 out of the 2 files searched"));
  EXPECT_EQ(totals.writeFailures, 1);
  // No temporary file is left behind.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(t.root())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.c", "b.c"}));
}

TEST(ReplaceInFiles, BinaryFilesAndLinksAreNotRewritten) {
  TempTree t, outside;
  const std::string blob("old\0old", 7);
  t.Write("blob.bin", blob);
  outside.Write("target.c", "old\n");
  ASSERT_EQ(symlink(outside.Path("target.c").c_str(), t.Path("link.c").c_str()), 0);
  RecordingSink sink;
  SearchThread thread(sink);
  const SearchTotals totals = thread.Run(ReplaceJob(t.root(), "old", "new"));
  EXPECT_EQ(t.Read("blob.bin"), blob);
  EXPECT_EQ(outside.Read("target.c"), "old\n");
  EXPECT_THAT(sink.Logged(), HasSubstr("Found 2 matches in binary file \"blob.bin\"\n\n"));
  EXPECT_THAT(sink.Logged(), HasSubstr("Not replacing in link.c: it is a symbolic link\n\n"));
  EXPECT_EQ(totals.matchTotal, 0);
}

TEST(ReplaceInFiles, StopAtOnceLeavesTheNextFileUntouched) {
  TempTree t;
  t.Write("a.c", "old\n");
  t.Write("b.c", "old\n");
  RecordingSink sink;
  SearchThread thread(sink);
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

}  // namespace
}  // namespace vide

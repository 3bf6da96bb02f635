/*
 * Runs SearchThread over temporary trees and over project walks, and compares the log text and the
 * totals with exact expectations. DirJob and MakeProject build the input, and RecordingSink keeps
 * every write in order. Run searches and returns the totals; tests that use Start read the sink
 * only after Wait or StopAndWait has returned. Hooks on the sink call Abort from inside a write,
 * which places a stop at a known point of the log. The order of files in the log is part of what
 * is checked.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "project/project.h"
#include "project/projectfile.h"
#include "shell/find/findlog.h"
#include "shell/find/searchthread.h"
#include "tests/find/testtree.h"

namespace vide {
namespace {

using findtest::RecordingSink;
using findtest::TempTree;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const SearchFileFilter allFiles{"All files", ""};

// Builds a search of one directory, by content, by name or both. Case and whole-word settings keep
// their defaults, so tests that need them set them on the returned job.
SearchJob DirJob(const std::string& dir, std::string content, std::string name = {}, bool subDirs = true) {
  SearchJob job;
  job.criteria.mode = FindInFilesMode::directory;
  job.criteria.dir = dir;
  job.criteria.subDirs = subDirs;
  job.criteria.contentCriteria = std::move(content);
  job.criteria.nameCriteria = std::move(name);
  job.criteria.filter = allFiles;
  return job;
}

TEST(FindInDirectory, ResultLinesSummariesAndTotals) {
  TempTree t;
  t.Write("a.vx", "first\nneedle here\n\nand Needle twice needle\n");
  t.Write("sub/b.c", "no\r\nyes needle\r\n");
  t.Write("sub/none.c", "nothing\n");
  RecordingSink sink;
  SearchThread thread(sink);
  SearchJob job = DirJob(t.root(), "needle");
  const SearchTotals totals = thread.Run(job);
  EXPECT_EQ(sink.Logged(),
            "Searching \"" + t.root() + "\" and its sub directories for files containing \"needle\"\n\n"
            "   a.vx:2:1        > needle here\n"
            "   a.vx:4:5        > and Needle twice needle\n"
            "Found 3 matches in \"a.vx\"\n\n"
            "   sub/b.c:2:5        > yes needle\n"
            "Found 1 match in \"sub/b.c\"\n\n"
            "Completed search found a total of 4 matches in 2 out of the 3 files searched\n");
  EXPECT_EQ(totals.matchTotal, 4);
  EXPECT_EQ(totals.filesWithMatches, 2);
  EXPECT_EQ(totals.filesSearched, 3);
  // Progress lines name each folder and file on the way.
  bool sawProgress = false;
  for (const auto& w : sink.writes) sawProgress |= w.tell && w.text == "Searching sub/b.c for needle";
  EXPECT_TRUE(sawProgress);
}

TEST(FindInDirectory, ColumnsCountCharactersNotBytes) {
  TempTree t;
  // The first two characters take 2 and 3 bytes, so the word starts at byte 7 but at column 4.
  t.Write("u.vx", "\xC3\xBC\xE2\x82\xAC needle\n");  // "ü€ needle"
  RecordingSink sink;
  SearchThread thread(sink);
  thread.Run(DirJob(t.root(), "needle"));
  EXPECT_THAT(sink.Logged(), HasSubstr("   u.vx:1:4        > "));
}

TEST(FindInDirectory, MatchCaseWholeWordFilterAndFolderOnly) {
  TempTree t;
  // Each setting has to reject one word: "Needle" fails on case, "needles" on the whole word. What
  // is left starts at column 16, after 7 and 8 characters.
  t.Write("a.vx", "Needle needles needle\n");
  t.Write("b.txt", "needle\n");
  t.Write("sub/c.vx", "needle\n");
  RecordingSink sink;
  SearchThread thread(sink);
  SearchJob job = DirJob(t.root(), "needle", {}, /*subDirs=*/false);
  job.criteria.contentMatchCase = true;
  job.criteria.contentWholeWord = true;
  // The second text chooses the files, the first is only the name that the log's heading shows.
  job.criteria.filter = {"Vx Files (*.vx, *.vxh)", "vx, vxh"};
  const SearchTotals totals = thread.Run(job);
  EXPECT_THAT(sink.Logged(), HasSubstr("Searching \"" + t.root() + "\" for Vx Files (*.vx, *.vxh) containing"));
  EXPECT_THAT(sink.Logged(), HasSubstr("   a.vx:1:16       > Needle needles needle\nFound 1 match in \"a.vx\""));
  EXPECT_EQ(totals.filesSearched, 1);  // b.txt is filtered out, sub/ is not entered
  EXPECT_EQ(totals.matchTotal, 1);
}

TEST(FindInDirectory, NameOnlyListsFoldersAndFilesWithTheNameSummary) {
  TempTree t;
  t.Write("Widget.vx", "");
  t.Write("other.vx", "");
  t.Write("widgets/inner.vx", "");
  t.Write("widgets/mywidget.c", "");
  RecordingSink sink;
  SearchThread thread(sink);
  const SearchTotals totals = thread.Run(DirJob(t.root(), "", "WIDGET"));
  // The folder "widgets" is listed and counted as a match, but the 4 searched are files only.
  // widgets/inner.vx is absent because the name alone is compared, not the path in front of it.
  EXPECT_EQ(sink.Logged(),
            "Searching \"" + t.root() + "\" and its sub directories for files with file name matching \"WIDGET\"\n\n"
            "Widget.vx\n"
            "widgets\n"
            "widgets/mywidget.c\n"
            "Completed search found a total of 3 matches in the 4 files searched\n");
  EXPECT_EQ(totals.matchTotal, 3);
}

TEST(FindInDirectory, SummaryWhenNothingIsFound) {
  TempTree t;
  t.Write("a.vx", "x\n");
  RecordingSink none, nofile;
  SearchThread one(none), two(nofile);
  // The two endings differ: here a file was searched without a hit, while the empty folder below
  // offers no file at all.
  one.Run(DirJob(t.root(), "absent"));
  EXPECT_THAT(none.Lines(), Contains("Completed search did not find any match in the 1 files searched"));
  t.Dir("empty");
  two.Run(DirJob(t.Path("empty"), "x"));
  EXPECT_THAT(nofile.Lines(), Contains("Completed search did not find any file"));
}

TEST(FindInDirectory, GitFolderIsSkippedButNotItsLookAlikes) {
  TempTree t;
  t.Write(".git/objects.txt", "needle\n");
  t.Write(".gitignore", "needle\n");
  t.Write(".github/w.yml", "needle\n");
  // Only the exact name ".git" is skipped. A comparison that ignored case, or looked at the start
  // of the name only, would lose one of these three.
  t.Write(".GIT/x", "needle\n");
  RecordingSink sink;
  SearchThread thread(sink);
  thread.Run(DirJob(t.root(), "needle"));
  const std::string log = sink.Logged();
  EXPECT_THAT(log, Not(HasSubstr(".git/objects.txt")));
  EXPECT_THAT(log, HasSubstr("Found 1 match in \".gitignore\""));
  EXPECT_THAT(log, HasSubstr("Found 1 match in \".github/w.yml\""));
  EXPECT_THAT(log, HasSubstr("Found 1 match in \".GIT/x\""));
}

TEST(FindInDirectory, LinkedFoldersAreNotEnteredLinkedFilesAreSearched) {
  TempTree outside, t;
  // This file can be reached through linkdir alone, so its name in the log would prove that a
  // linked folder was entered.
  outside.Write("secret.c", "needle\n");
  t.Write("real.c", "needle\n");
  ASSERT_EQ(symlink(outside.root().c_str(), t.Path("linkdir").c_str()), 0);
  ASSERT_EQ(symlink(t.Path("real.c").c_str(), t.Path("alias.c").c_str()), 0);
  ASSERT_EQ(symlink(t.Path("missing.c").c_str(), t.Path("dangling.c").c_str()), 0);
  // A link back to the root: a walk that entered linked folders would go round in it.
  ASSERT_EQ(symlink(t.root().c_str(), t.Path("loop").c_str()), 0);
  RecordingSink sink;
  SearchThread thread(sink);
  const SearchTotals totals = thread.Run(DirJob(t.root(), "needle"));
  const std::string log = sink.Logged();
  EXPECT_THAT(log, Not(HasSubstr("secret.c")));
  EXPECT_THAT(log, HasSubstr("Found 1 match in \"alias.c\""));
  EXPECT_THAT(log, Not(HasSubstr("dangling")));
  EXPECT_THAT(log, Not(HasSubstr("Unable to open")));
  // real.c and its link alias.c count as two files. The dangling link is passed over without a
  // count and without an error line.
  EXPECT_EQ(totals.filesSearched, 2);
}

TEST(FindInDirectory, BinaryFilesReportACountAndFifosDoNotHang) {
  TempTree t;
  // The literal is split after \x7f because the E that follows is a hex digit and would be read as
  // part of the escape. The length of 19 is given since the text holds NUL bytes.
  t.Write("blob.o", std::string("\x7f" "ELF\0\0needle\0needle", 19));
  // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
  // does here.
  ASSERT_EQ(mkfifo(t.Path("pipe").c_str(), 0600), 0);
  t.Write("z.c", "needle\n");
  RecordingSink sink;
  SearchThread thread(sink);
  // Started on its own thread so that a blocked search shows as a failed Wait after 20 seconds and
  // not as a test that never returns.
  thread.Start(DirJob(t.root(), "needle"));
  ASSERT_TRUE(thread.Wait(20)) << "a FIFO in the tree blocked the search";
  const std::string log = sink.Logged();
  EXPECT_THAT(log, HasSubstr("Found 2 matches in binary file \"blob.o\"\n\n"));
  EXPECT_THAT(log, Not(HasSubstr("pipe")));
  // One match in z.c and two in the binary file, which do count in a plain search. The pipe is not
  // among the files searched.
  EXPECT_THAT(log, HasSubstr("a total of 3 matches in 2 out of the 2 files searched"));
}

TEST(FindInDirectory, LargeFilesAreReadInBlocksWithoutLosingLinesOrMatches) {
  TempTree t;
  // Lines of 100 bytes; a match straddles every 4 MiB block boundary, and
  // one line is longer than a block.
  std::string text;
  std::vector<long long> expected;
  long long line = 1;
  const std::size_t block = 4u << 20;
  // next is where a word has to start, three bytes before a block ends. The first one is placed
  // when the text is 4194300 bytes long: at is then 1, "nee" ends the first block of 4194304 bytes
  // and "dle" begins the second.
  for (std::size_t next = block - 3; text.size() < 3 * block; ++line) {
    std::string l(99, 'x');
    if (text.size() + 99 >= next && text.size() < next) {
      const std::size_t at = next - text.size();
      // The start is capped at 93, so that the six letters always fit into the line of 99 and its
      // length stays the same.
      l.replace(std::min<std::size_t>(at, 93), 6, "needle");
      expected.push_back(line);
      next += block;
    }
    // Here the match lies more than a block behind the start of its line, so the line number must
    // be carried along while the line is still incomplete.
    if (line == 50000) {
      l = std::string(block + 10, 'y') + " needle";
      expected.push_back(line);
    }
    text += l + "\n";
  }
  text += "needle at the end without a line break";
  // The loop has already moved line on, so it is the number of this last line, which has no line
  // break to end it.
  expected.push_back(line);
  t.Write("big.txt", text);
  std::string blob(3 * block, 'b');
  // The NUL near the start makes the file binary. Both words are cut by a block boundary, one
  // after two letters and the other after five.
  blob[10] = '\0';
  blob.replace(block - 2, 6, "needle");
  blob.replace(2 * block - 5, 6, "needle");
  t.Write("big.bin", blob);

  RecordingSink sink;
  SearchThread thread(sink);
  thread.Run(DirJob(t.root(), "needle"));
  std::vector<long long> lines;
  // The prefix "   big.txt:" is 11 characters long, and stoll stops at the colon behind the line
  // number. Comparing the whole list finds lines that were lost, reported twice or numbered
  // wrongly.
  for (const std::string& l : sink.Lines())
    if (l.starts_with("   big.txt:")) lines.push_back(std::stoll(l.substr(11)));
  EXPECT_EQ(lines, expected);
  EXPECT_THAT(sink.Logged(), HasSubstr("Found 2 matches in binary file \"big.bin\""));
}

TEST(FindInDirectory, TooDeepTreeAbortsWithTheError) {
  TempTree t;
  std::string path = t.root();
  // Goes down one level at a time; each adds two bytes, so the full path stays well below the 4096
  // that Linux allows.
  for (int i = 0; i < 1031; ++i) ASSERT_EQ(mkdir((path += "/d").c_str(), 0700), 0) << i;
  RecordingSink sink;
  SearchThread thread(sink);
  const SearchTotals totals = thread.Run(DirJob(t.root(), "x"));
  EXPECT_THAT(sink.Logged(), HasSubstr("Error: aborting search!\n"));
  // Giving up on the depth is reported like a stop by the user. The tree holds folders only, which
  // is why the last line speaks of no file.
  EXPECT_TRUE(totals.aborted);
  EXPECT_THAT(sink.Lines().back(), HasSubstr("Aborted search did not find any file"));
}

TEST(FindAbort, SecondStopRequestStopsInsideTheFile) {
  TempTree t;
  std::string big;
  for (int i = 0; i < 2000; ++i) big += "needle " + std::to_string(i) + "\n";
  t.Write("a.txt", big);
  t.Write("b.txt", "needle\n");
  RecordingSink sink;
  SearchThread thread(sink);
  int results = 0;
  sink.onLog = [&](const std::string& text) {
    // Counts result lines of a.txt and asks for the stop from within the fifth, so the place is
    // the same in every run.
    if (text.starts_with("   a.txt:") && ++results == 5) {
      EXPECT_FALSE(thread.Abort());  // after this file
      EXPECT_TRUE(thread.Abort());   // at once
    }
  };
  const SearchTotals totals = thread.Run(DirJob(t.root(), "needle"));
  EXPECT_EQ(results, 5);
  // Of the 2000 matches only the five already logged are counted, and the summary says that the
  // file was not searched to its end.
  EXPECT_THAT(sink.Logged(), HasSubstr("Found 5 matches in \"a.txt\" before search was aborted\n\n"));
  EXPECT_THAT(sink.Logged(), Not(HasSubstr("b.txt")));
  EXPECT_TRUE(totals.aborted);
  EXPECT_THAT(sink.Lines().back(), "Aborted search found a total of 5 matches in 1 out of the 1 file searched");
}

TEST(FindAbort, FirstStopRequestFinishesTheCurrentFile) {
  TempTree t;
  t.Write("a.txt", "needle\nneedle\nneedle\n");
  t.Write("b.txt", "needle\n");
  RecordingSink sink;
  SearchThread thread(sink);
  sink.onLog = [&](const std::string& text) {
    // The request comes with the first result line. The other two matches of the file must still
    // be reported, with the normal summary, before the search ends ahead of b.txt.
    if (text.starts_with("   a.txt:1:")) thread.Abort();
  };
  thread.Run(DirJob(t.root(), "needle"));
  EXPECT_THAT(sink.Logged(), HasSubstr("Found 3 matches in \"a.txt\"\n\n"));
  EXPECT_THAT(sink.Logged(), Not(HasSubstr("b.txt")));
}

TEST(FindThread, WorkerWritesArriveInOrderAndStopAndWaitEndsALongSearch) {
  TempTree t;
  for (int f = 0; f < 40; ++f) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "line needle " + std::to_string(i) + "\n";
    // Counting from 100 gives all names three digits, so their order as text is also their order
    // as numbers.
    t.Write("f" + std::to_string(100 + f) + ".txt", text);
  }
  RecordingSink sync, async;
  SearchThread one(sync), two(async);
  one.Run(DirJob(t.root(), "needle"));
  two.Start(DirJob(t.root(), "needle"));
  ASSERT_TRUE(two.Wait(20));
  EXPECT_FALSE(two.active());
  // The log of a search started in the background must be the same, byte for byte, as that of a
  // direct run. 40 files of 50 lines give the 2000 matches.
  EXPECT_EQ(async.Logged(), sync.Logged());
  EXPECT_EQ(two.lastTotals().matchTotal, 2000);

  RecordingSink slow;
  SearchThread three(slow);
  // The pause in each write keeps the search busy, so that it is still running when StopAndWait is
  // called; the last line then has to be the one of a stopped search.
  slow.onLog = [](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
  three.Start(DirJob(t.root(), "needle"));
  const auto begin = std::chrono::steady_clock::now();
  three.StopAndWait();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_FALSE(three.active());
  EXPECT_THAT(slow.Lines().back(), HasSubstr("Aborted search"));
}

TEST(FindThread, FilesLeftToTheWriterMidwayReadTheSameAsFilesSearchedWhole) {
  TempTree t;
  std::string expected;
  for (int f = 0; f < 30; ++f) {
    std::string text;
    const std::string name = "f" + std::to_string(100 + f) + ".txt";
    for (int i = 1; i <= 120; ++i) {
      // Of any three lines in a row one is a hit, so each file has exactly 40 among its 120, while
      // f shifts which ones they are. Thirty files make 1200.
      const bool hit = (i + f) % 3 == 0;
      text += (hit ? "a needle " : "nothing ") + std::to_string(i) + "\n";
      if (hit)
        expected += FormatResultLine(name, i, 3, "a needle " + std::to_string(i));
    }
    t.Write(name, text);
    expected += "Found 40 matches in \"" + name + "\"\n\n";
  }
  // Small blocks and no room for waiting lines: every file that is not
  // being written when a worker has searched a block of it is handed over.
  // Room for a few lines: some go over part way, the rest with the file's end.
  for (const SearchThread::Limits limits :
       {SearchThread::Limits{}, SearchThread::Limits{256, 0, 0}, SearchThread::Limits{256, 64, 1 << 20},
        SearchThread::Limits{256, 1 << 20, 256}}) {
    RecordingSink sink;
    SearchThread thread(sink);
    // The first round keeps the default limits. The others use blocks of 256 bytes, and as each
    // file is over 1200 bytes long, it takes several blocks to search. The log has to be the same
    // in every round.
    thread.SetLimits(limits);
    const SearchTotals totals = thread.Run(DirJob(t.root(), "needle"));
    const std::string log = sink.Logged();
    // Cuts off the heading, which ends at the first empty line, and the closing line, so that only
    // the parts of the files are compared.
    const std::size_t body = log.find("\n\n") + 2;
    EXPECT_EQ(log.substr(body, log.rfind("Completed") - body), expected)
        << "block " << limits.block << ", job output " << limits.jobOutput;
    EXPECT_EQ(totals.matchTotal, 1200);
  }
}

TEST(FindThread, FoldersListedAheadOfTheWalkKeepItsOrder) {
  // More sibling folders than are listed ahead at once, each nested, with
  // files beside them whose names sort between a folder and its entries.
  TempTree t;
  std::vector<std::string> expected;
  for (int d = 0; d < 150; ++d) {
    const std::string dir = "d" + std::to_string(1000 + d);
    t.Write(dir + "/sub/y.txt", "needle\n");
    t.Write(dir + "/x.txt", "needle\n");
    // "sub" sorts before "x.txt", so the nested file comes first.
    expected.push_back(dir + "/sub/y.txt");
    expected.push_back(dir + "/x.txt");
    if (d % 7 == 0) {
      t.Write(dir + ".txt", "needle\n");
      // The file comes after all that is in the folder, because names are compared within one
      // folder and "d1000" is shorter than "d1000.txt". Sorting whole paths would put it first,
      // since '.' sorts before '/'.
      expected.push_back(dir + ".txt");
    }
  }
  // A folder without files must neither leave a trace in the log nor hold up the folders after it.
  t.Dir("d1003/empty");
  std::string first;
  // The first round's log is kept, and the rounds with more workers must repeat it exactly, so the
  // number of workers cannot be seen in the output.
  for (const int workers : {1, 2, 6, 12}) {
    RecordingSink sink;
    SearchThread thread(sink);
    thread.SetWorkerCount(workers);
    const SearchTotals totals = thread.Run(DirJob(t.root(), "needle"));
    std::vector<std::string> shown;
    for (const std::string& l : sink.Lines())
      if (l.starts_with("   ")) shown.push_back(l.substr(3, l.find(':') - 3));
    EXPECT_EQ(shown, expected) << workers << " workers";
    EXPECT_EQ(totals.filesSearched, static_cast<int>(expected.size()));
    if (first.empty())
      first = sink.Logged();
    else
      EXPECT_EQ(sink.Logged(), first) << workers << " workers";
  }
}

// ----------------------------------------------------------- project walk

std::unique_ptr<Project> MakeProject(const TempTree& t, const std::string& rel, const std::string& text) {
  std::string error;
  // The text is read as if it stood at this path; no project file is written here. The path still
  // matters, because the files are looked for beside it: lib/lib.vpj with "util.vx" leads to
  // lib/util.vx.
  auto p = LoadProjectFromText(text, t.Path(rel), "", &error);
  EXPECT_TRUE(p) << error;
  return p;
}

// Has a folder inside a folder, a file that is never written, and a resource with the searched
// word in its name and content.
constexpr const char* treeProject = R"({
  "version": 0.2,
  "moduleName": "tree",
  "files": [
    "main.vx",
    { "folder": "src", "files": [ "a.vx", { "folder": "deep", "files": [ "d.vx" ] } ] },
    "missing.vx"
  ],
  "resourcesPath": "res",
  "resources": [ "needle.txt" ]
})";

TEST(FindInProject, WalkOrderFirstLevelRuleResourcesAndMissingFiles) {
  TempTree t;
  t.Write("main.vx", "needle\n");
  t.Write("src/a.vx", "x needle\n");
  t.Write("src/deep/d.vx", "needle\n");
  t.Write("res/needle.txt", "needle\n");
  auto project = MakeProject(t, "tree.vpj", treeProject);
  ASSERT_TRUE(project);

  std::vector<SearchItem> shallow, full;
  // The third argument asks for sub folders, the fourth for the project's name in front of the
  // shown paths. The items are added to the last one.
  AppendProjectWalk(*project, nullptr, false, false, shallow);
  AppendProjectWalk(*project, nullptr, true, false, full);
  auto shown = [](const std::vector<SearchItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.shownPath);
    return out;
  };
  // Without sub folders the first level's folders are still opened.
  EXPECT_EQ(shown(shallow), (std::vector<std::string>{"main.vx", "src", "src/a.vx", "src/deep", "missing.vx"}));
  EXPECT_EQ(shown(full), (std::vector<std::string>{"main.vx", "src", "src/a.vx", "src/deep", "src/deep/d.vx",
                                                    "missing.vx"}));

  RecordingSink sink;
  SearchThread thread(sink);
  SearchJob job;
  job.criteria.mode = FindInFilesMode::project;
  job.criteria.contentCriteria = "needle";
  job.criteria.filter = allFiles;
  job.projectName = project->name();
  job.items = full;
  const SearchTotals totals = thread.Run(job);
  const std::string log = sink.Logged();
  EXPECT_THAT(log, HasSubstr("Searching project tree files for files containing \"needle\"\n\n"));
  EXPECT_THAT(log, HasSubstr("   src/a.vx:1:3        > x needle\n"));
  EXPECT_THAT(log, HasSubstr("Unable to open file missing.vx\n\n"));
  EXPECT_THAT(log, Not(HasSubstr("res/")));
  EXPECT_EQ(totals.matchTotal, 3);
  // The three files found and missing.vx, which counts as searched although it could not be
  // opened. The resource is not part of the walk, so its match is absent from the 3 above.
  EXPECT_EQ(totals.filesSearched, 4);
}

TEST(FindInProject, OtherProjectsOfTheWorkspaceArePrefixedWithTheirName) {
  TempTree t;
  t.Write("lib/util.vx", "needle\n");
  auto project = MakeProject(t, "lib/lib.vpj", R"({ "version": 0.2, "files": [ "util.vx" ] })");
  ASSERT_TRUE(project);
  std::vector<SearchItem> items;
  AppendProjectWalk(*project, nullptr, true, true, items);
  ASSERT_EQ(items.size(), 1u);
  // The name in brackets is for the log alone; the full path, by which the file is found, stays
  // without it.
  EXPECT_EQ(items[0].shownPath, "(lib)util.vx");
  EXPECT_EQ(items[0].fullPath, t.Path("lib/util.vx"));
}

}  // namespace
}  // namespace vide

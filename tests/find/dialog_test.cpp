#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "project/project.h"
#include "project/projectfile.h"
#include "shell/find/findinfilesdialog.h"
#include "tests/find/testtree.h"

namespace vide {
namespace {

using findtest::TempTree;
using ::testing::HasSubstr;

// The find log as the shell's panel: it may only be written on the GUI thread.
class FakeLog : public StatusLogSink {
 public:
  // Appends lasting text. A pending status is cut off first, from its \x01 mark to the end, so it
  // never stays between two log lines.
  void Log(std::string_view text) override {
    // The flag is sticky: one call from another thread leaves it set, and Clear does not reset it,
    // so a test can check it once at the end.
    offThread |= QThread::currentThread() != qApp->thread();
    if (tell) text_.erase(text_.rfind('\x01'));
    tell = false;
    text_ += text;
    ++writes;
  }
  // Shows a passing status that the next write replaces. With "a\n" logged, Tell("s") stores
  // "a\n\x01s"; a following Log("b") cuts back to "a\n" and leaves "a\nb".
  void Tell(std::string_view text) override {
    offThread |= QThread::currentThread() != qApp->thread();
    if (tell) text_.erase(text_.rfind('\x01'));
    text_ += '\x01';
    text_ += text;
    tell = true;
    ++writes;
  }
  // Leaves out the \x01 mark but keeps the pending status text before it hidden as well, so tests
  // compare lasting lines only.
  std::string Shown() const { return tell ? text_.substr(0, text_.rfind('\x01')) : text_; }
  // Both members must be reset together: with tell still set on an empty text, the next write
  // would pass npos to erase, which throws.
  void Clear() { text_.clear(); tell = false; }
  bool offThread = false;
  bool tell = false;
  int writes = 0;

 private:
  std::string text_;
};

// The dialog holds on to this host while a search runs, so tests declare the host before the
// dialog; it is then destroyed after it.
class FakeHost : public FindInFilesHost {
 public:
  void ShowClearFindLog() override {
    ++clears;
    log.Clear();
  }
  StatusLogSink& FindLog() override { return log; }
  std::vector<Project*> WorkspaceProjects() override { return projects; }
  std::vector<std::string> OpenDocumentFiles() override {
    std::vector<std::string> paths;
    for (const auto& [path, text] : documents) paths.push_back(path);
    return paths;
  }
  // Reading a document counts as editor access, so the calling thread is checked here too. An
  // empty optional tells the caller that the path is not open.
  std::optional<std::string> OpenDocumentText(const std::string& path) override {
    offThread |= QThread::currentThread() != qApp->thread();
    auto it = documents.find(path);
    return it == documents.end() ? std::nullopt : std::optional(it->second);
  }
  // Counts one edit per call, however many ranges it carries, so a test can tell one grouped
  // replacement from several single ones.
  bool ReplaceInOpenDocument(const std::string& path, const std::vector<TextRange>& ranges,
                             std::string_view text) override {
    offThread |= QThread::currentThread() != qApp->thread();
    ++documentEdits;
    // Goes from the last range to the first, because a replacement of another length moves all
    // text behind it. Changing "old" at 4 to "fresh" first would shift a second "old" from 22 to
    // 24 and make its range wrong.
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) documents[path].replace(r->start, r->length, text);
    return true;
  }
  FakeLog log;
  std::vector<Project*> projects;
  std::map<std::string, std::string> documents;
  int clears = 0;
  int documentEdits = 0;
  bool offThread = false;
};

class FakePrompter : public Prompter {
 public:
  // Ignores which buttons were offered and returns the preset answer. The question is kept as
  // "title: text", which is the form the expectations compare.
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons) override {
    asked.push_back(title + ": " + text);
    return answer;
  }
  std::vector<std::string> asked;
  PromptAnswer answer = PromptAnswer::ok;
};

// Pumps events instead of blocking, since work that the search hands to the GUI thread needs a
// running event loop. It gives up after 20 seconds and returns false, so a hung search fails the
// test rather than stalling it.
bool WaitDone(FindInFilesDialog& dialog) {
  QElapsedTimer timer;
  timer.start();
  while (dialog.IsRunning() && timer.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // One more pass after the search has ended, for events that were still queued at that moment.
  QApplication::processEvents();
  return !dialog.IsRunning();
}

TEST(FindInFilesDialog, TitlesRowsAndFilters) {
  FakeHost host;
  FakePrompter prompter;
  FindInFilesDialog dialog(host, prompter);
  EXPECT_EQ(dialog.windowTitle(), "Find In Files");
  EXPECT_EQ(dialog.actionButton()->text(), "Find");
  // The dialog is never shown, so isVisible would be false for the row in both modes; isHidden
  // tells whether the row itself was hidden.
  EXPECT_TRUE(dialog.replaceRow()->isHidden());
  dialog.setReplaceMode(true);
  EXPECT_EQ(dialog.windowTitle(), "Replace In Files");
  EXPECT_EQ(dialog.actionButton()->text(), "Replace");
  EXPECT_FALSE(dialog.replaceRow()->isHidden());

  ASSERT_EQ(dialog.filterBox()->count(), 1);
  EXPECT_EQ(dialog.filterBox()->itemText(0), "All files");
  dialog.setFilters(FindInFilesFileFilters());
  EXPECT_EQ(dialog.filterBox()->count(), 6);
  EXPECT_EQ(dialog.filter(), 1);  // the C/C++/Vx list
  // Index 1 would exist in this list too, yet the first entry is expected: the choice made for the
  // previous list is not carried over.
  dialog.setFilters({{"Text", "txt"}, {"Vx", "vx"}});
  EXPECT_EQ(dialog.filter(), 0);
}

TEST(FindInFilesDialog, ProjectRowsAndModes) {
  TempTree t;
  auto a = LoadProjectFromText(R"({ "version": 0.2, "files": [] })", t.Path("alpha.vpj"), "");
  auto b = LoadProjectFromText(R"({ "version": 0.2, "files": [] })", t.Path("beta.vpj"), "");
  ASSERT_TRUE(a && b);
  FakeHost host;
  FakePrompter prompter;
  FindInFilesDialog dialog(host, prompter);
  dialog.setMode(FindInFilesMode::project);  // no project row yet: nothing changes
  EXPECT_EQ(dialog.mode(), FindInFilesMode::directory);
  dialog.AddProjectItem(*a);
  dialog.AddProjectItem(*b);
  dialog.AddProjectItem(*a);
  // Two fixed rows plus two projects: adding alpha a second time must not create a fifth row.
  // Project rows therefore start at index 2.
  ASSERT_EQ(dialog.findInBox()->count(), 4);
  EXPECT_EQ(dialog.findInBox()->itemText(2), "alpha Project");
  dialog.setMode(FindInFilesMode::project);
  EXPECT_EQ(dialog.findInBox()->currentIndex(), 2);
  dialog.setMode(FindInFilesMode::workspace);
  EXPECT_EQ(dialog.mode(), FindInFilesMode::workspace);
  // Removing alpha moves beta up from index 3 to index 2, so a row index is not a lasting handle
  // for a project.
  dialog.RemoveProjectItem(*a);
  ASSERT_EQ(dialog.findInBox()->count(), 3);
  EXPECT_EQ(dialog.findInBox()->itemText(2), "beta Project");
}

TEST(FindInFilesDialog, MissingCriteriaAreAskedAboutAndNothingStarts) {
  FakeHost host;
  FakePrompter prompter;
  FindInFilesDialog dialog(host, prompter);
  EXPECT_FALSE(dialog.StartSearch());
  dialog.setSearchString("x");
  EXPECT_FALSE(dialog.StartSearch());
  EXPECT_EQ(prompter.asked, (std::vector<std::string>{
                                "Find In Files: Nothing to be found. Please specify at least one criteria.",
                                "Find In Files: You must specify a search location."}));
  // A refused start must leave the previous results alone, so the log is not cleared before the
  // criteria have been checked.
  EXPECT_EQ(host.clears, 0);
  EXPECT_FALSE(dialog.IsRunning());
}

TEST(FindInFilesDialog, ResultsReachTheLogInOrderOnTheGuiThread) {
  TempTree t;
  std::string text, expected;
  for (int i = 1; i <= 10000; ++i) text += "needle " + std::to_string(i) + "\n";
  t.Write("big.txt", text);
  t.Write("small.txt", "needle\n");
  FakeHost host;
  FakePrompter prompter;
  FindInFilesDialog dialog(host, prompter);
  dialog.setFilters(FindInFilesFileFilters());
  // Needed because setFilters selects the C/C++/Vx list for these filters, which would skip both
  // .txt files.
  dialog.setFilter(5);  // All files
  dialog.setCurrentDirectory(t.root() + "/");
  dialog.setSearchString("needle");
  ASSERT_TRUE(dialog.StartSearch());
  // The trailing slash passed in above is gone from the reported folder.
  EXPECT_EQ(dialog.findDir(), t.root());
  ASSERT_TRUE(WaitDone(dialog));
  dialog.FlushLog();
  EXPECT_FALSE(host.log.offThread);
  const std::string log = host.log.Shown();
  std::size_t at = 0;
  for (int i = 1; i <= 10000; ++i) {
    // The line break in the pattern keeps "needle 1" from matching "needle 10". Each search starts
    // at the previous hit, so a line that came too early is not found and the order is proved
    // along with the presence.
    const std::size_t next = log.find("> needle " + std::to_string(i) + "\n", at);
    ASSERT_NE(next, std::string::npos) << "line " << i << " missing or out of order";
    at = next;
  }
  EXPECT_THAT(log, HasSubstr("Found 10000 matches in \"big.txt\""));
  EXPECT_THAT(log, HasSubstr("Completed search found a total of 10001 matches in 2 out of the 2 files searched\n"));
  // Status lines that the next write replaced never cost the log a write.
  EXPECT_LT(host.log.writes, 10000);
}

TEST(FindInFilesDialog, ANewSearchStopsTheOldOneAndStartsOnAnEmptyLog) {
  TempTree t;
  // 200 files with 200 matches each give the first search 40000 results, enough work for the
  // second start to arrive while it is still busy.
  for (int f = 0; f < 200; ++f) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "needle\n";
    t.Write("f" + std::to_string(f) + ".txt", text);
  }
  t.Write("other/x.txt", "pin\n");
  FakeHost host;
  FakePrompter prompter;
  FindInFilesDialog dialog(host, prompter);
  dialog.setCurrentDirectory(t.root());
  dialog.setSearchString("needle");
  ASSERT_TRUE(dialog.StartSearch());
  dialog.setCurrentDirectory(t.Path("other"));
  dialog.setSearchString("pin");
  ASSERT_TRUE(dialog.StartSearch());
  ASSERT_TRUE(WaitDone(dialog));
  dialog.FlushLog();
  // One clear for each start. The comparison of the whole log below then shows that no late line
  // of the first search got in after the second clear.
  EXPECT_EQ(host.clears, 2);
  EXPECT_EQ(host.log.Shown(), "Searching \"" + t.Path("other") +
                                  "\" and its sub directories for files containing \"pin\"\n\n"
                                  "   x.txt:1:1        > pin\n"
                                  "Found 1 match in \"x.txt\"\n\n"
                                  "Completed search found a total of 1 match in 1 out of the 1 file searched\n");
}

TEST(FindInFilesDialog, StopRequestsFromTheShell) {
  TempTree t;
  std::string text;
  // The many matches in a.txt keep the search busy, so that the stop takes effect before b.txt is
  // reached.
  for (int i = 0; i < 200000; ++i) text += "needle\n";
  t.Write("a.txt", text);
  t.Write("b.txt", "needle\n");
  FakeHost host;
  FakePrompter prompter;
  FindInFilesDialog dialog(host, prompter);
  dialog.setCurrentDirectory(t.root());
  dialog.setSearchString("needle");
  ASSERT_TRUE(dialog.StartSearch());
  dialog.RequestStop();
  // A repeated request while the search is already stopping must do no harm.
  dialog.RequestStop();
  ASSERT_TRUE(WaitDone(dialog));
  dialog.FlushLog();
  const std::string log = host.log.Shown();
  EXPECT_THAT(log, HasSubstr("Aborted search"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("b.txt")));
}

TEST(FindInFilesDialog, ReplaceChangesOpenDocumentsOnTheGuiThreadAndOtherFilesOnDisk) {
  TempTree t;
  t.Write("open.c", "int old;\n");
  t.Write("closed.c", "int old;\n");
  FakeHost host;
  // The open text differs from the file on disk and holds two matches instead of one, so the
  // counts below show which of the two was searched.
  host.documents[t.Path("open.c")] = "int old; /* edited */ old();\n";
  FakePrompter prompter;
  FindInFilesDialog dialog(host, prompter);
  dialog.setReplaceMode(true);
  dialog.setCurrentDirectory(t.root());
  dialog.setSearchString("old");
  dialog.setReplaceString("fresh");
  ASSERT_TRUE(dialog.StartSearch());
  ASSERT_TRUE(WaitDone(dialog));
  dialog.FlushLog();
  EXPECT_FALSE(host.offThread);
  // Both matches reach the editor in a single call.
  EXPECT_EQ(host.documentEdits, 1);
  EXPECT_EQ(host.documents[t.Path("open.c")], "int fresh; /* edited */ fresh();\n");
  EXPECT_EQ(t.Read("open.c"), "int old;\n");  // the editor saves it when the user says so
  EXPECT_EQ(t.Read("closed.c"), "int fresh;\n");
  const std::string log = host.log.Shown();
  // The shown lines and columns describe the text after the replacement: the second match starts
  // at offset 22 in the old text, moves by 2 to 24, and is shown as column 25.
  EXPECT_THAT(log, HasSubstr("   open.c:1:5        > int fresh; /* edited */ fresh();\n"
                             "   open.c:1:25       > int fresh; /* edited */ fresh();\n"
                             "Replaced 2 matches in \"open.c\" in its open editor (not saved yet)\n\n"));
  // Two matches in the editor text plus one in closed.c on disk.
  EXPECT_THAT(log, HasSubstr("Completed search replaced a total of 3 matches in 2 out of the 2 files searched\n"));
}

TEST(FindInFilesDialog, ProjectModeListsTheTreeOnTheGuiThread) {
  TempTree t;
  t.Write("p/src/a.vx", "needle\n");
  t.Write("p/b.vx", "needle\n");
  auto p = LoadProjectFromText(R"({ "version": 0.2, "files": [ "b.vx", { "folder": "src", "files": [ "a.vx" ] } ] })",
                               t.Path("p/p.vpj"), "");
  ASSERT_TRUE(p);
  FakeHost host;
  FakePrompter prompter;
  FindInFilesDialog dialog(host, prompter);
  dialog.AddProjectItem(*p);
  dialog.setMode(FindInFilesMode::project);
  dialog.setSearchString("needle");
  ASSERT_TRUE(dialog.StartSearch());
  EXPECT_EQ(dialog.findProject(), p.get());
  // A project search has no folder, so findDir is empty while findProject is set.
  EXPECT_EQ(dialog.findDir(), "");
  ASSERT_TRUE(WaitDone(dialog));
  dialog.FlushLog();
  EXPECT_THAT(host.log.Shown(), HasSubstr("Searching project p files for files containing \"needle\"\n\n"));
  EXPECT_THAT(host.log.Shown(), HasSubstr("   src/a.vx:1:1"));
  dialog.RemoveProjectItem(*p);
  // The dialog must forget a removed project, otherwise findProject would hand out a pointer that
  // its owner may soon delete.
  EXPECT_EQ(dialog.findProject(), nullptr);
}

TEST(FindInFilesDialog, ReplacingInProjectFilesOutsideItsFolderIsAskedForAndLoggedByFullPath) {
  TempTree t;
  t.Write("p/in.c", "int old;\n");
  t.Write("sys/sys.c", "int old;\n");
  auto p = LoadProjectFromText(R"({ "version": 0.2, "files": [ "in.c", "../sys/sys.c" ] })", t.Path("p/p.vpj"), "");
  ASSERT_TRUE(p);
  const struct {
    PromptAnswer answer;
    bool started, inside, outside;
  } cases[] = {
      {PromptAnswer::yes, true, true, true},
      {PromptAnswer::no, true, true, false},
      {PromptAnswer::cancel, false, false, false},
  };
  // Yes changes both files, no leaves out the one outside the project folder, and cancel starts
  // nothing at all.
  for (const auto& c : cases) {
    // An earlier case may have changed the files, so each case writes them anew.
    t.Write("p/in.c", "int old;\n");
    t.Write("sys/sys.c", "int old;\n");
    FakeHost host;
    FakePrompter prompter;
    prompter.answer = c.answer;
    FindInFilesDialog dialog(host, prompter);
    dialog.setReplaceMode(true);
    dialog.AddProjectItem(*p);
    dialog.setMode(FindInFilesMode::project);
    dialog.setSearchString("old");
    dialog.setReplaceString("fresh");
    const std::string answer = std::to_string(static_cast<int>(c.answer));
    EXPECT_EQ(dialog.StartSearch(), c.started) << answer;
    ASSERT_EQ(prompter.asked.size(), 1u) << answer;
    EXPECT_THAT(prompter.asked[0], HasSubstr("1 of the files this replacement would change lie outside the project "
                                             "folder, such as " + t.Path("sys/sys.c")));
    // After cancel nothing is running and this returns at once.
    ASSERT_TRUE(WaitDone(dialog));
    dialog.FlushLog();
    EXPECT_EQ(t.Read("p/in.c"), c.inside ? "int fresh;\n" : "int old;\n") << answer;
    EXPECT_EQ(t.Read("sys/sys.c"), c.outside ? "int fresh;\n" : "int old;\n") << answer;
    if (c.outside) {
      EXPECT_THAT(host.log.Shown(), HasSubstr("   " + t.Path("sys/sys.c") + ":1:")) << host.log.Shown();
      EXPECT_THAT(host.log.Shown(), HasSubstr("Replaced 1 match in \"" + t.Path("sys/sys.c") + "\"")) << answer;
    }
    // While replacing, the outside file must not appear by its relative path in any of the three
    // cases.
    EXPECT_THAT(host.log.Shown(), ::testing::Not(HasSubstr("../sys"))) << answer;
  }
  // Finding asks nothing, and names the file as before, from the project folder.
  FakeHost host;
  // The last case above was cancelled, so both files still contain "old" for this search to find.
  FakePrompter prompter;
  FindInFilesDialog dialog(host, prompter);
  dialog.AddProjectItem(*p);
  dialog.setMode(FindInFilesMode::project);
  dialog.setSearchString("old");
  ASSERT_TRUE(dialog.StartSearch());
  ASSERT_TRUE(WaitDone(dialog));
  dialog.FlushLog();
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_THAT(host.log.Shown(), HasSubstr("   ../sys/sys.c:1:5"));
}

}  // namespace
}  // namespace vide

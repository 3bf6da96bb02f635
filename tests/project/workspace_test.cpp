// Workspace operations: opened-file records and their ageing, the autosave
// timer, active configurations, breakpoints and saving.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project/projectfile.h"
#include "project/workspacefile.h"
#include "runtime/sys/atomicfile.h"
#include "tests/project/workspace_fakes.h"

namespace vide {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace vide::testing;

// Every test starts with an empty Workspace over a fresh copy of the round-trip projects, with a
// fake host and a clock that stands still until moved. Tests reach into public fields to set a
// state, then read the result from the workspace, the host's log or the saved file.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    dir.CopyFixture("workspace/roundtrip");
    fs::remove(dir / "demo.vws");
    env.host = &host;
    env.clock = clock.Fn();
    ws = std::make_unique<Workspace>(env);
    // The workspace is given only a path; w.vws does not exist yet. Its appearance is therefore
    // the proof of a save.
    ws->setWorkspaceFile(dir / "w.vws");
  }
  Project& AddProject(const std::string& rel) {
    std::string error;
    auto p = LoadProject(dir / rel, "", &error);
    EXPECT_TRUE(p) << error;
    return ws->AddProject(std::move(p));
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (auto& r : ws->openedFiles) out.push_back(r->path);
    return out;
  }
  // Puts the breakpoint straight into the list, past the workspace's own calls, so nothing is
  // saved, drawn or logged. breakpointCount has to be raised by hand to stay in step. The relative
  // path is just the file name.
  Breakpoint& AddBreakpoint(const std::string& absolute, int line, Project* project) {
    auto bp = std::make_unique<Breakpoint>();
    bp->type = BreakpointType::user;
    bp->absoluteFilePath = absolute;
    bp->relativeFilePath = fs::path(absolute).filename().string();
    bp->line = line;
    bp->project = project;
    ws->breakpoints.push_back(std::move(bp));
    ++ws->breakpointCount;
    return *ws->breakpoints.back();
  }
  bool Saved() const { return fs::exists(dir / "w.vws"); }

  // Members are destroyed from last to first: the workspace goes before the host it still calls
  // when freed, the clock its function reads, and the folder it may save into. Keep this order.
  TempDir dir;
  FakeHost host;
  FakeClock clock;
  WorkspaceEnv env;
  std::unique_ptr<Workspace> ws;
};

TEST_F(WorkspaceTest, ConstructionClearsTheViewsAndHandsOverTheSourceFolders) {
  EXPECT_EQ(host.Count("clear"), 1);
  EXPECT_EQ(host.sourceDirs, &ws->sourceDirs);
  ws.reset();
  EXPECT_EQ(host.sourceDirs, nullptr);
}

TEST_F(WorkspaceTest, TextPropertiesStoreNothingForEmptyText) {
  ws->setName("");
  EXPECT_FALSE(ws->name());
  ws->setName("demo");
  EXPECT_EQ(ws->name().value_or(""), "demo");
  ws->setCommandLineArgs(std::nullopt);
  EXPECT_FALSE(ws->commandLineArgs());
  EXPECT_STREQ(ValgrindLeakCheckText(ValgrindLeakCheck::yes), "yes");
  EXPECT_EQ(ValgrindLeakCheckText(static_cast<ValgrindLeakCheck>(7)), nullptr);
  EXPECT_EQ(ws->workspaceDir(), dir.path());
  // While there is no project, the workspace's own folder serves as the project folder; once app
  // is added, the answer is app's folder.
  EXPECT_EQ(ws->projectDir(), dir.path());
  AddProject("app/app.vpj");
  EXPECT_EQ(ws->projectDir(), dir / "app");
}

// --------------------------------------------------------------- ageing

TEST_F(WorkspaceTest, OpenedFileRecordsAgeByTheirFileAndState) {
  // "reported" means the record is left out and its path is put in notFound; "dropped" means it is
  // left out without a word. A missing file's record starts to go silently somewhere between 363
  // and 370 days, an existing file's between 383 and 400.
  struct Case {
    const char* name;
    bool exists;
    OpenedFileState state;
    TimeStamp age;
    enum { kept, reported, dropped } expect;
  };
  const Case cases[] = {
      {"missing, open, 100 days", false, OpenedFileState::opened, 100 * day, Case::reported},
      {"missing, open, 363 days", false, OpenedFileState::opened, 363 * day, Case::reported},
      {"missing, open, 370 days", false, OpenedFileState::opened, 370 * day, Case::dropped},
      {"missing, closed, 100 days", false, OpenedFileState::closed, 100 * day, Case::kept},
      {"missing, closed, 370 days", false, OpenedFileState::closed, 370 * day, Case::dropped},
      {"existing, 370 days", true, OpenedFileState::opened, 370 * day, Case::kept},
      {"existing, 383 days", true, OpenedFileState::closed, 383 * day, Case::kept},
      {"existing, 400 days", true, OpenedFileState::opened, 400 * day, Case::dropped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ws->openedFiles.clear();
    std::vector<std::string> notFound;
    std::string path = c.exists ? "app/main.c" : "app/gone.c";
    ws->LoadOpenedFileInfo(path, c.state, 3, 4, Point{1, 2}, clock.now - c.age, notFound);
    EXPECT_EQ(ws->openedFiles.size(), c.expect == Case::kept ? 1u : 0u);
    EXPECT_EQ(notFound.size(), c.expect == Case::reported ? 1u : 0u);
    if (c.expect == Case::reported) {
      EXPECT_EQ(notFound[0], dir / path);
    }
  }
}

TEST_F(WorkspaceTest, LoadedRecordIsNotDuplicated) {
  std::vector<std::string> notFound;
  ws->LoadOpenedFileInfo("app/main.c", OpenedFileState::opened, 1, 1, {}, clock.now, notFound);
  ws->LoadOpenedFileInfo(dir / "app/main.c", OpenedFileState::closed, 9, 9, {}, clock.now, notFound);
  ASSERT_EQ(ws->openedFiles.size(), 1u);
  EXPECT_EQ(ws->openedFiles[0]->lineNumber, 1);
}

// ------------------------------------------------------------- ordering

TEST_F(WorkspaceTest, ReopeningMovesToTheFrontAndActivatingToTheBack) {
  std::vector<std::string> notFound;
  for (const char* p : {"app/main.c", "app/util.c", "lib/lib.c"})
    ws->LoadOpenedFileInfo(p, OpenedFileState::closed, 7, 4, Point{0, 30}, clock.now - day, notFound);
  ws->modified = false;

  FakeEditor editor(dir / "app/util.c", 100, 2);
  ws->RestorePreviouslyOpenedFileState(editor);
  EXPECT_THAT(Paths(), ElementsAre("app/util.c", "app/main.c", "lib/lib.c"));
  ASSERT_EQ(editor.info, ws->openedFiles[0].get());
  EXPECT_EQ(editor.info->state, OpenedFileState::opened);
  EXPECT_EQ(editor.info->modified, clock.now);
  // Put back into the editor, the column cut to the line's length, without
  // the editor's own reports changing the record.
  EXPECT_EQ(editor.caretLine, 6);
  EXPECT_EQ(editor.caretColumn, 2);
  EXPECT_EQ(editor.scroll, (Point{0, 30}));
  EXPECT_EQ(editor.info->lineNumber, 7);
  EXPECT_EQ(editor.info->position, 4);
  EXPECT_TRUE(ws->modified);

  ws->modified = false;
  clock.now += 60;
  editor.info->Activate();
  EXPECT_THAT(Paths(), ElementsAre("app/main.c", "lib/lib.c", "app/util.c"));
  EXPECT_TRUE(ws->modified);
  EXPECT_EQ(editor.info->modified, clock.now);

  // Already last: stamped again, nothing to save for the order.
  ws->modified = false;
  clock.now += 60;
  editor.info->Activate();
  EXPECT_FALSE(ws->modified);
  EXPECT_EQ(editor.info->modified, clock.now);

  editor.info->SetCaretPosition(20, 3);
  EXPECT_TRUE(ws->modified);
  EXPECT_EQ(editor.info->lineNumber, 20);
}

TEST_F(WorkspaceTest, HeldTrackingChangesNoRecord) {
  OpenedFileInfo* info = ws->UpdateOpenedFileInfo(dir / "app/main.c", OpenedFileState::opened, false);
  ASSERT_TRUE(info);
  ws->modified = false;
  ws->holdTracking = true;
  info->SetCaretPosition(5, 5);
  info->SetScrollPosition(Point{3, 3});
  info->Activate();
  EXPECT_FALSE(ws->modified);
  EXPECT_EQ(info->lineNumber, 0);
}

// The tracking of a record follows the workspace that holds it, not
// another one that happens to be open.
TEST_F(WorkspaceTest, RecordsFollowTheirOwnWorkspace) {
  // Shares env, and so the host, with ws. Holding its tracking must not stop the record of ws from
  // taking the new caret, and the change must mark ws alone as modified.
  Workspace other(env);
  other.setWorkspaceFile(dir / "other.vws");
  OpenedFileInfo* mine = ws->UpdateOpenedFileInfo(dir / "app/main.c", OpenedFileState::opened, false);
  other.holdTracking = true;
  ws->modified = false;
  mine->SetCaretPosition(8, 2);
  EXPECT_TRUE(ws->modified);
  EXPECT_FALSE(other.modified);
}

TEST_F(WorkspaceTest, ClosingAnOpenFileWithUnknownStateFreesTheRecordOnce) {
  // Opened through the host, so that OpenedFileInfoDropped can find this editor and clear its info
  // pointer when the record goes. An editor local to the test would be left with a dangling
  // pointer.
  FakeEditor& editor = *static_cast<FakeEditor*>(host.OpenFile(dir / "app/main.c", false));
  ws->UpdateOpenedFileInfo(dir / "lib/lib.c", OpenedFileState::opened, false);
  ws->RestorePreviouslyOpenedFileState(editor);
  ASSERT_TRUE(editor.info);
  ASSERT_EQ(ws->openedFiles.size(), 2u);

  // Taken out to go back in at the front, then found to be going: it must
  // not come back (it is freed).
  EXPECT_EQ(ws->UpdateOpenedFileInfo(dir / "app/main.c", OpenedFileState::unknown, true), nullptr);
  EXPECT_THAT(Paths(), ElementsAre("lib/lib.c"));
  EXPECT_EQ(editor.info, nullptr);
  EXPECT_EQ(host.Count("dropped app/main.c"), 1);

  EXPECT_EQ(ws->UpdateOpenedFileInfo(dir / "lib/lib.c", OpenedFileState::unknown, false), nullptr);
  EXPECT_TRUE(ws->openedFiles.empty());
  EXPECT_EQ(ws->UpdateOpenedFileInfo(dir / "lib/lib.c", OpenedFileState::unknown, true), nullptr);
}

TEST_F(WorkspaceTest, FindOpenedFileInfoPrefersExactCaseAndRewritesAbsolutePaths) {
  auto add = [&](std::string path) {
    auto r = std::make_unique<OpenedFileInfo>();
    r->path = std::move(path);
    ws->openedFiles.push_back(std::move(r));
  };
  add("App/Main.c");
  add("app/main.c");
  add(dir / "lib/lib.c");
  // An exact match wins over an earlier one that differs only in case: entry 1, not 0.
  // "APP/MAIN.C" has no exact match, so the first one found ignoring case, entry 0, is returned.
  EXPECT_EQ(ws->FindOpenedFileInfo("app/main.c", dir / "app/main.c"), ws->openedFiles[1].get());
  EXPECT_EQ(ws->FindOpenedFileInfo("APP/MAIN.C", dir / "APP/MAIN.C"), ws->openedFiles[0].get());
  // This record holds an absolute path. It is found all the same and rewritten to the relative
  // form, so looking a record up can change it.
  EXPECT_EQ(ws->FindOpenedFileInfo("lib/lib.c", dir / "lib/lib.c"), ws->openedFiles[2].get());
  EXPECT_EQ(ws->openedFiles[2]->path, "lib/lib.c");
}

TEST_F(WorkspaceTest, PreviouslyOpenedFilesReopenWithTrackingHeld) {
  AddProject("app/app.vpj");
  std::vector<std::string> notFound;
  ws->LoadOpenedFileInfo("app/main.c", OpenedFileState::opened, 1, 1, {}, clock.now, notFound);
  ws->LoadOpenedFileInfo("app/util.c", OpenedFileState::closed, 1, 1, {}, clock.now, notFound);
  ws->LoadOpenedFileInfo("lib/lib.c", OpenedFileState::opened, 1, 1, {}, clock.now, notFound);
  // Only the two records in the opened state are reopened, in list order. Moving a caret reports
  // back to the record and could mark the workspace modified, so tracking is held for the duration
  // and released at the end.
  ws->OpenPreviouslyOpenedFiles(false);
  EXPECT_THAT(host.opened, ElementsAre(dir / "app/main.c", dir / "lib/lib.c"));
  EXPECT_EQ(host.Count("expand main.c"), 1);
  EXPECT_FALSE(ws->holdTracking);
  EXPECT_FALSE(ws->modified);
}

// -------------------------------------------------------------- autosave

TEST_F(WorkspaceTest, FirstTimerExpiryNeverSavesTheSecondDoes) {
  // The first-expiry mark is shared by the workspaces of the process, so without this reset the
  // outcome would depend on which tests ran earlier.
  Workspace::ResetFirstExpiryForTesting();
  ws->modified = true;
  EXPECT_TRUE(ws->OnTimerExpiry());
  EXPECT_FALSE(Saved());
  EXPECT_TRUE(ws->modified);
  EXPECT_TRUE(ws->OnTimerExpiry());
  EXPECT_TRUE(Saved());
  EXPECT_FALSE(ws->modified);

  // Nothing modified: nothing written.
  fs::remove(dir / "w.vws");
  EXPECT_TRUE(ws->OnTimerExpiry());
  EXPECT_FALSE(Saved());
}

TEST_F(WorkspaceTest, DebugStartFromTheCommandLineRunsOnce) {
  host.debugStartPending = true;
  // The start runs a build that turns the event loop; the timer fires in it.
  host.reenter = [&] { ws->OnTimerExpiry(); };
  // OnTimerExpiry has to clear the pending flag before it calls MenuDebugStart. The nested expiry
  // then finds nothing pending and the count stays 1; cleared afterwards, each nested expiry would
  // start again, up to the host's limit of 5.
  ws->OnTimerExpiry();
  EXPECT_EQ(host.debugStarts, 1);
  EXPECT_FALSE(host.debugStartPending);
  ws->OnTimerExpiry();
  EXPECT_EQ(host.debugStarts, 1);
}

// ---------------------------------------------------------------- saving

TEST_F(WorkspaceTest, FailedSaveKeepsModifiedAndSaysSoOnce) {
  ws->setWorkspaceFile(dir / "no-such-folder/w.vws");
  auto bp = std::make_unique<Breakpoint>();
  ws->breakpoints.push_back(std::move(bp));
  ws->modified = false;
  ws->ChangeBreakpointIgnore(*ws->breakpoints[0], 2);  // saves at once, and fails
  EXPECT_TRUE(ws->modified);
  EXPECT_FALSE(ws->lastSaveError().empty());
  EXPECT_FALSE(ws->Save());
  // Two saves failed, the one inside ChangeBreakpointIgnore and the explicit one, yet the user
  // sees a single message. modified stays set, so a later save can still write the change.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "Workspace Save Error");

  ws->setWorkspaceFile(dir / "w.vws");
  EXPECT_TRUE(ws->Save());
  EXPECT_FALSE(ws->modified);
  EXPECT_TRUE(ws->lastSaveError().empty());
}

TEST_F(WorkspaceTest, FailedWriteLeavesTheOldFile) {
  ASSERT_TRUE(ws->Save());
  const std::string before = dir.Read("w.vws");
  ws->setName("changed");
  // This is a switch of the writer class, not of this workspace, so it must go back to 0 before
  // anything else is written.
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(1);
  EXPECT_FALSE(ws->Save());
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(0);
  EXPECT_EQ(dir.Read("w.vws"), before);
  EXPECT_TRUE(ws->modified);
}

TEST_F(WorkspaceTest, WithoutAFilePathNothingIsSaved) {
  Workspace bare;
  bare.modified = true;
  EXPECT_FALSE(bare.Save());
  EXPECT_TRUE(bare.modified);
}

TEST_F(WorkspaceTest, UnchangedWorkspaceIsNotWrittenWhenFreed) {
  ws.reset();
  EXPECT_FALSE(Saved());
}

// ------------------------------------------------------- configurations

TEST_F(WorkspaceTest, SelectActiveConfigSavesOnlyWhenAProjectChanged) {
  Project& app = AddProject("app/app.vpj");  // Debug, Release
  Project& lib = AddProject("lib/lib.vpj");  // Debug, Release, Profile
  struct Case {
    const char* name;
    bool saves;
    const char* app;
    const char* lib;
  };
  // The cases run in order, and each starts from the configurations the one before left behind.
  // "Release" is listed twice for that reason: the first call switches both projects and saves,
  // the second finds it active in both and does not save.
  const Case cases[] = {
      {"Profile", true, "Debug", "Profile"},    // only lib has it
      {"profile", false, "Debug", "Profile"},   // exact case only
      {"NoSuch", false, "Debug", "Profile"},
      {"Release", true, "Release", "Release"},
      {"Release", false, "Release", "Release"},  // already active
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taking the file away makes Saved() speak about this call alone.
    fs::remove(dir / "w.vws");
    host.calls.clear();
    ws->SelectActiveConfig(c.name);
    EXPECT_EQ(Saved(), c.saves);
    EXPECT_EQ(app.config()->name, c.app);
    EXPECT_EQ(lib.config()->name, c.lib);
    EXPECT_EQ(host.Count("toolbarSelect"), c.saves ? 1 : 0);
    EXPECT_EQ(host.Count("redrawProjectView"), c.saves ? 1 : 0);
    EXPECT_EQ(host.Count("debugMenus"), 1);
  }
}

TEST_F(WorkspaceTest, SelectActiveConfigActsOnThisWorkspaceOnly) {
  AddProject("app/app.vpj");
  Workspace other(env);
  std::string error;
  Project& otherApp = other.AddProject(LoadProject(dir / "app/app.vpj", "", &error));
  ws->SelectActiveConfig("Release");
  EXPECT_EQ(ws->projects[0]->config()->name, "Release");
  EXPECT_EQ(otherApp.config()->name, "Debug");
}

TEST_F(WorkspaceTest, AddedProjectEntriesFollowTheActiveConfiguration) {
  auto entry = std::make_unique<AddedProjectInfo>();
  entry->setPath("lib/lib.vpj");
  entry->setActiveConfig("profile");  // chosen ignoring case
  ws->addedProjects.push_back(std::move(entry));
  std::string error;
  // Passing the entry ties the project to it instead of adding a second one. From then on
  // setConfig writes the active name back into the entry, hence "Debug" below.
  Project& lib = ws->AddProject(LoadProject(dir / "lib/lib.vpj", "", &error), ws->addedProjects[0].get());
  EXPECT_EQ(lib.config()->name, "Profile");
  lib.setConfig(lib.FindConfig("Debug"));
  EXPECT_EQ(ws->addedProjects[0]->activeConfig().value_or(""), "Debug");

  Project& app = AddProject("app/app.vpj");
  ASSERT_EQ(ws->addedProjects.size(), 2u);
  EXPECT_EQ(ws->addedProjects[1]->path().value_or(""), "app/app.vpj");
  EXPECT_EQ(ws->addedProjects[1]->project, &app);
}

// --------------------------------------------------------------- paths

TEST_F(WorkspaceTest, AbsolutePathsFromRelativeOnesPreferTheExactPath) {
  AddProject("app/app.vpj");
  AddProject("lib/lib.vpj");
  ws->sourceDirs.push_back(dir / "extra");
  dir.Write("extra/deep/x.c", "");
  dir.Write("loose.c", "");
  struct Case {
    const char* relative;
    std::optional<std::string> expect;
  };
  // A project file with exactly the given relative path wins, and the file name alone is the
  // fallback. For "elsewhere/util.c" no path fits, so app/util.c is taken by its name. Files that
  // no project has can still be found under the workspace folder or a source folder.
  const Case cases[] = {
      {"src/util.c", dir / "app/src/util.c"},  // not the same-named app/util.c
      {"util.c", dir / "app/util.c"},
      {"elsewhere/util.c", dir / "app/util.c"},  // only the name matches
      {"lib.c", dir / "lib/lib.c"},
      {"loose.c", dir / "loose.c"},
      {"deep/x.c", dir / "extra/deep/x.c"},
      {"nowhere.c", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ws->CopyAbsolutePathFromRelative(c.relative), c.expect) << c.relative;
}

TEST_F(WorkspaceTest, RelativePathsAndOwners) {
  Project& app = AddProject("app/app.vpj");
  Project& lib = AddProject("lib/lib.vpj");
  EXPECT_EQ(ws->GetRelativePathForProject(lib).value_or(""), "lib/lib.vpj");
  EXPECT_EQ(ws->MakeRelativePath(dir / "app/src/util.c").value_or(""), "app/src/util.c");
  EXPECT_EQ(ws->CopyUnixPathWorkspaceRelativeOrAbsolute(dir / "lib/lib.c"), "lib/lib.c");
  EXPECT_EQ(ws->CopyUnixPathWorkspaceRelativeOrAbsolute("/elsewhere/x.c"), "/elsewhere/x.c");

  Project* owner = nullptr;
  EXPECT_EQ(ws->GetRelativePath(dir / "lib/lib.c", &owner, "o"), "lib.c");
  EXPECT_EQ(owner, &lib);
  // No project holds this file, so owner is set back to null; a caller is not left with the owner
  // from the call before.
  EXPECT_EQ(ws->GetRelativePath(dir / "other/x.c", &owner, "o"), "../other/x.c");
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(ws->GetFileOwner(dir / "app/src/util.c", "o"), &app);

  // The folder is src on disk; the search through the tree ignores case, so SRC finds the node
  // too.
  EXPECT_TRUE(Workspace::FindPath(app.topNode(), dir / "app/SRC/util.c"));
  EXPECT_FALSE(Workspace::FindPath(app.topNode(), dir / "lib/lib.c"));
  EXPECT_EQ(ws->GetAllProjectNodes(dir / "app/main.c", false).size(), 1u);
}

// ----------------------------------------------------------- breakpoints

TEST_F(WorkspaceTest, RemovingABreakpointReachesViewDebuggerEditorAndFile) {
  Project& app = AddProject("app/app.vpj");
  Breakpoint& bp = AddBreakpoint(dir / "app/main.c", 3, &app);
  Breakpoint& other = AddBreakpoint(dir / "app/util.c", 5, &app);
  FakeEditor& editor = *static_cast<FakeEditor*>(host.OpenFile(dir / "app/main.c", false));
  // RemoveBreakpoint frees the breakpoint, so bp must not be used after it. Only the address is
  // kept, to compare with what the debugger was given; the debugger is told although it is not
  // active.
  const Breakpoint* removed = &bp;
  ws->RemoveBreakpoint(bp);
  EXPECT_EQ(ws->breakpoints.size(), 1u);
  EXPECT_EQ(ws->breakpoints[0].get(), &other);
  EXPECT_EQ(ws->breakpointCount, 1);
  EXPECT_THAT(host.fakeDebugger.deleted, ElementsAre(removed));
  EXPECT_EQ(host.Count("removeRow"), 1);
  EXPECT_EQ(editor.marginRepaints, 1);
  EXPECT_TRUE(Saved());
}

TEST_F(WorkspaceTest, BreakpointConditionsIgnoreAndLevel) {
  Breakpoint& bp = AddBreakpoint(dir / "app/main.c", 3, nullptr);
  ws->ChangeBreakpointCondition(bp, "i > 2");
  ASSERT_TRUE(bp.condition);
  EXPECT_THAT(dir.Read("w.vws"), HasSubstr("expression: \"i > 2\""));
  // The address shows whether the Watch was kept: the same text again must neither make a new one
  // nor write the file.
  Watch* first = bp.condition.get();
  fs::remove(dir / "w.vws");
  ws->ChangeBreakpointCondition(bp, "i > 2");
  EXPECT_EQ(bp.condition.get(), first);
  EXPECT_FALSE(Saved());
  ws->ChangeBreakpointCondition(bp, "");
  EXPECT_FALSE(bp.condition);
  EXPECT_TRUE(Saved());
  ws->ChangeBreakpointLevel(bp, 0);
  ws->ChangeBreakpointIgnore(bp, 4);
  std::string text = dir.Read("w.vws");
  // Level 0 is a value and is written; only an unset level is left out. The text also pins the
  // order and the indentation of the fields.
  EXPECT_THAT(text, HasSubstr("ignore: 4,\n        level: 0,\n        line: 3"));
}

TEST_F(WorkspaceTest, ChangingALocationBindsTheNamedProject) {
  Project& app = AddProject("app/app.vpj");
  Project& lib = AddProject("lib/lib.vpj");
  Breakpoint& bp = AddBreakpoint(dir / "app/main.c", 3, &app);
  // The location text is a project name in parentheses, a path within that project and a line
  // after the colon: "(lib)lib.c:12" gives lib, lib/lib.c and 12. Without the parentheses the path
  // alone finds the project, as "src/util.c:8" does below.
  ws->ChangeBreakpoint(&bp, std::string_view("(lib)lib.c:12"));
  EXPECT_EQ(bp.project, &lib);
  EXPECT_EQ(bp.line, 12);
  EXPECT_EQ(bp.absoluteFilePath, dir / "lib/lib.c");
  EXPECT_EQ(host.Count("updateRow"), 1);
  EXPECT_TRUE(Saved());

  // The same text again changes nothing.
  fs::remove(dir / "w.vws");
  ws->ChangeBreakpoint(&bp, std::string_view("(lib)lib.c:12"));
  EXPECT_FALSE(Saved());
  ws->ChangeBreakpoint(&bp, std::string_view("src/util.c:8"));
  EXPECT_EQ(bp.project, &app);
  EXPECT_EQ(bp.absoluteFilePath, dir / "app/src/util.c");

  // A row without a breakpoint only saves.
  fs::remove(dir / "w.vws");
  ws->ChangeBreakpoint(nullptr, std::string_view("x.c:1"));
  EXPECT_TRUE(Saved());
}

TEST_F(WorkspaceTest, RemovingAProjectDropsItsBreakpoints) {
  AddProject("app/app.vpj");
  Project& lib = AddProject("lib/lib.vpj");
  AddBreakpoint(dir / "app/main.c", 3, ws->projects[0].get());
  AddBreakpoint(dir / "lib/lib.c", 4, &lib);
  // The workspace owned lib, so the reference must not be used after this call. The project's
  // breakpoints and its addedProjects entry go with it, so that the saved file no longer names
  // lib.vpj.
  ws->RemoveProject(lib);
  ASSERT_EQ(ws->projects.size(), 1u);
  ASSERT_EQ(ws->addedProjects.size(), 1u);
  ASSERT_EQ(ws->breakpoints.size(), 1u);
  EXPECT_EQ(ws->breakpoints[0]->line, 3);
  EXPECT_EQ(host.Count("findInFiles lib"), 1);
  EXPECT_EQ(host.Count("toolbarRefill"), 1);
  EXPECT_THAT(dir.Read("w.vws"), Not(HasSubstr("lib.vpj")));
}

TEST_F(WorkspaceTest, NewSourceFoldersDropBreakpointsNoLongerReachable) {
  Project& app = AddProject("app/app.vpj");
  // The second breakpoint names App.main.vx: a module's main file is recognised ignoring case,
  // although it is not in the project's tree.
  app.moduleName = "app";
  AddBreakpoint(dir / "app/util.c", 1, nullptr);              // in a project's tree
  AddBreakpoint(dir / "obj/App.main.vx", 2, nullptr);          // the module's main file
  AddBreakpoint("/usr/src/vardo/lib/x.c", 3, nullptr);         // inside a source folder
  AddBreakpoint("/opt/elsewhere/y.c", 4, nullptr);             // nowhere
  AddBreakpoint("/opt/elsewhere/z.c", 5, &app);                // owned by a project
  ws->UpdateSourceDirsArray({"/usr/src/vardo"});
  std::vector<int> lines;
  for (auto& bp : ws->breakpoints) lines.push_back(bp->line);
  EXPECT_THAT(lines, ElementsAre(1, 2, 3, 5));
  EXPECT_EQ(host.Count("redrawBreakpoints"), 1);
  EXPECT_TRUE(ws->modified);
}

}  // namespace
}  // namespace vide

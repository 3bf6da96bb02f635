// A project view over a fake IDE: the build log collected, questions answered
// from a script, documents and editors that record what was done to them,
// and a debugger that records its calls. Projects are written into a
// temporary folder from JSON text.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "buildsystem/driver/buildenv.h"
#include "buildsystem/logsink.h"
#include "project/editor_iface.h"
#include "project/projecthost.h"
#include "project/projectfile.h"
#include "runtime/sys/prompter.h"
#include "project/workspace.h"
#include "projectview/module.h"
#include "projectview/projectview.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "settings/compilerconfig.h"
#include "shell/services.h"

namespace vide::testing {

namespace fs = std::filesystem;
using vardo::sys::PathCat;

// Surrounds a ProjectView with everything it needs to run in a test without the IDE. SetUp makes a
// temporary folder, a compiler whose make command is the recording one, and the view over a
// FakeHost, and registers a TestProjectHost for changes that span the workspace. A test writes
// projects with MakeProject, hands them to Show, acts on the view, and then reads what the fakes
// recorded. Questions and choosers take their answers from the front of a queue and fall back to a
// fixed answer when it is empty. TearDown takes it all apart again, the folder last.
inline const std::string kFixtures = VARDO_TEST_FIXTURES;
// SetUp makes this the compiler's make command, and MakeRuns returns the text of the file named to
// it in RECORDMAKE_LOG.
inline const std::string kRecordMake = kFixtures + "/projectview/recordmake";

// A file that is missing gives an empty string and no error, so MakeRuns can be called before make
// has run. Binary mode keeps line ends as they are.
inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
  // Makes the folders on the way, so a path such as src/deep/d.c can be written without
  // preparation.
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // function returns. Earlier contents are replaced.
  std::ofstream(path, std::ios::binary) << text;
}

inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search goes on one character after each hit, so overlapping hits count: "aa" occurs twice
  // in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct ScriptedPrompter : Prompter {
  std::deque<PromptAnswer> answers;
  std::vector<std::string> asked;  // "title|text"
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons) override {
    asked.push_back(title + "|" + text);
    // A question with no answer left is still recorded in asked and gets cancel, so a test never
    // waits for a user.
    if (answers.empty()) return PromptAnswer::cancel;
    PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
};

struct FakeEditor : CodeEditorIface {
  std::string path;
  // Lines are counted from 0, so with 100 lines GoToLineNum succeeds for 0 to 99.
  int lines = 100;
  std::vector<std::pair<int, int>> positions;  // GoToPosition calls (line index, column)
  // Stays -1 until GoToLineNum is called. A line past the end is stored too, although the call
  // returns false.
  int gotoLine = -1;
  std::string fileName() const override { return path; }
  OpenedFileInfo* openedFileInfo() const override { return nullptr; }
  void setOpenedFileInfo(OpenedFileInfo*) override {}
  bool GoToLineNum(int lineIndex) override {
    gotoLine = lineIndex;
    return lineIndex < lines;
  }
  int LineLength(int) const override { return 80; }
  void GoToPosition(int lineIndex, int column) override { positions.emplace_back(lineIndex, column); }
  void SetScroll(Point) override {}
  void RepaintMarginStrip() override {}
};

struct FakeDocument : Document {
  std::string path;
  bool modified = false;
  // Read by FakeHost::SaveDocument: when false, the save fails and the document stays modified.
  bool saveSucceeds = true;
  // Counts attempts, failed ones included.
  int saves = 0;
  Kind DocumentKind() const override { return Kind::codeEditor; }
  std::string FileName() const override { return path; }
  bool IsModified() const override { return modified; }
  bool CloseConfirmation(bool) override { return true; }
  void SetModifiedDocument(bool m) override { modified = m; }
};

struct FakeDebugger : ProjectViewDebugger {
  bool active = false, prepared = false;
  // Set by Start and kept through Stop, so it shows the configuration last started.
  const ProjectConfig* heldConfig = nullptr;
  std::vector<std::string> calls;
  bool isActive() const override { return active; }
  bool isPrepared() const override { return prepared; }
  const ProjectConfig* config() const override { return heldConfig; }
  // Records the call and the configuration but leaves active and prepared alone; a test sets those
  // itself to put the debugger in a given state.
  void Start(const CompilerConfig*, const ProjectConfig* c, int, bool v) override {
    calls.push_back(std::string("Start") + (v ? " valgrind" : ""));
    heldConfig = c;
  }
  void Restart(const CompilerConfig*, const ProjectConfig*, int, bool) override { calls.push_back("Restart"); }
  void StepInto(const CompilerConfig*, const ProjectConfig*, int, bool) override { calls.push_back("StepInto"); }
  void StepOver(const CompilerConfig*, const ProjectConfig*, int, bool, bool skip) override {
    calls.push_back(skip ? "StepOver skip" : "StepOver");
  }
  void StepOut(bool skip) override { calls.push_back(skip ? "StepOut skip" : "StepOut"); }
  void Resume() override { calls.push_back("Resume"); }
  void Break() override { calls.push_back("Break"); }
  // The one call that changes the state flags: afterwards the debugger is neither active nor
  // prepared.
  void Stop() override {
    calls.push_back("Stop");
    prepared = active = false;
  }
};

struct FakeHost : ProjectViewHost {
  CollectingLogSink log;
  ScriptedPrompter questions;
  // Not owned: the test keeps the documents alive for as long as the view may ask for them.
  std::vector<FakeDocument*> documents;
  FakeDocument* active = nullptr;
  // Owned through pointers, so an editor handed out by OpenFile stays where it is when the vector
  // grows.
  std::vector<std::unique_ptr<FakeEditor>> editors;
  std::vector<std::string> opened;      // paths that opened
  std::vector<std::string> openTried;   // every path tried
  std::vector<std::string> status;
  std::vector<std::string> events;      // "show", "clear", "buildMenus", "debugMenus", "menus"
  std::vector<std::string> debugTitles;
  bool dontTerminate = false;
  CompilerConfigs compilerList;
  // Null unless a test supplies one, in which case the view is told there is no debugger.
  FakeDebugger* dbg = nullptr;

  LogSink& buildLog() override { return log; }
  void ShowBuildTab(bool clear) override {
    // Clearing drops the collected lines, and "clear" is recorded before "show", so a test can
    // tell a cleared tab from one that was only shown.
    if (clear) {
      log.lines.clear();
      events.push_back("clear");
    }
    events.push_back("show");
  }
  void SetStatusText(const std::string& text) override { status.push_back(text); }
  Prompter& prompter() override { return questions; }
  std::vector<Document*> Documents() override { return {documents.begin(), documents.end()}; }
  Document* ActiveDocument() override { return active; }
  bool SaveDocument(Document& d) override {
    // The cast holds because the documents this host hands out, in Documents and ActiveDocument,
    // are FakeDocuments.
    auto& doc = static_cast<FakeDocument&>(d);
    ++doc.saves;
    if (!doc.saveSucceeds) return false;
    doc.modified = false;
    return true;
  }
  CodeEditorIface* OpenFile(const std::string& path, bool) override {
    openTried.push_back(path);
    // FileExists returns flags; testing isFile refuses a folder as well as a missing path. Either
    // one ends up in openTried but not in opened.
    if (!(vardo::sys::FileExists(path) & vardo::sys::isFile)) return nullptr;
    opened.push_back(path);
    editors.push_back(std::make_unique<FakeEditor>());
    editors.back()->path = path;
    return editors.back().get();
  }
  void EscapeFromTree() override { ++escapes; }
  std::vector<std::string> shellOpened;
  bool ShellOpen(const std::string& target) override {
    shellOpened.push_back(target);
    return true;
  }
  int escapes = 0;
  void UpdateBuildMenus() override { events.push_back("buildMenus"); }
  void UpdateDebugMenus() override { events.push_back("debugMenus"); }
  void UpdateMenus() override { events.push_back("menus"); }
  bool DontTerminateDebugSession(const std::string& title) override {
    debugTitles.push_back(title);
    return dontTerminate;
  }
  const CompilerConfigs* compilers() const override { return &compilerList; }
  ProjectViewDebugger* debugger() override { return dbg; }

  // Tree editing windows, answered from scripts.
  std::deque<std::optional<std::vector<std::string>>> filesToAdd;
  std::vector<std::string> fileDialogs;  // "title|folder"
  std::deque<std::optional<std::string>> foldersToImport;
  std::vector<std::string> importStarts;
  bool propertiesWindow = true;
  std::vector<std::pair<ProjectNode*, NodePropertiesMode>> properties;
  std::vector<std::string> settingsShown;  // project name, then the node's name
  std::vector<std::string> forms;          // "path|class|base"
  std::optional<std::vector<std::string>> ChooseFilesToAdd(const std::string& title, bool,
                                                           const std::string& folder) override {
    fileDialogs.push_back(title + "|" + folder);
    // An empty script means nothing was chosen. A queued nullopt gives the same result at a chosen
    // point in the sequence.
    if (filesToAdd.empty()) return std::nullopt;
    auto next = filesToAdd.front();
    filesToAdd.pop_front();
    return next;
  }
  std::optional<std::string> ChooseFolderToImport(const std::string& folder) override {
    importStarts.push_back(folder);
    if (foldersToImport.empty()) return std::nullopt;
    auto next = foldersToImport.front();
    foldersToImport.pop_front();
    return next;
  }
  bool realPropertiesWindow = false;  // the project dialogs' own window
  std::vector<std::string> newEditors;
  bool ShowNodeProperties(ProjectView& view, ProjectNode& node, NodePropertiesMode mode) override {
    // Recorded in both modes, before the base class's window or the fixed answer in
    // propertiesWindow decides the result.
    properties.emplace_back(&node, mode);
    if (realPropertiesWindow) return ProjectViewHost::ShowNodeProperties(view, node, mode);
    return propertiesWindow;
  }
  void NewCodeEditor(const std::string& path) override { newEditors.push_back(path); }
  std::vector<std::string> renamed;  // "from|to" of the open documents told
  void DocumentRenamed(const std::string& from, const std::string& to) override { renamed.push_back(from + "|" + to); }
  bool ShowProjectSettings(ProjectView& view, Project& project, ProjectNode* node) override;
  // Unlike OpenFile, this does not look at the disk: each call gets a new editor.
  CodeEditorIface* OpenNewForm(const std::string& path, const std::string& className,
                               const std::string& baseClass) override {
    forms.push_back(path + "|" + className + "|" + baseClass);
    editors.push_back(std::make_unique<FakeEditor>());
    editors.back()->path = path;
    return editors.back().get();
  }
};

inline bool FakeHost::ShowProjectSettings(ProjectView&, Project& project, ProjectNode* node) {
  // Without a node the part after the bar is empty, as in "one|".
  settingsShown.push_back(project.name() + "|" + (node ? node->name : std::string()));
  return true;
}

// Workspace-wide configuration changes reach the view as the shell's host does it.
struct TestProjectHost : ProjectHost {
  // Both pointers are borrowed from the fixture, which sets them in SetUp before it registers this
  // host.
  ProjectView* view = nullptr;
  Prompter* questions = nullptr;
  Prompter* prompter() override { return questions; }
  ProjectViewIface* projectView() override { return view; }
  bool DebugSessionRunning() const override { return false; }
  bool IsShuttingDown() const override { return false; }
  void SelectActiveConfigInWorkspace(const std::string& name) override {
    // Passes the name on, so each project can look up its own configuration of that name.
    if (view) view->SelectActiveConfig(name);
  }
  void MarkWorkspaceModified() override {}
  void UpdateToolBarActiveConfigs() override {}
  const CompilerConfig* ActiveCompiler() const override { return nullptr; }
  int BitDepth() const override { return 0; }
  const IDESettings* ideSettings() const override { return nullptr; }
};

inline void EnsureApp() {
  // Qt allows one application object in a process, so the tests share the first one made.
  if (!QApplication::instance()) {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // be static and not locals.
    static int argc = 1;
    static char arg0[] = "projectview_tests";
    static char* argv[] = {arg0, nullptr};
    // Deliberately has no owner: it lasts until the process ends, across all tests.
    new QApplication(argc, argv);
  }
}

// Base of the view tests. Each test gets its own folder, host and view, while the application
// object and the environment variables belong to the process.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    auto tmp = vide::MakeTemporaryFolder("projectview");
    // Ends this SetUp at once if there is no folder, since the paths below are built on it.
    ASSERT_TRUE(tmp);
    dir = *tmp;
    recordFile = dir / "make-runs.txt";
    ::setenv("RECORDMAKE_LOG", recordFile.c_str(), 1);
    ::unsetenv("FAKEMAKE_SCENARIO");
    auto compiler = MakeDefaultCompiler("Default", false);
    compiler->setMakeCommand(kRecordMake);
    compiler->setCcCommand("gcc");
    compiler->setCxxCommand("g++");
    host.compilerList.Add(compiler);
    // The module instances are made before the view and destroyed after it, so they are there for
    // its whole life.
    CreateProjectViewModuleInstances();
    view = std::make_unique<ProjectView>(host);
    projectHost.view = view.get();
    projectHost.questions = &host.questions;
    SetProjectHost(&projectHost);
  }
  void TearDown() override {
    // Unregistered first, so nothing can reach the view through the project host while the view is
    // being destroyed.
    SetProjectHost(nullptr);
    view.reset();
    DestroyProjectViewModuleInstances();
    ::unsetenv("RECORDMAKE_LOG");
    ::unsetenv("FAKEMAKE_SCENARIO");
    // Comes last, when the view and its projects are gone and no longer need their files.
    vide::DestroyDir(dir.string());
  }

  // Writes a project file (and empty sources for `files`) under dir/<name>/.
  std::unique_ptr<Project> MakeProject(const std::string& name, const std::string& vpj,
                                       const std::vector<std::string>& files = {}, std::string_view config = {}) {
    const fs::path pdir = dir / name;
    // Each source declares one variable named from a hash of its path, x_0 to x_999, so it is
    // valid C and names seldom clash.
    for (const auto& f : files) WriteText(pdir / f, "int x_" + std::to_string(std::hash<std::string>()(f) % 1000) + ";\n");
    WriteText(pdir / (name + ".vpj"), vpj);
    std::string error;
    auto p = LoadProject((pdir / (name + ".vpj")).string(), config, &error);
    // A check that does not stop the test, since gtest's fatal assertions need a function
    // returning void. After a failure the caller gets null.
    EXPECT_TRUE(p) << error;
    return p;
  }

  // Shows a workspace of the given projects (the first is the main one).
  void Show(std::vector<std::unique_ptr<Project>> projects) {
    auto ws = std::make_unique<Workspace>();
    for (auto& p : projects) ws->AddProject(std::move(p));
    // Needs at least one project. The pointer stays good after the workspace is moved into the
    // view, because only ownership changes hands.
    Project* main = ws->projects.front().get();
    view->project = main;
    view->setWorkspace(std::move(ws));
  }

  // The index is not checked; 0 is the project Show made the main one.
  Project& P(std::size_t i) { return *view->workspace()->projects[i]; }
  std::string Log() const { return host.log.Joined(); }
  std::string MakeRuns() const { return ReadText(recordFile); }
  void Scenario(const std::string& text) {
    const fs::path s = dir / "scenario.txt";
    // Written into the test's folder and named in the environment; TearDown unsets the variable,
    // so the next test starts without a scenario.
    WriteText(s, text);
    ::setenv("FAKEMAKE_SCENARIO", s.c_str(), 1);
  }
  // The makefile of every configuration exists and is up to date.
  void GenerateMakefiles(Project& p) {
    for (auto& c : p.configurations) view->PrepareMakefile(p, PrepareMakefileMethod::normal, host.compilerList[0].get(), c.get());
    // Drops what the preparation itself logged and ran, so a test sees only its own output.
    // Removing a record file that does not exist is no error.
    host.log.lines.clear();
    fs::remove(recordFile);
  }
  // Null while the node has no row yet, as can happen in a large tree that is still filling.
  QTreeWidgetItem* Row(const ProjectNode& node) { return view->RowOf(node); }
  // Selects the given nodes and makes the first one current. The list must not be empty, and each
  // node must already have its row.
  void Select(std::initializer_list<const ProjectNode*> nodes) {
    view->fileList()->clearSelection();
    for (const ProjectNode* n : nodes) Row(*n)->setSelected(true);
    // NoUpdate keeps the selection of several rows; a plain setCurrentItem would reduce it to this
    // one.
    view->fileList()->setCurrentItem(Row(**nodes.begin()), 0, QItemSelectionModel::NoUpdate);
  }

  fs::path dir;
  fs::path recordFile;
  FakeHost host;
  TestProjectHost projectHost;
  // Declared after the hosts it works with, so it would be destroyed before them even without the
  // reset in TearDown.
  std::unique_ptr<ProjectView> view;
};

// Both %s take the project's name, filled in by Vpj. Debug comes first and is the configuration a
// freshly loaded project shows.
inline const char* kTwoConfigs = R"({
  "version": 0.2,
  "moduleName": "%s",
  "options": { "targetFileName": "%s", "console": true },
  "configurations": [
    { "name": "Debug", "options": { "debug": true } },
    { "name": "Release", "options": { "optimization": "speed" } }
  ],
  "files": [ "main.c", { "folder": "src", "files": [ "a.c", { "folder": "deep", "files": [ "d.c" ] } ] },
             { "folder": "other", "files": [ "o.c" ] }, { "folder": "empty" } ]
})";

inline std::string Vpj(const char* format, const std::string& name) {
  std::string out = format;
  // Searches from the start after each replacement until no %s is left, so "%s-%s" with "one"
  // becomes "one-one". The name must not contain %s itself, or the loop would not end.
  for (std::size_t at; (at = out.find("%s")) != std::string::npos;) out.replace(at, 2, name);
  return out;
}

// Paths relative to the project's folder, matching the files in kTwoConfigs. The folder empty has
// no entry, so it exists in the project but not on disk.
inline std::vector<std::string> kTwoConfigsFiles = {"main.c", "src/a.c", "src/deep/d.c", "other/o.c"};

}  // namespace vide::testing

// The project settings dialog: the Build tab's bars, tree and selection, its
// snapshot put back on No or Cancel, OK writing the project, and the Project
// and Workspace pages.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "project/node.h"
#include "project/projectfile.h"
#include "projectview/dialogs/projectsettings.h"
#include "projectview/nodeicons.h"
#include "settings/dialogs/stringsbox.h"
#include "tests/projectview_dialogs/testhost.h"

namespace vide::pdialogs {
namespace {

using testing::FakeHost;
using testing::TempProject;
using testing::SampleProject;
using Strings = std::vector<std::string>;

// Holds what a test needs to drive the dialog without a running IDE. Members are destroyed in
// reverse order, so the dialog goes first, while the project and host it was given still exist.
// The project loads with "Debug" active, the default of TempProject.
struct Dialog {
  FakeHost host;
  TempProject p;
  std::unique_ptr<ProjectSettings> d;
  // Pass false for `open` when the project has to be changed before the dialog sees it, then call
  // Open().
  explicit Dialog(const char* text = SampleProject, bool open = true) : p(text) {
    if (open) Open();
  }
  // setProject is what ties the dialog to the project, so flags that must belong to its snapshot
  // have to be set before this call.
  void Open() {
    d = std::make_unique<ProjectSettings>(host);
    d->setProject(p.project.get());
  }
  BuildTab& build() { return *d->buildTab; }
  // Finds an option's box by the name of the option member it edits. Callers cast the result to
  // the concrete box class with static_cast, so the class they name must be the one the Build tab
  // made for that option.
  OptionBox* Box(const char* member) {
    for (OptionBox* b : build().AllBoxes())
      if (b->optionMember == member) return b;
    ADD_FAILURE() << member;
    return nullptr;
  }
  std::string title() const { return d->windowTitle().toStdString(); }
};

// Walks the title through its parts: the node is added only when it isn't the project itself, and
// the parentheses hold the configuration, the platform, or both joined by a slash. With neither
// selected the parentheses go too.
TEST(ProjectSettings, TitleNamesProjectNodeConfigurationAndPlatform) {
  Dialog t;
  // Opens with the project's active configuration selected.
  EXPECT_EQ(t.title(), "Project Settings - proj (Debug)");
  t.d->setProjectNode(&t.p.node("main.c"));
  EXPECT_EQ(t.title(), "Project Settings - proj - main.c (Debug)");
  t.build().ClickPlatform(Platform::linux_);
  EXPECT_EQ(t.title(), "Project Settings - proj - main.c (Debug/linux)");
  t.build().SelectNode(nullptr, false);
  // No configuration means the common settings. The platform chosen earlier stays selected, so the
  // title still ends in "(linux)".
  t.build().ClickConfig(std::nullopt);
  EXPECT_EQ(t.title(), "Project Settings - proj (linux)");
  // Platform::unknown stands for no particular platform, so both selected names are now empty.
  t.build().ClickPlatform(Platform::unknown);
  EXPECT_EQ(t.title(), "Project Settings - proj");
  EXPECT_EQ(t.build().selectedConfigName(), "");
  EXPECT_EQ(t.build().selectedPlatformName(), "");
}

TEST(ProjectSettings, NewConfigurationsTakeTheFirstFreeName) {
  Dialog t;
  // The first new name has no number and the suffix then counts from 1, so three clicks give
  // NewConfig, NewConfig1 and NewConfig2.
  for (int i = 0; i < 3; ++i) t.build().newConfigButton->click();
  EXPECT_EQ(t.build().ConfigButtonTexts(), (Strings{"Common", "Debug", "Release", "NewConfig", "NewConfig1", "NewConfig2"}));
  ProjectConfig* c = t.p.project->FindConfig("NewConfig2");
  ASSERT_NE(c, nullptr);
  // A new configuration has nothing built yet: makefile, compiler and linker are flagged, while
  // the main file flag stays clear.
  EXPECT_TRUE(c->makefileModified && c->compilerModified && c->linkerModified);
  EXPECT_FALSE(c->mainFileModified);
  EXPECT_EQ(t.build().selectedConfigName(), "NewConfig2");
  EXPECT_TRUE(t.build().modifiedDocument);
}

TEST(ProjectSettings, RenameKeepsLettersDigitsAndUnderscoreAndRefusesClashes) {
  Dialog t;
  t.build().newConfigButton->click();
  ProjectConfig* c = t.p.project->FindConfig("NewConfig");
  struct Case {
    const char* typed;
    const char* result;
  };
  // Characters outside the allowed set are dropped, and so is a leading digit: "2nd build" loses
  // the 2 and the space. If nothing is left, as with "!!", the name falls back to the one a new
  // configuration would get.
  const Case cases[] = {
      {"2nd build", "ndbuild"},
      {"release", "NewConfig"},  // Release exists (case ignored): the next free name, this one not counted
      {"Fast_2", "Fast_2"},
      {"!!", "NewConfig"},
  };
  // The cases run in order on one configuration, so each starts from the name the last one left.
  // It is called "ndbuild" when "release" is typed, which leaves NewConfig free to be handed out.
  for (const Case& k : cases) EXPECT_EQ(t.build().OnConfigRename(*c, k.typed), k.result) << k.typed;
}

// Debug is the active configuration here. OK has to leave the project with an active configuration
// under the new name, not with none because "Debug" can no longer be found.
TEST(ProjectSettings, RenamedActiveConfigurationStaysActive) {
  Dialog t;
  ProjectConfig* debug = t.p.project->FindConfig("Debug");
  t.build().OnConfigRename(*debug, "Checked");
  t.d->OnOK();
  ASSERT_NE(t.p.project->config(), nullptr);
  EXPECT_EQ(t.p.project->config()->name, "Checked");
}

// A file keeps its own configuration records, matched to the project's by name. A rename that
// stopped at the project would leave the file's "Debug" options attached to a configuration that
// no longer exists.
TEST(ProjectSettings, RenameReachesEveryNodesConfiguration) {
  Dialog t(R"({ "version": 0.2, "moduleName": "proj",
    "configurations": [ { "name": "Debug" } ],
    "files": [ { "fileName": "a.c", "configurations": [ { "name": "Debug", "options": { "debug": true } } ] } ] })");
  t.build().OnConfigRename(*t.p.project->FindConfig("Debug"), "Dev");
  ASSERT_NE(t.p.node("a.c").configurations(), nullptr);
  EXPECT_EQ(t.p.node("a.c").configurations()->front()->name, "Dev");
  EXPECT_EQ(t.build().selectedConfigName(), "Dev");
}

// Sets options on the project, a platform, two configurations and one file. other.c is a bare name
// without options, so an edit there adds a record that a restore has to remove again.
const char* RichProject = R"({
  "version": 0.2, "moduleName": "proj",
  "options": { "warnings": "normal", "libraries": [ "m" ] },
  "platforms": [ { "name": "linux", "options": { "linkerOptions": [ "-pthread" ] } } ],
  "configurations": [
    { "name": "Debug", "options": { "debug": true } },
    { "name": "Release", "options": { "optimization": "speed" } } ],
  "files": [ { "fileName": "main.c", "options": { "fastMath": true } }, "other.c" ]
})";

TEST(ProjectSettings, NoAtLeavingTheBuildTabPutsEverythingBack) {
  // Opened later, so that the flags set below are already in place when the dialog takes its
  // snapshot.
  Dialog t(RichProject, false);
  ProjectConfig* release = t.p.project->FindConfig("Release");
  // The two flags get opposite values, so a restore that set or cleared them all alike would fail
  // one of the checks at the end.
  release->makefileModified = true;  // pending from before the dialog
  t.p.project->FindConfig("Debug")->makefileModified = false;
  t.Open();
  // The text as the project would be written now. Comparing whole texts catches a leftover at any
  // level, including an empty record that the edits created.
  const std::string before = ProjectFileText(*t.p.project);

  // Edits at several levels, a configuration added, one deleted, one renamed.
  t.build().newConfigButton->click();
  t.build().SelectNode(&t.p.node("other.c"), false);
  t.build().ClickPlatform(Platform::macos);
  auto* warn = static_cast<DropOptionBox*>(t.Box("warnings"));
  // The index is set from code, so Retrieve() is called by hand to move the control's value into
  // the options of the selected node, configuration and platform.
  warn->dropBox()->setCurrentIndex(2);
  warn->Retrieve();
  t.build().ClickConfig("Release");
  t.build().ClickPlatform(Platform::unknown);
  t.build().SelectNode(&t.p.node("main.c"), false);
  auto* fast = static_cast<BoolOptionBox*>(t.Box("fastMath"));
  // Unset is the opposite kind of edit: it takes an option away instead of giving it a value, and
  // the restore has to bring it back.
  fast->Unset();
  t.build().SelectNode(nullptr, false);
  t.build().ClickPlatform(Platform::linux_);
  auto* libs = static_cast<StringArrayOptionBox*>(t.Box("libraries"));
  libs->listBox()->setText("dl");
  libs->Retrieve();
  // Answers the question that deleting a configuration asks. Without it the prompter would say
  // cancel.
  t.host.prompts.answers = {PromptAnswer::yes};
  t.build().ClickConfig("Debug");
  // Debug is the active configuration, so the restore has to bring back both the record and its
  // role.
  t.build().OnDelConfigClicked();
  t.build().OnConfigRename(*t.p.project->FindConfig("Release"), "Ship");
  // Guards the test itself: if the edits had changed nothing, the comparison after the restore
  // would prove nothing.
  ASSERT_NE(ProjectFileText(*t.p.project), before);

  // Here No means to drop the edits and go on, so ShowPage still succeeds. Cancel is the answer
  // that keeps the user on the page.
  t.host.prompts.answers = {PromptAnswer::no};
  ASSERT_TRUE(t.d->ShowPage(t.d->workspaceTab));
  EXPECT_EQ(t.host.prompts.titles.back(), "Save changes to project settings?");
  EXPECT_EQ(ProjectFileText(*t.p.project), before);
  // What no record of the file keeps comes back too: flags and the active configuration.
  ProjectConfig* restored = t.p.project->FindConfig("Release");
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(restored->makefileModified);
  EXPECT_FALSE(t.p.project->FindConfig("Debug")->makefileModified);
  ASSERT_NE(t.p.project->config(), nullptr);
  EXPECT_EQ(t.p.project->config()->name, "Debug");
  // After the restore the project has nothing to write, so it must not be left marked as changed
  // either.
  EXPECT_FALSE(t.p.top().modified);
  EXPECT_EQ(t.host.saves, 0);
}

// The question on Cancel is the other way round from the one on leaving a page: it asks whether to
// lose the changes, so Yes restores the project and closes, and No keeps both the dialog and the
// edit.
TEST(ProjectSettings, CancelAsksThenRestores) {
  Dialog t(RichProject);
  const std::string before = ProjectFileText(*t.p.project);
  t.build().SelectNode(&t.p.node("other.c"), false);
  t.build().ClickConfig("Release");
  // other.c has no options of its own and Release is selected, so this edit needs a new record
  // below the file, which the restore must take away again.
  auto* box = static_cast<StringOptionBox*>(t.Box("defaultNameSpace"));
  box->edit()->setText("ns");
  box->Retrieve();

  t.host.prompts.answers = {PromptAnswer::no};
  t.d->OnCancel();  // refused: the dialog stays, the edit too
  EXPECT_EQ(t.host.prompts.titles.back(), "Lose Changes?");
  EXPECT_NE(ProjectFileText(*t.p.project), before);

  t.host.prompts.answers = {PromptAnswer::yes};
  t.d->OnCancel();
  EXPECT_EQ(t.d->result(), QDialog::Rejected);
  EXPECT_EQ(ProjectFileText(*t.p.project), before);
  EXPECT_EQ(t.host.saves, 0);
}

TEST(ProjectSettings, OkMarksChangedConfigurationsAndWritesTheProject) {
  Dialog t(RichProject);
  // Cleared first, so that a flag found set afterwards can only come from this edit and OK.
  for (auto& c : t.p.project->configurations) c->makefileModified = c->linkerModified = c->mainFileModified = false;
  t.build().ClickConfig("Release");
  auto* libs = static_cast<StringArrayOptionBox*>(t.Box("libraries"));
  // The list is typed as one line and split at the space, so "m z" becomes the two libraries m and
  // z.
  libs->listBox()->setText("m z");
  libs->Retrieve();
  t.d->OnOK();
  EXPECT_EQ(t.d->result(), QDialog::Accepted);
  ProjectConfig* release = t.p.project->FindConfig("Release");
  EXPECT_TRUE(release->makefileModified);
  EXPECT_TRUE(release->linkerModified);
  EXPECT_EQ(t.host.saves, 1);
  EXPECT_FALSE(t.p.top().modified);
  std::string error;
  // Read back from disk, because the project in memory would show the new libraries even if
  // nothing had been written.
  auto reread = LoadProject(t.p.file(), "Release", &error);
  ASSERT_TRUE(reread) << error;
  EXPECT_EQ(reread->FindConfig("Release")->options()->libraries, (Strings{"m", "z"}));
}

// After a failed save the change exists only in memory. The project must stay marked and the
// project view be told, or the user could lose the change unnoticed.
TEST(ProjectSettings, FailedSaveIsReportedAndTheProjectStaysModified) {
  Dialog t(RichProject);
  t.host.failSaves = true;
  auto* warn = static_cast<DropOptionBox*>(t.Box("warnings"));
  warn->dropBox()->setCurrentIndex(2);
  warn->Retrieve();
  t.d->OnOK();
  // The fake host counts the attempt before it fails it, so one save is expected here too.
  EXPECT_EQ(t.host.saves, 1);
  EXPECT_TRUE(t.p.top().modified);
  EXPECT_GE(t.host.viewModified, 1);
  // The failure is reported through the prompter, with the project's file as title and the host's
  // error in the text.
  EXPECT_EQ(t.host.prompts.titles.back(), t.p.file());
  EXPECT_NE(t.host.prompts.texts.back().find("disk full"), std::string::npos);
  EXPECT_EQ(t.d->saveError(), "disk full");
}

TEST(ProjectSettings, UnwritableProjectFolderFailsTheRealSave) {
  Dialog t(RichProject);
  // failSaves stays off, so the host's real save runs. It fails because the folders in this path
  // don't exist.
  t.p.project->setFilePath(t.p.path() + "/missing/folder/proj.vpj");
  auto* warn = static_cast<DropOptionBox*>(t.Box("warnings"));
  warn->dropBox()->setCurrentIndex(2);
  warn->Retrieve();
  t.d->OnOK();
  EXPECT_TRUE(t.p.top().modified);
  EXPECT_FALSE(t.d->saveError().empty());
}

// The tree opens the project, "src" and "Tools" by itself but leaves another folder, "extras",
// closed. The empty folder has no rows to open, yet it carries the open picture.
TEST(ProjectSettings, FileTreeOpensProjectAndStandardFolders) {
  Dialog t(R"({ "version": 0.2, "moduleName": "proj", "files": [
    { "folder": "src", "files": [ "a.c" ] }, { "folder": "extras", "files": [ "b.c" ] },
    { "folder": "Tools", "files": [ "c.c" ] }, { "folder": "empty" } ] })");
  CompilerTab& c = *t.build().compilerTab;
  EXPECT_TRUE(c.RowOf(t.p.top())->isExpanded());
  EXPECT_TRUE(c.RowOf(t.p.node("src"))->isExpanded());
  EXPECT_TRUE(c.RowOf(t.p.node("Tools"))->isExpanded());
  EXPECT_FALSE(c.RowOf(t.p.node("extras"))->isExpanded());
  EXPECT_EQ(t.p.node("src").icon, NodeIcons::openFolder);
  EXPECT_EQ(t.p.node("empty").icon, NodeIcons::openFolder);
  EXPECT_NE(t.p.node("extras").icon, NodeIcons::openFolder);
  // Every row shows its node's picture, the project view's own.
  auto picture = [&](const char* name) { return c.RowOf(t.p.node(name))->icon(0).cacheKey(); };
  EXPECT_EQ(c.RowOf(t.p.top())->icon(0).cacheKey(), NodeIcon(NodeIcons::vpjFile).cacheKey());
  EXPECT_EQ(picture("src"), NodeIcon(NodeIcons::openFolder).cacheKey());
  EXPECT_EQ(picture("empty"), NodeIcon(NodeIcons::openFolder).cacheKey());
  EXPECT_EQ(picture("extras"), NodeIcon(NodeIcons::folder).cacheKey());
  EXPECT_EQ(picture("a.c"), NodeIcon(NodeIcons::cFile).cacheKey());
  EXPECT_FALSE(c.RowOf(t.p.node("a.c"))->icon(0).isNull());
  // Choosing a row makes its node current.
  c.fileList->setCurrentItem(c.RowOf(t.p.node("b.c")));
  EXPECT_EQ(t.d->projectNode(), &t.p.node("b.c"));
  EXPECT_TRUE(c.RowOf(t.p.node("extras"))->isExpanded());
  EXPECT_EQ(picture("extras"), NodeIcon(NodeIcons::openFolder).cacheKey()) << "an expanded folder looks open";
  // Closing works in the other direction: the picture goes back to the closed folder.
  c.RowOf(t.p.node("src"))->setExpanded(false);
  EXPECT_EQ(picture("src"), NodeIcon(NodeIcons::folder).cacheKey());
}

TEST(ProjectSettings, SelectionDecidesWhichCompilerFieldsShow) {
  Dialog t;
  // QWidget::isVisible is false for a child of a window that isn't shown, so the caption checks
  // below need the dialog on screen.
  t.d->show();
  auto shown = [&](const char* m) { return t.Box(m)->visible(); };
  EXPECT_TRUE(shown("objectsDirectory"));
  EXPECT_FALSE(shown("excludeFromBuild"));

  ProjectNode* logo = t.p.project->resourcesNode()->files.front().get();
  t.build().SelectNode(logo, false);
  // A resource isn't compiled as code, so it keeps the free compiler options and the exclusion but
  // loses fields such as warnings, debug and include folders.
  EXPECT_TRUE(shown("compilerOptions"));
  EXPECT_TRUE(shown("excludeFromBuild"));
  for (const char* m : {"objectsDirectory", "preprocessorDefinitions", "defaultNameSpace", "warnings", "debug",
                        "includeDirs"})
    EXPECT_FALSE(shown(m)) << m;
  EXPECT_TRUE(t.build().compilerTab->nodeCaption->isVisible());

  t.build().SelectNode(t.p.project->resourcesNode(), false);
  // The resources node is a container, not a single file, so it can't be excluded as logo.png can,
  // though it still takes compiler options.
  EXPECT_FALSE(shown("excludeFromBuild"));
  EXPECT_TRUE(shown("compilerOptions"));

  t.build().SelectNode(&t.p.node("main.c"), false);
  EXPECT_TRUE(shown("excludeFromBuild"));
  EXPECT_TRUE(shown("warnings"));
  // The objects folder belongs to the project as a whole and hides as soon as a file is selected.
  EXPECT_FALSE(shown("objectsDirectory"));

  // The focus on "Exclude from Build" moves to the objects folder with the project node.
  QApplication::setActiveWindow(t.d.get());
  t.Box("excludeFromBuild")->editor()->setFocus();
  // Whether a window gets the focus depends on the platform the tests run on. Without it the move
  // can't be observed, so the check is skipped.
  if (QApplication::focusWidget() == t.Box("excludeFromBuild")->editor()) {
    t.build().SelectNode(nullptr, false);
    QWidget* f = QApplication::focusWidget();
    // An editor may be made of several widgets, so the focus may be on the editor or on something
    // inside it.
    EXPECT_TRUE(f && (f == t.Box("objectsDirectory")->editor() || t.Box("objectsDirectory")->editor()->isAncestorOf(f)));
  }
  EXPECT_FALSE(t.build().compilerTab->nodeCaption->isVisible());
}

// Linking concerns the whole project, so its page switches the current node to the top one. The
// compiler page remembers its own node and selects part.c again on return.
TEST(ProjectSettings, LinkerPageShowsTheProjectAndTheCompilerPageComesBack) {
  Dialog t;
  t.build().SelectNode(&t.p.node("part.c"), false);
  t.build().tabControl->setCurrentWidget(t.build().linkerTab);
  EXPECT_EQ(t.d->projectNode(), &t.p.top());
  t.build().tabControl->setCurrentWidget(t.build().compilerTab);
  EXPECT_EQ(t.d->projectNode(), &t.p.node("part.c"));
}

// Covers how the project's debug setting and a configuration's own setting together decide whether
// compression is offered.
TEST(ProjectSettings, CompressIsOffWhileDebuggable) {
  Dialog t(R"({ "version": 0.2, "moduleName": "proj", "options": { "debug": true, "targetFileName": "proj" },
    "configurations": [ { "name": "Debug" }, { "name": "Release", "options": { "debug": false } } ] })");
  auto* compress = t.Box("compress");
  t.build().ClickConfig("Debug");
  EXPECT_FALSE(compress->isEnabled());
  t.build().ClickConfig("Release");
  // Release turns debug off for itself, but the project's own setting is still on, and that is
  // enough to keep the box off.
  EXPECT_FALSE(compress->isEnabled());
  t.p.project->options()->debug = SetBool::false_;
  // The option was changed behind the dialog's back, so the configuration is chosen again to
  // refresh the boxes. Debug has no setting of its own and now inherits false from the project.
  t.build().ClickConfig("Debug");
  EXPECT_TRUE(compress->isEnabled());
}

TEST(ProjectSettings, BuilderListsShareTheHeight) {
  Dialog t;
  t.d->show();
  t.build().tabControl->setCurrentWidget(t.build().builderTab);
  BuilderTab& b = *t.build().builderTab;
  // Two heights, so that lists of a fixed size, which might fit one of them, would fail at the
  // other.
  for (int height : {400, 700}) {
    t.d->resize(t.d->width(), height);
    // The resize takes effect on the layout only once pending events have run, so the geometry
    // must not be read before this.
    QApplication::processEvents();
    // One below the other, equally tall (the layout rounds to a pixel), filling the page.
    const QWidget* first = b.boxes[0]->editor();
    for (int i = 1; i < 3; ++i) {
      const QWidget* above = b.boxes[i - 1]->editor();
      const QWidget* e = b.boxes[i]->editor();
      EXPECT_GT(e->geometry().top(), above->geometry().bottom()) << i;
      EXPECT_NEAR(e->height(), first->height(), 1) << i;
    }
    // The last list has to end within 20 pixels of the page's bottom, which leaves room for the
    // margin.
    EXPECT_GT(b.boxes[2]->editor()->geometry().bottom(), b.height() - 20);
  }
}

TEST(ProjectSettings, ProjectPageRewritesAllFiveFields) {
  Dialog t;
  // Cleared so that the checks after OK can tell which flags this page sets.
  for (auto& c : t.p.project->configurations) c->makefileModified = c->linkerModified = c->compilerModified = false;
  ASSERT_TRUE(t.d->ShowPage(t.d->projectTab));
  ProjectTab& page = *t.d->projectTab;
  EXPECT_EQ(page.moduleNameBox->text().toStdString(), "proj");
  page.descriptionBox->document()->setModified(true);
  page.descriptionBox->setPlainText("A tool.\nSecond line.");
  // setPlainText leaves the text document marked as unmodified, so the mark has to be set again
  // after it.
  page.descriptionBox->document()->setModified(true);
  // Set by hand because the text came from code and not from typing. OK goes by this flag to see
  // that the page has something to save.
  page.modifiedDocument = true;
  t.d->OnOK();
  EXPECT_EQ(t.p.project->description(), "A tool.\nSecond line.");
  EXPECT_EQ(t.p.project->moduleName, "proj");
  for (auto& c : t.p.project->configurations) {
    EXPECT_TRUE(c->makefileModified);
    EXPECT_TRUE(c->linkerModified);
    // The project fields reach the makefile and the link step but not how sources are compiled, so
    // the compiler flag stays clear.
    EXPECT_FALSE(c->compilerModified);
  }
  EXPECT_EQ(t.host.saves, 1);
  EXPECT_NE(testing::ReadFile(t.p.file()).find("A tool."), std::string::npos);
}

TEST(ProjectSettings, WorkspacePageShowsAbsoluteDebugFolderAndSavesOnlyItsFields) {
  Dialog t;
  Workspace ws;
  ws.setWorkspaceFile(t.p.path() + "/proj.vws");
  t.host.openWorkspace = &ws;
  // An empty script answers cancel, which would stop the page change. ShowPage succeeding
  // therefore shows that leaving an unmodified page asks nothing.
  t.host.prompts.answers = {};
  ASSERT_TRUE(t.d->ShowPage(t.d->workspaceTab));
  WorkspaceTab& page = *t.d->workspaceTab;
  // The workspace has no debug folder set, and the page then shows the project's folder.
  EXPECT_EQ(page.debugDirBox->path().toStdString(), t.p.path());

  page.debugDirBox->setPath("run/here");
  // Setting the path from code is followed by the handler by hand. It makes the relative
  // "run/here" absolute in the box itself.
  page.OnDebugDirModified();
  EXPECT_EQ(page.debugDirBox->path().toStdString(), t.p.path() + "/run/here");

  page.environmentBox->setNamedStrings({NamedString{"A", "1"}});
  page.environmentBox->NotifyModified(*page.environmentBox);
  const std::string projectBefore = ProjectFileText(*t.p.project);
  t.d->OnOK();
  EXPECT_TRUE(ws.modified);
  // Stored as shown: the absolute folder.
  EXPECT_EQ(ws.debugDir(), t.p.path() + "/run/here");
  ASSERT_EQ(ws.environmentVars.size(), 1u);
  EXPECT_EQ(ws.environmentVars[0].name, "A");
  // Only the workspace changed, so OK must neither touch the project nor save it.
  EXPECT_EQ(ProjectFileText(*t.p.project), projectBefore);
  EXPECT_EQ(t.host.saves, 0);
  ws.modified = false;
}

TEST(ProjectSettings, DebugFolderEqualToTheProjectFolderIsStoredEmpty) {
  Dialog t;
  Workspace ws;
  ws.setWorkspaceFile(t.p.path() + "/proj.vws");
  ws.setDebugDir("old");
  t.host.openWorkspace = &ws;
  ASSERT_TRUE(t.d->ShowPage(t.d->workspaceTab));
  WorkspaceTab& page = *t.d->workspaceTab;
  EXPECT_EQ(page.debugDirBox->path().toStdString(), t.p.path() + "/old");
  // The trailing slash makes the text differ from the project's folder while naming the same
  // place, so the comparison must not be one of plain text.
  page.debugDirBox->setPath(QString::fromStdString(t.p.path() + "/"));
  page.OnDebugDirModified();
  page.Save();
  // Stored as unset and not as a path, so the default goes on following the project's folder.
  EXPECT_FALSE(ws.debugDir());
  ws.modified = false;
}

TEST(ProjectSettings, LeavingAModifiedPageCanBeRefused) {
  Dialog t;
  auto* warn = static_cast<DropOptionBox*>(t.Box("warnings"));
  warn->dropBox()->setCurrentIndex(2);
  warn->Retrieve();
  // Cancel refuses the page change: the Build tab stays in front and its edit stays pending.
  t.host.prompts.answers = {PromptAnswer::cancel};
  EXPECT_FALSE(t.d->ShowPage(t.d->projectTab));
  EXPECT_EQ(t.d->tabs->currentWidget(), t.d->buildTab);
  EXPECT_TRUE(t.build().modifiedDocument);
  // Yes keeps the changes; the project is marked and OK later writes it.
  t.host.prompts.answers = {PromptAnswer::yes};
  EXPECT_TRUE(t.d->ShowPage(t.d->projectTab));
  EXPECT_TRUE(t.p.top().modified);
  t.d->OnOK();
  // Yes only marked the project. The single write comes from OK, even though the Project page is
  // now in front and has no edits of its own.
  EXPECT_EQ(t.host.saves, 1);
}

}  // namespace
}  // namespace vide::pdialogs

namespace vide::pdialogs {
namespace {

// Closing the window asks the same three-way question as leaving a page: cancel keeps the dialog
// open, and No restores the project and ends it as rejected.
TEST(ProjectSettings, CloseConfirmationSettlesThePageOnView) {
  Dialog t(RichProject);
  const std::string before = ProjectFileText(*t.p.project);
  auto* warn = static_cast<DropOptionBox*>(t.Box("warnings"));
  warn->dropBox()->setCurrentIndex(2);
  warn->Retrieve();
  t.host.prompts.answers = {PromptAnswer::cancel};
  EXPECT_FALSE(t.d->CloseConfirmation(true));
  t.host.prompts.answers = {PromptAnswer::no};
  EXPECT_TRUE(t.d->CloseConfirmation(true));
  EXPECT_EQ(t.d->result(), QDialog::Rejected);
  EXPECT_EQ(ProjectFileText(*t.p.project), before);
}

TEST(ProjectSettings, LeavingWithNoDoesNotWriteAnAlreadyModifiedProject) {
  Dialog t(RichProject);
  // The mark alone must not make OK write. Only changes accepted in this dialog count, and here
  // they were answered with No.
  t.p.top().modified = true;  // unsaved changes from before the dialog
  auto* warn = static_cast<DropOptionBox*>(t.Box("warnings"));
  warn->dropBox()->setCurrentIndex(2);
  warn->Retrieve();
  t.host.prompts.answers = {PromptAnswer::no};
  ASSERT_TRUE(t.d->ShowPage(t.d->workspaceTab));
  t.d->OnOK();
  EXPECT_EQ(t.host.saves, 0);
}

}  // namespace
}  // namespace vide::pdialogs

namespace vide::pdialogs {
namespace {

TEST(ProjectSettings, ConfigurationBarKeysAndInPlaceRename) {
  Dialog t;
  auto buttons = t.build().configSelector->findChildren<QToolButton*>();
  ASSERT_GE(buttons.size(), 3);
  QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
  // sendEvent delivers at once and doesn't take ownership, so the event can live on the stack.
  // Insert on a configuration button does the same as the new-configuration button.
  QApplication::sendEvent(buttons[1], &insert);
  EXPECT_NE(t.p.project->FindConfig("NewConfig"), nullptr);

  // A double click edits the name in place; the rename rule applies when it ends.
  QToolButton* fresh = nullptr;
  // The button list is fetched again because the new configuration's button didn't exist when the
  // first list was made.
  for (QToolButton* b : t.build().configSelector->findChildren<QToolButton*>())
    if (b->text() == "NewConfig") fresh = b;
  ASSERT_NE(fresh, nullptr);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(fresh, &dbl);
  auto* edit = t.build().configSelector->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  t.d->show();
  edit->setText("my build 2");
  // Emitted by hand to end the edit as Enter or a loss of focus would. The spaces are dropped,
  // while the 2 may stay because it isn't the first character.
  emit edit->editingFinished();
  EXPECT_EQ(fresh->text().toStdString(), "mybuild2");
  EXPECT_NE(t.p.project->FindConfig("mybuild2"), nullptr);

  t.host.prompts.answers = {PromptAnswer::yes};
  t.build().ClickConfig("mybuild2");
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(fresh, &del);
  EXPECT_EQ(t.p.project->FindConfig("mybuild2"), nullptr);
  EXPECT_EQ(t.host.prompts.titles.back(), "Delete mybuild2 Configuration");
  // After the deletion the selection falls back to the common settings. They can't be deleted, so
  // the delete button goes off with it.
  EXPECT_EQ(t.build().selectedConfigName(), "");
  EXPECT_FALSE(t.build().delConfigButton->isEnabled());
}

}  // namespace
}  // namespace vide::pdialogs

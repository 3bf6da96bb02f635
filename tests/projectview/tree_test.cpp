// The tree: rows follow the model, folders start collapsed or expanded,
// keys move between projects and switch configurations, closing asks.
#include <QTreeWidget>

#include <QKeyEvent>

#include "settings/colorscheme.h"

#include "tests/projectview/viewfixture.h"

namespace vide::testing {
namespace {

// Drives a ProjectView through its tree widget and checks what comes back: row texts and
// expansion, icons and marks in the model's nodes, the log, and the calls the fake host recorded.
// The tests start from two projects, one and two, made from the same template, with the
// configurations Debug and Release and their sources on disk. P(i) gives a project, Child steps
// down its nodes by name, and Row turns a node into its tree row. Tests of saving and closing mark
// the top nodes and the view separately, since these are separate states.
class TreeTest : public ViewTest {
 protected:
  void SetUp() override {
    // The base must run first: it makes the folder, host and view that MakeProject and Show use.
    ViewTest::SetUp();
    std::vector<std::unique_ptr<Project>> ps;
    ps.push_back(MakeProject("one", Vpj(kTwoConfigs, "one"), kTwoConfigsFiles));
    ps.push_back(MakeProject("two", Vpj(kTwoConfigs, "two"), kTwoConfigsFiles));
    Show(std::move(ps));
  }
  // Looks at direct children only, so a nested node takes chained calls, such as Child(Child(top,
  // "src"), "a.c"). A missing name records a failure and returns n itself, so that the caller
  // still holds a valid reference.
  ProjectNode& Child(ProjectNode& n, const std::string& name) {
    for (auto& c : n.files)
      if (c->name == name) return *c;
    ADD_FAILURE() << "no " << name;
    return n;
  }
};

TEST_F(TreeTest, RowsFollowTheModelInOrder) {
  QTreeWidget* list = view->fileList();
  // An assertion that stops the test, because the item pointers taken below would be null without
  // these rows.
  ASSERT_EQ(2, list->topLevelItemCount());
  EXPECT_EQ("one.vpj (Debug)", list->topLevelItem(0)->text(0).toStdString());
  EXPECT_EQ("two.vpj (Debug)", list->topLevelItem(1)->text(0).toStdString());
  QTreeWidgetItem* top = list->topLevelItem(0);
  std::vector<std::string> names;
  for (int i = 0; i < top->childCount(); ++i) names.push_back(top->child(i)->text(0).toStdString());
  std::vector<std::string> model;
  // Plain names can be compared with row texts because no file is modified here; a modified one
  // would show as "a.c *".
  for (auto& c : P(0).topNode().files) model.push_back(c->name);
  EXPECT_EQ(model, names);
  // Every configuration's makefile is due for regeneration.
  for (auto& c : P(1).configurations) EXPECT_TRUE(c->makefileModified);
}

TEST_F(TreeTest, StandardTopFoldersStartExpandedAndFolderIconsFollow) {
  ProjectNode& top = P(0).topNode();
  ProjectNode& src = Child(top, "src");
  ProjectNode& other = Child(top, "other");
  ProjectNode& deep = Child(src, "deep");
  // The template gives this folder no files, and it carries the open icon from the start, unlike
  // the collapsed folder other.
  ProjectNode& empty = Child(top, "empty");
  EXPECT_TRUE(Row(top)->isExpanded());
  EXPECT_TRUE(Row(src)->isExpanded());
  EXPECT_FALSE(Row(other)->isExpanded());
  EXPECT_FALSE(Row(deep)->isExpanded());
  EXPECT_EQ(NodeIcons::openFolder, src.icon);
  EXPECT_EQ(NodeIcons::folder, other.icon);
  EXPECT_EQ(NodeIcons::openFolder, empty.icon);

  Row(other)->setExpanded(true);
  EXPECT_EQ(NodeIcons::openFolder, other.icon);
  Row(other)->setExpanded(false);
  EXPECT_EQ(NodeIcons::folder, other.icon);
  // Copied by value, so that a change to the node's icon would show in the comparison below.
  const NodeIcons fileIcon = Child(top, "main.c").icon;
  // A file row has no children to collapse, so the handler is called directly; it must leave a
  // file's icon alone.
  view->NotifyCollapse(Row(Child(top, "main.c")), true);
  EXPECT_EQ(fileIcon, Child(top, "main.c").icon);
}

TEST_F(TreeTest, ANodeCanBeBroughtIntoView) {
  ProjectNode& d = Child(Child(Child(P(0).topNode(), "src"), "deep"), "d.c");
  // The top row starts expanded. Collapsing it first means the check on it below holds only if
  // ExpandRowsToRoot opens the whole way up, not just the folder deep.
  Row(P(0).topNode())->setExpanded(false);
  view->ExpandRowsToRoot(d);
  EXPECT_TRUE(Row(P(0).topNode())->isExpanded());
  EXPECT_TRUE(Row(*d.parent)->isExpanded());
  EXPECT_EQ(NodeIcons::openFolder, d.parent->icon);
}

TEST_F(TreeTest, AltUpAndDownMoveBetweenProjects) {
  QTreeWidget* list = view->fileList();
  // With no current row, Alt+Up lands on the last project. NotifyKeyDown returns false for a key
  // it has used up and true for one to pass on.
  list->setCurrentItem(nullptr);
  EXPECT_FALSE(view->NotifyKeyDown(Qt::Key_Up, Qt::AltModifier));
  EXPECT_EQ(list->topLevelItem(1), list->currentItem());

  // Alt+Down on a file of the last project wraps to the first project.
  ProjectNode& file = Child(P(1).topNode(), "main.c");
  list->setCurrentItem(Row(file));
  EXPECT_FALSE(view->NotifyKeyDown(Qt::Key_Down, Qt::AltModifier));
  EXPECT_EQ(list->topLevelItem(0), list->currentItem());
  // Alt+Up on a file goes to its own project.
  list->setCurrentItem(Row(Child(P(1).topNode(), "main.c")));
  // From a file, Up stops at the file's own project, index 1, and does not go on to the project
  // before it.
  view->NotifyKeyDown(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(list->topLevelItem(1), list->currentItem());
  // Other keys pass on.
  EXPECT_TRUE(view->NotifyKeyDown(Qt::Key_A, Qt::NoModifier));
}

TEST_F(TreeTest, SpaceCyclesTheConfigurationOfOneOrAllProjects) {
  QTreeWidget* list = view->fileList();
  list->setCurrentItem(Row(P(1).topNode()));
  EXPECT_FALSE(view->NotifyKeyDown(Qt::Key_Space, Qt::NoModifier));
  EXPECT_EQ("Release", P(1).config()->name);
  // Without Ctrl only the project of the current row changes.
  EXPECT_EQ("Debug", P(0).config()->name);
  EXPECT_EQ("two.vpj (Release)", Row(P(1).topNode())->text(0).toStdString());

  // With Ctrl every project takes the next configuration by name.
  list->setCurrentItem(Row(P(0).topNode()));
  // Project one steps from Debug to Release and two, already on Release, stays there. If each
  // project took its own next step, two would wrap back to Debug.
  view->NotifyKeyDown(Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ("Release", P(0).config()->name);
  EXPECT_EQ("Release", P(1).config()->name);
  EXPECT_EQ("one.vpj (Release)", Row(P(0).topNode())->text(0).toStdString());
  // Shift goes back.
  view->NotifyKeyDown(Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_EQ("Debug", P(0).config()->name);
}

TEST_F(TreeTest, KeysReachTheTreeThroughItsEvents) {
  // sendEvent delivers before it returns, so the event can live on the stack and its effects can
  // be checked on the next line.
  auto press = [&](int key, Qt::KeyboardModifiers mods) {
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(view->fileList(), &event);
  };
  // Enter opens the selected files.
  ProjectNode& main = Child(P(0).topNode(), "main.c");
  view->fileList()->clearSelection();
  Row(main)->setSelected(true);
  // NoUpdate makes the row current without touching the selection set just above.
  view->fileList()->setCurrentItem(Row(main), 0, QItemSelectionModel::NoUpdate);
  press(Qt::Key_Return, Qt::NoModifier);
  ASSERT_EQ(1u, host.opened.size());
  // The host records a path as opened only if the file exists; MakeProject wrote this one.
  EXPECT_EQ((dir / "one" / "main.c").string(), host.opened[0]);
  // Ctrl+F7 on a file row compiles it.
  press(Qt::Key_F7, Qt::ControlModifier);
  EXPECT_NE(std::string::npos, Log().find("Compiling specific file(s) in project one using the Debug configuration...\n"))
      << Log();
  // Escape goes back to the document.
  press(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(1, host.escapes);
}

TEST_F(TreeTest, ColoursComeFromTheScheme) {
  // Differs from FakeHost only in having a scheme to offer. It is declared before the view that
  // refers to it, so it is destroyed after it.
  struct SchemeHost : FakeHost {
    IDEColorScheme scheme;
    const IDEColorScheme* colorScheme() const override { return &scheme; }
  } schemeHost;
  // Scheme colours are written as 0xRRGGBB, so 0x102030 must come out as red 0x10, green 0x20 and
  // blue 0x30.
  schemeHost.scheme.projectViewBackground = 0x102030;
  schemeHost.scheme.projectViewText = 0xE0E0E0;
  schemeHost.scheme.selectionColor = 0x3366CC;
  schemeHost.scheme.selectionText = 0xFFFFFF;
  // A second view beside the fixture's. Its palette is read straight after construction, so the
  // colours must be applied by then.
  ProjectView colored(schemeHost);
  const QPalette palette = colored.fileList()->palette();
  EXPECT_EQ(QColor(0x10, 0x20, 0x30), palette.color(QPalette::Base));
  EXPECT_EQ(QColor(0xE0, 0xE0, 0xE0), palette.color(QPalette::Text));
  EXPECT_EQ(QColor(0x33, 0x66, 0xCC), palette.color(QPalette::Highlight));
}

TEST_F(TreeTest, BrowseFolderOpensTheNodesFolder) {
  // With no current row the folder of project one, the main project, is opened.
  view->fileList()->setCurrentItem(nullptr);
  view->BrowseFolder(std::nullopt);
  // A file opens the folder that holds it, while a folder such as other below opens itself.
  view->fileList()->setCurrentItem(Row(Child(Child(P(1).topNode(), "src"), "a.c")));
  view->BrowseFolder(std::nullopt);
  view->fileList()->setCurrentItem(Row(Child(P(0).topNode(), "other")));
  // The same action through the command dispatcher must reach the same place as the direct call.
  view->Run(ProjectViewService::Command::browseFolder, true);
  EXPECT_EQ((std::vector<std::string>{(dir / "one").string(), (dir / "two" / "src").string(),
                                      (dir / "one" / "other").string()}),
            host.shellOpened);
}

TEST_F(TreeTest, RemovingANodeDropsItsRowsAndTheNode) {
  ProjectNode& src = Child(P(0).topNode(), "src");
  ProjectNode* a = &Child(src, "a.c");
  view->RemoveNode(src);
  EXPECT_EQ(nullptr, view->RowOf(*a));
  for (auto& c : P(0).topNode().files) EXPECT_NE("src", c->name);
  // Compares the rows with the model's own count, so a row left behind or one dropped too many
  // both show up.
  EXPECT_EQ(P(0).topNode().files.size(), static_cast<std::size_t>(view->fileList()->topLevelItem(0)->childCount()));
}

TEST_F(TreeTest, ClosingHidesAsksOnceAndRefusesDuringABuild) {
  view->show();
  // OnClose(false) only hides the view: it returns false and asks nothing.
  EXPECT_FALSE(view->OnClose(false));
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(host.questions.asked.empty());

  P(0).topNode().modified = true;
  P(1).topNode().modified = true;
  view->SetModifiedDocument(true);
  host.questions.answers = {PromptAnswer::cancel};
  EXPECT_FALSE(view->OnClose(true));
  ASSERT_EQ(1u, host.questions.asked.size());
  // The leading bar is the separator ScriptedPrompter puts between title and text, so this matches
  // from the start of the text.
  EXPECT_NE(std::string::npos,
            host.questions.asked[0].find("|You have modified projects.\nSave changes to one, two?"));

  // Answering no lets the close go on and clears the view's mark, so the close after it has
  // nothing to ask. That makes two questions in all: the cancelled one and this one.
  host.questions.answers = {PromptAnswer::no};
  EXPECT_TRUE(view->OnClose(true));
  EXPECT_FALSE(view->modifiedDocument());
  EXPECT_TRUE(view->OnClose(true));  // not asked again
  EXPECT_EQ(2u, host.questions.asked.size());

  // Nothing is left to save here, so the refusal comes from the build state alone.
  view->buildInProgress_ = BuildState::buildingMainProject;
  EXPECT_FALSE(view->OnClose(true));
  view->buildInProgress_ = BuildState::none;
}

TEST_F(TreeTest, YesSavesTheModifiedProjectsAndAFailedSaveRefusesTheClose) {
  P(0).topNode().modified = true;
  P(1).topNode().modified = true;
  // The second project's file cannot be replaced: a folder stands in its place.
  const fs::path twoFile = dir / "two" / "two.vpj";
  fs::remove(twoFile);
  fs::create_directory(twoFile);
  view->SetModifiedDocument(true);
  host.questions.answers = {PromptAnswer::yes};
  EXPECT_FALSE(view->OnClose(true));
  // Projects are saved one by one: the failure of two neither undoes nor hides the save of one.
  EXPECT_FALSE(P(0).topNode().modified);
  EXPECT_TRUE(P(1).topNode().modified);
  EXPECT_NE(std::string::npos, Log().find("Unable to save project two: ")) << Log();
  std::string error;
  EXPECT_TRUE(LoadProject((dir / "one" / "one.vpj").string(), "", &error)) << error;
  // Still modified: the next close asks again, and once the file can be written it saves and closes.
  EXPECT_TRUE(view->modifiedDocument());
  // The folder is empty, so a plain remove clears the way for the file to be written.
  fs::remove(twoFile);
  // The first answer was taken off the script, so the second question needs its own.
  host.questions.answers = {PromptAnswer::yes};
  EXPECT_TRUE(view->OnClose(true));
  EXPECT_EQ(2u, host.questions.asked.size());
  EXPECT_FALSE(P(1).topNode().modified);
  EXPECT_TRUE(LoadProject(twoFile.string(), "", &error)) << error;
}

// The view's mark can outlive every project's: a project saved elsewhere (the
// settings dialog's OK, a new project's first save) leaves nothing to ask.
TEST_F(TreeTest, NothingIsAskedAboutWhenNoProjectIsMarked) {
  view->SetModifiedDocument(true);
  EXPECT_FALSE(view->HasModifiedProjects());
  EXPECT_TRUE(view->OnClose(true));
  EXPECT_TRUE(host.questions.asked.empty());
  EXPECT_FALSE(view->modifiedDocument());

  // Saved through the view, a project loses its mark and row star, and the
  // view stays modified only for the project still marked.
  P(0).topNode().modified = P(1).topNode().modified = true;
  view->SetModifiedDocument(true);
  // The marks were set straight on the nodes; redrawing brings the stars into the row texts.
  view->Redraw();
  std::string error;
  ASSERT_TRUE(view->SaveProjectFile(P(0), &error)) << error;
  EXPECT_EQ("one.vpj (Debug)", Row(P(0).topNode())->text(0).toStdString());
  EXPECT_EQ("two.vpj * (Debug)", Row(P(1).topNode())->text(0).toStdString());
  // One project saved is not enough: the view's mark goes only with the last marked project, two.
  EXPECT_TRUE(view->modifiedDocument());
  ASSERT_TRUE(view->SaveProjectFile(P(1), &error)) << error;
  EXPECT_FALSE(view->modifiedDocument());
  EXPECT_TRUE(view->OnClose(true));
  EXPECT_TRUE(host.questions.asked.empty());
}

// A project read again after it changed on disk has fresh nodes: the files
// open with unsaved edits keep their stars.
TEST_F(TreeTest, AReloadKeepsTheMarksOfModifiedDocuments) {
  FakeDocument edited, clean;
  edited.path = (dir / "one" / "src" / "a.c").string();
  edited.modified = true;
  clean.path = (dir / "one" / "main.c").string();
  host.documents = {&edited, &clean};
  // Marks the node that exists before the reload; the reload replaces it, so the star has to be
  // made again from the open documents.
  view->SetDocumentNodesModified(edited.path, true);
  std::string vpj = ReadText(dir / "one" / "one.vpj");
  // Eight is the length of "main.c" with its quotes. The added entry needs no file on disk, as it
  // only has to appear in the model.
  vpj.replace(vpj.find("\"main.c\""), 8, "\"main.c\", \"added.c\"");
  WriteText(dir / "one" / "one.vpj", vpj);
  host.questions.answers = {PromptAnswer::yes};
  P(0).OnFileNotify();
  ASSERT_EQ(1u, host.questions.asked.size());
  // Taken after the reload, because references to the earlier nodes would no longer be valid.
  ProjectNode& top = P(0).topNode();
  ASSERT_NE(nullptr, top.FindByFileName("added.c", false)) << "the project was read again";
  // Rows may come in batches; all must exist before Row's result is used below.
  view->FinishFilling();
  EXPECT_EQ("a.c *", Row(Child(Child(top, "src"), "a.c"))->text(0).toStdString());
  EXPECT_EQ("main.c", Row(Child(top, "main.c"))->text(0).toStdString());
}

TEST_F(TreeTest, TheWorkspaceClosesWithoutHidingAndNeverDuringACommand) {
  view->show();
  // Unlike OnClose(false), which returns false, this agrees to the close.
  EXPECT_TRUE(view->CloseConfirmation(false));
  view->buildInProgress_ = BuildState::compilingFile;
  EXPECT_FALSE(view->CloseConfirmation(true));
  view->buildInProgress_ = BuildState::none;
}

}  // namespace
}  // namespace vide::testing

// Editing the tree: popup menus, new folders and files, importing a folder
// (never through a linked folder), adding files, new forms, removing nodes
// (never deleting on disk) and saving a project.
#include <QCoreApplication>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <functional>

#include <QApplication>
#include <QLineEdit>

#include "projectview/dialogs/nodeproperties.h"
#include "tests/projectview/viewfixture.h"

namespace vide::testing {
namespace {

class EditTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    std::vector<std::unique_ptr<Project>> ps;
    ps.push_back(MakeProject("one", Vpj(kTwoConfigs, "one"), kTwoConfigsFiles));
    ps.push_back(MakeProject("two", Vpj(kTwoConfigs, "two"), kTwoConfigsFiles));
    for (auto& p : ps) p->EnsureResourcesNode();
    // The file dialogs start in the workspace's folder.
    auto ws = std::make_unique<Workspace>();
    ws->setWorkspaceFile((dir / "edit.vws").string());
    for (auto& p : ps) ws->AddProject(std::move(p));
    view->project = ws->projects.front().get();
    view->setWorkspace(std::move(ws));
  }
  ProjectNode& Child(ProjectNode& n, const std::string& name) {
    for (auto& c : n.files)
      if (c->name == name) return *c;
    ADD_FAILURE() << "no " << name;
    return n;
  }
  ProjectNode* Find(ProjectNode& n, const std::string& name) {
    for (auto& c : n.files)
      if (c->name == name) return c.get();
    return nullptr;
  }
  std::vector<std::string> Names(const ProjectNode& n) {
    std::vector<std::string> out;
    for (auto& c : n.files) out.push_back(c->name);
    return out;
  }
  // The menu's items as "text" (with "-" for a rule and "(off)" when disabled), hot keys dropped.
  std::vector<std::string> Items(QMenu& menu) {
    std::vector<std::string> out;
    for (QAction* a : menu.actions()) {
      if (a->isSeparator()) {
        out.push_back("-");
        continue;
      }
      std::string text = a->text().remove('&').toStdString();
      if (!a->isEnabled()) text += " (off)";
      out.push_back(text);
    }
    return out;
  }
  QAction* Item(QMenu& menu, const std::string& text) {
    for (QAction* a : menu.actions())
      if (a->text().remove('&').toStdString() == text) return a;
    ADD_FAILURE() << "no item " << text;
    return nullptr;
  }
  void SendKey(int key, Qt::KeyboardModifiers mods) {
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(view->fileList(), &event);
  }
  std::string ProjectDir(int i) { return P(i).projectDir(); }
  std::string Asked() const {
    std::string out;
    for (const auto& a : host.questions.asked) out += a + "\n---\n";
    return out;
  }
};

TEST_F(EditTest, PopupItemsFollowTheNodeAndTheModifiers) {
  auto project = view->MakePopupMenu(P(0).topNode(), Qt::NoModifier);
  const std::vector<std::string> expected = {
      "Build", "Relink", "Rebuild", "Clean Target", "Clean", "Real Clean", "Regenerate Makefile", "-",
      "New File...", "New Folder...", "Import Folder...", "Add Files to Project...", "-", "Add New Form...", "-",
      "Settings...", "-", "Browse Folder", "-", "Save (off)", "-", "Properties..."};
  EXPECT_EQ(expected, Items(*project));
  EXPECT_EQ(BuildOutputMode::normal, view->popupBuildOutputMode());
  EXPECT_EQ("F7", Item(*project, "Build")->shortcut().toString().toStdString());
  EXPECT_EQ("&Build", Item(*project, "Build")->text().toStdString());
  EXPECT_EQ("New Fi&le...", Item(*project, "New File...")->text().toStdString());

  // Shift alone: raw output; Ctrl+Shift: just print, with Install.
  auto raw = view->MakePopupMenu(P(0).topNode(), Qt::ShiftModifier);
  EXPECT_EQ("Build (Raw Output)", Items(*raw)[0]);
  EXPECT_EQ(BuildOutputMode::raw, view->popupBuildOutputMode());
  auto print = view->MakePopupMenu(P(0).topNode(), Qt::ShiftModifier | Qt::ControlModifier);
  auto printItems = Items(*print);
  EXPECT_EQ("Build (Just Print Commands)", printItems[0]);
  EXPECT_EQ("Install", printItems[7]);
  // No Vx sources: no debug-compile items.
  EXPECT_EQ("-", printItems[8]);
  EXPECT_EQ("New File...", printItems[9]);

  // The second project can be removed from the workspace; the first cannot.
  auto second = Items(*view->MakePopupMenu(P(1).topNode(), Qt::NoModifier));
  EXPECT_NE(second.end(), std::find(second.begin(), second.end(), "Remove project from workspace"));
  EXPECT_EQ(expected.size() + 2, second.size());
  P(1).topNode().modified = true;
  auto modified = Items(*view->MakePopupMenu(P(1).topNode(), Qt::NoModifier));
  EXPECT_NE(modified.end(), std::find(modified.begin(), modified.end(), "Save"));

  auto file = Items(*view->MakePopupMenu(Child(P(0).topNode(), "main.c"), Qt::NoModifier));
  EXPECT_EQ((std::vector<std::string>{"Open", "-", "Clean", "Compile", "-", "Remove", "-", "Browse Folder", "-",
                                      "Settings...", "Properties.."}),
            file);
  auto folder = Items(*view->MakePopupMenu(Child(P(0).topNode(), "src"), Qt::NoModifier));
  EXPECT_EQ((std::vector<std::string>{"New File...", "New Folder...", "Import Folder...", "Add Files to Folder...",
                                      "-", "Add New Form...", "-", "Clean", "Compile", "-", "Remove", "-",
                                      "Browse Folder", "-", "Settings...", "Properties..."}),
            folder);
  auto resources = Items(*view->MakePopupMenu(*P(0).resourcesNode(), Qt::NoModifier));
  EXPECT_EQ((std::vector<std::string>{"New File...", "New Folder...", "Import Folder...",
                                      "Add Resources to Project...", "Browse Folder", "-", "Settings...",
                                      "Properties..."}),
            resources);
  ProjectNode* images = view->NewFolder(*P(0).resourcesNode(), nullptr, false);
  ASSERT_TRUE(images);
  auto inResources = Items(*view->MakePopupMenu(*images, Qt::NoModifier));
  EXPECT_EQ("Add Resources to Folder...", inResources[3]);
  EXPECT_EQ(inResources.end(), std::find(inResources.begin(), inResources.end(), "Add New Form..."));
}

TEST_F(EditTest, PopupItemsRunTheirCommands) {
  Select({&Child(P(0).topNode(), "src")});
  auto menu = view->MakePopupMenu(Child(P(0).topNode(), "src"), Qt::NoModifier);
  Item(*menu, "New Folder...")->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  ProjectNode& src = Child(P(0).topNode(), "src");
  ASSERT_TRUE(Find(src, "New Folder"));
  ASSERT_EQ(1u, host.properties.size());
  EXPECT_EQ(NodePropertiesMode::newFolder, host.properties[0].second);

  Select({&Child(P(0).topNode(), "main.c")});
  menu = view->MakePopupMenu(Child(P(0).topNode(), "main.c"), Qt::NoModifier);
  Item(*menu, "Settings...")->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  EXPECT_EQ((std::vector<std::string>{"one|main.c"}), host.settingsShown);
  Item(*menu, "Properties..")->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  EXPECT_EQ(NodePropertiesMode::normal, host.properties.back().second);
  EXPECT_EQ(&Child(P(0).topNode(), "main.c"), host.properties.back().first);
  Item(*menu, "Remove")->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  EXPECT_FALSE(Find(P(0).topNode(), "main.c"));
}

TEST_F(EditTest, BuildItemsAreOffWhileBuildingAndBuildStops) {
  view->buildInProgress_ = BuildState::buildingMainProject;
  auto menu = view->MakePopupMenu(P(0).topNode(), Qt::NoModifier);
  auto items = Items(*menu);
  EXPECT_EQ("Stop Build", items[0]);
  EXPECT_EQ("Relink (off)", items[1]);
  EXPECT_EQ("Regenerate Makefile (off)", items[6]);
  EXPECT_EQ("Ctrl+Pause", Item(*menu, "Stop Build")->shortcut().toString().toStdString());
  auto second = Items(*view->MakePopupMenu(P(1).topNode(), Qt::NoModifier));
  EXPECT_NE(second.end(), std::find(second.begin(), second.end(), "Remove project from workspace (off)"));
  view->buildInProgress_ = BuildState::none;
}

TEST_F(EditTest, NewFoldersAreNumberedAndPlacedAfterTheLeadingFolders) {
  ProjectNode& top = P(0).topNode();
  ProjectNode* first = view->NewFolder(top, nullptr, true);
  ProjectNode* second = view->NewFolder(top, nullptr, true);
  ASSERT_TRUE(first && second);
  EXPECT_EQ("New Folder", first->name);
  EXPECT_EQ("New Folder (1)", second->name);
  // main.c leads the top node, so no folder leads: the first new folder goes first, the next after it.
  EXPECT_EQ((std::vector<std::string>{"New Folder", "New Folder (1)", "main.c", "src", "other", "empty", "Resources"}),
            Names(top));
  // With the properties window the window decides.
  EXPECT_FALSE(top.modified);
  ASSERT_EQ(2u, host.properties.size());
  // Inside other/ the new folder leads, the next goes after it.
  ProjectNode& other = Child(top, "other");
  ProjectNode* inOther = view->NewFolder(other, nullptr, false);
  ProjectNode* inOther2 = view->NewFolder(other, nullptr, false);
  ASSERT_TRUE(inOther && inOther2);
  EXPECT_EQ((std::vector<std::string>{"New Folder", "New Folder (1)", "o.c"}), Names(other));
  EXPECT_EQ("other/New Folder (1)", inOther2->path());
  // The row is in place and current.
  EXPECT_EQ(Row(*inOther2), Row(other)->child(1));
  EXPECT_EQ(Row(*inOther2), view->fileList()->currentItem());
  // Without showing properties the project is modified at once, and so it is without a window.
  EXPECT_TRUE(top.modified);
  top.modified = false;
  host.propertiesWindow = false;
  ASSERT_TRUE(view->NewFolder(top, nullptr, true));
  EXPECT_TRUE(top.modified);
  EXPECT_TRUE(view->modifiedDocument());

  // After "New Folder" and its 99 numbered names nothing is free.
  ProjectNode& empty = Child(top, "empty");
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(view->NewFolder(empty, nullptr, false)) << i;
  EXPECT_EQ("New Folder (99)", empty.files.back()->name);
  EXPECT_FALSE(view->NewFolder(empty, nullptr, false));
  EXPECT_EQ(100u, empty.files.size());

  // Names that cannot be a folder's are refused; a sibling's name too (ignoring case).
  for (std::string bad : std::vector<std::string>{"..", ".", "a/b", "new\nline"}) EXPECT_FALSE(view->NewFolder(top, &bad, false)) << bad;
  std::string same = "SRC";
  EXPECT_FALSE(view->NewFolder(top, &same, false));
}

TEST_F(EditTest, CtrlFAndCtrlIActOnContainersAndPassOnFiles) {
  ProjectNode& top = P(0).topNode();
  Select({&Child(top, "other")});
  SendKey(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(Find(Child(top, "other"), "New Folder"));
  ASSERT_EQ(1u, host.properties.size());
  EXPECT_EQ(NodePropertiesMode::newFolder, host.properties[0].second);

  SendKey(Qt::Key_I, Qt::ControlModifier);
  ASSERT_EQ(1u, host.importStarts.size());
  EXPECT_EQ(ProjectDir(0) + "/other", host.importStarts[0]);

  Select({&Child(top, "main.c")});
  EXPECT_TRUE(view->NotifyKeyDown(Qt::Key_F, Qt::ControlModifier));
  EXPECT_TRUE(view->NotifyKeyDown(Qt::Key_I, Qt::ControlModifier));
  EXPECT_EQ(1u, host.importStarts.size());
  EXPECT_EQ(1u, host.properties.size());

  // Alt+Enter: the properties window of the row's node.
  SendKey(Qt::Key_Return, Qt::AltModifier);
  ASSERT_EQ(2u, host.properties.size());
  EXPECT_EQ(&Child(top, "main.c"), host.properties[1].first);
  EXPECT_EQ(NodePropertiesMode::normal, host.properties[1].second);
  SendKey(Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
  EXPECT_EQ(3u, host.properties.size());
}

TEST_F(EditTest, ImportStartsAtTheNearestExistingFolder) {
  ProjectNode& top = P(0).topNode();
  // "empty" has no folder on disk: the project's folder is the nearest.
  view->ImportFolder(Child(top, "empty"));
  ProjectNode* deep = Find(Child(top, "src"), "deep");
  ASSERT_TRUE(deep);
  view->ImportFolder(*deep);
  EXPECT_EQ((std::vector<std::string>{ProjectDir(0), ProjectDir(0) + "/src/deep"}), host.importStarts);
  // Cancelled: nothing changed.
  EXPECT_FALSE(top.modified);
}

// dir/tree/        the folder imported
//   n.c  b.txt  main.c (same name as the project's)  sub/b.c  sub/deeper/c.h
//   Src/x.c        (the project has "src": exact name first, then ignoring case)
//   linked ->      dir/outside/ (a folder outside the tree, never entered)
//   filelink.c ->  dir/outside/real.c (a file: added)
//   dangling.c ->  nowhere
//   fifo           (not a regular file)
TEST_F(EditTest, ImportAddsFilesAndFoldersButNeverFollowsALinkedFolder) {
  const fs::path tree = dir / "tree", outside = dir / "outside";
  for (const char* f : {"n.c", "b.txt", "main.c", "sub/b.c", "sub/deeper/c.h", "Src/x.c"}) WriteText(tree / f, "x\n");
  WriteText(outside / "secret.c", "s\n");
  WriteText(outside / "real.c", "r\n");
  fs::create_directory_symlink(outside, tree / "linked");
  fs::create_symlink(outside / "real.c", tree / "filelink.c");
  fs::create_symlink(dir / "nowhere.c", tree / "dangling.c");
  ASSERT_EQ(0, ::mkfifo((tree / "fifo").c_str(), 0600));

  ProjectNode& top = P(0).topNode();
  ProjectNode& other = Child(top, "other");
  Select({&other});
  host.foldersToImport.push_back(tree.string());
  SendKey(Qt::Key_I, Qt::ControlModifier);

  // The start folder itself is not a node; its folders are, after the leading ones.
  EXPECT_EQ((std::vector<std::string>{"Src", "sub", "o.c", "b.txt", "filelink.c", "n.c"}), Names(other));
  EXPECT_EQ((std::vector<std::string>{"x.c"}), Names(Child(other, "Src")));
  EXPECT_EQ((std::vector<std::string>{"deeper", "b.c"}), Names(Child(other, "sub")));
  EXPECT_EQ((std::vector<std::string>{"c.h"}), Names(Child(Child(other, "sub"), "deeper")));
  EXPECT_EQ((tree / "sub/deeper/c.h").string(), Child(Child(Child(other, "sub"), "deeper"), "c.h").GetFullFilePath(true, true));
  EXPECT_FALSE(top.FindByFileName("secret.c", true));
  EXPECT_FALSE(top.FindByFileName("dangling.c", true));
  EXPECT_FALSE(top.FindByFileName("fifo", true));
  EXPECT_FALSE(Find(other, "linked"));
  // main.c is in the project already: reported, the walk went on.
  ASSERT_EQ(1u, host.questions.asked.size()) << Asked();
  EXPECT_EQ("Import File Conflict|This file can't be imported due to a conflict.\n\n" + (tree / "main.c").string() +
                "\n\nThis occurs with identical file paths and with conflicting file names.\n",
            host.questions.asked[0]);
  EXPECT_TRUE(top.modified);
  EXPECT_TRUE(view->modifiedDocument());
  // Rows follow the model.
  EXPECT_EQ(Row(Child(other, "b.txt")), Row(other)->child(3));

  // Importing the same folder again adds nothing and merges into the same folders.
  host.questions.asked.clear();
  host.foldersToImport.push_back(tree.string());
  view->ImportFolder(other);
  EXPECT_EQ(6u, other.files.size());
  EXPECT_EQ(2u, Child(other, "sub").files.size());
  EXPECT_EQ(7u, host.questions.asked.size()) << Asked();  // every file conflicts, no folder does

  // The folder outside is untouched, and so is the tree.
  EXPECT_TRUE(fs::exists(outside / "secret.c"));
  EXPECT_TRUE(fs::exists(tree / "n.c"));
}

TEST_F(EditTest, ImportMergesIntoAFolderOfTheSameNameExactFirstThenIgnoringCase) {
  const fs::path tree = dir / "tree2";
  WriteText(tree / "SRC/new.c", "x\n");
  WriteText(tree / "Deep/n2.c", "x\n");
  WriteText(tree / "deep/n3.c", "x\n");
  WriteText(tree / "a.c/inner.c", "x\n");  // a folder named like src's file a.c
  ProjectNode& src = Child(P(0).topNode(), "src");
  host.foldersToImport.push_back((tree / "SRC").string());
  view->ImportFolder(P(0).topNode());  // SRC's own content: new.c at the top
  EXPECT_TRUE(Find(P(0).topNode(), "new.c"));

  host.foldersToImport.push_back(tree.string());
  view->ImportFolder(src);
  // "SRC" has no match in src: a new folder. "deep" is found exactly and
  // "Deep" ignoring case: both merge into the project's deep.
  EXPECT_EQ((std::vector<std::string>{"SRC", "a.c", "deep"}), Names(src));
  EXPECT_EQ((std::vector<std::string>{"d.c", "n2.c", "n3.c"}), Names(Child(src, "deep")));
  EXPECT_EQ((tree / "Deep/n2.c").string(), Child(Child(src, "deep"), "n2.c").GetFullFilePath(true, true));
  // SRC/new.c has the name of the one just added; the folder a.c cannot sit beside the file a.c.
  ASSERT_EQ(2u, host.questions.asked.size()) << Asked();
  EXPECT_EQ(0u, host.questions.asked[0].find("Import File Conflict|This file can't be imported"));
  EXPECT_EQ("Import File Conflict|This folder can't be imported due to a conflict.\n\n" + (tree / "a.c").string() +
                "\n\nThis occurs with identical file paths and with conflicting file names.\n",
            host.questions.asked[1]);
  EXPECT_FALSE(P(0).topNode().FindByFileName("inner.c", true));
}

TEST_F(EditTest, ImportOfALinkedFolderItselfAddsNothing) {
  const fs::path outside = dir / "outside";
  WriteText(outside / "secret.c", "s\n");
  fs::create_directory_symlink(outside, dir / "link");
  host.foldersToImport.push_back((dir / "link").string());
  ProjectNode& top = P(0).topNode();
  const size_t before = top.files.size();
  view->ImportFolder(top);
  EXPECT_EQ(before, top.files.size());
  EXPECT_FALSE(top.FindByFileName("secret.c", true));
  EXPECT_FALSE(top.modified);
}

TEST_F(EditTest, EnterOnAContainerAddsFilesAndConflictsAreNamedOnce) {
  ProjectNode& top = P(0).topNode();
  const fs::path extra = dir / "extra";
  WriteText(extra / "new.c", "n\n");
  WriteText(extra / "a.c", "a\n");  // same name as src/a.c: refused
  fs::create_directories(extra / "folder");
  host.filesToAdd.push_back(std::vector<std::string>{(extra / "new.c").string(), (extra / "folder").string(),
                                                     (extra / "a.c").string(), (extra / "made.c").string(),
                                                     (extra / "kept.c").string(), (extra / "nodir/x.c").string(),
                                                     (extra / "bad\nname.c").string()});
  host.questions.answers = {PromptAnswer::yes, PromptAnswer::no, PromptAnswer::yes, PromptAnswer::ok,
                            PromptAnswer::ok};
  P(0).config()->makefileModified = false;
  Select({&top});
  SendKey(Qt::Key_Return, Qt::NoModifier);

  ASSERT_EQ(1u, host.fileDialogs.size());
  // The dialog starts in the project's own folder.
  EXPECT_EQ("Add Files to Project|" + (dir / "one").string(), host.fileDialogs[0]);
  EXPECT_TRUE(host.opened.empty());
  // The new files go after the last file or folder, before the resources.
  EXPECT_EQ((std::vector<std::string>{"main.c", "src", "other", "empty", "new.c", "made.c", "kept.c", "Resources"}),
            Names(top));
  EXPECT_EQ((extra / "new.c").string(), Child(top, "new.c").GetFullFilePath(true, true));
  EXPECT_EQ("../extra", Child(top, "new.c").path());
  EXPECT_TRUE(fs::exists(extra / "made.c"));   // Yes: created empty
  EXPECT_EQ(0u, fs::file_size(extra / "made.c"));
  EXPECT_FALSE(fs::exists(extra / "kept.c"));  // No: added all the same
  EXPECT_FALSE(fs::exists(extra / "bad\nname.c"));
  const std::string nodir = (extra / "nodir/x.c").string();
  EXPECT_EQ((std::vector<std::string>{
                (extra / "made.c").string() + "|File doesn't exist. Create?",
                (extra / "kept.c").string() + "|File doesn't exist. Create?",
                nodir + "|File doesn't exist. Create?",
                nodir + "|Couldn't create file.",
                "Name Conflict|The following files were not added because of identical file name conflict within "
                "the project.\n\n" + (extra / "a.c").string() + "\n" + (extra / "bad\nname.c").string() + "\n",
            }),
            host.questions.asked);
  EXPECT_TRUE(top.modified);
  EXPECT_TRUE(view->modifiedDocument());
  EXPECT_TRUE(P(0).config()->makefileModified);
  EXPECT_EQ(Row(Child(top, "kept.c")), Row(top)->child(6));
  EXPECT_EQ(Row(top), view->fileList()->currentItem());  // adding does not move the current row

  // One refused file: "was".
  host.questions.asked.clear();
  host.filesToAdd.push_back(std::vector<std::string>{(extra / "new.c").string()});
  view->AddFiles(false);
  ASSERT_EQ(1u, host.questions.asked.size());
  EXPECT_EQ(0u, host.questions.asked[0].find("Name Conflict|The following file was not added because"));

  // Cancelled: nothing.
  host.questions.asked.clear();
  view->AddFiles(false);
  EXPECT_TRUE(host.questions.asked.empty());
}

TEST_F(EditTest, ResourcesTakeTheResourceDialogAndNoProjectWideNameCheck) {
  const fs::path images = dir / "images";
  WriteText(images / "a.c", "a\n");
  WriteText(images / "logo.png", "p\n");
  ProjectNode& resources = *P(0).resourcesNode();
  Select({&resources});
  host.filesToAdd.push_back(std::vector<std::string>{(images / "a.c").string(), (images / "logo.png").string()});
  SendKey(Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_EQ(1u, host.fileDialogs.size());
  EXPECT_EQ("Add Resources to Project|" + dir.string(), host.fileDialogs[0]);
  EXPECT_EQ((std::vector<std::string>{"a.c", "logo.png"}), Names(resources));
  EXPECT_EQ(NodeIcons::pictureFile, Child(resources, "logo.png").icon);
  EXPECT_TRUE(host.questions.asked.empty()) << Asked();

  // A folder inside the resources adds resources too.
  ProjectNode* sub = view->NewFolder(resources, nullptr, false);
  ASSERT_TRUE(sub);
  Select({sub});
  host.filesToAdd.push_back(std::vector<std::string>{(images / "logo.png").string()});
  SendKey(Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ("Add Resources to Project|" + dir.string(), host.fileDialogs[1]);
  // The same path is already in the project.
  ASSERT_EQ(1u, host.questions.asked.size());
}

TEST_F(EditTest, EnterOnAFileStillOpensItAndShellTypesGoToTheDesktop) {
  ProjectNode& top = P(0).topNode();
  WriteText(dir / "one/doc.PDF", "%PDF\n");
  WriteText(dir / "one/pack.zip", "PK\n");
  host.filesToAdd.push_back(std::vector<std::string>{(dir / "one/doc.PDF").string(), (dir / "one/pack.zip").string()});
  Select({&top});
  view->AddFiles(false);
  Select({&Child(top, "doc.PDF"), &Child(top, "pack.zip"), &Child(top, "main.c")});
  SendKey(Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ((std::vector<std::string>{(dir / "one/doc.PDF").string(), (dir / "one/pack.zip").string()}),
            host.shellOpened);
  EXPECT_EQ((std::vector<std::string>{(dir / "one/main.c").string()}), host.opened);
  EXPECT_TRUE(host.fileDialogs.size() == 1);
}

TEST_F(EditTest, NewFileIsUntitledInItsFolderWhichIsMadeOnceTheFileIsNamed) {
  ProjectNode& top = P(0).topNode();
  ProjectNode& deep = Child(Child(top, "src"), "deep");
  Select({&deep});
  view->NewFile(MenuItem(BuildOutputMode::normal));
  ProjectNode* added = Find(deep, "Untitled 1");
  ASSERT_TRUE(added);
  EXPECT_EQ("src/deep", added->path());
  ASSERT_EQ(1u, host.properties.size());
  EXPECT_EQ(added, host.properties[0].first);
  EXPECT_EQ(NodePropertiesMode::newFile, host.properties[0].second);
  EXPECT_FALSE(top.modified);  // the properties window decides
  EXPECT_EQ(Row(*added), view->fileList()->currentItem());

  // "empty" has no folder on disk: the file still belongs in it, and the
  // folder is made (the file itself only when the editor saves it).
  Select({&Child(top, "empty")});
  view->NewFile(MenuItem(BuildOutputMode::normal));
  ProjectNode* second = Find(Child(top, "empty"), "Untitled 2");
  ASSERT_TRUE(second);
  EXPECT_EQ("empty", second->path());
  EXPECT_EQ((dir / "one/empty/Untitled 2").string(), second->GetFullFilePath(true, true));
  EXPECT_TRUE(fs::is_directory(dir / "one/empty"));
  EXPECT_FALSE(fs::exists(dir / "one/empty/Untitled 2"));
  EXPECT_FALSE(fs::exists(dir / "one/Untitled 2"));
}

TEST_F(EditTest, NewFormsAreNumberedAndOpenedThroughTheHost) {
  ProjectNode& top = P(0).topNode();
  Select({&Child(top, "src")});
  std::string className;
  CodeEditorIface* editor = view->AddNewForm("Form", "form", "Window", &className);
  ASSERT_TRUE(editor);
  EXPECT_EQ("Form1", className);
  ProjectNode& src = Child(top, "src");
  EXPECT_EQ((std::vector<std::string>{"a.c", "deep", "form1.vx"}), Names(src));
  EXPECT_EQ(ProjectDir(0) + "/src/form1.vx", editor->fileName());
  EXPECT_EQ(Row(Child(src, "form1.vx")), view->fileList()->currentItem());
  // The new form is current: the next one goes into its folder too.
  ASSERT_TRUE(view->AddNewForm("Form", "form", "Window", &className));
  EXPECT_EQ("Form2", className);
  EXPECT_EQ((std::vector<std::string>{ProjectDir(0) + "/src/form1.vx|Form1|Window",
                                      ProjectDir(0) + "/src/form2.vx|Form2|Window"}),
            host.forms);
  EXPECT_TRUE(top.modified);
  EXPECT_TRUE(view->modifiedDocument());

  // A form1.vx elsewhere in the project makes the next free number taken.
  view->fileList()->setCurrentItem(nullptr);
  ASSERT_TRUE(view->AddNewForm("Form", "form", "Window", &className));
  EXPECT_EQ("Form3", className);
  EXPECT_TRUE(Find(top, "form3.vx"));
}

TEST_F(EditTest, DeleteAsksOnceForAFolderAndRemovesWhatIsBelowItWithoutTouchingTheDisk) {
  ProjectNode& top = P(0).topNode();
  ProjectNode& src = Child(top, "src");
  Select({&src, &Child(src, "a.c"), &Child(Child(src, "deep"), "d.c")});
  host.questions.answers = {PromptAnswer::no};
  SendKey(Qt::Key_Delete, Qt::NoModifier);
  ASSERT_EQ(1u, host.questions.asked.size());
  EXPECT_EQ("Delete Folder|Are you sure you want to remove the folder \"src\"\nand all of its contents from the project?",
            host.questions.asked[0]);
  EXPECT_TRUE(Find(top, "src"));
  EXPECT_FALSE(top.modified);

  Select({&src, &Child(src, "a.c")});
  host.questions.answers = {PromptAnswer::yes};
  P(0).config()->makefileModified = false;
  SendKey(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(2u, host.questions.asked.size());
  EXPECT_FALSE(Find(top, "src"));
  EXPECT_FALSE(top.FindByFileName("d.c", false));
  EXPECT_TRUE(top.modified);
  EXPECT_TRUE(P(0).config()->makefileModified);
  EXPECT_TRUE(fs::exists(dir / "one/src/a.c"));
  EXPECT_TRUE(fs::exists(dir / "one/src/deep/d.c"));

  // A file goes without a question; the resources node and the main project never go.
  Select({&Child(top, "main.c"), P(0).resourcesNode()});
  SendKey(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(2u, host.questions.asked.size());
  EXPECT_FALSE(Find(top, "main.c"));
  Select({&top});
  SendKey(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(2u, host.questions.asked.size());
  EXPECT_FALSE(top.files.empty());
  EXPECT_TRUE(P(0).resourcesNode());
  EXPECT_EQ(2u, view->workspace()->projects.size());
  EXPECT_TRUE(fs::exists(dir / "one/main.c"));
}

TEST_F(EditTest, ANameInTheQuestionIsNeverAFormat) {
  std::string name = "100%s %n %d";
  ProjectNode* folder = view->NewFolder(P(0).topNode(), &name, false);
  ASSERT_TRUE(folder);
  Select({folder});
  view->RemoveSelectedNodes();  // unanswered: cancel keeps it
  ASSERT_EQ(1u, host.questions.asked.size());
  EXPECT_EQ("Delete Folder|Are you sure you want to remove the folder \"100%s %n %d\"\nand all of its contents from the project?",
            host.questions.asked[0]);
  EXPECT_TRUE(Find(P(0).topNode(), name));
}

TEST_F(EditTest, ASecondProjectIsRemovedFromTheWorkspaceOnlyWhenConfirmedAndIdle) {
  Select({&P(1).topNode()});
  view->buildInProgress_ = BuildState::buildingMainProject;
  view->RemoveSelectedNodes();
  view->buildInProgress_ = BuildState::none;
  EXPECT_TRUE(host.questions.asked.empty());
  host.questions.answers = {PromptAnswer::no, PromptAnswer::yes};
  view->RemoveSelectedNodes();
  EXPECT_EQ(2u, view->workspace()->projects.size());
  view->RemoveSelectedNodes();
  ASSERT_EQ(2u, host.questions.asked.size());
  EXPECT_EQ("Remove Project|Are you sure you want to remove the \"two.vpj\" project\nfrom this workspace?",
            host.questions.asked[1]);
  ASSERT_EQ(1u, view->workspace()->projects.size());
  EXPECT_EQ(1, view->fileList()->topLevelItemCount());
  EXPECT_TRUE(fs::exists(dir / "two/two.vpj"));
  EXPECT_TRUE(fs::exists(dir / "two/main.c"));
}

TEST_F(EditTest, SaveWritesTheRowsProjectAndAFailureKeepsItModified) {
  ProjectNode& top = P(0).topNode();
  WriteText(dir / "one/added.c", "x\n");
  host.filesToAdd.push_back(std::vector<std::string>{(dir / "one/added.c").string()});
  Select({&top});
  view->AddFiles(false);
  ASSERT_TRUE(top.modified);
  P(1).topNode().modified = true;
  view->SaveProject(MenuItem(BuildOutputMode::normal));
  EXPECT_FALSE(top.modified);
  EXPECT_NE(std::string::npos, ReadText(dir / "one/one.vpj").find("added.c"));
  EXPECT_TRUE(view->modifiedDocument());  // two is still modified

  // two's file cannot be replaced: it stays modified and the log says why.
  const fs::path twoFile = dir / "two/two.vpj";
  fs::remove(twoFile);
  fs::create_directory(twoFile);
  Select({&P(1).topNode()});
  view->SaveProject(MenuItem(BuildOutputMode::normal));
  EXPECT_TRUE(P(1).topNode().modified);
  EXPECT_TRUE(view->modifiedDocument());
  EXPECT_NE(std::string::npos, Log().find("Unable to save project two")) << Log();
  fs::remove(twoFile);
  view->SaveProject(MenuItem(BuildOutputMode::normal));
  EXPECT_FALSE(P(1).topNode().modified);
  EXPECT_FALSE(view->modifiedDocument());
}

// Presses `key` in the modal window that is about to open.
void PressInModalWindow(int key) {
  auto tries = std::make_shared<int>(0);
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [=] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(modal, &event);
      // A window the key did not close must not hang the test.
      QTimer::singleShot(3000, [window = QPointer<QWidget>(modal)] {
        if (window && window->isVisible()) {
          ADD_FAILURE() << "the window stayed open";
          window->close();
        }
      });
      return;
    }
    if (++*tries < 500) QTimer::singleShot(2, *attempt);
  };
  QTimer::singleShot(0, *attempt);
}

TEST_F(EditTest, ThePropertiesWindowNamesANewNodeOrTakesItBack) {
  host.realPropertiesWindow = true;
  ProjectNode& top = P(0).topNode();
  const size_t before = top.files.size();
  PressInModalWindow(Qt::Key_Escape);
  EXPECT_FALSE(view->NewFolder(top, nullptr, true));
  EXPECT_EQ(before, top.files.size());
  EXPECT_FALSE(top.modified);
  EXPECT_EQ(before, static_cast<size_t>(Row(top)->childCount()));

  PressInModalWindow(Qt::Key_Return);
  ProjectNode* kept = view->NewFolder(top, nullptr, true);
  ASSERT_TRUE(kept);
  EXPECT_EQ("New Folder", kept->name);
  EXPECT_TRUE(top.modified);
  EXPECT_TRUE(view->modifiedDocument());

  // A new file that does not exist on disk gets an empty editor.
  Select({&Child(top, "src")});
  PressInModalWindow(Qt::Key_Return);
  view->NewFile(MenuItem(BuildOutputMode::normal));
  ASSERT_TRUE(Find(Child(top, "src"), "Untitled 1"));
  EXPECT_EQ((std::vector<std::string>{ProjectDir(0) + "/src/Untitled 1"}), host.newEditors);
}

// Types a name into the node properties window once it shows, and presses Enter.
void NameInModalWindow(const QString& name) {
  QTimer::singleShot(0, [name] {
    auto* window = qobject_cast<pdialogs::NodeProperties*>(QApplication::activeModalWidget());
    if (!window) {
      ADD_FAILURE() << "no properties window";
      return;
    }
    window->nameBox->setText(name);
    window->nameBox->setModified(true);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
  });
}

TEST_F(EditTest, RenamingAFileInItsPropertiesRenamesItOnDisk) {
  host.realPropertiesWindow = true;
  ProjectNode& top = P(0).topNode();
  const fs::path one = dir / "one";
  WriteText(one / "main.c", "main\n");
  WriteText(one / "taken.c", "taken\n");
  fs::create_directories(one / "folder.c");
  struct Case {
    const char* name;
    std::vector<PromptAnswer> answers;
    bool renamed;
  } cases[] = {
      {"taken.c", {PromptAnswer::no}, false},  // asked, and kept
      {"folder.c", {PromptAnswer::ok}, false},  // a folder is in the way
      {"renamed.c", {}, true},
      {"taken.c", {PromptAnswer::yes}, true},  // asked, and replaced
  };
  std::string current = "main.c";
  for (const Case& c : cases) {
    host.questions.answers = {c.answers.begin(), c.answers.end()};
    host.questions.asked.clear();
    host.renamed.clear();
    Select({&Child(top, current)});
    NameInModalWindow(c.name);
    view->ShowNodeProperties(MenuItem(BuildOutputMode::normal));
    EXPECT_EQ(c.answers.size(), host.questions.asked.size()) << c.name;
    const std::string now = c.renamed ? c.name : current;
    EXPECT_TRUE(Find(top, now)) << c.name;
    EXPECT_EQ(QString::fromStdString(now), Row(Child(top, now))->text(0).remove(" *")) << c.name;
    EXPECT_EQ("main\n", ReadText(one / now)) << c.name;
    if (c.renamed) {
      EXPECT_FALSE(fs::exists(one / current)) << c.name;
      EXPECT_EQ((std::vector<std::string>{(one / current).string() + "|" + (one / now).string()}), host.renamed);
      current = now;
    } else {
      EXPECT_TRUE(host.renamed.empty()) << c.name;
    }
  }
  EXPECT_TRUE(fs::is_directory(one / "folder.c"));
}

TEST_F(EditTest, FileNamesInTheMainProject) {
  EXPECT_TRUE(view->IsFileNameInProject("/anywhere/else/a.c"));
  EXPECT_TRUE(view->IsFileNameInProject("d.c"));
  EXPECT_FALSE(view->IsFileNameInProject("/x/nothere.c"));
  WriteText(dir / "res.png", "p\n");
  Select({P(0).resourcesNode()});
  host.filesToAdd.push_back(std::vector<std::string>{(dir / "res.png").string()});
  view->AddFiles(true);
  EXPECT_FALSE(view->IsFileNameInProject("res.png"));  // resources do not count
}

}  // namespace
}  // namespace vide::testing

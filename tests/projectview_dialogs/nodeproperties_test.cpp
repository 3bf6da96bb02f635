// The node properties window: renames, folder paths, the absolute path, and
// what Escape and Enter do with a node that was just added.
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "project/node.h"
#include "projectview/dialogs/nodeproperties.h"
#include "tests/projectview_dialogs/testhost.h"

namespace vide::pdialogs {
namespace {

using testing::CreatingHost;
using testing::TempProject;
using testing::ReadFile;

const char* Tree = R"({ "version": 0.2, "moduleName": "proj", "options": { "targetFileName": "proj" },
  "configurations": [ { "name": "Debug" } ],
  "files": [ "main.c", "notes.txt", { "folder": "src", "files": [ "part.c", { "folder": "deep", "files": [ "x.c" ] } ] } ] })";

struct Window {
  CreatingHost host;
  TempProject p{Tree};
  NodeProperties w{host};
  void Open(ProjectNode& node, NodePropertiesMode mode = NodePropertiesMode::normal) {
    w.mode = mode;
    w.setNode(&node);
  }
  void Type(QLineEdit* box, const std::string& text) {
    box->setText(QString::fromStdString(text));
    box->setModified(true);
  }
};

TEST(NodeProperties, RenameTakesTheLastComponentAndMarksTheProject) {
  Window t;
  for (auto& c : t.p.project->configurations) c->makefileModified = c->mainFileModified = false;
  ProjectNode& notes = t.p.node("notes.txt");
  t.Open(notes);
  EXPECT_EQ(t.w.windowTitle().toStdString(), "notes.txt Properties");
  EXPECT_EQ(t.w.absolutePathBox->text().toStdString(), t.p.path() + "/notes.txt");
  t.Type(t.w.nameBox, "docs/readme.md");
  EXPECT_TRUE(t.w.OnNameModified());
  EXPECT_EQ(notes.name, "readme.md");
  EXPECT_EQ(notes.icon, SelectFileIcon("readme.md"));
  EXPECT_EQ(t.w.windowTitle().toStdString(), "readme.md Properties");
  EXPECT_EQ(t.w.absolutePathBox->text().toStdString(), t.p.path() + "/readme.md");
  EXPECT_TRUE(t.p.top().modified);
  EXPECT_GE(t.host.viewModified, 1);
  EXPECT_TRUE(t.p.project->FindConfig("Debug")->makefileModified);
  EXPECT_TRUE(t.p.project->FindConfig("Debug")->mainFileModified);
}

// A file renamed on disk is named so in the project file at once; when the
// project cannot be saved, the file gets its old name back. Either way the
// disk and the project file agree, and the user is told which.
TEST(NodeProperties, AFileRenamedOnDiskIsSavedInTheProjectOrNamedBack) {
  for (const bool saveFails : {false, true}) {
    SCOPED_TRACE(saveFails ? "the save fails" : "the save works");
    Window t;
    const std::string before = ReadFile(t.p.file());
    std::ofstream(t.p.path() + "/main.c") << "int main(void) { return 0; }\n";
    t.host.failSaves = saveFails;
    t.host.prompts.answers = {PromptAnswer::ok};
    ProjectNode& main = t.p.node("main.c");
    t.Open(main);
    t.Type(t.w.nameBox, "entry.c");
    EXPECT_EQ(t.w.OnNameModified(), !saveFails);
    const std::string kept = saveFails ? "main.c" : "entry.c", gone = saveFails ? "entry.c" : "main.c";
    EXPECT_EQ(main.name, kept);
    EXPECT_EQ(t.w.nameBox->text().toStdString(), kept);
    EXPECT_TRUE(std::filesystem::exists(t.p.path() + "/" + kept));
    EXPECT_FALSE(std::filesystem::exists(t.p.path() + "/" + gone));
    EXPECT_EQ(t.host.saves, 1);
    if (saveFails) {
      EXPECT_EQ(ReadFile(t.p.file()), before);
      ASSERT_EQ(t.host.prompts.texts.size(), 1u);
      EXPECT_NE(t.host.prompts.texts[0].find("could not be saved (disk full), so the file keeps its name"),
                std::string::npos)
          << t.host.prompts.texts[0];
      EXPECT_TRUE(t.host.statuses.empty());
    } else {
      EXPECT_NE(ReadFile(t.p.file()).find("\"entry.c\""), std::string::npos) << ReadFile(t.p.file());
      EXPECT_TRUE(t.host.prompts.texts.empty());
      ASSERT_EQ(t.host.statuses.size(), 1u);
      EXPECT_NE(t.host.statuses[0].find("main.c was renamed to entry.c on disk, and the project"), std::string::npos)
          << t.host.statuses[0];
    }
  }
}

TEST(NodeProperties, DuplicateAndEmptyNamesAreRefused) {
  Window t;
  ProjectNode& main = t.p.node("main.c");
  t.Open(main);
  t.host.prompts.answers = {PromptAnswer::ok};
  t.Type(t.w.nameBox, "PART.C");  // built together with src/part.c: the same object name
  EXPECT_FALSE(t.w.OnNameModified());
  EXPECT_EQ(main.name, "main.c");
  EXPECT_EQ(t.w.nameBox->text().toStdString(), "main.c");
  EXPECT_EQ(t.host.prompts.texts.back(), "File with same name already in project.");
  EXPECT_EQ(t.host.prompts.titles.back(), "PART.C");
  t.Type(t.w.nameBox, "");
  EXPECT_FALSE(t.w.OnNameModified());
  EXPECT_EQ(main.name, "main.c");
  EXPECT_FALSE(t.p.top().modified);
}

TEST(NodeProperties, RenamingAFolderMovesItsPath) {
  Window t;
  ProjectNode& deep = t.p.node("deep");
  t.Open(deep);
  EXPECT_TRUE(t.w.absolutePathBox->isHidden());
  Window file;
  file.Open(file.p.node("main.c"));
  EXPECT_LT(t.w.height(), file.w.height());  // a row shorter
  t.Type(t.w.nameBox, "deeper");
  EXPECT_TRUE(t.w.OnNameModified());
  EXPECT_EQ(deep.path(), "src/deeper");
  EXPECT_EQ(t.w.pathBox->text().toStdString(), "src/deeper");
  ProjectNode& src = t.p.node("src");
  t.w.setNode(&src);
  t.Type(t.w.nameBox, "source");
  EXPECT_TRUE(t.w.OnNameModified());
  EXPECT_EQ(src.path(), "source");
}

TEST(NodeProperties, ProjectAndResourcesNodesLockTheirFixedFields) {
  Window t;
  t.Open(t.p.top());
  EXPECT_TRUE(t.w.pathBox->isReadOnly());
  EXPECT_EQ(t.w.absolutePathBox->text().toStdString(), t.p.file());
  NodeProperties r(t.host);
  r.setNode(t.p.project->resourcesNode());
  EXPECT_TRUE(r.nameBox->isReadOnly());
  EXPECT_TRUE(r.absolutePathBox->isHidden());
}

TEST(NodeProperties, EscapeTakesANewNodeBackAndEnterKeepsIt) {
  Window t;
  ProjectNode* fresh = t.p.top().Add(*t.p.project, t.p.path() + "/untitled.c", nullptr, NodeTypes::file,
                                     NodeIcons::cFile, true);
  ASSERT_NE(fresh, nullptr);
  t.Open(*fresh, NodePropertiesMode::newFile);
  EXPECT_TRUE(t.w.OnKeyDown(Qt::Key_Escape, Qt::NoModifier));
  EXPECT_TRUE(t.w.nodeTakenBack());
  EXPECT_EQ(t.host.deleted, (std::vector<std::string>{"untitled.c"}));
  EXPECT_EQ(t.p.top().FindChildByName("untitled.c", true, true, true), nullptr);

  // Enter on a name that is not on disk: an empty editor for that path.
  NodeProperties w2(t.host);
  fresh = t.p.top().Add(*t.p.project, t.p.path() + "/untitled.c", nullptr, NodeTypes::file, NodeIcons::cFile, true);
  w2.mode = NodePropertiesMode::newFile;
  w2.setNode(fresh);
  t.Type(w2.nameBox, "tool.c");
  EXPECT_TRUE(w2.OnKeyDown(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(t.host.newEditors, (std::vector<std::string>{t.p.path() + "/tool.c"}));
  EXPECT_TRUE(t.p.top().modified);
  EXPECT_TRUE(t.p.project->FindConfig("Debug")->linkerModified);

  // An existing file opens instead; Ctrl+Shift+Enter without parsing.
  std::ofstream(t.p.path() + "/there.c") << "int x;\n";
  NodeProperties w3(t.host);
  fresh = t.p.top().Add(*t.p.project, t.p.path() + "/new.c", nullptr, NodeTypes::file, NodeIcons::cFile, true);
  w3.mode = NodePropertiesMode::newFile;
  w3.setNode(fresh);
  t.Type(w3.nameBox, "there.c");
  EXPECT_TRUE(w3.OnKeyDown(Qt::Key_Enter, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_EQ(t.host.opened, (std::vector<std::string>{"there.c noparse"}));
  EXPECT_FALSE(w3.OnKeyDown(Qt::Key_A, Qt::NoModifier));
}

TEST(NodeProperties, EscapeInNormalModeKeepsWhatWasApplied) {
  Window t;
  ProjectNode& notes = t.p.node("notes.txt");
  t.Open(notes);
  t.Type(t.w.nameBox, "todo.txt");
  EXPECT_TRUE(t.w.OnKeyDown(Qt::Key_Escape, Qt::NoModifier));  // commits the pending edit
  EXPECT_EQ(notes.name, "todo.txt");
  EXPECT_TRUE(t.host.deleted.empty());
}

}  // namespace
}  // namespace vide::pdialogs

// The new project and quick project dialogs: the name and location boxes,
// the project they make, and the files written (never over an existing
// project without asking).
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include <gtest/gtest.h>

#include "project/node.h"
#include "project/projectfile.h"
#include "project/workspacefile.h"
#include "projectview/dialogs/newproject.h"
#include "settings/dialogs/dialogcommon.h"
#include "settings/idesettings.h"
#include "tests/projectview_dialogs/testhost.h"

namespace vide::pdialogs {
namespace {

using testing::CreatingHost;
using Strings = std::vector<std::string>;

class SettingsHost : public CreatingHost {
 public:
  IDESettings settings;
  const IDESettings* ideSettings() const override { return &settings; }
};

struct NewProject {
  QTemporaryDir dir;
  SettingsHost host;
  std::unique_ptr<NewProjectDialog> d;
  NewProject() {
    host.settings.setIdeProjectFileDialogLocation(path());
    host.settings.setDefaultCompiler("Mine");
    d = std::make_unique<NewProjectDialog>(host);
  }
  std::string path() const { return dir.path().toStdString(); }
  void TypeName(const std::string& text) {
    d->projectName->setText(QString::fromStdString(text));
    d->OnProjectNameModified();
  }
  std::string location() const { return d->locationEditBox->path().toStdString(); }
};

TEST(NewProject, ProjectNamesLoseWhatAFileNameCannotHold) {
  struct Case {
    const char* typed;
    const char* name;
  };
  const Case cases[] = {
      {"  My Proj.  ", "MyProj"}, {"a*b|c:d\"e,f<g>h?i\\j/k&l.m", "abcdefghijklm"}, {"--rm", "rm"},
      {"tab\tnew\nline", "tabnewline"}, {"...", ""}, {"Grüße", "Grüße"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidProjectNameBufCopy(c.typed), c.name) << c.typed;
  EXPECT_EQ(ValidProjectNameBufCopy(std::string(300, 'x')).size(), 200u);
}

TEST(NewProject, LocationFollowsTheName) {
  NewProject t;
  EXPECT_EQ(t.location(), t.path());
  EXPECT_FALSE(t.d->okButton->isEnabled());
  t.TypeName("a");
  t.TypeName("ab");
  t.TypeName("ab c.");
  EXPECT_EQ(t.d->projectName->text().toStdString(), "abc");
  EXPECT_EQ(t.location(), t.path() + "/abc");
  EXPECT_TRUE(t.d->okButton->isEnabled());
  t.TypeName("");
  EXPECT_EQ(t.location(), t.path());
  EXPECT_FALSE(t.d->okButton->isEnabled());
}

TEST(NewProject, RelativeLocationResolvesAgainstTheProjectFolder) {
  NewProject t;
  t.d->locationEditBox->setPath("work/here/");
  t.d->OnLocationModified();
  EXPECT_EQ(t.location(), t.path() + "/work/here");
  EXPECT_EQ(t.d->location, t.path() + "/work/here");
}

TEST(NewProject, OkMakesTheTwoConfigurationsAndWritesProjectAndWorkspace) {
  NewProject t;
  t.TypeName("demo");
  t.d->targetType->setCurrentIndex(1);  // shared library
  t.d->OnOK();
  ASSERT_EQ(t.d->result(), QDialog::Accepted);
  EXPECT_TRUE(t.d->createForm);
  t.host.prompts.answers = {PromptAnswer::yes};  // the folder demo does not exist yet
  ASSERT_TRUE(t.d->CreateAndOpenProject());
  EXPECT_EQ(t.host.prompts.titles, (Strings{"Directory doesn't exist"}));
  const std::string file = t.path() + "/demo/demo.vpj";
  EXPECT_EQ(t.host.shownFile, file);

  std::string error;
  auto p = LoadProject(file, "Debug", &error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->moduleName, "demo");
  EXPECT_EQ(p->options()->warnings, WarningsOption::all);
  EXPECT_EQ(p->options()->targetType, TargetTypes::sharedLibrary);
  EXPECT_EQ(p->options()->targetFileName(), "demo");
  EXPECT_EQ(p->options()->libraries, (Strings{"vardo"}));
  ASSERT_EQ(p->configurations.size(), 2u);
  const ProjectOptions* debug = p->FindConfig("Debug")->options();
  EXPECT_EQ(debug->debug, SetBool::true_);
  EXPECT_EQ(debug->optimization, OptimizationStrategy::none);
  EXPECT_EQ(debug->fastMath, SetBool::false_);
  EXPECT_EQ(debug->preprocessorDefinitions, (Strings{"_DEBUG"}));
  const ProjectOptions* release = p->FindConfig("Release")->options();
  EXPECT_EQ(release->debug, SetBool::false_);
  EXPECT_EQ(release->optimization, OptimizationStrategy::speed);
  EXPECT_EQ(release->fastMath, SetBool::true_);
  EXPECT_FALSE(release->preprocessorDefinitions);
  ASSERT_NE(p->resourcesNode(), nullptr);
  EXPECT_EQ(p->resourcesNode()->icon, NodeIcons::archiveFile);

  // The in-memory project that the view shows has its flags set.
  ASSERT_TRUE(t.host.shown);
  Project& shown = *t.host.shown->projects.front();
  for (auto& c : shown.configurations) EXPECT_TRUE(c->makefileModified && c->compilerModified && c->linkerModified);
  EXPECT_EQ(shown.config()->name, "Debug");
  EXPECT_EQ(t.host.forms, 1);
  EXPECT_EQ(t.host.prepared, 1);
  EXPECT_FALSE(t.host.built);

  const std::string ws = testing::ReadFile(t.path() + "/demo/demo.vws");
  EXPECT_NE(ws.find("Vardo IDE Workspace File"), std::string::npos);
  EXPECT_NE(ws.find("Mine"), std::string::npos);
}

TEST(NewProject, StaticLibraryHasNoRuntimeLibrary) {
  auto p = MakeNewProject("/tmp/x/lib.vpj", "lib", TargetTypes::staticLibrary);
  EXPECT_FALSE(p->options()->libraries);
  EXPECT_EQ(p->options()->targetType, TargetTypes::staticLibrary);
  EXPECT_EQ(p->topNode().type, NodeTypes::project);
}

TEST(NewProject, ExistingProjectIsReplacedOnlyWhenTheUserAgrees) {
  NewProject t;
  std::filesystem::create_directories(t.path() + "/old");
  const std::string file = t.path() + "/old/old.vpj";
  std::ofstream(file) << "keep me\n";
  t.TypeName("old");
  t.d->OnOK();
  t.host.prompts.answers = {PromptAnswer::no};
  EXPECT_FALSE(t.d->CreateAndOpenProject());
  EXPECT_EQ(t.host.prompts.titles, (Strings{"Project Already Exists"}));
  EXPECT_EQ(testing::ReadFile(file), "keep me\n");
  EXPECT_FALSE(std::filesystem::exists(t.path() + "/old/old.vws"));
  EXPECT_FALSE(t.host.shown);

  // Only a workspace of that name: asked as well.
  NewProject u;
  std::filesystem::create_directories(u.path() + "/ws");
  std::ofstream(u.path() + "/ws/ws.vws") << "mine\n";
  u.TypeName("ws");
  u.d->OnOK();
  u.host.prompts.answers = {PromptAnswer::no};
  EXPECT_FALSE(u.d->CreateAndOpenProject());
  EXPECT_EQ(testing::ReadFile(u.path() + "/ws/ws.vws"), "mine\n");
}

TEST(NewProject, RefusedOrFailedFolderStopsBeforeWriting) {
  NewProject t;
  t.TypeName("none");
  t.d->OnOK();
  t.host.prompts.answers = {PromptAnswer::no};
  EXPECT_FALSE(t.d->CreateAndOpenProject());
  EXPECT_FALSE(std::filesystem::exists(t.path() + "/none"));

  NewProject u;
  std::ofstream(u.path() + "/file") << "x";
  u.d->locationEditBox->setPath(QString::fromStdString(u.path() + "/file/sub"));
  u.d->OnLocationModified();
  u.TypeName("p");
  u.d->OnOK();
  u.host.prompts.answers = {PromptAnswer::yes, PromptAnswer::ok};
  EXPECT_FALSE(u.d->CreateAndOpenProject());
  EXPECT_EQ(u.host.prompts.texts.back(), "Error creating directory");
}

TEST(NewProject, FailedProjectWriteIsReportedAndNothingOpens) {
  NewProject t;
  t.host.failSaves = true;
  t.TypeName("p");
  t.d->locationEditBox->setPath(QString::fromStdString(t.path()));
  t.d->OnLocationModified();
  t.d->OnOK();
  t.host.prompts.answers = {PromptAnswer::ok};
  EXPECT_FALSE(t.d->CreateAndOpenProject());
  EXPECT_NE(t.host.prompts.texts.back().find("Error writing project file"), std::string::npos);
  EXPECT_FALSE(t.host.shown);
  EXPECT_FALSE(std::filesystem::exists(t.path() + "/p.vws"));
}

TEST(QuickProject, EditorsFilesJoinAndAWebDocumentIsSavedFirst) {
  CreatingHost host;
  QTemporaryDir src;
  const std::string local = src.path().toStdString() + "/hello.c";
  std::ofstream(local) << "int main(void){return 0;}\n";
  host.editorFiles = {"http://example.org/code/util.c", local, ""};
  QuickProjectDialog d(host);
  ASSERT_TRUE(d.OnOK());
  ASSERT_TRUE(host.tempDir);
  EXPECT_EQ(*host.tempDir, d.folder);
  EXPECT_EQ(host.savedAs, (Strings{d.folder + "/util.c"}));
  auto p = LoadProject(d.projectFile, "Debug");
  ASSERT_TRUE(p);
  EXPECT_NE(p->topNode().FindByFileName("util.c", false), nullptr);
  EXPECT_NE(p->topNode().FindByFileName("hello.c", false), nullptr);
  EXPECT_EQ(host.forms, 0);
  EXPECT_TRUE(host.built);
  EXPECT_EQ(std::filesystem::path(d.folder).filename().string().rfind("vardoide", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(d.projectFile).replace_extension(".vws")));
}

TEST(QuickProject, WithoutFilesAFirstFormIsMade) {
  CreatingHost host;
  QuickProjectDialog d(host);
  ASSERT_TRUE(d.OnOK());
  EXPECT_EQ(host.forms, 1);
  EXPECT_TRUE(host.built);
  ASSERT_TRUE(host.shown);
  EXPECT_FALSE(host.shown->projects.front()->topNode().modified);
}

TEST(QuickProject, FailedWriteRemovesTheTemporaryFolder) {
  CreatingHost host;
  host.failSaves = true;
  host.prompts.answers = {PromptAnswer::ok};
  QuickProjectDialog d(host);
  EXPECT_FALSE(d.OnOK());
  EXPECT_FALSE(std::filesystem::exists(d.folder));
  EXPECT_FALSE(host.shown);
}

}  // namespace
}  // namespace vide::pdialogs

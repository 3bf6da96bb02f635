#include "shell/ideapp.h"

#include <QAction>
#include <QFile>
#include <QMenu>

#include <cstdlib>

#include <gtest/gtest.h>

#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"

namespace vide {
namespace {

void ClearLanguageEnvironment() {
  for (const char* v : {"VARDO_LANGUAGE", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
}

const std::vector<std::string> moduleOrder = {
    "globalSettingsDialogModule", "newProjectDialogModule", "fontPickerModule", "projectModule",
    "projectViewModule", "codeEditorModule", "debuggerModule", "debugEvaluationModule", "pictureViewerModule",
    // the shell module's own instances
    "shellOpenExtensions", "ideConfig", "logFont", "editorFont", "settingsContainer", "documentFileFilters",
    "documentFileTypes", "projectFileFilters", "projectFileTypes", "findInFilesFileFilters", "documentFileDialog",
    "projectFileDialog", "globalSettingsDialog", "ideMainFrame",
    // then
    "settingsModule", "projectSettingsDialogModule"};

TEST(IDEApp, GlobalsAreMadeInModuleOrderAndReleasedInExactReverse) {
  std::vector<std::string> events;
  SetInstanceTraceHook([&events](std::string_view e) { events.emplace_back(e); });
  ClearLanguageEnvironment();
  {
    IDEApp application({"vardo-ide"});
    EXPECT_EQ(app, &application);
    EXPECT_EQ(ide, application.mainFrame().ideWorkSpace);
    ASSERT_TRUE(application.Init());
    application.mainFrame().close();  // quitting: the main window closes, then the application goes
  }
  SetInstanceTraceHook({});
  EXPECT_EQ(app, nullptr);
  EXPECT_EQ(ide, nullptr);
  std::vector<std::string> expected;
  for (const auto& m : moduleOrder) expected.push_back("+" + m);
  for (auto it = moduleOrder.rbegin(); it != moduleOrder.rend(); ++it) expected.push_back("-" + *it);
  EXPECT_EQ(events, expected);
}

TEST(IDEApp, InitShowsTheFrameWithTheLanguageMenu) {
  ClearLanguageEnvironment();
  IDEApp application({"vardo-ide"});
  ASSERT_TRUE(application.Init());
  EXPECT_TRUE(application.mainFrame().isVisible());
  IDEWorkSpace& w = application.ide();
  ASSERT_EQ(w.languageItems.size(), 10u);
  EXPECT_EQ(w.languageItems[0]->text(), "English");
  EXPECT_TRUE(w.languageItems[0]->isChecked());
  const QList<QAction*> items = w.languageMenu->actions();
  EXPECT_TRUE(items[items.size() - 2]->isSeparator());
  EXPECT_EQ(items.back()->text(), "Help Translate");
  // A first start stores English as a real value, once.
  ASSERT_TRUE(application.ideSettings().language().has_value());
  EXPECT_EQ(*application.ideSettings().language(), "en");
  EXPECT_EQ(application.settingsContainer().saves(), 1);
  EXPECT_TRUE(w.driverItems[0]->isChecked());
  EXPECT_EQ(w.displayDriver(), "GDI");
  EXPECT_FALSE(w.debugRubberDuckItem->isEnabled());
  EXPECT_FALSE(application.ideConfig().compilers().empty());
}

TEST(IDEApp, TheEnvironmentsLanguageIsAppliedWithoutARestart) {
  ClearLanguageEnvironment();
  setenv("LANG", "pt_BR.UTF-8", 1);
  IDEApp application({"vardo-ide"});
  ASSERT_TRUE(application.Init());
  EXPECT_EQ(*application.ideSettings().language(), "pt_BR");
  EXPECT_TRUE(application.ide().languageItems[3]->isChecked());
  ClearLanguageEnvironment();
}

TEST(IDEApp, AModelFileArgumentChoosesOpenGL) {
  ClearLanguageEnvironment();
  IDEApp application({"vardo-ide", "/nonexistent-folder/DUCK.3DS"});
  ASSERT_TRUE(application.Init());
  EXPECT_EQ(application.ide().displayDriver(), "OpenGL");
  EXPECT_TRUE(application.ide().driverItems[1]->isChecked());
  EXPECT_FALSE(application.ideSettings().displayDriver.has_value());  // the setting is left alone
}

TEST(IDEApp, TheCrossPlatformMakeFileComesFromTheResources) {
  IDEApp application({"vardo-ide"});
  QFile source(VARDO_SOURCE_ROOT "/resources/crossplatform.mk");
  if (!source.exists()) GTEST_SKIP() << "resources/crossplatform.mk is not there yet";
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  ASSERT_TRUE(application.LoadCrossPlatformMk());
  EXPECT_EQ(application.crossPlatformMkFile(), source.readAll().toStdString());
}

TEST(IDEApp, CountsThePlainArguments) {
  struct Case {
    QStringList args;
    int count;
  } cases[] = {
      {{"ide"}, 0},
      {{"ide", "a.c", "b.c"}, 2},
      {{"ide", "-t", "a.vpj"}, 1},
      {{"ide", "-no-parsing", "-debug-start", "p.vpj"}, 1},
      {{"ide", "-debug-work-dir", "/tmp", "a.c"}, 1},
      {{"ide", "a.c", "-@", "x", "y"}, 1},
      {{"ide", "-No-parsing"}, 1},  // another case is a path
      {{"ide", "-debug-work-dir"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IDEApp::CountArgFiles(c.args), c.count) << c.args.join(' ').toStdString();
}

TEST(Language, TheEnvironmentsLanguageString) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    std::string result;
  } cases[] = {
      {{}, ""},
      {{{"LANG", "es_ES.UTF-8"}}, "es_ES"},
      {{{"LANGUAGE", "de:en_US"}, {"LANG", "fr_FR"}}, "de"},
      {{{"VARDO_LANGUAGE", "ru"}, {"LANG", "es_ES"}}, "ru"},
      {{{"LC_ALL", "pt_BR.UTF-8:en"}}, "pt_BR"},
  };
  for (const Case& c : cases) {
    ClearLanguageEnvironment();
    for (auto [k, v] : c.env) setenv(k, v, 1);
    EXPECT_EQ(GetLanguageString(), c.result);
  }
  ClearLanguageEnvironment();
}

TEST(Language, TheCheckedItemForAStoredCode) {
  struct Case {
    std::optional<std::string> code;
    int item;
  } cases[] = {
      {std::nullopt, 0}, {"en", 0},    {"EN", 0},    {"en_US", 0}, {"pt_BR", 3}, {"pt_PT", 0},
      {"zh_TW", 1},      {"es_AR", 2}, {"hu", 9},    {"xx", 0},    {"", 0},      {"ru_RU", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageItemFor(c.code), c.item) << c.code.value_or("(unset)");
}

}  // namespace
}  // namespace vide

// The project view inside the shell: the example workspace opens in it and
// Project > Build runs make and gcc, with make's output in the build log.
#include <QCoreApplication>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/projectviewglue.h"
#include "projectview/projectview.h"
#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "shell/idetoolbar.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"

namespace vide {
namespace {

TEST(ProjectViewInTheShell, BuildsTheExampleWorkspace) {
  QTemporaryDir settings, example;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  for (const char* f : {"hello.vws", "hello.vpj", "hello.c"})
    QFile::copy(QString(VARDO_SOURCE_ROOT "/examples/") + f, example.filePath(f));
  IDEApp app({"vardo-ide", example.filePath("hello.vws")});
  ShellProjectViewHost host(app);
  InstallProjectView(app, host);
  ASSERT_TRUE(app.Init());
  IDEWorkSpace& ide = app.ide();
  ASSERT_NE(dynamic_cast<ProjectView*>(ide.projectView()), nullptr);
  ASSERT_TRUE(ide.project());
  EXPECT_EQ(ide.toolBar()->activeConfig()->currentText(), "Debug");
  EXPECT_TRUE(ide.projectBuildItem->isEnabled());
  EXPECT_EQ(ide.projectBuildItem->shortcut(), QKeySequence("F7"));
  ide.projectBuildItem->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  const std::string log = ide.outputView->buildBox()->toPlainText().toStdString();
  EXPECT_NE(log.find("no error"), std::string::npos) << log;
  bool built = false;
  for (QDirIterator it(example.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QFileInfo f(it.next());
    if (f.fileName() == "hello" && f.isExecutable()) built = true;
  }
  EXPECT_TRUE(built) << "no hello program under " << example.path().toStdString();
  EXPECT_TRUE(ide.outputView->isVisible());
  EXPECT_EQ(ide.outputView->ActiveTab(), OutputViewTab::build);
  EXPECT_TRUE(app.mainFrame().close());
  ide.SetProjectView(nullptr);
}

// What the view asks of the shell beside the build: a new file's editor, the
// layout after opening files, and the IDE's debugger.
TEST(ProjectViewInTheShell, NewFilesAndTheDebuggerReachTheShell) {
  QTemporaryDir settings, example;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  for (const char* f : {"hello.vws", "hello.vpj", "hello.c"})
    QFile::copy(QString(VARDO_SOURCE_ROOT "/examples/") + f, example.filePath(f));
  IDEApp app({"vardo-ide", example.filePath("hello.vws")});
  ShellProjectViewHost host(app);
  InstallProjectView(app, host);
  ASSERT_TRUE(app.Init());
  IDEWorkSpace& ide = app.ide();
  const QString fresh = example.filePath("fresh.c");
  host.NewCodeEditor(fresh.toStdString());
  Document* doc = ide.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->FileName(), fresh.toStdString());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_FALSE(QFileInfo::exists(fresh));
  host.UpdateDockedViewsLayout();
  ProjectViewDebugger* debugger = host.debugger();
  ASSERT_NE(debugger, nullptr);
  EXPECT_FALSE(debugger->isActive());
  EXPECT_FALSE(debugger->isPrepared());
  EXPECT_EQ(debugger->config(), nullptr);
  debugger->Stop();  // nothing runs: nothing happens
  EXPECT_TRUE(app.mainFrame().close());
  ide.SetProjectView(nullptr);
  ide.DestroyDocuments();
}

}  // namespace
}  // namespace vide

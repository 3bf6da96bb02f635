// The code editor inside the shell: opened files become code editors that
// report to the status bar, and the IDE closes and goes cleanly with them.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/editorglue.h"
#include "editor/codeeditor.h"
#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"

namespace vide {
namespace {

// The settings folder is in place before the application is built, and the editors are installed
// before Init because Init itself opens hello.c from the workspace. The cast to CodeEditor then
// shows that the installed factory made the document.
TEST(CodeEditorInTheShell, OpensTheExampleAndShutsDownInReverse) {
  QTemporaryDir settings, example;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  for (const char* f : {"hello.vws", "hello.vpj", "hello.c"})
    QFile::copy(QString(VARDO_SOURCE_ROOT "/examples/") + f, example.filePath(f));
  std::vector<std::string> events;
  // The hook writes into the local list, so it goes in before the application exists, to catch the
  // first event, and is cleared before the list goes.
  SetInstanceTraceHook([&events](std::string_view e) { events.emplace_back(e); });
  {
    IDEApp app({"vardo-ide", example.filePath("hello.vws")});
    ShellEditorHost host(app);
    InstallCodeEditors(app, host);
    ASSERT_TRUE(app.Init());
    auto* editor = dynamic_cast<CodeEditor*>(app.ide().ActiveDocument());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FileName(), example.filePath("hello.c").toStdString());
    QApplication::processEvents();
    EXPECT_EQ(app.ide().caretPosField()->text(), "Ln 6, Col 3");
    EXPECT_NE(app.ide().ovrField(), nullptr);
    EXPECT_TRUE(app.mainFrame().close());
    // The host is declared after the application and so goes first. Emptying the factory and
    // destroying the documents here leaves no editor that could outlive its host.
    app.ide().SetDocumentFactory({});
    app.ide().DestroyDocuments();
  }
  SetInstanceTraceHook({});
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "+globalSettingsDialogModule");
  EXPECT_EQ(events.back(), "-globalSettingsDialogModule");
}

}  // namespace
}  // namespace vide

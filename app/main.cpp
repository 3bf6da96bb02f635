// vardo-ide: the IDE's entry point. The application object's instances are
// created in module order and released in reverse when it goes; the exit
// code is the event loop's own.
#include <QApplication>

#include <memory>

#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "vx/compilerlibrary.h"
#if VARDO_HAVE_CODE_EDITOR
#include "app/editorglue.h"
#include "editor/vxparser.h"
#endif
#if VARDO_HAVE_PROJECT_VIEW
#include "app/projectviewglue.h"
#endif
#if VARDO_HAVE_VIEWERS
#include "app/viewerglue.h"
#endif
#if VARDO_HAVE_NEW_PROJECT_DIALOG
#include "app/newprojectglue.h"
#endif

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName("vardo-ide");
  QApplication::setOrganizationName("VardoIDE");
  QApplication::setApplicationVersion("0.1.0");
  int status = 0;
  // The compiler library is loaded by name before anything else; a missing
  // one leaves parsing off with one warning line.
  vide::compilerLibrary().Load();
#if VARDO_HAVE_CODE_EDITOR
  vide::VxCodeParser parser(vide::compilerLibrary());  // outlives every editor
#endif
  {
    vide::IDEApp app(QApplication::arguments());
#if VARDO_HAVE_CODE_EDITOR
    vide::ShellEditorHost editorHost(app);
    vide::InstallCodeEditors(app, editorHost, &parser);
#endif
#if VARDO_HAVE_PROJECT_VIEW
    vide::ShellProjectViewHost viewHost(app);
    vide::InstallProjectView(app, viewHost);
#endif
#if VARDO_HAVE_VIEWERS
    vide::InstallViewers(app);
#endif
#if VARDO_HAVE_NEW_PROJECT_DIALOG
    vide::InstallNewProjectDialog(app);
#endif
    if (app.Init()) status = QApplication::exec();
    // Documents and the project view still open call their hosts while they go: they go first.
    app.ide().SetProjectView(nullptr);
    app.ide().SetDocumentFactory({});
    app.ide().DestroyDocuments();
  }
  return status;
}

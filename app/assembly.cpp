/*
 * Builds the IDE in dependency order: the parser and the application first, then each host before
 * the installer that hands it to the shell. The destructor detaches the project view and the
 * documents while their hosts still live, and only then frees hosts and application.
 */
#include "app/assembly.h"

#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "vx/compilerlibrary.h"
#include "app/editorglue.h"
#include "editor/vxparser.h"
#include "app/projectviewglue.h"
#include "app/viewerglue.h"
#include "app/newprojectglue.h"
#include "app/modules.h"
#include "projectview/dialogs/dialogshost.h"

namespace vide {

AssembledIDE::AssembledIDE(const QStringList& arguments) {
  RegisterModules();
  parser_ = std::make_unique<VxCodeParser>(compilerLibrary());
  app_ = std::make_unique<IDEApp>(arguments, ModuleInstanceSteps());
  editorHost_ = std::make_unique<ShellEditorHost>(*app_);
  InstallCodeEditors(*app_, *editorHost_, parser_.get());
  InstallFormDesigner(*app_, parser_.get());
  viewHost_ = std::make_unique<ShellProjectViewHost>(*app_);
  InstallProjectView(*app_, *viewHost_);
  InstallViewers(*app_);
  newProjectHost_ = InstallNewProjectDialog(*app_);
}

AssembledIDE::~AssembledIDE() {
  app_->ide().SetProjectView(nullptr);
  app_->ide().SetDocumentFactory({});
  app_->ide().DestroyDocuments();
  viewHost_.reset();
  editorHost_.reset();
  app_.reset();
  // Goes after the application, whose workspace window keeps commands that hold a raw pointer to
  // this host.
  newProjectHost_.reset();
}

bool AssembledIDE::Init() { return app_->Init(); }

}  // namespace vide

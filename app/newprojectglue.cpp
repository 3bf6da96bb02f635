/*
 * Runs the new project and quick project dialogs from the workspace window's commands. The dialogs
 * know the shell only through the host defined here, which passes their requests on to the
 * application, the workspace window and the project view. The new project command closes the old
 * workspace only after its dialog is accepted, then lets the dialog create the project and records
 * it among the recent ones. Without the project view or the code editor built in, the steps that
 * need them are left out or report false.
 */
#include "app/newprojectglue.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QTimer>
#include <QFileInfo>

#include "projectview/dialogs/newproject.h"
#include "settings/dialogs/dialogcommon.h"
#include <QLineEdit>
#include "shell/find/findinfilesdialog.h"
#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/formdocks.h"
#include "shell/plaineditor.h"
#include "shell/workspacehost.h"
#if VARDO_HAVE_PROJECT_VIEW
#include "projectview/projectview.h"
#endif
#if VARDO_HAVE_CODE_EDITOR
#include "editor/codeeditor.h"
#include "editor/editbox.h"
#endif
#include <cctype>

namespace vide {

namespace {
// What the new project dialog needs of the shell.
class ShellNewProjectHost : public pdialogs::ProjectDialogsHost {
 public:
  explicit ShellNewProjectHost(IDEApp& app) : app_(app) {}
  Prompter& prompter() override { return *app_.ide().prompter(); }
  const IDESettings* ideSettings() const override { return &app_.ideSettings(); }
  Workspace* workspace() override { return app_.workspaceHost().workspace(); }
  WorkspaceEnv workspaceEnv() override { return app_.workspaceEnv(); }
  bool CreateProjectView(std::unique_ptr<Workspace> workspace, const std::string& projectFile) override {
    // Takes over the workspace; a null one is refused before the window is touched.
    // ShowProjectView's outcome is read from whether a project view exists afterwards.
    if (!workspace) return false;
    app_.ide().ShowProjectView(std::move(workspace), QString::fromStdString(projectFile), false);
    return app_.ide().projectView() != nullptr;
  }
  void AddFindInFilesProject(Project& project) override {
    // The dialog may not exist, and then there is no list to add the project to.
    if (FindInFilesDialog* d = app_.findInFilesDialog()) d->AddProjectItem(project);
  }
  void UpdateFileDialogsLocation(const std::string& folder, bool remember) override {
    app_.ide().UpdateFileDialogsLocation(QString::fromStdString(folder), remember);
  }
  void UpdateProjectFileDialogLocation(const std::string& folder) override {
    app_.ide().UpdateProjectFileDialogLocation(QString::fromStdString(folder));
  }
  void ShowToolBox() override { app_.ide().toolBox->Show(); }
  // Once the project shows in the view, the view saves it: its row and the
  // view's modified state follow.
  bool SaveProject(Project& project, std::string* error) override {
#if VARDO_HAVE_PROJECT_VIEW
    if (auto* view = dynamic_cast<ProjectView*>(app_.ide().projectView()))
      if (Workspace* ws = view->workspace())
        for (const auto& p : ws->projects)
          if (p.get() == &project) return view->SaveProjectFile(project, error);
#endif
    // Reached while the project is not yet in the view's workspace, or when no project view is
    // built in: the base class then saves the file itself.
    return ProjectDialogsHost::SaveProject(project, error);
  }
  void PrepareCreatedProject(Project& project, bool build) override {
    if (ProjectViewService* view = app_.ide().projectView()) {
      view->ShowBuildLog(true);
      const std::optional<std::string> active =
          workspace() ? workspace()->activeCompiler() : std::optional<std::string>{};
      // Null stands for no active compiler. Otherwise the pointer leads into the local copy above
      // and is good for this call only.
      view->DisplayCompiler(active ? &*active : nullptr);
#if VARDO_HAVE_PROJECT_VIEW
      // The new project builds from its first command: its compiler files and makefile are written now.
      if (auto* pv = dynamic_cast<ProjectView*>(view)) {
        const CompilerConfig* compiler = app_.workspaceHost().ActiveCompiler();
        // The compiler files are prepared before the makefile, both for the same active compiler.
        // `force` has the makefile written without asking whether it is needed.
        pv->PrepareCompiler(project, compiler, false);
        pv->PrepareMakefile(project, PrepareMakefileMethod::force, compiler, project.config());
        // A quick project's build says it itself.
        if (!build) pv->NoteMissingVxTools(project, compiler);
      }
#endif
    }
    app_.ide().UpdateCompilerConfigs(true);
    // The quick project builds at once: after its dialog has closed, as the Build command.
    if (build)
      QTimer::singleShot(0, &app_.ide(), [ide = &app_.ide()] {
        // Runs from the event loop, when things may have changed, so the project is tested again.
        // As the window is the timer's context, nothing is called once it has been destroyed.
        if (ide->project()) ide->projectBuildItem->trigger();
      });
  }
  // The quick project's files: the open code editors' (plain documents included), in window order.
  std::vector<std::string> CodeEditorFiles() override {
    std::vector<std::string> files;
    // Documents of other kinds, such as designers, are left out; a designer's source is listed
    // through its code editor.
    for (Document* d : app_.ide().Documents())
      if (d->DocumentKind() == Document::Kind::codeEditor) files.push_back(d->FileName());
    return files;
  }
  void SetTemporaryProjectDir(const std::optional<std::string>& dir) override {
    // No directory is passed on as a null string.
    app_.ide().SetTemporaryProjectDir(dir ? QString::fromStdString(*dir) : QString());
  }
  void DestroyTemporaryProjectDir() override { app_.ide().DestroyTemporaryProjectDir(); }
  // The first form: its file in the project and open in the designer, and
  // an instance of its class at the end of the file.
  bool AddNewForm(Project& project) override {
#if VARDO_HAVE_PROJECT_VIEW && VARDO_HAVE_CODE_EDITOR
    auto* view = dynamic_cast<ProjectView*>(app_.ide().projectView());
    if (!view) return false;
    std::string className;
    // The view picks the class name and returns it through the last argument; without it no
    // instance can be written, so an empty name counts as a failure.
    auto* editor = dynamic_cast<CodeEditor*>(view->AddNewForm("Form", "form", "Window", &className));
    if (!editor || className.empty()) return false;
    std::string instance = className;
    // The instance needs a name that differs from its class, so the case of the first letter is
    // changed: class Form1 gives "Form1 form1 {};". A class that starts in lower case gets an
    // underscore instead: form1 gives "form1 _form1 {};". The casts are needed because islower()
    // and tolower() are undefined for negative char values.
    if (std::islower(static_cast<unsigned char>(instance[0]))) instance = "_" + instance;
    else instance[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(instance[0])));
    editor->editBox->append(QString::fromStdString("\n" + className + " " + instance + " {};\n"));
    // The appended line is taken into the editor's parse before the file is saved.
    editor->EnsureUpToDate();
    editor->MenuFileSave();
    (void)project;
    return true;
#else
    (void)project;
    return false;
#endif
  }

 private:
  IDEApp& app_;
};
}  // namespace

// The caller owns the returned host and must keep it as long as the two commands can run, since
// they hold it as a raw pointer.
std::unique_ptr<pdialogs::ProjectDialogsHost> InstallNewProjectDialog(IDEApp& app) {
  auto made = std::make_unique<ShellNewProjectHost>(app);
  ShellNewProjectHost* host = made.get();
  app.ide().quickProjectCommand = [&app, host] {
    pdialogs::QuickProjectDialog dialog(*host, &app.mainFrame());
    dialog.exec();
  };
  app.ide().newProjectCommand = [&app, host](const QString& name, const QString& location) {
    IDEWorkSpace& w = app.ide();
    pdialogs::NewProjectDialog dialog(*host, &app.mainFrame());
    if (!name.isEmpty()) {
      dialog.projectName->setText(name);
      // The handler is called by hand, as the name is set from code and not typed; the location
      // below is treated alike.
      dialog.OnProjectNameModified();
    }
    if (!location.isEmpty()) {
      dialog.locationEditBox->setPath(location);
      dialog.OnLocationModified();
    }
    // CloseWorkspace is asked only after the dialog is accepted. If it returns false, nothing is
    // created and the command ends.
    if (dialog.exec() != QDialog::Accepted || !w.CloseWorkspace()) return;
    dialog.CreateAndOpenProject();
    // Only a project that was really opened is remembered. The list is written at once, and the
    // menu is rebuilt after the list has changed.
    if (w.projectView() && !w.projectFileName().isEmpty()) {
      app.ideConfig().recentProjects().AddRecent(w.projectFileName().toStdString());
      app.settingsContainer().WriteToFile(app.ideConfig().recentProjects());
      w.UpdateRecentProjectsMenu();
    }
  };
  return made;
}

}  // namespace vide

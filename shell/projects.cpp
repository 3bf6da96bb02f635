// Opening projects and workspaces in the workspace window: a project or
// workspace file replaces the open workspace, or a project joins it. The
// neighbours (the project view, the find dialog) come as services.
#include <QDir>
#include <QFileDialog>
#include <QComboBox>
#include <QFileInfo>

#include "project/projectfile.h"
#include "project/workspace.h"
#include "shell/find/findinfilesdialog.h"
#include "shell/idemainframe.h"
#include "shell/idetoolbar.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/plainprojectview.h"
#include "shell/translate.h"
#include "shell/workspaceloading.h"

namespace vide {

// Returns null when the file cannot be opened; only then is `why` written, and it may be null.
// Extensions other than the two below never reach the loader.
std::unique_ptr<Workspace> IDEWorkSpace::LoadWorkspaceFor(const QString& path, std::string* why) {
  WorkspaceLoadReport report;
  std::unique_ptr<Workspace> workspace;
  const std::string ext = LowerExtension(path.toStdString());
  // The loader says why a file was refused: missing, not a regular file, damaged.
  if (ext == "vpj" || ext == "vws")
    workspace = OpenWorkspaceFile(path.toStdString(), services_.workspaceEnv ? *services_.workspaceEnv : WorkspaceEnv{},
                                  &report);
  // The loader's own message comes first, then the missing file, then a general text, so `why` is
  // filled whatever the report holds.
  if (!workspace && why)
    *why = !report.message.empty()                                     ? report.message
           : report.status == WorkspaceLoadReport::Status::notFound ? tr("no such file").toStdString()
                                                                      : tr("cannot be opened").toStdString();
  return workspace;
}

// The old workspace is closed before the new file is read, so after a failed load it is no longer
// open. False means that the user kept the current session or gave up choosing a file.
bool IDEWorkSpace::OpenProjectFile(const QString& pathIn, bool noParsing) {
  if (DontTerminateDebugSession(tr("Open Project")) || !CloseWorkspace()) return false;
  QString path = pathIn;
  std::unique_ptr<Workspace> workspace;
  // Each failed load is logged and put to the user, and the next file is chosen from the folder of
  // the failed one. The loop ends with a loaded workspace, a refusal or an empty choice; `path`
  // then names the file that was really opened.
  for (;;) {
    std::string why;
    workspace = LoadWorkspaceFor(path, &why);
    if (workspace) break;
    outputView->buildBox()->Logf("%s: %s\n", path.toUtf8().constData(), why.c_str());
    // The question says why: the build log may well be hidden.
    const QString question =
        tr("%1 could not be opened:\n%2\n\nOpen a different project?").arg(path, QString::fromStdString(why));
    if (prompter()->Ask(tr("Error opening project").toStdString(), question.toStdString(), PromptButtons::yesNo) !=
        PromptAnswer::yes)
      return false;
    const ChosenFiles chosen = ShowFileDialog(tr("Open Project"), QFileInfo(path).absolutePath(), true, false);
    if (chosen.files.isEmpty() || chosen.files.front().isEmpty()) return false;
    path = chosen.files.front();
  }
  ShowProjectView(std::move(workspace), path, noParsing);
  return true;
}

void IDEWorkSpace::ShowProjectView(std::unique_ptr<Workspace> workspace, const QString& path, bool noParsing) {
  // Taken before the move, as ownership passes to the view; the rest of the method works through
  // this pointer.
  Workspace* ws = workspace.get();
  if (services_.projectViewFactory) {
    SetProjectView(services_.projectViewFactory(std::move(workspace)));
  } else {
    auto view = std::make_unique<PlainProjectView>(std::move(workspace));
    view->SetBuildLog(outputView->buildBox());
    view->SetOpenDocument([this](const QString& file) {
      // The member noParsing is read each time a file is opened, while the parameter of the same
      // name holds for this call only.
      if (!OpenFile(file, false, true, QString(), OpenCreateIfFails::no, OpenMethod::normal, this->noParsing != 0))
        SetStatusText(tr("Unable to open %1").arg(file));
    });
    view->onShowBuildLog = [this] {
      outputView->Show();
      outputView->SelectTab(OutputViewTab::build);
    };
    SetProjectView(std::move(view));
  }
  // Breakpoints are parsed before the invalid ones are dropped, and Save comes after both, so it
  // works on the remaining set.
  ws->ParseLoadedBreakpoints();
  ws->DropInvalidBreakpoints(nullptr);
  ws->Save();
  UpdateCompilerConfigs(false);
  UpdateFileDialogsLocation(QFileInfo(path).absolutePath(), false);
  SetProjectFileName(path);
  frame_.setWindowTitle(QString("%1 - %2").arg(path, tr("Vardo IDE")));
  // Either flag is enough to turn parsing off. The timer starts only after the earlier files were
  // reopened.
  ws->OpenPreviouslyOpenedFiles(noParsing || this->noParsing != 0);
  ws->StartTimer();
  if (FindInFilesDialog* find = services_.findDialog) {
    for (const auto& p : ws->projects) find->AddProjectItem(*p);
    find->setMode(FindInFilesMode::project);
    if (!ws->projects.empty())
      find->setCurrentDirectory(
          QFileInfo(QString::fromStdString(ws->projects.front()->filePath())).absolutePath().toStdString());
  }
  if (!ws->projects.empty()) {
    QDir mainFolder = QFileInfo(QString::fromStdString(ws->projects.front()->filePath())).absoluteDir();
    // The project dialog starts one level above the project's folder: for /work/demo/demo.vpj that
    // is /work. The file dialogs above got the folder of the opened file itself.
    mainFolder.cdUp();
    UpdateProjectFileDialogLocation(mainFolder.absolutePath());
  }
  outputView->buildBox()->Logf("%s\n", tr("Opened %1").arg(path).toUtf8().constData());
  outputView->Show();
  // The keyboard goes to the document in front (a reopened file), else to the tree.
  if (CurrentWindow())
    FocusActiveDocumentLater();
  else if (projectView_ && projectView_->Widget())
    projectView_->Widget()->setFocus(Qt::OtherFocusReason);
}

// Adds a project to the workspace that is already open. Without a workspace or view, for a project
// already present or after a failed load it returns false, and the workspace stays as it was.
bool IDEWorkSpace::AddProjectFile(const QString& path) {
  Workspace* ws = model();
  ProjectViewService* view = projectView_.get();
  if (!ws || !view) return false;
  // Made absolute and cleaned so that spellings of one path compare equal: /work/a/../b/b.vpj
  // becomes /work/b/b.vpj. Paths that differ only in case count as the same project.
  const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  for (const auto& p : ws->projects)
    if (QString::fromStdString(p->filePath()).compare(wanted, Qt::CaseInsensitive) == 0) {
      prompter()->Ask(tr("Same Project").toStdString(), tr("This project is already present in workspace.").toStdString(),
                      PromptButtons::ok);
      return false;
    }
  std::string error;
  std::unique_ptr<Project> loaded = LoadProject(wanted.toStdString(), {}, &error);
  if (!loaded) {
    outputView->buildBox()->Logf("%s: %s\n", wanted.toUtf8().constData(), error.c_str());
    return false;
  }
  loaded->StartMonitoring();
  // `loaded` is empty after the move, so the returned reference is used from here on.
  Project& project = ws->AddProject(std::move(loaded));
  if (IDEToolbar* bar = toolBar())
    if (bar->activeConfig()->currentIndex() > 0 && !bar->activeConfig()->currentText().isEmpty()) {
      const std::string name = bar->activeConfig()->currentText().toStdString();
      for (const auto& c : project.configurations)
        if (c && c->name == name) {
          project.setConfig(c.get());
          break;
        }
    }
  if (services_.addProjectNode) services_.addProjectNode(*view, project);
  ws->modified = true;
  ws->Save();
  if (services_.findDialog) services_.findDialog->AddProjectItem(project);
  // A local copy of the name, which must live until DisplayCompiler has used the pointer to it;
  // null makes the log report a problem with the compiler selection in the plain view.
  const std::optional<std::string> active = ws->activeCompiler();
  view->ShowBuildLog(true);
  view->DisplayCompiler(active ? &*active : nullptr);
  QDir folder = QFileInfo(wanted).absoluteDir();
  folder.cdUp();
  UpdateProjectFileDialogLocation(folder.absolutePath());
  // Refreshed last, when the project and its configuration are already part of the workspace.
  UpdateToolBarActiveConfigs(false);
  UpdateMenus();
  return true;
}

// The installed service decides if there is one; otherwise the first project counts as current.
// Null without a view, a workspace or a project, so callers have to test the result.
Project* IDEWorkSpace::CurrentProject() const {
  if (!projectView_) return nullptr;
  if (services_.currentProjectOf) return services_.currentProjectOf(*projectView_);
  Workspace* ws = model();
  return ws && !ws->projects.empty() ? ws->projects.front().get() : nullptr;
}

}  // namespace vide

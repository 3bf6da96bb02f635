#include "shell/workspaceloading.h"

#include <QFileInfo>
#include <QString>

#include "project/workspace_host.h"
#include "runtime/com/notation.h"
#include "runtime/sys/file.h"
#include "buildsystem/driver/buildlog.h"

namespace vide {

std::optional<std::string> DamagedWorkspaceReason(const std::string& path) {
  vardo::com::ReadReport read;
  const std::optional<std::string> text = vardo::com::ReadTextFile(path, &read);
  // A file that cannot be read at all (no permission, a folder) is not
  // damaged: it is refused as it is and left alone.
  if (!text || LooksLikeLegacyWorkspace(*text)) return std::nullopt;
  std::unique_ptr<WorkspaceFile> file = vardo::com::GetObject<WorkspaceFile>(*text, vardo::com::Notation::vxon, &read);
  if (file && file->TakeWorkspace()) return std::nullopt;
  return read.error ? read.error->ToString() : Tr("no workspace in it");
}

std::unique_ptr<Workspace> OpenWorkspaceFile(const std::string& path, const WorkspaceEnv& env,
                                             WorkspaceLoadReport* report) {
  const QFileInfo info(QString::fromStdString(path));
  std::string workspaceFile = path, fromProject;
  if (info.suffix().compare("vpj", Qt::CaseInsensitive) == 0) {
    // A project opens in the workspace of the same name, made around it when missing.
    fromProject = path;
    workspaceFile = (info.absolutePath() + "/" + info.completeBaseName() + ".vws").toStdString();
    // A damaged workspace beside the project must not keep the project shut:
    // it is kept aside, a fresh workspace is made, and the user is told where the old one went.
    if ((vardo::sys::FileExists(workspaceFile) & vardo::sys::isFile) && QFileInfo(QString::fromStdString(fromProject)).isFile())
      if (const std::optional<std::string> why = DamagedWorkspaceReason(workspaceFile)) {
        const std::string kept = vardo::sys::KeptAsideName(workspaceFile);
        if (vardo::sys::RenameFile(workspaceFile, kept)) {
          std::unique_ptr<Workspace> fresh = LoadWorkspace(workspaceFile, fromProject, env, report);
          if (env.host)
            env.host->ShowMessage(Tr("Damaged workspace"),
                                  QString::fromStdString(Tr("The workspace file %1 is damaged (%2).\nIt was kept as %3, and a new "
                                                            "workspace was made for the project."))
                                      .arg(QString::fromStdString(workspaceFile), QString::fromStdString(*why),
                                           QString::fromStdString(kept))
                                      .toStdString());
          if (fresh) return fresh;
        }
      }
  }
  return LoadWorkspace(workspaceFile, fromProject, env, report);
}

}  // namespace vide

/*
 * Opens a workspace or project file and shows its projects as a tree whose file nodes open
 * documents. OpenWorkspaceFile turns the given path into a workspace path, setting a damaged
 * workspace aside if need be, and returns the loaded Workspace. The view takes ownership of such
 * an object, fills the tree from it and passes later compiler, bit depth and configuration choices
 * on to it. Build and debug commands end in NotAvailable, which writes to the build log.
 */
#include "shell/interimprojectview.h"

#include <QFileInfo>

#include "buildsystem/driver/buildlog.h"
#include "project/project.h"
#include "project/workspace_host.h"
#include "project/workspacefile.h"
#include "runtime/com/notation.h"
#include "runtime/sys/file.h"
#include "settings/compilerconfig.h"
#include "shell/translate.h"

namespace vide {

namespace {
// Holds a file node's full path. Items without this data give an empty string, which the
// activation handler ignores.
constexpr int pathRole = Qt::UserRole + 1;

// Adds the children of node under parent, depth first. The node itself gets no item here; Fill
// makes the top one.
void AddNodes(QTreeWidgetItem* parent, const ProjectNode& node) {
  for (const auto& child : node.files) {
    auto* item = new QTreeWidgetItem(parent, QStringList{QString::fromStdString(child->name)});
    // Only a childless node of type file gets a path, so activating a folder, or a file with nodes
    // under it, opens nothing.
    if (child->files.empty() && child->type == NodeTypes::file)
      item->setData(0, pathRole, QString::fromStdString(child->GetFullFilePath()));
    AddNodes(item, *child);
  }
}
}  // namespace

InterimProjectView::~InterimProjectView() {
  // Runs before the members are destroyed, so the timer is stopped while the workspace still
  // exists.
  if (workspace_) workspace_->StopTimer();
}

// Returns a reason only for text that was read, is not in the legacy format and yields no
// workspace. An empty result therefore does not prove the file good; it only means that it must
// not be moved aside.
std::optional<std::string> DamagedWorkspaceReason(const std::string& path) {
  vardo::com::ReadReport read;
  const std::optional<std::string> text = vardo::com::ReadTextFile(path, &read);
  // A file that cannot be read at all (no permission, a folder) is not
  // damaged: it is refused as it is and left alone.
  if (!text || LooksLikeLegacyWorkspace(*text)) return std::nullopt;
  std::unique_ptr<WorkspaceFile> file = vardo::com::GetObject<WorkspaceFile>(*text, vardo::com::Notation::vxon, &read);
  if (file && file->TakeWorkspace()) return std::nullopt;
  // Text can parse without error and still hold no workspace, hence the fallback reason.
  return read.error ? read.error->ToString() : Tr("no workspace in it");
}

std::unique_ptr<Workspace> OpenWorkspaceFile(const std::string& path, const WorkspaceEnv& env,
                                             WorkspaceLoadReport* report) {
  const QFileInfo info(QString::fromStdString(path));
  std::string workspaceFile = path, fromProject;
  if (info.suffix().compare("vpj", Qt::CaseInsensitive) == 0) {
    // A project opens in the workspace of the same name, made around it when missing.
    fromProject = path;
    // Only the last suffix is replaced: /work/my.app.vpj gives /work/my.app.vws.
    workspaceFile = (info.absolutePath() + "/" + info.completeBaseName() + ".vws").toStdString();
    // A damaged workspace beside the project must not keep the project shut:
    // it is kept aside, a fresh workspace is made, and the user is told where the old one went.
    if ((vardo::sys::FileExists(workspaceFile) & vardo::sys::isFile) && QFileInfo(QString::fromStdString(fromProject)).isFile())
      if (const std::optional<std::string> why = DamagedWorkspaceReason(workspaceFile)) {
        const std::string kept = vardo::sys::KeptAsideName(workspaceFile);
        // The rename must succeed before the fresh load, because both use the same path. If it
        // fails, the damaged file stays where it is and the ordinary load below takes over.
        if (vardo::sys::RenameFile(workspaceFile, kept)) {
          std::unique_ptr<Workspace> fresh = LoadWorkspace(workspaceFile, fromProject, env, report);
          // The three values go into one arg call, so a %1 inside a path is not taken for a
          // placeholder.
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

InterimProjectView::InterimProjectView(std::unique_ptr<vide::Workspace> workspace)
    : workspace_(std::move(workspace)) {
  setObjectName("interimProjectView");
  setHeaderHidden(true);
  setMinimumWidth(200);
  // openDocument_ is looked up at each activation, so it may be set after construction; until then
  // activation does nothing.
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    const QString file = item->data(0, pathRole).toString();
    if (!file.isEmpty() && openDocument_) openDocument_(file);
  });
  Fill();
}

// Rebuilds the whole tree, so selection and collapsed nodes are lost and every project ends up
// expanded. Needs a non-null workspace_.
void InterimProjectView::Fill() {
  clear();
  for (const auto& p : workspace_->projects) {
    QString caption = QString::fromStdString(p->name());
    if (p->config()) caption += " (" + QString::fromStdString(p->config()->name) + ")";
    auto* top = new QTreeWidgetItem(this, QStringList{caption});
    QFont bold = top->font(0);
    bold.setBold(true);
    top->setFont(0, bold);
    AddNodes(top, p->topNode());
    top->setExpanded(true);
  }
}

// Only the first project counts, judged by its active configuration.
bool InterimProjectView::IsTargetExecutable() const {
  if (workspace_->projects.empty()) return false;
  const Project& main = *workspace_->projects.front();
  return main.GetTargetType(main.config()) == TargetTypes::executable;
}

void InterimProjectView::ShowBuildLog(bool) {
  if (onShowBuildLog) onShowBuildLog();
}

void InterimProjectView::DisplayCompiler(const std::string* compiler) {
  if (!buildLog_) return;
  if (compiler)
    Logf(*buildLog_, "%s Compiler\n", compiler->c_str());
  else
    buildLog_->Log("{problem with compiler selection}\n");
}

void InterimProjectView::DisplayCompiler(const CompilerConfig* compiler) {
  if (compiler && compiler->name()) {
    const std::string name = *compiler->name();
    DisplayCompiler(&name);
  } else {
    // The cast picks the string overload; a bare nullptr would be ambiguous between the two
    // pointer overloads.
    DisplayCompiler(static_cast<const std::string*>(nullptr));
  }
}

void InterimProjectView::NotAvailable(const char* what) {
  ShowBuildLog(false);
  if (buildLog_)
    Logf(*buildLog_, "%s: %s\n", what,
         tr("not available yet; the project view that builds and debugs comes later.").toUtf8().constData());
}

void InterimProjectView::Run(Command command, bool) {
  // Indexed by the value of Command, so the order must match that enum: value 8 logs "Run". A new
  // command needs its name at the same position, or the lookup picks a wrong name or reads past
  // the end.
  static const char* const names[] = {"Build", "Relink", "Rebuild", "Clean Target", "Clean", "Real Clean",
                                      "Regenerate Makefile", "Install", "Run", "Settings", "Browse Project Folder",
                                      "Resume", "Restart", "Break", "Stop", "Step Into", "Step Over",
                                      "Step Over Skipping Breakpoints", "Step Out", "Step Out Skipping Breakpoints"};
  NotAvailable(names[static_cast<int>(command)]);
}

bool InterimProjectView::DebugStart() {
  NotAvailable("Start");
  return false;
}

std::optional<std::string> InterimProjectView::CompileNodeName(const std::string&) { return std::nullopt; }

void InterimProjectView::CompileDocument(const std::string&) { NotAvailable("Compile"); }

std::vector<ProjectConfigs> InterimProjectView::Projects() const {
  std::vector<ProjectConfigs> out;
  for (const auto& p : workspace_->projects) {
    ProjectConfigs c;
    for (const auto& config : p->configurations) c.configNames.push_back(config->name);
    // Kept apart from the name, since an empty activeConfigName alone could not tell a missing
    // configuration from an unnamed one.
    c.hasActiveConfig = p->config() != nullptr;
    c.activeConfigName = p->config() ? p->config()->name : "";
    out.push_back(std::move(c));
  }
  return out;
}

void InterimProjectView::SetActiveCompiler(const std::string& name) {
  workspace_->setActiveCompiler(std::string_view(name));
  workspace_->modified = true;
}

void InterimProjectView::SetBitDepth(int bits) {
  workspace_->bitDepth = bits;
  workspace_->modified = true;
}

void InterimProjectView::SelectActiveConfig(const std::string& name) {
  workspace_->SelectActiveConfig(name);
  // The captions show the active configuration's name, so they must be built again.
  Fill();
}

}  // namespace vide

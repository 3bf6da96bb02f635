/*
 * Shows a workspace as a tree and answers the shell's questions about its projects from the same
 * data. The view owns the workspace, and the tree is only a copy of it, rebuilt as a whole by Fill
 * whenever names, nodes or the active configuration change. Commands that would build or debug all
 * end in NotAvailable, which brings up the build log and writes a line there. The log and the
 * callbacks are optional and are tested before use.
 */
#include "shell/plainprojectview.h"

#include <QFileInfo>

#include "buildsystem/driver/buildlog.h"
#include "project/project.h"
#include "settings/compilerconfig.h"
#include "shell/translate.h"

namespace vide {

namespace {
// Item data under this role holds a file node's full path; items without it open nothing.
constexpr int pathRole = Qt::UserRole + 1;

// Copies the children of the node, depth first. Only a childless node of type file gets a path, so
// activating a folder has no effect.
void AddNodes(QTreeWidgetItem* parent, const ProjectNode& node) {
  for (const auto& child : node.files) {
    auto* item = new QTreeWidgetItem(parent, QStringList{QString::fromStdString(child->name)});
    if (child->files.empty() && child->type == NodeTypes::file)
      item->setData(0, pathRole, QString::fromStdString(child->GetFullFilePath()));
    AddNodes(item, *child);
  }
}
}  // namespace

// The timer is stopped here, while the workspace and the view's members still exist.
PlainProjectView::~PlainProjectView() {
  if (workspace_) workspace_->StopTimer();
}

PlainProjectView::PlainProjectView(std::unique_ptr<vide::Workspace> workspace)
    : workspace_(std::move(workspace)) {
  setObjectName("plainProjectView");
  setHeaderHidden(true);
  setMinimumWidth(200);
  // A missing path reads as an empty string. The callback is looked up on each activation, so it
  // can be installed after construction.
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    const QString file = item->data(0, pathRole).toString();
    if (!file.isEmpty() && openDocument_) openDocument_(file);
  });
  Fill();
}

// Every item is deleted and made anew, so item pointers, the selection and the expansion of inner
// nodes do not survive. A project "calc" with the active configuration "Debug" is captioned "calc
// (Debug)".
void PlainProjectView::Fill() {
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

// The first project alone decides; the others in the workspace are not asked.
bool PlainProjectView::IsTargetExecutable() const {
  if (workspace_->projects.empty()) return false;
  const Project& main = *workspace_->projects.front();
  return main.GetTargetType(main.config()) == TargetTypes::executable;
}

// The clear flag is not passed on to the callback.
void PlainProjectView::ShowBuildLog(bool) {
  if (onShowBuildLog) onShowBuildLog();
}

void PlainProjectView::DisplayCompiler(const std::string* compiler) {
  if (!buildLog_) return;
  if (compiler)
    Logf(*buildLog_, "%s Compiler\n", compiler->c_str());
  else
    buildLog_->Log("{problem with compiler selection}\n");
}

void PlainProjectView::DisplayCompiler(const CompilerConfig* compiler) {
  if (compiler && compiler->name()) {
    const std::string name = *compiler->name();
    DisplayCompiler(&name);
  } else {
    // A bare nullptr would fit both overloads, so the cast picks the one that takes a string.
    DisplayCompiler(static_cast<const std::string*>(nullptr));
  }
}

void PlainProjectView::NotAvailable(const char* what) {
  ShowBuildLog(false);
  if (buildLog_)
    Logf(*buildLog_, "%s: %s\n", what,
         tr("not available: no project view that builds and debugs is linked.").toUtf8().constData());
}

void PlainProjectView::Run(Command command, bool) {
  // Indexed by the value of the command, so the names must stay in the order of the Command enum,
  // and a new command needs its name at the same place.
  static const char* const names[] = {"Build", "Relink", "Rebuild", "Clean Target", "Clean", "Real Clean",
                                      "Regenerate Makefile", "Install", "Run", "Settings", "Browse Project Folder",
                                      "Resume", "Restart", "Break", "Stop", "Step Into", "Step Over",
                                      "Step Over Skipping Breakpoints", "Step Out", "Step Out Skipping Breakpoints"};
  NotAvailable(names[static_cast<int>(command)]);
}

bool PlainProjectView::DebugStart() {
  NotAvailable("Start");
  return false;
}

std::optional<std::string> PlainProjectView::CompileNodeName(const std::string&) { return std::nullopt; }

void PlainProjectView::CompileDocument(const std::string&) { NotAvailable("Compile"); }

// One entry per project, in workspace order. Without an active configuration the name is empty and
// hasActiveConfig is false.
std::vector<ProjectConfigs> PlainProjectView::Projects() const {
  std::vector<ProjectConfigs> out;
  for (const auto& p : workspace_->projects) {
    ProjectConfigs c;
    for (const auto& config : p->configurations) c.configNames.push_back(config->name);
    c.hasActiveConfig = p->config() != nullptr;
    c.activeConfigName = p->config() ? p->config()->name : "";
    out.push_back(std::move(c));
  }
  return out;
}

void PlainProjectView::SetActiveCompiler(const std::string& name) {
  workspace_->setActiveCompiler(std::string_view(name));
  workspace_->modified = true;
}

void PlainProjectView::SetBitDepth(int bits) {
  workspace_->bitDepth = bits;
  workspace_->modified = true;
}

void PlainProjectView::SelectActiveConfig(const std::string& name) {
  workspace_->SelectActiveConfig(name);
  // The captions carry the configuration names, so the tree has to be rebuilt.
  Fill();
}

}  // namespace vide

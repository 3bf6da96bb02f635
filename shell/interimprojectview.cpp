#include "shell/interimprojectview.h"

#include <QFileInfo>
#include <QHeaderView>

#include "build/driver/buildlog.h"
#include "project/project.h"
#include "project/projectfile.h"
#include "runtime/com/notation.h"
#include "shell/translate.h"

namespace vide {

namespace {
constexpr int pathRole = Qt::UserRole + 1;

void AddNodes(QTreeWidgetItem* parent, const ProjectNode& node) {
  for (const auto& child : node.files) {
    auto* item = new QTreeWidgetItem(parent, QStringList{QString::fromStdString(child->name)});
    if (child->files.empty() && child->type == NodeTypes::file)
      item->setData(0, pathRole, QString::fromStdString(child->GetFullFilePath()));
    AddNodes(item, *child);
  }
}
}  // namespace

InterimProjectView::InterimProjectView() {
  setObjectName("interimProjectView");
  setHeaderHidden(true);
  setMinimumWidth(200);
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    const QString path = item->data(0, pathRole).toString();
    if (!path.isEmpty() && openDocument_) openDocument_(path);
  });
}

InterimProjectView::~InterimProjectView() = default;

std::unique_ptr<InterimProjectView> InterimProjectView::Open(const std::string& path, std::string* error) {
  std::unique_ptr<InterimProjectView> view(new InterimProjectView);
  view->filePath_ = path;
  const QFileInfo info(QString::fromStdString(path));
  const std::string dir = info.absolutePath().toStdString();
  if (info.suffix().compare("vws", Qt::CaseInsensitive) == 0) {
    std::optional<std::string> text = vardo::com::ReadTextFile(path);
    if (!text) {
      if (error) *error = "cannot read " + path;
      return nullptr;
    }
    vardo::com::ParseError parseError;
    std::optional<vardo::com::Json> doc = vardo::com::ParseVXON(*text, &parseError);
    if (!doc || !doc->is_object() || !doc->contains("workspace")) {
      if (error) *error = path + ": " + (doc ? std::string("not a workspace file") : parseError.ToString());
      return nullptr;
    }
    const auto& ws = (*doc)["workspace"];
    if (ws.contains("activeCompiler") && ws["activeCompiler"].is_string())
      view->activeCompiler_ = ws["activeCompiler"].get<std::string>();
    if (ws.contains("bitDepth") && ws["bitDepth"].is_number_integer()) {
      const int bits = ws["bitDepth"].get<int>();
      view->bitDepth_ = bits == 32 || bits == 64 ? bits : 0;
    }
    if (ws.contains("openedFiles") && ws["openedFiles"].is_array())
      for (const auto& f : ws["openedFiles"])
        if (f.is_object() && f.contains("path") && f["path"].is_string() &&
            (!f.contains("state") || f["state"] == "opened" || f["state"] == 1))
          view->openedFiles_.push_back(dir + "/" + f["path"].get<std::string>());
    if (ws.contains("addedProjects") && ws["addedProjects"].is_array())
      for (const auto& added : ws["addedProjects"]) {
        if (!added.is_object() || !added.contains("path") || !added["path"].is_string()) continue;
        const std::string config =
            added.contains("activeConfig") && added["activeConfig"].is_string() ? added["activeConfig"].get<std::string>() : "";
        std::string loadError;
        if (auto p = LoadProject(dir + "/" + added["path"].get<std::string>(), config, &loadError))
          view->projects_.push_back(std::move(p));
        else if (error && error->empty())
          *error = loadError;
      }
  } else {
    std::string loadError;
    if (auto p = LoadProject(path, "", &loadError)) view->projects_.push_back(std::move(p));
    else if (error) *error = loadError;
  }
  if (view->projects_.empty()) {
    if (error && error->empty()) *error = path + ": no project could be loaded";
    return nullptr;
  }
  if (!view->activeCompiler_ || view->activeCompiler_->empty()) view->activeCompiler_ = "Default";
  view->Fill();
  return view;
}

void InterimProjectView::Fill() {
  clear();
  for (const auto& p : projects_) {
    auto* top = new QTreeWidgetItem(this, QStringList{QString::fromStdString(p->name())});
    if (p->config()) top->setText(0, top->text(0) + " (" + QString::fromStdString(p->config()->name) + ")");
    QFont bold = top->font(0);
    bold.setBold(true);
    top->setFont(0, bold);
    AddNodes(top, p->topNode());
    top->setExpanded(true);
  }
}

bool InterimProjectView::IsTargetExecutable() const {
  return !projects_.empty() &&
         projects_.front()->GetTargetType(projects_.front()->config()) == TargetTypes::executable;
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

void InterimProjectView::NotAvailable(const char* what) {
  ShowBuildLog(false);
  if (buildLog_)
    Logf(*buildLog_, "%s: %s\n", what,
         tr("not available yet; the project view that builds and debugs comes later.").toUtf8().constData());
}

void InterimProjectView::Run(Command command, bool) {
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
  for (const auto& p : projects_) {
    ProjectConfigs c;
    for (const auto& config : p->configurations) c.configNames.push_back(config->name);
    c.hasActiveConfig = p->config() != nullptr;
    c.activeConfigName = p->config() ? p->config()->name : "";
    out.push_back(std::move(c));
  }
  return out;
}

void InterimProjectView::SelectActiveConfig(const std::string& name) {
  for (const auto& p : projects_)
    for (const auto& config : p->configurations)
      if (config->name == name) p->setConfig(config.get());
  Fill();
}

}  // namespace vide

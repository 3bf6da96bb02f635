#include "projectview/projectview.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <array>
#include <set>

#include "buildsystem/compilercf.h"
#include "buildsystem/driver/buildlog.h"
#include "buildsystem/driver/projectbuild.h"
#include "buildsystem/makefile.h"
#include "buildsystem/noderules.h"
#include "buildsystem/objectnames.h"
#include "project/direxpression.h"
#include "project/editor_iface.h"
#include "project/project.h"
#include "runtime/sys/prompter.h"
#include "project/workspace.h"
#include "projectview/errorline.h"
#include "runtime/sys/dualpipe.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "settings/colorscheme.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace sys = vardo::sys;

namespace {

constexpr int nodeRole = Qt::UserRole + 1;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsStandardTopFolder(const std::string& name) {
  const std::string n = Lower(name);
  return n == "notes" || n == "sources" || n == "src" || n == "tools";
}

QIcon IconFor(NodeIcons icon) {
  QStyle* style = QApplication::style();
  switch (icon) {
    case NodeIcons::folder: return style->standardIcon(QStyle::SP_DirClosedIcon);
    case NodeIcons::openFolder: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case NodeIcons::vpjFile:
    case NodeIcons::vwsFile: return style->standardIcon(QStyle::SP_DirHomeIcon);
    default: return style->standardIcon(QStyle::SP_FileIcon);
  }
}

// Programs and libraries carry no telling extension on Linux: an ELF file is never opened as text.
bool IsBinaryFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char magic[4] = {};
  const bool elf = std::fread(magic, 1, 4, f) == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' &&
                   magic[3] == 'F';
  std::fclose(f);
  return elf;
}

bool IsFolderNode(const ProjectNode& node) {
  return node.type == NodeTypes::folder || node.type == NodeTypes::folderOpen;
}

}  // namespace

// The GUI's turn between bursts of make's output; a stop comes from the
// view's stopBuild (set by a Build command that arrives meanwhile).
class ProjectView::Pump : public BuildPump {
 public:
  explicit Pump(ProjectView& view) : view_(view) {}
  bool ProcessInput() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return false;
  }
  void UpdateDisplay() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5); }
  bool StopRequested() const override { return view_.stopBuild; }
  int WaitTimeoutMs() const override { return 20; }

 private:
  ProjectView& view_;
};

ProjectView::ProjectView(ProjectViewHost& host, QWidget* parent)
    : QWidget(parent), host_(host), pump_(std::make_unique<Pump>(*this)) {
  setObjectName("projectView");
  setWindowTitle(QString::fromStdString(Tr("Project")));
  resize(300, height());
  fileList_ = new QTreeWidget(this);
  fileList_->setObjectName("fileList");
  fileList_->setHeaderHidden(true);
  fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fileList_->setRootIsDecorated(true);
  fileList_->setFrameShape(QFrame::StyledPanel);
  fileList_->setFrameShadow(QFrame::Sunken);
  fileList_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fileList_);
  ApplyColors();
  connect(fileList_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) { NotifyCollapse(row, true); });
  connect(fileList_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) { NotifyCollapse(row, false); });
  fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fileList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* row = fileList_->itemAt(at);
    if (!row) return;
    if (!row->isSelected()) {
      fileList_->clearSelection();
      row->setSelected(true);
    }
    fileList_->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    NotifyRightClick(row, fileList_->viewport()->mapToGlobal(at), QApplication::keyboardModifiers());
  });
  connect(fileList_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem*, int) { NotifyDoubleClick(QApplication::keyboardModifiers()); });
}

ProjectView::~ProjectView() {
  DebugStop();
  host_.DestroyTemporaryProjectDir();
  if (workspace_) {
    rows_.clear();
    fileList_->clear();
    workspace_.reset();
  }
}

// ------------------------------------------------------------------- rows

void ProjectView::setWorkspace(std::unique_ptr<vide::Workspace> w) {
  if (workspace_) {
    for (auto& p : workspace_->projects) DeleteRows(p->topNode());
    workspace_->projects.clear();
    if (ProjectViewDebugger* d = host_.debugger()) d->ResetSessionData();
    workspace_.reset();
  }
  workspace_ = std::move(w);
  if (workspace_) {
    fileDialogFolder_ = resourceFileDialogFolder_ = workspace_->workspaceDir();
    for (auto& p : workspace_->projects) AddNode(p->topNode(), nullptr);
    host_.SetStatusText(Tr("Generating Makefile & Dependencies..."));
    for (auto& p : workspace_->projects) p->ModifiedAllConfigs(true, false, false, false);
    host_.SetStatusText(Tr("Initializing Debugger"));
    host_.SetStatusText("");
  }
}

void ProjectView::UpdateRowText(const ProjectNode& node) {
  QTreeWidgetItem* row = RowOf(node);
  if (!row) return;
  std::string label = sys::GetLastDirectory(node.name);
  if (label.empty()) label = node.name;
  if (!drawingInProjectSettingsDialog) {
    if (node.modified) label += " *";
    if (node.type == NodeTypes::project && !node.info.empty()) label += " (" + node.info + ")";
  }
  row->setText(0, QString::fromStdString(label));
}

void ProjectView::SetRowIcon(QTreeWidgetItem* row, NodeIcons icon) {
  if (ProjectNode* node = NodeOf(row)) node->icon = icon;
  row->setIcon(0, IconFor(icon));
}

void ProjectView::AddNode(ProjectNode& node, QTreeWidgetItem* parentRow) {
  auto* row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(fileList_);
  row->setData(0, nodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
  rows_[&node] = row;
  row->setIcon(0, IconFor(node.icon));
  UpdateRowText(node);
  if (!node.files.empty()) {
    const bool expanded = !node.parent || (node.parent->owner && IsStandardTopFolder(node.name));
    for (auto& child : node.files) AddNode(*child, row);
    // Qt sends the expand notification, which shows the open folder.
    row->setExpanded(expanded);
    if (expanded && IsFolderNode(node)) SetRowIcon(row, NodeIcons::openFolder);
  } else if (IsFolderNode(node)) {
    SetRowIcon(row, NodeIcons::openFolder);
  }
}

void ProjectView::AddNode(ProjectNode& node) {
  if (!node.parent) {
    // A project's top node: its row goes back to the project's place.
    AddNode(node, nullptr);
    if (workspace_) {
      int index = 0;
      for (auto& p : workspace_->projects) {
        if (&p->topNode() == &node) break;
        ++index;
      }
      QTreeWidgetItem* row = RowOf(node);
      const bool expanded = row->isExpanded();
      fileList_->takeTopLevelItem(fileList_->indexOfTopLevelItem(row));
      fileList_->insertTopLevelItem(std::min(index, fileList_->topLevelItemCount()), row);
      row->setExpanded(expanded);
    }
    return;
  }
  QTreeWidgetItem* parentRow = RowOf(*node.parent);
  AddNode(node, parentRow);
  if (parentRow) {
    // Keep the model's order among the siblings.
    QTreeWidgetItem* row = RowOf(node);
    int index = 0;
    for (auto& sibling : node.parent->files) {
      if (sibling.get() == &node) break;
      if (RowOf(*sibling)) ++index;
    }
    parentRow->removeChild(row);
    parentRow->insertChild(index, row);
  }
}

void ProjectView::DeleteRows(ProjectNode& node) {
  for (auto& child : node.files) DeleteRows(*child);
  auto it = rows_.find(&node);
  if (it == rows_.end()) return;
  QTreeWidgetItem* row = it->second;
  rows_.erase(it);
  delete row;  // children's rows are gone already
}

void ProjectView::DeleteNode(ProjectNode& node) { DeleteRows(node); }

void ProjectView::RemoveNode(ProjectNode& node) {
  while (!node.files.empty()) RemoveNode(*node.files.front());
  DeleteRows(node);
  if (node.parent) node.DeleteFromParent();
}

QTreeWidgetItem* ProjectView::RowOf(const ProjectNode& node) const {
  auto it = rows_.find(&node);
  return it == rows_.end() ? nullptr : it->second;
}

ProjectNode* ProjectView::NodeOf(const QTreeWidgetItem* row) const {
  if (!row) return nullptr;
  return reinterpret_cast<ProjectNode*>(row->data(0, nodeRole).value<quintptr>());
}

ProjectNode* ProjectView::GetSelectedNode(bool useSelection) const {
  return useSelection ? NodeOf(fileList_->currentItem()) : nullptr;
}

std::vector<ProjectNode*> ProjectView::SelectedNodes() const {
  std::vector<ProjectNode*> out;
  for (QTreeWidgetItem* row : fileList_->selectedItems())
    if (ProjectNode* n = NodeOf(row)) out.push_back(n);
  return out;
}

bool ProjectView::NotifyCollapse(QTreeWidgetItem* row, bool collapsed) {
  ProjectNode* node = NodeOf(row);
  if (node && IsFolderNode(*node)) SetRowIcon(row, collapsed ? NodeIcons::folder : NodeIcons::openFolder);
  return true;
}

void ProjectView::SelectAdjacentProject(bool next) {
  const int count = fileList_->topLevelItemCount();
  if (!count) return;
  QTreeWidgetItem* start = fileList_->currentItem();
  if (!start) {
    // Entering the tree: the first project going down, the last going up.
    QTreeWidgetItem* target = fileList_->topLevelItem(next ? 0 : count - 1);
    fileList_->clearSelection();
    target->setSelected(true);
    fileList_->setCurrentItem(target);
    return;
  }
  QTreeWidgetItem* target = nullptr;
  ProjectNode* node = NodeOf(start);
  if (node && node->type != NodeTypes::project) {
    QTreeWidgetItem* top = start;
    while (top->parent()) top = top->parent();
    target = top;
    if (next) {
      const int i = fileList_->indexOfTopLevelItem(top);
      target = fileList_->topLevelItem(i + 1 < count ? i + 1 : 0);
    }
  } else {
    const int i = fileList_->indexOfTopLevelItem(start);
    if (next) target = fileList_->topLevelItem(i + 1 < count ? i + 1 : 0);
    else target = fileList_->topLevelItem(i > 0 ? i - 1 : count - 1);
  }
  if (target && target != start) {
    fileList_->clearSelection();
    target->setSelected(true);
    fileList_->setCurrentItem(target);
  }
}

bool ProjectViewHost::ShellOpen(const std::string& target) { return sys::ShellOpen(target); }

bool ProjectView::BrowseFolder(MenuItem, unsigned) {
  ProjectNode* node = GetSelectedNode(true);
  if (!node) {
    Project* main = MainProject();
    node = main ? &main->topNode() : nullptr;
  }
  Project* p = node ? node->project() : nullptr;
  if (!p) return true;
  host_.ShellOpen(node == &p->topNode() ? p->projectDir() : sys::PathCat(p->projectDir(), node->path()));
  return true;
}

void ProjectView::ExpandRowsToRoot(const ProjectNode& node) {
  QTreeWidgetItem* row = RowOf(node);
  for (QTreeWidgetItem* up = row ? row->parent() : nullptr; up; up = up->parent()) up->setExpanded(true);
  if (row) fileList_->scrollToItem(row);
}

bool ProjectView::OpenSelectedNodes(bool noParsing) {
  // True for a selected file even when it did not open: the editor said why.
  bool anyFile = false;
  for (ProjectNode* node : SelectedNodes()) {
    if (node->type != NodeTypes::file) continue;
    anyFile = true;
    OpenNode(*node, noParsing);
  }
  host_.UpdateDockedViewsLayout();
  return anyFile;
}

bool ProjectView::NotifyDoubleClick(Qt::KeyboardModifiers modifiers) {
  const bool noParsing = (modifiers & Qt::ShiftModifier) && (modifiers & Qt::ControlModifier);
  return !OpenSelectedNodes(noParsing);
}

bool ProjectView::NotifyKeyDown(int key, Qt::KeyboardModifiers mods) {
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier;
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    SelectAdjacentProject(key == Qt::Key_Down);
    return false;
  }
  if (ProjectNode* node = GetSelectedNode(true)) {
    if (key == Qt::Key_Space && node->type == NodeTypes::project) {
      if (Project* p = node->project()) {
        p->CycleActiveConfig(!shift, ctrl);
        UpdateRowText(*node);
        if (ctrl && workspace_)
          for (auto& other : workspace_->projects) UpdateRowText(other->topNode());
        if (p == project) host_.UpdateMenus();
      }
      return false;
    }
    if (key == Qt::Key_F7 && ctrl && !shift && !alt) {
      if (node->type != NodeTypes::file) return true;
      CompileSelectedFiles(std::nullopt);
      return false;
    }
    const bool container = node->type != NodeTypes::file;
    if (key == Qt::Key_F && ctrl && !shift && !alt) {
      if (!container) return true;
      NewFolder(*node, nullptr, true);
      return false;
    }
    if (key == Qt::Key_I && ctrl && !shift && !alt) {
      if (!container) return true;
      ImportFolder(*node);
      return false;
    }
    if (enter && alt) {
      host_.ShowNodeProperties(*this, *node, NodePropertiesMode::normal);
      return false;
    }
    if (enter && !ctrl && !shift && container) {
      // Enter on a project, folder or the resources row adds files to it.
      AddFiles(node->isInResources());
      return false;
    }
  }
  if (key == Qt::Key_Delete && !ctrl && !shift && !alt) {
    RemoveSelectedNodes();
    return false;
  }
  if (key == Qt::Key_Escape) {
    host_.EscapeFromTree();
    return true;
  }
  if (enter && !alt) {
    OpenSelectedNodes(ctrl && shift);
    return true;
  }
  return true;
}

bool ProjectView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fileList_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!NotifyKeyDown(key->key(), key->modifiers())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ProjectView::ApplyColors() {
  const IDEColorScheme* scheme = host_.colorScheme();
  if (!scheme) return;
  auto color = [](Color c) { return QColor(QRgb(0xFF000000u | c)); };
  QPalette palette = fileList_->palette();
  palette.setColor(QPalette::Base, color(scheme->projectViewBackground));
  palette.setColor(QPalette::Text, color(scheme->projectViewText));
  palette.setColor(QPalette::Highlight, color(scheme->selectionColor));
  palette.setColor(QPalette::HighlightedText, color(scheme->selectionText));
  fileList_->setPalette(palette);
}

void ProjectView::Redraw() {
  if (workspace_)
    for (auto& p : workspace_->projects) UpdateRowText(p->topNode());
  fileList_->viewport()->update();
}

// ------------------------------------------------------------ close and save

bool ProjectView::OnClose(bool parentClosing) {
  if (!parentClosing && isVisible()) {
    hide();
    return false;
  }
  return CloseConfirmation(parentClosing);
}

bool ProjectView::CloseConfirmation(bool) {
  if (Busy()) return false;
  if (modifiedDocument_) return ConfirmSaveProjects();
  return true;
}

bool ProjectView::ConfirmSaveProjects() {
  std::string names;
  if (workspace_)
    for (auto& p : workspace_->projects)
      if (p->topNode().modified) names += (names.empty() ? "" : ", ") + p->name();
  // The question names every project; it is not cut.
  const std::string text = Tr("You have modified projects.\nSave changes to ") + names + "?";
  QString title = parentWidget() ? parentWidget()->windowTitle() : QString();
  if (title.isEmpty() && window()) title = window()->windowTitle();
  switch (host_.prompter().Ask(title.toStdString(), text, PromptButtons::yesNoCancel)) {
    case PromptAnswer::yes: return OnSaveFile();
    case PromptAnswer::no: modifiedDocument_ = false; return true;
    default: return false;
  }
}

bool ProjectView::OnSaveFile() {
  bool all = true;
  if (workspace_)
    for (auto& p : workspace_->projects) {
      if (!p->topNode().modified) continue;
      p->StopMonitoring();
      std::string error;
      if (p->Save(p->filePath(), &error)) {
        p->topNode().modified = false;
        UpdateRowText(p->topNode());
      } else {
        all = false;
        Logf(host_.buildLog(), "%s %s: %s\n", Tr("Unable to save project").c_str(), p->name().c_str(), error.c_str());
      }
      p->StartMonitoring();
    }
  // A project that could not be saved keeps the view modified, so that
  // closing refuses (the save's result) and asks again next time.
  modifiedDocument_ = !all;
  if (!all) ShowBuildLog(false);
  fileList_->viewport()->update();
  return all;
}

void ProjectView::OnDestroy() { host_.ClearViewsOnDestroy(); }

// ---------------------------------------------------------------- helpers

Project* ProjectView::MainProject() const {
  if (project) return project;
  return workspace_ && !workspace_->projects.empty() ? workspace_->projects.front().get() : nullptr;
}

Project* ProjectView::CurrentRowProject() const {
  ProjectNode* node = NodeOf(fileList_->currentItem());
  return node ? node->project() : nullptr;
}

Project* ProjectView::ChooseProject(MenuItem item, bool compilingDocument) const {
  Project* p = nullptr;
  if (item) {
    p = CurrentRowProject();
  } else if (Document* doc = host_.ActiveDocument()) {
    ProjectNode* node = compilingDocument ? FindNodeForCompilingDocument(doc->FileName(), true)
                                          : FindNodeForDocument(doc->FileName(), nullptr, true, false);
    p = node ? node->project() : nullptr;
  } else {
    p = CurrentRowProject();
  }
  return p ? p : MainProject();
}

std::shared_ptr<CompilerConfig> ProjectView::CurrentCompiler() const {
  const CompilerConfigs* list = host_.compilers();
  if (!list) return nullptr;
  const std::optional<std::string>& name = workspace_ ? workspace_->activeCompiler() : std::nullopt;
  return list->GetCompilerConfigByName(name ? std::string_view(*name) : std::string_view());
}

std::unique_ptr<WorkspaceBuildContext> ProjectView::MakeBuildContext() {
  auto ctx = std::make_unique<WorkspaceBuildContext>(host_.buildLog(), *pump_);
  if (workspace_) {
    for (auto& p : workspace_->projects) ctx->projects.push_back(p.get());
    ctx->valgrind = workspace_->useValgrind;
    ctx->debugFolder = workspace_->debugDir().value_or(std::string());
  }
  ctx->settings = host_.ideSettings();
  return ctx;
}

void ProjectView::SetBuildState(BuildState state, bool debugMenus) {
  buildInProgress_ = state;
  host_.UpdateBuildMenus();
  if (debugMenus) host_.UpdateDebugMenus();
  if (state == BuildState::none && running_ == 0) ResumePendingReloads();
}

void ProjectView::ResumePendingReloads() {
  if (!workspace_) return;
  for (auto& p : workspace_->projects)
    if (p->reloadPending()) p->ResumePendingReload();
}

bool ProjectView::IsDebugSessionPrepared(const Project& p, const ProjectConfig* config) const {
  ProjectViewDebugger* d = host_.debugger();
  return d && &p == project && d->isPrepared() && d->config() == config;
}

// ------------------------------------------------------------ build driver

void ProjectView::ShowBuildLog(bool clear) { host_.ShowBuildTab(clear); }

bool ProjectView::DisplayCompilerLine(const CompilerConfig* compiler) {
  const std::string name = compiler ? std::string(compiler->nameText()) : "{problem with compiler selection}";
  Logf(host_.buildLog(), "%s Compiler\n", name.c_str());
  return true;
}

bool ProjectView::PrepareCompiler(Project& p, const CompilerConfig* compiler, bool silent) {
  const std::string mk = host_.crossPlatformMkFile();
  bool ok = GenerateCrossPlatformMk(p, mk.empty() ? nullptr : &mk, host_.ideSettings());
  if (ok) {
    ok = compiler && GenerateCompilerCf(p, *compiler, p.topNode().ContainsFilesWithExtension("vx", p.config()),
                                        host_.ideSettings(), &host_.buildLog());
  }
  if (!ok && !silent) Logf(host_.buildLog(), "%s\n", Tr(kCompilerConfigErrorMessage).c_str());
  return true;
}

bool ProjectView::PrepareMakefile(Project& p, PrepareMakefileMethod method, const CompilerConfig* compiler,
                                  ProjectConfig* config) {
  if (compiler && CompilerTypeIsVC(compiler->type)) {
    host_.SetStatusText(Tr("Generating Visual Studio Solution..."));
    host_.SetStatusText(Tr("Generating Visual Studio Project..."));
    host_.SetStatusText("");
    return true;
  }
  const std::string path = MakefilePath(p, config);
  const bool exists = (sys::FileExists(path) & sys::isFile) != 0;
  bool write = false;
  switch (method) {
    case PrepareMakefileMethod::force: write = true; break;
    case PrepareMakefileMethod::forceExists: write = exists; break;
    case PrepareMakefileMethod::normal: write = !exists || (config && config->makefileModified); break;
  }
  if (!write) return false;
  host_.SetStatusText(Tr("Generating Makefile & Dependencies..."));
  std::string reason, action;
  if (!exists) {
    reason = Tr("Makefile doesn't exist. ");
    action = Tr("Generating ");
  } else {
    if (p.topNode().modified) reason = Tr("Project has been modified. ");
    action = method == PrepareMakefileMethod::force ? Tr("Regenerating ") : Tr("Updating ");
  }
  Logf(host_.buildLog(), "%s - %s%smakefile for %s config...\n", sys::GetLastDirectory(path).c_str(), reason.c_str(),
       action.c_str(), GetConfigName(config).c_str());
  std::string error;
  if (!GenerateMakefile(p, nullptr, false, nullptr, config, host_.ideSettings(), &host_.buildLog(), &error))
    Logf(host_.buildLog(), "%s\n", Tr(kMakefileErrorMessage).c_str());
  host_.SetStatusText("");
  return true;
}

bool ProjectView::PrepareBuild(Project& p, PrepareMakefileMethod method, bool clearLog, bool displayCompiler,
                               const CompilerConfig* compiler, ProjectConfig* config) {
  ShowBuildLog(clearLog);
  if (displayCompiler) DisplayCompilerLine(compiler);
  PrepareCompiler(p, compiler, false);
  PrepareMakefile(p, method, compiler, config);
  return true;
}

bool ProjectView::StopDebuggingForBuild(Project& p, BuildType type, const CompilerConfig*,
                                        const ProjectConfig* config) {
  bool stopped = false;
  ProjectViewDebugger* d = host_.debugger();
  if (type != BuildType::run && d) {
    const bool applies = type == BuildType::start || type == BuildType::restart
                             ? true
                             : (&p == project && d->config() == config);
    if (applies && d->isPrepared()) {
      DebugStop();
      stopped = true;
    }
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ShowBuildLog(false);
  return stopped;
}

bool ProjectView::PerformBuild(Project& p, BuildType type, const CompilerConfig* compiler, ProjectConfig* config,
                               int bitDepth, BuildOutputMode mode) {
  stopBuild = false;
  for (Document* doc : host_.Documents()) {
    if (!doc->IsModified() || !FindNodeForDocument(doc->FileName(), &p, true, false)) continue;
    if (!host_.SaveDocument(*doc)) return false;
  }
  StopDebuggingForBuild(p, type, compiler, config);
  auto ctx = MakeBuildContext();
  const IDESettings* settings = host_.ideSettings();
  auto clean = [&](CleanType t) {
    if (compiler) vide::ProjectClean(p, *compiler, config, bitDepth, t, mode, *ctx, settings);
  };
  if (type == BuildType::rebuild) {
    clean(CleanType::clean);
  } else if (!config) {
    if (type == BuildType::relink) clean(CleanType::cleanTarget);
  } else if (config->compilerModified) {
    clean(CleanType::clean);
  } else {
    if (type == BuildType::relink || config->linkerModified) clean(CleanType::cleanTarget);
    // A refused objects folder has no files to delete; the build says why.
    auto objExpr = config->mainFileModified ? p.GetObjDirExpression(compiler, config, bitDepth, settings) : nullptr;
    if (objExpr) {
      const std::string objDir = sys::PathCat(p.projectDir(), objExpr->dir());
      const std::string objExt = compiler ? compiler->objectFileExt() : std::string("o");
      for (IntermediateFileType t : {IntermediateFileType::vx, IntermediateFileType::c, IntermediateFileType::o}) {
        const std::string file = sys::PathCat(objDir, MainModuleFileName(p.moduleName, t, objExt));
        if (sys::FileExists(file) & sys::isFile) sys::DeleteFile(file);
      }
    }
  }
  SetBuildState(&p == project ? BuildState::buildingMainProject : BuildState::buildingSecondaryProject, true);
  bool result = false;
  if (compiler)
    result = vide::ProjectBuild(p, type, nullptr, *compiler, config, bitDepth, mode, SingleFileCompileMode::normal,
                                *ctx, settings);
  if (config) {
    config->compilerModified = false;
    if (!stopBuild) config->linkerModified = false;
    config->mainFileModified = false;
  }
  SetBuildState(BuildState::none, true);
  if (workspace_) workspace_->modified = true;
  return result;
}

bool ProjectView::PrepareAndBuild(Project& p, BuildType type, const CompilerConfig* compiler,
                                  ProjectConfig* config, int bitDepth, BuildOutputMode mode) {
  PrepareBuild(p, PrepareMakefileMethod::normal, true, true, compiler, config);
  Logf(host_.buildLog(), "Building project %s using the %s configuration...\n", p.name().c_str(),
       GetConfigName(config).c_str());
  return PerformBuild(p, type, compiler, config, bitDepth, mode);
}

bool ProjectView::ProjectBuild(MenuItem item, unsigned) {
  if (Busy()) {
    stopBuild = true;
    return true;
  }
  Running running(*this);
  Project* p = ChooseProject(item, true);
  if (!p) return true;
  ProjectConfig* config = p->config();
  if (IsDebugSessionPrepared(*p, config) && host_.DontTerminateDebugSession(Tr("Project Build"))) return true;
  auto compiler = CurrentCompiler();
  PrepareAndBuild(*p, BuildType::build, compiler.get(), config, BitDepth(), item.value_or(BuildOutputMode::normal));
  return true;
}

bool ProjectView::ProjectLink(MenuItem item, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  Project* p = ChooseProject(item, false);
  if (!p) return true;
  ProjectConfig* config = p->config();
  auto compiler = CurrentCompiler();
  if (IsDebugSessionPrepared(*p, config) &&
      (host_.DontTerminateDebugSession(Tr("Project Link")) ||
       !StopDebuggingForBuild(*p, BuildType::relink, compiler.get(), config)))
    return true;
  PrepareBuild(*p, PrepareMakefileMethod::normal, true, true, compiler.get(), config);
  Logf(host_.buildLog(), "Relinking project %s using the %s configuration...\n", p->name().c_str(),
       GetConfigName(config).c_str());
  if (config) config->linkerModified = true;
  PerformBuild(*p, BuildType::relink, compiler.get(), config, BitDepth(), item.value_or(BuildOutputMode::normal));
  return true;
}

bool ProjectView::ProjectRebuild(MenuItem item, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  Project* p = ChooseProject(item, false);
  if (!p) return true;
  ProjectConfig* config = p->config();
  auto compiler = CurrentCompiler();
  if (IsDebugSessionPrepared(*p, config) &&
      (host_.DontTerminateDebugSession(Tr("Project Rebuild")) ||
       !StopDebuggingForBuild(*p, BuildType::rebuild, compiler.get(), config)))
    return true;
  PrepareBuild(*p, PrepareMakefileMethod::normal, true, true, compiler.get(), config);
  Logf(host_.buildLog(), "Rebuilding project %s using the %s configuration...\n", p->name().c_str(),
       GetConfigName(config).c_str());
  PerformBuild(*p, BuildType::rebuild, compiler.get(), config, BitDepth(), item.value_or(BuildOutputMode::normal));
  return true;
}

bool ProjectView::ProjectInstall(MenuItem item, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  Project* p = ChooseProject(item, false);
  if (!p) return true;
  ProjectConfig* config = p->config();
  auto compiler = CurrentCompiler();
  if (IsDebugSessionPrepared(*p, config) &&
      (host_.DontTerminateDebugSession(Tr("Project Install")) ||
       !StopDebuggingForBuild(*p, BuildType::relink, compiler.get(), config)))
    return true;
  const BuildOutputMode mode = item.value_or(BuildOutputMode::normal);
  PrepareAndBuild(*p, BuildType::build, compiler.get(), config, BitDepth(), mode);
  PrepareBuild(*p, PrepareMakefileMethod::normal, false, false, compiler.get(), config);
  Logf(host_.buildLog(), "\nInstalling project %s using the %s configuration...\n", p->name().c_str(),
       GetConfigName(config).c_str());
  PerformBuild(*p, BuildType::install, compiler.get(), config, BitDepth(), mode);
  return true;
}

bool ProjectView::ProjectRun(MenuItem, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  Project* p = MainProject();
  if (!p) return true;
  ProjectConfig* config = p->config();
  auto compiler = CurrentCompiler();
  const std::string args = workspace_ ? workspace_->commandLineArgs().value_or(std::string()) : std::string();
  ProjectViewDebugger* d = host_.debugger();
  const bool run = (d && d->isActive()) ||
                   PrepareAndBuild(*p, BuildType::run, compiler.get(), config, BitDepth(), BuildOutputMode::normal);
  if (run && compiler) {
    auto ctx = MakeBuildContext();
    vide::ProjectRun(*p, std::string_view(args), *compiler, config, BitDepth(), compiler->hasDocumentOutput(), *ctx,
                     host_.ideSettings());
  }
  return true;
}

bool ProjectView::ProjectRegenerateMakefile(MenuItem item, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  Project* p = ChooseProject(item, false);
  if (!p) return true;
  auto compiler = CurrentCompiler();
  ShowBuildLog(true);
  DisplayCompilerLine(compiler.get());
  // The configuration files belong to the folder of the project regenerated.
  PrepareCompiler(*p, compiler.get(), false);
  PrepareMakefile(*p, PrepareMakefileMethod::force, compiler.get(), p->config());
  return true;
}

void ProjectView::UpdateMakefiles(Project& p) {
  host_.UpdateToolBarActiveConfigs(false);
  auto compiler = CurrentCompiler();
  for (auto& config : p.configurations) PrepareMakefile(p, PrepareMakefileMethod::forceExists, compiler.get(), config.get());
  host_.Repaint();
}

// ---------------------------------------------------- clean and compile

void ProjectView::PerformClean(const char* title, const char* format, MenuItem item, CleanType cleanType,
                               BuildOutputMode mode) {
  if (Busy()) return;
  Running running(*this);
  std::vector<Project*> projects;
  if (item) {
    for (ProjectNode* node : SelectedNodes())
      if (node->type == NodeTypes::project && node->project() &&
          std::find(projects.begin(), projects.end(), node->project()) == projects.end())
        projects.push_back(node->project());
    if (projects.empty())
      if (Project* p = CurrentRowProject() ? CurrentRowProject() : MainProject()) projects.push_back(p);
  } else if (Project* p = ChooseProject(std::nullopt, false)) {
    projects.push_back(p);
  }
  auto compiler = CurrentCompiler();
  const int bitDepth = BitDepth();
  for (Project* p : projects) {
    ProjectConfig* config = p->config();
    if (IsDebugSessionPrepared(*p, config) &&
        (host_.DontTerminateDebugSession(title) ||
         !StopDebuggingForBuild(*p, BuildType::clean, compiler.get(), config)))
      continue;
    PrepareBuild(*p, PrepareMakefileMethod::normal, true, true, compiler.get(), config);
    Logf(host_.buildLog(), format, p->name().c_str(), GetConfigName(config).c_str());
    SetBuildState(p == project ? BuildState::buildingMainProject : BuildState::buildingSecondaryProject, true);
    stopBuild = false;
    auto ctx = MakeBuildContext();
    if (compiler) vide::ProjectClean(*p, *compiler, config, bitDepth, cleanType, mode, *ctx, host_.ideSettings());
    SetBuildState(BuildState::none, true);
  }
}

bool ProjectView::ProjectClean(MenuItem item, unsigned) {
  PerformClean("Project Clean", "Cleaning project %s using the %s configuration...\n", item, CleanType::clean,
               item.value_or(BuildOutputMode::normal));
  return true;
}

bool ProjectView::ProjectCleanTarget(MenuItem item, unsigned) {
  PerformClean("Project Clean Target", "Cleaning project %s target using the %s configuration...\n", item,
               CleanType::cleanTarget, item.value_or(BuildOutputMode::normal));
  return true;
}

bool ProjectView::ProjectRealClean(MenuItem item, unsigned) {
  PerformClean("Project Real Clean",
               "Removing intermediate objects directory for project %s using the %s configuration...\n", item,
               CleanType::realClean, item.value_or(BuildOutputMode::normal));
  return true;
}

bool ProjectView::SaveBeforeFileOperation(Project& p, const std::vector<ProjectNode*>& nodes, bool cObjectMode) {
  bool failed = false;
  for (Document* doc : host_.Documents()) {
    if (!doc->IsModified()) continue;
    ProjectNode* docNode = FindNodeForDocument(doc->FileName(), &p, true, cObjectMode);
    if (!docNode) continue;
    for (ProjectNode* n : nodes) {
      if (!docNode->IsWithin(*n)) continue;
      if (!host_.SaveDocument(*doc)) {
        Logf(host_.buildLog(), "Unable to save %s file.\n", n->name.c_str());
        failed = true;
      }
      break;
    }
  }
  return !failed;
}

bool ProjectView::CompileFiles(Project& p, const std::vector<ProjectNode*>& nodes, BuildOutputMode mode,
                               SingleFileCompileMode compileMode) {
  if (Busy()) return false;
  Running running(*this);
  stopBuild = false;
  if (!SaveBeforeFileOperation(p, nodes, compileMode == SingleFileCompileMode::cObject)) return false;
  auto compiler = CurrentCompiler();
  const int bitDepth = BitDepth();
  ProjectConfig* config = p.config();
  PrepareBuild(p, PrepareMakefileMethod::normal, true, true, compiler.get(), config);
  const char* verb = compileMode == SingleFileCompileMode::normal || compileMode == SingleFileCompileMode::cObject
                         ? "Compiling"
                         : "Debug compiling";
  if (config)
    Logf(host_.buildLog(), "%s specific file(s) in project %s using the %s configuration...\n", verb,
         p.name().c_str(), config->name.c_str());
  else
    Logf(host_.buildLog(), "%s specific file(s) in project %s...\n", verb, p.name().c_str());
  SetBuildState(BuildState::compilingFile, false);
  bool result = false;
  if (compiler) {
    auto ctx = MakeBuildContext();
    result = vide::ProjectCompile(p, nodes, *compiler, config, bitDepth, mode, compileMode, *ctx, host_.ideSettings());
  }
  SetBuildState(BuildState::none, false);
  return result;
}

namespace {
// The nodes of one project, or null (with the refusal logged) when they are none or span projects.
Project* SingleProjectOf(const std::vector<ProjectNode*>& nodes, LogSink& log) {
  Project* p = nullptr;
  for (ProjectNode* n : nodes) {
    Project* np = n->project();
    if (!p) p = np;
    if (!np || np != p) {
      p = nullptr;
      break;
    }
  }
  if (!p) Logf(log, "%s", Tr("Please select files from a single project.\n").c_str());
  return p;
}
}  // namespace

bool ProjectView::CompileSelectedFiles(MenuItem item, unsigned) {
  const std::vector<ProjectNode*> nodes = SelectedNodes();
  if (Project* p = SingleProjectOf(nodes, host_.buildLog()))
    CompileFiles(*p, nodes, item.value_or(BuildOutputMode::normal), SingleFileCompileMode::normal);
  return true;
}

bool ProjectView::CleanFiles(Project& p, const std::vector<ProjectNode*>& nodes) {
  if (Busy()) return false;
  Running running(*this);
  stopBuild = false;
  if (!SaveBeforeFileOperation(p, nodes, false)) return false;
  auto compiler = CurrentCompiler();
  const int bitDepth = BitDepth();
  ProjectConfig* config = p.config();
  PrepareBuild(p, PrepareMakefileMethod::normal, true, true, compiler.get(), config);
  NameCollisionMap map;
  CollectNameCollisionInfo(p.topNode(), map, config);
  bool cleaned = false;
  for (ProjectNode* n : nodes) {
    if (n->IsExcludedOnAllPlatforms(config)) {
      Logf(host_.buildLog(), "File %s is excluded from current build configuration.\n", n->name.c_str());
      continue;
    }
    const char* kind = n->type == NodeTypes::file ? "single file" : "folder";
    if (config)
      Logf(host_.buildLog(), "Deleting intermediate objects for %s %s in project %s using the %s configuration...\n",
           kind, n->name.c_str(), p.name().c_str(), config->name.c_str());
    else
      Logf(host_.buildLog(), "Deleting intermediate objects for %s %s in project %s...\n", kind, n->name.c_str(),
           p.name().c_str());
    DeleteIntermediateFiles(*n, compiler.get(), config, bitDepth, map, false);
    cleaned = true;
  }
  return cleaned;
}

bool ProjectView::CleanSelectedFiles(MenuItem, unsigned) {
  const std::vector<ProjectNode*> nodes = SelectedNodes();
  if (Project* p = SingleProjectOf(nodes, host_.buildLog())) CleanFiles(*p, nodes);
  return true;
}

bool ProjectView::DebugPrecompile(MenuItem item, unsigned modifiers) {
  ProjectNode* node = GetSelectedNode(true);
  if (!node || !node->project()) return true;
  stopBuild = false;
  if (node->type == NodeTypes::project) ProjectBuild(item, modifiers);
  host_.Repaint();
  if (!stopBuild)
    CompileFiles(*node->project(), {node}, item.value_or(BuildOutputMode::normal), SingleFileCompileMode::debugPrecompile);
  return true;
}

bool ProjectView::DebugCompile(MenuItem item, unsigned modifiers) {
  ProjectNode* node = GetSelectedNode(true);
  if (!node || !node->project()) return true;
  const BuildOutputMode mode = item.value_or(BuildOutputMode::normal);
  stopBuild = false;
  if (node->type == NodeTypes::project) ProjectBuild(item, modifiers);
  else CompileFiles(*node->project(), {node}, mode, SingleFileCompileMode::normal);
  if (!stopBuild) CompileFiles(*node->project(), {node}, mode, SingleFileCompileMode::debugCompile);
  return true;
}

bool ProjectView::DebugGenerateSymbols(MenuItem item, unsigned modifiers) {
  ProjectNode* node = GetSelectedNode(true);
  if (!node || !node->project()) return true;
  const BuildOutputMode mode = item.value_or(BuildOutputMode::normal);
  stopBuild = false;
  if (node->type == NodeTypes::project) ProjectBuild(item, modifiers);
  else CompileFiles(*node->project(), {node}, mode, SingleFileCompileMode::normal);
  if (!stopBuild) CompileFiles(*node->project(), {node}, mode, SingleFileCompileMode::debugGenerateSymbols);
  return true;
}

// ---------------------------------------------------------- debug commands

bool ProjectView::DebugStart() {
  Project* p = MainProject();
  ProjectViewDebugger* d = host_.debugger();
  if (!p || Busy()) return false;
  Running running(*this);
  ProjectConfig* config = p->config();
  const TargetTypes target = p->GetTargetType(config);
  if (target == TargetTypes::sharedLibrary || target == TargetTypes::staticLibrary) {
    host_.prompter().Ask(Tr("Run"), Tr("Shared and static libraries cannot be run like executables."),
                         PromptButtons::ok);
    return false;
  }
  if (p->GetCompress(config)) {
    host_.prompter().Ask(Tr("Starting Debug"), Tr("Debugging compressed applications is not supported\n"),
                         PromptButtons::ok);
    return false;
  }
  if (!p->GetDebug(config) &&
      host_.prompter().Ask(Tr("Starting Debug"), Tr("Attempting to debug non-debug configuration\nProceed anyways?"),
                           PromptButtons::yesNo) != PromptAnswer::yes)
    return false;
  auto compiler = CurrentCompiler();
  const int bitDepth = BitDepth();
  if (!PrepareAndBuild(*p, BuildType::start, compiler.get(), config, bitDepth, BuildOutputMode::normal)) return false;
  if (compiler && CompilerTypeIsVC(compiler->type)) {
    // The external debugger of those tool chains does not exist on this host.
    Logf(host_.buildLog(), "%s\n", Tr("Debugging Visual Studio builds is not available on this system.").c_str());
    return false;
  }
  if (compiler && compiler->hasDocumentOutput()) {
    auto ctx = MakeBuildContext();
    vide::ProjectRun(*p, std::string_view(), *compiler, config, bitDepth, true, *ctx, host_.ideSettings());
    return false;
  }
  if (!d) return false;
  d->Start(compiler.get(), config, bitDepth, workspace_ && workspace_->useValgrind);
  return true;
}

bool ProjectView::DebugRestart() {
  Project* p = MainProject();
  ProjectViewDebugger* d = host_.debugger();
  if (!p || Busy()) return false;
  Running running(*this);
  auto compiler = CurrentCompiler();
  if (!PrepareAndBuild(*p, BuildType::restart, compiler.get(), p->config(), BitDepth(), BuildOutputMode::normal))
    return false;
  if (d) d->Restart(compiler.get(), p->config(), BitDepth(), workspace_ && workspace_->useValgrind);
  return true;
}

bool ProjectView::DebugBuildFirst() {
  ProjectViewDebugger* d = host_.debugger();
  if (d && d->isActive()) return true;
  if (Busy()) return false;
  Running running(*this);
  Project* p = MainProject();
  if (!p) return false;
  auto compiler = CurrentCompiler();
  return PrepareAndBuild(*p, BuildType::start, compiler.get(), p->config(), BitDepth(), BuildOutputMode::normal);
}

bool ProjectView::DebugStepInto() {
  ProjectViewDebugger* d = host_.debugger();
  if (!DebugBuildFirst() || !d) return true;
  Project* p = MainProject();
  d->StepInto(CurrentCompiler().get(), p ? p->config() : nullptr, BitDepth(), workspace_ && workspace_->useValgrind);
  return true;
}

bool ProjectView::DebugStepOver(bool skipBreakpoints) {
  ProjectViewDebugger* d = host_.debugger();
  if (!DebugBuildFirst() || !d) return true;
  Project* p = MainProject();
  d->StepOver(CurrentCompiler().get(), p ? p->config() : nullptr, BitDepth(), workspace_ && workspace_->useValgrind,
              skipBreakpoints);
  return true;
}

bool ProjectView::DebugStepOut(bool skipBreakpoints) {
  if (ProjectViewDebugger* d = host_.debugger()) d->StepOut(skipBreakpoints);
  return true;
}

bool ProjectView::DebugResume() {
  if (ProjectViewDebugger* d = host_.debugger()) d->Resume();
  return true;
}

bool ProjectView::DebugBreak() {
  if (ProjectViewDebugger* d = host_.debugger()) d->Break();
  return true;
}

bool ProjectView::DebugStop() {
  if (ProjectViewDebugger* d = host_.debugger()) d->Stop();
  return true;
}

// ------------------------------------------------------ output navigation

ProjectNode* ProjectView::FindNodeForDocument(const std::string& fileName, Project* p, bool acceptExcluded,
                                              bool cObjectMode, bool* isExcluded) const {
  if (fileName.empty()) return nullptr;
  const std::string path = sys::MakeSlashPath(fileName);
  const std::string key = cObjectMode ? sys::ChangeExtension(sys::GetLastDirectory(path), "vx") : path;
  std::vector<Project*> projects;
  if (p) projects.push_back(p);
  else if (workspace_)
    for (auto& wp : workspace_->projects) projects.push_back(wp.get());
  for (Project* candidate : projects) {
    ProjectNode* node = cObjectMode ? candidate->topNode().FindByFileName(key, false)
                                    : candidate->topNode().FindByFullPath(key, false);
    if (!node) continue;
    const bool excluded = node->IsExcludedOnAllPlatforms(candidate->config());
    if (!acceptExcluded && excluded) continue;
    if (isExcluded) *isExcluded = excluded;
    return node;
  }
  return nullptr;
}

ProjectNode* ProjectView::FindNodeForCompilingDocument(const std::string& fileName, bool includedFirst,
                                                       bool* isExcluded, bool* isCObject) const {
  static constexpr std::array<std::pair<bool, bool>, 4> withIncluded{
      {{false, false}, {true, false}, {false, true}, {true, true}}};
  static constexpr std::array<std::pair<bool, bool>, 2> without{{{true, false}, {true, true}}};
  auto attempt = [&](bool accept, bool cObject) -> ProjectNode* {
    ProjectNode* node = FindNodeForDocument(fileName, nullptr, accept, cObject, isExcluded);
    if (node && cObject && isCObject) *isCObject = true;
    return node;
  };
  if (includedFirst) {
    for (auto [accept, cObject] : withIncluded)
      if (ProjectNode* n = attempt(accept, cObject)) return n;
  } else {
    for (auto [accept, cObject] : without)
      if (ProjectNode* n = attempt(accept, cObject)) return n;
  }
  return nullptr;
}

std::optional<std::string> ProjectView::ResolveNamedFile(const std::string& fileText,
                                                         const std::string& objectFileExt) {
  if (!workspace_) return std::nullopt;
  std::optional<std::string> resolved;
  std::string text = fileText;
  if (const std::size_t dash = text.find(" - "); dash != std::string::npos) {
    // A makefile line of the build: "<makefile> - ...".
    const std::string name = text.substr(0, dash);
    for (auto& p : workspace_->projects) {
      const std::string candidate = sys::PathCat(p->projectDir(), name);
      if (sys::FileExists(candidate) & sys::isFile) {
        resolved = candidate;
        break;
      }
    }
  } else if (const std::size_t dots = text.find("..."); dots != std::string::npos) {
    const std::string head = text.substr(0, dots);
    const std::size_t space = head.find(' ');
    if (space != std::string::npos && space + 1 < head.size()) {
      const std::string name = head.substr(space + 1);
      for (auto& p : workspace_->projects) {
        ProjectNode* res = p->resourcesNode();
        ProjectNode* node = res ? res->FindByFileName(name, true) : nullptr;
        if (node) {
          resolved = node->GetFullFilePath();
          break;
        }
      }
    }
  }
  if (resolved) return resolved;
  Project* main = MainProject();
  if (ProjectNode* node = main ? main->topNode().FindByFileName(text, false) : nullptr)
    return node->GetFullFilePath();
  const IntermediateFileType type = IntermediateFileTypeFromExtension(sys::GetExtension(text));
  if (type == IntermediateFileType::none) return std::nullopt;
  const bool dotMain = DotMainFromFileName(text);
  for (auto& p : workspace_->projects) {
    ProjectConfig* config = p->FindConfig(p->buildConfigName);
    if (!config) continue;
    ProjectNode* node = FindNodeByIntermediateFileName(*p, text, type, dotMain, config, objectFileExt);
    if (!node) continue;
    std::shared_ptr<CompilerConfig> compiler;
    if (const CompilerConfigs* list = host_.compilers()) compiler = list->GetCompilerConfigByName(p->buildCompilerName);
    auto objExpr = p->GetObjDirExpression(compiler.get(), config, BitDepth(), host_.ideSettings());
    if (!objExpr) continue;
    const std::string objDir = objExpr->dir();
    NameCollisionMap& map = NameCollisions(*p, config);
    return sys::PathCat(sys::PathCat(p->projectDir(), objDir),
                        ComposeIntermediateFileName(*node, map, type, dotMain,
                                                    compiler ? compiler->objectFileExt() : objectFileExt));
  }
  return std::nullopt;
}

void ProjectView::GoToError(const std::string& line, bool noParsing, const std::string& objectFileExt) {
  ErrorLineLocation where = ParseErrorLine(line);
  std::optional<std::string> resolved;
  if (!where.hasLocation) resolved = ResolveNamedFile(where.fileText, objectFileExt);
  const std::string fileText = sys::MakeSlashPath(where.fileText);
  const std::string ext = sys::GetExtension(fileText);
  static const std::set<std::string> binaries{"a", "o", "lib", "dll", "exe", "mo", "so"};
  if (fileText.empty() || binaries.count(ext) || (!objectFileExt.empty() && ext == objectFileExt)) return;

  Project* main = MainProject();
  CodeEditorIface* editor = nullptr;
  auto open = [&](const std::string& path) {
    if (!editor && !path.empty() && !IsBinaryFile(path)) editor = host_.OpenFile(path, noParsing);
    return editor != nullptr;
  };
  if (auto found = host_.FindFilePath(fileText, main, objectFileExt)) open(*found);
  const std::string direct = resolved ? *resolved : (main ? sys::PathCat(main->projectDir(), fileText) : fileText);
  if (!editor) open(direct);
  if (!editor && ext == "c") open(sys::ChangeExtension(direct, "vx"));
  if (!editor && workspace_) {
    for (auto& p : workspace_->projects) {
      const std::string relative = sys::MakePathRelative(direct, p->projectDir());
      if (ProjectNode* node = relative.empty() ? nullptr : p->topNode().FindByRelativePath(relative, true))
        if (open(node->GetFullFilePath())) break;
    }
  }
  if (!editor && workspace_ && fileText.find('/') != std::string::npos) {
    for (auto& p : workspace_->projects)
      if (ProjectNode* node = p->topNode().FindByRelativePath(fileText, true))
        if (open(node->GetFullFilePath())) break;
  }
  if (!editor && workspace_) {
    const std::string name = sys::GetLastDirectory(fileText);
    for (auto& p : workspace_->projects)
      if (ProjectNode* node = p->topNode().FindByFileName(name, true))
        if (open(node->GetFullFilePath())) break;
  }
  if (!editor || where.line <= 0) return;
  if (editor->GoToLineNum(where.line - 1)) editor->GoToPosition(where.line - 1, where.column > 0 ? where.column - 1 : 0);
}

// -------------------------------------------------------- the shell's face

bool ProjectView::IsTargetExecutable() const {
  Project* p = MainProject();
  return p && p->GetTargetType(p->config()) == TargetTypes::executable;
}

void ProjectView::DisplayCompiler(const std::string* compiler) {
  std::shared_ptr<CompilerConfig> c;
  if (compiler && host_.compilers()) c = host_.compilers()->GetCompilerConfigByName(*compiler);
  DisplayCompilerLine(c.get());
}

bool ProjectView::PrepareCompiler(size_t projectIndex, const std::string* compiler, bool silent) {
  if (!workspace_ || projectIndex >= workspace_->projects.size()) return false;
  std::shared_ptr<CompilerConfig> c;
  if (compiler && host_.compilers()) c = host_.compilers()->GetCompilerConfigByName(*compiler);
  return PrepareCompiler(*workspace_->projects[projectIndex], c.get(), silent);
}

void ProjectView::Run(Command command, bool selection) {
  const MenuItem item = selection ? MenuItem(BuildOutputMode::normal) : std::nullopt;
  switch (command) {
    case Command::build: ProjectBuild(item); break;
    case Command::relink: ProjectLink(item); break;
    case Command::rebuild: ProjectRebuild(item); break;
    case Command::cleanTarget: ProjectCleanTarget(item); break;
    case Command::clean: ProjectClean(item); break;
    case Command::realClean: ProjectRealClean(item); break;
    case Command::regenerateMakefile: ProjectRegenerateMakefile(item); break;
    case Command::install: ProjectInstall(item); break;
    case Command::run: ProjectRun(item); break;
    case Command::browseFolder: BrowseFolder(item); break;
    case Command::settings: ShowProjectSettings(item); break;
    case Command::debugResume: DebugResume(); break;
    case Command::debugRestart: DebugRestart(); break;
    case Command::debugBreak: DebugBreak(); break;
    case Command::debugStop: DebugStop(); break;
    case Command::debugStepInto: DebugStepInto(); break;
    case Command::debugStepOver: DebugStepOver(false); break;
    case Command::debugStepOverSkip: DebugStepOver(true); break;
    case Command::debugStepOut: DebugStepOut(false); break;
    case Command::debugStepOutSkip: DebugStepOut(true); break;
  }
}

std::optional<std::string> ProjectView::CompileNodeName(const std::string& fileName) {
  bool cObject = false;
  ProjectNode* node = FindNodeForCompilingDocument(fileName, true, nullptr, &cObject);
  if (!node) return std::nullopt;
  return cObject ? sys::ChangeExtension(node->name, "c") : node->name;
}

void ProjectView::CompileDocument(const std::string& fileName) {
  bool cObject = false;
  ProjectNode* node = FindNodeForCompilingDocument(fileName, true, nullptr, &cObject);
  if (!node || !node->project()) return;
  CompileFiles(*node->project(), {node}, BuildOutputMode::normal,
               cObject ? SingleFileCompileMode::cObject : SingleFileCompileMode::normal);
}

void ProjectView::GoToError(const std::string& line, bool noParsing) {
  auto compiler = CurrentCompiler();
  GoToError(line, noParsing, compiler ? compiler->objectFileExt() : std::string("o"));
}

void ProjectView::GoToCodeLocation(const std::string& line) { GoToError(line, false); }

// ------------------------------------------------------ the tool bar's face

std::vector<ProjectConfigs> ProjectView::Projects() const {
  std::vector<ProjectConfigs> out;
  if (!workspace_) return out;
  for (auto& p : workspace_->projects) {
    ProjectConfigs c;
    for (auto& config : p->configurations) c.configNames.push_back(config->name);
    c.hasActiveConfig = p->config() != nullptr;
    c.activeConfigName = p->config() ? p->config()->name : std::string();
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<std::string> ProjectView::ActiveCompiler() const {
  return workspace_ ? workspace_->activeCompiler() : std::nullopt;
}

void ProjectView::SetActiveCompiler(const std::string& name) {
  if (!workspace_) return;
  workspace_->setActiveCompiler(std::string_view(name));
  workspace_->modified = true;
}

int ProjectView::BitDepth() const { return workspace_ ? workspace_->bitDepth : 0; }

void ProjectView::SetBitDepth(int bits) {
  if (!workspace_) return;
  workspace_->bitDepth = bits == 32 || bits == 64 ? bits : 0;
  workspace_->modified = true;
}

void ProjectView::SelectActiveConfig(const std::string& name) {
  if (!workspace_) return;
  workspace_->SelectActiveConfig(name);
  Redraw();
}

bool ProjectView::Save() { return workspace_ && workspace_->Save(); }

void ProjectView::StopAutosave() {
  if (workspace_) workspace_->StopTimer();
}

}  // namespace vide

// The project tree: the rows of the shown workspace's projects, folders,
// files and resources, their icons and text, the selection, the keys and
// clicks on the tree, and the routing of the shell's commands to the files
// that hold them (buildcommands.cpp, debugcommands.cpp, treeedit.cpp).
#include "projectview/projectview.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "buildsystem/driver/buildlog.h"
#include "project/project.h"
#include "project/workspace.h"
#include "projectview/nodeicons.h"
#include "runtime/sys/path.h"
#include "settings/colorscheme.h"

namespace vide {

namespace sys = vardo::sys;

namespace {

// MakeRow stores the node's address in the row under this role and NodeOf reads it back. The row
// does not own the node, so rows must go before their nodes are freed.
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

// Every row of a kind holds the kind's one shared icon.
const QIcon& IconFor(NodeIcons icon) { return NodeIcon(icon); }

bool IsFolderNode(const ProjectNode& node) {
  return node.type == NodeTypes::folder || node.type == NodeTypes::folderOpen;
}

// The project's top node and its standard folders start expanded.
bool StartsExpanded(const ProjectNode& node) {
  return !node.parent || (node.parent->owner && IsStandardTopFolder(node.name));
}

// Rows made before the window shows (a small tree is whole at once), and per
// later GUI turn: each batch costs a few milliseconds.
constexpr int kFirstRows = 2000;
constexpr int kRowsPerTurn = 2000;

// One flag for every view of the process, as HoldBackgroundFill is static; ScheduleFill reads it.
bool holdBackgroundFill = false;

}  // namespace

ProjectView::ProjectView(ProjectViewHost& host, QWidget* parent)
    : QWidget(parent), host_(host), pump_(MakePump()) {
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
  // eventFilter thus sees the tree's key presses before Qt's own key handling does.
  fileList_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fileList_);
  ApplyColors();
  connect(fileList_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) { NotifyCollapse(row, true); });
  connect(fileList_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) {
    ProjectNode* node = NodeOf(row);
    // A folder opened before its turn is filled now. Its entry stays in fillQueue_ and FillSome
    // skips it.
    if (node && pendingRows_.count(node)) FillRows(*node);
    ScheduleFill();
    NotifyCollapse(row, false);
  });
  fillTimer_ = new QTimer(this);
  fillTimer_->setSingleShot(true);
  // A single shot with no delay gives one batch per turn of the event loop; FillSome starts the
  // timer again while work is left.
  fillTimer_->setInterval(0);
  connect(fillTimer_, &QTimer::timeout, this, [this] { FillSome(kRowsPerTurn); });
  fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fileList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* row = fileList_->itemAt(at);
    if (!row) return;
    // A right click outside the selection replaces it, one inside keeps it, so that the menu can
    // act on several rows.
    if (!row->isSelected()) {
      fileList_->clearSelection();
      row->setSelected(true);
    }
    fileList_->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    NotifyRightClick(row, fileList_->viewport()->mapToGlobal(at), QApplication::keyboardModifiers());
  });
  connect(this, &ProjectView::BuildStateChanged, this, &ProjectView::UpdatePopupMenu);
  connect(fileList_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem*, int) { NotifyDoubleClick(QApplication::keyboardModifiers()); });
}

ProjectView::~ProjectView() {
  OnDestroy();
  DebugStop();
  if (workspace_) {
    // The queue, the pending set and the rows refer to nodes by plain pointers, so they are
    // emptied before the workspace that owns the nodes goes.
    fillTimer_->stop();
    pendingRows_.clear();
    fillQueue_.clear();
    rows_.clear();
    fileList_->clear();
    workspace_.reset();
  }
  // Only once the workspace has gone (and saved itself into it) does the
  // quick project's folder go.
  host_.DestroyTemporaryProjectDir();
}

// ------------------------------------------------------------------- rows

void ProjectView::setWorkspace(std::unique_ptr<vide::Workspace> w) {
  if (workspace_) {
    // DeleteRows walks the nodes themselves, so it has to run before the projects are cleared.
    for (auto& p : workspace_->projects) DeleteRows(p->topNode());
    workspace_->projects.clear();
    if (ProjectViewDebugger* d = host_.debugger()) d->ResetSessionData();
    workspace_.reset();
  }
  workspace_ = std::move(w);
  if (workspace_) {
    fileDialogFolder_ = resourceFileDialogFolder_ = workspace_->workspaceDir();
    // Every project's row, then the first rows of all of them together.
    for (auto& p : workspace_->projects) fileList_->addTopLevelItem(MakeRow(p->topNode()));
    FillSome(kFirstRows);
    host_.SetStatusText(Tr("Generating Makefile & Dependencies..."));
    for (auto& p : workspace_->projects) p->ModifiedAllConfigs(true, false, false, false);
    host_.SetStatusText(Tr("Initializing Debugger"));
    host_.SetStatusText("");
  }
}

void ProjectView::UpdateRowText(const ProjectNode& node) {
  QTreeWidgetItem* row = RowOf(node);
  if (!row) return;
  // For a project app that is modified and has the info Debug the text becomes "app * (Debug)"; a
  // name whose last component is empty is shown whole.
  std::string label = sys::GetLastDirectory(node.name);
  if (label.empty()) label = node.name;
  if (!drawingInProjectSettingsDialog) {
    if (node.modified) label += " *";
    if (node.type == NodeTypes::project && !node.info.empty()) label += " (" + node.info + ")";
  }
  row->setText(0, QString::fromStdString(label));
}

void ProjectView::RefreshRow(const ProjectNode& node) {
  QTreeWidgetItem* row = RowOf(node);
  if (!row) return;
  UpdateRowText(node);
  row->setIcon(0, IconFor(node.icon));
}

void ProjectView::SetDocumentNodesModified(const std::string& fileName, bool modified) {
  if (!workspace_ || fileName.empty()) return;
  for (auto& p : workspace_->projects) MarkDocumentNodes(p->topNode(), fileName, modified);
}

void ProjectView::MarkDocumentNodes(ProjectNode& top, const std::string& fileName, bool modified) {
  ProjectNode* node = top.FindByFullPath(fileName, true);
  if (!node || node->type != NodeTypes::file || node->modified == modified) return;
  // The mark is kept in the node even when its row is not made yet; MakeRow writes the text from
  // it later.
  node->modified = modified;
  UpdateRowText(*node);
}

bool ProjectView::IsDocumentInProject(const std::string& fileName) const {
  return !fileName.empty() && FindNodeForDocument(fileName, nullptr, true, false) != nullptr;
}

void ProjectView::SetRowIcon(QTreeWidgetItem* row, NodeIcons icon) {
  // The icon is stored in the node too, so that RefreshRow shows the same one again.
  if (ProjectNode* node = NodeOf(row)) node->icon = icon;
  row->setIcon(0, IconFor(icon));
}

QTreeWidgetItem* ProjectView::MakeRow(ProjectNode& node) {
  auto* row = new QTreeWidgetItem;
  row->setData(0, nodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
  // The row must be registered before UpdateRowText below, which finds it through rows_ and does
  // nothing otherwise.
  rows_[&node] = row;
  if (!node.files.empty()) {
    // Its children's rows come later; the expand control shows already.
    row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    pendingRows_.insert(&node);
    fillQueue_.push_back(&node);
  } else if (IsFolderNode(node)) {
    // A folder with nothing in it gets no expansion from FillRows, so its open icon is set here.
    node.icon = NodeIcons::openFolder;
  }
  row->setIcon(0, IconFor(node.icon));
  UpdateRowText(node);
  return row;
}

void ProjectView::FillRows(ProjectNode& node) {
  // Leaving the pending set doubles as the guard: a second call for the same node returns here and
  // cannot add the children twice.
  if (!pendingRows_.erase(&node)) return;
  QTreeWidgetItem* row = RowOf(node);
  QList<QTreeWidgetItem*> children;
  children.reserve(static_cast<qsizetype>(node.files.size()));
  // Each MakeRow may append its node to the back of the queue; the loop below puts those that
  // start expanded at the front as well. It runs backwards, so children a and b end up as a, b.
  for (auto& child : node.files) children.append(MakeRow(*child));
  // Folders that start expanded are filled next, in their order.
  for (auto it = node.files.rbegin(); it != node.files.rend(); ++it)
    if (StartsExpanded(**it) && pendingRows_.count(it->get())) fillQueue_.push_front(it->get());
  // One insertion for all of them: the view lays the rows out once.
  row->insertChildren(row->childCount(), children);
  // MakeRow forced the expand control on; from here on real children decide, so it goes when the
  // last one is removed.
  row->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  if (StartsExpanded(node)) {
    // Qt sends the expand notification, which shows the open folder.
    row->setExpanded(true);
    if (IsFolderNode(node)) SetRowIcon(row, NodeIcons::openFolder);
  }
}

// A node is filled whole, so the count is a target and not a limit: with 2000 rows to make, a node
// of 5000 children is filled completely and ends the batch at -3000.
void ProjectView::FillSome(int rows) {
  while (rows > 0 && !fillQueue_.empty()) {
    ProjectNode* node = fillQueue_.front();
    fillQueue_.pop_front();
    // The address alone is looked up before the node is read, because entries of deleted or
    // already filled nodes stay in the queue.
    if (!pendingRows_.count(node)) continue;
    rows -= static_cast<int>(node->files.size());
    FillRows(*node);
  }
  // With nothing pending the remaining entries are stale, and dropping them keeps ScheduleFill
  // from starting the timer for no work.
  if (pendingRows_.empty()) fillQueue_.clear();
  ScheduleFill();
}

void ProjectView::ScheduleFill() {
  if (!fillQueue_.empty() && !holdBackgroundFill && !fillTimer_->isActive()) fillTimer_->start();
}

// Ends because each pending node has a queue entry: MakeRow adds to both, and the queue is emptied
// only when nothing is pending. A held background fill does not matter, since only the timer is
// held.
void ProjectView::FinishFilling() {
  while (!pendingRows_.empty()) FillSome(kRowsPerTurn);
}

// Only the flag changes; a view goes on filling at its next ScheduleFill, such as when a row is
// expanded.
void ProjectView::HoldBackgroundFill(bool hold) { holdBackgroundFill = hold; }

// Climbs to the nearest ancestor with a row, then fills one level per return: for a/b/c with only
// a shown, filling a makes b and filling b makes c. Null when the top node has no row or the node
// is not among its parent's children.
QTreeWidgetItem* ProjectView::EnsureRow(const ProjectNode& node) {
  if (QTreeWidgetItem* row = RowOf(node)) return row;
  if (!node.parent || !EnsureRow(*node.parent)) return nullptr;
  FillRows(*node.parent);
  return RowOf(node);
}

void ProjectView::AddNode(ProjectNode& node, QTreeWidgetItem* parentRow) {
  QTreeWidgetItem* row = MakeRow(node);
  if (parentRow) parentRow->addChild(row);
  else fileList_->addTopLevelItem(row);
  FillSome(kFirstRows);
}

void ProjectView::AddNode(ProjectNode& node) {
  QTreeWidgetItem* parentRow = node.parent ? RowOf(*node.parent) : nullptr;
  if (node.parent && (!parentRow || pendingRows_.count(node.parent))) {
    return;  // the fill makes the row with its parent's other children
  }
  // The row goes to its place in the model's order: a project's among the
  // workspace's projects, a node's among its siblings that have rows.
  int index = 0;
  if (!node.parent) {
    if (workspace_)
      for (auto& p : workspace_->projects) {
        if (&p->topNode() == &node) break;
        ++index;
      }
    // Projects ahead of this one may have no rows yet, so the position is cut to the rows there
    // are.
    index = std::min(index, fileList_->topLevelItemCount());
  } else {
    for (auto& sibling : node.parent->files) {
      if (sibling.get() == &node) break;
      // Siblings without rows do not count: behind a and b with only a shown, the new row goes to
      // index 1.
      if (RowOf(*sibling)) ++index;
    }
  }
  QTreeWidgetItem* row = MakeRow(node);
  if (parentRow) parentRow->insertChild(index, row);
  else fileList_->insertTopLevelItem(index, row);
  if (pendingRows_.count(&node)) fillQueue_.push_front(&node);  // before what was waiting
  // A project read again has fresh nodes: the files open with unsaved edits
  // get their marks back.
  if (!node.parent)
    for (Document* d : host_.Documents())
      if (d && d->IsModified() && !d->FileName().empty()) MarkDocumentNodes(node, d->FileName());
  FillSome(kFirstRows);
}

void ProjectView::DeleteRows(ProjectNode& node) {
  // Children go first because deleting a tree item also deletes the items below it, which would
  // leave their entries in rows_ dangling.
  for (auto& child : node.files) DeleteRows(*child);
  pendingRows_.erase(&node);
  auto it = rows_.find(&node);
  if (it == rows_.end()) return;
  QTreeWidgetItem* row = it->second;
  rows_.erase(it);
  delete row;  // children's rows are gone already
}

void ProjectView::DeleteNode(ProjectNode& node) { DeleteRows(node); }

// Empties the subtree from the leaves up. Each round relies on DeleteFromParent taking the first
// child out of files. The node's rows go before it leaves its parent, and nothing reads the node
// after that; a top node has no parent and loses only its rows and children.
void ProjectView::RemoveNode(ProjectNode& node) {
  while (!node.files.empty()) RemoveNode(*node.files.front());
  DeleteRows(node);
  if (node.parent) node.DeleteFromParent();
}

QTreeWidgetItem* ProjectView::RowOf(const ProjectNode& node) const {
  auto it = rows_.find(&node);
  return it == rows_.end() ? nullptr : it->second;
}

// A linear scan over the rows made so far; a node still waiting for its row is not found.
ProjectNode* ProjectView::NodeWithId(std::uint64_t id) const {
  for (const auto& [node, row] : rows_)
    if (node->id() == id) return const_cast<ProjectNode*>(node);
  return nullptr;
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

// Moves between project rows and wraps at both ends. With three projects, from a file in the
// second, down leads to the third and up to the second's own row; from the first project's row, up
// leads to the third.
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
  // The top node stands for the project's folder; below it the node's path is joined to that
  // folder.
  host_.ShellOpen(node == &p->topNode() ? p->projectDir() : sys::PathCat(p->projectDir(), node->path()));
  return true;
}

void ProjectView::ExpandRowsToRoot(const ProjectNode& node) {
  QTreeWidgetItem* row = EnsureRow(node);
  for (QTreeWidgetItem* up = row ? row->parent() : nullptr; up; up = up->parent()) up->setExpanded(true);
  if (row) fileList_->scrollToItem(row);
}

bool ProjectView::OpenSelectedNodes(bool noParsing) {
  // True for a selected file even when it did not open: the editor said why.
  bool anyFile = false;
  // SelectedNodes returns a list of its own, so a selection that changes while a file opens does
  // not disturb the loop.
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

// False makes eventFilter swallow the key, true lets the tree handle it too. The order of the
// tests matters: Alt with an arrow works without a current row, and Alt+Enter is taken before the
// other Enter cases.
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
        // Shift turns the first argument to false; with Ctrl the other projects' rows are written
        // again as well.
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
      ShowNodePropertiesFor(*node);
      return false;
    }
    // With Ctrl or Shift held, or on a file, Enter falls through to OpenSelectedNodes below.
    if (enter && !ctrl && !shift && container) {
      // Enter on a project, folder or the resources row adds files to it.
      AddFiles(node->isInResources());
      return false;
    }
  }
  // Outside the block above, since it works on the selection and needs no current row.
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
    // Returning true ends the event here, so Qt's tree does not react to a consumed key.
    if (!NotifyKeyDown(key->key(), key->modifiers())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ProjectView::ApplyColors() {
  const IDEColorScheme* scheme = host_.colorScheme();
  if (!scheme) return;
  // The scheme's colours are joined with a full alpha byte: 0x336699 becomes 0xFF336699, opaque.
  auto color = [](Color c) { return QColor(QRgb(0xFF000000u | c)); };
  QPalette palette = fileList_->palette();
  palette.setColor(QPalette::Base, color(scheme->projectViewBackground));
  palette.setColor(QPalette::Text, color(scheme->projectViewText));
  palette.setColor(QPalette::Highlight, color(scheme->selectionColor));
  palette.setColor(QPalette::HighlightedText, color(scheme->selectionText));
  fileList_->setPalette(palette);
}

void ProjectView::Redraw() {
  // Only the projects' own rows get new text; the rest are merely repainted.
  if (workspace_)
    for (auto& p : workspace_->projects) UpdateRowText(p->topNode());
  fileList_->viewport()->update();
}

// ------------------------------------------------------------------ helpers

Project* ProjectView::MainProject() const {
  // The pointer set by the shell wins; the workspace's first project serves while it is null.
  if (project) return project;
  return workspace_ && !workspace_->projects.empty() ? workspace_->projects.front().get() : nullptr;
}

Project* ProjectView::CurrentRowProject() const {
  ProjectNode* node = NodeOf(fileList_->currentItem());
  return node ? node->project() : nullptr;
}

// ------------------------------------------------------- the shell's commands

void ProjectView::Run(Command command, bool selection) {
  // Without a selection the item is empty, so the command does not act on the tree's selection;
  // the debug commands below take no item.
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

}  // namespace vide

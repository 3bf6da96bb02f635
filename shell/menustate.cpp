// The menu-state rules of the workspace window: which items are enabled,
// checked, shown and named, and which keys they hold, for the state of the
// project, the build, the debugger and the active document; and what the tool
// bar's boxes list and select. The items are built in shell/menus.cpp and do
// their work in shell/commands.cpp.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMdiSubWindow>

#include <set>

#include "debugger/views/callstackview.h"
#include "debugger/views/threadsview.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/menus.h"
#include "shell/formdocks.h"
#include "shell/plaineditor.h"

namespace vide {

// Project, build and debug ------------------------------------------------------------

bool IDEWorkSpace::hasOpenedCodeEditors() const {
  for (QMdiSubWindow* w : subWindowList()) {
    Document* d = DocumentOf(w);
    if (d && d->DocumentKind() == Document::Kind::codeEditor && w->isVisible() && !d->FileName().empty())
      return true;
  }
  return false;
}

bool IDEWorkSpace::areDebugMenusUnavailable() const {
  return !project() || !projectView_->IsTargetExecutable() ||
         projectView_->BuildInProgress() == BuildState::buildingMainProject;
}

void IDEWorkSpace::UpdateMenus() {
  const bool none = !project();
  for (QAction* a : {projectAddItem, projectSettingsItem, projectBrowseItem, viewProjectViewItem}) a->setEnabled(!none);
  if (toolBar_)
    for (QComboBox* b : {toolBar_->activeConfig(), toolBar_->activeCompilers(), toolBar_->activeBitDepth()})
      if (b) b->setEnabled(!none);
  UpdateQuickProjectItem();
  // A project opened, closed or read again, or a node renamed, changes what the item names.
  UpdateCompileItem(ActiveDocument());
  UpdateBuildMenus();
  UpdateDebugMenus();
}

void IDEWorkSpace::UpdateQuickProjectItem() { projectQuickItem->setEnabled(!project() && hasOpenedCodeEditors()); }

void IDEWorkSpace::UpdateBuildMenus() {
  const bool open = project();
  const bool building = open && projectView_->BuildInProgress() != BuildState::none;
  const bool unavailable = !open || building;
  projectNewItem->setEnabled(!building);
  projectOpenItem->setEnabled(!building);
  projectRunItem->setEnabled(!building && open && projectView_->IsTargetExecutable());
  projectCloseItem->setEnabled(!unavailable);
  projectBuildItem->setEnabled(true);
  if (unavailable) {
    projectBuildItem->setText(WithMnemonic(tr("Stop Build"), 'B'));
    projectBuildItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Pause));
  } else {
    projectBuildItem->setText(WithMnemonic(tr("Build"), 'B'));
    projectBuildItem->setShortcut(QKeySequence("F7"));
  }
  for (QAction* a : {projectLinkItem, projectRebuildItem, projectCleanItem, projectRegenerateItem,
                     projectCleanTargetItem, projectRealCleanItem, projectInstallItem})
    a->setEnabled(!unavailable);
  if (projectCompileItem) projectCompileItem->setEnabled(!unavailable);
}

void IDEWorkSpace::UpdateDebugMenus() {
  const bool u = areDebugMenusUnavailable();
  const bool running = isDebuggerRunning(), stopped = isDebuggerStopped();
  const bool active = debugger_ && debugger_->IsActive();
  debugStartItem->setEnabled(!(u || running));
  const QString word = active ? tr("Resume") : tr("Start");
  debugStartItem->setText(WithMnemonic(word, active ? 'R' : 'S'));
  debugStartItem->setToolTip(word);
  debugBreakItem->setEnabled((running || (debugger_ && debugger_->IsEvaluating())) && !u);
  debugStopItem->setEnabled(active && !u);
  debugRestartItem->setEnabled(active && !u);
  for (QAction* a : {debugStepIntoItem, debugStepOverItem, debugSkipStepOverItem}) a->setEnabled(!(u || running));
  debugStepOutItem->setEnabled(stopped && !u);
  debugSkipStepOutItem->setEnabled(stopped && !u);
  if (onDebugMenusUpdated) onDebugMenusUpdated();
}

// Items that follow the active document and the focus ---------------------------------

// View Designer / View Code: the item for the active document's other face
// holds F8; the item for the face in front is hidden.
void IDEWorkSpace::UpdateDesignerCodeItems(Document* doc, bool isActiveChild) {
  const Document::Kind kind = doc ? doc->DocumentKind() : Document::Kind::other;
  if (kind != Document::Kind::codeEditor && kind != Document::Kind::designer) {
    viewDesignerItem->setVisible(false);
    viewCodeItem->setVisible(false);
    return;
  }
  const bool code = kind == Document::Kind::codeEditor;
  QAction* front = code ? viewCodeItem : viewDesignerItem;
  QAction* other = code ? viewDesignerItem : viewCodeItem;
  other->setVisible(true);
  if (isActiveChild) {
    front->setVisible(false);
    other->setShortcut(QKeySequence("F8"));
  } else {
    front->setVisible(true);
    front->setShortcut(QKeySequence("F8"));
    other->setShortcut({});
  }
}

void IDEWorkSpace::UpdateSheetMenuItems(bool sheetShowsProperties) {
  const bool sheetActive = sheet->isVisible() && InsideOf(QApplication::focusWidget(), sheet);
  if (sheetActive) {
    viewMethodsItem->setVisible(sheetShowsProperties);
    viewPropertiesItem->setVisible(!sheetShowsProperties);
    (sheetShowsProperties ? viewMethodsItem : viewPropertiesItem)->setShortcut(QKeySequence("F4"));
  } else {
    viewMethodsItem->setVisible(true);
    viewPropertiesItem->setVisible(true);
    viewMethodsItem->setShortcut(sheetShowsProperties ? QKeySequence("F4") : QKeySequence());
    viewPropertiesItem->setShortcut(sheetShowsProperties ? QKeySequence() : QKeySequence("F4"));
  }
}

// Edit menu: the document's own items (none without a document).
void IDEWorkSpace::MergeEditMenu(Document* doc) {
  editMenuPlacement.Merge(doc && doc->EditMenu() ? doc->EditMenu()->actions() : QList<QAction*>{});
}

void IDEWorkSpace::FocusChanged(QWidget*, QWidget* now) {
  if (closing_ || !now) return;
  // The Edit menu belongs to whoever has the focus: the output panel or the active document.
  if (InsideOf(now, outputView)) {
    editMenuPlacement.Merge(outputView->editMenu()->actions());
  } else if (TextLogView* view = InsideOf(now, callStackView) ? static_cast<TextLogView*>(callStackView)
                                 : InsideOf(now, threadsView) ? static_cast<TextLogView*>(threadsView)
                                                              : nullptr) {
    editMenuPlacement.Merge(view->editMenu()->actions());
  } else if (InsideOf(now, this)) {
    MergeEditMenu(ActiveDocument());
  }
  if (InsideOf(now, sheet)) UpdateSheetMenuItems(sheet->sheetSelected() == SheetType::properties);
}

// Project > Compile <file>: there while a code editor of a project file is
// active; it goes with the document that made it.
void IDEWorkSpace::UpdateCompileItem(Document* doc) {
  std::optional<std::string> name;
  if (doc && doc->DocumentKind() == Document::Kind::codeEditor && project())
    name = projectView_->CompileNodeName(doc->FileName());
  if (!name) {
    if (projectCompileItem) delete projectCompileItem.data();
    projectCompileItem = nullptr;
    return;
  }
  if (!projectCompileItem) {
    auto* item = new QAction(this);
    item->setShortcut(QKeySequence("Ctrl+F7"));
    item->setShortcutContext(Qt::ApplicationShortcut);
    // The compile runs once the item's signal is over: a document not compiled coming to the front deletes the item.
    ConnectQueued(item, [this] { MenuCompileActiveDocument(); });
    projectMenu->addAction(item);
    frame_.addAction(item);
    projectCompileItem = item;
  }
  projectCompileItem->setText(WithMnemonic(tr("Compile %1").arg(QString::fromStdString(*name)), 'C'));
  projectCompileItem->setEnabled(projectView_->BuildInProgress() == BuildState::none);
}

// Tool bar boxes ----------------------------------------------------------------------

void IDEWorkSpace::UpdateToolBarActiveConfigs(bool selectionOnly) {
  if (!toolBar_) return;
  QComboBox* box = toolBar_->activeConfig();
  WorkspaceModel* ws = workspace();
  auto sortRows = [box] { box->model()->sort(0, Qt::AscendingOrder); };
  if (!selectionOnly) {
    box->clear();
    box->addItem(tr("(Mixed)"), 1);
    if (ws) {
      std::set<std::string> names;
      for (const ProjectConfigs& p : ws->Projects())
        for (const std::string& n : p.configNames)
          if (!n.empty()) names.insert(n);
      for (const std::string& n : names) box->addItem(QString::fromStdString(n), 0);
    } else {
      sortRows();
      box->setCurrentIndex(box->findData(1));
      return;
    }
  } else if (!ws) {
    box->setCurrentIndex(box->findData(1));
    return;
  }
  bool agree = false;
  std::string common;
  if (project()) {
    const std::vector<ProjectConfigs> projects = ws->Projects();
    for (const ProjectConfigs& p : projects)
      if (p.hasActiveConfig && !p.activeConfigName.empty()) {
        common = p.activeConfigName;
        agree = true;
        break;
      }
    if (agree)
      for (const ProjectConfigs& p : projects)
        if (p.hasActiveConfig && p.activeConfigName != common) agree = false;
  }
  if (!selectionOnly) sortRows();
  if (agree) {
    // No row of that exact text: nothing is selected.
    box->setCurrentIndex(box->findText(QString::fromStdString(common), Qt::MatchExactly | Qt::MatchCaseSensitive));
    return;
  }
  box->setCurrentIndex(box->findData(1));
}

void IDEWorkSpace::UpdateToolBarCompilers() {
  if (!toolBar_) return;
  QComboBox* box = toolBar_->activeCompilers();
  WorkspaceModel* ws = workspace();
  const std::optional<std::string> active = ws ? ws->ActiveCompiler() : std::nullopt;
  box->clear();
  int selected = -1;
  if (compilerList_)
    for (const std::string& name : compilerList_->Names()) {
      box->addItem(QString::fromStdString(name));
      if (active && name == *active && selected < 0) selected = box->count() - 1;
    }
  if (selected < 0 && box->count() > 0) selected = 0;
  box->setCurrentIndex(selected);
  QComboBox* bits = toolBar_->activeBitDepth();
  bits->setCurrentIndex(bits->findData(ws ? ws->BitDepth() : 0));
}

// Graphics driver ---------------------------------------------------------------------

void IDEWorkSpace::SetDisplayDriver(const QString& driver) {
  displayDriver_ = driver;
  driverItems[driver == "OpenGL" ? 1 : 0]->setChecked(true);
  UpdateRubberDuckItem();
}

// Rubber duck -------------------------------------------------------------------------

void IDEWorkSpace::SetRubberDuckFactory(RubberDuckFactory factory) {
  rubberDuckFactory_ = std::move(factory);
  UpdateRubberDuckItem();
}

void IDEWorkSpace::SetRubberDuckModel(const QString& modelFile) {
  rubberDuckModel_ = modelFile;
  UpdateRubberDuckItem();
}

void IDEWorkSpace::UpdateRubberDuckItem() {
  const bool available = rubberDuckFactory_ && !rubberDuckModel_.isEmpty() &&
                         displayDriver_.compare(QLatin1String("OpenGL"), Qt::CaseInsensitive) == 0;
  debugRubberDuckItem->setEnabled(available);
  // The duck is drawn by OpenGL only: another driver takes it away.
  if (!available && rubberDuck_) MenuRubberDuck(false);
}

}  // namespace vide

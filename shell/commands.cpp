// The commands of the workspace window: every fixed menu item joined to what
// it does, and the handlers behind them. The items are built in the menu
// table (shell/menus.cpp); when one is enabled, checked or renamed is menu
// state (shell/menustate.cpp).
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QUrl>

#include "debugger/views/factories.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/formdocks.h"
#include "shell/placeholders.h"

namespace vide {

void IDEWorkSpace::ConnectCommands() {
  using C = ProjectViewService::Command;
  connect(fileCloseItem, &QAction::triggered, this, [this] { closeActiveSubWindow(); });
  connect(fileSaveItem, &QAction::triggered, this, [this] {
    auto* e = dynamic_cast<PlainCodeEditor*>(ActiveDocument());
    if (!e) return;
    if (e->FileName().empty())
      fileSaveAsItem->trigger();
    else if (!e->Save())
      SetStatusText(tr("Unable to save %1").arg(QString::fromStdString(e->FileName())));
    else
      OnDocumentSaved(e->FileName());
  });
  connect(fileSaveAllItem, &QAction::triggered, this, &IDEWorkSpace::MenuFileSaveAll);
  connect(fileNewItem, &QAction::triggered, this, [this] {
    QWidget* editor = documentFactory_ ? documentFactory_(QString(), DocumentOptions{}) : nullptr;
    if (!editor) {
      editor = new PlainCodeEditor;
      editor->setWindowTitle(tr("Untitled"));
    }
    AddDocument(editor);
    UpdateDockedViewsLayout(false);
  });
  connect(fileSaveAsItem, &QAction::triggered, this, [this] {
    auto* e = dynamic_cast<PlainCodeEditor*>(ActiveDocument());
    if (!e) return;
    const QString path = QFileDialog::getSaveFileName(this, tr("Save As"), QString::fromStdString(e->FileName()));
    if (path.isEmpty()) return;
    if (!e->SaveAs(path))
      SetStatusText(tr("Unable to save %1").arg(path));
    else
      OnDocumentSaved(e->FileName());
  });
  // Commands whose windows come with later parts of the IDE say so instead of doing nothing.
  connect(projectCloseItem, &QAction::triggered, this, [this] {
    if (!projectView_ || DontTerminateDebugSession(tr("Project Close"))) return;
    CloseWorkspace();
  });
  connect(projectOpenItem, &QAction::triggered, this, &IDEWorkSpace::MenuProjectOpen);
  connect(globalSettingsItem, &QAction::triggered, this, [this] {
    if (globalSettingsCommand)
      globalSettingsCommand();
    else
      SetStatusText(tr("%1 is not available yet.").arg(globalSettingsItem->text().remove('&')));
  });
  for (QAction* a : {findInFilesItem, replaceInFilesItem})
    connect(a, &QAction::triggered, this, [this, a] {
      if (findInFilesCommand)
        findInFilesCommand(a == replaceInFilesItem);
      else
        SetStatusText(tr("%1 is not available yet.").arg(a->text().remove('&')));
    });
  connect(projectNewItem, &QAction::triggered, this, [this] {
    if (DontTerminateDebugSession(tr("New Project"))) return;
    if (newProjectCommand)
      newProjectCommand(QString(), QString());
    else
      SetStatusText(tr("%1 is not available yet.").arg(projectNewItem->text().remove('&')));
  });
  connect(projectQuickItem, &QAction::triggered, this, [this] {
    SetStatusText(tr("%1 is not available yet.").arg(projectQuickItem->text().remove('&')));
  });
  connect(fileOpenItem, &QAction::triggered, this, &IDEWorkSpace::MenuFileOpen);
  connect(projectAddItem, &QAction::triggered, this, &IDEWorkSpace::MenuProjectAdd);
  connect(exitItem, &QAction::triggered, &frame_, &QWidget::close);
  connect(projectBuildItem, &QAction::triggered, this, [this] {
    if (!projectView_) return;
    if (projectView_->BuildInProgress() != BuildState::none)
      projectView_->SetStopBuild(true);
    else
      RunProjectCommand(C::build);
  });
  const std::pair<QAction*, C> forwarded[] = {
      {projectSettingsItem, C::settings}, {projectBrowseItem, C::browseFolder}, {projectRunItem, C::run},
      {projectLinkItem, C::relink},       {projectRebuildItem, C::rebuild},     {projectRegenerateItem, C::regenerateMakefile},
      {projectInstallItem, C::install},   {debugRestartItem, C::debugRestart},  {debugStopItem, C::debugStop},
      {debugStepIntoItem, C::debugStepInto}, {debugStepOverItem, C::debugStepOver},
      {debugSkipStepOverItem, C::debugStepOverSkip}, {debugStepOutItem, C::debugStepOut},
      {debugSkipStepOutItem, C::debugStepOutSkip}};
  for (auto [item, command] : forwarded)
    connect(item, &QAction::triggered, this, [this, command = command] { RunProjectCommand(command); });
  for (auto [item, command] : {std::pair{projectCleanTargetItem, C::cleanTarget}, std::pair{projectCleanItem, C::clean},
                               std::pair{projectRealCleanItem, C::realClean}})
    connect(item, &QAction::triggered, this, [this, command = command] {
      if (debugger_) debugger_->Stop();
      RunProjectCommand(command);
    });
  connect(debugRubberDuckItem, &QAction::triggered, this, &IDEWorkSpace::MenuRubberDuck);
  connect(debugBreakItem, &QAction::triggered, this, [this] {
    if (projectView_ && projectView_->BuildInProgress() == BuildState::none) RunProjectCommand(C::debugBreak);
  });
  connect(debugStartItem, &QAction::triggered, this, [this] {
    if (debugger_ && debugger_->IsActive())
      RunProjectCommand(C::debugResume);
    else
      MenuDebugStart();
  });

  connect(viewProjectViewItem, &QAction::triggered, this, [this] {
    if (projectViewDock_) {
      projectViewDock_->show();
      projectViewDock_->raise();
      DockVisibilityChanged();
    }
  });
  // The designer and the code are two documents of one file; F8 goes between them.
  connect(viewDesignerItem, &QAction::triggered, this, [this] {
    Document* doc = ActiveDocument();
    if (!doc) return;
    if (doc->DocumentKind() == Document::Kind::designer) {
      if (QMdiSubWindow* w = activeSubWindow() ? activeSubWindow() : currentSubWindow()) {
        w->show();
        setActiveSubWindow(w);
        w->widget()->setFocus();
      }
      return;
    }
    doc->ViewDesigner();
  });
  connect(viewCodeItem, &QAction::triggered, this, [this] {
    Document* doc = ActiveDocument();
    if (!doc) return;
    Document* code = doc->DocumentKind() == Document::Kind::designer ? doc->CodeEditorDocument() : doc;
    for (QMdiSubWindow* w : subWindowList())
      if (code && DocumentOf(w) == code) {
        w->show();
        setActiveSubWindow(w);
        w->widget()->setFocus();
        return;
      }
  });
  connect(viewPropertiesItem, &QAction::triggered, this, [this] {
    sheet->setSheetSelected(SheetType::properties);
    sheet->Show();
  });
  connect(viewMethodsItem, &QAction::triggered, this, [this] {
    sheet->setSheetSelected(SheetType::methods);
    sheet->Show();
  });
  connect(viewToolBoxItem, &QAction::triggered, this, [this] { toolBox->Show(); });
  connect(viewOutputItem, &QAction::triggered, this, [this] { outputView->Show(); });
  connect(viewWatchesItem, &QAction::triggered, this, [this] { watchesView->Show(); });
  connect(viewThreadsItem, &QAction::triggered, this, [this] { threadsView->Show(); });
  connect(viewBreakpointsItem, &QAction::triggered, this, [this] { breakpointsView->Show(); });
  connect(viewCallStackItem, &QAction::triggered, this, [this] { callStackView->Show(); });
  connect(viewAllDebugViewsItem, &QAction::triggered, this, [this] {
    outputView->Show();
    watchesView->Show();
    threadsView->Show();
    callStackView->Show();
    breakpointsView->Show();
  });
  connect(viewColorPickerItem, &QAction::triggered, this, [this] { QColorDialog::getColor(Qt::white, this); });
  for (int i = 0; i < 2; ++i)
    connect(driverItems[i], &QAction::triggered, this, [this, i] { MenuSelectDriver(i); });

  connect(windowCloseAllItem, &QAction::triggered, this, &QMdiArea::closeAllSubWindows);
  connect(windowNextItem, &QAction::triggered, this, &QMdiArea::activateNextSubWindow);
  connect(windowPreviousItem, &QAction::triggered, this, &QMdiArea::activatePreviousSubWindow);
  connect(windowCascadeItem, &QAction::triggered, this, &QMdiArea::cascadeSubWindows);
  connect(windowTileHorizontallyItem, &QAction::triggered, this, [this] { TileDocuments(true); });
  connect(windowTileVerticallyItem, &QAction::triggered, this, [this] { TileDocuments(false); });
  connect(windowArrangeIconsItem, &QAction::triggered, this, &IDEWorkSpace::ArrangeIcons);
  connect(windowWindowsItem, &QAction::triggered, this, &IDEWorkSpace::MenuWindows);

  connect(helpApiReferenceItem, &QAction::triggered, this, &IDEWorkSpace::MenuHelpApiReference);
  for (QAction* a : {helpOrthemisItem, helpDocFolderItem, helpSamplesFolderItem, helpExtrasFolderItem})
    connect(a, &QAction::triggered, this, [this, a] {
      SetStatusText(tr("%1 is not installed.").arg(a->text().remove('&')));
    });
  connect(helpForumsItem, &QAction::triggered, this, [] {
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://vardo-ide.invalid/forums")));
  });
  connect(helpAboutItem, &QAction::triggered, this, [this] {
    if (aboutCommand) {
      aboutCommand();
      return;
    }
    QMessageBox::about(this, tr("About Vardo IDE"),
                       tr("Vardo IDE %1\nAn IDE for the Vx language.").arg(QCoreApplication::applicationVersion()));
  });
}

// Project and debug commands ---------------------------------------------------

bool IDEWorkSpace::DontTerminateDebugSession(const QString& title) {
  if (!debugger_ || !debugger_->IsActive()) return false;
  const std::string text = tr("Do you want to terminate the debugging session in progress?").toStdString();
  return prompter()->Ask(title.toStdString(), text, PromptButtons::yesNo) != PromptAnswer::yes;
}

void IDEWorkSpace::RunProjectCommand(ProjectViewService::Command command) {
  if (!projectView_) return;
  const bool selection = projectView_->Widget() && InsideOf(QApplication::focusWidget(), projectView_->Widget());
  projectView_->Run(command, selection);
}

void IDEWorkSpace::MenuDebugStart() {
  if (!projectView_) return;
  debugStartItem->setEnabled(false);
  if (!projectView_->DebugStart()) debugStartItem->setEnabled(true);
}

void IDEWorkSpace::MenuCompileActiveDocument() {
  Document* doc = ActiveDocument();
  if (projectView_ && doc) projectView_->CompileDocument(doc->FileName());
}

void IDEWorkSpace::MenuFileSaveAll() {
  for (QMdiSubWindow* w : subWindowList())
    if (auto* e = dynamic_cast<PlainCodeEditor*>(w->widget()))
      if (e->IsModified() && !e->Save()) SetStatusText(tr("Unable to save %1").arg(w->windowTitle()));
}

// Tool bar boxes -------------------------------------------------------------------

namespace {
// The compiler configuration of that name; none when the list has none of that name.
std::optional<std::string> ListedCompiler(const CompilerList* list, const std::optional<std::string>& name) {
  std::optional<std::string> config;
  if (name && list)
    for (const std::string& n : list->Names())
      if (n == *name) config = n;
  return config;
}
}  // namespace

void IDEWorkSpace::SelectCompilerOrBitDepth(std::optional<std::string> compiler, std::optional<int> bits) {
  WorkspaceModel* ws = workspace();
  if (!ws || !projectView_) return;
  const std::optional<std::string> active = ws->ActiveCompiler();
  if (compiler && active && *compiler == *active) return;
  const bool building = projectView_->BuildInProgress() != BuildState::none;
  const std::optional<std::string> name = compiler ? compiler : active;
  const std::optional<std::string> config = ListedCompiler(compilerList_, name);
  if (compiler)
    ws->SetActiveCompiler(*compiler);
  else
    ws->SetBitDepth(*bits);
  projectView_->ShowBuildLog(!building);
  if (!building) projectView_->DisplayCompiler(config ? &*config : nullptr);
  const size_t count = ws->Projects().size();
  for (size_t i = 0; i < count; ++i) projectView_->PrepareCompiler(i, config ? &*config : nullptr, building);
  ws->Save();
}

void IDEWorkSpace::UpdateCompilerConfigs(bool silent) {
  UpdateToolBarCompilers();
  WorkspaceModel* ws = workspace();
  if (!ws || !projectView_) return;
  const bool building = projectView_->BuildInProgress() != BuildState::none;
  const std::optional<std::string> config = ListedCompiler(compilerList_, ws->ActiveCompiler());
  if (!silent && !building) {
    projectView_->ShowBuildLog(true);
    projectView_->DisplayCompiler(config ? &*config : nullptr);
  }
  const size_t count = ws->Projects().size();
  for (size_t i = 0; i < count; ++i)
    projectView_->PrepareCompiler(i, config ? &*config : nullptr, silent || building);
}

// Graphics driver ----------------------------------------------------------------

void IDEWorkSpace::MenuSelectDriver(int id) {
  SetDisplayDriver(id == 1 ? "OpenGL" : "GDI");
  emit DriverChanged(id == 1 ? QStringLiteral("OpenGL") : QStringLiteral("Default"));
}

// Rubber duck ---------------------------------------------------------------------

void IDEWorkSpace::MenuRubberDuck(bool show) {
  if (show && !rubberDuck_ && debugRubberDuckItem->isEnabled() && rubberDuckFactory_)
    rubberDuck_ = rubberDuckFactory_(&frame_, rubberDuckModel_);
  if (show && rubberDuck_) {
    rubberDuck_->show();
  } else if (rubberDuck_) {
    rubberDuck_->hide();
    rubberDuck_->deleteLater();
    rubberDuck_ = nullptr;
  }
  debugRubberDuckItem->setChecked(rubberDuck_ != nullptr);
}

// Window menu --------------------------------------------------------------------

void IDEWorkSpace::TileDocuments(bool horizontally) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : subWindowList())
    if (!w->isMinimized() && w->isVisible()) windows.push_back(w);
  if (windows.isEmpty()) return;
  const QRect area = viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    windows[i]->showNormal();
    if (horizontally) {
      const int h = area.height() / n;
      windows[i]->setGeometry(0, i * h, area.width(), h);
    } else {
      const int w = area.width() / n;
      windows[i]->setGeometry(i * w, 0, w, area.height());
    }
  }
}

void IDEWorkSpace::ArrangeIcons() {
  int x = 0;
  const int y = viewport()->height();
  for (QMdiSubWindow* w : subWindowList())
    if (w->isMinimized()) {
      w->move(x, y - w->height());
      x += w->width();
    }
}

void IDEWorkSpace::MenuWindows() {
  QStringList names;
  const QList<QMdiSubWindow*> windows = subWindowList();
  for (QMdiSubWindow* w : windows) names << w->windowTitle();
  if (names.isEmpty()) return;
  bool ok = false;
  const QString chosen = QInputDialog::getItem(this, tr("Windows"), tr("Select window:"), names, 0, false, &ok);
  if (!ok) return;
  const int i = static_cast<int>(names.indexOf(chosen));
  if (i >= 0) setActiveSubWindow(windows[i]);
}

}  // namespace vide

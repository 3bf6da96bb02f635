#include "shell/ideworkspace.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProcess>
#include <QStatusBar>

#include <set>

#include "shell/idemainframe.h"
#include "shell/idetoolbar.h"
#include "shell/keystate.h"
#include "shell/logbox.h"
#include "shell/messageboxprompter.h"
#include "shell/placeholders.h"
#include "debugger/views/factories.h"
#include "shell/debuggerlink.h"
#include "shell/translate.h"

namespace vide {

// Construction ---------------------------------------------------------------

namespace {
QLabel* NewField(const QString& text, int width) {
  auto* f = new QLabel(text);
  f->setFixedWidth(width);
  f->setAlignment(Qt::AlignCenter);
  return f;
}
}  // namespace

IDEWorkSpace::IDEWorkSpace(IDEMainFrame& frame) : QMdiArea(&frame), frame_(frame) {
  setObjectName("ideWorkSpace");
  setBackground(QColor(85, 85, 85));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setActivationOrder(QMdiArea::ActivationHistoryOrder);

  messageBoxes_ = std::make_unique<MessageBoxPrompter>(&frame);
  caretPosField_ = NewField(QString(), 150);
  caretPosField_->setObjectName("caretPosField");
  caretPosField_->hide();

  backgroundBitmap = QPixmap(":/vardoBack.svg");
  marginBitmaps = LoadMarginIcons();

  outputView = new OutputView(&frame);
  outputView->SetHandlers(this);
  frame.addDockWidget(Qt::BottomDockWidgetArea, outputView);

  // The debugger before its views: they use it as their model.
  debuggerLink_ = std::make_unique<ShellDebugger>(*this);
  debugger_ = debuggerLink_.get();
  const QFont logFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const MarginPainter painter = [this](QPainter& surface, MarginIcon icon, int line, int lineH, int scrollY,
                                       int boxH) {
    return DrawLineMarginIcon(surface, MarginBitmap(icon), line, lineH, scrollY, boxH);
  };
  callStackView = CreateCallStackView(*debuggerLink_, painter, logFont, &frame);
  frame.addDockWidget(Qt::TopDockWidgetArea, callStackView);
  watchesView = CreateWatchesView(debuggerLink_->watchesModel(), &frame);
  frame.addDockWidget(Qt::BottomDockWidgetArea, watchesView);
  threadsView = CreateThreadsView(*debuggerLink_, painter, logFont, &frame);
  frame.addDockWidget(Qt::TopDockWidgetArea, threadsView);
  breakpointsView = CreateBreakpointsView(debuggerLink_->breakpointsModel(), &frame);
  frame.addDockWidget(Qt::BottomDockWidgetArea, breakpointsView);
  for (DebugDockView* d : std::initializer_list<DebugDockView*>{callStackView, watchesView, threadsView,
                                                                breakpointsView}) {
    connect(d, &DebugDockView::VisibilityChangedByUser, this, &IDEWorkSpace::DockVisibilityChanged);
    connect(d, &DebugDockView::EscapePressed, this, &IDEWorkSpace::ReturnFocusToDocument);
    connect(d, &QDockWidget::visibilityChanged, this, [this] {
      if (!closing_) DockVisibilityChanged();
    });
  }
  // A breakpoint row changed: the call stack's breakpoint mark may have too.
  connect(breakpointsView, &BreakpointsView::BreakpointRowsChanged, callStackView, &TextLogView::RedrawMargin);
  connect(breakpointsView, &BreakpointsView::InputRefused, this, &IDEWorkSpace::SetStatusText);
  toolBox = new PlaceholderToolBox(&frame);
  frame.addDockWidget(Qt::RightDockWidgetArea, toolBox);
  sheet = new PlaceholderSheet(&frame);
  frame.addDockWidget(Qt::LeftDockWidgetArea, sheet);
  for (PlaceholderDock* d : {static_cast<PlaceholderDock*>(toolBox), static_cast<PlaceholderDock*>(sheet)}) {
    connect(d, &PlaceholderDock::VisibilityChangedByUser, this, &IDEWorkSpace::DockVisibilityChanged);
    connect(d, &QDockWidget::visibilityChanged, this, [this] {
      if (!closing_) DockVisibilityChanged();
    });
  }

  CreateMenus();
  ConnectCommands();

  connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    QMdiSubWindow* previous = previousClient_;
    previousClient_ = w;
    OnActivateClient(w, previous);
  });
  connect(qApp, &QApplication::focusChanged, this, &IDEWorkSpace::FocusChanged);
  qApp->installEventFilter(this);
  OnActivateClient(nullptr, nullptr);
}

IDEWorkSpace::~IDEWorkSpace() {
  closing_ = true;
  qApp->removeEventFilter(this);
  disconnect(qApp, nullptr, this, nullptr);
  OnDestroy();
  // The session ends while its views still exist; then the views go before
  // the debugger they use as their model.
  debuggerLink_->Stop();
  delete gdbDialog_;
  for (QDockWidget* d : std::initializer_list<QDockWidget*>{callStackView, watchesView, threadsView, breakpointsView})
    delete d;
  callStackView = nullptr;
  watchesView = nullptr;
  threadsView = nullptr;
  breakpointsView = nullptr;
  debugger_ = nullptr;
  debuggerLink_.reset();
  // ideSettings has one owner, the settings container: nothing here releases it.
  CloseHelpViewer();
  if (outputView) outputView->SetHandlers(nullptr);
}

// Services -------------------------------------------------------------------

void IDEWorkSpace::SetDebugger(DebuggerService* debugger) {
  debugger_ = debugger ? debugger : debuggerLink_.get();
}

void IDEWorkSpace::ClearDebugViews() {
  for (DebugDockView* d : std::initializer_list<DebugDockView*>{callStackView, watchesView, threadsView,
                                                                breakpointsView})
    if (d) d->Clear();
}

GDBDialog* IDEWorkSpace::OpenGdbCommandWindow() {
  if (!gdbDialog_)
    gdbDialog_ = CreateGDBDialog(debuggerLink_.get(), QFontDatabase::systemFont(QFontDatabase::FixedFont),
                                 &frame_);
  gdbDialog_->show();
  gdbDialog_->raise();
  return gdbDialog_;
}

void IDEWorkSpace::SetProjectView(std::unique_ptr<ProjectViewService> view) {
  if (projectView_ && onProjectViewClosing) onProjectViewClosing();
  // The session ends and the views let go of the workspace before it goes.
  if (projectView_) debuggerLink_->WorkspaceClosing();
  if (projectViewDock_) {
    projectViewDock_->hide();
    if (projectView_ && projectView_->Widget()) projectView_->Widget()->setParent(nullptr);
    delete projectViewDock_;
    projectViewDock_ = nullptr;
  }
  projectView_ = std::move(view);
  if (!projectView_) {
    projectFileName_.clear();
    frame_.setWindowTitle(tr("Vardo IDE"));
  }
  if (projectView_ && projectView_->Widget()) {
    projectViewDock_ = new QDockWidget(tr("Project"), &frame_);
    projectViewDock_->setObjectName("projectView");
    projectViewDock_->setWidget(projectView_->Widget());
    frame_.addDockWidget(Qt::LeftDockWidgetArea, projectViewDock_);
    frame_.resizeDocks({projectViewDock_}, {300}, Qt::Horizontal);
    connect(projectViewDock_, &QDockWidget::visibilityChanged, this, [this] {
      if (!closing_) DockVisibilityChanged();
    });
  }
  if (projectView_) debuggerLink_->WorkspaceOpened(model());
  UpdateMenus();
  UpdateToolBarActiveConfigs(false);
  UpdateToolBarCompilers();
  UpdateDockedViewsLayout(false);
}

Prompter* IDEWorkSpace::prompter() const { return prompter_ ? prompter_ : messageBoxes_.get(); }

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

// Documents ------------------------------------------------------------------

QMdiSubWindow* IDEWorkSpace::AddDocument(QWidget* document) {
  QMdiSubWindow* w = addSubWindow(document);
  w->setAttribute(Qt::WA_DeleteOnClose);
  if (auto* e = dynamic_cast<PlainCodeEditor*>(document)) {
    e->SetPrompter(prompter());
    connect(e, &PlainCodeEditor::CaretMoved, this, [this, e](int line, int col) {
      if (ActiveDocument() == e) SetCaretPosition(line, col);
    });
    connect(e, &PlainCodeEditor::OverwriteChanged, this, [this, e](bool on) {
      if (ActiveDocument() == e && ovrField_) SetStatusIndicator(ovrField_, on);
    });
  }
  w->show();
  w->showMaximized();
  setActiveSubWindow(w);
  UpdateQuickProjectItem();
  return w;
}

Document* IDEWorkSpace::DocumentOf(QMdiSubWindow* window) {
  return window ? dynamic_cast<Document*>(window->widget()) : nullptr;
}

Document* IDEWorkSpace::ActiveDocument() const {
  QMdiSubWindow* w = activeSubWindow();
  if (!w) w = currentSubWindow();
  return DocumentOf(w);
}

QMdiSubWindow* IDEWorkSpace::OpenDocumentWindow(const QString& path) {
  QWidget* document = OpenFile(QFileInfo(path).absoluteFilePath(), false, true, QString(), OpenCreateIfFails::no,
                               OpenMethod::normal, noParsing != 0);
  for (QWidget* p = document; p; p = p->parentWidget())
    if (auto* w = qobject_cast<QMdiSubWindow*>(p)) return w;
  return nullptr;
}

void IDEWorkSpace::DestroyDocuments() {
  for (QMdiSubWindow* w : subWindowList()) delete w;
}

// Layout -----------------------------------------------------------------------

DocumentsAnchor IDEWorkSpace::UpdateDockedViewsLayout(bool hideDebugViews) {
  DocumentsAnchor a;
  if (!hideDebugViews) {
    a.top = callStackView->isVisibleTo(&frame_) || threadsView->isVisibleTo(&frame_) ? 200 : 0;
    a.bottom = outputView->isVisibleTo(&frame_) || watchesView->isVisibleTo(&frame_) ||
                       breakpointsView->isVisibleTo(&frame_)
                   ? 240
                   : 0;
  }
  const bool projectViewShown = projectViewDock_ && projectViewDock_->isVisibleTo(&frame_);
  a.left = sheet->isVisibleTo(&frame_) || projectViewShown ? 300 : 0;
  a.right = toolBox->isVisibleTo(&frame_) ? 150 : 0;
  if (hideDebugViews)
    for (QDockWidget* d : std::initializer_list<QDockWidget*>{outputView, callStackView, threadsView, watchesView,
                                                              breakpointsView})
      d->hide();
  // The documents are anchored only while a project view exists; the dock
  // layout moves them. A view that appears for the first time gets its size.
  if (projectView_) documentsAnchor_ = a;
  struct Sized {
    QDockWidget* dock;
    int size;
    Qt::Orientation o;
  } docks[] = {{outputView, 240, Qt::Vertical},       {callStackView, 200, Qt::Vertical},
               {threadsView, 200, Qt::Vertical},      {watchesView, 240, Qt::Vertical},
               {breakpointsView, 240, Qt::Vertical},  {sheet, 300, Qt::Horizontal}};
  for (int i = 0; i < 6; ++i) {
    if (!sized_[i] && docks[i].dock->isVisibleTo(&frame_)) {
      sized_[i] = true;
      frame_.resizeDocks({docks[i].dock}, {docks[i].size}, docks[i].o);
    }
  }
  viewport()->update();
  return a;
}

void IDEWorkSpace::DockVisibilityChanged() { UpdateDockedViewsLayout(false); }

void IDEWorkSpace::OnOutputVisibilityChanged() {
  if (!closing_) UpdateDockedViewsLayout(false);
}

// Activation -----------------------------------------------------------------

void IDEWorkSpace::OnActivateClient(QMdiSubWindow* client, QMdiSubWindow* previous) {
  Document* doc = DocumentOf(client);
  if (!client || client != previous) {
    if (Document* prev = DocumentOf(previous)) {
      if (prev->DocumentKind() == Document::Kind::codeEditor)
        prev->UpdateFormCode();
      else if (prev->DocumentKind() == Document::Kind::designer && prev->CodeEditorDocument())
        prev->CodeEditorDocument()->UpdateFormCode();
    }
    if (!client && !projectView_ && sheet->isVisible()) {
      sheet->hide();
      toolBox->hide();
    }
  }
  const bool isActiveChild = client && client == activeSubWindow();
  auto pointCompilerAt = [this](Document* editor) {
    if (!compilerContext_) return;
    compilerContext_->SetPrivateModule(editor ? editor->PrivateModule() : nullptr);
    void* global = editor ? editor->GlobalContext() : nullptr;
    compilerContext_->SetCurrentContext(global);
    compilerContext_->SetTopContext(global);
    compilerContext_->SetGlobalContext(global);
    compilerContext_->SetDefines(editor ? editor->Defines() : nullptr);
    compilerContext_->SetImports(editor ? editor->Imports() : nullptr);
  };
  if (doc && doc->DocumentKind() == Document::Kind::codeEditor) {
    pointCompilerAt(doc);
    if (compilerContext_) compilerContext_->SetActiveDesigner(doc->DesignerHandle());
    sheet->setCodeEditor(doc);
    toolBox->setCodeEditor(doc);
    viewDesignerItem->setVisible(true);
    if (isActiveChild) {
      viewCodeItem->setVisible(false);
      viewDesignerItem->setShortcut(QKeySequence("F8"));
    } else {
      viewCodeItem->setVisible(true);
      viewCodeItem->setShortcut(QKeySequence("F8"));
      viewDesignerItem->setShortcut({});
    }
  } else if (doc && doc->DocumentKind() == Document::Kind::designer) {
    Document* editor = doc->CodeEditorDocument();
    pointCompilerAt(editor);
    if (compilerContext_) compilerContext_->SetActiveDesigner(doc->DesignerHandle());
    sheet->setCodeEditor(editor);
    toolBox->setCodeEditor(editor);
    viewCodeItem->setVisible(true);
    if (isActiveChild) {
      viewDesignerItem->setVisible(false);
      viewCodeItem->setShortcut(QKeySequence("F8"));
    } else {
      viewDesignerItem->setVisible(true);
      viewDesignerItem->setShortcut(QKeySequence("F8"));
      viewCodeItem->setShortcut({});
    }
  } else {
    sheet->setCodeEditor(nullptr);
    toolBox->setCodeEditor(nullptr);
    if (compilerContext_) compilerContext_->SetActiveDesigner(nullptr);
    viewDesignerItem->setVisible(false);
    viewCodeItem->setVisible(false);
  }
  UpdateSheetMenuItems(sheet->sheetSelected() == SheetType::properties);

  // Dynamic items go with the document that made them.
  if (projectCompileItem) delete projectCompileItem.data();
  projectCompileItem = nullptr;

  ClearStatusFields();
  if (doc && doc->DocumentKind() == Document::Kind::codeEditor) {
    QStatusBar* bar = frame_.statusBar();
    capsField_ = NewField(tr("CAPS"), 40);
    ovrField_ = NewField(tr("OVR"), 36);
    numField_ = NewField(tr("NUM"), 36);
    capsField_->setObjectName("capsField");
    ovrField_->setObjectName("ovrField");
    numField_->setObjectName("numField");
    bar->addPermanentWidget(caretPosField_);
    caretPosField_->show();
    bar->addPermanentWidget(capsField_);
    bar->addPermanentWidget(ovrField_);
    bar->addPermanentWidget(numField_);
    SetStatusIndicator(ovrField_, doc->Overwrite());
    RefreshKeyIndicators();
    if (auto* e = dynamic_cast<QPlainTextEdit*>(doc)) {
      const QTextCursor c = e->textCursor();
      SetCaretPosition(c.blockNumber() + 1, c.positionInBlock() + 1);
    }
  }

  // Edit menu: the active document's own.
  editMenuPlacement.Merge(doc && doc->EditMenu() ? doc->EditMenu()->actions() : QList<QAction*>{});

  if (doc && doc->DocumentKind() == Document::Kind::codeEditor && project()) {
    std::optional<std::string> name = projectView_->CompileNodeName(doc->FileName());
    if (name) {
      auto* item = new QAction(WithMnemonic(tr("Compile %1").arg(QString::fromStdString(*name)), 'C'), this);
      item->setShortcut(QKeySequence("Ctrl+F7"));
      item->setShortcutContext(Qt::ApplicationShortcut);
      item->setEnabled(projectView_->BuildInProgress() == BuildState::none);
      connect(item, &QAction::triggered, this, &IDEWorkSpace::MenuCompileActiveDocument);
      projectMenu->addAction(item);
      frame_.addAction(item);
      projectCompileItem = item;
    }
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

void IDEWorkSpace::ReturnFocusToDocument() {
  if (QMdiSubWindow* w = activeSubWindow() ? activeSubWindow() : currentSubWindow()) {
    setActiveSubWindow(w);
    w->widget()->setFocus();
  } else if (projectViewDock_) {
    projectViewDock_->show();
    projectViewDock_->raise();
    if (projectView_->Widget()) projectView_->Widget()->setFocus();
  } else if (sheet->isVisible()) {
    sheet->raise();
    sheet->setFocus();
  } else {
    outputView->hide();
  }
}

bool IDEWorkSpace::InsideOf(QWidget* widget, QWidget* container) const {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (w == container) return true;
  return false;
}

void IDEWorkSpace::FocusChanged(QWidget*, QWidget* now) {
  if (closing_ || !now) return;
  // The Edit menu belongs to whoever has the focus: the output panel or the active document.
  if (InsideOf(now, outputView)) {
    editMenuPlacement.Merge(outputView->editMenu()->actions());
  } else if (InsideOf(now, this)) {
    Document* doc = ActiveDocument();
    editMenuPlacement.Merge(doc && doc->EditMenu() ? doc->EditMenu()->actions() : QList<QAction*>{});
  }
  if (InsideOf(now, sheet)) UpdateSheetMenuItems(sheet->sheetSelected() == SheetType::properties);
}

// Closing --------------------------------------------------------------------

bool IDEWorkSpace::OnClose() {
  if (projectView_ && projectView_->BuildInProgress() != BuildState::none) {
    SetStatusText(tr("The IDE stays open while a build is running: stop the build first (Project > Stop Build)."));
    return false;
  }
  if (DontTerminateDebugSession(tr("Close IDE"))) {
    SetStatusText(tr("The IDE stays open: the debugging session goes on."));
    return false;
  }
  // The documents agree first; nothing is stopped or saved before they all have.
  for (QMdiSubWindow* w : subWindowList()) {
    Document* d = DocumentOf(w);
    if (d && !d->CloseConfirmation(true)) {
      const QString name = d->FileName().empty() ? w->windowTitle() : QString::fromStdString(d->FileName());
      SetStatusText(tr("The IDE stays open: %1 was not closed.").arg(name));
      return false;
    }
  }
  if (projectView_ && !projectView_->CloseConfirmation(true)) {
    SetStatusText(tr("The IDE stays open: the project was not closed."));
    return false;
  }
  for (QMdiSubWindow* w : subWindowList())
    if (Document* d = DocumentOf(w)) d->SetModifiedDocument(false);
  if (findInFiles_ && findInFiles_->IsRunning()) findInFiles_->StopAndWait();
  if (WorkspaceModel* ws = workspace()) {
    ws->StopAutosave();
    if (!ws->Save()) SetStatusText(tr("The workspace could not be saved."));
  }
  closing_ = true;
  outputView->SetParentClosing(true);
  for (DebugDockView* d : std::initializer_list<DebugDockView*>{callStackView, watchesView, threadsView,
                                                                breakpointsView})
    d->SetParentClosing(true);
  for (PlaceholderDock* d : {static_cast<PlaceholderDock*>(toolBox), static_cast<PlaceholderDock*>(sheet)})
    d->SetParentClosing(true);
  return true;
}

void IDEWorkSpace::OnDestroy() {
  if (projectViewDock_) projectViewDock_->hide();
  if (debuggerLink_) debuggerLink_->WorkspaceClosing();
  if (projectView_) {
    if (projectView_->Widget() && projectViewDock_) projectView_->Widget()->setParent(nullptr);
    projectView_.reset();
  }
  delete projectViewDock_;
  projectViewDock_ = nullptr;
}

void IDEWorkSpace::CloseHelpViewer() {
  if (!helpViewer_) return;
  QProcess* p = helpViewer_;
  helpViewer_ = nullptr;
  p->disconnect(this);
  if (p->state() != QProcess::NotRunning) {
    p->write("Quit\n");
    p->closeWriteChannel();
    // A viewer that does not quit in time is ended: shut-down never hangs on it.
    if (!p->waitForFinished(helpViewerQuitTimeoutMs_)) {
      p->terminate();
      if (!p->waitForFinished(1000)) {
        p->kill();
        p->waitForFinished(1000);
      }
    }
  }
  delete p;
}

// Status bar ---------------------------------------------------------------------

void IDEWorkSpace::ClearStatusFields() {
  QStatusBar* bar = frame_.statusBar();
  bar->removeWidget(caretPosField_);
  caretPosField_->setParent(this);
  caretPosField_->hide();
  for (QLabel** f : {&capsField_, &ovrField_, &numField_}) {
    if (*f) {
      bar->removeWidget(*f);
      delete *f;
      *f = nullptr;
    }
  }
}

void IDEWorkSpace::SetCaretPosition(int line, int column) {
  caretPosField_->setText(tr("Ln %1, Col %2").arg(line).arg(column));
}

void IDEWorkSpace::SetStatusIndicator(QLabel* field, bool on) {
  if (!field) return;
  field->setProperty("indicatorOn", on);
  if (on)
    field->setStyleSheet("QLabel { color: rgb(0,255,0); background-color: rgb(105,105,105); font-weight: bold; }");
  else
    field->setStyleSheet("QLabel { color: rgb(128,128,128); background: transparent; font-weight: normal; }");
}

void IDEWorkSpace::RefreshKeyIndicators() {
  if (capsField_) SetStatusIndicator(capsField_, ReadLockKeyState(LockKey::caps).value_or(false));
  if (numField_) SetStatusIndicator(numField_, ReadLockKeyState(LockKey::num).value_or(false));
}

void IDEWorkSpace::SetStatusText(const QString& text) { frame_.statusBar()->showMessage(text, 10000); }

bool IDEWorkSpace::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock) RefreshKeyIndicators();
  } else if (event->type() == QEvent::WindowActivate && watched == &frame_) {
    RefreshKeyIndicators();
  }
  return QMdiArea::eventFilter(watched, event);
}

void IDEWorkSpace::paintEvent(QPaintEvent* event) {
  QMdiArea::paintEvent(event);
  if (backgroundBitmap.isNull()) return;
  QPainter p(viewport());
  const QSize s = backgroundBitmap.deviceIndependentSize().toSize();
  p.drawPixmap((viewport()->width() - s.width()) / 2, (viewport()->height() - s.height()) / 2, backgroundBitmap);
}

// Output panel hand-off ----------------------------------------------------------

void IDEWorkSpace::OnOutputEscape() {
  if (outputView->ActiveTab() == OutputViewTab::find && findInFiles_ && findInFiles_->IsRunning()) {
    findInFiles_->RequestStop();
    return;
  }
  ReturnFocusToDocument();
}

// Menu state -------------------------------------------------------------------

void IDEWorkSpace::UpdateMenus() {
  const bool none = !project();
  for (QAction* a : {projectAddItem, projectSettingsItem, projectBrowseItem, viewProjectViewItem}) a->setEnabled(!none);
  if (toolBar_)
    for (QComboBox* b : {toolBar_->activeConfig(), toolBar_->activeCompilers(), toolBar_->activeBitDepth()})
      if (b) b->setEnabled(!none);
  UpdateQuickProjectItem();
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
  debugBreakItem->setEnabled(running && !u);
  debugStopItem->setEnabled(active && !u);
  debugRestartItem->setEnabled(active && !u);
  for (QAction* a : {debugStepIntoItem, debugStepOverItem, debugSkipStepOverItem}) a->setEnabled(!(u || running));
  debugStepOutItem->setEnabled(stopped && !u);
  debugSkipStepOutItem->setEnabled(stopped && !u);
  if (onDebugMenusUpdated) onDebugMenusUpdated();
}

// Tool bar boxes -------------------------------------------------------------------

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

// Settings applied to the windows --------------------------------------------------

void IDEWorkSpace::ApplyFont(const QString& faceName, double size) {
  QFont font(faceName);
  font.setStyleHint(QFont::Monospace);
  if (size > 0) font.setPointSizeF(size);
  for (QMdiSubWindow* w : subWindowList())
    if (auto* e = dynamic_cast<PlainCodeEditor*>(w->widget())) e->setFont(font);
  for (LogBox* box : {outputView->buildBox(), outputView->debugBox(), outputView->findBox()}) box->setFont(font);
  callStackView->SetTextFont(font);
  threadsView->SetTextFont(font);
}

void IDEWorkSpace::ApplyDebugViewsColorScheme(const IDEColorScheme& scheme) {
  for (DebugDockView* d : std::initializer_list<DebugDockView*>{callStackView, watchesView, threadsView,
                                                                breakpointsView})
    if (d) d->ApplyColorScheme(scheme);
}

void IDEWorkSpace::ApplyOutputColors(const QColor& background, const QColor& text, const QColor& selection,
                                     const QColor& selectionText) {
  for (LogBox* box : {outputView->buildBox(), outputView->debugBox(), outputView->findBox()}) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, background);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Highlight, selection);
    pal.setColor(QPalette::HighlightedText, selectionText);
    box->setPalette(pal);
  }
}

void IDEWorkSpace::SetDisplayDriver(const QString& driver) {
  displayDriver_ = driver;
  driverItems[driver == "OpenGL" ? 1 : 0]->setChecked(true);
}

}  // namespace vide

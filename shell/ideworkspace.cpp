// The workspace window itself: the docked views and the settings they show,
// the document windows, their layout and activation, the status bar, closing
// and shut-down.
#include "shell/ideworkspace.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>

#include <algorithm>

#include "shell/idemainframe.h"
#include "shell/idetoolbar.h"
#include "shell/keystate.h"
#include "shell/logbox.h"
#include "shell/messageboxprompter.h"
#include "shell/formdocks.h"
#include "shell/plaineditor.h"
#include "debugger/views/docklayout.h"
#include "debugger/views/factories.h"
#include "settings/dialogs/codefont.h"
#include "shell/debuggerlink.h"
#include "shell/translate.h"

namespace vide {

// Construction ---------------------------------------------------------------

namespace {
// The label is made without a parent: the status bar becomes its owner when it is added there. The
// fixed width keeps the neighbouring fields still when the text changes, as from "Ln 9" to "Ln
// 10".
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
  // Stepping to the next or previous window then goes by how recently each was active. The
  // subWindowList() calls in this class pass no order and still get the windows in creation order.
  setActivationOrder(QMdiArea::ActivationHistoryOrder);

  messageBoxes_ = std::make_unique<MessageBoxPrompter>(&frame);
  // Unlike the CAPS, OVR and NUM fields, which are made anew for each code editor that comes to
  // the front, this one label lives as long as the window and moves between it and the status bar.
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
  // The call stack and threads views share the output panel's place, below
  // it: the documents keep theirs when a session's views come and go.
  callStackView = CreateCallStackView(*debuggerLink_, painter, logFont, &frame);
  frame.splitDockWidget(outputView, callStackView, Qt::Vertical);
  watchesView = CreateWatchesView(debuggerLink_->watchesModel(), &frame);
  frame.addDockWidget(Qt::BottomDockWidgetArea, watchesView);
  threadsView = CreateThreadsView(*debuggerLink_, painter, logFont, &frame);
  frame.splitDockWidget(callStackView, threadsView, Qt::Horizontal);
  breakpointsView = CreateBreakpointsView(debuggerLink_->breakpointsModel(), &frame);
  frame.addDockWidget(Qt::BottomDockWidgetArea, breakpointsView);
  for (DebugDockView* d : std::initializer_list<DebugDockView*>{callStackView, watchesView, threadsView,
                                                                breakpointsView}) {
    connect(d, &DebugDockView::VisibilityChangedByUser, this, &IDEWorkSpace::DockVisibilityChanged);
    connect(d, &DebugDockView::EscapePressed, this, &IDEWorkSpace::ReturnFocusToDocument);
    // The closing_ test keeps docks that are hidden or deleted during shut-down from starting a
    // layout pass over views that may be gone already.
    connect(d, &QDockWidget::visibilityChanged, this, [this] {
      if (!closing_) DockVisibilityChanged();
    });
  }
  // A breakpoint row changed: the call stack's breakpoint mark may have too.
  connect(breakpointsView, &BreakpointsView::BreakpointRowsChanged, callStackView, &TextLogView::RedrawMargin);
  connect(breakpointsView, &BreakpointsView::InputRefused, this, &IDEWorkSpace::SetStatusText);
  SetFormDocks(new SheetDock("sheet", tr("Properties")), new FormDock("toolBox", tr("Toolbox")));

  // The items must exist before ConnectCommands joins them to their commands, and the form docks
  // before either is used: activation and layout use sheet and toolBox without a null test.
  CreateMenus();
  ConnectCommands();

  // previousClient_ takes the new window before the handler runs, so an activation caused by the
  // handler itself sees the right predecessor. As a QPointer it reads null once its window is
  // deleted, and then no form code is updated for that window.
  connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    QMdiSubWindow* previous = previousClient_;
    previousClient_ = w;
    OnActivateClient(w, previous);
  });
  connect(qApp, &QApplication::focusChanged, this, &IDEWorkSpace::FocusChanged);
  qApp->installEventFilter(this);
  // Starts in the state for "no document": this also parks the caret field under this window, so
  // it has an owner from here on.
  OnActivateClient(nullptr, nullptr);
}

IDEWorkSpace::~IDEWorkSpace() {
  // Set first, because the deletions below make docks report visibility changes, and the layout
  // pass they would start dereferences the debug views.
  closing_ = true;
  qApp->removeEventFilter(this);
  disconnect(qApp, nullptr, this, nullptr);
  // Needs debuggerLink_ alive, since it tells the debugger that the workspace is closing; the link
  // is reset only further down.
  OnDestroy();
  // The session ends while its views still exist; then the views go before
  // the debugger they use as their model.
  debuggerLink_->Stop();
  // The GDB window was made with a pointer to debuggerLink_, so it goes before the link. Deleting
  // is harmless when it was never opened: the QPointer is then null.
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
  // The panel is a child of the main frame and can outlive this window; without this it would keep
  // a handler pointer to a destroyed object.
  if (outputView) outputView->SetHandlers(nullptr);
}

// Services -------------------------------------------------------------------

void IDEWorkSpace::SetDebugger(DebuggerService* debugger) {
  // This changes only whom the debugger state queries ask. The views, the GDB window and the
  // workspace notices stay with debuggerLink_, even while another debugger is set.
  debugger_ = debugger ? debugger : debuggerLink_.get();
}

void IDEWorkSpace::ClearDebugViews() {
  for (DebugDockView* d : std::initializer_list<DebugDockView*>{callStackView, watchesView, threadsView,
                                                                breakpointsView})
    if (d) d->Clear();
}

// A window that was merely hidden is shown again with its contents; one that has been destroyed
// leaves the QPointer null, and a new one is made.
GDBDialog* IDEWorkSpace::OpenGdbCommandWindow() {
  if (!gdbDialog_)
    gdbDialog_ = CreateGDBDialog(debuggerLink_.get(), QFontDatabase::systemFont(QFontDatabase::FixedFont),
                                 &frame_);
  gdbDialog_->show();
  gdbDialog_->raise();
  return gdbDialog_;
}

// The old view is taken down in a fixed order: the closing hook, the debugger's notice, the dock,
// and last the view itself, so the first two still find the workspace. Null leaves the IDE without
// a project view. The menus, tool bar boxes and layout are refreshed in both cases.
void IDEWorkSpace::SetProjectView(std::unique_ptr<ProjectViewService> view) {
  if (projectView_ && onProjectViewClosing) onProjectViewClosing();
  // The session ends and the views let go of the workspace before it goes.
  if (projectView_) debuggerLink_->WorkspaceClosing();
  if (projectViewDock_) {
    projectViewDock_->hide();
    // Qt deletes a dock's child widgets with it. Taking the widget out first keeps it alive for
    // the project view, which still exists at this point.
    if (projectView_ && projectView_->Widget()) projectView_->Widget()->setParent(nullptr);
    delete projectViewDock_;
    projectViewDock_ = nullptr;
  }
  // The assignment destroys the previous view, so nothing after it may use the old widget or
  // workspace.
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
    // The same 300 that UpdateDockedViewsLayout reports as the left distance while this dock is
    // shown; change both together.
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

// Documents ------------------------------------------------------------------

QMdiSubWindow* IDEWorkSpace::AddDocument(QWidget* document) {
  // The connections are made before the window is activated, so the editor's signals are already
  // followed when OnActivateClient runs for it.
  QMdiSubWindow* w = addSubWindow(document);
  // Closing a document window deletes it together with its document, so a plain pointer to either
  // must not be kept across a close.
  w->setAttribute(Qt::WA_DeleteOnClose);
  GiveWindowItsPlace(w);
  if (auto* e = dynamic_cast<PlainCodeEditor*>(document)) {
    e->SetPrompter(prompter());
    // The caret and OVR fields are shared by all editors. An editor in the background can also
    // move its caret, for instance when its text is changed by a command, so only the document in
    // front may write to them.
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

// The cast goes across from QWidget to the Document interface, so a window whose widget does not
// implement it gives null, just as a null window does.
Document* IDEWorkSpace::DocumentOf(QMdiSubWindow* window) {
  return window ? dynamic_cast<Document*>(window->widget()) : nullptr;
}

Document* IDEWorkSpace::ActiveDocument() const { return DocumentOf(CurrentWindow()); }

QMdiSubWindow* IDEWorkSpace::OpenDocumentWindow(const QString& path) {
  return WindowOf(OpenFile(QFileInfo(path).absoluteFilePath(), false, true, QString(), OpenCreateIfFails::no,
                           OpenMethod::normal, noParsing != 0));
}

// Deletes the windows directly instead of closing them: no document is asked and nothing is saved.
// The list is a copy, so deleting while walking it is allowed.
void IDEWorkSpace::DestroyDocuments() {
  for (QMdiSubWindow* w : subWindowList()) delete w;
}

// Layout -----------------------------------------------------------------------

void IDEWorkSpace::SetFormDocks(SheetDock* newSheet, FormDock* newToolBox) {
  delete sheet;
  delete toolBox;
  sheet = newSheet;
  toolBox = newToolBox;
  // Slot 5 is the sheet's row in the docks table of UpdateDockedViewsLayout. Clearing it lets the
  // new sheet get its 300 width when it first appears.
  sized_[5] = false;
  toolBox->setParent(&frame_);
  frame_.addDockWidget(Qt::RightDockWidgetArea, toolBox);
  sheet->setParent(&frame_);
  frame_.addDockWidget(Qt::LeftDockWidgetArea, sheet);
  for (FormDock* d : {static_cast<FormDock*>(toolBox), static_cast<FormDock*>(sheet)}) {
    // Hidden before the signal is connected, so this first hide does not start a layout pass.
    d->hide();
    connect(d, &QDockWidget::visibilityChanged, this, [this] {
      if (!closing_) DockVisibilityChanged();
    });
  }
}

// Returns the distances for the docks as they stand. With the output panel and the sheet shown and
// the toolbox hidden, that is bottom 240, left 300, right 0. With hideDebugViews the bottom is 0
// and all five bottom views are hidden, the output panel included.
DocumentsAnchor IDEWorkSpace::UpdateDockedViewsLayout(bool hideDebugViews) {
  DocumentsAnchor a;
  const std::initializer_list<QDockWidget*> bottomViews{outputView, callStackView, threadsView, watchesView,
                                                        breakpointsView};
  if (!hideDebugViews)
    a.bottom = std::any_of(bottomViews.begin(), bottomViews.end(),
                           [this](QDockWidget* d) { return d->isVisibleTo(&frame_); })
                   ? 240
                   : 0;
  // isVisibleTo(&frame_) asks whether the dock would show if the main window did, so the answer is
  // also right while the main window itself is not yet shown.
  const bool projectViewShown = projectViewDock_ && projectViewDock_->isVisibleTo(&frame_);
  a.left = sheet->isVisibleTo(&frame_) || projectViewShown ? 300 : 0;
  a.right = toolBox->isVisibleTo(&frame_) ? 150 : 0;
  // Each hide can come back into this method through the visibility signals, with false, and store
  // an anchor of its own. The anchor is stored after the loop, so the outer result is the one that
  // stays.
  if (hideDebugViews)
    for (QDockWidget* d : bottomViews) d->hide();
  // The documents are anchored only while a project view exists; the dock
  // layout moves them. A view that appears for the first time gets its size.
  if (projectView_) documentsAnchor_ = a;
  // The row numbers are the indexes of sized_, so a row added or moved here must be matched there,
  // in the loop's bound and in SetFormDocks.
  struct Sized {
    QDockWidget* dock;
    int size;
    Qt::Orientation o;
  } docks[] = {{outputView, 240, Qt::Vertical},       {callStackView, 240, Qt::Vertical},
               {threadsView, 240, Qt::Vertical},      {watchesView, 240, Qt::Vertical},
               {breakpointsView, 240, Qt::Vertical},  {sheet, 300, Qt::Horizontal}};
  // A view that joins others already shown in its area takes their height:
  // sizing it would move the documents.
  auto joins = [this](QDockWidget* dock) {
    for (QDockWidget* other : frame_.findChildren<QDockWidget*>())
      if (other != dock && other->isVisibleTo(&frame_) && !other->isFloating() && !dock->isFloating() &&
          frame_.dockWidgetArea(other) == frame_.dockWidgetArea(dock))
        return true;
    return false;
  };
  for (int i = 0; i < 6; ++i) {
    if (!sized_[i] && docks[i].dock->isVisibleTo(&frame_)) {
      // Marked even when no size is given. If the output panel is up at 240 and the call stack
      // then joins it at the bottom, the call stack counts as sized and a height the user chose is
      // not overridden later. The sheet's width is set whether or not it joins others.
      sized_[i] = true;
      if (docks[i].o == Qt::Horizontal || !joins(docks[i].dock))
        frame_.resizeDocks({docks[i].dock}, {docks[i].size}, docks[i].o);
    }
  }
  SizeDebugDocks(frame_, *callStackView, *threadsView, *watchesView);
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
  // Skipped when the same window is activated again. Otherwise the editor being left, or the
  // editor behind the designer being left, brings its form code up to date before the compiler
  // context is pointed at another document.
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
  // Current, top and global context all start at the editor's global one. A null editor, as with a
  // designer that has none, clears every entry.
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
  } else if (doc && doc->DocumentKind() == Document::Kind::designer) {
    Document* editor = doc->CodeEditorDocument();
    pointCompilerAt(editor);
    if (compilerContext_) compilerContext_->SetActiveDesigner(doc->DesignerHandle());
    sheet->setCodeEditor(editor);
    toolBox->setCodeEditor(editor);
  } else {
    sheet->setCodeEditor(nullptr);
    toolBox->setCodeEditor(nullptr);
    if (compilerContext_) compilerContext_->SetActiveDesigner(nullptr);
  }
  UpdateDesignerCodeItems(doc, isActiveChild);
  UpdateSheetMenuItems(sheet->sheetSelected() == SheetType::properties);

  // Clearing before adding lets this method run repeatedly for the same window without doubling
  // the fields.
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
    // ClearStatusFields hid the label explicitly, and adding it to the bar does not undo that.
    caretPosField_->show();
    bar->addPermanentWidget(capsField_);
    bar->addPermanentWidget(ovrField_);
    bar->addPermanentWidget(numField_);
    SetStatusIndicator(ovrField_, doc->Overwrite());
    RefreshKeyIndicators();
    if (auto* e = dynamic_cast<QPlainTextEdit*>(doc)) {
      // Qt counts blocks and positions from 0, the status bar from 1: a caret in block 4 at
      // position 0 shows as Ln 5, Col 1. A tab counts as one character.
      const QTextCursor c = e->textCursor();
      SetCaretPosition(c.blockNumber() + 1, c.positionInBlock() + 1);
    }
  }

  MergeEditMenu(doc);
  // The document's own Debug and Image items take their places.
  QWidget* widget = doc ? client->widget() : nullptr;
  MergeDocumentDebugItems(widget);
  const DocumentItems items = DocumentItemsOf(widget);
  imageMenuPlacement.Merge(items.imageMenu ? items.imageMenu->actions() : QList<QAction*>{});
  UpdateCompileItem(doc);
  // Last, because a follower may write to the status fields, which have to exist by then.
  if (widget)
    for (const ActivationFollower& follow : activationFollowers_) follow(widget);
}

// Takes the first place there is: the document in front, the project view, the sheet. With none of
// them, the output panel is hidden. Passing false leaves an editor that is hidden for the debugger
// hidden.
void IDEWorkSpace::ReturnFocusToDocument() {
  if (QMdiSubWindow* w = CurrentWindow()) {
    ShowAndFocus(w, false);
  } else if (projectViewDock_) {
    projectViewDock_->show();
    projectViewDock_->raise();
    // projectViewDock_ exists only together with projectView_, so the view needs no test of its
    // own here.
    if (projectView_->Widget()) projectView_->Widget()->setFocus();
  } else if (sheet->isVisible()) {
    sheet->raise();
    sheet->setFocus();
  } else {
    outputView->hide();
  }
}

// The container counts as inside itself; a null widget or a null container gives false.
bool IDEWorkSpace::InsideOf(QWidget* widget, QWidget* container) const {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (w == container) return true;
  return false;
}

// Closing --------------------------------------------------------------------

bool IDEWorkSpace::OnClose() {
  // Every question comes before the first lasting step, so a refusal at any point leaves the
  // session, the documents and the project as they were.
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
      // A new document has no file name yet, so its window title stands in for it in the message.
      const QString name = d->FileName().empty() ? w->windowTitle() : QString::fromStdString(d->FileName());
      SetStatusText(tr("The IDE stays open: %1 was not closed.").arg(name));
      return false;
    }
  }
  if (projectView_ && !projectView_->CloseConfirmation(true)) {
    SetStatusText(tr("The IDE stays open: the project was not closed."));
    return false;
  }
  // The documents have agreed, so they must not ask again when their windows go. This waits until
  // the project view has agreed too: a refusal there must leave the modified marks in place.
  for (QMdiSubWindow* w : subWindowList())
    if (Document* d = DocumentOf(w)) d->SetModifiedDocument(false);
  if (findInFiles_ && findInFiles_->IsRunning()) findInFiles_->StopAndWait();
  if (WorkspaceModel* ws = workspace()) {
    // Stopped first so that no autosave follows the final save. A failed save is reported but does
    // not hold up the close.
    ws->StopAutosave();
    if (!ws->Save()) SetStatusText(tr("The workspace could not be saved."));
  }
  // Set only after the last possible refusal: from here on the docks' changes no longer update the
  // layout.
  closing_ = true;
  outputView->SetParentClosing(true);
  for (DebugDockView* d : std::initializer_list<DebugDockView*>{callStackView, watchesView, threadsView,
                                                                breakpointsView})
    d->SetParentClosing(true);
  for (FormDock* d : {static_cast<FormDock*>(toolBox), static_cast<FormDock*>(sheet)}) d->SetParentClosing(true);
  return true;
}

// Shorter than SetProjectView(nullptr): the closing hook does not run and no menu or layout is
// refreshed. What is released here is set to null, so the destructor's call finds no view or dock
// left after an earlier one.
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

// Status bar ---------------------------------------------------------------------

void IDEWorkSpace::ClearStatusFields() {
  QStatusBar* bar = frame_.statusBar();
  bar->removeWidget(caretPosField_);
  // Removing a widget from the status bar leaves the bar as its parent; this window takes it back
  // until the next code editor comes to the front.
  caretPosField_->setParent(this);
  caretPosField_->hide();
  for (QLabel** f : {&capsField_, &ovrField_, &numField_}) {
    // The null pointers left behind tell RefreshKeyIndicators and the editors' overwrite handler
    // that there is nothing to show.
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
  // The property lets other code read the state back without parsing the style sheet.
  field->setProperty("indicatorOn", on);
  if (on)
    field->setStyleSheet("QLabel { color: rgb(0,255,0); background-color: rgb(105,105,105); font-weight: bold; }");
  else
    field->setStyleSheet("QLabel { color: rgb(128,128,128); background: transparent; font-weight: normal; }");
}

void IDEWorkSpace::RefreshKeyIndicators() {
  // When the lock state cannot be read, the indicator shows off. OVR is not refreshed here, as it
  // belongs to the editor and not to the keyboard.
  if (capsField_) SetStatusIndicator(capsField_, ReadLockKeyState(LockKey::caps).value_or(false));
  if (numField_) SetStatusIndicator(numField_, ReadLockKeyState(LockKey::num).value_or(false));
}

// The message goes after 10 seconds or when another replaces it; the permanent fields on the right
// stay visible meanwhile.
void IDEWorkSpace::SetStatusText(const QString& text) { frame_.statusBar()->showMessage(text, 10000); }

// Installed on the application, so it sees the events of every object. The keyboard rules come
// first, and an event they take goes no further. Lock keys are read afresh on press and release
// instead of being toggled, so seeing one key event several times does no harm.
bool IDEWorkSpace::eventFilter(QObject* watched, QEvent* event) {
  if (FilterKeyboardEvent(watched, event)) return true;
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock) RefreshKeyIndicators();
  } else if (event->type() == QEvent::WindowActivate && watched == &frame_) {
    // The lock keys may have changed while another program had the keyboard.
    RefreshKeyIndicators();
  }
  // QMdiArea watches its own windows through this filter, so events not taken must be passed on to
  // it.
  return QMdiArea::eventFilter(watched, event);
}

void IDEWorkSpace::paintEvent(QPaintEvent* event) {
  QMdiArea::paintEvent(event);
  if (backgroundBitmap.isNull()) return;
  QPainter p(viewport());
  const QSize s = backgroundBitmap.deviceIndependentSize().toSize();
  // Centres the picture: a 400 x 300 one in a 1000 x 700 viewport starts at 300, 200. In a
  // viewport narrower than the picture the offset is negative and both sides are cut equally.
  p.drawPixmap((viewport()->width() - s.width()) / 2, (viewport()->height() - s.height()) / 2, backgroundBitmap);
}

// Output panel hand-off ----------------------------------------------------------

void IDEWorkSpace::OnOutputEscape() {
  // While a search is running with its tab in front, Escape only asks it to stop and the keyboard
  // stays in the panel; once it has ended, Escape leaves the panel.
  if (outputView->ActiveTab() == OutputViewTab::find && findInFiles_ && findInFiles_->IsRunning()) {
    findInFiles_->RequestStop();
    return;
  }
  ReturnFocusToDocument();
}

// Settings applied to the windows --------------------------------------------------

void IDEWorkSpace::ApplyFont(const QString& faceName, double size) {
  const QFont font = dialogs::CodeEditorFont(faceName, size);
  for (QMdiSubWindow* w : subWindowList())
    if (auto* e = dynamic_cast<PlainCodeEditor*>(w->widget())) e->setFont(font);
  for (LogBox* box : {outputView->buildBox(), outputView->debugBox(), outputView->findBox()}) box->setFont(font);
  callStackView->SetTextFont(font);
  threadsView->SetTextFont(font);
}

// Each follower is called for every window whatever its kind, so it has to recognise its own
// documents and ignore the rest.
void IDEWorkSpace::ApplySettingsToDocuments() {
  for (QMdiSubWindow* w : subWindowList())
    for (const SettingsFollower& follow : settingsFollowers_) follow(w->widget());
  if (projectView_) projectView_->ApplyColors();
}

void IDEWorkSpace::ApplyDebugViewsColorScheme(const IDEColorScheme& scheme) {
  for (DebugDockView* d : std::initializer_list<DebugDockView*>{callStackView, watchesView, threadsView,
                                                                breakpointsView})
    if (d) d->ApplyColorScheme(scheme);
}

void IDEWorkSpace::ApplyOutputColors(const QColor& background, const QColor& text, const QColor& selection,
                                     const QColor& selectionText) {
  for (LogBox* box : {outputView->buildBox(), outputView->debugBox(), outputView->findBox()}) {
    // Changes a copy of the box's own palette, so the roles not named here keep their colours.
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, background);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Highlight, selection);
    pal.setColor(QPalette::HighlightedText, selectionText);
    box->setPalette(pal);
  }
}

}  // namespace vide

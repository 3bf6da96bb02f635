// The commands of the workspace window: every fixed menu item joined to what
// it does, and the handlers behind them. The items are built in the menu
// table (shell/menus.cpp); when one is enabled, checked or renamed is menu
// state (shell/menustate.cpp).
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "buildsystem/driver/buildenv.h"
#include "debugger/views/factories.h"
#include "runtime/sys/file.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/formdocks.h"
#include "shell/plaineditor.h"

namespace vide {

// A zero timer with the workspace as its context runs the command on the next turn of the event
// loop and drops it if the workspace has gone by then. Anything else the command captures needs
// its own guard, as the QPointer in MergeDocumentDebugItems shows.
void IDEWorkSpace::QueueCommand(std::function<void()> command) {
  QTimer::singleShot(0, this, std::move(command));
}

// The command reads its state when it runs, not when the item is chosen. A handler that needs the
// state of the moment of choice, such as the focus, must connect directly, read it there and then
// call QueueCommand.
void IDEWorkSpace::ConnectQueued(QAction* item, std::function<void()> command) {
  connect(item, &QAction::triggered, this, [this, command = std::move(command)] { QueueCommand(command); });
}

// Needs the items built already, and must run once: a second call would connect every lambda
// again, and one choice would then carry its command out twice.
void IDEWorkSpace::ConnectCommands() {
  using C = ProjectViewService::Command;
  LetKeyboardGoOnEveryCommand();
  // Every command that may build, run, ask or show a dialog runs once the
  // item's own signal has returned (ConnectQueued): its event-loop turns
  // must never run inside the signal of a menu, popup or tool button that
  // may go meanwhile.
  ConnectQueued(fileCloseItem, [this] { closeActiveSubWindow(); });
  ConnectQueued(fileSaveItem, [this] { MenuFileSave(); });
  ConnectQueued(fileSaveAsItem, [this] { MenuFileSaveAs(); });
  ConnectQueued(fileSaveAllItem, [this] { MenuFileSaveAll(); });
  connect(fileNewItem, &QAction::triggered, this, &IDEWorkSpace::MenuFileNew);
  // Without a project nothing is asked. Otherwise a true answer from DontTerminateDebugSession
  // means the user keeps the session, so the workspace stays open.
  ConnectQueued(projectCloseItem, [this] {
    if (!projectView_ || DontTerminateDebugSession(tr("Project Close"))) return;
    CloseWorkspace();
  });
  ConnectQueued(projectOpenItem, [this] { MenuProjectOpen(); });
  ConnectQueued(globalSettingsItem, [this] {
    // The hook is tested each time the command runs, so it may be set after this connection is
    // made. The same holds for the other command hooks below.
    if (globalSettingsCommand)
      globalSettingsCommand();
    else
      SayNotLinked(globalSettingsItem);
  });
  for (QAction* a : {findInFilesItem, replaceInFilesItem})
    ConnectQueued(a, [this, a] {
      if (findInFilesCommand)
        findInFilesCommand(a == replaceInFilesItem);
      else
        SayNotLinked(a);
    });
  ConnectQueued(projectNewItem, [this] {
    if (DontTerminateDebugSession(tr("New Project"))) return;
    if (newProjectCommand)
      newProjectCommand(QString(), QString());
    else
      SayNotLinked(projectNewItem);
  });
  ConnectQueued(projectQuickItem, [this] { MenuProjectQuick(); });
  ConnectQueued(fileOpenItem, [this] { MenuFileOpen(); });
  ConnectQueued(projectAddItem, [this] { MenuProjectAdd(); });
  ConnectQueued(exitItem, [this] { frame_.close(); });
  // One item both starts and stops a build, by the state found at the click. Stopping can't wait
  // in the queue behind the work it is to end, so it is called directly.
  connect(projectBuildItem, &QAction::triggered, this, [this] {
    if (!projectView_) return;
    // A stop takes effect at once; a build starts once the item's signal is over.
    if (projectView_->BuildInProgress() != BuildState::none)
      projectView_->SetStopBuild(true);
    else
      QueueCommand([this] { RunProjectCommand(C::build); });
  });
  // These items differ only in the command they send, so one loop connects them all. The
  // init-capture copies the command, because the loop's own variable is gone by the time an item
  // is chosen.
  const std::pair<QAction*, C> forwarded[] = {
      {projectSettingsItem, C::settings}, {projectBrowseItem, C::browseFolder}, {projectRunItem, C::run},
      {projectLinkItem, C::relink},       {projectRebuildItem, C::rebuild},     {projectRegenerateItem, C::regenerateMakefile},
      {projectInstallItem, C::install},   {debugRestartItem, C::debugRestart},  {debugStopItem, C::debugStop},
      {debugStepIntoItem, C::debugStepInto}, {debugStepOverItem, C::debugStepOver},
      {debugSkipStepOverItem, C::debugStepOverSkip}, {debugStepOutItem, C::debugStepOut},
      {debugSkipStepOutItem, C::debugStepOutSkip}};
  // Whether the tree was active is read when the item is chosen, not when the command runs.
  for (auto [item, command] : forwarded)
    connect(item, &QAction::triggered, this, [this, command = command] {
      const bool selection = TreeIsActive();
      QueueCommand([this, command, selection] { RunProjectCommand(command, selection); });
    });
  for (auto [item, command] : {std::pair{projectCleanTargetItem, C::cleanTarget}, std::pair{projectCleanItem, C::clean},
                               std::pair{projectRealCleanItem, C::realClean}})
    connect(item, &QAction::triggered, this, [this, command = command] {
      const bool selection = TreeIsActive();
      QueueCommand([this, command, selection] {
        // The order matters: Stop returns only when the session is over, so the clean doesn't
        // remove the files of a program still being debugged. The user isn't asked first, unlike
        // on closing the project.
        if (debugger_) debugger_->Stop();
        RunProjectCommand(command, selection);
      });
    });
  connect(debugRubberDuckItem, &QAction::triggered, this, &IDEWorkSpace::MenuRubberDuck);
  ConnectQueued(debugBreakItem, [this] {
    if (projectView_ && projectView_->BuildInProgress() == BuildState::none) RunProjectCommand(C::debugBreak);
  });
  // The item starts a session or, when one is already active, resumes it. Which of the two applies
  // is decided when the queued command runs.
  ConnectQueued(debugStartItem, [this] {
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
      ShowAndFocus(CurrentWindow());
      return;
    }
    doc->ViewDesigner();
  });
  connect(viewCodeItem, &QAction::triggered, this, [this] {
    Document* doc = ActiveDocument();
    if (!doc) return;
    // From a designer the partner code document is taken; any other document counts as the code
    // itself. The cast below goes from the Document interface across to its widget and gives null
    // when there is no such document.
    Document* code = doc->DocumentKind() == Document::Kind::designer ? doc->CodeEditorDocument() : doc;
    ShowAndFocus(WindowOf(dynamic_cast<QWidget*>(code)));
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
  connect(viewOutputItem, &QAction::triggered, this, [this] { outputView->Focus(); });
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
  ConnectQueued(viewColorPickerItem, [this] { QColorDialog::getColor(Qt::white, this); });
  // The index is the id that MenuSelectDriver takes: 0 for GDI, 1 for OpenGL.
  for (int i = 0; i < 2; ++i)
    connect(driverItems[i], &QAction::triggered, this, [this, i] { MenuSelectDriver(i); });

  ConnectQueued(windowCloseAllItem, [this] { closeAllSubWindows(); });
  connect(windowNextItem, &QAction::triggered, this, &QMdiArea::activateNextSubWindow);
  connect(windowPreviousItem, &QAction::triggered, this, &QMdiArea::activatePreviousSubWindow);
  connect(windowCascadeItem, &QAction::triggered, this, &QMdiArea::cascadeSubWindows);
  connect(windowTileHorizontallyItem, &QAction::triggered, this, [this] { TileDocuments(true); });
  connect(windowTileVerticallyItem, &QAction::triggered, this, [this] { TileDocuments(false); });
  connect(windowArrangeIconsItem, &QAction::triggered, this, &IDEWorkSpace::ArrangeIcons);
  ConnectQueued(windowWindowsItem, [this] { MenuWindows(); });

  connect(helpApiReferenceItem, &QAction::triggered, this, &IDEWorkSpace::MenuHelpApiReference);
  // The installed documents and folders: beside the installation, in
  // $VARDO_SDK_SRC or in the data folders (GetInstalledFileOrFolder).
  connect(helpOrthemisItem, &QAction::triggered, this, [this] {
    OpenInstalled("doc", "Vardo Orthemis [work in progress].pdf", helpOrthemisItem->text().remove('&'));
  });
  // A folder item passes no file name, which makes OpenInstalled look for the folder itself. The
  // item's text is read at the click, so a message carries the label as it then stands.
  const std::pair<QAction*, const char*> folders[] = {
      {helpDocFolderItem, "doc"}, {helpSamplesFolderItem, "samples"}, {helpExtrasFolderItem, "extras"}};
  for (auto [item, folder] : folders)
    connect(item, &QAction::triggered, this,
            [this, item = item, folder = folder] { OpenInstalled(folder, nullptr, item->text().remove('&')); });
  connect(helpForumsItem, &QAction::triggered, this, [this] { ShellOpen(QStringLiteral("https://vardo-ide.invalid/forums")); });
  ConnectQueued(helpAboutItem, [this] {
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
  // True tells the caller to give up: a session is active and the answer was something other than
  // yes, a dismissed question included. With no active session the result is false and no question
  // appears. A yes doesn't end the session here; it only lets the caller go on.
  if (!debugger_ || !debugger_->IsActive()) return false;
  const std::string text = tr("Do you want to terminate the debugging session in progress?").toStdString();
  return prompter()->Ask(title.toStdString(), text, PromptButtons::yesNo) != PromptAnswer::yes;
}

// True only if a project view exists and the keyboard focus is inside its widget. Callers rely on
// the first part: MenuFileSave uses projectView_ without a test of its own after this returned
// true.
bool IDEWorkSpace::TreeIsActive() const {
  return projectView_ && projectView_->Widget() && InsideOf(QApplication::focusWidget(), projectView_->Widget());
}

// Reads the focus now, which for a queued caller is when the command runs. Where the focus may
// have moved since the choice, use the overload that takes the selection.
void IDEWorkSpace::RunProjectCommand(ProjectViewService::Command command) {
  RunProjectCommand(command, TreeIsActive());
}

void IDEWorkSpace::RunProjectCommand(ProjectViewService::Command command, bool selection) {
  using C = ProjectViewService::Command;
  // A break shows where the program is, and the settings and the folder are windows of their own.
  if (command != C::debugBreak && command != C::settings && command != C::browseFolder) KeepKeyboard();
  if (projectView_) projectView_->Run(command, selection);
}

void IDEWorkSpace::MenuDebugStart() {
  if (!projectView_) return;
  KeepKeyboard();
  // Disabled before the start, because starting may turn the event loop and a second choice could
  // then come in while the first is under way. Only a failed start enables it again here; after a
  // successful one the item is left to the menu updates that follow the debugger's state.
  debugStartItem->setEnabled(false);
  if (!projectView_->DebugStart()) debugStartItem->setEnabled(true);
}

void IDEWorkSpace::MenuCompileActiveDocument() {
  KeepKeyboard();
  Document* doc = ActiveDocument();
  if (projectView_ && doc) projectView_->CompileDocument(doc->FileName());
}

// File commands ------------------------------------------------------------------

IDEWorkSpace::DocumentItems IDEWorkSpace::DocumentItemsOf(QWidget* document) const {
  // The lookups are asked in the order they are held, and the first that knows the widget decides.
  // For a null or unknown document the result is an empty set, so callers test each action before
  // using it.
  if (document)
    for (const DocumentItemsLookup& lookup : documentItemsLookups_)
      if (std::optional<DocumentItems> items = lookup(document)) return *items;
  return {};
}

// Gives null both when no window is current and when the current one holds no Document.
// SaveDocument accepts that null and treats it as nothing to save.
QWidget* IDEWorkSpace::ActiveDocumentWidget() const {
  QMdiSubWindow* w = CurrentWindow();
  return w && DocumentOf(w) ? w->widget() : nullptr;
}

void IDEWorkSpace::MenuFileNew() {
  // The factory may be missing or may return null; either way a plain editor takes its place, so
  // the command always yields a document.
  QWidget* editor = documentFactory_ ? documentFactory_(QString(), DocumentOptions{}) : nullptr;
  if (!editor) {
    editor = new PlainCodeEditor;
    editor->setWindowTitle(tr("Untitled"));
  }
  // Read before AddDocument, which may change the current window. The new window follows the
  // active one's maximized state; with no window open it is left maximized only if no project is
  // open. With a project and no documents, for example, maximize is false and showNormal is
  // called.
  QMdiSubWindow* active = CurrentWindow();
  const bool maximize = active ? active->isMaximized() : !projectView_;
  QMdiSubWindow* w = AddDocument(editor);
  if (!maximize) w->showNormal();
  UpdateDockedViewsLayout(false);
}

bool IDEWorkSpace::SaveDocument(QWidget* document, bool saveAs) {
  // The result says whether the caller may regard the document as saved. Null and widgets that
  // aren't documents give true, as there is nothing to lose.
  Document* doc = dynamic_cast<Document*>(document);
  if (!doc) return true;
  const DocumentItems items = DocumentItemsOf(document);
  if (QAction* item = saveAs ? items.saveAs : items.save) {
    // The document's own item saves (and asks for a name when it has none) and says why it could not.
    item->trigger();
    // Triggering an item returns no result, so success is judged by the modified flag. A Save As
    // the user cancels therefore still gives true if the document had no changes.
    return !doc->IsModified();
  }
  auto* plain = dynamic_cast<PlainCodeEditor*>(document);
  // A document with neither a save item nor a plain editor can't be written from here, so only its
  // modified flag is reported.
  if (!plain) return !doc->IsModified();
  QString path = QString::fromStdString(plain->FileName());
  // A document without a path goes through the dialog even on a plain Save. An empty answer means
  // the user cancelled: the result is false, and no message is shown since nothing failed.
  if (saveAs || path.isEmpty()) {
    path = QFileDialog::getSaveFileName(this, tr("Save As"), path);
    if (path.isEmpty()) return false;
    if (!plain->SaveAs(path)) {
      SetStatusText(tr("Unable to save %1").arg(path));
      return false;
    }
  } else if (!plain->Save()) {
    SetStatusText(tr("Unable to save %1").arg(path));
    return false;
  }
  // The name is asked of the editor again because Save As may have changed it. This line is
  // reached only after a successful write.
  OnDocumentSaved(plain->FileName());
  return true;
}

void IDEWorkSpace::MenuFileSave() {
  // With the tree active, Save is the project view's: the modified projects are saved.
  if (TreeIsActive()) {
    projectView_->SaveModifiedProjects();
    return;
  }
  SaveDocument(ActiveDocumentWidget(), false);
}

void IDEWorkSpace::MenuFileSaveAs() { SaveDocument(ActiveDocumentWidget(), true); }

void IDEWorkSpace::MenuFileSaveAll() {
  for (QMdiSubWindow* w : subWindowList()) {
    Document* d = DocumentOf(w);
    // A failed or cancelled save is reported and the loop goes on, so one document can't keep the
    // others from being saved. Unmodified documents are passed over, which spares an untouched
    // untitled one the file dialog. The "[*]" removed from the title is Qt's placeholder for the
    // modified mark.
    if (d && d->IsModified() && !SaveDocument(w->widget(), false))
      SetStatusText(tr("Unable to save %1").arg(w->windowTitle().remove("[*]")));
  }
  if (projectView_ && projectView_->HasModifiedProjects()) projectView_->SaveModifiedProjects();
}

void IDEWorkSpace::SetTemporaryProjectDir(const QString& folder) {
  tmpPrjDir = folder;
  // Registering the folder is what later lets DestroyTemporaryProjectDir remove it; a folder
  // merely stored in tmpPrjDir would be refused.
  if (!folder.isEmpty()) RegisterCreatedFolder(folder.toStdString());
}

void IDEWorkSpace::DestroyTemporaryProjectDir() {
  // The path is copied and the member cleared before anything is deleted, so a repeated call finds
  // an empty name and does nothing. FileExists returns a set of flags, hence the bit test: a plain
  // file of that name is left alone.
  const std::string folder = tmpPrjDir.toStdString();
  tmpPrjDir.clear();
  // DestroyDir refuses a folder the IDE did not make, and never follows a link.
  if (!folder.empty() && (vardo::sys::FileExists(folder) & vardo::sys::isDirectory)) DestroyDir(folder);
}

void IDEWorkSpace::OpenInstalled(const char* subDir, const char* name, const QString& what) {
  // The name decides what is looked for: with one, a regular file in subDir; with null, the folder
  // subDir. "samples" with a null name thus searches for a directory.
  const std::optional<std::string> found =
      GetInstalledFileOrFolder(subDir, name ? name : "", name ? vardo::sys::isFile : vardo::sys::isDirectory);
  if (!found) {
    const std::vector<std::string> places = InstalledCandidates(subDir, name ? name : "");
    SetStatusText(tr("%1 is not installed (looked for %2 and in the data folders).")
                      .arg(what, places.empty() ? QString() : QString::fromStdString(places.front())));
    return;
  }
  ShellOpen(QString::fromStdString(*found));
}

bool IDEWorkSpace::ShellOpen(const QString& target) {
  // An unset service and one that returns false end the same way: a status message and false.
  if (services_.shellOpen && services_.shellOpen(target)) return true;
  SetStatusText(tr("%1 could not be opened: the desktop's opener (xdg-open) could not be started.").arg(target));
  return false;
}

void IDEWorkSpace::SayNotLinked(QAction* item) {
  SetStatusText(tr("%1 is not available: it is not linked into this program.").arg(item->text().remove('&')));
}

void IDEWorkSpace::MenuProjectQuick() {
  // A quick project is for when no project is open; otherwise the command does nothing and says
  // nothing.
  if (projectView_) return;
  if (quickProjectCommand)
    quickProjectCommand();
  else
    SayNotLinked(projectQuickItem);
}

// The Debug menu's stand-ins for the active document's own items --------------------

void IDEWorkSpace::MergeDocumentDebugItems(QWidget* document) {
  for (MenuPlacement& p : runToCursorPlacements) p.Clear();
  toggleBreakpointPlacement.Clear();
  for (QAction* a : debugStandIns_) delete a;
  debugStandIns_.clear();
  const DocumentItems items = DocumentItemsOf(document);
  auto standIn = [this](QAction* original) -> QAction* {
    auto* a = new QAction(this);
    const QPointer<QAction> source(original);
    auto follow = [a, source] {
      if (!source) return;
      // Qt menus show the text after a tab in the shortcut column. "Run" with the key F4 becomes
      // "Run\tF4", which displays the key without registering it; two actions with one shortcut
      // would make it ambiguous, and neither would be triggered.
      const QString keys = source->shortcut().toString(QKeySequence::NativeText);
      // The key is the document's own: shown, not held twice.
      a->setText(keys.isEmpty() ? source->text() : source->text() + '\t' + keys);
      a->setEnabled(source->isEnabled());
      a->setVisible(source->isVisible());
    };
    follow();
    connect(original, &QAction::changed, a, follow);
    connect(a, &QAction::triggered, this, [this, source] {
      // The document may close or its item be disabled between the choice and this queued call, so
      // both are tested again just before triggering.
      QueueCommand([source] {
        if (source && source->isEnabled()) source->trigger();
      });
    });
    debugStandIns_.push_back(a);
    return a;
  };
  // The position links the two lists: action i goes to placement i. A null entry leaves its
  // placement empty and doesn't shift the ones after it.
  for (size_t i = 0; i < items.runToCursor.size(); ++i)
    if (items.runToCursor[i]) runToCursorPlacements[i].Merge({standIn(items.runToCursor[i])});
  if (items.toggleBreakpoint) toggleBreakpointPlacement.Merge({standIn(items.toggleBreakpoint)});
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
  // The caller gives a compiler or a bit depth. If both are set the compiler wins; without a
  // compiler, bits must hold a value, because it is dereferenced unchecked.
  WorkspaceModel* ws = workspace();
  if (!ws || !projectView_) return;
  const std::optional<std::string> active = ws->ActiveCompiler();
  // Choosing the compiler that is already active ends here, with no log output, no preparation and
  // no save. A bit depth has no such shortcut.
  if (compiler && active && *compiler == *active) return;
  const bool building = projectView_->BuildInProgress() != BuildState::none;
  // For a change of bit depth the active compiler stays, so the projects are prepared again with
  // that one. A name missing from the list leaves config empty, and the project view then gets a
  // null pointer.
  const std::optional<std::string> name = compiler ? compiler : active;
  const std::optional<std::string> config = ListedCompiler(compilerList_, name);
  if (compiler)
    ws->SetActiveCompiler(*compiler);
  else
    ws->SetBitDepth(*bits);
  projectView_->ShowBuildLog(!building);
  // While a build runs, its log is left without the compiler's description, and PrepareCompiler is
  // told of the build through its last argument. The pointer is to a local string and is valid
  // only during the call.
  if (!building) projectView_->DisplayCompiler(config ? &*config : nullptr);
  const size_t count = ws->Projects().size();
  for (size_t i = 0; i < count; ++i) projectView_->PrepareCompiler(i, config ? &*config : nullptr, building);
  ws->Save();
}

void IDEWorkSpace::UpdateCompilerConfigs(bool silent) {
  // The tool bar is refreshed even with no workspace open, so this comes before the early return.
  // What follows prepares each project again for the compiler already active; the choice itself
  // isn't changed and the workspace isn't saved here.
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
  // The driver is set before the signal goes out, so a receiver that asks for it finds the new
  // one. The two names differ for id 0: the driver is set as "GDI" but announced as "Default".
  SetDisplayDriver(id == 1 ? "OpenGL" : "GDI");
  emit DriverChanged(id == 1 ? QStringLiteral("OpenGL") : QStringLiteral("Default"));
}

// Rubber duck ---------------------------------------------------------------------

void IDEWorkSpace::MenuRubberDuck(bool show) {
  // A window is made only if none exists, so showing twice brings back the same one. A disabled
  // item or an unset factory leaves the pointer null.
  if (show && !rubberDuck_ && debugRubberDuckItem->isEnabled() && rubberDuckFactory_)
    rubberDuck_ = rubberDuckFactory_(&frame_, rubberDuckModel_);
  if (show && rubberDuck_) {
    rubberDuck_->show();
  } else if (rubberDuck_) {
    // Hidden at once but deleted later, since the request may come from within the window's own
    // event. Clearing the pointer makes the next show build a new window.
    rubberDuck_->hide();
    rubberDuck_->deleteLater();
    rubberDuck_ = nullptr;
  }
  // The check mark follows the window and not the request: if none could be made, the mark the
  // click had set is taken off again. setChecked doesn't emit triggered, so this handler isn't
  // entered a second time.
  debugRubberDuckItem->setChecked(rubberDuck_ != nullptr);
}

// Window menu --------------------------------------------------------------------

void IDEWorkSpace::TileDocuments(bool horizontally) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : subWindowList())
    if (!w->isMinimized() && w->isVisible()) windows.push_back(w);
  // This also keeps the divisions by n below from dividing by zero.
  if (windows.isEmpty()) return;
  const QRect area = viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    // Restored first, because a maximized window would not keep the tile given to it. Three
    // windows tiled horizontally in an area 900 by 600 become rows 200 high at y 0, 200 and 400;
    // vertically they become columns 300 wide at x 0, 300 and 600.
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
      // Each bar stands on the bottom edge, to the right of the one before. With a viewport 600
      // high and bars 200 by 30, the first goes to (0, 570) and the second to (200, 570).
      w->move(x, y - w->height());
      x += w->width();
    }
}

void IDEWorkSpace::MenuWindows() {
  QStringList names;
  // The names are built in the order of this one copy of the list, so a position in names is also
  // the position of its window.
  const QList<QMdiSubWindow*> windows = subWindowList();
  for (QMdiSubWindow* w : windows) names << DocumentTitle(w);
  if (names.isEmpty()) return;
  bool ok = false;
  const QString chosen = QInputDialog::getItem(this, tr("Windows"), tr("Select window:"), names, 0, false, &ok);
  if (!ok) return;
  const int i = static_cast<int>(names.indexOf(chosen));
  if (i >= 0) setActiveSubWindow(windows[i]);
}

}  // namespace vide

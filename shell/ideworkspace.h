// The workspace window `ide`: the controller of the shell. It hosts the
// document windows (MDI), owns the docked views, the menus with every
// command, the status bar fields and the margin icons, and forwards build
// commands to the project view and debug commands to the debugger. One class
// over several files: the window itself (ideworkspace.cpp), the menu table
// (menus.cpp), the menu state (menustate.cpp), the commands (commands.cpp),
// the help viewer (helpviewer.cpp), document management (documents.cpp), the
// opening of projects and workspaces (projects.cpp), code locations
// (codelocations.cpp) and where the keyboard goes (keyboard.cpp).
#pragma once

#include <QMdiArea>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/idetoolbar.h"
#include "runtime/gui/marginicons.h"
#include "shell/menus.h"
#include "shell/outputview.h"
#include "shell/services.h"

#include "settings/dialogs/language.h"
#include "shell/documentkinds.h"

class QActionGroup;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QProcess;

namespace vide {

class CodeEditorIface;
class CompilerConfigs;
class FindInFilesDialog;
class IDEColorScheme;
class IDEConfigHolder;
class IDESettings;
class IDESettingsContainer;
class Project;
class ProjectNode;
class Workspace;
struct WorkspaceEnv;
class FileSearchWorkspace;
class IDEMainFrame;
class FormDock;
class SheetDock;
class BreakpointsView;
class CallStackView;
class GDBDialog;
class ShellDebugger;
class ThreadsView;
class WatchesView;

// The distances that keep the documents clear of the docked views.
struct DocumentsAnchor {
  int top = 0, bottom = 0, left = 0, right = 0;
  bool operator==(const DocumentsAnchor&) const = default;
};

class IDEWorkSpace;

// The workspace window as a language restart sees it: its documents, its
// project view (the file the new instance reopens) and the quit.
class WorkspaceRestartHost : public dialogs::LanguageRestartHost {
public:
  explicit WorkspaceRestartHost(IDEWorkSpace& ide) : ide_(ide) {}
  std::vector<dialogs::RestartDocument*> documents() override;
  dialogs::RestartDocument* projectView() override;
  void QuitApplication() override;

private:
  IDEWorkSpace& ide_;
  std::vector<std::unique_ptr<dialogs::RestartDocument>> held_;
};

class IDEWorkSpace : public QMdiArea, public OutputViewHandlers {
  Q_OBJECT
public:
  explicit IDEWorkSpace(IDEMainFrame& frame);
  ~IDEWorkSpace() override;

  // Services -----------------------------------------------------------
  void SetProjectView(std::unique_ptr<ProjectViewService> view);  // null: none
  ProjectViewService* projectView() const { return projectView_.get(); }
  // The debugger the menus follow; null: the IDE's own (tests install fakes).
  void SetDebugger(DebuggerService* debugger);
  // The IDE's own debugger and its side of the GUI.
  ShellDebugger& debuggerLink() const { return *debuggerLink_; }
  void SetCompilerContext(CompilerContext* context) { compilerContext_ = context; }
  void SetCompilerList(CompilerList* list) { compilerList_ = list; }
  // Questions go to `prompter`; without one, to message boxes.
  void SetPrompter(Prompter* prompter) { prompter_ = prompter; }
  Prompter* prompter() const;
  void SetFindInFiles(FindInFilesControl* find) { findInFiles_ = find; }

  // Properties ---------------------------------------------------------
  bool project() const { return projectView_ && projectView_->HasProject(); }
  WorkspaceModel* workspace() const { return projectView_ ? projectView_->Workspace() : nullptr; }
  bool hasOpenedCodeEditors() const;
  bool areDebugMenusUnavailable() const;
  bool isBreakpointTogglingUnavailable() const { return !project(); }
  bool isDebuggerRunning() const { return debugger_ && debugger_->State() == DebuggerState::running; }
  bool isDebuggerStopped() const { return debugger_ && debugger_->State() == DebuggerState::stopped; }
  IDEToolbar* toolBar() const { return toolBar_; }
  void SetToolBar(IDEToolbar* bar) { toolBar_ = bar; }

  // Documents ----------------------------------------------------------
  // The workspace window owns the document windows; the rest of the IDE
  // finds them through these.
  QMdiSubWindow* AddDocument(QWidget* document);  // the widget must implement Document
  static Document* DocumentOf(QMdiSubWindow* window);
  // The window that holds a document (or a widget inside one); null for none.
  static QMdiSubWindow* WindowOf(QWidget* widget);
  // The document window in front: the active one, else the current one
  // (none is active while a docked view has the keyboard).
  QMdiSubWindow* CurrentWindow() const;
  // Brings a document window to the front with the keyboard in it; a hidden
  // one (an editor the debugger holds) is shown only when `show`.
  void ShowAndFocus(QMdiSubWindow* window, bool show = true);
  Document* ActiveDocument() const;
  // The open documents, in window order.
  std::vector<Document*> Documents() const;
  // The window of an open document of the file that `kind` accepts (any
  // document without one): the exact name, else, unless `exactName`, one
  // that differs only in letter case. Null for none.
  QMdiSubWindow* WindowOfFile(const QString& path, bool exactName = false,
                              const std::function<bool(QWidget* document)>& kind = {}) const;
  template <class T>
  T* DocumentOfFile(const QString& path, bool exactName = false) const {
    return dynamic_cast<T*>(
        WidgetOf(WindowOfFile(path, exactName, [](QWidget* d) { return dynamic_cast<T*>(d) != nullptr; })));
  }
  static QWidget* WidgetOf(QMdiSubWindow* window);
  // A document window's title with its modified mark, as its title bar shows it.
  static QString DocumentTitle(QMdiSubWindow* window);
  // Opens a file in the plain code editor (or brings its window forward when
  // it is open already); null / false when it cannot be read.
  QMdiSubWindow* OpenDocumentWindow(const QString& path);
  bool OpenTextDocument(const QString& path) { return OpenDocumentWindow(path) != nullptr; }
  bool isClosing() const { return closing_; }
  // Makes the document window for a file ("" for a new document); null when
  // the file cannot be read. Without one, plain text documents are made.
  struct DocumentOptions {
    bool plainText = false;  // the plain-text kinds: no parsing of the contents as code
    bool noParsing = false;
    bool emptyNamed = false;  // a new, empty document that takes the path as its name
  };
  using DocumentFactory = std::function<QWidget*(const QString& path, const DocumentOptions& options)>;
  void SetDocumentFactory(DocumentFactory factory) { documentFactory_ = std::move(factory); }
  // Destroys every document window now (at shut-down, before their host goes).
  void DestroyDocuments();
  // A document's own File, Debug and Image items, which the main menus stand
  // for while it is active. Each neighbour says where its documents keep them.
  struct DocumentItems {
    QAction* save = nullptr;
    QAction* saveAs = nullptr;
    std::array<QAction*, 4> runToCursor{};
    QAction* toggleBreakpoint = nullptr;
    QMenu* imageMenu = nullptr;
  };
  using DocumentItemsLookup = std::function<std::optional<DocumentItems>(QWidget* document)>;
  void AddDocumentItemsLookup(DocumentItemsLookup lookup) { documentItemsLookups_.push_back(std::move(lookup)); }
  DocumentItems DocumentItemsOf(QWidget* document) const;
  // A document came to the front: each neighbour has its own kind show its
  // state (the code editor its caret in the status bar and the margin).
  using ActivationFollower = std::function<void(QWidget* document)>;
  void AddActivationFollower(ActivationFollower follower) { activationFollowers_.push_back(std::move(follower)); }
  QWidget* ActiveDocumentWidget() const;

  // Document management -------------------------------------------------
  // What opening documents and projects needs of the rest of the IDE; the
  // application installs it, tests install fakes. Every member may be empty.
  struct DocumentServices {
    IDESettings* settings = nullptr;
    IDESettingsContainer* container = nullptr;
    IDEConfigHolder* config = nullptr;
    const CompilerConfigs* compilers = nullptr;
    // The open workspace model; null without one.
    std::function<Workspace*()> workspace;
    // What a loaded workspace is made with (host, settings, compilers, object files).
    const WorkspaceEnv* workspaceEnv = nullptr;
    // Makes the project view of an opened workspace; without one the plain view serves.
    std::function<std::unique_ptr<ProjectViewService>(std::unique_ptr<vide::Workspace>)> projectViewFactory;
    // The project view's current project, and a project added to its tree.
    std::function<Project*(ProjectViewService&)> currentProjectOf;
    std::function<void(ProjectViewService&, Project&)> addProjectNode;
    // The find dialog, whose project rows follow the open workspace.
    FindInFilesDialog* findDialog = nullptr;
    // File > Open's filters and its "open as" types (the forced types).
    const std::vector<FileFilter>* documentFileFilters = nullptr;
    const std::vector<FileType>* documentFileTypes = nullptr;
    // Project > Open's and Add's filters.
    const std::vector<FileFilter>* projectFileFilters = nullptr;
    // Makes a picture or model viewer for an existing file; null when it cannot.
    std::function<QWidget*(const QString& path, OpenKind kind)> viewerFactory;
    // Starts another program with an argument vector (never through a shell).
    std::function<bool(const std::vector<std::string>& argv)> execute;
    // Opens a file, folder or web page with the desktop's associated
    // program; false when the desktop's opener could not be started.
    std::function<bool(const QString& target)> shellOpen;
    const std::set<std::string>* shellOpenExtensions = nullptr;
    // The program's own path: argument 0 of a new IDE process.
    std::string programPath = "vardo-ide";
  };
  void SetDocumentServices(DocumentServices services) { services_ = std::move(services); }
  // Runs before the open project view (and its workspace) goes.
  std::function<void()> onProjectViewClosing;
  // The file the open project view shows (its main project or workspace); "" without one.
  const QString& projectFileName() const { return projectFileName_; }
  void SetProjectFileName(const QString& path) { projectFileName_ = path; }
  WorkspaceRestartHost& languageRestartHost() { return restartHost_; }
  DocumentServices& documentServices() { return services_; }
  // Opens a file, folder or web page with the desktop's program; the status
  // bar says so when that cannot be done.
  bool ShellOpen(const QString& target);

  // Opens a document of any kind, a project or a workspace. `type`, when not
  // empty, is used instead of the file's extension. Returns the document
  // window's widget (for projects: the project view's widget, or this window
  // when the view has none), or null.
  QWidget* OpenFile(const QString& path, bool dontMaximize, bool visible, const QString& type,
                    OpenCreateIfFails createIfFails, OpenMethod openMethod, bool noParsing);
  // False when the project view or a document refused to close.
  bool CloseWorkspace();
  void UpdateRecentFilesMenu();
  void UpdateRecentProjectsMenu();
  void UpdateRecentMenus();
  void OnRecentFileSelect(int index, Qt::KeyboardModifiers modifiers);
  void OnRecentProjectSelect(int index, Qt::KeyboardModifiers modifiers);
  void OnDocumentSaved(const std::string& fileName);
  // A viewer closes: its opened-file record goes unless the IDE is closing.
  void OnViewerClose(const std::string& fileName);
  void UpdateFileDialogsLocation(const QString& folder, bool remember);
  void UpdateProjectFileDialogLocation(const QString& folder);
  const QString& documentDialogFolder() const { return documentDialogFolder_; }
  QWidget* ActivateDocumentByFileName(const QString& fileName);
  // The open code editor of a file: the exact name, else one that differs
  // only in letter case; null for none.
  CodeEditorIface* CodeEditorOfFile(const QString& absolutePath) const;
  // Another program changed a viewer's file: asks, and on Yes reopens it in
  // the same place, size and state. Returns the reopened document or null.
  QWidget* OnFileModified(QWidget* document);
  // Projects and workspaces (shell/projects.cpp) ------------------------
  // Opens a workspace or project file in a new project view in place of the
  // open one; false, with the reason in the build log, when nothing opened.
  bool OpenProjectFile(const QString& path, bool noParsing = false);
  // Adds a project to the open workspace; false when none is open, the
  // project is there already or cannot be loaded.
  bool AddProjectFile(const QString& path);
  // Shows a loaded or newly made workspace in a new project view.
  void ShowProjectView(std::unique_ptr<vide::Workspace> workspace, const QString& path, bool noParsing);
  // The project view's current project (the main project without a
  // neighbour to say); null without a project view.
  Project* CurrentProject() const;

  // The recent list the Recent Files menu shows: the workspace's, or the IDE's.
  const std::vector<std::string>* RecentFilesList() const;
  // The command line of a new IDE process for a recent entry.
  static std::vector<std::string> NewInstanceCommand(const std::string& program, const std::string& path,
                                                     bool textSwitch);

  // Code locations ---------------------------------------------------------
  // True when a document shows the place.
  bool CodeLocationParseAndGoTo(const std::string& line, const Project* project, const std::string& dir,
                                const std::string& objectFileExt);
  // Fills `path` with the found file; 0 when none, else the file's attributes.
  unsigned FindFilePath(const std::string& fileName, const std::string& dir, const Project* project,
                        ProjectNode** outNode, std::string& path, const std::string& objectFileExt);
  bool GoToCodeLocation(const std::string& path, unsigned attributes, int line, int column);
  // The keyboard goes to the active document once the current event is over.
  void FocusActiveDocumentLater();
  QWidget* OpenFileAtLocation(const std::string& path, int line, int column);
  // The object-file extension of the workspace's active compiler; "o" without one.
  std::string ActiveObjectFileExt() const;
  // The find dialog's folder (directory mode) and project (project mode).
  using FindScope = std::function<std::pair<const Project*, std::string>()>;
  void SetFindScope(FindScope scope) { findScope_ = std::move(scope); }

  // Layout, activation, focus ------------------------------------------
  DocumentsAnchor UpdateDockedViewsLayout(bool hideDebugViews);
  const DocumentsAnchor& documentsAnchor() const { return documentsAnchor_; }
  void OnActivateClient(QMdiSubWindow* client, QMdiSubWindow* previous);
  void UpdateSheetMenuItems(bool sheetShowsProperties);
  void ReturnFocusToDocument();
  // The keyboard stays in the document (or the tree) it is in while the
  // command being given shows the docked views (shell/keyboard.cpp); the
  // user's next click or command lets it go.
  void KeepKeyboard();
  void LetKeyboardGo();
  // False refuses the close and says why in the status bar.
  bool OnClose();
  void OnDestroy();

  // Status bar ---------------------------------------------------------
  void SetCaretPosition(int line, int column);
  void SetStatusIndicator(QLabel* field, bool on);
  void RefreshKeyIndicators();
  QLabel* caretPosField() const { return caretPosField_; }
  QLabel* ovrField() const { return ovrField_; }
  QLabel* capsField() const { return capsField_; }
  QLabel* numField() const { return numField_; }
  void SetStatusText(const QString& text);

  // Menu state (shell/menustate.cpp) -----------------------------------
  void UpdateMenus();
  void UpdateQuickProjectItem();
  void UpdateBuildMenus();
  void UpdateDebugMenus();
  // Runs after the debug menus took their state: the documents' own debug items follow.
  std::function<void()> onDebugMenusUpdated;
  void UpdateToolBarActiveConfigs(bool selectionOnly);
  void UpdateToolBarCompilers();
  QString displayDriver() const { return displayDriver_; }
  void SetDisplayDriver(const QString& driver);
  // The rubber duck overlay: the model found at start-up ("" without one) and the window that
  // Debug > Rubber Duck shows, made by the application's factory over the main window (null
  // while it is not shown). The item is enabled with a model, a factory and the OpenGL driver.
  using RubberDuckFactory = std::function<QWidget*(QWidget* mainWindow, const QString& modelFile)>;
  void SetRubberDuckFactory(RubberDuckFactory factory);
  void SetRubberDuckModel(const QString& modelFile);
  const QString& rubberDuckModel() const { return rubberDuckModel_; }
  QWidget* rubberDuck() const { return rubberDuck_; }
  void MenuRubberDuck(bool show);
  void UpdateRubberDuckItem();
  // The Language menu: entries are filled by IDEApp::Init.
  QActionGroup* languageGroup() const { return languageGroup_; }

  // Commands (shell/commands.cpp) --------------------------------------
  bool DontTerminateDebugSession(const QString& title);
  // The compiler box (compiler set) or the bit-depth box (bits set) was chosen.
  void SelectCompilerOrBitDepth(std::optional<std::string> compiler, std::optional<int> bits);
  void UpdateCompilerConfigs(bool silent);
  void MenuSelectDriver(int id);

  // Help viewer (shell/helpviewer.cpp) -----------------------------------
  void MenuHelpApiReference();
  QProcess* helpViewer() const { return helpViewer_; }
  // The help viewer program (tests point it elsewhere); how long the
  // shut-down waits for it to quit.
  void SetHelpViewerProgram(const QString& program) { helpViewerProgram_ = program; }
  void SetHelpViewerQuitTimeout(int ms) { helpViewerQuitTimeoutMs_ = ms; }

  // Settings applied to the windows -------------------------------------
  void ApplyFont(const QString& faceName, double size);
  // After a settings change: every open document takes the fonts, colours and
  // editor options again (each neighbour says how its documents do), and the
  // project view its colours.
  using SettingsFollower = std::function<void(QWidget* document)>;
  void AddSettingsFollower(SettingsFollower follower) { settingsFollowers_.push_back(std::move(follower)); }
  void ApplySettingsToDocuments();
  void ApplyDebugViewsColorScheme(const IDEColorScheme& scheme);
  void ApplyOutputColors(const QColor& background, const QColor& text, const QColor& selection,
                         const QColor& selectionText);

  // OutputViewHandlers
  void OnGotoError(const std::string& line, bool noParsing) override;
  void OnCodeLocationParseAndGoTo(const std::string& line) override;
  void OnOutputEscape() override;
  void OnOutputVisibilityChanged() override;

  // Members, in creation order ------------------------------------------
  QPointer<IDEToolbar> toolBar_;
  std::array<QAction*, 2> driverItems{};
  std::vector<QAction*> languageItems;
  QLabel* caretPosField_ = nullptr;
  QLabel* ovrField_ = nullptr;
  QLabel* capsField_ = nullptr;
  QLabel* numField_ = nullptr;
  QProcess* helpViewer_ = nullptr;
  QPixmap backgroundBitmap;
  std::array<QPixmap, marginIconCount> marginBitmaps;
  const QPixmap& MarginBitmap(MarginIcon icon) const { return marginBitmaps[static_cast<int>(icon)]; }
  int buildTextIndex = 0;

  OutputView* outputView = nullptr;
  CallStackView* callStackView = nullptr;
  WatchesView* watchesView = nullptr;
  ThreadsView* threadsView = nullptr;
  BreakpointsView* breakpointsView = nullptr;
  // The GDB command window (top level, made on first use).
  GDBDialog* OpenGdbCommandWindow();
  // Empties the four debug views.
  void ClearDebugViews();
  FormDock* toolBox = nullptr;
  SheetDock* sheet = nullptr;
  // Puts the form designer's sheet and toolbox in the places of the ones
  // there (which go), hidden; the workspace window owns them.
  void SetFormDocks(SheetDock* newSheet, FormDock* newToolBox);
  QString tmpPrjDir;
  // The quick project's folder: recorded as made by the IDE, so that it, and
  // only it, is deleted when its project view goes.
  void SetTemporaryProjectDir(const QString& folder);
  void DestroyTemporaryProjectDir();

  QMenu* fileMenu = nullptr;
  QAction *fileNewItem, *fileOpenItem, *fileCloseItem, *fileSaveItem, *fileSaveAsItem, *fileSaveAllItem;
  QAction *findInFilesItem, *replaceInFilesItem, *globalSettingsItem;
  QMenu *recentFilesMenu, *recentProjectsMenu;
  QAction* exitItem;
  MenuPlacement editMenuPlacement;
  QMenu* projectMenu = nullptr;
  QAction *projectNewItem, *projectOpenItem, *projectQuickItem, *projectAddItem, *projectCloseItem;
  QAction *projectSettingsItem, *projectBrowseItem, *projectRunItem, *projectBuildItem, *projectLinkItem;
  QAction *projectRebuildItem, *projectCleanTargetItem, *projectCleanItem, *projectRealCleanItem;
  QAction* projectRegenerateItem;
  QAction* projectInstallItem;
  QPointer<QAction> projectCompileItem;
  QMenu* debugMenu = nullptr;
  QAction *debugStartItem, *debugRestartItem, *debugBreakItem, *debugStopItem, *debugRubberDuckItem;
  QAction *debugStepIntoItem, *debugStepOverItem, *debugSkipStepOverItem, *debugStepOutItem, *debugSkipStepOutItem;
  std::array<MenuPlacement, 4> runToCursorPlacements;
  MenuPlacement toggleBreakpointPlacement;
  MenuPlacement imageMenuPlacement;
  QMenu* viewMenu = nullptr;
  QAction *viewProjectViewItem, *viewDesignerItem, *viewCodeItem, *viewPropertiesItem, *viewMethodsItem;
  QAction *viewToolBoxItem, *viewOutputItem, *viewWatchesItem, *viewThreadsItem, *viewBreakpointsItem;
  QAction *viewCallStackItem, *viewAllDebugViewsItem, *viewColorPickerItem;
  QMenu *driversMenu, *languageMenu;
  QMenu *windowMenu, *helpMenu;
  QAction *windowCloseAllItem, *windowNextItem, *windowPreviousItem, *windowCascadeItem;
  QAction *windowTileHorizontallyItem, *windowTileVerticallyItem, *windowArrangeIconsItem, *windowWindowsItem;
  QAction *helpApiReferenceItem, *helpOrthemisItem, *helpDocFolderItem, *helpSamplesFolderItem;
  QAction *helpExtrasFolderItem, *helpForumsItem, *helpAboutItem;
  int noParsing = 0;
  int debugStart = 0;
  // File > Global Settings...: installed by the application.
  std::function<void()> globalSettingsCommand;
  // Help > About...: the about box, installed by the application.
  std::function<void()> aboutCommand;
  // File > Find (replace: Replace) In Files...: installed by the application.
  std::function<void(bool replace)> findInFilesCommand;
  // Project > New... and a missing project on the command line (its name and
  // folder filled in): the new project dialog, installed by the application.
  std::function<void(const QString& name, const QString& location)> newProjectCommand;
  // Project > Quick...: the quick project dialog, installed by the application.
  std::function<void()> quickProjectCommand;
  // The file dialogs; tests replace them. Empty result: cancelled.
  struct ChosenFiles {
    QStringList files;
    QString type;  // the extension of the chosen file type ("" for "Based on extension")
    QString folder;
  };
  std::function<ChosenFiles(const QString& caption, const QString& folder, bool project, bool multiple)> fileDialog;
  // The file dialog: the document one with the filters and the types to open as.
  ChosenFiles ShowFileDialog(const QString& caption, const QString& folder, bool project, bool multiple);
  void MenuFileOpen();
  void MenuProjectOpen();
  void MenuProjectAdd();

  // The top-level menus in menu-bar order.
  QList<QMenu*> Menus() const { return menus_; }

signals:
  // The Graphics Driver menu chose a driver; the value to store in the settings.
  void DriverChanged(const QString& settingValue);

private slots:
  void DocumentSavedSignal(const QString& fileName);

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The menu table (shell/menus.cpp).
  void CreateMenus();
  QAction* Item(QMenu* menu, const char* text, char mnemonic, const QKeySequence& accel = {},
                const char* icon = nullptr, bool enabled = true);
  QMenu* SubMenu(QMenu* parent, const char* text, char mnemonic, bool translate = true);
  // Joins every fixed menu item to its command (shell/commands.cpp).
  void ConnectCommands();
  // Runs `command` once the signal that asked for it has returned.
  void QueueCommand(std::function<void()> command);
  void ConnectQueued(QAction* item, std::function<void()> command);
  // The keyboard focus is in the project view's tree: commands act on its selection.
  bool TreeIsActive() const;
  void RunProjectCommand(ProjectViewService::Command command);
  void RunProjectCommand(ProjectViewService::Command command, bool selection);
  void MenuDebugStart();
  void MenuCompileActiveDocument();
  void MenuFileNew();
  void MenuFileSave();
  void MenuFileSaveAs();
  void MenuFileSaveAll();
  void MenuProjectQuick();
  // A command whose dialog the application did not install says so.
  void SayNotLinked(QAction* item);
  // Opens an installed file (`name` in `subDir`) or folder (`subDir`) with the
  // desktop's program; the status bar says so when it is not installed.
  void OpenInstalled(const char* subDir, const char* name, const QString& what);
  // Saves one document through its own Save item (the plain editor: its own Save); false when it stayed modified.
  bool SaveDocument(QWidget* document, bool saveAs);
  // The Debug menu's places for the active document's Run To Cursor and
  // Toggle Breakpoint items: stand-ins that run the document's own item once
  // the menu's signal is over, and follow its text and state.
  void MergeDocumentDebugItems(QWidget* document);
  void TileDocuments(bool horizontally);
  void ArrangeIcons();
  void MenuWindows();
  // The items that follow the active document and the focus (shell/menustate.cpp).
  void UpdateDesignerCodeItems(Document* doc, bool isActiveChild);
  void MergeEditMenu(Document* doc);
  void UpdateCompileItem(Document* doc);
  void FocusChanged(QWidget* old, QWidget* now);
  void ClearStatusFields();
  void DockVisibilityChanged();
  bool InsideOf(QWidget* widget, QWidget* container) const;
  bool InDockedView(QWidget* widget) const;
  // The keyboard rules of the application's events; true: the event is taken.
  bool FilterKeyboardEvent(QObject* watched, QEvent* event);
  void LetKeyboardGoOnEveryCommand();
  // Tells the help viewer to quit, and ends it when it does not in time.
  void CloseHelpViewer();
  std::unique_ptr<FileSearchWorkspace> MakeFileSearch() const;
  QWidget* MakeEmptyDocument(const QString& path, bool maximize);
  void GiveWindowItsPlace(QMdiSubWindow* window);
  QWidget* FinishOpenedDocument(QWidget* document, bool maximize, bool recent);
  void FillRecentMenu(QMenu* menu, const std::vector<std::string>& entries, bool projects);
  std::unique_ptr<vide::Workspace> LoadWorkspaceFor(const QString& path, std::string* why);
  Workspace* model() const { return services_.workspace ? services_.workspace() : nullptr; }

  IDEMainFrame& frame_;
  std::unique_ptr<ShellDebugger> debuggerLink_;
  QPointer<GDBDialog> gdbDialog_;
  std::unique_ptr<ProjectViewService> projectView_;
  QDockWidget* projectViewDock_ = nullptr;
  DebuggerService* debugger_ = nullptr;
  CompilerContext* compilerContext_ = nullptr;
  CompilerList* compilerList_ = nullptr;
  Prompter* prompter_ = nullptr;
  std::unique_ptr<Prompter> messageBoxes_;
  FindInFilesControl* findInFiles_ = nullptr;
  QActionGroup* driverGroup_ = nullptr;
  QActionGroup* languageGroup_ = nullptr;
  QList<QMenu*> menus_;
  QMenu* editMenu_ = nullptr;
  QMenu* imageMenu_ = nullptr;
  QPointer<QMdiSubWindow> previousClient_;
  QPointer<QWidget> keyboardKeeper_;
  DocumentFactory documentFactory_;
  std::vector<DocumentItemsLookup> documentItemsLookups_;
  std::vector<SettingsFollower> settingsFollowers_;
  std::vector<ActivationFollower> activationFollowers_;
  std::vector<QAction*> debugStandIns_;
  DocumentsAnchor documentsAnchor_;
  QString displayDriver_ = "GDI";
  RubberDuckFactory rubberDuckFactory_;
  QString rubberDuckModel_;
  QPointer<QWidget> rubberDuck_;
  QString helpViewerProgram_;
  DocumentServices services_;
  FindScope findScope_;
  QString documentDialogFolder_;
  QString projectFileName_;
  WorkspaceRestartHost restartHost_{*this};
  int helpViewerQuitTimeoutMs_ = 3000;
  bool closing_ = false;
  bool sized_[6] = {};
};

}  // namespace vide

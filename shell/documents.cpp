// Document management of the workspace window: opening by kind, the recent
// lists and their menus, the file dialogs' folders, closing the workspace.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>

#include "project/editor_iface.h"
#include "project/workspace.h"
#include "settings/idesettings.h"
#include "settings/settingscontainer.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/formdocks.h"
#include "shell/plaineditor.h"
#include "shell/translate.h"

namespace vide {

// The comparison is exact and case-sensitive, so callers pass an extension already in lower case:
// "png" gives picture, while "PNG" would fall through to code. Every extension not listed, the
// empty one included, is opened as code.
OpenKind OpenKindFor(std::string_view e) {
  if (e == "vpj" || e == "vws") return OpenKind::project;
  for (std::string_view p : {"bmp", "pcx", "jpg", "gif", "jpeg", "png"})
    if (e == p) return OpenKind::picture;
  if (e == "3ds") return OpenKind::model;
  for (std::string_view t : {"txt", "text", "nfo", "info", "htm", "html", "css", "php", "js"})
    if (e == t) return OpenKind::plainText;
  return OpenKind::code;
}

// Only the part after the last slash is searched for a dot, so a dot in a folder name does not
// count: "/a.b/makefile" gives "", "x.tar.GZ" gives "gz", ".profile" gives "profile", and a name
// ending in a dot gives "".
std::string LowerExtension(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  // The bytes go through unsigned char because std::tolower is undefined for negative values,
  // which the bytes of a non-ASCII name can be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Finding documents ------------------------------------------------------------------

QMdiSubWindow* IDEWorkSpace::WindowOf(QWidget* widget) {
  // The walk starts at the widget itself, so a subwindow passed in is its own answer; a null
  // widget, or one outside any subwindow, gives null.
  for (QWidget* p = widget; p; p = p->parentWidget())
    if (auto* s = qobject_cast<QMdiSubWindow*>(p)) return s;
  return nullptr;
}

QWidget* IDEWorkSpace::WidgetOf(QMdiSubWindow* window) { return window ? window->widget() : nullptr; }

CodeEditorIface* IDEWorkSpace::CodeEditorOfFile(const QString& absolutePath) const {
  return DocumentOfFile<CodeEditorIface>(absolutePath);
}

QMdiSubWindow* IDEWorkSpace::CurrentWindow() const {
  // Qt reports no active subwindow while the application itself is inactive, for example when
  // another program has the focus; the current subwindow still answers then.
  return activeSubWindow() ? activeSubWindow() : currentSubWindow();
}

std::vector<Document*> IDEWorkSpace::Documents() const {
  std::vector<Document*> documents;
  for (QMdiSubWindow* w : subWindowList())
    if (Document* d = DocumentOf(w)) documents.push_back(d);
  return documents;
}

QMdiSubWindow* IDEWorkSpace::WindowOfFile(const QString& path, bool exactName,
                                          const std::function<bool(QWidget*)>& kind) const {
  // The same name in another letter case names the same document only when no exact match exists.
  QMdiSubWindow* otherCase = nullptr;
  // An exact name ends the search at once, wherever it stands in the list; the first name that
  // differs only in case is kept as second choice. With "/a/Main.c" and "/a/main.c" both open,
  // asking for "/a/main.c" finds the second window. Documents without a name, and those the kind
  // filter refuses, are passed over.
  for (QMdiSubWindow* w : subWindowList()) {
    Document* d = DocumentOf(w);
    if (!d || d->FileName().empty() || (kind && !kind(w->widget()))) continue;
    const QString name = Q(d->FileName());
    if (name == path) return w;
    if (!exactName && !otherCase && name.compare(path, Qt::CaseInsensitive) == 0) otherCase = w;
  }
  return otherCase;
}

void IDEWorkSpace::GiveWindowItsPlace(QMdiSubWindow* window) {
  // The area keeps one window maximised and restores the one before it:
  // restored, a window shows its document, never a bare title bar.
  const QSize area = viewport()->size();
  // Windows cascade by 24 pixels and start again after eight: one window in the list gives 0, two
  // give 24, eight give 168, and nine give 0 again.
  const int step = 24 * static_cast<int>((subWindowList().size() - 1) % 8);
  // The window takes three quarters of the area but at least 400 by 300: an area of 1200 by 800
  // gives 900 by 600, and one of 400 by 300 gives 400 by 300, the whole of it.
  window->setGeometry(step, step, std::max(400, area.width() * 3 / 4), std::max(300, area.height() * 3 / 4));
  // File > Close holds Ctrl+F4: the window's own menu shows its Close without holding the key twice.
  if (QMenu* menu = window->systemMenu())
    for (QAction* a : menu->actions())
      if (a->shortcuts().contains(fileCloseItem->shortcut())) a->setShortcuts({});
}

QString IDEWorkSpace::DocumentTitle(QMdiSubWindow* window) {
  // As a window's title bar shows it: "[*]" stands for the modified mark.
  const bool modified = window->isWindowModified() || (window->widget() && window->widget()->isWindowModified());
  // windowTitle() returns a copy, so the replacement leaves the window's own title alone:
  // "main.cpp[*]" comes back as "main.cpp*" when modified and as "main.cpp" when not.
  return window->windowTitle().replace("[*]", modified ? "*" : "");
}

// A null window is ignored, but a window passed in must already hold its document widget, since
// that widget takes the focus. Activation comes first, so the focus goes into the window that is
// now in front.
void IDEWorkSpace::ShowAndFocus(QMdiSubWindow* window, bool show) {
  if (!window) return;
  if (show) window->show();
  setActiveSubWindow(window);
  window->widget()->setFocus();
}

// A hidden window is shown again as well, so a document that was opened invisibly comes into view.
// The result is the document's widget, or null when no open document has that name; OpenFile uses
// this to avoid opening a file twice.
QWidget* IDEWorkSpace::ActivateDocumentByFileName(const QString& fileName) {
  QMdiSubWindow* w = WindowOfFile(fileName);
  if (!w) return nullptr;
  w->show();
  setActiveSubWindow(w);
  return w->widget();
}

QWidget* IDEWorkSpace::MakeEmptyDocument(const QString& path, bool maximize) {
  DocumentOptions options;
  options.emptyNamed = true;
  QWidget* editor = documentFactory_ ? documentFactory_(path, options) : nullptr;
  // Without a factory, or when the factory returns null, the built-in plain editor takes over, so
  // the function has a document to return in each case.
  if (!editor) {
    auto* plain = new PlainCodeEditor;
    plain->SetFileName(path);
    editor = plain;
  }
  editor->setWindowTitle(QFileInfo(path).fileName());
  // The document counts as modified before anything is typed, because nothing here writes it to
  // its path.
  if (auto* d = dynamic_cast<Document*>(editor)) d->SetModifiedDocument(true);
  QMdiSubWindow* w = AddDocument(editor);
  if (maximize) w->showMaximized();
  return editor;
}

// The common end of OpenFile for viewers, text documents and new empty documents. The document
// must already have been put into its window, because maximising looks that window up.
QWidget* IDEWorkSpace::FinishOpenedDocument(QWidget* document, bool maximize, bool recent) {
  Document* doc = dynamic_cast<Document*>(document);
  if (Workspace* ws = model(); ws && projectView_)
    if (auto* editor = dynamic_cast<CodeEditorIface*>(document); editor && !editor->openedFileInfo())
      ws->RestorePreviouslyOpenedFileState(*editor);
  // Saving adds the file to the recent files: the code editor says so with its signal.
  if (document->metaObject()->indexOfSignal("DocumentSaved(QString)") >= 0)
    connect(document, SIGNAL(DocumentSaved(QString)), this, SLOT(DocumentSavedSignal(QString)), Qt::UniqueConnection);
  // A document that is not maximised keeps the place it was given (several
  // command-line documents are tiled once the main window exists).
  if (QMdiSubWindow* w = WindowOf(document); w && maximize) w->showMaximized();
  // With a workspace open the file enters that workspace's list, and the workspace is marked
  // modified so that the change counts as unsaved. Otherwise it enters the IDE's own list, which
  // is written out at once.
  if (recent && doc && !doc->FileName().empty()) {
    if (Workspace* ws = model()) {
      ws->recentFiles.AddRecent(doc->FileName());
      ws->modified = true;
    } else if (services_.config) {
      services_.config->recentFiles().AddRecent(doc->FileName());
      if (services_.container) services_.container->WriteToFile(services_.config->recentFiles());
    }
  }
  UpdateRecentFilesMenu();
  UpdateQuickProjectItem();
  return document;
}

void IDEWorkSpace::DocumentSavedSignal(const QString& fileName) { OnDocumentSaved(fileName.toStdString()); }

// Opens in stages: an already open document is activated, else the file is opened by its kind,
// else createIfFails decides. The result is null when nothing was opened, and callers such as the
// menu loops use that to offer another try. Only the viewer and document branches and the empty
// document end in FinishOpenedDocument; projects keep their own recent list.
QWidget* IDEWorkSpace::OpenFile(const QString& pathIn, bool dontMaximize, bool visible, const QString& type,
                                OpenCreateIfFails createIfFails, OpenMethod openMethod, bool noParsing) {
  // Cleaning makes two spellings of one path match the same open document: "/a/./b/../c.txt"
  // becomes "/a/c.txt". It also folds repeated slashes, which would damage the double slash of a
  // web address, so those are left as they came.
  const QString path = pathIn.startsWith("http://") ? pathIn : QDir::cleanPath(pathIn);
  bool maximize = false;
  if (!dontMaximize) {
    QMdiSubWindow* active = CurrentWindow();
    // A new document follows the active window's maximised state. With no window open it is
    // maximised only when there is no project view.
    maximize = active ? active->isMaximized() : !projectView_;
  }
  // A forced type replaces the file's own extension for the rest of the function: a "vpj" file
  // opened with type "txt" is plain text and never reaches the project branch.
  const std::string ext = type.isEmpty() ? LowerExtension(path.toStdString()) : type.toLower().toStdString();
  const OpenKind kind = OpenKindFor(ext);

  // A "vpj" goes on to the project branch even if its text is open in an editor; otherwise that
  // editor would be activated and the project never opened.
  if (ext != "vpj")
    if (QWidget* open = ActivateDocumentByFileName(path)) {
      if (!visible) open->hide();
      return open;
    }

  bool ask = createIfFails == OpenCreateIfFails::something;
  if (createIfFails != OpenCreateIfFails::whatever) {
    if (kind == OpenKind::project) {
      const bool opened = openMethod == OpenMethod::add ? AddProjectFile(path) : OpenProjectFile(path, noParsing);
      // Success returns a non-null widget even when the project view has none of its own, since
      // callers read null as failure; the workspace area itself stands in. Only a normal opening
      // enters the recent projects, not a project added to the open workspace.
      if (opened && projectView_) {
        if (openMethod == OpenMethod::normal && services_.config) {
          services_.config->recentProjects().AddRecent(path.toStdString());
          if (services_.container) services_.container->WriteToFile(services_.config->recentProjects());
        }
        UpdateRecentProjectsMenu();
        UpdateRecentFilesMenu();
        UpdateQuickProjectItem();
        return projectView_->Widget() ? projectView_->Widget() : this;
      }
      // A failed add does not return here but goes on to the createIfFails handling, which gives
      // null for OpenCreateIfFails::no.
      if (openMethod == OpenMethod::normal) return nullptr;  // the open workspace is gone or kept: no document
    } else if (kind == OpenKind::picture || kind == OpenKind::model) {
      if (!QFileInfo(path).isFile()) {
        prompter()->Ask(path.toStdString(), tr("File doesn't exist.").toStdString(), PromptButtons::ok);
        // The user has just been told that the file is missing, so the question whether to create
        // it is dropped.
        ask = false;
      } else if (QWidget* viewer = services_.viewerFactory ? services_.viewerFactory(path, kind) : nullptr) {
        QMdiSubWindow* w = AddDocument(viewer);
        if (!visible) w->hide();
        if (Workspace* ws = model(); ws && !ws->holdTracking)
          ws->UpdateOpenedFileInfo(path.toStdString(), OpenedFileState::opened, true);
        const std::string file = path.toStdString();
        // The path is captured as a copy because the document can no longer be asked for its name
        // when destroyed is emitted. With this as the context object, the connection ends if the
        // workspace window goes first.
        connect(w, &QObject::destroyed, this, [this, file] { OnViewerClose(file); });
        // Viewers have no monitor of their own: the workspace window watches their files.
        auto* watcher = new QFileSystemWatcher({path}, viewer);
        connect(watcher, &QFileSystemWatcher::fileChanged, this, [this, viewer, watcher] {
          // Asked once the change is seen, outside the watcher's own signal.
          QMetaObject::invokeMethod(this, [this, p = QPointer<QWidget>(viewer), watcher] {
            // The viewer may have been closed between the file change and this queued call; the
            // guarded pointer is then null. The watcher is the viewer's child and dies with it, so
            // it must not be touched before this check.
            auto* doc = dynamic_cast<Document*>(p.data());
            if (!doc) return;
            // A save renames a new file into place, which ends the watch of the old one.
            const QString now = Q(doc->FileName());
            if (QFileInfo::exists(now) && !watcher->files().contains(now)) watcher->addPath(now);
            if (!doc->FileIsAsSaved()) OnFileModified(p);
          }, Qt::QueuedConnection);
        });
        return FinishOpenedDocument(viewer, maximize, true);
      }
    } else {
      DocumentOptions options;
      options.plainText = kind == OpenKind::plainText;
      options.noParsing = noParsing;
      QWidget* document = nullptr;
      // An installed factory has the last word: its null means the file could not be opened, and
      // the plain editor is not tried. The plain editor serves only when there is no factory, and
      // is deleted again if loading fails.
      if (documentFactory_) {
        document = documentFactory_(path, options);
      } else {
        auto* editor = new PlainCodeEditor;
        if (editor->LoadFile(path))
          document = editor;
        else
          delete editor;
      }
      if (document) {
        QMdiSubWindow* w = AddDocument(document);
        if (!visible) w->hide();
        return FinishOpenedDocument(document, maximize, true);
      }
    }
  }

  // Not opened.
  if (createIfFails == OpenCreateIfFails::no) return nullptr;
  if (createIfFails == OpenCreateIfFails::something) {
    if (!ask) return nullptr;  // after the viewers' message nothing is made
    if (prompter()->Ask(path.toStdString(), tr("File doesn't exist. Create?").toStdString(), PromptButtons::yesNo) !=
        PromptAnswer::yes)
      return nullptr;
  }
  QWidget* empty = MakeEmptyDocument(path, maximize);
  return FinishOpenedDocument(empty, maximize, true);
}

// Reloads by deleting the document's window and opening the file anew. After a Yes the widget
// passed in is gone, so callers must go on with the returned one, which is null if the file could
// not be reopened. It is also null when the user declines.
QWidget* IDEWorkSpace::OnFileModified(QWidget* document) {
  Document* doc = dynamic_cast<Document*>(document);
  QMdiSubWindow* w = WindowOf(document);
  if (!doc || !w) return nullptr;
  const QString file = Q(doc->FileName());
  const std::string text = tr("The document %1 was modified by another application.\nWould you like to reload it and "
                              "lose your changes?")
                               .arg(file)
                               .toStdString();
  if (prompter()->Ask(tr("Document has been modified").toStdString(), text, PromptButtons::yesNo) != PromptAnswer::yes)
    return nullptr;
  // State and geometry are read before the window is deleted. The normal geometry is preferred
  // because a maximised window's current geometry is the whole area, not the place it returns to.
  const Qt::WindowStates state = w->windowState();
  const QRect geometry = w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
  doc->SetModifiedDocument(false);
  // The window must be gone before OpenFile runs, or OpenFile would find the document by its name
  // and just activate it, without reading the file again.
  delete w;
  QWidget* reopened = OpenFile(file, false, true, QString(), OpenCreateIfFails::no, OpenMethod::normal, false);
  if (QMdiSubWindow* n = WindowOf(reopened)) {
    // The geometry is set in the normal state, so that it becomes the place the window is restored
    // to; only then is the former state, such as maximised, put back.
    n->setWindowState(Qt::WindowNoState);
    n->setGeometry(geometry);
    n->setWindowState(state);
  }
  return reopened;
}

// Returns false at the first refusal. No document window is deleted until all documents have
// agreed, which is why asking and deleting are two separate loops.
bool IDEWorkSpace::CloseWorkspace() {
  // A project view that goes shows the output panel with the emptied find log.
  const bool viewClosed = projectView_ != nullptr;
  if (projectView_) {
    if (!projectView_->CloseConfirmation(false)) return false;
    SetProjectView(nullptr);
  }
  for (Document* d : Documents())
    if (!d->CloseConfirmation(false)) return false;
  for (QMdiSubWindow* w : subWindowList()) {
    // The changes were settled by the confirmations above, so the modified mark is cleared before
    // the window goes. subWindowList() returns its own list, so deleting windows does not disturb
    // the loop.
    if (Document* d = DocumentOf(w)) d->SetModifiedDocument(false);
    delete w;
  }
  if (findInFiles_) findInFiles_->StopAndWait();
  sheet->hide();
  toolBox->hide();
  if (!viewClosed) outputView->hide();
  frame_.setWindowTitle(tr("Vardo IDE"));
  UpdateMenus();
  UpdateRecentMenus();
  return true;
}

// Recent lists -----------------------------------------------------------------------

const std::vector<std::string>* IDEWorkSpace::RecentFilesList() const {
  // The open workspace's list comes before the IDE's own; null means there is neither. The pointer
  // refers to the live list, so it must not be kept across an opening or closing.
  if (Workspace* ws = model()) return &ws->recentFiles.paths();
  return services_.config ? &services_.config->recentFiles().paths() : nullptr;
}

// Rebuilds the menu from scratch. Each item carries its index, not its path, so the handlers look
// the path up again in the list the menu was filled from.
void IDEWorkSpace::FillRecentMenu(QMenu* menu, const std::vector<std::string>& entries, bool projects) {
  menu->clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    const QString entry = Q(entries[i].substr(0, 796));
    // The number is the item's access key, and an ampersand in the path is doubled so that the
    // menu shows it: a first entry "/src/a&b.c" becomes "&1 /src/a&&b.c" and appears as "1
    // /src/a&b.c".
    QString text = QString("&%1 %2").arg(i + 1).arg(QString(entry).replace("&", "&&"));
    QAction* item = menu->addAction(text.left(801));
    item->setData(static_cast<int>(i));
    const int index = static_cast<int>(i);
    // The keys held are read now; the opening waits until the item's signal
    // is over: it rebuilds this very menu, and may ask or build.
    connect(item, &QAction::triggered, this, [this, index, projects] {
      const Qt::KeyboardModifiers m = QApplication::keyboardModifiers();
      QueueCommand([this, index, projects, m] {
        if (projects)
          OnRecentProjectSelect(index, m);
        else
          OnRecentFileSelect(index, m);
      });
    });
  }
}

void IDEWorkSpace::UpdateRecentFilesMenu() {
  // Stands in for a missing list, so that the menu is emptied rather than left with old items.
  static const std::vector<std::string> none;
  const std::vector<std::string>* list = RecentFilesList();
  FillRecentMenu(recentFilesMenu, list ? *list : none, false);
}

void IDEWorkSpace::UpdateRecentProjectsMenu() {
  static const std::vector<std::string> none;
  FillRecentMenu(recentProjectsMenu, services_.config ? services_.config->recentProjects().paths() : none, true);
}

void IDEWorkSpace::UpdateRecentMenus() {
  UpdateRecentFilesMenu();
  UpdateRecentProjectsMenu();
}

// Builds the arguments for opening a path in another instance: "/w/my app.vpj" with textSwitch set
// gives the program, "-t" and "/w/my app.vpj" as three separate arguments.
std::vector<std::string> IDEWorkSpace::NewInstanceCommand(const std::string& program, const std::string& path,
                                                          bool textSwitch) {
  // One argument for the path, spaces and all: nothing is ever split or quoted.
  std::vector<std::string> argv{program};
  if (textSwitch) argv.push_back("-t");
  argv.push_back(path);
  return argv;
}

// Ctrl alone opens the file in a new instance, Ctrl+Shift opens it here without parsing, and
// otherwise it opens here as usual. A project or workspace file chosen from this list is opened as
// text; opening it as a project is the recent projects' part.
void IDEWorkSpace::OnRecentFileSelect(int index, Qt::KeyboardModifiers m) {
  const std::vector<std::string>* list = RecentFilesList();
  // The selection arrives queued, after the menu's signal, so the index is checked against the
  // list as it is now.
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return;
  // The path is copied because opening the file adds it to this same list, which could leave a
  // reference into the list dangling.
  const std::string path = (*list)[static_cast<size_t>(index)];
  const std::string ext = LowerExtension(path);
  const bool projectFile = ext == "vpj" || ext == "vws";
  const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier;
  if (ctrl && !shift) {
    if (services_.execute) services_.execute(NewInstanceCommand(services_.programPath, path, projectFile));
    return;
  }
  OpenFile(Q(path), false, true, projectFile ? "txt" : QString(), OpenCreateIfFails::no, OpenMethod::normal,
           ctrl && shift);
  UpdateDockedViewsLayout(false);
}

// Ctrl alone opens the project in a new instance, Ctrl+Shift opens its file here as text without
// parsing, and otherwise the project replaces the open workspace. As with the recent files, the
// path is copied before the opening changes the list.
void IDEWorkSpace::OnRecentProjectSelect(int index, Qt::KeyboardModifiers m) {
  if (!services_.config) return;
  const auto& list = services_.config->recentProjects().paths();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
  const std::string path = list[static_cast<size_t>(index)];
  const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier;
  if (ctrl && !shift) {
    if (services_.execute) services_.execute(NewInstanceCommand(services_.programPath, path, false));
  } else if (ctrl && shift) {
    OpenFile(Q(path), false, true, "txt", OpenCreateIfFails::no, OpenMethod::normal, true);
  } else {
    OpenFile(Q(path), false, true, QString(), OpenCreateIfFails::no, OpenMethod::normal, false);
  }
}

// A saved file enters the IDE's own list even while a workspace is open, whereas opening one then
// goes to the workspace's list. The menu is refilled from whichever list RecentFilesList picks.
void IDEWorkSpace::OnDocumentSaved(const std::string& fileName) {
  if (fileName.empty() || !services_.config) return;
  services_.config->recentFiles().AddRecent(fileName);
  if (services_.container) services_.container->WriteToFile(services_.config->recentFiles());
  UpdateRecentFilesMenu();
  UpdateQuickProjectItem();
}

void IDEWorkSpace::OnViewerClose(const std::string& fileName) {
  // Once closing_ is set, viewers that are destroyed no longer change the workspace's record of
  // opened files.
  if (closing_) return;
  if (Workspace* ws = model()) ws->UpdateOpenedFileInfo(fileName, OpenedFileState::unknown, false);
}

// The folder is always kept for this session's dialogs, but it goes into the settings only when
// asked for and while no project view exists.
void IDEWorkSpace::UpdateFileDialogsLocation(const QString& folder, bool remember) {
  if (remember && !projectView_ && services_.settings) {
    services_.settings->setIdeFileDialogLocation(std::string_view(folder.toStdString()));
    if (services_.container) services_.container->Save();
  }
  documentDialogFolder_ = folder;
}

void IDEWorkSpace::UpdateProjectFileDialogLocation(const QString& folder) {
  if (!services_.settings) return;
  services_.settings->setIdeProjectFileDialogLocation(std::string_view(folder.toStdString()));
  if (services_.container) services_.container->Save();
}

}  // namespace vide

namespace vide {

namespace {
bool CtrlAndShift() {
  const Qt::KeyboardModifiers m = QApplication::keyboardModifiers();
  return (m & Qt::ControlModifier) && (m & Qt::ShiftModifier);
}

// Qt reads a filter's patterns from its last brackets and shows what comes
// before them: each row's own name stays as it is, extensions and all.
QStringList NameFilters(const std::vector<FileFilter>& filters) {
  QStringList names;
  for (const FileFilter& f : filters) {
    QStringList patterns;
    for (const QString& e : f.extensions) patterns << "*." + e;
    // A row named "C files (*.c)" with the extensions c and h becomes "C files (*.c) (*.c *.h)":
    // Qt filters by the last brackets. A row without extensions gets "(*)" and shows every file.
    names << QString("%1 (%2)").arg(f.name, patterns.isEmpty() ? QStringLiteral("*") : patterns.join(' '));
  }
  return names;
}

}  // namespace

IDEWorkSpace::ChosenFiles IDEWorkSpace::ShowFileDialog(const QString& caption, const QString& folder, bool project,
                                                       bool multiple) {
  // An installed fileDialog function replaces the whole dialog and its result is returned as it
  // is. Otherwise a cancelled dialog returns an empty file list, which callers test for.
  if (fileDialog) return fileDialog(caption, folder, project, multiple);
  ChosenFiles chosen;
  QFileDialog dialog(this, caption, folder);
  dialog.setObjectName(project ? "projectFileDialog" : "documentFileDialog");
  // The toolkit's own dialog: the "open as" row is added to its layout.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  QComboBox* openAs = nullptr;
  // A workspace opens from its project's file (the workspace of the same name), or by its name typed in.
  if (const std::vector<FileFilter>* filters = project ? services_.projectFileFilters : services_.documentFileFilters) {
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(NameFilters(*filters));
  }
  if (!project && services_.documentFileTypes && !services_.documentFileTypes->empty())
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      openAs = new QComboBox(&dialog);
      openAs->setObjectName("openAsBox");
      for (const FileType& t : *services_.documentFileTypes) openAs->addItem(t.name, t.extension);
      auto* label = new QLabel(tr("Open as:"), &dialog);
      label->setBuddy(openAs);
      // The row count is read before anything is added, so that the label and the box land in the
      // same new row.
      const int row = grid->rowCount();
      grid->addWidget(label, row, 0);
      grid->addWidget(openAs, row, 1);
    }
  // Wide enough for the longest filter's name beside the labels and buttons.
  int widest = 0;
  for (const QString& f : dialog.nameFilters()) widest = std::max(widest, dialog.fontMetrics().horizontalAdvance(f));
  const QSize hint = dialog.sizeHint();
  // Thirty average characters are allowed for the labels and buttons: with a widest filter of 600
  // pixels and an average character of 7, the dialog is at least 810 wide, or as wide as its size
  // hint if that is more.
  dialog.resize(std::max(hint.width(), widest + 30 * dialog.fontMetrics().averageCharWidth()), hint.height());
  if (dialog.exec() != QDialog::Accepted) return chosen;
  chosen.files = dialog.selectedFiles();
  chosen.folder = dialog.directory().absolutePath();
  if (openAs) chosen.type = openAs->currentData().toString();
  return chosen;
}

// Asks again until at least one chosen file opens, the dialog is cancelled or the user declines
// another try. The remembered folder from the settings is used only without a project view;
// otherwise the session's folder applies.
void IDEWorkSpace::MenuFileOpen() {
  QString folder = documentDialogFolder_;
  if (!projectView_ && services_.settings && !services_.settings->ideFileDialogLocation().empty())
    folder = QString::fromStdString(std::string(services_.settings->ideFileDialogLocation()));
  // The keys are read before the dialog appears, so they are those held when the command was
  // chosen, and they apply to every retry.
  const bool noParse = CtrlAndShift();
  for (;;) {
    const ChosenFiles chosen = ShowFileDialog(tr("Open"), folder, false, true);
    if (chosen.files.isEmpty()) break;
    bool any = false;
    for (const QString& f : chosen.files)
      if (OpenFile(f, false, true, chosen.type, OpenCreateIfFails::no, OpenMethod::normal, noParse)) any = true;
    if (any) {
      if (!projectView_) UpdateFileDialogsLocation(chosen.folder, true);
      break;
    }
    if (prompter()->Ask(tr("Error opening file").toStdString(), tr("Open a different file?").toStdString(),
                        PromptButtons::yesNo) != PromptAnswer::yes)
      break;
  }
  UpdateDockedViewsLayout(false);
}

// There is no retry here. The built-in dialog gives projects no "Open as" row, so the type is
// empty and the chosen file's extension decides how it opens.
void IDEWorkSpace::MenuProjectOpen() {
  const QString folder = services_.settings ? QString::fromStdString(std::string(services_.settings->ideProjectFileDialogLocation())) : QString();
  const ChosenFiles chosen = ShowFileDialog(tr("Open Project"), folder, true, false);
  if (chosen.files.isEmpty()) return;
  OpenFile(chosen.files.front(), false, true, chosen.type, OpenCreateIfFails::no, OpenMethod::normal, CtrlAndShift());
}

void IDEWorkSpace::MenuProjectAdd() {
  const QString folder = services_.settings ? QString::fromStdString(std::string(services_.settings->ideProjectFileDialogLocation())) : QString();
  for (;;) {
    const ChosenFiles chosen = ShowFileDialog(tr("Open Additional Project"), folder, true, false);
    if (chosen.files.isEmpty()) return;
    // The forced "vpj" type sends whatever file was chosen to the project branch, past the check
    // for an already open document, and OpenMethod::add keeps the open workspace.
    if (OpenFile(chosen.files.front(), false, true, "vpj", OpenCreateIfFails::no, OpenMethod::add, CtrlAndShift()))
      return;
    if (prompter()->Ask(tr("Error opening project file").toStdString(), tr("Add a different project?").toStdString(),
                        PromptButtons::yesNo) != PromptAnswer::yes)
      return;
  }
}

}  // namespace vide

namespace vide {

namespace {
// Presents a document through the restart dialog's interface. It holds only a reference, so it
// must not outlive the document.
class DocumentToRestart : public dialogs::RestartDocument {
public:
  explicit DocumentToRestart(Document& d) : d_(d) {}
  bool CloseConfirmation() override { return d_.CloseConfirmation(false); }
  std::string fileName() const override { return d_.FileName(); }
  void MarkUnmodified() override { d_.SetModifiedDocument(false); }

private:
  Document& d_;
};

// The same adapter for the project view; the file name is passed in and kept as a copy, while the
// view itself is only referenced.
class ProjectViewToRestart : public dialogs::RestartDocument {
public:
  ProjectViewToRestart(ProjectViewService& v, std::string file) : v_(v), file_(std::move(file)) {}
  bool CloseConfirmation() override { return v_.CloseConfirmation(false); }
  std::string fileName() const override { return file_; }
  void MarkUnmodified() override { v_.SetModifiedDocument(false); }

private:
  ProjectViewService& v_;
  std::string file_;
};
}  // namespace

// The returned pointers belong to held_ and stay valid only until the next call, which clears it
// together with any adapter projectView() has added.
std::vector<dialogs::RestartDocument*> WorkspaceRestartHost::documents() {
  held_.clear();
  std::vector<dialogs::RestartDocument*> docs;
  for (Document* d : ide_.Documents()) {
    held_.push_back(std::make_unique<DocumentToRestart>(*d));
    docs.push_back(held_.back().get());
  }
  return docs;
}

dialogs::RestartDocument* WorkspaceRestartHost::projectView() {
  ProjectViewService* view = ide_.projectView();
  if (!view) return nullptr;
  // This appends without clearing, so pointers from an earlier documents() call stay valid:
  // growing the vector moves the owning pointers, not the adapters. A call to documents()
  // afterwards would destroy this one.
  held_.push_back(std::make_unique<ProjectViewToRestart>(*view, ide_.projectFileName().toStdString()));
  return held_.back().get();
}

void WorkspaceRestartHost::QuitApplication() {
  // Everything agreed and is marked unmodified: closing asks nothing more.
  if (QWidget* frame = ide_.window()) frame->close();
  QCoreApplication::quit();
}

}  // namespace vide

/*
 * Drives the assembled IDE inside the test process with synthesized mouse and key events, and
 * reads results back from its widgets, logs and files. Start builds the IDE on temporary folders,
 * and the menu, tree and editor helpers find a target, act on it and let the event loop settle.
 * Beside them a 20 ms timer runs WatchModals in whatever event loop is turning, taking queued
 * answers from the front as modal windows appear. An answer therefore has to be queued before the
 * action that opens its window, because that action may not return until the window closes.
 * Timed-out waits report false to the caller, while WhenReady fails the test itself.
 */
#include "tests/journeys/journey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTest>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/assembly.h"
#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/editormargin.h"
#include "projectview/projectview.h"
#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/outputview.h"
#include "vx/compilerlibrary.h"

namespace vide {
namespace {

// A menu or button text as the user reads it: no mnemonic marks, no key.
QString Plain(QString text) {
  // Qt menu texts may carry their shortcut after a tab, so everything from the tab on is dropped.
  const int tab = text.indexOf('\t');
  if (tab >= 0) text.truncate(tab);
  // A doubled ampersand stands for a literal one, so it is parked as a control character while the
  // single marks are removed. "Find && &Replace\tCtrl+H" ends as "Find & Replace".
  text.replace("&&", "\x01");
  text.remove('&');
  text.replace("\x01", "&");
  return text.trimmed();
}

// Whether a file dialog's filter ("Name (*.a *.b)": the patterns in its last brackets) shows the file.
bool FilterShows(const QString& filter, const QString& file) {
  // The last brackets count, so "C++ (all) (*.cpp *.h)" gives "*.cpp *.h". A filter without a
  // bracket pair is taken as "*" and shows everything, while empty brackets give no pattern and
  // show nothing.
  const qsizetype open = filter.lastIndexOf('('), close = filter.lastIndexOf(')');
  const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : QStringLiteral("*");
  return QDir::match(patterns.split(' ', Qt::SkipEmptyParts), QFileInfo(file).fileName());
}

// The static initialiser runs its body on the first call only, so the fixtures built in one
// process share a single load. The variable is set before Load runs.
void LoadCompilerLibraryOnce() {
  static const bool loaded = [] {
    setenv("VARDO_VX_LIBRARY", VARDO_VX_LIBRARY_PATH, 1);
    compilerLibrary().Load();
    return true;
  }();
  (void)loaded;
}

}  // namespace

Journey::Journey() {
  // The environment has to be complete before Start creates the IDE, as Qt takes its settings
  // folder on Linux from XDG_CONFIG_HOME.
  setenv("XDG_CONFIG_HOME", settingsDir_.path().toLocal8Bit().constData(), 1);
  // Menu and button texts are matched literally, "File/Exit" for one, so the texts must not follow
  // the machine's language. LANGUAGE, LC_ALL and LC_MESSAGES would override the LANG set next.
  for (const char* v : {"VARDO_LANGUAGE", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(v);
  setenv("LANG", "C.UTF-8", 1);
  LoadCompilerLibraryOnce();
  // The watcher runs before any IDE exists, so a modal window that opens during Init is handled as
  // well.
  watcher_ = new QTimer();
  watcher_->setInterval(20);
  QObject::connect(watcher_, &QTimer::timeout, [this] { WatchModals(); });
  watcher_->start();
}

Journey::~Journey() {
  // These callbacks capture this and may reach the project view through ide_, so they go before
  // the IDE does.
  for (QTimer* t : whenReady_) delete t;
  // Questions asked while the IDE goes are closed, not failures.
  answers_.clear();
  // The watcher is still ticking here: a modal window opened during destruction finds no queued
  // answer and is rejected instead of blocking. That is why the timer is deleted afterwards.
  ide_.reset();
  delete watcher_;
  if (savedPath_) setenv("PATH", savedPath_->c_str(), 1);
}

void Journey::TearDown() {
  // Checked while the IDE still stands, so windows that open during the reset below are not part
  // of this verdict. After a successful Exit the reset has nothing left to do.
  ExpectNoUnansweredDialogs();
  ide_.reset();
  Settle();
}

// ------------------------------------------------------------------ start

void Journey::CopyTree(const QString& sourceFolder, const QString& into) {
  const QDir source(QString(VARDO_SOURCE_ROOT) + "/" + sourceFolder);
  // A failing ASSERT leaves this helper only; the calling test carries on after it.
  ASSERT_TRUE(source.exists()) << sourceFolder.toStdString();
  // Only files are visited, so empty folders are not recreated, and without QDir::Hidden hidden
  // files are skipped.
  QDirIterator it(source.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    // The subfolders below the source are kept but its own name is not: copying "examples" puts
    // examples/a/b.c at a/b.c, or at x/a/b.c when `into` is "x".
    const QString target = Path(into.isEmpty() ? source.relativeFilePath(file) : into + "/" + source.relativeFilePath(file));
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy refuses to overwrite, so a file already at the target is removed first.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
    // The copy inherits the source's permissions. Without the added write bit, a read-only source
    // tree would give files the journey could not edit.
    QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
  }
}

void Journey::WriteFile(const QString& relative, const std::string& contents) {
  const QString path = Path(relative);
  QDir().mkpath(QFileInfo(path).path());
  std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
  out << contents;
  ASSERT_TRUE(out.good()) << path.toStdString();
}

std::string Journey::ReadFile(const QString& relative) const {
  std::ifstream in(Path(relative).toStdString(), std::ios::binary);
  // A file that cannot be opened reads as an empty string, so a caller can't tell a missing file
  // from an empty one here.
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Journey::ListInProject(const QString& project, const QString& file) {
  // This takes strict JSON only. Text that does not parse becomes an empty object, and the check
  // below then returns before the file is overwritten.
  QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(project))).object();
  ASSERT_TRUE(json.contains("files")) << project.toStdString();
  QJsonArray files = json["files"].toArray();
  files.append(file);
  // toArray returned a copy, so the extended list must be stored back into the object to be
  // written.
  json["files"] = files;
  WriteFile(project, QJsonDocument(json).toJson().toStdString());
}

void Journey::WriteConsoleWorkspace(const QString& name, const QStringList& files, const QStringList& opened,
                                    bool valgrind, const QString& extra) {
  // Names go between the quotes as they are, without escaping, so they must hold no quote or
  // backslash.
  QStringList listed, open;
  for (const QString& f : files) listed << "\"" + f + "\"";
  for (const QString& f : opened)
    open << "      { path: \"" + f + "\", state: opened, lineNumber: 1, position: 1, scroll: { x: 0, y: 0 }, "
            "modified: 1893456000 },\n";
  // The arguments are substituted in one pass, so a "%1" inside a file name stays as it is. With
  // name "demo" and files a.c and b.c, the list reads "a.c", "b.c", and $(CONFIG) is written out
  // literally.
  WriteFile(name + ".vpj", QString(R"J({
  "version": 0.2,
  "moduleName": "%1",
  "options": {
    "targetType": "executable",
    "targetFileName": "%1",
    "targetDirectory": "obj/$(CONFIG)",
    "objectsDirectory": "obj/$(CONFIG)",
    "console": true
  },
  "configurations": [ { "name": "Debug", "options": { "debug": true, "optimization": "none" } } ],
  "files": [ %2 ]
}
)J").arg(name, listed.join(", ")).toStdString());
  // The project is named by a relative path, so both files lie side by side in the same folder.
  // Each opened entry brings its own comma and line end, and `extra` becomes the last line inside
  // the workspace block.
  WriteFile(name + ".vws", QString(R"J({
  format: "Vardo IDE Workspace File",
  version: "0.1",
  workspace: {
    name: "%1",
    activeCompiler: "Default",
    bitDepth: 0,
    addedProjects: [ { path: "%1.vpj", activeConfig: "Debug" } ],
    openedFiles: [
%2    ],
    useValgrind: %3,
    vgLeakCheck: no,
    vgTrackOrigins: false,
    vgRedzoneSize: -1,
%4  },
}
)J").arg(name, open.join(QString()), valgrind ? "true" : "false", extra.isEmpty() ? QString() : "    " + extra + "\n")
                               .toStdString());
}

QString Journey::SourcePath(const QString& relative) { return QString(VARDO_SOURCE_ROOT) + "/" + relative; }

void Journey::PrependToPath(const QString& folder) {
  const char* path = getenv("PATH");
  // Saved on the first call only; a later call would otherwise save a path that already holds an
  // added folder. An unset PATH is saved as empty and comes back as empty.
  if (!savedPath_) savedPath_ = path ? path : "";
  const std::string now = path ? path : "";
  // With PATH "/usr/bin", adding "/t/bin" gives "/t/bin:/usr/bin". An empty PATH gets no colon,
  // since an empty entry in the list means the current folder.
  setenv("PATH", (folder.toStdString() + (now.empty() ? "" : ":" + now)).c_str(), 1);
}

QString Journey::Path(const QString& relative) const {
  // Absolute paths pass through unchanged, which lets the helpers built on this accept either
  // kind.
  if (QDir::isAbsolutePath(relative)) return relative;
  return QDir(workDir_.path()).filePath(relative);
}

bool Journey::Start(const QStringList& arguments) {
  QStringList args{"vardo-ide"};
  // Anything that does not start with a dash is made a work-folder path, including a value given
  // as a separate argument after an option.
  for (const QString& a : arguments) args << (a.startsWith('-') ? a : Path(a));
  ide_ = std::make_unique<AssembledIDE>(args);
  // On failure ide_ stays set, so running() still reports true until TearDown releases it.
  if (!ide_->Init()) return false;
  IDEMainFrame& frame = app().mainFrame();
  // Messages are collected as they appear because they vanish again; the empty text marks a
  // message being cleared and is skipped. The connection is made after Init, so messages shown
  // during Init are not in the list.
  QObject::connect(frame.statusBar(), &QStatusBar::messageChanged, [this](const QString& text) {
    if (!text.isEmpty()) statusSeen_ << text;
  });
  frame.show();
  frame.activateWindow();
  WaitFor([&frame] { return frame.isActiveWindow(); }, 10);
  Settle();
  return true;
}

bool Journey::Exit() {
  // Closing may ask questions, whose answers must be queued before this call.
  Choose("File/Exit");
  // A hidden main window counts as gone. When it stays visible the IDE is kept and the journey can
  // go on; otherwise ide_ becomes null and app() must not be used until another Start.
  const bool gone = WaitFor([this] { return !app().mainFrame().isVisible(); }, 30);
  if (!gone) return false;
  ide_.reset();
  Settle();
  return true;
}

// Dereferences ide_ without a check, so this and the accessors built on it need a started IDE.
IDEApp& Journey::app() const { return ide_->app(); }
IDEWorkSpace& Journey::ide() const { return app().ide(); }
ProjectView* Journey::projectView() const { return dynamic_cast<ProjectView*>(ide().projectView()); }

// ------------------------------------------------------------------ menus

QMenu* Journey::MenuOf(const QString& path, QAction** action, bool report) const {
  // Returns the menu that holds the last part of the path and hands out its action. On failure
  // `action` is left untouched, so callers set it to null beforehand.
  const QStringList parts = path.split('/');
  QMenu* menu = nullptr;
  for (QMenu* top : ide().Menus())
    if (Plain(top->title()) == parts.front()) menu = top;
  if (!menu) {
    if (report) ADD_FAILURE() << "no menu " << parts.front().toStdString();
    return nullptr;
  }
  // For "File/Recent Files/1 hello.c" the first pass finds "Recent Files" and descends into its
  // sub-menu, and the second finds the file and returns. A path of one part skips the loop and
  // yields the top menu with its own action.
  for (int i = 1; i < parts.size(); ++i) {
    emit menu->aboutToShow();  // menus that fill themselves when opened
    QAction* found = nullptr;
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->isVisible() && Plain(a->text()) == parts[i]) {
        // The first visible match wins, so a hidden item with the same text does not get in the
        // way.
        found = a;
        break;
      }
    if (!found) {
      if (!report) return nullptr;
      // The failure message lists what the menu does hold, with hidden items marked, to tell a
      // renamed item from one that is merely hidden.
      QStringList there;
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) there << Plain(a->text()) + (a->isVisible() ? "" : " (hidden)");
      ADD_FAILURE() << "no item " << parts[i].toStdString() << " in " << parts.mid(0, i).join('/').toStdString()
                    << "; it has: " << there.join(", ").toStdString();
      return nullptr;
    }
    if (i + 1 == parts.size()) {
      *action = found;
      return menu;
    }
    if (!found->menu()) {
      if (report) ADD_FAILURE() << parts.mid(0, i + 1).join('/').toStdString() << " is no sub-menu";
      return nullptr;
    }
    menu = found->menu();
  }
  *action = menu->menuAction();
  return menu;
}

QAction* Journey::Item(const QString& path) const {
  QAction* action = nullptr;
  MenuOf(path, &action);
  return action;
}

bool Journey::Holds(const QString& path) const {
  QAction* action = nullptr;
  return MenuOf(path, &action, false) != nullptr && action != nullptr;
}

void Journey::ShowMenuChain(const QString& path) {
  const QStringList parts = path.split('/');
  QMenuBar* bar = app().mainFrame().menuBar();
  QPoint at = app().mainFrame().mapToGlobal(QPoint(10, 30));
  // For "A/B/C" the first pass opens menu A, and the second opens B at the right edge of its item
  // in A. The last item itself is located but not clicked.
  for (int i = 1; i < parts.size(); ++i) {
    QAction* action = nullptr;
    QMenu* menu = MenuOf(parts.mid(0, i + 1).join('/'), &action);
    if (!menu) return;
    if (!menu->isVisible()) {
      // Only a top menu is placed under its title in the menu bar; if it is not in the bar, it
      // opens near the window's corner.
      if (i == 1 && bar && bar->actions().contains(menu->menuAction())) {
        at = bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft());
      }
      // popup() returns at once, where exec() would hold the test until the menu closed.
      menu->popup(at);
      WaitFor([menu] { return menu->isVisible(); }, 5);
    }
    at = menu->mapToGlobal(menu->actionGeometry(action).topRight());
  }
}

void Journey::HideMenus() {
  // Closing a sub-menu can leave its parent as the active popup, so this repeats until none is
  // left.
  while (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    Settle();
  }
  // A window system gives the activation back to the window under a closed
  // menu; the offscreen one leaves it with the menu, and the keys typed next
  // would reach no widget.
  if (!ide_ || QApplication::activeModalWidget()) return;
  QWidget& frame = app().mainFrame();
  if (frame.isVisible() && !frame.isActiveWindow()) {
    frame.activateWindow();
    WaitFor([&frame] { return frame.isActiveWindow(); }, 5);
  }
}

bool Journey::Enabled(const QString& path) {
  ShowMenuChain(path);
  // Looked up again after the menus are open, since a menu that fills itself may have replaced its
  // actions. The state is read before HideMenus closes them.
  QAction* action = Item(path);
  const bool enabled = action && action->isEnabled();
  HideMenus();
  return enabled;
}

QString Journey::Text(const QString& path) {
  ShowMenuChain(path);
  QAction* action = Item(path);
  const QString text = action ? Plain(action->text()) : QString();
  HideMenus();
  return text;
}

void Journey::Choose(const QString& path) {
  ShowMenuChain(path);
  QAction* action = nullptr;
  QMenu* menu = MenuOf(path, &action);
  if (!menu || !action) return;
  // An expectation only: a disabled item fails the test but is still clicked, and the journey
  // continues.
  EXPECT_TRUE(action->isEnabled()) << path.toStdString() << " is disabled";
  // If the command opens a modal window or runs a build, this click returns only when that is
  // over. What must happen meanwhile has to be arranged beforehand with OnNextDialog or WhenReady.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  Settle();
  HideMenus();
}

// A popup that is not a menu, such as a combo box's list, gives null.
QMenu* Journey::OpenPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

void Journey::ClickPopupItem(QMenu* menu, const QString& text) {
  ASSERT_NE(menu, nullptr);
  WaitFor([menu] { return menu->isVisible(); }, 5);
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || Plain(a->text()) != text) continue;
    EXPECT_TRUE(a->isEnabled()) << text.toStdString() << " is disabled";
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    Settle();
    // Leaves at once without touching the menu again, as the click may have closed it.
    return;
  }
  QStringList there;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) there << Plain(a->text());
  ADD_FAILURE() << "no popup item " << text.toStdString() << "; it has: " << there.join(", ").toStdString();
}

// ------------------------------------------------------------ keys, mouse

QWidget* Journey::focusWidget() const {
  // Without a focused widget the keys go to the main window, so focusWidget never returns null
  // while the IDE runs.
  if (QWidget* w = QApplication::focusWidget()) return w;
  return &app().mainFrame();
}

void Journey::Key(const QKeySequence& keys) {
  ActivateMainWindow();
  // A sequence can hold several chords: "Ctrl+K, Ctrl+C" becomes two key clicks, and the focus is
  // looked up anew for the second.
  for (int i = 0; i < keys.count(); ++i) {
    const QKeyCombination c = keys[i];
    QTest::keyClick(focusWidget(), c.key(), c.keyboardModifiers());
    Settle();
  }
}

void Journey::Type(const QString& text) {
  // Each key goes where the focus is then: a key may open an editor that
  // takes the rest, as a cell's editor does. A line break is the Return key.
  for (const QChar c : text) {
    if (c == '\n')
      QTest::keyClick(focusWidget(), Qt::Key_Return);
    else
      QTest::keyClicks(focusWidget(), QString(c));
    // Posted events are delivered after each character so that a focus change takes effect before
    // the next one. Unlike Key, Type does not activate the main window first.
    QApplication::sendPostedEvents();
  }
  Settle();
}

void Journey::Click(QWidget* widget, QPoint at) {
  // What the press does may take the widget away before the release.
  QPointer<QWidget> guard(widget);
  QTest::mousePress(widget, Qt::LeftButton, {}, at);
  if (guard) QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
  Settle();
}

void Journey::DoubleClick(QWidget* widget, QPoint at) {
  // As the window system delivers it: press, release, the double click in
  // place of the second press, release.
  QPointer<QWidget> guard(widget);
  QTest::mousePress(widget, Qt::LeftButton, {}, at);
  if (guard) QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
  if (guard) QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  if (guard) QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
  Settle();
}

void Journey::Drag(QWidget* widget, QPoint from, QPoint to) {
  QPointer<QWidget> guard(widget);
  QTest::mousePress(widget, Qt::LeftButton, {}, from);
  const int steps = 8;
  // Dragging from (0,0) to (80,40) visits (10,5), (20,10) and so on. Multiplying before dividing
  // makes the eighth step land exactly on `to`. The loop ends early if a move destroys the widget.
  for (int i = 1; i <= steps && guard; ++i) {
    const QPoint p = from + (to - from) * i / steps;
    // A move with the button held: QTest's own moves carry no buttons.
    QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  }
  if (guard) QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
  Settle();
}

bool Journey::Screenshot(QWidget* widget, const QString& name) {
  const QString folder = qEnvironmentVariable("VARDO_JOURNEY_SHOTS");
  if (folder.isEmpty() || !widget) return false;
  return widget->grab().save(QDir(folder).filePath(name + ".png"), "PNG");
}

// -------------------------------------------------------------- documents

CodeEditor* Journey::Editor(const QString& file) const {
  // Both names are compared as absolute paths; symbolic links are not resolved, so a file opened
  // through a link matches only under that name.
  const QString wanted = QFileInfo(Path(file)).absoluteFilePath();
  for (QMdiSubWindow* w : ide().subWindowList()) {
    auto* editor = qobject_cast<CodeEditor*>(w->widget());
    if (editor && QFileInfo(QString::fromStdString(editor->FileName())).absoluteFilePath() == wanted) return editor;
  }
  return nullptr;
}

CodeEditor* Journey::ActiveEditor() const {
  QMdiSubWindow* w = ide().activeSubWindow();
  return w ? qobject_cast<CodeEditor*>(w->widget()) : nullptr;
}

QMdiSubWindow* Journey::WindowOf(CodeEditor* editor) const {
  for (QMdiSubWindow* w : ide().subWindowList())
    if (w->widget() == editor) return w;
  return nullptr;
}

QString Journey::TitleOf(CodeEditor* editor) const {
  QWidget* shown = WindowOf(editor);
  if (!shown) shown = editor;
  QString title = shown->windowTitle();
  // windowTitle() returns the raw text with Qt's "[*]" placeholder, which is normally replaced
  // only on display. Either the sub-window or the editor may carry the modified flag: "a.c[*]"
  // reads "a.c*" when one does, else "a.c".
  const bool modified = shown->isWindowModified() || editor->isWindowModified();
  title.replace("[*]", modified ? "*" : "");
  return title;
}

int Journey::CaretLine(CodeEditor* editor) const {
  int line = 0, index = 0;
  editor->editBox->getCursorPosition(&line, &index);
  // QScintilla counts lines from 0, the journeys from 1.
  return line + 1;
}

CodeEditor* Journey::Open(const QString& file) {
  // Queued before the menu is used, because the file dialog holds up Choose until it is answered.
  ChooseFile(file);
  Choose("File/Open...");
  WaitFor([&] { return Editor(file) != nullptr; }, 10);
  return Editor(file);
}

void Journey::ActivateMainWindow() {
  // A menu or a question that just closed may have taken the activation with
  // it (there is no window manager to hand it back): the user's next click
  // or key goes to the main window.
  if (!running() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
  QWidget& frame = app().mainFrame();
  if (frame.isActiveWindow() || !frame.isVisible()) return;
  // A window of its own the user is working in (Find in Files) keeps the keyboard.
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return;
  frame.activateWindow();
  WaitFor([&frame] { return frame.isActiveWindow(); }, 5);
}

void Journey::ClickInto(CodeEditor* editor, int line) {
  ASSERT_NE(editor, nullptr);
  ActivateMainWindow();
  if (QMdiSubWindow* w = WindowOf(editor)) ide().setActiveSubWindow(w);
  EditBox* box = editor->editBox;
  if (line > 0) {
    const long pos = box->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    box->ensureLineVisible(line - 1);
    const int x = static_cast<int>(box->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, pos));
    const int y = static_cast<int>(box->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul, pos));
    // One pixel right and half a line down from the line's top left corner lies inside its first
    // character.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(x + 1, y + box->lineHeight() / 2));
  } else {
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->viewport()->rect().center());
  }
  box->setFocus(Qt::MouseFocusReason);
  Settle();
  if (line > 0) {
    // A click in the blank past a short line lands at its end: the start is wanted.
    box->setCursorPosition(line - 1, 0);
    Settle();
  }
}

CodeEditor* Journey::FocusedEditor() const {
  // The focus may sit on a widget inside the editor, so the search climbs through the parents.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (auto* editor = qobject_cast<CodeEditor*>(w)) return editor;
  return nullptr;
}

QString Journey::TextOf(CodeEditor* editor) const { return editor ? editor->editBox->text() : QString(); }

QString Journey::SelectedText(CodeEditor* editor) const { return editor ? editor->editBox->selectedText() : QString(); }

namespace {
// The 0-based line's row, on screen, in the edit box's text area.
int RowCentre(CodeEditor* editor, int line) {
  EditBox* box = editor->editBox;
  box->ensureLineVisible(line - 1);
  return (line - 1 - box->firstVisibleLine()) * box->lineHeight() + box->lineHeight() / 2;
}
}  // namespace

void Journey::ClickText(CodeEditor* editor, int line) {
  ASSERT_NE(editor, nullptr);
  EditBox* box = editor->editBox;
  const int y = RowCentre(editor, line);
  const long pos = box->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
  const int x = static_cast<int>(box->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos));
  // When the text is scrolled sideways the line's start lies left of the viewport and x is
  // negative; the lower bound keeps the click inside.
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(std::max(1, x), y));
  Settle();
}

void Journey::ClickMargin(CodeEditor* editor, int line) {
  ASSERT_NE(editor, nullptr);
  const int y = RowCentre(editor, line);
  // The margin's rows line up with those of the text area, so the same height serves for both.
  QTest::mouseClick(editor->margin, Qt::LeftButton, {}, QPoint(4, y));
  Settle();
}

void Journey::ClickLine(CodeEditor* editor, int line) {
  ASSERT_NE(editor, nullptr);
  if (QMdiSubWindow* window = WindowOf(editor)) {
    ide().setActiveSubWindow(window);
    // Activation is awaited so that the click reaches the window already in front.
    WaitFor([&] { return ide().activeSubWindow() == window; }, 5);
  }
  ClickText(editor, line);
}


// ------------------------------------------------------------------- tree

QTreeWidgetItem* Journey::Row(const QString& label) const {
  ProjectView* view = projectView();
  if (!view) return nullptr;
  // The iterator also visits rows under collapsed parents. The pointer returned belongs to the
  // tree and goes stale if the tree is rebuilt.
  QTreeWidgetItemIterator it(view->fileList());
  for (; *it; ++it)
    if ((*it)->text(0) == label) return *it;
  return nullptr;
}

QStringList Journey::RowLabels() const {
  QStringList labels;
  ProjectView* view = projectView();
  if (!view) return labels;
  for (QTreeWidgetItemIterator it(view->fileList()); *it; ++it) labels << (*it)->text(0);
  return labels;
}

QMenu* Journey::RightClickRow(QTreeWidgetItem* row) {
  if (!row) {
    ADD_FAILURE() << "no row to right-click";
    return nullptr;
  }
  QTreeWidget* tree = row->treeWidget();
  // Scrolling also expands collapsed parents, and the row's rectangle is only useful once it is in
  // view.
  tree->scrollToItem(row);
  const QPoint at = tree->visualItemRect(row).center();
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
  // The window system turns a right click into a context menu request.
  auto* event = new QContextMenuEvent(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
  // Posted, so the request is handled inside the wait below; Qt owns the event from here and
  // deletes it.
  QCoreApplication::postEvent(tree->viewport(), event);
  WaitFor([] { return OpenPopup() != nullptr; }, 5);
  return OpenPopup();
}

void Journey::DoubleClickRow(QTreeWidgetItem* row) {
  if (!row) {
    ADD_FAILURE() << "no row to double-click";
    return;
  }
  QTreeWidget* tree = row->treeWidget();
  tree->scrollToItem(row);
  const QPoint at = tree->visualItemRect(row).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  Settle();
}

void Journey::ClickRow(QTreeWidgetItem* row) {
  if (!row) {
    ADD_FAILURE() << "no row to click";
    return;
  }
  ActivateMainWindow();
  QTreeWidget* tree = row->treeWidget();
  tree->scrollToItem(row);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
  tree->setFocus(Qt::MouseFocusReason);
  Settle();
}

// ------------------------------------------------------------------- logs

LogBox* Journey::BuildLog() const { return ide().outputView->buildBox(); }
LogBox* Journey::DebugLog() const { return ide().outputView->debugBox(); }

QString Journey::BuildLogText() const {
  // Flushed first so that output still held back by the log box is part of the text.
  BuildLog()->FlushPending();
  return BuildLog()->toPlainText();
}

QString Journey::DebugLogText() const {
  DebugLog()->FlushPending();
  return DebugLog()->toPlainText();
}

bool Journey::DoubleClickLogLine(LogBox* log, const QString& fragment) {
  log->FlushPending();
  for (QTextBlock b = log->document()->begin(); b.isValid(); b = b.next()) {
    // The first line containing the fragment is used, and case matters.
    if (!b.text().contains(fragment)) continue;
    QTextCursor cursor(b);
    log->setTextCursor(cursor);
    log->ensureCursorVisible();
    // cursorRect is in viewport coordinates and is read after the line was scrolled into view. The
    // two pixels move the point from the line's left edge onto its first character.
    const QPoint at = log->cursorRect(cursor).center() + QPoint(2, 0);
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, {}, at);
    Settle();
    return true;
  }
  ADD_FAILURE() << "no log line with " << fragment.toStdString();
  return false;
}

bool Journey::Building() const {
  ProjectView* view = projectView();
  // Without an open workspace nothing counts as building.
  return view && view->BuildInProgress() != BuildState::none;
}

bool Journey::WaitBuildEnd(int seconds) {
  // Gives a build that is only queued the chance to begin; otherwise the first check could find
  // nothing running and report the end too early.
  Settle();
  const bool ended = WaitFor([this] { return !Building(); }, seconds);
  Settle();
  return ended;
}

bool Journey::WaitDebugLog(const QString& fragment, int seconds) {
  return WaitFor([&] { return DebugLogText().contains(fragment); }, seconds);
}

QLineEdit* Journey::ProgramInputLine() const { return ide().outputView->programInputLine(); }

void Journey::TypeToProgram(const QString& line) {
  OutputView* output = ide().outputView;
  QAbstractButton* tab = output->TabButton(OutputViewTab::debug);
  // The tab is clicked first because the input line can't be seen or clicked while its page is
  // hidden.
  QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
  Settle();
  QLineEdit* input = ProgramInputLine();
  ASSERT_TRUE(input->isVisible());
  ASSERT_TRUE(input->isEnabled()) << "no program takes input";
  QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
  Settle();
  Type(line);
  Key(Qt::Key_Return);
}

// ---------------------------------------------------------------- dialogs

void Journey::OnNextDialog(std::function<bool(QDialog*)> answer) { answers_.push_back(std::move(answer)); }

void Journey::Answer(const QString& button) {
  // The button text is captured by value since the answer runs later, from the watcher. A window
  // that is no message box, or lacks the button, returns false and is recorded as unanswered.
  OnNextDialog([button](QDialog* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box) return false;
    for (QAbstractButton* b : box->buttons())
      if (Plain(b->text()) == button) {
        b->click();
        return true;
      }
    return false;
  });
}

void Journey::ChooseFile(const QString& path, const QString& openAs) {
  // Resolved when queued, so the answer compares plain absolute paths.
  const QString chosen = QFileInfo(Path(path)).absoluteFilePath();
  OnNextDialog([chosen, openAs](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files) return false;
    if (!openAs.isEmpty()) {
      auto* types = files->findChild<QComboBox*>("openAsBox");
      if (!types || types->findText(openAs) < 0) return false;
      types->setCurrentIndex(types->findText(openAs));
    }
    // The dialog returns what its list selects, and the list fills from
    // another thread: the file is chosen once the listing has it.
    files->setDirectory(QFileInfo(chosen).path());
    // As a user does, a filter that hides the file gives way to one that shows it.
    if (!FilterShows(files->selectedNameFilter(), chosen))
      for (const QString& filter : files->nameFilters())
        if (FilterShows(filter, chosen)) {
          files->selectNameFilter(filter);
          break;
        }
    if (!QFileInfo::exists(chosen)) {
      // A name to save as: typed into the name box.
      auto* name = files->findChild<QLineEdit*>("fileNameEdit");
      if (!name) return false;
      name->setText(QFileInfo(chosen).fileName());
      // QFileDialog hides done() as a protected member; going through QDialog gives access, and
      // the virtual call still reaches the file dialog's own version.
      static_cast<QDialog*>(files)->done(QDialog::Accepted);
      return true;
    }
    auto* model = files->findChild<QFileSystemModel*>();
    // This wait turns the event loop inside the answer. WatchModals keeps ticking meanwhile and
    // leaves the dialog alone because it is marked as being answered.
    bool listed = WaitFor([&] { return model && model->index(chosen).isValid(); });
    if (listed) {
      files->selectFile(chosen);
      // With the name box focused, the dialog leaves its text alone: type it.
      if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) name->setText(QFileInfo(chosen).fileName());
      // The dialog is accepted only once its selection really is the wanted file, since the result
      // is taken from that selection.
      listed = WaitFor(
          [&] {
            const QStringList selected = files->selectedFiles();
            return !selected.isEmpty() && QFileInfo(selected.front()).absoluteFilePath() == chosen;
          });
    }
    if (!listed) return false;
    static_cast<QDialog*>(files)->done(QDialog::Accepted);
    return true;
  });
}

QStringList Journey::MessagesSeen() const {
  QStringList texts;
  for (const SeenDialog& d : seen_)
    if (d.kind == "message") texts << d.title + ": " + d.text;
  return texts;
}

bool Journey::StatusShown(const QString& part, int seconds) {
  return WaitFor(
      [&] {
        // Searches everything recorded so far, so a message shown before the call counts too.
        for (const QString& text : statusSeen_)
          if (text.contains(part)) return true;
        return false;
      },
      seconds);
}

void Journey::ExpectNoUnansweredDialogs() {
  EXPECT_TRUE(unanswered_.isEmpty()) << "windows nobody answered: " << unanswered_.join(" | ").toStdString();
  // Cleared after reporting, so a check in the middle of a journey is not repeated by TearDown.
  unanswered_.clear();
}

void Journey::WatchModals() {
  // A question asked while another window is being answered (a properties
  // window asking before it renames) is answered too: each window once.
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!dialog || !dialog->isVisible()) return;
  if (dialog->property("journeyAnswered").toBool()) {
    // An answer that did not close its window: close it rather than hang.
    // An answer still at work (a file dialog waiting for its listing) has
    // not failed yet, however long a loaded machine makes it take.
    if (dialog->property("journeyAnswering").toBool()) return;
    // The three seconds run from the moment the answer returned, not from when the window opened.
    const qint64 since = dialog->property("journeyAnsweredAt").toLongLong();
    if (QDateTime::currentMSecsSinceEpoch() - since > 3000) {
      unanswered_ << QString("%1 \"%2\" stayed open after its answer")
                         .arg(dialog->metaObject()->className(), dialog->windowTitle());
      dialog->reject();
    }
    return;
  }
  // Marked before the answer runs, because the nested timer sees this same dialog while the answer
  // turns the event loop.
  dialog->setProperty("journeyAnswered", true);
  SeenDialog seen;
  seen.title = dialog->windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    seen.kind = "message";
    seen.text = box->text();
  } else {
    seen.kind = dialog->metaObject()->className();
  }
  seen_.push_back(seen);
  bool answered = false;
  QPointer<QDialog> guard(dialog);
  if (!answers_.empty()) {
    // Taken off the queue before it is called, so a second window opened from inside this answer
    // gets the next one. Answers go strictly by order: an unexpected window uses up the one meant
    // for its successor.
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    // A timer does not fire again while its own slot runs: a window asked
    // from inside this answer is watched by a timer of its own.
    QTimer nested;
    nested.setInterval(20);
    QObject::connect(&nested, &QTimer::timeout, [this] { WatchModals(); });
    nested.start();
    inAnswer_ = true;
    dialog->setProperty("journeyAnswering", true);
    answered = answer(dialog);
    // The answer usually closes the dialog and may destroy it, so it is touched only through the
    // guarded pointer.
    if (guard) {
      guard->setProperty("journeyAnswering", false);
      guard->setProperty("journeyAnsweredAt", QDateTime::currentMSecsSinceEpoch());
    }
    inAnswer_ = false;
  }
  if (!answered) {
    unanswered_ << seen.kind + " \"" + seen.title + "\" " + seen.text;
    // Rejecting ends the dialog's own event loop, which lets the blocked command return and the
    // test report the window later.
    if (guard) guard->reject();
  }
}

// ---------------------------------------------------------------- waiting

bool Journey::WaitFor(const std::function<bool()>& done, int seconds) {
  QElapsedTimer t;
  t.start();
  // The condition is tested before any event runs, so one that already holds returns at once. The
  // time limit is checked between rounds, and a nested loop started by an event can outlast it.
  while (!done()) {
    if (t.elapsed() > seconds * 1000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

void Journey::WhenReady(std::function<bool()> ready, std::function<void()> action, int seconds) {
  auto* timer = new QTimer();
  // Kept until the destructor, which deletes the timer even if it has already fired.
  whenReady_.push_back(timer);
  timer->setInterval(20);
  // Shared, because the callback outlives this function and needs the same clock at each tick.
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, [this, timer, ready, action, seconds, started] {
    if (ready()) {
      // Stopped before the action, so the action runs once even when it turns the event loop
      // itself.
      timer->stop();
      action();
    } else if (started->elapsed() > seconds * 1000) {
      timer->stop();
      ADD_FAILURE() << "what the journey waited for did not happen";
      // The test may be blocked inside the command that runs the build; asking it to stop lets
      // that command return.
      if (ProjectView* view = projectView()) view->SetStopBuild(true);
    }
  });
  timer->start();
}

void Journey::Settle() {
  // Handling one event may post another, so there are several rounds. Each has a time limit, so a
  // steady stream of events can't hold the journey here.
  for (int i = 0; i < 3; ++i) {
    QApplication::sendPostedEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

}  // namespace vide

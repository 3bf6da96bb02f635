// Journeys: the whole IDE as a user drives it. Each test starts the real
// assembled IDE (the application object, main window, project view, code
// editors, output panel and debugger) offscreen, on a fresh settings folder
// and a copy of a workspace, and works it through its menus, keys and mouse.
// Assertions read what the user would see: menu texts and states, window
// titles, files on disk, log lines, the caret.
//
// Modal windows are real. A watcher answers each one as it shows, from the
// answers the test queued; a window nobody expected is recorded, closed and
// fails the test, so a journey never hangs on a question.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class QDialog;
class QLineEdit;
class QMdiSubWindow;
class QTimer;
class QTreeWidgetItem;
class QWidget;

namespace vide {

class AssembledIDE;
class CodeEditor;
class IDEApp;
class IDEWorkSpace;
class LogBox;
class ProjectView;

// A modal window as the watcher saw it.
struct SeenDialog {
  QString kind;  // "message" for message boxes, else the dialog's class name
  QString title;
  QString text;  // a message box's text; empty for other dialogs
};

class Journey : public ::testing::Test {
protected:
  Journey();
  ~Journey() override;
  void TearDown() override;

  // --------------------------------------------------------------- start
  // Copies the files of a folder of the repository (relative to its root,
  // e.g. "examples") into the work folder.
  void CopyTree(const QString& sourceFolder, const QString& into = {});
  // Writes a file of the work folder (folders made as needed).
  void WriteFile(const QString& relative, const std::string& contents);
  std::string ReadFile(const QString& relative) const;
  // Adds a file to the "files" of a project file of the work folder.
  void ListInProject(const QString& project, const QString& file);
  // A workspace <name>.vws of one console program project <name>.vpj made
  // of `files`, built in obj/Debug with debugging information and without
  // optimisation; `opened` are open in editors, `extra` are more workspace
  // fields ("commandLineArgs: \"3\",").
  void WriteConsoleWorkspace(const QString& name, const QStringList& files, const QStringList& opened = {},
                             bool valgrind = false, const QString& extra = {});
  QString Path(const QString& relative) const;
  // A path of the repository (relative to its root).
  static QString SourcePath(const QString& relative);
  // Puts a folder first on the search path for this journey (put back at its end).
  void PrependToPath(const QString& folder);
  // Starts the IDE with these arguments after the program name (paths
  // relative to the work folder are made absolute); false when Init failed.
  bool Start(const QStringList& arguments = {});
  // Closes the main window as the user would (File > Exit) and waits until
  // the IDE has gone; false when it refused to close.
  bool Exit();
  bool running() const { return ide_ != nullptr; }

  IDEApp& app() const;
  IDEWorkSpace& ide() const;
  ProjectView* projectView() const;  // null without an open workspace

  // --------------------------------------------------------------- menus
  // A main-menu item by its path of texts without mnemonics or keys, e.g.
  // "Project/Build" or "File/Recent Files/1 hello.c". Fails the test and
  // returns null when there is no such item.
  QAction* Item(const QString& path) const;
  // Whether the menus hold that item now, without failing the test: for waits
  // on an item that comes and goes (Debug/Start while a session runs).
  bool Holds(const QString& path) const;
  // Whether the item is enabled as the user sees it: its menu is opened first.
  bool Enabled(const QString& path);
  // The item's text without its mnemonic, as the opened menu shows it.
  QString Text(const QString& path);
  // Opens the item's menus and clicks the item with the mouse. The command
  // may run on after the click; Wait* for what it does.
  void Choose(const QString& path);
  // Opens `menu` (a popup the IDE shows) and clicks its item `text`.
  void ClickPopupItem(QMenu* menu, const QString& text);
  // The popup menu the IDE shows now; null when none is open.
  static QMenu* OpenPopup();

  // ---------------------------------------------------------- keys, mouse
  // A key sequence as the user types it into the focused widget (the
  // window's shortcuts see it as they would).
  void Key(const QKeySequence& keys);
  // Types text into the focused widget (the one focused at each key).
  void Type(const QString& text);
  QWidget* focusWidget() const;
  // Gives the main window back its activation when nothing modal is up.
  void ActivateMainWindow();
  // The left mouse button on a widget at a point in its coordinates:
  // clicked, double-clicked, or held from one point to another as a drag
  // (moves in small steps, the button down throughout).
  void Click(QWidget* widget, QPoint at);
  void DoubleClick(QWidget* widget, QPoint at);
  void Drag(QWidget* widget, QPoint from, QPoint to);
  // Saves what the widget shows as <name>.png in the folder VARDO_JOURNEY_SHOTS
  // names, for a person to look at; nothing without it.
  static bool Screenshot(QWidget* widget, const QString& name);

  // ---------------------------------------------------------- documents
  // The editor of a file of the work folder (or an absolute path); null when
  // it is not open.
  CodeEditor* Editor(const QString& file) const;
  CodeEditor* ActiveEditor() const;
  QMdiSubWindow* WindowOf(CodeEditor* editor) const;
  QString TitleOf(CodeEditor* editor) const;
  // The editor's 1-based caret line.
  int CaretLine(CodeEditor* editor) const;
  // Opens a file through File > Open (the file dialog answered with it).
  CodeEditor* Open(const QString& file);
  // Clicks into the editor's text at the start of 1-based `line` (0: where
  // the caret is): the editor has the keyboard focus afterwards.
  void ClickInto(CodeEditor* editor, int line = 0);
  // The editor that has the keyboard focus; null when the focus is elsewhere.
  CodeEditor* FocusedEditor() const;
  // The editor's whole text.
  QString TextOf(CodeEditor* editor) const;
  // The editor's selected text.
  QString SelectedText(CodeEditor* editor) const;
  // Clicks into the text at the start of 1-based `line` (the text gets the
  // focus and the caret).
  void ClickText(CodeEditor* editor, int line);
  // Clicks the margin's mark column on the row of 1-based `line`.
  void ClickMargin(CodeEditor* editor, int line);
  // Brings the editor's window to the front, then clicks the start of
  // 1-based `line` (the caret goes there).
  void ClickLine(CodeEditor* editor, int line);

  // --------------------------------------------------------------- tree
  // The tree row whose text is `label` (the first in tree order); null
  // when there is none.
  QTreeWidgetItem* Row(const QString& label) const;
  QStringList RowLabels() const;
  // Right-clicks a row: the tree's popup menu opens (returned, null if none).
  QMenu* RightClickRow(QTreeWidgetItem* row);
  // Double-clicks a row (a file row opens its file).
  void DoubleClickRow(QTreeWidgetItem* row);
  // Clicks a row: it becomes the current row and the tree has the focus.
  void ClickRow(QTreeWidgetItem* row);

  // ---------------------------------------------------------------- logs
  LogBox* BuildLog() const;
  LogBox* DebugLog() const;
  QString BuildLogText() const;
  QString DebugLogText() const;
  // Double-clicks the build log's line that contains `fragment`.
  bool DoubleClickLogLine(LogBox* log, const QString& fragment);
  bool Building() const;
  // Waits until a build, clean or run started from a command has ended.
  bool WaitBuildEnd(int seconds = 120);
  // Waits until the Debug tab holds `fragment`.
  bool WaitDebugLog(const QString& fragment, int seconds = 120);
  // The Debug tab's input line, where the user types to the program.
  QLineEdit* ProgramInputLine() const;
  // Clicks the Debug tab, then the input line, types `line` and presses Enter.
  void TypeToProgram(const QString& line);

  // ------------------------------------------------------------- dialogs
  // The next modal window is answered by `answer` (called with it open);
  // return false from it to have the window closed as a failure.
  void OnNextDialog(std::function<bool(QDialog*)> answer);
  // The next message box is answered with the button whose text (without
  // mnemonic) is `button` ("Yes", "No", "Cancel", "OK").
  void Answer(const QString& button);
  // The next file dialog chooses `path` (a work-folder path or absolute),
  // and, when given, the type to open it as in its "Open as" box.
  void ChooseFile(const QString& path, const QString& openAs = {});
  const std::vector<SeenDialog>& dialogs() const { return seen_; }
  // The texts of the message boxes seen so far, each "title: text".
  QStringList MessagesSeen() const;
  void ExpectNoUnansweredDialogs();
  // Whether the status bar has shown a message containing `part` since the
  // start or the last ForgetStatusMessages(), waiting up to `seconds`: a
  // message goes again after its time, which a loaded machine can outrun.
  bool StatusShown(const QString& part, int seconds = 30);
  void ForgetStatusMessages() { statusSeen_.clear(); }
  const QStringList& StatusMessages() const { return statusSeen_; }

  // -------------------------------------------------------------- waiting
  // Runs the event loop until `done` holds; false after `seconds` (a
  // generous limit that only ends a stuck journey).
  static bool WaitFor(const std::function<bool()>& done, int seconds = 60);
  // Lets queued events and zero-delay timers run.
  static void Settle();
  // Runs `action` once `ready` holds, from inside whatever event loop turns
  // then: a build runs inside the command (key, menu click) that started
  // it, so what the user does while it runs is done from here. Without
  // `ready` after `seconds` the test fails and a running build is stopped.
  void WhenReady(std::function<bool()> ready, std::function<void()> action, int seconds = 60);

  QTemporaryDir settingsDir_;
  QTemporaryDir workDir_;

private:
  void WatchModals();
  QMenu* MenuOf(const QString& path, QAction** action, bool report = true) const;
  void ShowMenuChain(const QString& path);
  void HideMenus();

  std::unique_ptr<AssembledIDE> ide_;
  QTimer* watcher_ = nullptr;
  std::deque<std::function<bool(QDialog*)>> answers_;
  std::vector<SeenDialog> seen_;
  QStringList unanswered_;
  QStringList statusSeen_;
  bool inAnswer_ = false;
  std::optional<std::string> savedPath_;
  std::vector<QTimer*> whenReady_;
};

}  // namespace vide

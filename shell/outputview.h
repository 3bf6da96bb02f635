// The output panel: the Build, Debug and Find logs under three tab buttons,
// with a small Edit menu (copy, find) that the main window merges while the
// panel has the focus. A double-click or Enter on a line is handed to the
// handlers the workspace window installs. Under the Debug tab an input
// line takes what the user types for the running program.
#pragma once

#include <QDialog>
#include <QDockWidget>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace vide {

class LogBox;

enum class OutputViewTab { build = 0, debug = 1, find = 2 };

// The shell's answers to what happens in the panel.
class OutputViewHandlers {
public:
  virtual ~OutputViewHandlers() = default;
  // A Build-tab line was activated; `noParsing` when Ctrl and Shift are held.
  virtual void OnGotoError(const std::string& line, bool noParsing) = 0;
  // A Debug- or Find-tab line was activated.
  virtual void OnCodeLocationParseAndGoTo(const std::string& line) = 0;
  virtual void OnOutputEscape() = 0;
  // The panel was shown or hidden; documents move out of its way.
  virtual void OnOutputVisibilityChanged() = 0;
};

// The modal "Find" dialog over the active log.
class LogFindDialog : public QDialog {
  Q_OBJECT
public:
  explicit LogFindDialog(QWidget* parent);
  QString SearchString() const;
  void SetSearchString(const QString& text);
  bool WholeWord() const;
  bool MatchCase() const;
  void SetBox(LogBox* box) { box_ = box; }
  LogBox* Box() const { return box_; }
  bool Search(bool backward);

private:
  LogBox* box_ = nullptr;
  QLineEdit* what_;
  QCheckBox* wholeWord_;
  QCheckBox* matchCase_;
};

class OutputView : public QDockWidget {
  Q_OBJECT
public:
  explicit OutputView(QWidget* parent = nullptr);

  void SelectTab(int tab);  // a value other than 0, 1, 2 changes nothing
  void SelectTab(OutputViewTab tab) { SelectTab(static_cast<int>(tab)); }
  OutputViewTab ActiveTab() const { return activeTab_; }
  // Visible and documents re-laid out; the keyboard stays where it is, so
  // a build, a run or a debug start never takes it from the document.
  void Show();
  void ShowClearSelectTab(OutputViewTab tab);
  // The active log takes the keyboard (the user asked for the panel).
  void Focus();

  void SetHandlers(OutputViewHandlers* handlers) { handlers_ = handlers; }
  void SetParentClosing(bool closing) { parentClosing_ = closing; }

  LogBox* buildBox() const { return buildBox_; }
  LogBox* debugBox() const { return debugBox_; }
  LogBox* findBox() const { return findBox_; }
  LogBox* activeBox() const { return activeBox_; }
  QMenu* editMenu() const { return editMenu_; }
  QAction* copyItem() const { return copyItem_; }
  QAction* findPreviousItem() const { return findPreviousItem_; }
  QAction* findNextItem() const { return findNextItem_; }
  QAction* findItem() const { return findItem_; }
  LogFindDialog* findDialog() const { return findDialog_; }
  QAbstractButton* TabButton(OutputViewTab tab) const;

  // Tab / Shift+Tab cycle the tabs; Escape goes to the handlers.
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);

  // The input line of the Debug tab: Enter hands its text with a line end
  // to `programInput`, which returns the bytes the program took (what it
  // did not take stays in the line); Ctrl+D on an empty line ends the
  // program's input. Up and Down go through the lines sent before.
  std::function<std::size_t(std::string_view text)> programInput;
  std::function<bool()> programEndOfInput;
  QLineEdit* programInputLine() const { return programInput_; }
  // Whether a program takes input now (the line is disabled otherwise).
  void SetProgramInputEnabled(bool enabled);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void MenuEdit(int id);
  void LineActivated(OutputViewTab tab, const QString& line, Qt::KeyboardModifiers modifiers);
  void SendProgramInput();
  bool ProgramInputKey(int key, Qt::KeyboardModifiers modifiers);
  // A key typed into the Debug log while a program takes input goes to the input line.
  bool PassToProgramInput(QKeyEvent* key);

  LogFindDialog* findDialog_;
  QToolButton* buildButton_;
  QToolButton* debugButton_;
  QToolButton* findButton_;
  LogBox* activeBox_;
  LogBox* buildBox_;
  LogBox* debugBox_;
  LogBox* findBox_;
  QMenu* editMenu_;
  QAction* copyItem_;
  QAction* findPreviousItem_;
  QAction* findNextItem_;
  QAction* findItem_;
  QStackedWidget* stack_;
  QLineEdit* programInput_;
  QStringList inputHistory_;
  int historyIndex_ = 0;  // inputHistory_.size(): the line being typed
  OutputViewTab activeTab_ = OutputViewTab::build;
  OutputViewHandlers* handlers_ = nullptr;
  bool parentClosing_ = false;
};

}  // namespace vide

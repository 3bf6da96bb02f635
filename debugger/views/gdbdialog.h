// A window for typing GDB commands by hand and reading GDB's replies: the
// history of the commands sent, the raw reply lines of the selected
// command, and the same lines as a tree of records. What the user types
// goes to GDB as one command; a text with a control character is refused
// and the window says so.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "debugger/views/models.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QTreeWidget;

namespace vide {

class IDEColorScheme;
struct ReplyRow;

// A button that sends the command it carries.
class TagButton : public QPushButton {
  Q_OBJECT
public:
  TagButton(const QString& label, std::string command, QWidget* parent)
      : QPushButton(label, parent), command_(std::move(command)) {}
  const std::string& command() const { return command_; }

private:
  std::string command_;
};

class GDBDialog : public QWidget, public GdbConsoleOutput {
  Q_OBJECT
public:
  struct Command {
    std::string command;
    std::vector<std::string> outputs;
  };

  // Without a console the window only keeps its history.
  explicit GDBDialog(GdbConsole* console, QWidget* parent = nullptr);

  // The command box's text (Enter) or a button's command: sends it.
  virtual void OnCommand(const std::string& command);
  // Appends a command to the history and makes it current; "" is ignored.
  void AddCommand(std::string_view text);
  // A reply line of the last command; ignored without a command or for "".
  void AddOutput(std::string_view text) override;
  void Show();
  void ApplyColorScheme(const IDEColorScheme& scheme);
  void SetTextFont(const QFont& font);

  // Up (previous) and Down (next) in the history; off either end the
  // current command stays.
  void HistoryUp();
  void HistoryDown();

  const std::vector<Command>& commands() const { return commands_; }
  int current() const { return current_; }
  QLineEdit* commandBox() const { return commandBox_; }
  QListWidget* historyList() const { return historyList_; }
  QPlainTextEdit* outputBox() const { return outputBox_; }
  QTreeWidget* tree() const { return tree_; }
  QLabel* statusLabel() const { return status_; }
  const std::vector<TagButton*>& buttons() const { return buttons_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void MakeCurrent(int index);
  void RefreshOutput();
  void RebuildTree();
  void Say(const QString& message);

  GdbConsole* console_;
  std::vector<Command> commands_;
  int current_ = -1;
  QSplitter* splitter_;
  QListWidget* historyList_;
  QLineEdit* commandBox_;
  std::vector<TagButton*> buttons_;
  QPlainTextEdit* outputBox_;
  QTreeWidget* tree_;
  QLabel* status_;
};

}  // namespace vide

/*
 * Keeps a list of commands with their replies and shows one of them at a time. Enter and the tag
 * buttons both run OnCommand, which trims and checks the text, records it through AddCommand and
 * only then hands it to the console. Replies come back through AddOutput, which stores them with
 * the last command and redraws if that one is on show. current_ indexes both commands_ and the
 * history list, whose rows run in step; MakeCurrent changes it and refreshes the command box, the
 * list, the raw text and the tree together.
 */
#include "debugger/views/gdbdialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "debugger/engine/mi/miparser.h"
#include "debugger/views/debugdock.h"
#include "debugger/views/gdbreplytree.h"

namespace vide {

namespace {

// Copies the rows depth first. Creating an item with its parent both places it in the tree and
// gives the parent ownership.
void AddRows(QTreeWidgetItem* parent, const ReplyRow& row) {
  for (const ReplyRow& child : row.children) {
    auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(child.text)));
    AddRows(item, child);
  }
}

std::string_view Trim(std::string_view text) {
  // Line breaks are not in this set, so one at the end stays and OnCommand's control character
  // check still sees it.
  const char* blanks = " \t";
  std::size_t first = text.find_first_not_of(blanks);
  // A text of blanks alone has no first position and must leave before the length is worked out.
  // For "  info " first is 2 and last is 5, which gives a length of 4.
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

GDBDialog::GDBDialog(GdbConsole* console, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), console_(console) {
  setObjectName("gdbDialog");
  setWindowTitle(tr("GDB Command"));
  resize(800, 600);

  splitter_ = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(splitter_);
  auto* leftColumn = new QVBoxLayout(left);
  auto* historyLabel = new QLabel(tr("Command &History"), left);
  historyList_ = new QListWidget(left);
  historyList_->setObjectName("history");
  historyLabel->setBuddy(historyList_);
  leftColumn->addWidget(historyLabel);
  leftColumn->addWidget(historyList_, 1);

  auto* right = new QWidget(splitter_);
  auto* rightColumn = new QVBoxLayout(right);
  auto* commandLabel = new QLabel(tr("&Command:"), right);
  commandBox_ = new QLineEdit(right);
  commandBox_->setObjectName("command");
  commandLabel->setBuddy(commandBox_);
  auto* buttonRow = new QHBoxLayout;
  const struct {
    const char* label;
    const char* command;
  } tags[] = {{"libs", "info shared"},
              {"paths", "-environment-path"},
              {"wd", "-environment-pwd"},
              {"pths", "-environment-directory"},
              {"temp", "-environment-temp"}};
  for (const auto& t : tags) {
    auto* b = new TagButton(QString::fromLatin1(t.label), t.command, right);
    b->setAutoDefault(false);
    // The command takes the same way as typed text, so it lands in the history too.
    connect(b, &QPushButton::clicked, this, [this, b] { OnCommand(b->command()); });
    buttons_.push_back(b);
    buttonRow->addWidget(b);
  }
  buttonRow->addStretch(1);
  status_ = new QLabel(right);
  status_->setObjectName("status");
  auto* outputLabel = new QLabel(tr("&Output:"), right);
  outputBox_ = new QPlainTextEdit(right);
  outputBox_->setObjectName("output");
  outputBox_->setReadOnly(true);
  outputBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
  outputLabel->setBuddy(outputBox_);
  auto* treeLabel = new QLabel(tr("&Tree:"), right);
  tree_ = new QTreeWidget(right);
  tree_->setObjectName("tree");
  tree_->setHeaderHidden(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  treeLabel->setBuddy(tree_);
  rightColumn->addWidget(commandLabel);
  rightColumn->addWidget(commandBox_);
  rightColumn->addLayout(buttonRow);
  rightColumn->addWidget(status_);
  rightColumn->addWidget(outputLabel);
  rightColumn->addWidget(outputBox_, 1);
  rightColumn->addWidget(treeLabel);
  rightColumn->addWidget(tree_, 1);

  splitter_->addWidget(left);
  splitter_->addWidget(right);
  splitter_->setSizes({200, 600});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  commandBox_->installEventFilter(this);
  connect(commandBox_, &QLineEdit::returnPressed, this, [this] { OnCommand(commandBox_->text().toStdString()); });
  connect(historyList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the list has no current row, and that is no index into commands_. A row
    // equal to current_ is already on show.
    if (row >= 0 && row != current_) MakeCurrent(row);
  });
}

void GDBDialog::Say(const QString& message) { status_->setText(message); }

void GDBDialog::OnCommand(const std::string& typed) {
  const std::string command(Trim(typed));
  if (command.empty()) return;
  if (mi::HasControlCharacters(command)) {
    // A line break or another control character would end the command
    // early or corrupt it.
    Say(tr("The command holds a control character (a tab, a line break or another) and was not sent."));
    return;
  }
  Say(QString());
  // Recorded before sending, because the console may call AddOutput from inside SendCommand, and
  // AddOutput files lines under the last command. A command that could not be sent therefore stays
  // in the history.
  AddCommand(command);
  if (!console_) {
    Say(tr("No debugging session takes commands."));
    return;
  }
  GdbConsoleStatus status = console_->SendCommand(command, *this);
  if (!status.sent)
    Say(status.message.empty() ? tr("The command was not sent.") : QString::fromStdString(status.message));
}

void GDBDialog::AddCommand(std::string_view text) {
  if (text.empty()) return;
  commands_.push_back(Command{std::string(text), {}});
  const int last = static_cast<int>(commands_.size()) - 1;
  historyList_->addItem(QString::fromStdString(commands_.back().command));
  // The list row has to exist before MakeCurrent can select it.
  MakeCurrent(last);
  // Selected so that the next typing replaces this command.
  commandBox_->selectAll();
}

void GDBDialog::AddOutput(std::string_view text) {
  // Replies may arrive on another thread, so this check comes before commands_ is read. The text
  // is copied because the caller's buffer may be gone when the queued call runs.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this, copy = std::string(text)] { AddOutput(copy); }, Qt::QueuedConnection);
    return;
  }
  if (text.empty() || commands_.empty()) return;
  commands_.back().outputs.emplace_back(text);
  // While an older command is on show, the line is only stored; it appears once MakeCurrent
  // selects its command.
  if (current_ == static_cast<int>(commands_.size()) - 1) RefreshOutput();
}

void GDBDialog::Show() {
  show();
  raise();
  activateWindow();
}

void GDBDialog::ApplyColorScheme(const IDEColorScheme& scheme) {
  ApplyViewColors(*historyList_, scheme);
  ApplyViewColors(*outputBox_, scheme);
  ApplyViewColors(*tree_, scheme);
}

void GDBDialog::SetTextFont(const QFont& font) {
  outputBox_->setFont(font);
  tree_->setFont(font);
}

// The index is not checked here: callers must pass one that lies within commands_.
void GDBDialog::MakeCurrent(int index) {
  current_ = index;
  const Command& c = commands_[static_cast<std::size_t>(index)];
  commandBox_->setText(QString::fromStdString(c.command));
  {
    // Keeps this change from being reported as a selection made by the user.
    QSignalBlocker block(historyList_);
    historyList_->setCurrentRow(index);
  }
  RefreshOutput();
}

void GDBDialog::HistoryUp() {
  if (commands_.empty()) return;
  int next = current_ < 0 ? static_cast<int>(commands_.size()) - 1 : current_ - 1;
  // At index 0 the step gives -1, so the oldest command stays. With three commands, repeated steps
  // from the newest go 2, 1, 0 and then stop.
  if (next < 0) return;
  MakeCurrent(next);
}

void GDBDialog::HistoryDown() {
  if (commands_.empty()) return;
  int next = current_ < 0 ? 0 : current_ + 1;
  if (next >= static_cast<int>(commands_.size())) return;
  MakeCurrent(next);
}

void GDBDialog::RefreshOutput() {
  outputBox_->clear();
  if (current_ < 0) return;
  QString text;
  for (const std::string& line : commands_[static_cast<std::size_t>(current_)].outputs)
    text += QString::fromStdString(line) + "\n";
  outputBox_->setPlainText(text);
  RebuildTree();
}

void GDBDialog::RebuildTree() {
  // A command without replies yet shows an empty tree, not the last one's.
  tree_->clear();
  if (current_ < 0) return;
  const Command& c = commands_[static_cast<std::size_t>(current_)];
  if (c.outputs.empty()) return;
  // The rows are copied into tree items, so this temporary tree can go when the function ends.
  ReplyRow root = BuildReplyTree(c.outputs);
  auto* top = new QTreeWidgetItem(tree_, QStringList(QString::fromStdString(root.text)));
  AddRows(top, root);
  top->setExpanded(true);
}

bool GDBDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == commandBox_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning true keeps the key from the line edit; other keys go on to it as usual.
    if (key->key() == Qt::Key_Up) {
      HistoryUp();
      return true;
    }
    if (key->key() == Qt::Key_Down) {
      HistoryDown();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vide

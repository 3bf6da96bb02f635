/*
 * Builds the docked output panel: three logs behind exclusive tab buttons, a line that feeds the
 * running program, and a find dialog. SelectTab switches the active log, button, visible page,
 * input line and the dialog's target together, so the menu items, key handling and line activation
 * agree on which log is meant. Key presses in the logs and the input line reach eventFilter first,
 * which turns them into tab changes, an escape to the handlers, history moves or text for the
 * program. Results leave through handlers_ and the programInput and programEndOfInput callbacks,
 * each tested for being set before it is called.
 */
#include "shell/outputview.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "shell/logbox.h"
#include "shell/translate.h"

namespace vide {

LogFindDialog::LogFindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Find"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(tr("Find what:")));
  what_ = new QLineEdit;
  row->addWidget(what_);
  layout->addLayout(row);
  wholeWord_ = new QCheckBox(tr("Match whole word only"));
  matchCase_ = new QCheckBox(tr("Match case"));
  layout->addWidget(wholeWord_);
  layout->addWidget(matchCase_);
  auto* buttons = new QHBoxLayout;
  auto* next = new QPushButton(tr("Find Next"));
  auto* previous = new QPushButton(tr("Find Previous"));
  auto* close = new QPushButton(tr("Close"));
  // Enter in the text field runs Find Next.
  next->setDefault(true);
  buttons->addWidget(next);
  buttons->addWidget(previous);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(next, &QPushButton::clicked, this, [this] { Search(false); });
  connect(previous, &QPushButton::clicked, this, [this] { Search(true); });
  // Close only hides the dialog, so the search text and options survive and Find Next and Find
  // Previous can go on using them.
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

QString LogFindDialog::SearchString() const { return what_->text(); }
void LogFindDialog::SetSearchString(const QString& text) { what_->setText(text); }
bool LogFindDialog::WholeWord() const { return wholeWord_->isChecked(); }
bool LogFindDialog::MatchCase() const { return matchCase_->isChecked(); }

// Looks for the text from the log's current cursor position and returns whether it was found.
// Nothing here starts again at the other end after a miss. Without a log or a search string it
// returns false.
bool LogFindDialog::Search(bool backward) {
  if (!box_ || SearchString().isEmpty()) return false;
  QTextDocument::FindFlags flags;
  if (backward) flags |= QTextDocument::FindBackward;
  if (WholeWord()) flags |= QTextDocument::FindWholeWords;
  if (MatchCase()) flags |= QTextDocument::FindCaseSensitively;
  return box_->find(SearchString(), flags);
}

namespace {
QToolButton* MakeTabButton(QWidget* parent, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setText(caption);
  b->setCheckable(true);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);  // clicking a tab does not take the focus
  b->setFixedSize(99, 20);
  return b;
}

void SetBold(QToolButton* b, bool bold) {
  QFont f = b->font();
  f.setBold(bold);
  b->setFont(f);
}
}  // namespace

OutputView::OutputView(QWidget* parent) : QDockWidget(parent) {
  setObjectName("outputView");
  setWindowTitle(tr("Output"));
  // Floating is left out of the features, so the user can move the panel between the top and
  // bottom areas but not detach it.
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
  // Hidden until Show is called. The visibilityChanged connection is made at the end of the
  // constructor, so this hide reports nothing to the handlers.
  hide();

  auto* body = new QWidget;
  body->setObjectName("outputBody");
  // Without this a plain child widget would not paint the Window colour set below.
  body->setAutoFillBackground(true);
  QPalette pal = body->palette();
  pal.setColor(QPalette::Window, QColor(229, 234, 245));
  body->setPalette(pal);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 1, 0, 0);
  layout->setSpacing(2);

  findDialog_ = new LogFindDialog(this);

  auto* tabs = new QHBoxLayout;
  tabs->setContentsMargins(0, 0, 0, 0);
  tabs->setSpacing(1);
  buildButton_ = MakeTabButton(body, tr("Build"));
  debugButton_ = MakeTabButton(body, tr("Debug"));
  findButton_ = MakeTabButton(body, tr("Find"));
  // The ids given here are the tab numbers that SelectTab switches on, so the two must stay in
  // step. idClicked fires for user clicks only, so the setChecked call in SelectTab does not come
  // back through the connection below.
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  group->addButton(buildButton_, 0);
  group->addButton(debugButton_, 1);
  group->addButton(findButton_, 2);
  // A tab the user clicks brings its log to the keyboard.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    SelectTab(id);
    Focus();
  });
  tabs->addWidget(buildButton_);
  tabs->addWidget(debugButton_);
  tabs->addWidget(findButton_);
  tabs->addStretch();
  layout->addLayout(tabs);

  stack_ = new QStackedWidget(body);
  buildBox_ = new LogBox;
  buildBox_->setObjectName("buildBox");
  debugBox_ = new LogBox;
  debugBox_->setObjectName("debugBox");
  findBox_ = new LogBox;
  findBox_->setObjectName("findBox");
  // The boxes join the stack and get the panel as event filter, which lets it see Tab, Escape and
  // typed text before the log does.
  for (LogBox* box : {buildBox_, debugBox_, findBox_}) {
    stack_->addWidget(box);
    box->installEventFilter(this);
  }
  layout->addWidget(stack_, 1);
  programInput_ = new QLineEdit(body);
  programInput_->setObjectName("programInput");
  programInput_->setPlaceholderText(tr("Input for the program: type a line and press Enter"));
  programInput_->setToolTip(tr("Enter sends the line to the running program; Ctrl+D on an empty line ends its input"));
  programInput_->setEnabled(false);
  programInput_->hide();  // shown under the Debug tab only
  programInput_->installEventFilter(this);
  connect(programInput_, &QLineEdit::returnPressed, this, &OutputView::SendProgramInput);
  layout->addWidget(programInput_);
  setWidget(body);
  installEventFilter(this);

  connect(buildBox_, &LogBox::LineActivated, this,
          [this](const QString& l, Qt::KeyboardModifiers m) { LineActivated(OutputViewTab::build, l, m); });
  connect(debugBox_, &LogBox::LineActivated, this,
          [this](const QString& l, Qt::KeyboardModifiers m) { LineActivated(OutputViewTab::debug, l, m); });
  connect(findBox_, &LogBox::LineActivated, this,
          [this](const QString& l, Qt::KeyboardModifiers m) { LineActivated(OutputViewTab::find, l, m); });

  // Sets the starting state directly, with the build log in front. Keep it in line with what
  // SelectTab changes.
  buildButton_->setChecked(true);
  SetBold(buildButton_, true);
  activeBox_ = buildBox_;
  stack_->setCurrentWidget(buildBox_);
  findDialog_->SetBox(buildBox_);

  editMenu_ = new QMenu(tr("&Edit"), this);
  copyItem_ = editMenu_->addAction(tr("&Copy"));
  copyItem_->setShortcut(QKeySequence("Ctrl+C"));
  editMenu_->addSeparator();
  findPreviousItem_ = editMenu_->addAction(tr("Find Pr&evious"));
  findPreviousItem_->setShortcut(QKeySequence("Shift+F3"));
  // The data of the three find items is the id MenuEdit receives: 0 searches backward, 1 forward,
  // 2 opens the dialog.
  findPreviousItem_->setData(0);
  findNextItem_ = editMenu_->addAction(tr("Find &Next"));
  findNextItem_->setShortcut(QKeySequence("F3"));
  findNextItem_->setData(1);
  findItem_ = editMenu_->addAction(tr("&Find"));
  findItem_->setShortcut(QKeySequence("Ctrl+F"));
  findItem_->setData(2);
  // The panel's own keys work while the focus is inside it, beside the editors'.
  for (QAction* a : editMenu_->actions()) {
    // A shortcut with this context works only through a widget that holds the action, hence
    // addAction on the panel as well as on the menu.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  // activeBox_ is read when the item is triggered, so Copy follows the tab.
  connect(copyItem_, &QAction::triggered, this, [this] { activeBox_->copy(); });
  for (QAction* a : {findPreviousItem_, findNextItem_, findItem_})
    connect(a, &QAction::triggered, this, [this, a] { MenuEdit(a->data().toInt()); });

  // Also catches visibility changes that did not come from Show. Nothing is reported once
  // parentClosing_ is set.
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool) {
    if (handlers_ && !parentClosing_) handlers_->OnOutputVisibilityChanged();
  });
}

QAbstractButton* OutputView::TabButton(OutputViewTab tab) const {
  switch (tab) {
    case OutputViewTab::build: return buildButton_;
    case OutputViewTab::debug: return debugButton_;
    case OutputViewTab::find: return findButton_;
  }
  return nullptr;
}

// Brings a tab to the front by number, 0 to 2; another number returns before anything has changed.
void OutputView::SelectTab(int tab) {
  QToolButton* button;
  LogBox* box;
  switch (tab) {
    case 0: button = buildButton_, box = buildBox_; break;
    case 1: button = debugButton_, box = debugBox_; break;
    case 2: button = findButton_, box = findBox_; break;
    default: return;
  }
  activeBox_ = box;
  activeTab_ = static_cast<OutputViewTab>(tab);
  if (!button || !box) return;
  button->setChecked(true);
  for (QToolButton* b : {buildButton_, debugButton_, findButton_}) SetBold(b, b == button);
  // The keyboard follows the tab only when it is in the panel already.
  const bool focused = isAncestorOf(QApplication::focusWidget());
  // Hiding the old page can move the focus away, so focused has to be read before this call.
  stack_->setCurrentWidget(box);
  programInput_->setVisible(tab == static_cast<int>(OutputViewTab::debug));
  if (focused) box->setFocus();
  findDialog_->SetBox(box);
}

// Controls only whether the line accepts text; SelectTab decides whether it is seen.
void OutputView::SetProgramInputEnabled(bool enabled) {
  if (programInput_->isEnabled() == enabled) return;
  programInput_->setEnabled(enabled);
}

// Sends the typed line with its newline; the callback returns how many bytes it took. A line equal
// to the last history entry is not stored twice, and an empty one is never stored. Without a
// callback the text stays where it is.
void OutputView::SendProgramInput() {
  if (!programInput) return;
  const QString typed = programInput_->text();
  const std::string line = typed.toStdString() + "\n";
  const std::size_t taken = programInput(line);
  if (!typed.isEmpty() && (inputHistory_.isEmpty() || inputHistory_.back() != typed)) inputHistory_ << typed;
  // One past the newest entry, so the next Up shows that entry.
  historyIndex_ = static_cast<int>(inputHistory_.size());
  if (taken >= line.size()) {
    programInput_->clear();
    return;
  }
  // The program's input is full: what it did not take stays for another Enter.
  const std::string rest = line.substr(taken, line.size() - taken - 1);
  // The newline is cut off because the next Enter adds it again. For "hello", 6 bytes with the
  // newline, and 2 taken, "llo" stays.
  programInput_->setText(QString::fromStdString(rest));
}

// Returns true when the key is used up. Ctrl+D counts as end of input only on an empty line.
bool OutputView::ProgramInputKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_D && (modifiers & Qt::ControlModifier) && programInput_->text().isEmpty()) {
    if (programEndOfInput) programEndOfInput();
    return true;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && !inputHistory_.isEmpty()) {
    const int last = static_cast<int>(inputHistory_.size());
    // The index may equal the entry count, which stands for a blank line. With 3 entries and index
    // 3, Up gives 2, the newest; Down returns to 3 and clears the line. Up at 0 stays on the
    // oldest.
    historyIndex_ = std::clamp(historyIndex_ + (key == Qt::Key_Up ? -1 : 1), 0, last);
    programInput_->setText(historyIndex_ < last ? inputHistory_[historyIndex_] : QString());
    return true;
  }
  return false;
}

// Reports to the handlers even if the panel was visible already, so one call can notify them
// twice, here and through visibilityChanged.
void OutputView::Show() {
  setVisible(true);
  if (handlers_) handlers_->OnOutputVisibilityChanged();
  raise();
}

void OutputView::Focus() {
  Show();
  activeBox_->setFocus(Qt::OtherFocusReason);
}

// Empties only the log of the given tab. The focus stays outside the panel if it was there.
void OutputView::ShowClearSelectTab(OutputViewTab tab) {
  Show();
  switch (tab) {
    case OutputViewTab::build: buildBox_->Clear(); break;
    case OutputViewTab::debug: debugBox_->Clear(); break;
    case OutputViewTab::find: findBox_->Clear(); break;
  }
  SelectTab(tab);
}

void OutputView::MenuEdit(int id) {
  // Find Previous / Find Next without a search string open the dialog, like Find.
  if (id == 2 || findDialog_->SearchString().isEmpty()) {
    findDialog_->SetBox(activeBox_);
    findDialog_->show();
    findDialog_->raise();
    return;
  }
  findDialog_->SetBox(activeBox_);
  findDialog_->Search(id == 0);
}

// Returns true when the key is used up; Escape is, even without handlers.
bool OutputView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Escape) {
    if (handlers_) handlers_->OnOutputEscape();
    return true;
  }
  // Tabs go round: from 0, back gives (0 + 2) % 3 = 2; from 2, forward gives (2 + 1) % 3 = 0.
  const int tab = static_cast<int>(activeTab_);
  if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)))
    SelectTab((tab + 2) % 3);
  else if (key == Qt::Key_Tab)
    SelectTab((tab + 1) % 3);
  else
    return false;
  return true;
}

bool OutputView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == programInput_) {
    // The line's own keys, Escape back to the document; Tab moves on as usual.
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape) return OnKeyDown(key->key(), key->modifiers());
      if (ProgramInputKey(key->key(), key->modifiers())) return true;
    }
    return QDockWidget::eventFilter(watched, event);
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape)
      return OnKeyDown(key->key(), key->modifiers());
    // Only the debug log forwards typing; keys not taken go on to the log itself.
    if (watched == debugBox_ && PassToProgramInput(key)) return true;
  }
  return QDockWidget::eventFilter(watched, event);
}

bool OutputView::PassToProgramInput(QKeyEvent* key) {
  // Text is for the program, and Enter once some was typed; Enter on an
  // empty line, Copy and the log's own moves stay with the log.
  if (!programInput_->isEnabled() || !programInput_->isVisible()) return false;
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // Shift is not in the mask, so capitals still reach the program.
  const Qt::KeyboardModifiers chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (chord) return false;
  // A letter passes. Page Down has no text and Backspace no printable text, so both stay with the
  // log.
  if (enter ? programInput_->text().isEmpty() : key->text().isEmpty() || !key->text().front().isPrint()) return false;
  // Moving the focus sends the following keys straight to the line; the current one was addressed
  // to the log, so a copy is delivered by hand. That copy passes through eventFilter again, as a
  // key of the input line.
  programInput_->setFocus(Qt::OtherFocusReason);
  QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                 static_cast<ushort>(key->count()));
  QApplication::sendEvent(programInput_, &copy);
  return true;
}

void OutputView::closeEvent(QCloseEvent* event) {
  // Closing only hides the panel; the docked views re-lay out through visibilityChanged.
  hide();
  // The panel is hidden by now, so the close itself is refused, except while the parent is
  // closing.
  if (parentClosing_)
    event->accept();
  else
    event->ignore();
}

void OutputView::LineActivated(OutputViewTab tab, const QString& line, Qt::KeyboardModifiers modifiers) {
  if (!handlers_) return;
  const std::string text = line.toStdString();
  // For a build line the flag is true only with Ctrl and Shift held together. Debug and find lines
  // share the code location route, which ignores the modifiers.
  if (tab == OutputViewTab::build)
    handlers_->OnGotoError(text, (modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier));
  else
    handlers_->OnCodeLocationParseAndGoTo(text);
}

}  // namespace vide

/*
 * Turns a plain text widget into a document the shell can open, edit, save and close. Loading and
 * saving go through UTF-8 and meet in the stored file name and the document's modified flag, which
 * is cleared only after a read or write succeeded and which decides whether closing asks a
 * question. Caret and scroll changes flow out as they happen, to the signals and to the attached
 * OpenedFileInfo if there is one. Line indexes passed in count from 0, but reported caret
 * positions count from 1.
 */
#include "shell/plaineditor.h"

#include <QCloseEvent>

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>

#include "shell/translate.h"

namespace vide {

PlainCodeEditor::PlainCodeEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  editMenu_ = new QMenu(tr("&Edit"), this);
  struct {
    const char* text;
    QKeySequence::StandardKey key;
    void (QPlainTextEdit::*slot)();
  } items[] = {{"&Undo", QKeySequence::Undo, &QPlainTextEdit::undo},
               {"&Redo", QKeySequence::Redo, &QPlainTextEdit::redo},
               {nullptr, QKeySequence::UnknownKey, nullptr},
               {"Cu&t", QKeySequence::Cut, &QPlainTextEdit::cut},
               {"&Copy", QKeySequence::Copy, &QPlainTextEdit::copy},
               {"&Paste", QKeySequence::Paste, &QPlainTextEdit::paste},
               {nullptr, QKeySequence::UnknownKey, nullptr},
               {"Select &All", QKeySequence::SelectAll, &QPlainTextEdit::selectAll}};
  // An entry without text stands for a separator and gets no action.
  for (const auto& item : items) {
    if (!item.text) {
      editMenu_->addSeparator();
      continue;
    }
    QAction* a = editMenu_->addAction(tr(item.text));
    a->setShortcut(item.key);
    // The shortcut works only while the editor itself has the keyboard, so two open editors do not
    // compete for the same keys. This context needs the action on the widget too, hence the
    // addAction below besides the menu's.
    a->setShortcutContext(Qt::WidgetShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, item.slot);
  }
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    const QTextCursor c = textCursor();
    emit CaretMoved(c.blockNumber() + 1, c.positionInBlock() + 1);
    if (openedFileInfo_) openedFileInfo_->SetCaretPosition(c.blockNumber() + 1, c.positionInBlock() + 1);
  });
  auto scrolled = [this] {
    if (openedFileInfo_) openedFileInfo_->SetScrollPosition({horizontalScrollBar()->value(), verticalScrollBar()->value()});
  };
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
}

void PlainCodeEditor::SetFileName(const QString& path) { fileName_ = QFileInfo(path).absoluteFilePath(); }

// Ranges are byte offset and length in the UTF-8 form of the text, ascending and not overlapping,
// with offsets on character boundaries. All checks run before the first edit, so a false result
// leaves the document unchanged.
bool PlainCodeEditor::ReplaceTextRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                        std::string_view text) {
  const QByteArray bytes = toPlainText().toUtf8();
  const auto size = static_cast<std::size_t>(bytes.size());
  // Written as a subtraction because start + length could wrap around; start > size is tested
  // first, so size - start cannot.
  for (const auto& [start, length] : ranges)
    if (start > size || length > size - start) return false;
  if (ranges.empty()) return false;
  // Byte offsets to character positions, counted once from the start.
  std::vector<std::pair<int, int>> spans;
  std::size_t byte = 0;
  int position = 0;
  auto advance = [&](std::size_t to) {
    // Cursor positions count UTF-16 units, as QString does. In "é=1" the range {3, 1} first
    // decodes the bytes of "é=", giving position 2, then one more byte, giving the span 2 to 3.
    position += static_cast<int>(QString::fromUtf8(bytes.constData() + byte, static_cast<qsizetype>(to - byte)).size());
    byte = to;
  };
  for (const auto& [start, length] : ranges) {
    // Ranges may touch: {0, 2} then {2, 1} passes, while {0, 2} then {1, 1} is refused.
    if (start < byte) return false;  // not ascending and apart
    advance(start);
    const int from = position;
    advance(start + length);
    spans.emplace_back(from, position);
  }
  const QString replacement = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QTextCursor c(document());
  c.beginEditBlock();
  // From the end, so that the earlier spans keep their positions; one undo step.
  for (auto r = spans.rbegin(); r != spans.rend(); ++r) {
    c.setPosition(r->first);
    // The span becomes the selection, which insertText replaces; an empty span is a plain
    // insertion.
    c.setPosition(r->second, QTextCursor::KeepAnchor);
    c.insertText(replacement);
  }
  c.endEditBlock();
  return true;
}

bool PlainCodeEditor::LoadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Reached only once the file is open, so a failed open keeps the old text and name. setPlainText
  // also drops the undo history.
  setPlainText(QString::fromUtf8(file.readAll()));
  document()->setModified(false);
  fileName_ = QFileInfo(path).absoluteFilePath();
  setWindowTitle(QFileInfo(path).fileName());
  return true;
}

bool PlainCodeEditor::Save() {
  if (fileName_.isEmpty()) return false;
  // QSaveFile: temporary file in the same folder, checked writes, rename over the target.
  QSaveFile file(fileName_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray data = toPlainText().toUtf8();
  // On a short write or failed commit the target keeps its old content, and the document stays
  // modified.
  if (file.write(data) != data.size() || !file.commit()) return false;
  document()->setModified(false);
  return true;
}

bool PlainCodeEditor::GoToLineNum(int lineIndex) {
  const QTextBlock block = document()->findBlockByNumber(lineIndex);
  if (!block.isValid()) return false;
  setTextCursor(QTextCursor(block));
  return true;
}

int PlainCodeEditor::LineLength(int lineIndex) const {
  const QTextBlock block = document()->findBlockByNumber(lineIndex);
  // A block's length includes its line end: "abc" has length 4 and gives 3. A line that does not
  // exist gives 0.
  return block.isValid() ? block.length() - 1 : 0;
}

void PlainCodeEditor::GoToPosition(int lineIndex, int column) {
  const QTextBlock block = document()->findBlockByNumber(lineIndex);
  if (!block.isValid()) return;
  QTextCursor c(block);
  // The clamp keeps the caret on its line: column 10 in "abc" lands behind the c, and a negative
  // column at the start.
  c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::clamp(column, 0, block.length() - 1));
  setTextCursor(c);
}

void PlainCodeEditor::SetScroll(Point scroll) {
  horizontalScrollBar()->setValue(scroll.x);
  verticalScrollBar()->setValue(scroll.y);
}

// Save writes to fileName_, so the new name is set first and put back if writing fails; the title
// changes only on success.
bool PlainCodeEditor::SaveAs(const QString& path) {
  const QString old = fileName_;
  fileName_ = QFileInfo(path).absoluteFilePath();
  if (!Save()) {
    fileName_ = old;
    return false;
  }
  setWindowTitle(QFileInfo(path).fileName());
  return true;
}

// True means the document may close. Answering no returns true without clearing the modified flag.
bool PlainCodeEditor::CloseConfirmation(bool) {
  if (!IsModified()) return true;
  const std::string caption = windowTitle().toStdString();
  const std::string text = tr("Save changes to %1?").arg(windowTitle()).toStdString();
  PromptAnswer answer;
  if (prompter_) {
    answer = prompter_->Ask(caption, text, PromptButtons::yesNoCancel);
  } else {
    const auto b = QMessageBox::question(this, windowTitle(), QString::fromStdString(text),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Whatever is neither Yes nor No counts as cancel, so a dismissed question keeps the document
    // open.
    answer = b == QMessageBox::Yes ? PromptAnswer::yes : b == QMessageBox::No ? PromptAnswer::no : PromptAnswer::cancel;
  }
  if (answer == PromptAnswer::cancel) return false;
  if (answer == PromptAnswer::yes) return Save();  // a failed save keeps the document open
  return true;
}

void PlainCodeEditor::keyPressEvent(QKeyEvent* event) {
  // Only the bare key toggles the mode; combinations such as Shift+Insert go on to the base class.
  if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
    setOverwriteMode(!overwriteMode());
    emit OverwriteChanged(overwriteMode());
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void PlainCodeEditor::closeEvent(QCloseEvent* event) {
  if (CloseConfirmation(false))
    event->accept();
  else
    event->ignore();
}

}  // namespace vide

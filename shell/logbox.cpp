#include "shell/logbox.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>

#include <cstdarg>

namespace vide {

namespace {
std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[1024];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string text(static_cast<size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}
}  // namespace

LogBox::LogBox(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A visible caret that the keyboard moves, although the text is read-only.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, &LogBox::NotifyCaretMove);
  connect(this, &QPlainTextEdit::selectionChanged, this, &LogBox::NotifyCaretMove);
}

LogBox::~LogBox() {
  logging_ = true;
  if (batchOpen_) batch_.endEditBlock();
}

void LogBox::Log(std::string_view text) {
  if (QThread::currentThread() != thread()) {
    Post(false, std::string(text));
    return;
  }
  ApplyPosted();
  Write(text);
}

void LogBox::Tell(std::string_view text) {
  if (QThread::currentThread() != thread()) {
    Post(true, std::string(text));
    return;
  }
  ApplyPosted();
  WriteTell(text);
}

void LogBox::Logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  Log(text);
}

void LogBox::Tellf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  Tell(text);
}

void LogBox::Post(bool tell, std::string text) {
  bool first;
  {
    std::lock_guard lock(pendingMutex_);
    first = pending_.empty();
    pending_.push_back({tell, std::move(text)});
    posted_.store(true, std::memory_order_release);
  }
  // One wake-up per batch; the batch is applied in the order the writes came.
  if (first) QMetaObject::invokeMethod(this, [this] { FlushPending(); }, Qt::QueuedConnection);
}

void LogBox::ApplyPosted() {
  if (!posted_.load(std::memory_order_acquire)) return;
  std::vector<Pending> batch;
  {
    std::lock_guard lock(pendingMutex_);
    batch.swap(pending_);
    posted_.store(false, std::memory_order_relaxed);
  }
  for (auto& p : batch) {
    if (p.tell)
      WriteTell(p.text);
    else
      Write(p.text);
  }
}

void LogBox::FlushPending() {
  ApplyPosted();
  CloseBatch();
}

void LogBox::OpenBatch() {
  if (batchOpen_) return;
  KeepSelection();
  batch_ = QTextCursor(document());
  batch_.movePosition(QTextCursor::End);
  batch_.beginEditBlock();
  batchOpen_ = true;
  if (!closeQueued_) {
    closeQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          closeQueued_ = false;
          CloseBatch();
        },
        Qt::QueuedConnection);
  }
}

void LogBox::CloseBatch() {
  if (!batchOpen_ || logging_) return;
  logging_ = true;
  const int vScroll = verticalScrollBar()->value(), hScroll = horizontalScrollBar()->value();
  batch_.endEditBlock();
  batchOpen_ = false;
  if (moved_) {
    // A selection that reached the old end was pulled along by the insertion: put it back.
    QTextCursor c = textCursor();
    if ((c.anchor() > oldEnd_ || c.position() > oldEnd_) && (c.anchor() != anchor_ || c.position() != position_)) {
      const int last = document()->characterCount() - 1;
      c.setPosition(std::min(anchor_, last));
      c.setPosition(std::min(position_, last), QTextCursor::KeepAnchor);
      setTextCursor(c);
    }
    verticalScrollBar()->setValue(vScroll);
    horizontalScrollBar()->setValue(hScroll);
  } else {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // The caret waits at the start of a status line, which the next write replaces.
    if (tell_) end.movePosition(QTextCursor::StartOfBlock);
    setTextCursor(end);
    ensureCursorVisible();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  }
  logging_ = false;
}

void LogBox::Write(std::string_view text) {
  OpenBatch();
  logging_ = true;
  batch_.movePosition(QTextCursor::End);
  if (tell_) {
    batch_.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    batch_.removeSelectedText();
    tell_ = false;
  }
  if (!text.empty()) batch_.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  logging_ = false;
}

void LogBox::WriteTell(std::string_view text) {
  Write(text);
  tell_ = true;
  // Status lines are few (a search posts one per GUI turn at most): settle at once.
  CloseBatch();
}

void LogBox::Clear() {
  CloseBatch();
  const bool keepMoved = moved_, keepTell = tell_;
  logging_ = true;
  clear();
  logging_ = false;
  moved_ = keepMoved;
  tell_ = keepTell;
}

bool LogBox::event(QEvent* event) {
  // Whatever the box is about to do (paint, take a click or a key, show a
  // new font) sees the writes of this turn settled.
  if (batchOpen_) CloseBatch();
  return QPlainTextEdit::event(event);
}

bool LogBox::viewportEvent(QEvent* event) {
  if (batchOpen_) CloseBatch();
  return QPlainTextEdit::viewportEvent(event);
}

void LogBox::KeepSelection() {
  const QTextCursor c = textCursor();
  anchor_ = c.anchor();
  position_ = c.position();
  oldEnd_ = document()->characterCount() - 1;
}

void LogBox::NotifyCaretMove() {
  if (logging_) return;
  // The selection the user set while writes wait is the one to keep.
  if (batchOpen_) KeepSelection();
  const QTextCursor c = textCursor();
  const int lastBlock = document()->blockCount() - 1;
  const int startBlock = document()->findBlock(c.selectionStart()).blockNumber();
  const int endBlock = document()->findBlock(c.selectionEnd()).blockNumber();
  moved_ = startBlock != lastBlock || endBlock != lastBlock;
}

QString LogBox::CaretLineText() const { return textCursor().block().text(); }

void LogBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  emit LineActivated(CaretLineText(), event->modifiers());
}

void LogBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit LineActivated(CaretLineText(), event->modifiers());
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

}  // namespace vide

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

void LogBox::Log(std::string_view text) {
  if (QThread::currentThread() != thread()) {
    Post(false, std::string(text));
    return;
  }
  FlushPending();
  Write(text);
}

void LogBox::Tell(std::string_view text) {
  if (QThread::currentThread() != thread()) {
    Post(true, std::string(text));
    return;
  }
  FlushPending();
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
  }
  // One wake-up per batch; the batch is applied in the order the writes came.
  if (first) QMetaObject::invokeMethod(this, [this] { FlushPending(); }, Qt::QueuedConnection);
}

void LogBox::FlushPending() {
  std::vector<Pending> batch;
  {
    std::lock_guard lock(pendingMutex_);
    if (pending_.empty()) return;
    batch.swap(pending_);
  }
  std::string run;  // consecutive plain writes go in as one insertion
  for (auto& p : batch) {
    if (!p.tell) {
      run += p.text;
      continue;
    }
    if (!run.empty()) {
      Write(run);
      run.clear();
    }
    WriteTell(p.text);
  }
  if (!run.empty()) Write(run);
}

void LogBox::Write(std::string_view text) {
  const bool wasMoved = moved_;
  logging_ = true;
  int anchor = 0, position = 0, vScroll = 0, hScroll = 0;
  if (wasMoved) {
    QTextCursor c = textCursor();
    anchor = c.anchor();
    position = c.position();
    vScroll = verticalScrollBar()->value();
    hScroll = horizontalScrollBar()->value();
  }
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  if (tell_) {
    end.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    end.removeSelectedText();
    tell_ = false;
  }
  end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  if (wasMoved) {
    QTextCursor c(document());
    const int last = document()->characterCount() - 1;
    c.setPosition(std::min(anchor, last));
    c.setPosition(std::min(position, last), QTextCursor::KeepAnchor);
    setTextCursor(c);
    verticalScrollBar()->setValue(vScroll);
    horizontalScrollBar()->setValue(hScroll);
  } else {
    setTextCursor(end);
    ensureCursorVisible();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  }
  logging_ = false;
}

void LogBox::WriteTell(std::string_view text) {
  Write(text);
  if (!moved_) {
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::StartOfBlock);
    setTextCursor(c);
  }
  tell_ = true;
}

void LogBox::Clear() {
  const bool keepMoved = moved_, keepTell = tell_;
  logging_ = true;
  clear();
  logging_ = false;
  moved_ = keepMoved;
  tell_ = keepTell;
}

void LogBox::NotifyCaretMove() {
  if (logging_) return;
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

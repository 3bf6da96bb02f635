#include "shell/logbox.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "shell/find/textsearch.h"
#include "shell/translate.h"

namespace vide {

namespace {

// Lines a turn puts into the document as they are written, in writes of
// at most so many bytes; more wait in the queue.
constexpr int directLinesPerTurn = 256;
constexpr std::size_t directBytes = 64u << 10;
// A piece of the queue put in at once (about a millisecond of the document's work).
constexpr std::size_t pieceBytes = 32u << 10;
constexpr int trimPieceLines = 1000;
// A drain turn works about this long while writes keep coming (then one
// comes a frame at most: the turns between are the GUI's and the writers'),
// less while they overflow the history, and longer once they have paused.
constexpr int drainBudgetMs = 3;
constexpr int overflowBudgetMs = 1;
constexpr int pausedBudgetMs = 6;
constexpr int frameMs = 16;
constexpr int floodMs = 100;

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

std::size_t CountLineEnds(std::string_view text) { return CountLineBreaks(text.data(), text.size()); }

// Lines past the limit that may wait before they are taken away, so that
// the top is cut by pieces and not a line at a time.
int Slack(int limit) { return std::clamp(limit / 16, 1, trimPieceLines); }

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
  directLinesLeft_ = directLinesPerTurn;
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
  if (first) QMetaObject::invokeMethod(this, [this] { ApplyPosted(); }, Qt::QueuedConnection);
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
  Drain(-1);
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
          directLinesLeft_ = directLinesPerTurn;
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
      c.setPosition(std::clamp(anchor_, 0, last));
      c.setPosition(std::clamp(position_, 0, last), QTextCursor::KeepAnchor);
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
  const std::size_t lineEnds = CountLineEnds(text);
  const int lines = std::max<int>(1, static_cast<int>(std::min<std::size_t>(lineEnds, directLinesPerTurn + 1)));
  if (queuedBytes() == 0 && !removeDocumentTail_ && !clearDocument_ && lines <= directLinesLeft_ &&
      text.size() <= std::min(directBytes, historyChars_ / 16)) {
    directLinesLeft_ -= lines;
    WriteNow(text);
    return;
  }
  Enqueue(text, lineEnds);
}

void LogBox::WriteNow(std::string_view text) {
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
  if (LinesPastHistory() > 0) ScheduleDrain();
}

void LogBox::WriteTell(std::string_view text) {
  Write(text);
  tell_ = true;
  // Status lines are few (a search posts one per GUI turn at most): settle at once.
  if (queuedBytes() == 0) CloseBatch();
}

void LogBox::Enqueue(std::string_view text, std::size_t lineEnds) {
  if (tell_) {
    DropQueuedStatusLine();
    tell_ = false;
  }
  if (queueStart_ > 0 && queueStart_ >= queue_.size() / 2) {
    queue_.erase(0, queueStart_);
    queueStart_ = 0;
  }
  queue_.append(text);
  queueLines_ += lineEnds;
  lastWrite_.start();
  TrimQueue();
  ScheduleDrain();
}

// The last line of the log is a status line: it goes, from the queue or
// (what of it is there) from the document.
void LogBox::DropQueuedStatusLine() {
  const std::string_view rest(queue_.data() + queueStart_, queue_.size() - queueStart_);
  const std::size_t nl = rest.rfind('\n');
  if (nl != std::string_view::npos) {
    queue_.resize(queueStart_ + nl + 1);
    return;
  }
  queue_.resize(queueStart_);
  removeDocumentTail_ = true;
}

// What waits is kept within the history too: when it alone holds more, its
// oldest lines go at once, and so does everything the document holds.
void LogBox::TrimQueue() {
  const std::size_t lines = static_cast<std::size_t>(historyLines_);
  const bool tooManyLines = queueLines_ > lines + static_cast<std::size_t>(Slack(historyLines_));
  const bool tooLong = queuedBytes() > historyChars_ + historyChars_ / 16;
  if (!tooManyLines && !tooLong) return;
  std::size_t cut = queueStart_;
  std::size_t drop = queueLines_ > lines ? queueLines_ - lines : 0;
  const char* base = queue_.data();
  long long dropped = 0;
  for (; drop > 0; --drop, ++dropped)
    cut = static_cast<std::size_t>(static_cast<const char*>(std::memchr(base + cut, '\n', queue_.size() - cut)) - base) + 1;
  // Then whole lines while it is still too long; a single line longer than
  // the history keeps its end.
  while (queue_.size() - cut > historyChars_) {
    const void* nl = std::memchr(base + cut, '\n', queue_.size() - cut);
    if (!nl || static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1 == queue_.size()) {
      cut = queue_.size() - historyChars_;
      while (cut < queue_.size() && (static_cast<unsigned char>(queue_[cut]) & 0xC0) == 0x80) ++cut;
      break;
    }
    cut = static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1;
    ++dropped;
  }
  queueLines_ -= static_cast<std::size_t>(dropped);
  dropped_ += dropped;
  queueStart_ = cut;  // the front is given back by Enqueue, a half at a time
  clearDocument_ = true;
  overflowing_ = true;
  removeDocumentTail_ = false;
}

int LogBox::DocumentLines() const {
  const QTextDocument* doc = document();
  // A last line that is empty is the end of the one before it.
  return doc->blockCount() - (noteShown_ ? 1 : 0) - (doc->lastBlock().length() <= 1 ? 1 : 0);
}

int LogBox::LinesPastHistory() const {
  const int lines = DocumentLines();
  int past = lines - historyLines_;
  if (past <= Slack(historyLines_)) past = 0;
  if (static_cast<std::size_t>(document()->characterCount()) > historyChars_ + historyChars_ / 16)
    past = std::max(past, 1);
  // The last line stays: it may be the one being written.
  return std::max(0, std::min(past, lines - 1));
}

bool LogBox::HasDrainWork() const {
  return queuedBytes() > 0 || removeDocumentTail_ || clearDocument_ || LinesPastHistory() > 0;
}

// A timer, not a posted call: posted calls that post again would keep the
// event loop from its timers and input.
void LogBox::ScheduleDrain() {
  if (drainQueued_) return;
  drainQueued_ = true;
  const int wait = DrainWait();
  QTimer::singleShot(std::max(1, wait), Qt::PreciseTimer, this, &LogBox::DrainTurn);
}

// Writes came within the last frame: they are still coming.
bool LogBox::Writing() const { return lastWrite_.isValid() && lastWrite_.elapsed() < frameMs; }

// While writes keep coming, a drain turn a frame, or a few a second while
// they overflow the history (what goes in then mostly goes again); after
// them, one each turn of the GUI.
int LogBox::DrainWait() const {
  if (!Writing() || !lastDrain_.isValid()) return 0;
  const int every = overflowing_ ? floodMs : frameMs;
  return every - static_cast<int>(lastDrain_.elapsed());
}

void LogBox::DrainTurn() {
  drainQueued_ = false;
  if (DrainWait() > 0) {
    ScheduleDrain();
    return;
  }
  // The writes have paused: what waits now is all there is to show.
  const bool writing = Writing();
  if (!writing) overflowing_ = false;
  lastDrain_.start();
  ApplyPosted();
  Drain(!writing ? pausedBudgetMs : overflowing_ ? overflowBudgetMs : drainBudgetMs);
  CloseBatch();
  if (HasDrainWork()) ScheduleDrain();
}

void LogBox::Drain(int budgetMs) {
  QElapsedTimer clock;
  clock.start();
  auto timeLeft = [&] { return budgetMs < 0 || clock.elapsed() < budgetMs; };
  // The top is cut and the end written as separate changes: one change
  // spanning both would have the layout walk every line between.
  do {
    if (clearDocument_) ClearDocument();
    if (LinesPastHistory() > 0) {
      CloseBatch();
      do TrimDocumentPiece();
      while (LinesPastHistory() > 0 && timeLeft());
    }
    if (removeDocumentTail_ || queuedBytes() > 0) {
      OpenBatch();
      logging_ = true;
      if (removeDocumentTail_) {
        batch_.movePosition(QTextCursor::End);
        batch_.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        batch_.removeSelectedText();
        removeDocumentTail_ = false;
      }
      while (queuedBytes() > 0) {
        InsertQueuedPiece();
        if (!timeLeft()) break;
      }
      logging_ = false;
    }
  } while (budgetMs < 0 && HasDrainWork());
}

void LogBox::InsertQueuedPiece() {
  const char* start = queue_.data() + queueStart_;
  std::size_t size = queuedBytes();
  if (size > pieceBytes) {
    // Whole lines; a line longer than a piece goes in by pieces of whole characters.
    const void* nl = memrchr(start, '\n', pieceBytes);
    size = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1 : pieceBytes;
    while (!nl && size > 0 && (static_cast<unsigned char>(start[size]) & 0xC0) == 0x80) --size;
    if (size == 0) size = pieceBytes;
  }
  const std::string_view piece(start, size);
  batch_.movePosition(QTextCursor::End);
  batch_.insertText(QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())));
  queueStart_ += size;
  queueLines_ -= CountLineEnds(piece);
  if (queueStart_ == queue_.size()) {
    queue_.clear();
    queueStart_ = 0;
  }
}

// Takes a piece of the oldest lines away; the first line then says how
// many went. A moved view stays on the lines it showed.
void LogBox::TrimDocumentPiece() {
  QTextDocument* doc = document();
  const int first = noteShown_ ? 1 : 0;
  int k = LinesPastHistory();
  std::size_t chars = static_cast<std::size_t>(doc->characterCount());
  if (chars > historyChars_) {
    // Lines from the top until the rest fits, a piece at most.
    int n = 0;
    for (QTextBlock b = doc->findBlockByNumber(first); b.isValid() && chars > historyChars_ && n < trimPieceLines;
         b = b.next(), ++n)
      chars -= static_cast<std::size_t>(b.length());
    k = std::max(k, n);
  }
  k = std::min({k, trimPieceLines, DocumentLines() - 1});
  if (k <= 0) return;
  const int scroll = verticalScrollBar()->value();
  logging_ = true;
  QTextCursor cut(doc);
  cut.setPosition(doc->findBlockByNumber(first).position());
  cut.setPosition(doc->findBlockByNumber(first + k).position(), QTextCursor::KeepAnchor);
  cut.removeSelectedText();
  dropped_ += k;
  const QString note = tr("[%1 earlier lines not kept]").arg(dropped_);
  QTextCursor top(doc);
  if (noteShown_) {
    top.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    top.insertText(note);
  } else {
    top.insertText(note + QLatin1Char('\n'));
    noteShown_ = true;
    --k;  // the note is a line more above the view
  }
  logging_ = false;
  if (moved_) verticalScrollBar()->setValue(std::max(0, scroll - k));
}

void LogBox::ClearDocument() {
  // Everything there is older than the history that waits: it goes at
  // once, as one change (taking it line by line would cost far more).
  CloseBatch();
  clearDocument_ = false;
  removeDocumentTail_ = false;
  QTextDocument* doc = document();
  dropped_ += std::max(0, DocumentLines());
  logging_ = true;
  clear();
  noteShown_ = false;
  logging_ = false;
  moved_ = false;  // what the user had selected is gone: follow the end again
  if (dropped_ > 0) {
    QTextCursor c(doc);
    c.insertText(tr("[%1 earlier lines not kept]").arg(dropped_) + QLatin1Char('\n'));
    noteShown_ = true;
  }
}

void LogBox::Clear() {
  CloseBatch();
  const bool keepMoved = moved_, keepTell = tell_;
  logging_ = true;
  clear();
  logging_ = false;
  queue_.clear();
  queueStart_ = 0;
  queueLines_ = 0;
  removeDocumentTail_ = clearDocument_ = false;
  dropped_ = 0;
  noteShown_ = false;
  moved_ = keepMoved;
  tell_ = keepTell;
}

void LogBox::SetHistoryLimit(int lines, std::size_t chars) {
  historyLines_ = std::max(1, lines);
  historyChars_ = std::max<std::size_t>(1024, chars);
  TrimQueue();
  if (HasDrainWork()) ScheduleDrain();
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

// One log of the output panel: a read-only, append-only text box that
// follows its tail while the caret is on the last line and leaves the view
// alone once the user has moved the caret or selected text elsewhere.
// Status lines written with Tell/Tellf are replaced by the next write.
// Writers on other threads are posted to the GUI thread in call order.
//
// A few writes of a GUI turn go into the document at once, inside one open
// edit block, so that layout, scrolling and the caret are settled once per
// turn: the block closes before the box handles any event (paint, mouse,
// keys) and at the next turn of the event loop. A flood (a chatty build, a
// program printing without end) would cost the document a few microseconds
// a line and the GUI its turns, so beyond those few the text waits in a
// queue, and goes in by pieces as whole lines, a few milliseconds' worth a
// turn, at most one such turn a frame while writes keep coming.
//
// The history is bounded: the newest lines are kept up to a number of lines
// and of characters, and the first line then says how many earlier ones
// went. What waits in the queue is bounded the same way, so memory stays
// within a small multiple of the limit whatever is written.
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "buildsystem/driver/buildlog.h"  // StatusLogSink

namespace vide {

class LogBox : public QPlainTextEdit, public StatusLogSink {
  Q_OBJECT
public:
  static constexpr int defaultHistoryLines = 50000;
  static constexpr std::size_t defaultHistoryChars = std::size_t{8} << 20;

  explicit LogBox(QWidget* parent = nullptr);
  ~LogBox() override;

  // Any thread. Appends text as it is.
  void Log(std::string_view text) override;
  void LogText(std::string_view text) { Log(text); }
  // Any thread. A status line that the next write replaces.
  void Tell(std::string_view text) override;

  // printf-style; outside text goes in as an argument, never as the format.
  // The result is kept whole, however long.
  [[gnu::format(printf, 2, 3)]] void Logf(const char* format, ...);
  [[gnu::format(printf, 2, 3)]] void Tellf(const char* format, ...);

  // GUI thread: everything written so far is put into the document (what
  // other threads posted, and the whole queue, at once) and settled.
  void FlushPending();
  // GUI thread: empties the box; the flags stay as they are.
  void Clear();

  QString CaretLineText() const;

  // GUI thread. The newest `lines` lines (and at most `chars` characters)
  // are kept.
  void SetHistoryLimit(int lines, std::size_t chars = defaultHistoryChars);
  int historyLines() const { return historyLines_; }
  // Lines written and no longer kept.
  long long droppedLines() const { return dropped_; }
  // Bytes written and not in the document yet.
  std::size_t queuedBytes() const { return queue_.size() - queueStart_; }

  bool moved() const { return moved_; }
  bool logging() const { return logging_; }
  bool tell() const { return tell_; }

signals:
  // Double-click or Enter on a line; `modifiers` are those held.
  void LineActivated(const QString& line, Qt::KeyboardModifiers modifiers);

protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  struct Pending {
    bool tell;
    std::string text;
  };
  void Post(bool tell, std::string text);
  void ApplyPosted();
  void Write(std::string_view text);
  void WriteTell(std::string_view text);
  void WriteNow(std::string_view text);
  void Enqueue(std::string_view text, std::size_t lineEnds);
  void DropQueuedStatusLine();
  void TrimQueue();
  void ScheduleDrain();
  void DrainTurn();
  int DrainWait() const;
  bool Writing() const;
  // Puts queued text into the document and keeps it within the history,
  // for about `budgetMs` (< 0: all of it).
  void Drain(int budgetMs);
  void TrimDocumentPiece();
  void InsertQueuedPiece();
  void ClearDocument();
  bool HasDrainWork() const;
  int DocumentLines() const;
  // Lines at the top past the history (none while within a little of it).
  int LinesPastHistory() const;
  void KeepSelection();
  void OpenBatch();
  void CloseBatch();
  void NotifyCaretMove();

  bool moved_ = false;
  bool logging_ = false;
  bool tell_ = false;

  // The writes of this GUI turn: one open edit block at the end of the text.
  QTextCursor batch_;
  bool batchOpen_ = false;
  bool closeQueued_ = false;
  // The user's selection and the text's end when the batch opened (or the
  // selection was last set).
  int anchor_ = 0, position_ = 0, oldEnd_ = 0;
  // Writes that may still go into the document at once in this turn.
  int directLinesLeft_ = 0;

  // Text written and not yet in the document (UTF-8), from queueStart_ on.
  std::string queue_;
  std::size_t queueStart_ = 0;
  std::size_t queueLines_ = 0;  // line ends in it
  bool removeDocumentTail_ = false;  // the document's last line goes first (a status line)
  bool clearDocument_ = false;       // the queue alone fills the history: the document goes
  bool drainQueued_ = false;
  QElapsedTimer lastWrite_;  // of what went to the queue
  bool overflowing_ = false;  // the queue alone held more than the history since the writes last paused
  QElapsedTimer lastDrain_;

  int historyLines_ = defaultHistoryLines;
  std::size_t historyChars_ = defaultHistoryChars;
  long long dropped_ = 0;
  bool noteShown_ = false;  // the first block says what was dropped

  std::atomic<bool> posted_{false};

  std::mutex pendingMutex_;
  std::vector<Pending> pending_;
};

}  // namespace vide

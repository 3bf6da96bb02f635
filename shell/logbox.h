// One log of the output panel: a read-only, append-only text box that
// follows its tail while the caret is on the last line and leaves the view
// alone once the user has moved the caret or selected text elsewhere.
// Status lines written with Tell/Tellf are replaced by the next write.
// Writers on other threads are posted to the GUI thread in call order.
//
// A chatty build writes hundreds of thousands of lines from the GUI thread
// between two turns of the event loop. Each write goes into the document at
// once (its text is there for whoever reads it), but inside one open edit
// block, so that layout, scrolling and the caret are settled once per GUI
// turn, not once per line: the block closes before the box handles any
// event (paint, mouse, keys) and at the next turn of the event loop.
#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "buildsystem/driver/buildlog.h"  // StatusLogSink

namespace vide {

class LogBox : public QPlainTextEdit, public StatusLogSink {
  Q_OBJECT
public:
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

  // GUI thread: applies what other threads posted so far and settles the
  // writes of this turn (layout, scroll position, caret).
  void FlushPending();
  // GUI thread: empties the box; the flags stay as they are.
  void Clear();

  QString CaretLineText() const;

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

  std::atomic<bool> posted_{false};

  std::mutex pendingMutex_;
  std::vector<Pending> pending_;
};

}  // namespace vide

// One log of the output panel: a read-only, append-only text box that
// follows its tail while the caret is on the last line and leaves the view
// alone once the user has moved the caret or selected text elsewhere.
// Status lines written with Tell/Tellf are replaced by the next write.
// Writers on other threads are posted to the GUI thread in call order.
#pragma once

#include <QPlainTextEdit>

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

  // Any thread. Appends text as it is.
  void Log(std::string_view text) override;
  void LogText(std::string_view text) { Log(text); }
  // Any thread. A status line that the next write replaces.
  void Tell(std::string_view text) override;

  // printf-style; outside text goes in as an argument, never as the format.
  // The result is kept whole, however long.
  [[gnu::format(printf, 2, 3)]] void Logf(const char* format, ...);
  [[gnu::format(printf, 2, 3)]] void Tellf(const char* format, ...);

  // GUI thread: applies what other threads posted so far.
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
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  struct Pending {
    bool tell;
    std::string text;
  };
  void Post(bool tell, std::string text);
  void Write(std::string_view text);
  void WriteTell(std::string_view text);
  void NotifyCaretMove();

  bool moved_ = false;
  bool logging_ = false;
  bool tell_ = false;

  std::mutex pendingMutex_;
  std::vector<Pending> pending_;
};

}  // namespace vide

/*
 * Shows appended text beside a painted margin and keeps the end in view until the reader moves
 * away from it. Text enters through Log or Logf, crosses to the view's own thread if needed and
 * lands in AppendNow. Three flags steer the scrolling: caretMoved_ says the caret or selection
 * left the last line, followingEnd_ that the view sticks to the bottom, and logging_ makes the
 * caret and scroll handlers ignore changes the view makes itself. LogEdit passes chosen lines and
 * keys to the view and measures the text; MarginStrip calls back into the view to paint by those
 * measures.
 */
#include "debugger/views/textlogview.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>
#include <QVBoxLayout>

#include <cstdarg>
#include <cstdio>

#include "debugger/views/finddialog.h"

namespace vide {

namespace {

class MarginStrip : public QWidget {
public:
  // The strip is created while the view's constructor is still running, so the reference is only
  // stored here and not used.
  MarginStrip(TextLogView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName("marginStrip");
    setFixedWidth(TextLogView::marginWidth);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    view_.PaintMarginOn(painter);
  }

private:
  TextLogView& view_;
};

}  // namespace

LogEdit::LogEdit(TextLogView& view, QWidget* parent) : QPlainTextEdit(parent), view_(view) {
  setObjectName("editBox");
  setReadOnly(true);
  // Must follow setReadOnly, which replaces these flags. The keyboard flag lets the caret move by
  // keys in read-only text.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Otherwise each append would add to the document's undo history.
  setUndoRedoEnabled(false);
}

MarginGeometry LogEdit::Geometry() const {
  MarginGeometry g;
  QTextBlock first = document()->firstBlock();
  g.lineH = first.isValid() ? qRound(blockBoundingRect(first).height()) : fontMetrics().height();
  if (g.lineH <= 0) g.lineH = fontMetrics().height();
  QTextBlock top = firstVisibleBlock();
  if (top.isValid()) {
    const int topY = qRound(blockBoundingGeometry(top).translated(contentOffset()).top());
    g.scrollY = top.blockNumber() * g.lineH - topY;
  }
  g.boxH = viewport()->height();
  return g;
}

QString LogEdit::LineAt(const QPoint& point) const { return cursorForPosition(point).block().text(); }

QString LogEdit::CurrentLine() const { return textCursor().block().text(); }

// Enter reaches the base class only when OnLineChosen declines the line, and neither Enter nor
// Escape is offered to OnKey.
void LogEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (view_.OnLineChosen(CurrentLine())) return;
  } else if (event->key() == Qt::Key_Escape) {
    emit view_.EscapePressed();
    return;
  } else if (view_.OnKey(*event)) {
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void LogEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  // The line comes from the click position, not from the caret or the selection the base class
  // just made.
  view_.OnLineChosen(LineAt(event->position().toPoint()));
}

void LogEdit::showEvent(QShowEvent* event) {
  // The first show scrolls to the caret by the line's own height, which can
  // leave the last line under the bottom edge; the range is only right after it.
  const bool following = view_.followingEnd_;
  // The flag was read beforehand because scrolling in here can reach ScrollValueChanged and clear
  // it.
  QPlainTextEdit::showEvent(event);
  if (following) view_.ScrollToEnd();
}

TextLogView::TextLogView(const QString& objectName, const QString& caption, QWidget* parent)
    : DebugDockView(objectName, caption, parent) {
  auto* client = new QWidget(this);
  client->setObjectName(objectName + "Client");
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  margin_ = new MarginStrip(*this, client);
  editBox_ = new LogEdit(*this, client);
  row->addWidget(margin_);
  row->addWidget(editBox_, 1);
  column->addLayout(row, 1);
  setWidget(client);

  // No menu bar of its own: the main window's Edit menu shows these items
  // while the view has the focus, and their keys work inside the view.
  editMenu_ = new QMenu(tr("&Edit"), this);
  auto add = [&](const QString& text, const QKeySequence& key) {
    QAction* a = editMenu_->addAction(text);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut context refers to the widgets an action was added to. Without this call the
    // keys would not work from the focus inside the client.
    client->addAction(a);
    return a;
  };
  copyItem_ = add(tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(copyItem_, &QAction::triggered, editBox_, &QPlainTextEdit::copy);
  editMenu_->addSeparator();
  connect(add(tr("Find Pr&evious"), QKeySequence(Qt::SHIFT | Qt::Key_F3)), &QAction::triggered, this,
          [this] { MenuFind(0); });
  connect(add(tr("Find &Next"), QKeySequence(Qt::Key_F3)), &QAction::triggered, this, [this] { MenuFind(1); });
  connect(add(tr("&Find"), QKeySequence(Qt::CTRL | Qt::Key_F)), &QAction::triggered, this, [this] { MenuFind(2); });

  // The margin follows the text's scrolling.
  QScrollBar* vertical = editBox_->verticalScrollBar();
  connect(vertical, &QScrollBar::valueChanged, margin_, qOverload<>(&QWidget::update));
  connect(vertical, &QScrollBar::valueChanged, this, &TextLogView::ScrollValueChanged);
  connect(vertical, &QScrollBar::rangeChanged, this, [this](int, int max) { ScrollRangeChanged(max); });
  connect(editBox_, &QPlainTextEdit::updateRequest, margin_, [this](const QRect&, int dy) {
    // dy is the scrolled distance; 0 means the text only asked for a repaint, which does not shift
    // the margin.
    if (dy) margin_->update();
  });
}

// Both signals are needed, because a selection can change while the caret's position stays the
// same.
void TextLogView::TrackCaret() {
  connect(editBox_, &QPlainTextEdit::cursorPositionChanged, this, &TextLogView::CaretChanged);
  connect(editBox_, &QPlainTextEdit::selectionChanged, this, &TextLogView::CaretChanged);
}

void TextLogView::CaretChanged() {
  if (logging_) return;
  const QTextCursor c = editBox_->textCursor();
  const QTextDocument* doc = editBox_->document();
  const int last = doc->blockCount() - 1;
  const int startLine = doc->findBlock(c.selectionStart()).blockNumber();
  const int endLine = doc->findBlock(c.selectionEnd()).blockNumber();
  caretMoved_ = !(startLine == last && endLine == last);
}

void TextLogView::Log(std::string_view text) {
  if (QThread::currentThread() != thread()) {
    // The text is copied for the queued call because the caller's buffer may be gone by then. Each
    // call is decoded on its own, so a multi-byte UTF-8 character has to arrive whole in one call.
    QMetaObject::invokeMethod(this, [this, copy = QString::fromUtf8(text.data(), qsizetype(text.size()))] {
      AppendNow(copy);
    }, Qt::QueuedConnection);
    return;
  }
  AppendNow(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void TextLogView::AppendNow(const QString& text) {
  logging_ = true;
  QTextCursor saved;
  int vScroll = 0, hScroll = 0;
  if (caretMoved_) {
    saved = editBox_->textCursor();
    vScroll = editBox_->verticalScrollBar()->value();
    hScroll = editBox_->horizontalScrollBar()->value();
  }
  // A separate cursor does the insert, so the reader's own caret and selection are not used for
  // it.
  QTextCursor end(editBox_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  if (caretMoved_) {
    editBox_->setTextCursor(saved);
    // Restored after the cursor, since setting the cursor can scroll the view.
    editBox_->verticalScrollBar()->setValue(vScroll);
    editBox_->horizontalScrollBar()->setValue(hScroll);
  } else {
    end.movePosition(QTextCursor::End);
    editBox_->setTextCursor(end);
    editBox_->ensureCursorVisible();
    // ensureCursorVisible() measures the caret's line by its glyphs, the
    // scroll range by whole line heights: with some fonts it stops a line short.
    ScrollToEnd();
  }
  margin_->update();
  logging_ = false;
}

void TextLogView::ScrollToEnd() {
  QScrollBar* bar = editBox_->verticalScrollBar();
  followingEnd_ = true;
  // AppendNow calls this with logging_ already set. Putting the old value back, rather than false,
  // keeps the handlers quiet until the append is done.
  const bool wasLogging = logging_;
  logging_ = true;
  bar->setValue(bar->maximum());
  logging_ = wasLogging;
}

void TextLogView::ScrollValueChanged(int value) {
  if (logging_) return;
  // Scrolling back to the bottom resumes the following, but only while the caret has not left the
  // last line.
  followingEnd_ = !caretMoved_ && value == editBox_->verticalScrollBar()->maximum();
}

void TextLogView::ScrollRangeChanged(int max) {
  // A scroll bar that comes or goes later (a long line, a resize) changes the
  // range after the append; a view that followed the end keeps following it.
  if (logging_ || !followingEnd_ || caretMoved_) return;
  QScrollBar* bar = editBox_->verticalScrollBar();
  if (bar->value() != max) ScrollToEnd();
}

void TextLogView::Logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up `args`, so the second pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    // One byte more than the text for the terminating zero, cut off again below: for n = 5 the
    // buffer holds 6 bytes and the string ends up with 5. A negative n, which reports a format
    // error, logs nothing.
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  if (!text.empty()) Log(text);
}

void TextLogView::Clear() {
  logging_ = true;
  editBox_->clear();
  logging_ = false;
  // CaretChanged did nothing during the clear, so the flags are reset by hand and the next append
  // follows the end again.
  caretMoved_ = false;
  followingEnd_ = true;
  margin_->update();
}

void TextLogView::Home() {
  // Keeps the jump to the start from counting as a caret move by the reader.
  logging_ = true;
  editBox_->moveCursor(QTextCursor::Start);
  editBox_->ensureCursorVisible();
  followingEnd_ = false;
  logging_ = false;
  margin_->update();
}

void TextLogView::ApplyColorScheme(const IDEColorScheme& scheme) { ApplyViewColors(*editBox_, scheme); }

void TextLogView::SetTextFont(const QFont& font) {
  editBox_->setFont(font);
  margin_->update();
}

void TextLogView::RedrawMargin() { margin_->update(); }

void TextLogView::MenuFind(int id) {
  // Ids 0 and 1 search up and down at once if an earlier search text exists. Otherwise they open
  // the box just as id 2 does, which is kept between uses and so remembers its text and switches.
  if (id != 2 && findDialog_ && !findDialog_->searchString().isEmpty()) {
    findDialog_->Find(id == 1);
    return;
  }
  if (!findDialog_) findDialog_ = new FindDialog(*editBox_, this);
  // Modal to the view, but the caller goes on: nothing waits on the box.
  findDialog_->open();
}

bool TextLogView::DrawIcon(QPainter& painter, MarginIcon icon, int line, const MarginGeometry& g) const {
  // Without a painter function nothing is drawn and the result is false.
  return painter_ ? painter_(painter, icon, line, g.lineH, g.scrollY, g.boxH) : false;
}

void TextLogView::PaintMarginOn(QPainter& painter) {
  MarginGeometry g = editBox_->Geometry();
  PaintMargin(painter, g);
  // The corner beside the horizontal scroll bar.
  if (editBox_->horizontalScrollBar()->isVisible())
    painter.fillRect(QRect(0, g.boxH, marginWidth, margin_->height() - g.boxH), QColor(212, 208, 200));
}

// Reads an optional sign and the digits after leading blanks, and stops at the first other
// character: "  12 main" gives 12 and "-1" gives -1. A line without a number there gives 0, the
// same as a real 0. The limit is tested after each digit, so the value cannot overflow: 2147483647
// still passes, 2147483648 gives 0.
int TextLogView::LeadingInt(const QString& line) {
  const std::string s = line.toStdString();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > 0x7FFFFFFF) return 0;  // not a frame level or a thread id
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace vide

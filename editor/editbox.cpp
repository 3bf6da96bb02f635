#include "editor/editbox.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QScrollBar>

#include <set>

namespace vide {

namespace {

// QScintilla's accessible face counts the characters from the start of the
// text up to the caret at every caret move (twice a key, a few milliseconds
// at the end of a long file), whether or not any assistive tool listens.
// While none does, an edit box is a plain editable text to accessibility;
// once one does, those plain faces go and QScintilla's full one is made.
class QuietAccessible : public QAccessibleWidget {
 public:
  explicit QuietAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::EditableText) { Live().insert(this); }
  ~QuietAccessible() override { Live().erase(this); }
  static std::set<QuietAccessible*>& Live() {
    static std::set<QuietAccessible*> live;
    return live;
  }
};

// Told by the platform when an assistive tool starts or stops listening.
bool& ToolListening() {
  static bool listening = false;
  return listening;
}

QAccessibleInterface* QuietAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(EditBox::staticMetaObject.className()) || QAccessible::isActive() || ToolListening())
    return nullptr;
  auto* widget = qobject_cast<QWidget*>(object);
  return widget ? new QuietAccessible(widget) : nullptr;
}

class HandOverWhenActive : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    ToolListening() = active;
    if (!active) return;
    const std::set<QuietAccessible*> quiet = QuietAccessible::Live();  // each deletion leaves the set
    for (QuietAccessible* a : quiet) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
  }
};

void InstallQuietAccessible() {
  // After QScintilla's own factory, so that this one is asked first.
  static const bool installed = [] {
    QAccessible::installFactory(QuietAccessibleFactory);
    static HandOverWhenActive observer;
    QAccessible::installActivationObserver(&observer);
    return true;
  }();
  (void)installed;
}

}  // namespace

EditBox::EditBox(QWidget* parent) : QsciScintilla(parent) {
  InstallQuietAccessible();
  setUtf8(true);
  setEolMode(QsciScintilla::EolUnix);
  setWrapMode(QsciScintilla::WrapNone);
  // The editor draws its own margin beside the box.
  for (int m = 0; m < 5; ++m) setMarginWidth(m, 0);
  setFolding(QsciScintilla::NoFoldStyle);
  setTabWidth(3);
  setIndentationsUseTabs(false);
  setAutoIndent(true);
  setBraceMatching(QsciScintilla::SloppyBraceMatch);
  SendScintilla(SCI_SETHSCROLLBAR, 1);
  SendScintilla(SCI_SETVSCROLLBAR, 1);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
  SendScintilla(SCI_SETSCROLLWIDTH, 1);
  SendScintilla(SCI_SETENDATLASTLINE, 1);
  // Redo's key is the one Linux desktops use, which the context menu shows as
  // the Edit menu does; Scintilla's own Ctrl+Y still answers, unshown.
  if (QsciCommand* redo = standardCommands()->find(QsciCommand::Redo)) {
    redo->setKey(redoKey.toCombined());
    redo->setAlternateKey((Qt::CTRL | Qt::Key_Y).toCombined());
  }
}

int EditBox::lineNumber() const {
  int line = 0, index = 0;
  getCursorPosition(&line, &index);
  return line;
}

int EditBox::charPos() const {
  int line = 0, index = 0;
  getCursorPosition(&line, &index);
  return index;
}

int EditBox::column() const {
  const long pos = SendScintilla(SCI_GETCURRENTPOS);
  return static_cast<int>(SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(pos)));
}

int EditBox::lineHeight() const {
  const int h = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
  return h > 0 ? h : 1;
}

int EditBox::scrollX() const { return static_cast<int>(SendScintilla(SCI_GETXOFFSET)); }

int EditBox::scrollY() const { return firstVisibleLine() * lineHeight(); }

void EditBox::SetScroll(int x, int y) {
  SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(std::max(0, x)));
  setFirstVisibleLine(std::max(0, y) / lineHeight());
}

int EditBox::clientHeight() const { return viewport()->height(); }

bool EditBox::horizontalScrollBarShown() const {
  return horizontalScrollBar() && horizontalScrollBar()->isVisible();
}

QByteArray EditBox::Bytes() const {
  const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
  return length ? bytes(0, length).left(length) : QByteArray();
}

void EditBox::SetBytes(const QByteArray& data) {
  // SCI_SETTEXT stops at a NUL; clearing and appending with a length keeps every byte.
  SendScintilla(SCI_CLEARALL);
  if (!data.isEmpty()) SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(data.size()), data.constData());
}

int EditBox::LineLengthNoEol(int line) const {
  if (line < 0 || line >= lines()) return 0;
  const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  return static_cast<int>(SendScintilla(SCI_COUNTCHARACTERS, start, end));
}

void EditBox::GoToPosition(int line, int index) { setCursorPosition(std::max(0, line), std::max(0, index)); }

void EditBox::setUseTab(bool on) { setIndentationsUseTabs(on); }

void EditBox::paste() {
  pasting_ = true;
  QsciScintilla::paste();
  pasting_ = false;
}

void EditBox::EditAsPaste(const std::function<void()>& edit) {
  const bool was = pasting_;
  pasting_ = true;
  edit();
  pasting_ = was;
}

int EditBox::CurrentPos() const {
  return static_cast<int>(const_cast<EditBox*>(this)->SendScintilla(SCI_GETCURRENTPOS));
}
int EditBox::LineOf(int pos) const {
  return static_cast<int>(const_cast<EditBox*>(this)->SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
}
int EditBox::LineStart(int line) const {
  return static_cast<int>(const_cast<EditBox*>(this)->SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}
QByteArray EditBox::LineBytes(int line) const {
  if (line < 0 || line >= lines()) return {};
  QByteArray bytes = text(line).toUtf8();
  while (!bytes.isEmpty() && (bytes.endsWith('\n') || bytes.endsWith('\r'))) bytes.chop(1);
  return bytes;
}
void EditBox::SetCaretPos(int pos) { SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos)); }
void EditBox::ReplaceRange(int start, int end, const QByteArray& text) {
  SendScintilla(SCI_SETTARGETSTART, static_cast<unsigned long>(start));
  SendScintilla(SCI_SETTARGETEND, static_cast<unsigned long>(end));
  SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
}

void EditBox::BreakUndoGroupBefore(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  const QString text = event.text();
  Typed now = Typed::none;
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
    now = Typed::lineBreak;
  } else if (mods == Qt::NoModifier && text.size() == 1 && text[0].isPrint()) {
    now = text[0].isLetterOrNumber() || text[0] == u'_' ? Typed::word : Typed::other;
  } else if (event.key() == Qt::Key_Shift || event.key() == Qt::Key_Control || event.key() == Qt::Key_Alt ||
             event.key() == Qt::Key_Meta || event.key() == Qt::Key_AltGr) {
    return;  // a modifier alone changes nothing
  }
  // A new word, or a line break, begins a new step. An empty undo action
  // is how Scintilla is told not to join the next insertion to the last one.
  const bool newStep = now == Typed::lineBreak || (now == Typed::word && lastTyped_ != Typed::word);
  if (newStep && !isReadOnly()) {
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_ENDUNDOACTION);
  }
  lastTyped_ = now;
}

void EditBox::keyPressEvent(QKeyEvent* event) {
  if (keyFilter && keyFilter(event)) return;
  BreakUndoGroupBefore(*event);
  const bool paste = event->matches(QKeySequence::Paste) ||
                     (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier);
  if (paste) pasting_ = true;
  QsciScintilla::keyPressEvent(event);
  pasting_ = false;
  if (afterKey) afterKey();
  const bool now = overwriteMode();
  if (now != lastOverwrite_) {
    lastOverwrite_ = now;
    emit OverwriteToggled(now);
  }
}

}  // namespace vide

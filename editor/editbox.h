// The editor's text box: QScintilla with the few extra faces the editor
// uses (0-based caret line, line count, pixel scroll, the text's line
// height, byte-exact text), a report when the overwrite mode toggles, and
// typing that undoes a word or a line at a time.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

#include <functional>

namespace vide {

class EditBox : public QsciScintilla {
  Q_OBJECT
 public:
  explicit EditBox(QWidget* parent = nullptr);
  static constexpr QKeyCombination redoKey = Qt::CTRL | Qt::SHIFT | Qt::Key_Z;

  int numLines() const { return lines(); }
  // 0-based caret line and character index.
  int lineNumber() const;
  int charPos() const;
  // The caret's column with tabs expanded, from 0.
  int column() const;
  int lineHeight() const;
  // Pixels: the horizontal offset and the first visible line × line height.
  int scrollX() const;
  int scrollY() const;
  void SetScroll(int x, int y);
  // The text area's height (without the horizontal scroll bar).
  int clientHeight() const;
  bool horizontalScrollBarShown() const;

  // The text as bytes, exactly as in the file; SetBytes replaces it.
  QByteArray Bytes() const;
  void SetBytes(const QByteArray& bytes);
  // Length in characters of 0-based `line` without its line break.
  int LineLengthNoEol(int line) const;
  void GoToPosition(int line, int index);

  // Tabs typed as tab characters (Makefiles) or as spaces.
  void setUseTab(bool on);

  // Seen first by every key press; true consumes the key.
  std::function<bool(QKeyEvent*)> keyFilter;
  // Runs after the edit box has handled a key (its text edits are done).
  std::function<void()> afterKey;
  // True while a paste's text goes in.
  bool pasting() const { return pasting_; }
  void paste() override;
  // Runs `edit` as a paste: the typing handlers leave what it inserts alone
  // (a replacement by Find and Replace is no typing).
  void EditAsPaste(const std::function<void()>& edit);
  // Byte-based caret and positions (the compiler library counts bytes).
  int CurrentPos() const;
  int LineOf(int pos) const;
  int LineStart(int line) const;
  QByteArray LineBytes(int line) const;  // without its line break
  void SetCaretPos(int pos);
  // Replaces bytes [start, end) of the document with `text` (one undo step).
  void ReplaceRange(int start, int end, const QByteArray& text);
  bool useTab() const { return indentationsUseTabs(); }

  // Typing is taken back a word at a time: a word with the blanks and
  // punctuation after it is one undo step, and a line break starts the next.
  // Scintilla would otherwise join a whole burst of typing into one step.
  void BreakUndoGroupBefore(const QKeyEvent& event);

 signals:
  void OverwriteToggled(bool overwrite);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What the last typed character was, for the undo steps.
  enum class Typed { none, word, other, lineBreak };
  Typed lastTyped_ = Typed::none;
  bool lastOverwrite_ = false;
  bool pasting_ = false;
};

}  // namespace vide

// The code editor's completion list, parameter tip and typing triggers.
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cctype>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/finders.h"
#include "vx/compilerlibrary.h"

namespace vide {

namespace {

// Bytes from 0x80 up count as part of a word, so a name with UTF-8 letters outside ASCII isn't cut
// in the middle of a character. The unsigned parameter matters too: isalnum is undefined for a
// negative char.
bool IsIdent(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Characters that open the list (and perhaps the tip) after they are typed:
// ',' ':' '=' '?'. Bytes from 64 up never trigger.
bool IsTriggerChar(unsigned char c) { return c < 64 && ((0xA400100000000000ULL >> c) & 1); }

// Draws a 16 by 16 badge, a rounded square with one letter. Colour and letter are both looked up
// by the numeric value of the type, so the two tables must keep the order of the enumerators, and
// a new type needs an entry in each.
QIcon KindIcon(CodeObjectType type) {
  static const QColor colors[codeObjectTypeCount] = {
      QColor(0x3060c0), QColor(0x30a030), QColor(0xa030a0), QColor(0xe0a000), QColor(0x2090a0), QColor(0x808080),
      QColor(0x6060e0), QColor(0xc06020), QColor(0x208020), QColor(0x802080), QColor(0x207080)};
  static const char letters[codeObjectTypeCount + 1] = "CDMEPNTVdmp";
  const int i = static_cast<int>(type);
  QPixmap pix(16, 16);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colors[i]);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(1, 1, 14, 14, 3, 3);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(letters[i])));
  return QIcon(pix);
}

QString Html(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

}  // namespace

// ------------------------------------------------------------------- windows

void CodeEditor::CreateCompletionWindows() {
  // The icons are painted once here and kept, because the list is refilled on each opening and a
  // row then only picks its icon by index.
  for (int i = 0; i < codeObjectTypeCount; ++i) kindIcons_[static_cast<std::size_t>(i)] = KindIcon(static_cast<CodeObjectType>(i));
  memberListBox = new QListWidget(this);
  memberListBox->setObjectName("memberListBox");
  // The list must not take the focus: the keyboard stays with the edit box, and the list gets its
  // keys through keyFilter below.
  memberListBox->setFocusPolicy(Qt::NoFocus);
  memberListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  memberListBox->setUniformItemSizes(true);
  memberListBox->resize(220, 160);
  memberListBox->hide();
  // A double click accepts the current row even when it isn't marked as selected; Enter and Tab
  // ask for a selected one.
  connect(memberListBox, &QListWidget::itemDoubleClicked, this, [this] {
    if (memberListBox->currentRow() >= 0) AcceptMemberListRow();
  });
  tipWindow = new QLabel(this);
  tipWindow->setObjectName("tipWindow");
  tipWindow->setFocusPolicy(Qt::NoFocus);
  // Clicks on the tip go through to what lies beneath it, so it can't block the text it covers.
  tipWindow->setAttribute(Qt::WA_TransparentForMouseEvents);
  tipWindow->setTextFormat(Qt::RichText);
  tipWindow->setAutoFillBackground(true);
  tipWindow->setFrameShape(QFrame::Box);
  tipWindow->setMargin(2);
  QPalette pal = tipWindow->palette();
  pal.setColor(QPalette::Window, QColor(0xFFFFE1));
  pal.setColor(QPalette::WindowText, Qt::black);
  tipWindow->setPalette(pal);
  tipWindow->hide();

  // The two handlers answer in opposite senses: the first returns true to consume a key, the
  // second returns false. The list and tip see the key first, so an Escape that closes one of them
  // isn't also handled by OnEditKeyDown.
  editBox->keyFilter = [this](QKeyEvent* e) { return OnMemberListKeyDown(e) || !OnEditKeyDown(e); };
  // Typing is queued in pendingAdd_ while the edit box handles the key and is worked off here,
  // when the text may be edited again.
  editBox->afterKey = [this] { ProcessPendingTyping(); };
  connect(editBox, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char* text, int length, int linesAdded, int, int, int, int, int) {
            OnTextModified(position, type, text, length, linesAdded);
          });
}

// Needed before each search of the tree: the library has one current scope, and another editor's
// parse may have moved it.
void CodeEditor::Activate() {
  if (parser_ && parse_) parser_->Activate(*parse_);
}

// The edit box answers in coordinates of its viewport. The list and the tip are children of the
// editor, so the point is mapped to the editor before either is placed there.
QPoint CodeEditor::CaretPoint(int pos) const {
  auto* box = editBox;
  const int x = static_cast<int>(box->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(pos)));
  const int y = static_cast<int>(box->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(pos)));
  return box->viewport()->mapTo(const_cast<CodeEditor*>(this), QPoint(x, y));
}

int CodeEditor::CaretHeight() const { return editBox->lineHeight(); }

// The widget keeps its current row while hidden, so visibility is tested first and a closed list
// reports -1.
int CodeEditor::memberListCurrent() const { return memberListVisible ? memberListBox->currentRow() : -1; }

bool CodeEditor::memberListSelected() const {
  const QListWidgetItem* item = memberListBox->currentItem();
  return memberListVisible && item && item->isSelected();
}

void CodeEditor::HideMemberList() {
  memberListBox->hide();
  memberListVisible = false;
  memberListAbove = false;
}

// Current and selected are kept apart on purpose, since Enter, Tab and a word-ending character
// insert a selected row only. A hit of FindSubString is selected; a hit of FindSubStringi merely
// becomes current, as a hint. With no hit the current row stays where it was, or becomes row 0 if
// there was none.
void CodeEditor::SelectRowForWord(const std::string& word) {
  // An empty word matches no row: the first row is current, nothing selected.
  const int row = word.empty() ? -1 : memberRows_.FindSubString(word);
  memberListBox->clearSelection();
  if (row >= 0) {
    memberListBox->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  } else if (const int ci = word.empty() ? -1 : memberRows_.FindSubStringi(word); ci >= 0) {
    memberListBox->setCurrentRow(ci, QItemSelectionModel::NoUpdate);
    memberListBox->clearSelection();
  } else {
    memberListBox->setCurrentRow(std::max(0, memberListBox->currentRow()), QItemSelectionModel::NoUpdate);
    memberListBox->clearSelection();
  }
  if (QListWidgetItem* item = memberListBox->currentItem()) memberListBox->scrollToItem(item);
}

void CodeEditor::AcceptMemberListRow() {
  const int row = memberListBox->currentRow();
  // The row number indexes memberRows_ as well as the widget, so both must hold the same rows in
  // the same order.
  if (row < 0 || row >= static_cast<int>(memberRows_.size())) return;
  const QByteArray text = QByteArray::fromStdString(memberRows_.rows()[static_cast<std::size_t>(row)].text);
  const int lineStart = editBox->LineStart(memberWordLine);
  // While updatingCode is above zero, OnCharsAdded and OnCharsDeleted return before they queue
  // typing or follow the word. Without it, inserting the row would be taken for typing and could
  // open the list again.
  ++updatingCode;
  editBox->ReplaceRange(lineStart + memberWordRange.start.charPos, lineStart + memberWordRange.end.charPos, text);
  // Positions in the edit box are byte offsets, so the caret moves on by the UTF-8 length of the
  // name and not by its number of characters.
  editBox->SetCaretPos(lineStart + memberWordRange.start.charPos + static_cast<int>(text.size()));
  --updatingCode;
  // The edit went past the typing path, so the text is marked as changed here and the next
  // EnsureUpToDate parses it.
  codeModified = true;
  HideMemberList();
}

// Where the finders look: the caret, or with `atCaretChar` the caret moved
// back over a closing '}' ',' ')' at it; then back over blanks before it.
void CodeEditor::FinderPosition(bool atCaretChar, int* line, int* charPos) {
  int pos = editBox->CurrentPos();
  const int l = editBox->LineOf(pos);
  const QByteArray bytes = editBox->LineBytes(l);
  int x = pos - editBox->LineStart(l);
  bool blank = !atCaretChar;
  if (atCaretChar) {
    const unsigned char c = x < bytes.size() ? static_cast<unsigned char>(bytes[x]) : ' ';
    // The closing character itself isn't stepped over; it only allows the blanks before it to be
    // skipped. In "f(a  )" with the caret at byte 5, on the ")", x goes from 5 to 3, just behind
    // "a". With the caret on a letter x stays, so the finder sees that word.
    blank = c == '}' || c == ',' || c == ')' || IsBlank(c) || x >= bytes.size();
  }
  if (blank)
    while (x > 0 && IsBlank(static_cast<unsigned char>(bytes[x - 1]))) --x;
  *line = l;
  *charPos = std::min<int>(x, static_cast<int>(bytes.size()));
}

// ---------------------------------------------------------------- the list

bool CodeEditor::ShowMemberList(bool fromTrigger, int accessMode) {
  // Returning true tells ProcessPendingTyping that it may go on to the parameter tip, which is why
  // having nothing to list still counts as true.
  if (!parsing()) return true;
  // Must come before parse_ or the tree is read, as a parse can replace both.
  EnsureUpToDateAtCaret();
  if (!parse_ || !parse_->privateModule || !parse_->ast) return true;
  Activate();
  const auto* ast = static_cast<const vx::AST*>(CompletionTree());
  const auto* module = static_cast<const vx::Module*>(parse_->privateModule);
  // Puts the library's scope back to the unit's global context with no current class. The searches
  // below depend on that scope, so each return from here on has to call this first.
  auto restoreScope = [this] {
    compilerLibrary().SetCurrentContext(static_cast<VxContext*>(parse_->globalContext));
    if (auto f = compilerLibrary().core().SetThisClass) f(nullptr);
  };

  int line = 0, x = 0;
  // First question: does the caret follow an unfinished member access? The finders count lines and
  // characters from 1, hence the added ones.
  FinderPosition(false, &line, &x);
  const vx::Expression* memberExp = FindExpTree(ast, line + 1, x + 1);
  // A member or pointer expression that has no identifier yet is one whose name is still to be
  // typed, as after "a.".
  const bool memberAccess = memberExp && (memberExp->kind == vx::kMemberExp || memberExp->kind == vx::kPointerExp) &&
                            !memberExp->memberIdentifier;
  const vx::Identifier* id = nullptr;
  // The context search is for plain positions. After a typed "." or "->" that gave no member
  // expression it is skipped, the rows stay empty and no list opens.
  if (!memberAccess && accessMode == 0) {
    FinderPosition(true, &line, &x);
    id = FindCtxTree(ast, line + 1, x + 1);
  }

  // The word before the caret.
  const int caret = editBox->CurrentPos();
  const int caretLine = editBox->LineOf(caret);
  const QByteArray lineBytes = editBox->LineBytes(caretLine);
  const int caretX = caret - editBox->LineStart(caretLine);
  int wordStart = WordStart(std::string_view(lineBytes.constData(), static_cast<std::size_t>(lineBytes.size())), caretX);
  std::string word(lineBytes.constData() + wordStart, static_cast<std::size_t>(caretX - wordStart));
  // The cut limits the word used for matching only. wordStart and caretX still span all of it, so
  // a completion replaces the complete word.
  if (word.size() > 1023) word.resize(1023);
  // A finished keyword isn't the start of a name. Moving wordStart to the caret makes the range
  // empty, so a chosen row is inserted behind the keyword instead of replacing it.
  if (IsKeywordWord(word)) {
    word.clear();
    wordStart = caretX;
  }

  memberRows_.Clear();
  if (memberAccess) {
    vx::TypePtr t = memberExp->exp ? memberExp->exp->expType : nullptr;
    // Only "->" looks through a pointer or array, and by one level. After "." the type is handed
    // on as it is.
    if (accessMode == 2 && t && (t->kind == vx::kPointerType || t->kind == vx::kArrayType)) t = t->type;
    AddTypeMembers(memberRows_, t);
  } else if (accessMode == 0) {
    FillContextList(memberRows_, module, FindCtxResults().ctxExpression, fromTrigger, word, id);
  }
  memberRows_.Sort();

  // The caret on the name of a virtual method being declared: its override is written instead.
  if (const FindCtxState& found = FindCtxResults(); found.ctxOverrideFunction && !memberAccess) {
    // The current class is read from the library's scope. restoreScope sets it to null, so it must
    // not run before this block is done.
    auto get = compilerLibrary().core().GetThisClass;
    const auto* thisClass = get ? reinterpret_cast<const vx::ClassSymbol*>(get()) : nullptr;
    auto getId = compilerLibrary().core().GetDeclId;
    const auto* name = getId ? reinterpret_cast<const vx::Identifier*>(getId(
                                   reinterpret_cast<const VxDeclarator*>(found.ctxOverrideFunction->declarator.get())))
                             : nullptr;
    // The lookup goes by name alone; parameters typed so far play no part in finding the method.
    const vx::MemberSymbol* method = thisClass && name ? thisClass->FindMember(name->string, vx::kMethodSymbol) : nullptr;
    // The declaration being typed is a member of its class already: the method it overrides is the base's.
    if (method && method->owner == thisClass && name && method->loc == name->loc)
      method = thisClass->base ? thisClass->base->FindMember(name->string, vx::kMethodSymbol) : nullptr;
    // A virtual method that the class itself owns counts only when ctxThisClassSeen is set.
    // Otherwise the method has to come from another class, or declaring a new virtual method would
    // be taken for an override.
    if (method && method->isVirtual && (found.ctxThisClassSeen || method->owner != thisClass)) {
      // Where the member starts: its item (a class member or an instance's method group).
      int start = found.ctxOverrideFunction->loc.start.pos;
      bool before = false;
      if (found.ctxOverrideItem) {
        // The item is found by address among the members of the classes in the tree. If it isn't
        // there, start stays at the function's own position. A member in front of it (i above 0)
        // later earns a blank line before the stub.
        const auto* ast2 = static_cast<const vx::AST*>(CompletionTree());
        for (const auto& ext : ast2->externals) {
          if (!ext || ext->kind != vx::kClassExternal || !ext->_class) continue;
          const auto& defs = ext->_class->definitions;
          for (std::size_t i = 0; i < defs.size(); ++i)
            if (defs[i].get() == found.ctxOverrideItem) {
              start = defs[i]->loc.start.pos;
              before = i > 0;
            }
        }
      }
      const bool inInstance = found.ctxThisClassSeen && found.ctxMemberClass != nullptr && found.ctxMemberClass != thisClass;
      WriteOverrideStub(start, *method, thisClass, inInstance, inInstance, before);
      restoreScope();
      return false;
    }
  }

  // The word's place is recorded before the early returns. AcceptMemberListRow, TrackWordAdded,
  // TrackWordDeleted and CompletionCaretMoved all work from this range.
  memberWordLine = caretLine;
  memberWordRange = {};
  memberWordRange.start.line = memberWordRange.end.line = caretLine;
  memberWordRange.start.charPos = wordStart;
  memberWordRange.end.charPos = caretX;

  // An open list isn't hidden here. The callers see to it: ProcessPendingTyping gets this far only
  // with the list closed, and OnEditKeyDown closes it first.
  if (memberRows_.empty()) {
    restoreScope();
    return true;
  }
  // The rows are sorted by now. A second search that goes on from the first hit and finds nothing
  // proves that the hit is the only one.
  const int first = memberRows_.FindSubString(word);
  if (first >= 0 && memberRows_.FindSubString(word, first) < 0) {
    // One match: completed without a list.
    memberListBox->clear();
    memberListBox->addItem(QString::fromStdString(memberRows_.rows()[static_cast<std::size_t>(first)].text));
    memberListBox->setCurrentRow(0);
    const QByteArray text = QByteArray::fromStdString(memberRows_.rows()[static_cast<std::size_t>(first)].text);
    const int lineStart = editBox->LineStart(caretLine);
    ++updatingCode;
    editBox->ReplaceRange(lineStart + wordStart, lineStart + caretX, text);
    editBox->SetCaretPos(lineStart + wordStart + static_cast<int>(text.size()));
    --updatingCode;
    codeModified = true;
    // Keeps the range around the inserted name. For "x.Wi" completed to "Width", wordStart is 2
    // and the end moves from 4 to 7.
    memberWordRange.end.charPos = wordStart + static_cast<int>(text.size());
    restoreScope();
    return true;
  }
  memberListBox->clear();
  for (const CompletionRow& r : memberRows_.rows())
    memberListBox->addItem(new QListWidgetItem(kindIcons_[static_cast<std::size_t>(r.icon)], QString::fromStdString(r.text)));
  // Runs after the box is filled, because it sets rows by their index in memberRows_.
  SelectRowForWord(word);
  PlaceMemberList(wordStart);
  restoreScope();
  return true;
}

void CodeEditor::PlaceMemberList(int wordStart) {
  const int lineStart = editBox->LineStart(memberWordLine);
  // Anchored at the start of the word and not at the caret, so the place doesn't depend on how
  // much of the word is already typed.
  const QPoint caret = CaretPoint(lineStart + wordStart);
  const int rowHeight = memberListBox->sizeHintForRow(0) > 0 ? memberListBox->sizeHintForRow(0) : 16;
  // At most ten rows are shown and the rest scroll. With 25 rows of 18 pixels and a frame of 1,
  // the height is 10 * 18 + 2 = 182.
  const int height = std::min(10, memberListBox->count()) * rowHeight + 2 * memberListBox->frameWidth();
  // Measuring every row of a deep class's thousands would cost the key more than the rest together.
  const QFontMetrics metrics(memberListBox->font());
  int widest = 0;
  // The longest texts are only candidates: in a proportional font the text with the most
  // characters need not be the widest, so several are measured.
  for (std::size_t row : memberRows_.Longest(16))
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(memberRows_.rows()[row].text)));
  memberListBox->resize(std::max(160, widest + memberListBox->iconSize().width() + 48), height);
  int x = std::max(0, caret.x() - 20);
  int y = caret.y() + CaretHeight();
  // List and tip take opposite sides of the caret line. A tip above sends the list below even
  // where it doesn't fit; a tip below sends it above. With no tip, the list goes below if there is
  // room.
  if (tipVisible && tipAbove) {
    memberListAbove = false;
  } else if (!tipVisible && y + memberListBox->height() <= this->height()) {
    memberListAbove = false;
  } else {
    y -= CaretHeight() + memberListBox->height();
    memberListAbove = true;
  }
  memberListBox->move(x, std::max(0, y));
  memberListBox->show();
  memberListBox->raise();
  memberListVisible = true;
}

// Follows typing while the list is open: the word grows and the selection moves with it, or a
// character that can't belong to the word ends it and accepts the selected row. Returns whether
// the list is still open.
bool CodeEditor::TrackWordAdded(int line, int beforeX, int afterX) {
  if (line != memberWordLine) return memberListVisible;
  const int added = afterX - beforeX;
  // The end before this insertion is kept, since accept must replace the word without the
  // character that ended it.
  const int oldEnd = memberWordRange.end.charPos;
  if (beforeX >= memberWordRange.start.charPos) memberWordRange.end.charPos += added;
  const QByteArray bytes = editBox->LineBytes(line);
  int start = memberWordRange.start.charPos;
  const int newEnd = std::min<int>(memberWordRange.end.charPos, static_cast<int>(bytes.size()));
  bool movedOverBlanks = false;
  std::string word;
  bool ended = false;
  for (int i = start; i < newEnd; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Blanks before the first letter move the start along instead of ending the word.
    if ((c == ' ' || c == '\t') && word.empty()) {
      ++start;
      movedOverBlanks = true;
      continue;
    }
    // A word that has reached 1023 bytes is ended by the next character, even a letter.
    if (IsIdent(c) && word.size() < 1023) {
      word += static_cast<char>(c);
      continue;
    }
    ended = true;
    break;
  }
  memberWordRange.start.charPos = start;
  auto accept = [&] {
    if (!memberListSelected()) {
      HideMemberList();
      return;
    }
    const int row = memberListBox->currentRow();
    const QByteArray text = QByteArray::fromStdString(memberRows_.rows()[static_cast<std::size_t>(row)].text);
    // The blank just typed had moved the start along. Stepping back one puts the inserted name in
    // front of that blank.
    if (word.empty() && movedOverBlanks) --memberWordRange.start.charPos;
    const int lineStart = editBox->LineStart(line);
    const int wordEnd = std::max(memberWordRange.start.charPos, std::min(oldEnd, beforeX));
    // For "x.Wi" with "Width" selected and "(" typed, beforeX is 4 and afterX 5. Bytes 2 to 4 are
    // replaced and delta is 5 - 2 = 3, so the caret lands at 8, behind the "(" of "x.Width(".
    const int delta = static_cast<int>(text.size()) - (wordEnd - memberWordRange.start.charPos);
    // A name typed out in full stays as it is: no edit, no undo step of its own.
    if (bytes.mid(memberWordRange.start.charPos, wordEnd - memberWordRange.start.charPos) != text) {
      ++updatingCode;
      editBox->ReplaceRange(lineStart + memberWordRange.start.charPos, lineStart + wordEnd, text);
      editBox->SetCaretPos(lineStart + afterX + delta);
      --updatingCode;
      codeModified = true;
    }
    // ProcessPendingTyping reads pendingAdd_ again after this call. Without the shift it would
    // look at a letter of the inserted name instead of the typed character, and a "(" would open
    // no tip.
    pendingAdd_.beforeX += delta;
    pendingAdd_.afterX += delta;
    HideMemberList();
  };
  if (ended) {
    accept();
  } else if (!word.empty()) {
    SelectRowForWord(word);
  } else if (memberListSelected() && added > 0 && start > memberWordRange.start.charPos - 1 && movedOverBlanks) {
    // A blank with no word typed accepts a row that was selected by hand, for instance with the
    // arrow keys. With nothing selected, the blank is passed over and the list stays.
    accept();
  } else {
    SelectRowForWord(word);
  }
  return memberListVisible;
}

// Unlike additions, deletions are followed at once, since nothing here edits the text. The line
// already lacks the deleted bytes, while the word range still refers to the line before the
// deletion.
void CodeEditor::TrackWordDeleted(int line, int beforeX, int afterX) {
  if (line != memberWordLine) return;
  const QByteArray bytes = editBox->LineBytes(line);
  if (beforeX < memberWordRange.start.charPos) {
    // Only blanks may lie between the deletion and the word.
    bool blanks = true;
    for (int i = beforeX; i < std::min<int>(memberWordRange.start.charPos - (afterX - beforeX), static_cast<int>(bytes.size())); ++i)
      blanks &= bytes[i] == ' ' || bytes[i] == '\t';
    if (!blanks) {
      HideMemberList();
      return;
    }
    // For "x.   Wid" with the word at 5 to 8 and the blanks at 3 and 4 deleted, the start becomes
    // 3 and the end 8 - 2 = 6, which is where "Wid" now stands.
    memberWordRange.start.charPos = beforeX;
  }
  memberWordRange.end.charPos = std::max(memberWordRange.start.charPos, memberWordRange.end.charPos - (afterX - beforeX));
  std::string word;
  for (int i = memberWordRange.start.charPos; i < std::min<int>(memberWordRange.end.charPos, static_cast<int>(bytes.size())); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // A character that can't be in a name means the range no longer holds just the word, so the
    // list closes.
    if (!IsIdent(c)) {
      HideMemberList();
      return;
    }
    word += static_cast<char>(c);
  }
  SelectRowForWord(word);
}

namespace {

// "bool (Button button, int x)" as a return type and parameters with names.
void SplitMethodType(const std::string& typeString, std::string* returnType, std::vector<std::string>* params,
                     std::vector<std::string>* names) {
  // The first "(" and the last ")" bound the parameters, so parentheses inside a parameter's type
  // stay within the list. Without a pair, the parameters stay empty and only the return type is
  // set.
  const std::size_t open = typeString.find('('), close = typeString.rfind(')');
  std::string r = typeString.substr(0, open);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  *returnType = r.empty() ? "void" : r;
  if (open == std::string::npos || close == std::string::npos || close < open) return;
  const std::string list = typeString.substr(open + 1, close - open - 1);
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    std::string p = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!p.empty() && p.front() == ' ') p.erase(0, 1);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    // A lone "void" means no parameters, so it must not be copied as one.
    if (!p.empty() && p != "void") {
      // The name is the run of identifier characters at the end. "Button button" gives "button";
      // for a bare "int" the run reaches the front, so n is 0 and an empty name keeps both lists
      // the same length.
      std::size_t n = p.size();
      while (n > 0 && IsIdent(static_cast<unsigned char>(p[n - 1]))) --n;
      params->push_back(p);
      names->push_back(n < p.size() && n > 0 ? p.substr(n) : std::string());
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace

void CodeEditor::WriteOverrideStub(int start, const vx::MemberSymbol& method, const vx::ClassSymbol* thisClass,
                                   bool inInstance, bool extraIndent, bool memberBefore) {
  (void)thisClass, (void)inInstance;
  std::string returnType;
  std::vector<std::string> params, names;
  SplitMethodType(method.typeString, &returnType, &params, &names);
  const std::string extra = extraIndent ? "   " : "";
  // The white space before the member is replaced as well, so the stub brings its own line breaks:
  // one at the start of the body, two after another member to leave a blank line.
  std::string head = std::string(memberBefore ? "\n\n" : "\n") + extra + "   " + returnType + " " + method.name + "(";
  for (std::size_t i = 0; i < params.size(); ++i) head += (i ? ", " : "") + params[i];
  head += ")\n" + extra + "   {\n";
  // The base declares the method without implementing it: a default body.
  std::string body;
  // A bool method returns true and any other non-void one returns 0, below the empty line where
  // the caret goes.
  if (returnType == "bool") body = extra + "      return true;\n";
  else if (returnType != "void") body = extra + "      return 0;\n";
  // The body's empty first line holds the caret at the statement indentation.
  const int indent = extraIndent ? 9 : 6;
  const std::string text = head + std::string(static_cast<std::size_t>(indent), ' ') + "\n" + body + extra + "   }";
  const QByteArray bytes = editBox->Bytes();
  // From the white space before the member to the end of the caret's line.
  int from = std::clamp(start, 0, static_cast<int>(bytes.size()));
  while (from > 0 && std::isspace(static_cast<unsigned char>(bytes[from - 1]))) --from;
  const int caretLine = editBox->LineOf(editBox->CurrentPos());
  // Everything up to the end of the caret's line is replaced, including text behind the caret. The
  // maximum keeps the range from running backwards.
  const int to = std::max(from, editBox->LineStart(caretLine) + editBox->LineLengthNoEol(caretLine));
  ++updatingCode;
  // The group makes the replacement one undo step.
  editBox->beginUndoAction();
  editBox->ReplaceRange(from, to, QByteArray::fromStdString(text));
  editBox->endUndoAction();
  // head ends just behind the line break after the "{", so adding the indentation lands on the
  // empty body line. For "int Size()" as first member without extra indentation, head is 20 bytes
  // and the caret goes to from + 26.
  editBox->SetCaretPos(from + static_cast<int>(head.size()) + indent);
  --updatingCode;
  codeModified = true;
  HideMemberList();
}

// ----------------------------------------------------------------- the tip

void CodeEditor::HideParameterTip() {
  tipWindow->hide();
  tipVisible = false;
  tipAbove = false;
  // Clearing the types does more than tidy up: ProcessPendingTyping takes a null tipFunctionType
  // as the sign that the next trigger character opens a new tip.
  tipFunctionType.reset();
  tipMemberType.reset();
  tipMemberName.clear();
  tipFunctionName.clear();
  tipArgIndex = -1;
  tipCallExpression = nullptr;
}

std::vector<CodeEditor::TipPiece> CodeEditor::TipPieces() const {
  std::vector<TipPiece> out;
  // A function type goes before a member type. With neither there are no pieces and the text is
  // empty.
  const vx::TypePtr shown = tipFunctionType ? tipFunctionType : tipMemberType;
  if (!shown) return out;
  const vx::TypePtr f = FunctionTypeOf(shown);
  // A member that isn't a function is shown as its type and name, all in bold, as there is no
  // argument to point out.
  if (!f || f->kind != vx::kFunctionType) {
    out.push_back({PrintTypeText(shown, false, true), true});
    if (!tipMemberName.empty()) out.push_back({" " + tipMemberName, true});
    return out;
  }
  out.push_back({PrintTypeText(f->type, true, true) + " ", false});
  out.push_back({(f->name.empty() ? tipFunctionName : f->name) + "(", false});
  int first = 0;
  // A method's class is shown in front as argument 0, so the declared parameters count from 1. A
  // tipArgIndex of 1 then marks the first declared parameter.
  if (shown->kind == vx::kMethodType && shown->thisClass && !(shown->flags & vx::kTypeNoClassPart)) {
    out.push_back({shown->thisClass->name, tipArgIndex == 0});
    if (!f->params.empty()) out.push_back({", ", false});
    first = 1;
  }
  for (std::size_t i = 0; i < f->params.size(); ++i) {
    const vx::TypePtr& p = f->params[i];
    const int index = static_cast<int>(i) + first;
    const bool variadic = p && p->kind == vx::kEllipsisType;
    // The "..." stays bold for each argument from its own place on. If it has index 1, an argument
    // index of 3 marks it too. An index of -1 marks nothing.
    const bool bold = index == tipArgIndex || (variadic && tipArgIndex != -1 && tipArgIndex > index);
    out.push_back({variadic ? std::string("...") : PrintTypeText(p, true, true), bold});
    if (i + 1 < f->params.size()) out.push_back({", ", false});
  }
  out.push_back({")", false});
  return out;
}

std::string CodeEditor::TipText() const {
  std::string s;
  for (const auto& p : TipPieces()) s += p.text;
  return s;
}

std::string CodeEditor::BoldTipText() const {
  std::string s;
  for (const auto& p : TipPieces())
    if (p.bold) s += p.text;
  return s;
}

// `opening` applies the stricter test for a call just begun, `reposition` measures the caret
// again, and `keepFound` redraws from the last search instead of searching anew.
void CodeEditor::ShowParameterTip(bool opening, bool reposition, bool keepFound) {
  if (!parsing()) return;
  EnsureUpToDateAtCaret();
  if (!parse_ || !parse_->ast) {
    HideParameterTip();
    return;
  }
  Activate();
  int line = 0, x = 0;
  FinderPosition(true, &line, &x);
  // The finder counts from 1, and the column may be at most one past the line's last byte.
  const int column = std::min<int>(x + 1, static_cast<int>(editBox->LineBytes(line).size()) + 1);
  if (!keepFound) FindParamsTree(static_cast<const vx::AST*>(CompletionTree()), line + 1, column);
  const FindParamsState& found = FindParamsResults();
  bool show = false;
  if (opening) {
    if (!found.tipFoundFunction) {
      show = found.tipFoundMemberType != nullptr;
    } else {
      const vx::Expression* e = found.tipFoundExpression;
      // When a call has just been opened, its callee must end right before the caret. For "f(" the
      // caret is at byte 2, column is 3 and the callee has to end at 2. This keeps an outer call
      // from popping up a tip.
      show = !e || e->kind != vx::kCallExp ||
             (e->exp && e->exp->loc.end.line == line + 1 && e->exp->loc.end.charPos == column - 1);
    }
  } else {
    show = found.tipFoundFunction || found.tipFoundMemberType;
  }
  if (!show) {
    HideParameterTip();
  } else {
    const bool sameTypes = found.tipFoundFunction == tipFunctionType && found.tipFoundMemberType == tipMemberType;
    // The tip stays put while the caret moves through the arguments of one call. The place is
    // measured again when the tip first appears, on request for the same types, when another call
    // is found, or for a member type.
    const bool measure = (!sameTypes && !tipVisible) || (sameTypes && (!tipVisible || reposition)) ||
                         (tipVisible && (found.tipFoundExpression != tipCallExpression || found.tipFoundMemberType));
    if (measure || tipCaretPoint.isNull()) {
      tipCaretPoint = CaretPoint(editBox->CurrentPos());
      tipCaretPoint.ry() += CaretHeight();
    }
    // These fields must be set before TipPieces is called below, because it builds the text from
    // them.
    tipFunctionType = found.tipFoundFunction;
    tipMemberType = found.tipFoundFunction ? nullptr : found.tipFoundMemberType;
    tipMemberName = found.tipFoundMemberName;
    tipFunctionName = found.tipFoundFunctionName;
    tipArgIndex = found.tipFoundArgIndex;
    tipCallExpression = found.tipFoundExpression;
    QString html;
    // The label shows rich text, so each piece is escaped; otherwise a "<" in a type name would be
    // read as markup.
    for (const TipPiece& p : TipPieces()) html += p.bold ? "<b>" + Html(p.text) + "</b>" : Html(p.text);
    tipWindow->setText(html);
    // Sized before it is placed, since the tests below use the new width and height.
    tipWindow->adjustSize();
    int tx = tipCaretPoint.x(), ty = tipCaretPoint.y();
    // The counterpart of the choice in PlaceMemberList: the tip takes the side the list has left
    // free, and goes below when alone and there is room.
    if (memberListVisible && memberListAbove) {
      tipAbove = false;
    } else if (!memberListVisible && ty + tipWindow->height() <= height()) {
      tipAbove = false;
    } else {
      ty -= CaretHeight() + tipWindow->height();
      tipAbove = true;
    }
    // A tip that would run past the right edge is moved left as far as needed, but not beyond the
    // left edge.
    if (tx + tipWindow->width() > width()) tx = std::max(0, width() - tipWindow->width());
    tipWindow->move(tx, std::max(0, ty));
    tipWindow->show();
    tipWindow->raise();
    tipVisible = true;
  }
  // Undoes what Activate and the search set, as restoreScope does for the list.
  compilerLibrary().SetCurrentContext(static_cast<VxContext*>(parse_->globalContext));
  if (auto f = compilerLibrary().core().SetThisClass) f(nullptr);
}

// ----------------------------------------------------------------- typing

void CodeEditor::OnTextModified(int position, int type, const char* text, int length, int linesAdded) {
  const bool insert = type & QsciScintillaBase::SC_MOD_INSERTTEXT;
  const bool remove = type & QsciScintillaBase::SC_MOD_DELETETEXT;
  // The same signal also reports changes that leave the text alone, such as styling; those stop
  // here.
  if (!insert && !remove) return;
  // The pieces the completion re-reads follow every change of the text,
  // and the text is read whole again once typing pauses.
  if (insert) chunks_.Inserted(position, length);
  else chunks_.Deleted(position, length);
  ++textVersion_;
  // Each change starts the timer over, so it runs out only after a pause. Loading a file doesn't
  // start it, nor does a parser that is bound to the GUI thread.
  if (!loading && idleParse_ && parser_ && parser_->parsesOffThread()) idleParse_->start();
  const int beforeLine = editBox->LineOf(position);
  const int beforeX = position - editBox->LineStart(beforeLine);
  // linesAdded is negative for a deletion. The "after" position then tells where the deleted text
  // used to end.
  int afterLine = beforeLine + (linesAdded > 0 ? linesAdded : -linesAdded);
  int afterX = beforeX + length;
  if (linesAdded != 0 && text) {
    int lastBreak = -1;
    for (int i = 0; i < length; ++i)
      if (text[i] == '\n') lastBreak = i;
    // Only the bytes behind the last line break count towards the column. Inserting a break and
    // three blanks is 4 bytes with the break at 0, so afterX is 4 - 0 - 1 = 3.
    afterX = length - lastBreak - 1;
  }
  if (insert) OnCharsAdded(beforeLine, beforeX, afterLine, afterX, editBox->pasting());
  else OnCharsDeleted(beforeLine, beforeX, afterLine, afterX, editBox->pasting());
}

bool CodeEditor::OnCharsAdded(int beforeLine, int beforeX, int afterLine, int afterX, bool paste) {
  const bool spans = beforeLine != afterLine;
  // This part comes before the updatingCode test, so breakpoints also move for lines the editor
  // inserts itself, such as an override stub.
  if (!loading && spans) {
    if (host_->HasProjectView() && !fileName_.empty()) {
      const QByteArray before = editBox->LineBytes(beforeLine);
      bool nonBlank = false;
      for (int i = 0; i < std::min<int>(beforeX, static_cast<int>(before.size())); ++i)
        nonBlank |= !IsBlank(static_cast<unsigned char>(before[i]));
      const bool afterEmpty = editBox->LineBytes(afterLine).isEmpty();
      const int lineArg = (nonBlank && !paste) ? beforeLine + 1 : beforeLine + (afterEmpty ? 1 : 0);
      host_->ShiftBreakpointLines(fileName_, lineArg, afterLine - beforeLine, false);
    }
    RepaintMarginStrip();
    UpdateMarginSize();
  }
  if (updatingCode) return true;
  if (parse_) {
    // The ranges of the last parse are shifted with the text, so classes and instances can still
    // be located until the next parse. Parser positions count from 1.
    CodePosition where{beforeLine + 1, beforeX + 1, 0, false};
    const int count = 0;
    auto adjust = [&](Location& l) {
      if (l.empty()) return;
      l.start.AdjustAdd(where, count, afterLine - beforeLine, afterX + 1);
      l.end.AdjustAdd(where, count, afterLine - beforeLine, afterX + 1);
    };
    for (auto& object : parse_->classes) {
      for (auto& instance : object->instances) adjust(instance->range);
      adjust(object->range);
    }
  }
  // Pasted text triggers nothing: it only closes the list.
  if (paste) {
    if (memberListVisible) HideMemberList();
    return true;
  }
  skipNextCaretMove = true;
  if (spans && memberListVisible) HideMemberList();
  // The rest edits the text or parses: it runs once the edit box is done.
  // Insertions of one key (a line break and its indentation) count as one.
  if (pendingAdd_.pending) {
    pendingAdd_.afterLine = afterLine;
    pendingAdd_.afterX = afterX;
  } else {
    pendingAdd_ = {true, beforeLine, beforeX, afterLine, afterX};
  }
  // The afterKey hook belongs to key handling. Text that arrives without it, or without the focus,
  // is handled by a zero timer as soon as the event loop runs again.
  if (!editBox->afterKey || !editBox->hasFocus()) QTimer::singleShot(0, this, [this] { ProcessPendingTyping(); });
  return true;
}

void CodeEditor::ProcessPendingTyping() {
  if (!pendingAdd_.pending) return;
  // Cleared at the start, so that if both the key hook and the timer arrive, the second finds
  // nothing to do.
  pendingAdd_.pending = false;
  const bool spans = pendingAdd_.beforeLine != pendingAdd_.afterLine;
  if (memberListVisible) {
    if (spans) HideMemberList();
    else TrackWordAdded(pendingAdd_.beforeLine, pendingAdd_.beforeX, pendingAdd_.afterX);
  }
  // Copied only now, because TrackWordAdded may have shifted the columns after completing a word.
  const PendingAdd add = pendingAdd_;
  auto refreshTip = [this] {
    const bool modified = codeModified;
    // With the flag down, ShowParameterTip finds nothing to parse, and keepFound makes it reuse
    // the last search, so an ordinary letter costs only a redraw. The flag is put back for the
    // next real request.
    codeModified = false;
    if (tipVisible) ShowParameterTip(false, false, true);
    codeModified = modified;
  };
  // If the list is still open, the character belonged to the word being completed and must not
  // trigger another list.
  if (spans || memberListVisible) {
    refreshTip();
    return;
  }
  const QByteArray bytes = editBox->LineBytes(add.afterLine);
  // The text may have changed since the insertion was queued, so the column is checked before the
  // bytes are read.
  if (add.afterX < 1 || add.afterX > bytes.size()) {
    refreshTip();
    return;
  }
  const unsigned char c = static_cast<unsigned char>(bytes[add.afterX - 1]);
  const unsigned char before = add.afterX > 1 ? static_cast<unsigned char>(bytes[add.afterX - 2]) : 0;
  auto list = [this](bool fromTrigger, int mode) {
    // A trigger character changes what the code means, so a fresh parse is forced before the list
    // is filled.
    codeModified = true;
    typingTrigger = true;
    const bool r = ShowMemberList(fromTrigger, mode);
    typingTrigger = false;
    return r;
  };
  if (c == '.') {
    list(false, 1);
  } else if (c == '>' && before == '-') {
    list(false, 2);
  } else if (c == ':' && before == ':') {
    // Tested before IsTriggerChar, which also accepts a single ":"; the second colon of "::"
    // therefore lists as a request and not as a trigger.
    list(false, 0);
  } else if (c == '(' || c == '{') {
    // The list comes first. If it returns false, an override was written in place of the typed
    // text, and there is no call left to show a tip for.
    if (list(true, 0)) {
      typingTrigger = true;
      ShowParameterTip(true, true, false);
      typingTrigger = false;
    }
  } else if (IsTriggerChar(c)) {
    // A "," inside a call whose tip is showing only moves the bold argument on. Without a function
    // tip the stricter opening test applies. This is read before the list runs.
    const bool opening = !tipFunctionType;
    if (list(true, 0)) {
      typingTrigger = true;
      ShowParameterTip(opening, false, false);
      typingTrigger = false;
    }
  } else if (c == ')' || c == '}' || c == ';') {
    codeModified = true;
    typingTrigger = true;
    // A closing character can end the inner call, so an open tip is searched for and placed again;
    // it may change to the outer call or hide.
    if (tipVisible) ShowParameterTip(false, true, false);
    typingTrigger = false;
  } else {
    refreshTip();
  }
}

bool CodeEditor::OnCharsDeleted(int beforeLine, int beforeX, int afterLine, int afterX, bool paste) {
  const bool spans = beforeLine != afterLine;
  if (!loading && spans) {
    if (host_->HasProjectView() && !fileName_.empty())
      host_->ShiftBreakpointLines(fileName_, beforeLine + 1, beforeLine - afterLine, beforeX == 0);
    RepaintMarginStrip();
    UpdateMarginSize();
  }
  if (updatingCode) return true;
  if (parse_) {
    const CodePosition s{beforeLine + 1, beforeX + 1, 0, false}, e{afterLine + 1, afterX + 1, 0, false};
    auto within = [&](const Location& l) {
      auto ge = [](const CodePosition& a, const CodePosition& b) {
        return a.line > b.line || (a.line == b.line && a.charPos >= b.charPos);
      };
      return ge(l.start, s) && ge(e, l.end);
    };
    auto adjust = [&](Location& l) {
      if (l.empty()) return;
      // A range that lies wholly within the deleted text is emptied, since nothing of it remains.
      // One that is only partly touched has its ends moved instead.
      if (within(l)) {
        l = {};
        return;
      }
      l.start.AdjustDelete(s, e);
      l.end.AdjustDelete(s, e);
    };
    for (auto& object : parse_->classes) {
      for (auto& instance : object->instances) adjust(instance->range);
      adjust(object->range);
    }
  }
  if (!memberListVisible) return true;
  if (paste || spans) HideMemberList();
  else TrackWordDeleted(beforeLine, beforeX, afterX);
  return true;
}

void CodeEditor::CompletionCaretMoved(int line, int charPos) {
  (void)charPos;
  if (memberListVisible) {
    // The position is read from the edit box and not taken from the arguments, as the word range
    // counts lines and bytes from 0.
    const int pos = editBox->CurrentPos();
    const int l = editBox->LineOf(pos);
    const int x = pos - editBox->LineStart(l);
    if (l != memberWordLine || x < memberWordRange.start.charPos) {
      HideMemberList();
    } else if (x > memberWordRange.end.charPos) {
      // Past the end of the word, the list survives only if everything from the word's start to
      // the caret is blank, that is, while no letter has been typed yet.
      const QByteArray bytes = editBox->LineBytes(l);
      bool nonBlank = false;
      for (int i = memberWordRange.start.charPos; i < std::min<int>(x, static_cast<int>(bytes.size())); ++i)
        nonBlank |= !IsBlank(static_cast<unsigned char>(bytes[i]));
      if (nonBlank) HideMemberList();
    }
  }
  (void)line;
  // Searches again at the new caret place without asking for a move. The tip hides itself once the
  // caret has left the call.
  if (tipVisible) ShowParameterTip(false, false, false);
}

// ------------------------------------------------------------------ keys

bool CodeEditor::OnMemberListKeyDown(QKeyEvent* e) {
  const int key = e->key();
  const Qt::KeyboardModifiers mods = e->modifiers();
  if (key == Qt::Key_Escape) {
    // Escape closes one thing at a time: the list first, then the tip at the next press. With
    // neither open, the key is left to OnEditKeyDown.
    if (memberListVisible) {
      HideMemberList();
      return true;
    }
    if (tipVisible) {
      HideParameterTip();
      return true;
    }
    return false;
  }
  if (!memberListVisible && !tipVisible) return false;
  // Alt or a Ctrl combination starts a command, so both windows close but the key still does its
  // work. Ctrl+Space is spared because OnEditKeyDown handles it, and Shift and Ctrl alone because
  // they are pressed on the way to it.
  if (key == Qt::Key_Alt || ((mods & Qt::ControlModifier) && key != Qt::Key_Shift && key != Qt::Key_Control &&
                             key != Qt::Key_Space)) {
    HideMemberList();
    HideParameterTip();
    return false;
  }
  if (!memberListVisible) return false;
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Without a selected row, Enter and Tab keep their normal meaning, so a list that merely
      // hints doesn't get in the way of a line break.
      if (memberListSelected()) {
        AcceptMemberListRow();
        return true;
      }
      return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
      const int count = memberListBox->count();
      int row = memberListBox->currentRow();
      const int page = 8;
      // Moves stop at the ends and don't wrap: from row 5 of 10, Page Down gives min(9, 13) = 9.
      // The list is never shown empty, so count is at least 1.
      if (key == Qt::Key_Up) row = std::max(0, row - 1);
      else if (key == Qt::Key_Down) row = std::min(count - 1, row + 1);
      else if (key == Qt::Key_PageUp) row = std::max(0, row - page);
      else if (key == Qt::Key_PageDown) row = std::min(count - 1, row + page);
      else if (key == Qt::Key_Home) row = 0;
      else row = count - 1;
      // Moving by key selects the row even if the typed word doesn't match it, so that Enter then
      // inserts it.
      memberListBox->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      return true;
    }
    default:
      return false;
  }
}

bool CodeEditor::OnEditKeyDown(QKeyEvent* e) {
  const int key = e->key();
  // Other modifier bits, such as the keypad's, are dropped so that the exact comparisons below
  // still hold.
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (key == Qt::Key_Space && mods == Qt::ControlModifier) {
    if (memberListVisible) HideMemberList();
    ShowMemberList(false, 0);
    // Consumed, or the edit box could type a blank at the caret.
    return false;
  }
  if (key == Qt::Key_Space && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    // The tip is shown and the key goes on to the edit box's own handling.
    ShowParameterTip(false, true, false);
    return true;
  }
  if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
    // Reached only when neither list nor tip was open, as OnMemberListKeyDown takes Escape first
    // in those cases.
    host_->HideDockedViewsForEditing();
    return true;
  }
  if (key == Qt::Key_F7 && mods == Qt::ControlModifier) {
    // The key is stopped only when the message is shown. For a file in a project, or with no
    // project view, it goes on to its normal handling.
    if (host_->HasProjectView() && !host_->IsDocumentInProject(*this)) {
      host_->ShowMessage(tr("File not in project error").toStdString(),
                         tr("The ").toStdString() + fileName_ + tr(" file is not part of any project.\n").toStdString() +
                             tr("It can't be compiled.").toStdString());
      return false;
    }
    return true;
  }
  return true;
}

}  // namespace vide

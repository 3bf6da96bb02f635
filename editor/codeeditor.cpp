/*
 * Runs one code document: the text box and margin, the menus, the parse results behind the form
 * and completion, and the file on disk. Edits reach NotifyUpdate, which sets codeModified;
 * ParseCode or a background parse then renews parse_ and clears it, while EnsureUpToDateAtCaret
 * lays a partial parse over it. loading and updatingCode mark changes the editor makes itself, so
 * that the handlers hold back. Loading and saving record the file's bytes, against which later
 * change notices are compared. OnDestroy joins the worker before it releases the results.
 */
#include "editor/codeeditor.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercsharp.h>
#include <Qsci/qscilexerjava.h>

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cctype>

#include "editor/backgroundparse.h"
#include "editor/editbox.h"
#include "editor/editfiledialog.h"
#include "editor/finders.h"
#include "editor/editormargin.h"
#include "editor/editorrules.h"
#include "editor/designer/designer.h"
#include "editor/formeditor.h"
#include "editor/gotoline.h"
#include "editor/inactivecode.h"
#include "editor/searchbar.h"
#include "editor/textsearch.h"
#include "editor/vxlexer.h"
#include "runtime/sys/atomicfile.h"
#include "vx/compilerlibrary.h"
#include "runtime/sys/filemonitor.h"

namespace vide {

namespace {

// Counts up for named documents too, so the numbers seen in "Untitled 3" titles may have gaps.
int nextDocumentID = 1;

// The colour is packed as 0xRRGGBB: 0x102030 gives red 16, green 32 and blue 48.
QColor FromRgb(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Used when the host's options carry no scheme, so that options_.colorScheme can be followed
// without a test. It is built once, at the first call; an empty built-in list gives a
// default-constructed scheme.
std::shared_ptr<const IDEColorScheme> DefaultScheme() {
  static const std::shared_ptr<const IDEColorScheme> scheme = [] {
    ColorSchemeList list = MakeBuiltInColorSchemes();
    return list.empty() ? std::make_shared<const IDEColorScheme>() : std::shared_ptr<const IDEColorScheme>(list.front());
  }();
  return scheme;
}

// The error test after readAll keeps a file cut short by a read error from passing as the whole
// content. An empty file gives empty data, not nullopt.
std::optional<QByteArray> ReadWholeFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return data;
}

// "/a/b.cpp" gives "/a"; "/b.cpp" and a name without a slash both give an empty string.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The C family's lexers with their statement keywords left to the editor's
// own indentation rules (Scintilla's indent after any line naming one, be it
// "if (x) return 1;" or even "double"), and with the preprocessor's inactive
// branches left to the editor, which knows a macro it cannot decide from one
// that is not defined.
template <class Lexer>
class CLikeLexer : public Lexer {
 public:
  using Lexer::Lexer;
  const char* blockStartKeyword(int* style = nullptr) const override {
    if (style) *style = 0;
    return nullptr;
  }
  void refreshProperties() override {
    Lexer::refreshProperties();
    emit this->propertyChanged("lexer.cpp.track.preprocessor", "0");
  }
};

// The lexer's styles and, 64 further on, their twins for inactive code.
constexpr int cppStyleCount = QsciLexerCPP::EscapeSequence + 1;
constexpr int cppInactiveOffset = QsciLexerCPP::InactiveDefault - QsciLexerCPP::Default;

// Mixes 45 parts of the colour with 55 of the background: black on white gives (0 * 45 + 255 * 55)
// / 100 = 140 in each channel.
QColor Dimmed(const QColor& c, const QColor& background) {
  auto mix = [](int a, int b) { return (a * 45 + b * 55) / 100; };
  return QColor(mix(c.red(), background.red()), mix(c.green(), background.green()), mix(c.blue(), background.blue()));
}

// Keeps a counter raised for a scope, whichever way the scope is left. Nested guards add up, so
// the counter reads as set until the outermost one ends.
struct ScopedCounter {
  explicit ScopedCounter(int& c) : c_(c) { ++c_; }
  ~ScopedCounter() { --c_; }
  int& c_;
};

}  // namespace

// A null host is replaced by NullEditorHost(), so host_ is used without tests; parser_ may stay
// null, which parsing() answers with false. The order below matters: the menus connect to the edit
// box, and UpdateDebugMenus enables items that CreateMenus has made.
CodeEditor::CodeEditor(CodeEditorHost* host, CodeParser* parser, QWidget* parent)
    : QWidget(parent), host_(host ? host : &NullEditorHost()), parser_(parser), documentID_(nextDocumentID++) {
  options_ = host_->options();
  if (!options_.colorScheme) options_.colorScheme = DefaultScheme();
  font = options_.font;

  editBox = new EditBox(this);
  margin = new EditorMargin(*this);
  form_ = std::make_unique<FormEditor>(*this);
  idleParse_ = new QTimer(this);
  // Single-shot, so starting it again puts the parse off by a full delay.
  idleParse_->setSingleShot(true);
  idleParse_->setInterval(idleParseDelay);
  connect(idleParse_, &QTimer::timeout, this, [this] { StartBackgroundParse(); });
  // The branches are read again once a burst of typing is in, not on every key.
  inactiveCodeTimer_ = new QTimer(this);
  inactiveCodeTimer_->setSingleShot(true);
  inactiveCodeTimer_->setInterval(150);
  connect(inactiveCodeTimer_, &QTimer::timeout, this, [this] { MarkInactiveCode(); });
  setFocusProxy(editBox);
  setAttribute(Qt::WA_DeleteOnClose, false);

  ApplyOptions();
  CreateMenus();
  CreateCompletionWindows();

  // The signal's index counts tabs by their width; the caret's own index is wanted.
  connect(editBox, &QsciScintilla::cursorPositionChanged, this,
          [this](int, int) { NotifyCaretMove(editBox->lineNumber() + 1, editBox->charPos() + 1); });
  connect(editBox, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int type, const char*, int, int, int, int, int, int, int) {
            // SCN_MODIFIED also reports styling and indicator changes; without this test
            // recolouring the text would mark the document as modified.
            if (!(type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))) return;
            NotifyUpdate();
            if (statementIndent_) inactiveCodeTimer_->start();
          });
  connect(editBox, &QsciScintilla::modificationChanged, this, [this](bool m) {
    if (!m) NotifyUnsetModified();
  });
  connect(editBox, &QsciScintilla::linesChanged, this, [this] { UpdateMarginSize(); });
  // Connected after the edit box's own indentation, which this one corrects.
  connect(editBox, &QsciScintillaBase::SCN_CHARADDED, this, [this](int ch) { IndentTypedLine(ch); });
  connect(editBox, &EditBox::OverwriteToggled, this, [this](bool on) { NotifyOvrToggle(on); });
  connect(editBox->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnVScroll(); });
  connect(editBox->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnHScroll(); });
  // A scroll can be reported both by a scroll bar and here, so OnVScroll and OnHScroll must bear
  // running twice for one movement.
  connect(editBox, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
    if (updated & QsciScintillaBase::SC_UPDATE_V_SCROLL) OnVScroll();
    if (updated & QsciScintillaBase::SC_UPDATE_H_SCROLL) OnHScroll();
  });

  UpdateTitle();
  UpdateDebugMenus();
  // A new document counts as unparsed, so the first EnsureUpToDate with a parsed file name reads
  // it.
  codeModified = true;
  inUseDebug = false;
}

CodeEditor::~CodeEditor() { OnDestroy(); }

// Returns an editor that is created but not shown. With a null parent it belongs to the caller.
CodeEditor* CodeEditor::NewCodeEditor(QWidget* parent, Qt::WindowStates state, bool modified, CodeEditorHost* host,
                                      CodeParser* parser) {
  auto* editor = new CodeEditor(host, parser);
  editor->setWindowState(state);
  if (parent) editor->setParent(parent);
  editor->setModifiedDocument(modified);
  editor->Create();
  return editor;
}

// Runs the creation hooks once; NewCodeEditor and LoadFile both call this, and created_ makes the
// second call do nothing.
void CodeEditor::Create() {
  if (created_) return;
  created_ = true;
  OnCreate();
  OnPostCreate();
}

bool CodeEditor::OnCreate() { return true; }

bool CodeEditor::OnPostCreate() {
  // Also run by the shell after a font or caret-option change.
  ApplyOptions();
  return true;
}

void CodeEditor::CreateMenus() {
  fileMenu = new QMenu(tr("&File"), this);
  fileSaveItem = fileMenu->addAction(tr("&Save"));
  fileSaveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(fileSaveItem, &QAction::triggered, this, [this] { MenuFileSave(); });
  fileSaveAsItem = fileMenu->addAction(tr("Save &As..."));
  connect(fileSaveAsItem, &QAction::triggered, this, [this] { MenuFileSaveAs(); });

  // The edit box's own commands come first; the editor's follow the divider.
  editMenu = new QMenu(tr("&Edit"), this);
  struct {
    const char* text;
    QKeySequence key;
    void (QsciScintilla::*slot)();
  } items[] = {{"&Undo", QKeySequence::Undo, &QsciScintilla::undo},
               {"&Redo", EditBox::redoKey, &QsciScintilla::redo},
               {"Cu&t", QKeySequence::Cut, &QsciScintilla::cut},
               {"&Copy", QKeySequence::Copy, &QsciScintilla::copy},
               {"&Paste", QKeySequence::Paste, &QsciScintilla::paste},
               {"Select &All", QKeySequence::SelectAll, nullptr}};
  for (const auto& item : items) {
    QAction* a = editMenu->addAction(tr(item.text));
    a->setShortcut(item.key);
    a->setShortcutContext(Qt::WidgetShortcut);  // the edit box handles its own keys
    // selectAll takes a bool and does not fit the slot type of the table, so its entry is null and
    // the lambda serves it.
    if (item.slot)
      connect(a, &QAction::triggered, editBox, item.slot);
    else
      connect(a, &QAction::triggered, editBox, [this] { editBox->selectAll(true); });
  }
  editMenu->addSeparator();
  CreateSearchItems();
  editMenu->addSeparator();
  clearTrailingSpacesItem = editMenu->addAction(tr("Clear &trailing spaces"));
  clearTrailingSpacesItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  clearTrailingSpacesItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(clearTrailingSpacesItem, &QAction::triggered, this, [this] { ClearTrailingSpaces(); });
  // The shortcut's context is counted from the widgets the action was added to; adding it to the
  // editor covers the text box as its child.
  addAction(clearTrailingSpacesItem);

  debugMenu = new QMenu(tr("&Debug"), this);
  struct {
    const char* text;
    QKeyCombination key;
  } rtc[] = {{"Run To &Cursor", Qt::CTRL | Qt::Key_F10},
             {"Run To Cursor Skipping Breakpoints", Qt::CTRL | Qt::SHIFT | Qt::Key_F10},
             {"Run To Cursor At Same &Level", Qt::ALT | Qt::Key_F10},
             {"Run To Cursor At Same Level Skipping Breakpoints", Qt::ALT | Qt::SHIFT | Qt::Key_F10}};
  // Mnemonics that fall inside a word are marked by hand.
  const QString rtcTexts[] = {tr(rtc[0].text), tr("R&un To Cursor Skipping Breakpoints"), tr(rtc[2].text),
                              tr("Run To Cursor At Same Level Skippin&g Breakpoints")};
  // The id is the item's place in the menu and is what RTCMenuBits::FromId decodes.
  // UpdateDebugMenus treats 0 and 1 differently from 2 and 3, so a new order here has to be
  // carried over there.
  for (int id = 0; id < 4; ++id) {
    QAction* a = debugMenu->addAction(rtcTexts[id]);
    a->setShortcut(QKeySequence(rtc[id].key));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { MenuRunToCursor(id); });
    addAction(a);
    runToCursorItems[static_cast<std::size_t>(id)] = a;
  }
  debugMenu->addSeparator();
  toggleBreakpointItem = debugMenu->addAction(tr("&Toggle Breakpoint"));
  toggleBreakpointItem->setShortcut(QKeySequence(Qt::Key_F9));
  toggleBreakpointItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(toggleBreakpointItem, &QAction::triggered, this, [this] { MenuToggleBreakpoint(); });
  addAction(toggleBreakpointItem);
  // Save keeps Ctrl+S for the merged menu only: the main window's own Save
  // carries the same key, and two live actions on one key would both go dead.
  fileSaveItem->setShortcutContext(Qt::WidgetShortcut);
}

// Reads the host's options afresh and pushes them into the box, the lexer and the margin. It runs
// in the constructor and again from OnPostCreate, so it must bear repetition and must not count on
// a lexer, which comes with the file name.
void CodeEditor::ApplyOptions() {
  options_ = host_->options();
  if (!options_.colorScheme) options_.colorScheme = DefaultScheme();
  font = options_.font;
  const IDEColorScheme& s = *options_.colorScheme;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, FromRgb(s.marginColor));
  setPalette(pal);
  editBox->setFont(font);
  editBox->setPaper(FromRgb(s.codeEditorBG));
  editBox->setColor(FromRgb(s.codeEditorFG));
  editBox->setCaretForegroundColor(FromRgb(s.codeEditorFG));
  editBox->setSelectionBackgroundColor(FromRgb(s.selectionColor));
  editBox->setSelectionForegroundColor(FromRgb(s.selectionText));
  // A free caret may stand past the end of a line.
  editBox->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                         options_.useFreeCaret ? QsciScintillaBase::SCVS_USERACCESSIBLE | QsciScintillaBase::SCVS_RECTANGULARSELECTION
                                               : QsciScintillaBase::SCVS_RECTANGULARSELECTION);
  ApplyLexerColors();
  // The font decides how wide a digit is, so the margin is measured again after a font change.
  UpdateMarginSize();
  if (margin) margin->update();
}

// The C# and Java lexers derive from QsciLexerCPP, so the second branch colours them along with
// C++. Without a lexer just the indicator for inactive code is set up.
void CodeEditor::ApplyLexerColors() {
  const IDEColorScheme& s = *options_.colorScheme;
  const QColor fg = FromRgb(s.codeEditorFG), bg = FromRgb(s.codeEditorBG);
  const SyntaxColorScheme* syntax = s.syntaxColors().get();
  if (auto* vx = dynamic_cast<VxLexer*>(lexer_)) {
    vx->ApplyScheme(syntax, fg, bg, font);
  } else if (auto* cpp = dynamic_cast<QsciLexerCPP*>(lexer_)) {
    cpp->setDefaultPaper(bg);
    cpp->setDefaultColor(fg);
    cpp->setDefaultFont(font);
    // Each style first gets the plain look, so those the scheme does not name, or a missing
    // scheme, still match the editor's colours.
    for (int style = 0; style < cppStyleCount; ++style) {
      cpp->setPaper(bg, style);
      cpp->setFont(font, style);
      cpp->setColor(fg, style);
    }
    if (syntax) {
      for (int style : {QsciLexerCPP::Comment, QsciLexerCPP::CommentLine, QsciLexerCPP::CommentDoc,
                        QsciLexerCPP::CommentLineDoc, QsciLexerCPP::CommentDocKeyword})
        cpp->setColor(FromRgb(syntax->commentColor), style);
      cpp->setColor(FromRgb(syntax->numberColor), QsciLexerCPP::Number);
      cpp->setColor(FromRgb(syntax->stringLiteralColor), QsciLexerCPP::DoubleQuotedString);
      cpp->setColor(FromRgb(syntax->stringLiteralColor), QsciLexerCPP::RawString);
      cpp->setColor(FromRgb(syntax->charLiteralColor), QsciLexerCPP::SingleQuotedString);
      cpp->setColor(FromRgb(syntax->preprocessorColor), QsciLexerCPP::PreProcessor);
      // The scheme may list no keyword colours or a single one; the keyword sets left over keep
      // the plain foreground.
      if (!syntax->keywordColors.empty()) cpp->setColor(FromRgb(syntax->keywordColors[0]), QsciLexerCPP::Keyword);
      if (syntax->keywordColors.size() > 1)
        cpp->setColor(FromRgb(syntax->keywordColors[1]), QsciLexerCPP::KeywordSet2);
    }
    // Inactive code keeps the font and background, its colours dimmed.
    for (int style = 0; style < cppStyleCount; ++style) {
      cpp->setPaper(bg, style + cppInactiveOffset);
      cpp->setFont(font, style + cppInactiveOffset);
      // Reads back the colour set above, so this loop has to come after the scheme's colours are
      // in.
      cpp->setColor(Dimmed(cpp->color(style), bg), style + cppInactiveOffset);
    }
  }
  editBox->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, inactiveCodeIndicator, QsciScintillaBase::INDIC_TEXTFORE);
  const QColor dim = Dimmed(fg, bg);
  // Scintilla wants the colour as 0xBBGGRR, with red in the low byte, the reverse of what FromRgb
  // takes.
  editBox->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, inactiveCodeIndicator,
                         static_cast<long>(dim.red() | (dim.green() << 8) | (dim.blue() << 16)));
  if (lexer_) editBox->recolor();
}

// Clears the indicator over the whole text before filling it again, so branches that became active
// lose their mark. For a file that is not C-like it stops after the clearing, which removes marks
// left from an earlier file name.
void CodeEditor::MarkInactiveCode() {
  editBox->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, inactiveCodeIndicator);
  editBox->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL,
                         editBox->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  if (!statementIndent_) return;
  const QByteArray text = editBox->Bytes();
  for (const auto& [first, last] : InactiveLines(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) {
    const long start = editBox->LineStart(first);
    // Ranges are given in zero-based lines, last included, so the end is the start of the line
    // after it. The last line of the text has none after it and ends at the text's size: in a text
    // of 3 lines the range 1 to 2 runs from LineStart(1) to the end.
    const long end = last + 1 < editBox->lines() ? editBox->LineStart(last + 1) : text.size();
    editBox->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), end - start);
  }
}

std::vector<std::pair<int, int>> CodeEditor::InactiveCodeRanges() const {
  return IndicatorRanges(*editBox, inactiveCodeIndicator);
}

// Corrects the caret's line after a typed character in C-like files. A line break takes its indent
// from the line before, an opening brace from IndentOfOpeningBrace; when neither gives an indent,
// the line stays as the edit box left it.
void CodeEditor::IndentTypedLine(int ch) {
  if (!statementIndent_ || !editBox->autoIndent() || (ch != '\n' && ch != '{')) return;
  const CodeLines lines{[this](int l) { return editBox->LineBytes(l).toStdString(); },
                        [this](int l) { return editBox->indentation(l); }};
  // An indentation width of 0 means the tab width to Scintilla, so it is replaced before it is
  // used for counting.
  const int width = editBox->indentationWidth() ? editBox->indentationWidth() : editBox->tabWidth();
  const long pos = editBox->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const int line = editBox->LineOf(static_cast<int>(pos));
  std::optional<int> indent;
  if (ch == '\n') {
    indent = IndentAfterLine(lines, line - 1, width);
  } else {
    // Only a brace typed where the line's text begins moves back.
    const QByteArray before = editBox->LineBytes(line).left(static_cast<int>(pos) - editBox->LineStart(line) - 1);
    // The position stands after the typed brace, hence the 1 taken off above: with four blanks and
    // then the brace, it is the line's start + 5, and before holds just the four blanks.
    if (before.trimmed().isEmpty()) indent = IndentOfOpeningBrace(lines, line, width);
  }
  if (!indent || *indent == editBox->indentation(line)) return;
  // The caret keeps its place in the text, as the edit box's own indentation keeps it.
  const long indentBefore = editBox->SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line));
  editBox->setIndentation(line, *indent);
  const long indentAfter = editBox->SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line));
  // If the text of the line moves from position 104 to 108, a caret at 105 goes to 109. A caret
  // that stood inside the old indentation goes to the end of the new one.
  const long caret = pos >= indentBefore ? pos + (indentAfter - indentBefore) : indentAfter;
  editBox->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(caret), caret);
}

// Picks the lexer by file name and keeps the present one where it fits, which saves styling the
// text again. A vx or C++ lexer can be kept; C# and Java get a new one on each call.
void CodeEditor::SetLexerFor(const std::string& path) {
  const LexerKind kind = LexerKindForFile(path);
  QsciLexer* old = lexer_;
  switch (kind) {
    case LexerKind::vx: lexer_ = dynamic_cast<VxLexer*>(old) ? old : new VxLexer(editBox); break;
    case LexerKind::csharp: lexer_ = new CLikeLexer<QsciLexerCSharp>(editBox); break;
    case LexerKind::java: lexer_ = new CLikeLexer<QsciLexerJava>(editBox); break;
    case LexerKind::cpp:
      // The C# and Java lexers report the name "cpp" as well, since they inherit it, so the name
      // alone does not prove a plain C++ lexer.
      lexer_ = old && std::string(old->lexer() ? old->lexer() : "") == "cpp" && !dynamic_cast<QsciLexerCSharp*>(old) &&
                       !dynamic_cast<QsciLexerJava*>(old)
                   ? old
                   : new CLikeLexer<QsciLexerCPP>(editBox);
      break;
    case LexerKind::none: lexer_ = nullptr; break;
  }
  statementIndent_ = kind == LexerKind::cpp || kind == LexerKind::csharp || kind == LexerKind::java;
  // Depends on statementIndent_, so it follows that line, and comes before the early return so
  // that the marks are renewed even when the lexer stays.
  MarkInactiveCode();
  if (lexer_ == old) return;
  editBox->setLexer(lexer_);
  // Deleted after setLexer, when the box no longer uses it.
  delete old;
  if (!lexer_) {
    // Plain text keeps the editor's own colours and font.
    const IDEColorScheme& s = *options_.colorScheme;
    editBox->setFont(font);
    editBox->setPaper(FromRgb(s.codeEditorBG));
    editBox->setColor(FromRgb(s.codeEditorFG));
  }
  ApplyLexerColors();
}

// ---------------------------------------------------------------- properties

void CodeEditor::setFileName(const std::string& path) {
  // Kept as an absolute path, because monitor notices and lastWrittenPath_ are compared with it as
  // plain strings.
  fileName_ = path.empty() ? std::string() : QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
  // Makefiles need real tabs; once on, tabs stay on.
  if (HasMakefileWord(fileName_)) editBox->setUseTab(true);
  if (designer_) designer_->SetFileName(fileName_);
  UpdateTitle();
  // Runs for an empty name as well, which ends the watch on the former file.
  WatchFile();
  if (fileName_.empty()) return;
  syntaxHighlighting_ = IsSyntaxHighlightedFile(fileName_);
  SetLexerFor(fileName_);
  if (parsing() && IsParsedFile(fileName_)) {
    codeModified = true;
    // A file being loaded is parsed once its text is in.
    if (!loading) EnsureUpToDate();
  }
  maxLineNumberLength = 0;
  UpdateMarginSize();
}

void CodeEditor::setModifiedDocument(bool modified) {
  const bool changed = modified != modifiedDocument_;
  // Stored before the box is touched: setModified(false) raises modificationChanged, which leads
  // back here through NotifyUnsetModified, and that nested call must find the new state in place
  // and see no change.
  modifiedDocument_ = modified;
  // The edit box's save point follows, so an undo back to here clears it again.
  if (!modified && editBox->isModified()) editBox->setModified(false);
  if (changed) {
    setWindowModified(modified);
    UpdateTitle();
  }
  // The form is its code: an undo back to the save point clears the designer's mark too.
  if (designer_) designer_->SetModifiedDocument(modified);
  if (!fileName_.empty()) host_->SetProjectNodesModified(fileName_, modified);
}

// False as soon as one condition fails: this editor's own flag, the host's, a missing parser, or a
// parser that is not available.
bool CodeEditor::parsing() const {
  return !noParsing && !host_->noParsing() && parser_ && parser_->available();
}

// Passing null cuts the link and deletes nothing. An untitled document gives the designer its
// "Untitled" name in place of a path.
void CodeEditor::SetDesigner(DesignerWindow* designer) {
  designer_ = designer;
  if (designer_) designer_->SetFileName(fileName_.empty() ? tr("Untitled %1").arg(documentID_).toStdString() : fileName_);
}

void CodeEditor::UpdateTitle() {
  const QString name = fileName_.empty() ? tr("Untitled %1").arg(documentID_)
                                         : QFileInfo(QString::fromStdString(fileName_)).fileName();
  // Qt replaces "[*]" with the modified mark when setWindowModified(true) was called and shows
  // nothing there otherwise.
  setWindowTitle(name + "[*]");
}

bool CodeEditor::Overwrite() const { return editBox->overwriteMode(); }

// ---------------------------------------------------------------- operations

void CodeEditor::EnsureUpToDate() {
  // ParseCode clears codeModified, so repeated calls without an edit in between cost next to
  // nothing.
  if (!codeModified || !parsing() || !IsParsedFile(fileName_)) return;
  ParseCode(nullptr);
}

// Only the parts of the text changed since the last full parse are read
// again, over its classes and symbols, with the unfinished statement at the
// caret completed (CompletionText) so that the parse keeps it.
void CodeEditor::EnsureUpToDateAtCaret() {
  // codeModified stays set after the overlay, since parse_ still describes the older text and a
  // full parse is what clears it. The base is read again whole when more than the larger of 8192
  // bytes and half the text has changed: the limit is 50000 for a text of 100000 bytes, and 8192
  // for one of 10000.
  if (!codeModified || !parsing() || !IsParsedFile(fileName_)) return;
  // A base that most of the text has moved away from is read again whole.
  if (!parse_ || !parse_->ast || !chunks_.valid() || chunks_.dirtyBytes() > std::max(8192, chunks_.size() / 2))
    ParseCode(nullptr);
  if (!parse_ || !parse_->ast) return;
  const QByteArray bytes = editBox->Bytes();
  const int caret = editBox->CurrentPos();
  const std::string_view current(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // Counts the piece at the caret as changed, so the span takes in the statement being completed
  // even if no edit fell into it.
  chunks_.Touch(caret);
  int start = 0;
  std::string span = chunks_.MaskedSpan(current, &start);
  if (span.empty()) {
    // The pieces lost track of the text: read it all again.
    ParseCode(nullptr);
    chunks_.Touch(caret);
    span = chunks_.MaskedSpan(current, &start);
    if (span.empty()) return;
  }
  // Only the span is read, from its place in the file.
  const std::string text = CompletionText(span, static_cast<std::size_t>(std::max(0, caret - start)));
  // Tells the parser where the span stands in the file, with line and charPos from 1 and pos from
  // 0. A span at byte 120 on a line that starts at byte 118 gets charPos 120 - 118 + 1 = 3.
  CodeParser::Origin origin;
  const int line = editBox->LineOf(start);
  origin.line = line + 1;
  origin.charPos = start - editBox->LineStart(line) + 1;
  origin.pos = start;
  ScopedCounter guard(updatingCode);
  tipFunctionType.reset();
  tipMemberType.reset();
  // When the overlay gives no tree, the earlier completion tree stays in use.
  if (void* tree = parser_->ParseOverlay(*parse_, fileName_, text, origin)) completionTree_ = tree;
}

// Replaces parse_ with a full parse, of the given text or, when text is null, of the editor's
// content. The old result is handed to the parser in the call, so the tip types and the completion
// tree are dropped before it. A given text need not match the box, so the pieces are then marked
// invalid.
void CodeEditor::ParseCode(const std::string* text) {
  ScopedCounter guard(updatingCode);
  form_->BeforeParse();
  tipFunctionType.reset();
  tipMemberType.reset();
  // Must live as long as source, which is a view into these bytes.
  const QByteArray bytes = text ? QByteArray() : editBox->Bytes();
  const std::string_view source =
      text ? std::string_view(*text) : std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  completionTree_ = nullptr;
  parse_ = parser_->Parse(std::move(parse_), fileName_, source, host_->FormParseSettings(fileName_));
  codeModified = false;
  ResetChunks(text ? -1 : static_cast<int>(source.size()));
  form_->AfterParse();
}

// The pieces of the text as the full parse of `size` bytes saw it (-1: not the editor's text).
void CodeEditor::ResetChunks(int size) {
  const auto* ast = parse_ ? static_cast<const vx::AST*>(parse_->ast) : nullptr;
  if (!ast || size < 0) {
    chunks_.Invalidate();
    return;
  }
  // The two lists run in step, with one entry for each top-level declaration that has a place in
  // the text.
  std::vector<int> starts;
  std::vector<bool> keep;
  for (const auto& ext : ast->externals) {
    if (!ext || ext->loc.empty()) continue;
    starts.push_back(ext->loc.start.pos);
    // A name space line decides how every piece after it reads.
    keep.push_back(ext->kind == vx::kNameSpaceExternal);
  }
  chunks_.Reset(starts, keep, size);
}

void CodeEditor::UpdateFormCode() { form_->UpdateFormCode(); }

// ------------------------------------------------------ background parse

bool CodeEditor::backgroundParseRunning() const { return background_ && background_->running(); }

void CodeEditor::StartBackgroundParse() {
  if (destroyed_ || !codeModified || !parser_ || !parser_->parsesOffThread() || !parsing() || !IsParsedFile(fileName_))
    return;
  if (!background_) {
    background_ = std::make_unique<BackgroundParse>(*parser_);
    // Called on the worker thread: the result is taken on this one.
    background_->onDone = [this] { QMetaObject::invokeMethod(this, [this] { ApplyBackgroundParse(); }, Qt::QueuedConnection); };
  }
  // The worker takes one job at a time; when it is busy, the attempt is repeated after another
  // idle delay.
  if (background_->running()) {
    idleParse_->start();
    return;
  }
  // The job gets its own copy of the text, the settings and the version, so typing can go on while
  // the worker reads.
  BackgroundParse::Job job;
  job.fileName = fileName_;
  const QByteArray bytes = editBox->Bytes();
  job.text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  job.parse = true;
  job.settings = host_->FormParseSettings(fileName_);
  job.version = textVersion_;
  job.discard = std::move(toFree_);
  background_->Start(std::move(job));
}

// The freeing of a result no longer needed goes to the worker.
void CodeEditor::FreeLater(std::unique_ptr<ParseResult> result) {
  if (!result) return;
  // There is one waiting place. A result already in it is released right here, on the GUI thread,
  // to make room.
  if (toFree_) parser_->Release(std::move(toFree_));
  if (background_ && !background_->running()) {
    BackgroundParse::Job job;
    job.discard = std::move(result);
    background_->Start(std::move(job));
  } else {
    // Waits here while the worker is busy or was not made yet. The next StartBackgroundParse takes
    // it along, or ApplyBackgroundParse sends it once a job ends without a result; OnDestroy
    // releases what is left.
    toFree_ = std::move(result);
  }
}

// Runs on the GUI thread, posted by the worker through onDone. It swaps the new result in if it
// still fits the text, and otherwise sends it back to be freed and waits for the next pause.
void CodeEditor::ApplyBackgroundParse() {
  if (destroyed_ || !background_) return;
  int version = 0;
  std::unique_ptr<ParseResult> result = background_->Take(&version);
  // No result is the normal end of a job that just freed something. The worker is then idle, so a
  // result that waited meanwhile can go to it; with none waiting the chain stops.
  if (!result) {
    if (toFree_ && !background_->running()) FreeLater(std::move(toFree_));
    return;
  }
  // The text moved on while it was read, or was parsed meanwhile: the next pause reads it again.
  if (version != textVersion_ || !codeModified || updatingCode) {
    FreeLater(std::move(result));
    if (codeModified) idleParse_->start();
    return;
  }
  ScopedCounter guard(updatingCode);
  form_->BeforeParse();
  tipFunctionType.reset();
  tipMemberType.reset();
  // The finders have to let go of the old result before it is handed to the worker, which frees it
  // on another thread.
  FindCtx_Terminate();
  FindParams_Terminate();
  std::unique_ptr<ParseResult> old = std::move(parse_);
  parse_ = std::move(result);
  completionTree_ = nullptr;
  // The library's scope on this thread may stand in the result that goes.
  auto global = compilerLibrary().core().GetGlobalContext;
  // Compares with a context of the old result, so it must run while old is still held here, before
  // FreeLater gives it away.
  if (old && global && global() == static_cast<VxContext*>(old->globalContext)) parser_->Activate(*parse_);
  codeModified = false;
  // The versions matched above, so the box holds the text that was parsed and its size fits the
  // offsets of the pieces.
  ResetChunks(static_cast<int>(editBox->Bytes().size()));
  form_->AfterParse();
  FreeLater(std::move(old));
}

void CodeEditor::ViewDesigner() { form_->ViewDesigner(); }

// The pointer is turned into a DesignerBase before it loses its type, so a receiver must cast it
// back to DesignerBase and not to Designer; with several bases the two addresses can differ.
void* CodeEditor::DesignerHandle() {
  Designer* d = form_ ? form_->designer() : nullptr;
  return d ? static_cast<vardo::gui::DesignerBase*>(d) : nullptr;
}

// The first two items need a debugger that is not running, the two same-level items one that is
// stopped. The state is read at the time of the call, so this has to run again when it changes, as
// OnActivate does.
void CodeEditor::UpdateDebugMenus() {
  const bool unavailable = host_->areDebugMenusUnavailable();
  runToCursorItems[0]->setEnabled(!(unavailable || host_->isDebuggerRunning()));
  runToCursorItems[1]->setEnabled(!(unavailable || host_->isDebuggerRunning()));
  runToCursorItems[2]->setEnabled(!(unavailable || !host_->isDebuggerStopped()));
  runToCursorItems[3]->setEnabled(!(unavailable || !host_->isDebuggerStopped()));
  toggleBreakpointItem->setEnabled(!host_->isBreakpointTogglingUnavailable());
}

void CodeEditor::UpdateMarginSize() {
  if (!editBox) return;
  if (options_.showLineNumbers) {
    maxLineNumberLength = LineNumberDigits(editBox->numLines());
    // The font need not be of fixed width, so '0' stands in for the width of a digit.
    const int zeroWidth = QFontMetrics(font, this).horizontalAdvance(QLatin1Char('0'));
    marginWidth_ = MarginWidth(true, maxLineNumberLength, zeroWidth, syntaxHighlighting_);
  } else {
    maxLineNumberLength = 0;
    marginWidth_ = MarginWidth(false, 0, 0, syntaxHighlighting_);
  }
  LayoutChildren();
}

// The bar is tested with isHidden(), which unlike isVisible() does not depend on the editor itself
// being on the screen. In an editor 600 high, a bar of 30 leaves 570 for the margin and the text
// and starts at y = 570. An editor narrower than its margin gives the text a width of 0.
void CodeEditor::LayoutChildren() {
  if (!margin) return;
  // The find bar, when open, takes the bottom; the margin and text the rest.
  const int barHeight = searchBar && !searchBar->isHidden() ? std::min(height(), searchBar->sizeHint().height()) : 0;
  const int textHeight = height() - barHeight;
  margin->setGeometry(0, 0, marginWidth_, textHeight);
  margin->setVisible(marginWidth_ > 0);
  editBox->setGeometry(marginWidth_, 0, std::max(0, width() - marginWidth_), textHeight);
  if (barHeight) searchBar->setGeometry(0, textHeight, width(), barHeight);
  margin->update();
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutChildren();
}

// -------------------------------------------------------------- notifications

void CodeEditor::NotifyCaretMove(int line, int charPos) {
  // Keeps one caret move from reaching the completion windows. While updatingCode is raised the
  // flag is left standing, so it still applies to the first move after the update.
  const bool skip = skipNextCaretMove;
  if (!updatingCode) {
    if (!skip) CompletionCaretMoved(line, charPos);
    skipNextCaretMove = false;
  }
  // The line the caret left is repainted as well as the one it reached, or its old look would stay
  // behind.
  margin->UpdateRow(lastCaretLine);
  margin->UpdateRow(line);
  lastCaretLine = line;
  if (host_->IsActiveClient(*this)) TrackCaret(line, charPos);
  if (openedFileInfo_) openedFileInfo_->SetCaretPosition(line, charPos);
}

void CodeEditor::TrackCaret(int line, int charPos) {
  if (updatingCode) return;
  // The shown column comes from the box's column(), not from charPos, which is the character index
  // that the object lookup below needs.
  host_->SetCaretPosText(tr("Ln %1, Col %2").arg(line).arg(editBox->column() + 1).toStdString());
  if (!host_->SheetLinkedTo(*this)) return;
  if (parse_) {
    ObjectInfo* object = ObjectAtCaret(parse_->classes, line, charPos);
    if (object) {
      selected = object;
      // An object without a class object is taken to be the class itself.
      classObject = object->classObject ? object->classObject : object;
      host_->SheetSelectObject(*this, object);
      update();
    }
  }
  if (skipNextCaretMove) {
    skipNextCaretMove = false;
    return;
  }
}

void CodeEditor::NotifyUpdate() {
  // typingTrigger holds back the need for a new parse and the designer's mark, but the document
  // still becomes modified below.
  if (!typingTrigger) {
    codeModified = true;
    if (designer_) designer_->SetModifiedDocument(true);
  }
  // Filling the box from the file is not an edit.
  if (!loading) setModifiedDocument(true);
}

void CodeEditor::NotifyUnsetModified() {
  if (!loading) setModifiedDocument(false);
}

void CodeEditor::NotifyOvrToggle(bool overwrite) { host_->SetOvrIndicator(overwrite); }

void CodeEditor::OnVScroll() {
  if (marginWidth_) margin->update();
  if (options_.caretFollowsScrolling && !updatingCode) {
    // The caret stays on the screen: onto the first or last visible line, same index.
    const int first = editBox->firstVisibleLine();
    const int shown = std::max(1, static_cast<int>(editBox->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN)));
    const int line = editBox->lineNumber();
    const int target = std::clamp(line, first, std::max(first, first + shown - 1));
    if (target != line && target < editBox->lines())
      editBox->GoToPosition(target, std::min(editBox->charPos(), editBox->LineLengthNoEol(target)));
  }
  if (openedFileInfo_) openedFileInfo_->SetScrollPosition({editBox->scrollX(), editBox->scrollY()});
}

void CodeEditor::OnHScroll() {
  if (openedFileInfo_) openedFileInfo_->SetScrollPosition({editBox->scrollX(), editBox->scrollY()});
}

// ------------------------------------------------------------------ commands

std::optional<std::string> CodeEditor::DocumentText() const {
  const QByteArray bytes = editBox->Bytes();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The ranges are byte offsets with a size, and must be in ascending order without overlaps,
// because they are replaced from the last to the first. Returns false, with the text unchanged,
// for an empty list or a range outside the text.
bool CodeEditor::ReplaceTextRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                   std::string_view text) {
  const auto length = static_cast<std::size_t>(editBox->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
  // The whole list is checked before the first replacement, so a bad range cannot leave the work
  // half done. Subtracting from length avoids the overflow that start + size could have: with
  // length 10 and start 8, sizes up to 2 pass.
  for (const auto& [start, size] : ranges)
    if (start > length || size > length - start) return false;
  if (ranges.empty()) return false;
  const QByteArray replacement(text.data(), static_cast<qsizetype>(text.size()));
  // From the end, so that the earlier ranges keep their offsets; one undo step.
  editBox->beginUndoAction();
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
    editBox->ReplaceRange(static_cast<int>(r->first), static_cast<int>(r->first + r->second), replacement);
  editBox->endUndoAction();
  return true;
}

// The line end position lies before the line break, so the breaks stay. For "ab" and two blanks
// from 100 to 104, run goes back to 102 and two bytes are deleted; a line of nothing but blanks
// becomes empty. The action around the loop makes it one undo step.
void CodeEditor::ClearTrailingSpaces() {
  editBox->beginUndoAction();
  const int lineCount = editBox->lines();
  // Deleting inside lines leaves their number as it was, so the count is read once, while the
  // positions are asked for line by line, since earlier deletions shift them.
  for (int line = 0; line < lineCount; ++line) {
    const long start = editBox->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = editBox->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    long run = end;
    while (run > start) {
      const int c = static_cast<int>(editBox->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(run - 1)));
      // Bytes above 127 can arrive as negative numbers, which std::isspace does not accept; the
      // cast brings them into its range.
      if (!std::isspace(static_cast<unsigned char>(c))) break;
      --run;
    }
    if (run < end) editBox->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(run), end - run);
  }
  editBox->endUndoAction();
}

void CodeEditor::MenuRunToCursor(int id) {
  if (!host_->HasProjectView() || host_->BuildInProgress() != BuildState::none) return;
  host_->RunToCursor(fileName_, editBox->lineNumber() + 1, RTCMenuBits::FromId(id));
}

// A breakpoint is passed to the host by file name and line, so an untitled document has nothing to
// set one under.
void CodeEditor::MenuToggleBreakpoint() {
  if (!host_->HasProjectView() || fileName_.empty()) return;
  host_->ToggleBreakpoint(fileName_, editBox->lineNumber() + 1);
  margin->update();
  update();
}

// ------------------------------------------------------- find, replace, go to

void CodeEditor::CreateSearchItems() {
  // item points to the member that receives the action. The two find entries have no command
  // because they share MenuFindNext, which needs a direction and is connected after the loop.
  struct {
    QAction** item;
    const char* text;
    QKeyCombination key;
    void (CodeEditor::*command)();
  } items[] = {{&findItem, "&Find...", Qt::CTRL | Qt::Key_F, &CodeEditor::MenuFind},
               {&findNextItem, "Find &Next", QKeyCombination(Qt::Key_F3), nullptr},
               {&findPreviousItem, "Find Pr&evious", Qt::SHIFT | Qt::Key_F3, nullptr},
               {&replaceItem, "&Replace...", Qt::CTRL | Qt::Key_H, &CodeEditor::MenuReplace},
               {&goToLineItem, "&Go To Line...", Qt::CTRL | Qt::Key_G, &CodeEditor::MenuGoToLine}};
  for (const auto& item : items) {
    QAction* a = editMenu->addAction(tr(item.text));
    a->setShortcut(QKeySequence(item.key));
    // The keys work in the text and in the find bar.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    *item.item = a;
    if (item.command) connect(a, &QAction::triggered, this, item.command);
  }
  connect(findNextItem, &QAction::triggered, this, [this] { MenuFindNext(true); });
  connect(findPreviousItem, &QAction::triggered, this, [this] { MenuFindNext(false); });
}

// The bar is made at its first use. Showing or hiding it must lead to LayoutChildren, because it
// takes its height from the text and the margin.
SearchBar& CodeEditor::EnsureSearchBar() {
  if (!searchBar) {
    searchBar = new SearchBar(*editBox, this);
    connect(searchBar, &SearchBar::shownOrHidden, this, [this] { LayoutChildren(); });
  }
  return *searchBar;
}

void CodeEditor::MenuFind() { EnsureSearchBar().Open(false); }

void CodeEditor::MenuReplace() { EnsureSearchBar().Open(true); }

void CodeEditor::MenuFindNext(bool forward) {
  SearchBar& bar = EnsureSearchBar();
  // With nothing to search for, the bar is opened for typing in the mode it is in, and no search
  // is run.
  if (bar.findText().isEmpty()) {
    bar.Open(bar.replacing());
    return;
  }
  if (bar.isHidden()) {
    // Searching again shows what is searched for.
    bar.show();
    LayoutChildren();
    bar.Highlight();
  }
  bar.FindNext(forward);
}

void CodeEditor::MenuGoToLine() {
  // The dialog runs its own event loop: not inside the menu's or key's signal.
  QTimer::singleShot(0, this, [this] { RunGoToLine(); });
}

// exec() runs an event loop in which the editor can be deleted, or the dialog together with its
// parent; the two QPointers tell so afterwards. The line is read before the dialog is deleted, and
// self is tested before a member of the editor is used.
void CodeEditor::RunGoToLine() {
  QPointer<CodeEditor> self(this);
  QWidget* parent = host_->dialogParent() ? host_->dialogParent() : this;
  auto* dialog = new GoToLineDialog(editBox->lines(), editBox->lineNumber() + 1, parent);
  QPointer<GoToLineDialog> guard(dialog);
  const int result = dialog->exec();
  if (!guard) return;  // it went with its parent
  const int line = dialog->line();
  delete dialog;
  if (!self || result != QDialog::Accepted) return;
  // The dialog counts lines from 1, the box from 0.
  editBox->GoToPosition(line - 1, 0);
  // The text takes the keys again, in a window that has them.
  editBox->activateWindow();
  editBox->setFocus(Qt::OtherFocusReason);
}

void CodeEditor::ToggleBreakpointAtLine(int line) {
  // As Toggle Breakpoint, whose item is disabled while toggling is unavailable.
  if (!host_->HasProjectView() || fileName_.empty() || host_->isBreakpointTogglingUnavailable()) return;
  host_->ToggleBreakpoint(fileName_, line);
  margin->update();
}

// An untitled document goes to Save As. The host and the signal's receivers hear of a save after
// the file was written; a return of false means nothing was saved, which keeps a closing document
// open.
bool CodeEditor::MenuFileSave() {
  if (fileName_.empty()) return MenuFileSaveAs();
  if (!OnSaveFile(fileName_)) return false;
  host_->OnDocumentSaved(*this);
  emit DocumentSaved(QString::fromStdString(fileName_));
  return true;
}

// The new name is taken on after the write, so a cancelled question or a failed write leaves the
// document under its old name, with the old file still watched.
bool CodeEditor::MenuFileSaveAs() {
  const std::optional<std::string> name = host_->AskSaveFileName(*this, fileName_);
  if (!name || name->empty()) return false;
  if (!OnSaveFile(*name)) return false;
  // For a new path, setFileName leads to WatchFile, which finds the path in lastWrittenPath_ and
  // takes over the bytes just saved as the known disk content.
  if (QFileInfo(QString::fromStdString(*name)).absoluteFilePath().toStdString() != fileName_) setFileName(*name);
  host_->OnDocumentSaved(*this);
  emit DocumentSaved(QString::fromStdString(fileName_));
  return true;
}

// ------------------------------------------------------------- window events

bool CodeEditor::OnActivate(bool active, bool direct) {
  if (active && direct) {
    UpdateDebugMenus();
    if (openedFileInfo_) openedFileInfo_->Activate();
    if (!designer_) return true;
    // Comes before the caret is placed, since the selected object's position is looked up in the
    // code that this brings up to date.
    UpdateFormCode();
    if (moveCaretToSelection) {
      moveCaretToSelection = false;
      if (selected) {
        const int line = editBox->lineNumber() + 1, charPos = editBox->charPos() + 1;
        Location where;
        // On false, where holds the place to go to, counted from 1, and the box wants it from 0.
        if (!CaretStaysForSelection(*selected, line, charPos, &where))
          editBox->GoToPosition(where.start.line - 1, where.start.charPos - 1);
      }
    }
    TrackCaret(editBox->lineNumber() + 1, editBox->charPos() + 1);
    return true;
  }
  if (!active) {
    // Leaving the editor closes its list and tip.
    if (memberListVisible) HideMemberList();
    if (tipVisible) HideParameterTip();
  }
  return true;
}

// The form's code goes into the text first, so the bytes written include it. The disk record and
// the modified mark are changed after the write has succeeded; a failure returns early, keeps the
// reason in lastSaveError_ and leaves the document modified.
bool CodeEditor::OnSaveFile(const std::string& fileName) {
  if (designer_) UpdateFormCode();
  const QByteArray text = editBox->Bytes();
  std::string error;
  if (!vardo::sys::AtomicWriteFile(fileName, std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                   &error)) {
    lastSaveError_ = error.empty() ? std::string("the file could not be written") : error;
    host_->ShowMessage(tr("Save").toStdString(),
                       tr("The document %1 could not be saved: %2\nIt stays modified.")
                           .arg(QString::fromStdString(fileName), QString::fromStdString(lastSaveError_))
                           .toStdString());
    return false;
  }
  lastSaveError_.clear();
  if (!host_->HasProjectView()) {
    const std::string folder = EditorsFileDialogFolder();
    // When the dialogs have no folder, the one of the saved file is used: "/a" for "/a/b.cpp".
    host_->UpdateFileDialogsLocation(folder.empty() ? FolderOf(fileName) : folder, true);
  }
  if (designer_) {
    if (fileName_.empty()) fileName_ = fileName;
    designer_->SetFileName(fileName);
  }
  // What the file now holds, so that our own write is not taken for another program's.
  lastWritten_ = text;
  lastWrittenPath_ = QFileInfo(QString::fromStdString(fileName)).absoluteFilePath().toStdString();
  // For a save under another name the bytes stay in lastWritten_ until WatchFile sees the document
  // carry that name.
  if (lastWrittenPath_ == fileName_) {
    diskContent_ = text;
    diskContentKnown_ = true;
  }
  setModifiedDocument(false);
  return true;
}

void CodeEditor::WatchFile() {
  if (!monitor_) monitor_ = std::make_unique<vardo::sys::FileMonitor>([this](const std::string& path) { OnMonitorNotice(path); });
  // One file is watched at a time, so the former one is dropped before the new one is added.
  monitor_->UnwatchAll();
  // If the name is not the one just saved, the disk content counts as unknown until a load, a save
  // or an answer to the reload question records it.
  diskContentKnown_ = !fileName_.empty() && fileName_ == lastWrittenPath_;  // saved under this name just now
  if (diskContentKnown_) diskContent_ = lastWritten_;
  if (!fileName_.empty()) monitor_->Watch(fileName_);
}

// A late notice for a former name, or one that comes during the tear-down, is dropped.
void CodeEditor::OnMonitorNotice(const std::string& path) {
  if (path != fileName_ || destroyed_) return;
  OnFileModified(FileChange::modified, fileName_);
}

// Decides what a change on disk means: a hidden editor kept for the debugger is released, a
// vanished file makes the document modified, known content is ignored, and for the rest the user
// is asked. OnClose calls it with an empty name, which stands for the document's own file.
void CodeEditor::OnFileModified(FileChange change, const std::string& fileName) {
  (void)change;
  const QWidget* frame = Frame();
  if (!frame->isVisible() && inUseDebug) {
    // The host may let the editor go in this call, so no member is touched after it.
    host_->ReleaseCodeEditor(*this);
    return;
  }
  const std::string path = fileName.empty() ? fileName_ : fileName;
  if (path.empty()) return;
  const std::optional<QByteArray> data = ReadWholeFile(path);
  if (!data) {
    // The file went away: the text now lives only here, so a close asks to save it.
    if (QFileInfo::exists(QString::fromStdString(path))) return;
    // After this the disk content is unknown and the document modified, so another notice about
    // the missing file changes nothing.
    if (diskContentKnown_ || !modifiedDocument_) setModifiedDocument(true);
    diskContentKnown_ = false;
    return;
  }
  // Our own save, or a touch that left the content as it was.
  if (diskContentKnown_ && *data == diskContent_) return;

  // A notice arriving while the question is open (its event loop runs) waits for the answer.
  if (askingReload_) return;
  askingReload_ = true;
  // Without a prompter the answer is cancel, which keeps the user's text.
  Prompter* prompter = host_->prompter();
  const PromptAnswer answer =
      prompter ? prompter->Ask(tr("Document has been modified").toStdString(),
                               tr("The document %1 was modified by another application.\n"
                                  "Would you like to reload it and lose your changes?")
                                   .arg(QString::fromStdString(path))
                                   .toStdString(),
                               PromptButtons::yesNo)
               : PromptAnswer::cancel;
  askingReload_ = false;
  if (answer != PromptAnswer::yes) {
    // Asked once per change: the same content is not asked about again.
    diskContent_ = *data;
    diskContentKnown_ = true;
    return;
  }

  // loading keeps NotifyUpdate from marking the document as modified, and updatingCode holds the
  // caret handlers back while the text is swapped.
  loading = true;
  ++updatingCode;
  const int oldLine = editBox->lineNumber(), oldColumn = editBox->charPos();
  const int scrollX = editBox->scrollX(), scrollY = editBox->scrollY();
  editBox->SetBytes(*data);
  // The undo history belongs to the replaced text; kept, it would let an undo run back past the
  // reload.
  editBox->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  // The new content may have fewer or shorter lines, so the old caret position is passed on with
  // the new line count and lengths.
  const auto [line, column] =
      CaretAfterReload(oldLine, oldColumn, editBox->lines(), [this](int l) { return editBox->LineLengthNoEol(l); });
  editBox->GoToPosition(line, column);
  editBox->SetScroll(scrollX, scrollY);
  --updatingCode;
  loading = false;
  codeModified = true;
  diskContent_ = *data;
  diskContentKnown_ = true;
  if (designer_) UpdateFormCode();
  // Comes after UpdateFormCode, because an edit made there would set the mark again.
  setModifiedDocument(false);
}

// Returns true when the close may go on: nothing was modified, the user answered no, or the save
// went through. Cancel, a missing prompter and a save that failed or was itself cancelled return
// false.
bool CodeEditor::CloseConfirmation(bool parentClosing) {
  (void)parentClosing;
  if (!modifiedDocument_) return true;
  Prompter* prompter = host_->prompter();
  const QString name = fileName_.empty() ? tr("Untitled %1").arg(documentID_) : QString::fromStdString(fileName_);
  const PromptAnswer answer =
      prompter ? prompter->Ask(tr("Vardo IDE").toStdString(), tr("Save changes to %1?").arg(name).toStdString(),
                               PromptButtons::yesNoCancel)
               : PromptAnswer::cancel;
  if (answer == PromptAnswer::cancel || answer == PromptAnswer::ok) return false;
  if (answer == PromptAnswer::yes) return MenuFileSave();  // a failed save keeps the document open
  return true;
}

// Returns true when the window may really close, and false when it was hidden in place of that or
// has to stay. If the parent is closing, it agrees at once, with nothing asked or recorded.
bool CodeEditor::OnClose(bool parentClosing) {
  if (parentClosing) return true;
  if (!fileName_.empty()) host_->RecordFileClosed(fileName_);
  // The debugger still uses this editor, so it is hidden and not closed. closing keeps a second
  // close, arriving while the question is open, from asking again.
  if (inUseDebug && !closing) {
    closing = true;
    if (CloseConfirmation(false)) {
      HideFrame();
      // The text is still modified after an answer of no. The frame is hidden by now, so
      // OnFileModified takes its first branch and has the host release the editor.
      if (modifiedDocument_) OnFileModified(FileChange::modified, std::string());
    }
    closing = false;
    return false;
  }
  // The open designer still works on this code, so the editor just disappears from view and lives
  // on behind it.
  if (designer_ && !designer_->IsClosing() && designer_->IsVisible()) {
    HideFrame();
    return false;
  }
  host_->UpdateQuickProjectItem();
  return true;
}

void CodeEditor::closeEvent(QCloseEvent* event) {
  const bool parentClosing = host_->ParentClosing();
  // A close that would really end the document asks first, so that a
  // cancelled question leaves the workspace's record saying "open".
  const bool onlyHides = inUseDebug || (designer_ && !designer_->IsClosing() && designer_->IsVisible());
  // onlyHides repeats the two conditions under which OnClose hides the window. Change them
  // together, or the question would be asked twice or not at all.
  if (!parentClosing && !onlyHides && !CloseConfirmation(false)) {
    event->ignore();
    return;
  }
  if (!OnClose(parentClosing)) {
    event->ignore();
    return;
  }
  event->accept();
}

// destroyed_ makes a second call do nothing. The monitor and the idle timer stop first, so that no
// notice or parse starts during the tear-down, and the worker is joined before its results are
// released. The host and the parser are used here, so both must outlive the editor.
void CodeEditor::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (monitor_) monitor_->UnwatchAll();
  monitor_.reset();
  if (form_) form_->Destroy();
  designer_ = nullptr;
  selected = nullptr;
  classObject = nullptr;
  tipFunctionType.reset();
  tipMemberType.reset();
  completionTree_ = nullptr;
  if (idleParse_) idleParse_->stop();
  if (background_) {
    // The parse running for this editor ends before the editor does.
    background_->Wait();
    // A result that came in too late is released and not applied. A call to ApplyBackgroundParse
    // that is still queued stops at destroyed_.
    if (auto r = background_->Take(nullptr); r && parser_) parser_->Release(std::move(r));
    background_.reset();
  }
  if (toFree_ && parser_) parser_->Release(std::move(toFree_));
  if (parser_ && parse_) parser_->Release(std::move(parse_));
  // Covers the case without a parser, where the line above released nothing.
  parse_.reset();
  if (host_->SheetLinkedTo(*this)) host_->UnlinkSheetAndToolBox(*this);
  if (!fileName_.empty()) host_->ClearDocumentNodeModified(fileName_);
}

// ----------------------------------------------------------------- frame

QWidget* CodeEditor::Frame() {
  // Inside an MDI area the sub window is what gets shown, hidden and activated; elsewhere the
  // editor is its own frame.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  return sub ? static_cast<QWidget*>(sub) : this;
}

const QWidget* CodeEditor::Frame() const {
  auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget());
  return sub ? static_cast<const QWidget*>(sub) : this;
}

void CodeEditor::HideFrame() { Frame()->hide(); }

void CodeEditor::ConnectFrame() {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Without the comparison a frame could be connected twice, and OnActivate would then run twice
  // for one change.
  if (!sub || sub == connectedFrame_) return;
  connectedFrame_ = sub;
  connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    // The signal also comes for minimizing and maximizing, so just a change of the active bit is
    // passed on.
    const bool was = before.testFlag(Qt::WindowActive), is = now.testFlag(Qt::WindowActive);
    if (was != is) OnActivate(is, true);
  });
}

bool CodeEditor::event(QEvent* event) {
  // Being put into an MDI sub window arrives as a change of parent, which is the moment to connect
  // to it.
  if (event->type() == QEvent::ParentChange) ConnectFrame();
  return QWidget::event(event);
}

// ---------------------------------------------------------- CodeEditorIface

bool CodeEditor::GoToLineNum(int lineIndex) {
  // Lines count from 0 here, so a text of 10 lines takes 0 to 9; outside that the caret stays
  // where it is.
  if (lineIndex < 0 || lineIndex >= editBox->lines()) return false;
  editBox->GoToPosition(lineIndex, 0);
  return true;
}

int CodeEditor::LineLength(int lineIndex) const { return editBox->LineLengthNoEol(lineIndex); }

void CodeEditor::GoToPosition(int lineIndex, int column) { editBox->GoToPosition(lineIndex, column); }

void CodeEditor::SetScroll(Point scroll) { editBox->SetScroll(scroll.x, scroll.y); }

// Repaints the column of marks alone, for changes that leave the line numbers as they are.
void CodeEditor::RepaintMarginStrip() { margin->update(0, 0, markColumnWidth, margin->height()); }

// --------------------------------------------------------------------- load

bool CodeEditor::LoadFile(const std::string& filePath) {
  // Read before anything is changed, so a file that cannot be read leaves the editor as it was.
  const std::optional<QByteArray> data = ReadWholeFile(filePath);
  if (!data) return false;
  // Raised before setFileName, which would otherwise parse the old text under the new name.
  loading = true;
  setFileName(filePath);
  updatingCode = 1;
  editBox->SetBytes(*data);
  editBox->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  // Filling the box took it off its save point. The signal this raises is ignored while loading is
  // set, so setModifiedDocument below settles the document's own mark.
  editBox->setModified(false);
  editBox->GoToPosition(0, 0);
  updatingCode = 0;
  loading = false;
  // Comes after setFileName, whose WatchFile may have marked the disk content as unknown.
  diskContent_ = *data;
  diskContentKnown_ = true;
  setModifiedDocument(false);
  Create();
  if (parsing() && IsParsedFile(fileName_)) {
    codeModified = true;
    // The last step, when the name, the text and the creation hooks are done, since the parse
    // reads the text from the box and its settings by file name.
    EnsureUpToDate();
  }
  return true;
}

}  // namespace vide

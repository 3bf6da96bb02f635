// The code editor: the document window of one source file. It hosts the
// edit box and the margin (line numbers, debugger marks, caret row), loads
// and saves its file (saving through the atomic writer), asks before it
// reloads a file changed on disk, follows the caret and scrolling for the
// status bar and the workspace, and carries the editor's File, Edit and
// Debug commands. It keeps the result of the last parse of its text when a
// parser is installed.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/codeparser.h"
#include "editor/editorhost.h"
#include "editor/memberlist.h"
#include "editor/parsechunks.h"
#include "vx/core/type.h"
#include "project/editor_iface.h"
#include "shell/services.h"

class QAction;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QsciLexer;

namespace vardo::sys {
class FileMonitor;
}

namespace vide {

class BackgroundParse;
class EditBox;
class EditorMargin;
class FormEditor;
class SearchBar;

// What changed on disk (the monitor reports modifications).
enum class FileChange : int { created = 1, deleted = 2, modified = 4 };

class CodeEditor : public QWidget, public Document, public CodeEditorIface {
  Q_OBJECT
 public:
  explicit CodeEditor(CodeEditorHost* host = nullptr, CodeParser* parser = nullptr, QWidget* parent = nullptr);
  ~CodeEditor() override;

  // Makes an editor: state, parent and modifiedDocument in that order, then Create().
  static CodeEditor* NewCodeEditor(QWidget* parent, Qt::WindowStates state, bool modified,
                                   CodeEditorHost* host = nullptr, CodeParser* parser = nullptr);
  // Loads the file and creates the window; false (editor unchanged) when it cannot be read.
  bool LoadFile(const std::string& filePath);
  // OnCreate, then OnPostCreate; once.
  void Create();
  bool OnCreate();
  bool OnPostCreate();

  // ------------------------------------------------------------ properties
  const std::string& fileNameRef() const { return fileName_; }
  // Runs the file-name watcher: tabs for Makefiles, colouring, parsing, margin.
  void setFileName(const std::string& path);
  bool modifiedDocument() const { return modifiedDocument_; }
  void setModifiedDocument(bool modified);
  bool syntaxHighlighting() const { return syntaxHighlighting_; }
  // Parsing is on while neither the editor nor the IDE runs without it and a parser is there.
  bool parsing() const;
  int documentID() const { return documentID_; }
  CodeEditorHost& host() const { return *host_; }
  const ParseResult* parseResult() const { return parse_.get(); }
  void SetDesigner(DesignerWindow* designer);  // not owned
  DesignerWindow* designer() const { return designer_; }

  // ------------------------------------------------------------ operations
  // Parses the text when it changed since the last parse and parsing is on.
  void EnsureUpToDate();
  // The same for the completion list and the tip: the unfinished statement
  // at the caret is completed for the parse (CompletionText).
  void EnsureUpToDateAtCaret();
  void ViewDesigner() override;
  void UpdateDebugMenus();
  void UpdateMarginSize();
  // Re-reads fonts, colours and caret options (after a settings change).
  void ApplyOptions();

  // Edit-box notifications (1-based line and position).
  void NotifyCaretMove(int line, int charPos);
  void TrackCaret(int line, int charPos);
  void NotifyUpdate();
  void NotifyUnsetModified();
  void NotifyOvrToggle(bool overwrite);
  void OnVScroll();
  void OnHScroll();

  // Commands.
  void ClearTrailingSpaces();
  void MenuRunToCursor(int id);
  void MenuToggleBreakpoint();
  // A click in the margin's mark column: the breakpoint of 1-based `line`.
  void ToggleBreakpointAtLine(int line);
  // Find and Replace open the find bar below the text; Find Next and
  // Previous search again for its text (opening it when there is none yet).
  // Go To Line asks for a line once the command that chose it is over.
  void MenuFind();
  void MenuReplace();
  void MenuFindNext(bool forward);
  void MenuGoToLine();
  // Save: Save As for a document without a file. Both report a failure and keep the document modified.
  bool MenuFileSave();
  bool MenuFileSaveAs();

  // Window events.
  bool OnActivate(bool active, bool direct);
  // Writes the text to `fileName` through the atomic writer; false keeps the document modified.
  bool OnSaveFile(const std::string& fileName);
  void OnFileModified(FileChange change, const std::string& fileName);
  bool OnClose(bool parentClosing);
  void OnDestroy();
  const std::string& lastSaveError() const { return lastSaveError_; }

  // -------------------------------------------------------------- Document
  Kind DocumentKind() const override { return Kind::codeEditor; }
  std::string FileName() const override { return fileName_; }
  bool IsModified() const override { return modifiedDocument_; }
  bool CloseConfirmation(bool parentClosing) override;
  void SetModifiedDocument(bool modified) override { setModifiedDocument(modified); }
  QMenu* EditMenu() override { return editMenu; }
  bool Overwrite() const override;
  void UpdateFormCode() override;
  Document* CodeEditorDocument() override { return this; }
  void* PrivateModule() override { return parse_ ? parse_->privateModule : nullptr; }
  void* GlobalContext() override { return parse_ ? parse_->globalContext : nullptr; }
  void* Defines() override { return parse_ ? parse_->defines : nullptr; }
  void* Imports() override { return parse_ ? parse_->imports : nullptr; }
  void* DesignerHandle() override;
  std::optional<std::string> DocumentText() const override;
  bool ReplaceTextRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                         std::string_view text) override;

  // -------------------------------------------------------- CodeEditorIface
  std::string fileName() const override { return fileName_; }
  OpenedFileInfo* openedFileInfo() const override { return openedFileInfo_; }
  void setOpenedFileInfo(OpenedFileInfo* info) override { openedFileInfo_ = info; }
  bool GoToLineNum(int lineIndex) override;
  int LineLength(int lineIndex) const override;
  void GoToPosition(int lineIndex, int column) override;
  void SetScroll(Point scroll) override;
  void RepaintMarginStrip() override;

  // ------------------------------------------- completion list and parameter tip
  // Opens the list for the caret (accessMode 1 after ".", 2 after "->", 0
  // otherwise); a word matching one row only is completed at once. False
  // only when the position was handed to the override-stub writer.
  bool ShowMemberList(bool fromTrigger, int accessMode);
  void HideMemberList();
  // Inserts the list's current row in place of the word and hides the list.
  void AcceptMemberListRow();
  // Writes the override of `method` (of the class `thisClass`) in place of
  // the class member being typed at `start`..the caret's line end, in a
  // class body or (extraIndent) an instance, with the caret in its body.
  void WriteOverrideStub(int start, const vx::MemberSymbol& method, const vx::ClassSymbol* thisClass,
                         bool inInstance, bool extraIndent, bool memberBefore);
  // Shows, moves or hides the tip for the call around the caret.
  void ShowParameterTip(bool opening, bool reposition, bool keepFound);
  void HideParameterTip();
  // The tip's text: pieces in order, the bold one(s) marked.
  struct TipPiece {
    std::string text;
    bool bold = false;
  };
  std::vector<TipPiece> TipPieces() const;
  std::string TipText() const;
  std::string BoldTipText() const;

  // Typing (0-based lines and byte positions; `after` is where an insertion
  // ended or a deletion's end was).
  bool OnCharsAdded(int beforeLine, int beforeX, int afterLine, int afterX, bool paste);
  bool OnCharsDeleted(int beforeLine, int beforeX, int afterLine, int afterX, bool paste);
  // The editor's own keys; false consumes the key.
  bool OnEditKeyDown(QKeyEvent* event);
  // The list's and the tip's keys, seen before the edit box; true consumes.
  bool OnMemberListKeyDown(QKeyEvent* event);

  const CompletionRows& memberRows() const { return memberRows_; }
  // The current row (-1 none) and whether it is selected (Enter inserts it).
  int memberListCurrent() const;
  bool memberListSelected() const;

  bool memberListVisible = false;
  bool memberListAbove = false;
  Location memberWordRange;  // 0-based byte positions on memberWordLine
  int memberWordLine = 0;
  bool tipVisible = false;
  bool tipAbove = false;
  int tipArgIndex = -1;
  vx::TypePtr tipFunctionType;  // what the tip shows
  vx::TypePtr tipMemberType;
  std::string tipMemberName;
  std::string tipFunctionName;  // the callee's name when its type carries none
  const void* tipCallExpression = nullptr;
  QPoint tipCaretPoint;
  QListWidget* memberListBox = nullptr;
  QLabel* tipWindow = nullptr;

  // ---------------------------------------------------------------- state
  bool codeModified = true;
  bool formModified = false;
  ObjectInfo* selected = nullptr;
  ObjectInfo* classObject = nullptr;
  MethodAction methodAction = MethodAction::none;
  int updatingCode = 0;
  bool loading = false;
  bool moveCaretToSelection = false;
  bool skipNextCaretMove = false;
  bool typingTrigger = false;
  bool inUseDebug = false;
  bool noParsing = false;
  int maxLineNumberLength = 0;
  bool closing = false;
  int lastCaretLine = 0;
  QFont font;

  EditBox* editBox = nullptr;
  EditorMargin* margin = nullptr;
  QMenu* fileMenu = nullptr;
  QMenu* editMenu = nullptr;
  QMenu* debugMenu = nullptr;
  QAction* fileSaveItem = nullptr;
  QAction* fileSaveAsItem = nullptr;
  QAction* clearTrailingSpacesItem = nullptr;
  QAction* findItem = nullptr;
  QAction* findNextItem = nullptr;
  QAction* findPreviousItem = nullptr;
  QAction* replaceItem = nullptr;
  QAction* goToLineItem = nullptr;
  // Made when first wanted.
  SearchBar* searchBar = nullptr;
  std::array<QAction*, 4> runToCursorItems{};
  QAction* toggleBreakpointItem = nullptr;

  // The form designer's side of the editor (formeditor.h).
  FormEditor& form() const { return *form_; }

  // The margin's width (the edit box's left edge).
  int marginWidth() const { return marginWidth_; }
  const EditorOptions& options() const { return options_; }
  QsciLexer* lexer() const { return lexer_; }
  // C-family code the preprocessor is sure to leave out, drawn dimmed: the
  // ranges as (byte start, byte length), front to back.
  std::vector<std::pair<int, int>> InactiveCodeRanges() const;
  static constexpr int inactiveCodeIndicator = 10;

 signals:
  // The document was saved under `fileName` (the shell adds it to the recent files).
  void DocumentSaved(const QString& fileName);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class FormEditor;
  // Parses the text (or `text` when given) and rebuilds the design from it.
  void ParseCode(const std::string* text);
  void ResetChunks(int size);
  void CreateMenus();
  void CreateSearchItems();
  SearchBar& EnsureSearchBar();
  void RunGoToLine();
  void CreateCompletionWindows();
  void OnTextModified(int position, int type, const char* text, int length, int linesAdded);
  void ProcessPendingTyping();
  void CompletionCaretMoved(int line, int charPos);
  void SelectRowForWord(const std::string& word);
  void PlaceMemberList(int wordStart);
  bool TrackWordAdded(int line, int beforeX, int afterX);
  void TrackWordDeleted(int line, int beforeX, int afterX);
  // Caret position for the finders: blanks before the caret skipped.
  void FinderPosition(bool atCaretChar, int* line, int* charPos);
  QPoint CaretPoint(int pos) const;
  int CaretHeight() const;
  void Activate();
  struct PendingAdd {
    bool pending = false;
    int beforeLine = 0, beforeX = 0, afterLine = 0, afterX = 0;
  };
  PendingAdd pendingAdd_;
  CompletionRows memberRows_;
  std::array<QIcon, codeObjectTypeCount> kindIcons_;
  void LayoutChildren();
  void UpdateTitle();
  void SetLexerFor(const std::string& path);
  void ApplyLexerColors();
  // After a line break or a '{' typed in C-family code: the statement rules' indentation.
  void IndentTypedLine(int ch);
  bool statementIndent_ = false;  // C-family code: statement indentation, inactive branches dimmed
  void MarkInactiveCode();
  class QTimer* inactiveCodeTimer_ = nullptr;
  void WatchFile();
  void OnMonitorNotice(const std::string& path);
  // The window the user sees: the MDI frame around the editor, else the editor.
  QWidget* Frame();
  const QWidget* Frame() const;
  void HideFrame();
  void ConnectFrame();

  CodeEditorHost* host_;
  CodeParser* parser_;
  std::unique_ptr<ParseResult> parse_;
  DesignerWindow* designer_ = nullptr;
  OpenedFileInfo* openedFileInfo_ = nullptr;
  std::string fileName_;
  bool modifiedDocument_ = false;
  bool syntaxHighlighting_ = false;
  int documentID_ = 0;
  int marginWidth_ = 0;
  bool created_ = false;
  bool destroyed_ = false;
  EditorOptions options_;
  QsciLexer* lexer_ = nullptr;
  std::unique_ptr<vardo::sys::FileMonitor> monitor_;
  QByteArray diskContent_;  // what the file held when last loaded or saved
  bool diskContentKnown_ = false;
  QByteArray lastWritten_;  // the last successful save and where it went
  std::string lastWrittenPath_;
  std::string lastSaveError_;
  bool askingReload_ = false;
  QWidget* connectedFrame_ = nullptr;
  std::unique_ptr<FormEditor> form_;
  // The completion's re-reads: the pieces of the text since the last full
  // parse, and the tree of the last re-read (owned by parse_), which the
  // finders search while it is there.
  ParseChunks chunks_;
  void* completionTree_ = nullptr;
  const void* CompletionTree() const { return completionTree_ ? completionTree_ : parse_ ? parse_->ast : nullptr; }
  // The full parse once typing pauses, made off the GUI thread.
  void StartBackgroundParse();
  void ApplyBackgroundParse();
  void FreeLater(std::unique_ptr<ParseResult> result);
  std::unique_ptr<BackgroundParse> background_;
  std::unique_ptr<ParseResult> toFree_;
  class QTimer* idleParse_ = nullptr;
  int textVersion_ = 0;  // counts the changes of the text

 public:
  // How long typing pauses before the text is parsed whole again (ms).
  static constexpr int idleParseDelay = 700;
  bool backgroundParseRunning() const;
};

}  // namespace vide

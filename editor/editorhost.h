// What the code editor needs of the IDE around it: the status bar, the
// margin bitmaps, the project view and workspace, the debugger, the sheet,
// file dialogs and questions. The shell implements CodeEditorHost; tests
// fake it. An editor without a host (or with the NullEditorHost) works as a
// plain editor: no project, no debugger, questions answered "cancel".
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QPixmap>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/codeparser.h"
#include "project/projectview_iface.h"  // BuildState
#include "runtime/sys/prompter.h"
#include "runtime/gui/marginicons.h"
#include "settings/colorscheme.h"

class QWidget;

namespace vardo::gui {
struct ObjectInfo;
}

namespace vide {

class CodeEditor;
class Sheet;
class ToolBox;
using ObjectInfo = vardo::gui::ObjectInfo;

// The margin marks are the shell's ten margin bitmaps, in their order.
using CodeMark = MarginIcon;
inline constexpr int codeMarkCount = marginIconCount;

// The debugger's marks for one file.
struct FileCodeMarks {
  struct Mark {
    int line = 0;  // from 1; 0 is skipped
    bool enabled = true;
  };
  std::vector<Mark> marks;  // at most maxFileCodeMarks are drawn
  bool error = false;
  int cursorLine = 0;    // 0: none
  int topFrameLine = 0;  // 0: none
};
inline constexpr int maxFileCodeMarks = 128;

// The bit values of RTCMenuBits, registered by name.
enum class RTCMenuBitValue : int { ignoreBreakpoints = 1, atSameLevel = 2, oldImplementation = 4 };

// Carried as the id of the four Run To Cursor items.
struct RTCMenuBits {
  bool ignoreBreakpoints = false;  // bit 0
  bool atSameLevel = false;        // bit 1
  bool oldImplementation = false;  // bit 2
  static RTCMenuBits FromId(int id) { return {(id & 1) != 0, (id & 2) != 0, (id & 4) != 0}; }
  int id() const { return (ignoreBreakpoints ? 1 : 0) | (atSameLevel ? 2 : 0) | (oldImplementation ? 4 : 0); }
};

// The pending method edit of the designer's write-back.
enum class MethodAction : int {
  none = 0,
  actionAddMethod = 1,
  actionDeleteMethod = 2,
  actionDetachMethod = 3,
  actionAttachMethod = 4,
  actionReattachMethod = 5,
};

// The settings an editor is made with and follows.
struct EditorOptions {
  bool showLineNumbers = false;
  bool useFreeCaret = false;
  bool caretFollowsScrolling = false;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The active colour scheme; null: the built-in first scheme.
  std::shared_ptr<const IDEColorScheme> colorScheme;
};

// The editor's designer window, as far as the editor drives it.
class DesignerWindow {
 public:
  virtual ~DesignerWindow() = default;
  virtual void SetFileName(const std::string& fileName) = 0;
  virtual void SetModifiedDocument(bool modified) = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsClosing() const = 0;
  virtual void ShowAndActivate() = 0;
};

class CodeEditorHost {
 public:
  virtual ~CodeEditorHost() = default;

  virtual EditorOptions options() const { return {}; }
  // The main window: master of questions and file dialogs.
  virtual QWidget* dialogParent() const { return nullptr; }
  virtual Prompter* prompter() { return nullptr; }
  // Shows a message owned by the main window (a failed save says so here).
  virtual void ShowMessage(const std::string& caption, const std::string& text) { (void)caption, (void)text; }
  // The file name for Save As, starting from `current` ("" for a new
  // document); none when the user cancels.
  virtual std::optional<std::string> AskSaveFileName(CodeEditor& editor, const std::string& current) {
    (void)editor, (void)current;
    return std::nullopt;
  }

  // Status bar.
  virtual bool IsActiveClient(const CodeEditor& editor) const { (void)editor; return false; }
  virtual void SetCaretPosText(const std::string& text) { (void)text; }
  virtual void SetOvrIndicator(bool on) { (void)on; }

  // The shell's margin bitmaps; a null pixmap is never drawn.
  virtual const QPixmap& MarginBitmap(CodeMark mark) const;

  // Project view and workspace.
  virtual bool HasProjectView() const { return false; }
  virtual BuildState BuildInProgress() const { return BuildState::none; }
  virtual bool ParentClosing() const { return false; }
  virtual bool noParsing() const { return false; }
  // The project nodes of this file in every project get `modified`; the view is redrawn.
  virtual void SetProjectNodesModified(const std::string& fileName, bool modified) { (void)fileName, (void)modified; }
  // The editor goes: the node of its document, when modified, is cleared and the view redrawn.
  virtual void ClearDocumentNodeModified(const std::string& fileName) { (void)fileName; }
  // The workspace records the file as closed.
  virtual void RecordFileClosed(const std::string& fileName) { (void)fileName; }
  virtual void UpdateFileDialogsLocation(const std::string& folder, bool remember) { (void)folder, (void)remember; }
  virtual void UpdateQuickProjectItem() {}
  virtual void OnDocumentSaved(CodeEditor& editor) { (void)editor; }

  // Debugger.
  virtual bool areDebugMenusUnavailable() const { return true; }
  virtual bool isDebuggerRunning() const { return false; }
  virtual bool isDebuggerStopped() const { return false; }
  virtual bool isBreakpointTogglingUnavailable() const { return true; }
  virtual FileCodeMarks GetFileCodeMarks(const std::string& fileName) const { (void)fileName; return {}; }
  // The host adds the active compiler, configuration, bit depth and valgrind choice.
  virtual void RunToCursor(const std::string& fileName, int line, RTCMenuBits bits) { (void)fileName, (void)line, (void)bits; }
  virtual void ToggleBreakpoint(const std::string& fileName, int line) { (void)fileName, (void)line; }
  virtual void ReleaseCodeEditor(CodeEditor& editor) { (void)editor; }

  // Property sheet and toolbox.
  virtual bool SheetLinkedTo(const CodeEditor& editor) const { (void)editor; return false; }
  virtual void SheetSelectObject(CodeEditor& editor, ObjectInfo* object) { (void)editor, (void)object; }
  virtual void UnlinkSheetAndToolBox(CodeEditor& editor) { (void)editor; }

  // The form designer: the IDE's one sheet and toolbox (null: none), the
  // editor's designer window put among the documents, the editor's own
  // window brought forward, and the settings of the project the file
  // belongs to for the form-code parse.
  virtual Sheet* sheet() const { return nullptr; }
  virtual ToolBox* toolBox() const { return nullptr; }
  virtual void ShowDesigner(CodeEditor& editor, QWidget* designer);
  virtual void ActivateEditor(CodeEditor& editor);
  virtual ParseSettings FormParseSettings(const std::string& fileName) const {
    (void)fileName;
    return {};
  }

  // Typing: lines inserted (move > 0) or removed (move < 0) at 1-based `line`
  // of `fileName` move the debugger's breakpoints with them.
  virtual void ShiftBreakpointLines(const std::string& fileName, int line, int move, bool atLineStart) {
    (void)fileName, (void)line, (void)move, (void)atLineStart;
  }
  // Escape in the edit box with no list or tip shown: the shell hides its
  // output and debugger views.
  virtual void HideDockedViewsForEditing() {}
  // Ctrl+F7 compiles the document only when a project node holds it.
  virtual bool IsDocumentInProject(const CodeEditor& editor) const { (void)editor; return true; }
};

class IDESettings;
// The editor's options from the IDE settings, the active colour scheme and the shell's code font.
EditorOptions EditorOptionsFrom(const IDESettings& settings, std::shared_ptr<const IDEColorScheme> activeScheme,
                                const QFont& codeFont);

// The host of editors made without one.
CodeEditorHost& NullEditorHost();

}  // namespace vide

// A scripted IDE around the editor: it records what the editor asks and
// answers questions from a queue (cancel when empty), so nothing blocks.
#pragma once

#include <QColor>
#include <QPixmap>

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "editor/codeparser.h"
#include "editor/editorhost.h"

namespace vide::test {

// Ask takes the next scripted answer from the front of the queue, so a test queues its answers in
// the order the questions will come.
class ScriptedPrompter : public Prompter {
 public:
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons) override {
    // Recorded before the queue is looked at, so a question that falls back to cancel is listed
    // too. The offered buttons are ignored: a test must queue an answer that fits them.
    asked.push_back(title + ": " + text);
    if (answers.empty()) return PromptAnswer::cancel;
    PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<PromptAnswer> answers;
  std::vector<std::string> asked;
};

// State the editor asks for is a plain field that a test sets beforehand; what the editor reports
// is counted, appended to a list or kept as the last value.
class FakeHost : public CodeEditorHost {
 public:
  // Each mark gets a bitmap of one solid colour, so a test can tell from a painted pixel which
  // mark was drawn. QPixmap needs a running QGuiApplication, so create that before the host.
  FakeHost() {
    for (int i = 0; i < codeMarkCount; ++i) {
      bitmaps[i] = QPixmap(16, 8);
      bitmaps[i].fill(MarkColor(static_cast<CodeMark>(i)));
    }
  }
  // Hues lie 30 degrees apart: mark 2 gets hue 60, a yellow. Qt accepts hues up to 359, so this
  // spacing serves mark values 0 to 11. toRgb makes the result comparable with a pixel's colour,
  // since QColor's equality also compares the colour model.
  static QColor MarkColor(CodeMark m) { return QColor::fromHsv(static_cast<int>(m) * 30, 255, 200).toRgb(); }

  EditorOptions options() const override { return opts; }
  Prompter* prompter() override { return &prompts; }
  void ShowMessage(const std::string& caption, const std::string& text) override {
    messages.push_back(caption + ": " + text);
  }
  // The name is not used up: each request gets the same one until the test changes it.
  std::optional<std::string> AskSaveFileName(CodeEditor&, const std::string&) override { return saveAsName; }
  bool IsActiveClient(const CodeEditor&) const override { return activeClient; }
  void SetCaretPosText(const std::string& text) override { caretText = text; }
  void SetOvrIndicator(bool on) override { ovr.push_back(on); }
  const QPixmap& MarginBitmap(CodeMark mark) const override { return bitmaps[static_cast<int>(mark)]; }
  bool HasProjectView() const override { return projectView; }
  BuildState BuildInProgress() const override { return building; }
  bool ParentClosing() const override { return parentClosing; }
  bool noParsing() const override { return ideNoParsing; }
  // Only the last flag for each file is kept; a repeated call overwrites the earlier one.
  void SetProjectNodesModified(const std::string& f, bool m) override { nodesModified[f] = m; }
  void ClearDocumentNodeModified(const std::string& f) override { nodeCleared.push_back(f); }
  void RecordFileClosed(const std::string& f) override { closedFiles.push_back(f); }
  void UpdateFileDialogsLocation(const std::string& folder, bool) override { dialogFolder = folder; }
  void UpdateQuickProjectItem() override { ++quickProjectUpdates; }
  void OnDocumentSaved(CodeEditor&) override { ++saved; }
  bool areDebugMenusUnavailable() const override { return debugUnavailable; }
  bool isDebuggerRunning() const override { return running; }
  bool isDebuggerStopped() const override { return stopped; }
  bool isBreakpointTogglingUnavailable() const override { return toggleUnavailable; }
  FileCodeMarks GetFileCodeMarks(const std::string& f) const override {
    // Counted before the name is compared, so requests for other files count as well.
    ++marksAsked;
    return f == marksFile ? marks : FileCodeMarks{};
  }
  void RunToCursor(const std::string& f, int line, RTCMenuBits bits) override {
    runToCursor.push_back({f, line, bits.id()});
  }
  // Shares the Call record with RunToCursor; a toggle has no menu bits, so that field is 0.
  void ToggleBreakpoint(const std::string& f, int line) override { toggled.push_back({f, line, 0}); }
  void ReleaseCodeEditor(CodeEditor&) override { ++released; }
  bool SheetLinkedTo(const CodeEditor&) const override { return sheetLinked; }
  void SheetSelectObject(CodeEditor&, ObjectInfo* o) override { sheetSelection = o; }
  void UnlinkSheetAndToolBox(CodeEditor&) override { ++unlinked; }

  struct Call {
    std::string file;
    int line;
    int bits;
  };

  EditorOptions opts;
  ScriptedPrompter prompts;
  std::optional<std::string> saveAsName;
  std::vector<std::string> messages;

  void ShiftBreakpointLines(const std::string&, int line, int move, bool atLineStart) override {
    shifts.push_back({line, move, atLineStart ? 1 : 0});
  }
  void HideDockedViewsForEditing() override { ++hiddenDockedViews; }
  bool IsDocumentInProject(const CodeEditor&) const override { return inProject; }
  std::vector<std::array<int, 3>> shifts;  // line, move, at line start
  int hiddenDockedViews = 0;
  bool inProject = true;
  bool activeClient = true;
  std::string caretText;
  std::vector<bool> ovr;
  // Indexed by the value of CodeMark. MarginBitmap returns a reference into this array, so the
  // host must outlive its users.
  QPixmap bitmaps[codeMarkCount];
  bool projectView = false;
  BuildState building = BuildState::none;
  bool parentClosing = false;
  bool ideNoParsing = false;
  std::map<std::string, bool> nodesModified;
  std::vector<std::string> nodeCleared;
  std::vector<std::string> closedFiles;
  std::string dialogFolder;
  int quickProjectUpdates = 0;
  int saved = 0;
  // Debugging starts out unavailable; a test of breakpoints or debug menus has to clear these
  // flags first.
  bool debugUnavailable = true, running = false, stopped = false, toggleUnavailable = true;
  std::string marksFile;
  FileCodeMarks marks;
  // Mutable because GetFileCodeMarks is const and still has to count.
  mutable int marksAsked = 0;
  std::vector<Call> runToCursor, toggled;
  int released = 0;
  bool sheetLinked = false;
  // Borrowed, not owned: the host does not learn when the object is destroyed.
  ObjectInfo* sheetSelection = nullptr;
  int unlinked = 0;
};

// A parser that hands out a prepared object tree and counts its calls.
class FakeParser : public CodeParser {
 public:
  bool available() const override { return on; }
  // The previous result is taken over but not reused; each call builds a new one and never returns
  // null. Without a make function that result stays as constructed.
  std::unique_ptr<ParseResult> Parse(std::unique_ptr<ParseResult>, std::string_view fileName,
                                     std::string_view text) override {
    ++parses;
    // Copied, because a string_view may not outlive the call.
    lastFile = std::string(fileName);
    lastText = std::string(text);
    auto r = std::make_unique<ParseResult>();
    if (make) make(*r);
    return r;
  }
  bool on = true;
  int parses = 0;
  std::string lastFile, lastText;
  // Runs at every parse on a fresh result, so it must build the whole tree each time.
  std::function<void(ParseResult&)> make;
};

// Opens no window. ShowAndActivate only counts, so visible stays as the test set it.
class FakeDesigner : public DesignerWindow {
 public:
  void SetFileName(const std::string& f) override { fileName = f; }
  void SetModifiedDocument(bool m) override { modified = m; }
  bool IsVisible() const override { return visible; }
  bool IsClosing() const override { return closing; }
  void ShowAndActivate() override { ++shown; }
  std::string fileName;
  bool modified = false, visible = false, closing = false;
  int shown = 0;
};

}  // namespace vide::test

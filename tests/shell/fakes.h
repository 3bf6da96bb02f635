// Fakes of the shell's neighbours: they record what the shell asked of them.
#pragma once

#include <QMenu>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/services.h"

namespace vide::testing {

// The overrides work straight on the public fields, so a test arranges state by assigning them.
// SelectActiveConfig only appends to selected; projects stays as the test left it.
class FakeWorkspace : public WorkspaceModel {
public:
  std::vector<ProjectConfigs> projects;
  std::optional<std::string> activeCompiler;
  int bitDepth = 0;
  int saves = 0;
  bool autosaveStopped = false;
  std::vector<std::string> selected;

  std::vector<ProjectConfigs> Projects() const override { return projects; }
  std::optional<std::string> ActiveCompiler() const override { return activeCompiler; }
  void SetActiveCompiler(const std::string& name) override { activeCompiler = name; }
  int BitDepth() const override { return bitDepth; }
  void SetBitDepth(int bits) override { bitDepth = bits; }
  void SelectActiveConfig(const std::string& name) override { selected.push_back(name); }
  bool Save() override {
    ++saves;
    return true;
  }
  void StopAutosave() override { autosaveStopped = true; }
};

class FakeProjectView : public ProjectViewService {
public:
  explicit FakeProjectView(FakeWorkspace* ws) : ws_(ws) {}
  // Borrowed and not deleted here, so the workspace has to outlive this view. Workspace() hands
  // out the same pointer, null included.
  FakeWorkspace* ws_;
  BuildState building = BuildState::none;
  bool executable = true;
  bool agreeToClose = true;
  bool stopBuild = false;
  std::vector<std::string> log;  // what the shell asked, in order
  std::vector<std::string> compileNodes;  // file names that belong to a project

  QWidget* Widget() override { return nullptr; }
  bool HasProject() const override { return true; }
  WorkspaceModel* Workspace() override { return ws_; }
  BuildState BuildInProgress() const override { return building; }
  void SetStopBuild(bool stop) override { stopBuild = stop; }
  bool IsTargetExecutable() const override { return executable; }
  void ShowBuildLog(bool clear) override { log.push_back(clear ? "ShowBuildLog(clear)" : "ShowBuildLog"); }
  void DisplayCompiler(const std::string* c) override { log.push_back("DisplayCompiler(" + (c ? *c : "null") + ")"); }
  // A null compiler is written as the word null: PrepareCompiler(0, nullptr, true) logs
  // "PrepareCompiler(0,null,silent)".
  bool PrepareCompiler(size_t i, const std::string* c, bool silent) override {
    log.push_back("PrepareCompiler(" + std::to_string(i) + "," + (c ? *c : "null") + (silent ? ",silent)" : ")"));
    return true;
  }
  bool CloseConfirmation(bool) override { return agreeToClose; }
  void SetModifiedDocument(bool) override {}
  // Logs the command's numeric value, so reordering the Command enumerators changes the text a
  // test has to expect. The bool is not recorded.
  void Run(Command c, bool) override { log.push_back("Run(" + std::to_string(static_cast<int>(c)) + ")"); }
  bool DebugStart() override { return false; }
  // The whole path must match an entry of compileNodes, but only the part after the last slash
  // comes back: "/p/a.cpp" gives "a.cpp". Without a slash, rfind returns npos, and npos + 1 wraps
  // to 0, so the full name is returned.
  std::optional<std::string> CompileNodeName(const std::string& fileName) override {
    for (const auto& n : compileNodes)
      if (n == fileName) return fileName.substr(fileName.rfind('/') + 1);
    return std::nullopt;
  }
  void CompileDocument(const std::string& f) override { log.push_back("CompileDocument(" + f + ")"); }
  bool GoToError(const std::string& line, bool noParsing) override {
    log.push_back("GoToError(" + line + (noParsing ? ",noParsing)" : ")"));
    return false;
  }
  bool GoToCodeLocation(const std::string& line) override {
    log.push_back("GoToCodeLocation(" + line + ")");
    return false;
  }
};

// A document of a chosen kind; its compiler-library handles are tagged pointers.
class FakeDocument : public QWidget, public Document {
public:
  // The title is set from file_, since the file parameter has already been moved from when the
  // body runs.
  FakeDocument(Kind kind, std::string file, int tag) : kind_(kind), file_(std::move(file)), tag_(tag) {
    setWindowTitle(QString::fromStdString(file_));
  }
  Kind kind_;
  std::string file_;
  int tag_;
  bool agreeToClose = true;
  bool modified = false;
  int formCodeUpdates = 0;
  FakeDocument* editor = nullptr;  // a designer's code editor
  QMenu* edit = nullptr;

  Kind DocumentKind() const override { return kind_; }
  std::string FileName() const override { return file_; }
  bool IsModified() const override { return modified; }
  bool CloseConfirmation(bool) override { return agreeToClose; }
  void SetModifiedDocument(bool m) override { modified = m; }
  QMenu* EditMenu() override { return edit; }
  void UpdateFormCode() override { ++formCodeUpdates; }
  // A code editor is its own code document, whatever editor holds; other kinds return editor,
  // which is null until a test sets it.
  Document* CodeEditorDocument() override { return kind_ == Kind::codeEditor ? this : editor; }
  // Builds an address that identifies both document and handle: tag 2 gives 33 for PrivateModule
  // and 37 for DesignerHandle. The factor 16 keeps the offsets of neighbouring tags apart. The
  // pointers may only be compared, not dereferenced.
  void* Tag(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(tag_ * 16 + n)); }
  void* PrivateModule() override { return Tag(1); }
  void* GlobalContext() override { return Tag(2); }
  void* Defines() override { return Tag(3); }
  void* Imports() override { return Tag(4); }
  void* DesignerHandle() override { return Tag(5); }
};

// Keeps the calls in one list, so a test can check their order as well as the pointers. SetInIDE
// has no pointer to record and its bool is dropped.
class RecordingCompilerContext : public CompilerContext {
public:
  std::vector<std::pair<std::string, void*>> calls;
  void SetPrivateModule(void* p) override { calls.emplace_back("SetPrivateModule", p); }
  void SetCurrentContext(void* p) override { calls.emplace_back("SetCurrentContext", p); }
  void SetTopContext(void* p) override { calls.emplace_back("SetTopContext", p); }
  void SetGlobalContext(void* p) override { calls.emplace_back("SetGlobalContext", p); }
  void SetDefines(void* p) override { calls.emplace_back("SetDefines", p); }
  void SetImports(void* p) override { calls.emplace_back("SetImports", p); }
  void SetActiveDesigner(void* p) override { calls.emplace_back("SetActiveDesigner", p); }
  void SetInIDE(bool) override { calls.emplace_back("SetInIDE", nullptr); }
};

class FakeCompilers : public CompilerList {
public:
  std::vector<std::string> names;
  std::vector<std::string> Names() const override { return names; }
};

class FakeDebugger : public DebuggerService {
public:
  DebuggerState state = DebuggerState::none;
  DebuggerState State() const override { return state; }
  // Derived from state so the two cannot disagree. Stop leaves state alone, so a test that needs
  // the session to end has to change the field itself.
  bool IsActive() const override { return state == DebuggerState::running || state == DebuggerState::stopped; }
  void Stop() override {}
};

class ScriptedPrompter : public Prompter {
public:
  std::vector<PromptAnswer> answers;
  std::vector<std::string> asked;
  // Takes answers from the front and records the question even when none is left. With one answer
  // queued, the second question gets cancel. The buttons are ignored, so an answer need not be one
  // that was offered.
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons) override {
    asked.push_back(title + ": " + text);
    if (answers.empty()) return PromptAnswer::cancel;
    PromptAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

class FakeFindInFiles : public FindInFilesControl {
public:
  bool running = false;
  int stopRequests = 0;
  bool IsRunning() const override { return running; }
  // Only counts: running stays true until StopAndWait or the test clears it, which lets a test
  // tell a request from a completed stop.
  void RequestStop() override { ++stopRequests; }
  void StopAndWait() override { running = false; }
};

}  // namespace vide::testing

// Fakes of what a workspace reaches: the IDE host, code editors and the
// debugger; and a temporary folder with copies of the fixtures.
#pragma once

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/debuggeriface.h"
#include "project/editor_iface.h"
#include "project/workspace.h"
#include "project/workspace_host.h"

namespace vide::testing {

namespace fs = std::filesystem;

// Projects watch their files through the event loop's file watcher.
inline void EnsureApp() {
  // QCoreApplication keeps references to argc and argv for as long as it lives, so all of these
  // are static; locals would dangle once this function returned.
  static int argc = 1;
  static char name[] = "workspace_tests";
  static char* argv[] = {name, nullptr};
  // Qt allows one application object per process, and the fixtures come through here before each
  // test. Only the first call makes one; it then stays until the process ends.
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen letters over the six X in place, so the pattern must be a writable
    // string of its own. If it fails, path_ stays empty.
    std::string pattern = (fs::temp_directory_path() / "vardo-ws-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    // The error_code overloads report instead of throwing, since an exception leaving a destructor
    // would end the test run. The owner's rights are added to the top folder first, so that its
    // entries can be removed even if a test took those rights away.
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view rel) const { return path_ + "/" + std::string(rel); }

  // Copies a fixture folder (or file) into the temporary folder.
  void CopyFixture(const std::string& fixture, const std::string& to = std::string()) const {
    // With no target name a folder's contents land directly in the temporary folder, not in a
    // subfolder; with one, a single file can be copied under another name, as app.vpj to w.vpj.
    // Overwriting allows a second fixture on top of the first.
    fs::copy(fs::path(VARDO_TEST_FIXTURES) / fixture, to.empty() ? fs::path(path_) : fs::path(path_) / to,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  void Write(std::string_view rel, std::string_view text) const {
    fs::path p = fs::path(path_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string Read(std::string_view rel) const { return ReadFile(*this / rel); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

class FakeDebugger : public DebuggerIface {
 public:
  bool isActive() const override { return active; }
  // Keeps the address only. The breakpoint may be freed right after this call, so tests compare
  // these pointers and must not follow them.
  void DeleteBreakpoint(Breakpoint& bp) override { deleted.push_back(&bp); }
  bool active = false;
  std::vector<const Breakpoint*> deleted;
};

class FakeEditor : public CodeEditorIface {
 public:
  explicit FakeEditor(std::string file, int lines = 100, int lineLength = 30)
      : file_(std::move(file)), lines_(lines), lineLength_(lineLength) {}
  std::string fileName() const override { return file_; }
  OpenedFileInfo* openedFileInfo() const override { return info; }
  void setOpenedFileInfo(OpenedFileInfo* i) override { info = i; }
  bool GoToLineNum(int lineIndex) override {
    if (lineIndex >= lines_) return false;
    caretLine = lineIndex;
    caretColumn = 0;
    // A real edit box reports the caret move back to its record.
    if (info) info->SetCaretPosition(lineIndex + 1, 1);
    return true;
  }
  int LineLength(int) const override { return lineLength_; }
  void GoToPosition(int lineIndex, int column) override {
    caretLine = lineIndex;
    caretColumn = column;
    if (info) info->SetCaretPosition(lineIndex + 1, column + 1);
  }
  void SetScroll(Point s) override {
    scroll = s;
    if (info) info->SetScrollPosition(s);
  }
  void RepaintMarginStrip() override { ++marginRepaints; }

  OpenedFileInfo* info = nullptr;
  int caretLine = -1, caretColumn = -1;
  Point scroll{-1, -1};
  int marginRepaints = 0;

 private:
  std::string file_;
  int lines_, lineLength_;
};

// Records every call as a line of text, in order.
class FakeHost : public WorkspaceHost {
 public:
  void ClearLogsAndDebugViews() override { calls.push_back("clear"); }
  void UpdateBreakpointRow(Breakpoint&) override { calls.push_back("updateRow"); }
  void RemoveBreakpointRow(Breakpoint&) override { calls.push_back("removeRow"); }
  void RedrawBreakpointsView() override { calls.push_back("redrawBreakpoints"); }
  void UpdateToolBarActiveConfigs(bool selectionOnly) override {
    calls.push_back(selectionOnly ? "toolbarSelect" : "toolbarRefill");
  }
  void SelectToolBarBitDepth(int depth) override { calls.push_back("bitDepth " + std::to_string(depth)); }
  void RedrawProjectView() override { calls.push_back("redrawProjectView"); }
  void UpdateDebugMenus() override { calls.push_back("debugMenus"); }
  void RemoveFindInFilesProjectItem(Project& p) override { calls.push_back("findInFiles " + p.name()); }
  void UpdateFileDialogsLocation(std::string_view folder, bool remember) override {
    calls.push_back("dialogs " + std::string(folder) + (remember ? " remember" : ""));
  }
  void ExpandRowsToRoot(ProjectNode& node) override { calls.push_back("expand " + node.name); }
  void ShowMessage(const std::string& caption, const std::string& text) override {
    messages.emplace_back(caption, text);
  }
  CodeEditorIface* OpenFile(std::string_view path, bool) override {
    opened.emplace_back(path);
    if (failOpen) return nullptr;
    // Each call makes a new editor, even for a path already open. They are held by unique_ptr so
    // that a pointer handed out stays valid when the vector grows.
    editors.push_back(std::make_unique<FakeEditor>(std::string(path)));
    return editors.back().get();
  }
  CodeEditorIface* FindEditor(std::string_view path) override {
    for (auto& e : editors)
      if (e->fileName() == path) return e.get();
    return nullptr;
  }
  // The record is about to go, so an editor that points to it is cut loose here. Only editors made
  // by OpenFile are known; one that a test builds itself is not reached.
  void OpenedFileInfoDropped(OpenedFileInfo& info) override {
    for (auto& e : editors)
      if (e->info == &info) e->info = nullptr;
    calls.push_back("dropped " + info.path);
  }
  bool debugStart() const override { return debugStartPending; }
  void ClearDebugStart() override { debugStartPending = false; }
  void MenuDebugStart() override {
    // Counted before re-entering, so nested calls see the new count and the chain stops at the
    // fifth start even if the caller never clears its pending flag.
    ++debugStarts;
    // A build turns the event loop: the timer may fire again meanwhile.
    if (reenter && debugStarts < 5) reenter();
  }
  void SetSourceDirs(const std::vector<std::string>* dirs) override { sourceDirs = dirs; }
  DebuggerIface* debugger() override { return &fakeDebugger; }

  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::string>> messages;
  std::vector<std::string> opened;
  std::vector<std::unique_ptr<FakeEditor>> editors;
  bool failOpen = false;
  bool debugStartPending = false;
  int debugStarts = 0;
  std::function<void()> reenter;
  const std::vector<std::string>* sourceDirs = nullptr;
  FakeDebugger fakeDebugger;
};

// A clock the test moves.
struct FakeClock {
  TimeStamp now = 1800000000;
  std::function<TimeStamp()> Fn() {
    // The function reads this object at each call, so a change of now is seen at once, and the
    // clock must stay where it is for as long as a workspace uses it.
    return [this] { return now; };
  }
};

inline constexpr TimeStamp day = 86400;

}  // namespace vide::testing

// Test stand-ins for what the project model reaches outside itself.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "project/node.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "project/projectview_iface.h"
#include "runtime/sys/prompter.h"

namespace vide::testing {

// Plays the user at a message box. The test fills answers beforehand; each question takes one from
// the front and is logged as "title|text", so a test can check both wording and order. The buttons
// offered are not logged.
class FakePrompter : public Prompter {
 public:
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons) override {
    asked.push_back(title + "|" + text);
    // An unprepared question counts as cancelled instead of reading an empty queue, and it still
    // shows up in asked.
    if (answers.empty()) return PromptAnswer::cancel;
    PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<PromptAnswer> answers;
  std::vector<std::string> asked;
};

// Logs the view calls as short texts in the order they arrive, node names included. The two
// questions with a result, building and settingsDialogCloses, are steered by the test; asking for
// the build state leaves no entry in calls.
class FakeProjectView : public ProjectViewIface {
 public:
  BuildState buildInProgress() const override { return building; }
  bool CloseSettingsDialog() override {
    calls.push_back("CloseSettingsDialog");
    return settingsDialogCloses;
  }
  void DeleteNode(ProjectNode& node) override { calls.push_back("DeleteNode " + node.name); }
  void AddNode(ProjectNode& node) override { calls.push_back("AddNode " + node.name); }
  void ShowBuildLog(bool clear) override { calls.push_back(clear ? "ShowBuildLog clear" : "ShowBuildLog"); }
  void DisplayCompiler(const CompilerConfig*) override { calls.push_back("DisplayCompiler"); }
  void UpdateMakefiles(Project&) override { calls.push_back("UpdateMakefiles"); }
  void SetModifiedDocument(bool m) override { calls.push_back(m ? "Modified" : "Unmodified"); }
  void Redraw() override { calls.push_back("Redraw"); }

  BuildState building = BuildState::none;
  bool settingsDialogCloses = true;
  std::vector<std::string> calls;
};

class FakeHost : public ProjectHost {
 public:
  // Registers itself for as long as it lives, so a test only has to declare one. The destructor
  // resets the host to null, not to an earlier one, so two must not overlap.
  FakeHost() { SetProjectHost(this); }
  ~FakeHost() override { SetProjectHost(nullptr); }

  Prompter* prompter() override { return &prompt; }
  // With withView off the model gets a null view, as when no project view exists.
  ProjectViewIface* projectView() override { return withView ? &view : nullptr; }
  bool DebugSessionRunning() const override { return debugging; }
  bool IsShuttingDown() const override { return shuttingDown; }
  // These entries go to the host's own list, apart from view.calls, so the order between host
  // calls and view calls cannot be read from them.
  void SelectActiveConfigInWorkspace(const std::string& name) override { calls.push_back("SelectActiveConfig " + name); }
  void MarkWorkspaceModified() override { calls.push_back("WorkspaceModified"); }
  void UpdateToolBarActiveConfigs() override { calls.push_back("UpdateToolBar"); }
  const CompilerConfig* ActiveCompiler() const override { return compiler; }
  int BitDepth() const override { return bitDepth; }
  const IDESettings* ideSettings() const override { return settings; }

  FakePrompter prompt;
  FakeProjectView view;
  bool withView = true;
  bool debugging = false;
  bool shuttingDown = false;
  const CompilerConfig* compiler = nullptr;
  int bitDepth = 0;
  const IDESettings* settings = nullptr;
  std::vector<std::string> calls;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "vide-project-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in the buffer it is given, so templ holds the real name
    // afterwards. On failure path_ stays empty.
    path_ = mkdtemp(templ.data()) ? templ : std::string();
  }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  // Only joins the names; nothing is created on disk.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  // Binary mode keeps line ends as they are in the file. A file that cannot be opened reads as an
  // empty text, just like an empty file.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  // Replaces earlier content. The parent folder has to exist already; the stream is flushed and
  // closed on return.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace vide::testing

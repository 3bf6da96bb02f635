/*
 * Dialog tests run against a real Project, which TempProject parses from text, and against a
 * FakeHost standing in for the IDE. A question asked through the host's prompter is logged and
 * answered with the next queued answer, so a test must queue answers before the action that asks.
 * Saves are counted and then really written to the temporary folder, unless failSaves is set.
 * CreatingHost extends this for dialogs that create projects: it takes over the workspace they
 * build and removes their temporary folder when it is destroyed.
 */
#pragma once
// Test doubles of the project dialog tests: a host that records what the
// dialogs asked of the IDE and answers questions from a script, and a small
// project built from project-file text in a temporary folder.

#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/projectfile.h"
#include "project/project.h"
#include "projectview/dialogs/dialogshost.h"

namespace vide::pdialogs::testing {

// Answers are used up in order while titles and texts keep growing, so `titles.back()` is the
// latest question. The buttons offered are ignored: a scripted answer isn't checked against them.
class ScriptedPrompter : public Prompter {
 public:
  std::deque<PromptAnswer> answers;
  std::vector<std::string> titles;
  std::vector<std::string> texts;
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons) override {
    titles.push_back(title);
    texts.push_back(text);
    // Running out of answers means cancel, so an unexpected question shows up as a refused action
    // and not as a hang.
    if (answers.empty()) return PromptAnswer::cancel;
    PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
};

class FakeHost : public ProjectDialogsHost {
 public:
  ScriptedPrompter prompts;
  // Not owned: the test keeps the workspace. Null means that none is open.
  Workspace* openWorkspace = nullptr;
  int viewModified = 0;
  int redraws = 0;
  int toolBarUpdates = 0;
  // Counts attempts, including those that failSaves turns into failures.
  int saves = 0;
  bool failSaves = false;
  Prompter& prompter() override { return prompts; }
  Workspace* workspace() override { return openWorkspace; }
  void SetProjectViewModified() override { ++viewModified; }
  void RedrawProjectView() override { ++redraws; }
  void UpdateToolBarActiveConfigs(bool) override { ++toolBarUpdates; }
  std::vector<std::string> statuses;
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  bool SaveProject(Project& project, std::string* error) override {
    ++saves;
    if (failSaves) {
      if (error) *error = "disk full";
      return false;
    }
    return ProjectDialogsHost::SaveProject(project, error);
  }
};

// Reads in binary mode, so line ends come back as they are on disk. A file that can't be opened
// gives an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A project read from `text` whose file is <temporary folder>/proj.vpj.
struct TempProject {
  // Declared before `project`, so the folder exists when the constructor builds the file path and
  // is removed only after the project is gone.
  QTemporaryDir dir;
  std::unique_ptr<Project> project;
  explicit TempProject(const std::string& text, const std::string& active = "Debug") {
    std::string error;
    project = LoadProjectFromText(text, path() + "/proj.vpj", active, &error);
    EXPECT_TRUE(project) << error;
  }
  std::string path() const { return dir.path().toStdString(); }
  std::string file() const { return path() + "/proj.vpj"; }
  ProjectNode& top() { return project->topNode(); }
  // Searches the tree from the top node, so a file inside a folder is found by its bare name.
  ProjectNode& node(const std::string& name) {
    ProjectNode* n = top().FindChildByName(name, true, true, true);
    EXPECT_TRUE(n) << name;
    return *n;
  }
};

// Project, Debug and Release, a file main.c, a folder src with part.c, the resources with logo.png.
inline const char* SampleProject = R"({
  "version": 0.2,
  "moduleName": "proj",
  "options": { "warnings": "normal", "targetFileName": "proj" },
  "configurations": [
    { "name": "Debug", "options": { "debug": true } },
    { "name": "Release", "options": { "optimization": "speed" } }
  ],
  "files": [
    "main.c",
    { "folder": "src", "files": [ "part.c" ] }
  ],
  "resources": [ "logo.png" ]
})";

}  // namespace vide::pdialogs::testing

namespace vide::pdialogs::testing {

// Records the project-view steps of the node window and the new-project dialogs.
class CreatingHost : public FakeHost {
 public:
  std::unique_ptr<Workspace> shown;
  std::string shownFile;
  std::vector<std::string> editorFiles;
  std::vector<std::string> savedAs;
  std::vector<std::string> opened;
  std::vector<std::string> newEditors;
  std::vector<std::string> deleted;
  std::optional<std::string> tempDir;
  int forms = 0;
  int prepared = 0;
  bool built = false;
  // Takes ownership, so a test can inspect the workspace after the dialog that created it is gone.
  bool CreateProjectView(std::unique_ptr<Workspace> ws, const std::string& file) override {
    shown = std::move(ws);
    shownFile = file;
    return true;
  }
  bool AddNewForm(Project& project) override {
    ++forms;
    project.topNode().modified = true;
    return true;
  }
  void PrepareCreatedProject(Project&, bool build) override {
    ++prepared;
    built = build;
  }
  std::vector<std::string> CodeEditorFiles() override { return editorFiles; }
  // Writes a small real file, so that code looking for it on disk finds it. The editor's entry is
  // replaced too, and later calls of CodeEditorFiles report the new path. `index` must be a valid
  // position in editorFiles.
  bool SaveCodeEditorAs(size_t index, const std::string& path) override {
    std::ofstream(path) << "saved\n";
    savedAs.push_back(path);
    editorFiles[index] = path;
    return true;
  }
  void SetTemporaryProjectDir(const std::optional<std::string>& dir) override { tempDir = dir; }
  // Does nothing when no folder is set. The reset makes a second call harmless, such as the one
  // from the destructor.
  void DestroyTemporaryProjectDir() override {
    if (tempDir) std::filesystem::remove_all(*tempDir);
    tempDir.reset();
  }
  void OpenNode(ProjectNode& node, bool noParsing) override {
    opened.push_back(node.name + (noParsing ? " noparse" : ""));
  }
  void NewCodeEditor(const std::string& path) override { newEditors.push_back(path); }
  void DeleteNode(ProjectNode& node) override {
    // The name is copied before the base class deletes the node, as it may not be readable
    // afterwards.
    deleted.push_back(node.name);
    ProjectDialogsHost::DeleteNode(node);
  }
  // Removes a temporary folder that a test left behind. The call resolves to this class's version,
  // since a virtual call from a destructor doesn't reach further derived classes.
  ~CreatingHost() override {
    if (shown) shown->modified = false;
    DestroyTemporaryProjectDir();
  }
};

}  // namespace vide::pdialogs::testing

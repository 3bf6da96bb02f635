#pragma once
// Test doubles and small helpers of the settings dialog tests.

#include <QApplication>
#include <QTemporaryDir>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "runtime/sys/prompter.h"
#include "settings/settingscontext.h"

namespace vide::testing {

// Answers questions from a script; records what was asked. With the script
// used up every answer is `cancel`.
class ScriptedPrompter : public Prompter {
 public:
  std::deque<PromptAnswer> answers;
  std::vector<std::string> titles;
  std::vector<std::string> texts;
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons) override {
    titles.push_back(title);
    texts.push_back(text);
    if (answers.empty()) return PromptAnswer::cancel;
    PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
};

inline void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A settings context whose files live in a fresh temporary folder, loaded
// as at start-up (settings, then the compiler configurations).
struct TempSettings {
  QTemporaryDir dir;
  std::unique_ptr<SettingsContext> context;
  TempSettings() {
    SettingsLocations locations;
    locations.configHome = dir.path().toStdString();
    context = std::make_unique<SettingsContext>(locations);
    context->settingsContainer().Load();
    context->settingsContainer().ReadFromDirectory(context->ideConfig().compilers());
    context->ideConfig().compilers().FillMissingDefaults();
  }
  std::string path() const { return dir.path().toStdString(); }
  std::string settingsFile() const { return context->settingsContainer().settingsFilePath(); }
  std::string compilersDir() const {
    std::string d;
    context->settingsContainer().BuildConfigFilePath(IDESettingsContainer::FileClass::compilerConfig, &d);
    return d;
  }
};

}  // namespace vide::testing

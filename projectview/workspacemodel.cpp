// The workspace the project view owns, as the tool bar and the shell see
// it: its projects' configurations, the active compiler and bit depth, saving
// and autosave, and closing with the modified projects saved or dropped.
#include "projectview/projectview.h"

#include <QTreeWidget>

#include "buildsystem/driver/buildlog.h"
#include "project/project.h"
#include "project/workspace.h"
#include "runtime/sys/prompter.h"
#include "settings/compilerconfig.h"

namespace vide {

// ------------------------------------------------------------ close and save

bool ProjectView::OnClose(bool parentClosing) {
  if (!parentClosing && isVisible()) {
    hide();
    return false;
  }
  return CloseConfirmation(parentClosing);
}

bool ProjectView::CloseConfirmation(bool) {
  if (Busy()) return false;
  if (modifiedDocument_) return ConfirmSaveProjects();
  return true;
}

std::vector<Project*> ProjectView::ModifiedProjects() const {
  std::vector<Project*> out;
  if (workspace_)
    for (auto& p : workspace_->projects)
      if (p->topNode().modified) out.push_back(p.get());
  return out;
}

bool ProjectView::ConfirmSaveProjects() {
  const std::vector<Project*> modified = ModifiedProjects();
  // A mark left over where every project was saved names nothing to ask about.
  if (modified.empty()) {
    modifiedDocument_ = false;
    return true;
  }
  std::string names;
  for (const Project* p : modified) names += (names.empty() ? "" : ", ") + p->name();
  // The question names every project; it is not cut.
  const std::string text = Tr("You have modified projects.\nSave changes to ") + names + "?";
  QString title = parentWidget() ? parentWidget()->windowTitle() : QString();
  if (title.isEmpty() && window()) title = window()->windowTitle();
  switch (host_.prompter().Ask(title.toStdString(), text, PromptButtons::yesNoCancel)) {
    case PromptAnswer::yes: return OnSaveFile();
    case PromptAnswer::no: modifiedDocument_ = false; return true;
    default: return false;
  }
}

bool ProjectView::SaveProjectFile(Project& p, std::string* error) {
  p.StopMonitoring();
  const bool saved = p.Save(p.filePath(), error);
  p.StartMonitoring();
  if (saved) {
    p.topNode().modified = false;
    UpdateRowText(p.topNode());
    modifiedDocument_ = !ModifiedProjects().empty();
  }
  return saved;
}

bool ProjectView::OnSaveFile() {
  bool all = true;
  for (Project* p : ModifiedProjects()) {
    std::string error;
    if (!SaveProjectFile(*p, &error)) {
      all = false;
      Logf(host_.buildLog(), "%s %s: %s\n", Tr("Unable to save project").c_str(), p->name().c_str(), error.c_str());
    }
  }
  // A project that could not be saved keeps the view modified, so that
  // closing refuses (the save's result) and asks again next time.
  modifiedDocument_ = !all;
  if (!all) ShowBuildLog(false);
  fileList_->viewport()->update();
  return all;
}

void ProjectView::OnDestroy() { host_.ClearViewsOnDestroy(); }

// ------------------------------------------------------ the tool bar's face

std::vector<ProjectConfigs> ProjectView::Projects() const {
  std::vector<ProjectConfigs> out;
  if (!workspace_) return out;
  for (auto& p : workspace_->projects) {
    ProjectConfigs c;
    for (auto& config : p->configurations) c.configNames.push_back(config->name);
    c.hasActiveConfig = p->config() != nullptr;
    c.activeConfigName = p->config() ? p->config()->name : std::string();
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<std::string> ProjectView::ActiveCompiler() const {
  return workspace_ ? workspace_->activeCompiler() : std::nullopt;
}

void ProjectView::SetActiveCompiler(const std::string& name) {
  if (!workspace_) return;
  workspace_->setActiveCompiler(std::string_view(name));
  workspace_->modified = true;
}

int ProjectView::BitDepth() const { return workspace_ ? workspace_->bitDepth : 0; }

void ProjectView::SetBitDepth(int bits) {
  if (!workspace_) return;
  workspace_->bitDepth = bits == 32 || bits == 64 ? bits : 0;
  workspace_->modified = true;
}

void ProjectView::SelectActiveConfig(const std::string& name) {
  if (!workspace_) return;
  workspace_->SelectActiveConfig(name);
  Redraw();
}

bool ProjectView::Save() { return workspace_ && workspace_->Save(); }

void ProjectView::StopAutosave() {
  if (workspace_) workspace_->StopTimer();
}

std::shared_ptr<CompilerConfig> ProjectView::CurrentCompiler() const {
  const CompilerConfigs* list = host_.compilers();
  if (!list) return nullptr;
  const std::optional<std::string>& name = workspace_ ? workspace_->activeCompiler() : std::nullopt;
  return list->GetCompilerConfigByName(name ? std::string_view(*name) : std::string_view());
}

}  // namespace vide

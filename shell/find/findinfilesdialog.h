// The find and replace in files dialog: collects the criteria, lists the
// files of project searches on the GUI thread, and runs the SearchThread,
// whose writes reach the find log through a PostingLogSink, in order, on the
// GUI thread. Questions go through the Prompter, so tests never block.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "runtime/sys/prompter.h"
#include "shell/find/postinglogsink.h"
#include "shell/find/searchthread.h"
#include "shell/services.h"  // FindInFilesControl

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vide {

class Project;
class ProjectNode;

// What the dialog needs of the shell. Replace in Files changes a file that
// is open in an editor in the editor's text (OpenDocuments, called on the
// GUI thread); without editors, everything is replaced on disk.
class FindInFilesHost : public OpenDocuments {
 public:
  virtual ~FindInFilesHost() = default;
  // Shows the output panel with its Find log emptied and selected.
  virtual void ShowClearFindLog() = 0;
  // The Find log; the dialog writes it on the GUI thread only.
  virtual StatusLogSink& FindLog() = 0;
  // The open workspace's projects, main project first; empty without one.
  virtual std::vector<Project*> WorkspaceProjects() = 0;
  // The files open in editors, as the editors name them.
  virtual std::vector<std::string> OpenDocumentFiles() { return {}; }
  std::optional<std::string> OpenDocumentText(const std::string&) override { return std::nullopt; }
  bool ReplaceInOpenDocument(const std::string&, const std::vector<TextRange>&, std::string_view) override {
    return false;
  }
};

class FindInFilesDialog : public QDialog, public FindInFilesControl {
  Q_OBJECT
 public:
  FindInFilesDialog(FindInFilesHost& host, Prompter& prompter, QWidget* parent = nullptr);
  ~FindInFilesDialog() override;

  // ------------------------------------------------------------ properties
  QString searchString() const;
  void setSearchString(const QString& text);
  QString replaceString() const;
  void setReplaceString(const QString& text);
  QString fileNameText() const;
  void setFileNameText(const QString& text);
  bool contentWholeWord() const;
  void setContentWholeWord(bool on);
  bool contentMatchCase() const;
  void setContentMatchCase(bool on);
  bool subDirs() const;
  void setSubDirs(bool on);
  std::string currentDirectory() const;
  void setCurrentDirectory(const std::string& dir);

  // One row per filter; the C/C++/Vx list is selected (else the first);
  // with none the box holds the single row "All files".
  void setFilters(std::vector<SearchFileFilter> filters);
  const std::vector<SearchFileFilter>& filters() const { return filters_; }
  int sizeFilters() const { return static_cast<int>(filters_.size()); }
  int filter() const;
  void setFilter(int index);

  FindInFilesMode mode() const;
  // Selects the Directory row, the Workspace row or the first project row.
  void setMode(FindInFilesMode mode);
  // The folder (directory mode) and project (project mode) of the last search started.
  const std::string& findDir() const { return findDir_; }
  Project* findProject() const { return findProject_; }

  bool replaceMode() const { return replaceMode_; }
  void setReplaceMode(bool on);
  // A project search starts at this node of the chosen project (null: the whole project).
  void setProjectNode(const ProjectNode* node) { projectNode_ = node; }

  void AddProjectItem(Project& project);
  void RemoveProjectItem(Project& project);
  void Show();

  // The Find (Replace) button: checks the criteria, stops a running search,
  // and starts the new one. False when a question refused it.
  bool StartSearch();

  // FindInFilesControl
  bool IsRunning() const override { return thread_.active(); }
  void RequestStop() override;
  void StopAndWait() override;

  SearchThread& searchThread() { return thread_; }
  // Applies the writes the search posted so far (normally the event loop does).
  void FlushLog() { poster_.Flush(); }

  // Controls, for tests and for the shell's accessibility names.
  QComboBox* findInBox() const { return findIn_; }
  QComboBox* filterBox() const { return filterBox_; }
  QLineEdit* whereEdit() const { return where_; }
  QLineEdit* whatEdit() const { return what_; }
  QLineEdit* replaceEdit() const { return replace_; }
  QLineEdit* nameEdit() const { return name_; }
  QPushButton* actionButton() const { return action_; }
  QPushButton* cancelButton() const { return cancel_; }
  QWidget* replaceRow() const;

 private:
  void UpdateTexts();
  void Browse();
  bool ConfirmOutsideFiles(const std::string& title, std::vector<SearchItem>& items);
  int ProjectRow(const Project& project) const;

  FindInFilesHost& host_;
  Prompter& prompter_;
  PostingLogSink poster_;
  SearchThread thread_;  // after poster_: it stops before the sink goes

  std::vector<SearchFileFilter> filters_;
  std::string findDir_;
  Project* findProject_ = nullptr;
  const ProjectNode* projectNode_ = nullptr;
  bool replaceMode_ = false;

  QComboBox* findIn_;
  QLineEdit* where_;
  QToolButton* browse_;
  QCheckBox* subDirs_;
  QComboBox* filterBox_;
  QLineEdit* name_;
  QLineEdit* what_;
  QLabel* replaceLabel_;
  QLineEdit* replace_;
  QCheckBox* wholeWord_;
  QCheckBox* matchCase_;
  QPushButton* action_;
  QPushButton* cancel_;
};

}  // namespace vide

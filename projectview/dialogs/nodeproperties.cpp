/*
 * Shows a project node's name and path and writes edits straight into the node when a box loses
 * focus, on Enter, on Escape and on closing. A new name is checked for conflicts, then the file on
 * disk is renamed, then the node, and then the project is saved; when the save fails the steps are
 * taken back. The mode decides what the keys mean: for a new file or folder Escape deletes the
 * node, and only Enter marks the project as modified. Path edits change the node alone and move
 * nothing on disk.
 */
#include "projectview/dialogs/nodeproperties.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "project/node.h"
#include "project/project.h"
#include "projectview/dialogs/projectsettings.h"
#include "runtime/sys/path.h"

namespace vide::pdialogs {

namespace sys = vardo::sys;
using dialogs::Q;
using dialogs::S;
using dialogs::T;

namespace {
// More than a look: the edit handlers test the read-only state and ignore a box that has it.
void SetReadOnlyLook(QLineEdit* box) {
  box->setReadOnly(true);
  QPalette p = box->palette();
  p.setColor(QPalette::Base, QColor(0xE5, 0xEA, 0xF5));
  box->setPalette(p);
}
// Follows links and accepts regular files only, so a folder of the same name is not taken for the
// node's file.
bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

NodeProperties::NodeProperties(ProjectDialogsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setWindowTitle(T("Properties"));
  dialogs::SetDialogBackground(*this);
  setModal(true);
  // Made in this order so that Tab goes name, path, absolute path.
  nameBox = new QLineEdit(this);
  pathBox = new QLineEdit(this);
  absolutePathBox = new QLineEdit(this);
  auto* nameLabel = new QLabel(T("&Name"), this);
  nameLabel->setBuddy(nameBox);
  auto* pathLabel = new QLabel(T("&Path"), this);
  pathLabel->setBuddy(pathBox);
  absolutePathLabel = new QLabel(T("&Absolute Path"), this);
  absolutePathLabel->setBuddy(absolutePathBox);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(2);
  const std::pair<QLabel*, QLineEdit*> rows[] = {
      {nameLabel, nameBox}, {pathLabel, pathBox}, {absolutePathLabel, absolutePathBox}};
  for (const auto& [label, box] : rows) {
    if (column->count()) column->addSpacing(8);
    column->addWidget(label);
    column->addWidget(box);
  }
  column->addStretch(1);
  // Wide enough for a path; only as tall as the rows shown.
  setMinimumWidth(fontMetrics().averageCharWidth() * 48);
  SetReadOnlyLook(absolutePathBox);
  // editingFinished can also fire when nothing was typed. The modified flag is set by typing and
  // cleared by setText, so filling a box from code does not count as an edit.
  connect(nameBox, &QLineEdit::editingFinished, this, [this] {
    if (nameBox->isModified()) OnNameModified();
  });
  connect(pathBox, &QLineEdit::editingFinished, this, [this] {
    if (pathBox->isModified()) OnPathModified();
  });
}

// Fills the boxes and adapts the rows to the node's type: a project's path and a resources node's
// name are fixed, and folders and resources show no absolute path. Nothing here unlocks or shows a
// row again, so a window suits one node.
void NodeProperties::setNode(ProjectNode* node) {
  node_ = node;
  topNode_ = node ? node->root() : nullptr;
  if (!node) return;
  if (node->type == NodeTypes::project) {
    SetReadOnlyLook(pathBox);
  } else if (node->type == NodeTypes::folder || node->type == NodeTypes::resources) {
    absolutePathBox->hide();
    absolutePathLabel->hide();
    if (node->type == NodeTypes::resources) SetReadOnlyLook(nameBox);
  }
  // The layout is brought up to date first, so that the size hint no longer counts the rows just
  // hidden.
  layout()->activate();
  resize(std::max(width(), minimumSizeHint().width()), sizeHint().height());
  setWindowTitle(Q(node->name) + T(" Properties"));
  nameBox->setText(Q(node->name));
  pathBox->setText(node->hasPath() ? Q(sys::GetSystemPathBuffer(node->path())) : QString());
  if (node->type != NodeTypes::folder && node->type != NodeTypes::resources)
    absolutePathBox->setText(Q(AbsolutePath()));
  nameBox->setModified(false);
  pathBox->setModified(false);
}

// Joins the project's path, the node's own path if it has one, and the name: "/home/u/app", "src"
// and "a.cpp" give "/home/u/app/src/a.cpp". For the project node its path is not added twice, and
// the name gets the project extension.
std::string NodeProperties::AbsolutePath() const {
  std::string path = topNode_->path();
  if (node_ != topNode_ && node_->hasPath()) path = sys::PathCat(path, node_->path());
  path = sys::PathCat(path, node_->name);
  if (node_ == topNode_) path = sys::ChangeExtension(path, ProjectExtension);
  return sys::GetSystemPathBuffer(path);
}

// Takes over text still in the boxes when a key or closing ends the window before they lose focus.
// Edits already handled have a cleared flag and are not applied twice.
void NodeProperties::CommitEdits() {
  if (!node_) return;
  if (nameBox->isModified()) OnNameModified();
  if (pathBox->isModified()) OnPathModified();
}

// True when the typed name stands, false when the old one was put back. Only the last part of the
// typed text counts, so a folder typed before the name is dropped.
bool NodeProperties::OnNameModified() {
  // Cleared before anything else, because a question below takes the focus from the box, which
  // could otherwise start the same edit again.
  nameBox->setModified(false);
  if (!node_ || nameBox->isReadOnly()) return false;
  const std::string typed = S(nameBox->text());
  const std::string newName = sys::GetLastDirectory(typed);
  const std::string oldName = node_->name;
  if (newName == oldName) {
    nameBox->setText(Q(oldName));
    return true;
  }
  // While it is checked the node has no name, so that it does not meet itself.
  node_->name.clear();
  // An empty name is refused in the same way as a duplicate. Siblings of any type must differ; a
  // file name is also checked against the whole project, with the exclusion information and
  // whether it lies in the resources taken into account.
  bool conflict = newName.empty();
  if (!conflict && node_->parent)
    for (const auto& sibling : node_->parent->files)
      if (sibling.get() != node_ && sibling->name == newName) conflict = true;
  if (!conflict && node_->type == NodeTypes::file) {
    ExclusionMap exclusion;
    node_->CollectExclusionInfo(exclusion, nullptr);
    conflict = topNode_->FindSameNameConflict(newName, node_->isInResources(), exclusion, nullptr) != nullptr;
  }
  if (conflict) {
    node_->name = oldName;
    host_.prompter().Ask(newName, S(T("File with same name already in project.")), PromptButtons::ok);
    nameBox->setText(Q(oldName));
    return false;
  }
  // The old name returns before the disk is touched, since RenameOnDisk builds the current file
  // path from the node.
  node_->name = oldName;
  // Three results are told apart: no value means refused or failed, an empty string means that no
  // file was renamed, and any other string is the old path, needed to undo the rename.
  const std::optional<std::string> renamedFrom = RenameOnDisk(newName);
  if (!renamedFrom) {
    nameBox->setText(Q(oldName));
    return false;
  }
  SetName(newName);
  // False means that the file has its old name again, so the node goes back to it too.
  if (!renamedFrom->empty() && !SaveRename(*renamedFrom, oldName)) {
    SetName(oldName);
    return false;
  }
  return true;
}

// Sets the name and all that follows from it; it also serves to put an old name back, so it asks
// nothing and checks nothing.
void NodeProperties::SetName(const std::string& newName) {
  node_->name = newName;
  if (node_->type == NodeTypes::file) node_->icon = SelectFileIcon(newName);
  setWindowTitle(Q(newName) + T(" Properties"));
  nameBox->setText(Q(newName));
  if (node_->type == NodeTypes::folder) {
    // A folder's path ends in its name: "ui" inside a folder with path "src" gets "src/ui".
    // Directly below the project node, which has no parent, it is just "ui".
    const ProjectNode* parent = node_->parent;
    const std::string parentPath = parent && parent->parent ? parent->path() : std::string();
    node_->setPath(parentPath.empty() ? newName : sys::PathCatSlash(parentPath, newName));
    pathBox->setText(Q(sys::GetSystemPathBuffer(node_->path())));
  }
  if (node_ == topNode_ && topNode_->owner)
    // The project node is the project file: its name follows.
    topNode_->owner->setFilePath(sys::PathCat(topNode_->path(), sys::ChangeExtension(newName, ProjectExtension)));
  UpdateAbsolutePath();
}

std::optional<std::string> NodeProperties::RenameOnDisk(const std::string& newName) {
  // A file of the project that exists is renamed with its node, so that the
  // project still names its file; a node without a file yet is only renamed.
  if (node_->type != NodeTypes::file || mode != NodePropertiesMode::normal || !node_->project()) return std::string();
  const std::string from = node_->GetFullFilePath(true, true);
  // Without a regular file at the old path there is nothing to rename, and the empty string lets
  // the node's name change alone.
  if (!IsFile(from)) return std::string();
  const std::string to = sys::PathCatSlash(sys::StripLastDirectory(from), newName);
  struct stat st {};
  // lstat also finds a dangling link, which a rename would replace just as it would a file. A
  // folder cannot be replaced by a file, so that case ends here without a question.
  if (::lstat(to.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      host_.prompter().Ask(newName, S(T("A folder of that name is in the way; the file was not renamed.")),
                           PromptButtons::ok);
      return std::nullopt;
    }
    const std::string question = S(T("The file %1 already exists.\nReplace it with %2?").arg(Q(to), Q(from)));
    if (host_.prompter().Ask(newName, question, PromptButtons::yesNo) != PromptAnswer::yes) return std::nullopt;
  }
  std::string error;
  if (!host_.RenameFile(from, to, &error)) {
    host_.prompter().Ask(newName, S(T("The file %1 could not be renamed: %2").arg(Q(from), Q(error))),
                         PromptButtons::ok);
    return std::nullopt;
  }
  return from;
}

// Returns whether the new name stands, which is not the same as whether the save worked.
bool NodeProperties::SaveRename(const std::string& from, const std::string& oldName) {
  // The file on disk has its new name: the project file names it so at once,
  // or the file gets its old name back. The two never disagree.
  Project& project = *node_->project();
  // The node already carries the new name, so this is the file's present path.
  const std::string to = node_->GetFullFilePath(true, true);
  std::string error;
  if (host_.SaveProject(project, &error)) {
    host_.ShowStatus(S(T("%1 was renamed to %2 on disk, and the project %3 was saved with the new name.")
                           .arg(Q(oldName), Q(node_->name), Q(project.filePath()))));
    return true;
  }
  std::string back;
  const bool restored = host_.RenameFile(to, from, &back);
  const QString why = Q(error.empty() ? S(T("Error writing project file")) : error);
  host_.prompter().Ask(node_->name,
                       restored ? S(T("The project %1 could not be saved (%2), so the file keeps its name %3.")
                                        .arg(Q(project.filePath()), why, Q(from)))
                                : S(T("The project %1 could not be saved (%2), and the file could not get its name %3 "
                                      "back (%4); it is now %5.")
                                        .arg(Q(project.filePath()), why, Q(from), Q(back), Q(to))),
                       PromptButtons::ok);
  // If the file got its old name back, the caller must restore the node's name. If it did not, the
  // node keeps the new name, because that is what the file is called.
  return !restored;
}

// rename replaces an existing target in one step, but it cannot move a file to another file
// system. errno is read at once, before another call can change it.
bool ProjectDialogsHost::RenameFile(const std::string& from, const std::string& to, std::string* error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

void NodeProperties::OnPathModified() {
  pathBox->setModified(false);
  if (!node_ || pathBox->isReadOnly()) return;
  node_->setPath(sys::CopyUnixPath(S(pathBox->text())));
  // A resources node has no absolute path to refresh, so it is marked as modified here and leaves
  // early.
  if (node_->type == NodeTypes::resources) {
    host_.SetProjectViewModified();
    topNode_->modified = true;
    host_.RedrawProjectView();
    return;
  }
  UpdateAbsolutePath();
}

// Called after each change of name or path other than a resources path. In normal mode it also
// marks the project and, for a file, its configurations as modified. For a new node that waits for
// Enter, since Escape may still take the node back.
void NodeProperties::UpdateAbsolutePath() {
  if (node_->type != NodeTypes::folder && node_->type != NodeTypes::resources)
    absolutePathBox->setText(Q(AbsolutePath()));
  nameBox->setModified(false);
  pathBox->setModified(false);
  Project* project = node_->project();
  if (project && mode == NodePropertiesMode::normal) {
    host_.SetProjectViewModified();
    topNode_->modified = true;
    host_.RedrawProjectView();
    if (node_->type == NodeTypes::file) project->ModifiedAllConfigs(true, false, false, true);
  }
}

// Returns true when the key was used up. Without a node it uses none, which lets reject fall
// through to QDialog.
bool NodeProperties::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!node_) return false;
  if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    // Escape does not discard edits: on an existing node they are kept, and only a new node is
    // taken back.
    CommitEdits();
    if (mode == NodePropertiesMode::newFile || mode == NodePropertiesMode::newFolder) {
      host_.DeleteNode(*node_);
      // The node is gone, so the pointer is cleared; a later CommitEdits or key then finds no node
      // and does nothing.
      node_ = nullptr;
      takenBack_ = true;
    }
    done(QDialog::Rejected);
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Must come first, as the file path below is built from the node's name and path.
    CommitEdits();
    Project* project = node_->project();
    if (mode == NodePropertiesMode::newFile) {
      const std::string full = node_->GetFullFilePath(true, true);
      // An existing file is opened; for one not there yet an editor with that path is made. Ctrl
      // and Shift held together ask for opening without parsing.
      if (IsFile(full))
        host_.OpenNode(*node_, (modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier));
      else
        host_.NewCodeEditor(sys::GetSystemPathBuffer(full));
    }
    if (mode == NodePropertiesMode::newFile || mode == NodePropertiesMode::newFolder) {
      host_.SetProjectViewModified();
      topNode_->modified = true;
      if (mode == NodePropertiesMode::newFile && project) project->ModifiedAllConfigs(true, false, true, true);
    }
    done(QDialog::Accepted);
    return true;
  }
  return false;
}

void NodeProperties::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown(event->key(), event->modifiers())) return;
  QDialog::keyPressEvent(event);
}

void NodeProperties::reject() {
  // Escape arrives here through QDialog's own key handling.
  if (!OnKeyDown(Qt::Key_Escape, Qt::NoModifier)) QDialog::reject();
}

// QDialog's own closeEvent would call reject, which here takes the Escape route and deletes a new
// node. Accepting the event directly keeps the node with its edits.
void NodeProperties::closeEvent(QCloseEvent* event) {
  CommitEdits();
  event->accept();
}

// Blocks until the window closes. In the modes for a new file or folder Escape deletes the node,
// so the caller must not use its reference afterwards without checking that the node still exists.
void ShowNodeProperties(ProjectDialogsHost& host, ProjectNode& node, NodePropertiesMode mode, QWidget* parent) {
  NodeProperties window(host, parent);
  window.mode = mode;
  window.setNode(&node);
  window.exec();
}

}  // namespace vide::pdialogs

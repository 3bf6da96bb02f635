// The node properties window: the name and folder path of one node of the
// project tree, and its absolute path. Edits apply to the node at once. The
// project view also opens it right after adding an untitled file or folder,
// so that the user names it: Escape then takes the new node back.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "projectview/dialogs/dialogshost.h"

class QLabel;
class QLineEdit;

namespace vide::pdialogs {

enum class NodePropertiesMode : int { normal = 0, newFile = 1, newFolder = 2 };

class NodeProperties : public QDialog {
  Q_OBJECT
 public:
  explicit NodeProperties(ProjectDialogsHost& host, QWidget* parent = nullptr);

  NodePropertiesMode mode = NodePropertiesMode::normal;
  ProjectNode* node() const { return node_; }
  // Fills the window for a node.
  void setNode(ProjectNode* node);

  QLineEdit* nameBox = nullptr;
  QLineEdit* pathBox = nullptr;
  QLineEdit* absolutePathBox = nullptr;
  QLabel* absolutePathLabel = nullptr;

  // Notifies pending edits of both boxes.
  void CommitEdits();
  // A rename; false when refused (the old name stays).
  bool OnNameModified();
  void OnPathModified();
  void UpdateAbsolutePath();
  // Escape and Enter as the window takes them; false for other keys.
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // True when Escape took a new node back (the node is gone).
  bool nodeTakenBack() const { return takenBack_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  std::string AbsolutePath() const;
  // The node, its icon, the window's title and boxes take the name.
  void SetName(const std::string& name);
  // The node's file renamed on disk to `newName` (asked first when that name
  // is taken): its old path, "" when the node has no file to rename, none
  // when the file stays as it was.
  std::optional<std::string> RenameOnDisk(const std::string& newName);
  // After the node took the name of the file renamed from `from`: the
  // project saved with it (and the user told), or, when it cannot be, the
  // file renamed back; false when the node keeps `oldName`.
  bool SaveRename(const std::string& from, const std::string& oldName);
  ProjectDialogsHost& host_;
  ProjectNode* node_ = nullptr;
  ProjectNode* topNode_ = nullptr;
  bool takenBack_ = false;
};

// Runs the window modally for `node` in `mode`.
void ShowNodeProperties(ProjectDialogsHost& host, ProjectNode& node, NodePropertiesMode mode, QWidget* parent);

}  // namespace vide::pdialogs

// The tool bar above the workspace window: buttons bound to the menu
// items' QActions (so a button follows its item's icon, enabled state and
// command), then the active configuration, compiler and bit-depth boxes.
#pragma once

#include <QToolBar>

class QComboBox;

namespace vide {

class IDEWorkSpace;

class IDEToolbar : public QToolBar {
  Q_OBJECT
public:
  explicit IDEToolbar(QWidget* parent = nullptr);

  // Adds the buttons for the workspace window's items and the three boxes.
  void Bind(IDEWorkSpace& ide);

  QComboBox* activeConfig() const { return activeConfig_; }
  QComboBox* activeCompilers() const { return activeCompilers_; }
  QComboBox* activeBitDepth() const { return activeBitDepth_; }

  void OnActiveConfigSelect(int row);
  void OnActiveCompilerSelect(int row);
  void OnActiveBitDepthSelect(int row);

private:
  IDEWorkSpace* ide_ = nullptr;
  QComboBox* activeConfig_ = nullptr;
  QComboBox* activeCompilers_ = nullptr;
  QComboBox* activeBitDepth_ = nullptr;
};

}  // namespace vide

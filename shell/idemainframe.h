// The IDE's top-level frame: the tool bar stacked above the workspace
// window, which fills the rest with the documents and the docked views.
#pragma once

#include <QMainWindow>

namespace vide {

class IDEToolbar;
class IDEWorkSpace;

class IDEMainFrame : public QMainWindow {
  Q_OBJECT
public:
  IDEMainFrame();
  ~IDEMainFrame() override;

  IDEToolbar* toolBar = nullptr;
  IDEWorkSpace* ideWorkSpace = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace vide

/*
 * Builds the main window around two children that need each other, and ties closing and teardown
 * to the workspace. The tool bar is made first but stays empty until the workspace exists, because
 * Bind takes its buttons from the workspace's actions; SetToolBar then gives the workspace the
 * link back.
 */
#include "shell/idemainframe.h"

#include <QCloseEvent>
#include <QIcon>
#include <QStatusBar>

#include "shell/idetoolbar.h"
#include "shell/ideworkspace.h"
#include "shell/resources.h"
#include "shell/translate.h"

namespace vide {

IDEMainFrame::IDEMainFrame() {
  InitShellResources();
  setObjectName("ideMainFrame");
  setWindowTitle(tr("Vardo IDE"));
  setWindowIcon(QIcon(":/icon.svg"));
  setMinimumSize(600, 300);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(229, 234, 245));
  setPalette(pal);
  setDockNestingEnabled(true);
  statusBar()->setObjectName("statusBar");

  toolBar = new IDEToolbar(this);
  addToolBar(Qt::TopToolBarArea, toolBar);
  ideWorkSpace = new IDEWorkSpace(*this);
  setCentralWidget(ideWorkSpace);
  toolBar->Bind(*ideWorkSpace);
  ideWorkSpace->SetToolBar(toolBar);
}

IDEMainFrame::~IDEMainFrame() {
  // The workspace window goes first: its shut-down still reaches the tool bar and the docks.
  delete ideWorkSpace;
  // Cleared so that the null check in closeEvent holds.
  ideWorkSpace = nullptr;
}

void IDEMainFrame::closeEvent(QCloseEvent* event) {
  // A false result from OnClose vetoes the close, and the window stays open.
  if (ideWorkSpace && !ideWorkSpace->OnClose()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace vide

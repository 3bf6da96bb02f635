/*
 * Fills the tool bar from the workspace's own actions and passes the choices made in three combo
 * boxes back to the workspace. Construction only sets up an empty bar; Bind must follow once the
 * workspace has its actions, and it stores the pointer that the selection handlers use. Buttons
 * share their QAction with the workspace, so their triggering needs no code here.
 */
#include "shell/idetoolbar.h"

#include <QComboBox>

#include "shell/ideworkspace.h"
#include "shell/translate.h"

namespace vide {

namespace {
// The widget has no parent yet; addWidget gives it to the tool bar, which then owns it.
QWidget* Spacer(int width) {
  auto* w = new QWidget;
  w->setFixedWidth(width);
  return w;
}
}  // namespace

IDEToolbar::IDEToolbar(QWidget* parent) : QToolBar(parent) {
  setObjectName("toolBar");
  setWindowTitle(tr("Tool Bar"));
  setMovable(false);
  setIconSize(QSize(16, 16));
}

// Meant to run once: a second call would append another set of separators, spacers and combo boxes
// and leave the members pointing at the new boxes.
void IDEToolbar::Bind(IDEWorkSpace& ide) {
  ide_ = &ide;
  // The tool tips live on the actions: a QToolButton takes its tip from its action.
  auto button = [this](QAction* item, const char* tip) {
    item->setToolTip(vide::tr(tip));
    addAction(item);
  };
  button(ide.fileNewItem, "New file");
  button(ide.fileOpenItem, "Open file");
  button(ide.fileSaveItem, "Save file");
  button(ide.fileSaveAllItem, "Save all");
  addSeparator();
  button(ide.projectNewItem, "New project");
  button(ide.projectOpenItem, "Open project");
  button(ide.projectAddItem, "Add project to workspace");
  addSeparator();
  button(ide.projectBuildItem, "Build project");
  button(ide.projectLinkItem, "Relink project");
  button(ide.projectRebuildItem, "Rebuild project");
  button(ide.projectCleanItem, "Clean project");
  button(ide.projectRegenerateItem, "Regenerate Makefile");
  button(ide.projectRunItem, "Run");
  addSeparator();
  button(ide.debugStartItem, "Start");
  button(ide.debugRestartItem, "Restart");
  button(ide.debugBreakItem, "Break");
  button(ide.debugStopItem, "Stop");
  button(ide.debugStepIntoItem, "Step Into");
  button(ide.debugStepOverItem, "Step Over");
  button(ide.debugStepOutItem, "Step Out");
  button(ide.debugSkipStepOverItem, "Step Over Skipping Breakpoints");
  addSeparator();

  addWidget(Spacer(4));
  activeConfig_ = new QComboBox;
  activeConfig_->setObjectName("activeConfig");
  activeConfig_->setToolTip(vide::tr("Active Configuration(s)"));
  activeConfig_->setFixedWidth(160);
  // Starts empty and disabled, so nothing can be chosen until it is filled and enabled.
  activeConfig_->setEnabled(false);
  addWidget(activeConfig_);
  addWidget(Spacer(4));
  activeCompilers_ = new QComboBox;
  activeCompilers_->setObjectName("activeCompilers");
  activeCompilers_->setToolTip(vide::tr("Active Compiler"));
  activeCompilers_->setFixedWidth(160);
  activeCompilers_->setEnabled(false);
  addWidget(activeCompilers_);
  activeBitDepth_ = new QComboBox;
  activeBitDepth_->setObjectName("activeBitDepth");
  activeBitDepth_->setToolTip(vide::tr("Active Bit Length"));
  activeBitDepth_->setFixedWidth(60);
  activeBitDepth_->setEnabled(false);
  // The number is the item's data, which the handler reads instead of the translated label: "32
  // bit" in row 1 yields 32, and "Auto" yields 0.
  activeBitDepth_->addItem(vide::tr("Auto"), 0);
  activeBitDepth_->addItem(vide::tr("32 bit"), 32);
  activeBitDepth_->addItem(vide::tr("64 bit"), 64);
  activeBitDepth_->setCurrentIndex(0);
  addWidget(activeBitDepth_);
  addWidget(Spacer(4));

  // activated: chosen by the user, not by our own refills.
  connect(activeConfig_, &QComboBox::activated, this, &IDEToolbar::OnActiveConfigSelect);
  connect(activeCompilers_, &QComboBox::activated, this, &IDEToolbar::OnActiveCompilerSelect);
  connect(activeBitDepth_, &QComboBox::activated, this, &IDEToolbar::OnActiveBitDepthSelect);
}

// The item's text is itself the key passed to the workspace model, so the entries must be exact
// configuration names. With no workspace open the choice is dropped.
void IDEToolbar::OnActiveConfigSelect(int row) {
  if (!ide_ || row < 0) return;
  WorkspaceModel* ws = ide_->workspace();
  if (!ws) return;
  // "(Mixed)" names no configuration, so choosing it changes none.
  ws->SelectActiveConfig(activeConfig_->itemText(row).toStdString());
}

void IDEToolbar::OnActiveCompilerSelect(int row) {
  if (!ide_ || row < 0) return;
  // The nullopt marks the bit depth as not chosen here, so the call carries a compiler name alone.
  ide_->SelectCompilerOrBitDepth(activeCompilers_->itemText(row).toStdString(), std::nullopt);
}

void IDEToolbar::OnActiveBitDepthSelect(int row) {
  if (!ide_ || row < 0) return;
  // The mirror case: no compiler is given, just the depth. Auto arrives as a present value of 0,
  // which differs from nullopt.
  ide_->SelectCompilerOrBitDepth(std::nullopt, activeBitDepth_->itemData(row).toInt());
}

}  // namespace vide

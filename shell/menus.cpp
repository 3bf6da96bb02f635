// The menu table of the workspace window: every menu and fixed item in
// menu-bar order, with its mnemonic, accelerator, icon and first state. What
// the items do is joined in shell/commands.cpp; how their state follows the
// IDE is shell/menustate.cpp. The tool bar shows these same items
// (IDEToolbar::Bind).
#include "shell/menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/translate.h"

namespace vide {

// Doubles each ampersand first, because Qt would take a single one as a mnemonic mark, then puts
// one mark before the first match of the letter in either case. "Save All" with 'L' matches at
// index 6 and gives "Save A&ll". The search runs on the text as passed in, which callers have
// already translated, so a translation without the letter comes back with no mnemonic. A mnemonic
// of 0 asks for none.
QString WithMnemonic(const QString& text, char mnemonic) {
  QString t = text;
  t.replace("&", "&&");
  if (!mnemonic) return t;
  const int at = t.indexOf(QChar(mnemonic), 0, Qt::CaseInsensitive);
  if (at >= 0) t.insert(at, '&');
  return t;
}

// MenuPlacement ------------------------------------------------------------

QList<QAction*> MenuPlacement::merged() const {
  QList<QAction*> out;
  // A QPointer turns null when its action is destroyed, so actions deleted since the merge are
  // left out of the result.
  for (const QPointer<QAction>& a : merged_)
    if (a) out.push_back(a);
  return out;
}

// Replaces what this placement showed before with the given actions, keeping their order. The
// actions are only shown in the menu and remembered through QPointer, so their owner may delete
// them while they are merged.
void MenuPlacement::Merge(const QList<QAction*>& actions) {
  Clear();
  // A placement with no menu ignores the call, and Clear does the same.
  if (!menu_) return;
  for (QAction* a : actions) {
    // Each action goes directly before the anchor, thus after the ones inserted before it: A, B, C
    // end up as A, B, C, anchor. Without an anchor they are appended at the end.
    if (anchor_)
      menu_->insertAction(anchor_, a);
    else
      menu_->addAction(a);
    merged_.push_back(a);
  }
  // With no anchor the menu is treated as this placement's alone and shows only while it has
  // something in it. With an anchor the menu has items of its own, so its visibility is left
  // alone.
  if (!anchor_) menu_->menuAction()->setVisible(!merged_.isEmpty());
}

// Takes the actions out of the menu without deleting them. The anchor is not in merged_, so it
// stays and marks the place for the next Merge.
void MenuPlacement::Clear() {
  if (!menu_) return;
  for (const QPointer<QAction>& a : merged_)
    if (a) menu_->removeAction(a);
  merged_.clear();
  if (!anchor_) menu_->menuAction()->setVisible(false);
}

// Menu table ---------------------------------------------------------------------

QAction* IDEWorkSpace::Item(QMenu* menu, const char* text, char mnemonic, const QKeySequence& accel,
                            const char* icon, bool enabled) {
  // The workspace is the parent, so the item is deleted with it and CreateMenus can find it with
  // findChildren, even when it is in no menu. The call names vide::tr in full because a plain tr
  // inside a QObject class would be QObject's own.
  auto* a = new QAction(WithMnemonic(vide::tr(text), mnemonic), this);
  if (!accel.isEmpty()) a->setShortcut(accel);
  // The path is relative to the resource root: "actions/run.svg" becomes ":/actions/run.svg".
  if (icon) a->setIcon(QIcon(QString(":/") + icon));
  a->setEnabled(enabled);
  if (menu) menu->addAction(a);
  return a;
}

// With a parent the menu becomes an entry at the parent's current end. Without one it joins
// menus_, whose order becomes the menu bar's order.
QMenu* IDEWorkSpace::SubMenu(QMenu* parent, const char* text, char mnemonic, bool translate) {
  auto* m = new QMenu(WithMnemonic(translate ? vide::tr(text) : QString::fromUtf8(text), mnemonic), this);
  if (parent)
    parent->addMenu(m);
  else
    menus_.push_back(m);
  return m;
}

// Builds the table from top to bottom. Items are appended, so the order of the calls is the order
// on screen, and moving a line moves its item. It is meant to run once, as another run would
// append a second set of menus to menus_.
void IDEWorkSpace::CreateMenus() {
  using K = QKeySequence;
  const bool off = false;

  fileMenu = SubMenu(nullptr, "File", 'F');
  fileNewItem = Item(fileMenu, "New", 'N', K("Ctrl+N"), "actions/docNew.svg");
  fileOpenItem = Item(fileMenu, "Open...", 'O', K("Ctrl+O"), "actions/docOpen.svg");
  fileCloseItem = Item(fileMenu, "Close", 'C', K("Ctrl+F4"));
  fileMenu->addSeparator();
  fileSaveItem = Item(fileMenu, "Save", 'S', K("Ctrl+S"), "actions/docSave.svg");
  fileSaveAsItem = Item(fileMenu, "Save As...", 'A');
  fileSaveAllItem = Item(fileMenu, "Save All", 'L', {}, "actions/docSaveAll.svg");
  fileMenu->addSeparator();
  findInFilesItem = Item(fileMenu, "Find In Files...", 'F', K("Ctrl+Shift+F"));
  replaceInFilesItem = Item(fileMenu, "Replace In Files...", 'E', K("Ctrl+Shift+R"));
  fileMenu->addSeparator();
  globalSettingsItem = Item(fileMenu, "Global Settings...", 'G');
  fileMenu->addSeparator();
  recentFilesMenu = SubMenu(fileMenu, "Recent Files", 'R');
  recentProjectsMenu = SubMenu(fileMenu, "Recent Projects", 'P');
  fileMenu->addSeparator();
  exitItem = Item(fileMenu, "Exit", 'X', K("Alt+F4"));

  editMenu_ = SubMenu(nullptr, "Edit", 'E');
  editMenuPlacement = MenuPlacement(editMenu_, nullptr);
  // Nothing is merged yet, so the menu starts hidden; a Merge with at least one action shows it.
  editMenu_->menuAction()->setVisible(false);

  projectMenu = SubMenu(nullptr, "Project", 'P');
  projectNewItem = Item(projectMenu, "New...", 'N', K("Ctrl+Shift+N"), "actions/projNew.svg");
  projectOpenItem = Item(projectMenu, "Open...", 'O', K("Ctrl+Shift+O"), "actions/projOpen.svg");
  // F7 is also the key of Build below. Qt triggers neither of two enabled actions that share a key
  // in the same context, so code that enables one must keep the other disabled. Both start
  // disabled.
  projectQuickItem = Item(projectMenu, "Quick...", 'Q', K("F7"), nullptr, off);
  projectAddItem = Item(projectMenu, "Add project to workspace...", 'A', K("Ctrl+Shift+A"), "actions/projAdd.svg", off);
  projectCloseItem = Item(projectMenu, "Close", 'C', {}, nullptr, off);
  projectMenu->addSeparator();
  projectSettingsItem = Item(projectMenu, "Settings...", 'S', K("Alt+F7"), nullptr, off);
  projectMenu->addSeparator();
  projectBrowseItem = Item(projectMenu, "Browse Project Folder", 'P', {}, nullptr, off);
  projectMenu->addSeparator();
  projectRunItem = Item(projectMenu, "Run", 'R', K("Ctrl+F5"), "actions/run.svg", off);
  projectBuildItem = Item(projectMenu, "Build", 'B', K("F7"), "actions/build.svg", off);
  projectLinkItem = Item(projectMenu, "Relink", 'L', {}, "actions/relink.svg", off);
  projectRebuildItem = Item(projectMenu, "Rebuild", 'D', K("Shift+F7"), "actions/rebuild.svg", off);
  projectCleanTargetItem = Item(projectMenu, "Clean Target", 'G', {}, "actions/clean.svg", off);
  projectCleanItem = Item(projectMenu, "Clean", 'E', {}, "actions/clean.svg", off);
  projectRealCleanItem = Item(projectMenu, "Real Clean", 0, {}, "actions/clean.svg", off);
  projectRegenerateItem = Item(projectMenu, "Regenerate Makefile", 'M', {}, "actions/regMakefile.svg", off);
  // In no menu: the project view's popup takes its icon and command from it.
  projectInstallItem = Item(nullptr, "Install", 'I', {}, "status/software-update-available.svg", off);

  debugMenu = SubMenu(nullptr, "Debug", 'D');
  debugStartItem = Item(debugMenu, "Start", 'S', K("F5"), "actions/debug.svg", off);
  debugRestartItem = Item(debugMenu, "Restart", 'R', K("Ctrl+Shift+F5"), "actions/restart.svg", off);
  debugBreakItem = Item(debugMenu, "Break", 'B', K(Qt::CTRL | Qt::Key_Pause), "actions/pause.svg", off);
  debugStopItem = Item(debugMenu, "Stop", 'P', K("Shift+F5"), "actions/stopDebug.svg", off);
  debugMenu->addSeparator();
  debugRubberDuckItem = Item(debugMenu, "Rubber Duck", 0, {}, nullptr, off);
  debugRubberDuckItem->setCheckable(true);
  debugMenu->addSeparator();
  debugStepIntoItem = Item(debugMenu, "Step Into", 'I', K("F11"), "actions/stepInto.svg", off);
  debugStepOverItem = Item(debugMenu, "Step Over", 'V', K("F10"), "actions/stepOver.svg", off);
  debugSkipStepOverItem = Item(debugMenu, "Step Over Skipping Breakpoints", 'E', K("Shift+F10"),
                               "actions/stepOverSkipBreak.svg", off);
  debugStepOutItem = Item(debugMenu, "Step Out", 'O', K("Shift+F11"), "actions/stepOut.svg", off);
  debugSkipStepOutItem = Item(debugMenu, "Step Out Skipping Breakpoints", 'N', K("Ctrl+Shift+F11"),
                              "actions/skipBreaks.svg", off);
  // The code editor's four Run To Cursor items go here while it is active.
  const char* rtc[4][2] = {{"Run To Cursor", "C"},
                           {"Run To Cursor Skipping Breakpoints", "U"},
                           {"Run To Cursor At Same Level", "L"},
                           {"Run To Cursor At Same Level Skipping Breakpoints", "G"}};
  // Every item gets its own hidden anchor and its own placement, so each can be filled or emptied
  // without shifting the others. The second string holds one letter, and its first character is
  // the mnemonic: 'C' for i = 0, 'U' for i = 1.
  for (int i = 0; i < 4; ++i) {
    QAction* anchor = Item(debugMenu, rtc[i][0], rtc[i][1][0]);
    anchor->setVisible(false);
    runToCursorPlacements[i] = MenuPlacement(debugMenu, anchor);
  }
  // Made after the loop, so a merged breakpoint item comes below the Run To Cursor items.
  QAction* toggleAnchor = Item(debugMenu, "Toggle Breakpoint", 'T');
  toggleAnchor->setVisible(false);
  toggleBreakpointPlacement = MenuPlacement(debugMenu, toggleAnchor);

  imageMenu_ = SubMenu(nullptr, "Image", 'I');
  imageMenuPlacement = MenuPlacement(imageMenu_, nullptr);
  // As with Edit, the menu stays out of sight until its placement receives actions.
  imageMenu_->menuAction()->setVisible(false);

  viewMenu = SubMenu(nullptr, "View", 'V');
  viewProjectViewItem = Item(viewMenu, "Project View", 'J', K("Alt+0"), nullptr, off);
  // View Designer and View Code share F8, and View Properties and View Methods share F4. Only one
  // of each pair may be enabled at a time, or the key triggers neither.
  viewDesignerItem = Item(viewMenu, "View Designer", 'D', K("F8"));
  viewCodeItem = Item(viewMenu, "View Code", 'C', K("F8"));
  viewPropertiesItem = Item(viewMenu, "View Properties", 'P', K("F4"));
  viewMethodsItem = Item(viewMenu, "View Methods", 'M', K("F4"));
  viewToolBoxItem = Item(viewMenu, "View Toolbox", 'X', K("F12"));
  viewOutputItem = Item(viewMenu, "Output", 'O', K("Alt+2"));
  viewWatchesItem = Item(viewMenu, "Watches", 'W', K("Alt+3"));
  viewThreadsItem = Item(viewMenu, "Threads", 'T', K("Alt+4"));
  viewBreakpointsItem = Item(viewMenu, "Breakpoints", 'B', K("Alt+5"));
  viewCallStackItem = Item(viewMenu, "Call Stack", 'S', K("Alt+7"));
  viewAllDebugViewsItem = Item(viewMenu, "All Debug Views", 'A', K("Alt+9"));
  viewMenu->addSeparator();
  viewColorPickerItem = Item(viewMenu, "Color Picker...", 'C', K("Ctrl+Shift+C"));
  viewMenu->addSeparator();
  driversMenu = SubMenu(viewMenu, "Graphics Driver", 'V');
  driverGroup_ = new QActionGroup(this);
  // Checking one driver item unchecks the other.
  driverGroup_->setExclusive(true);
  driverItems[0] = Item(driversMenu, "GDI", 0);
  driverItems[1] = Item(driversMenu, "OpenGL", 0);
  for (int i = 0; i < 2; ++i) {
    // Replaces the caption that Item passed through translation, so the driver names read the same
    // in every language.
    driverItems[i]->setText(i ? "OpenGL" : "GDI");
    driverItems[i]->setCheckable(true);
    // The item carries its index, 0 for GDI and 1 for OpenGL, so a handler can tell the choice
    // without reading the caption.
    driverItems[i]->setData(i);
    driverGroup_->addAction(driverItems[i]);
  }
  viewMenu->addSeparator();
  languageMenu = SubMenu(viewMenu, "Language", 'L', false);  // caption not translated
  // The menu and its group are still empty at this point. Items added to the group later exclude
  // one another.
  languageGroup_ = new QActionGroup(this);
  languageGroup_->setExclusive(true);

  windowMenu = SubMenu(nullptr, "Window", 'W');
  windowCloseAllItem = Item(windowMenu, "Close All", 'L');
  windowMenu->addSeparator();
  windowNextItem = Item(windowMenu, "Next", 'N', K("F6"));
  windowPreviousItem = Item(windowMenu, "Previous", 'P', K("Shift+F6"));
  windowMenu->addSeparator();
  windowCascadeItem = Item(windowMenu, "Cascade", 'C');
  windowTileHorizontallyItem = Item(windowMenu, "Tile Horizontally", 'H');
  windowTileVerticallyItem = Item(windowMenu, "Tile Vertically", 'V');
  windowArrangeIconsItem = Item(windowMenu, "Arrange Icons", 'A');
  windowMenu->addSeparator();
  windowWindowsItem = Item(windowMenu, "Windows...", 'W');

  helpMenu = SubMenu(nullptr, "Help", 'H');
  helpApiReferenceItem = Item(helpMenu, "API Reference", 'R', K("F1"));
  helpMenu->addSeparator();
  helpOrthemisItem = Item(helpMenu, "Vardo Orthemis [work in progress]", 'T');
  helpMenu->addSeparator();
  helpDocFolderItem = Item(helpMenu, "Documentation Folder", 'D');
  helpSamplesFolderItem = Item(helpMenu, "Samples Folder", 'S');
  helpExtrasFolderItem = Item(helpMenu, "Extras Folder", 'X');
  helpMenu->addSeparator();
  helpForumsItem = Item(helpMenu, "Community Forums", 'F');
  helpMenu->addSeparator();
  helpAboutItem = Item(helpMenu, "About...", 'A');

  // Hidden menus go in as well, so Edit and Image already hold their places when they are shown.
  // The shortcut loop that follows has to stay after the whole table, since it reaches only
  // actions that exist by then; ones created later keep their own context.
  for (QMenu* m : menus_) frame_.menuBar()->addMenu(m);
  // The shortcuts work wherever the focus is in the main window.
  for (QAction* a : findChildren<QAction*>()) a->setShortcutContext(Qt::ApplicationShortcut);
  // Adding the items to the frame itself ties their shortcuts to the window and not just to the
  // menu that lists them. The list is taken once and holds direct entries only: a submenu counts
  // as a single action, and actions merged later by a MenuPlacement are not added here.
  for (QMenu* m : menus_) frame_.addActions(m->actions());
}

}  // namespace vide

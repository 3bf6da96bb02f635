// The menu bar as the user meets it: every item with its mnemonic,
// accelerator, icon and initial state.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "shell/idemainframe.h"
#include "shell/idetoolbar.h"
#include "shell/ideworkspace.h"

namespace vide {
namespace {

// "Text|mnemonic|accelerator|icon|state": icon "i" when it has one; state
// "dis" when disabled, "hidden" when not in the menu now.
QStringList Dump(QMenu* menu, const QString& indent = "") {
  QStringList rows;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      rows << indent + "-";
      continue;
    }
    QString text = a->text();
    // Has to be read before the ampersands are removed below. For "&Close" Qt gives "Alt+C", which
    // is cut to "C"; a text without an ampersand leaves the field empty.
    const QString mnemonic = QKeySequence::mnemonic(text).toString().remove("Alt+");
    text.remove('&');
    QString row = indent + text + "|" + mnemonic + "|" + a->shortcut().toString() + "|" +
                  (a->icon().isNull() ? "" : "i") + "|";
    // Hidden is tested first, so an item that is both hidden and disabled reads "hidden".
    if (!a->isVisible())
      row += "hidden";
    else if (!a->isEnabled())
      row += "dis";
    rows << row;
    // A submenu's rows follow their parent, two spaces further in, as with GDI and OpenGL under
    // "Graphics Driver". A submenu with no entries adds no rows.
    if (a->menu()) rows << Dump(a->menu(), indent + "  ");
  }
  return rows;
}

TEST(Menus, TheMenuBarHoldsEveryMenuInOrder) {
  IDEMainFrame frame;
  QStringList top;
  // The ampersands are kept here, unlike in Dump, so the expected names carry their mnemonics.
  for (QAction* a : frame.menuBar()->actions()) top << a->text() + (a->isVisible() ? "" : " (hidden)");
  EXPECT_EQ(top, (QStringList{"&File", "&Edit (hidden)", "&Project", "&Debug", "&Image (hidden)", "&View", "&Window",
                              "&Help"}));
}

TEST(Menus, EveryItemHasItsMnemonicAcceleratorAndIcon) {
  IDEMainFrame frame;
  IDEWorkSpace& ide = *frame.ideWorkSpace;
  // These tables describe the frame as constructed, before the test calls UpdateMenus. That
  // matters for the Build item, which is expected here as "Build" on F7 and disabled, but as "Stop
  // Build" in the test that does call it. Adding, moving or renaming an item means changing its
  // row here too.
  const QStringList file = {
      "New|N|Ctrl+N|i|", "Open...|O|Ctrl+O|i|", "Close|C|Ctrl+F4||", "-", "Save|S|Ctrl+S|i|",
      "Save As...|A|||", "Save All|L||i|", "-", "Find In Files...|F|Ctrl+Shift+F||",
      "Replace In Files...|E|Ctrl+Shift+R||", "-", "Global Settings...|G|||", "-", "Recent Files|R|||",
      "Recent Projects|P|||", "-", "Exit|X|Alt+F4||"};
  const QStringList project = {
      "New...|N|Ctrl+Shift+N|i|", "Open...|O|Ctrl+Shift+O|i|", "Quick...|Q|F7||dis",
      "Add project to workspace...|A|Ctrl+Shift+A|i|dis", "Close|C|||dis", "-", "Settings...|S|Alt+F7||dis", "-",
      "Browse Project Folder|P|||dis", "-", "Run|R|Ctrl+F5|i|dis", "Build|B|F7|i|dis", "Relink|L||i|dis",
      "Rebuild|D|Shift+F7|i|dis", "Clean Target|G||i|dis", "Clean|E||i|dis", "Real Clean|||i|dis",
      "Regenerate Makefile|M||i|dis"};
  const QStringList debug = {
      "Start|S|F5|i|dis", "Restart|R|Ctrl+Shift+F5|i|dis", "Break|B|Ctrl+Pause|i|dis", "Stop|P|Shift+F5|i|dis", "-",
      "Rubber Duck||||dis", "-", "Step Into|I|F11|i|dis", "Step Over|V|F10|i|dis",
      "Step Over Skipping Breakpoints|E|Shift+F10|i|dis", "Step Out|O|Shift+F11|i|dis",
      "Step Out Skipping Breakpoints|N|Ctrl+Shift+F11|i|dis", "Run To Cursor|C|||hidden",
      "Run To Cursor Skipping Breakpoints|U|||hidden", "Run To Cursor At Same Level|L|||hidden",
      "Run To Cursor At Same Level Skipping Breakpoints|G|||hidden", "Toggle Breakpoint|T|||hidden"};
  // Without a document "View Designer" and "View Code" are out of the menu;
  // F4 belongs to "View Methods" while the sheet shows properties.
  const QStringList view = {
      "Project View|J|Alt+0||dis", "View Designer|D|F8||hidden", "View Code|C|F8||hidden",
      "View Properties|P|||", "View Methods|M|F4||", "View Toolbox|X|F12||", "Output|O|Alt+2||",
      "Watches|W|Alt+3||", "Threads|T|Alt+4||", "Breakpoints|B|Alt+5||", "Call Stack|S|Alt+7||",
      "All Debug Views|A|Alt+9||", "-", "Color Picker...|C|Ctrl+Shift+C||", "-", "Graphics Driver|V|||",
      "  GDI||||", "  OpenGL||||", "-", "Language|L|||"};
  const QStringList window = {"Close All|L|||", "-", "Next|N|F6||", "Previous|P|Shift+F6||", "-",
                              "Cascade|C|||", "Tile Horizontally|H|||", "Tile Vertically|V|||",
                              "Arrange Icons|A|||", "-", "Windows...|W|||"};
  const QStringList help = {"API Reference|R|F1||", "-", "Vardo Orthemis [work in progress]|T|||", "-",
                            "Documentation Folder|D|||", "Samples Folder|S|||", "Extras Folder|X|||", "-",
                            "Community Forums|F|||", "-", "About...|A|||"};
  EXPECT_EQ(Dump(ide.fileMenu), file);
  EXPECT_EQ(Dump(ide.projectMenu), project);
  EXPECT_EQ(Dump(ide.debugMenu), debug);
  EXPECT_EQ(Dump(ide.viewMenu), view);
  EXPECT_EQ(Dump(ide.windowMenu), window);
  EXPECT_EQ(Dump(ide.helpMenu), help);
  // Dump does not show whether an item can be checked, so that is tested separately.
  EXPECT_TRUE(ide.debugRubberDuckItem->isCheckable());
  EXPECT_FALSE(ide.projectInstallItem->icon().isNull());
}

TEST(Menus, NoTwoItemsHoldTheSameKeyAtOnce) {
  IDEMainFrame frame;
  frame.ideWorkSpace->UpdateMenus();
  std::map<QString, QString> owner;
  // Searches the workspace's whole object tree, so actions that sit in no menu are compared too,
  // provided the workspace is among their ancestors.
  for (QAction* a : frame.ideWorkSpace->findChildren<QAction*>()) {
    // Sharing a key is fine while at most one holder is visible and enabled, because Qt does not
    // trigger the others. F8 is given to both "View Designer" and "View Code" on that condition,
    // and F7 to both "Quick..." and "Build".
    if (a->shortcut().isEmpty() || !a->isVisible() || !a->isEnabled()) continue;
    const QString key = a->shortcut().toString();
    EXPECT_EQ(owner.count(key), 0u) << key.toStdString() << " on " << a->text().toStdString() << " and "
                                    << owner[key].toStdString();
    owner[key] = a->text();
  }
}

TEST(Menus, WithoutAProjectBuildReadsStopBuild) {
  IDEMainFrame frame;
  IDEWorkSpace& ide = *frame.ideWorkSpace;
  ide.UpdateMenus();
  EXPECT_EQ(ide.projectBuildItem->text(), "Stop &Build");
  // The debug menu's "Break" has the same key. The two do not clash here because "Break" is
  // disabled in a fresh frame; enabling both at once would make the key ambiguous.
  EXPECT_EQ(ide.projectBuildItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Pause));
  EXPECT_TRUE(ide.projectBuildItem->isEnabled());
  EXPECT_FALSE(ide.projectQuickItem->isEnabled());  // no code editor open
  EXPECT_FALSE(ide.projectRunItem->isEnabled());
}

TEST(Menus, TheToolBarButtonsAreTheMenuItems) {
  IDEMainFrame frame;
  IDEWorkSpace& ide = *frame.ideWorkSpace;
  QStringList buttons;
  for (QAction* a : frame.toolBar->actions()) {
    // Separators are tested first. Other widgets placed in the tool bar are not QToolButtons and
    // are passed over, so the expected list can end with a separator although something may follow
    // it.
    if (a->isSeparator())
      buttons << "-";
    else if (qobject_cast<QToolButton*>(frame.toolBar->widgetForAction(a)))
      buttons << a->toolTip();
  }
  EXPECT_EQ(buttons, (QStringList{"New file", "Open file", "Save file", "Save all", "-", "New project",
                                  "Open project", "Add project to workspace", "-", "Build project",
                                  "Relink project", "Rebuild project", "Clean project", "Regenerate Makefile",
                                  "Run", "-", "Start", "Restart", "Break", "Stop", "Step Into", "Step Over",
                                  "Step Out", "Step Over Skipping Breakpoints", "-"}));
  // Looks the button up by the menu's own action object. A null result would mean that the tool
  // bar holds a different action, which would not follow the menu item's state.
  QWidget* build = frame.toolBar->widgetForAction(ide.projectBuildItem);
  ASSERT_NE(build, nullptr);
  // Switched on and then off, so the button has to follow both changes and cannot pass by merely
  // keeping its initial state.
  ide.projectBuildItem->setEnabled(true);
  EXPECT_TRUE(build->isEnabled());
  ide.projectBuildItem->setEnabled(false);
  EXPECT_FALSE(build->isEnabled());
  // These two were not touched by the test, so they show that buttons also take over the initial
  // state: enabled for a new file, disabled for adding to a workspace.
  EXPECT_TRUE(frame.toolBar->widgetForAction(ide.fileNewItem)->isEnabled());
  EXPECT_FALSE(frame.toolBar->widgetForAction(ide.projectAddItem)->isEnabled());
}

}  // namespace
}  // namespace vide

/*
 * Builds the tabbed page on which a project's build options are edited for a chosen node,
 * configuration and platform. Those three choices live in one shared SettingsLevel: a click on a
 * button or a file row writes the choice there first, then the option boxes reload from it and the
 * rows are redrawn. Edits made in a box come back through MarkModified, while adding, deleting or
 * renaming a configuration changes the project directly. LoadProject fills the rows and buttons,
 * and OnPostCreate then takes a snapshot and selects the active configuration. On closing, OnClose
 * either keeps the edits or puts the snapshot back, and OnDestroy chooses which configuration the
 * project is left with.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "project/node.h"
#include "project/project.h"
#include "projectview/dialogs/projectsettings.h"
#include "projectview/nodeicons.h"
#include "runtime/sys/path.h"
#include "settings/dialogs/stringsbox.h"

namespace vide::pdialogs {

using dialogs::Q;
using dialogs::S;
using dialogs::T;

namespace {

// Shared by the highlighted row of the file list and the caption above the right pane, so the
// caption reads as belonging to the selected row. QColor ignores the alpha of a QRgb, so the
// missing alpha byte still gives an opaque colour.
constexpr QRgb selectionColor = 0x4660A6;

// The text with '&' before the first occurrence of the hot key letter.
QString WithMnemonic(const QString& text, char hotKey, bool* found) {
  *found = false;
  // A zero hot key means none was asked for: the text comes back unchanged, and found stays false.
  if (!hotKey) return text;
  for (int i = 0; i < text.size(); ++i)
    if (text[i].toLower() == QChar(hotKey).toLower()) {
      *found = true;
      // The comparison ignores case and the first match wins, so "Additional Libraries" with 'l'
      // becomes "Additiona&l Libraries", not "Additional &Libraries".
      return text.left(i) + "&" + text.mid(i);
    }
  return text;
}

}  // namespace

// ------------------------------------------------------------ layout helpers

void ShowRows(QWidget* editor, int rows) {
  auto* list = editor->findChild<dialogs::EditList*>();
  if (!list) return;
  // The larger of the two heights counts, so a big font is not cut off. With a section size of 24
  // and a font height of 16 a row is max(24, 22) = 24, and four rows with a hidden header and a
  // frame of 1 need 4 * 24 + 0 + 2 = 98.
  const int row = std::max(list->verticalHeader()->defaultSectionSize(), list->fontMetrics().height() + 6);
  const int header = list->horizontalHeader()->isHidden() ? 0 : list->horizontalHeader()->sizeHint().height();
  list->setMinimumHeight(rows * row + header + 2 * list->frameWidth());
}

namespace {

// A column of labelled boxes: each label sits just above its box, and a
// little more room separates one box from the next label.
class Column {
 public:
  explicit Column(QVBoxLayout* layout) : layout_(layout) {}
  void Add(OptionBox* box, int stretch = 0) {
    Gap();
    // Check boxes have no separate label, since Setup puts the text on the box itself, so the
    // label may be null here.
    if (box->label) layout_->addWidget(box->label);
    layout_->addWidget(box->editor(), stretch);
  }
  void Add(QWidget* w, int stretch = 0) {
    Gap();
    layout_->addWidget(w, stretch);
  }
  void Add(QLayout* row) {
    Gap();
    layout_->addLayout(row);
  }

 private:
  void Gap() {
    // Nothing is added before the first entry. With the spacing of 2 that ColumnLayout sets, later
    // entries get an extra gap of 4, while a label and its box stay close because they are added
    // without a gap between them.
    if (layout_->count()) layout_->addSpacing(layout_->spacing() * 2);
  }
  QVBoxLayout* layout_;
};

// With a page the layout is installed on that widget. With null it is free, and the caller must
// add it to another layout, as CompilerTab does below its caption.
QVBoxLayout* ColumnLayout(QWidget* page) {
  auto* v = page ? new QVBoxLayout(page) : new QVBoxLayout;
  v->setContentsMargins(8, 8, 8, 8);
  v->setSpacing(2);
  return v;
}

}  // namespace

// ------------------------------------------------------------ OptionsPage

OptionsPage::OptionsPage(BuildTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
  dialogs::SetDialogBackground(*this);
}

// Finds a box by the option member it edits. Returns null when this page has no such box.
OptionBox* OptionsPage::Box(std::string_view member) const {
  for (OptionBox* b : boxes)
    if (b->optionMember == member) return b;
  return nullptr;
}

// Registers a box with the page: places its text and hot key, hooks up its callbacks and appends
// it to boxes, from where the reload and lookup methods reach it. A box that skips this step would
// neither be reloaded nor report its edits. The label is returned, or null for a check box.
QLabel* OptionsPage::Setup(OptionBox* box, const char* text, char hotKey, bool labelled) {
  QWidget* editor = box->editor();
  box->setParent(this);
  bool found = false;
  const QString shown = WithMnemonic(T(text), hotKey, &found);
  if (auto* check = qobject_cast<QCheckBox*>(editor)) {
    check->setText(shown);
  } else if (labelled) {
    auto* label = new QLabel(shown, editor->parentWidget());
    // The buddy is what makes the mnemonic of the label move the focus to the editor, as a label
    // cannot take the key itself.
    label->setBuddy(editor);
    box->label = label;
  }
  if (hotKey && !found) {
    // The text lacks the letter: the key still reaches the editor.
    auto* sc = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(std::toupper(hotKey))), this);
    connect(sc, &QShortcut::activated, editor, [editor] { editor->setFocus(Qt::ShortcutFocusReason); });
  }
  editor->setAccessibleName(T(text));
  box->onModified = [this] { tab_.MarkModified(); };
  // The list is read when the callback runs, not now, so a box set up early also sees those that
  // are added after it.
  box->siblings = [this] { return boxes; };
  boxes.push_back(box);
  return box->label;
}

// Reads the boxes again from the current level. The focused widget is noted first and focused
// again afterwards, so loading cannot move the user out of the field, provided the widget lies on
// this page and is still visible.
void OptionsPage::ReloadOptionBoxes() {
  QWidget* focused = QApplication::focusWidget();
  for (OptionBox* b : boxes) b->Load();
  if (focused && isAncestorOf(focused) && focused->isVisible()) focused->setFocus();
}

// ------------------------------------------------------------ CompilerTab

CompilerTab::CompilerTab(BuildTab& tab, QWidget* parent) : OptionsPage(tab, parent) {
  setObjectName("Compiler");
  splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setChildrenCollapsible(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  const int em = fontMetrics().averageCharWidth();

  auto* left = new QWidget(splitter);
  dialogs::SetDialogBackground(*left);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(8, 8, 4, 8);
  leftColumn->setSpacing(2);
  auto* filesLabel = new QLabel(T("Files"), left);
  fileList = new QTreeWidget(left);
  fileList->setHeaderHidden(true);
  fileList->setColumnCount(1);
  fileList->setAccessibleName(T("Files"));
  filesLabel->setBuddy(fileList);
  QPalette p = fileList->palette();
  p.setColor(QPalette::Highlight, QColor(selectionColor));
  // Set for the inactive group as well, so the selected row keeps its colour while the focus is in
  // the right pane.
  p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(selectionColor));
  fileList->setPalette(p);
  leftColumn->addWidget(filesLabel);
  leftColumn->addWidget(fileList, 1);
  left->setMinimumWidth(em * 14);

  rightPane = new QWidget(splitter);
  dialogs::SetDialogBackground(*rightPane);
  splitter->addWidget(left);
  splitter->addWidget(rightPane);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  // Starting widths in average characters: with a character width of 8 they are 192 and 512. The
  // stretch factors above then give extra width to the right pane.
  splitter->setSizes({em * 24, em * 64});

  auto* paneColumn = new QVBoxLayout(rightPane);
  paneColumn->setContentsMargins(0, 0, 0, 0);
  paneColumn->setSpacing(0);
  nodeCaption = new QLabel(rightPane);
  nodeCaption->setAutoFillBackground(true);
  QPalette cp = nodeCaption->palette();
  cp.setColor(QPalette::Window, QColor(selectionColor));
  cp.setColor(QPalette::WindowText, Qt::white);
  nodeCaption->setPalette(cp);
  nodeCaption->setIndent(8);
  nodeCaption->setMargin(2);
  paneColumn->addWidget(nodeCaption);
  nodeCaption->hide();
  auto* body = ColumnLayout(nullptr);
  paneColumn->addLayout(body, 1);
  Column column(body);

  SettingsLevel& lv = tab.level;
  QWidget* pane = rightPane;
  auto* objects = new PathOptionBox(lv, "objectsDirectory", pane);
  Setup(objects, "Intermediate Objects Directory", 'j');
  column.Add(objects);
  // A file's own row in the same place.
  auto* exclude = new BoolOptionBox(lv, "excludeFromBuild", pane);
  Setup(exclude, "Exclude from Build", 0);
  // Added straight to the layout, not through Column, so no extra gap remains while this box is
  // hidden. It takes turns with the objects directory: SelectNode shows that one for the project
  // node and this one for nodes below it.
  body->addWidget(exclude->editor());
  exclude->setVisible(false);
  auto* defines = new StringArrayOptionBox(lv, "preprocessorDefinitions", pane);
  Setup(defines, "Preprocessor Definitions", 'd');
  column.Add(defines);

  auto* nameSpace = new StringOptionBox(lv, "defaultNameSpace", pane);
  Setup(nameSpace, "Default Name Space", 0);
  auto* strict = new BoolOptionBox(lv, "strictNameSpaces", pane);
  Setup(strict, "Strict Name Spaces", 0);
  auto* fastMath = new BoolOptionBox(lv, "fastMath", pane);
  Setup(fastMath, "Fast Math", 0);
  column.Add(nameSpace->label);
  auto* nameSpaceRow = new QHBoxLayout;
  nameSpaceRow->addWidget(nameSpace->editor(), 1);
  nameSpaceRow->addSpacing(em * 2);
  nameSpaceRow->addWidget(strict->editor());
  nameSpaceRow->addWidget(fastMath->editor());
  body->addLayout(nameSpaceRow);

  // Check boxes and drop boxes in three columns, the drop boxes' labels above them.
  auto* memoryGuard = new BoolOptionBox(lv, "memoryGuard", pane);
  Setup(memoryGuard, "MemoryGuard", 'm');
  auto* warnings = new WarningsDB(lv, pane);
  Setup(warnings, "Warnings", 'w');
  auto* optimization = new OptimizationDB(lv, pane);
  Setup(optimization, "Optimization", 'o');
  auto* debug = new BoolOptionBox(lv, "debug", pane);
  Setup(debug, "Debuggable", 'g');
  auto* profile = new BoolOptionBox(lv, "profile", pane);
  Setup(profile, "Profiling Data", 'p');
  auto* noLines = new BoolOptionBox(lv, "noLineNumbers", pane);
  Setup(noLines, "No Line Numbers", 'n');
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(em * 2);
  grid->setVerticalSpacing(2);
  grid->addWidget(warnings->label, 0, 1);
  grid->addWidget(optimization->label, 0, 2);
  grid->addWidget(memoryGuard->editor(), 1, 0);
  grid->addWidget(warnings->editor(), 1, 1);
  grid->addWidget(optimization->editor(), 1, 2);
  // Row 2 holds no widgets. It only separates the two lines of boxes, by 3 * 2 = 6 at the spacing
  // set in ColumnLayout.
  grid->setRowMinimumHeight(2, body->spacing() * 3);
  grid->addWidget(debug->editor(), 3, 0);
  grid->addWidget(profile->editor(), 3, 1);
  grid->addWidget(noLines->editor(), 3, 2);
  // The empty fourth column takes the spare width, which keeps the three real columns together at
  // the left.
  grid->setColumnStretch(3, 1);
  column.Add(grid);

  auto* compilerOptions = new StringArrayOptionBox(lv, "compilerOptions", pane);
  compilerOptions->configReplaces = true;
  Setup(compilerOptions, "Compiler Options", 'o');
  column.Add(compilerOptions);
  auto* includeDirs = new DirsArrayOptionBox(lv, "includeDirs", pane);
  includeDirs->switchToKeep = "I";
  Setup(includeDirs, "Additional Include Directories", 'i');
  column.Add(includeDirs, 1);
  ShowRows(includeDirs->editor(), 4);

  connect(fileList, &QTreeWidget::currentItemChanged, this, [this] { OnFileListSelect(); });
  // A folder looks open while its row is expanded, as in the project view.
  auto folderLooks = [](QTreeWidgetItem* row, bool expanded) {
    auto* node = static_cast<ProjectNode*>(row->data(0, Qt::UserRole).value<void*>());
    if (node && node->type == NodeTypes::folder)
      row->setIcon(0, NodeIcon(expanded ? NodeIcons::openFolder : NodeIcons::folder));
  };
  connect(fileList, &QTreeWidget::itemExpanded, this, [folderLooks](QTreeWidgetItem* row) { folderLooks(row, true); });
  connect(fileList, &QTreeWidget::itemCollapsed, this, [folderLooks](QTreeWidgetItem* row) { folderLooks(row, false); });
}

// Adds a row for the node and then, by recursion, for its children. The row carries a raw pointer
// to the node and rows_ maps the node back to its row, so both are valid only as long as the nodes
// live; ClearRows drops them together.
void CompilerTab::AddNodeRow(ProjectNode& node, QTreeWidgetItem* parentRow) {
  auto* row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(fileList);
  row->setText(0, Q(node.name));
  row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&node)));
  rows_[&node] = row;
  if (!node.files.empty()) {
    // The top node starts open. Of its direct children, those with one of the listed names start
    // open too, in any letter case, so "Sources" opens at the first level but not deeper down.
    bool open = !node.parent;
    if (node.parent && !node.parent->parent) {
      for (const char* name : {"notes", "sources", "src", "tools"})
        if (EqualsNoCase(node.name, name)) open = true;
    }
    if (open && node.type == NodeTypes::folder) node.icon = NodeIcons::openFolder;
    for (auto& child : node.files) AddNodeRow(*child, row);
    row->setExpanded(open);
  } else if (node.type == NodeTypes::folder) {
    // A folder without children has nothing to expand, so the expand and collapse handlers do not
    // come to set its icon; it is given here.
    node.icon = NodeIcons::openFolder;
  }
  row->setIcon(0, NodeIcon(node.icon));
}

QTreeWidgetItem* CompilerTab::RowOf(const ProjectNode& node) const {
  auto it = rows_.find(&node);
  return it == rows_.end() ? nullptr : it->second;
}

void CompilerTab::ClearRows() {
  // Clearing the tree can change its current item. Without the block OnFileListSelect could run
  // and select a node in the middle of the teardown.
  QSignalBlocker block(fileList);
  rows_.clear();
  fileList->clear();
}

void CompilerTab::RedrawRows() {
  // A node that holds settings at the selected configuration and platform shows bold.
  SettingsLevel& lv = tab_.level;
  // The lookup follows the selection. With a configuration and a platform, it looks for the
  // platform record inside the node's record of that configuration: a node with options for
  // "Debug" but none for "Debug" on the chosen platform is not bold. With a platform alone, the
  // record directly on the node counts, and with neither, the node's own options.
  for (auto& [node, row] : rows_) {
    auto* n = const_cast<ProjectNode*>(node);
    bool has = false;
    if (lv.hasConfig()) {
      if (ProjectConfig* c = FindNodeConfig(*n, *lv.currentConfig))
        has = lv.hasPlatform() ? [&] {
          PlatformOptions* r = FindPlatformRecord(c->platforms(), lv.platformName());
          return r && OptionsSet(r->options());
        }()
                               : OptionsSet(c->options());
    } else if (lv.hasPlatform()) {
      PlatformOptions* r = FindPlatformRecord(n->platforms(), lv.platformName());
      has = r && OptionsSet(r->options());
    } else {
      has = OptionsSet(n->options());
    }
    // The row's own font is taken and only its weight changed, so a row can go back from bold as
    // well.
    QFont f = row->font(0);
    f.setBold(has);
    row->setFont(0, f);
  }
  fileList->viewport()->update();
}

void CompilerTab::OnFileListSelect() {
  QTreeWidgetItem* row = fileList->currentItem();
  if (!row) return;
  auto* node = static_cast<ProjectNode*>(row->data(0, Qt::UserRole).value<void*>());
  // A choice made in the list is remembered, so that returning to the Compiler tab from another
  // tab brings this node back.
  tab_.SelectNode(node, false);
}

// -------------------------------------------------------------- LinkerTab

LinkerTab::LinkerTab(BuildTab& tab, QWidget* parent) : OptionsPage(tab, parent) {
  setObjectName("Linker");
  SettingsLevel& lv = tab.level;
  auto* body = ColumnLayout(this);
  Column column(body);
  auto* name = new StringOptionBox(lv, "targetFileName", this);
  Setup(name, "Target Name", 'n');
  auto* type = new TargetTypeDB(lv, this);
  Setup(type, "Target Type", 't');
  auto* dir = new PathOptionBox(lv, "targetDirectory", this);
  Setup(dir, "Target Directory", 'r');
  auto* top = new QGridLayout;
  top->setHorizontalSpacing(fontMetrics().averageCharWidth());
  top->setVerticalSpacing(2);
  top->addWidget(name->label, 0, 0);
  top->addWidget(type->label, 0, 1);
  top->addWidget(dir->label, 0, 2);
  top->addWidget(name->editor(), 1, 0);
  top->addWidget(type->editor(), 1, 1);
  top->addWidget(dir->editor(), 1, 2);
  // Spare width is split 2 to 3 between name and directory, while the type keeps its natural
  // width: of 100 spare pixels, 40 go to the name and 60 to the directory.
  top->setColumnStretch(0, 2);
  top->setColumnStretch(2, 3);
  column.Add(top);
  auto* libraries = new StringArrayOptionBox(lv, "libraries", this);
  libraries->configReplaces = true;
  libraries->setSwitchToKeep("l");
  Setup(libraries, "Additional Libraries", 'l');
  column.Add(libraries);
  auto* linkerOptions = new StringArrayOptionBox(lv, "linkerOptions", this);
  linkerOptions->configReplaces = true;
  Setup(linkerOptions, "Linker Options", 'o');
  column.Add(linkerOptions);
  auto* console = new BoolOptionBox(lv, "console", this);
  Setup(console, "Console Application", 'c');
  column.Add(console);
  auto* compress = new BoolOptionBox(lv, "compress", this);
  Setup(compress, "Compress", 'w');
  body->addWidget(compress->editor());
  auto* libraryDirs = new DirsArrayOptionBox(lv, "libraryDirs", this);
  libraryDirs->switchToKeep = "L";
  Setup(libraryDirs, "Additional Library Directories", 'y');
  column.Add(libraryDirs, 1);
  ShowRows(libraryDirs->editor(), 4);
}

// Reloads the boxes and then enables or disables Compress. It is disabled when debug is set to
// true in the selected configuration or, failing that, in the project's own options, so it must be
// worked out again whenever the configuration changes.
void LinkerTab::ReloadOptions() {
  ReloadOptionBoxes();
  SettingsLevel& lv = tab_.level;
  bool debugging = false;
  if (lv.currentProject) {
    if (lv.hasConfig())
      if (ProjectConfig* c = FindNodeConfig(lv.currentProject->topNode(), *lv.currentConfig))
        debugging = c->options() && c->options()->debug == SetBool::true_;
    if (!debugging && lv.currentProject->options())
      debugging = lv.currentProject->options()->debug == SetBool::true_;
  }
  if (OptionBox* compress = Box("compress")) compress->setEnabled(!debugging);
}

// ------------------------------------------------------------- BuilderTab

BuilderTab::BuilderTab(BuildTab& tab, QWidget* parent) : OptionsPage(tab, parent) {
  setObjectName("Builder");
  SettingsLevel& lv = tab.level;
  auto* body = ColumnLayout(this);
  body->setSpacing(8);
  const struct {
    const char* member;
    const char* text;
    char key;
  } lists[] = {{"prebuildCommands", "Pre-build Commands", 'e'},
               {"postbuildCommands", "Post-build Commands", 't'},
               {"installCommands", "Install Commands", 't'}};
  // The three lists share the height, each under its title.
  for (const auto& l : lists) {
    auto* box = new StringsArrayOptionBox(lv, l.member, this);
    Setup(box, l.text, l.key);
    body->addWidget(box->label);
    body->addWidget(box->editor(), 1);
    ShowRows(box->editor(), 3);
  }
}

// --------------------------------------------------------------- BuildTab

BuildTab::BuildTab(SettingsLevel& lv, ProjectDialogsHost& h, QWidget* parent) : QWidget(parent), level(lv), host(h) {
  setObjectName("Build");
  dialogs::SetDialogBackground(*this);

  auto* configLabel = new QLabel(T("Configurations:"), this);
  configSelector = new QWidget(this);
  configBarInner_ = configSelector;
  auto* cl = new QHBoxLayout(configSelector);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(2);
  // The stretch stays last in this layout and pushes the buttons to the left. AddConfigButton
  // relies on it when it inserts before the last item.
  cl->addStretch(1);
  configGroup_ = new QButtonGroup(this);
  configGroup_->setExclusive(true);

  newConfigButton = dialogs::MakePictureButton(this, ":actions/docNew.png", "+", T("New configuration"));
  delConfigButton = dialogs::MakePictureButton(this, ":actions/delete2.png", "-", T("Delete configuration"));
  newConfigButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
  delConfigButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
  // Without focus of their own these two buttons leave it where it was, for instance in a field
  // being edited.
  newConfigButton->setFocusPolicy(Qt::NoFocus);
  delConfigButton->setFocusPolicy(Qt::NoFocus);
  connect(newConfigButton, &QToolButton::clicked, this, [this] { OnNewConfigClicked(); });
  connect(delConfigButton, &QToolButton::clicked, this, [this] { OnDelConfigClicked(); });

  auto* platformLabel = new QLabel(T("Platforms:"), this);
  platformSelector = new QWidget(this);
  auto* pl = new QHBoxLayout(platformSelector);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(2);
  platformGroup_ = new QButtonGroup(this);
  platformGroup_->setExclusive(true);
  // The platform number serves as the button's id in the group, which lets ClickPlatform find the
  // button again. The unknown platform stands for "Common": it is bold and checked at the start.
  auto addPlatform = [&](Platform p, const QString& text) {
    auto* b = new QToolButton(platformSelector);
    b->setText(text);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setProperty("platform", int(p));
    if (p == Platform::unknown) {
      QFont f = b->font();
      f.setBold(true);
      b->setFont(f);
      b->setChecked(true);
    }
    platformGroup_->addButton(b, int(p));
    pl->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, p] { ClickPlatform(p); });
  };
  addPlatform(Platform::unknown, T("Common"));
  for (Platform p : {Platform::win32, Platform::linux_, Platform::macos})
    addPlatform(p, Q(vardo::com::PlatformName(p)));
  pl->addStretch(1);

  tabControl = new QTabWidget(this);
  compilerTab = new CompilerTab(*this, tabControl);
  linkerTab = new LinkerTab(*this, tabControl);
  builderTab = new BuilderTab(*this, tabControl);
  tabControl->addTab(compilerTab, T("Compiler"));
  tabControl->addTab(linkerTab, T("Linker"));
  tabControl->addTab(builderTab, T("Builder"));
  // Connected after the tabs are added, because adding the first one already changes the current
  // index. The Compiler tab goes back to the remembered node and the Linker tab to the project
  // node; the Builder tab leaves the node alone. Passing true keeps the visit to the Linker tab
  // from overwriting the remembered node.
  connect(tabControl, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 0) SelectNode(lastSelectedNode, true);
    else if (index == 1 && level.currentProject) SelectNode(&level.currentProject->topNode(), true);
  });

  auto* hint = new QLabel(T("(Right click or press Ctrl-Del to revert an option to inherited value)"), this);
  QFont hf = hint->font();
  hf.setItalic(true);
  hint->setFont(hf);
  hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  hint->setWordWrap(true);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setHorizontalSpacing(6);
  layout->setVerticalSpacing(4);
  layout->addWidget(configLabel, 0, 0);
  layout->addWidget(configSelector, 0, 1);
  layout->addWidget(newConfigButton, 0, 2);
  layout->addWidget(delConfigButton, 0, 3);
  layout->addWidget(platformLabel, 1, 0);
  layout->addWidget(platformSelector, 1, 1, 1, 3);
  layout->addWidget(hint, 2, 0, 1, 4);
  layout->addWidget(tabControl, 3, 0, 1, 4);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(3, 1);
}

BuildTab::~BuildTab() = default;

// Watches the configuration buttons, where AddConfigButton installs it. Insert and Delete press
// the new and delete buttons, and a double click starts a rename on buttons other than "Common".
// Other events go on to the base class.
bool BuildTab::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->parent() == configSelector) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Insert) {
      newConfigButton->click();
      return true;
    }
    if (k->key() == Qt::Key_Delete) {
      // click() does nothing on a disabled button, so Delete has no effect once ClickConfig has
      // disabled it for "Common".
      delConfigButton->click();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    auto* b = qobject_cast<QToolButton*>(watched);
    if (b && b->parent() == configSelector && b != commonConfigButton_) {
      // Rename in place.
      auto* edit = new QLineEdit(b->text(), configSelector);
      edit->setGeometry(b->geometry());
      edit->selectAll();
      edit->show();
      edit->setFocus();
      auto* config = static_cast<ProjectConfig*>(b->property("config").value<void*>());
      connect(edit, &QLineEdit::editingFinished, this, [this, edit, b, config] {
        // editingFinished comes on Enter and also when the focus is lost. Once the edit is hidden
        // a further signal is ignored, so one rename is applied once.
        if (!edit->isVisible()) return;
        edit->hide();
        // The stored name can differ from the typed one, so the button shows what OnConfigRename
        // returns.
        b->setText(Q(OnConfigRename(*config, S(edit->text()))));
        edit->deleteLater();
      });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

std::vector<OptionBox*> BuildTab::AllBoxes() const {
  std::vector<OptionBox*> all = compilerTab->boxes;
  all.insert(all.end(), linkerTab->boxes.begin(), linkerTab->boxes.end());
  all.insert(all.end(), builderTab->boxes.begin(), builderTab->boxes.end());
  return all;
}

void BuildTab::LoadProject() {
  Project* project = level.currentProject;
  // Remembers the active configuration by name, not by pointer, because RestoreSettings replaces
  // the configuration objects. OnDestroy uses the name to activate it again.
  initialConfigName.reset();
  if (project && project->config()) initialConfigName = project->config()->name;
  compilerTab->ClearRows();
  if (project) compilerTab->AddNodeRow(project->topNode(), nullptr);
  AddConfigButtons();
  if (auto* common = platformGroup_->button(0)) common->setChecked(true);
  level.currentPlatform = Platform::unknown;
}

void BuildTab::Discard(QToolButton* b) {
  // A key on the button itself may be what removes it: it goes once its event is done.
  configGroup_->removeButton(b);
  b->hide();
  // Deletion waits for the event loop, but without its parent the button leaves the bar at once
  // and no longer passes the parent test in eventFilter. The caller must take it out of
  // configButtons_ itself.
  b->setParent(nullptr);
  b->deleteLater();
}

void BuildTab::RemoveConfigButtons() {
  for (QToolButton* b : configButtons_) Discard(b);
  configButtons_.clear();
  commonConfigButton_ = nullptr;
}

// A null configuration makes the "Common" button. It gets no "config" property, and that missing
// pointer is how the other methods tell it from a real configuration.
void BuildTab::AddConfigButton(ProjectConfig* config) {
  auto* b = new QToolButton(configSelector);
  b->setCheckable(true);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::StrongFocus);
  b->installEventFilter(this);
  if (config) {
    b->setText(Q(config->name));
    b->setProperty("config", QVariant::fromValue(static_cast<void*>(config)));
  } else {
    b->setText(T("Common"));
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    commonConfigButton_ = b;
  }
  configGroup_->addButton(b);
  auto* layout = static_cast<QHBoxLayout*>(configSelector->layout());
  // Inserted before the trailing stretch: with two buttons and the stretch the count is 3, so the
  // new one goes to index 2.
  layout->insertWidget(layout->count() - 1, b);
  connect(b, &QToolButton::clicked, this, [this, b] {
    // The name is read from the configuration at the moment of the click, so a button still
    // selects correctly after a rename.
    auto* c = static_cast<ProjectConfig*>(b->property("config").value<void*>());
    const bool mods = QApplication::keyboardModifiers() != Qt::NoModifier;
    ClickConfig(c ? std::optional<std::string>(c->name) : std::nullopt, mods);
  });
  configButtons_.push_back(b);
}

// Adds "Common" first and then one button for each configuration that is not null. It leaves
// "Common" selected without reloading the boxes, so a caller that wants another selection or fresh
// values has to follow with ClickConfig or SelectNode.
void BuildTab::AddConfigButtons() {
  AddConfigButton(nullptr);
  if (level.currentProject)
    for (auto& c : level.currentProject->configurations)
      if (c) AddConfigButton(c.get());
  commonConfigButton_->setChecked(true);
  level.currentConfig.reset();
}

// No name means "Common". Names are compared exactly, and a name without a button leaves the
// checked button as it was.
void BuildTab::CheckConfigButton(const std::optional<std::string>& name) {
  for (QToolButton* b : configButtons_) {
    auto* c = static_cast<ProjectConfig*>(b->property("config").value<void*>());
    if ((!name && !c) || (name && c && c->name == *name)) {
      b->setChecked(true);
      return;
    }
  }
}

std::vector<std::string> BuildTab::ConfigButtonTexts() const {
  std::vector<std::string> out;
  for (QToolButton* b : configButtons_) out.push_back(S(b->text()));
  return out;
}

std::string BuildTab::selectedConfigName() const { return level.currentConfig.value_or(std::string()); }
std::string BuildTab::selectedPlatformName() const {
  return level.hasPlatform() ? level.platformName() : std::string();
}

void BuildTab::ReloadAll() {
  compilerTab->ReloadOptionBoxes();
  linkerTab->ReloadOptions();
  builderTab->ReloadOptionBoxes();
}

// Makes a configuration, or "Common" when there is no name, the current one. The level is set
// before anything else, since the boxes and the row fonts are worked out from it.
void BuildTab::ClickConfig(const std::optional<std::string>& name, bool withModifiers) {
  level.currentConfig = name;
  CheckConfigButton(name);
  ReloadAll();
  delConfigButton->setEnabled(name.has_value());
  // A plain click moves on to the options, while a held modifier key leaves the focus on the
  // button. Nothing is focused while the page is not visible, as can be the case when OnPostCreate
  // makes the first selection.
  if (!withModifiers && tabControl->currentWidget() && isVisible()) tabControl->currentWidget()->setFocus();
  compilerTab->RedrawRows();
  if (level.currentNode) compilerTab->nodeCaption->update();
  if (onSelectionChanged) onSelectionChanged();
}

void BuildTab::ClickPlatform(Platform platform) {
  level.currentPlatform = platform;
  if (auto* b = platformGroup_->button(int(platform))) b->setChecked(true);
  ReloadAll();
  compilerTab->RedrawRows();
  if (onSelectionChanged) onSelectionChanged();
}

// Switches the options to another node; null stands for the project's top node. With
// keepRemembered the node that the Compiler tab returns to stays as it was.
void BuildTab::SelectNode(ProjectNode* node, bool keepRemembered) {
  Project* project = level.currentProject;
  if (!node && project) node = &project->topNode();
  if (!node) return;
  // Selecting the current node again does nothing, not even a reload. A caller that needs a
  // refresh must clear currentNode first, as RestoreSettings does.
  if (node == level.currentNode) return;
  QWidget* focused = QApplication::focusWidget();
  // Only focus inside the right pane matters here, because the fields there are the ones that may
  // be hidden below.
  if (focused && !compilerTab->rightPane->isAncestorOf(focused)) focused = nullptr;
  level.currentNode = node;
  if (!keepRemembered) lastSelectedNode = node;
  if (onSelectionChanged) onSelectionChanged();

  const bool isProjectNode = node->parent == nullptr;
  if (!isProjectNode) {
    compilerTab->nodeCaption->setText(Q(node->name));
    compilerTab->nodeCaption->show();
  } else {
    compilerTab->nodeCaption->hide();
  }
  if (QTreeWidgetItem* row = compilerTab->RowOf(*node)) {
    // Expanding is heard (a folder's row looks open); the new current row is not.
    for (QTreeWidgetItem* up = row->parent(); up; up = up->parent()) up->setExpanded(true);
    QSignalBlocker block(compilerTab->fileList);
    compilerTab->fileList->setCurrentItem(row);
  }
  // Files of the resources are only packed: their one compiler field is the options list.
  const bool inResources = node->isInResources();
  for (OptionBox* b : compilerTab->boxes)
    if (b->optionMember != "compilerOptions") b->setVisible(!inResources);
  // These names must match the ones given in the CompilerTab constructor: Box returns null for an
  // unknown member, and both results are used directly.
  OptionBox* objects = compilerTab->Box("objectsDirectory");
  OptionBox* exclude = compilerTab->Box("excludeFromBuild");
  // Must follow the loop, which would otherwise show both boxes. The project node gets the objects
  // directory and no exclude box; a source file gets the reverse; the resources node itself gets
  // neither; a file below it gets the exclude box although the loop has just hidden it.
  objects->setVisible(isProjectNode);
  exclude->setVisible(!isProjectNode && (!project || node != project->resourcesNode()));

  ReloadAll();

  // If the focused field survived the switch it keeps the focus. Otherwise the two boxes that
  // share a place hand it over: from the exclude box to the objects directory, and from another
  // hidden field to the exclude box if that is shown.
  if (focused) {
    if (focused->isVisibleTo(compilerTab->rightPane) || focused->isVisible()) {
      focused->setFocus();
    } else if (focused == exclude->editor() || exclude->editor()->isAncestorOf(focused)) {
      objects->editor()->setFocus();
    } else if (exclude->visible()) {
      exclude->editor()->setFocus();
    }
  }
}

// Records the state that RestoreSettings returns to, so it has to run before the first edit. It
// also comes after LoadProject, because the first selection needs the buttons to exist.
void BuildTab::OnPostCreate() {
  Project* project = level.currentProject;
  if (!project) return;
  backup_ = project->topNode().SnapshotSettings();
  // The flags are kept by configuration name, since the restored configurations are new objects
  // and a pointer would no longer find them.
  backupFlags_.clear();
  for (auto& c : project->configurations)
    if (c) backupFlags_[c->name] = {c->makefileModified, c->compilerModified, c->linkerModified, c->mainFileModified};
  backupActive_ = project->config() ? project->config()->name : std::string();
  ClickConfig(project->config() ? std::optional<std::string>(project->config()->name) : std::nullopt);
  ClickPlatform(Platform::unknown);
}

void BuildTab::ApplyChanges() {
  Project* project = level.currentProject;
  if (!project) return;
  // The snapshot goes to MarkChanges as the state to compare with, so it must still be held at
  // this point; OnDestroy releases it later.
  if (backup_) project->MarkChanges(*backup_);
  changesKept = true;
  project->topNode().modified = true;
  host.SetProjectViewModified();
  host.UpdateToolBarActiveConfigs(false);
  host.RedrawProjectView();
}

// Returns whether the page may close. With nothing modified it closes without asking; yes keeps
// the edits, no restores the snapshot, and cancel stays open with the edits untouched.
bool BuildTab::OnClose() {
  if (!modifiedDocument) return true;
  const PromptAnswer a = host.prompter().Ask(S(T("Save changes to project settings?")),
                                             S(T("Would you like to save changes made to the build options?")),
                                             PromptButtons::yesNoCancel);
  // The question has no OK button, so an ok answer is treated like cancel: nothing is saved or
  // thrown away.
  if (a == PromptAnswer::cancel || a == PromptAnswer::ok) return false;
  if (a == PromptAnswer::yes) ApplyChanges();
  else RestoreSettings();
  modifiedDocument = false;
  return true;
}

// Drops the snapshot and leaves the project with the configuration that was active at the start,
// found by name in any letter case. If that one is gone, or none was active, the first
// configuration is taken, and null when there are none.
void BuildTab::OnDestroy() {
  backup_.reset();
  backupFlags_.clear();
  lastSelectedNode = nullptr;
  Project* project = level.currentProject;
  if (!project) return;
  ProjectConfig* pick = nullptr;
  if (initialConfigName)
    for (auto& c : project->configurations)
      if (c && EqualsNoCase(c->name, *initialConfigName)) {
        pick = c.get();
        break;
      }
  if (!pick && !project->configurations.empty()) pick = project->configurations.front().get();
  project->setConfig(pick);
  host.UpdateToolBarActiveConfigs(false);
}

void BuildTab::RestoreSettings() {
  Project* project = level.currentProject;
  if (!project || !backup_) return;
  // Copied now, because AddConfigButtons resets the current configuration before it is needed
  // again below.
  const std::optional<std::string> selected = level.currentConfig;
  RestoreSnapshotExactly(project->topNode(), *backup_);
  // The configurations are copies now: their flags and the active one come back by name.
  for (auto& c : project->configurations) {
    if (!c) continue;
    auto it = backupFlags_.find(c->name);
    if (it == backupFlags_.end()) continue;
    c->makefileModified = it->second.makefile;
    c->compilerModified = it->second.compiler;
    c->linkerModified = it->second.linker;
    c->mainFileModified = it->second.mainFile;
  }
  ProjectConfig* active = nullptr;
  for (auto& c : project->configurations)
    if (c && c->name == backupActive_) active = c.get();
  if (active || project->configurations.empty()) project->setConfig(active);
  // A rename undone: the name to come back to is the one of the snapshot.
  if (!backupActive_.empty()) initialConfigName = backupActive_;
  // The old buttons hold pointers to the replaced configurations, so they are all rebuilt from the
  // restored ones.
  RemoveConfigButtons();
  AddConfigButtons();
  if (selected && project->FindConfig(*selected)) {
    bool exact = false;
    for (auto& c : project->configurations)
      if (c && c->name == *selected) exact = true;
    if (exact) ClickConfig(selected);
  } else {
    ClickConfig(std::nullopt);
  }
  // Cleared so that SelectNode does not return early when the project node was already current.
  // The boxes then reload with the restored values.
  level.currentNode = nullptr;
  SelectNode(&project->topNode(), false);
}

// Returns the base name if it is free and otherwise adds the first free number: with "NewConfig"
// and "NewConfig1" taken the result is "NewConfig2". The ignored configuration does not count as a
// user of its name, so one being renamed may keep it.
std::string BuildTab::FindUnusedConfigName(const std::string& base, const ProjectConfig* ignore) const {
  Project* project = level.currentProject;
  auto used = [&](const std::string& name) {
    if (!project) return false;
    for (auto& c : project->configurations)
      if (c && c.get() != ignore && c->name == name) return true;
    return false;
  };
  if (!used(base)) return base;
  for (int i = 1;; ++i) {
    std::string name = base + std::to_string(i);
    if (!used(name)) return name;
  }
}

void BuildTab::OnNewConfigClicked() {
  Project* project = level.currentProject;
  if (!project) return;
  const std::string name = FindUnusedConfigName("NewConfig");
  auto config = std::make_unique<ProjectConfig>();
  config->name = name;
  config->setOptions(std::make_unique<ProjectOptions>());
  config->makefileModified = true;
  config->compilerModified = true;
  config->linkerModified = true;
  // The raw pointer is taken before ownership moves to the project. It stays valid as the list
  // grows, because only the owning pointers move and not the configuration itself.
  ProjectConfig* added = config.get();
  project->configurations.push_back(std::move(config));
  AddConfigButton(added);
  modifiedDocument = true;
  ClickConfig(name);
}

void BuildTab::OnDelConfigClicked() {
  Project* project = level.currentProject;
  if (!project || !level.hasConfig()) return;
  const std::string name = *level.currentConfig;
  const std::string title = S(T("Delete ")) + name + S(T(" Configuration"));
  const std::string text = S(T("Are you sure you wish to delete the ")) + name + S(T(" configuration?"));
  const PromptAnswer a = host.prompter().Ask(title, text, PromptButtons::yesNo);
  if (a != PromptAnswer::yes && a != PromptAnswer::ok) return;
  // The button goes before the configuration does, since it holds a pointer to it. The loop ends
  // right after the erase, which invalidates the iterator.
  for (auto it = configButtons_.begin(); it != configButtons_.end(); ++it) {
    auto* c = static_cast<ProjectConfig*>((*it)->property("config").value<void*>());
    if (c && c->name == name) {
      Discard(*it);
      configButtons_.erase(it);
      break;
    }
  }
  project->topNode().DeleteConfig(name);
  modifiedDocument = true;
  // The level still names the deleted configuration up to here, so the selection goes back to
  // "Common".
  ClickConfig(std::nullopt);
}

// Turns the typed text into a usable name, renames the configuration and returns the name it ended
// up with, which may not be the typed one.
std::string BuildTab::OnConfigRename(ProjectConfig& config, const std::string& typed) {
  Project* project = level.currentProject;
  std::string name;
  for (char ch : typed) {
    const auto u = static_cast<unsigned char>(ch);
    // Keeps letters, underscores and digits, but no digit at the start: "2 Fast-Build" becomes
    // "FastBuild" and "Debug 64" becomes "Debug64". The cast to unsigned char above is needed
    // because isalpha and isdigit are undefined for negative values.
    if (std::isalpha(u) || ch == '_' || (std::isdigit(u) && !name.empty())) name += ch;
  }
  bool clash = name.empty();
  if (project && !clash)
    for (auto& c : project->configurations)
      if (c && c.get() != &config && EqualsNoCase(c->name, name)) clash = true;
  // An empty result or a name that another configuration has in any letter case is replaced, so
  // typing "release" next to "Release" gives "NewConfig" or its next free number.
  if (clash) name = FindUnusedConfigName("NewConfig", &config);
  // A copy, because the rename changes the configuration's name while the old one is still needed
  // for the comparisons that follow.
  const std::string old = config.name;
  // The remembered and the selected configuration are held by name, so both must follow the
  // rename; otherwise OnDestroy and the option boxes would look for a name that no longer exists.
  if (initialConfigName && *initialConfigName == old) initialConfigName = name;
  if (project) project->topNode().RenameConfig(old, name);
  if (level.currentConfig && *level.currentConfig == old) level.currentConfig = name;
  modifiedDocument = true;
  for (QToolButton* b : configButtons_)
    if (b->property("config").value<void*>() == &config) b->setText(Q(name));
  if (onSelectionChanged) onSelectionChanged();
  return name;
}

}  // namespace vide::pdialogs

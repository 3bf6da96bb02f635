/*
 * Builds the settings page that edits a working list of compiler configurations: a selector picks
 * one and four sub-tabs show it. LoadCompiler makes a configuration the loaded one and hands it to
 * each sub-tab's Load; user edits go the other way, straight from a box into loadedCompiler(),
 * followed by MarkModified. The selector's tabs and working_ run in parallel, so one index serves
 * both and each add or remove must change the two together. While they are out of step, either
 * adding_ keeps the selector's signal from loading anything, or the list is changed before the
 * tab.
 */
#include "settings/dialogs/compilerstab.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <charconv>

#include "runtime/sys/prompter.h"
#include "runtime/sys/path.h"
#include "settings/dialogs/detectiondialog.h"
#include "settings/settingscontainer.h"

namespace vide::dialogs {

namespace {

// Longer names could not become "<name>.vxon" in a folder.
constexpr size_t kMaxCompilerNameBytes = 200;

std::string Text(const OptText& t) { return t.value_or(""); }

// Member pointers let one loop build the boxes, another fill them, and one handler per box store
// its text. disabledForVC marks the tools that cannot be edited for a Visual C configuration.
struct ToolchainRow {
  const char* label;
  const OptText& (CompilerConfig::*get)() const;
  void (CompilerConfig::*set)(TextArg);
  bool disabledForVC;
};

// The index is the grid row and the position in labels and boxes. Moving a line means adjusting
// kCppRow and kPrefixRow, and a missing line would leave null member pointers for the last rows.
const ToolchainRow kToolchainRows[CompilerToolchainTab::rows] = {
    {"Vx Precompiler", &CompilerConfig::vxpCommand, &CompilerConfig::setVxpCommand, false},
    {"Vx Compiler", &CompilerConfig::vxcCommand, &CompilerConfig::setVxcCommand, false},
    {"Vx Symbol Loader", &CompilerConfig::vxsCommand, &CompilerConfig::setVxsCommand, false},
    {"Vardo Archiver", &CompilerConfig::vakCommand, &CompilerConfig::setVakCommand, false},
    {"C Preprocessor", &CompilerConfig::cppCommand, &CompilerConfig::setCppCommand, true},
    {"C Compiler", &CompilerConfig::ccCommand, &CompilerConfig::setCcCommand, true},
    {"C++ Compiler", &CompilerConfig::cxxCommand, &CompilerConfig::setCxxCommand, true},
    {"AR", &CompilerConfig::arCommand, &CompilerConfig::setArCommand, true},
    {"Linker", &CompilerConfig::ldCommand, &CompilerConfig::setLdCommand, true},
    {"GNU Make", &CompilerConfig::makeCommand, &CompilerConfig::setMakeCommand, false},
    {"GNU Toolchain Prefix", &CompilerConfig::gnuToolchainPrefix, &CompilerConfig::setGnuToolchainPrefix, false},
    {"SYSROOT", &CompilerConfig::sysroot, &CompilerConfig::setSysroot, false},
    {"Executable Launcher", &CompilerConfig::executableLauncher, &CompilerConfig::setExecutableLauncher, false},
};
// Counted from 0: "C Preprocessor" is the fifth line. pathBox and cppBox choose their casts by
// this number, so a wrong value would cast to the wrong widget class.
constexpr int kCppRow = 4;
constexpr int kPrefixRow = 10;

struct ListRow {
  const char* label;
  const std::vector<std::string>& (CompilerConfig::*get)() const;
  void (CompilerConfig::*set)(std::vector<std::string>);
};
// Runs parallel to listLabels and listBoxes in CompilerOptionsTab: index 1 is the Vx compiler
// flags in all three. Reordering one alone would store text under the wrong member.
const ListRow kListRows[6] = {
    {"Preprocessor directives", &CompilerConfig::prepDirectives, &CompilerConfig::setPrepDirectives},
    {"Additional Vx compiler flags", &CompilerConfig::VxcompilerFlags, &CompilerConfig::setVxcompilerFlags},
    {"Additional C compiler flags", &CompilerConfig::compilerFlags, &CompilerConfig::setCompilerFlags},
    {"Additional C++ compiler flags", &CompilerConfig::cxxFlags, &CompilerConfig::setCxxFlags},
    {"Additional linker flags", &CompilerConfig::linkerFlags, &CompilerConfig::setLinkerFlags},
    {"Libraries to exclude", &CompilerConfig::excludeLibs, &CompilerConfig::setExcludeLibs},
};

// A box for a short value: as wide as `chars` digits in its own font.
void MakeNarrow(QLineEdit* box, int chars) {
  const QMargins m = box->textMargins();
  box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(chars, u'0')) + m.left() + m.right() +
                     box->minimumSizeHint().width());
}

}  // namespace

// ------------------------------------------------------------ sub-tabs

CompilersSubTab::CompilersSubTab(CompilersTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {}

// Null when nothing is loaded. The pointer is borrowed from the tab, so handlers fetch it anew for
// each edit instead of keeping it across a change of selection.
CompilerConfig* CompilersSubTab::loadedCompiler() const { return tab_.loadedCompiler().get(); }

void CompilersSubTab::MarkModified(bool own) {
  if (own) modifiedDocument = true;
  tab_.MarkModified();
}

// Places three list boxes in the same grid cell and lets ShowBox show one at a time. The loop
// index doubles as the DirTypes value, so the button texts, boxes and enum must keep one order.
CompilerDirectoriesTab::CompilerDirectoriesTab(CompilersTab& tab, QWidget* parent) : CompilersSubTab(tab, parent) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  auto* row = new QHBoxLayout();
  row->setSpacing(1);
  const char* texts[3] = {"&Include Files", "&Library Files", "&Executable Files"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(T(texts[i]), this);
    b->setFocusPolicy(Qt::NoFocus);
    buttons[static_cast<size_t>(i)] = b;
    row->addWidget(b);
    connect(b, &QRadioButton::clicked, this, [this, i] { ShowBox(static_cast<DirTypes>(i)); });
  }
  row->addStretch(1);
  layout->addLayout(row, 0, 0);
  for (int i = 0; i < 3; ++i) {
    auto* box = new DirectoriesBox(this);
    boxes[static_cast<size_t>(i)] = box;
    layout->addWidget(box, 1, 0);
    const DirTypes type = static_cast<DirTypes>(i);
    // `type` is captured by value because the handler outlives the loop. It copies the box's
    // complete list into the configuration, so removed and reordered entries need no handling of
    // their own.
    box->NotifyModified = [this, type](ListEditBox& b) {
      CompilerConfig* c = loadedCompiler();
      if (!c) return true;
      c->DirsRef(type) = static_cast<StringsBox&>(b).strings();
      MarkModified(false);
      return true;
    };
  }
  buttons[0]->setChecked(true);
  ShowBox(DirTypes::includes);
}

// setChecked emits toggled but not clicked, so checking the button here does not call ShowBox
// again.
void CompilerDirectoriesTab::ShowBox(DirTypes t) {
  const int index = static_cast<int>(t);
  for (int i = 0; i < 3; ++i) boxes[static_cast<size_t>(i)]->setVisible(i == index);
  buttons[static_cast<size_t>(index)]->setChecked(true);
  currentDirsBox = boxes[static_cast<size_t>(index)];
}

void CompilerDirectoriesTab::Load(const CompilerConfig* c) {
  boxes[0]->setStrings(c ? c->includeDirs() : std::vector<std::string>());
  boxes[1]->setStrings(c ? c->libraryDirs() : std::vector<std::string>());
  boxes[2]->setStrings(c ? c->executableDirs() : std::vector<std::string>());
}

// Each row is a label and a box whose handler stores through the table's setter. The preprocessor
// row gets a plain line edit and keeps its text as typed; the other rows get a PathBox and pass
// through MakeSlashPath.
CompilerToolchainTab::CompilerToolchainTab(CompilersTab& tab, QWidget* parent) : CompilersSubTab(tab, parent) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setColumnStretch(1, 1);
  for (int i = 0; i < rows; ++i) {
    const ToolchainRow& r = kToolchainRows[i];
    auto* label = new QLabel(T(r.label), this);
    labels[static_cast<size_t>(i)] = label;
    layout->addWidget(label, i, 0);
    if (i == kCppRow) {
      auto* edit = new QLineEdit(this);
      boxes[static_cast<size_t>(i)] = edit;
      connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
        CompilerConfig* c = loadedCompiler();
        if (!c) return;
        (c->*kToolchainRows[i].set)(S(text));  // stored as typed
        MarkModified();
      });
    } else {
      auto* box = new PathBox(i == kPrefixRow ? PathBox::Browse::directory : PathBox::Browse::file, this);
      // In a toolchain prefix the last separator matters: "/opt/arm/" plus "gcc" is a file in a
      // folder, while "/opt/arm" plus "gcc" is "/opt/armgcc".
      box->setKeepTrailingSeparator(i == kPrefixRow);
      boxes[static_cast<size_t>(i)] = box;
      connect(box, &PathBox::modified, this, [this, i, box] {
        CompilerConfig* c = loadedCompiler();
        if (!c) return;
        (c->*kToolchainRows[i].set)(vardo::sys::MakeSlashPath(S(box->path())));
        MarkModified();
      });
    }
    label->setBuddy(boxes[static_cast<size_t>(i)]);
    layout->addWidget(boxes[static_cast<size_t>(i)], i, 1);
  }
  layout->setRowStretch(rows, 1);
}

PathBox* CompilerToolchainTab::pathBox(int row) const {
  return row == kCppRow ? nullptr : static_cast<PathBox*>(boxes[static_cast<size_t>(row)]);
}
QLineEdit* CompilerToolchainTab::cppBox() const { return static_cast<QLineEdit*>(boxes[kCppRow]); }

void CompilerToolchainTab::Load(const CompilerConfig* c) {
  const bool readOnly = c && c->readOnly;
  const bool vc = c && CompilerTypeIsVC(c->type);
  for (int i = 0; i < rows; ++i) {
    const ToolchainRow& r = kToolchainRows[i];
    const QString value = c ? Q(Text((c->*r.get)())) : QString();
    if (i == kCppRow)
      cppBox()->setText(value);
    else
      pathBox(i)->setPath(value);
    // A read-only configuration shows its values but locks every row. A Visual C one locks only
    // the rows marked for it: with vs9, "C Compiler" is off while "GNU Make" stays on.
    const bool enabled = c && !readOnly && !(r.disabledForVC && vc);
    boxes[static_cast<size_t>(i)]->setEnabled(enabled);
    labels[static_cast<size_t>(i)]->setEnabled(enabled);
  }
}

CompilerEnvironmentTab::CompilerEnvironmentTab(CompilersTab& tab, QWidget* parent) : CompilersSubTab(tab, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  box = new NamedStringsBox(this);
  label = new QLabel(T("&Environment Variables"), this);
  label->setBuddy(box);
  layout->addWidget(label);
  layout->addWidget(box, 1);
  // A change reported by the box rewrites the whole variable list of the loaded configuration;
  // with none loaded the edit is dropped.
  box->NotifyModified = [this](ListEditBox& b) {
    CompilerConfig* c = loadedCompiler();
    if (!c) return true;
    c->setEnvironmentVars(static_cast<NamedStringsBox&>(b).namedStrings());
    MarkModified();
    return true;
  };
}

void CompilerEnvironmentTab::Load(const CompilerConfig* c) {
  box->setNamedStrings(c ? c->environmentVars() : std::vector<NamedString>());
}

// `row` is the next free grid line, advanced by the last item placed on each line, so a new option
// can go between others without renumbering. The handlers listen to textEdited, clicked and
// activated, which Qt does not emit when code sets a value, so Load can fill the boxes without
// writing back.
CompilerOptionsTab::CompilerOptionsTab(CompilersTab& tab, QWidget* parent) : CompilersSubTab(tab, parent) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setColumnStretch(3, 1);
  int row = 0;

  targetPlatformLabel = new QLabel(T("&Target Platform"), this);
  targetPlatformBox = new QComboBox(this);
  // Each entry carries its Platform value as item data, so the order shown is independent of the
  // enum's order. Platform::unknown has no entry.
  targetPlatformBox->addItem(QStringLiteral("Windows"), static_cast<int>(Platform::win32));
  targetPlatformBox->addItem(QStringLiteral("Linux"), static_cast<int>(Platform::linux_));
  targetPlatformBox->addItem(QStringLiteral("Mac OS X"), static_cast<int>(Platform::macos));
  targetPlatformLabel->setBuddy(targetPlatformBox);
  layout->addWidget(targetPlatformLabel, row, 0);
  layout->addWidget(targetPlatformBox, row++, 1, 1, 2, Qt::AlignLeft);
  connect(targetPlatformBox, &QComboBox::activated, this, [this](int index) {
    CompilerConfig* c = loadedCompiler();
    if (!c || index < 0) return;
    c->targetPlatform = static_cast<Platform>(targetPlatformBox->itemData(index).toInt());
    MarkModified();
  });

  numJobsLabel = new QLabel(T("Number of parallel build &jobs"), this);
  numJobsBox = new QLineEdit(this);
  MakeNarrow(numJobsBox, 5);
  numJobsLabel->setBuddy(numJobsBox);
  layout->addWidget(numJobsLabel, row, 0, 1, 2);
  layout->addWidget(numJobsBox, row++, 2, Qt::AlignLeft);
  connect(numJobsBox, &QLineEdit::textEdited, this, [this](const QString& text) {
    CompilerConfig* c = loadedCompiler();
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Text that is not yet a number of at least 1 is passed over and the last good value stays.
    // Typing "12" stores 1 and then 12; clearing the box stores nothing.
    if (!c || !ok || value < 1) return;
    numJobs = value;
    c->numJobs = value;
    MarkModified();
  });
  connect(numJobsBox, &QLineEdit::editingFinished, this, &CompilerOptionsTab::CommitJobs);

  ccacheBox = new QCheckBox(T("Use &ccache"), this);
  distccBox = new QCheckBox(T("Use distcc"), this);
  distccHostsLabel = new QLabel(T("distcc &hosts"), this);
  distccHostsBox = new QLineEdit(this);
  distccHostsLabel->setBuddy(distccHostsBox);
  auto* ccRow = new QHBoxLayout();
  ccRow->addWidget(ccacheBox);
  ccRow->addWidget(distccBox);
  ccRow->addWidget(distccHostsLabel);
  ccRow->addWidget(distccHostsBox, 1);
  layout->addLayout(ccRow, row++, 0, 1, 4);
  connect(ccacheBox, &QCheckBox::clicked, this, [this](bool on) {
    if (CompilerConfig* c = loadedCompiler()) {
      c->ccacheEnabled = on;
      MarkModified();
    }
  });
  connect(distccBox, &QCheckBox::clicked, this, [this](bool on) {
    distccHostsBox->setEnabled(on);
    distccHostsLabel->setEnabled(on);
    if (CompilerConfig* c = loadedCompiler()) {
      c->distccEnabled = on;
      MarkModified();
    }
  });
  connect(distccHostsBox, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (CompilerConfig* c = loadedCompiler()) {
      c->setDistccHosts(S(text));
      MarkModified();
    }
  });

  const char* listLabels[6] = {"&Preprocessor directives",       "Additional Vx compiler fla&gs",
                               "Additional C compile&r flags", "A&dditional C++ compiler flags",
                               "Additional &linker flags",       "Libraries to e&xclude"};
  for (int i = 0; i < 6; ++i) {
    auto* label = new QLabel(T(listLabels[i]), this);
    auto* box = new StringListBox(this);
    label->setBuddy(box);
    listBoxes[static_cast<size_t>(i)] = box;
    layout->addWidget(label, row, 0);
    layout->addWidget(box, row++, 1, 1, 3);
    connect(box, &QLineEdit::textEdited, this, [this, i, box] {
      if (CompilerConfig* c = loadedCompiler()) {
        (c->*kListRows[i].set)(box->strings());
        MarkModified();
      }
    });
  }

  // `box` is a reference so that the new widget lands in the member passed in. The inner handler
  // outlives this constructor and therefore captures only `this` and the member pointer, by value,
  // and not `box`.
  auto textEditor = [this](QLineEdit*& box, void (CompilerConfig::*set)(TextArg)) {
    box = new QLineEdit(this);
    MakeNarrow(box, 6);
    connect(box, &QLineEdit::textEdited, this, [this, set](const QString& text) {
      if (CompilerConfig* c = loadedCompiler()) {
        (c->*set)(S(text));
        MarkModified();
      }
    });
  };
  textEditor(objectFileExtBox, &CompilerConfig::setObjectFileExt);
  layout->addWidget(new QLabel(T("Object file extension"), this), row, 0);
  layout->addWidget(objectFileExtBox, row++, 1, Qt::AlignLeft);
  textEditor(targetExtBoxes[0], &CompilerConfig::setStaticLibFileExt);
  textEditor(targetExtBoxes[1], &CompilerConfig::setSharedLibFileExt);
  textEditor(targetExtBoxes[2], &CompilerConfig::setExecutableFileExt);
  layout->addWidget(new QLabel(T("Target extensions (a, so, exe)"), this), row, 0);
  auto* extRow = new QHBoxLayout();
  for (QLineEdit* e : targetExtBoxes) extRow->addWidget(e);
  extRow->addStretch(1);
  layout->addLayout(extRow, row++, 1, 1, 3);

  stripTargetBox = new QCheckBox(T("&Strip target"), this);
  resourcesDotVakBox = new QCheckBox(T("Use resources.vak"), this);
  auto* lastRow = new QHBoxLayout();
  lastRow->addWidget(stripTargetBox);
  lastRow->addWidget(resourcesDotVakBox);
  lastRow->addStretch(1);
  layout->addLayout(lastRow, row++, 1, 1, 3);
  layout->setRowStretch(row, 1);
  connect(stripTargetBox, &QCheckBox::clicked, this, [this](bool on) {
    if (CompilerConfig* c = loadedCompiler()) {
      // The box says "strip" while the member says "do not strip", so the value is inverted here
      // and again in Load.
      c->noStripTarget = !on;
      MarkModified();
    }
  });
  connect(resourcesDotVakBox, &QCheckBox::clicked, this, [this](bool on) {
    if (CompilerConfig* c = loadedCompiler()) {
      c->resourcesDotVak = on;
      MarkModified();
    }
  });
}

// Settles the job count once editing ends. A valid number is stored only if textEdited has not
// done so already, which avoids a second modification mark. Then the box is rewritten from
// numJobs: with 4 as the last good value, "abc" turns back into "4", and " 8 " becomes "8".
void CompilerOptionsTab::CommitJobs() {
  bool ok = false;
  const int value = numJobsBox->text().trimmed().toInt(&ok);
  if (CompilerConfig* c = loadedCompiler(); c && ok && value >= 1) {
    if (c->numJobs != value) {
      c->numJobs = value;
      MarkModified();
    }
    numJobs = value;
  }
  numJobsBox->setText(QString::number(numJobs));
}

void CompilerOptionsTab::Load(const CompilerConfig* c) {
  // findData gives -1 for a platform without an entry, such as unknown, and index -1 shows an
  // empty box instead of a wrong platform.
  const int platformRow = c ? targetPlatformBox->findData(static_cast<int>(c->targetPlatform)) : -1;
  targetPlatformBox->setCurrentIndex(platformRow);
  numJobs = c ? c->numJobs : 1;
  numJobsBox->setText(QString::number(numJobs));
  ccacheBox->setChecked(c && c->ccacheEnabled);
  distccBox->setChecked(c && c->distccEnabled);
  stripTargetBox->setChecked(c && !c->noStripTarget);
  resourcesDotVakBox->setChecked(c && c->resourcesDotVak);
  distccHostsBox->setEnabled(c && c->distccEnabled);
  distccHostsLabel->setEnabled(c && c->distccEnabled);
  distccHostsBox->setText(c ? Q(Text(c->distccHosts())) : QString());
  for (int i = 0; i < 6; ++i)
    listBoxes[static_cast<size_t>(i)]->setStrings(c ? (c->*kListRows[i].get)() : std::vector<std::string>());
  // objectFileExt() gives "o" for an unset value, so this box is filled even then, while unset
  // target extensions show as empty.
  objectFileExtBox->setText(c ? Q(c->objectFileExt()) : QString());
  targetExtBoxes[0]->setText(c ? Q(Text(c->staticLibFileExt())) : QString());
  targetExtBoxes[1]->setText(c ? Q(Text(c->sharedLibFileExt())) : QString());
  targetExtBoxes[2]->setText(c ? Q(Text(c->executableFileExt())) : QString());
  // Of these options only the target platform is locked for a read-only configuration. Without a
  // configuration the whole sub-tab is disabled below.
  const bool platformEnabled = c && !c->readOnly;
  targetPlatformBox->setEnabled(platformEnabled);
  targetPlatformLabel->setEnabled(platformEnabled);
  setEnabled(c != nullptr);
}

// ------------------------------------------------------------ CompilersTab

CompilersTab::CompilersTab(Prompter& prompter, QWidget* parent, DetectFunction detect)
    : GlobalSettingsSubTab(parent), prompter_(prompter), detect_(std::move(detect)) {
  // A caller can supply its own detection; the default asks through a dialog. Either way null
  // means that nothing is to be added, here after a cancelled dialog or when no type was chosen.
  if (!detect_) {
    detect_ = [](QWidget* owner) -> std::shared_ptr<CompilerConfig> {
      CompilersDetectionDialog dialog(owner);
      if (dialog.exec() == 0 || !dialog.selectedType()) return nullptr;
      return dialog.compilerConfig();
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);

  auto* dirRow = new QHBoxLayout();
  configsDirLabel = new QLabel(T("Compiler Configurations Directory"), this);
  configsDirBox = new PathBox(PathBox::Browse::directory, this);
  configsDirLabel->setBuddy(configsDirBox);
  dirRow->addWidget(configsDirLabel);
  dirRow->addWidget(configsDirBox, 1);
  layout->addLayout(dirRow);
  connect(configsDirBox, &PathBox::modified, this, [this] { MarkModified(); });

  auto* selectorRow = new QHBoxLayout();
  selectorLabel = new QLabel(T("Compiler Configurations:"), this);
  compilerSelector = new QTabBar(this);
  compilerSelector->setExpanding(false);
  compilerSelector->setUsesScrollButtons(true);
  compilerSelector->setFocusPolicy(Qt::StrongFocus);
  compilerSelector->installEventFilter(this);
  selectorLabel->setBuddy(compilerSelector);
  newButton = MakePictureButton(this, ":/actions/docNew.svg", QStringLiteral("N"), T("New (Alt+C)"));
  newButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
  detectButton = MakePictureButton(this, ":/actions/attach.svg", QStringLiteral("?"), T("Detect (Alt+F)"));
  detectButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
  copyButton = MakePictureButton(this, ":/actions/editCopy.svg", QStringLiteral("C"), T("Copy (Alt+U)"));
  copyButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_U));
  deleteButton = MakePictureButton(this, ":/actions/delete2.svg", QStringLiteral("X"), T("Delete (Alt+D)"));
  deleteButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
  selectorRow->addWidget(selectorLabel);
  selectorRow->addWidget(compilerSelector, 1);
  for (QToolButton* b : {newButton, detectButton, copyButton, deleteButton}) selectorRow->addWidget(b);
  layout->addLayout(selectorRow);
  connect(newButton, &QToolButton::clicked, this, &CompilersTab::OnNew);
  connect(detectButton, &QToolButton::clicked, this, &CompilersTab::OnDetect);
  connect(copyButton, &QToolButton::clicked, this, &CompilersTab::OnCopy);
  connect(deleteButton, &QToolButton::clicked, this, &CompilersTab::OnDelete);
  connect(compilerSelector, &QTabBar::currentChanged, this, &CompilersTab::OnSelectorChanged);
  connect(compilerSelector, &QTabBar::tabBarDoubleClicked, this, &CompilersTab::StartRename);

  compilerTabs = new QTabWidget(this);
  directoriesTab = new CompilerDirectoriesTab(*this, compilerTabs);
  toolchainTab = new CompilerToolchainTab(*this, compilerTabs);
  environmentTab = new CompilerEnvironmentTab(*this, compilerTabs);
  optionsTab = new CompilerOptionsTab(*this, compilerTabs);
  compilerTabs->addTab(directoriesTab, T("Directories"));
  compilerTabs->addTab(toolchainTab, T("Toolchain"));
  compilerTabs->addTab(environmentTab, T("Environment"));
  compilerTabs->addTab(optionsTab, T("Options"));
  layout->addWidget(compilerTabs, 1);
  // Comes last because it touches all four sub-tabs and the buttons. The page starts with nothing
  // loaded and with the sub-tabs, Copy and Delete disabled.
  LoadCompiler(nullptr);
}

// Appends 1, 2, 3 and so on until no other entry has the name: with "GCC" and "GCC1" present,
// "GCC" becomes "GCC2". Digits already in the base are kept, so a copy of "GCC2" is first tried as
// "GCC21". `leaveOut` is the entry being renamed, whose present name must not block itself; the
// comparison is case-sensitive.
std::string CompilersTab::MakeUniqueCompilerName(std::string_view base, const CompilerConfig* leaveOut) const {
  auto taken = [&](const std::string& name) {
    for (const auto& c : working_)
      if (c.get() != leaveOut && c->nameText() == name) return true;
    return false;
  };
  std::string name(base);
  if (!taken(name)) return name;
  for (int i = 1;; ++i) {
    name = std::string(base) + std::to_string(i);
    if (!taken(name)) return name;
  }
}

void CompilersTab::AddCompiler(std::shared_ptr<CompilerConfig> config, bool select) {
  if (!config) return;
  // The first tab added to an empty QTabBar becomes current at once and emits currentChanged;
  // adding_ keeps that from loading the entry when the caller did not ask for it.
  adding_ = true;
  working_.Add(config);
  const int index = compilerSelector->addTab(Q(config->nameText()));
  // A hidden tab bar does not tell its layout that its first tab gave it a height.
  compilerSelector->updateGeometry();
  adding_ = false;
  if (select) {
    compilerSelector->setCurrentIndex(index);
    // Needed for that first tab, where setCurrentIndex changes nothing and so emits nothing.
    LoadCompiler(config);
  }
}

// Makes `config`, or nothing when null, the one that edits go to. Filling the boxes must not count
// as a user's change, so modifiedDocument is saved first and put back at the end. Callers that did
// change something must therefore call MarkModified after loading, as OnNew and OnCopy do.
void CompilersTab::LoadCompiler(const std::shared_ptr<CompilerConfig>& config) {
  const bool mark = modifiedDocument;
  loading_ = true;
  // Set before the sub-tabs load, so that a box reporting a change while it is filled writes to
  // the new configuration and not to the previous one.
  loaded_ = config;
  const CompilerConfig* c = config.get();
  directoriesTab->Load(c);
  toolchainTab->Load(c);
  environmentTab->Load(c);
  optionsTab->Load(c);
  compilerTabs->setEnabled(c != nullptr);
  deleteButton->setEnabled(c && !c->readOnly);
  copyButton->setEnabled(c != nullptr);
  loading_ = false;
  modifiedDocument = mark;
}

void CompilersTab::SelectIndex(int index) {
  if (index < 0 || index >= static_cast<int>(working_.size())) return;
  // Selecting the tab that is already current emits no signal, so that case loads directly.
  if (compilerSelector->currentIndex() == index)
    LoadCompiler(working_[static_cast<size_t>(index)]);
  else
    compilerSelector->setCurrentIndex(index);
}

void CompilersTab::OnSelectorChanged(int index) {
  if (adding_) return;
  // A rename still open is dropped, not applied. Clearing renameEditor_ makes the editor's own
  // editingFinished handler ignore it, and deleteLater allows for being called from within the
  // editor's event.
  if (renameEditor_) renameEditor_->deleteLater(), renameEditor_ = nullptr;
  LoadCompiler(index >= 0 && index < static_cast<int>(working_.size()) ? working_[static_cast<size_t>(index)] : nullptr);
}

void CompilersTab::Clear() {
  // Otherwise removing the current tab would load a neighbour from a list about to be emptied.
  adding_ = true;
  while (compilerSelector->count() > 0) compilerSelector->removeTab(0);
  adding_ = false;
  working_.Free();
  LoadCompiler(nullptr);
}

void CompilersTab::OnNew() {
  AddCompiler(MakeDefaultCompiler(MakeUniqueCompilerName("New Compiler", nullptr), false), true);
  MarkModified();
}

void CompilersTab::OnDetect() {
  std::shared_ptr<CompilerConfig> found = detect_(window() ? window()->parentWidget() : nullptr);
  if (!found) return;
  found->setName(MakeUniqueCompilerName(found->nameText(), nullptr));
  AddCompiler(found, true);
  MarkModified();
}

void CompilersTab::OnCopy() {
  if (!loaded_) return;
  std::shared_ptr<CompilerConfig> copy = loaded_->Copy();
  copy->setName(MakeUniqueCompilerName(loaded_->nameText(), nullptr));
  // Copy() takes over readOnly as well; without this a copy of a read-only entry could not be
  // renamed or deleted.
  copy->readOnly = false;
  AddCompiler(copy, true);
  MarkModified();
}

void CompilersTab::OnDelete() {
  if (!loaded_ || loaded_->readOnly) return;
  const std::string name(loaded_->nameText());
  const std::string title = S(T("Delete ")) + name + S(T(" Compiler Configuration"));
  const std::string text = S(T("Are you sure you wish to delete the ")) + name + S(T(" compiler configuration?"));
  if (prompter_.Ask(title, text, PromptButtons::yesNo) != PromptAnswer::yes) return;
  int index = -1;
  for (size_t i = 0; i < working_.size(); ++i)
    if (working_[i] == loaded_) index = static_cast<int>(i);
  if (index < 0) return;
  // The list loses it first, so the selector's move to a neighbour loads a
  // configuration that still exists; the deleted one is never shown again.
  working_.Remove(static_cast<size_t>(index));
  loaded_.reset();
  // Emits currentChanged with working_ already shorter: after deleting index 1 of three, index 1
  // is the former third entry in both.
  compilerSelector->removeTab(index);
  if (compilerSelector->count() == 0) LoadCompiler(nullptr);
  MarkModified();
}

// Gives false when the name is refused and true when it is in place, even if unchanged; only a
// real change marks the document. The length is counted in bytes, not characters. A name used by
// another entry is numbered, so the stored name can differ from the typed one, and the tab text is
// set from the stored one.
bool CompilersTab::OnRename(const QString& text) {
  if (!loaded_ || loaded_->readOnly) return false;
  const std::string typed = S(text);
  if (typed.empty() || typed.size() > kMaxCompilerNameBytes || !IsSafeConfigFileName(typed)) return false;
  const std::string name = MakeUniqueCompilerName(typed, loaded_.get());
  if (name == loaded_->nameText()) return true;
  loaded_->setName(name);
  compilerSelector->setTabText(compilerSelector->currentIndex(), Q(name));
  MarkModified();
  return true;
}

void CompilersTab::StartRename(int index) {
  if (index < 0 || index >= static_cast<int>(working_.size()) || working_[static_cast<size_t>(index)]->readOnly) return;
  // Must come before the editor is made: the selection change loads the entry that OnRename will
  // act on, and OnSelectorChanged discards any open editor.
  if (index != compilerSelector->currentIndex()) compilerSelector->setCurrentIndex(index);
  if (renameEditor_) renameEditor_->deleteLater();
  renameEditor_ = new QLineEdit(compilerSelector);
  renameEditor_->setText(compilerSelector->tabText(index));
  renameEditor_->setGeometry(compilerSelector->tabRect(index));
  renameEditor_->selectAll();
  renameEditor_->show();
  renameEditor_->setFocus();
  QLineEdit* editor = renameEditor_;
  connect(editor, &QLineEdit::editingFinished, this, [this, editor] {
    // editingFinished can come again, for instance on loss of focus after Enter, or from an editor
    // already replaced. Only the first one from the current editor renames; the pointer is cleared
    // before OnRename for that reason.
    if (renameEditor_ != editor) return;
    renameEditor_ = nullptr;
    OnRename(editor->text());
    editor->deleteLater();
  });
}

// Gives the selector Insert and Delete as keys. Returning true stops the event, so Delete is
// swallowed even for an entry that cannot be deleted.
bool CompilersTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == compilerSelector && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Insert) {
      OnNew();
      return true;
    }
    if (key->key() == Qt::Key_Delete) {
      if (deleteButton->isEnabled()) OnDelete();
      return true;
    }
  }
  return GlobalSettingsSubTab::eventFilter(watched, event);
}

}  // namespace vide::dialogs

/*
 * Shows the global settings in four tabs and, on OK, carries what changed into the live settings.
 * OnCreate fills the tabs from the context, with copies of the compiler configurations, and then
 * lowers the tabs' modifiedDocument flags. User edits raise the flags again; OnOk looks only at
 * flagged tabs, compares their values with the live ones, applies and saves the differences, and
 * then reports them through Notify. Leaving by another way asks first if a flag is up, and
 * closing_ keeps that question from coming twice. ShowGlobalSettingsDialog runs these steps in the
 * order they need.
 */
#include "settings/dialogs/globalsettingsdialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "runtime/sys/prompter.h"
#include "settings/settingscontext.h"

namespace vide::dialogs {

// ------------------------------------------------------------ EditorTab

EditorTab::EditorTab(SettingsContext& context, QWidget* parent, FontLister lister)
    : GlobalSettingsSubTab(parent), context_(context) {
  SetDialogBackground(*this);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  freeCaretBox = new QCheckBox(T("Move code editor caret freely past end of line"), this);
  caretFollowsScrollingBox = new QCheckBox(T("Keep caret visible (move along) when scrolling"), this);
  showLineNumbersBox = new QCheckBox(T("Show line numbers in code editor"), this);
  colorSchemeLabel = new QLabel(T("Color Scheme: "), this);
  colorSchemeBox = new QComboBox(this);
  colorSchemeBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  colorSchemeLabel->setBuddy(colorSchemeBox);
  auto* checks = new QVBoxLayout();
  checks->addWidget(freeCaretBox);
  checks->addWidget(caretFollowsScrollingBox);
  checks->addWidget(showLineNumbersBox);
  layout->addLayout(checks, 0, 0, 2, 1);
  layout->addWidget(colorSchemeLabel, 0, 1, Qt::AlignBottom);
  layout->addWidget(colorSchemeBox, 1, 1, Qt::AlignTop);
  // An empty lister passed on would take the place of FontPicker's default argument, so the
  // system's list is put in here.
  fontPicker = new FontPicker(context.ideSettings(), context.colorScheme(), this,
                              lister ? std::move(lister) : FontLister(ListAvailableFonts));
  // Room for a good part of the face list and the preview, in lines of text.
  fontPicker->setMinimumHeight(fontMetrics().height() * 16);
  layout->addWidget(fontPicker, 2, 0, 1, 2);
  layout->setRowStretch(2, 1);

  // clicked comes from the user and not from setChecked, so filling the tab raises no flag.
  for (QCheckBox* b : {freeCaretBox, caretFollowsScrollingBox, showLineNumbersBox})
    connect(b, &QCheckBox::clicked, this, [this] { modifiedDocument = true; });
  // Only the preview changes here; the context's scheme stays until OnOk sets it.
  connect(colorSchemeBox, &QComboBox::activated, this, [this] {
    fontPicker->SetPreviewScheme(SelectedScheme());
    modifiedDocument = true;
  });
  // The picker also calls this when its filter is toggled. The flag is then what brings OnOk to
  // the filter check, although the setting itself is already changed.
  fontPicker->NotifyChanged = [this] { modifiedDocument = true; };
}

// Finds the scheme by the name shown, so with two of the same name the first wins. Gives null when
// no row is selected, there is no list or no name matches.
std::shared_ptr<IDEColorScheme> EditorTab::SelectedScheme() const {
  if (colorSchemeBox->currentIndex() < 0 || !context_.ideSettings().colorSchemes()) return nullptr;
  const std::string name = S(colorSchemeBox->currentText());
  for (const auto& s : *context_.ideSettings().colorSchemes())
    if (s && s->name() && *s->name() == name) return s;
  return nullptr;
}

void EditorTab::OnCreate() {
  const IDESettings& settings = context_.ideSettings();
  freeCaretBox->setChecked(settings.useFreeCaret);
  showLineNumbersBox->setChecked(settings.showLineNumbers);
  caretFollowsScrollingBox->setChecked(settings.caretFollowsScrolling);
  colorSchemeBox->clear();
  if (settings.colorSchemes())
    for (const auto& s : *settings.colorSchemes())
      if (s) colorSchemeBox->addItem(Q(s->name().value_or("")));
  // An active scheme that is not in the list gives -1 and leaves the box without a selection;
  // SelectedScheme then returns null.
  colorSchemeBox->setCurrentIndex(colorSchemeBox->findText(Q(settings.activeColorScheme().value_or("")), Qt::MatchExactly | Qt::MatchCaseSensitive));
  // Must come before the picker's OnCreate, which hands this scheme to the preview.
  fontPicker->setCurrentScheme(context_.colorScheme());
  fontPicker->OnCreate();
}

// ------------------------------------------------------- ProjectOptionsTab

ProjectOptionsTab::ProjectOptionsTab(QWidget* parent) : GlobalSettingsSubTab(parent) {
  SetDialogBackground(*this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  targetDirLabel = new QLabel(T("Default &Target Directory"), this);
  targetDirBox = new PathBox(PathBox::Browse::directory, this);
  intermediateDirLabel = new QLabel(T("Default &Intermediate Objects Directory"), this);
  intermediateDirBox = new PathBox(PathBox::Browse::directory, this);
  targetDirLabel->setBuddy(targetDirBox);
  intermediateDirLabel->setBuddy(intermediateDirBox);
  for (QWidget* w : std::initializer_list<QWidget*>{targetDirLabel, targetDirBox, intermediateDirLabel, intermediateDirBox})
    layout->addWidget(w);
  layout->addStretch(1);
  // PathBox fires modified for user edits and not for setPath, so stored paths can be filled in
  // without raising the flag.
  for (PathBox* b : {targetDirBox, intermediateDirBox})
    connect(b, &PathBox::modified, this, [this] { modifiedDocument = true; });
}

// ----------------------------------------------------- WorkspaceOptionsTab

WorkspaceOptionsTab::WorkspaceOptionsTab(QWidget* parent) : GlobalSettingsSubTab(parent) {
  SetDialogBackground(*this);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  defaultCompilerLabel = new QLabel(T("Def&ault Compiler"), this);
  defaultCompilerBox = new QComboBox(this);
  defaultCompilerBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  defaultCompilerBox->setMinimumContentsLength(20);
  defaultCompilerLabel->setBuddy(defaultCompilerBox);
  layout->addWidget(defaultCompilerLabel, 0, 0);
  layout->addWidget(defaultCompilerBox, 0, 1, Qt::AlignLeft);
  layout->setColumnStretch(2, 1);
  layout->setRowStretch(1, 1);
  connect(defaultCompilerBox, &QComboBox::activated, this, [this] { modifiedDocument = true; });
}

// A default that names no listed configuration shows as the first row, and an empty list leaves no
// row selected. The fallback is display only: unless the user picks from the box the flag stays
// down and OnOk keeps the stored name.
void WorkspaceOptionsTab::OnCreate(const CompilerConfigs& live, std::string_view defaultCompiler) {
  defaultCompilerBox->clear();
  for (const auto& c : live) defaultCompilerBox->addItem(Q(c->nameText()));
  int row = defaultCompilerBox->findText(Q(defaultCompiler), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (row < 0 && defaultCompilerBox->count() > 0) row = 0;
  defaultCompilerBox->setCurrentIndex(row);
}

// ---------------------------------------------------- GlobalSettingsDialog

GlobalSettingsDialog::GlobalSettingsDialog(SettingsContext& context, Prompter& prompter, QWidget* parent,
                                           GlobalSettingsDialogOptions options)
    : QDialog(parent), context_(context), prompter_(prompter) {
  setWindowTitle(T("Global Settings"));
  SetDialogBackground(*this);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  tabControl = new QTabWidget(this);
  editorTab = new EditorTab(context, tabControl, std::move(options.fontLister));
  compilersTab = new CompilersTab(prompter, tabControl, std::move(options.detect));
  projectOptionsTab = new ProjectOptionsTab(tabControl);
  workspaceOptionsTab = new WorkspaceOptionsTab(tabControl);
  tabControl->addTab(editorTab, T("Editor"));
  tabControl->addTab(compilersTab, T("Compilers"));
  tabControl->addTab(projectOptionsTab, T("Project"));
  tabControl->addTab(workspaceOptionsTab, T("Workspace"));
  layout->addWidget(tabControl, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ok = new QPushButton(T("OK"), this);
  // As the default button it answers Enter while the focus is still in an edit box, which is why
  // OnOk first commits open edits.
  ok->setDefault(true);
  cancel = new QPushButton(T("Cancel"), this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Needs the window title set above and adds its spacer at the end of the finished layout.
  KeepTitleWhole(*this, *layout);
  connect(ok, &QPushButton::clicked, this, &GlobalSettingsDialog::OnOk);
  connect(cancel, &QPushButton::clicked, this, &GlobalSettingsDialog::reject);
  FitSize();
}

void GlobalSettingsDialog::showEvent(QShowEvent* event) {
  // Shown, the controls have their style's sizes.
  FitSize();
  QDialog::showEvent(event);
}

// Can run repeatedly, as it does after construction, filling and showing, because it never makes
// the dialog smaller. The size aimed at is 80 average characters by 34 lines: with 7 by 16 pixels
// that is 560 by 544, which is then raised to the least size if that is larger.
void GlobalSettingsDialog::FitSize() {
  // At least 560 × 542, and what the layout needs at a larger font.
  if (layout()) layout()->activate();
  // expandedTo takes the larger value of each dimension separately, so a hint of 600 by 400 gives
  // 600 by 542.
  const QSize least = minimumSizeHint().expandedTo(QSize(560, 542));
  setMinimumSize(least);
  resize(size().expandedTo(least.expandedTo(QSize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 34))));
}

GlobalSettingsDialog::~GlobalSettingsDialog() = default;

bool GlobalSettingsDialog::settingsModified() const {
  return editorTab->modifiedDocument || compilersTab->modifiedDocument || projectOptionsTab->modifiedDocument ||
         workspaceOptionsTab->modifiedDocument;
}

// Fills each tab and picks the compiler shown first: the preselected name, else the first
// read-only configuration if that name is not found, else the first one there is. Without a
// preselected name the read-only step is skipped.
void GlobalSettingsDialog::OnCreate() {
  IDESettings& settings = context_.ideSettings();
  const CompilerConfigs& live = context_.ideConfig().compilers();

  // The configuration shown first.
  std::shared_ptr<CompilerConfig> first;
  if (preselectedCompiler) {
    for (const auto& c : live)
      if (c->nameText() == *preselectedCompiler) {
        first = c;
        break;
      }
    if (!first)
      for (const auto& c : live)
        if (c->readOnly) {
          first = c;
          break;
        }
  }
  if (!first && !live.empty()) first = live[0];

  compilersTab->Clear();
  std::shared_ptr<CompilerConfig> firstCopy;
  for (const auto& c : live) {
    // The tab works on copies, so edits that are cancelled never touch the live configurations.
    auto copy = c->Copy();
    if (c == first) firstCopy = copy;
    compilersTab->AddCompiler(copy, false);
  }
  if (firstCopy) {
    // The copy is looked up by pointer, not by name or by its position in the live list, so equal
    // names or another order in the tab cannot select the wrong one.
    for (size_t i = 0; i < compilersTab->workingCompilers().size(); ++i)
      if (compilersTab->workingCompilers()[i] == firstCopy) compilersTab->SelectIndex(static_cast<int>(i));
  }

  compilersTab->configsDirBox->setPath(Q(settings.compilerConfigsDir()));
  projectOptionsTab->targetDirBox->setPath(Q(settings.projectDefaultTargetDir()));
  projectOptionsTab->intermediateDirBox->setPath(Q(settings.projectDefaultIntermediateObjDir()));
  editorTab->OnCreate();
  workspaceOptionsTab->OnCreate(live, settings.defaultCompiler());

  // Lowered after the filling, so whatever flags that raised do not count as the user's edits.
  for (GlobalSettingsSubTab* t : std::initializer_list<GlobalSettingsSubTab*>{editorTab, compilersTab, projectOptionsTab, workspaceOptionsTab})
    t->modifiedDocument = false;
  changes_.clear();
  closing_ = false;
  // What was filled in may need more room than the empty controls did.
  FitSize();
}

// Each change is kept for the caller of ShowGlobalSettingsDialog and also passed on at once, while
// the dialog is still open.
void GlobalSettingsDialog::Notify(GlobalSettingsChange change) {
  changes_.push_back(change);
  if (OnGlobalSettingChange) OnGlobalSettingChange(change);
}

void GlobalSettingsDialog::OnOk() {
  // An edit still open in a box (Enter pressed the default button, so the
  // focus never left it) counts like one the focus left.
  for (ListEditBox* b : findChildren<ListEditBox*>()) b->OnActivate(false);
  for (PathBox* b : findChildren<PathBox*>()) b->Commit();
  compilersTab->optionsTab->CommitJobs();

  changes_.clear();
  // Asked after the commits above, because a PathBox raises its tab's flag from within Commit;
  // asked earlier, an edit still open would be lost.
  if (settingsModified()) {
    IDESettings& settings = context_.ideSettings();
    CompilerConfigs& live = context_.ideConfig().compilers();
    bool editorChanged = false, projectChanged = false, compilersChanged = false, settingsChanged = false;
    std::set<std::string> changedNames;

    if (editorTab->modifiedDocument) {
      FontPicker& picker = *editorTab->fontPicker;
      const std::string schemeRow = S(editorTab->colorSchemeBox->currentText());
      // The flag says only that something was touched. A box ticked and unticked again, or a size
      // put back, ends here with nothing to save or report.
      const bool same = editorTab->freeCaretBox->isChecked() == settings.useFreeCaret &&
                        editorTab->showLineNumbersBox->isChecked() == settings.showLineNumbers &&
                        editorTab->caretFollowsScrollingBox->isChecked() == settings.caretFollowsScrolling &&
                        picker.fontSize() == settings.codeEditorFontSize &&
                        picker.faceName() == settings.codeEditorFont().value_or("") &&
                        schemeRow == settings.activeColorScheme().value_or("");
      if (!same) {
        settings.useFreeCaret = editorTab->freeCaretBox->isChecked();
        settings.showLineNumbers = editorTab->showLineNumbersBox->isChecked();
        settings.caretFollowsScrolling = editorTab->caretFollowsScrollingBox->isChecked();
        settings.setCodeEditorFont(picker.faceName());
        settings.codeEditorFontSize = picker.fontSize();
        // With no row selected schemeRow is empty, and storing it would wipe out the active
        // scheme's name.
        if (editorTab->colorSchemeBox->currentIndex() >= 0) {
          settings.setActiveColorScheme(schemeRow);
          if (auto scheme = editorTab->SelectedScheme()) context_.setColorScheme(scheme);
        }
        editorChanged = true;
      }
      // A toggle has already written the setting, so comparing with it alone would find no
      // difference; filterChanged compares with the state at opening. This leads to a save but to
      // no Notify.
      if (picker.filterChanged() || picker.fixedPitchOnly() != settings.showFixedPitchFontsOnly) {
        settings.showFixedPitchFontsOnly = picker.fixedPitchOnly();
        settingsChanged = true;
      }
    }

    if (compilersTab->modifiedDocument) {
      const std::string dir = S(compilersTab->configsDirBox->path());
      if (dir != settings.compilerConfigsDir()) {
        settings.setCompilerConfigsDir(dir);
        settingsChanged = true;
      }
      const CompilerConfigs& working = compilersTab->workingCompilers();
      bool equal = working.size() == live.size();
      // Compared pair by pair in list order, so a changed order counts as a change. The size test
      // comes first and keeps live[i] within range.
      for (size_t i = 0; equal && i < working.size(); ++i) equal = working[i]->OnCompare(*live[i]) == 0;
      if (!equal) {
        // The names must be collected while live still holds the old configurations; Free comes
        // after.
        changedNames = working.CollectChangedNames(live);
        live.Free();
        // The list is refilled in place with fresh copies, so the live configurations share no
        // object with the tab's working ones, which OnDestroy clears.
        for (const auto& c : working) live.Add(c->Copy());
        compilersChanged = true;
      }
    }

    if (projectOptionsTab->modifiedDocument) {
      const std::string target = S(projectOptionsTab->targetDirBox->path());
      const std::string intermediate = S(projectOptionsTab->intermediateDirBox->path());
      if (target != settings.projectDefaultTargetDir() || intermediate != settings.projectDefaultIntermediateObjDir()) {
        settings.setProjectDefaultTargetDir(target);
        settings.setProjectDefaultIntermediateObjDir(intermediate);
        projectChanged = true;
      }
    }

    // An empty box has no current row, and its empty text must not replace the stored default.
    if (workspaceOptionsTab->modifiedDocument && workspaceOptionsTab->defaultCompilerBox->currentIndex() >= 0) {
      const std::string name = S(workspaceOptionsTab->defaultCompilerBox->currentText());
      if (name != settings.defaultCompiler()) {
        settings.setDefaultCompiler(name);
        settingsChanged = true;
      }
    }

    // The live settings are applied either way; a failed write is said.
    if (editorChanged || projectChanged || settingsChanged) {
      if (context_.settingsContainer().Save() != SettingsResult::success)
        prompter_.Ask(S(T("Global Settings")), S(T("The settings could not be saved.")), PromptButtons::ok);
    }
    if (compilersChanged) {
      // The names collected above go along, so the writer knows which configurations differ from
      // the former ones.
      if (!context_.settingsContainer().WriteToDirectory(live, &changedNames))
        prompter_.Ask(S(T("Global Settings")), S(T("The compiler configurations could not all be saved.")),
                      PromptButtons::ok);
      Notify(GlobalSettingsChange::compilerSettings);
    }
    // Reported after the saving, with compilers first, then editor, then project, so a listener
    // finds all settings already applied.
    if (editorChanged) Notify(GlobalSettingsChange::editorSettings);
    if (projectChanged) Notify(GlobalSettingsChange::projectOptions);
  }
  for (GlobalSettingsSubTab* t : std::initializer_list<GlobalSettingsSubTab*>{editorTab, compilersTab, projectOptionsTab, workspaceOptionsTab})
    t->modifiedDocument = false;
  // Set before done, so a reject or close event that follows goes through without a question.
  closing_ = true;
  done(QDialog::Accepted);
}

// True means the dialog may close: nothing is flagged, or the user agreed to lose the changes. Any
// answer other than yes keeps it open.
bool GlobalSettingsDialog::OnClose() {
  if (!settingsModified()) return true;
  return prompter_.Ask(S(T("Lose Changes?")), S(T("Are you sure you wish to discard changes?")),
                       PromptButtons::yesNo) == PromptAnswer::yes;
}

void GlobalSettingsDialog::reject() {
  // The close box comes here through closeEvent, which asked already.
  if (!closing_ && !OnClose()) return;
  closing_ = true;
  QDialog::reject();
}

void GlobalSettingsDialog::closeEvent(QCloseEvent* event) {
  if (closing_ || OnClose()) {
    // Must be set before the base closeEvent, which calls reject on a visible dialog; otherwise
    // the user would be asked a second time.
    closing_ = true;
    event->accept();
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}

void GlobalSettingsDialog::OnDestroy() {
  for (GlobalSettingsSubTab* t : std::initializer_list<GlobalSettingsSubTab*>{editorTab, compilersTab, projectOptionsTab, workspaceOptionsTab})
    t->modifiedDocument = false;
  // The loop above reaches only the outer compilers tab; its four inner pages carry flags of their
  // own.
  compilersTab->directoriesTab->modifiedDocument = false;
  compilersTab->toolchainTab->modifiedDocument = false;
  compilersTab->environmentTab->modifiedDocument = false;
  compilersTab->optionsTab->modifiedDocument = false;
  compilersTab->Clear();
  editorTab->fontPicker->OnDestroy();
  workspaceOptionsTab->defaultCompilerBox->clear();
}

// Runs the dialog modally and returns what OnOk reported, in that order. OnCreate empties the list
// and only OnOk adds to it, so a cancelled dialog returns nothing.
std::vector<GlobalSettingsChange> ShowGlobalSettingsDialog(QWidget* parent, SettingsContext& context,
                                                           Prompter& prompter,
                                                           std::optional<std::string> preselectedCompiler,
                                                           std::function<void(GlobalSettingsChange)> onChange,
                                                           GlobalSettingsDialogOptions options) {
  // Another instance may have changed the configurations since they were read.
  context.settingsContainer().ReadFromDirectory(context.ideConfig().compilers());
  GlobalSettingsDialog dialog(context, prompter, parent, std::move(options));
  // Set before OnCreate, which reads it to choose the configuration shown first.
  dialog.preselectedCompiler = std::move(preselectedCompiler);
  dialog.OnGlobalSettingChange = std::move(onChange);
  dialog.OnCreate();
  dialog.exec();
  std::vector<GlobalSettingsChange> changes = dialog.changes();
  dialog.OnDestroy();
  return changes;
}

}  // namespace vide::dialogs

// The global settings dialog over working copies: Cancel changes nothing
// live; OK applies, saves and notifies only what really differs.
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

#include "fakes.h"
#include "settings/dialogs/globalsettingsdialog.h"

using namespace vide;
using namespace vide::dialogs;
using vide::testing::ReadFile;
using vide::testing::ScriptedPrompter;
using vide::testing::TempSettings;

namespace {

// Both faces pass the fixed pitch filter, so the list rows equal the positions here: 0 is Mono A,
// 1 is Mono C.
std::vector<FontFaceInfo> FakeFaces() { return {{"Mono A", true, true}, {"Mono C", true, true}}; }

// `dialog` is declared after `files` and `prompter` and is therefore destroyed before them, which
// it needs because it works on both.
struct DialogFixture : ::testing::Test {
  TempSettings files;
  ScriptedPrompter prompter;
  std::unique_ptr<GlobalSettingsDialog> dialog;
  std::vector<GlobalSettingsChange> sent;
  std::string settingsBefore;

  SettingsContext& context() { return *files.context; }
  IDESettings& settings() { return context().ideSettings(); }
  // The list the program itself uses, as opposed to workingCompilers() of the compilers tab, which
  // holds the dialog's copies.
  CompilerConfigs& live() { return context().ideConfig().compilers(); }

  // Saving before the dialog opens makes the file on disk agree with the settings in memory, so a
  // later difference in the file comes from the dialog. The stored Mono A also gives the font
  // tests a known first row.
  void SetUp() override {
    settings().setCodeEditorFont(std::string_view("Mono A"));
    ASSERT_EQ(context().settingsContainer().Save(), SettingsResult::success);
    Open();
  }
  // Can be called again within a test to show the dialog a second time. It replaces the dialog and
  // takes a new picture of the settings file, but `sent` keeps its entries; a test that counts
  // only the second showing clears it first.
  void Open() {
    GlobalSettingsDialogOptions options;
    options.fontLister = FakeFaces;
    options.detect = [](QWidget*) { return nullptr; };
    dialog = std::make_unique<GlobalSettingsDialog>(context(), prompter, nullptr, options);
    // Set before OnCreate, so a notification sent while the pages load would be recorded as well.
    dialog->OnGlobalSettingChange = [this](GlobalSettingsChange c) { sent.push_back(c); };
    dialog->OnCreate();
    dialog->show();
    settingsBefore = ReadFile(files.settingsFile());
  }
  bool SettingsFileChanged() { return ReadFile(files.settingsFile()) != settingsBefore; }
  std::vector<std::string> CompilerFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and the result is an empty list.
    for (auto& e : std::filesystem::directory_iterator(files.compilersDir(), ec))
      if (e.path().extension() == ".vxon") out.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting makes the names comparable with a fixed
    // list.
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

TEST_F(DialogFixture, OkWithoutEditsClosesWithoutSavingOrNotifying) {
  dialog->OnOk();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(SettingsFileChanged());
}

TEST_F(DialogFixture, ACheckBoxTickedBackFindsNothingToApply) {
  const bool stored = settings().showLineNumbers;
  dialog->editorTab->showLineNumbersBox->click();
  dialog->editorTab->showLineNumbersBox->click();
  // The flag stays set although the second click restored the value. What OK applies is thus
  // decided by comparing with the stored settings, not by this flag.
  EXPECT_TRUE(dialog->editorTab->modifiedDocument);
  dialog->OnOk();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(settings().showLineNumbers, stored);
  EXPECT_FALSE(SettingsFileChanged());
}

TEST_F(DialogFixture, EditorChangesApplyOnlyAtOk) {
  dialog->editorTab->freeCaretBox->click();
  dialog->editorTab->fontPicker->faceList->setCurrentRow(1);
  EXPECT_FALSE(settings().useFreeCaret);
  EXPECT_EQ(settings().codeEditorFont().value_or(""), "Mono A");
  dialog->OnOk();
  EXPECT_TRUE(settings().useFreeCaret);
  EXPECT_EQ(settings().codeEditorFont().value_or(""), "Mono C");
  // Two edits on the editor page, the caret and the font, are reported as a single entry.
  EXPECT_EQ(sent, std::vector<GlobalSettingsChange>{GlobalSettingsChange::editorSettings});
  EXPECT_TRUE(SettingsFileChanged());
}

TEST_F(DialogFixture, OnlyTheColourSchemeSendsEditorSettings) {
  QComboBox* box = dialog->editorTab->colorSchemeBox;
  const std::string before = settings().activeColorScheme().value_or("");
  // Picks a row other than the current one: 2 if the box stands at 1, otherwise 1.
  const int other = box->currentIndex() == 1 ? 2 : 1;
  box->setCurrentIndex(other);
  // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so the
  // test sends it itself.
  emit box->activated(other);
  const std::string chosen = box->currentText().toStdString();
  ASSERT_NE(chosen, before);
  EXPECT_EQ(dialog->editorTab->fontPicker->previewScheme()->name().value_or(""), chosen);
  EXPECT_NE(context().colorScheme()->name().value_or(""), chosen);  // nothing live yet
  dialog->OnOk();
  EXPECT_EQ(settings().activeColorScheme().value_or(""), chosen);
  EXPECT_EQ(context().colorScheme()->name().value_or(""), chosen);
  EXPECT_EQ(sent, std::vector<GlobalSettingsChange>{GlobalSettingsChange::editorSettings});
  EXPECT_NE(ReadFile(files.settingsFile()).find(chosen), std::string::npos);
}

TEST_F(DialogFixture, AConfigurationAddedAndDeletedAgainWritesNothing) {
  const auto filesBefore = CompilerFiles();
  dialog->compilersTab->OnNew();
  // Deleting asks first. Without this answer the empty script would give `cancel` and the new
  // configuration would stay.
  prompter.answers = {PromptAnswer::yes};
  dialog->compilersTab->OnDelete();
  // The page counts as modified even though the list is back to its old content; OK must still
  // find no difference to write.
  EXPECT_TRUE(dialog->settingsModified());
  dialog->OnOk();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(CompilerFiles(), filesBefore);
  EXPECT_FALSE(SettingsFileChanged());
}

TEST_F(DialogFixture, WorkingCopiesReachTheLiveListOnlyThroughOk) {
  CompilersTab& tab = *dialog->compilersTab;
  // Holds the live object itself, so the check before OK would notice an edit that reached it
  // through a shared pointer.
  std::shared_ptr<CompilerConfig> liveDefault = live()[0];
  tab.OnCopy();
  // Box 9 is the one whose text ends up in makeCommand().
  PathBox* make = tab.toolchainTab->pathBox(9);
  make->lineEdit()->setText("remake");
  // QLineEdit sends editingFinished() on Enter or when it loses the focus, not after setText(), so
  // the commit is triggered by hand.
  emit make->lineEdit()->editingFinished();
  EXPECT_EQ(live().size(), 1u);
  EXPECT_EQ(liveDefault->makeCommand().value_or(""), "make");
  dialog->OnOk();
  ASSERT_EQ(live().size(), 2u);
  EXPECT_EQ(live()[1]->nameText(), "Default1");
  EXPECT_EQ(live()[1]->makeCommand().value_or(""), "remake");
  EXPECT_NE(live()[1], tab.workingCompilers()[1]);  // copies, not the working objects
  EXPECT_EQ(sent, std::vector<GlobalSettingsChange>{GlobalSettingsChange::compilerSettings});
  EXPECT_EQ(CompilerFiles(), (std::vector<std::string>{"Default.vxon", "Default1.vxon"}));
  EXPECT_NE(ReadFile(files.compilersDir() + "/Default1.vxon").find("remake"), std::string::npos);
  // Configurations are written to files of their own, so a new compiler leaves the settings file
  // as it was.
  EXPECT_FALSE(SettingsFileChanged());
}

TEST_F(DialogFixture, CancelAsksAndChangesNothingLive) {
  dialog->compilersTab->OnNew();
  dialog->editorTab->freeCaretBox->click();
  // One answer per question: "no" here keeps the dialog open, and the second reject() below gets
  // its own "yes".
  prompter.answers = {PromptAnswer::no};
  dialog->reject();
  EXPECT_TRUE(dialog->isVisible());  // kept open with the edits
  EXPECT_EQ(dialog->compilersTab->workingCompilers().size(), 2u);
  ASSERT_EQ(prompter.titles.size(), 1u);
  EXPECT_EQ(prompter.titles[0], "Lose Changes?");
  EXPECT_EQ(prompter.texts[0], "Are you sure you wish to discard changes?");
  prompter.answers = {PromptAnswer::yes};
  dialog->reject();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  // Run explicitly so that the checks below also cover whatever the dialog does when it is taken
  // down.
  dialog->OnDestroy();
  EXPECT_EQ(live().size(), 1u);
  EXPECT_FALSE(settings().useFreeCaret);
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(SettingsFileChanged());
  // The next showing starts from the stored values.
  Open();
  EXPECT_EQ(dialog->compilersTab->workingCompilers().size(), 1u);
  EXPECT_FALSE(dialog->editorTab->freeCaretBox->isChecked());
  EXPECT_FALSE(dialog->settingsModified());
}

TEST_F(DialogFixture, CancelWithoutEditsClosesAtOnce) {
  dialog->reject();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(prompter.titles.empty());
}

TEST_F(DialogFixture, OnlyTheDefaultCompilerSavesWithoutNotifying) {
  dialog->compilersTab->OnNew();
  dialog->OnOk();
  // Adding the configuration above already sent compilerSettings. Clearing the list leaves only
  // what the second showing sends.
  sent.clear();
  Open();
  QComboBox* box = dialog->workspaceOptionsTab->defaultCompilerBox;
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->currentText(), "Default");
  box->setCurrentIndex(1);
  emit box->activated(1);
  dialog->OnOk();
  EXPECT_EQ(settings().defaultCompiler(), "New Compiler");
  // The name of the default compiler is kept in the settings file, so the file changes, yet no
  // kind of change is sent for it.
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(SettingsFileChanged());
}

TEST_F(DialogFixture, TheTargetDirectoryAloneSendsProjectOptions) {
  // A string of its own, so the comparison after OK is with the value from before it.
  const std::string intermediate(settings().projectDefaultIntermediateObjDir());
  PathBox* box = dialog->projectOptionsTab->targetDirBox;
  box->lineEdit()->setText("bin/$(CONFIG)/");
  emit box->lineEdit()->editingFinished();
  EXPECT_EQ(box->path(), "bin/$(CONFIG)");  // cleaned on commit
  dialog->OnOk();
  EXPECT_EQ(settings().projectDefaultTargetDir(), "bin/$(CONFIG)");
  EXPECT_EQ(settings().projectDefaultIntermediateObjDir(), intermediate);
  EXPECT_EQ(sent, std::vector<GlobalSettingsChange>{GlobalSettingsChange::projectOptions});
  EXPECT_TRUE(SettingsFileChanged());
}

TEST_F(DialogFixture, ChangesAreSentInOrder) {
  dialog->compilersTab->OnNew();
  dialog->editorTab->freeCaretBox->click();
  PathBox* box = dialog->projectOptionsTab->intermediateDirBox;
  box->lineEdit()->setText("o");
  emit box->lineEdit()->editingFinished();
  dialog->OnOk();
  EXPECT_EQ(sent, (std::vector<GlobalSettingsChange>{GlobalSettingsChange::compilerSettings,
                                                     GlobalSettingsChange::editorSettings,
                                                     GlobalSettingsChange::projectOptions}));
  // The dialog keeps the same list that it passed to the callback one by one.
  EXPECT_EQ(dialog->changes(), sent);
}

TEST_F(DialogFixture, EditsStillOpenInABoxCountAtOk) {
  // Enter pressed the default button: the focus never left the boxes.
  CompilersTab& tab = *dialog->compilersTab;
  tab.OnNew();
  // Neither this cell nor the line edit below gets a signal that ends the editing, so OK itself
  // has to collect both texts. The directory is still cleaned on that path: "out/" is stored as
  // "out".
  tab.directoriesTab->boxes[0]->list->item(0, 0)->setText("/usr/local/include");
  PathBox* target = dialog->projectOptionsTab->targetDirBox;
  target->lineEdit()->setText("out/");
  dialog->OnOk();
  ASSERT_EQ(live().size(), 2u);
  EXPECT_EQ(live()[1]->includeDirs(), std::vector<std::string>{"/usr/local/include"});
  EXPECT_EQ(settings().projectDefaultTargetDir(), "out");
}

TEST_F(DialogFixture, FixedPitchFilterIsStoredByOkWithoutNotification) {
  const bool stored = settings().showFixedPitchFontsOnly;
  dialog->editorTab->fontPicker->fixedPitchBox->click();
  // The exception to the rule that edits wait for OK. The live value has already changed by then,
  // and OK must neither put it back nor announce it.
  EXPECT_EQ(settings().showFixedPitchFontsOnly, !stored) << "the toggle stores the filter at once";
  dialog->OnOk();
  EXPECT_EQ(settings().showFixedPitchFontsOnly, !stored);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(SettingsFileChanged());
}

TEST_F(DialogFixture, PreselectedCompilerIsShownFirst) {
  dialog->compilersTab->OnNew();
  dialog->compilersTab->OnNew();
  // After this OK the live list holds Default, New Compiler and New Compiler1, which the dialogs
  // below load.
  dialog->OnOk();
  struct Case {
    std::optional<std::string> preselected;
    std::string shown;
  };
  // A name that no longer exists is treated like no name at all: the first configuration is shown.
  for (const Case& c : {Case{"New Compiler1", "New Compiler1"}, Case{"gone", "Default"}, Case{std::nullopt, "Default"}}) {
    GlobalSettingsDialog d(context(), prompter, nullptr, {FakeFaces, {}});
    // Has to be set before OnCreate, which loads the configuration to show. Preselecting must not
    // count as an edit either.
    d.preselectedCompiler = c.preselected;
    d.OnCreate();
    ASSERT_NE(d.compilersTab->loadedCompiler(), nullptr);
    EXPECT_EQ(d.compilersTab->loadedCompiler()->nameText(), c.shown);
    EXPECT_FALSE(d.settingsModified());
  }
}

TEST_F(DialogFixture, EntryPointRunsModallyAndReturnsTheChanges) {
  // Removes the dialog opened by SetUp, so that only the one made by the entry point works on this
  // context.
  dialog.reset();
  std::vector<GlobalSettingsChange> seen;
  // The entry point blocks in its own event loop until the dialog closes. The timer is therefore
  // queued beforehand and fires inside that loop, where the dialog is the active modal widget.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<GlobalSettingsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->compilersTab->OnNew();
    // Clicking the real button ends the modal loop and lets the call below return.
    d->ok->click();
  });
  GlobalSettingsDialogOptions options;
  options.fontLister = FakeFaces;
  const auto changes = ShowGlobalSettingsDialog(nullptr, context(), prompter, std::string("Default"),
                                                [&](GlobalSettingsChange c) { seen.push_back(c); }, options);
  EXPECT_EQ(changes, std::vector<GlobalSettingsChange>{GlobalSettingsChange::compilerSettings});
  EXPECT_EQ(seen, changes);
  EXPECT_EQ(live().size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(files.compilersDir() + "/New Compiler.vxon"));
}

TEST_F(DialogFixture, TheCloseBoxAsksLikeCancel) {
  dialog->editorTab->showLineNumbersBox->click();
  prompter.answers = {PromptAnswer::no};
  dialog->close();
  EXPECT_TRUE(dialog->isVisible());
  prompter.answers = {PromptAnswer::yes};
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  // Each attempt to close asks anew; the earlier "no" is not remembered.
  EXPECT_EQ(prompter.titles.size(), 2u);
  EXPECT_TRUE(sent.empty());
}

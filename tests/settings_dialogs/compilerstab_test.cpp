// The Compilers tab: working copies, New/Copy/Delete/Detect, renaming with
// name validation, and the sub-tabs writing into the loaded configuration.
#include <QTest>
#include <gtest/gtest.h>

#include "fakes.h"
#include "settings/dialogs/compilerstab.h"

using namespace vide;
using namespace vide::dialogs;
using vide::testing::ScriptedPrompter;

namespace {

// Each test starts with one read-only configuration, "Default", loaded at index 0. The tests then
// drive the tab by calling its handlers or by emitting the widgets' signals, and read the result
// back from the working copies and the selector. Members are destroyed in reverse order, so the
// tab goes before the prompter and the detected configuration it was given.
struct TabFixture : ::testing::Test {
  ScriptedPrompter prompter;
  std::shared_ptr<CompilerConfig> detected;
  std::unique_ptr<CompilersTab> tab;
  void SetUp() override {
    // The function given for detection reads the detected member when it is called, so a test can
    // change what Detect finds after the tab exists.
    tab = std::make_unique<CompilersTab>(prompter, nullptr, [this](QWidget*) { return detected; });
    tab->AddCompiler(MakeDefaultCompiler("Default", true), true);
    // Cleared so that a test which checks the flag sees its own edits and not the setup.
    tab->modifiedDocument = false;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& c : tab->workingCompilers()) out.emplace_back(c->nameText());
    return out;
  }
  // Read from the selector itself, so comparing with Names() shows that tabs and working copies
  // have the same texts in the same order.
  std::vector<std::string> TabTexts() const {
    std::vector<std::string> out;
    for (int i = 0; i < tab->compilerSelector->count(); ++i) out.push_back(tab->compilerSelector->tabText(i).toStdString());
    return out;
  }
};

}  // namespace

TEST_F(TabFixture, NewGivesNumberedNames) {
  tab->OnNew();
  tab->OnNew();
  tab->OnNew();
  // The first new name is free and gets no number; the next two clash and take the first free
  // suffix, counting from 1.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "New Compiler", "New Compiler1", "New Compiler2"}));
  EXPECT_EQ(TabTexts(), Names());
  EXPECT_EQ(tab->loadedCompiler()->nameText(), "New Compiler2");
  EXPECT_EQ(tab->selectedIndex(), 3);
  EXPECT_TRUE(tab->modifiedDocument);
}

TEST_F(TabFixture, RenamingKeepsNamesUniqueAndUsableAsFileNames) {
  tab->OnNew();  // "New Compiler", loaded
  // A taken name is no failure: "Default" belongs to tab 0, so the rename succeeds with
  // "Default1".
  EXPECT_TRUE(tab->OnRename("Default"));
  EXPECT_EQ(tab->loadedCompiler()->nameText(), "Default1");
  // The configuration's own name must not count as taken, or confirming a rename without a change
  // would add another number.
  EXPECT_TRUE(tab->OnRename("Default1"));  // its own name
  EXPECT_EQ(tab->loadedCompiler()->nameText(), "Default1");
  EXPECT_EQ(tab->compilerSelector->tabText(1), "Default1");
  // Refused are the empty name, both kinds of slash, two dots in a row even inside a name, a
  // leading dot and a control character (the last entry holds a real tab). A refusal must leave
  // the old name in place.
  for (const char* refused : {"", "a/b", "..", "x..y", ".hidden", "back\\slash", "tab\there"}) {
    EXPECT_FALSE(tab->OnRename(refused)) << refused;
    EXPECT_EQ(tab->loadedCompiler()->nameText(), "Default1") << refused;
  }
  // Length is limited too: each of these 201 letters would be acceptable in a shorter name.
  EXPECT_FALSE(tab->OnRename(QString(201, 'n')));
  for (const char* accepted : {"My GCC 12", "x86_64-w64-mingw32", "clang (debug)"}) {
    EXPECT_TRUE(tab->OnRename(accepted)) << accepted;
    EXPECT_EQ(tab->loadedCompiler()->nameText(), accepted);
  }
}

TEST_F(TabFixture, ReadOnlyConfigurationsAreNotRenamedOrDeleted) {
  EXPECT_FALSE(tab->OnRename("Other"));
  EXPECT_EQ(tab->loadedCompiler()->nameText(), "Default");
  EXPECT_FALSE(tab->deleteButton->isEnabled());
  EXPECT_FALSE(tab->toolchainTab->boxes[5]->isEnabled());
  EXPECT_FALSE(tab->optionsTab->targetPlatformBox->isEnabled());
  // The Delete key on the selector does nothing; Insert still creates one.
  QTest::keyClick(tab->compilerSelector, Qt::Key_Delete);
  EXPECT_EQ(Names(), std::vector<std::string>{"Default"});
  // No recorded title means the key was stopped before the confirmation, not that the question was
  // answered with no.
  EXPECT_TRUE(prompter.titles.empty());
  QTest::keyClick(tab->compilerSelector, Qt::Key_Insert);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "New Compiler"}));
}

TEST_F(TabFixture, CopyOfDefaultIsRenameableAndDeletable) {
  tab->OnCopy();
  // The copy goes through the same numbering as a new name, because "Default" is still in use.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "Default1"}));
  const auto& copy = tab->loadedCompiler();
  // Copying must drop the read-only mark on the copy alone; the original at index 0 keeps it.
  EXPECT_FALSE(copy->readOnly);
  EXPECT_TRUE(tab->workingCompilers()[0]->readOnly);
  EXPECT_TRUE(tab->deleteButton->isEnabled());
  for (int row = 0; row < CompilerToolchainTab::rows; ++row) EXPECT_TRUE(tab->toolchainTab->boxes[static_cast<size_t>(row)]->isEnabled()) << row;
  EXPECT_TRUE(tab->OnRename("Mine"));
}

TEST_F(TabFixture, DeleteAsksAndLoadsANeighbour) {
  tab->OnNew();
  tab->OnNew();  // "New Compiler1" loaded
  // A weak pointer does not keep the configuration alive, so its expiry below proves that neither
  // the tab nor a sub-tab still holds it.
  std::weak_ptr<CompilerConfig> deleted = tab->loadedCompiler();
  prompter.answers = {PromptAnswer::no};
  tab->OnDelete();
  EXPECT_EQ(Names().size(), 3u);
  ASSERT_EQ(prompter.titles.size(), 1u);
  EXPECT_EQ(prompter.titles[0], "Delete New Compiler1 Compiler Configuration");
  EXPECT_EQ(prompter.texts[0], "Are you sure you wish to delete the New Compiler1 compiler configuration?");
  prompter.answers = {PromptAnswer::yes};
  tab->OnDelete();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "New Compiler"}));
  EXPECT_TRUE(deleted.expired());  // no longer shown or edited
  ASSERT_NE(tab->loadedCompiler(), nullptr);
  // The loaded configuration must be the very object at the selected index, otherwise edits would
  // go to one that is not in the list. Which neighbour gets loaded is left open.
  EXPECT_EQ(tab->loadedCompiler(), tab->workingCompilers()[static_cast<size_t>(tab->selectedIndex())]);
}

TEST_F(TabFixture, DetectAddsTheFoundConfigurationUnderAFreeName) {
  // A null result means nothing was chosen: no configuration is added and the document stays
  // unmodified.
  detected = nullptr;
  tab->OnDetect();
  EXPECT_EQ(Names().size(), 1u);
  EXPECT_FALSE(tab->modifiedDocument);
  auto vs = MakeDefaultCompiler("VS9", false);
  // The type decides which toolchain rows can be edited: for this one rows 4 to 8 are disabled and
  // the others stay enabled.
  vs->type = CompilerType::vs9;
  detected = vs;
  tab->OnDetect();
  // A copy is a separate object with the same name, so the second detection meets a name clash and
  // "VS9" becomes "VS91".
  detected = vs->Copy();
  tab->OnDetect();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "VS9", "VS91"}));
  // A Visual Studio configuration has no GNU tool commands to edit.
  for (int row = 0; row < CompilerToolchainTab::rows; ++row)
    EXPECT_EQ(tab->toolchainTab->boxes[static_cast<size_t>(row)]->isEnabled(), row < 4 || row > 8) << row;
}

TEST_F(TabFixture, LoadingIsNoEdit) {
  tab->OnNew();
  tab->modifiedDocument = false;
  // Going to 0 and back to 1 loads both a read-only and an editable configuration. Filling the
  // widgets must not be taken for user input.
  tab->SelectIndex(0);
  tab->SelectIndex(1);
  EXPECT_FALSE(tab->modifiedDocument);
}

TEST_F(TabFixture, DistccHostsFollowTheDistccBox) {
  tab->OnNew();
  CompilerOptionsTab& o = *tab->optionsTab;
  EXPECT_FALSE(o.distccHostsBox->isEnabled());
  o.distccBox->click();
  EXPECT_TRUE(o.distccHostsBox->isEnabled());
  o.distccHostsBox->setText("host1 host2");
  // Qt sends textEdited only for typing, not for setText, so the test emits it by hand.
  emit o.distccHostsBox->textEdited("host1 host2");
  o.distccBox->click();
  EXPECT_FALSE(o.distccHostsBox->isEnabled());
  EXPECT_FALSE(tab->loadedCompiler()->distccEnabled);
  // Switching distcc off only disables the box; the hosts stay stored for when it is switched on
  // again.
  EXPECT_EQ(tab->loadedCompiler()->distccHosts().value_or(""), "host1 host2");
  // An edit marks the sub-tab and also reaches the flag of the tab that owns it.
  EXPECT_TRUE(o.modifiedDocument);
  EXPECT_TRUE(tab->modifiedDocument);
}

TEST_F(TabFixture, JobsBelowOneAreRefused) {
  tab->OnNew();
  CompilerOptionsTab& o = *tab->optionsTab;
  // Two numbers below one, a word and an empty text. For "-3", the commit leaves numJobs at 1 and
  // puts "1" back in the box.
  for (const char* text : {"0", "-3", "many", ""}) {
    o.numJobsBox->setText(text);
    emit o.numJobsBox->textEdited(text);
    o.CommitJobs();
    EXPECT_EQ(tab->loadedCompiler()->numJobs, 1) << text;
    EXPECT_EQ(o.numJobsBox->text(), "1") << text;
  }
  o.numJobsBox->setText("6");
  emit o.numJobsBox->textEdited("6");
  o.CommitJobs();
  EXPECT_EQ(tab->loadedCompiler()->numJobs, 6);
}

TEST_F(TabFixture, DirectoryListsShowOneAtATimeAndStoreCleanedPaths) {
  tab->OnNew();
  CompilerDirectoriesTab& d = *tab->directoriesTab;
  d.buttons[1]->click();
  EXPECT_EQ(d.currentDirsBox, d.boxes[1]);
  // The tab is never shown here, so isVisible would be false for both boxes; isVisibleTo tells
  // whether a box would show along with its parent.
  EXPECT_FALSE(d.boxes[0]->isVisibleTo(&d));
  EXPECT_TRUE(d.boxes[1]->isVisibleTo(&d));
  d.boxes[1]->list->item(0, 0)->setText("/opt/lib/");
  // Deactivating the box is what writes its rows to the configuration; "/opt/lib/" loses its final
  // slash on the way.
  d.boxes[1]->OnActivate(false);
  EXPECT_EQ(tab->loadedCompiler()->libraryDirs(), std::vector<std::string>{"/opt/lib"});
  EXPECT_TRUE(tab->loadedCompiler()->includeDirs().empty());
}

TEST_F(TabFixture, ToolchainAndEnvironmentEditsReachTheLoadedCopy) {
  tab->OnNew();
  CompilerToolchainTab& t = *tab->toolchainTab;
  // Row 5 edits the C compiler command, a path that is cleaned when stored, unlike the prefix in
  // row 10.
  PathBox* cc = t.pathBox(5);
  cc->lineEdit()->setText("/opt/cross/bin/gcc/");
  emit cc->lineEdit()->editingFinished();
  EXPECT_EQ(tab->loadedCompiler()->ccCommand().value_or(""), "/opt/cross/bin/gcc");
  // The prefix goes in front of tool names: its '/' stays.
  PathBox* prefix = t.pathBox(10);
  prefix->lineEdit()->setText("/opt/cross/bin/");
  emit prefix->lineEdit()->editingFinished();
  EXPECT_EQ(tab->loadedCompiler()->gnuToolchainPrefix().value_or(""), "/opt/cross/bin/");
  t.cppBox()->setText("cpp -P");
  emit t.cppBox()->textEdited("cpp -P");
  EXPECT_EQ(tab->loadedCompiler()->cppCommand().value_or(""), "cpp -P");

  NamedStringsBox& env = *tab->environmentTab->box;
  env.list->item(0, 0)->setText("CC_FLAGS");
  env.list->item(0, 1)->setText("-O2");
  // Name and value are separate cells of one row, and leaving the box stores them as one pair.
  env.OnActivate(false);
  ASSERT_EQ(tab->loadedCompiler()->environmentVars().size(), 1u);
  EXPECT_EQ(tab->loadedCompiler()->environmentVars()[0], NamedString("CC_FLAGS", "-O2"));

  StringListBox& flags = *tab->optionsTab->listBoxes[2];
  // The text is split at blanks outside quotes: the double blank gives no empty flag, and "a b"
  // stays in one flag with its quotes.
  flags.setText("-Wall  -DMSG=\"a b\"");
  emit flags.textEdited(flags.text());
  EXPECT_EQ(tab->loadedCompiler()->compilerFlags(), (std::vector<std::string>{"-Wall", "-DMSG=\"a b\""}));

  // The Default copy was never touched.
  EXPECT_FALSE(tab->workingCompilers()[0]->ccCommand().value_or("") == "/opt/cross/bin/gcc");
}

TEST_F(TabFixture, RenamingInPlaceOnTheSelector) {
  tab->OnNew();
  emit tab->compilerSelector->tabBarDoubleClicked(0);  // read-only: no editor
  EXPECT_EQ(tab->compilerSelector->findChild<QLineEdit*>(), nullptr);
  emit tab->compilerSelector->tabBarDoubleClicked(1);
  // The editor is created as a child of the selector, so it can be looked up by type.
  auto* editor = tab->compilerSelector->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Cross ARM");
  // Ending the edit applies the name to both the configuration and the tab text.
  emit editor->editingFinished();
  EXPECT_EQ(tab->loadedCompiler()->nameText(), "Cross ARM");
  EXPECT_EQ(tab->compilerSelector->tabText(1), "Cross ARM");
}

TEST_F(TabFixture, AStoredValueThatWasNotEditedIsNotRewritten) {
  auto c = MakeDefaultCompiler("Stored", false);
  // The final slash is the probe: cleaning would remove it, so it survives only if an unedited box
  // writes nothing back.
  c->setExecutableLauncher("/opt/run/");
  tab->AddCompiler(c, true);
  tab->modifiedDocument = false;
  for (PathBox* b : tab->findChildren<PathBox*>()) b->Commit();
  EXPECT_EQ(c->executableLauncher().value_or(""), "/opt/run/");
  EXPECT_FALSE(tab->modifiedDocument);
}

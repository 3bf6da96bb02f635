/*
 * Runs whole IDEApp starts in one process and reads the outcome from the workspace, menus, dialogs
 * and stored settings. A typical test points the settings at a fresh folder, clears the language
 * variables, builds IDEApp from a command line and calls Init. The environment and any prompter or
 * launcher must be in place before Init, because Init picks the language, opens the named file and
 * may ask questions. The process environment and the globals app and ide are shared, so each test
 * sets up its own state. Small table tests check the argument, language and damaged-workspace
 * look-ups without an application.
 */
#include <QCoreApplication>
#include "shell/ideapp.h"

#include <QAction>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "project/projectfile.h"
#include "project/workspace.h"
#include "shell/find/findinfilesdialog.h"
#include "shell/workspacehost.h"
#include <QDir>
#include "shell/idemainframe.h"
#include "shell/idetoolbar.h"
#include "shell/plainprojectview.h"
#include "shell/workspaceloading.h"
#include "shell/logbox.h"
#include "shell/ideworkspace.h"
#include "tests/shell/fakes.h"

namespace vide {
namespace {

// Each start gets a fresh settings folder.
struct FreshSettings {
  // Declare this before the IDEApp: locals go in reverse order, so the folder then outlives the
  // application that uses it.
  QTemporaryDir dir;
  FreshSettings() { setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1); }
};

// Unsets the variables for the whole process, so neither the machine's own language nor one set by
// an earlier test decides the result. Tests that set a variable call this again at their end.
void ClearLanguageEnvironment() {
  for (const char* v : {"VARDO_LANGUAGE", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
}

// The names in the order they are made. The list has 24 entries, so a full run gives 48 events,
// and a new shared instance must be entered at its exact position.
const std::vector<std::string> moduleOrder = {
    "globalSettingsDialogModule", "newProjectDialogModule", "fontPickerModule", "projectModule",
    "projectViewModule", "codeEditorModule", "debuggerModule", "debugEvaluationModule", "pictureViewerModule",
    // the shell module's own instances
    "shellOpenExtensions", "logFont", "editorFont", "settingsContainer", "documentFileFilters",
    "documentFileTypes", "projectFileFilters", "projectFileTypes", "findInFilesFileFilters", "documentFileDialog",
    "projectFileDialog", "globalSettingsDialog", "ideMainFrame",
    // then
    "settingsModule", "projectSettingsDialogModule"};

// The inner scope makes the application go while the hook still listens, so the releases are
// recorded too. The globals app and ide are set by construction alone, before Init, and must be
// null again once the scope ends.
TEST(IDEApp, GlobalsAreMadeInModuleOrderAndReleasedInExactReverse) {
  FreshSettings fresh;
  std::vector<std::string> events;
  // Installed before the application is built, because the first instances are made during
  // construction.
  SetInstanceTraceHook([&events](std::string_view e) { events.emplace_back(e); });
  ClearLanguageEnvironment();
  {
    IDEApp application({"vardo-ide"});
    EXPECT_EQ(app, &application);
    EXPECT_EQ(ide, application.mainFrame().ideWorkSpace);
    ASSERT_TRUE(application.Init());
    application.mainFrame().close();  // quitting: the main window closes, then the application goes
  }
  SetInstanceTraceHook({});
  EXPECT_EQ(app, nullptr);
  EXPECT_EQ(ide, nullptr);
  std::vector<std::string> expected;
  // The expected list is built from the one order: for A, B it reads +A, +B, -B, -A. Comparing
  // whole lists also catches an event that is missing, doubled or extra.
  for (const auto& m : moduleOrder) expected.push_back("+" + m);
  for (auto it = moduleOrder.rbegin(); it != moduleOrder.rend(); ++it) expected.push_back("-" + *it);
  EXPECT_EQ(events, expected);
}

TEST(IDEApp, InitShowsTheFrameWithTheLanguageMenu) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  IDEApp application({"vardo-ide"});
  ASSERT_TRUE(application.Init());
  EXPECT_TRUE(application.mainFrame().isVisible());
  IDEWorkSpace& w = application.ide();
  // Other tests address these items by index, for example 2 for Spanish and 3 for Portuguese, so a
  // change of their order shows up there too.
  ASSERT_EQ(w.languageItems.size(), 10u);
  EXPECT_EQ(w.languageItems[0]->text(), "English");
  EXPECT_TRUE(w.languageItems[0]->isChecked());
  const QList<QAction*> items = w.languageMenu->actions();
  EXPECT_TRUE(items[items.size() - 2]->isSeparator());
  EXPECT_EQ(items.back()->text(), "Help Translate");
  // A first start stores English as a real value.
  ASSERT_TRUE(application.ideSettings().language().has_value());
  EXPECT_EQ(*application.ideSettings().language(), "en");
  // A second settings context loads from the same folder, which shows that the value reached the
  // disk and is not just held in the application's memory.
  SettingsContext reread;
  ASSERT_EQ(reread.settingsContainer().Load(), SettingsResult::success);
  ASSERT_TRUE(reread.ideSettings().language().has_value());
  EXPECT_EQ(*reread.ideSettings().language(), "en");
  EXPECT_TRUE(w.driverItems[0]->isChecked());
  // The driver in use is called GDI here, while choosing the same menu item later stores the name
  // Default; the two names are not interchangeable.
  EXPECT_EQ(w.displayDriver(), "GDI");
  EXPECT_FALSE(w.debugRubberDuckItem->isEnabled());
  EXPECT_FALSE(application.ideConfig().compilers().empty());
}

TEST(IDEApp, TheEnvironmentsLanguageIsAppliedWithoutARestart) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  // Set after the clearing and before Init. The part from the dot on is dropped, leaving pt_BR,
  // which the language look-up maps to item 3.
  setenv("LANG", "pt_BR.UTF-8", 1);
  IDEApp application({"vardo-ide"});
  ASSERT_TRUE(application.Init());
  EXPECT_EQ(*application.ideSettings().language(), "pt_BR");
  EXPECT_TRUE(application.ide().languageItems[3]->isChecked());
  ClearLanguageEnvironment();
}

TEST(IDEApp, AStoredLanguageIsKeptAndApplied) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  {
    // The first context saves and goes before the application starts, so the application can learn
    // of the language only from the settings folder.
    SettingsContext first;
    first.settingsContainer().Load();
    first.ideSettings().setLanguage(std::string_view("es"));
    ASSERT_EQ(first.settingsContainer().Save(), SettingsResult::success);
  }
  setenv("LANG", "hu_HU.UTF-8", 1);  // differs from the stored one: no restart, the stored one wins
  IDEApp application({"vardo-ide"});
  ASSERT_TRUE(application.Init());
  EXPECT_EQ(*application.ideSettings().language(), "es");
  // Item 2 is Spanish; had the environment won, hu would have checked item 9.
  EXPECT_TRUE(application.ide().languageItems[2]->isChecked());
  ClearLanguageEnvironment();
}

TEST(IDEApp, ChoosingAnotherDriverStoresIt) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  IDEApp application({"vardo-ide"});
  ASSERT_TRUE(application.Init());
  // The setting is read straight after the trigger with no event processing between, so the choice
  // has to be stored while the item's signal is being handled.
  application.ide().driverItems[1]->trigger();
  EXPECT_EQ(application.ideSettings().displayDriver.value_or(""), "OpenGL");
  application.ide().driverItems[0]->trigger();
  EXPECT_EQ(application.ideSettings().displayDriver.value_or(""), "Default");
  EXPECT_FALSE(application.ide().debugRubberDuckItem->isEnabled());
}

TEST(IDEApp, AModelFileArgumentChoosesOpenGL) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  // The folder does not exist, so the driver has to follow from the argument's name and not from a
  // loaded model. The upper-case extension must be recognised too.
  IDEApp application({"vardo-ide", "/nonexistent-folder/DUCK.3DS"});
  ASSERT_TRUE(application.Init());
  EXPECT_EQ(application.ide().displayDriver(), "OpenGL");
  EXPECT_TRUE(application.ide().driverItems[1]->isChecked());
  EXPECT_FALSE(application.ideSettings().displayDriver.has_value());  // the setting is left alone
}

// Init is not called: loading the make file needs just the constructed application. The text is
// compared in full with the copy in the source tree, so the two must stay identical.
TEST(IDEApp, TheCrossPlatformMakeFileComesFromTheResources) {
  FreshSettings fresh;
  IDEApp application({"vardo-ide"});
  QFile source(VARDO_SOURCE_ROOT "/resources/crossplatform.mk");
  if (!source.exists()) GTEST_SKIP() << "resources/crossplatform.mk is not there yet";
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  ASSERT_TRUE(application.LoadCrossPlatformMk());
  EXPECT_EQ(application.crossPlatformMkFile(), source.readAll().toStdString());
}

TEST(IDEApp, GlobalSettingsOpensTheDialog) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  IDEApp application({"vardo-ide"});
  ASSERT_TRUE(application.Init());
  if (!application.ide().globalSettingsCommand) GTEST_SKIP() << "the settings dialogs are not built";
  bool shown = false;
  // The dialog is modal and runs its own event loop, so the code after the trigger waits until it
  // closes. The timer is therefore started first; it fires inside that loop, notes the dialog and
  // closes it.
  QTimer::singleShot(300, [&shown] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      shown = true;
      w->close();
    }
  });
  application.ide().globalSettingsItem->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  EXPECT_TRUE(shown);
}

// The first entry is the program and never counts. The option -debug-work-dir takes the next
// argument as its value, so with /tmp and a.c after it the count is 1, and with nothing after it
// 0. Everything behind -@ belongs to the debugged program: of a.c, -@, x, y just a.c counts.
TEST(IDEApp, CountsThePlainArguments) {
  struct Case {
    QStringList args;
    int count;
  } cases[] = {
      {{"ide"}, 0},
      {{"ide", "a.c", "b.c"}, 2},
      {{"ide", "-t", "a.vpj"}, 1},
      {{"ide", "-no-parsing", "-debug-start", "p.vpj"}, 1},
      {{"ide", "-debug-work-dir", "/tmp", "a.c"}, 1},
      {{"ide", "a.c", "-@", "x", "y"}, 1},
      {{"ide", "-No-parsing"}, 1},  // another case is a path
      {{"ide", "-debug-work-dir"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IDEApp::CountArgFiles(c.args), c.count) << c.args.join(' ').toStdString();
}

// The first entry of a colon list is taken and an encoding after a dot is cut: pt_BR.UTF-8:en
// gives pt_BR. Two rows fix the precedence, with LANGUAGE and VARDO_LANGUAGE each winning over
// LANG. With none of the variables set the result is empty.
TEST(Language, TheEnvironmentsLanguageString) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    std::string result;
  } cases[] = {
      {{}, ""},
      {{{"LANG", "es_ES.UTF-8"}}, "es_ES"},
      {{{"LANGUAGE", "de:en_US"}, {"LANG", "fr_FR"}}, "de"},
      {{{"VARDO_LANGUAGE", "ru"}, {"LANG", "es_ES"}}, "ru"},
      {{{"LC_ALL", "pt_BR.UTF-8:en"}}, "pt_BR"},
  };
  for (const Case& c : cases) {
    // Cleared for each row, since a variable set by an earlier row would otherwise still be there
    // and could win.
    ClearLanguageEnvironment();
    for (auto [k, v] : c.env) setenv(k, v, 1);
    EXPECT_EQ(dialogs::GetLanguageString(), c.result);
  }
  ClearLanguageEnvironment();
}

// A region the menu does not have falls back to its language, so es_AR gives item 2 and both pt_BR
// and pt_PT give 3. Item 0 is English and also the answer for an unset, empty or unknown code, so
// a result of 0 does not tell whether the code was recognised.
TEST(Language, TheCheckedItemForAStoredCode) {
  struct Case {
    std::optional<std::string> code;
    int item;
  } cases[] = {
      {std::nullopt, 0}, {"en", 0},    {"EN", 0},    {"en_US", 0}, {"pt_BR", 3}, {"pt_PT", 3},
      {"zh_TW", 1},      {"es_AR", 2}, {"hu", 9},    {"xx", 0},    {"", 0},      {"ru_RU", 4},
  };
  // The menu checks the item the settings dialogs' language look-up gives.
  for (const Case& c : cases) EXPECT_EQ(dialogs::FindLanguage(c.code.value_or("")), c.item) << c.code.value_or("(unset)");
}

// The run command opens the example workspace; its project must load.
TEST(Examples, TheExampleProjectLoads) {
  // The loader's own error text is kept so that a failure says why the project was refused.
  std::string error;
  std::unique_ptr<Project> project = LoadProject(VARDO_SOURCE_ROOT "/examples/hello.vpj", "Debug", &error);
  ASSERT_NE(project, nullptr) << error;
}

// A copy of the example workspace: opening a workspace may save it.
struct ExampleCopy {
  QTemporaryDir dir;
  ExampleCopy() {
    for (const char* f : {"hello.vws", "hello.vpj", "hello.c"})
      QFile::copy(QString(VARDO_SOURCE_ROOT "/examples/") + f, dir.filePath(f));
  }
  // Just joins the name to the folder, so it also serves for files that were not copied, such as
  // missing.vws or a workspace yet to be written.
  QString Path(const char* f) const { return dir.filePath(f); }
};

TEST(Examples, TheRunCommandOpensTheExampleWorkspace) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  ExampleCopy example;
  IDEApp application({"vardo-ide", example.Path("hello.vws")});
  ASSERT_TRUE(application.Init());
  IDEWorkSpace& w = application.ide();
  ASSERT_TRUE(w.project());
  // No other project view is installed in this test, so the shell's plain one must be in use.
  auto* view = dynamic_cast<PlainProjectView*>(w.projectView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->workspace().projects.size(), 1u);
  EXPECT_EQ(w.toolBar()->activeConfig()->currentText(), "Debug");
  EXPECT_EQ(w.toolBar()->activeCompilers()->currentText(), "Default");
  EXPECT_TRUE(w.toolBar()->activeConfig()->isEnabled());
  // hello.c was open when the workspace was last used.
  ASSERT_NE(w.ActiveDocument(), nullptr);
  // The path expected is the one in the copied folder, so the workspace's entries must resolve to
  // where it lies now and not to the source tree.
  EXPECT_EQ(w.ActiveDocument()->FileName(), example.Path("hello.c").toStdString());
  EXPECT_EQ(w.caretPosField()->text(), "Ln 6, Col 3");
  EXPECT_TRUE(w.outputView->isVisible());
  // Choosing Release in the tool bar makes it active in the project, and the workspace keeps it.
  w.toolBar()->OnActiveConfigSelect(w.toolBar()->activeConfig()->findText("Release"));
  EXPECT_EQ(w.toolBar()->activeConfig()->currentText(), "Release");
  // The file is read while the workspace is still open, so the choice has to be saved when it is
  // made and not on closing.
  QFile saved(example.Path("hello.vws"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains("Release"));
}

TEST(Examples, AProjectFileOpensInAWorkspaceMadeAroundIt) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  ExampleCopy example;
  // With the copied workspace gone, the hello.vws found at the end can only have been written by
  // this start. Its name follows the project's: hello.vpj gives hello.vws.
  QFile::remove(example.Path("hello.vws"));
  IDEApp application({"vardo-ide", example.Path("hello.vpj")});
  ASSERT_TRUE(application.Init());
  EXPECT_TRUE(application.ide().project());
  EXPECT_TRUE(QFile::exists(example.Path("hello.vws")));
}

TEST(Examples, AFileThatIsNoWorkspaceIsReported) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  IDEApp application({"vardo-ide", VARDO_SOURCE_ROOT "/examples/hello.c.vws"});
  testing::ScriptedPrompter prompter;
  // One answer is queued and one question expected. The prompter is set before Init because the
  // file is opened, and refused, inside Init.
  prompter.answers = {PromptAnswer::no};
  application.ide().SetPrompter(&prompter);
  ASSERT_TRUE(application.Init());
  EXPECT_FALSE(application.ide().project());
  ASSERT_EQ(prompter.asked.size(), 1u);
  // The question names the file and why it was refused; the log has it too.
  EXPECT_EQ(prompter.asked[0].rfind("Error opening project: " VARDO_SOURCE_ROOT "/examples/hello.c.vws could not be opened:\n", 0), 0u)
      << prompter.asked[0];
  EXPECT_NE(prompter.asked[0].find("\n\nOpen a different project?"), std::string::npos) << prompter.asked[0];
  EXPECT_TRUE(application.ide().outputView->buildBox()->toPlainText().contains("hello.c.vws"));
}

// What is no regular file is refused with that reason, never waited on or
// offered as a new project.
TEST(Examples, AWorkspaceOrProjectThatIsNoFileIsRefusedWithItsReason) {
  // Opening a named pipe to read waits for a writer, and /dev/zero never ends, so reading either
  // like a normal file would hang the start. The kind of file must be checked first, and for the
  // link it is the target that counts.
  QTemporaryDir dir;
  const std::string fifoWorkspace = dir.filePath("pipe.vws").toStdString();
  const std::string fifoProject = dir.filePath("pipe.vpj").toStdString();
  ASSERT_EQ(mkfifo(fifoWorkspace.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(fifoProject.c_str(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.vws")));
  for (const std::string& file : {fifoWorkspace, fifoProject, dir.filePath("zero.vws").toStdString()}) {
    // Made anew inside the loop, so nothing remembered from one refused file can influence the
    // start with the next.
    FreshSettings fresh;
    ClearLanguageEnvironment();
    IDEApp application({"vardo-ide", QString::fromStdString(file)});
    testing::ScriptedPrompter prompter;
    prompter.answers = {PromptAnswer::ok, PromptAnswer::no};
    application.ide().SetPrompter(&prompter);
    ASSERT_TRUE(application.Init());
    EXPECT_FALSE(application.ide().project()) << file;
    ASSERT_FALSE(prompter.asked.empty()) << file;
    // Just the last question is checked, which leaves room for a message before it.
    const std::string& question = prompter.asked.back();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the question begins with this text.
    EXPECT_EQ(question.rfind("Error opening project: " + file + " could not be opened:\n", 0), 0u) << question;
    EXPECT_NE(question.find("not a regular file"), std::string::npos) << question;
  }
}

TEST(Examples, DamagedWorkspacesAreToldFromOnesThatRead) {
  ExampleCopy example;
  // Read once before the table is built, so the whole and the shortened row come from the same
  // bytes. The lambda closes the file before anything else uses it.
  const QByteArray good = [&] {
    QFile f(example.Path("hello.vws"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  // Damaged means that the text reads as neither form of workspace. The older text form counts as
  // readable, and so does an empty file, which is taken for that form.
  struct Case {
    const char* what;
    QByteArray text;  // empty name: no file at all
    bool damaged;
  } cases[] = {
      {"the example", good, false},
      {"cut short", good.left(60), true},
      {"not a workspace record", "{ format: \"Something Else\", version: \"9\" }", true},
      {"binary noise", QByteArray("\x01\x02{{{\xff", 7), true},
      {"the older text form", "VARDO Workspace File\nVersion 1\n", false},
      {"empty (read as the older form)", "", false},
  };
  for (const Case& c : cases) {
    const QString path = example.Path("case.vws");
    QFile f(path);
    // The rows share one path, so each must replace the former text completely; the tail of a
    // longer row would change what a shorter one means.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.text);
    // Closed before the check, so that buffered text has reached the file when it is read again by
    // name.
    f.close();
    EXPECT_EQ(DamagedWorkspaceReason(path.toStdString()).has_value(), c.damaged) << c.what;
  }
  // What cannot be read at all is refused as it is, never called damaged (and so never moved).
  EXPECT_FALSE(DamagedWorkspaceReason(example.Path("missing.vws").toStdString()));
  // A folder with a workspace's extension exists but has no text to judge, so no reason comes
  // back, just as for the missing file.
  QDir(example.dir.path()).mkdir("folder.vws");
  EXPECT_FALSE(DamagedWorkspaceReason(example.Path("folder.vws").toStdString()));
}

TEST(Examples, TheCommandLineHandsProgramArgumentsAndDebugFolderToTheWorkspace) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  ExampleCopy example;
  // The project path comes between two options, and -debug-work-dir takes the quoted folder after
  // it. From -@ on, a and -t go to the debugged program, so this -t must not act as an option of
  // the IDE.
  IDEApp application({"vardo-ide", "-debug-start", example.Path("hello.vpj"), "-debug-work-dir", "\"/run\"",
                      "-no-parsing", "-@", "a", "-t"});
  ASSERT_TRUE(application.Init());
  IDEWorkSpace& w = application.ide();
  ASSERT_TRUE(w.project());
  EXPECT_EQ(w.noParsing, 1);
  EXPECT_EQ(w.debugStart, 1);
  Workspace* ws = application.workspaceHost().workspace();
  ASSERT_NE(ws, nullptr);
  // The quotes around the folder are removed on the way, so "/run" arrives as /run.
  EXPECT_EQ(ws->debugDir().value_or(""), "/run");
  ASSERT_TRUE(ws->commandLineArgs().has_value());
  EXPECT_NE(ws->commandLineArgs()->find("-t"), std::string::npos);
  // The list of recent projects keeps the project file that was named, although a workspace is
  // opened around it. The settings are fresh, so the menu has exactly this one entry.
  EXPECT_EQ(application.ideConfig().recentProjects()[0], example.Path("hello.vpj").toStdString());
  EXPECT_EQ(w.recentProjectsMenu->actions().size(), 1);
}

TEST(Examples, AProjectIsAddedToTheOpenWorkspaceOnce) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  ExampleCopy example;
  // The second project has the same content under another path, so it must count as a different
  // project.
  QDir(example.dir.path()).mkpath("second");
  QFile::copy(example.Path("hello.vpj"), example.Path("second/other.vpj"));
  IDEApp application({"vardo-ide", example.Path("hello.vws")});
  testing::ScriptedPrompter prompter;
  application.ide().SetPrompter(&prompter);
  ASSERT_TRUE(application.Init());
  IDEWorkSpace& w = application.ide();
  // The method add makes the project join the open workspace. A result that is not null means it
  // was taken; the repeated hello.vpj further down gives null and leaves the count at 2.
  EXPECT_NE(w.OpenFile(example.Path("second/other.vpj"), false, true, "vpj", OpenCreateIfFails::no, OpenMethod::add,
                       false),
            nullptr);
  Workspace* ws = application.workspaceHost().workspace();
  ASSERT_EQ(ws->projects.size(), 2u);
  EXPECT_EQ(w.OpenFile(example.Path("hello.vpj"), false, true, "vpj", OpenCreateIfFails::no, OpenMethod::add, false),
            nullptr);
  EXPECT_EQ(ws->projects.size(), 2u);
  // The whole list is compared, so adding the second project must not have asked anything, and the
  // repeated one is reported once.
  EXPECT_EQ(prompter.asked, std::vector<std::string>{"Same Project: This project is already present in workspace."});
  // The find dialog offers both projects; the Find In Files command shows it.
  ASSERT_NE(application.findInFilesDialog(), nullptr);
  w.findInFilesItem->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  EXPECT_TRUE(application.findInFilesDialog()->isVisible());
  EXPECT_FALSE(application.findInFilesDialog()->replaceMode());
  // The same dialog is used for both commands and is still open here; the command has to switch it
  // to replacing.
  w.replaceInFilesItem->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  EXPECT_TRUE(application.findInFilesDialog()->replaceMode());
  application.findInFilesDialog()->hide();
  QComboBox* findIn = application.findInFilesDialog()->findInBox();
  // Counted while both projects are open. The later check is relative to this number, so the box's
  // fixed rows can change without affecting it.
  const int rowsWithProjects = findIn->count();
  // Closing the project takes its rows out of the dialog: none points at a project that went.
  EXPECT_TRUE(w.CloseWorkspace());
  EXPECT_EQ(findIn->count(), rowsWithProjects - 2);
  // With no project left to search in, the dialog must fall back to searching a folder.
  EXPECT_EQ(application.findInFilesDialog()->mode(), FindInFilesMode::directory);
}

// The injected launcher stands in for starting a process: it records the arguments and the
// language handed over, and its result decides whether the change goes through. One test can so
// follow a refused and a successful restart.
TEST(Language, OnlyAChoiceInTheMenuRestartsWithTheOpenProject) {
  FreshSettings fresh;
  ClearLanguageEnvironment();
  ExampleCopy example;
  IDEApp application({"vardo-ide", example.Path("hello.vws")});
  std::vector<std::vector<std::string>> started;
  std::string childLanguage;
  bool launch = false;
  application.SetLanguageLauncher([&](const std::vector<std::string>& argv, const vardo::sys::Environment& env, bool) {
    started.push_back(argv);
    childLanguage = env.Get("VARDO_LANGUAGE").value_or("");
    // False plays a process that failed to start, true one that started; the test switches it
    // between the two attempts.
    return launch;
  });
  ASSERT_TRUE(application.Init());
  EXPECT_TRUE(started.empty());  // never at start-up
  IDEWorkSpace& w = application.ide();
  w.languageItems[0]->trigger();  // the language in use: nothing happens
  QCoreApplication::processEvents();  // the restart runs once the item's signal is over
  EXPECT_TRUE(started.empty());
  w.languageItems[2]->trigger();  // the new process cannot start: everything stays
  QCoreApplication::processEvents();  // the restart runs once the item's signal is over
  ASSERT_EQ(started.size(), 1u);
  // The failed start must leave everything as it was: the stored language, the check mark, which
  // the click may have moved, and the open project.
  EXPECT_EQ(*application.ideSettings().language(), "en");
  EXPECT_TRUE(w.languageItems[0]->isChecked());
  EXPECT_TRUE(w.project());
  launch = true;
  // Called directly instead of through the menu item, so the restart runs at once and its result
  // can be checked without processing events.
  EXPECT_TRUE(application.MenuLanguage(2));
  ASSERT_EQ(started.size(), 2u);
  // Two arguments are expected, the program and the open workspace, so the new process comes back
  // to the same project. The language travels in VARDO_LANGUAGE, which takes precedence over LANG.
  ASSERT_EQ(started[1].size(), 2u);
  EXPECT_EQ(started[1][1], example.Path("hello.vws").toStdString());
  EXPECT_EQ(childLanguage, "es");
  EXPECT_EQ(*application.ideSettings().language(), "es");
}

#ifdef VARDO_IDE_PATH
// The program itself starts offscreen on the example workspace and keeps running.
TEST(Program, StartsOffscreenOnTheExampleWorkspace) {
  QTemporaryDir settings;
  ExampleCopy example;  // the workspace may be saved while it is open
  QProcess ide;
  // The settings folder goes into the child's environment alone, so this process keeps its own
  // variables. The offscreen platform lets the program start without a display.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", settings.path());
  ide.setProcessEnvironment(env);
  ide.start(VARDO_IDE_PATH, {example.Path("hello.vws")});
  ASSERT_TRUE(ide.waitForStarted(5000));
  // The expected outcome is the time-out: false means the program was still running after 1.5
  // seconds. Had it ended early, its error output would be shown.
  EXPECT_FALSE(ide.waitForFinished(1500)) << ide.readAllStandardError().toStdString();
  ide.kill();
  // Waits for the killed process to be gone before the QProcess and then the folders it used are
  // destroyed.
  ide.waitForFinished(3000);
}
#endif

}  // namespace
}  // namespace vide

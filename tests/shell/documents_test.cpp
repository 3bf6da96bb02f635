// Opening documents by kind, the recent lists, the command line and code
// locations, offscreen; questions are scripted and file dialogs faked.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

#include "project/projectfile.h"
#include "project/workspace.h"
#include "settings/settingscontext.h"
#include "shell/commandline.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/plaineditor.h"
#include "tests/shell/fakes.h"

namespace vide {
namespace {

using namespace vide::testing;

// A document that remembers how it was made.
class KindDocument : public PlainCodeEditor {
public:
  std::string made;
};

// The smallest project the loader takes.
const char* const kProject = "{ \"version\": 0.2, \"moduleName\": \"app\", \"files\": [] }\n";

struct Tree {
  QTemporaryDir dir;
  std::string Path(const std::string& rel) const { return dir.filePath(QString::fromStdString(rel)).toStdString(); }
  std::string Write(const std::string& rel, const std::string& text = "line one\nline two\nline three\n") {
    const std::string p = Path(rel);
    // An ofstream makes no folders, so the parents of a path such as alpha/src/main.vx must exist
    // first.
    QDir().mkpath(QFileInfo(QString::fromStdString(p)).absolutePath());
    std::ofstream(p) << text;
    return p;
  }
};

// Each test's recent lists and settings start empty: instances sharing a
// settings folder merge their changes, so a shared one would carry over.
struct FreshSettingsHome {
  QTemporaryDir dir;
  // Saved by its initializer, which runs before the constructor body replaces the variable.
  QByteArray previous = qgetenv("XDG_CONFIG_HOME");
  FreshSettingsHome() { qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit()); }
  ~FreshSettingsHome() { qputenv("XDG_CONFIG_HOME", previous); }
};

// Member order matters here. home comes first, so the settings folder is already redirected when
// frame and settings are built and is restored only after both are gone. ide refers into frame, so
// frame must precede it.
struct DocumentsTest : ::testing::Test {
  FreshSettingsHome home;
  std::unique_ptr<IDEMainFrame> frame = std::make_unique<IDEMainFrame>();
  IDEWorkSpace& ide = *frame->ideWorkSpace;
  ScriptedPrompter prompter;
  Tree tree;
  SettingsContext settings;
  std::vector<std::string> viewers, executed, shellOpened, projectsOpened;
  std::unique_ptr<Workspace> model;
  // The fake view is given only fakeWs, so the fixture must keep the workspace that was handed
  // over alive.
  std::unique_ptr<Workspace> loaded;  // the workspace the fake project view shows
  FakeWorkspace fakeWs;

  void SetUp() override {
    ide.SetPrompter(&prompter);
    settings.settingsContainer().Load();
    // Stands in for the real editors. emptyNamed wins over plainText and skips LoadFile: the
    // document only gets the name, even when a file of that name exists.
    ide.SetDocumentFactory([](const QString& path, const IDEWorkSpace::DocumentOptions& o) -> QWidget* {
      auto* d = new KindDocument;
      d->made = o.plainText ? "plain" : "code";
      if (o.emptyNamed) {
        d->SetFileName(path);
        d->made = "empty";
        return d;
      }
      // A failed load must give null and not a blank editor; Open passes this on and MadeAs
      // reports it as "null".
      if (!d->LoadFile(path)) {
        delete d;
        return nullptr;
      }
      return d;
    });
    IDEWorkSpace::DocumentServices s;
    s.settings = &settings.ideSettings();
    s.container = &settings.settingsContainer();
    s.config = &settings.ideConfig();
    s.compilers = &settings.ideConfig().compilers();
    // Looks at model on each call, so a test can set or reset the workspace after SetUp and the
    // next lookup sees it.
    s.workspace = [this] { return model.get(); };
    s.viewerFactory = [this](const QString& path, OpenKind kind) -> QWidget* {
      viewers.push_back((kind == OpenKind::model ? "model " : "picture ") + path.toStdString());
      auto* v = new FakeDocument(Document::Kind::other, path.toStdString(), 1);
      return v;
    };
    s.projectViewFactory = [this](std::unique_ptr<Workspace> workspace) -> std::unique_ptr<ProjectViewService> {
      // Read the path before the move below, which leaves workspace empty. front() needs at least
      // one project in it.
      projectsOpened.push_back(workspace->projects.front()->filePath());
      loaded = std::move(workspace);
      return std::make_unique<FakeProjectView>(&fakeWs);
    };
    s.execute = [this](const std::vector<std::string>& argv) {
      std::string line;
      // The bar keeps argument borders visible: vardo-ide, -t and /my work/app.vpj become
      // "vardo-ide|-t|/my work/app.vpj", so a path split at its blank would show as one more bar.
      for (const auto& a : argv) line += (line.empty() ? "" : "|") + a;
      executed.push_back(line);
      return true;
    };
    s.shellOpen = [this](const QString& p) {
      shellOpened.push_back(p.toStdString());
      return true;
    };
    // Static because the services are given only its address, which must stay valid after SetUp
    // returns.
    static const std::set<std::string> shellExts{"pdf", "zip"};
    s.shellOpenExtensions = &shellExts;
    s.programPath = "vardo-ide";
    ide.SetDocumentServices(std::move(s));
    frame->resize(1000, 700);
    frame->show();
  }
  // The view goes before the workspace it was made for. The prompter is detached because it is
  // declared after frame and so is destroyed first, while frame still exists.
  void TearDown() override {
    ide.SetProjectView(nullptr);
    loaded.reset();
    ide.DestroyDocuments();
    ide.SetPrompter(nullptr);
  }
  QWidget* Open(const std::string& path, OpenCreateIfFails c = OpenCreateIfFails::no, const QString& type = {}) {
    return ide.OpenFile(QString::fromStdString(path), false, true, type, c, OpenMethod::normal, false);
  }
  // Turns the result of OpenFile into a word a table can hold. A project has no document of its
  // own; the workspace widget itself comes back, hence the comparison with ide.
  std::string MadeAs(QWidget* w) {
    if (!w) return "null";
    if (auto* k = dynamic_cast<KindDocument*>(w)) return k->made;
    if (dynamic_cast<FakeDocument*>(w)) return "viewer";
    if (w == &ide) return "project";
    return "other";
  }
};

// Unknown and empty extensions fall back to code. OpenKindFor compares as given, so "PNG" is code
// while "png" is a picture; LowerExtension does the folding. A dot in a folder name doesn't count:
// /a.b/Makefile has no extension.
TEST(OpenKind, ByExtension) {
  struct Case {
    const char* ext;
    OpenKind kind;
  } cases[] = {{"vpj", OpenKind::project}, {"vws", OpenKind::project}, {"png", OpenKind::picture},
               {"pcx", OpenKind::picture}, {"jpeg", OpenKind::picture}, {"3ds", OpenKind::model},
               {"txt", OpenKind::plainText}, {"js", OpenKind::plainText}, {"info", OpenKind::plainText},
               {"vx", OpenKind::code},     {"c", OpenKind::code},        {"", OpenKind::code},
               {"PNG", OpenKind::code},    {"tx", OpenKind::code}};
  for (const Case& c : cases) EXPECT_EQ(OpenKindFor(c.ext), c.kind) << c.ext;
  EXPECT_EQ(LowerExtension("/a.b/Logo.PNG"), "png");
  EXPECT_EQ(LowerExtension("/a.b/Makefile"), "");
}

// The type, when given, beats the file's own extension: app.vpj opens as a project, but as plain
// text with type txt. whatever gives an empty document even though there.vx exists, and yes gives
// one when the file is missing.
TEST_F(DocumentsTest, DocumentsOpenByKind) {
  struct Case {
    std::string file;
    bool exists;
    OpenCreateIfFails create;
    QString type;
    std::string made;
  } cases[] = {
      {"readme.txt", true, OpenCreateIfFails::no, {}, "plain"},
      {"main.vx", true, OpenCreateIfFails::no, {}, "code"},
      {"logo.png", true, OpenCreateIfFails::no, {}, "viewer"},
      {"model.3ds", true, OpenCreateIfFails::no, {}, "viewer"},
      {"forced.vx", true, OpenCreateIfFails::no, "txt", "plain"},
      {"missing.vx", false, OpenCreateIfFails::no, {}, "null"},
      {"new.vx", false, OpenCreateIfFails::yes, {}, "empty"},
      {"there.vx", true, OpenCreateIfFails::whatever, {}, "empty"},
      {"gone.png", false, OpenCreateIfFails::no, {}, "null"},
      {"gone2.png", false, OpenCreateIfFails::yes, {}, "empty"},
      {"app.vpj", true, OpenCreateIfFails::no, {}, "project"},
      {"app.vpj", true, OpenCreateIfFails::no, "txt", "plain"},
  };
  for (const Case& c : cases) {
    // Missing files get a path only. A .vpj needs text the project loader accepts; the other files
    // take the default lines.
    const std::string path =
        !c.exists ? tree.Path(c.file) : c.file.ends_with(".vpj") ? tree.Write(c.file, kProject) : tree.Write(c.file);
    QWidget* w = Open(path, c.create, c.type);
    EXPECT_EQ(MadeAs(w), c.made) << c.file << " as " << c.type.toStdString();
    ide.SetProjectView(nullptr);
    ide.DestroyDocuments();
  }
  // Neither gone.png nor gone2.png is here, so a missing picture is noticed before the viewer
  // factory is called.
  EXPECT_EQ(viewers, (std::vector<std::string>{"picture " + tree.Path("logo.png"), "model " + tree.Path("model.3ds")}));
  // The missing pictures said so; only `no` and `yes` came that far.
  EXPECT_EQ(prompter.asked, (std::vector<std::string>{tree.Path("gone.png") + ": File doesn't exist.",
                                                      tree.Path("gone2.png") + ": File doesn't exist."}));
}

TEST_F(DocumentsTest, AnOpenDocumentIsOnlyActivatedAndTheCreateQuestionDecides) {
  const std::string path = tree.Write("Main.vx");
  QWidget* first = Open(path);
  ASSERT_NE(first, nullptr);
  Open(tree.Write("other.vx"));
  // Another letter case finds the open document: nothing new is made.
  QWidget* again = Open(tree.Path("main.vx"));
  EXPECT_EQ(again, first);
  EXPECT_EQ(ide.subWindowList().size(), 2);
  EXPECT_EQ(ide.ActiveDocument(), dynamic_cast<Document*>(first));

  // Answers are used in order: the first Open is refused and returns null, the second creates the
  // document.
  prompter.answers = {PromptAnswer::no, PromptAnswer::yes};
  EXPECT_EQ(Open(tree.Path("absent.vx"), OpenCreateIfFails::something), nullptr);
  QWidget* made = Open(tree.Path("absent.vx"), OpenCreateIfFails::something);
  EXPECT_EQ(MadeAs(made), "empty");
  EXPECT_TRUE(dynamic_cast<Document*>(made)->IsModified());
  EXPECT_EQ(prompter.asked.size(), 2u);
  EXPECT_EQ(prompter.asked[0], tree.Path("absent.vx") + ": File doesn't exist. Create?");
}

// The reload makes a new viewer instead of refreshing the old one, so a caller must go on with the
// returned widget. Null means the old one stayed.
TEST_F(DocumentsTest, AViewerChangedOutsideIsReloadedInItsPlaceOnYes) {
  const std::string picture = tree.Write("logo.png");
  Open(tree.Write("first.vx"));
  QWidget* viewer = Open(picture);
  ASSERT_NE(viewer, nullptr);
  QMdiSubWindow* w = ide.activeSubWindow();
  w->showNormal();
  w->setGeometry(20, 30, 300, 200);
  prompter.answers = {PromptAnswer::no};
  EXPECT_EQ(ide.OnFileModified(viewer), nullptr);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0], "Document has been modified: The document " + picture +
                                   " was modified by another application.\nWould you like to reload it and lose "
                                   "your changes?");
  prompter.answers = {PromptAnswer::yes};
  QWidget* again = ide.OnFileModified(viewer);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(viewers.size(), 2u);
  EXPECT_EQ(ide.subWindowList().size(), 2);
  EXPECT_EQ(ide.activeSubWindow()->geometry(), QRect(20, 30, 300, 200));
}

TEST_F(DocumentsTest, RecentFilesUpdateTheMenuAndPersist) {
  // The forced type txt keeps c.vpj from opening as a project, so all three land in the recent
  // files.
  for (const char* f : {"a.vx", "b.txt", "c.vpj"}) Open(tree.Write(f), OpenCreateIfFails::no, "txt");
  const auto& recent = settings.ideConfig().recentFiles().paths();
  ASSERT_EQ(recent.size(), 3u);
  // Newest first: opened as a, b, c, the list reads c, b, a.
  EXPECT_EQ(recent[0], tree.Path("c.vpj"));
  QList<QAction*> items = ide.recentFilesMenu->actions();
  ASSERT_EQ(items.size(), 3);
  // The number is the index plus one, and the ampersand makes it the item's shortcut key.
  EXPECT_EQ(items[0]->text().toStdString(), "&1 " + tree.Path("c.vpj"));
  EXPECT_EQ(items[2]->text().toStdString(), "&3 " + tree.Path("a.vx"));

  // Another settings container of the same folder reads what was written.
  SettingsContext other;
  other.settingsContainer().Load();
  other.settingsContainer().ReadAndMonitor(other.ideConfig().recentFilesPtr());
  EXPECT_EQ(other.ideConfig().recentFiles().paths(), recent);

  // A saved document goes to the top of the IDE's list even with a workspace open.
  model = std::make_unique<Workspace>();
  ide.OnDocumentSaved(tree.Path("saved.vx"));
  EXPECT_EQ(settings.ideConfig().recentFiles()[0], tree.Path("saved.vx"));
  // With a workspace the menu shows the workspace's own list.
  Open(tree.Write("ws.vx"));
  // While model is set, opening records ws.vx in the workspace's list and not in the IDE's, which
  // stays at four: three opened files and saved.vx. The count after the reset confirms it.
  ASSERT_EQ(model->recentFiles.size(), 1u);
  EXPECT_EQ(ide.recentFilesMenu->actions().size(), 1);
  // Resetting model tells the IDE nothing, so the menu has to be refreshed by hand.
  model.reset();
  ide.UpdateRecentFilesMenu();
  EXPECT_EQ(ide.recentFilesMenu->actions().size(), 4);
}

// The last added entry is index 0, so the first select takes app.vpj and the second main.vx. From
// the recent files a project file is passed with -t, to open as text; from the recent projects it
// goes without.
TEST_F(DocumentsTest, RecentEntriesWithCtrlStartANewInstance) {
  settings.ideConfig().recentFiles().AddRecent("/work/main.vx");
  settings.ideConfig().recentFiles().AddRecent("/my work/app.vpj");
  settings.ideConfig().recentProjects().AddRecent("/my work/app.vpj");
  ide.UpdateRecentMenus();
  ide.OnRecentFileSelect(0, Qt::ControlModifier);
  ide.OnRecentFileSelect(1, Qt::ControlModifier);
  ide.OnRecentProjectSelect(0, Qt::ControlModifier);
  // One argument for a path with a blank: never split, never quoted.
  EXPECT_EQ(executed, (std::vector<std::string>{"vardo-ide|-t|/my work/app.vpj", "vardo-ide|/work/main.vx",
                                                "vardo-ide|/my work/app.vpj"}));
}

TEST_F(DocumentsTest, RecentProjectsOpenAsProjectsOrAsText) {
  const std::string project = tree.Write("app.vpj", kProject);
  settings.ideConfig().recentProjects().AddRecent(project);
  ide.UpdateRecentProjectsMenu();
  // With Shift added to Ctrl, the project file opens in this instance as plain text and no project
  // view is made.
  ide.OnRecentProjectSelect(0, Qt::ControlModifier | Qt::ShiftModifier);
  auto* doc = dynamic_cast<KindDocument*>(ide.ActiveDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->made, "plain");
  EXPECT_TRUE(projectsOpened.empty());
  ide.OnRecentProjectSelect(0, Qt::NoModifier);
  EXPECT_EQ(projectsOpened, std::vector<std::string>{project});
  EXPECT_NE(ide.projectView(), nullptr);
  EXPECT_EQ(settings.ideConfig().recentProjects()[0], project);
  // A recent project file chosen from Recent Files always opens as text.
  settings.ideConfig().recentFiles().AddRecent(project);
  ide.SetProjectView(nullptr);
  ide.DestroyDocuments();
  ide.UpdateRecentFilesMenu();
  ide.OnRecentFileSelect(0, Qt::NoModifier);
  EXPECT_EQ(projectsOpened.size(), 1u);
  ASSERT_NE(dynamic_cast<KindDocument*>(ide.ActiveDocument()), nullptr);
}

TEST_F(DocumentsTest, FileOpenAsksForAnotherFileWhenNoneOpened) {
  int shown = 0;
  ide.fileDialog = [&](const QString& caption, const QString&, bool project, bool multiple) {
    EXPECT_EQ(caption, "Open");
    EXPECT_FALSE(project);
    EXPECT_TRUE(multiple);
    ++shown;
    IDEWorkSpace::ChosenFiles c;
    c.folder = tree.dir.path();
    // The first showing names a file that was never written, so opening it fails; real.vx is
    // created only when the dialog is shown again.
    c.files = {QString::fromStdString(shown == 1 ? tree.Path("none.vx") : tree.Write("real.vx"))};
    return c;
  };
  prompter.answers = {PromptAnswer::yes};
  ide.MenuFileOpen();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(prompter.asked, std::vector<std::string>{"Error opening file: Open a different file?"});
  EXPECT_EQ(ide.ActiveDocument()->FileName(), tree.Path("real.vx"));
  // No project view: the folder is remembered in the settings.
  EXPECT_EQ(std::string(settings.ideSettings().ideFileDialogLocation()), tree.dir.path().toStdString());
}

// Closing runs in steps without undoing the earlier ones: the view is gone although the document
// then refuses. A second call carries on from there.
TEST_F(DocumentsTest, CloseWorkspaceStopsAtADocumentThatRefuses) {
  ide.SetProjectView(std::make_unique<FakeProjectView>(&fakeWs));
  auto* d = new FakeDocument(Document::Kind::codeEditor, "/x.vx", 1);
  ide.AddDocument(d);
  d->agreeToClose = false;
  EXPECT_FALSE(ide.CloseWorkspace());
  EXPECT_EQ(ide.projectView(), nullptr);  // the project view agreed and went
  EXPECT_EQ(ide.subWindowList().size(), 1);
  d->agreeToClose = true;
  EXPECT_TRUE(ide.CloseWorkspace());
  EXPECT_TRUE(ide.subWindowList().isEmpty());
  EXPECT_EQ(frame->windowTitle(), "Vardo IDE");
}

// Command line ------------------------------------------------------------------------

TEST(CommandLine, ArgumentsBecomeAPlan) {
  CommandLineEnv env;
  env.workingDir = "/w";
  env.isFile = [](const std::string& p) { return p == "/w/app.vpj" || p == "/w/b.vpj"; };
  env.isFolder = [](const std::string& p) { return p == "/w" || p == "/w/src"; };
  // A FIFO of a project's name is there but is no file.
  env.exists = [](const std::string& p) { return p == "/w/app.vpj" || p == "/w/b.vpj" || p == "/w/fifo.vpj"; };
  // Quotes each argument by itself, which keeps y z one argument in the joined text.
  env.passArg = [](const std::string& a) { return "'" + a + "'"; };
  using O = CommandLinePlan::Open;
  // The rows fix these rules. The first element is the program name and is skipped. A file whose
  // folder is missing is dropped. Options match by letter case, so -No-parsing is taken for a
  // file. The last -debug-work-dir wins, and one without a value is ignored. Everything after -@
  // belongs to the program, -t included. A .vpj that doesn't exist in an existing folder plans a
  // new project and ends the parsing, so neither a.vx nor x is used.
  struct Case {
    std::vector<std::string> args;
    std::vector<O> opens;
    bool noParsing = false, debugStart = false;
    std::optional<std::string> programArgs = std::nullopt;
    std::optional<std::string> workDir = std::nullopt;
    std::optional<std::string> newProject = std::nullopt;
  } cases[] = {
      {{"ide"}, {}},
      {{"ide", "app.vpj", "src/a.vx"}, {{"/w/app.vpj", false}, {"/w/src/a.vx", false}}},
      {{"ide", "a.vx", "b.vx", "app.vpj"}, {{"/w/a.vx", false}, {"/w/b.vx", false}}},  // third: ignored
      {{"ide", "-debug-start", "app.vpj"}, {{"/w/app.vpj", false}}, false, true},
      {{"ide", "app.vpj", "-debug-start"}, {{"/w/app.vpj", false}}, false, true},
      {{"ide", "-debug-start", "x.vx", "app.vpj"}, {{"/w/x.vx", false}}, false, true},
      {{"ide", "-t", "app.vpj"}, {{"/w/app.vpj", true}}},
      {{"ide", "nofolder/a.vx", "/abs/none/b.vx", "/w/src/c.vx"}, {{"/w/src/c.vx", false}}},
      {{"ide", "-No-parsing"}, {{"/w/-No-parsing", false}}},
      {{"ide", "-no-parsing", "a.vx"}, {{"/w/a.vx", false}}, true},
      {{"ide", "-debug-work-dir", "\"/run dir\"", "-debug-work-dir", "/last"}, {}, false, false, std::nullopt, "/last"},
      {{"ide", "-debug-work-dir"}, {}},
      {{"ide", "a.vx", "-@", "x", "-t", "y z"}, {{"/w/a.vx", false}}, false, false, "'x' '-t' 'y z'"},
      {{"ide", "-@"}, {}, false, false, ""},
      {{"ide", "new.vpj", "a.vx", "-@", "x"}, {}, false, false, std::nullopt, std::nullopt, "new in /w"},
      {{"ide", "fifo.vpj"}, {{"/w/fifo.vpj", false}}},  // opened, and refused there with its reason
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    const CommandLinePlan plan = ParseCommandLine(c.args, env);
    EXPECT_EQ(plan.opens, c.opens) << label;
    EXPECT_EQ(plan.noParsing, c.noParsing) << label;
    EXPECT_EQ(plan.debugStart, c.debugStart) << label;
    EXPECT_EQ(plan.programArgs, c.programArgs) << label;
    EXPECT_EQ(plan.debugWorkDir, c.workDir) << label;
    std::optional<std::string> np;
    if (plan.newProject) np = plan.newProject->name + " in " + plan.newProject->location;
    EXPECT_EQ(np, c.newProject) << label;
  }
}

// Code locations -----------------------------------------------------------------------

struct CodeLocationTest : DocumentsTest {
  std::vector<std::unique_ptr<Project>> loose;
  // Builds two projects, alpha before beta. guide.pdf, main.o and loose.c are on disk but in no
  // project's file list, so they can be found only through a folder. A failed ASSERT leaves only
  // this method, not the test that called it.
  void MakeWorkspace() {
    tree.Write("alpha/src/main.vx", "a\nb\nc\nd\ne\n");
    tree.Write("alpha/lib/util.c", "int v1;\nint v2;\nint v3;\nint v4;\nint v5;\nint v6;\nint v7;\n");
    tree.Write("beta/beta.c", "x\ny\n");
    tree.Write("find/loose.c", "x\ny\nz\n");
    tree.Write("alpha/doc/guide.pdf", "%PDF");
    tree.Write("alpha/obj/main.o", "");
    tree.Write("alpha/alpha.vpj", R"({ "version": 0.2, "files": [ "src/main.vx", "lib/util.c" ] })");
    tree.Write("beta/beta.vpj", R"({ "version": 0.2, "files": [ "beta.c" ] })");
    model = std::make_unique<Workspace>();
    for (const char* p : {"alpha/alpha.vpj", "beta/beta.vpj"}) {
      std::string error;
      auto project = LoadProject(tree.Path(p), "", &error);
      ASSERT_NE(project, nullptr) << error;
      model->AddProject(std::move(project));
    }
  }
  // Where the line led: "path:line:col" of the active editor's caret, or what was opened outside.
  std::string GoTo(const std::string& line, const Project* project = nullptr, const std::string& dir = {}) {
    // Start without documents, or an editor left from the previous line could pass for this one's
    // result.
    ide.DestroyDocuments();
    shellOpened.clear();
    ide.CodeLocationParseAndGoTo(line, project, dir, "o");
    if (!shellOpened.empty()) return "shell " + shellOpened.front();
    auto* e = dynamic_cast<PlainCodeEditor*>(ide.ActiveDocument());
    if (!e) return "nothing";
    const QTextCursor c = e->textCursor();
    // Qt counts blocks and positions from 0 and locations count from 1: block 3, position 1 is
    // reported as :4:2.
    return e->FileName() + ":" + std::to_string(c.blockNumber() + 1) + ":" + std::to_string(c.positionInBlock() + 1);
  }
};

TEST_F(CodeLocationTest, LinesLeadToTheirFileLineAndColumn) {
  MakeWorkspace();
  const std::string root = tree.dir.path().toStdString();
  // Without a column the caret goes to column 1, without a line to 1:1. "(beta)" picks the project
  // by name. An object file leads to its folder rather than being opened, and a .pdf goes to the
  // shell because shellExts lists it. loose.c is found only when dir names its folder.
  struct Case {
    std::string line;
    std::string where;
    std::string dir = {};
  } cases[] = {
      {"src/main.vx:4:2: error: x", root + "/alpha/src/main.vx:4:2"},
      {"==12== at 0x1: main (util.c:7)", root + "/alpha/lib/util.c:7:1"},
      {"==12== at 0x1: util.c:3", "nothing"},  // no "(": the name starts with the text
      {"   lib/util.c:5:3        > 5", root + "/alpha/lib/util.c:5:3"},
      {"Found 2 matches in \"" + root + "/alpha/src/main.vx\"", root + "/alpha/src/main.vx:1:1"},
      {"(beta)beta.c:2", root + "/beta/beta.c:2:1"},
      {"beta.c:2", root + "/beta/beta.c:2:1"},  // by node name in the second project
      {"loose.c:3", root + "/find/loose.c:3:1", root + "/find"},
      {"loose.c:3", "nothing"},
      {"nowhere.vx:3", "nothing"},
      {"doc/guide.pdf:1", "shell " + root + "/alpha/doc/guide.pdf"},
      {"obj/main.o:1", "shell " + root + "/alpha/obj"},
      {"", "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(GoTo(c.line, nullptr, c.dir), c.where) << c.line;
}

TEST_F(CodeLocationTest, FindFilePathSearchesProjectsAndNodes) {
  MakeWorkspace();
  std::string path;
  ProjectNode* node = nullptr;
  // UTIL.C has neither the folder nor the letter case of lib/util.c, so it is found by its node,
  // and path receives the real spelling. A result of 0 means not found.
  EXPECT_NE(ide.FindFilePath("UTIL.C", "", nullptr, &node, path, "o"), 0u);
  EXPECT_EQ(path, tree.Path("alpha/lib/util.c"));
  EXPECT_NE(node, nullptr);
  EXPECT_EQ(ide.FindFilePath("", "", nullptr, nullptr, path, "o"), 0u);
  EXPECT_EQ(ide.FindFilePath("src", "", nullptr, nullptr, path, "o"), 0u);  // a folder is no file
  EXPECT_EQ(ide.ActiveObjectFileExt(), "o");
}

TEST_F(CodeLocationTest, TheOutputPanelHandsFindLinesOver) {
  MakeWorkspace();
  // loose.c is in no project, so only the folder given by this scope can lead to it.
  ide.SetFindScope([this]() -> std::pair<const Project*, std::string> { return {nullptr, tree.Path("find")}; });
  ide.OnCodeLocationParseAndGoTo("   loose.c:2:1        > y");
  auto* e = dynamic_cast<PlainCodeEditor*>(ide.ActiveDocument());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FileName(), tree.Path("find/loose.c"));
  EXPECT_EQ(e->textCursor().blockNumber(), 1);
}

}  // namespace
}  // namespace vide

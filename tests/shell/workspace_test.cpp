/*
 * Runs a main frame with its workspace against fake projects, documents, debugger, compiler
 * library and prompter, and checks dock layout, menus, status fields, the close sequence and the
 * help viewer process. Activating a document is the main trigger: the sheet, toolbox and menus
 * follow it, and code editors and designers also repoint the compiler library. A change to the
 * debugger's or the build's state reaches the menus when an update method is called. Several menu
 * commands are queued, so a test triggers the item and then processes events before it looks at
 * the result.
 */
#include <QCoreApplication>
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <array>
#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/formdocks.h"
#include "shell/plaineditor.h"
#include "debugger/views/factories.h"
#include "tests/shell/fakes.h"

namespace vide {
namespace {

using namespace vide::testing;

struct WorkspaceTest : ::testing::Test {
  // Declared first, so destroyed last; ide is a reference into it and must not be used once the
  // frame is gone.
  std::unique_ptr<IDEMainFrame> frame = std::make_unique<IDEMainFrame>();
  IDEWorkSpace& ide = *frame->ideWorkSpace;
  FakeWorkspace ws;
  FakeProjectView* view = nullptr;
  RecordingCompilerContext vx;
  FakeDebugger debugger;
  ScriptedPrompter prompter;

  void SetUp() override {
    ide.SetCompilerContext(&vx);
    ide.SetDebugger(&debugger);
    ide.SetPrompter(&prompter);
    frame->resize(1000, 700);
    frame->show();
  }
  // The fakes are declared after frame and so are destroyed before it. Detaching them here keeps
  // the workspace from holding pointers to dead objects while the frame shuts down.
  void TearDown() override {
    ide.SetCompilerContext(nullptr);
    ide.SetDebugger(nullptr);
    ide.SetPrompter(nullptr);
  }
  // Not part of SetUp, because some tests need a workspace without a project. ide owns the view;
  // the raw pointer serves to steer it while the project is open.
  void Open() {
    auto v = std::make_unique<FakeProjectView>(&ws);
    view = v.get();
    ide.SetProjectView(std::move(v));
  }
  // tag tells one document's objects from another's in the recorded library calls. The returned
  // pointer is good for as long as the document's window exists.
  FakeDocument* AddDoc(Document::Kind kind, const std::string& file, int tag) {
    auto* d = new FakeDocument(kind, file, tag);
    ide.AddDocument(d);
    return d;
  }
  QStringList StatusFields() {
    QStringList fields;
    // isVisibleTo asks whether the label would show with the status bar, so the answer doesn't
    // hang on the window being on screen. Labels without an object name are skipped.
    for (QLabel* l : frame->statusBar()->findChildren<QLabel*>())
      if (l->isVisibleTo(frame->statusBar()) && !l->objectName().isEmpty()) fields << l->objectName();
    return fields;
  }
};

TEST_F(WorkspaceTest, DocumentsKeepClearOfTheDockedViews) {
  // Docks that share a row don't add up: the call stack gives 240 alone and still 240 with the
  // output panel beside it.
  struct Case {
    const char* name;
    std::vector<QDockWidget*> shown;
    DocumentsAnchor anchor;
  } cases[] = {
      // The call stack and threads views share the output panel's row.
      {"call stack alone", {ide.callStackView}, {0, 240, 0, 0}},
      {"call stack and output", {ide.callStackView, ide.outputView}, {0, 240, 0, 0}},
      {"threads and breakpoints", {ide.threadsView, ide.breakpointsView}, {0, 240, 0, 0}},
      {"watches", {ide.watchesView}, {0, 240, 0, 0}},
      {"sheet", {ide.sheet}, {0, 0, 300, 0}},
      {"toolbox", {ide.toolBox}, {0, 0, 0, 150}},
  };
  Open();
  for (const Case& c : cases) {
    for (QDockWidget* d : std::initializer_list<QDockWidget*>{ide.outputView, ide.callStackView, ide.watchesView,
                                                              ide.threadsView, ide.breakpointsView, ide.sheet,
                                                              ide.toolBox})
      d->hide();
    for (QDockWidget* d : c.shown) d->show();
    EXPECT_EQ(ide.UpdateDockedViewsLayout(false), c.anchor) << c.name;
    EXPECT_EQ(ide.documentsAnchor(), c.anchor) << c.name;
  }
  // The toolbox is still shown from the last case, which is where the 150 below comes from.
  ide.callStackView->show();
  ide.outputView->show();
  // Hiding the debug views frees the top and the bottom; the toolbox stays.
  EXPECT_EQ(ide.UpdateDockedViewsLayout(true), (DocumentsAnchor{0, 0, 0, 150}));
  EXPECT_FALSE(ide.outputView->isVisible());
  EXPECT_FALSE(ide.callStackView->isVisible());
}

TEST_F(WorkspaceTest, WithoutAProjectShowingTheOutputMovesNoDocument) {
  ide.outputView->Show();
  EXPECT_EQ(ide.documentsAnchor(), DocumentsAnchor{});
}

TEST_F(WorkspaceTest, ACodeEditorPointsTheCompilerLibraryAtItself) {
  FakeDocument* editor = AddDoc(Document::Kind::codeEditor, "/src/a.vx", 1);
  // Guards the iterator arithmetic on the next line: end() - 7 is invalid with fewer entries.
  ASSERT_GE(vx.calls.size(), 7u);
  std::vector<std::pair<std::string, void*>> last(vx.calls.end() - 7, vx.calls.end());
  // The order counts. Tag(2) appears three times because one context object serves as the current,
  // top and global context.
  EXPECT_EQ(last, (std::vector<std::pair<std::string, void*>>{
                      {"SetPrivateModule", editor->Tag(1)}, {"SetCurrentContext", editor->Tag(2)},
                      {"SetTopContext", editor->Tag(2)},    {"SetGlobalContext", editor->Tag(2)},
                      {"SetDefines", editor->Tag(3)},       {"SetImports", editor->Tag(4)},
                      {"SetActiveDesigner", editor->Tag(5)}}));
  EXPECT_EQ(ide.sheet->codeEditor(), editor);
  EXPECT_EQ(ide.toolBox->codeEditor(), editor);
  EXPECT_TRUE(ide.viewDesignerItem->isVisible());
  EXPECT_EQ(ide.viewDesignerItem->shortcut(), QKeySequence("F8"));
  EXPECT_FALSE(ide.viewCodeItem->isVisible());
  EXPECT_EQ(StatusFields(), (QStringList{"caretPosField", "capsField", "ovrField", "numField"}));
}

TEST_F(WorkspaceTest, AnotherDocumentTakesTheDesignerItemsAndTheStatusFieldsAway) {
  FakeDocument* editor = AddDoc(Document::Kind::codeEditor, "/src/a.vx", 1);
  vx.calls.clear();
  AddDoc(Document::Kind::other, "/src/picture.png", 2);
  EXPECT_EQ(editor->formCodeUpdates, 1);
  EXPECT_FALSE(ide.viewDesignerItem->isVisible());
  EXPECT_FALSE(ide.viewCodeItem->isVisible());
  EXPECT_EQ(ide.sheet->codeEditor(), nullptr);
  EXPECT_EQ(StatusFields(), QStringList{});
  EXPECT_EQ(ide.ovrField(), nullptr);
  // Only the designer is reset; the other library settings stay.
  EXPECT_EQ(vx.calls, (std::vector<std::pair<std::string, void*>>{{"SetActiveDesigner", nullptr}}));
}

TEST_F(WorkspaceTest, ADesignerGivesF8ToViewCode) {
  auto* editor = new FakeDocument(Document::Kind::codeEditor, "/src/form.vx", 1);
  auto* designer = new FakeDocument(Document::Kind::designer, "/src/form.vx", 3);
  designer->editor = editor;
  ide.AddDocument(editor);
  // Cleared between the two documents, so the count of seven below belongs to the designer alone.
  vx.calls.clear();
  ide.AddDocument(designer);
  EXPECT_TRUE(ide.viewCodeItem->isVisible());
  EXPECT_EQ(ide.viewCodeItem->shortcut(), QKeySequence("F8"));
  EXPECT_FALSE(ide.viewDesignerItem->isVisible());
  EXPECT_EQ(ide.sheet->codeEditor(), editor);
  ASSERT_EQ(vx.calls.size(), 7u);
  // A designer borrows from its editor for the library: the private module is the editor's Tag(1),
  // while the active designer, last in the order, is the designer's own Tag(5).
  EXPECT_EQ(vx.calls[0], (std::pair<std::string, void*>{"SetPrivateModule", editor->Tag(1)}));
  EXPECT_EQ(vx.calls[6], (std::pair<std::string, void*>{"SetActiveDesigner", designer->Tag(5)}));
  EXPECT_EQ(editor->formCodeUpdates, 1);  // the editor lost the activation
}

TEST_F(WorkspaceTest, ACodeEditorInAProjectGetsACompileItem) {
  ws.projects = {ProjectConfigs{{"Debug"}, true, "Debug"}};
  Open();
  // The item depends on the project view knowing the file: hello.c is listed here, notes.c isn't,
  // so activating notes.c removes the item.
  view->compileNodes = {"/src/hello.c"};
  AddDoc(Document::Kind::codeEditor, "/src/hello.c", 1);
  ASSERT_TRUE(ide.projectCompileItem);
  EXPECT_EQ(ide.projectCompileItem->text(), "&Compile hello.c");
  EXPECT_EQ(ide.projectCompileItem->shortcut(), QKeySequence("Ctrl+F7"));
  ide.projectCompileItem->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  EXPECT_EQ(view->log.back(), "CompileDocument(/src/hello.c)");

  AddDoc(Document::Kind::codeEditor, "/elsewhere/notes.c", 2);
  EXPECT_FALSE(ide.projectCompileItem);
}

TEST_F(WorkspaceTest, TheCaretFieldShowsLineAndColumn) {
  AddDoc(Document::Kind::codeEditor, "/src/a.vx", 1);
  ide.SetCaretPosition(12, 5);
  EXPECT_EQ(ide.caretPosField()->text(), "Ln 12, Col 5");
  ide.SetStatusIndicator(ide.ovrField(), true);
  EXPECT_TRUE(ide.ovrField()->property("indicatorOn").toBool());
}

TEST_F(WorkspaceTest, ThePlainEditorReportsItsCaret) {
  QTemporaryDir dir;
  const QString path = dir.filePath("hello.c");
  // The temporary stream is closed at the end of the statement, so the whole text is written
  // before the file is opened.
  std::ofstream(path.toStdString()) << "int main(void)\n{\n  return 0;\n}\n";
  ASSERT_TRUE(ide.OpenTextDocument(path));
  auto* editor = dynamic_cast<PlainCodeEditor*>(ide.ActiveDocument());
  ASSERT_NE(editor, nullptr);
  // Blocks and columns count from 0 and the status field from 1: block 2 with four steps to the
  // right shows as Ln 3, Col 5.
  QTextCursor c(editor->document()->findBlockByNumber(2));
  c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
  editor->setTextCursor(c);
  EXPECT_EQ(ide.caretPosField()->text(), "Ln 3, Col 5");
}

TEST_F(WorkspaceTest, ClosingDuringABuildIsRefusedAndSaysWhy) {
  Open();
  view->building = BuildState::buildingMainProject;
  // close() returns false when the close event is refused. The refusal has to come before autosave
  // is stopped, or an IDE that stays open would run without it.
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->statusBar()->currentMessage().contains("build is running"));
  EXPECT_FALSE(ws.autosaveStopped);
}

TEST_F(WorkspaceTest, ClosingDuringADebugSessionAsksFirst) {
  Open();
  debugger.state = DebuggerState::stopped;
  prompter.answers = {PromptAnswer::no};
  EXPECT_FALSE(frame->close());
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0], "Close IDE: Do you want to terminate the debugging session in progress?");
  prompter.answers = {PromptAnswer::yes};
  EXPECT_TRUE(frame->close());
}

// Closing needs the consent of the documents and of the project view before it stops autosave and
// saves. A refusal from either must leave autosave running, and the final count of one save shows
// that the refused attempts saved nothing.
TEST_F(WorkspaceTest, ADocumentThatRefusesKeepsTheIDEAndItsAutosave) {
  Open();
  FakeDocument* doc = AddDoc(Document::Kind::codeEditor, "/src/unsaved.vx", 1);
  doc->agreeToClose = false;
  EXPECT_FALSE(frame->close());
  EXPECT_FALSE(ws.autosaveStopped);
  EXPECT_EQ(ws.saves, 0);
  EXPECT_TRUE(frame->statusBar()->currentMessage().contains("/src/unsaved.vx"));

  doc->agreeToClose = true;
  view->agreeToClose = false;
  EXPECT_FALSE(frame->close());
  EXPECT_FALSE(ws.autosaveStopped);

  view->agreeToClose = true;
  EXPECT_TRUE(frame->close());
  EXPECT_TRUE(ws.autosaveStopped);
  EXPECT_EQ(ws.saves, 1);
}

TEST_F(WorkspaceTest, ClosingStopsARunningFindInFiles) {
  FakeFindInFiles find;
  find.running = true;
  ide.SetFindInFiles(&find);
  EXPECT_TRUE(frame->close());
  EXPECT_FALSE(find.running);
  // find is local and is destroyed before the frame, so the workspace must let go of it here.
  ide.SetFindInFiles(nullptr);
}

TEST_F(WorkspaceTest, EscapeInTheOutputPanel) {
  FakeFindInFiles find;
  ide.SetFindInFiles(&find);
  FakeDocument* doc = AddDoc(Document::Kind::codeEditor, "/src/a.vx", 1);
  ide.outputView->Show();
  ide.outputView->SelectTab(OutputViewTab::find);
  // While a search runs, Escape asks it to stop, again on a second press, and the panel stays.
  // With no search running, it hands the keyboard from the panel back to the document.
  find.running = true;
  ide.OnOutputEscape();
  ide.OnOutputEscape();
  EXPECT_EQ(find.stopRequests, 2);
  EXPECT_TRUE(ide.outputView->isVisible());

  find.running = false;
  ide.outputView->activeBox()->setFocus();
  ide.OnOutputEscape();
  EXPECT_EQ(ide.activeSubWindow()->widget(), doc);
  ide.SetFindInFiles(nullptr);
}

TEST_F(WorkspaceTest, EscapeWithNothingElseHidesTheOutput) {
  ide.outputView->Show();
  ide.OnOutputEscape();
  EXPECT_FALSE(ide.outputView->isVisible());
}

TEST_F(WorkspaceTest, TheOutputPanelLendsItsEditMenu) {
  ide.outputView->Show();
  ide.outputView->activeBox()->setFocus();
  // The merged menu follows the focus, so the events have to run, and the focus has to be
  // confirmed, before the merge is checked.
  QApplication::processEvents();
  ASSERT_TRUE(ide.outputView->activeBox()->hasFocus());
  EXPECT_TRUE(ide.editMenuPlacement.menu()->menuAction()->isVisible());
  EXPECT_EQ(ide.editMenuPlacement.merged(), ide.outputView->editMenu()->actions());

  auto* doc = new FakeDocument(Document::Kind::other, "/img.png", 2);
  ide.AddDocument(doc);
  doc->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(ide.editMenuPlacement.menu()->menuAction()->isVisible());
}

TEST_F(WorkspaceTest, OutputLinesGoToTheProjectView) {
  Open();
  ide.outputView->buildBox()->Log("hello.c:3: error\n");
  ide.outputView->buildBox()->setTextCursor(QTextCursor(ide.outputView->buildBox()->document()->begin()));
  QTest::keyClick(ide.outputView->buildBox(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(view->log.back(), "GoToError(hello.c:3: error,noParsing)");
}

TEST_F(WorkspaceTest, DebugMenusFollowTheDebugger) {
  ws.projects = {ProjectConfigs{{"Debug"}, true, "Debug"}};
  Open();
  debugger.state = DebuggerState::running;
  ide.UpdateDebugMenus();
  EXPECT_FALSE(ide.debugStartItem->isEnabled());
  EXPECT_EQ(ide.debugStartItem->text().remove('&'), "Resume");
  EXPECT_TRUE(ide.debugBreakItem->isEnabled());
  EXPECT_FALSE(ide.debugStepOutItem->isEnabled());
  debugger.state = DebuggerState::stopped;
  ide.UpdateDebugMenus();
  EXPECT_TRUE(ide.debugStartItem->isEnabled());
  EXPECT_EQ(ide.debugStartItem->toolTip(), "Resume");
  EXPECT_FALSE(ide.debugBreakItem->isEnabled());
  EXPECT_TRUE(ide.debugStepOutItem->isEnabled());
  // A secondary project's build leaves debugging available; the main project's blocks it.
  view->building = BuildState::buildingSecondaryProject;
  EXPECT_FALSE(ide.areDebugMenusUnavailable());
  view->building = BuildState::buildingMainProject;
  EXPECT_TRUE(ide.areDebugMenusUnavailable());
}

// Every state of the engine, including the ones the menus treat as idle
// (GDB at its prompt, a terminated program, an error).
TEST_F(WorkspaceTest, DebugMenuStatesPerDebuggerState) {
  ws.projects = {ProjectConfigs{{"Debug"}, true, "Debug"}};
  Open();
  // Running allows break, stop and restart; stopped trades break for start and the steps. The
  // other five states share one set of values: start and step are enabled, the rest are not.
  struct Row {
    DebuggerState state;
    const char* startText;
    bool start, breakItem, stop, restart, step, stepOut;
  } rows[] = {
      {DebuggerState::none, "Start", true, false, false, false, true, false},
      {DebuggerState::prompt, "Start", true, false, false, false, true, false},
      {DebuggerState::loaded, "Start", true, false, false, false, true, false},
      {DebuggerState::running, "Resume", false, true, true, true, false, false},
      {DebuggerState::stopped, "Resume", true, false, true, true, true, true},
      {DebuggerState::terminated, "Start", true, false, false, false, true, false},
      {DebuggerState::error, "Start", true, false, false, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.state));
    debugger.state = r.state;
    ide.UpdateDebugMenus();
    EXPECT_EQ(ide.debugStartItem->text().remove('&'), r.startText);
    EXPECT_EQ(ide.debugStartItem->isEnabled(), r.start);
    EXPECT_EQ(ide.debugBreakItem->isEnabled(), r.breakItem);
    EXPECT_EQ(ide.debugStopItem->isEnabled(), r.stop);
    EXPECT_EQ(ide.debugRestartItem->isEnabled(), r.restart);
    for (QAction* a : {ide.debugStepIntoItem, ide.debugStepOverItem, ide.debugSkipStepOverItem})
      EXPECT_EQ(a->isEnabled(), r.step);
    EXPECT_EQ(ide.debugStepOutItem->isEnabled(), r.stepOut);
    EXPECT_EQ(ide.debugSkipStepOutItem->isEnabled(), r.stepOut);
  }
  // A build of the main project makes every item unavailable, whatever the state.
  view->building = BuildState::buildingMainProject;
  // stopped is the state in which these four items would otherwise be enabled, so finding them
  // disabled can be put down to the build.
  debugger.state = DebuggerState::stopped;
  ide.UpdateDebugMenus();
  for (QAction* a : {ide.debugStartItem, ide.debugStopItem, ide.debugStepIntoItem, ide.debugStepOutItem})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(WorkspaceTest, ProjectCloseAsksTheProjectViewAndTheDebugger) {
  ws.projects = {ProjectConfigs{{"Debug"}, true, "Debug"}};
  Open();
  ide.UpdateMenus();
  ASSERT_TRUE(ide.projectCloseItem->isEnabled());
  // Three attempts: the project view refuses, then the user refuses to end the debug session, then
  // nothing objects. After a refusal the project must still be there.
  view->agreeToClose = false;
  ide.projectCloseItem->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  ASSERT_TRUE(ide.project());
  view->agreeToClose = true;
  debugger.state = DebuggerState::running;
  prompter.answers = {PromptAnswer::no};
  ide.projectCloseItem->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  ASSERT_TRUE(ide.project());
  EXPECT_EQ(prompter.asked.back(), "Project Close: Do you want to terminate the debugging session in progress?");
  debugger.state = DebuggerState::none;
  ide.projectCloseItem->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  EXPECT_FALSE(ide.project());
  EXPECT_FALSE(ide.projectCloseItem->isEnabled());
  EXPECT_EQ(ide.projectBuildItem->text(), "Stop &Build");
}

// A document with its own File and Debug items, as the code editor has them.
struct DocumentWithItems {
  FakeDocument* doc;
  QAction* save;
  std::array<QAction*, 4> runToCursor;
  QAction* toggle;
  int saves = 0, toggles = 0;
  // The actions are children of d and are deleted with it. The connected lambdas capture this, so
  // the object must keep its address; the test holds it through a unique_ptr in the vector.
  explicit DocumentWithItems(FakeDocument* d) : doc(d) {
    save = new QAction("&Save", d);
    QObject::connect(save, &QAction::triggered, [this] {
      ++saves;
      // Saving clears the flag, which is what lets Save All pass over this document later.
      doc->modified = false;
    });
    for (int i = 0; i < 4; ++i) runToCursor[static_cast<size_t>(i)] = new QAction(QString("Run To Cursor %1").arg(i), d);
    toggle = new QAction("&Toggle Breakpoint", d);
    toggle->setShortcut(QKeySequence(Qt::Key_F9));
    QObject::connect(toggle, &QAction::triggered, [this] { ++toggles; });
  }
  IDEWorkSpace::DocumentItems Items() const {
    IDEWorkSpace::DocumentItems items;
    items.save = save;
    items.runToCursor = runToCursor;
    items.toggleBreakpoint = toggle;
    return items;
  }
};

// Matches the start of the text and skips hidden items; null means no such item is showing. A
// search text ending in a tab finds an item that displays a key after its name.
QAction* MenuItem(QMenu* menu, const QString& textStart) {
  for (QAction* a : menu->actions())
    if (a->isVisible() && a->text().startsWith(textStart)) return a;
  return nullptr;
}

TEST_F(WorkspaceTest, TheFileAndDebugMenusStandForTheActiveDocumentsOwnItems) {
  std::vector<std::unique_ptr<DocumentWithItems>> docs;
  // The lookup reads docs when it is called, so documents added to the vector later are found too.
  // It answers nullopt for a widget it doesn't know.
  ide.AddDocumentItemsLookup([&docs](QWidget* w) -> std::optional<IDEWorkSpace::DocumentItems> {
    for (auto& d : docs)
      if (d->doc == w) return d->Items();
    return std::nullopt;
  });
  // The items go into docs before the documents go into the workspace, so that the lookup can
  // already find them when AddDocument activates them.
  docs.push_back(std::make_unique<DocumentWithItems>(new FakeDocument(Document::Kind::codeEditor, "/src/a.c", 1)));
  docs.push_back(std::make_unique<DocumentWithItems>(new FakeDocument(Document::Kind::codeEditor, "/src/b.c", 2)));
  DocumentWithItems& a = *docs[0];
  DocumentWithItems& b = *docs[1];
  ide.AddDocument(a.doc);
  ide.AddDocument(b.doc);  // active

  // Save is the active document's own; Save All saves those with unsaved changes only.
  b.doc->modified = true;
  ide.fileSaveItem->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(b.saves, 1);
  EXPECT_EQ(a.saves, 0);
  // b was cleared by its own save, so Save All has just a to do and b stays at 1.
  a.doc->modified = true;
  ide.fileSaveAllItem->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(a.saves, 1);
  EXPECT_EQ(b.saves, 1);

  // The Debug menu shows stand-ins of the active document's items, with their keys and states.
  QAction* toggle = MenuItem(ide.debugMenu, "&Toggle Breakpoint\t");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), "&Toggle Breakpoint\t" + QKeySequence(Qt::Key_F9).toString(QKeySequence::NativeText));
  EXPECT_TRUE(toggle->shortcut().isEmpty());  // the key stays the document's own
  ASSERT_NE(MenuItem(ide.debugMenu, "Run To Cursor 3"), nullptr);
  b.toggle->setEnabled(false);
  EXPECT_FALSE(toggle->isEnabled());
  b.toggle->setEnabled(true);
  toggle->trigger();
  EXPECT_EQ(b.toggles, 0);  // after the menu's signal
  QCoreApplication::processEvents();
  EXPECT_EQ(b.toggles, 1);

  // A document that goes before its queued item runs takes the item with it.
  toggle->trigger();
  // The toggle is still queued here. Deleting the window destroys b's document and actions, so the
  // queued command must find them gone and do nothing; the record in docs goes next, before events
  // run.
  delete ide.subWindowList().back();  // b's window, with b and its items
  docs.pop_back();
  QCoreApplication::processEvents();
  ASSERT_NE(MenuItem(ide.debugMenu, "&Toggle Breakpoint\t"), nullptr);  // a's now
  delete ide.subWindowList().back();
  QCoreApplication::processEvents();
  EXPECT_EQ(MenuItem(ide.debugMenu, "&Toggle Breakpoint\t"), nullptr);
  EXPECT_EQ(MenuItem(ide.debugMenu, "Run To Cursor 0"), nullptr);
}

TEST_F(WorkspaceTest, QuickHoldsF7WhenACodeEditorIsOpenWithoutAProject) {
  AddDoc(Document::Kind::codeEditor, "/src/a.c", 1);
  ide.UpdateMenus();
  EXPECT_TRUE(ide.projectQuickItem->isEnabled());
  EXPECT_EQ(ide.projectQuickItem->shortcut(), QKeySequence("F7"));
  EXPECT_NE(ide.projectBuildItem->shortcut(), QKeySequence("F7"));
}

// A help viewer that never answers "Quit" must not hold up the shut-down.
TEST(HelpViewer, ShutDownWaitsOnlyForItsTimeOut) {
  QTemporaryDir dir;
  const QString script = dir.filePath("viewer.sh");
  // The script ignores TERM and loops without end, so a polite request to stop can't finish it.
  std::ofstream(script.toStdString()) << "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 1; done\n";
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  auto frame = std::make_unique<IDEMainFrame>();
  IDEWorkSpace& ide = *frame->ideWorkSpace;
  ide.SetHelpViewerProgram(script);
  // The wait is 200 ms, so the 5 s limit leaves room for a slow machine and still fails if the
  // shut-down waits for the viewer.
  ide.SetHelpViewerQuitTimeout(200);
  ide.MenuHelpApiReference();
  ASSERT_NE(ide.helpViewer(), nullptr);
  const auto start = std::chrono::steady_clock::now();
  frame.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(HelpViewer, ExitedDropsThePipe) {
  QTemporaryDir dir;
  const QString script = dir.filePath("viewer.sh");
  // The process sleeps for 30 s after printing EXITED, and the loop below gives up after 5 s, so
  // helpViewer() can turn null in time because of the line read, not because the process ended.
  std::ofstream(script.toStdString()) << "#!/bin/sh\necho hello\necho EXITED\nsleep 30\n";
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  IDEMainFrame frame;
  IDEWorkSpace& ide = *frame.ideWorkSpace;
  ide.SetHelpViewerProgram(script);
  ide.MenuHelpApiReference();
  ASSERT_NE(ide.helpViewer(), nullptr);
  QElapsedTimer t;
  t.start();
  while (ide.helpViewer() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(ide.helpViewer(), nullptr);
}

TEST(HelpViewer, AMissingViewerIsReported) {
  IDEMainFrame frame;
  IDEWorkSpace& ide = *frame.ideWorkSpace;
  ide.SetHelpViewerProgram("/nonexistent/kestrova");
  ide.MenuHelpApiReference();
  EXPECT_EQ(ide.helpViewer(), nullptr);
  EXPECT_TRUE(frame.statusBar()->currentMessage().contains("could not be started"));
}

}  // namespace
}  // namespace vide

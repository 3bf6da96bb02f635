// The code editor window offscreen: loading and saving (byte-exact, failures
// keep the document modified), reloading a file changed on disk through
// the prompter, the file-name rules, caret and modification tracking, the
// Edit and Debug commands and closing.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <Qsci/qscilexercpp.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/vxlexer.h"
#include "fakes.h"
#include "project/openedfile.h"
#include "project/workspace.h"

namespace vide {
namespace {

using test::FakeDesigner;
using test::FakeHost;
using test::FakeParser;

// gtest builds a new fixture for every test, so the folder, the host's recorded calls and the
// parser counts start fresh each time. Editors keep pointers to host and parser; the tests hold
// them in locals, which die before the fixture's members do.
class CodeEditorTest : public ::testing::Test {
 protected:
  // Creates missing parent folders and truncates an existing file. Calling it again with the same
  // name therefore plays the other program that changes a file behind an open editor.
  std::string Write(const std::string& name, const QByteArray& data) {
    const QString path = dir.filePath(QString::fromStdString(name));
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    return path.toStdString();
  }
  // A file that can't be opened yields a marker text instead of a test failure, so a case can
  // expect "<unreadable>" as its outcome, as the folder case of the failed save does.
  static QByteArray Read(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
  // The editor is given a size and shown because caret reports depend on painting. A failed load
  // is recorded with EXPECT, since ASSERT can't be used in a function that returns a value; the
  // editor is returned either way.
  std::unique_ptr<CodeEditor> Open(const std::string& path) {
    auto e = std::make_unique<CodeEditor>(&host, &parser);
    EXPECT_TRUE(e->LoadFile(path));
    e->resize(600, 400);
    e->show();
    return e;
  }
  // Scintilla reports caret moves when it paints.
  static void Settle(CodeEditor& e) {
    // repaint() paints before it returns, where update() would merely queue the paint. Processing
    // events afterwards delivers what the paint posted, so the checks that follow see the finished
    // state.
    e.editBox->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  // Line and index count from zero, while the status bar and the opened-file record count from
  // one.
  static void MoveTo(CodeEditor& e, int line, int index) {
    e.editBox->GoToPosition(line, index);
    Settle(e);
  }
  // Replaces the selection, or inserts at the caret when there is none, as a single edit without
  // key events. Tests that need real typing use QTest::keyClicks instead. After a load the caret
  // is at the start, so the text lands in front of the file's content.
  void Type(CodeEditor& e, const char* text) { e.editBox->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, text); }

  QTemporaryDir dir;
  FakeHost host;
  FakeParser parser;
};

TEST_F(CodeEditorTest, LoadsAndSavesEveryByte) {
  // Mixes CRLF and LF line ends and holds a zero byte and two bytes that are invalid in UTF-8. A
  // conversion through QString, a C string or a line-end normalisation would alter at least one of
  // them.
  static const char raw[] = "line one\r\nzero \0 byte\n\xff\xfe not utf-8\n\tend";
  // The explicit length is needed because a constructor that looks for the terminator would stop
  // at the embedded zero; the minus one drops the literal's own terminator.
  const QByteArray data(raw, sizeof raw - 1);
  const std::string path = Write("data.c", data);
  auto e = Open(path);
  EXPECT_FALSE(e->modifiedDocument());
  EXPECT_EQ(e->fileNameRef(), path);
  EXPECT_EQ(e->editBox->Bytes(), data);
  Type(*e, "x");
  EXPECT_TRUE(e->modifiedDocument());
  EXPECT_TRUE(e->MenuFileSave());
  EXPECT_FALSE(e->modifiedDocument());
  EXPECT_EQ(Read(path), "x" + data);
  EXPECT_EQ(host.saved, 1);
}

TEST_F(CodeEditorTest, MissingFileLeavesTheEditorAsItWas) {
  CodeEditor e(&host, &parser);
  EXPECT_FALSE(e.LoadFile(dir.filePath("absent.vx").toStdString()));
  EXPECT_TRUE(e.fileNameRef().empty());
  // A failed load must stop before parsing, or the parser would be given text for a document that
  // has no file.
  EXPECT_EQ(parser.parses, 0);
}

TEST_F(CodeEditorTest, FailedSaveKeepsTheDocumentModifiedAndSaysSo) {
  // Each case spoils the file after it was loaded and edited, so the save is what fails. left is
  // what Read must give afterwards: the old content, or the marker when a folder has taken the
  // file's place.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;  // makes the file unwritable (also as root)
    QByteArray left;
  } cases[] = {
      {"readonly.c", [](const std::string& p) { chmod(p.c_str(), 0444); }, "original\n"},
      {"nowadir.c",
       [](const std::string& p) {
         QFile::remove(QString::fromStdString(p));
         QDir().mkdir(QString::fromStdString(p));
       },
       "<unreadable>"},
  };
  for (const Case& c : cases) {
    // Root may write a read-only file, so only the folder case fails for it.
    if (geteuid() == 0 && std::string(c.name) == "readonly.c") continue;
    const std::string path = Write(c.name, "original\n");
    auto e = Open(path);
    Type(*e, "changed ");
    c.spoil(path);
    // The host is shared by all cases of the loop, so its messages and save count are cleared to
    // keep one case's results out of the next.
    host.messages.clear();
    host.saved = 0;
    EXPECT_FALSE(e->MenuFileSave()) << c.name;
    EXPECT_TRUE(e->modifiedDocument()) << c.name;
    EXPECT_FALSE(e->lastSaveError().empty()) << c.name;
    ASSERT_EQ(host.messages.size(), 1u) << c.name;
    EXPECT_NE(host.messages[0].find("could not be saved"), std::string::npos) << host.messages[0];
    EXPECT_EQ(Read(path), c.left) << c.name;
    EXPECT_EQ(host.saved, 0) << c.name;
    // A close then still asks: cancel keeps the editor, and Yes with the
    // save failing again keeps it too.
    host.prompts.answers = {PromptAnswer::cancel, PromptAnswer::yes};
    // The first close meets the cancel answer. The second meets yes, tries the save again and
    // fails on the still spoiled path; refusing to close is what keeps the unsaved text.
    EXPECT_FALSE(e->CloseConfirmation(false)) << c.name;
    EXPECT_FALSE(e->CloseConfirmation(false)) << c.name;
    chmod(path.c_str(), 0644);
  }
}

TEST_F(CodeEditorTest, SaveAsTakesTheNewNameAndItsRules) {
  // NewCodeEditor hands back a raw pointer, which the test takes over. The document has no file
  // yet, so it counts as modified from the start, even before any text is typed.
  auto e = std::unique_ptr<CodeEditor>(CodeEditor::NewCodeEditor(nullptr, Qt::WindowNoState, true, &host, &parser));
  EXPECT_TRUE(e->modifiedDocument());
  // "[*]" is Qt's placeholder for the modified marker. windowTitle() returns it unreplaced, so it
  // belongs in the expected text.
  EXPECT_EQ(e->windowTitle().toStdString(), "Untitled " + std::to_string(e->documentID()) + "[*]");
  Type(*e, "all:\n");
  // An empty saveAsName stands for a cancelled dialog. Save on a document without a name goes
  // through Save As, so the cancel makes the save itself return false.
  host.saveAsName.reset();
  EXPECT_FALSE(e->MenuFileSave());  // cancelled Save As
  EXPECT_TRUE(e->modifiedDocument());
  host.saveAsName = dir.filePath("Makefile").toStdString();
  EXPECT_TRUE(e->MenuFileSave());
  EXPECT_EQ(e->fileNameRef(), *host.saveAsName);
  // Tabs are on though the editor was created without a name: the name rules are applied when Save
  // As assigns one, not just at load.
  EXPECT_TRUE(e->editBox->useTab());
  EXPECT_EQ(Read(*host.saveAsName), "all:\n");
  EXPECT_FALSE(e->modifiedDocument());
  EXPECT_EQ(host.dialogFolder, dir.path().toStdString());  // no project view: the folder is remembered
}

TEST_F(CodeEditorTest, FileNameRules) {
  // The rows fix the limits of the rules. "Makefile" itself and a name ending in ".Makefile" turn
  // tabs on, but "GNUmakefile" and "mymakefile" don't, so a loose search for the word would fail.
  // "FORM.VX" shows that the extension is matched without regard to case.
  struct Case {
    const char* name;
    bool tabs;
    bool coloured;
    bool vxLexer;
    bool cppLexer;
  } cases[] = {
      {"Makefile", true, false, false, false},        {"app-Debug.Makefile", true, false, false, false},
      {"GNUmakefile", false, false, false, false},    {"mymakefile", false, false, false, false},
      {"FORM.VX", false, true, true, false},          {"main.cpp", false, true, false, true},
      {"notes.txt", false, false, false, false},      {"rules.mk", false, false, false, false},
  };
  for (const Case& c : cases) {
    auto e = Open(Write(c.name, "text\n"));
    EXPECT_EQ(e->editBox->useTab(), c.tabs) << c.name;
    EXPECT_EQ(e->syntaxHighlighting(), c.coloured) << c.name;
    // dynamic_cast of a null lexer gives null, so these two checks also hold for the rows that
    // have no lexer at all.
    EXPECT_EQ(dynamic_cast<VxLexer*>(e->lexer()) != nullptr, c.vxLexer) << c.name;
    EXPECT_EQ(dynamic_cast<QsciLexerCPP*>(e->lexer()) != nullptr, c.cppLexer) << c.name;
  }
  // Tabs, once on, stay on when the name changes.
  auto e = Open(Write("Makefile.in", "x\n"));
  // Changes the name alone: plain.c doesn't exist on disk and nothing is loaded from it.
  e->setFileName(dir.filePath("plain.c").toStdString());
  EXPECT_TRUE(e->editBox->useTab());
}

TEST_F(CodeEditorTest, ParsingFollowsTheParserAndTheSwitches) {
  auto e = Open(Write("a.vx", "class A { }\n"));
  EXPECT_TRUE(e->parsing());
  // A load may parse more than once, so the count is kept as a base instead of being compared with
  // a fixed number. What matters is that EnsureUpToDate on unchanged code adds nothing to it.
  const int afterLoad = parser.parses;
  EXPECT_GE(afterLoad, 1);
  EXPECT_EQ(parser.lastText, "class A { }\n");  // parsed once its text was in
  EXPECT_FALSE(e->codeModified);
  e->EnsureUpToDate();
  EXPECT_EQ(parser.parses, afterLoad);

  // The temporary editor lives until the end of this statement; the parser keeps the last file
  // name it was given beyond that.
  Open(Write("b.vxh", "class B { }\n"))->EnsureUpToDate();
  // A header is handed to the parser under a name with another ending. The subtraction needs a
  // name of at least three characters, because a shorter one would wrap around and make substr
  // throw.
  EXPECT_NE(parser.lastFile.substr(parser.lastFile.size() - 3), "vxh");

  // Three separate conditions turn parsing off: the host's switch, the parser's own state and a
  // null parser. The first is put back before the second is set, so each is tested alone.
  host.ideNoParsing = true;
  EXPECT_FALSE(Open(Write("c.vx", "x\n"))->parsing());
  host.ideNoParsing = false;
  parser.on = false;
  EXPECT_FALSE(Open(Write("d.vx", "x\n"))->parsing());
  CodeEditor noParser(&host, nullptr);
  EXPECT_FALSE(noParser.parsing());
}

TEST_F(CodeEditorTest, EditsMarkTheDocumentAndTheProjectNodes) {
  const std::string path = Write("m.c", "abc\n");
  auto e = Open(path);
  host.nodesModified.clear();
  // Cleared by hand so that the check below proves the edit set it, whatever the load left behind.
  e->codeModified = false;
  Type(*e, "z");
  EXPECT_TRUE(e->modifiedDocument());
  EXPECT_TRUE(e->codeModified);
  EXPECT_EQ(host.nodesModified[path], true);
  e->editBox->undo();  // back at the save point
  EXPECT_FALSE(e->modifiedDocument());
  EXPECT_EQ(host.nodesModified[path], false);
  // The typing triggers' own insertions leave the parse state alone.
  e->codeModified = false;
  // While this flag is set, an insertion counts as a change to the document but not as one that
  // calls for a new parse. The two states are separate, so both are checked after the flag is
  // taken back.
  e->typingTrigger = true;
  Type(*e, "y");
  e->typingTrigger = false;
  EXPECT_FALSE(e->codeModified);
  EXPECT_TRUE(e->modifiedDocument());
}

TEST_F(CodeEditorTest, CaretReachesTheStatusBarAndTheOpenedFileRecord) {
  auto e = Open(Write("caret.c", "a\n\tbcdef\n"));
  Workspace ws;
  OpenedFileInfo info;
  // The record reports to its workspace: a changed caret position marks the workspace modified,
  // which the test reads back from ws.
  info.workspace = &ws;
  e->setOpenedFileInfo(&info);
  // Index 3 on the second line lies behind the tab, "b" and "c". The tab takes three columns, so 3
  // + 1 + 1 = 5 columns precede the caret and the status bar says Col 6. The record counts
  // characters instead, from one, and gets 3 + 1 = 4.
  MoveTo(*e, 1, 3);
  EXPECT_EQ(host.caretText, "Ln 2, Col 6");  // the column counts the tab as its width
  EXPECT_EQ(info.lineNumber, 2);
  EXPECT_EQ(info.position, 4);
  EXPECT_TRUE(ws.modified);
  EXPECT_EQ(e->lastCaretLine, 2);

  host.caretText.clear();
  // An editor that isn't the active window must leave the status bar alone, yet its opened-file
  // record still follows the caret: line index 0 becomes line number 1.
  host.activeClient = false;
  MoveTo(*e, 0, 0);
  EXPECT_TRUE(host.caretText.empty());
  EXPECT_EQ(info.lineNumber, 1);

  host.activeClient = true;
  // A nonzero updatingCode silences the caret report, even when TrackCaret is called directly. The
  // text was cleared above and nothing has set it since, so it must still be empty.
  e->updatingCode = 1;
  e->TrackCaret(1, 1);
  EXPECT_TRUE(host.caretText.empty());
  e->updatingCode = 0;
}

TEST_F(CodeEditorTest, OverwriteToggleLightsTheIndicator) {
  auto e = Open(Write("ovr.c", "x\n"));
  QTest::keyClick(e->editBox, Qt::Key_Insert);
  QTest::keyClick(e->editBox, Qt::Key_Insert);
  // Comparing the whole list proves the order, on and then off, and also that there was no extra
  // report.
  EXPECT_EQ(host.ovr, (std::vector<bool>{true, false}));
}

TEST_F(CodeEditorTest, ClearTrailingSpacesIsOneUndoStep) {
  const QByteArray text = "a  \n   \n b\t\nc\n\t x \t\n";
  auto e = Open(Write("ws.c", text));
  e->ClearTrailingSpaces();
  // Blanks and tabs go from the end of each line, so a line of three blanks becomes empty. Leading
  // ones stay, as in " b" and "\t x", and a line without trailing blanks is untouched.
  EXPECT_EQ(e->editBox->Bytes(), "a\n\n b\nc\n\t x\n");
  EXPECT_TRUE(e->modifiedDocument());
  e->editBox->undo();
  EXPECT_EQ(e->editBox->Bytes(), text);
  // A single undo has to bring back every line; only then is the buffer at its save point and the
  // document unmodified again.
  EXPECT_FALSE(e->modifiedDocument());
}

TEST_F(CodeEditorTest, TypingIsUndoneAWordOrALineAtATime) {
  auto e = Open(Write("undo.c", ""));
  e->editBox->setFocus();
  // Real key clicks, one per character, because the grouping into undo steps is what is tested. A
  // single insertion with Type would be one step.
  QTest::keyClicks(e->editBox, "int value = 42;");
  QTest::keyClick(e->editBox, Qt::Key_Return);
  QTest::keyClicks(e->editBox, "return");
  // Each step takes back one word with the blanks and signs typed after it;
  // a line break is a step of its own.
  const QByteArray steps[] = {"int value = 42;\n", "int value = 42;", "int value = ", "int ", ""};
  for (const QByteArray& expected : steps) {
    // The five steps take back "return", the line break, "42;", "value = " and "int ", in that
    // order.
    QTest::keyClick(e->editBox, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->editBox->Bytes(), expected);
  }
  EXPECT_FALSE(e->modifiedDocument());
  // Both redo keys step forward again.
  QTest::keyClick(e->editBox, Qt::Key_Y, Qt::ControlModifier);
  // The redo steps are the same pieces in reverse: Ctrl+Y brings back "int " and Ctrl+Shift+Z then
  // adds "value = ".
  EXPECT_EQ(e->editBox->Bytes(), "int ");
  QTest::keyClick(e->editBox, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(e->editBox->Bytes(), "int value = ");
  // A caret moved away and back starts a new step as well.
  QTest::keyClick(e->editBox, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(e->editBox, "x");
  QTest::keyClick(e->editBox, Qt::Key_Left);
  QTest::keyClick(e->editBox, Qt::Key_Right);
  QTest::keyClicks(e->editBox, "y");
  QTest::keyClick(e->editBox, Qt::Key_Z, Qt::ControlModifier);
  // Without the caret moves, "x" and "y" would be one word and go together. The Left and Right
  // keys split them, so the undo takes back "y" alone.
  EXPECT_EQ(e->editBox->Bytes(), "int value = x");
}

TEST_F(CodeEditorTest, DebugMenuStates) {
  // The first four fields are the host's state, the other three the expected items. Run to cursor
  // needs a debugger that is available and not running; the same-level form also needs a stop.
  // Toggling a breakpoint depends on toggleUnavailable alone, so it stays enabled in the last row
  // although the debugger is unavailable.
  struct Case {
    bool unavailable, running, stopped, toggleUnavailable;
    bool rtc, rtcSameLevel, toggle;
  } cases[] = {
      {true, false, false, true, false, false, false},
      {false, false, false, false, true, false, true},   // not started: At Same Level needs a stop
      {false, true, false, false, false, false, true},   // running
      {false, false, true, false, true, true, true},     // stopped
      {true, false, true, false, false, false, true},
  };
  auto e = Open(Write("dbg.c", "x\n"));
  for (const Case& c : cases) {
    host.debugUnavailable = c.unavailable;
    host.running = c.running;
    host.stopped = c.stopped;
    host.toggleUnavailable = c.toggleUnavailable;
    e->UpdateDebugMenus();
    // The index is the item's id, read as bits: 1 ignores breakpoints and 2 stays at the same
    // level. Items 0 and 1 therefore share one condition, items 2 and 3 the stricter one.
    EXPECT_EQ(e->runToCursorItems[0]->isEnabled(), c.rtc);
    EXPECT_EQ(e->runToCursorItems[1]->isEnabled(), c.rtc);
    EXPECT_EQ(e->runToCursorItems[2]->isEnabled(), c.rtcSameLevel);
    EXPECT_EQ(e->runToCursorItems[3]->isEnabled(), c.rtcSameLevel);
    EXPECT_EQ(e->toggleBreakpointItem->isEnabled(), c.toggle);
  }
}

TEST_F(CodeEditorTest, RunToCursorAndToggleBreakpoint) {
  const std::string path = Write("run.c", "a\nb\nc\n");
  auto e = Open(path);
  e->editBox->GoToPosition(2, 0);
  e->MenuRunToCursor(0);
  e->MenuToggleBreakpoint();
  EXPECT_TRUE(host.runToCursor.empty());  // no project view
  EXPECT_TRUE(host.toggled.empty());
  host.projectView = true;
  // With the project view now present, the running compilation is the one thing left to block the
  // command.
  host.building = BuildState::compilingFile;
  e->MenuRunToCursor(0);
  EXPECT_TRUE(host.runToCursor.empty());
  host.building = BuildState::none;
  e->MenuRunToCursor(3);
  e->MenuToggleBreakpoint();
  ASSERT_EQ(host.runToCursor.size(), 1u);
  EXPECT_EQ(host.runToCursor[0].file, path);
  // The caret is at line index 2; the host is given line numbers that count from one, hence 3.
  EXPECT_EQ(host.runToCursor[0].line, 3);
  EXPECT_EQ(host.runToCursor[0].bits, 3);  // ignore breakpoints, at the same level
  ASSERT_EQ(host.toggled.size(), 1u);
  EXPECT_EQ(host.toggled[0].line, 3);
  // The items carry their ids.
  for (int id = 0; id < 4; ++id) EXPECT_EQ(e->runToCursorItems[static_cast<std::size_t>(id)]->data().toInt(), id);
  // The project view is still on and nothing is building, so the missing file name is the reason
  // no second toggle reaches the host.
  CodeEditor untitled(&host, &parser);
  untitled.MenuToggleBreakpoint();
  EXPECT_EQ(host.toggled.size(), 1u);
}

TEST_F(CodeEditorTest, ReloadAsksAndPutsTheCaretBack) {
  const std::string path = Write("r.c", "first line\nsecond line\nthird line is long\n");
  auto e = Open(path);
  e->editBox->GoToPosition(2, 14);
  Type(*e, "local ");
  Write("r.c", "one\ntwo\n");
  host.prompts.answers = {PromptAnswer::no};
  // The notice is passed in directly, so the test doesn't depend on when the file monitor would
  // deliver it.
  e->OnFileModified(FileChange::modified, path);
  ASSERT_EQ(host.prompts.asked.size(), 1u);
  EXPECT_EQ(host.prompts.asked[0],
            "Document has been modified: The document " + path +
                " was modified by another application.\nWould you like to reload it and lose your changes?");
  EXPECT_TRUE(e->modifiedDocument());
  EXPECT_NE(e->editBox->Bytes().indexOf("local"), -1);
  // The same content is not asked about twice.
  e->OnFileModified(FileChange::modified, path);
  EXPECT_EQ(host.prompts.asked.size(), 1u);

  // Content that differs from the version refused above, so the question is asked again.
  Write("r.c", "one\ntwo\nsix\n");
  host.prompts.answers = {PromptAnswer::yes};
  // The third line will shrink to "six". Index 20 doesn't exist there, so the caret is limited to
  // the last character, index 2, on the same line.
  e->editBox->GoToPosition(2, 20);
  e->OnFileModified(FileChange::modified, path);
  EXPECT_EQ(e->editBox->Bytes(), "one\ntwo\nsix\n");
  EXPECT_FALSE(e->modifiedDocument());
  // The reload replaced the text, so the last parse no longer matches it and the code counts as
  // modified, although the document doesn't.
  EXPECT_TRUE(e->codeModified);
  EXPECT_EQ(e->editBox->lineNumber(), 2);
  EXPECT_EQ(e->editBox->charPos(), 2);  // on the last character of the shorter line
  e->editBox->undo();  // the reload is not undone into the old text
  EXPECT_EQ(e->editBox->Bytes(), "one\ntwo\nsix\n");

  // Line index 3 is the empty one after the final line break. "only\n" has just the indexes 0 and
  // 1, so the caret's line is limited to 1.
  e->editBox->GoToPosition(3, 0);
  Write("r.c", "only\n");
  host.prompts.answers = {PromptAnswer::yes};
  e->OnFileModified(FileChange::modified, path);
  EXPECT_EQ(e->editBox->lineNumber(), 1);  // the new last line
}

TEST_F(CodeEditorTest, ANoticeDuringTheQuestionIsNotAskedTwice) {
  const std::string path = Write("twice.c", "a\n");
  auto e = Open(path);
  // Plays a modal dialog, whose event loop can deliver a further notice before the first question
  // is answered. If the editor didn't notice that it is already asking, Ask and OnFileModified
  // would call each other without end.
  struct Reentrant : Prompter {
    PromptAnswer Ask(const std::string&, const std::string&, PromptButtons) override {
      ++asked;
      editor->OnFileModified(FileChange::modified, path);  // the dialog's event loop delivers another notice
      return PromptAnswer::yes;
    }
    CodeEditor* editor = nullptr;
    // A local class can't use the variables of the function around it, so the path is handed over
    // as a member.
    std::string path;
    int asked = 0;
  } prompter;
  prompter.editor = e.get();
  prompter.path = path;
  struct Host : FakeHost {
    Prompter* p = nullptr;
    Prompter* prompter() override { return p; }
  } reentrantHost;
  // The prompter and this host are declared before the editor that uses them, so they outlive it.
  reentrantHost.p = &prompter;
  CodeEditor editor(&reentrantHost, &parser);
  ASSERT_TRUE(editor.LoadFile(path));
  // The nested notice must go to the editor that asks through this prompter; e belongs to the
  // fixture's host.
  prompter.editor = &editor;
  Write("twice.c", "b\n");
  editor.OnFileModified(FileChange::modified, path);
  EXPECT_EQ(prompter.asked, 1);
  EXPECT_EQ(editor.editBox->Bytes(), "b\n");
}

TEST_F(CodeEditorTest, OwnSaveIsNotTakenForAnotherProgram) {
  const std::string path = Write("own.c", "a\n");
  auto e = Open(path);
  Type(*e, "b");
  ASSERT_TRUE(e->MenuFileSave());
  // The notice that follows the editor's own save. The content on disk is what the editor has just
  // written, so there is nothing to ask.
  e->OnFileModified(FileChange::modified, path);
  EXPECT_TRUE(host.prompts.asked.empty());
}

TEST_F(CodeEditorTest, DeletedFileKeepsTheTextAndAsksToSaveOnClose) {
  const std::string path = Write("gone.c", "keep me\n");
  auto e = Open(path);
  QFile::remove(QString::fromStdString(path));
  // The notice says modified, not deleted, so the editor has to find out by itself that the file
  // is gone. There is nothing to reload and no question; marking the document modified is what
  // makes a later close ask.
  e->OnFileModified(FileChange::modified, path);
  EXPECT_TRUE(host.prompts.asked.empty());
  EXPECT_EQ(e->editBox->Bytes(), "keep me\n");
  EXPECT_TRUE(e->modifiedDocument());
}

TEST_F(CodeEditorTest, ChangeOnDiskReachesTheQuestionThroughTheMonitor) {
  const std::string path = Write("watched.c", "v1\n");
  auto e = Open(path);
  host.prompts.answers = {PromptAnswer::yes};
  Write("watched.c", "v2 from elsewhere\n");
  // Runs the event loop, which the file monitor needs, and returns as soon as the question was
  // asked; five seconds is merely the limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host.prompts.asked.empty(); }, 5000));
  EXPECT_EQ(e->editBox->Bytes(), "v2 from elsewhere\n");
  // Our own atomic save replaces the file too; it asks nothing.
  Type(*e, "x");
  ASSERT_TRUE(e->MenuFileSave());
  // That nothing happens can't be waited for as a condition, so the event loop runs for a fixed
  // time. The count must still be the one question from before.
  QTest::qWait(400);
  EXPECT_EQ(host.prompts.asked.size(), 1u);
}

TEST_F(CodeEditorTest, ReleasedToTheDebuggerWhenHiddenAndHeld) {
  const std::string path = Write("held.c", "x\n");
  auto e = Open(path);
  e->hide();
  e->inUseDebug = true;
  Write("held.c", "y\n");
  e->OnFileModified(FileChange::modified, path);  // never shown: hidden
  // A hidden editor held for the debugger is released when its file changes, instead of asking the
  // user about a window that isn't visible.
  EXPECT_EQ(host.released, 1);
  EXPECT_TRUE(host.prompts.asked.empty());
}

TEST_F(CodeEditorTest, ClosingRules) {
  const std::string path = Write("close.c", "x\n");
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  // Created with plain new because the sub-window it is put into takes ownership.
  auto* e = new CodeEditor(&host, &parser);
  ASSERT_TRUE(e->LoadFile(path));
  QMdiSubWindow* sub = area.addSubWindow(e);
  sub->show();

  // Held by the debugger: a close hides the window and refuses.
  e->inUseDebug = true;
  // False means the close is refused. The surrounding sub-window is hidden, not just the editor,
  // and the file is still recorded as closed.
  EXPECT_FALSE(e->OnClose(false));
  EXPECT_FALSE(sub->isVisible());
  EXPECT_EQ(host.closedFiles, std::vector<std::string>{path});
  e->inUseDebug = false;
  sub->show();

  // A visible designer keeps the document behind it.
  FakeDesigner designer;
  designer.visible = true;
  e->SetDesigner(&designer);
  EXPECT_FALSE(e->OnClose(false));
  EXPECT_FALSE(sub->isVisible());
  designer.visible = false;
  sub->show();

  // The parent closing lets it go without recording anything.
  host.closedFiles.clear();
  EXPECT_TRUE(e->OnClose(true));
  EXPECT_TRUE(host.closedFiles.empty());

  // A modified document asks; cancel keeps it (and its record open), no closes it.
  Type(*e, "y");
  host.prompts.answers = {PromptAnswer::cancel};
  EXPECT_FALSE(sub->close());
  EXPECT_TRUE(sub->isVisible());
  EXPECT_TRUE(host.closedFiles.empty());
  host.prompts.answers = {PromptAnswer::no};
  // Kept as a base, since the earlier steps may already have caused updates; the real close must
  // add exactly one.
  const int quick = host.quickProjectUpdates;
  // QPointer turns null when the editor is destroyed, which makes the deletion visible without
  // touching a dangling pointer.
  QPointer<CodeEditor> watch(e);
  // Detached while the designer still exists, and before the close that deletes the editor.
  e->SetDesigner(nullptr);
  // Makes an accepted close delete the sub-window together with the editor in it. Qt does this
  // through the event loop, which is why the test waits for watch to become null.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  EXPECT_TRUE(sub->close());
  EXPECT_EQ(host.closedFiles, std::vector<std::string>{path});
  EXPECT_EQ(host.quickProjectUpdates, quick + 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 2000));
  EXPECT_EQ(host.nodeCleared, std::vector<std::string>{path});
}

TEST_F(CodeEditorTest, ActivationKeepsOrMovesTheCaretForTheSelection) {
  parser.make = [](ParseResult& r) {
    auto form = std::make_unique<ObjectInfo>();
    form->name = "Form1";
    // A class object is its own class, and the button refers to the form. Both are raw pointers
    // that stay valid, because moving the unique_ptr doesn't move the object.
    form->classObject = form.get();
    form->range.start = {2, 1, 0, false};
    form->range.end = {9, 1, 0, false};
    auto button = std::make_unique<ObjectInfo>();
    button->name = "button1";
    button->range.start = {4, 4, 0, false};
    button->range.end = {6, 5, 0, false};
    button->classObject = form.get();
    form->instances.push_back(std::move(button));
    r.classes.push_back(std::move(form));
  };
  auto e = Open(Write("form.vx", "import \"vardo\"\nclass Form1 : Window\n{\n   Button button1\n   {\n   };\n\n   x;\n}\n"));
  e->EnsureUpToDate();
  FakeDesigner designer;
  e->SetDesigner(&designer);
  host.sheetLinked = true;

  // The caret in the instance selects it; activation leaves the caret there.
  MoveTo(*e, 4, 2);
  ASSERT_NE(host.sheetSelection, nullptr);
  EXPECT_EQ(host.sheetSelection->name, "button1");
  e->moveCaretToSelection = true;
  // Activation uses up moveCaretToSelection, whether or not the caret had to move.
  e->OnActivate(true, true);
  Settle(*e);
  EXPECT_EQ(e->editBox->lineNumber(), 4);
  EXPECT_FALSE(e->moveCaretToSelection);

  // The class object selected with the caret in its body outside every instance: stays.
  MoveTo(*e, 7, 3);
  EXPECT_EQ(host.sheetSelection->name, "Form1");
  e->moveCaretToSelection = true;
  e->OnActivate(true, true);
  Settle(*e);
  EXPECT_EQ(e->editBox->lineNumber(), 7);

  // The caret elsewhere goes to the selected object's start.
  e->selected = e->parseResult()->classes[0]->instances[0].get();
  // With the link off, moving the caret to the first line doesn't replace the selection that was
  // just set by hand.
  host.sheetLinked = false;
  MoveTo(*e, 0, 0);
  e->moveCaretToSelection = true;
  e->OnActivate(true, true);
  Settle(*e);
  EXPECT_EQ(e->editBox->lineNumber(), 3);
  EXPECT_EQ(e->editBox->charPos(), 3);
}

TEST_F(CodeEditorTest, ActivationInTheDocumentAreaUpdatesTheDebugItems) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  auto* a = new CodeEditor(&host, &parser);
  auto* b = new CodeEditor(&host, &parser);
  QMdiSubWindow* subA = area.addSubWindow(a);
  QMdiSubWindow* subB = area.addSubWindow(b);
  subA->show();
  subB->show();
  area.setActiveSubWindow(subB);
  EXPECT_FALSE(a->toggleBreakpointItem->isEnabled());
  // Changing the host's state updates no menu by itself. The test makes no call to
  // UpdateDebugMenus, so the activation has to refresh the items, and it does so for the activated
  // editor alone.
  host.toggleUnavailable = false;
  area.setActiveSubWindow(subA);
  EXPECT_TRUE(a->toggleBreakpointItem->isEnabled());
  EXPECT_FALSE(b->toggleBreakpointItem->isEnabled());
}

TEST_F(CodeEditorTest, SaveAsUnderANewNameIsNotTakenForAChangeOnDisk) {
  auto e = Open(Write("first.c", "a\n"));
  Type(*e, "b");
  host.saveAsName = dir.filePath("second.c").toStdString();
  ASSERT_TRUE(e->MenuFileSaveAs());
  // The notice names the new file, so the editor must already treat the content saved there as its
  // own.
  e->OnFileModified(FileChange::modified, *host.saveAsName);
  EXPECT_TRUE(host.prompts.asked.empty());
  EXPECT_EQ(Read(*host.saveAsName), "ba\n");
}

TEST_F(CodeEditorTest, CaretFollowsScrollingWhenAsked) {
  host.opts.caretFollowsScrolling = true;
  auto e = Open(Write("long.c", QByteArray("x\n").repeated(300)));
  Settle(*e);
  e->editBox->setFirstVisibleLine(100);
  Settle(*e);
  EXPECT_GE(e->editBox->lineNumber(), 100);
  host.opts.caretFollowsScrolling = false;
  auto f = Open(Write("long2.c", QByteArray("x\n").repeated(300)));
  Settle(*f);
  f->editBox->setFirstVisibleLine(100);
  Settle(*f);
  EXPECT_EQ(f->editBox->lineNumber(), 0);
}

TEST_F(CodeEditorTest, OpenedFileRecordRestoresAndFollowsCaretAndScroll) {
  auto e = Open(Write("restore.c", QByteArray("abcdef\n").repeated(200)));
  Settle(*e);
  Workspace ws;
  OpenedFileInfo info;
  info.workspace = &ws;
  info.lineNumber = 120;
  info.position = 4;
  const int h = e->editBox->lineHeight();
  // The record keeps the scroll position in pixels, so the first visible line is 100 times the
  // line height.
  info.scroll = {0, 100 * h};
  // The state is restored before the record is attached. The reports that Settle then delivers
  // match what the record already holds, so the workspace isn't marked modified.
  info.ApplyToEditor(*e);
  e->setOpenedFileInfo(&info);
  Settle(*e);
  EXPECT_EQ(e->editBox->lineNumber(), 119);
  EXPECT_EQ(e->editBox->charPos(), 3);
  EXPECT_EQ(e->editBox->firstVisibleLine(), 100);
  EXPECT_FALSE(ws.modified);  // putting the state back reports nothing new

  e->editBox->setFirstVisibleLine(150);
  Settle(*e);
  EXPECT_EQ(info.scroll, (Point{0, 150 * h}));
  EXPECT_TRUE(ws.modified);
}

TEST_F(CodeEditorTest, ImplementsTheWorkspaceFace) {
  auto e = Open(Write("ws.c", "one\ntwo\nthree\n"));
  CodeEditorIface& face = *e;
  // Line numbers count from zero here. The text has the indexes 0 to 3, the last one empty, so 9
  // is refused with false.
  EXPECT_TRUE(face.GoToLineNum(2));
  EXPECT_EQ(e->editBox->lineNumber(), 2);
  EXPECT_FALSE(face.GoToLineNum(9));
  // "three" has five characters; the line break isn't counted.
  EXPECT_EQ(face.LineLength(2), 5);
  face.GoToPosition(1, 2);
  EXPECT_EQ(e->editBox->charPos(), 2);
  EXPECT_EQ(face.fileName(), e->fileNameRef());
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

// Nobody listens to accessibility: the edit box's face to it is a plain one,
// which costs a key nothing. Once an assistive tool listens, the full face
// takes its place and gives the text as it is typed.
TEST_F(CodeEditorTest, AccessibilityCostsNothingUntilAToolListensThenGivesTheText) {
  auto e = Open(Write("a11y.c", "int x;\n"));
  QAccessibleInterface* quiet = QAccessible::queryAccessibleInterface(e->editBox);
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(quiet->role(), QAccessible::EditableText);
  EXPECT_EQ(quiet->textInterface(), nullptr);

  QAccessible::setActive(true);  // what the platform says when a tool starts listening
  // Asked for anew because the interface obtained earlier is replaced; quiet must not be used
  // after this point.
  QAccessibleInterface* full = QAccessible::queryAccessibleInterface(e->editBox);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(full->textInterface(), nullptr);
  e->editBox->setFocus();
  e->editBox->GoToPosition(1, 0);
  QTest::keyClicks(e->editBox, "int y;");
  EXPECT_EQ(full->textInterface()->text(0, full->textInterface()->characterCount()), "int x;\nint y;");
  // The setting holds for the whole process, so it is switched off again for the tests that run
  // afterwards.
  QAccessible::setActive(false);
}

}  // namespace
}  // namespace vide

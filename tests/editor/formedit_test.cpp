// The design written back into the code: each change of the designer or
// the sheet is one edit of the text and one undo step, a change the writer
// refuses leaves every byte as it was, and the code read again rebuilds the
// design.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QAction>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include "editor/codeeditor.h"
#include "editor/designer/designer.h"
#include "editor/editbox.h"
#include "editor/formeditor.h"
#include "editor/sheet/sheet.h"
#include "editor/sheet/toolbox.h"
#include "runtime/gui/controls.h"
#include "runtime/gui/windowdesigner.h"
#include "tests/editor/fakes.h"
#include "tests/editor/vxtestutil.h"

namespace vide::test {
namespace {

namespace gui = vardo::gui;

const char* const kForm = R"(import "vardo"

class Form1 : Window
{
   caption = "Main";

   Button ok { caption = $"OK", position = { 10, 20 } };
   Label note { caption = "plain" };

   bool OnOk(Button button, int x, int y, Modifiers mods)
   {
      return true;
   }
}
)";

// A host with the IDE's sheet and toolbox.
class FormHost : public FakeHost {
 public:
  Sheet* sheet() const override { return sheetWindow; }
  ToolBox* toolBox() const override { return toolBoxWindow; }
  Sheet* sheetWindow = nullptr;
  ToolBox* toolBoxWindow = nullptr;
};

class FormEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadLibraryOnce());
    gui::RegisterDesignableClasses();
    parser.SetDesignableTest(VxCodeParser::RuntimeClassIsDesignable);
    host.sheetWindow = &sheet;
    host.toolBoxWindow = &toolBox;
  }
  CodeEditor& Open(const std::string& text) {
    const QString path = dir.filePath("form1.vx");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    editor = std::make_unique<CodeEditor>(&host, &parser);
    EXPECT_TRUE(editor->LoadFile(path.toStdString()));
    editor->resize(600, 400);
    // The sheet and the toolbox serve this editor, as the shell links them.
    sheet.setEditor(&editor->form());
    toolBox.setEditor(&editor->form());
    editor->EnsureUpToDate();
    return *editor;
  }
  std::string Text() const { return editor->editBox->Bytes().toStdString(); }
  const ObjectInfo& Class(std::size_t i = 0) const { return *editor->parseResult()->classes.at(i); }
  ObjectInfo* Object(const std::string& name) const {
    for (const auto& o : Class().instances)
      if (o->name == name) return o.get();
    return nullptr;
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The selected object, its property changed as the sheet changes it.
  void Change(const std::string& object, const char* property, const vardo::com::Json& value) {
    ObjectInfo* o = object.empty() ? const_cast<ObjectInfo*>(&Class()) : Object(object);
    ASSERT_NE(o, nullptr) << object;
    editor->form().SetSelectedObject(o);
    const vardo::com::PropertyInfo* p = o->instance->GetClass().FindProperty(property);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(gui::SetPropertyValue(*o->instance, *p, value));
    editor->form().MarkFormModified();
    Settle();
  }

  QTemporaryDir dir;
  FormHost host;
  VxCodeParser parser{compilerLibrary()};
  Sheet sheet;
  ToolBox toolBox;
  std::unique_ptr<CodeEditor> editor;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(FormEdit, OnePropertyChangeIsOneEditAndOneUndo) {
  Open(kForm);
  struct Case {
    const char* object;
    const char* property;
    vardo::com::Json value;
    const char* from;
    const char* to;
  } cases[] = {
      {"ok", "caption", "Fine", "caption = $\"OK\"", "caption = $\"Fine\""},
      {"ok", "position", {{"x", 40}, {"y", 60}}, "position = { 10, 20 }", "position = { 40, 60 }"},
      // A string read without "$" stays without it.
      {"note", "caption", "other", "caption = \"plain\"", "caption = \"other\""},
      // A new assignment is translatable; the default is not written.
      {"note", "alignment", "center", "caption = \"plain\"", "caption = \"plain\", alignment = center"},
      {"", "caption", "Form", "caption = \"Main\"", "caption = \"Form\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + "." + c.property);
    const std::string before = Text();
    Change(c.object, c.property, c.value);
    EXPECT_EQ(Text(), Replaced(before, c.from, c.to));
    EXPECT_FALSE(editor->formModified);
    EXPECT_TRUE(editor->modifiedDocument());
    editor->editBox->undo();
    EXPECT_EQ(Text(), before);
    editor->codeModified = true;
    editor->EnsureUpToDate();
  }
}

TEST_F(FormEdit, AValueBackToTheDefaultLosesItsAssignment) {
  Open(kForm);
  Change("ok", "position", {{"x", 0}, {"y", 0}});
  EXPECT_EQ(Text(), Replaced(kForm, ", position = { 10, 20 }", ""));
}

TEST_F(FormEdit, ObjectsAreAddedNamedRenamedAndDeletedInTheCode) {
  Open(kForm);
  editor->form().SetSelectedObject(Object("ok"));
  ObjectInfo* added = editor->form().AddObject(gui::CreateInstance("Button"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->name, "button1");
  added->instance->setPosition({5, 50});
  Settle();
  EXPECT_NE(Text().find("   Button ok { caption = $\"OK\", position = { 10, 20 } };\n   Button button1 { position = { 5, 50 } };"),
            std::string::npos)
      << Text();
  EXPECT_EQ(editor->selected, Object("button1"));  // the selection survives the re-parse by name

  ObjectInfo* second = editor->form().AddObject(gui::CreateInstance("Button"));
  EXPECT_EQ(second->name, "button2");
  Settle();
  // A deleted object's name is free again.
  editor->form().DeleteObject(Object("button1"));
  Settle();
  EXPECT_EQ(Text().find("button1"), std::string::npos);
  EXPECT_EQ(editor->form().AddObject(gui::CreateInstance("Label"))->name, "label1");
  Settle();
  ObjectInfo* again = editor->form().AddObject(gui::CreateInstance("Button"));
  EXPECT_EQ(again->name, "button1");
  Settle();

  struct Rename {
    const char* to;
    bool accepted;
  } renames[] = {{"1abc", false}, {"my-button", false}, {"_x1", true}};
  for (const Rename& r : renames) {
    const std::string name = r.to;
    EXPECT_EQ(editor->form().RenameObject(Object("note") ? Object("note") : Object("_x1"), &name), r.accepted) << r.to;
  }
  editor->form().SetSelectedObject(Object("_x1"));
  editor->form().MarkFormModified();
  Settle();
  EXPECT_NE(Text().find("Label _x1 { caption = \"plain\" };"), std::string::npos) << Text();
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(FormEdit, AChangeTheWriterRefusesLeavesTheCodeAsItWas) {
  Open(kForm);
  const std::string before = Text();
  const std::string clash = "ok";  // the other button's name
  ObjectInfo* note = Object("note");
  editor->form().SetSelectedObject(note);
  ASSERT_TRUE(editor->form().RenameObject(note, &clash));
  editor->form().MarkFormModified();
  Settle();
  EXPECT_EQ(Text(), before);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("already used"), std::string::npos) << host.messages[0];
  // The design is the code's again, and nothing of the refused change stays:
  // not the modified mark, not the selection.
  EXPECT_NE(Object("note"), nullptr);
  EXPECT_FALSE(editor->formModified);
  EXPECT_FALSE(editor->IsModified());
  EXPECT_FALSE(editor->form().EnsureDesigner().IsModified());
  EXPECT_EQ(editor->selected, Object("note"));
  EXPECT_EQ(sheet.chosenObject(), Object("note"));
}

// A double-click on a toolbox class adds an object of it at once, in the
// middle of the form, through the editor's own designer; the pointer adds
// nothing, and the release of each click, on the toolbox, drops nothing.
TEST_F(FormEdit, ToolBoxDoubleClickAndReleaseOnTheDesigner) {
  CodeEditor& e = Open(kForm);
  Designer& d = e.form().EnsureDesigner();
  gui::SetActiveDesigner(&d);  // as the shell does for the active document
  e.form().SetSelectedObject(const_cast<ObjectInfo*>(&Class()));
  toolBox.move(800, 0);  // beside the editor, which the add activates
  toolBox.show();
  auto doubleClick = [&](QAbstractButton* b) {
    const QPoint at = b->rect().center();
    QTest::mousePress(b, Qt::LeftButton, {}, at);
    QTest::mouseRelease(b, Qt::LeftButton, {}, at);
    QTest::mouseDClick(b, Qt::LeftButton, {}, at);
    QTest::mouseRelease(b, Qt::LeftButton, {}, at);
    Settle();
  };
  const std::string before = Text();
  doubleClick(toolBox.buttons().front());
  EXPECT_EQ(Text(), before);
  for (const char* expected : {"   Button button1 { position = { 160, 139 } };", "   Button button2 { position = { 184, 163 } };"}) {
    QAbstractButton* tool = nullptr;
    for (QAbstractButton* b : toolBox.buttons())
      if (b->text() == "Button") tool = b;
    ASSERT_NE(tool, nullptr);
    doubleClick(tool);
    EXPECT_NE(Text().find(expected), std::string::npos) << Text();
    EXPECT_TRUE(toolBox.buttons().front()->isChecked());  // back on the pointer
  }
  EXPECT_EQ(e.selected, Object("button2"));
  gui::SetActiveDesigner(nullptr);
}

// Undo and Redo with the designer in front go through the code, one form
// change at a time, and the design follows.
TEST_F(FormEdit, UndoAndRedoInTheDesignerStepThroughTheFormsChangesInTheCode) {
  CodeEditor& e = Open(kForm);
  Designer& d = e.form().EnsureDesigner();
  const std::string original = Text();
  Change("ok", "position", {{"x", 30}, {"y", 40}});
  const std::string moved = Text();
  ASSERT_NE(moved, original);
  e.form().SetSelectedObject(Object("ok"));
  e.form().DeleteObject(Object("note"));
  Settle();
  const std::string deleted = Text();
  ASSERT_EQ(deleted.find("note"), std::string::npos);
  struct Step {
    QAction* item;
    const std::string* text;
  } steps[] = {{d.undoItem(), &moved}, {d.undoItem(), &original}, {d.undoItem(), &original},
               {d.redoItem(), &moved}, {d.redoItem(), &deleted}, {d.redoItem(), &deleted}};
  for (const Step& s : steps) {
    s.item->trigger();
    Settle();
    EXPECT_EQ(Text(), *s.text) << s.item->text().toStdString();
    EXPECT_EQ(Object("note") != nullptr, s.text != &deleted);
    ASSERT_NE(Object("ok"), nullptr);
    EXPECT_EQ(Object("ok")->instance->position(), (s.text == &original ? gui::Point{10, 20} : gui::Point{30, 40}));
  }
  // Back where it was saved, the designer says so too.
  d.undoItem()->trigger();
  d.undoItem()->trigger();
  Settle();
  EXPECT_EQ(Text(), original);
  EXPECT_FALSE(d.IsModified());
  EXPECT_FALSE(e.IsModified());
}

TEST_F(FormEdit, AMethodAddedToAnObjectIsWrittenInItsBlockWithTheCaretInside) {
  Open(kForm);
  ObjectInfo* ok = Object("ok");
  editor->form().SetSelectedObject(ok);
  const gui::DesignMethod* clicked = nullptr;
  for (const auto& m : gui::FindDesignClass("Button")->methods)
    if (m.name == "NotifyClicked") clicked = &m;
  ASSERT_NE(clicked, nullptr);
  editor->form().AddMethod(*clicked);
  Settle();
  const std::string text = Text();
  EXPECT_NE(text.find("   Button ok\n   {\n      caption = $\"OK\", position = { 10, 20 };\n\n"
                      "      bool NotifyClicked(Button button, int x, int y, Modifiers mods)\n      {\n\n"
                      "         return true;\n      }\n   };"),
            std::string::npos)
      << text;
  // The caret is in the new body.
  EXPECT_EQ(editor->editBox->lineNumber() + 1, 13) << text;  // the empty first line of the body
  ok = Object("ok");
  editor->form().SetSelectedObject(ok);
  const vx::ClassFunction* f = nullptr;
  EXPECT_EQ(editor->form().FindMethod("NotifyClicked", &f, nullptr), 1);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(editor->form().IsFunctionEmpty(*f, *clicked, *ok));

  // Attached to a function of the class instead: the body goes, an assignment comes.
  editor->form().DeleteMethod(*clicked, *f);
  Settle();
  EXPECT_EQ(Text().find("NotifyClicked"), std::string::npos) << Text();
  editor->form().SetSelectedObject(Object("ok"));
  auto attachable = editor->form().ListAttachableMethods(*clicked);
  ASSERT_EQ(attachable.size(), 1u);
  EXPECT_EQ(editor->form().FunctionName(*attachable[0].function), "OnOk");
  editor->form().AttachMethod(*clicked, *attachable[0].function);
  Settle();
  EXPECT_NE(Text().find("NotifyClicked = OnOk"), std::string::npos) << Text();
  editor->form().SetSelectedObject(Object("ok"));
  EXPECT_EQ(editor->form().FindMethod("NotifyClicked", &f, nullptr), 2);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(editor->form().FunctionName(*f), "OnOk");
}

TEST_F(FormEdit, AHandEditOfTheCodeReachesTheDesignAndTheSheet) {
  CodeEditor& e = Open(kForm);
  const std::string text = Replaced(Text(), "$\"OK\"", "$\"Go\"");
  e.editBox->SetBytes(QByteArray::fromStdString(text));
  EXPECT_TRUE(e.codeModified);
  e.EnsureUpToDate();
  ASSERT_NE(Object("ok"), nullptr);
  EXPECT_EQ(Object("ok")->instance->caption(), "Go");
  e.form().SetSelectedObject(Object("ok"));
  sheet.SelectObject(Object("ok"));
  QString shown;
  for (QTreeWidgetItemIterator it(sheet.propertyList); *it; ++it)
    if ((*it)->text(0) == "caption") shown = (*it)->text(1);
  EXPECT_EQ(shown, "Go");
}

// Closing the designer while its code is hidden closes the file: the editor
// does not take the closing designer for one that keeps it open.
TEST_F(FormEdit, ClosingTheDesignerOfAHiddenEditorClosesTheFile) {
  CodeEditor& e = Open(kForm);
  Designer& d = e.form().EnsureDesigner();
  d.show();
  e.hide();
  EXPECT_TRUE(d.close());
  EXPECT_FALSE(d.isVisible());
  ASSERT_EQ(host.closedFiles.size(), 1u);
  EXPECT_EQ(host.closedFiles[0], e.FileName());
}

// A toolbox class released over the code joins the class whose code is there.
TEST_F(FormEdit, AToolboxClassDroppedOnTheCodeIsAddedThere) {
  CodeEditor& e = Open(kForm);
  e.form().SetSelectedObject(const_cast<ObjectInfo*>(&Class()));
  ASSERT_GT(toolBox.buttons().size(), 1u);
  std::size_t button = 0;
  for (std::size_t i = 0; i < toolBox.buttons().size(); ++i)
    if (toolBox.buttons()[i]->text() == "Button") button = i;
  ASSERT_NE(button, 0u);
  toolBox.Push(button);
  EXPECT_EQ(toolBox.controlClass(), "Button");
  // Dropped on the line of the label: after it, as the last object of the class.
  const std::string before = Text();
  const int line = static_cast<int>(std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(before.find("Label note")), '\n'));
  e.form().NotifyDropped(5, line);
  Settle();
  EXPECT_NE(Text().find("   Label note { caption = \"plain\" };\n   Button button1 { };"), std::string::npos) << Text();
  EXPECT_EQ(toolBox.controlClass(), "");  // back on the pointer
  // Without a chosen class nothing is dropped.
  const std::string now = Text();
  e.form().NotifyDropped(5, line);
  Settle();
  EXPECT_EQ(Text(), now);
}

// Once typing pauses the text is read whole again off the GUI thread, and
// the design follows without anything asking for it.
TEST_F(FormEdit, APauseInTypingReadsTheCodeAgainAndTheDesignFollows) {
  CodeEditor& e = Open(kForm);
  e.editBox->SetCaretPos(static_cast<int>(Text().find("$\"OK\"")) + 2);
  e.editBox->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, "G");
  EXPECT_TRUE(e.codeModified);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !e.codeModified; }, 20000));
  ASSERT_NE(Object("ok"), nullptr);
  EXPECT_EQ(Object("ok")->instance->caption(), "GOK");
  // The design is the editor's own: the sheet shows it.
  ASSERT_NE(sheet.chosenObject(), nullptr);
  // A pause after a change that is undone at once leaves the code as it was read.
  e.editBox->undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !e.codeModified; }, 20000));
  EXPECT_EQ(Object("ok")->instance->caption(), "OK");
}

}  // namespace
}  // namespace vide::test

// The designer window over a fake code editor: finding and renaming
// objects, the default method, class designers shown and dropped, closing,
// and the Save item.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "editor/designer/designer.h"
#include "runtime/gui/windowdesigner.h"
#include "vx/core/parser.h"

namespace vide {
namespace {

using vardo::gui::ObjectInfo;

// Plays the code editor for the designer. Requests append a short text to calls, so a test can
// check their order as well as their content, while added methods go to a list of their own. The
// bool fields are the answers a test wants the designer to get.
class FakeEditor : public DesignerEditor {
 public:
  std::vector<std::unique_ptr<ObjectInfo>> classes;
  std::vector<std::string> calls;
  std::vector<std::string> methods;
  bool fileName = true, visible = false, closing = false, debugger = false;
  bool confirm = true, destroy = true;

  const std::vector<std::unique_ptr<ObjectInfo>>& designClasses() const override { return classes; }
  // Only records the request. The node keeps its name, so a second rename of "ok" is logged under
  // "ok" again.
  bool RenameObject(ObjectInfo* o, const std::string* name) override {
    calls.push_back("rename " + o->name + " " + (name ? *name : "(none)"));
    return true;
  }
  void SelectObjectFromDesigner(ObjectInfo* o) override { calls.push_back("select " + o->name); }
  // Puts the new node into the first class, so at least one class must have been added. The node
  // takes over the instance it is given. Its name is fixed, and two added objects are both called
  // editBox1.
  ObjectInfo* AddObject(std::shared_ptr<vardo::gui::Window> instance) override {
    auto o = std::make_unique<ObjectInfo>();
    o->instance = std::move(instance);
    o->classObject = classes[0].get();
    o->name = "editBox1";
    o->hasName = true;
    ObjectInfo* raw = o.get();
    classes[0]->instances.push_back(std::move(o));
    calls.push_back("add");
    return raw;
  }
  void DeleteObject(ObjectInfo* o) override { calls.push_back("delete " + o->name); }
  void MarkFormModified() override { calls.push_back("modified"); }
  void RefreshProperties() override { calls.push_back("refresh"); }
  void EnsureUpToDate() override { calls.push_back("parse"); }
  void AddMethod(const vardo::gui::DesignMethod& m) override { methods.push_back(m.name); }
  bool hasFileName() const override { return fileName; }
  bool isEditorVisible() const override { return visible; }
  bool isEditorClosing() const override { return closing; }
  bool inUseByDebugger() const override { return debugger; }
  bool CloseConfirmation(bool) override {
    calls.push_back("confirm");
    return confirm;
  }
  bool DestroyEditor() override {
    // Notes whether the designer already counted as closing at the moment of the call, which could
    // not be seen afterwards. Without an owner the entry is just "destroy".
    calls.push_back(std::string("destroy") + (owner && owner->IsClosing() ? " (designer closing)" : ""));
    return destroy;
  }
  const Designer* owner = nullptr;
  bool MenuFileSave() override {
    calls.push_back("save");
    return true;
  }
  bool MenuFileSaveAs() override { return false; }
  void Undo() override { calls.push_back("undo"); }
  void Redo() override { calls.push_back("redo"); }
  void ActivateEditor() override { calls.push_back("activate"); }
  void SheetAddObject(ObjectInfo* o) override { calls.push_back("sheet " + o->name); }
  bool SheetKeyHit(int, int) override { return true; }
  void ToolBoxAddClass(const vardo::gui::DesignClassInfo* c) override { calls.push_back("toolbox " + c->name()); }

  // A class node is its own classObject. The returned pointer stays valid when more classes are
  // added, because the vector holds pointers to the nodes and not the nodes themselves.
  ObjectInfo* AddClass(const char* name, const char* base) {
    auto c = std::make_unique<ObjectInfo>();
    c->name = name;
    c->hasName = true;
    c->instance = vardo::gui::CreateInstance(base);
    c->classObject = c.get();
    classes.push_back(std::move(c));
    return classes.back().get();
  }
  ObjectInfo* AddInstance(ObjectInfo* cls, const char* name, const char* klass) {
    auto o = std::make_unique<ObjectInfo>();
    // A null name leaves hasName unset, which is how the tests make an unnamed object.
    if (name) {
      o->name = name;
      o->hasName = true;
    }
    o->instance = vardo::gui::CreateInstance(klass);
    o->classObject = cls;
    cls->instances.push_back(std::move(o));
    return cls->instances.back().get();
  }
};

// Two classes, Form1 with three objects and Other with one. editor is declared before designer, so
// the designer is destroyed first, while its codeEditor pointer still leads to a live object. The
// design classes are registered before CreateInstance is asked for them by name.
struct DesignerTest : ::testing::Test {
  FakeEditor editor;
  Designer designer;
  ObjectInfo* form;
  ObjectInfo* ok;
  ObjectInfo* title;
  ObjectInfo* unnamed;
  DesignerTest() {
    vardo::gui::RegisterDesignableClasses();
    designer.codeEditor = &editor;
    form = editor.AddClass("Form1", "Window");
    ok = editor.AddInstance(form, "ok", "Button");
    unnamed = editor.AddInstance(form, nullptr, "Label");
    title = editor.AddInstance(form, "title", "Label");
    ObjectInfo* other = editor.AddClass("Other", "Window");
    editor.AddInstance(other, "Form1", "EditBox");  // an instance named like the first class
  }
};

TEST_F(DesignerTest, FindObjectByName) {
  std::shared_ptr<vardo::gui::Window> found;
  EXPECT_FALSE(designer.FindObject(&found, "Form1"));  // a class: its test instance, but false
  EXPECT_EQ(found, form->instance);
  EXPECT_TRUE(designer.FindObject(&found, "title"));
  EXPECT_EQ(found, title->instance);
  // Cleared first, so that the checks below show a failed search leaves the pointer alone instead
  // of keeping an earlier result.
  found = nullptr;
  EXPECT_FALSE(designer.FindObject(&found, "OK"));  // case matters
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(designer.FindObject(&found, ""));  // unnamed nodes are skipped
  EXPECT_EQ(found, nullptr);
}

TEST_F(DesignerTest, RenameRefusesANullNodeAndANullClassName) {
  std::string name = "cancel";
  EXPECT_FALSE(designer.RenameObject(nullptr, &name));
  // A class needs a name, so this is refused before the editor hears of it. An instance may lose
  // its name, and then the null goes through to the editor.
  EXPECT_FALSE(designer.RenameObject(form, nullptr));
  EXPECT_TRUE(editor.calls.empty());
  EXPECT_TRUE(designer.RenameObject(ok, &name));
  EXPECT_TRUE(designer.RenameObject(ok, nullptr));
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"rename ok cancel", "rename ok (none)"}));
}

TEST_F(DesignerTest, DefaultMethodOfTheClassAndOfItsObjects) {
  designer.AddDefaultMethod(form->instance.get(), form->instance.get());
  designer.AddDefaultMethod(ok->instance.get(), form->instance.get());
  designer.AddDefaultMethod(title->instance.get(), form->instance.get());  // a label has no event
  designer.AddDefaultMethod(editor.classes[1]->instances[0]->instance.get(), form->instance.get());
  // Four calls give three methods: the label adds none, and the last name comes from the edit box
  // in the other class.
  EXPECT_EQ(editor.methods, (std::vector<std::string>{"OnCreate", "NotifyClicked", "NotifyModified"}));
  // A button designed on its own: its own class's lowest virtual method.
  auto button = vardo::gui::CreateInstance("Button");
  designer.AddDefaultMethod(button.get(), button.get());
  EXPECT_EQ(editor.methods.back(), "NotifyClicked");
  // An event whose this class the designed class does not derive from is no candidate.
  auto label = vardo::gui::CreateInstance("Label");
  editor.methods.clear();
  designer.AddDefaultMethod(ok->instance.get(), label.get());
  EXPECT_EQ(editor.methods, (std::vector<std::string>{"NotifyClicked"}));  // a Label is a Window
}

TEST_F(DesignerTest, ClassDesignerKeptForTheSameDesignerClassAndDroppedWithoutInstance) {
  // Gives ok a place of its own, as the click further down is aimed at the centre of its preview.
  ok->instance->setPosition({10, 200});
  Designer_SelectObject(&designer, ok, ok->instance.get());
  auto* first = designer.classDesigner();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->designerName(), vardo::gui::WindowDesigner::Name());
  Designer_SelectObject(&designer, title, title->instance.get());
  // Both objects use the same designer class, so the existing class designer is kept and only its
  // selection changes. That is why first and wd can still be used here.
  EXPECT_EQ(designer.classDesigner(), first);
  auto* wd = static_cast<vardo::gui::WindowDesigner*>(first);
  EXPECT_EQ(wd->selected(), title);
  ASSERT_NE(wd->form(), nullptr);
  EXPECT_EQ(wd->form()->parentWidget(), designer.designArea());

  // A click in the design reaches the editor's selection.
  QWidget* preview = wd->PreviewOf(ok);
  ASSERT_NE(preview, nullptr);
  wd->ClickAt(preview->geometry().center());
  EXPECT_EQ(editor.calls.back(), "select ok");

  Designer_ListToolBoxClasses(&designer);
  EXPECT_EQ(editor.calls.back(), "toolbox EditBox");

  // Selecting nothing drops the class designer. first and wd point to a destroyed object from here
  // on, and the later checks ask the designer again.
  Designer_SelectObject(&designer, nullptr, nullptr);
  EXPECT_EQ(designer.classDesigner(), nullptr);
  Designer_SelectObject(&designer, ok, ok->instance.get());
  ASSERT_NE(designer.classDesigner(), nullptr);
  Designer_Reset(&designer);
  EXPECT_EQ(designer.classDesigner(), nullptr);
  Designer_Reset(&designer);  // nothing to reset
}

TEST_F(DesignerTest, AddingFromTheToolBoxGoesThroughTheEditor) {
  // Selecting the form brings up the class designer that will take the new object. addingClass
  // then says what to create and is set once for both additions.
  Designer_SelectObject(&designer, form, form->instance.get());
  designer.addingClass = vardo::gui::FindDesignClass("EditBox");
  // A double-click on the toolbox: the object is there at once, in the middle of the form.
  Designer_AddObject(&designer);
  // The fixture gives the form three objects, so the new one is the fourth.
  ASSERT_EQ(form->instances.size(), 4u);
  EXPECT_EQ(form->instances.back()->instance->position(), (vardo::gui::Point{140, 140}));
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"add", "activate"}));  // the designer is hidden: the editor is activated
  // A push on the toolbox: placed where the form is clicked next.
  designer.PlaceNextObject();
  auto* wd = static_cast<vardo::gui::WindowDesigner*>(designer.classDesigner());
  // The click point becomes the position of the new object, and the form then has five.
  wd->ClickAt(QPoint(40, 60));
  ASSERT_EQ(form->instances.size(), 5u);
  EXPECT_EQ(form->instances.back()->instance->position(), (vardo::gui::Point{40, 60}));
}

TEST_F(DesignerTest, UndoAndRedoGoToTheCodeByMenuAndKeys) {
  ASSERT_NE(designer.EditMenu(), nullptr);
  EXPECT_EQ(designer.EditMenu()->actions(), (QList<QAction*>{designer.undoItem(), designer.redoItem()}));
  designer.undoItem()->trigger();
  designer.redoItem()->trigger();
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"undo", "redo"}));
  EXPECT_EQ(designer.undoItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  // Redo can have several shortcuts, so this looks for one among them, whereas undo is compared
  // with its main shortcut.
  EXPECT_TRUE(designer.redoItem()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
}

TEST_F(DesignerTest, ForwardsToTheEditorAndTheSheet) {
  designer.DeleteObject(ok);
  designer.ModifyCode();
  designer.UpdateProperties();
  designer.SheetAddObject(title);
  designer.AddToolBoxClass(vardo::gui::FindDesignClass("Label"));
  // Losing the activation asks nothing of the editor; only gaining it leads to the "parse" entry.
  // Eight actions therefore give seven calls.
  designer.OnActivate(false);
  designer.OnActivate(true);
  designer.saveItem()->trigger();
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"delete ok", "modified", "refresh", "sheet title",
                                                    "toolbox Label", "parse", "save"}));
  designer.codeEditor = nullptr;
  designer.DeleteObject(ok);  // tolerated without an editor
  EXPECT_TRUE(designer.OnClose(false));
}

TEST_F(DesignerTest, ObjectContainsCodeOnlyWithAMethodBlock) {
  auto ast = vx::ParseSource(
      "class F : Window\n{\n   Button a { caption = $\"A\" };\n"
      "   Button b { caption = $\"B\"; bool NotifyClicked(Button button, int x, int y, int mods) { return true; } };\n}\n");
  std::vector<const vx::Instantiation*> insts;
  for (const auto& e : ast->externals)
    if (e->kind == vx::kClassExternal)
      for (const auto& d : e->_class->definitions)
        if (d->decl && d->decl->inst) insts.push_back(d->decl->inst.get());
  ASSERT_EQ(insts.size(), 2u);
  ok->instantiation = insts[0];
  EXPECT_FALSE(designer.ObjectContainsCode(ok));
  ok->instantiation = insts[1];
  EXPECT_TRUE(designer.ObjectContainsCode(ok));
  // The form has no instantiation set, and that counts as containing no code, as does a null node.
  EXPECT_FALSE(designer.ObjectContainsCode(form));
  EXPECT_FALSE(designer.ObjectContainsCode(nullptr));
}

TEST_F(DesignerTest, ClosingNeverDestroysWhatTheDebuggerHolds) {
  designer.show();
  editor.debugger = true;
  // The user is asked and the window is hidden, but closing is still refused and "destroy" does
  // not appear among the calls. The designer keeps its editor and no longer counts as closing.
  EXPECT_FALSE(designer.OnClose(false));
  EXPECT_FALSE(designer.isVisible());
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"confirm"}));
  EXPECT_EQ(designer.codeEditor, &editor);
  EXPECT_FALSE(designer.IsClosing());
  // Cancelled: stays shown, still refused.
  designer.show();
  editor.confirm = false;
  EXPECT_FALSE(designer.OnClose(false));
  EXPECT_TRUE(designer.isVisible());
  // Passes although the confirmation still says no and the debugger still holds the editor.
  EXPECT_TRUE(designer.OnClose(true));  // the parent closing always passes
}

TEST_F(DesignerTest, ClosingHidesWhileTheEditorIsShownElseDestroysIt) {
  designer.show();
  editor.visible = true;
  // With the editor on screen the designer just hides. No confirmation is asked, since the
  // document stays open there.
  EXPECT_FALSE(designer.OnClose(false));
  EXPECT_FALSE(designer.isVisible());
  EXPECT_TRUE(editor.calls.empty());

  editor.visible = false;
  editor.destroy = false;  // the editor's own save prompt was cancelled
  // Lets the fake look at IsClosing from inside DestroyEditor.
  editor.owner = &designer;
  EXPECT_FALSE(designer.OnClose(false));
  EXPECT_EQ(designer.codeEditor, &editor);
  // When the editor refuses to go, the closing state has to be taken back, or the designer would
  // go on counting as closing while it still has its editor.
  EXPECT_FALSE(designer.IsClosing());
  editor.destroy = true;
  EXPECT_TRUE(designer.OnClose(false));
  EXPECT_EQ(designer.codeEditor, nullptr);
  // While the editor goes, the designer counts as closing: it does not keep the editor open.
  EXPECT_EQ(editor.calls.back(), "destroy (designer closing)");
  editor.owner = nullptr;

  // The successful close cleared codeEditor, so it is set again for the last case.
  designer.codeEditor = &editor;
  // An editor that is itself closing is not called back: the designer agrees at once, without a
  // confirmation or a second destroy.
  editor.closing = true;
  editor.calls.clear();
  EXPECT_TRUE(designer.OnClose(false));
  EXPECT_TRUE(editor.calls.empty());
}

TEST_F(DesignerTest, SaveIsEnabledWhenModifiedOrNeverSaved) {
  struct Case {
    bool modified, hasName, enabled;
  } cases[] = {{false, true, false}, {true, true, true}, {false, false, true}, {true, false, true}};
  for (const Case& c : cases) {
    editor.fileName = c.hasName;
    // Setting the opposite first makes the next call a real change, whatever state the previous
    // case left. The file name is chosen before both calls, so it is in place when the item is
    // updated.
    designer.SetModifiedDocument(!c.modified);
    designer.SetModifiedDocument(c.modified);
    EXPECT_EQ(designer.saveItem()->isEnabled(), c.enabled) << c.modified << c.hasName;
  }
  EXPECT_EQ(designer.windowTitle().toStdString().substr(0, 8), "Designer");
  EXPECT_EQ(designer.fileMenu()->actions().size(), 2);
  EXPECT_EQ(designer.saveItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

TEST_F(DesignerTest, ActiveDesignerClearedWhenItGoes) {
  auto d = std::make_unique<Designer>();
  // The active designer is held as a plain pointer. Destroying the designer has to clear it, or
  // later callers would be handed a dangling one.
  vardo::gui::SetActiveDesigner(d.get());
  d.reset();
  EXPECT_EQ(vardo::gui::GetActiveDesigner(), nullptr);
}

// The dispatch functions accept a null designer and do nothing. The button serves only to supply a
// property, and fixing that property without a designer class reports false.
TEST(DesignerDispatch, WithoutADesignerClassNothingHappens) {
  Designer_CreateObject(nullptr, nullptr, nullptr, false, nullptr);
  Designer_PostCreateObject(nullptr, nullptr, false, nullptr);
  Designer_DroppedObject(nullptr, nullptr, false, nullptr);
  Designer_DestroyObject(nullptr);
  Designer_PrepareTestObject(nullptr, nullptr);
  vardo::gui::Button b;
  EXPECT_FALSE(Designer_FixProperty(*b.GetClass().FindProperty("caption"), nullptr));
  Designer_SelectObject(nullptr, nullptr, nullptr);
  Designer_AddObject(nullptr);
  Designer_ListToolBoxClasses(nullptr);
}

}  // namespace
}  // namespace vide

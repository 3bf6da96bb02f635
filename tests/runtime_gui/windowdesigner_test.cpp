// The window class designer offscreen: previews of the class and its
// objects, selection by click, placing the toolbox's class.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include "runtime/gui/windowdesigner.h"

namespace vardo::gui {
namespace {

class FakeDesigner : public DesignerBase {
 public:
  QWidget area;
  std::vector<ObjectInfo*> selections;
  std::vector<const DesignClassInfo*> toolbox;
  ObjectInfo* classObject = nullptr;

  bool FindObject(std::shared_ptr<Window>*, const std::string&) override { return false; }
  bool RenameObject(ObjectInfo*, const std::string*) override { return false; }
  void SelectObjectFromDesigner(ObjectInfo* object) override { selections.push_back(object); }
  void CodeAddObject(std::shared_ptr<Window> instance, ObjectInfo** object) override {
    auto o = std::make_unique<ObjectInfo>();
    o->instance = std::move(instance);
    o->classObject = classObject;
    o->name = "button1";
    *object = o.get();
    classObject->instances.push_back(std::move(o));
  }
  void SheetAddObject(ObjectInfo*) override {}
  void AddToolBoxClass(const DesignClassInfo* cls) override { toolbox.push_back(cls); }
  void AddDefaultMethod(Window*, Window*) override {}
  void DeleteObject(ObjectInfo* o) override {
    o->deleted = true;
    deletions.push_back(o);
  }
  bool ObjectContainsCode(ObjectInfo*) override { return false; }
  void ModifyCode() override { ++modified; }
  std::vector<ObjectInfo*> deletions;
  int modified = 0;
  void UpdateProperties() override {}
  QWidget* designArea() override { return &area; }
};

struct Form {
  ObjectInfo cls;
  Form() {
    cls.instance = CreateInstance("Window");
    cls.instance->setCaption("Form1");
    cls.classObject = &cls;
    cls.name = "Form1";
    auto add = [&](const char* c, int x, const char* name) {
      auto o = std::make_unique<ObjectInfo>();
      o->instance = CreateInstance(c);
      o->instance->setPosition({x, 40});
      o->classObject = &cls;
      o->name = name;
      cls.instances.push_back(std::move(o));
    };
    add("Button", 10, "ok");
    add("Label", 200, "title");
  }
};

TEST(WindowDesigner, PreviewsFollowTheObjects) {
  RegisterDesignableClasses();
  FakeDesigner d;
  Form f;
  auto cd = CreateClassDesigner(WindowDesigner::Name());
  ASSERT_NE(cd, nullptr);
  auto* wd = static_cast<WindowDesigner*>(cd.get());
  wd->Create(&d);
  static_cast<Button*>(f.cls.instances[0]->instance.get())->setCaption("OK");
  wd->SelectObject(f.cls.instances[0].get(), f.cls.instances[0]->instance.get());
  ASSERT_NE(wd->form(), nullptr);
  EXPECT_EQ(wd->form()->parentWidget(), &d.area);
  auto* button = qobject_cast<QPushButton*>(wd->PreviewOf(f.cls.instances[0].get()));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "OK");
  EXPECT_EQ(button->geometry(), QRect(10, 40, 80, 21));
  EXPECT_EQ(wd->selected(), f.cls.instances[0].get());

  // A deleted object has no preview once the form is rebuilt.
  f.cls.instances[1]->deleted = true;
  wd->Refresh();
  EXPECT_EQ(wd->PreviewOf(f.cls.instances[1].get()), nullptr);
  wd->Reset();
  EXPECT_EQ(wd->form(), nullptr);
}

TEST(WindowDesigner, ClickSelectsTheObjectUnderThePointElseTheForm) {
  FakeDesigner d;
  Form f;
  WindowDesigner wd;
  wd.Create(&d);
  wd.SelectObject(&f.cls, f.cls.instance.get());
  wd.ClickAt(QPoint(205, 45));
  wd.ClickAt(QPoint(5, 5));
  ASSERT_EQ(d.selections.size(), 2u);
  EXPECT_EQ(d.selections[0], f.cls.instances[1].get());
  EXPECT_EQ(d.selections[1], &f.cls);
}

TEST(WindowDesigner, AddingPlacesTheToolBoxClassWhereClicked) {
  FakeDesigner d;
  Form f;
  d.classObject = &f.cls;
  WindowDesigner wd;
  wd.Create(&d);
  wd.SelectObject(&f.cls, f.cls.instance.get());
  wd.AddObject();
  EXPECT_FALSE(wd.adding());  // nothing chosen in the toolbox
  d.addingClass = FindDesignClass("EditBox");
  wd.AddObject();
  EXPECT_TRUE(wd.adding());
  wd.ClickAt(QPoint(30, 100));
  ASSERT_EQ(f.cls.instances.size(), 3u);
  Window* added = f.cls.instances[2]->instance.get();
  EXPECT_EQ(&added->GetClass(), &EditBox::Class());
  EXPECT_EQ(added->position(), (Point{30, 100}));
  EXPECT_EQ(added->master, f.cls.instance.get());
  EXPECT_EQ(wd.selected(), f.cls.instances[2].get());
  EXPECT_NE(wd.PreviewOf(f.cls.instances[2].get()), nullptr);
  EXPECT_FALSE(wd.adding());
}

// The mouse and keys on the form: a drag moves the control, a handle
// resizes it, each change reported once it is complete.
TEST(WindowDesigner, DragMovesHandlesResizeKeysNudgeAndDelete) {
  FakeDesigner d;
  Form f;
  WindowDesigner wd;
  wd.Create(&d);
  wd.SelectObject(&f.cls, f.cls.instance.get());
  ObjectInfo* ok = f.cls.instances[0].get();
  Window& button = *ok->instance;  // at (10, 40), 80 x 21

  wd.MousePress({20, 45});
  EXPECT_EQ(wd.selected(), ok);
  // The handles show around the selection.
  QWidget* handles = wd.form()->findChild<QWidget*>("selectionHandles");
  ASSERT_NE(handles, nullptr);
  EXPECT_TRUE(handles->isVisibleTo(wd.form()));
  EXPECT_TRUE(wd.HandleRects()[WindowDesigner::bottomRight].contains(QPoint(90, 61)));
  wd.MouseMove({21, 45});  // inside the threshold: not yet a drag
  EXPECT_EQ(button.position(), (Point{10, 40}));
  wd.MouseMove({50, 65});
  EXPECT_EQ(button.position(), (Point{40, 60}));
  EXPECT_EQ(d.modified, 0);
  wd.MouseRelease({50, 65});
  EXPECT_EQ(d.modified, 1);
  EXPECT_EQ(wd.PreviewOf(ok)->geometry(), QRect(40, 60, 80, 21));

  // A click without moving only selects.
  wd.MousePress({45, 62});
  wd.MouseRelease({45, 62});
  EXPECT_EQ(d.modified, 1);

  struct Case {
    WindowDesigner::Handle handle;
    QPoint by;
    QRect expected;
  } cases[] = {{WindowDesigner::bottomRight, {10, 5}, QRect(40, 60, 90, 26)},
               {WindowDesigner::left, {-8, 0}, QRect(32, 60, 98, 26)},
               {WindowDesigner::top, {0, 100}, QRect(32, 82, 98, 4)}};  // past the bottom: the smallest height
  for (const Case& c : cases) {
    const QPoint at = wd.HandleRects()[c.handle].center();
    wd.MousePress(at);
    wd.MouseRelease(at + c.by);
    EXPECT_EQ(QRect(button.position().x, button.position().y, button.size().w, button.size().h), c.expected)
        << c.handle;
  }
  const int before = d.modified;
  EXPECT_TRUE(wd.KeyPress(Qt::Key_Right, Qt::NoModifier));
  EXPECT_TRUE(wd.KeyPress(Qt::Key_Down, Qt::ShiftModifier));
  EXPECT_EQ(button.position(), (Point{33, 82}));
  EXPECT_EQ(button.size(), (Size{98, 5}));
  EXPECT_EQ(d.modified, before + 2);
  EXPECT_FALSE(wd.KeyPress(Qt::Key_A, Qt::NoModifier));

  EXPECT_TRUE(wd.KeyPress(Qt::Key_Delete, Qt::NoModifier));
  EXPECT_EQ(d.deletions, std::vector<ObjectInfo*>{ok});
  EXPECT_EQ(wd.selected(), nullptr);
  EXPECT_EQ(wd.PreviewOf(ok), nullptr);
  // The form itself is not deleted or nudged by keys.
  wd.ClickAt({300, 250});
  EXPECT_FALSE(wd.KeyPress(Qt::Key_Delete, Qt::NoModifier));
}

TEST(WindowDesigner, ADraggedToolBoxClassIsPlacedWhereItIsReleased) {
  FakeDesigner d;
  d.area.resize(600, 400);
  Form f;
  d.classObject = &f.cls;
  WindowDesigner wd;
  wd.Create(&d);
  wd.SelectObject(&f.cls, f.cls.instance.get());
  EXPECT_FALSE(wd.DropAt(wd.form()->mapToGlobal(QPoint(50, 50))));  // nothing chosen
  d.addingClass = FindDesignClass("Label");
  EXPECT_FALSE(wd.DropAt(wd.form()->mapToGlobal(QPoint(-20, 50))));  // beside the form
  ASSERT_TRUE(wd.DropAt(wd.form()->mapToGlobal(QPoint(60, 70))));
  ASSERT_EQ(f.cls.instances.size(), 3u);
  EXPECT_EQ(f.cls.instances[2]->instance->position(), (Point{60, 70}));
}

TEST(WindowDesigner, ToolBoxClassesAndPropertyFixes) {
  FakeDesigner d;
  WindowDesigner wd;
  wd.ListToolBoxClasses(&d);
  std::vector<std::string> names;
  for (auto* c : d.toolbox) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Button", "Label", "EditBox"}));

  Button b;
  b.setIsCheckbox(true);
  b.setChecked(true);
  const com::PropertyInfo* p = Button::Class().FindProperty("isCheckbox");
  EXPECT_FALSE(wd.FixProperty(*p, &b));
  b.setIsCheckbox(false);
  EXPECT_TRUE(wd.FixProperty(*p, &b));
  EXPECT_FALSE(b.checked());
}

}  // namespace
}  // namespace vardo::gui

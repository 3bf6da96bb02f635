// The window class designer offscreen: previews of the class and its
// objects, selection by click, placing the toolbox's class, and the mouse
// and keys on the form as the user gives them while every change is
// written back and the design rebuilt.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "runtime/gui/preview.h"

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
  wd.ObjectClassChanged();
  EXPECT_FALSE(wd.adding());  // nothing chosen in the toolbox
  d.addingClass = FindDesignClass("EditBox");
  wd.ObjectClassChanged();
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

// A double-click on the toolbox: the object is placed at once in the
// middle of the form, the next one with its corner clear of it.
TEST(WindowDesigner, AddObjectPlacesTheToolBoxClassAtOnce) {
  FakeDesigner d;
  Form f;
  d.classObject = &f.cls;
  WindowDesigner wd;
  wd.Create(&d);
  wd.SelectObject(&f.cls, f.cls.instance.get());
  wd.AddObject();
  EXPECT_EQ(f.cls.instances.size(), 2u);  // nothing chosen in the toolbox
  d.addingClass = FindDesignClass("Label");
  wd.AddObject();
  wd.AddObject();
  ASSERT_EQ(f.cls.instances.size(), 4u);
  EXPECT_EQ(f.cls.instances[2]->instance->position(), (Point{160, 142}));  // a 400 x 300 form, an 80 x 16 label
  EXPECT_EQ(f.cls.instances[3]->instance->position(), (Point{176, 158}));  // below the first one's top left
  EXPECT_EQ(wd.selected(), f.cls.instances[3].get());
  EXPECT_NE(wd.PreviewOf(f.cls.instances[3].get()), nullptr);
  EXPECT_FALSE(wd.adding());
}

// The design as the code editor keeps it: every change is written back
// once the event that made it is done, and the design is then rebuilt by a
// new class designer around the same selection.
class RebuildingDesigner : public FakeDesigner {
 public:
  ObjectInfo* form = nullptr;
  std::unique_ptr<WindowDesigner> shown;
  int rebuilds = 0;

  void Show(ObjectInfo* object) {
    shown = std::make_unique<WindowDesigner>();
    shown->Create(this);
    shown->SelectObject(object, object->instance.get());
  }
  void ModifyCode() override {
    FakeDesigner::ModifyCode();
    QTimer::singleShot(0, &area, [this] {
      ObjectInfo* keep = shown->selected();
      shown->Reset();
      shown.reset();
      Show(keep ? keep : form);
      ++rebuilds;
    });
  }
  QWidget* surface() const { return shown->form(); }
};

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The left button held from one point of the form to another, in small steps.
void DragOn(QWidget* w, QPoint from, QPoint to) {
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 4; ++i) {
    const QPoint p = from + (to - from) * i / 4;
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// The mouse and keys on the form, each key to the widget that has the
// focus: a drag moves the control, a handle resizes it, keys in a row nudge
// it and Delete after a drag deletes it; each change is reported once it is
// complete and written back before the next.
TEST(WindowDesigner, DragMovesHandlesResizeKeysNudgeAndDelete) {
  RebuildingDesigner d;
  Form f;
  d.form = &f.cls;
  d.area.resize(600, 400);
  d.area.show();
  d.area.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d.area));
  d.Show(&f.cls);
  ObjectInfo* ok = f.cls.instances[0].get();
  Window& button = *ok->instance;  // at (10, 40), 80 x 21

  QTest::mousePress(d.surface(), Qt::LeftButton, {}, {20, 45});
  EXPECT_EQ(d.shown->selected(), ok);
  EXPECT_EQ(QApplication::focusWidget(), d.surface());
  // The handles show around the selection.
  QWidget* handles = d.surface()->findChild<QWidget*>("selectionHandles");
  ASSERT_NE(handles, nullptr);
  EXPECT_TRUE(handles->isVisibleTo(d.surface()));
  EXPECT_TRUE(d.shown->HandleRects()[WindowDesigner::bottomRight].contains(QPoint(90, 61)));
  QMouseEvent near(QEvent::MouseMove, QPointF(21, 45), d.surface()->mapToGlobal(QPointF(21, 45)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(d.surface(), &near);  // inside the threshold: not yet a drag
  EXPECT_EQ(button.position(), (Point{10, 40}));
  QTest::mouseRelease(d.surface(), Qt::LeftButton, {}, {21, 45});
  EXPECT_EQ(d.modified, 0);  // a click without moving only selects

  DragOn(d.surface(), {20, 45}, {50, 65});
  EXPECT_EQ(button.position(), (Point{40, 60}));
  EXPECT_EQ(d.modified, 1);
  Settle();
  EXPECT_EQ(d.rebuilds, 1);
  EXPECT_EQ(d.shown->PreviewOf(ok)->geometry(), QRect(40, 60, 80, 21));

  struct Case {
    WindowDesigner::Handle handle;
    QPoint by;
    QRect expected;
  } cases[] = {{WindowDesigner::bottomRight, {10, 5}, QRect(40, 60, 90, 26)},
               {WindowDesigner::left, {-8, 0}, QRect(32, 60, 98, 26)},
               {WindowDesigner::top, {0, 100}, QRect(32, 82, 98, 4)}};  // past the bottom: the smallest height
  for (const Case& c : cases) {
    const QPoint at = d.shown->HandleRects()[c.handle].center();
    DragOn(d.surface(), at, at + c.by);
    Settle();
    EXPECT_EQ(QRect(button.position().x, button.position().y, button.size().w, button.size().h), c.expected)
        << c.handle;
  }

  // Keys in a row, as the user presses them, each written back before the next.
  const int before = d.rebuilds;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(QApplication::focusWidget(), d.surface()) << "key " << i;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    Settle();
  }
  EXPECT_EQ(button.position(), (Point{35, 82}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
  Settle();
  EXPECT_EQ(button.size(), (Size{98, 5}));
  EXPECT_EQ(d.rebuilds, before + 4);
  EXPECT_EQ(d.shown->selected(), ok);
  const int changes = d.modified;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
  Settle();
  EXPECT_EQ(d.modified, changes);

  // Dragged, then deleted with the next key.
  DragOn(d.surface(), {40, 84}, {60, 94});
  Settle();
  EXPECT_EQ(button.position(), (Point{55, 92}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  EXPECT_EQ(d.deletions, std::vector<ObjectInfo*>{ok});
  EXPECT_EQ(d.shown->selected(), nullptr);
  EXPECT_EQ(d.shown->PreviewOf(ok), nullptr);
  Settle();
  // The form itself is not deleted or nudged by keys.
  QTest::mouseClick(d.surface(), Qt::LeftButton, {}, {300, 250});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(d.deletions.size(), 1u);
  EXPECT_EQ(f.cls.instance->position(), (Point{0, 0}));
}

// A label with no caption still shows where it stands: an outline is drawn
// around it, and a click there picks it; a hidden object is shown too.
TEST(WindowDesigner, AnObjectThatDrawsNothingIsOutlinedAndPicked) {
  FakeDesigner d;
  d.area.resize(600, 400);
  Form f;
  WindowDesigner wd;
  wd.Create(&d);
  wd.SelectObject(&f.cls, f.cls.instance.get());
  ObjectInfo* title = f.cls.instances[1].get();  // an empty label at (200, 40), 80 x 16
  ASSERT_TRUE(DrawsNothing(*title->instance));
  EXPECT_EQ(wd.OutlineRects(), (std::vector<QRect>{QRect(200, 40, 79, 15)}));
  const QImage shown = wd.form()->grab().toImage();
  const QRgb background = shown.pixel(300, 200);
  int marked = 0;
  for (int x = 200; x < 280; ++x) marked += shown.pixel(x, 40) != background;
  EXPECT_GT(marked, 20) << "the label's top edge is not drawn";
  wd.ClickAt({240, 48});
  EXPECT_EQ(d.selections.back(), title);
  // Hidden at run time, it is still shown in the design.
  title->instance->setVisible(false);
  wd.Refresh();
  EXPECT_TRUE(wd.PreviewOf(title)->isVisibleTo(wd.form()));

  // What draws something of its own has no outline.
  struct Case {
    const char* cls;
    std::function<void(Window&)> set;
    bool nothing;
  } cases[] = {{"Label", [](Window& w) { w.setCaption("Name:"); }, false},
               {"Label", [](Window& w) { w.setBorderStyle(BorderStyle::contour); }, false},
               {"Label", [](Window& w) { w.setBackground(white); }, false},
               {"Button", [](Window&) {}, false},
               {"EditBox", [](Window& w) { w.setBorderStyle(BorderStyle::none); w.setBackground(formColor); }, true},
               {"EditBox", [](Window& w) { w.setBorderStyle(BorderStyle::none); static_cast<EditBox&>(w).setContents("x"); }, false}};
  for (const Case& c : cases) {
    auto w = CreateInstance(c.cls);
    w->master = f.cls.instance.get();
    c.set(*w);
    EXPECT_EQ(DrawsNothing(*w), c.nothing) << c.cls;
  }
}

TEST(WindowDesigner, ADraggedToolBoxClassIsPlacedWhereItIsReleased) {
  FakeDesigner d;
  d.area.resize(600, 400);
  Form f;
  d.classObject = &f.cls;
  WindowDesigner wd;
  wd.Create(&d);
  wd.SelectObject(&f.cls, f.cls.instance.get());
  d.addingClass = FindDesignClass("Label");
  EXPECT_FALSE(wd.DropAt(wd.form()->mapToGlobal(QPoint(60, 70))));  // the form is not on the screen
  d.area.move(0, 0);
  d.area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.area));
  d.addingClass = nullptr;
  EXPECT_FALSE(wd.DropAt(wd.form()->mapToGlobal(QPoint(50, 50))));  // nothing chosen
  d.addingClass = FindDesignClass("Label");
  EXPECT_FALSE(wd.DropAt(wd.form()->mapToGlobal(QPoint(-5, 50))));  // beside the form
  {
    // A window over the form takes the release.
    QWidget over;
    over.setGeometry(QRect(wd.form()->mapToGlobal(QPoint(40, 40)), QSize(100, 100)));
    over.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
    over.raise();
    EXPECT_FALSE(wd.DropAt(wd.form()->mapToGlobal(QPoint(60, 70))));
  }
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

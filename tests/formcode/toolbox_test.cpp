#include "editor/formcode/toolbox.h"

#include <gtest/gtest.h>

namespace vide {
namespace {

// A designer stand-in that records what the toolbox tells it.
struct FakeDesigner {
  bool active = true;
  bool dragging = false;
  std::string objectClass;
  bool hasObjectClass = false;
  int listed = 0;
  std::vector<std::string> offers = {"Button", "Label"};
  ToolBoxModel* box = nullptr;

  ToolBoxModel::Hooks Hooks() {
    ToolBoxModel::Hooks h;
    h.hasActiveDesigner = [this] { return active; };
    h.setObjectClass = [this](const std::string* c) {
      hasObjectClass = c != nullptr;
      objectClass = c ? *c : std::string();
    };
    h.isDragging = [this] { return dragging; };
    h.setDragging = [this](bool d) { dragging = d; };
    h.listClasses = [this](const void*) {
      ++listed;
      for (auto& c : offers) box->AddControl(c);
    };
    return h;
  }
};

TEST(ToolBox, ButtonsFollowTheSelectedClass) {
  FakeDesigner d;
  ToolBoxModel box(d.Hooks());
  d.box = &box;
  int form1 = 0, form2 = 0;
  ASSERT_EQ(box.buttons().size(), 1u);
  EXPECT_TRUE(box.buttons()[0].checked);
  box.SetSelectedClass(&form1, true);
  ASSERT_EQ(box.buttons().size(), 3u);
  EXPECT_EQ(box.buttons()[1].top, 25);
  EXPECT_EQ(box.buttons()[2].top, 45);
  box.Push(2);
  EXPECT_EQ(box.controlClass(), "Label");
  EXPECT_EQ(d.objectClass, "Label");
  EXPECT_TRUE(d.dragging);
  // The same class again keeps the buttons.
  box.SetSelectedClass(&form1, true);
  EXPECT_EQ(d.listed, 1);
  EXPECT_TRUE(box.buttons()[2].checked);
  // Another class rebuilds them; the checked class stays chosen when offered.
  d.offers = {"Label", "EditBox"};
  box.SetSelectedClass(&form2, true);
  EXPECT_EQ(d.listed, 2);
  ASSERT_EQ(box.buttons().size(), 3u);
  EXPECT_TRUE(box.buttons()[1].checked);
  EXPECT_EQ(box.controlClass(), "Label");
  // A node without instance leaves the pointer alone.
  box.SetSelectedClass(&form1, false);
  EXPECT_EQ(box.buttons().size(), 1u);
  EXPECT_TRUE(box.buttons()[0].checked);
}

TEST(ToolBox, AfterAnAddTheToolboxIsOnThePointer) {
  FakeDesigner d;
  ToolBoxModel box(d.Hooks());
  d.box = &box;
  int form = 0;
  box.SetSelectedClass(&form, true);
  box.Push(1);
  EXPECT_TRUE(d.hasObjectClass);
  box.SetControlClass("anything");
  EXPECT_TRUE(box.controlClass().empty());
  EXPECT_FALSE(d.hasObjectClass);
  EXPECT_TRUE(box.buttons()[0].checked);
  EXPECT_FALSE(box.buttons()[1].checked);
}

// What a double-click adds is proven on the real designer (the editor's form tests).
TEST(ToolBox, ReleaseEndsTheDragOfAPush) {
  FakeDesigner d;
  ToolBoxModel box(d.Hooks());
  d.box = &box;
  int form = 0;
  box.SetSelectedClass(&form, true);
  // A release without a drag delivers nothing; after a push it ends the drag.
  EXPECT_FALSE(box.Release());
  box.Push(1);
  EXPECT_TRUE(box.Release());
  EXPECT_FALSE(d.dragging);
  // Without a designer a push only records the class.
  d.active = false;
  box.Push(2);
  EXPECT_EQ(box.controlClass(), "Label");
  EXPECT_FALSE(d.dragging);
  EXPECT_FALSE(box.Release());
}

}  // namespace
}  // namespace vide

// The sheet's rows: what they show, in which font and where, and how they sort.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "editor/designer/codeobject.h"

namespace vide {
namespace {

// Holds the icons that style.kindIcons points to, so it must outlive each use of style and not be
// copied. The positions expected below depend on the icons being 16 pixels wide.
struct Style {
  QPixmap icons[codeObjectTypeCount];
  CodeObjectStyle style;
  Style() {
    for (auto& i : icons) {
      i = QPixmap(16, 16);
      i.fill(Qt::red);
    }
    style.kindIcons = icons;
    style.boldFont = QFont("Sans", 9);
    style.boldFont.setBold(true);
    style.normalFont = QFont("Sans", 9);
  }
};

TEST(CodeObject, AnUnnamedInstanceShowsUnnamedAndItsClass) {
  Style s;
  vardo::gui::ObjectInfo o;
  o.instance = std::make_shared<vardo::gui::Button>();
  CodeObject row;
  row.object = &o;
  row.type = CodeObjectType::typeData;
  row.indent = 1;
  // One indent level moves the row 10 pixels, and the text starts 20 after that, at 30. A 16 pixel
  // icon centred in those 20 leaves 2 on each side, hence 10 + 2; the 10 pixel bitmap further down
  // leaves 5.
  CodeObjectLayout l = row.Layout(s.style, 0, 0, 300, 18, Qt::AlignLeft, 0);
  EXPECT_EQ(l.text, "(unnamed)");
  EXPECT_EQ(l.className, "Button");
  EXPECT_TRUE(l.bold);
  // The value of the type is the index into the icons: typeData takes 1, and typeEvent takes 3 in
  // the next test.
  EXPECT_EQ(l.icon, &s.icons[1]);
  EXPECT_EQ(l.iconPos, QPoint(10 + 2, 2));
  EXPECT_EQ(l.textRect.left(), 30);
  EXPECT_EQ(l.textRect.top(), 2);
  EXPECT_GE(l.classRect.left(), l.textRect.left() + 10);

  // In a closed drop box the rows are not indented.
  CodeObjectLayout closed = row.Layout(s.style, 0, 0, 300, 18, Qt::AlignLeft, displayInClosedDropBox);
  EXPECT_EQ(closed.textRect.left(), 20);
  EXPECT_EQ(closed.iconPos.x(), 2);

  // The class's own icon wins over the kind icon.
  row.bitmap = QPixmap(10, 10);
  EXPECT_EQ(row.Layout(s.style, 0, 0, 300, 18, Qt::AlignLeft, 0).iconPos.x(), 10 + 5);

  // Nothing is compared here; the painting only has to run through on a real painter.
  QImage image(300, 18, QImage::Format_ARGB32);
  QPainter painter(&image);
  row.OnDisplay(painter, 0, 0, 300, 18, s.style, Qt::AlignLeft, 0);
}

TEST(CodeObject, MethodRowsAreBoldExactlyWhenDefinedOrAttached) {
  Style s;
  for (int overridden : {0, 1, 2}) {
    CodeObject row;
    row.name = "NotifyClicked";
    row.type = CodeObjectType::typeEvent;
    row.overridden = overridden;
    CodeObjectLayout l = row.Layout(s.style, 0, 0, 300, 18, Qt::AlignLeft, 0);
    EXPECT_EQ(l.bold, overridden != 0);
    EXPECT_EQ(l.text, "NotifyClicked");
    EXPECT_EQ(l.icon, &s.icons[3]);
    if (overridden == 2) {
      EXPECT_EQ(l.attachedTo, "");  // no function: empty
      // QRect::right() is the last pixel inside, so one is added. The rectangle ends 16 pixels
      // before the row's right edge.
      EXPECT_EQ(l.attachedRect.right() + 1, 300 - 16);
    }
  }
  // Without icons the text starts at the left.
  CodeObjectStyle plain = s.style;
  plain.kindIcons = nullptr;
  CodeObject row;
  row.name = "x";
  EXPECT_EQ(row.Layout(plain, 5, 0, 100, 18, Qt::AlignLeft, 0).textRect.left(), 5);
}

TEST(CodeObject, OrderEventsAgainstMethodsThenNamesWithoutCase) {
  auto make = [](const char* name, CodeObjectType t, bool eventsFirst) {
    auto r = std::make_unique<CodeObject>();
    r->name = name;
    r->type = t;
    r->eventsFirst = eventsFirst;
    return r;
  };
  // The names run against the expected order: Zed comes before Alpha while eventsFirst is set, so
  // the type counts before the name. Both rows carry the flag because each is asked in turn.
  auto event = make("Zed", CodeObjectType::typeEvent, true);
  auto method = make("Alpha", CodeObjectType::typeMethod, true);
  EXPECT_LT(event->OnCompare(*method), 0);
  EXPECT_GT(method->OnCompare(*event), 0);
  event->eventsFirst = method->eventsFirst = false;
  EXPECT_GT(event->OnCompare(*method), 0);
  EXPECT_LT(method->OnCompare(*event), 0);

  auto a = make("OnCreate", CodeObjectType::typeMethod, false);
  auto b = make("oncreate", CodeObjectType::typeMethod, false);
  auto c = make("OnDestroy", CodeObjectType::typeMethod, false);
  // A row without a name sorts after the named ones, from whichever side the comparison is made.
  auto none = make("", CodeObjectType::typeMethod, false);
  EXPECT_EQ(a->OnCompare(*b), 0);
  EXPECT_LT(a->OnCompare(*c), 0);
  EXPECT_GT(none->OnCompare(*a), 0);
  EXPECT_LT(a->OnCompare(*none), 0);
  EXPECT_EQ(none->OnGetString(), "");
}

TEST(CodeObject, FreeingReleasesOnlyWhatTheRowOwns) {
  QWidget parent;
  vx::ClassFunction parsed;
  auto row = std::make_unique<CodeObject>();
  row->attachBtn = new QPushButton(&parent);
  row->detachBtn = new QPushButton(&parent);
  row->deleteBtn = new QPushButton(&parent);
  // A QPointer turns null when its widget is destroyed, which shows that OnFree really deleted the
  // button.
  QPointer<QPushButton> attach = row->attachBtn;
  row->ownedFunction = std::make_unique<vx::ClassFunction>();
  row->function = row->ownedFunction.get();
  // This entry only borrows a function that lives on the stack, so freeing the row must not delete
  // it. The next entry carries its owner along.
  row->compatible.push_back({&parsed, nullptr});
  auto own = std::make_unique<vx::ClassFunction>();
  const vx::ClassFunction* ownRaw = own.get();
  row->compatible.push_back({ownRaw, std::move(own)});
  row->OnFree();
  EXPECT_EQ(attach, nullptr);
  EXPECT_EQ(row->function, nullptr);
  EXPECT_TRUE(row->compatible.empty());
  row.reset();  // freeing twice is harmless
  // Buttons already gone with their parent are not freed again.
  auto second = std::make_unique<CodeObject>();
  {
    QWidget p;
    second->attachBtn = new QPushButton(&p);
  }
  second.reset();
  EXPECT_EQ(mystrlen("abc"), 3);
  EXPECT_EQ(mystrlen(nullptr), 0);
  // This holds only as long as nothing earlier in the same process has called EnumInfoOf for this
  // type.
  EXPECT_EQ(vardo::com::FindEnum("CodeObjectType"), nullptr);  // registered on first use
  EnumInfoOf(CodeObjectType{});
  EXPECT_EQ(vardo::com::FindEnum("CodeObjectType")->NameOf(3), std::string("typeEvent"));
}

}  // namespace
}  // namespace vide

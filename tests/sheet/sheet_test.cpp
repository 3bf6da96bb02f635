// The sheet against a fake code editor: properties by category with their
// values, value cells stored on the object and reported for write-back,
// and the method page with its attach, detach and delete actions.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <cctype>
#include <map>
#include <set>

#include "editor/sheet/sheet.h"
#include "runtime/gui/controls.h"
#include "runtime/gui/designinfo.h"

namespace vide {
namespace {

namespace gui = vardo::gui;

// What the fake editor answers about one method. In these tests `overridden` is 0 for a method
// that is not defined, 1 for one with a function of its own and 2 for one attached to another
// function.
struct MethodState {
  int overridden = 0;
  vx::ClassFunction* function = nullptr;
  // Functions offered for attaching, in menu order. The list may contain `function` itself, which
  // the sheet leaves out when it offers to reattach.
  std::vector<vx::ClassFunction*> compatible;
};

// Stands in for the code editor. Tests fill its maps, the sheet asks them while it builds its
// lists, and actions on methods come back as lines of text in `calls`. Those actions do not change
// `methods`, so a detached method still counts as attached unless a test alters the map in
// afterEdit.
class FakeEditor : public SheetEditor {
 public:
  // The drop box rows in order, a class followed by its instances. The objects belong to the
  // fixture or the test, not to the editor.
  std::vector<std::pair<gui::ObjectInfo*, CodeObjectType>> rows;
  gui::ObjectInfo* selected = nullptr;
  std::set<std::string> disabledNames;
  std::map<std::string, MethodState> methods;
  std::map<const vx::ClassFunction*, std::string> functionNames;
  std::map<const vx::ClassFunction*, int> attachedCount;
  std::set<const vx::ClassFunction*> withCode;
  // Counts the changes reported for write-back; a refused value must leave it unchanged.
  int modified = 0;
  std::vector<std::string> calls;

  void FillObjectBox(Sheet& sheet) override {
    // Adding with false leaves the choice alone; the object is chosen once at the end, when all
    // rows are there.
    for (auto& [node, type] : rows) sheet.AddObject(node, node->name, type, false);
    sheet.SelectObject(selected);
  }
  void SetSelectedObject(gui::ObjectInfo* object) override { selected = object; }
  void EnsureUpToDate() override {}
  void MarkFormModified() override { ++modified; }
  bool IsPropertyDisabled(const gui::ObjectInfo&, std::string_view name) override {
    return disabledNames.count(std::string(name)) > 0;
  }
  int FindMethod(const gui::DesignMethod& m, const vx::ClassFunction** function) override {
    auto it = methods.find(m.name);
    // A method without an entry counts as not defined, and `function` is then left untouched, so a
    // caller has to look at the returned number first.
    if (it == methods.end()) return 0;
    *function = it->second.function;
    return it->second.overridden;
  }
  std::vector<CompatibleFunction> ListAttachableMethods(const gui::DesignMethod& m) override {
    std::vector<CompatibleFunction> out;
    if (auto it = methods.find(m.name); it != methods.end())
      for (vx::ClassFunction* f : it->second.compatible) out.push_back(CompatibleFunction{f, nullptr});
    return out;
  }
  // Throws for a function without a name, so each function a test puts into `methods` needs an
  // entry in `functionNames`.
  std::string FunctionName(const vx::ClassFunction& f) const override { return functionNames.at(&f); }
  int AttachedCount(const vx::ClassFunction& f) const override {
    auto it = attachedCount.find(&f);
    return it == attachedCount.end() ? 0 : it->second;
  }
  // Functions count as empty unless listed in `withCode`, so by default deleting one loses no
  // code.
  bool IsFunctionEmpty(const vx::ClassFunction& f, const gui::DesignMethod&, const gui::ObjectInfo&) override {
    return withCode.count(&f) == 0;
  }
  void AddMethod(const gui::DesignMethod& m) override { calls.push_back("add " + m.name); }
  void GoToMethod(const std::string& name) override { calls.push_back("goto " + name); }
  void AttachMethod(const gui::DesignMethod& m, const vx::ClassFunction& f) override {
    calls.push_back("attach " + m.name + " " + functionNames.at(&f));
  }
  void ReattachMethod(const gui::DesignMethod& m, const vx::ClassFunction& f) override {
    calls.push_back("reattach " + m.name + " " + functionNames.at(&f));
  }
  void DetachMethod(const gui::DesignMethod& m, const vx::ClassFunction*, int overridden) override {
    // Records the `overridden` number rather than the function's name, so tests see which kind of
    // method the sheet took it for.
    calls.push_back("detach " + m.name + " " + std::to_string(overridden));
    if (afterEdit) afterEdit();
  }
  // The real editor re-parses after an edit and the sheet rebuilds its lists.
  std::function<void()> afterEdit;
  void DeleteMethod(const gui::DesignMethod& m, const vx::ClassFunction&) override { calls.push_back("delete " + m.name); }
  bool RenameObject(gui::ObjectInfo* object, const std::string* name) override {
    calls.push_back("rename " + (name ? *name : std::string()));
    // Refuses a missing or empty name and one that starts with a digit, after the call is
    // recorded. The cast is needed because isdigit is undefined for negative char values.
    if (!name || name->empty() || std::isdigit(static_cast<unsigned char>((*name)[0]))) return false;
    object->name = *name;
    return true;
  }
};

// A form class with a button and an edit box, the button chosen.
class SheetTest : public ::testing::Test {
 protected:
  // Builds the objects but does not link the editor, so that a test can first change values and
  // editor state and then call Link() to have the sheet read them. The classes must be registered
  // before instances are created by class name.
  void SetUp() override {
    gui::RegisterDesignableClasses();
    form = MakeClass("Form1");
    button = MakeInstance(*form, "Button", "okButton");
    edit = MakeInstance(*form, "EditBox", "nameBox");
    editor.rows = {{form.get(), CodeObjectType::typeClass},
                   {button, CodeObjectType::typeData},
                   {edit, CodeObjectType::typeData}};
    editor.selected = button;
  }

  static std::unique_ptr<gui::ObjectInfo> MakeClass(const std::string& name) {
    auto c = std::make_unique<gui::ObjectInfo>();
    c->instance = gui::CreateInstance("Window");
    c->name = name;
    c->hasName = true;
    // A class is its own class object, while an instance points to the class that holds it.
    c->classObject = c.get();
    return c;
  }
  static gui::ObjectInfo* MakeInstance(gui::ObjectInfo& cls, const std::string& className, const std::string& name) {
    auto o = std::make_unique<gui::ObjectInfo>();
    o->instance = gui::CreateInstance(className);
    o->name = name;
    o->hasName = !name.empty();
    o->classObject = &cls;
    cls.instances.push_back(std::move(o));
    // `o` is empty after the move, so the pointer comes from the vector. It stays good when more
    // instances are added, because the vector holds smart pointers and the objects do not move.
    return cls.instances.back().get();
  }
  void Link() { sheet.setEditor(&editor); }

  // Goes through the whole tree, so it finds a property in either ordering. Rows without a
  // property, such as category headers, cannot match even with the same text.
  QTreeWidgetItem* Row(const std::string& name) {
    for (QTreeWidgetItemIterator it(sheet.propertyList); *it; ++it)
      if ((*it)->text(0).toStdString() == name && Sheet::InfoOf(*it) && Sheet::InfoOf(*it)->prop) return *it;
    return nullptr;
  }
  // Finds a member row such as "w" under "size". Without the parent row the loop does not start
  // and the result is null.
  QTreeWidgetItem* SubRow(const std::string& parent, const std::string& name) {
    QTreeWidgetItem* p = Row(parent);
    for (int i = 0; p && i < p->childCount(); ++i)
      if (p->child(i)->text(0).toStdString() == name) return p->child(i);
    return nullptr;
  }
  std::vector<std::string> TopLevel(QTreeWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(list->topLevelItem(i)->text(0).toStdString());
    return out;
  }
  // Edits a row's value cell as the user would, through the cell's own editor.
  bool EditText(const std::string& row, const std::string& text, QTreeWidgetItem* item = nullptr) {
    // Member rows must be passed in as `item`, because Row() finds only rows of whole properties.
    if (!item) item = Row(row);
    sheet.propertyList->setCurrentItem(item);
    // The editor is made without a parent, so it is owned here. A row that gives no editor, such
    // as a disabled one, counts as not stored.
    std::unique_ptr<QWidget> ed(sheet.OnEdit(item, nullptr));
    if (!ed) return false;
    // Sets the text in a one-line or multi-line editor; an editor of another kind is saved with
    // what it opened with.
    if (auto* line = qobject_cast<QLineEdit*>(ed.get())) line->setText(QString::fromStdString(text));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(ed.get())) plain->setPlainText(QString::fromStdString(text));
    return sheet.OnSaveEdit(item, ed.get());
  }
  // The cast holds because SetUp creates this instance from the class "Button".
  gui::Button& Button() { return static_cast<gui::Button&>(*button->instance); }

  std::unique_ptr<gui::ObjectInfo> form;
  gui::ObjectInfo* button = nullptr;
  gui::ObjectInfo* edit = nullptr;
  FakeEditor editor;
  // Declared last and so destroyed first, while the editor and the objects it was linked to still
  // exist.
  Sheet sheet;
};

// Bold marks a value that differs from the class default: the caption was set to "OK", the
// foreground was not touched. A size shows as "80, 21" with its members in collapsed rows below,
// and a color as hexadecimal.
TEST_F(SheetTest, ListsPropertiesByCategoryWithValues) {
  Button().setCaption("OK");
  Link();
  EXPECT_EQ(sheet.object(), button->instance.get());
  // The object's name first, then the categories.
  EXPECT_EQ(TopLevel(sheet.propertyList),
            (std::vector<std::string>{"name", "Appearance", "Behavior", "Data", "Layout"}));
  EXPECT_EQ(sheet.propertyList->topLevelItem(0)->text(1), "okButton");
  QTreeWidgetItem* appearance = sheet.propertyList->topLevelItem(1);
  std::vector<std::string> names;
  for (int i = 0; i < appearance->childCount(); ++i) names.push_back(appearance->child(i)->text(0).toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"background", "borderStyle", "caption", "foreground"}));
  EXPECT_EQ(Row("caption")->text(1), "OK");
  EXPECT_TRUE(Row("caption")->font(1).bold());
  EXPECT_FALSE(Row("foreground")->font(1).bold());
  EXPECT_EQ(Row("background")->text(1), "0xD4D0C8");
  EXPECT_EQ(Row("size")->text(1), "80, 21");
  ASSERT_NE(SubRow("size", "w"), nullptr);
  EXPECT_EQ(SubRow("size", "h")->text(1), "21");
  EXPECT_FALSE(Row("size")->isExpanded());
}

// Neither an object without an editor nor an editor without an object fills the lists.
// ClearObjects must empty the drop box and both lists and forget the chosen object.
TEST_F(SheetTest, NothingListedWithoutEditorOrObject) {
  sheet.AddObject(button, "okButton", CodeObjectType::typeData, true);
  EXPECT_EQ(sheet.propertyList->topLevelItemCount(), 0);  // no code editor linked
  Link();
  sheet.SelectObject(nullptr);
  EXPECT_EQ(sheet.propertyList->topLevelItemCount(), 0);
  EXPECT_EQ(sheet.object(), nullptr);
  sheet.SelectObject(button);
  EXPECT_GT(sheet.methodList->topLevelItemCount(), 0);
  sheet.ClearObjects();
  EXPECT_EQ(sheet.dropBox->count(), 0);
  EXPECT_EQ(sheet.propertyList->topLevelItemCount(), 0);
  EXPECT_EQ(sheet.methodList->topLevelItemCount(), 0);
  EXPECT_EQ(sheet.chosenObject(), nullptr);
}

TEST_F(SheetTest, OrderingKeepsSelectedPropertyAndCategoriesKeepCollapsedState) {
  Link();
  sheet.propertyList->setCurrentItem(Row("caption"));
  sheet.alphabeticalButton->click();
  ASSERT_FALSE(sheet.categorizedButton->isChecked());
  // The name row stays at index 0 in both orderings, so the first property is at index 1.
  EXPECT_EQ(TopLevel(sheet.propertyList).at(1), "background");
  EXPECT_EQ(sheet.propertyList->currentItem()->text(0), "caption");
  sheet.alphabeticalButton->click();  // already checked: nothing
  EXPECT_TRUE(sheet.alphabeticalButton->isChecked());
  sheet.categorizedButton->click();
  EXPECT_EQ(sheet.propertyList->currentItem()->text(0), "caption");

  // Index 0 is the name and 1 is Appearance. The rebuild makes new rows, so the collapsed state
  // has to be carried over by category, and the others must stay open.
  sheet.propertyList->topLevelItem(2)->setExpanded(false);  // Behavior
  sheet.ListProperties(true);
  EXPECT_FALSE(sheet.propertyList->topLevelItem(2)->isExpanded());
  EXPECT_TRUE(sheet.propertyList->topLevelItem(1)->isExpanded());
  // The same property stays selected on another object.
  sheet.SelectObject(edit);
  // The selection follows the property and not the row number; the edit box has other properties,
  // but a caption as well.
  EXPECT_EQ(sheet.propertyList->currentItem()->text(0), "caption");
}

TEST_F(SheetTest, SelectedRowKeepsItsPlaceOnScreenAcrossRebuilds) {
  Link();
  // Kept low so that the list does not fit and can scroll; without room to scroll the row could
  // not be held in place.
  sheet.resize(300, 220);
  sheet.show();
  sheet.alphabeticalButton->click();
  sheet.propertyList->setCurrentItem(Row("caption"));
  sheet.propertyList->scrollToTop();
  // Measured in viewport coordinates, so it is the place on screen and already includes the scroll
  // position.
  const int top = sheet.propertyList->visualItemRect(Row("caption")).top();
  ASSERT_GT(top, 0);
  sheet.categorizedButton->click();  // "caption" now lies one row lower, under its header
  ASSERT_EQ(sheet.propertyList->currentItem()->text(0), "caption");
  EXPECT_GT(sheet.propertyList->verticalScrollBar()->value(), 0);
  EXPECT_EQ(sheet.propertyList->visualItemRect(sheet.propertyList->currentItem()).top(), top)
      << sheet.propertyList->verticalScrollBar()->value() << " of " << sheet.propertyList->verticalScrollBar()->maximum();
  sheet.hide();
}

// The names to disable are set before Link(), since the sheet asks for them while it builds the
// rows. The caption does differ from its default here, but a disabled row shows neither the value
// nor the bold type.
TEST_F(SheetTest, DisabledRowIsGreyWithoutValueOrEditorAndNeverBold) {
  Button().setCaption("OK");
  editor.disabledNames = {"caption"};
  Link();
  QTreeWidgetItem* row = Row("caption");
  EXPECT_TRUE(Sheet::InfoOf(row)->disabled);
  EXPECT_EQ(row->text(1), "");
  EXPECT_FALSE(row->font(1).bold());
  EXPECT_EQ(row->background(1).color(), QColor(0xAA, 0xAA, 0xAA));
  EXPECT_EQ(sheet.OnEdit(row, nullptr), nullptr);
}

// Follows one value all the way: the row's editor takes the text, OnSaveEdit stores it on the
// object and reports one change, and the row then shows the new value, bold because it is no
// longer the default.
TEST_F(SheetTest, StoredValueReachesObjectAndIsReportedForWriteBack) {
  Link();
  EXPECT_FALSE(Row("caption")->font(1).bold());
  ASSERT_TRUE(EditText("caption", "Cancel"));
  EXPECT_EQ(Button().caption(), "Cancel");
  EXPECT_EQ(editor.modified, 1);
  EXPECT_EQ(Row("caption")->text(1), "Cancel");
  EXPECT_TRUE(Row("caption")->font(1).bold());  // now differs from the class default
}

TEST_F(SheetTest, CellTextsOfEachKind) {
  Link();
  struct Case {
    // An empty `sub` means the property's own row, otherwise the member row below it.
    std::string row, sub, text;
    bool stored;
  };
  const Case cases[] = {
      {"background", "", "0x102030", true},
      {"background", "", "green", false},
      {"position", "", "10, 20", true},
      {"position", "", "10", false},
      {"size", "w", "50", true},
      {"size", "h", "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row + "." + c.sub + " = " + c.text);
    // All cases run on the same sheet and the count keeps growing, so each is checked against the
    // count before it.
    const int before = editor.modified;
    QTreeWidgetItem* item = c.sub.empty() ? Row(c.row) : SubRow(c.row, c.sub);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(EditText(c.row, c.text, item), c.stored);
    EXPECT_EQ(editor.modified, before + (c.stored ? 1 : 0));
  }
  EXPECT_EQ(Button().background(), 0x102030u);
  EXPECT_EQ(Button().position(), (gui::Point{10, 20}));
  // The size starts as 80, 21. Storing "50" in the w row replaces one member, and the refused "x"
  // leaves h at 21.
  EXPECT_EQ(Button().size(), (gui::Size{50, 21}));  // the other member unchanged
}

// Parses texts without a sheet, so the classes have to be registered here. No value back means the
// text is refused.
TEST(ParseCellText, TextsOfChoices) {
  gui::RegisterDesignableClasses();
  const auto& cls = gui::Button::Class();
  const auto& border = *cls.FindProperty("borderStyle");
  const auto& visible = *cls.FindProperty("visible");
  // The cell text "Fixed" gives the stored value "fixed"; a text that is none of the choices gives
  // nothing.
  EXPECT_EQ(ParseCellText(border, "Fixed", {}), vardo::com::Json("fixed"));
  EXPECT_EQ(ParseCellText(border, "round", {}), std::nullopt);
  EXPECT_EQ(ParseCellText(visible, "false", {}), vardo::com::Json(false));
  EXPECT_EQ(ParseCellText(visible, "maybe", {}), std::nullopt);
  // Hexadecimal 1f is 1 * 16 + 15 = 31. The whole text must be a number, so "12abc" does not pass
  // as 12.
  EXPECT_EQ(ParseCellText(*cls.FindProperty("background"), "0x1f", {}), vardo::com::Json(31u));
  EXPECT_EQ(ParseCellText(*cls.FindProperty("background"), "12abc", {}), std::nullopt);
  EXPECT_EQ(ParseCellText(*cls.FindProperty("background"), "-", {}), std::nullopt);
  vardo::com::PropertyInfo real;
  real.kind = vardo::com::PropertyKind::floating;
  // A closing f is accepted for a floating value. "nan" is no usable number and 1e999 is beyond
  // the range of a double, so both are refused.
  EXPECT_EQ(ParseCellText(real, "1.5f", {}), vardo::com::Json(1.5));
  EXPECT_EQ(ParseCellText(real, "nan", {}), std::nullopt);
  EXPECT_EQ(ParseCellText(real, "1e999", {}), std::nullopt);
}

TEST_F(SheetTest, ListEditsThroughItsValueDelegate) {
  Link();
  // In alphabetical order the caption is a top-level row, so its model index needs no parent
  // index.
  sheet.alphabeticalButton->click();
  QTreeWidgetItem* row = Row("caption");
  const int at = sheet.propertyList->indexOfTopLevelItem(row);
  const QModelIndex value = sheet.propertyList->model()->index(at, 1);
  QAbstractItemDelegate* delegate = sheet.propertyList->itemDelegate();
  // Column 0 holds the property's name and must give no editor; only the value in column 1 can be
  // changed.
  EXPECT_EQ(delegate->createEditor(nullptr, {}, sheet.propertyList->model()->index(at, 0)), nullptr);
  std::unique_ptr<QWidget> ed(delegate->createEditor(nullptr, {}, value));
  auto* line = qobject_cast<QLineEdit*>(ed.get());
  ASSERT_NE(line, nullptr);
  line->setText("Apply");
  // The view ends an edit with this call. The text must reach the object and be reported, not just
  // change the cell.
  delegate->setModelData(line, sheet.propertyList->model(), value);
  EXPECT_EQ(Button().caption(), "Apply");
  EXPECT_EQ(editor.modified, 1);
}

TEST_F(SheetTest, ChoicesAreStoredWhenChosen) {
  Link();
  QTreeWidgetItem* row = Row("isDefault");
  sheet.propertyList->setCurrentItem(row);
  std::unique_ptr<QWidget> ed(sheet.OnEdit(row, nullptr));
  auto* box = qobject_cast<QComboBox*>(ed.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->currentText(), "false");
  // QComboBox sends activated only for a choice by the user, not when code sets the index, so it
  // is emitted by hand. The value is stored at once, without OnSaveEdit.
  emit box->activated(box->findText("true"));
  EXPECT_TRUE(Button().isDefault());
  EXPECT_EQ(editor.modified, 1);
  EXPECT_EQ(Row("isDefault")->text(1), "true");
}

TEST_F(SheetTest, EditBoxContentsUseMultiLineEditorOnlyWhenMultiLine) {
  editor.selected = edit;
  Link();
  auto& box = static_cast<gui::EditBox&>(*edit->instance);
  std::unique_ptr<QWidget> single(sheet.OnEdit(Row("contents"), nullptr));
  EXPECT_NE(qobject_cast<QLineEdit*>(single.get()), nullptr);
  box.setMultiLine(true);
  // Lists the properties again after multiLine was changed directly on the object, behind the
  // sheet's back. The editor opened next must be able to hold the line break.
  sheet.ListProperties(false);
  std::unique_ptr<QWidget> multi(sheet.OnEdit(Row("contents"), nullptr));
  EXPECT_NE(qobject_cast<QPlainTextEdit*>(multi.get()), nullptr);
  ASSERT_TRUE(EditText("contents", "first\nsecond"));
  EXPECT_EQ(box.contents(), "first\nsecond");
}

TEST_F(SheetTest, InstanceRowGoesAfterItsClassGroup) {
  auto other = MakeClass("Form2");
  gui::ObjectInfo* label = MakeInstance(*other, "Label", "label1");
  // The edit box is left out here so that AddObject can bring it in later.
  editor.rows = {{form.get(), CodeObjectType::typeClass}, {button, CodeObjectType::typeData},
                 {other.get(), CodeObjectType::typeClass}, {label, CodeObjectType::typeData}};
  Link();
  // The edit box belongs to Form1, so its row goes to index 2, after okButton and before Form2,
  // and not to the end. Passing true also chooses it.
  sheet.AddObject(edit, "nameBox", CodeObjectType::typeData, true);
  std::vector<std::string> texts;
  // Trimmed so that the comparison is of names alone, whatever space surrounds them in the row.
  for (int i = 0; i < sheet.dropBox->count(); ++i) texts.push_back(sheet.dropBox->itemText(i).trimmed().toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{"Form1", "okButton", "nameBox", "Form2", "label1"}));
  EXPECT_EQ(sheet.chosenObject(), edit);
  EXPECT_EQ(sheet.object(), edit->instance.get());
  sheet.RenameObject(edit, "userBox");
  EXPECT_EQ(sheet.dropBox->itemText(2).trimmed(), "userBox");
  sheet.DeleteObject(edit);
  EXPECT_EQ(sheet.dropBox->count(), 4);
  // The deleted object was the chosen one; the sheet must let go of it.
  EXPECT_NE(sheet.object(), edit->instance.get());
}

// The drop box and the method list draw their rows themselves: the
// drawn pixels must show each row's name, indented for instances.
TEST_F(SheetTest, RowsDrawThemselves) {
  Link();
  sheet.resize(300, 400);
  sheet.show();
  const int rowHeight = sheet.dropBox->view()->sizeHintForRow(0);
  ASSERT_GT(rowHeight, 0);
  // Each row as the drop box's delegate draws it, on white.
  auto drawnRow = [&](int row) {
    QImage image(300, rowHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The option is filled by hand and has no state flags, so the row is drawn as neither selected
    // nor focused and its text takes the black set below.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, rowHeight);
    option.widget = sheet.dropBox->view();
    option.palette.setColor(QPalette::Text, Qt::black);
    sheet.dropBox->itemDelegate()->paint(&painter, option, sheet.dropBox->model()->index(row, 0));
    painter.end();
    return image;
  };
  // The leftmost column that holds ink.
  auto firstInk = [](const QImage& image) {
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(x, y)) < 128) return x;
    return -1;
  };
  const QImage classRow = drawnRow(0), instanceRow = drawnRow(1);
  EXPECT_GE(firstInk(classRow), 0);   // the class's name is drawn
  EXPECT_GE(firstInk(instanceRow), 0);
  EXPECT_GT(firstInk(instanceRow), firstInk(classRow));  // instances stand indented
  EXPECT_NE(classRow, instanceRow);  // each row draws its own name

  // The method list must be on view before its rows have a rectangle to grab.
  sheet.setSheetSelected(SheetType::methods);
  ASSERT_GT(sheet.methodList->topLevelItemCount(), 0);
  QTreeWidgetItem* row = sheet.methodList->topLevelItem(0);
  const QRect r = sheet.methodList->visualItemRect(row);
  ASSERT_FALSE(r.isEmpty());
  const QImage list = sheet.methodList->viewport()->grab(r).toImage();
  bool ink = false;
  for (int x = 0; x < list.width() && !ink; ++x)
    for (int y = 0; y < list.height() && !ink; ++y) ink = qGray(list.pixel(x, y)) < 128;
  EXPECT_TRUE(ink) << "the method row " << row->text(0).toStdString() << " draws nothing";
  sheet.hide();
}

// The name row renames the object through the editor; a name that is no
// identifier is refused and said.
TEST_F(SheetTest, TheNameRowRenamesTheObject) {
  Link();
  std::vector<std::string> told;
  // Takes the place of the message shown to the user and keeps its caption.
  sheet.inform = [&](const std::string& caption, const std::string&) { told.push_back(caption); };
  QTreeWidgetItem* nameRow = sheet.propertyList->topLevelItem(0);
  ASSERT_EQ(nameRow->text(0), "name");
  QWidget* line = sheet.OnEdit(nameRow, sheet.propertyList);
  ASSERT_NE(qobject_cast<QLineEdit*>(line), nullptr);
  qobject_cast<QLineEdit*>(line)->setText("goButton");
  EXPECT_TRUE(sheet.OnSaveEdit(nameRow, line));
  EXPECT_EQ(button->name, "goButton");
  EXPECT_EQ(editor.modified, 1);
  // The fake editor refuses a name that starts with a digit, so the save fails, the object keeps
  // "goButton" and no second change is counted.
  qobject_cast<QLineEdit*>(line)->setText("1go");
  EXPECT_FALSE(sheet.OnSaveEdit(nameRow, line));
  // The message may be queued until the edit has ended, so events must run before `told` is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(told, std::vector<std::string>{"Rename"});
  EXPECT_EQ(button->name, "goButton");
  EXPECT_EQ(editor.modified, 1);
  delete line;
}

TEST_F(SheetTest, PagesSwitchAndSamePageOnlyNotifies) {
  Link();
  int notified = 0;
  QObject::connect(&sheet, &Sheet::sheetSelectedChanged, [&] { ++notified; });
  // Properties is already the page in view, yet the signal must still come once and the title be
  // set.
  sheet.setSheetSelected(SheetType::properties);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(sheet.windowTitle(), "Properties");
  sheet.setSheetSelected(SheetType::methods);
  EXPECT_EQ(sheet.sheetSelected(), SheetType::methods);
  EXPECT_EQ(sheet.windowTitle(), "Methods");
  // isHidden looks at the list's own state. isVisible would be false for both lists here, because
  // the sheet itself is not shown yet.
  EXPECT_TRUE(sheet.propertyList->isHidden());
  EXPECT_FALSE(sheet.methodList->isHidden());
  EXPECT_FALSE(sheet.categorizedButton->isEnabled());
  // Tab goes from methods back to properties, where the ordering buttons work again.
  sheet.OnKeyDown(Qt::Key_Tab, Qt::NoModifier);
  EXPECT_EQ(sheet.sheetSelected(), SheetType::properties);
  EXPECT_TRUE(sheet.categorizedButton->isEnabled());
  int relayouts = 0;
  QObject::connect(&sheet, &Sheet::VisibilityChangedByUser, [&] { ++relayouts; });
  sheet.Show();
  EXPECT_TRUE(sheet.isVisible());
  // close() returns false because the close event is refused, although the sheet disappears.
  // Showing and closing each send the signal once, which makes the two relayouts.
  EXPECT_FALSE(sheet.close());  // the user's close only hides
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(relayouts, 2);
  // When the parent is closing, the sheet must let the close through instead of merely hiding.
  sheet.SetParentClosing(true);
  EXPECT_TRUE(sheet.OnClose(true));
}

// ------------------------------------------------------------------ methods

class MethodPageTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    for (auto* f : {&clickedFn, &createFn, &otherFn}) functions.emplace(f, "");
    // The sheet's menus show these names, and FunctionName throws for a function that has none.
    editor.functionNames = {{&clickedFn, "okButtonClicked"}, {&createFn, "OnCreate"}, {&otherFn, "Handler"}};
  }
  QTreeWidgetItem* MethodRow(const std::string& name) {
    for (int i = 0; i < sheet.methodList->topLevelItemCount(); ++i)
      if (sheet.methodList->topLevelItem(i)->text(0).toStdString() == name) return sheet.methodList->topLevelItem(i);
    return nullptr;
  }
  // Needs a method that is in the list. The record belongs to the current rows, so fetch it again
  // after the list is rebuilt.
  CodeObject& Record(const std::string& name) { return *sheet.MethodRecord(MethodRow(name)); }
  // The texts keep the & that marks the shortcut letter, as in "&Detach".
  std::vector<std::string> MenuTexts(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) out.push_back(a->text().toStdString());
    return out;
  }
  QMenu* Submenu(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
      if (a->text() == text) return a->menu();
    return nullptr;
  }
  vx::ClassFunction clickedFn, createFn, otherFn;
  std::map<vx::ClassFunction*, std::string> functions;
};

// For an instance the events come first and then the methods, each group in alphabetical order.
// The form is a window and lists the same four methods without events.
TEST_F(MethodPageTest, EventsFirstForInstanceMethodsFirstForClass) {
  Link();
  EXPECT_EQ(TopLevel(sheet.methodList),
            (std::vector<std::string>{"NotifyClicked", "OnActivate", "OnClose", "OnCreate", "OnKeyHit"}));
  EXPECT_EQ(Record("NotifyClicked").type, CodeObjectType::typeEvent);
  sheet.SelectObject(form.get());
  EXPECT_EQ(TopLevel(sheet.methodList), (std::vector<std::string>{"OnActivate", "OnClose", "OnCreate", "OnKeyHit"}));
  sheet.SelectObject(edit);
  EXPECT_EQ(TopLevel(sheet.methodList),
            (std::vector<std::string>{"NotifyModified", "NotifyUpdate", "OnActivate", "OnClose", "OnCreate", "OnKeyHit"}));
}

TEST_F(MethodPageTest, ButtonsFollowTheMethodState) {
  // One method of each kind: with its own function it gets delete and detach, attached to another
  // only detach, undefined with a candidate only attach. OnKeyHit has no entry and no candidates,
  // so it gets no button.
  editor.methods["OnCreate"] = {1, &createFn, {}};
  editor.methods["NotifyClicked"] = {2, &clickedFn, {&clickedFn}};
  editor.methods["OnClose"] = {0, nullptr, {&otherFn}};
  Link();
  EXPECT_TRUE(Record("OnCreate").deleteBtn && Record("OnCreate").detachBtn);
  EXPECT_FALSE(Record("OnCreate").attachBtn);
  EXPECT_TRUE(Record("NotifyClicked").detachBtn && !Record("NotifyClicked").deleteBtn);
  EXPECT_TRUE(Record("OnClose").attachBtn);
  EXPECT_FALSE(Record("OnKeyHit").attachBtn || Record("OnKeyHit").detachBtn || Record("OnKeyHit").deleteBtn);

  // With other methods attached the defining function keeps its menu's Detach only.
  editor.attachedCount[&createFn] = 1;
  // Button states are worked out while the list is filled, so a changed count shows only after
  // filling it again.
  sheet.FillMethodList();
  EXPECT_FALSE(Record("OnCreate").detachBtn);
  sheet.methodList->setCurrentItem(MethodRow("OnCreate"));
  auto menu = sheet.MethodMenu(MethodRow("OnCreate"));
  EXPECT_EQ(MenuTexts(menu.get()), (std::vector<std::string>{"&Go to", "&Detach", "Delete"}));
  // Index 1 is "&Detach". The recorded 1 shows that the method was handled as one with its own
  // function.
  menu->actions()[1]->trigger();
  EXPECT_EQ(editor.calls.back(), "detach OnCreate 1");
  // The current row is reselected after a rebuild.
  EXPECT_EQ(sheet.methodList->currentItem()->text(0), "OnCreate");
}

TEST_F(MethodPageTest, KeysAndDoubleClick) {
  editor.methods["OnCreate"] = {1, &createFn, {}};
  editor.methods["NotifyClicked"] = {2, &clickedFn, {&clickedFn}};
  Link();
  sheet.methodList->setCurrentItem(MethodRow("NotifyClicked"));
  // The recorded detach does not change the fake's state, so the method is still defined for the
  // next key, and Return goes to it instead of adding it.
  sheet.MethodListKey(Qt::Key_Delete);  // attached: no delete button, detaches
  sheet.MethodListKey(Qt::Key_Return);
  sheet.methodList->setCurrentItem(MethodRow("OnKeyHit"));
  sheet.MethodListKey(Qt::Key_Return);  // not defined: as a double-click
  sheet.MethodDoubleClicked(MethodRow("OnClose"));
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"detach NotifyClicked 2", "goto NotifyClicked", "add OnKeyHit",
                                                    "add OnClose"}));
}

TEST_F(MethodPageTest, ListRebuiltByTheActionOfOneOfItsButtons) {
  editor.methods["NotifyClicked"] = {2, &clickedFn, {&clickedFn}};
  Link();
  // Rebuilds the list while the clicked button is still inside its own click signal. The sheet
  // must not delete the old button at once, or the signal would return into a destroyed object.
  editor.afterEdit = [&] {
    editor.methods.erase("NotifyClicked");
    sheet.FillMethodList();
  };
  // A QPointer turns null when its button is destroyed, so the last check can see the deletion.
  QPointer<QPushButton> detach = Record("NotifyClicked").detachBtn;
  ASSERT_TRUE(detach);
  detach->click();
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"detach NotifyClicked 2"}));
  EXPECT_FALSE(Record("NotifyClicked").detachBtn);
  // Objects given to deleteLater wait for an event loop, which does not run here, so their
  // deletion is delivered by hand.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(detach);
}

TEST_F(MethodPageTest, KeysReachTheListsThroughTheirEvents) {
  editor.methods["NotifyClicked"] = {2, &clickedFn, {&clickedFn}};
  Link();
  sheet.setSheetSelected(SheetType::methods);
  sheet.methodList->setCurrentItem(MethodRow("NotifyClicked"));
  // Sent as real events to the lists instead of calling the sheet's key methods, so this also
  // covers the way from the list to the sheet.
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(sheet.methodList, &del);
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"detach NotifyClicked 2"}));
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  // Tab must switch the page here and not move the focus to the next widget, as Qt does by
  // default.
  QApplication::sendEvent(sheet.methodList, &tab);
  EXPECT_EQ(sheet.sheetSelected(), SheetType::properties);
  int escapes = 0;
  QObject::connect(&sheet, &Sheet::escapePressed, [&] { ++escapes; });
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(sheet.propertyList, &esc);
  EXPECT_EQ(escapes, 1);
}

TEST_F(MethodPageTest, AttachAndReattachOffers) {
  // Three situations: undefined with two candidates, attached with no other candidate, and
  // attached with one other. The menus offer Override and Attach, no reattaching, and Reattach
  // with just "Handler", as the function in use is left out.
  editor.methods["OnClose"] = {0, nullptr, {&createFn, &otherFn}};
  editor.methods["NotifyClicked"] = {2, &clickedFn, {&clickedFn}};
  editor.methods["OnKeyHit"] = {2, &clickedFn, {&clickedFn, &otherFn}};
  Link();
  auto menu = sheet.MethodMenu(MethodRow("OnClose"));
  EXPECT_EQ(MenuTexts(menu.get()), (std::vector<std::string>{"&Override", "&Attach"}));
  QMenu* attach = Submenu(menu.get(), "&Attach");
  ASSERT_NE(attach, nullptr);
  EXPECT_EQ(MenuTexts(attach), (std::vector<std::string>{"OnCreate", "Handler"}));
  // The entries follow the order of `compatible`, so index 1 is otherFn, whose name is "Handler".
  attach->actions()[1]->trigger();
  EXPECT_EQ(editor.calls.back(), "attach OnClose Handler");

  auto single = sheet.MethodMenu(MethodRow("NotifyClicked"));
  EXPECT_EQ(MenuTexts(single.get()), (std::vector<std::string>{"&Go to", "&Detach"}));
  auto two = sheet.MethodMenu(MethodRow("OnKeyHit"));
  QMenu* reattach = Submenu(two.get(), "&Reattach");
  ASSERT_NE(reattach, nullptr);
  EXPECT_EQ(MenuTexts(reattach), (std::vector<std::string>{"Handler"}));
  reattach->actions()[0]->trigger();
  EXPECT_EQ(editor.calls.back(), "reattach OnKeyHit Handler");

  auto popup = sheet.AttachMenu(MethodRow("OnClose"));
  EXPECT_EQ(MenuTexts(popup.get()), (std::vector<std::string>{"OnCreate", "Handler"}));
  // AttachMenu also remembers which method the popup was opened for.
  EXPECT_EQ(sheet.attachMethod, Record("OnClose").method);
}

TEST_F(MethodPageTest, DeleteAsksAsManyTimesAsNeeded) {
  struct Case {
    bool code;
    int attached;
    // Replies in the order of the questions. Code in the function calls for one question and other
    // attached methods for another, so with both there are two, and a no to either keeps the
    // function.
    std::vector<bool> answers;
    int asked;
    bool deleted;
  };
  const Case cases[] = {
      {false, 0, {}, 0, true},
      {true, 0, {true}, 1, true},
      {true, 0, {false}, 1, false},
      {true, 1, {true, true}, 2, true},
      {true, 1, {true, false}, 2, false},
      {false, 1, {false}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.attached));
    editor.calls.clear();
    editor.methods["OnCreate"] = {1, &createFn, {}};
    editor.withCode = c.code ? std::set<const vx::ClassFunction*>{&createFn} : std::set<const vx::ClassFunction*>{};
    editor.attachedCount[&createFn] = c.attached;
    std::vector<std::string> texts;
    std::size_t next = 0;
    sheet.confirm = [&](const std::string& caption, const std::string& text) {
      EXPECT_EQ(caption, "Delete OnCreate");
      texts.push_back(text);
      // Once the answers run out the reply is no, so a question too many does not read past the
      // end but shows up in the count.
      return next < c.answers.size() ? static_cast<bool>(c.answers[next++]) : false;
    };
    // Unlinks first, so that Link() is a real change of editor and the lists are built from this
    // round's state.
    sheet.setEditor(nullptr);
    Link();
    sheet.methodList->setCurrentItem(MethodRow("OnCreate"));
    // The method has its own function and so a delete button; the key therefore deletes here,
    // where for an attached method it detaches.
    sheet.MethodListKey(Qt::Key_Delete);
    EXPECT_EQ(static_cast<int>(texts.size()), c.asked);
    EXPECT_EQ(!editor.calls.empty() && editor.calls.back() == "delete OnCreate", c.deleted);
  }
}

}  // namespace
}  // namespace vide

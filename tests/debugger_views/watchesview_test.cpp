/*
 * Checks the Watches table: how edits, deletions and value boxes in the view turn into calls on
 * the model, and how the model's records show up as rows. The fixture loads two watches, so the
 * table starts with rows 0 and 1 and an empty entry row at 2. FakeWatches owns the records and
 * logs each change asked for, which lets a test tell a real request from a mere change on screen.
 * The view handles a finished edit from the event loop, so Edit settles before returning.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "debugger/views/factories.h"
#include "debugger/views/watchesview.h"
#include "tests/debugger_views/viewstest.h"

namespace vide {
namespace {

class FakeWatches : public WatchesModel {
public:
  // Held by pointer so that a record keeps its address when the list grows; the view and the tests
  // refer to records by address.
  std::vector<std::unique_ptr<Watch>> list;
  std::vector<std::string> calls;

  Watch& Add(std::string expression, std::optional<std::string> value = std::nullopt) {
    list.push_back(std::make_unique<Watch>(expression));
    list.back()->value = std::move(value);
    return *list.back();
  }
  std::vector<Watch*> Watches() override {
    std::vector<Watch*> out;
    for (auto& w : list) out.push_back(w.get());
    return out;
  }
  Watch* AddWatch(std::string_view expression) override {
    calls.push_back("add " + std::string(expression));
    // The new watch has its value at once, so the row can be filled right after the call.
    return &Add(std::string(expression), "42");
  }
  void ChangeWatch(Watch& w, std::string_view expression) override {
    calls.push_back("change " + std::string(expression));
    w.expression = std::string(expression);
    // An old value does not belong to the new expression. WatchType gives an empty type without a
    // value, so both cells go blank.
    w.value.reset();
  }
  void RemoveWatch(Watch& w) override {
    // Logged first, because the erase destroys the record that w refers to.
    calls.push_back("remove " + *w.expression);
    std::erase_if(list, [&](const auto& p) { return p.get() == &w; });
  }
  std::string WatchType(const Watch& w) override { return w.value ? "int" : ""; }
};

class WatchesViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureApp();
    model.Add("count", "3");
    model.Add("name", "two\nlines");
    view = CreateWatchesView(model, nullptr);
    view->LoadWatches();
  }
  void TearDown() override { delete view; }

  QString Cell(int row, int column) const {
    QTableWidgetItem* item = view->listBox()->item(row, column);
    return item ? item->text() : QString("<none>");
  }
  void Edit(int row, const QString& text) {
    // Setting the text makes the table report a changed item, as finishing an edit by hand would.
    view->listBox()->item(row, WatchesView::expression)->setText(text);
    test::Settle();
  }

  FakeWatches model;
  WatchesView* view = nullptr;
};

TEST(WatchValueDisplay, EscapesLineBreaksAndTabsAndCutsHugeValues) {
  EXPECT_EQ(WatchesView::DisplayValue("a\tb"), "a\\tb");
  EXPECT_EQ(WatchesView::DisplayValue("a\tb").size(), 4u);
  EXPECT_EQ(WatchesView::DisplayValue("x\r\ny"), "x\\r\\ny");
  EXPECT_EQ(WatchesView::DisplayValue(""), "");
  // Each line break takes two characters once escaped, so 9000 of them would give 18000 uncut. The
  // cut limits the displayed text, which is why both inputs end up at nearly the same length.
  EXPECT_EQ(WatchesView::DisplayValue(std::string(9000, '\n')).size(), 8196u);
  EXPECT_EQ(WatchesView::DisplayValue(std::string(9000, 'a')).size(), 8195u);
}

TEST_F(WatchesViewTest, WatchesSitAboveTheEntryRow) {
  ASSERT_EQ(view->listBox()->rowCount(), 3);
  EXPECT_EQ(Cell(0, WatchesView::expression), "count");
  EXPECT_EQ(Cell(0, WatchesView::type), "int");
  EXPECT_EQ(Cell(0, WatchesView::value), "3");
  EXPECT_EQ(Cell(1, WatchesView::value), "two\\nlines");
  EXPECT_EQ(view->entryRow(), 2);
  EXPECT_EQ(view->WatchOf(2), nullptr);
  // The record points back to the item in its row's first column; that link is how UpdateWatchRow
  // finds the row.
  EXPECT_EQ(model.list[0]->row, view->listBox()->item(0, 0));
  EXPECT_FALSE(view->listBox()->item(0, WatchesView::type)->flags() & Qt::ItemIsEditable);
}

TEST_F(WatchesViewTest, TypingIntoTheEntryRowAddsAWatchAndANewEntryRow) {
  Edit(2, "  total * 2 ");
  EXPECT_EQ(model.calls, std::vector<std::string>{"add total * 2"});
  ASSERT_EQ(view->listBox()->rowCount(), 4);
  // The former entry row now belongs to the new watch, and a fresh entry row below it becomes
  // current, ready for the next expression.
  EXPECT_EQ(view->WatchOf(2), model.list.back().get());
  EXPECT_EQ(model.list.back()->row, view->listBox()->item(2, 0));
  EXPECT_EQ(Cell(2, WatchesView::expression), "total * 2");
  EXPECT_EQ(Cell(2, WatchesView::value), "42");
  EXPECT_EQ(view->entryRow(), 3);
  EXPECT_EQ(view->listBox()->currentRow(), 3);
}

// A click into the selected entry row, then typing at once: the keys go
// into the new watch, none of them jumps to the row starting with it.
TEST_F(WatchesViewTest, TypingRightAfterAClickIntoTheSelectedEntryRowAddsThatWatch) {
  QTableWidget* list = view->listBox();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  list->setCurrentCell(view->entryRow(), WatchesView::expression);
  const QRect cell = list->visualRect(list->model()->index(view->entryRow(), WatchesView::expression));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  // The focus widget is looked up for each key, since the editor that opens takes the focus from
  // the list. If the first key went to the list, its search by typing could jump to the row
  // "name".
  for (char c : std::string("name2")) QTest::keyClick(QApplication::focusWidget(), c);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  test::Settle();
  EXPECT_EQ(model.calls, std::vector<std::string>{"add name2"});
  EXPECT_EQ(Cell(1, WatchesView::expression), "name");
}

// The record and its row stay and only their contents change, so the row count is still 3.
TEST_F(WatchesViewTest, EditingAnExpressionChangesItsWatchAndEmptiesTheValue) {
  Edit(0, "count + 1");
  EXPECT_EQ(model.calls, std::vector<std::string>{"change count + 1"});
  EXPECT_EQ(Cell(0, WatchesView::value), "");
  EXPECT_EQ(Cell(0, WatchesView::type), "");
  EXPECT_EQ(view->listBox()->rowCount(), 3);
}

TEST_F(WatchesViewTest, EmptyingAnExpressionRemovesItsWatchAndRow) {
  // Blanks count as empty after trimming. Row 0 goes, "name" moves up to it and the entry row
  // becomes row 1, which the steps below rely on.
  Edit(0, " ");
  EXPECT_EQ(model.calls, std::vector<std::string>{"remove count"});
  ASSERT_EQ(view->listBox()->rowCount(), 2);
  EXPECT_EQ(Cell(0, WatchesView::expression), "name");
  // The entry row only loses its value.
  model.calls.clear();
  view->listBox()->item(1, WatchesView::value)->setText("stale");
  Edit(1, "  ");
  EXPECT_TRUE(model.calls.empty());
  EXPECT_EQ(view->listBox()->rowCount(), 2);
  EXPECT_EQ(Cell(1, WatchesView::value), "");
}

TEST_F(WatchesViewTest, DeleteRemovesARowButNeverTheEntryRow) {
  // Row 2 is the entry row. Deleting it would leave no place to type a new watch, so the key does
  // nothing there.
  view->listBox()->setCurrentCell(2, 0);
  QTest::keyClick(view->listBox(), Qt::Key_Delete);
  EXPECT_EQ(view->listBox()->rowCount(), 3);
  EXPECT_TRUE(model.calls.empty());
  view->listBox()->setCurrentCell(1, 0);
  QTest::keyClick(view->listBox(), Qt::Key_Delete);
  EXPECT_EQ(model.calls, std::vector<std::string>{"remove name"});
  EXPECT_EQ(view->listBox()->rowCount(), 2);
  EXPECT_EQ(model.list.size(), 1u);
}

TEST_F(WatchesViewTest, SelectingAnotherRowEditsItsExpression) {
  view->listBox()->setCurrentCell(0, WatchesView::value);
  view->listBox()->setCurrentCell(1, WatchesView::value);
  EXPECT_EQ(view->listBox()->currentRow(), 1);
  // The selection asked for the value column, but moving to another row puts the current cell on
  // the expression.
  EXPECT_EQ(view->listBox()->currentColumn(), WatchesView::expression);
}

TEST_F(WatchesViewTest, RowsOfRecordsTheModelNoLongerListsAreNeverHandedBack) {
  // Records the model no longer lists (kept alive here, so that no new
  // record takes their address).
  std::vector<std::unique_ptr<Watch>> gone = std::move(model.list);
  // A moved-from vector is not guaranteed to be empty, so it is cleared explicitly.
  model.list.clear();
  // Row 0 still refers to a record the model has dropped. The edit therefore adds "other" as a new
  // watch instead of changing the old one, and the row is reused.
  Edit(0, "other");
  view->listBox()->setCurrentCell(1, 0);
  // Row 1's record is gone from the model too, so the row disappears without a remove call: three
  // rows become two.
  QTest::keyClick(view->listBox(), Qt::Key_Delete);
  view->listBox()->editItem(view->listBox()->item(0, WatchesView::value));
  EXPECT_EQ(model.calls, std::vector<std::string>{"add other"});  // the row counts as one without watch
  EXPECT_EQ(view->listBox()->rowCount(), 2);
}

TEST_F(WatchesViewTest, UpdateAndClear) {
  Watch& w = *model.list[0];
  w.value = "7";
  // Changing the record does not touch the table by itself; the cell follows with this call.
  view->UpdateWatchRow(w);
  EXPECT_EQ(Cell(0, WatchesView::value), "7");
  view->Clear();
  EXPECT_EQ(view->listBox()->rowCount(), 1);
  // Clear empties the table down to the entry row and unlinks the records, but the model keeps
  // them. With no link left, the update below must neither fail nor write into the entry row.
  EXPECT_EQ(w.row, nullptr);
  view->UpdateWatchRow(w);  // no row any more
  EXPECT_EQ(view->listBox()->rowCount(), 1);
  EXPECT_EQ(Cell(0, WatchesView::expression), "");
}

TEST_F(WatchesViewTest, AValueOfSeveralLinesOpensReadOnlyFourRowsHighInsideTheList) {
  view->resize(500, 240);
  view->show();
  QTableWidget* list = view->listBox();
  QTableWidgetItem* item = list->item(1, WatchesView::value);
  list->setCurrentItem(item);
  list->editItem(item);
  // The box is found by its object name, so that name must stay the same in the view.
  auto* box = list->findChild<QPlainTextEdit*>("watchValueBox");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isReadOnly());
  EXPECT_EQ(box->toPlainText(), "two\nlines");
  const int rowH = list->visualItemRect(item).height();
  // With rows 24 pixels high, for example, the box is 4 * 24 + 2 = 98 pixels high.
  EXPECT_EQ(box->height(), 4 * rowH + 2);
  QRect inside = list->viewport()->rect();
  EXPECT_TRUE(inside.contains(box->geometry())) << box->geometry().y() << "+" << box->height();
  // Closing the box stores nothing.
  QTest::keyClick(box, Qt::Key_Escape);
  test::Settle();
  // The full value still has its real line break; the escaped form is for the table cell alone.
  EXPECT_EQ(*model.list[1]->value, "two\nlines");
  EXPECT_TRUE(model.calls.empty());

  // A one-line value opens in a read-only line.
  item = list->item(0, WatchesView::value);
  list->setCurrentItem(item);
  list->editItem(item);
  auto* line = list->findChild<QLineEdit*>("watchValueLine");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isReadOnly());
  EXPECT_EQ(line->text(), "3");
}

TEST_F(WatchesViewTest, AValueBoxNearTheBottomMovesUpToStayInsideTheList) {
  // With the two from the fixture this makes ten watches, so the entry row is row 10 and the last
  // watch sits in row 9.
  for (int i = 0; i < 8; ++i) view->AddWatchRow(model.Add("w" + std::to_string(i), "a\nb"));
  view->resize(500, 240);
  view->show();
  test::Settle();
  QTableWidget* list = view->listBox();
  const int row = view->entryRow() - 1;
  list->scrollToBottom();
  QTableWidgetItem* item = list->item(row, WatchesView::value);
  QRect cell = list->visualItemRect(item);
  // The box is about four rows high and starts at its cell, so it needs three more rows below. The
  // test means something only if they are not there.
  ASSERT_GT(cell.bottom() + 3 * cell.height(), list->viewport()->height());  // it would reach past the bottom
  list->setCurrentItem(item);
  list->editItem(item);
  auto* box = list->findChild<QPlainTextEdit*>("watchValueBox");
  ASSERT_NE(box, nullptr);
  // QRect's bottom is the last row inside the rectangle, so the box ends exactly at the viewport's
  // lower edge. It is moved up, not made shorter, as the height check confirms.
  EXPECT_EQ(box->geometry().bottom(), list->viewport()->height() - 1);
  EXPECT_EQ(box->height(), 4 * cell.height() + 2);
}

}  // namespace
}  // namespace vide

/*
 * Drives the breakpoints view through its cells, keys and mouse, against a model kept in memory.
 * The fixture fills the model first, then creates the view on it and loads the rows. An edit
 * travels from the cell to the view and on to the model, which writes the request down as text;
 * tests compare that list with what the cells show afterwards. Removal also runs the other way,
 * since the model calls back into the view to drop the row. The model therefore needs its view
 * pointer before the first removal, and the view is deleted while the model still exists.
 */
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "debugger/views/breakpointsview.h"
#include "debugger/views/factories.h"
#include "settings/colorscheme.h"
#include "tests/debugger_views/viewstest.h"

namespace vide {
namespace {

class FakeBreakpoints : public BreakpointsModel {
public:
  // Each record has its own heap allocation, so pointers to it stay valid while the vector grows,
  // until the record is erased.
  std::vector<std::unique_ptr<Breakpoint>> list;
  std::vector<std::string> calls;
  BreakpointsView* view = nullptr;

  Breakpoint& Add(std::string path, int line, BreakpointType type = BreakpointType::user) {
    auto b = std::make_unique<Breakpoint>();
    b->absoluteFilePath = std::move(path);
    b->line = line;
    b->type = type;
    list.push_back(std::move(b));
    return *list.back();
  }

  // Hands out every record, internal ones included, so leaving those without a row is up to the
  // view.
  std::vector<Breakpoint*> UserBreakpoints() override {
    std::vector<Breakpoint*> out;
    for (auto& b : list) out.push_back(b.get());
    return out;
  }
  std::string UserLocation(const Breakpoint& b) override { return b.absoluteFilePath + ":" + std::to_string(b.line); }
  // Only records the request and leaves the breakpoint alone, which lets a test see the cell
  // return to the old location. A null b stands for a row that has no breakpoint.
  void ChangeBreakpoint(Breakpoint* b, std::string_view location) override {
    calls.push_back(std::string(b ? "location " : "location(no breakpoint) ") + std::string(location));
  }
  void ChangeBreakpointCondition(Breakpoint& b, std::optional<std::string_view> c) override {
    calls.push_back("condition " + (c ? std::string(*c) : std::string("<none>")));
    if (c) b.condition = std::make_unique<Watch>(*c);
    else b.condition.reset();
  }
  void ChangeBreakpointIgnore(Breakpoint& b, int n) override {
    calls.push_back("ignore " + std::to_string(n));
    b.ignore = n;
  }
  void ChangeBreakpointLevel(Breakpoint& b, int n) override {
    calls.push_back("level " + std::to_string(n));
    b.level = n;
  }
  void RemoveBreakpoint(Breakpoint& b) override {
    calls.push_back("remove " + UserLocation(b));
    // The row goes first, while b is still alive. The erase below destroys the record, so b must
    // not be used after it.
    view->RemoveBreakpointRow(b);
    std::erase_if(list, [&](const auto& p) { return p.get() == &b; });
  }
  void GoToCodeLocation(std::string_view location) override { calls.push_back("goto " + std::string(location)); }
};

class BreakpointsViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt needs its application object before any widget is created.
    test::EnsureApp();
    first = &model.Add("/src/app/main.c", 12);
    first->hits = 3;
    first->breaks = 2;
    first->ignore = 4;
    first->level = 0;
    first->condition = std::make_unique<Watch>("i > 2");
    second = &model.Add("/src/app/util.c", 40);
    // A third record that must not show up: the model holds three breakpoints, the view two rows.
    model.Add("/src/app/main.c", 1, BreakpointType::internalMain);
    view = CreateBreakpointsView(model, nullptr);
    // RemoveBreakpoint uses this pointer without a null check, so it is set before any test can
    // delete a row.
    model.view = view;
    view->LoadBreakpoints();
  }
  // The view was created without a parent, so nothing else deletes it. TearDown runs before the
  // fixture's members are destroyed, so the model outlives the view.
  void TearDown() override { delete view; }

  QString Cell(int row, int column) const {
    QTableWidgetItem* item = view->listBox()->item(row, column);
    return item ? item->text() : QString("<none>");
  }
  void Edit(int row, int column, const QString& text) {
    // Changes the item directly, without opening an editor, so input limits of the editor do not
    // apply and text such as "abc" reaches the view. The cell must already have an item.
    view->listBox()->item(row, column)->setText(text);
    test::Settle();
  }

  FakeBreakpoints model;
  Breakpoint* first = nullptr;
  Breakpoint* second = nullptr;
  BreakpointsView* view = nullptr;
};

TEST_F(BreakpointsViewTest, RowsShowTheUserBreakpointsInListOrder) {
  ASSERT_EQ(view->listBox()->rowCount(), 2);  // the internal breakpoint has no row
  EXPECT_EQ(Cell(0, BreakpointsView::location), "/src/app/main.c:12");  // slashes, as the parser reads them back
  EXPECT_EQ(Cell(0, BreakpointsView::hits), "3");
  EXPECT_EQ(Cell(0, BreakpointsView::breaks), "2");
  EXPECT_EQ(Cell(0, BreakpointsView::ignore), "4");
  EXPECT_EQ(Cell(0, BreakpointsView::level), "0");
  EXPECT_EQ(Cell(0, BreakpointsView::condition), "i > 2");
  // No ignore count, no level, no condition: empty cells.
  EXPECT_EQ(Cell(1, BreakpointsView::ignore), "");
  EXPECT_EQ(Cell(1, BreakpointsView::level), "");
  EXPECT_EQ(Cell(1, BreakpointsView::condition), "");
  // The link is checked both ways: the breakpoint's row is the item in column 0, and BreakpointOf
  // finds the record from the row number.
  EXPECT_EQ(first->row, view->listBox()->item(0, 0));
  EXPECT_EQ(view->BreakpointOf(1), second);

  QStringList headers;
  for (int c = 0; c < BreakpointsView::columnCount; ++c) headers << view->listBox()->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers, QStringList({"Location", "Hits", "Breaks", "Ignore Count", "Stack Depth", "Condition"}));
}

TEST_F(BreakpointsViewTest, HitsAndBreaksCannotBeEdited) {
  for (int c = 0; c < BreakpointsView::columnCount; ++c) {
    bool editable = view->listBox()->item(0, c)->flags() & Qt::ItemIsEditable;
    EXPECT_EQ(editable, c != BreakpointsView::hits && c != BreakpointsView::breaks) << c;
  }
}

// Blanks around a number are dropped, so " 7 " is sent and shown as 7. The columns differ below
// zero: an ignore count of -3 becomes 0, while a depth of -2 is passed on unchanged; both leave
// the cell empty. Text that is no whole number, or 99999999999, which does not fit a 32-bit int,
// brings the old value back and signals a refusal.
TEST_F(BreakpointsViewTest, IgnoreCountsAndStackDepthsAreReadAsWholeNumbers) {
  struct Case {
    int column;
    const char* typed;
    const char* shown;
    const char* call;  // null: refused, nothing changes
  } cases[] = {
      {BreakpointsView::ignore, "5", "5", "ignore 5"},
      {BreakpointsView::ignore, " 7 ", "7", "ignore 7"},
      {BreakpointsView::ignore, "0", "", "ignore 0"},
      {BreakpointsView::ignore, "-3", "", "ignore 0"},
      {BreakpointsView::ignore, "   ", "", "ignore 0"},
      {BreakpointsView::ignore, "abc", "4", nullptr},
      {BreakpointsView::ignore, "5x", "4", nullptr},
      {BreakpointsView::ignore, "99999999999", "4", nullptr},
      {BreakpointsView::level, "   ", "", "level -1"},
      {BreakpointsView::level, "0", "0", "level 0"},
      {BreakpointsView::level, "-2", "", "level -2"},
      {BreakpointsView::level, "3", "3", "level 3"},
      {BreakpointsView::level, "deep", "5", nullptr},
  };
  for (const Case& c : cases) {
    // Accepted cases change the record, so each round starts again from 4 and 5; these are the
    // values a refused edit must show again.
    first->ignore = 4;
    first->level = 5;
    view->UpdateBreakpointRow(*first);
    model.calls.clear();
    // A new spy per case starts its count at zero.
    QSignalSpy refused(view, &BreakpointsView::InputRefused);
    Edit(0, c.column, c.typed);
    EXPECT_EQ(Cell(0, c.column), c.shown) << c.typed;
    if (c.call) {
      EXPECT_EQ(model.calls, std::vector<std::string>{c.call}) << c.typed;
      EXPECT_EQ(refused.count(), 0);
    } else {
      EXPECT_TRUE(model.calls.empty()) << c.typed;
      EXPECT_EQ(refused.count(), 1) << c.typed;
    }
  }
}

TEST_F(BreakpointsViewTest, ConditionsAreTrimmedAndAnEmptyOneRemovesTheCondition) {
  Edit(1, BreakpointsView::condition, "  n == 3 ");
  Edit(0, BreakpointsView::condition, " ");
  // The calls appear in the order of the edits, row 1 before row 0. The blank text arrives as no
  // value, not as an empty condition.
  EXPECT_EQ(model.calls, (std::vector<std::string>{"condition n == 3", "condition <none>"}));
  EXPECT_EQ(Cell(1, BreakpointsView::condition), "n == 3");
  EXPECT_EQ(first->condition, nullptr);
}

TEST_F(BreakpointsViewTest, TypingALocationIntoTheLastRowAddsAnEmptyRowBelowIt) {
  Edit(1, BreakpointsView::location, "/src/app/util.c:41");
  ASSERT_EQ(view->listBox()->rowCount(), 3);
  EXPECT_EQ(view->BreakpointOf(2), nullptr);
  EXPECT_EQ(Cell(2, BreakpointsView::location), "");
  EXPECT_EQ(model.calls, std::vector<std::string>{"location /src/app/util.c:41"});
  // The model left the breakpoint where it was: the cell shows what it holds.
  EXPECT_EQ(Cell(1, BreakpointsView::location), "/src/app/util.c:40");

  // The typed row gets no breakpoint of its own.
  model.calls.clear();
  // Row 2 is now the last one, so typing there adds another empty row, making four, although the
  // model is only asked with a null breakpoint.
  Edit(2, BreakpointsView::location, "other.c:3");
  EXPECT_EQ(model.calls, std::vector<std::string>{"location(no breakpoint) other.c:3"});
  EXPECT_EQ(view->BreakpointOf(2), nullptr);
  EXPECT_EQ(view->listBox()->rowCount(), 4);
}

// Blanks alone count as empty. The view asks the model, the model calls RemoveBreakpointRow, and
// the second breakpoint moves up to row 0.
TEST_F(BreakpointsViewTest, EmptyingALocationRemovesItsBreakpointAndRow) {
  Edit(0, BreakpointsView::location, "  ");
  EXPECT_EQ(model.calls, std::vector<std::string>{"remove /src/app/main.c:12"});
  ASSERT_EQ(view->listBox()->rowCount(), 1);
  EXPECT_EQ(view->BreakpointOf(0), second);
}

TEST_F(BreakpointsViewTest, RowsWithoutBreakpointIgnoreEmptyingAndDelete) {
  Edit(1, BreakpointsView::location, "x.c:1");  // adds the empty row 2
  model.calls.clear();
  Edit(2, BreakpointsView::location, "");
  Edit(2, BreakpointsView::ignore, "5");
  view->listBox()->setCurrentCell(2, 0);
  QTest::keyClick(view->listBox(), Qt::Key_Delete);
  // Looks only for calls that begin with "remove"; rfind with position 0 matches at the start of
  // the string alone. Other calls would not fail this check.
  EXPECT_TRUE(std::none_of(model.calls.begin(), model.calls.end(),
                           [](const std::string& c) { return c.rfind("remove", 0) == 0; }));
  EXPECT_EQ(view->listBox()->rowCount(), 3);
}

TEST_F(BreakpointsViewTest, DeleteRemovesTheCurrentRowsBreakpoint) {
  // The current column is not the location, as Delete acts on the whole row.
  view->listBox()->setCurrentCell(1, 2);
  QTest::keyClick(view->listBox(), Qt::Key_Delete);
  EXPECT_EQ(model.calls, std::vector<std::string>{"remove /src/app/util.c:40"});
  EXPECT_EQ(view->listBox()->rowCount(), 1);
  // Three records minus the removed one: the internal breakpoint is still in the model.
  EXPECT_EQ(model.list.size(), 2u);
}

TEST_F(BreakpointsViewTest, EnterAndDoubleClickGoToTheLocation) {
  view->listBox()->setCurrentCell(1, 3);
  // Qt has separate codes for the main Return key and the keypad's Enter, so both are tried.
  QTest::keyClick(view->listBox(), Qt::Key_Return);
  view->listBox()->setCurrentCell(0, 0);
  QTest::keyClick(view->listBox(), Qt::Key_Enter);
  // The view is shown and settled first because the clicks below need the cell's laid-out
  // position.
  view->show();
  test::Settle();
  QTableWidget* list = view->listBox();
  QRect cell = list->visualItemRect(list->item(1, 1));
  // A double-click: press and release, then the second press.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  // The mouse adds just one entry, so the single click before the double-click must not navigate.
  EXPECT_EQ(model.calls, (std::vector<std::string>{"goto /src/app/util.c:40", "goto /src/app/main.c:12",
                                                    "goto /src/app/util.c:40"}));
}

TEST_F(BreakpointsViewTest, TheCellEditorCommitsOnEnterAndCancelsOnEscape) {
  view->show();
  view->activateWindow();
  QTableWidget* list = view->listBox();
  list->setFocus();
  QTableWidgetItem* item = list->item(1, BreakpointsView::ignore);

  list->setCurrentItem(item);
  list->editItem(item);
  // The open editor is a child widget of the list, so it can be found by its type.
  auto* editor = list->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // Letters do not get into a count at all.
  QTest::keyClicks(editor, "1x2");
  EXPECT_EQ(editor->text(), "12");
  QTest::keyClick(editor, Qt::Key_Escape);
  test::Settle();
  // Escape drops the typed 12: the cell is empty as before and the model hears nothing.
  EXPECT_EQ(item->text(), "");
  EXPECT_TRUE(model.calls.empty());

  list->editItem(item);
  // Looked up anew, since the earlier pointer belonged to the cancelled edit.
  editor = list->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "6");
  QTest::keyClick(editor, Qt::Key_Return);
  test::Settle();
  EXPECT_EQ(model.calls, std::vector<std::string>{"ignore 6"});
  EXPECT_EQ(second->ignore, 6);

  // Leaving the cell commits too.
  QTableWidgetItem* cond = list->item(1, BreakpointsView::condition);
  list->setCurrentItem(cond);
  list->editItem(cond);
  editor = list->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "k != 0");
  list->setFocus();
  // The focus event is also sent by hand, so the commit does not depend on the window really
  // having the focus. The condition must still reach the model once, not twice.
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(editor, &out);
  test::Settle();
  EXPECT_EQ(model.calls, (std::vector<std::string>{"ignore 6", "condition k != 0"}));
}

TEST_F(BreakpointsViewTest, UpdateRemoveAndClearKeepRowsAndLinksInStep) {
  QSignalSpy changed(view, &BreakpointsView::BreakpointRowsChanged);
  second->hits = 9;
  view->UpdateBreakpointRow(*second);
  EXPECT_EQ(Cell(1, BreakpointsView::hits), "9");

  view->RemoveBreakpointRow(*first);
  EXPECT_EQ(first->row, nullptr);
  EXPECT_EQ(view->listBox()->rowCount(), 1);
  // first still exists in the model but its row link is null, so the update must neither fail nor
  // bring the row back.
  view->UpdateBreakpointRow(*first);  // no row any more: nothing
  EXPECT_EQ(view->listBox()->rowCount(), 1);

  view->Clear();
  EXPECT_EQ(view->listBox()->rowCount(), 0);
  EXPECT_EQ(second->row, nullptr);
  // Two signals in total for the two updates, the removal and the clear.
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(BreakpointsViewTest, ClosingHidesAndEscapeReturnsToTheDocument) {
  QSignalSpy layout(view, &DebugDockView::VisibilityChangedByUser);
  QSignalSpy escape(view, &DebugDockView::EscapePressed);
  view->Show();
  EXPECT_TRUE(view->isVisible());
  EXPECT_FALSE(view->close());  // refused: docked views never close
  EXPECT_FALSE(view->isVisible());
  // Show and the refused close together account for the two signals.
  EXPECT_EQ(layout.count(), 2);
  QTest::keyClick(view->listBox(), Qt::Key_Escape);
  EXPECT_EQ(escape.count(), 1);
  // Once the parent is closing, the same close call is accepted.
  view->SetParentClosing(true);
  view->Show();
  EXPECT_TRUE(view->close());
}

TEST_F(BreakpointsViewTest, RowsOfRecordsTheModelNoLongerListsAreNeverHandedBack) {
  // The workspace went without the view being cleared.
  model.list.clear();
  Edit(0, BreakpointsView::ignore, "5");
  Edit(1, BreakpointsView::location, "");
  view->listBox()->setCurrentCell(0, 0);
  QTest::keyClick(view->listBox(), Qt::Key_Delete);
  EXPECT_TRUE(model.calls.empty());
  view->Clear();
  EXPECT_EQ(view->listBox()->rowCount(), 0);
}

TEST_F(BreakpointsViewTest, TheListTakesTheSchemesColours) {
  auto schemes = MakeBuiltInColorSchemes();
  ASSERT_FALSE(schemes.empty());
  const IDEColorScheme& scheme = *schemes.front();
  view->ApplyColorScheme(scheme);
  QPalette p = view->listBox()->palette();
  // rgb() carries the alpha in its top byte; the mask leaves the 0xRRGGBB part to compare, so
  // 0xFF102030 becomes 0x102030.
  EXPECT_EQ(p.color(QPalette::Base).rgb() & 0xFFFFFF, scheme.viewsBackground);
  EXPECT_EQ(p.color(QPalette::Text).rgb() & 0xFFFFFF, scheme.viewsText);
  EXPECT_EQ(p.color(QPalette::Highlight).rgb() & 0xFFFFFF, scheme.selectionColor);
  EXPECT_EQ(p.color(QPalette::HighlightedText).rgb() & 0xFFFFFF, scheme.selectionText);
}

}  // namespace
}  // namespace vide

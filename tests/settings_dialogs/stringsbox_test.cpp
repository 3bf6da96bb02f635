// The list-editing controls: the trailing row, add/edit/remove/move, and the
// one notification when the focus leaves the control.
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "settings/dialogs/stringsbox.h"

using namespace vide;
using namespace vide::dialogs;

namespace {

// A window holding the control and another focusable box.
struct Host {
  // The window is the parent of all three controls and deletes them with itself, so the raw
  // pointers below are valid for the life of the Host and nothing here deletes them.
  QWidget window;
  StringsBox* box;
  NamedStringsBox* named;
  QLineEdit* other;
  // Both list controls add to this one counter, so a test that changes both cannot tell from it
  // which one notified.
  int notified = 0;
  Host() {
    auto* layout = new QVBoxLayout(&window);
    box = new StringsBox(&window);
    named = new NamedStringsBox(&window);
    other = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(named);
    layout->addWidget(other);
    box->NotifyModified = [this](ListEditBox&) { ++notified; return true; };
    named->NotifyModified = [this](ListEditBox&) { ++notified; return true; };
    window.resize(400, 400);
  }
  // Tests that depend on real focus call this first, because Qt moves the keyboard focus only
  // within an active window. A failed ASSERT returns from this function alone; the calling test
  // runs on.
  void Show() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

// Column 0 of all rows, the trailing one included, so expected lists end in "". strings() leaves
// that empty row out, which is why the tests compare both.
std::vector<std::string> Rows(const ListEditBox& b) {
  std::vector<std::string> out;
  for (int r = 0; r < b.rowCount(); ++r) out.push_back(b.cellText(r, 0).toStdString());
  return out;
}

// Writes to the item directly, without an editor or any focus change. The cell must already hold
// an item, since item() gives null otherwise.
void Edit(ListEditBox& b, int row, int column, const QString& text) { b.list->item(row, column)->setText(text); }

}  // namespace

// Two strings make three rows. Setting an empty list must go back to one row and not to none, or
// there would be no place to type a first entry.
TEST(StringsBox, EmptyListShowsOnlyTheTrailingRow) {
  Host h;
  h.box->setStrings({"a", "b"});
  EXPECT_EQ(h.box->rowCount(), 3);
  h.box->setStrings({});
  EXPECT_EQ(h.box->rowCount(), 1);
  EXPECT_TRUE(h.box->strings().empty());
  h.named->setNamedStrings({});
  EXPECT_EQ(h.named->rowCount(), 1);
  EXPECT_TRUE(h.named->namedStrings().empty());
}

// With an empty list row 0 is the trailing row, so the edit turns it into an entry and a new row 1
// appears below. strings() returns the path with forward slashes although it was typed with
// backslashes.
TEST(StringsBox, TypingIntoTheTrailingRowAddsARowAndNotifiesOnceOnLeaving) {
  Host h;
  h.box->setStrings({});
  Edit(*h.box, 0, 0, "C:\\sdk\\include");
  EXPECT_EQ(h.box->rowCount(), 2);
  EXPECT_EQ(h.box->cellText(1, 0), "");
  EXPECT_EQ(h.notified, 0);  // not while the focus is inside
  // Called directly in place of a real focus loss, so this test needs no window on screen.
  h.box->OnActivate(false);
  EXPECT_EQ(h.notified, 1);
  EXPECT_TRUE(h.box->modifiedDocument);
  EXPECT_EQ(h.box->strings(), std::vector<std::string>{"C:/sdk/include"});
  h.box->OnActivate(false);  // nothing changed since
  EXPECT_EQ(h.notified, 1);
}

TEST(StringsBox, RealFocusMovesNotifyOnlyWhenLeavingTheControl) {
  Host h;
  h.Show();
  h.box->setStrings({"one"});
  h.box->list->setFocus();
  h.box->list->setCurrentCell(0, 0);
  h.box->list->editItem(h.box->list->item(0, 0));
  // The cell's open editor is a child of the list's viewport, so the recursive search finds it.
  auto* editor = h.box->list->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("two");
  // Clicking elsewhere inside the control ends the edit but does not notify.
  h.box->list->setFocus();
  // Queued events must run before the count is read; without this a 0 could merely mean that a
  // notification was still waiting.
  QApplication::processEvents();
  EXPECT_EQ(h.notified, 0);
  h.other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(h.notified, 1);
  EXPECT_EQ(h.box->strings(), std::vector<std::string>{"two"});
}

// The focus goes from the open cell editor straight to another box. The typed text must be stored
// before the control notifies, or the one notification would come with the old list.
TEST(StringsBox, LeavingWhileAnEditIsOpenKeepsTheEdit) {
  Host h;
  h.Show();
  h.box->setStrings({});
  h.box->list->setFocus();
  h.box->AddClicked();  // starts editing the trailing row
  auto* editor = h.box->list->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("/usr/include");
  h.other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(h.notified, 1);
  EXPECT_EQ(h.box->strings(), std::vector<std::string>{"/usr/include"});
  EXPECT_EQ(h.box->rowCount(), 2);
}

// Emptying row 1 takes "b" out, so index 2 in the second edit is already the trailing row, not
// "c".
TEST(StringsBox, EmptyingAMiddleRowDeletesItButTheTrailingRowStays) {
  Host h;
  h.box->setStrings({"a", "b", "c"});
  Edit(*h.box, 1, 0, "");
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"a", "c", ""}));
  Edit(*h.box, 2, 0, "");
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"a", "c", ""}));
}

// A new control already has its trailing row, so the first edit needs no setStrings. Loading
// values is no user change: it drops the mark left by "x", and leaving the control then notifies
// nobody.
TEST(StringsBox, SettersClearTheModifiedMark) {
  Host h;
  Edit(*h.box, 0, 0, "x");
  EXPECT_TRUE(h.box->listModified());
  h.box->setStrings({"y"});
  EXPECT_FALSE(h.box->listModified());
  h.box->OnActivate(false);
  EXPECT_EQ(h.notified, 0);
}

// Row 1 is the trailing row at first; the name "HALF" makes it an entry and adds row 2, giving
// three rows but still one returned pair. Once the value is there too, two pairs come back.
TEST(NamedStringsBox, ANameWithoutValueStaysButIsNotReturned) {
  Host h;
  h.named->setNamedStrings({NamedString("PATH", "/bin")});
  Edit(*h.named, 1, 0, "HALF");
  EXPECT_EQ(h.named->rowCount(), 3);
  std::vector<NamedString> got = h.named->namedStrings();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], NamedString("PATH", "/bin"));
  Edit(*h.named, 1, 1, "done");
  EXPECT_EQ(h.named->namedStrings().size(), 2u);
  // Emptying both cells of an entry deletes the row.
  Edit(*h.named, 0, 0, "");
  // The name of row 0 is gone but its value "/bin" remains, so the row stays until that is emptied
  // as well.
  EXPECT_EQ(h.named->rowCount(), 3);
  Edit(*h.named, 0, 1, "");
  EXPECT_EQ(h.named->rowCount(), 2);
  h.named->OnActivate(false);
  EXPECT_EQ(h.notified, 1);
}

// Moves and removals on a, b, c plus the trailing row.
TEST(StringsBox, ButtonsNeverMoveOrDeleteTheTrailingRow) {
  struct Case {
    const char* what;
    int current;
    // A pointer to a member of the base class, so one loop can run all three button actions on a
    // StringsBox.
    void (ListEditBox::*action)();
    std::vector<std::string> rows;
    bool modified;
  };
  // Rows 0 to 2 hold a, b, c and row 3 is the trailing one. Moving "c" down from row 2 would put
  // it below the trailing row, so the list stays as it is and is not marked as modified.
  const Case cases[] = {
      {"remove trailing", 3, &ListEditBox::RemoveClicked, {"a", "b", "c", ""}, false},
      {"remove middle", 1, &ListEditBox::RemoveClicked, {"a", "c", ""}, true},
      {"up on first", 0, &ListEditBox::UpClicked, {"a", "b", "c", ""}, false},
      {"up on trailing", 3, &ListEditBox::UpClicked, {"a", "b", "c", ""}, false},
      {"up on middle", 1, &ListEditBox::UpClicked, {"b", "a", "c", ""}, true},
      {"down on last entry", 2, &ListEditBox::DownClicked, {"a", "b", "c", ""}, false},
      {"down on trailing", 3, &ListEditBox::DownClicked, {"a", "b", "c", ""}, false},
      {"down on first", 0, &ListEditBox::DownClicked, {"b", "a", "c", ""}, true},
  };
  for (const Case& c : cases) {
    // A new Host for each case, so that neither the rows nor the modified mark carry over.
    Host h;
    h.box->setStrings({"a", "b", "c"});
    h.box->list->setCurrentCell(c.current, 0);
    (h.box->*c.action)();
    EXPECT_EQ(Rows(*h.box), c.rows) << c.what;
    EXPECT_EQ(h.box->listModified(), c.modified) << c.what;
  }
}

TEST(StringsBox, KeysOfTheList) {
  Host h;
  h.Show();
  h.box->setStrings({"a", "b", "c"});
  h.box->list->setFocus();
  h.box->list->setCurrentCell(3, 0);
  QTest::keyClick(h.box->list, Qt::Key_Delete);
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"a", "b", "c", ""}));
  h.box->list->setCurrentCell(0, 0);
  QTest::keyClick(h.box->list, Qt::Key_Delete);
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"b", "c", ""}));
  h.box->list->setCurrentCell(1, 0);
  QTest::keyClick(h.box->list, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"c", "b", ""}));
  // The current row follows the moved entry, so the next key press acts on "c" again and not on
  // the row that took its place.
  EXPECT_EQ(h.box->list->currentRow(), 0);
  QTest::keyClick(h.box->list, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"b", "c", ""}));
  QTest::keyClick(h.box->list, Qt::Key_Down, Qt::ControlModifier);  // onto the trailing row: refused
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"b", "c", ""}));
}

// The typed path loses its closing slash. A DirectoriesBox works here without a Host because
// neither focus nor notification matters.
TEST(DirectoriesBox, EditedPathsAreCleaned) {
  DirectoriesBox box;
  box.list->item(0, 0)->setText("/usr/lib/");
  EXPECT_EQ(box.strings(), std::vector<std::string>{"/usr/lib"});
}

TEST(StringsBox, DraggingRowsKeepsTheTrailingRowLast) {
  struct Case {
    const char* what;
    // Row numbers before the move, with 3 for the trailing row; -1 as target stands for a drop
    // below all rows.
    int from, to;
    std::vector<std::string> rows;
  };
  // Moving 0 to 2 takes "a" out, leaving b, c, and puts it back at index 2: b, c, a. A drop on row
  // 3 or on -1 ends at the same last entry place, above the trailing row.
  const Case cases[] = {
      {"trailing row dragged", 3, 0, {"a", "b", "c", ""}},
      {"first onto last entry", 0, 2, {"b", "c", "a", ""}},
      {"dropped on the trailing row", 0, 3, {"b", "c", "a", ""}},
      {"dropped below every row", 1, -1, {"a", "c", "b", ""}},
      {"last onto first", 2, 0, {"c", "a", "b", ""}},
  };
  for (const Case& c : cases) {
    Host h;
    h.box->setStrings({"a", "b", "c"});
    h.box->DropRow(c.from, c.to);
    EXPECT_EQ(Rows(*h.box), c.rows) << c.what;
  }
}

TEST(StringsBox, DraggingWithTheMouse) {
  Host h;
  h.Show();
  h.box->setStrings({"a", "b", "c"});
  // visualItemRect gives viewport coordinates, so the mouse events must go to the viewport and not
  // to the list around it.
  QWidget* viewport = h.box->list->viewport();
  const QPoint from = h.box->list->visualItemRect(h.box->list->item(0, 0)).center();
  const QPoint to = h.box->list->visualItemRect(h.box->list->item(3, 0)).center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  // Built by hand so that the left button counts as held during the move: the button argument is
  // NoButton, as for every mouse move, and the held state is in the next one.
  QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"b", "c", "a", ""}));
  EXPECT_TRUE(h.box->listModified());
}

namespace {

// The warnings Qt prints while it lives.
struct QtWarnings {
  // Qt takes a plain function pointer as handler, so the lambda can capture nothing and reaches
  // the lines through this static list. It outlives each object, hence the clear() in the
  // constructor.
  static QStringList& Lines() {
    static QStringList lines;
    return lines;
  }
  QtMessageHandler previous;
  QtWarnings() {
    Lines().clear();
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtWarningMsg || type == QtCriticalMsg) Lines().push_back(text);
    });
  }
  ~QtWarnings() { qInstallMessageHandler(previous); }
};

// Edits a cell through its editor as the user does: opens it, types, ends
// it with `key` (Return, Tab) or by moving the focus away.
void TypeIntoCell(Host& h, ListEditBox& b, int row, const QString& text, int key) {
  b.list->setFocus();
  b.list->setCurrentCell(row, 0);
  b.list->editItem(b.list->item(row, 0));
  // Asks for the editor of exactly this cell; a search by type could return an earlier editor that
  // is closed but not yet deleted.
  auto* editor = qobject_cast<QLineEdit*>(b.list->indexWidget(b.list->model()->index(row, 0)));
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  // Typing an empty text would send no key at all and leave the old text in place, so the selected
  // text is deleted instead.
  if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
  else QTest::keyClicks(editor, text);
  if (key) QTest::keyClick(editor, static_cast<Qt::Key>(key));
  else h.other->setFocus();
  QApplication::processEvents();
}

}  // namespace

TEST(StringsBox, EditingThroughTheEditorAddsAndRemovesRowsWithoutQtComplaining) {
  Host h;
  h.Show();
  // Installed after Show(), so warnings from bringing up the window do not count.
  QtWarnings warnings;
  h.box->setStrings({"a", "b"});
  TypeIntoCell(h, *h.box, 2, "c", Qt::Key_Return);  // the trailing row: a new one below
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"a", "b", "c", ""}));
  TypeIntoCell(h, *h.box, 0, "", Qt::Key_Return);  // emptied: the row goes
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"b", "c", ""}));
  TypeIntoCell(h, *h.box, 2, "d", Qt::Key_Tab);
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"b", "c", "d", ""}));
  TypeIntoCell(h, *h.box, 1, "", 0);  // the focus leaves while the editor is open
  EXPECT_EQ(Rows(*h.box), (std::vector<std::string>{"b", "d", ""}));
  EXPECT_EQ(h.box->strings(), (std::vector<std::string>{"b", "d"}));
  EXPECT_GE(h.notified, 1);
  TypeIntoCell(h, *h.named, 0, "PATH", Qt::Key_Return);
  EXPECT_EQ(h.named->rowCount(), 2);
  // Qt warns when a view is asked to commit or close an editor it does not know. Rows added or
  // deleted while an edit ends must not lead to that.
  EXPECT_TRUE(warnings.Lines().isEmpty()) << warnings.Lines().join("\n").toStdString();
}

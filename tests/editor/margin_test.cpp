// The margin offscreen: its width follows the digits and the file kind,
// the caret row is highlighted, the debugger's marks land on their rows
// with the right bitmaps, the corner beside the scroll bar is filled, and a
// click in the mark column toggles that line's breakpoint.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/editormargin.h"
#include "editor/editorrules.h"
#include "fakes.h"

namespace vide {
namespace {

using test::FakeHost;

// Takes the scheme's 0xRRGGBB apart: 0x2080F0 gives red 32, green 128 and blue 240.
QColor FromRgb(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The editors keep a pointer to the host but are locals of each test, so they are gone before the
// fixture's members are destroyed.
class MarginTest : public ::testing::Test {
 protected:
  MarginTest() {
    // The two margin colours must differ from each other and from the digits, since the tests
    // recognise rows by comparing pixels.
    scheme->marginColor = 0x101010;
    scheme->selectedMarginColor = 0x2080F0;
    scheme->lineNumbersColor = 0xFFFFFF;
    scheme->codeEditorBG = 0x000000;
    scheme->codeEditorFG = 0xFFFFFF;
    host.opts.colorScheme = scheme;
    host.opts.showLineNumbers = true;
  }
  // Goes through a real file because the name's extension decides what kind of margin the editor
  // gets. Options on the host must be set before this call to count for the first layout.
  std::unique_ptr<CodeEditor> Open(const std::string& name, const QByteArray& text) {
    const QString path = dir.filePath(QString::fromStdString(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    // Closing flushes the text to disk before the editor reads it.
    f.close();
    auto e = std::make_unique<CodeEditor>(&host);
    EXPECT_TRUE(e->LoadFile(path.toStdString()));
    e->resize(500, 300);
    e->show();
    return e;
  }
  static QByteArray Lines(int n) {
    QByteArray t;
    for (int i = 1; i <= n; ++i) t += "line\n";
    // Without the last newline removed the editor would count one more, empty line: Lines(3) must
    // be three lines, not four.
    t.chop(1);
    return t;
  }
  static QImage Grab(CodeEditor& e) { return e.margin->grab().toImage(); }
  // Measures with the editor's font on the margin itself, so the expected widths hold whatever
  // font the machine has.
  int ZeroWidth(const CodeEditor& e) const { return QFontMetrics(e.font, e.margin).horizontalAdvance('0'); }

  QTemporaryDir dir;
  FakeHost host;
  std::shared_ptr<IDEColorScheme> scheme = std::make_shared<IDEColorScheme>();
};

TEST_F(MarginTest, WidthFollowsTheDigits) {
  auto e = Open("big.c", Lines(9999));
  EXPECT_EQ(e->maxLineNumberLength, 4);
  // Four digits and room for two more make six zero widths, and 20 pixels are added for the mark
  // column. One more digit below makes it seven.
  EXPECT_EQ(e->marginWidth(), ZeroWidth(*e) * 6 + 20);
  EXPECT_EQ(e->editBox->x(), e->marginWidth());
  // Typing the 10,000th line widens it.
  e->editBox->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  e->editBox->SendScintilla(QsciScintillaBase::SCI_NEWLINE);
  EXPECT_EQ(e->editBox->numLines(), 10000);
  EXPECT_EQ(e->maxLineNumberLength, 5);
  EXPECT_EQ(e->marginWidth(), ZeroWidth(*e) * 7 + 20);
  EXPECT_EQ(e->editBox->x(), e->marginWidth());
}

TEST_F(MarginTest, PlainTextWithoutNumbersHasNoMargin) {
  host.opts.showLineNumbers = false;
  auto e = Open("notes.txt", Lines(50) + QByteArray(400, 'w'));
  EXPECT_EQ(e->marginWidth(), 0);
  EXPECT_EQ(e->maxLineNumberLength, 0);
  EXPECT_FALSE(e->margin->isVisible());
  EXPECT_EQ(e->editBox->x(), 0);
  auto c = Open("code.vx", "x\n");
  EXPECT_EQ(c->marginWidth(), 20);  // the mark column alone
}

TEST_F(MarginTest, CaretRowIsHighlighted) {
  auto e = Open("caret.txt", Lines(30));
  // Rows count from 0 here, so this is the third line, and its middle is at 2 * h + h / 2 in the
  // image.
  e->editBox->GoToPosition(2, 0);
  QTest::qWait(10);
  const int h = e->editBox->lineHeight();
  const QImage img = Grab(*e);
  EXPECT_EQ(img.pixelColor(1, 2 * h + h / 2), FromRgb(scheme->selectedMarginColor));
  EXPECT_EQ(img.pixelColor(1, 0 * h + h / 2), FromRgb(scheme->marginColor));
  // Moving the caret moves the highlight.
  e->editBox->GoToPosition(5, 0);
  const QImage moved = Grab(*e);
  EXPECT_EQ(moved.pixelColor(1, 2 * h + h / 2), FromRgb(scheme->marginColor));
  EXPECT_EQ(moved.pixelColor(1, 5 * h + h / 2), FromRgb(scheme->selectedMarginColor));
}

TEST_F(MarginTest, NumbersOnlyForExistingLines) {
  auto e = Open("few.txt", Lines(3));
  e->editBox->GoToPosition(0, 0);
  const int h = e->editBox->lineHeight();
  const QImage img = Grab(*e);
  // Any pixel in the row that is neither of the two background colours counts as text, so the
  // blended edges of digits count as well and the caret's highlight does not.
  auto rowHasText = [&](int row) {
    for (int y = row * h; y < (row + 1) * h && y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) != FromRgb(scheme->marginColor) && img.pixelColor(x, y) != FromRgb(scheme->selectedMarginColor))
          return true;
    return false;
  };
  EXPECT_TRUE(rowHasText(1));
  EXPECT_TRUE(rowHasText(2));
  EXPECT_FALSE(rowHasText(3));  // past the last line: margin colour only
  EXPECT_FALSE(rowHasText(6));
}

TEST_F(MarginTest, DebuggerMarksOnTheirRows) {
  // With the numbers off, only the marks can change the colour of a row.
  host.opts.showLineNumbers = false;
  host.projectView = true;
  auto e = Open("dbg.c", Lines(20));
  // Can only be set once the editor is open, as the name comes from it.
  host.marksFile = e->fileNameRef();
  host.marks.marks = {{2, true}, {4, false}, {6, true}};
  host.marks.cursorLine = 6;
  host.marks.topFrameLine = 8;
  const int h = e->editBox->lineHeight();
  const QImage img = Grab(*e);
  auto colourOnRow = [&](int line) {
    const int y = MarginIconY(line, h, 0, 8) + 4;
    return img.pixelColor(5, y);
  };
  EXPECT_EQ(colourOnRow(2), FakeHost::MarkColor(CodeMark::breakpoint));
  EXPECT_EQ(colourOnRow(4), FakeHost::MarkColor(CodeMark::breakpointDisabled));
  EXPECT_EQ(colourOnRow(6), FakeHost::MarkColor(CodeMark::cursor));  // drawn over the half breakpoint
  EXPECT_EQ(colourOnRow(8), FakeHost::MarkColor(CodeMark::topFrame));
  EXPECT_EQ(colourOnRow(3), FromRgb(scheme->marginColor));

  // Without a project view nothing is asked or drawn.
  host.projectView = false;
  // The first grab already asked for marks, so the count restarts to cover only the next one.
  host.marksAsked = 0;
  const QImage none = Grab(*e);
  EXPECT_EQ(host.marksAsked, 0);
  EXPECT_EQ(none.pixelColor(5, MarginIconY(2, h, 0, 8) + 4), FromRgb(scheme->marginColor));
}

TEST_F(MarginTest, CornerBesideTheHorizontalScrollBar) {
  auto e = Open("wide.c", QByteArray(2000, 'w') + "\n" + Lines(3));
  // The bar appears only after the layout has seen the 2000 characters wide line, and without it
  // there is no corner to check.
  ASSERT_TRUE(QTest::qWaitFor([&] { return e->editBox->horizontalScrollBarShown(); }, 3000));
  e->margin->repaint();
  const QImage img = Grab(*e);
  EXPECT_EQ(img.pixelColor(2, img.height() - 2), QColor::fromRgba(marginCornerColor));
  // Ten pixels above the end of the text area is still beside text, so the corner's colour must
  // not reach it.
  EXPECT_EQ(img.pixelColor(2, e->editBox->clientHeight() - 10), FromRgb(scheme->marginColor));
}

TEST_F(MarginTest, ClickInTheMarkColumnTogglesThatLinesBreakpoint) {
  host.projectView = true;
  host.toggleUnavailable = false;
  auto e = Open("click.c", Lines(200));
  const int h = e->editBox->lineHeight();
  auto click = [&](int x, int y) { QTest::mouseClick(e->margin, Qt::LeftButton, {}, QPoint(x, y)); };
  click(5, 2 * h + h / 2);
  ASSERT_EQ(host.toggled.size(), 1u);
  EXPECT_EQ(host.toggled[0].file, e->fileNameRef());
  EXPECT_EQ(host.toggled[0].line, 3);
  // The line follows the scrolling.
  e->editBox->setFirstVisibleLine(10);
  click(5, h / 2);
  ASSERT_EQ(host.toggled.size(), 2u);
  EXPECT_EQ(host.toggled[1].line, 11);
  // A double click, its first click and then the double-click event, toggles once.
  click(5, h / 2);
  QTest::mouseDClick(e->margin, Qt::LeftButton, {}, QPoint(5, h / 2));
  EXPECT_EQ(host.toggled.size(), 3u);

  // Each click from here on breaks one condition for toggling, with the switches put back in
  // between, so that no click is refused for another's reason. The list is checked once at the
  // end.
  host.toggled.clear();
  click(markColumnWidth + 4, h / 2);  // on the numbers
  QTest::mouseClick(e->margin, Qt::RightButton, {}, QPoint(5, h / 2));
  host.toggleUnavailable = true;
  click(5, h / 2);
  host.toggleUnavailable = false;
  host.projectView = false;
  click(5, h / 2);
  host.projectView = true;
  auto few = Open("few.c", Lines(2));
  QTest::mouseClick(few->margin, Qt::LeftButton, {}, QPoint(5, 5 * h + h / 2));  // past the last line
  auto plain = Open("plain.txt", Lines(20));
  QTest::mouseClick(plain->margin, Qt::LeftButton, {}, QPoint(5, h / 2));  // no mark column
  EXPECT_TRUE(host.toggled.empty());
}

TEST(MarginIcon, DrawsOnlyVisibleRowsWithALoadedBitmap) {
  QImage surface(20, 100, QImage::Format_ARGB32);
  surface.fill(Qt::white);
  QPainter p(&surface);
  QPixmap red(10, 6);
  red.fill(Qt::red);
  // Lines count from 1, so 0 means there is no line to mark.
  EXPECT_FALSE(DrawMarginIcon(p, red, 0, 10, 0, 100));
  EXPECT_FALSE(DrawMarginIcon(p, QPixmap(), 2, 10, 0, 100));
  EXPECT_FALSE(DrawMarginIcon(p, red, 1, 10, 10, 100));  // scrolled away
  EXPECT_TRUE(DrawMarginIcon(p, red, 3, 10, 0, 100));
  // The painter has to be finished before the image's pixels are read.
  p.end();
  EXPECT_EQ(surface.pixelColor(0, 20 + 2 + 1), QColor(Qt::red));
  EXPECT_EQ(surface.pixelColor(0, 20 + 2), QColor(Qt::white));
}

}  // namespace
}  // namespace vide

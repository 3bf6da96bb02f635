/*
 * Drives the picture editor as a user would: a test writes a picture into a temporary folder,
 * opens it, calls menu, key and save methods, then looks at the editor's state and at the bytes on
 * disk. The zoom arithmetic is tested apart from any widget, with plain numbers. Questions to the
 * user are answered by FakePrompter and by a replaceable save dialog, so nothing waits for input.
 * That dialog is set through a free function and outlasts a test, which is why the fixture clears
 * it after each one.
 */
#include "shell/viewers/pictureedit.h"

#include <cmath>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "shell/viewers/picturezoom.h"
#include "shell/viewers/viewers.h"

namespace vide {
namespace {

// One step is a factor of 1.5, and eight steps fit each way: 1.5^-8 is about 0.039 and 1.5^8 about
// 25.63. The loops end because a step beyond the limit returns false. With false as second
// argument both functions refuse and leave the zoom alone.
TEST(PictureZoom, StepsAndLimits) {
  float zoom = 1;
  ASSERT_TRUE(ZoomOut(&zoom, true));
  EXPECT_FLOAT_EQ(zoom, 0.6666667f);
  zoom = 1;
  while (ZoomOut(&zoom, true)) {}
  EXPECT_NEAR(zoom, 0.039, 0.001);
  zoom = 1;
  while (ZoomIn(&zoom, true)) {}
  EXPECT_NEAR(zoom, 25.63, 0.01);
  zoom = 1;
  EXPECT_FALSE(ZoomIn(&zoom, false));
  EXPECT_FALSE(ZoomOut(&zoom, false));
  EXPECT_EQ(zoom, 1.0f);
}

TEST(PictureZoom, PlacementCentresAndScales) {
  PicturePlacement p = PlacePicture(100, 50, 1.0f, 300, 200, 0, 0);
  EXPECT_FALSE(p.scaled);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 75);
  EXPECT_EQ(p.width, 100);

  p = PlacePicture(100, 50, 0.6666667f, 300, 200, 0, 0);
  EXPECT_TRUE(p.scaled);
  EXPECT_EQ(p.width, 66);
  EXPECT_EQ(p.height, 33);
  EXPECT_EQ(p.x, 117);

  // Larger than the window: at the top left, the source starts at scroll / zoom.
  p = PlacePicture(1000, 800, 2.0f, 300, 200, 400, 100);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_FLOAT_EQ(p.sourceX, 200);
  EXPECT_FLOAT_EQ(p.sourceY, 50);
}

// What is kept is the scroll position as a share of the scrollable range, which is the area minus
// the window. In the second case 400 of 800 is one half, so the new range of 1500 - 200 = 1300
// gives 650. In the first case the width of 100 fits into 120 and counts as one half too: (150 -
// 120) / 2 = 15, while the height still fits into 400 and stays at 0.
TEST(PictureZoom, ScrollKeepsItsRelativePosition) {
  const struct {
    int w, h;
    float from, to;
    int clientW, clientH, scrollX, scrollY;
    PictureScroll want;
  } cases[] = {
      // Smaller than the window: counts as centred.
      {100, 100, 1.0f, 1.5f, 120, 400, 0, 0, {150, 150, 15, 0}},
      // Half way across stays half way across.
      {1000, 1000, 1.0f, 1.5f, 200, 200, 400, 800, {1500, 1500, 650, 1300}},
      {1000, 1000, 1.0f, 0.6666667f, 200, 200, 800, 0, {666, 666, 466, 0}},
  };
  for (const auto& c : cases) {
    const PictureScroll s = ScrollAfterZoom(c.w, c.h, c.from, c.to, c.clientW, c.clientH, c.scrollX, c.scrollY);
    EXPECT_EQ(s.areaWidth, c.want.areaWidth);
    EXPECT_EQ(s.areaHeight, c.want.areaHeight);
    EXPECT_EQ(s.x, c.want.x);
    EXPECT_EQ(s.y, c.want.y);
  }
}

// Answers at once with the preset value and keeps each text, so a test can choose the reply
// beforehand and count the questions afterwards.
class FakePrompter : public Prompter {
 public:
  PromptAnswer Ask(const std::string&, const std::string& text, PromptButtons) override {
    asked.push_back(text);
    return answer;
  }
  PromptAnswer answer = PromptAnswer::cancel;
  std::vector<std::string> asked;
};

class PictureEditTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
  // The dialogs set by tests capture local variables by reference, so they must not stay installed
  // once the test is over.
  void TearDown() override { SetPictureSaveDialog(nullptr); }

  QString Path(const QString& name) const { return tmp.filePath(name); }

  // An RGB picture with a red left half and a blue right half.
  QString WriteRgb(const QString& name, int w = 40, int h = 20) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    EXPECT_TRUE(image.save(Path(name)));
    return Path(name);
  }
  QString WriteIndexed(const QString& name, const char* format) {
    QImage image(16, 16, QImage::Format_Indexed8);
    QList<QRgb> palette;
    // Red equals the index, so no two of the 256 entries are alike.
    for (int i = 0; i < 256; ++i) palette.append(qRgb(i, 255 - i, (i * 3) & 0xff));
    image.setColorTable(palette);
    // For an indexed image setPixel takes a palette index; y * 16 + x uses each index from 0 to
    // 255 once.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) image.setPixel(x, y, uint(y * 16 + x));
    EXPECT_TRUE(image.save(Path(name), format));
    return Path(name);
  }
  // An unreadable file also yields an editor, one without a picture, and the tests of damaged
  // files depend on that. The caller owns the result. The editor keeps using the fixture's
  // prompter, which outlives editors held in a test body.
  std::unique_ptr<PictureEdit> Open(const QString& path) {
    QString error;
    auto* w = OpenPictureViewer(path, nullptr, &error);
    auto* edit = dynamic_cast<PictureEdit*>(w);
    EXPECT_NE(edit, nullptr);
    edit->SetPrompter(&prompter);
    return std::unique_ptr<PictureEdit>(edit);
  }
  // Returns fewer than n bytes if the file is shorter, so a large n reads a small file whole.
  static QByteArray Head(const QString& path, int n) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.read(n);
  }

  QTemporaryDir tmp;
  FakePrompter prompter;
};

TEST_F(PictureEditTest, AnIndexedPictureOpensInIndexedMode) {
  auto edit = Open(WriteIndexed("palette.bmp", "BMP"));
  ASSERT_TRUE(edit->HasPicture()) << edit->LoadError().toStdString();
  EXPECT_EQ(edit->bitmap().format(), QImage::Format_Indexed8);
  EXPECT_TRUE(edit->indexedItem()->isChecked());
  EXPECT_FALSE(edit->rgbItem()->isEnabled());
  EXPECT_TRUE(edit->colorTableItem()->isEnabled());
  // Quantizing an indexed picture again is allowed.
  edit->MenuIndexedColor();
  EXPECT_EQ(edit->bitmap().format(), QImage::Format_Indexed8);
  // Quantizing counts as a change even though the format was indexed before.
  EXPECT_TRUE(edit->IsModified());
}

// Qt decodes GIF files into 32-bit colour: a GIF still opens on its palette.
TEST_F(PictureEditTest, AGifOpensInIndexedModeAndSavesAsGif) {
  auto edit = Open(WriteRgb("halves.png"));
  ASSERT_TRUE(edit->OnSaveFile(Path("halves.gif")));  // reduced to its two colours
  EXPECT_EQ(Head(Path("halves.gif"), 6), QByteArray("GIF89a"));

  auto gif = Open(Path("halves.gif"));
  ASSERT_TRUE(gif->HasPicture()) << gif->LoadError().toStdString();
  EXPECT_EQ(gif->bitmap().format(), QImage::Format_Indexed8);
  EXPECT_TRUE(gif->indexedItem()->isChecked());
  EXPECT_FALSE(gif->rgbItem()->isEnabled());
  EXPECT_TRUE(gif->colorTableItem()->isEnabled());
  // The first and last pixel lie in different halves, so both palette colours are checked.
  EXPECT_EQ(QColor(gif->bitmap().pixel(0, 0)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(gif->bitmap().pixel(39, 19)), QColor(0, 0, 255));
  // Saved again in place, it keeps its palette and its pixels.
  gif->MenuIndexedColor();
  ASSERT_TRUE(gif->Save());
  EXPECT_FALSE(gif->IsModified());
  auto again = Open(Path("halves.gif"));
  ASSERT_TRUE(again->HasPicture());
  EXPECT_EQ(again->bitmap().format(), QImage::Format_Indexed8);
  EXPECT_EQ(again->bitmap().pixel(39, 0), gif->bitmap().pixel(39, 0));
}

TEST_F(PictureEditTest, AnRgbPictureOpensInRgbModeAndConvertsBothWays) {
  auto edit = Open(WriteRgb("halves.png"));
  ASSERT_TRUE(edit->HasPicture());
  EXPECT_EQ(edit->bitmap().format(), QImage::Format_RGB888);
  EXPECT_TRUE(edit->rgbItem()->isChecked());
  EXPECT_FALSE(edit->colorTableItem()->isEnabled());
  // The file was written from a 32-bit image and is held as RGB888; that conversion while loading
  // is not a change by the user.
  EXPECT_FALSE(edit->IsModified());

  edit->MenuIndexedColor();
  EXPECT_EQ(edit->bitmap().format(), QImage::Format_Indexed8);
  EXPECT_TRUE(edit->colorTableItem()->isEnabled());
  EXPECT_TRUE(edit->indexedItem()->isChecked());
  EXPECT_EQ(QColor(edit->bitmap().pixel(0, 0)), QColor(255, 0, 0));  // two colours survive exactly
  EXPECT_TRUE(edit->IsModified());

  edit->MenuRGBColor();
  EXPECT_EQ(edit->bitmap().format(), QImage::Format_RGB888);
  EXPECT_FALSE(edit->colorTableItem()->isEnabled());
  EXPECT_EQ(QColor(edit->bitmap().pixel(39, 0)), QColor(0, 0, 255));
}

TEST_F(PictureEditTest, AnRgbaPictureIsShownAndSavedAsRgb) {
  QImage rgba(10, 10, QImage::Format_ARGB32);
  rgba.fill(qRgba(0, 128, 0, 100));
  ASSERT_TRUE(rgba.save(Path("alpha.png")));
  auto edit = Open(Path("alpha.png"));
  ASSERT_TRUE(edit->HasPicture());
  // Transparency is dropped on loading already, not just on saving.
  EXPECT_FALSE(edit->bitmap().hasAlphaChannel());
  ASSERT_TRUE(edit->OnSaveFile(Path("out.png")));
  EXPECT_FALSE(QImage(Path("out.png")).hasAlphaChannel());
}

// Five ways to fail: foreign text, a cut file, an empty one, a header without data and a file that
// does not exist. The files are written in inner blocks so that they are closed, and their bytes
// on disk, before an editor reads them.
TEST_F(PictureEditTest, DamagedOrMisnamedPicturesSayWhyAndDoNothing) {
  {
    QFile f(Path("text.png"));
    f.open(QIODevice::WriteOnly);
    f.write("not a picture at all\n");
  }
  const QString good = WriteRgb("good.png", 64, 64);
  {
    QFile f(good), cut(Path("cut.png"));
    f.open(QIODevice::ReadOnly);
    cut.open(QIODevice::WriteOnly);
    // A PNG signature and its first chunk take 33 bytes, so 30 bytes end inside that chunk.
    cut.write(f.read(30));
  }
  QFile(Path("empty.gif")).open(QIODevice::WriteOnly);
  {
    QFile f(Path("damaged.pcx"));
    f.open(QIODevice::WriteOnly);
    // The other corner values stay 0, which gives a width of 100 - 0 + 1 = 101 and a height of 1.
    // The line length is 102, the next even number.
    QByteArray header(128, '\0');
    header[0] = 10;
    header[2] = 1;
    header[3] = 8;
    header[8] = 100;  // 101 × 1 pixels with no data
    header[65] = 1;
    header[66] = 102;
    f.write(header);
  }
  const char* names[] = {"text.png", "cut.png", "empty.gif", "damaged.pcx", "missing.jpg"};
  for (const char* name : names) {
    auto edit = Open(Path(name));
    EXPECT_FALSE(edit->HasPicture()) << name;
    EXPECT_FALSE(edit->LoadError().isEmpty()) << name;
    // The load error doubles as the text shown in place of the picture.
    EXPECT_EQ(edit->Message(), edit->LoadError());
    edit->MenuIndexedColor();
    edit->MenuRGBColor();
    edit->MenuColorTable();  // no picture: no dialog
    EXPECT_FALSE(edit->IsModified()) << name;
    EXPECT_FALSE(edit->OnSaveFile(Path("out.png")));
    EXPECT_FALSE(edit->OnKeyHit(Qt::Key_A, Qt::NoModifier));
    // Without a picture the zoom must not move, whatever the key handler returns.
    edit->OnKeyHit(Qt::Key_Minus, Qt::NoModifier);
    EXPECT_EQ(edit->zoom(), 1.0f);
    edit->resize(100, 100);
    edit->show();
    QApplication::processEvents();  // paints the message
  }
  // Each refused save named this same file, so one look after the loop covers them all.
  EXPECT_FALSE(QFile::exists(Path("out.png")));
}

TEST_F(PictureEditTest, ContentDecidesNotTheName) {
  const QString png = WriteRgb("real.png");
  // The bytes stay PNG under a JPEG name, so a reader that trusted the extension would fail here.
  ASSERT_TRUE(QFile::rename(png, Path("named.jpg")));
  auto edit = Open(Path("named.jpg"));
  EXPECT_TRUE(edit->HasPicture()) << edit->LoadError().toStdString();
}

// Each successful save makes the new file the document's own and clears the modified mark. The
// first bytes of each file show which format was really written, whatever its name says.
TEST_F(PictureEditTest, SavesInTheChosenFormatThroughAtomicWrites) {
  auto edit = Open(WriteRgb("halves.png"));
  edit->MenuIndexedColor();
  ASSERT_TRUE(edit->IsModified());

  // Based on extension.
  ASSERT_TRUE(edit->OnSaveFile(Path("a.png"))) << edit->LastSaveError().toStdString();
  EXPECT_EQ(Head(Path("a.png"), 4), QByteArray("\x89PNG"));
  EXPECT_FALSE(edit->IsModified());
  EXPECT_EQ(edit->bitmapFile(), Path("a.png"));
  // The type wins over the name.
  ASSERT_TRUE(edit->OnSaveFile(Path("b.png"), "bmp"));
  EXPECT_EQ(Head(Path("b.png"), 2), QByteArray("BM"));
  ASSERT_TRUE(edit->OnSaveFile(Path("c.jpeg")));
  EXPECT_EQ(Head(Path("c.jpeg"), 2), QByteArray("\xff\xd8"));
  ASSERT_TRUE(edit->OnSaveFile(Path("d.pcx")));
  EXPECT_EQ(Head(Path("d.pcx"), 1), QByteArray("\x0a"));
  auto reopened = Open(Path("d.pcx"));
  ASSERT_TRUE(reopened->HasPicture()) << reopened->LoadError().toStdString();
  // Size and last pixel together show that the lines were neither cut nor shifted.
  EXPECT_EQ(reopened->bitmap().size(), QSize(40, 20));
  EXPECT_EQ(QColor(reopened->bitmap().pixel(39, 19)), QColor(0, 0, 255));

  ASSERT_TRUE(edit->OnSaveFile(Path("e.gif")));
  EXPECT_EQ(Head(Path("e.gif"), 6), QByteArray("GIF89a"));

  // Failures keep the document modified and say why.
  edit->SetModifiedDocument(true);
  EXPECT_FALSE(edit->OnSaveFile(Path("f.xyz")));
  EXPECT_TRUE(edit->LastSaveError().contains("XYZ")) << edit->LastSaveError().toStdString();
  EXPECT_FALSE(edit->OnSaveFile(Path("noextension")));
  EXPECT_FALSE(edit->OnSaveFile(Path("no/such/folder/f.png")));
  EXPECT_FALSE(edit->LastSaveError().isEmpty());
  EXPECT_TRUE(edit->IsModified());
  EXPECT_FALSE(QFile::exists(Path("f.xyz")));
  // Nothing but the saved files is left in the folder (no temporary files).
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 6);
}

TEST_F(PictureEditTest, SaveAsAndCloseGoThroughTheDialogAndThePrompter) {
  auto edit = Open(WriteRgb("halves.png"));
  SetPictureSaveDialog([&](QWidget*, const QString& current) -> std::optional<PictureSaveChoice> {
    // The dialog is given the document's present file as its starting point.
    EXPECT_EQ(current, edit->bitmapFile());
    return PictureSaveChoice{Path("chosen.bmp"), ""};
  });
  edit->MenuIndexedColor();
  ASSERT_TRUE(edit->SaveAs());
  EXPECT_EQ(Head(Path("chosen.bmp"), 2), QByteArray("BM"));

  SetPictureSaveDialog([&](QWidget*, const QString&) -> std::optional<PictureSaveChoice> {
    return PictureSaveChoice{Path("x.xyz"), ""};
  });
  EXPECT_FALSE(edit->SaveAs());
  // The count covers the whole test so far, so it also shows that the successful SaveAs asked
  // nothing.
  ASSERT_EQ(prompter.asked.size(), 1u);  // the failed save is told

  // Closing is tried with each of the three answers: cancel keeps the document open, no lets it
  // close, and yes lets it close after a save that clears the mark.
  edit->SetModifiedDocument(true);
  prompter.answer = PromptAnswer::cancel;
  EXPECT_FALSE(edit->CloseConfirmation(false));
  prompter.answer = PromptAnswer::no;
  EXPECT_TRUE(edit->CloseConfirmation(false));
  prompter.answer = PromptAnswer::yes;  // saves to its own file, chosen.bmp
  EXPECT_TRUE(edit->CloseConfirmation(false));
  EXPECT_FALSE(edit->IsModified());
}

TEST_F(PictureEditTest, KeysZoomAndTheViewDrawsCentred) {
  auto edit = Open(WriteRgb("halves.png", 40, 20));
  edit->resize(300, 300);
  edit->show();
  // The events must run first, so that the view has its final size and the viewport can be
  // measured.
  QApplication::processEvents();
  QWidget* vp = edit->view()->viewport();
  const QImage shot = vp->grab().toImage();
  // The offsets come from the viewport, not from the 300 pixels of the editor, as the two may
  // differ. The points tested lie one pixel inside opposite corners of the picture.
  const int cx = (vp->width() - 40) / 2, cy = (vp->height() - 20) / 2;
  EXPECT_EQ(QColor(shot.pixel(cx + 1, cy + 1)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(cx + 38, cy + 18)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(0, 0, 0));  // the black background

  EXPECT_TRUE(edit->OnKeyHit(Qt::Key_Minus, Qt::KeypadModifier));
  EXPECT_FLOAT_EQ(edit->zoom(), 0.6666667f);
  EXPECT_TRUE(edit->OnKeyHit(Qt::Key_Equal, Qt::NoModifier));
  // Dividing and multiplying by 1.5 may leave a rounding error, hence the tolerance.
  EXPECT_NEAR(edit->zoom(), 1.0f, 1e-6f);
  // Eight steps reach the limit from 1, so the remaining presses must change nothing.
  for (int i = 0; i < 20; ++i) edit->OnKeyHit(Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_NEAR(edit->zoom(), 25.63f, 0.01f);
  QApplication::processEvents();
  const QImage zoomed = vp->grab().toImage();
  // At 25.63 the picture measures about 1025 by 513 pixels and its red half alone about 513
  // across, so red covers this corner.
  EXPECT_EQ(QColor(zoomed.pixel(5, 5)), QColor(255, 0, 0));  // the picture now covers the view
}

// Ctrl+S is the main window's too: on a focused picture it saves the picture.
TEST_F(PictureEditTest, CtrlSSavesTheFocusedPicture) {
  auto edit = Open(WriteRgb("halves.png"));
  edit->MenuIndexedColor();
  // The limit of one megabyte is far above the file's size, so whole files are compared.
  const QByteArray before = Head(Path("halves.png"), 1 << 20);
  // The key goes to the inner view, which has the focus in use, and must still reach the editor's
  // save.
  QTest::keyClick(edit->view(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(edit->IsModified());
  EXPECT_NE(Head(Path("halves.png"), 1 << 20), before);
  EXPECT_EQ(QImage(Path("halves.png")).pixel(0, 0), qRgb(255, 0, 0));
}

// Sixteen squares of 16 pixels make a row, starting at (10, 30). Index 17 is column 1 of row 1, so
// (26, 46). Index 255 starts at (250, 270), and since QRect counts its last pixel as inside, it
// ends at (265, 285).
TEST(PictureEditColorTable, PaintsTheSixteenBySixteenPalette) {
  EXPECT_EQ(PictureEditColorTable::SquareOf(0), QRect(10, 30, 16, 16));
  EXPECT_EQ(PictureEditColorTable::SquareOf(17), QRect(26, 46, 16, 16));
  EXPECT_EQ(PictureEditColorTable::SquareOf(255).bottomRight(), QPoint(265, 285));

  QImage image(4, 4, QImage::Format_Indexed8);
  QList<QRgb> palette;
  for (int i = 0; i < 256; ++i) palette.append(qRgb(i, 0, 255 - i));
  image.setColorTable(palette);
  PictureEditColorTable table(image);
  EXPECT_EQ(table.windowTitle(), "Color Table");
  // The last square ends at (265, 285), so 400 by 400 shows the whole table.
  table.resize(400, 400);
  const QImage shot = table.grab().toImage();
  for (int i : {0, 1, 100, 255}) {
    // The centre keeps clear of the edges of a square. Index 100, for one, is row 6, column 4,
    // with its corner at (74, 126).
    const QPoint c = PictureEditColorTable::SquareOf(i).center();
    EXPECT_EQ(QColor(shot.pixel(c)), QColor(i, 0, 255 - i)) << i;
  }
}

TEST(PictureFileTypes, ListTheFormatsOfTheSaveDialog) {
  const auto& types = pictureFileTypes();
  ASSERT_EQ(types.size(), 6u);
  EXPECT_TRUE(types[0].extension.isEmpty());
  EXPECT_EQ(types[3].extension, "pcx");
  EXPECT_EQ(pictureFileFilters().front().extensions.size(), 6u);
  for (const char* e : {"bmp", "pcx", "jpg", "jpeg", "gif", "png"}) EXPECT_TRUE(IsPictureExtension(e)) << e;
  // Every type the dialog lists can be written here.
  for (const PictureFileType& t : types) EXPECT_TRUE(CanWritePictureType(t.extension)) << t.name.toStdString();
  EXPECT_FALSE(CanWritePictureType("xyz"));
  // The comparison is case-sensitive, so callers have to pass lower case.
  EXPECT_FALSE(IsPictureExtension("PNG"));  // the opener lower-cases first
  EXPECT_TRUE(IsModelExtension("3ds"));
}

}  // namespace
}  // namespace vide

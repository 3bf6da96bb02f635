// A user opens a GIF picture: its File and Image menus show once, in the main
// window; it opens on its palette; its colour table opens from the Image
// menu; Ctrl+S writes it back as a GIF and Save As offers only the types it
// can write; only another program's change of the file asks to reload it.
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>

#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "shell/viewers/gif.h"
#include "shell/viewers/pictureedit.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class PictureJourney : public Journey {
 protected:
  // A 16 × 8 GIF with four colours in bands.
  void WriteBands(const QString& name) {
    QImage image(16, 8, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)});
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) image.setPixel(x, y, uint(x / 4));
    const QByteArray gif = WriteGif(image);
    WriteFile(name, std::string(gif.constData(), size_t(gif.size())));
  }
  PictureEdit* OpenPicture(const QString& name) {
    ChooseFile(name);
    Choose("File/Open...");
    PictureEdit* found = nullptr;
    WaitFor([&] {
      for (QMdiSubWindow* w : ide().subWindowList())
        if (auto* p = qobject_cast<PictureEdit*>(w->widget()); p && p->bitmapFile() == Path(name)) found = p;
      return found != nullptr;
    }, 10);
    return found;
  }
  QStringList TopMenus() const {
    QStringList shown;
    for (QAction* a : app().mainFrame().menuBar()->actions())
      if (a->isVisible()) shown << a->text().remove('&');
    return shown;
  }
};

TEST_F(PictureJourney, AGifOpensIndexedItsMenusShowOnceAndItSavesAsAGif) {
  WriteBands("bands.gif");
  ASSERT_TRUE(Start());
  PictureEdit* picture = OpenPicture("bands.gif");
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->HasPicture()) << picture->LoadError().toStdString();
  Screenshot(&app().mainFrame(), "picture-gif");

  // One File and one Image menu, both the main window's; the document has no bar of its own.
  EXPECT_EQ(TopMenus().count("File"), 1) << TopMenus().join(' ').toStdString();
  EXPECT_EQ(TopMenus().count("Image"), 1) << TopMenus().join(' ').toStdString();
  EXPECT_TRUE(picture->findChildren<QMenuBar*>().isEmpty());

  // Indexed, as the file is.
  EXPECT_TRUE(Enabled("Image/Mode/Indexed Color..."));
  EXPECT_TRUE(Item("Image/Mode/Indexed Color...")->isChecked());
  EXPECT_FALSE(Enabled("Image/Mode/RGB Color"));
  EXPECT_TRUE(Enabled("Image/Mode/Color Table"));
  QString tableTitle;
  OnNextDialog([&](QDialog* dialog) {
    if (!qobject_cast<PictureEditColorTable*>(dialog)) return false;
    tableTitle = dialog->windowTitle();
    static_cast<PictureEditColorTable*>(dialog)->closeButton()->click();
    return true;
  });
  Choose("Image/Mode/Color Table");
  EXPECT_EQ(tableTitle, "Color Table");

  // Converted again and saved twice with Ctrl+S in the picture: a GIF on its palette each time.
  for (int round = 0; round < 2; ++round) {
    Choose("Image/Mode/Indexed Color...");
    EXPECT_TRUE(picture->IsModified());
    Click(picture->view()->viewport(), QPoint(5, 5));
    Key(QKeySequence("Ctrl+S"));
    EXPECT_FALSE(picture->IsModified());
    const std::string saved = ReadFile("bands.gif");
    EXPECT_EQ(saved.substr(0, 6), "GIF89a");
    const QImage back = QImage::fromData(QByteArray(saved.data(), qsizetype(saved.size())), "gif");
    ASSERT_EQ(back.size(), QSize(16, 8));
    EXPECT_EQ(QColor(back.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(back.pixel(15, 7)), QColor(255, 255, 0));
  }

  // Save As lists only the types that can be written, GIF among them.
  QStringList offered;
  OnNextDialog([&](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files) return false;
    offered = files->nameFilters();
    dialog->reject();
    return true;
  });
  Choose("File/Save As...");
  EXPECT_TRUE(offered.contains("GIF Image (*.gif)")) << offered.join(", ").toStdString();
  for (const PictureFileType& t : pictureFileTypes()) {
    if (!CanWritePictureType(t.extension)) {
      EXPECT_FALSE(offered.join(' ').contains(t.name)) << t.name.toStdString();
    }
  }

  // Its own saves asked nothing; a change by another program still asks.
  EXPECT_TRUE(MessagesSeen().isEmpty()) << MessagesSeen().join('\n').toStdString();
  Answer("No");
  WriteBands("bands.gif");
  EXPECT_TRUE(WaitFor([&] { return MessagesSeen().size() == 1; }, 20));
  EXPECT_TRUE(MessagesSeen().value(0).contains("was modified by another application")) << MessagesSeen().value(0).toStdString();
  ASSERT_TRUE(Exit());
  ExpectNoUnansweredDialogs();
}

}  // namespace
}  // namespace vide

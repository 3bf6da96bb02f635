// The document window of a picture: shown centred, scrolled and zoomed,
// converted between indexed colour and RGB, its palette shown, and saved in
// a chosen format through the atomic writer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>

#include "runtime/sys/prompter.h"
#include "shell/services.h"

class QAbstractScrollArea;
class QAction;
class QMenu;
class QPushButton;

namespace vide {

struct PictureFileFilter {
  QString name;
  std::vector<QString> extensions;  // none: all files
};
struct PictureFileType {
  QString name;
  QString extension;  // "" for "Based on extension"
  bool fixed = false;  // the type decides the format, not the name
};

// The shared lists of the picture save dialog, translated.
const std::vector<PictureFileFilter>& pictureFileFilters();
const std::vector<PictureFileType>& pictureFileTypes();
// Whether pictures can be written in the type of this extension ("": the name decides).
bool CanWritePictureType(const QString& extension);

// What the shared save dialog answers: the chosen file and the extension of
// the chosen type ("" for "Based on extension").
struct PictureSaveChoice {
  QString fileName;
  QString typeExtension;
};
using PictureSaveDialog = std::function<std::optional<PictureSaveChoice>(QWidget* parent, const QString& current)>;
// The dialog of every picture window; tests replace it. Null restores the file dialog.
void SetPictureSaveDialog(PictureSaveDialog dialog);

class PictureCanvas;

class PictureEdit : public QWidget, public Document {
  Q_OBJECT
 public:
  explicit PictureEdit(QWidget* parent = nullptr);
  ~PictureEdit() override;

  // Loads the picture; an unreadable one leaves no picture and LoadError() says why.
  void setBitmapFile(const QString& path);
  QString bitmapFile() const { return bitmapFile_; }
  bool HasPicture() const { return !bitmap_.isNull(); }
  const QImage& bitmap() const { return bitmap_; }
  QString LoadError() const { return loadError_; }
  // The text shown in place of the picture; "" while there is one.
  QString Message() const;

  float zoom() const { return zoom_; }
  // The key handling of the view: minus and equals (and the keypad's) zoom.
  bool OnKeyHit(int qtKey, Qt::KeyboardModifiers modifiers);
  QAbstractScrollArea* view() const;

  // Image > Mode commands.
  void MenuIndexedColor();
  void MenuRGBColor();
  void MenuColorTable();

  // Saves to `fileName` in the format of `typeExtension`, or of the name's
  // extension when that is "". False (and LastSaveError()) on failure; the
  // document then stays modified.
  bool OnSaveFile(const QString& fileName, const QString& typeExtension = QString());
  QString LastSaveError() const { return saveError_; }
  // File > Save and Save As...: failures are told through the prompter.
  bool Save();
  bool SaveAs();

  // Questions (save before closing, failed saves); null: message boxes.
  void SetPrompter(Prompter* prompter) { prompter_ = prompter; }

  QMenu* fileMenu() const { return fileMenu_; }
  QAction* saveItem() const { return saveItem_; }
  QAction* saveAsItem() const { return saveAsItem_; }
  QAction* indexedItem() const { return indexedItem_; }
  QAction* rgbItem() const { return rgbItem_; }
  QAction* colorTableItem() const { return colorTableItem_; }
  QMenu* imageMenu() const { return imageMenu_; }

  // Document
  Kind DocumentKind() const override { return Kind::other; }
  std::string FileName() const override { return bitmapFile_.toStdString(); }
  bool IsModified() const override { return modified_; }
  bool CloseConfirmation(bool parentClosing) override;
  void SetModifiedDocument(bool modified) override;
  bool FileIsAsSaved() const override;

 signals:
  void modifiedChanged(bool modified);

 protected:
  bool event(QEvent* event) override;

 private:
  friend class PictureCanvas;
  void UpdateMenuState();
  void UpdateScrollArea();
  PromptAnswer Ask(const QString& text, PromptButtons buttons);

  QString bitmapFile_;
  // The file as the last save left it (inode, size, change time); empty before a save.
  std::string savedStamp_;
  QImage bitmap_;
  QString loadError_, saveError_;
  float zoom_ = 1.0f;
  bool modified_ = false;
  Prompter* prompter_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* imageMenu_ = nullptr;
  QMenu* modeMenu_ = nullptr;
  QAction* saveItem_ = nullptr;
  QAction* saveAsItem_ = nullptr;
  QAction* indexedItem_ = nullptr;
  QAction* rgbItem_ = nullptr;
  QAction* colorTableItem_ = nullptr;
  PictureCanvas* canvas_ = nullptr;
};

// The palette of the master's picture as 16 × 16 squares.
class PictureEditColorTable : public QDialog {
  Q_OBJECT
 public:
  explicit PictureEditColorTable(const QImage& picture, QWidget* master = nullptr);
  QPushButton* closeButton() const { return closeButton_; }
  // The square of palette index i, both corners included.
  static QRect SquareOf(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<QRgb> palette_;
  QPushButton* closeButton_ = nullptr;
};

}  // namespace vide

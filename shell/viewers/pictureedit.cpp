/*
 * Shows one picture in a scrolling, zooming view, converts it and saves it. Loading brings the
 * image to 8-bit indexed or 24-bit RGB, the two forms bitmap_ keeps from then on, and sizes the
 * scroll area. The canvas reads bitmap, zoom and load error from its owner at each paint and
 * offers it key presses for zooming. A save encodes the picture in memory, hands the bytes to the
 * atomic writer and only then takes over the new name, the file's stamp and the unmodified state.
 * Closing a modified picture asks first and may run that same save.
 */
#include "shell/viewers/pictureedit.h"

#include <QAbstractScrollArea>
#include <QActionGroup>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <sys/stat.h>

#include "runtime/sys/atomicfile.h"
#include "shell/translate.h"
#include "shell/viewers/gif.h"
#include "shell/viewers/pcx.h"
#include "shell/viewers/picturezoom.h"

namespace vide {

// The shared lists ---------------------------------------------------------------

const std::vector<PictureFileFilter>& pictureFileFilters() {
  // Built and translated once, at the first call; the references handed out stay valid, and a
  // later change of language does not reach them.
  static const std::vector<PictureFileFilter> filters = {
      {vide::tr("Image Files (*.jpg, *.jpeg, *.bmp, *.pcx, *.png, *.gif)"), {"jpg", "jpeg", "bmp", "pcx", "png", "gif"}},
      {vide::tr("All files"), {}},
  };
  return filters;
}

const std::vector<PictureFileType>& pictureFileTypes() {
  static const std::vector<PictureFileType> types = {
      {vide::tr("Based on extension"), "", false}, {vide::tr("JPG Image"), "jpg", true},
      {vide::tr("BMP Image"), "bmp", true},         {vide::tr("PCX Image"), "pcx", true},
      {vide::tr("PNG Image"), "png", true},         {vide::tr("GIF Image"), "gif", true},
  };
  return types;
}

// One slot serves all picture windows; while it is empty, SaveAs uses RunSaveDialog.
static PictureSaveDialog& SaveDialogSlot() {
  static PictureSaveDialog dialog;
  return dialog;
}

void SetPictureSaveDialog(PictureSaveDialog dialog) { SaveDialogSlot() = std::move(dialog); }

bool CanWritePictureType(const QString& extension) {
  // PCX and GIF have encoders of their own; the other types depend on the Qt image plugins at
  // hand. An empty extension passes because OnSaveFile judges the name later.
  if (extension.isEmpty() || extension == "pcx" || extension == "gif") return true;
  return QImageWriter::supportedImageFormats().contains(extension.toLatin1());
}

// The file dialog: the filters for finding pictures, the types that can be
// written for choosing the format.
static std::optional<PictureSaveChoice> RunSaveDialog(QWidget* parent, const QString& current) {
  QFileDialog dialog(parent, vide::tr("Save As"), current);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList names;
  // Runs in step with the first entries of names; the picture filters added after them have no
  // counterpart here.
  std::vector<QString> extensions;
  for (const PictureFileType& t : pictureFileTypes()) {
    if (!CanWritePictureType(t.extension)) continue;
    names << (t.extension.isEmpty() ? t.name + " (*)" : t.name + " (*." + t.extension + ")");
    extensions.push_back(t.extension);
  }
  for (const PictureFileFilter& f : pictureFileFilters()) {
    if (f.extensions.empty()) continue;
    QStringList globs;
    for (const QString& e : f.extensions) globs << "*." + e;
    // The name is cut at its bracket and given its patterns again with spaces between them instead
    // of commas, the way Qt separates patterns in a name filter.
    names << f.name.section(" (", 0, 0) + " (" + globs.join(' ') + ")";
  }
  dialog.setNameFilters(names);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const int index = int(names.indexOf(dialog.selectedNameFilter()));
  PictureSaveChoice choice{dialog.selectedFiles().front(), QString()};
  // A picture filter leaves the type empty, so the file name decides the format, as with "Based on
  // extension".
  if (index >= 0 && index < int(extensions.size())) choice.typeExtension = extensions[size_t(index)];
  return choice;
}

// The canvas ---------------------------------------------------------------------

class PictureCanvas : public QAbstractScrollArea {
 public:
  explicit PictureCanvas(PictureEdit* owner) : QAbstractScrollArea(owner), owner_(owner) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::black);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
  }

  void SetArea(int w, int h) {
    // The size is kept because the ranges also depend on the viewport, so resizeEvent sets them
    // again. An area 1000 wide in a viewport of 400 scrolls from 0 to 600; one that fits does not
    // scroll.
    areaW_ = w;
    areaH_ = h;
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::black);
    const QImage& image = owner_->bitmap_;
    if (image.isNull()) {
      painter.setPen(Qt::white);
      painter.drawText(viewport()->rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                       owner_->loadError_);
      return;
    }
    const PicturePlacement p = PlacePicture(image.width(), image.height(), owner_->zoom_, viewport()->width(),
                                            viewport()->height(), horizontalScrollBar()->value(),
                                            verticalScrollBar()->value());
    if (!p.scaled) {
      painter.drawImage(QPoint(p.x, p.y), image, QRect(int(p.sourceX), int(p.sourceY), p.width, p.height));
    } else {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      // Drawing the whole picture shifted by the scroll position is the same
      // as starting at (scroll / zoom) in the picture; the viewport clips.
      painter.drawImage(QRectF(p.x - p.sourceX * owner_->zoom_, p.y - p.sourceY * owner_->zoom_, p.width, p.height),
                        image);
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    SetArea(areaW_, areaH_);
  }
  void scrollContentsBy(int, int) override { viewport()->update(); }
  void keyPressEvent(QKeyEvent* event) override {
    // Keys the owner does not use go on to the scroll area, so the arrow and page keys still
    // scroll.
    if (!owner_->OnKeyHit(event->key(), event->modifiers())) QAbstractScrollArea::keyPressEvent(event);
  }

 private:
  PictureEdit* owner_;
  int areaW_ = 0, areaH_ = 0;
};

// The window ---------------------------------------------------------------------

PictureEdit::PictureEdit(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The menus are the main window's to show: its File menu stands for these
  // items and its Image menu takes this one's (a bar of the document's own
  // would show both twice). Ctrl+S reaches Save through the override below.
  fileMenu_ = new QMenu(vide::tr("&File"), this);
  // Text after a tab is only shown in the menu's shortcut column; no shortcut is registered here,
  // and event() handles the key.
  saveItem_ = fileMenu_->addAction(vide::tr("&Save") + "\t" + QKeySequence(QKeySequence::Save).toString());
  saveAsItem_ = fileMenu_->addAction(vide::tr("Save &As..."));
  imageMenu_ = new QMenu(vide::tr("&Image"), this);
  modeMenu_ = imageMenu_->addMenu(vide::tr("&Mode"));
  auto* group = new QActionGroup(this);
  indexedItem_ = modeMenu_->addAction(vide::tr("&Indexed Color..."));
  rgbItem_ = modeMenu_->addAction(vide::tr("&RGB Color"));
  for (QAction* a : {indexedItem_, rgbItem_}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  modeMenu_->addSeparator();
  colorTableItem_ = modeMenu_->addAction(vide::tr("Color &Table"));
  connect(saveItem_, &QAction::triggered, this, [this] { Save(); });
  connect(saveAsItem_, &QAction::triggered, this, [this] { SaveAs(); });
  connect(indexedItem_, &QAction::triggered, this, &PictureEdit::MenuIndexedColor);
  connect(rgbItem_, &QAction::triggered, this, &PictureEdit::MenuRGBColor);
  connect(colorTableItem_, &QAction::triggered, this, &PictureEdit::MenuColorTable);
  canvas_ = new PictureCanvas(this);
  layout->addWidget(canvas_);
  setFocusProxy(canvas_);
}

PictureEdit::~PictureEdit() = default;

// Defined here because the conversion to the base class needs the whole PictureCanvas class, which
// the header only declares.
QAbstractScrollArea* PictureEdit::view() const { return canvas_; }

QString PictureEdit::Message() const { return bitmap_.isNull() ? loadError_ : QString(); }

// Every save renames a new file into place: its inode tells it from anyone else's write.
static std::string FileStamp(const QString& path) {
  struct stat st {};
  // A file that cannot be examined gives an empty stamp, which FileIsAsSaved never takes for a
  // match.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
         "." + std::to_string(st.st_mtim.tv_nsec);
}

// Indexed pictures stay indexed (8 bits); everything else becomes 24-bit RGB,
// which drops an alpha channel.
static QImage Normalised(const QImage& image) {
  // The window relies on this: a bitmap_ that is not Indexed8 is treated as having no palette.
  // One-bit pictures become Indexed8 and keep their two colours.
  switch (image.format()) {
    case QImage::Format_Indexed8: return image;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return image.convertToFormat(QImage::Format_Indexed8);
    case QImage::Format_RGB888: return image;
    default: return image.convertToFormat(QImage::Format_RGB888);
  }
}

// `error` must not be null. Qt's readers try first, then the PCX reader; both work on the same
// bytes, so the file is read once.
static std::optional<QImage> ReadPicture(const QString& path, QString* error) {
  const QFileInfo info(path);
  if (!info.exists()) {
    *error = vide::tr("The picture %1 does not exist.").arg(path);
    return std::nullopt;
  }
  if (!info.isFile()) {
    *error = vide::tr("%1 is not a file.").arg(path);
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = vide::tr("The picture %1 cannot be read: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  // The content decides, not the name: a PNG called .jpg still opens.
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  QImage image;
  // Only the first image is read, so an animation shows its first frame. When GifAsIndexed gives
  // nothing, Qt's own picture is used and Normalised makes it 24-bit.
  if (reader.read(&image) && !image.isNull()) {
    // Qt hands a GIF over in 32-bit colour; it is an indexed picture.
    if (bytes.startsWith("GIF8"))
      if (auto indexed = GifAsIndexed(bytes, image)) return indexed;
    return image;
  }
  const QString why = reader.errorString();
  // 128 bytes are the whole PCX header, all that the test needs. Once it matches, a failure is
  // told with the PCX reader's reason instead of Qt's.
  if (LooksLikePcx(bytes.left(128))) {
    QString pcxError;
    if (auto pcx = ReadPcx(bytes, &pcxError)) return pcx;
    *error = vide::tr("%1 cannot be shown: %2.").arg(info.fileName(), pcxError);
    return std::nullopt;
  }
  *error = vide::tr("%1 cannot be shown: it is damaged or not a picture of a known format (%2).")
               .arg(info.fileName(), why);
  return std::nullopt;
}

void PictureEdit::setBitmapFile(const QString& path) {
  // A null path loads the current file again; an empty one that is not null clears the name and
  // keeps the picture as it is.
  if (!path.isNull()) bitmapFile_ = path;
  if (!bitmapFile_.isEmpty()) {
    loadError_.clear();
    auto image = ReadPicture(bitmapFile_, &loadError_);
    if (!image) {
      // The old picture goes, so the canvas paints the load error in its place. The name stays,
      // which lets a null path try again later.
      bitmap_ = QImage();
      canvas_->SetArea(0, 0);
      canvas_->viewport()->update();
      return;
    }
    bitmap_ = Normalised(*image);
    zoom_ = 1.0f;
    UpdateScrollArea();
  }
  UpdateMenuState();
  canvas_->viewport()->update();
}

void PictureEdit::UpdateMenuState() {
  if (bitmap_.isNull()) return;
  if (bitmap_.format() == QImage::Format_Indexed8) {
    // setChecked does not emit triggered, so marking the mode starts no conversion.
    indexedItem_->setChecked(true);
    rgbItem_->setEnabled(false);
  } else {
    rgbItem_->setChecked(true);
    colorTableItem_->setEnabled(false);
  }
}

void PictureEdit::UpdateScrollArea() {
  // Cut to whole pixels as PlacePicture does, so that the scroll ranges fit what is drawn.
  canvas_->SetArea(int(float(bitmap_.width()) * zoom_), int(float(bitmap_.height()) * zoom_));
}

bool PictureEdit::OnKeyHit(int qtKey, Qt::KeyboardModifiers) {
  // ZoomIn and ZoomOut overwrite zoom_, and ScrollAfterZoom needs the value from before.
  const float old = zoom_;
  bool changed = false;
  switch (qtKey) {
    // The minus and equals keys whatever Shift makes of them, and the keypad's minus and plus.
    case Qt::Key_Minus:
    case Qt::Key_Underscore: changed = ZoomOut(&zoom_, HasPicture()); break;
    case Qt::Key_Equal:
    case Qt::Key_Plus: changed = ZoomIn(&zoom_, HasPicture()); break;
    default: return false;
  }
  if (changed) {
    QWidget* vp = canvas_->viewport();
    const PictureScroll s = ScrollAfterZoom(bitmap_.width(), bitmap_.height(), old, zoom_, vp->width(), vp->height(),
                                            canvas_->horizontalScrollBar()->value(),
                                            canvas_->verticalScrollBar()->value());
    // The ranges come first: a scroll bar clamps a value to the range it has, and the old one may
    // be too short after zooming in.
    canvas_->SetArea(s.areaWidth, s.areaHeight);
    canvas_->horizontalScrollBar()->setValue(s.x);
    canvas_->verticalScrollBar()->setValue(s.y);
    vp->update();
  }
  // True also at the zoom limits and without a picture, so the key does not go on to the scroll
  // area.
  return true;
}

void PictureEdit::MenuIndexedColor() {
  if (!HasPicture()) return;
  // Quantizing needs 32-bit input; an indexed picture is quantized again from its colours.
  bitmap_ = bitmap_.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, Qt::AutoColor);
  indexedItem_->setChecked(true);
  colorTableItem_->setEnabled(true);
  canvas_->viewport()->update();
  SetModifiedDocument(true);
}

void PictureEdit::MenuRGBColor() {
  if (!HasPicture()) return;
  bitmap_ = bitmap_.convertToFormat(QImage::Format_RGB888);
  rgbItem_->setChecked(true);
  colorTableItem_->setEnabled(false);
  canvas_->viewport()->update();
  SetModifiedDocument(true);
}

void PictureEdit::MenuColorTable() {
  if (!HasPicture()) return;
  PictureEditColorTable table(bitmap_, this);
  table.exec();
  canvas_->viewport()->update();
}

bool PictureEdit::OnSaveFile(const QString& fileName, const QString& typeExtension) {
  saveError_.clear();
  if (!HasPicture()) {
    saveError_ = vide::tr("There is no picture to save.");
    return false;
  }
  // The chosen type wins over the name, and the name itself is not changed: type png with
  // photo.jpg writes PNG data to photo.jpg. With no type, photo.JPEG gives jpeg and then jpg.
  QString format = (typeExtension.isEmpty() ? QFileInfo(fileName).suffix() : typeExtension).toLower();
  if (format == "jpeg") format = "jpg";
  QByteArray bytes;
  if (format == "pcx") {
    bytes = WritePcx(bitmap_);
  } else if (format == "gif") {
    bytes = WriteGif(bitmap_);
    if (bytes.isEmpty()) {
      saveError_ = vide::tr("A GIF picture is at most 65535 pixels wide and high.");
      return false;
    }
  } else if (format.isEmpty()) {
    saveError_ = vide::tr("The name %1 has no extension to choose the picture format by.").arg(fileName);
    return false;
  } else if (!QImageWriter::supportedImageFormats().contains(format.toLatin1())) {
    saveError_ = vide::tr("Pictures cannot be saved in the %1 format; choose another type.").arg(format.toUpper());
    return false;
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    // JPEG and BMP writers want the colours, not the palette indices.
    const QImage out = format == "jpg" ? bitmap_.convertToFormat(QImage::Format_RGB888) : bitmap_;
    if (!writer.write(out)) {
      saveError_ = vide::tr("The picture could not be encoded as %1: %2").arg(format.toUpper(), writer.errorString());
      return false;
    }
  }
  // Everything is encoded by now, so a failed encoding never touches the file. Until the write
  // succeeds, the name, stamp and modified state stay as they were.
  std::string error;
  if (!vardo::sys::AtomicWriteFile(fileName.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())),
                                   &error)) {
    saveError_ = vide::tr("%1 could not be written: %2").arg(fileName, QString::fromStdString(error));
    return false;
  }
  if (bitmapFile_ != fileName) {
    bitmapFile_ = fileName;
    // Qt shows a mark in place of the [*] while the window is modified.
    setWindowTitle(fileName + "[*]");
  }
  // The stamp has to follow the write, which puts a new file in place. Stamp and name are set
  // before SetModifiedDocument, so whoever receives its signal already finds the new ones.
  savedStamp_ = FileStamp(fileName);
  SetModifiedDocument(false);
  return true;
}

// False before the first save and when the file has gone.
bool PictureEdit::FileIsAsSaved() const { return !savedStamp_.empty() && FileStamp(bitmapFile_) == savedStamp_; }

PromptAnswer PictureEdit::Ask(const QString& text, PromptButtons buttons) {
  const QString title = bitmapFile_.isEmpty() ? vide::tr("Picture") : bitmapFile_;
  if (prompter_) return prompter_->Ask(title.toStdString(), text.toStdString(), buttons);
  if (buttons == PromptButtons::ok) {
    QMessageBox::warning(this, title, text);
    return PromptAnswer::ok;
  }
  const auto answer = QMessageBox::question(
      this, title, text,
      buttons == PromptButtons::yesNo ? QMessageBox::Yes | QMessageBox::No
                                      : QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return answer == QMessageBox::Yes ? PromptAnswer::yes : answer == QMessageBox::No ? PromptAnswer::no
                                                                                   : PromptAnswer::cancel;
}

bool PictureEdit::Save() {
  if (bitmapFile_.isEmpty()) return SaveAs();
  // With no type given the extension decides, whatever the file held when it was loaded: a PNG
  // opened as photo.jpg is saved as JPEG.
  if (OnSaveFile(bitmapFile_)) return true;
  Ask(saveError_, PromptButtons::ok);
  return false;
}

bool PictureEdit::SaveAs() {
  const PictureSaveDialog& dialog = SaveDialogSlot();
  const auto choice = dialog ? dialog(this, bitmapFile_) : RunSaveDialog(this, bitmapFile_);
  // A cancelled dialog is no error, so nothing is said, but the false keeps CloseConfirmation from
  // letting the window close.
  if (!choice) return false;
  if (OnSaveFile(choice->fileName, choice->typeExtension)) return true;
  Ask(saveError_, PromptButtons::ok);
  return false;
}

bool PictureEdit::CloseConfirmation(bool) {
  // True lets the window close; after a yes that happens only when the save succeeds.
  if (!modified_) return true;
  switch (Ask(vide::tr("Save changes to %1?").arg(QFileInfo(bitmapFile_).fileName()), PromptButtons::yesNoCancel)) {
    case PromptAnswer::yes: return Save();
    case PromptAnswer::no: return true;
    default: return false;
  }
}

void PictureEdit::SetModifiedDocument(bool modified) {
  // Setting the same state again sends no signal.
  if (modified_ == modified) return;
  modified_ = modified;
  setWindowModified(modified);
  emit modifiedChanged(modified);
}

bool PictureEdit::event(QEvent* e) {
  // Ctrl+S belongs to the main window too; while the picture has the focus it saves the picture.
  if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    // Accepting the override keeps the main window's shortcut from firing. Qt then delivers the
    // same key as a KeyPress, and only that one saves, so the picture is saved once.
    if (key->matches(QKeySequence::Save)) {
      e->accept();
      if (e->type() == QEvent::KeyPress) Save();
      return true;
    }
  }
  return QWidget::event(e);
}

// The colour table -------------------------------------------------------------

PictureEditColorTable::PictureEditColorTable(const QImage& picture, QWidget* master)
    : QDialog(master), palette_(picture.colorTable()) {
  setWindowTitle(vide::tr("Color Table"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(229, 234, 245));
  setPalette(pal);
  // The squares end at x = 265 and y = 285, so this size leaves room for the button below them.
  setMinimumSize(400, 400);
  closeButton_ = new QPushButton(vide::tr("Close"), this);
  closeButton_->setFixedWidth(80);
  closeButton_->setShortcut(Qt::Key_Escape);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addStretch();
  layout->addWidget(closeButton_, 0, Qt::AlignRight | Qt::AlignBottom);
}

QRect PictureEditColorTable::SquareOf(int i) {
  // Sixteen squares to a row, each touching the next: i = 17 is column 1 of row 1, from (26, 46)
  // to (41, 61).
  return QRect(QPoint(16 * (i % 16) + 10, 16 * (i / 16) + 30), QPoint(16 * (i % 16) + 25, 16 * (i / 16) + 45));
}

void PictureEditColorTable::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  // A palette shorter than 256 entries leaves the rest black.
  for (int i = 0; i < 256; ++i)
    painter.fillRect(SquareOf(i), i < palette_.size() ? QColor::fromRgb(palette_[i]) : QColor(Qt::black));
}

}  // namespace vide

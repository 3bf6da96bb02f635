/*
 * Lets the user choose the code editor's face and size, with a preview coloured by a small
 * highlighter. OnCreate copies the stored settings into face_ and size_, then fills the list,
 * measures its rows and sets the preview font; it must run before the picker shows stored values.
 * User choices change only these two members and raise modifiedDocument and NotifyChanged, so the
 * owner decides whether to store them. The fixed pitch filter is the exception, as it is written
 * to the settings at once. While filling_ is set, row changes made by the code itself are not
 * taken for choices.
 */
#include "settings/dialogs/fontpicker.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <algorithm>
#include <cmath>

#include "settings/dialogs/dialogcommon.h"
#include "settings/idesettings.h"

namespace vide::dialogs {

// Private families are listed with available set to false, which makes FillFaces pass over them.
std::vector<FontFaceInfo> ListAvailableFonts() {
  std::vector<FontFaceInfo> out;
  const QStringList families = QFontDatabase::families();
  out.reserve(static_cast<size_t>(families.size()));
  for (const QString& f : families)
    out.push_back({S(f), QFontDatabase::isFixedPitch(f), !QFontDatabase::isPrivateFamily(f)});
  return out;
}

const std::vector<float>& FontSizes() {
  static const std::vector<float> sizes = {6,  7,  8.25f, 9,  10, 10.5f, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24,
                                           26, 28, 30,    32, 36, 40,    44, 48, 54, 60, 66, 72, 80, 88, 96};
  return sizes;
}

// The scan takes the first size that is not at least half a point too small. A stored 8 skips 7
// (difference 1) and takes 8.25 in row 2; 10.5 skips 10, since exactly 0.5 is not less than 0.5,
// and takes row 5. Anything below 6 lands in row 0, while 100 is 4 above the last size and gives
// -1.
int FontSizeRowFor(float stored) {
  const auto& sizes = FontSizes();
  for (size_t i = 0; i < sizes.size(); ++i)
    if (stored - sizes[i] < 0.5f) return static_cast<int>(i);
  return -1;
}

// 8.25 is cut to 8 and 96 is held at 20; the lower bound of 1 keeps a tiny stored size from giving
// a font no size.
int FaceRowPointSize(float size) { return std::max(1, std::min(static_cast<int>(size), 20)); }

// For z = 12 the cap is 32, so letter heights 15 and 40 give 20 and 32 and the rows become 32
// high. For z = 6 the cap is 16 and the floor of 17 wins. One unusually tall face therefore cannot
// stretch the rows without limit.
int FaceRowHeight(float z, const std::vector<int>& letterHeights) {
  const int cap = static_cast<int>(2.6666667 * static_cast<double>(z));
  int height = 17;
  for (int h : letterHeights) height = std::max(height, std::min(cap, h + 5));
  return height;
}

// QFontInfo reports the family the system really matched, not the one asked for; the Monospace
// hint steers the match when the name is unknown.
std::string ResolveFontFace(const std::string& face) {
  QFont font(Q(face));
  font.setStyleHint(QFont::Monospace);
  return S(QFontInfo(font).family());
}

const char* FontPicker::SampleText() {
  return "import \"vardo\"\n"
         "\n"
         "// A window with a big label\n"
         "class HelloForm : Window\n"
         "{\n"
         "   caption = \"Hello, World!\";\n"
         "   borderStyle = sizable;\n"
         "   hasClose = true;\n"
         "   clientSize = { 360, 200 };\n"
         "   displayDriver = \"Default\";\n"
         "\n"
         "   bool OnKeyDown(Key key, unichar ch) { return true; }\n"
         "\n"
         "   Label label { this, font = { \"Arial\", 30 }, position = { 10, 10 } };\n"
         "};\n"
         "\n"
         "HelloForm hello { size = { 0x168, 200 } };\n";
}

// Keywords, strings, numbers and comments in the preview scheme's colours.
class PreviewHighlighter : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;
  // The whole sample is coloured again at once. With a null scheme highlightBlock sets no format,
  // so the former colours go away.
  void SetScheme(const std::shared_ptr<IDEColorScheme>& scheme) {
    scheme_ = scheme;
    rehighlight();
  }

 protected:
  // The order of the passes matters, because a later setFormat replaces an earlier one on the same
  // characters. Strings come after keywords and numbers, so the 30 in a quoted "30" gets the
  // string colour, and the comment comes last to cover its line to the end.
  void highlightBlock(const QString& text) override {
    if (!scheme_ || !scheme_->syntaxColors()) return;
    const SyntaxColorScheme& s = *scheme_->syntaxColors();
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xE5EAF5 becomes 229, 234,
    // 245. Higher bits are dropped.
    auto color = [](Color c) { return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)); };
    static const QRegularExpression keywords(
        QStringLiteral("\\b(import|class|bool|return|true|false|this|int|unichar|public|private)\\b"));
    static const QRegularExpression numbers(QStringLiteral("\\b(0x[0-9A-Fa-f]+|[0-9]+)\\b"));
    static const QRegularExpression strings(QStringLiteral("\"[^\"]*\""));
    if (!s.keywordColors.empty()) {
      for (auto m = keywords.globalMatch(text); m.hasNext();) {
        auto k = m.next();
        setFormat(static_cast<int>(k.capturedStart()), static_cast<int>(k.capturedLength()), color(s.keywordColors.front()));
      }
    }
    for (auto m = numbers.globalMatch(text); m.hasNext();) {
      auto k = m.next();
      setFormat(static_cast<int>(k.capturedStart()), static_cast<int>(k.capturedLength()), color(s.numberColor));
    }
    for (auto m = strings.globalMatch(text); m.hasNext();) {
      auto k = m.next();
      setFormat(static_cast<int>(k.capturedStart()), static_cast<int>(k.capturedLength()), color(s.stringLiteralColor));
    }
    if (int at = static_cast<int>(text.indexOf(QStringLiteral("//"))); at >= 0)
      setFormat(at, static_cast<int>(text.size()) - at, color(s.commentColor));
  }

 private:
  std::shared_ptr<IDEColorScheme> scheme_;
};

FontPicker::FontPicker(IDESettings& settings, std::shared_ptr<IDEColorScheme> currentScheme, QWidget* parent,
                       FontLister lister, FontResolver resolver)
    : QWidget(parent),
      settings_(settings),
      currentScheme_(std::move(currentScheme)),
      lister_(std::move(lister)),
      resolver_(std::move(resolver)) {
  font_ = QFont(Q(face_), 12);
  sizeBox = new QComboBox(this);
  for (float v : FontSizes()) sizeBox->addItem(QString::number(static_cast<double>(v)), static_cast<double>(v));
  sizeBox->setCurrentIndex(FontSizeRowFor(size_));
  fixedPitchBox = new QCheckBox(T("Fixed pitch only"), this);
  fixedPitchBox->setChecked(true);
  preview = new QPlainTextEdit(this);
  preview->setLineWrapMode(QPlainTextEdit::NoWrap);
  preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  preview->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  preview->setPlainText(QString::fromUtf8(SampleText()));
  // The document is the highlighter's parent and deletes it, so highlighter_ is a plain pointer
  // that must not be deleted here.
  highlighter_ = new PreviewHighlighter(preview->document());
  faceList = new QListWidget(this);
  faceList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  faceList->setSelectionMode(QAbstractItemView::SingleSelection);
  faceList->setUniformItemSizes(true);
  // The current face stays marked while the focus is elsewhere.
  QPalette lp = faceList->palette();
  lp.setBrush(QPalette::Inactive, QPalette::Highlight, lp.brush(QPalette::Active, QPalette::Highlight));
  lp.setBrush(QPalette::Inactive, QPalette::HighlightedText, lp.brush(QPalette::Active, QPalette::HighlightedText));
  faceList->setPalette(lp);

  // The faces over the size and the filter on the left, the preview beside
  // them; sizes come from the texts, so any font fits.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->addWidget(faceList, 0, 0);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(sizeBox);
  bottom->addWidget(fixedPitchBox);
  bottom->addStretch(1);
  grid->addLayout(bottom, 1, 0);
  grid->addWidget(preview, 0, 1, 2, 1);
  grid->setRowStretch(0, 1);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 3);

  // activated comes from the user's choice alone, so the setCurrentIndex in OnCreate does not
  // count as a change.
  connect(sizeBox, &QComboBox::activated, this, &FontPicker::OnSizeSelected);
  // Unlike activated, currentRowChanged also fires when the code clears the list or sets the row,
  // hence the test of filling_.
  connect(faceList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!filling_) OnFaceSelected(row);
  });
  connect(fixedPitchBox, &QCheckBox::clicked, this, &FontPicker::OnFixedPitchToggled);
}

FontPicker::~FontPicker() = default;

void FontPicker::OnCreate() {
  // A refill caused by the filter itself must not move this mark, or filterChanged would compare
  // the new state with itself.
  if (!reloading_) filterAtOpen_ = settings_.showFixedPitchFontsOnly;
  filling_ = true;
  SetPreviewScheme(currentScheme_);
  face_ = settings_.codeEditorFont().value_or("");
  size_ = settings_.codeEditorFontSize;
  fixedPitchBox->setChecked(settings_.showFixedPitchFontsOnly);
  // A stored size beyond the list has no row: the box keeps its former row while size_ still holds
  // the stored value.
  if (int row = FontSizeRowFor(size_); row >= 0) sizeBox->setCurrentIndex(row);
  filling_ = false;
  FillFaces();
  UpdatePreviewFont();
  modifiedDocument = false;
}

// Clearing moves the current row, which without the guard would be taken as a choice of face.
void FontPicker::OnDestroy() {
  filling_ = true;
  faceList->clear();
  filling_ = false;
}

void FontPicker::FillFaces() {
  filling_ = true;
  faceList->clear();
  const bool fixedOnly = fixedPitchBox->isChecked();
  const int rowSize = FaceRowPointSize(size_);
  const std::vector<FontFaceInfo> faces = lister_();
  // A stored name that is no installed face (the "monospace" alias, a face
  // of another system) shows as the face it stands for here.
  std::string shown = face_;
  // The search covers faces the filter hides too. An installed proportional face is therefore not
  // resolved to another one; with the filter on it simply has no marked row.
  if (std::none_of(faces.begin(), faces.end(), [&](const FontFaceInfo& f) { return f.name == face_; }) && resolver_)
    shown = resolver_(face_);
  QListWidgetItem* current = nullptr;
  for (const FontFaceInfo& f : faces) {
    if (!f.available || (fixedOnly && !f.fixedPitch)) continue;
    auto* item = new QListWidgetItem(Q(f.name), faceList);
    item->setFont(QFont(Q(f.name), rowSize));
    if (!current && f.name == shown) current = item;
  }
  if (current) {
    // Marked under filling_, so face_ keeps the stored name, such as "monospace", and is not
    // replaced by the resolved one.
    faceList->setCurrentItem(current);
    current->setSelected(true);
    faceList->scrollToItem(current);
  } else {
    faceList->setCurrentRow(-1);
  }
  filling_ = false;
  OnLoadGraphics();
}

// Two passes are needed: the common row height depends on the letters of all listed faces, so no
// row can be sized before each has been measured. It reads the item fonts, which callers must have
// set already.
void FontPicker::OnLoadGraphics() {
  std::vector<int> heights, widths;
  heights.reserve(static_cast<size_t>(faceList->count()));
  for (int i = 0; i < faceList->count(); ++i) {
    const QFontMetrics metrics(faceList->item(i)->font());
    heights.push_back(metrics.boundingRect(QLatin1Char('W')).height());
    widths.push_back(metrics.horizontalAdvance(faceList->item(i)->text()) + 8);
  }
  const int row = sizeBox->currentIndex();
  const float z = row >= 0 ? FontSizes()[static_cast<size_t>(row)] : size_;
  rowHeight_ = FaceRowHeight(z, heights);
  for (int i = 0; i < faceList->count(); ++i)
    faceList->item(i)->setSizeHint(QSize(widths[static_cast<size_t>(i)], rowHeight_));
  // A few rows stay on view however small the picker is made, and the names
  // are shown whole up to a generous length.
  const int shownRow = std::max(rowHeight_, faceList->fontMetrics().height() + 2);
  faceList->setMinimumHeight(4 * shownRow + 2 * faceList->frameWidth());
  const int widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
  const int cap = faceList->fontMetrics().averageCharWidth() * 40;
  faceList->setMinimumWidth(std::min(widest, cap) + faceList->verticalScrollBar()->sizeHint().width() +
                            2 * faceList->frameWidth());
}

void FontPicker::UpdatePreviewFont() {
  font_ = QFont(Q(face_));
  font_.setPointSizeF(static_cast<double>(size_));
  preview->setFont(font_);
}

void FontPicker::Changed() {
  modifiedDocument = true;
  if (NotifyChanged) NotifyChanged();
}

// Each row gets its new font before OnLoadGraphics measures it. The list's own font follows the
// first row, because the least height and width are worked out from that font's metrics.
void FontPicker::OnSizeSelected(int row) {
  if (row < 0 || row >= static_cast<int>(FontSizes().size())) return;
  size_ = FontSizes()[static_cast<size_t>(row)];
  const int rowSize = FaceRowPointSize(size_);
  for (int i = 0; i < faceList->count(); ++i) {
    QListWidgetItem* item = faceList->item(i);
    item->setFont(QFont(item->text(), rowSize));
  }
  if (faceList->count() > 0) faceList->setFont(faceList->item(0)->font());
  OnLoadGraphics();
  faceList->doItemsLayout();
  UpdatePreviewFont();
  Changed();
}

// A row of -1 or past the end gives no item; the face then stays and nothing is reported.
void FontPicker::OnFaceSelected(int row) {
  if (QListWidgetItem* item = row >= 0 ? faceList->item(row) : nullptr) {
    face_ = S(item->text());
    Changed();
  }
  UpdatePreviewFont();
}

// The filter is a setting of its own, stored at once (Cancel keeps it); the
// picker is filled again from the stored settings, so a face, size or
// preview scheme chosen but not kept yet is dropped.
void FontPicker::OnFixedPitchToggled() {
  // Stored before the refill, since OnCreate sets the check box from this setting and would
  // otherwise undo the click.
  settings_.showFixedPitchFontsOnly = fixedPitchBox->isChecked();
  reloading_ = true;
  OnDestroy();
  OnCreate();
  reloading_ = false;
  // the owner learns that there is a setting to save
  if (NotifyChanged) NotifyChanged();
}

// A null scheme removes the syntax colours but leaves the preview's palette as the last scheme set
// it.
void FontPicker::SetPreviewScheme(std::shared_ptr<IDEColorScheme> scheme) {
  previewScheme_ = std::move(scheme);
  highlighter_->SetScheme(previewScheme_);
  if (!previewScheme_) return;
  auto color = [](Color c) { return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)); };
  QPalette p = preview->palette();
  p.setColor(QPalette::Base, color(previewScheme_->codeEditorBG));
  p.setColor(QPalette::Text, color(previewScheme_->codeEditorFG));
  p.setColor(QPalette::Highlight, color(previewScheme_->selectionColor));
  p.setColor(QPalette::HighlightedText, color(previewScheme_->selectionText));
  preview->setPalette(p);
}

std::vector<std::string> FontPicker::listedFaces() const {
  std::vector<std::string> out;
  for (int i = 0; i < faceList->count(); ++i) out.push_back(S(faceList->item(i)->text()));
  return out;
}

}  // namespace vide::dialogs

/*
 * Gives the settings dialogs a common background, a least width that keeps their titles whole, a
 * path editor, a blank-separated list editor and a picture button. A path enters the editor
 * through setPath when a dialog fills in a stored value, and through Commit when the user ends an
 * edit or browses. Both update committed_, so modified fires only when a user's edit, once
 * cleaned, differs from the last value taken. The list editor keeps nothing but its text; Split
 * and Join convert it at each call.
 */
#include "settings/dialogs/dialogcommon.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPalette>
#include <QScreen>

#include <algorithm>

#include "runtime/sys/path.h"
#include "runtime/sys/pathtext.h"

namespace vide::dialogs {

QString T(const char* text) { return QCoreApplication::translate("vardo-ide", text); }

void SetDialogBackground(QWidget& w) {
  QPalette p = w.palette();
  p.setColor(QPalette::Window, QColor(0xE5, 0xEA, 0xF5));
  w.setPalette(p);
  w.setAutoFillBackground(true);
}

// The icon and the buttons are estimated as four squares, each 8 pixels larger than the bold
// font's height. A height of 16 adds 4 * 24 = 96 pixels to the text.
int TitleBarWidth(const QString& title, const QFont& font) {
  QFont bold = font;
  bold.setBold(true);
  const QFontMetrics fm(bold);
  return fm.horizontalAdvance(title) + 4 * (fm.height() + 8);
}

void KeepTitleWhole(QWidget& window, QLayout& layout) {
  int width = TitleBarWidth(window.windowTitle(), window.font());
  // The cap keeps a long title from forcing the window wider than the screen: with 1920 pixels
  // available the width stops at 1536.
  if (const QScreen* screen = window.screen()) width = std::min(width, screen->availableGeometry().width() * 4 / 5);
  // An empty item: it widens the layout and takes no spacing.
  auto* spacer = new QSpacerItem(width - layout.contentsMargins().left() - layout.contentsMargins().right(), 0,
                                 QSizePolicy::Minimum, QSizePolicy::Fixed);
  // rowCount() is the index just past the grid's last row, so the spacer gets a row of its own and
  // shifts no widget.
  if (auto* grid = qobject_cast<QGridLayout*>(&layout))
    grid->addItem(spacer, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
  else
    layout.addItem(spacer);
}

// ---------------------------------------------------------------- PathBox

PathBox::PathBox(Browse browse, QWidget* parent) : QWidget(parent), mode_(browse) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  edit_ = new QLineEdit(this);
  layout->addWidget(edit_, 1);
  browse_ = new QToolButton(this);
  browse_->setText(QStringLiteral("..."));
  browse_->setFocusPolicy(Qt::NoFocus);
  browse_->setVisible(browse != Browse::none);
  layout->addWidget(browse_);
  setFocusProxy(edit_);
  // Cleaning happens when an edit is committed, not at each key: a path
  // typed as "/usr/" must not lose its '/' before "lib" follows.
  connect(edit_, &QLineEdit::editingFinished, this, &PathBox::Commit);
  connect(browse_, &QToolButton::clicked, this, &PathBox::OnBrowse);
}

void PathBox::setPath(const QString& p) {
  edit_->setText(p);
  committed_ = p;
}

std::string PathBox::Clean(std::string_view text) const {
  if (!keepTrailingSeparator_) return vardo::sys::BasicValidatePathText(text);
  std::string cleaned = vardo::sys::ValidPathBufCopy(text);
  return cleaned;
}

void PathBox::Commit() {
  if (edit_->text() == committed_) return;  // not edited: a stored value stays as it is
  const QString cleaned = Q(Clean(S(edit_->text())));
  // setText does not raise editingFinished, so writing the cleaned text back cannot start a second
  // Commit.
  if (cleaned != edit_->text()) edit_->setText(cleaned);
  // An edit that cleans back to the value already taken corrects the display but reports nothing.
  if (cleaned == committed_) return;
  committed_ = cleaned;
  emit modified();
}

void PathBox::OnBrowse() {
  QString chosen;
  if (mode_ == Browse::directory) {
    chosen = QFileDialog::getExistingDirectory(this, T("Select directory"), edit_->text());
  } else if (mode_ == Browse::file) {
    QFileDialog dialog(this, T("Open"), edit_->text());
    dialog.setFileMode(QFileDialog::AnyFile);  // names of files that do not exist are accepted
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().front();
  }
  if (chosen.isEmpty()) return;
  edit_->setText(Q(vardo::sys::MakeSlashPath(S(chosen))));
  Commit();
}

// ---------------------------------------------------------- StringListBox

StringListBox::StringListBox(QWidget* parent) : QLineEdit(parent) {}

// One pass with a quote flag; the quotes stay in the piece. The text -a "b c"  d gives -a, "b c"
// and d, and the doubled blank adds nothing. A quote that is never closed keeps the rest of the
// text in one piece.
std::vector<std::string> StringListBox::Split(std::string_view text) {
  std::vector<std::string> out;
  std::string piece;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (!piece.empty()) out.push_back(std::move(piece));
      piece.clear();
      continue;
    }
    piece += c;
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

// Adds no quotes: an item holding a blank must carry its own to come back from Split as one item,
// otherwise a b returns as two.
std::string StringListBox::Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ' ';
    text += item;
  }
  return text;
}

std::vector<std::string> StringListBox::strings() const { return Split(S(text())); }

void StringListBox::setStrings(const std::vector<std::string>& items) { setText(Q(Join(items))); }

}  // namespace vide::dialogs

#include <QFile>
#include <QIcon>

namespace vide::dialogs {

QToolButton* MakePictureButton(QWidget* parent, const char* picture, const QString& fallback,
                               const QString& toolTip) {
  auto* b = new QToolButton(parent);
  b->setAutoRaise(true);  // flat until hovered
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(22, 22);
  b->setToolTip(toolTip);
  const QString path = QString::fromUtf8(picture);
  if (QFile::exists(path))
    b->setIcon(QIcon(path));
  else
    b->setText(fallback);
  return b;
}

}  // namespace vide::dialogs

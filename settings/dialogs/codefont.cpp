/*
 * Chooses the stored face or the system's fixed-pitch font, then sizes whichever won.
 */
#include "settings/dialogs/codefont.h"

#include <QFontDatabase>

namespace vide::dialogs {

QFont CodeEditorFont(const QString& face, double pointSize) {
  QFont font;
  // A face of only blanks counts as none stored.
  if (!face.trimmed().isEmpty() && QFontDatabase::hasFamily(face)) {
    font = QFont(face);
    font.setStyleHint(QFont::Monospace);
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  }
  if (pointSize > 0) font.setPointSizeF(pointSize);
  return font;
}

}  // namespace vide::dialogs

// The code editor's font from the stored face and size. A stored face that
// is installed is kept; any other (none, fontconfig's alias "monospace",
// or a face this system lacks, such as "Courier New") gives the system's
// fixed-pitch font, so code never falls back to a proportional face.
#pragma once

#include <QFont>
#include <QString>

namespace vide::dialogs {

// `pointSize` <= 0 keeps the chosen font's own size.
QFont CodeEditorFont(const QString& face, double pointSize);

}  // namespace vide::dialogs

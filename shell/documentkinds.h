// How a file is opened: by the kind its extension (or a forced type) names.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace vide {

// What OpenFile does with a file that cannot be opened.
enum class OpenCreateIfFails {
  no = 0,         // give up
  yes = 1,        // make an empty document of that name without asking
  something = 2,  // ask "File doesn't exist. Create?" and make one on Yes
  whatever = 3,   // do not try the file at all: an empty document at once
};

// For a project file: replace the open workspace, or add the project to it.
enum class OpenMethod { normal = 0, add = 1 };

enum class OpenKind { project, picture, model, plainText, code };

// The kind of a lower-case extension (without its dot), compared exactly.
OpenKind OpenKindFor(std::string_view extension);

// The lower-case extension of a path's last component ("" for none).
std::string LowerExtension(std::string_view path);

// A row of a file dialog's filters: its name and the extensions it shows.
struct FileFilter {
  QString name;
  QStringList extensions;  // empty: every file
};
// A row of the types a file is opened as: its name and the extension it stands for.
struct FileType {
  QString name;
  QString extension;  // empty: the file's own
};

}  // namespace vide

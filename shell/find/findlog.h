// The texts find in files writes into the find log, and the one safe
// formatter they go through: translations and outside text (file names,
// file contents, search texts) are only ever arguments, never a format.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vide {

// Replaces each "%s" or "%d" of `format` with the next argument as it is
// ("%%" gives '%'); any other '%' sequence is copied unchanged and missing
// arguments give "". Nothing in an argument is ever interpreted.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args);

// The result line read back by the code-location parser:
//   "   <shown>:<line>:<column><pad><pad>> <text>\n"
// The padding is 6 minus the digits of the line and 4 minus the digits of
// the column (none when negative); a text over 1023 bytes is cut to 1020
// bytes (never inside a UTF-8 sequence) followed by "...". Control
// characters of the text (other than tab) are shown as '?'.
std::string FormatResultLine(std::string_view shownPath, long long line, long long column, std::string_view text);

// A shown path with its control characters (a line break in a file name)
// replaced by '?', so that one entry stays one log line.
std::string ShownPathText(std::string_view path);
// Whether ShownPathText would change anything.
bool HasControlCharacters(std::string_view text);

// Every user-visible text of a search, translated once on the thread that
// starts it (the worker never reaches the translator).
struct FindLogTexts {
  std::string searchingDirectory;  // "Searching \"%s\"%s for %s%s%s%s\n\n"
  std::string searchingWorkspace;  // "Searching workspace files for %s%s%s%s\n\n"
  std::string searchingProject;    // "Searching project %s files for %s%s%s%s\n\n"
  std::string andSubDirs;          // " and its sub directories"
  std::string files;               // "files"
  std::string allFiles;            // "All files"
  std::string nameClause;          // " with file name matching \"%s\""
  std::string andWord;             // " and"
  std::string contentClause;       // " containing \"%s\""
  std::string progressFolder;      // "Searching %s"
  std::string progressFile;        // "Searching %s for %s"
  std::string unableToOpen;        // "Unable to open file %s\n\n"
  std::string unableToWrite;       // "Unable to write file %s (%s); it keeps its content\n\n"
  std::string changedMeanwhile;    // "file changed while replacing"
  std::string symbolicLink;        // "Not replacing in %s: it is a symbolic link\n\n"
  std::string hardLinked;          // "Not replacing in %s: other names (hard links) lead to the same file\n\n"
  std::string ownerNotKept;        // "its owner and group cannot be kept"
  std::string inOpenDocument;      // " in its open editor (not saved yet)"
  std::string documentRefused;     // "Unable to replace in the open editor of %s; nothing changed\n\n"
  std::string found;               // "Found %d match%s in \"%s\"%s\n\n"
  std::string foundBinary;         // "Found %d match%s in binary file \"%s\"\n\n"
  std::string replaced;            // "Replaced %d match%s in \"%s\"%s\n\n" (the last: inOpenDocument or "")
  std::string beforeAborted;       // " before search was aborted"
  std::string tooDeep;             // "Error: aborting search!\n"
  std::string completed;           // "Completed"
  std::string aborted;             // "Aborted"
  std::string noFile;              // "%s search did not find any file\n"
  std::string contentTotal;        // "%s search %s a total of %d match%s in %d out of the %d file%s searched\n"
  std::string foundWord;           // "found"
  std::string replacedWord;        // "replaced"
  std::string nameTotal;           // "%s search found a total of %d match%s in the %d file%s searched\n"
  std::string noMatch;             // "%s search did not find any match in the %d files searched\n"

  // The texts through GetTranslatedString (context "vardo-ide").
  static FindLogTexts Translated();
};

}  // namespace vide

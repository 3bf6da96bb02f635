/*
 * Builds the text that a file search shows in its log. Translated fetches the message templates
 * once, and FormatText fills such templates with arguments by position. Result lines have a fixed
 * layout and are put together by FormatResultLine without a template. Control characters in paths
 * and found text become '?' through AppendShown, so a line break inside them cannot split a log
 * line.
 */
#include "shell/find/findlog.h"

#include <vector>

#include "runtime/sys/translate.h"

namespace vide {

// Arguments are appended to the output and never scanned again, so a file named "%s" comes out as
// it is. For example "%d%% of %s" with the single argument "5" gives "5% of ".
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(format.size() + 64);
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A '%' at the very end has no conversion character after it and is copied, which also keeps
    // the read of format[i + 1] in range.
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const char conv = format[i + 1];
    if (conv == '%') {
      out += '%';
      ++i;
    } else if (conv == 's' || conv == 'd') {
      if (next != args.end()) out += *next++;
      ++i;
    } else {
      // Only the '%' is copied and i is not advanced further, so the next round copies the
      // character after it: "%x" stays "%x".
      out += c;
    }
  }
  return out;
}

namespace {

// Counts the characters std::to_string would give, minus sign included: -12 gives 3. Negating as
// unsigned keeps the lowest long long from overflowing, and the do loop makes 0 count as one
// digit.
int Digits(long long v) {
  int d = v < 0 ? 1 : 0;
  unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  do {
    ++d;
    u /= 10;
  } while (u);
  return d;
}

void AppendShown(std::string& out, std::string_view text) {
  for (char c : text) {
    // Compared as unsigned: where char is signed, the bytes of a UTF-8 sequence would be negative
    // and turn into '?'.
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 && c != '\t') || u == 0x7f ? '?' : c;
  }
}

}  // namespace

bool HasControlCharacters(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Must stay the same test as in AppendShown, or the answer no longer tells whether
    // ShownPathText changes the text.
    if ((u < 0x20 && c != '\t') || u == 0x7f) return true;
  }
  return false;
}

std::string ShownPathText(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  AppendShown(out, path);
  return out;
}

std::string FormatResultLine(std::string_view shownPath, long long line, long long column, std::string_view text) {
  constexpr std::size_t maxShown = 1023, cutAt = 1020;
  bool cut = false;
  if (text.size() > maxShown) {
    // text[n] is the first byte to be dropped. If it continues a sequence, n moves back to the
    // lead byte: with a three-byte character at 1019 to 1021, n goes from 1020 to 1019 and the
    // whole character is left out.
    std::size_t n = cutAt;
    // Back off to the start of a UTF-8 sequence.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text = text.substr(0, n);
    cut = true;
  }
  std::string out;
  out.reserve(shownPath.size() + text.size() + 32);
  out += "   ";
  AppendShown(out, shownPath);
  out += ':';
  out += std::to_string(line);
  out += ':';
  out += std::to_string(column);
  const int linePad = 6 - Digits(line), columnPad = 4 - Digits(column);
  if (linePad > 0) out.append(static_cast<std::size_t>(linePad), ' ');
  if (columnPad > 0) out.append(static_cast<std::size_t>(columnPad), ' ');
  out += "> ";
  AppendShown(out, text);
  if (cut) out += "...";
  out += '\n';
  return out;
}

FindLogTexts FindLogTexts::Translated() {
  using vardo::sys::GetTranslatedString;
  FindLogTexts t;
  // Placeholders are filled from left to right, so a translation has to keep their number and
  // order, or values land in the wrong places.
  t.searchingDirectory = GetTranslatedString("Searching \"%s\"%s for %s%s%s%s\n\n");
  t.searchingWorkspace = GetTranslatedString("Searching workspace files for %s%s%s%s\n\n");
  t.searchingProject = GetTranslatedString("Searching project %s files for %s%s%s%s\n\n");
  t.andSubDirs = GetTranslatedString(" and its sub directories");
  t.files = GetTranslatedString("files");
  t.allFiles = GetTranslatedString("All files");
  t.nameClause = GetTranslatedString(" with file name matching \"%s\"");
  t.andWord = GetTranslatedString(" and");
  t.contentClause = GetTranslatedString(" containing \"%s\"");
  t.progressFolder = GetTranslatedString("Searching %s");
  t.progressFile = GetTranslatedString("Searching %s for %s");
  t.unableToOpen = GetTranslatedString("Unable to open file %s\n\n");
  t.unableToWrite = GetTranslatedString("Unable to write file %s (%s); it keeps its content\n\n");
  t.changedMeanwhile = GetTranslatedString("file changed while replacing");
  t.symbolicLink = GetTranslatedString("Not replacing in %s: it is a symbolic link\n\n");
  t.hardLinked = GetTranslatedString("Not replacing in %s: other names (hard links) lead to the same file\n\n");
  t.ownerNotKept = GetTranslatedString("its owner and group cannot be kept");
  t.inOpenDocument = GetTranslatedString(" in its open editor (not saved yet)");
  t.documentRefused = GetTranslatedString("Unable to replace in the open editor of %s; nothing changed\n\n");
  t.found = GetTranslatedString("Found %d match%s in \"%s\"%s\n\n");
  t.foundBinary = GetTranslatedString("Found %d match%s in binary file \"%s\"\n\n");
  t.replaced = GetTranslatedString("Replaced %d match%s in \"%s\"%s\n\n");
  t.beforeAborted = GetTranslatedString(" before search was aborted");
  t.tooDeep = GetTranslatedString("Error: aborting search!\n");
  t.completed = GetTranslatedString("Completed");
  t.aborted = GetTranslatedString("Aborted");
  t.noFile = GetTranslatedString("%s search did not find any file\n");
  t.contentTotal =
      GetTranslatedString("%s search %s a total of %d match%s in %d out of the %d file%s searched\n");
  t.foundWord = GetTranslatedString("found");
  t.replacedWord = GetTranslatedString("replaced");
  t.nameTotal = GetTranslatedString("%s search found a total of %d match%s in the %d file%s searched\n");
  t.noMatch = GetTranslatedString("%s search did not find any match in the %d files searched\n");
  return t;
}

}  // namespace vide

/*
 * Decides, without touching a widget, how files are classified by name, how typed lines are
 * indented, how the margin is sized and marked, and which parsed object holds the caret. The
 * functions keep no state: callers pass in text, geometry or parsed objects and act on the answer.
 * Indentation rests on CodeOfLine, which blanks comments and literals so that OpensStatementBody,
 * and through it the two indent functions, judges code alone. Lines are 0-based for indentation
 * and reload, but 1-based for the margin and its marks.
 */
#include "editor/editorrules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vide {

namespace {

// The cast matters: isalnum is undefined for negative values, which a plain char above 127 can
// have.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool HasMakefileWord(std::string_view path) {
  const std::string lower = Lower(path);
  constexpr std::string_view word = "makefile";
  // The search goes on after a hit inside a longer word: in "/makefiles/Makefile.in" the first hit
  // fails on the 's' behind it, the second matches.
  for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
    const bool startsWord = at == 0 || !IsWordChar(lower[at - 1]);
    const std::size_t after = at + word.size();
    const bool endsWord = after == lower.size() || !IsWordChar(lower[after]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

std::string FileExtension(std::string_view path) {
  // The folders are cut off first so that their dots do not count: "a.b/file" has no extension,
  // while ".vx" gives "vx".
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(dot + 1));
}

bool IsSyntaxHighlightedFile(std::string_view path) {
  static const char* const extensions[] = {"vx", "vxh", "c",  "h",  "cpp", "hpp",  "cxx", "hxx",
                                           "cc", "hh",  "m",  "mm", "cs",  "java", "y",   "l"};
  const std::string ext = Lower(FileExtension(path));
  return std::any_of(std::begin(extensions), std::end(extensions), [&](const char* e) { return ext == e; });
}

bool IsParsedFile(std::string_view path) { return Lower(FileExtension(path)) == "vx"; }

LexerKind LexerKindForFile(std::string_view path) {
  if (!IsSyntaxHighlightedFile(path)) return LexerKind::none;
  const std::string ext = Lower(FileExtension(path));
  if (ext == "vx" || ext == "vxh") return LexerKind::vx;
  if (ext == "cs") return LexerKind::csharp;
  if (ext == "java") return LexerKind::java;
  // Everything else in the coloured list, such as "y", "l" and "m", is lexed as C++. A new
  // extension must be added to that list first, or it gets no lexer at all.
  return LexerKind::cpp;
}

// Blanks overwrite the text instead of removing it, so length and columns stay as they were. Each
// comment or literal is consumed whole, which keeps "//" inside a string from starting a comment
// and a quote inside a comment from starting a string.
std::string CodeOfLine(std::string_view line) {
  std::string code(line);
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
      std::fill(code.begin() + static_cast<std::ptrdiff_t>(i), code.end(), ' ');
      break;
    }
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
      const std::size_t close = code.find("*/", i + 2);
      const std::size_t end = close == std::string::npos ? code.size() : close + 2;
      std::fill(code.begin() + static_cast<std::ptrdiff_t>(i), code.begin() + static_cast<std::ptrdiff_t>(end), ' ');
      // The loop's ++i then lands on the first character after the comment.
      i = end - 1;
    } else if (c == '"' || c == '\'') {
      // A backslash skips the character after it, so an escaped quote does not end the literal.
      // That skip can carry j past the end of the line, hence the min below.
      std::size_t j = i + 1;
      while (j < code.size() && code[j] != c) j += code[j] == '\\' ? 2 : 1;
      const std::size_t end = std::min(j + 1, code.size());
      std::fill(code.begin() + static_cast<std::ptrdiff_t>(i), code.begin() + static_cast<std::ptrdiff_t>(end), ' ');
      i = end - 1;
    }
  }
  return code;
}

// Only the first word is compared. "if (a)  // done;" opens a body, because the comment is blanked
// and ')' comes last; "} else" does not, because its first character belongs to no word.
bool OpensStatementBody(std::string_view line) {
  static const std::string_view keywords[] = {"if",      "else",  "for",   "while",   "do",        "switch",
                                              "case",    "default", "try", "catch",   "finally",   "class",
                                              "struct",  "union", "public", "private", "protected"};
  const std::string code = CodeOfLine(line);
  const std::size_t first = code.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  std::size_t wordEnd = first;
  while (wordEnd < code.size() && IsWordChar(code[wordEnd])) ++wordEnd;
  const std::string_view word = std::string_view(code).substr(first, wordEnd - first);
  if (std::find(std::begin(keywords), std::end(keywords), word) == std::end(keywords)) return false;
  if (code.find_first_of("{}") != std::string::npos) return false;
  const std::size_t last = code.find_last_not_of(" \t");
  return code[last] != ';';
}

namespace {

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

// Traced with width 2: after "if (a)" at column 0 the answer is 2, after "if (b)" at 2 it is 4,
// and after "x();" at 4 the climb over both keyword lines gives 0.
std::optional<int> IndentAfterLine(const CodeLines& lines, int line, int indentWidth) {
  if (line < 0) return std::nullopt;
  const std::string text = lines.text(line);
  if (IsBlank(text)) return std::nullopt;
  if (OpensStatementBody(text)) return lines.indentation(line) + indentWidth;
  const std::string code = CodeOfLine(text);
  const std::size_t last = code.find_last_not_of(" \t");
  if (last == std::string::npos || code[last] != ';' || code.find_first_of("{}") != std::string::npos)
    return std::nullopt;
  // The statement ends the bodies it is in: "if (a)" / "if (b)" / "x();" goes back to "if (a)".
  int keywordLine = line;
  // Each line climbed to must be indented less than the one below it; a keyword line at the same
  // column does not own the statement.
  while (keywordLine > 0 && OpensStatementBody(lines.text(keywordLine - 1)) &&
         lines.indentation(keywordLine - 1) < lines.indentation(keywordLine))
    --keywordLine;
  if (keywordLine == line) return std::nullopt;
  return lines.indentation(keywordLine);
}

std::optional<int> IndentOfOpeningBrace(const CodeLines& lines, int line, int indentWidth) {
  if (line <= 0 || !OpensStatementBody(lines.text(line - 1))) return std::nullopt;
  const int keyword = lines.indentation(line - 1);
  // Only a line still at the automatic body indentation is moved back; a brace put at some other
  // column stays there.
  if (lines.indentation(line) != keyword + indentWidth) return std::nullopt;
  return keyword;
}

// 7 lines reserve 4 digits, 12345 lines reserve 5.
int LineNumberDigits(int numLines) {
  int digits = 1;
  for (int n = numLines; n >= 10; n /= 10) ++digits;
  return std::max(digits, 4);
}

int MarginWidth(bool showLineNumbers, int digits, int zeroWidth, bool syntaxHighlighting) {
  const int marks = syntaxHighlighting ? markColumnWidth : 0;
  // Four digits of 8 pixels in a coloured file give 8 * 6 + 20 = 68.
  return showLineNumbers ? zeroWidth * (digits + 2) + marks : marks;
}

std::string LineNumberText(unsigned line, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %*u", digits, line);
  std::string text(buffer);
  if (text.size() > static_cast<std::size_t>(digits) + 1) text.resize(static_cast<std::size_t>(digits) + 1);
  return text;
}

// Position (9, 7) in a text that now has 5 lines, the last with 4 characters, becomes (4, 3). With
// a line count of 0 the line is 0, so lineLength must accept 0 even then.
std::pair<int, int> CaretAfterReload(int oldLine, int oldColumn, int lineCount,
                                     const std::function<int(int)>& lineLength) {
  const int line = std::max(0, std::min(oldLine, lineCount - 1));
  const int length = lineLength(line);
  // A caret at the end of a line that is still as long stays at its end.
  const int column = oldColumn <= length ? oldColumn : std::max(length - 1, 0);
  return {line, column};
}

std::vector<PlannedMark> PlanCodeMarks(const FileCodeMarks& m) {
  std::vector<PlannedMark> out;
  bool breakpointOnTopFrame = false;
  const std::size_t count = std::min<std::size_t>(m.marks.size(), maxFileCodeMarks);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& mark = m.marks[i];
    if (mark.line == 0) continue;
    if (mark.line == m.cursorLine || mark.line == m.topFrameLine) {
      out.push_back({mark.line, mark.enabled ? CodeMark::breakpointHalf : CodeMark::breakpointHalfDisabled});
      if (mark.line == m.topFrameLine) breakpointOnTopFrame = true;
    } else {
      out.push_back({mark.line, mark.enabled ? CodeMark::breakpoint : CodeMark::breakpointDisabled});
    }
  }
  if (m.cursorLine) out.push_back({m.cursorLine, m.error ? CodeMark::cursorError : CodeMark::cursor});
  if (m.topFrameLine) {
    CodeMark mark = breakpointOnTopFrame ? (m.error ? CodeMark::topFrameHalfError : CodeMark::topFrameHalf)
                                         : (m.error ? CodeMark::topFrameError : CodeMark::topFrame);
    out.push_back({m.topFrameLine, mark});
  }
  return out;
}

bool MarginRowVisible(int line, int lineH, int scrollY, int boxH) {
  if (line <= 0) return false;
  const int top = (line - 1) * lineH;
  const int last = line * lineH - 1;
  return !(last <= scrollY || top >= scrollY + boxH);
}

int MarginIconY(int line, int lineH, int scrollY, int bitmapH) {
  return (line - 1) * lineH - scrollY + (lineH - bitmapH) / 2 + 1;
}

// The result points into `classes`, which keeps ownership, so it must not be used after that list
// is rebuilt.
ObjectInfo* ObjectAtCaret(const std::vector<std::unique_ptr<ObjectInfo>>& classes, int line, int charPos) {
  for (const auto& classObject : classes) {
    if (classObject->range.empty() || !classObject->range.Inside(line, charPos)) continue;
    for (const auto& instance : classObject->instances) {
      if (!instance->deleted && !instance->range.empty() && instance->range.Inside(line, charPos))
        return instance.get();
    }
    return classObject.get();
  }
  return nullptr;
}

bool CaretStaysForSelection(const ObjectInfo& selected, int line, int charPos, Location* location) {
  const Location& where = selected.range;
  // Filled before any test, so the caller has the location for either answer.
  if (location) *location = where;
  if (where.empty()) return true;
  if (!where.Inside(line, charPos)) return false;
  if (!selected.isClass()) return true;
  // A class object keeps the caret only outside its instances' code.
  return std::none_of(selected.instances.begin(), selected.instances.end(), [&](const auto& instance) {
    return !instance->range.empty() && instance->range.Inside(line, charPos);
  });
}

}  // namespace vide

// The code editor's rules that need no window: which files get tabs,
// colouring and parsing, the margin's sizes and numbers, where the caret
// goes after a reload, which mark is drawn on which line, and which parsed
// object holds the caret.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/codeparser.h"
#include "editor/editorhost.h"

namespace vide {

// The path (folders included) holds "Makefile" as a whole word, ignoring case.
bool HasMakefileWord(std::string_view path);
// The extension after the last '.' of the last path component; "" when none.
std::string FileExtension(std::string_view path);
// vx, vxh, c, h, cpp, hpp, cxx, hxx, cc, hh, m, mm, cs, java, y, l (case ignored).
bool IsSyntaxHighlightedFile(std::string_view path);
// Only Vx sources (extension "vx", case ignored) are parsed.
bool IsParsedFile(std::string_view path);

enum class LexerKind { none, vx, cpp, csharp, java };
LexerKind LexerKindForFile(std::string_view path);

// Indentation of C-family code as lines are typed, beyond what the braces
// ask. `text` gives a 0-based line without its line break, `indentation` its
// indentation in columns.
struct CodeLines {
  std::function<std::string(int)> text;
  std::function<int(int)> indentation;
};
// The line's code: comments, strings and characters blanked (a comment left
// open runs to the line's end).
std::string CodeOfLine(std::string_view line);
// The line starts with a keyword that takes a statement (if, else, for,
// while, do, switch, case, default, try, catch, ...) and holds neither that
// statement (it does not end in ';') nor a brace.
bool OpensStatementBody(std::string_view line);
// The indentation of the line begun after 0-based `line`: one level deeper
// after a line that opens a statement body; back to the keyword's line after
// the statement that is such a body; nothing where the braces decide (a
// complete statement of its own, "if (x) return 1;", keeps its indentation).
std::optional<int> IndentAfterLine(const CodeLines& lines, int line, int indentWidth);
// A '{' typed first on 0-based `line`, which was indented as the body of the
// keyword line above: the brace goes back to that line's indentation.
std::optional<int> IndentOfOpeningBrace(const CodeLines& lines, int line, int indentWidth);

// Digits reserved for line numbers: those of `numLines`, at least 4.
int LineNumberDigits(int numLines);
// The margin: two extra digit widths around the numbers, plus the 20-pixel
// mark column of a coloured file.
inline constexpr int markColumnWidth = 20;
int MarginWidth(bool showLineNumbers, int digits, int zeroWidth, bool syntaxHighlighting);
// " %<digits>u", cut to digits + 1 characters.
std::string LineNumberText(unsigned line, int digits);

// Where the caret goes after a reload: the old 0-based line, or the last
// line of a shorter text; the old 0-based column while the line is long
// enough, else onto the line's last character (0 on an empty line).
std::pair<int, int> CaretAfterReload(int oldLine, int oldColumn, int lineCount,
                                     const std::function<int(int)>& lineLength);

// The marks of one file in drawing order: breakpoints first, then the
// cursor, then the top frame.
struct PlannedMark {
  int line = 0;
  CodeMark mark = CodeMark::breakpoint;
  bool operator==(const PlannedMark&) const = default;
};
std::vector<PlannedMark> PlanCodeMarks(const FileCodeMarks& marks);

// The row of 1-based `line` (height `lineH`) scrolled by `scrollY` shows in a
// box of height `boxH`: not when it ends at or above the top or starts at or
// below the bottom. Line 0 never shows.
bool MarginRowVisible(int line, int lineH, int scrollY, int boxH);
// The y at which a bitmap of `bitmapH` is placed on that row.
int MarginIconY(int line, int lineH, int scrollY, int bitmapH);

// The object the sheet selects for the caret at (line, charPos): the first
// class object whose definition holds it, and in it the first instance whose
// instantiation holds it, else the class object; null when none.
ObjectInfo* ObjectAtCaret(const std::vector<std::unique_ptr<ObjectInfo>>& classes, int line, int charPos);
// Whether activation leaves a caret at (line, charPos) where it is for the
// selected object; false moves it to the object's location start.
// `location` receives the object's location (empty: the caret stays).
bool CaretStaysForSelection(const ObjectInfo& selected, int line, int charPos, Location* location);

}  // namespace vide

/*
 * Colours Vx text in a Scintilla editor, one line at a time. styleText fetches a line's bytes,
 * hands them to StyleLine with the state in which the line above ended, and stores the state that
 * comes back as the line's own; these stored states are how block comments carry over from line to
 * line and from call to call. StyleLine cuts the bytes into runs and looks words up in the two
 * tables, which keywords() also serves as text. ApplyScheme stands apart: it sets what the styles
 * look like, not which text has them.
 */
#include "editor/vxlexer.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "settings/colorscheme.h"

namespace vide {

namespace {

// Statements, declarations and the object model's words.
constexpr std::string_view vxKeywords[] = {
    "break",      "case",      "class",      "const",       "continue",  "default",     "define",
    "delete",     "do",        "else",       "enum",        "extern",    "false",       "for",
    "get",        "goto",      "if",         "import",      "inline",    "isset",       "namespace",
    "new",        "new0",      "null",       "private",     "property",  "public",      "register",
    "renew",      "renew0",    "return",     "set",         "sizeof",    "static",      "struct",
    "switch",     "this",      "thisclass",  "true",        "typedef",   "typeof",      "union",
    "virtual",    "volatile",  "while",      "watch",       "watchable", "stopwatching", "firewatchers",
    "remote",     "subclass",  "class_data", "class_property", "class_designer", "class_fixed",
    "class_default_property", "class_no_expansion", "__attribute__", "asm", "__asm__", "auto",
    "restrict",   "__restrict", "typed_object", "any_object", "any_string", "dllexport", "dllimport",
    "stdcall"};

// Built-in types.
constexpr std::string_view vxTypes[] = {
    "bool",    "byte",   "char",     "double",  "float",  "int",     "int8",    "int16",   "int32",    "int64",
    "__int64", "long",   "short",    "signed",  "uint",   "uint16",  "uint32",  "uint64",  "unsigned", "void",
    "intptr",  "uintptr", "intsize", "uintsize", "int128", "uint128", "float128", "char16"};

// Bytes from 0x80 up count as letters, so a name with UTF-8 characters stays one run: both bytes
// of "é", 0xC3 and 0xA9, pass. The argument is unsigned because std::isalpha is undefined for
// negative values other than EOF.
bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// Reads 0xRRGGBB: 0x804000 gives red 128, green 64, blue 0. Bits above the low 24 are dropped.
QColor FromRgb(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

VxLexer::VxLexer(QObject* parent) : QsciLexerCustom(parent) {}

// An exact match, so case counts: "class" is a keyword, "Class" is not. StyleLine asks here before
// IsTypeKeyword, so a word in both tables would be coloured as a keyword.
bool VxLexer::IsKeyword(std::string_view word) {
  return std::find(std::begin(vxKeywords), std::end(vxKeywords), word) != std::end(vxKeywords);
}

bool VxLexer::IsTypeKeyword(std::string_view word) {
  return std::find(std::begin(vxTypes), std::end(vxTypes), word) != std::end(vxTypes);
}

// Each table is joined into a space-separated list once. The strings are static because the caller
// gets a bare pointer into them.
const char* VxLexer::keywords(int set) const {
  static const std::string first = [] {
    std::string s;
    for (auto w : vxKeywords) s.append(w).append(" ");
    return s;
  }();
  static const std::string second = [] {
    std::string s;
    for (auto w : vxTypes) s.append(w).append(" ");
    return s;
  }();
  if (set == 1) return first.c_str();
  if (set == 2) return second.c_str();
  return nullptr;
}

QString VxLexer::description(int style) const {
  switch (style) {
    case Default: return tr("Default");
    case Comment: return tr("Comment");
    case LineComment: return tr("Line comment");
    case Number: return tr("Number");
    case Keyword: return tr("Keyword");
    case TypeKeyword: return tr("Type");
    case String: return tr("String");
    case Character: return tr("Character");
    case Preprocessor: return tr("Preprocessor");
    case Operator: return tr("Operator");
    case Identifier: return tr("Identifier");
    case Brace: return tr("Bracket");
    default: return {};
  }
}

QColor VxLexer::defaultColor(int style) const {
  switch (style) {
    case Comment:
    case LineComment: return QColor(0x00, 0x80, 0x00);
    case Number: return QColor(0x00, 0x80, 0x80);
    case Keyword:
    case TypeKeyword: return QColor(0x00, 0x00, 0xFF);
    case String:
    case Character: return QColor(0x80, 0x00, 0x00);
    case Preprocessor: return QColor(0x80, 0x40, 0x00);
    default: return QsciLexerCustom::defaultColor(style);
  }
}

// Works as a full reset, so it can be called again on a scheme or font change without traces of
// the former scheme.
void VxLexer::ApplyScheme(const SyntaxColorScheme* scheme, const QColor& foreground, const QColor& background,
                          const QFont& font) {
  setDefaultPaper(background);
  setDefaultColor(foreground);
  setDefaultFont(font);
  // Counts on the Style values running without gaps from Default to Brace; a style added after
  // Brace would be missed here and below.
  for (int style = Default; style <= Brace; ++style) {
    setPaper(background, style);
    setFont(font, style);
    setColor(foreground, style);
  }
  if (!scheme) {
    for (int style = Default; style <= Brace; ++style)
      if (style != Default && style != Operator && style != Identifier && style != Brace)
        setColor(defaultColor(style), style);
    return;
  }
  setColor(FromRgb(scheme->commentColor), Comment);
  setColor(FromRgb(scheme->commentColor), LineComment);
  setColor(FromRgb(scheme->numberColor), Number);
  setColor(FromRgb(scheme->stringLiteralColor), String);
  setColor(FromRgb(scheme->charLiteralColor), Character);
  setColor(FromRgb(scheme->preprocessorColor), Preprocessor);
  // With no keyword colours both word styles keep the text colour, with one they share it, and
  // from two on the second goes to type names.
  const auto& k = scheme->keywordColors;
  if (!k.empty()) setColor(FromRgb(k[0]), Keyword);
  if (k.size() > 1) setColor(FromRgb(k[1]), TypeKeyword);
  else if (!k.empty()) setColor(FromRgb(k[0]), TypeKeyword);
}

// Each byte of the line must go to setStyling exactly once, line break included, since styling
// advances by byte counts and a gap would shift all that follows. An empty line passes its state
// on unchanged.
int VxLexer::StyleLine(const QByteArray& line, int state) {
  const int n = line.size();
  int i = 0;
  auto run = [&](int length, int style) {
    if (length > 0) setStyling(length, style);
  };
  // A preprocessor line: '#' as the first non-blank character.
  if (state == 0) {
    // Looked for only outside a block comment. The whole rest of the line takes one style, so
    // nothing after the '#' is examined.
    int first = 0;
    while (first < n && (line[first] == ' ' || line[first] == '\t')) ++first;
    if (first < n && line[first] == '#') {
      run(first, Default);
      run(n - first, Preprocessor);
      return 0;
    }
  }
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (state == 1) {
      const int close = line.indexOf("*/", i);
      const int stop = close < 0 ? n : close + 2;
      run(stop - i, Comment);
      i = stop;
      if (close >= 0) state = 0;
      continue;
    }
    if (c == '/' && i + 1 < n && line[i + 1] == '*') {
      state = 1;
      run(2, Comment);
      i += 2;
      continue;
    }
    if (c == '/' && i + 1 < n && line[i + 1] == '/') {
      run(n - i, LineComment);
      break;
    }
    // A backslash takes the next byte along, so \" doesn't end the string. An unclosed literal
    // ends at the line break and, unlike a comment, leaves no state for the next line.
    if (c == '"' || c == '\'' || (c == '$' && i + 1 < n && line[i + 1] == '"')) {
      const int start = i;
      const char quote = c == '$' ? '"' : static_cast<char>(c);
      i += c == '$' ? 2 : 1;
      while (i < n && line[i] != quote && line[i] != '\n' && line[i] != '\r') i += line[i] == '\\' && i + 1 < n ? 2 : 1;
      if (i < n && line[i] == quote) ++i;
      run(i - start, quote == '"' ? String : Character);
      continue;
    }
    if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
      const int start = i;
      while (i < n) {
        const unsigned char d = static_cast<unsigned char>(line[i]);
        if (std::isalnum(d) || d == '.' || d == '_') {
          // Letters are taken too, which covers suffixes and hex digits such as "0xFFu". A sign
          // joins only after an exponent's e: "1.5e-3" is one number, while "0x1E+5" stops before
          // the '+', its E being a digit.
          ++i;
        } else if ((d == '+' || d == '-') && (line[i - 1] == 'e' || line[i - 1] == 'E') &&
                   !(line.mid(start, 2).toLower() == "0x")) {
          ++i;
        } else {
          break;
        }
      }
      run(i - start, Number);
      continue;
    }
    if (IsWordStart(c)) {
      const int start = i;
      while (i < n && IsWordChar(static_cast<unsigned char>(line[i]))) ++i;
      const std::string_view word(line.constData() + start, static_cast<std::size_t>(i - start));
      run(i - start, IsKeyword(word) ? Keyword : IsTypeKeyword(word) ? TypeKeyword : Identifier);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      const int start = i;
      while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
      run(i - start, Default);
      continue;
    }
    // One byte per run: "->" becomes two operator runs.
    run(1, c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' ? Brace : Operator);
    ++i;
  }
  return state;
}

void VxLexer::styleText(int start, int end) {
  QsciScintilla* box = editor();
  if (!box) return;
  const int lineCount = static_cast<int>(box->SendScintilla(QsciScintilla::SCI_GETLINECOUNT));
  // Starts at the beginning of the line that holds `start`, because StyleLine can't begin in the
  // middle of one.
  int line = static_cast<int>(box->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
  const int lastLine = static_cast<int>(box->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)));
  int state = line > 0 ? static_cast<int>(box->SendScintilla(QsciScintilla::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1))) : 0;
  const long lineStart = box->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  startStyling(static_cast<int>(lineStart));
  for (; line < lineCount; ++line) {
    const long from = box->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long to = line + 1 < lineCount
                        ? box->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
                        : box->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    const QByteArray text = to > from ? box->bytes(static_cast<int>(from), static_cast<int>(to)).left(static_cast<int>(to - from)) : QByteArray();
    const int old = static_cast<int>(box->SendScintilla(QsciScintilla::SCI_GETLINESTATE, static_cast<unsigned long>(line)));
    state = StyleLine(text, state);
    box->SendScintilla(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line), static_cast<long>(state));
    // Past the asked range, go on only while a comment's opening or closing
    // changes the lines below.
    if (line >= lastLine && state == old) break;
  }
}

}  // namespace vide

/*
 * Turns names, paths, flags and lists of files into text that GNU make, and behind it the shell,
 * reads back as the value meant. Text is escaped for make first and quoted for the shell second,
 * because make expands a line before the shell sees it. The WhyMake functions give the reason a
 * name cannot be escaped, so they belong before the escaping ones. Long lists are cut into
 * numbered variables, and the part count OutputFileList returns must be handed to the functions
 * that write the matching recipe lines. Results are appended to a string the caller owns or
 * returned by value.
 */
#include "buildsystem/maketext.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "buildsystem/logsink.h"
#include "buildsystem/objectnames.h"
#include "project/direxpression.h"
#include "runtime/sys/dynamicstring.h"
#include "runtime/sys/shellquote.h"
#include "runtime/sys/text.h"

namespace vide {

namespace {

// Takes off the extension and its dot, so "a/x.so" gives "a/x"; a path without an extension comes
// back whole.
std::string_view StripExtensionOf(std::string_view path) {
  std::string_view ext = FileExtension(path);
  if (ext.empty()) return path;
  return path.substr(0, path.size() - ext.size() - 1);
}

// Characters the shell takes as plain text in an unquoted word.
bool IsShellPlain(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '=' ||
         c == '.' || c == '/' || c == '+' || c == ',' || c == ':' || c == '@' || c == '%' ||
         c == '^';
}

// Make-level form of a flag: other '$' doubled (with `keepRefs`, references
// kept), '#' escaped; with `forFunctionArgument` also ',' and parentheses
// outside references as variables, so the flag can sit inside $(if ...).
std::string MakeEscapeFlag(std::string_view flag, bool forFunctionArgument, bool keepRefs) {
  std::string out;
  out.reserve(flag.size() + 8);
  int depth = 0;
  for (size_t i = 0; i < flag.size(); ++i) {
    char c = flag[i];
    if (c == '$') {
      if (keepRefs && i + 1 < flag.size() && flag[i + 1] == '(') {
        out += '$';
      } else {
        out += "$$";
      }
    } else if (c == '(') {
      // A plain '(' inside a reference is counted as well; otherwise its ')' would be taken for
      // the end of the reference.
      if (keepRefs && (depth > 0 || (i > 0 && flag[i - 1] == '$'))) {
        ++depth;
        out += c;
      } else {
        out += forFunctionArgument ? "$(lparen)" : "(";
      }
    } else if (c == ')') {
      if (depth > 0) {
        --depth;
        out += c;
      } else {
        out += forFunctionArgument ? "$(rparen)" : ")";
      }
    } else if (c == ',' && depth == 0 && forFunctionArgument) {
      out += "$(comma)";
    } else if (c == '#') {
      out += "\\#";
    } else {
      out += c;
    }
  }
  return out;
}

// An empty flag does not count as plain: it goes through the shell quoting instead of vanishing
// from the command line. Variables such as $(comma) still work inside single quotes, since make
// replaces them before the shell runs.
std::string QuoteFlag(std::string_view flag, bool forFunctionArgument, bool keepRefs) {
  bool plain = !flag.empty() && std::all_of(flag.begin(), flag.end(), IsShellPlain);
  if (plain && !forFunctionArgument) return std::string(flag);
  if (plain && flag.find(',') == std::string_view::npos) return std::string(flag);
  std::string made = MakeEscapeFlag(flag, forFunctionArgument, keepRefs);
  // No plain character except the comma is changed by the escaping, so "-Wl,-s" becomes
  // "-Wl$(comma)-s" and needs no quotes.
  if (plain) return made;  // only commas were protected; nothing for the shell
  return vardo::sys::ShellSingleQuote(made);
}

// The blank in "-isystem " makes the option and its path two words; the other prefixes are joined
// to their value.
const char* PrefixOf(ToolchainFlag flag) {
  switch (flag) {
    case ToolchainFlag::any: return "";
    case ToolchainFlag::_D: return "-D";
    case ToolchainFlag::_I: return "-I";
    case ToolchainFlag::_isystem: return "-isystem ";
    case ToolchainFlag::_Wl: return "-Wl,";
    case ToolchainFlag::_L: return "-L";
  }
  return "";
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

void EscapeForMakeToString(std::string& out, std::string_view input, bool hideSpace,
                           bool allowVars, bool /*allowDblQuote*/) {
  int depth = 0;  // open "$(" references; nested ones count too
  for (size_t i = 0; i < input.size(); ++i) {
    char c = input[i];
    switch (c) {
      case ' ':
        if (depth > 0)
          out += ' ';
        else if (hideSpace)
          out += '\x7f';
        else
          out += "\\ ";
        break;
      case '$':
        // A '$' at the very end, or before anything but '(', is doubled even when variables are
        // allowed, so "$X" stays text.
        if (allowVars && i + 1 < input.size() && input[i + 1] == '(')
          out += '$';
        else
          out += "$$";
        break;
      case '(':
        // Without `allowVars` the depth never leaves 0, and the cases below treat the whole input
        // as literal text.
        if (allowVars && (depth > 0 || (i > 0 && input[i - 1] == '$'))) {
          ++depth;
          out += '(';
        } else {
          out += "$(lparen)";
        }
        break;
      case ')':
        if (depth > 0) {
          --depth;
          out += ')';
        } else {
          out += "$(rparen)";
        }
        break;
      case ',':
        out += depth > 0 ? "," : "$(comma)";
        break;
      case '=':
        // A bare '=' on a rule line would make GNU make read the line as a variable assignment.
        out += depth > 0 ? "=" : "$(equals)";
        break;
      case '#':
        out += "\\#";
        break;
      default:
        out += c;
        break;
    }
  }
}

std::string EscapeForMake(std::string_view input, bool hideSpace, bool allowVars,
                          bool allowDblQuote) {
  std::string out;
  out.reserve(input.size() + 8);
  EscapeForMakeToString(out, input, hideSpace, allowVars, allowDblQuote);
  return out;
}

void EscapeForMakeToDynString(vardo::sys::DynamicString& output, std::string_view input,
                              bool hideSpace, bool allowVars, bool allowDblQuote) {
  output.Append(EscapeForMake(input, hideSpace, allowVars, allowDblQuote));
}

namespace {

// The ban on a leading digit keeps "$(1)", the form of a call argument in make, from being taken
// for a variable name.
bool IsPlainVariableName(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Null means the word is not a keyword, and SplitDirExpression then tries it as an ordinary
// variable. Module and project share one make variable.
const char* MakeVariableOf(DirKeyword keyword) {
  switch (keyword) {
    case DirKeyword::config: return "CONFIG";
    case DirKeyword::module:
    case DirKeyword::project: return "MODULE";
    case DirKeyword::platform: return "PLATFORM";
    case DirKeyword::compiler: return "COMPILER";
    case DirKeyword::debugSuffix: return "DEBUG_SUFFIX";
    case DirKeyword::compilerSuffix: return "COMPILER_SUFFIX";
    case DirKeyword::none: break;
  }
  return nullptr;
}

}  // namespace

// Cuts the text into literals and references, in order. If FOO is no keyword, "out/$(FOO)/a b"
// gives literal "out/", variable "FOO", literal "/a b". Text that fails to be a reference is not
// dropped: it stays in the literal around it.
std::vector<DirExpressionPiece> SplitDirExpression(std::string_view text) {
  // Scans as DirExpression::Evaluate does, so that make and the IDE agree on
  // what is a reference.
  std::vector<DirExpressionPiece> pieces;
  // Start of the text not yet put into a piece. It moves only past a recognised reference, so
  // skipped candidates are picked up by the next flush.
  std::size_t literalStart = 0;
  // Empty literals are not stored, so two references side by side give two pieces.
  auto flush = [&](std::size_t end) {
    if (end > literalStart)
      pieces.push_back({DirExpressionPiece::literal, text.substr(literalStart, end - literalStart)});
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$' || i + 1 >= text.size() || text[i + 1] != '(') {
      ++i;
      continue;
    }
    const std::size_t start = i + 2;
    std::size_t end = start;
    while (end < text.size() && text[end] != ')' && text[end] != '/' && text[end] != '\\') ++end;
    // After a separator the scan goes on at the separator. When no end was found it moves one
    // character only, so a later "$(" is still looked at.
    if (end >= text.size() || text[end] != ')') {  // unfinished, or a separator inside: text
      i = end >= text.size() ? i + 1 : end;
      continue;
    }
    std::string_view name = text.substr(start, end - start);
    if (name.empty()) {
      i = end + 1;
      continue;
    }
    // Keywords are tried first because one can also pass as a plain variable name, and make would
    // then look up the keyword itself instead of the variable that stands for it.
    if (const char* variable = MakeVariableOf(MatchDirKeyword(name))) {
      flush(i);
      pieces.push_back({DirExpressionPiece::keyword, name, variable});
      i = literalStart = end + 1;
      continue;
    }
    if (IsPlainVariableName(name)) {
      flush(i);
      pieces.push_back({DirExpressionPiece::variable, name});
      i = literalStart = end + 1;
      continue;
    }
    // Moving one character lets an inner reference be found: in "$(a$(FOO)" the first try reads
    // the name "a$(FOO" and fails, then "$(FOO)" is matched and "$(a" is left as a literal.
    ++i;  // anything else is text: its '$' and then the rest, as the IDE copies it
  }
  flush(text.size());
  return pieces;
}

std::string EscapeDirExpressionForMake(std::string_view expression, bool hideSpace) {
  if (expression.find("$(") == std::string_view::npos) return EscapeForMake(expression, hideSpace, false);
  std::string out;
  out.reserve(expression.size() + 8);
  for (const DirExpressionPiece& piece : SplitDirExpression(expression)) {
    switch (piece.kind) {
      case DirExpressionPiece::literal: EscapeForMakeToString(out, piece.text, hideSpace, false); break;
      case DirExpressionPiece::keyword: out += "$("; out += piece.makeVariable; out += ')'; break;
      case DirExpressionPiece::variable: out += "$("; out += piece.text; out += ')'; break;
    }
  }
  return out;
}

// Lighter than EscapeForMake: commas, parentheses and '=' stay as they are, so the result does not
// suit a function argument. References are not kept either: "$(A)" becomes "$$(A)".
std::string EscapeValueForMake(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (char c : value) {
    if (c == '$') out += "$$";
    else if (c == '#') out += "\\#";
    else if (c == ' ') out += "\\ ";
    else out += c;
  }
  return out;
}

// Reports the first problem only, worded to follow "holds " in RefuseMakeName. For most single
// characters the text begins with that character in single quotes, a form WhyIncludeCannotExpress
// relies on. `atStart` is false for text that follows a reference, where '~' is not leading.
std::optional<std::string> WhyMakeCannotExpress(std::string_view name, bool atStart) {
  auto quoted = [](char c) { return std::string("'") + c + "'"; };
  if (atStart && !name.empty() && name[0] == '~') return "a leading '~', which make expands to a home folder";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    switch (c) {
      case ';': return quoted(c) + ", which make reads as the start of a recipe";
      case ':': return quoted(c) + ", which make reads as the end of a target";
      case '%': return quoted(c) + ", which make reads as a pattern";
      case '|': return quoted(c) + ", which make reads as the start of order-only prerequisites";
      case '*':
      case '?':
      case '[': return quoted(c) + ", which make expands as a wildcard";
      case '\\':
        if (i + 1 == name.size()) return "a backslash at the end, which make reads as a line continuation";
        if (name[i + 1] == ' ' || name[i + 1] == '#' || name[i + 1] == '\\')
          return "a backslash before " + quoted(name[i + 1]) + ", which make reads as an escape";
        break;
      default:
        // The cast lets bytes from 0x80 up, such as UTF-8 letters, pass instead of comparing as
        // negative. 0x7F is refused because it stands for a hidden space.
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
          static const char hex[] = "0123456789ABCDEF";
          std::string shown = "a control character (0x";
          shown += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
          shown += hex[static_cast<unsigned char>(c) & 0xF];
          return shown + "), which a makefile cannot carry";
        }
        break;
    }
  }
  return std::nullopt;
}

// "C:/a*b" shows why two checks are needed: the first stops at ':', which is allowed here, and
// would hide the '*' after it.
std::optional<std::string> WhyIncludeCannotExpress(std::string_view folder) {
  std::optional<std::string> why = WhyMakeCannotExpress(folder, true);
  // ';', ':', '%' and '|' are plain text on an include line.
  if (why && why->size() > 3 && (*why)[0] == '\'' && std::string_view(";:%|").find((*why)[1]) != std::string_view::npos) {
    std::string rest;
    // Each allowed character is replaced, not removed, so a backslash keeps its neighbour and is
    // judged as in the real folder name.
    for (char c : folder) rest += std::string_view(";:%|").find(c) == std::string_view::npos ? c : '_';
    return WhyMakeCannotExpress(rest, true);
  }
  return why;
}

// Checks the literal pieces only; what a variable will hold is not known here.
std::optional<std::string> WhyMakeCannotExpressDirExpression(std::string_view expression) {
  if (expression.find("$(") == std::string_view::npos) return WhyMakeCannotExpress(expression, true);
  bool atStart = true;
  for (const DirExpressionPiece& piece : SplitDirExpression(expression)) {
    if (piece.kind == DirExpressionPiece::literal)
      if (auto why = WhyMakeCannotExpress(piece.text, atStart)) return why;
    atStart = false;
  }
  return std::nullopt;
}

// Returns false in each case, so a check can log its reason and fail in one return statement.
bool RefuseMakeName(LogSink* log, std::string_view what, std::string_view name, std::string_view why,
                    std::string_view advice) {
  std::string msg = "error: the ";
  msg += what;
  msg += ' ';
  msg += name;
  msg += " holds ";
  msg += why;
  msg += "; ";
  msg += advice;
  msg += '\n';
  LogBuildMessage(log, msg);
  return false;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string QuoteFlagForShell(std::string_view flag, FlagReferences refs) {
  return QuoteFlag(flag, false, refs == FlagReferences::keep);
}
// For text placed inside $(call ...) or $(if ...), where a bare comma or parenthesis would split
// or end the argument.
std::string QuoteFlagForFunctionArgument(std::string_view flag, FlagReferences refs) {
  return QuoteFlag(flag, true, refs == FlagReferences::keep);
}

// Splits the text into words much as a shell would, then quotes each afresh: -include "my file.h"
// keeps two words, the second quoted as one. A line break or an unclosed quote gives nullopt;
// blank text gives an empty string.
std::optional<std::string> QuoteOptionTextForShell(std::string_view text, FlagReferences refs) {
  if (HasLineBreak(text)) return std::nullopt;
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t') {
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // built.
      if (inWord) words.push_back(std::move(word)), word.clear();
      inWord = false;
      continue;
    }
    // Kept apart from whether `word` is empty, so that "" in the text still counts as a word and
    // is written as '' below.
    inWord = true;
    if (c == '\\') {
      if (i + 1 < text.size()) word += text[++i];
      else word += c;
    } else if (c == '\'') {
      size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word += text.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      size_t j = i + 1;
      for (; j < text.size() && text[j] != '"'; ++j) {
        // Before other characters the backslash is kept as part of the word.
        if (text[j] == '\\' && j + 1 < text.size() &&
            (text[j + 1] == '"' || text[j + 1] == '\\' || text[j + 1] == '`')) {
          ++j;
        }
        word += text[j];
      }
      if (j >= text.size()) return std::nullopt;
      // The word stays open after the closing quote, so -DX="a b"c is one word.
      i = j;
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  std::string out;
  for (size_t k = 0; k < words.size(); ++k) {
    if (k) out += ' ';
    out += words[k].empty() ? std::string("''") : QuoteFlag(words[k], false, refs == FlagReferences::keep);
  }
  return out;
}

const char* PlatformToMakefileTargetVariable(int platform) {
  switch (platform) {
    case 1: return "WINDOWS_TARGET";
    case 2: return "LINUX_TARGET";
    case 3: return "OSX_TARGET";
    default: return "ERROR_BAD_TARGET";
  }
}

// Relies on the enum's values being the numbers used in the switch above.
const char* PlatformToMakefileTargetVariable(vardo::com::Platform platform) {
  return PlatformToMakefileTargetVariable(static_cast<int>(platform));
}

const char* TargetTypeToMakefileVariable(int targetType) {
  switch (targetType) {
    case 1: return "executable";
    case 2: return "sharedlib";
    case 3: return "staticlib";
    default: return "unknown";
  }
}

// Returns how many items go into each part; the counts add up to the list's size. With a limit of
// 100 and four items measuring 40, the first two reach 80, the third starts a part at 80, and the
// fourth no longer fits: 2, 1, 1.
std::vector<int> SplitFileListParts(const std::vector<std::string>& list,
                                    const std::map<std::string, int>& varStringLenDiffs) {
  std::vector<int> parts;
  if (list.empty()) return parts;
  int total = 0;
  int count = 0;
  for (const std::string& item : list) {
    int measured = static_cast<int>(item.size()) + 3;
    if (!varStringLenDiffs.empty() && item.find("$(") != std::string::npos) {
      // An item is measured nearer to its expanded length: each key found in it adds its
      // difference once, however often it occurs.
      for (const auto& [key, extra] : varStringLenDiffs)
        if (item.find(key) != std::string::npos) measured += extra;
    }
    if (total + measured <= kFileListPartLimit) {
      total += measured;
      ++count;
    } else {
      // A new part starts with this item; it is counted twice on purpose so
      // that later parts stay well below the limit.
      parts.push_back(count);
      count = 1;
      total = measured * 2;
    }
  }
  parts.push_back(count);
  return parts;
}

// Returns the number of parts, 0 for an empty list, and empties `list`. One part is written
// straight into the variable; with more, "Obj" becomes "Obj = $(Obj1) $(Obj2)" followed by the
// numbered variables. The prefix goes into the main variable only.
int OutputFileList(std::string& f, std::string_view name, std::vector<std::string>& list,
                   const std::map<std::string, int>& varStringLenDiffs, std::string_view prefix) {
  auto head = [&] {
    f += name;
    f += " =";
    if (!prefix.empty()) {
      f += ' ';
      f += prefix;
    }
  };
  // The variable is still defined, with its prefix if there is one.
  if (list.empty()) {
    head();
    f += "\n\n";
    return 0;
  }
  std::vector<int> parts = SplitFileListParts(list, varStringLenDiffs);
  const int P = static_cast<int>(parts.size());
  head();
  if (P == 1) {
    for (const std::string& item : list) {
      f += " \\\n\t";
      f += item;
    }
    f += "\n\n";
  } else {
    // The numbered variables may be defined further down because '=' defers expansion until the
    // value is used.
    for (int k = 1; k <= P; ++k) {
      f += " $(";
      f += name;
      f += std::to_string(k);
      f += ')';
    }
    f += '\n';
    // Runs on across the parts, so the items keep their order and none is written twice.
    size_t index = 0;
    for (int k = 1; k <= P; ++k) {
      f += name;
      f += std::to_string(k);
      f += " =";
      for (int n = 0; n < parts[k - 1]; ++n) {
        f += " \\\n\t";
        f += list[index++];
      }
      f += '\n';
    }
    f += '\n';
  }
  list.clear();
  return P;
}

// `parts` must be what OutputFileList returned for this name, or the lines refer to variables that
// do not exist. Each part gets its own recipe line, which keeps a single expansion short; no
// parts, no line.
void OutputFileListActions(std::string& f, std::string_view name, int parts,
                           std::string_view fileName) {
  if (parts > 1) {
    for (int k = 1; k <= parts; ++k) {
      f += "\t$(call addtolistfile,$(";
      f += name;
      f += std::to_string(k);
      f += "),";
      f += fileName;
      f += ")\n";
    }
  } else if (parts == 1) {
    f += "\t$(call addtolistfile,$(";
    f += name;
    f += "),";
    f += fileName;
    f += ")\n";
  }
}

// Works on the variables named with a leading underscore. Unlike OutputFileListActions it writes a
// line for 0 parts too.
void OutputCleanActions(std::string& f, std::string_view name, int parts) {
  if (parts < 2) {
    f += "\t$(call rm,$(_";
    f += name;
    f += "))\n";
    return;
  }
  for (int k = 1; k <= parts; ++k) {
    f += "\t$(call rm,$(_";
    f += name;
    f += std::to_string(k);
    f += "))\n";
  }
}

// Returns false when an item was left out, but the others are still written. Only the text before
// the break is logged, so the message stays on one line.
bool OutputFlags(std::string& f, ToolchainFlag flag, const std::vector<std::string>& list,
                 LineOutputMethod lineMethod, LogSink* log, FlagReferences refs) {
  bool ok = true;
  bool first = true;
  for (const std::string& item : list) {
    if (HasLineBreak(item)) {
      LogBuildMessage(log, "error: an option holds a line break and is left out: " +
                               item.substr(0, item.find_first_of("\r\n")) + "\n");
      ok = false;
      continue;
    }
    if ((lineMethod == LineOutputMethod::newLine && first) ||
        lineMethod == LineOutputMethod::lineEach)
      f += " \\\n\t";
    // Set only once an item is written, so a skipped first item does not cost the list its opening
    // line break.
    first = false;
    f += ' ';
    f += PrefixOf(flag);
    switch (flag) {
      case ToolchainFlag::_I:
      case ToolchainFlag::_isystem:
      case ToolchainFlag::_L:
        f += "$(call quote_path,";
        // Otherwise the folder is read as a directory expression: IDE keywords turn into their
        // make variables, and plain $(NAME) references stay live.
        if (refs == FlagReferences::keep)
          EscapeForMakeToString(f, item, false, true);
        else
          f += EscapeDirExpressionForMake(item);
        f += ')';
        break;
      case ToolchainFlag::any: {
        // A compiler-configuration flag may hold several words ("-include x.h").
        auto words = QuoteOptionTextForShell(item, refs);
        // Line breaks were sorted out above, so no result means an unclosed quote; the item is
        // then passed whole as one word.
        if (words)
          f += *words;
        else
          f += QuoteFlagForShell(item, refs);
        break;
      }
      case ToolchainFlag::_D:
      case ToolchainFlag::_Wl:
        // The prefix stays outside the quotes and the shell joins the two: X="a b" is written as
        // -D'X="a b"'.
        f += QuoteFlagForShell(item, refs);
        break;
    }
  }
  return ok;
}

// Objects and static archives are linked as files under their full name. "libfoo.so" gives the
// name "foo", "dir/libfoo.so" gives "dir/libfoo", and "libfoo" without an extension is left alone.
LibraryEntry ClassifyLibrary(std::string_view lib) {
  std::string_view ext = FileExtension(lib);
  if (vardo::sys::EqualsNoCase(ext, "o") || vardo::sys::EqualsNoCase(ext, "a")) return {true, lib};
  std::string_view core = lib;
  if (vardo::sys::EqualsNoCase(ext, "so") || vardo::sys::EqualsNoCase(ext, "dylib")) {
    core = StripExtensionOf(lib);
    size_t slash = core.find_last_of('/');
    // Only a bare name loses its "lib"; a path keeps its folders as they are.
    if (slash == std::string_view::npos && StartsWith(core, "lib")) core.remove_prefix(3);
  }
  return {false, core};
}

// Files and names are written in the order of the list, which matters to a linker that resolves
// static archives in sequence.
void OutputLibraries(std::string& f, const std::vector<std::string>& list) {
  for (const std::string& lib : list) {
    const LibraryEntry entry = ClassifyLibrary(lib);
    if (entry.file) {
      f += " $(call quote_path,";
      EscapeForMakeToString(f, lib, false, false);
      f += ')';
      continue;
    }
    f += " \\\n\t$(call _L,";
    EscapeForMakeToString(f, entry.name, false, false);
    f += ')';
  }
}

// The return value tells whether a line was written; without folders `f` is untouched. Spaces are
// hidden because the variable is a blank-separated list.
bool OutputLinkFolders(std::string& f, const std::vector<std::string>& dirs) {
  std::string line;
  for (const std::string& dir : dirs)
    if (!HasLineBreak(dir)) line += " " + EscapeDirExpressionForMake(dir, true);
  if (!line.empty()) f += "_LINK_DIRS +=" + line + "\n";
  return !line.empty();
}

// Names and files go to separate variables, so order is kept within each kind but not between
// them.
bool OutputLinkLibraries(std::string& f, const std::vector<std::string>& libs) {
  std::string names, files;
  for (const std::string& lib : libs) {
    const LibraryEntry entry = ClassifyLibrary(lib);
    (entry.file ? files : names) += " " + EscapeForMake(entry.name, true, false);
  }
  if (!names.empty()) f += "_LINK_LIBS +=" + names + "\n";
  if (!files.empty()) f += "_LINK_FILES +=" + files + "\n";
  return !names.empty() || !files.empty();
}

// These are compared as whole strings, so "-s" does not catch "-soname".
const std::vector<std::string>& driverLinkFlags() {
  static const std::vector<std::string> flags = {
      "-static-libgcc", "-shared",          "-static",           "-s",
      "-shared-libgcc", "-nostartfiles",    "-nodefaultlibs",    "-nostdlib",
      "-pie",           "-rdynamic",        "-static-libasan",   "-static-libtsan",
      "-static-libstdc++", "-symbolic",     "-Wl,",
  };
  return flags;
}

// Anything not recognised counts as a linker option, so a new driver option must be added to one
// of these lists or it gets wrapped in -Wl. An option already holding "-Wl," is left to the
// driver, which avoids wrapping it twice.
bool IsLinkerOnlyFlag(std::string_view option) {
  if (option.find("-Wl,") != std::string_view::npos) return false;
  for (const std::string& d : driverLinkFlags())
    if (option == d) return false;
  // Common driver options that gcc must see itself, not hand to ld.
  static constexpr std::array<std::string_view, 9> exact = {
      "-pthread", "-flto", "-fno-lto", "-fopenmp", "-m32", "-m64", "-pg", "--coverage",
      "-static-pie"};
  for (std::string_view e : exact)
    if (option == e) return false;
  static constexpr std::array<std::string_view, 7> prefixes = {
      "-fsanitize=", "-fno-sanitize", "-flto=", "-fuse-ld=", "-L", "-l", "-march="};
  for (std::string_view p : prefixes)
    if (StartsWith(option, p)) return false;
  return true;
}

// Driver options are written at once, linker-only ones gathered and put last in a single -Wl.
// "--gc-sections", "-s", "-soname=x" give " -s -Wl,--gc-sections,-soname=x", so order holds only
// within each group.
bool OutputLinkerOptions(std::string& f, const std::vector<std::string>& options, LogSink* log) {
  bool ok = true;
  std::vector<std::string_view> linkerOnly;
  for (const std::string& option : options) {
    if (HasLineBreak(option)) {
      LogBuildMessage(log, "error: a linker option holds a line break and is left out: " +
                               option.substr(0, option.find_first_of("\r\n")) + "\n");
      ok = false;
      continue;
    }
    if (IsLinkerOnlyFlag(option)) {
      linkerOnly.push_back(option);
    } else {
      f += ' ';
      f += QuoteFlagForShell(option);
    }
  }
  if (!linkerOnly.empty()) {
    std::string fragment = "-Wl";
    for (std::string_view o : linkerOnly) {
      fragment += ',';
      fragment += o;
    }
    f += ' ';
    f += QuoteFlagForShell(fragment);
  }
  return ok;
}

// Null leaves out the dash; an empty configuration name does not, and gives "app-.Makefile".
std::string GetMakefileName(std::string_view projectName, const std::string* configName) {
  std::string name(projectName);
  if (configName) {
    name += '-';
    name += *configName;
  }
  name += ".Makefile";
  return name;
}

// Prefix and suffix stay make variables because they depend on the platform make is run for. Types
// 2 and 3 are the libraries of TargetTypeToMakefileVariable: "foo" gives "$(LP)foo$(OUT)", an
// executable "foo$(OUT)". The name goes in unescaped.
std::string GetMakefileTargetFileName(int targetType, std::string_view targetFileName) {
  std::string out;
  if (targetType == 2 || targetType == 3) out += "$(LP)";
  out += targetFileName;
  out += "$(OUT)";
  return out;
}

}  // namespace vide

/*
 * Finds the lines of a text that no undecided condition could bring back, by running its
 * preprocessor directives in three-valued logic. InactiveLines reads line by line: CodeOf strips
 * the comments, a stack of Group records says whether the current place is in, out or undecided,
 * and a macro table follows #define and #undef. Conditions go through Decide to Condition, a
 * recursive-descent evaluator that reads the same table. Lines must be taken in order from the
 * top, since the table, the stack and the open-comment flag all carry over from one line to the
 * next.
 */
#include "editor/inactivecode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vide {

namespace {

// Three-valued: a condition, a branch or a macro's being defined may be undecided.
enum class Tri { no, yes, maybe };

// A name missing from the table is treated like one whose `defined` is maybe. A name that is
// surely undefined therefore needs an entry of its own with no.
struct Macro {
  Tri defined = Tri::maybe;
  // Empty while `defined` is yes means that the macro exists but its value is not known: it is
  // function-like, has no body, or its body could not be decided. #ifdef is still decided then,
  // #if on the name is not.
  std::optional<long long> value;  // when defined and known
};
using Macros = std::map<std::string, Macro, std::less<>>;

// What every Linux target defines, and what no Linux target does.
Macros PlatformMacros() {
  Macros m;
  for (const char* name : {"__linux__", "__linux", "__gnu_linux__", "__unix__", "__unix", "__ELF__"})
    m[name] = {Tri::yes, 1};
  // Entered as no instead of being left out: "#ifdef _WIN32" is then decided and its branch
  // becomes inactive, where a missing entry would leave it undecided.
  for (const char* name : {"_WIN32", "_WIN64", "_WIN16", "__CYGWIN__", "__MINGW32__", "__MINGW64__", "_MSC_VER",
                           "__APPLE__", "__MACH__", "__FreeBSD__", "__NetBSD__", "__OpenBSD__", "__DragonFly__",
                           "__sun", "__HAIKU__", "_AIX", "__ANDROID__", "__EMSCRIPTEN__", "__BORLANDC__",
                           "__WATCOMC__", "__DJGPP__", "__OS2__", "__MSDOS__"})
    m[name] = {Tri::no, std::nullopt};
  return m;
}

// The cast matters for bytes above 127: the <cctype> functions have undefined behaviour on a
// negative char.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One #if expression, evaluated as far as the macros known decide it.
class Condition {
 public:
  // Keeps a view of the text and a reference to the macros, so both must outlive the object. One
  // object serves one evaluation, because the read position is not reset.
  Condition(std::string_view text, const Macros& macros) : s_(text), macros_(macros) {}

  // The value, nothing when undecided or not understood.
  std::optional<long long> Evaluate() {
    const V v = Ternary();
    Skip();
    // Text left over counts as not understood: "1 2" stops before the 2 and gives nothing, though
    // a value of 1 was read.
    if (bad_ || at_ != s_.size() || !v.known) return std::nullopt;
    return v.value;
  }

 private:
  // `value` has meaning only while `known` is true; an unknown result carries 0 there.
  struct V {
    bool known = false;
    long long value = 0;
  };
  static V Known(long long v) { return {true, v}; }
  static V Unknown() { return {}; }

  void Skip() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  // Takes `op` if it comes next after blanks. On failure nothing but the blanks is consumed, so
  // callers can try one operator after another.
  bool Eat(std::string_view op) {
    Skip();
    if (s_.substr(at_, op.size()) != op) return false;
    // "<" is not the start of "<<" or "<=", "&" not of "&&", and so on.
    if (op.size() == 1 && at_ + 1 < s_.size()) {
      // Without this look ahead the "&" level, which runs before And sees the text, would take the
      // first half of "&&" in "A && B" and leave a stray "&" as an operand.
      const char next = s_[at_ + 1];
      const char c = op[0];
      if ((c == '<' || c == '>') && (next == c || next == '=')) return false;
      if ((c == '&' || c == '|') && next == c) return false;
      if ((c == '=' || c == '!') && next == '=') return false;
    }
    at_ += op.size();
    return true;
  }
  // Returns an empty view, with only blanks consumed, when no identifier starts here; callers use
  // that as their error test.
  std::string_view Identifier() {
    Skip();
    const std::size_t start = at_;
    if (at_ < s_.size() && IsIdentStart(s_[at_]))
      while (at_ < s_.size() && IsIdentChar(s_[at_])) ++at_;
    return s_.substr(start, at_ - start);
  }

  V Ternary() {
    const V c = Or();
    if (!Eat("?")) return c;
    // Both arms are parsed whatever the condition says, since the read position has to pass them.
    const V a = Ternary();
    if (!Eat(":")) bad_ = true;
    const V b = Ternary();
    if (c.known) return c.value ? a : b;
    // An undecided condition does no harm when the arms agree: "X ? 1 : 1" is 1 for an unknown X.
    return a.known && b.known && a.value == b.value ? a : Unknown();
  }
  V Or() {
    V v = And();
    while (Eat("||")) {
      const V r = And();
      // One known nonzero side settles the result even if the other is undecided: "X || 1" is 1
      // for an unknown X. The right side is parsed in either case to move past it.
      if ((v.known && v.value) || (r.known && r.value)) v = Known(1);
      else v = v.known && r.known ? Known(0) : Unknown();
    }
    return v;
  }
  V And() {
    V v = Binary(0);
    while (Eat("&&")) {
      const V r = Binary(0);
      // The mirror of Or: a known zero on either side decides. "defined(_WIN32) && X" is 0
      // whatever X may be, so its branch is inactive.
      if ((v.known && !v.value) || (r.known && !r.value)) v = Known(0);
      else v = v.known && r.known ? Known(1) : Unknown();
    }
    return v;
  }
  // The binary operators from "|" down to "*", by precedence level.
  V Binary(int level) {
    static const std::vector<std::vector<std::string_view>> levels = {
        {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    if (level == static_cast<int>(levels.size())) return Unary();
    // Operands come from the next, tighter level, and the loop folds them from the left: "10 - 3 -
    // 2" becomes 7, then 5. After the last level Unary takes over.
    V v = Binary(level + 1);
    for (;;) {
      std::string_view op;
      for (std::string_view o : levels[static_cast<std::size_t>(level)])
        if (Eat(o)) {
          op = o;
          break;
        }
      if (op.empty()) return v;
      const V r = Binary(level + 1);
      v = Apply(op, v, r);
    }
  }
  static V Apply(std::string_view op, V a, V b) {
    if (!a.known || !b.known) return Unknown();
    // Sums, products and left shifts are computed on unsigned copies, where overflow wraps; on
    // signed values it would be undefined behaviour in the editor itself.
    const auto x = static_cast<unsigned long long>(a.value), y = static_cast<unsigned long long>(b.value);
    if (op == "|") return Known(a.value | b.value);
    if (op == "^") return Known(a.value ^ b.value);
    if (op == "&") return Known(a.value & b.value);
    if (op == "==") return Known(a.value == b.value);
    if (op == "!=") return Known(a.value != b.value);
    if (op == "<") return Known(a.value < b.value);
    if (op == ">") return Known(a.value > b.value);
    if (op == "<=") return Known(a.value <= b.value);
    if (op == ">=") return Known(a.value >= b.value);
    if (op == "<<" || op == ">>") {
      // Shifting a 64-bit value by a negative count or by more than 63 is undefined in C++, so
      // such an expression stays undecided.
      if (b.value < 0 || b.value > 63) return Unknown();
      return Known(op == "<<" ? static_cast<long long>(x << y) : a.value >> b.value);
    }
    if (op == "+") return Known(static_cast<long long>(x + y));
    if (op == "-") return Known(static_cast<long long>(x - y));
    if (op == "*") return Known(static_cast<long long>(x * y));
    // Division by zero and the smallest value divided by -1 have no representable result and can
    // trap on the processor, so they are filtered out before line reaches / or %.
    if (b.value == 0 || (a.value == std::numeric_limits<long long>::min() && b.value == -1)) return Unknown();
    return Known(op == "/" ? a.value / b.value : a.value % b.value);
  }
  V Unary() {
    if (Eat("!")) {
      const V v = Unary();
      return v.known ? Known(!v.value) : v;
    }
    if (Eat("~")) {
      const V v = Unary();
      return v.known ? Known(~v.value) : v;
    }
    if (Eat("-")) {
      const V v = Unary();
      // Negated as unsigned, so that the smallest long long wraps to itself without signed
      // overflow.
      return v.known ? Known(static_cast<long long>(0ULL - static_cast<unsigned long long>(v.value))) : v;
    }
    if (Eat("+")) return Unary();
    return Primary();
  }
  V Primary() {
    Skip();
    if (at_ >= s_.size()) {
      bad_ = true;
      return Unknown();
    }
    if (Eat("(")) {
      // Parentheses start again at the loosest level, so any full expression may stand inside
      // them.
      const V v = Ternary();
      if (!Eat(")")) bad_ = true;
      return v;
    }
    const char c = s_[at_];
    if (std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (c == '\'') return Character();
    const std::string_view name = Identifier();
    if (name.empty()) {
      bad_ = true;
      return Unknown();
    }
    if (name == "defined") {
      // Both "defined X" and "defined(X)" are accepted. The name is looked up here and not
      // evaluated, so a macro whose value is unknown still gives 1.
      const bool paren = Eat("(");
      const std::string_view macro = Identifier();
      if (macro.empty() || (paren && !Eat(")"))) bad_ = true;
      const Macro* m = Find(macro);
      if (!m || m->defined == Tri::maybe) return Unknown();
      return Known(m->defined == Tri::yes);
    }
    Skip();
    if (at_ < s_.size() && s_[at_] == '(') {
      // A function-like macro or a test such as __has_include(<x.h>): not decided here.
      int depth = 0;
      // Skips to the matching parenthesis so that the rest can still decide: "__has_include(<x.h>)
      // && 0" goes on at "&&" and yields 0.
      for (; at_ < s_.size(); ++at_) {
        if (s_[at_] == '(') ++depth;
        else if (s_[at_] == ')' && --depth == 0) break;
      }
      if (at_ < s_.size()) ++at_;
      else bad_ = true;
      return Unknown();
    }
    const Macro* m = Find(name);
    if (!m || m->defined == Tri::maybe) return Unknown();
    if (m->defined == Tri::no) return Known(0);  // an undefined name is 0
    return m->value ? Known(*m->value) : Unknown();
  }
  // Reads the whole token first, then drops digit separators and the u and l suffixes: "10'000UL"
  // becomes "10000".
  V Number() {
    const std::size_t start = at_;
    while (at_ < s_.size() && (IsIdentChar(s_[at_]) || s_[at_] == '\'' || s_[at_] == '.')) ++at_;
    std::string digits;
    for (char c : s_.substr(start, at_ - start))
      if (c != '\'') digits += c;
    while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' || digits.back() == 'l' ||
                               digits.back() == 'L'))
      digits.pop_back();
    // Binary is read apart because strtoull with base 0 cannot be counted on to know the 0b
    // prefix. "0b101" passes "101" with base 2 and gives 5.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
      char* end = nullptr;
      const unsigned long long v = std::strtoull(digits.c_str() + 2, &end, 2);
      if (*end) return Unknown();
      return Known(static_cast<long long>(v));
    }
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0x10" is 16, "010" is 8, "10" is 10. Any character left
    // unread, such as the point in "1.5", makes the number unknown.
    const unsigned long long v = std::strtoull(digits.c_str(), &end, 0);
    if (digits.empty() || *end) return Unknown();  // a floating number has no place here
    return Known(static_cast<long long>(v));
  }
  V Character() {
    ++at_;
    // Handles a single plain character between quotes: 'A' gives 65.
    if (at_ + 1 < s_.size() && s_[at_] != '\\' && s_[at_ + 1] == '\'') {
      const long long v = static_cast<unsigned char>(s_[at_]);
      at_ += 2;
      return Known(v);
    }
    while (at_ < s_.size() && s_[at_] != '\'') at_ += s_[at_] == '\\' ? 2 : 1;
    if (at_ < s_.size()) ++at_;
    return Unknown();  // escapes are left undecided
  }
  // The map's transparent std::less<> allows the lookup by view without building a string.
  const Macro* Find(std::string_view name) const {
    const auto it = macros_.find(name);
    return it == macros_.end() ? nullptr : &it->second;
  }

  std::string_view s_;
  const Macros& macros_;
  std::size_t at_ = 0;
  // Once set it stays set, so a syntax error anywhere makes Evaluate return nothing, even if && or
  // || has already settled a value.
  bool bad_ = false;
};

Tri Decide(std::string_view expression, const Macros& macros) {
  const std::optional<long long> v = Condition(expression, macros).Evaluate();
  return !v ? Tri::maybe : *v ? Tri::yes : Tri::no;
}

// The code of one line: comments become a blank; `inComment` carries a block
// comment from line to line.
std::string CodeOf(std::string_view line, bool& inComment) {
  std::string code;
  code.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inComment) {
      if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
        inComment = false;
        code += ' ';
        ++i;
      }
      continue;
    }
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
      inComment = true;
      ++i;
      continue;
    }
    code += c;
    if (c == '"' || c == '\'') {
      for (++i; i < line.size(); ++i) {
        code += line[i];
        if (line[i] == '\\' && i + 1 < line.size()) code += line[++i];
        else if (line[i] == c) break;
      }
    }
  }
  // With CRLF line ends the '\r' would otherwise hide a backslash at the end of the line from the
  // continuation test.
  if (!code.empty() && code.back() == '\r') code.pop_back();
  return code;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A conditional group: the state of the code around it, whether one of its
// branches is known to be taken (maybe: one may be), and its current branch.
struct Group {
  // Set when the group opens and not changed after, since the enclosing branch cannot change
  // before this group's #endif.
  Tri around = Tri::yes;
  Tri taken = Tri::no;
  Tri branch = Tri::yes;
  // A no on either side wins; yes needs both. A branch with a true condition inside an undecided
  // one is therefore maybe.
  Tri State() const {
    if (around == Tri::no || branch == Tri::no) return Tri::no;
    return around == Tri::yes ? branch : Tri::maybe;
  }
  // Moves to the next branch. With an undecided #if, then "#elif 1", then #else, the #elif branch
  // is maybe but `taken` becomes yes, because one of the first two is sure to be used; the #else
  // is then no.
  void Next(Tri condition) {
    if (taken == Tri::yes) {
      branch = Tri::no;
    } else if (taken == Tri::no) {
      branch = taken = condition;
    } else if (condition == Tri::no) {
      branch = Tri::no;
    } else {
      branch = Tri::maybe;
      if (condition == Tri::yes) taken = Tri::yes;
    }
  }
};

}  // namespace

LineRanges InactiveLines(std::string_view text) {
  Macros macros = PlatformMacros();
  std::vector<Group> groups;
  LineRanges out;
  auto mark = [&](int first, int last) {
    if (!out.empty() && out.back().second + 1 >= first) out.back().second = std::max(out.back().second, last);
    else out.emplace_back(first, last);
  };
  // The innermost group is enough, as its `around` already holds the state of those outside it.
  auto state = [&] { return groups.empty() ? Tri::yes : groups.back().State(); };

  bool inComment = false;
  int line = 0;
  std::size_t at = 0;
  auto nextLine = [&](std::string_view* physical) {
    // `at` equal to the size still yields a line: the empty one after a final newline, or the
    // single line of an empty text. Only the step past the end stops the loop.
    if (at > text.size()) return false;
    const std::size_t end = std::min(text.find('\n', at), text.size());
    *physical = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  std::string_view physical;
  while (nextLine(&physical)) {
    const int first = line++;
    // Runs for inactive lines too, because a block comment may open there and end further down.
    const std::string code = CodeOf(physical, inComment);
    const std::string_view trimmed = Trim(code);
    const bool directive = !trimmed.empty() && trimmed.front() == '#';
    // The state before the directive acts. An #if line thus belongs to the code around it, not to
    // the branch it opens.
    const Tri here = state();
    if (!directive) {
      if (here == Tri::no) mark(first, first);
      continue;
    }
    // A directive runs on over lines that end in a backslash.
    std::string whole(trimmed.substr(1));
    // Each joined line also advances `line`, which keeps the numbers right, and goes through
    // CodeOf, which keeps the comment state right.
    while (!whole.empty() && whole.back() == '\\' && nextLine(&physical)) {
      whole.pop_back();
      whole += ' ';
      whole += CodeOf(physical, inComment);
      ++line;
      while (!whole.empty() && std::isspace(static_cast<unsigned char>(whole.back()))) whole.pop_back();
    }
    const int last = line - 1;
    std::string_view rest = Trim(whole);
    std::size_t nameEnd = 0;
    while (nameEnd < rest.size() && IsIdentChar(rest[nameEnd])) ++nameEnd;
    const std::string_view name = rest.substr(0, nameEnd);
    rest = Trim(rest.substr(nameEnd));
    auto definedness = [&](std::string_view macro, bool wanted) {
      const auto it = macros.find(Trim(macro));
      // A name not in the table may come from a header, so it gives maybe for #ifdef and #ifndef
      // alike.
      const Tri d = it == macros.end() ? Tri::maybe : it->second.defined;
      if (d == Tri::maybe) return Tri::maybe;
      return (d == Tri::yes) == wanted ? Tri::yes : Tri::no;
    };
    auto condition = [&]() {
      if (name == "if" || name == "elif") return Decide(rest, macros);
      if (name == "ifdef" || name == "elifdef") return definedness(rest, true);
      if (name == "ifndef" || name == "elifndef") return definedness(rest, false);
      return Tri::yes;  // else
    };

    if (name == "if" || name == "ifdef" || name == "ifndef") {
      if (here == Tri::no) mark(first, last);
      Group g;
      g.around = here;
      // In inactive code the condition is not evaluated. The group is pushed all the same, so that
      // its #endif closes it and not the outer one.
      g.branch = g.taken = here == Tri::no ? Tri::no : condition();
      groups.push_back(g);
    } else if (name == "elif" || name == "elifdef" || name == "elifndef" || name == "else") {
      if (groups.empty()) continue;
      Group& g = groups.back();
      if (g.around == Tri::no) {
        mark(first, last);
        continue;
      }
      // After a branch that is surely taken, later conditions do not matter and are not evaluated.
      g.Next(g.taken == Tri::yes ? Tri::no : condition());
    } else if (name == "endif") {
      if (groups.empty()) continue;
      if (groups.back().around == Tri::no) mark(first, last);
      groups.pop_back();
    } else if (here == Tri::no) {
      // This test comes before #define and #undef, so those in a left-out branch do not touch the
      // table.
      mark(first, last);
    } else if (name == "define" || name == "undef") {
      std::size_t end = 0;
      while (end < rest.size() && IsIdentChar(rest[end])) ++end;
      const std::string macro(rest.substr(0, end));
      if (macro.empty()) continue;
      Macro& m = macros[macro];
      if (here == Tri::maybe) {
        // The directive may or may not take effect, so even a macro known until now becomes
        // undecided from here on.
        m = {Tri::maybe, std::nullopt};
      } else if (name == "undef") {
        m = {Tri::no, std::nullopt};
      } else {
        const std::string_view body = Trim(rest.substr(end));
        // The parenthesis must follow the name directly: "F(x)" takes an argument, while "F (1)"
        // is a plain macro with the value 1.
        const bool functionLike = end < rest.size() && rest[end] == '(';
        // Stored before the body is evaluated: a body that names its own macro then finds it
        // without a value and stays undecided.
        m = {Tri::yes, std::nullopt};
        if (!functionLike && !body.empty()) m.value = Condition(body, macros).Evaluate();
      }
    }
  }
  return out;
}

}  // namespace vide

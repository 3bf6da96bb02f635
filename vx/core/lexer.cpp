/*
 * Turns Vx source text into tokens, gives the text of operator codes, and escapes text for string
 * literals. Lex runs a Scanner once: its loop skips blanks and comments, picks a token kind by the
 * next character, lets a helper move past the token, then cuts the text out of the source between
 * the two positions. The helpers share the read index, the line number and the start of the line,
 * which Advance keeps in step. Token texts are views into the source, so the source must outlive
 * the tokens.
 */
#include "vx/core/lexer.h"

#include <cctype>
#include <cstring>
#include <string>

#include <cstdio>

namespace vx {

namespace {

// Punct looks at text[2] to tell two characters from three: in a two-character operator that is
// the closing zero. An entry must therefore be two or three characters long.
struct MultiOp {
  const char* text;
  int op;
};

// Longest first, so that the first match is the right one.
constexpr MultiOp kMultiOps[] = {
    {"<<=", kOpShlAssign}, {">>=", kOpShrAssign}, {"...", kOpEllipsis}, {"++", kOpIncrement},
    {"--", kOpDecrement},  {"<<", kOpShiftLeft},  {">>", kOpShiftRight}, {"->", kOpArrow},
    {"<=", kOpLessEqual},  {">=", kOpGreaterEqual}, {"==", kOpEqual},   {"!=", kOpNotEqual},
    {"&&", kOpAnd},        {"||", kOpOr},         {"*=", kOpMulAssign},  {"/=", kOpDivAssign},
    {"%=", kOpModAssign},  {"+=", kOpAddAssign},  {"-=", kOpSubAssign},  {"&=", kOpAndAssign},
    {"^=", kOpXorAssign},  {"|=", kOpOrAssign},   {"::", kOpScope},
};

// Bytes from 0x80 up count as letters, so the bytes of one UTF-8 character stay together in an
// identifier.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

class Scanner {
 public:
  Scanner(std::string_view s, std::vector<LexError>* errors) : s_(s), errors_(errors) {}

  // lineStart is true at the start of the text and after a line break outside a comment. A '#'
  // opens a preprocessor line only then; after another token on its line it goes to Punct and
  // becomes a Bad token.
  std::vector<Token> Run() {
    std::vector<Token> out;
    out.reserve(s_.size() / 4 + 1);
    bool lineStart = true;
    while (true) {
      lineStart = SkipBlanks(lineStart);
      if (i_ >= s_.size()) break;
      Token t;
      t.loc.start = Here();
      std::size_t begin = i_;
      unsigned char c = s_[i_];
      if (c == '#' && lineStart) {
        Preprocessor(t);
      } else if (IsIdentStart(c)) {
        while (i_ < s_.size() && IsIdentChar(s_[i_])) Advance();
        t.kind = Tok::Identifier;
      } else if (std::isdigit(c) || (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
        Number(t);
      } else if (c == '"' || (c == '$' && i_ + 1 < s_.size() && s_[i_ + 1] == '"')) {
        // The '$' is stepped over so that Quoted starts on the quote. begin was taken before it,
        // so the token text still opens with '$'.
        if (c == '$') Advance();
        Quoted(t, '"');
        t.kind = Tok::String;
      } else if (c == '\'') {
        Quoted(t, '\'');
        t.kind = Tok::Char;
      } else {
        Punct(t);
      }
      t.text = s_.substr(begin, i_ - begin);
      // Only the text loses the '#'; t.loc still starts at it.
      if (t.kind == Tok::Preprocessor) t.text = t.text.substr(1);
      t.loc.end = Here();
      out.push_back(t);
      lineStart = false;
    }
    Token end;
    end.kind = Tok::End;
    end.loc.start = end.loc.end = Here();
    out.push_back(end);
    return out;
  }

 private:
  // Columns count bytes from 1: with i_ at 12 and lineBegin_ at 10 the column is 3. The third
  // value is the plain offset from 0.
  CodePosition Here() const { return CodePosition{line_, static_cast<int>(i_ - lineBegin_) + 1, static_cast<int>(i_), false}; }

  // The caller must have checked that i_ is inside the text.
  void Advance() {
    if (s_[i_] == '\n') {
      ++line_;
      lineBegin_ = i_ + 1;
    }
    ++i_;
  }

  // The range ends at the current position, so callers consume the faulty text before they report
  // it.
  void Error(const std::string& message, const CodePosition& start) {
    if (errors_) errors_->push_back(LexError{message, Location{start, Here()}});
  }

  // Skips white space and comments; returns whether the next token is the
  // first of its line.
  bool SkipBlanks(bool lineStart) {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\n') {
        Advance();
        lineStart = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        Advance();
      } else if (c == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') {
        // The joined lines count as one, so lineStart keeps its value here.
        Advance();
        Advance();
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\n') {
          // A line comment ending in a backslash goes on to the next line.
          if (s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') Advance();
          Advance();
        }
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        CodePosition start = Here();
        Advance();
        Advance();
        bool closed = false;
        while (i_ < s_.size()) {
          if (s_[i_] == '*' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
            Advance();
            Advance();
            closed = true;
            break;
          }
          Advance();
        }
        if (!closed) Error("unterminated comment", start);
      } else {
        break;
      }
    }
    return lineStart;
  }

  // Stops in front of the line break, so that SkipBlanks meets it and sets lineStart for the next
  // token. A continued line keeps its backslash and line break in the text.
  void Preprocessor(Token& t) {
    t.kind = Tok::Preprocessor;
    while (i_ < s_.size() && s_[i_] != '\n') {
      if (s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') Advance();
      else if (s_[i_] == '/' && i_ + 1 < s_.size() && (s_[i_ + 1] == '/' || s_[i_ + 1] == '*')) break;
      Advance();
    }
    // Trailing blanks before a comment are not part of the line.
    while (i_ > 0 && (s_[i_ - 1] == ' ' || s_[i_ - 1] == '\t' || s_[i_ - 1] == '\r')) {
      // Only blanks are given back, never a line break, so line_ and lineBegin_ stay right.
      --i_;
    }
  }

  void Number(Token& t) {
    bool isFloat = false;
    // Hex digits are taken before the suffix loop, so the F of 0x1F is a digit and the token stays
    // an Integer.
    if (s_[i_] == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X' || s_[i_ + 1] == 'b' || s_[i_ + 1] == 'B')) {
      Advance();
      Advance();
      while (i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) Advance();
    } else {
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) Advance();
      // A dot followed by a second dot is left alone: 1... gives the integer 1 and then the
      // ellipsis.
      if (i_ < s_.size() && s_[i_] == '.' && !(i_ + 1 < s_.size() && s_[i_ + 1] == '.')) {
        isFloat = true;
        Advance();
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) Advance();
      }
      if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
        // An 'e' without digits behind it is no exponent: for 1em the position goes back to the
        // 'e', and em becomes the next token.
        std::size_t save = i_;
        int saveLine = line_;
        std::size_t saveBegin = lineBegin_;
        Advance();
        if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) Advance();
        if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
          isFloat = true;
          while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) Advance();
        } else {
          i_ = save;
          line_ = saveLine;
          lineBegin_ = saveBegin;
        }
      }
    }
    // Suffixes: u, l, ll, f and their mixtures.
    while (i_ < s_.size() && std::strchr("uUlLfF", s_[i_])) {
      if (s_[i_] == 'f' || s_[i_] == 'F') isFloat = true;
      Advance();
    }
    t.kind = isFloat ? Tok::Float : Tok::Integer;
  }

  // A backslash takes the next character with it, so an escaped quote does not close the literal
  // and an escaped line break lets it go on. Escapes stay in the token as written.
  void Quoted(Token& t, char quote) {
    CodePosition start = t.loc.start;
    Advance();  // the opening quote
    while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) Advance();
      Advance();
    }
    if (i_ < s_.size() && s_[i_] == quote) Advance();
    else Error(quote == '"' ? "unterminated string" : "unterminated character constant", start);
  }

  void Punct(Token& t) {
    char first = s_[i_];
    for (const MultiOp& m : kMultiOps) {
      if (m.text[0] != first) continue;
      std::size_t n = m.text[2] ? 3 : 2;
      // The length test comes first, so a '<' that ends the text is not compared beyond it and
      // falls to the single-character case.
      if (i_ + n <= s_.size() && s_[i_ + 1] == m.text[1] && (n == 2 || s_[i_ + 2] == m.text[2])) {
        for (std::size_t k = 0; k < n; ++k) Advance();
        t.kind = Tok::Punct;
        t.op = m.op;
        return;
      }
    }
    unsigned char c = s_[i_];
    Advance();
    // strchr also finds the closing zero of its string, so a zero byte needs the extra test to
    // come out as Bad.
    if (std::strchr("{}()[];,:.?=<>+-*/%&|^!~@", c) && c != 0) {
      t.kind = Tok::Punct;
      t.op = c;
    } else {
      t.kind = Tok::Bad;
      Error(std::string("stray character '") + static_cast<char>(c) + "'", t.loc.start);
    }
  }

  std::string_view s_;
  std::vector<LexError>* errors_;
  std::size_t i_ = 0;
  std::size_t lineBegin_ = 0;
  int line_ = 1;
};

}  // namespace

// kNames is indexed by code minus 256 and must follow the order of Op: 258 gives entry 2, "<<".
// One-character codes are cut from a static table, so the views returned stay valid. Other codes
// give an empty text.
std::string_view OpText(int op) {
  static const char* const kNames[] = {"++", "--", "<<", ">>", "->", "sizeof", "<=", ">=", "==", "!=", "&&", "||",
                                       "*=", "/=", "%=", "+=", "-=", "<<=", ">>=", "&=", "^=", "|=", "::", "...",
                                       "++", "--", "delete"};
  if (op >= 256 && op <= kOpDelete) return kNames[op - 256];
  static const std::string ascii = [] {
    std::string a(128, '\0');
    for (int k = 0; k < 128; ++k) a[k] = static_cast<char>(k);
    return a;
  }();
  if (op > 0 && op < 128) return std::string_view(ascii).substr(op, 1);
  return "";
}

std::vector<Token> Lex(std::string_view source, std::vector<LexError>* errors) {
  return Scanner(source, errors).Run();
}

void WriteEscapedString(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') {
      out += "\\n";
      if (i > 30) out += "\"\n   \"";
    } else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (static_cast<unsigned char>(c) < 0x20) {
      // Other control characters would break the line or vanish: octal escapes read back exactly.
      char buf[8];
      // Three digits are written even for small values: byte 1 becomes 001 after the backslash, so
      // a digit that follows in the text is not read as part of the escape.
      std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(c));
      out += buf;
    } else out += c;
  }
}

}  // namespace vx

/*
 * Turns one line or fragment of GDB's MI text into a tree of values by recursive descent.
 * ParseMiLine strips the token, picks the record type from the character after it, then reads
 * either one c-string or a class followed by results. ParseMiValue and ParseMiResults run the same
 * Parser on bare fragments. A fault travels up as false while the members read so far stay in the
 * tree, so callers can use partial results.
 */
#include "debugger/engine/mi/mirecord.h"

#include <cstring>

namespace vide::mi {

namespace {

// Deeper nesting than this is not GDB's and would only exhaust the stack.
constexpr int kMaxDepth = 200;

// Unlike MiInt, this tells "no number" from 0 by returning the fallback when no digit follows the
// blanks and sign.
long long ParseLeadingInt(std::string_view s, long long fallback) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return fallback;
  unsigned long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (v > 100000000000000000ULL) break;  // far past any GDB number: stop before overflow
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
  }
  // The cap in the loop leaves v at no more than 1000000000000000009, so neither the cast nor the
  // negation can overflow.
  long long r = static_cast<long long>(v);
  return negative ? -r : r;
}

// A cursor over one text. The methods move pos past what they read, and Name puts it back when it
// finds no name. The text is held as a view and must outlive the parser; parsed strings are copied
// out.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::size_t pos = 0;

  bool AtEnd() const { return pos >= s_.size(); }
  char Peek() const { return pos < s_.size() ? s_[pos] : '\0'; }

  // c-string starting at '"'; the text goes into `out`.
  bool CString(std::string& out) {
    if (Peek() != '"') return false;
    std::size_t begin = ++pos;
    bool escaped = false;
    // Most strings have no escapes: find the quote, and walk byte by byte
    // only from the first backslash before it.
    const char* base = s_.data();
    std::size_t n = s_.size();
    std::size_t i = n;
    if (const void* q = std::memchr(base + begin, '"', n - begin)) i = static_cast<const char*>(q) - base;
    // Here i is the first quote, or n without one. A backslash before it means that this quote may
    // itself be escaped.
    const void* b = std::memchr(base + begin, '\\', i - begin);
    if (b) {
      escaped = true;
      // In "a\"b" the first quote found is the escaped one; walking on from the backslash steps
      // over the pair and stops at the quote after b.
      i = static_cast<const char*>(b) - base;
      while (i < n && s_[i] != '"') i += s_[i] == '\\' ? 2 : 1;
      if (i > n) i = n;
    }
    if (i >= n) {
      // No closing quote: keep what is there.
      out = escaped ? UnescapeMiString(s_.substr(begin)) : std::string(s_.substr(begin));
      pos = n;
      return false;
    }
    std::string_view inside = s_.substr(begin, i - begin);
    if (escaped)
      out = UnescapeMiString(inside);
    else
      out.assign(inside.data(), inside.size());
    pos = i + 1;
    return true;
  }

  // variable: everything up to '=' (GDB's names are [A-Za-z0-9_-]).
  bool Name(std::string& out) {
    std::size_t begin = pos;
    while (pos < s_.size()) {
      char c = s_[pos];
      if (c == '=' || c == ',' || c == '}' || c == ']' || c == '{' || c == '[' || c == '"') break;
      ++pos;
    }
    // Without a '=' this is no name, so pos goes back and Member can read the same bytes as a bare
    // value.
    if (pos == begin || Peek() != '=') {
      pos = begin;
      return false;
    }
    out.assign(s_.data() + begin, pos - begin);
    ++pos;  // '='
    return true;
  }

  bool Value(MiValue& v, int depth) {
    if (depth > kMaxDepth) return false;
    char c = Peek();
    if (c == '"') {
      v.kind = MiValue::Kind::string;
      return CString(v.text);
    }
    if (c == '{' || c == '[') {
      v.kind = c == '{' ? MiValue::Kind::tuple : MiValue::Kind::list;
      char close = c == '{' ? '}' : ']';
      ++pos;
      // The empty form needs its own case because the loop below demands a member first. For the
      // same reason a comma right before the closing bracket is a fault.
      if (Peek() == close) {
        ++pos;
        return true;
      }
      while (true) {
        if (!Member(v, depth + 1)) return false;
        char d = Peek();
        if (d == ',') {
          ++pos;
          continue;
        }
        if (d == close) {
          ++pos;
          return true;
        }
        return false;
      }
    }
    return false;
  }

  // One member of a tuple or list: name=value or a bare value.
  bool Member(MiValue& parent, int depth) {
    // The member is appended before it is parsed, so a fault leaves the partly read one in the
    // tree. The reference stays valid because nested values grow r.value.results, not
    // parent.results.
    MiResult& r = parent.results.emplace_back();
    // The result is not needed: on false the name stays empty, which marks a bare value.
    Name(r.name);
    return Value(r.value, depth);
  }

  // The results after the class: ,a=..,b=.. up to the end of the line.
  bool Results(MiValue& tuple) {
    tuple.kind = MiValue::Kind::tuple;
    while (Peek() == ',') {
      ++pos;
      if (!Member(tuple, 1)) return false;
    }
    // Text left after the last result is a fault, though the results already read are kept.
    return AtEnd();
  }

 private:
  std::string_view s_;
};

bool IsPrompt(std::string_view line) {
  // "(gdb) " as GDB writes it; case and trailing blanks do not matter.
  if (line.size() < 5) return false;
  static constexpr char kPrompt[] = "(gdb)";
  for (std::size_t i = 0; i < 5; ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrompt[i]) return false;
  }
  for (std::size_t i = 5; i < line.size(); ++i)
    if (line[i] != ' ' && line[i] != '\t') return false;
  return true;
}

}  // namespace

const MiValue* MiValue::Find(std::string_view name) const {
  for (const auto& r : results)
    if (r.name == name) return &r.value;
  return nullptr;
}

// The view points into this value and must not outlive or survive a change of it. A missing
// member, an empty one and a tuple or list all give ""; Find tells them apart.
std::string_view MiValue::Get(std::string_view name) const {
  const MiValue* v = Find(name);
  return v && v->isString() ? std::string_view(v->text) : std::string_view();
}

long long MiValue::GetInt(std::string_view name, long long fallback) const {
  const MiValue* v = Find(name);
  if (!v || !v->isString()) return fallback;
  return ParseLeadingInt(v->text, fallback);
}

std::string UnescapeMiString(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    // A backslash with nothing after it is kept as a plain character.
    if (c != '\\' || i + 1 >= in.size()) {
      out += c;
      continue;
    }
    char e = in[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case 'e': out += '\x1b'; break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        int v = 0;
        int digits = 0;
        // Takes up to three octal digits for one byte, so a UTF-8 letter comes as several escapes:
        // \303\251 gives the bytes 0xC3 0xA9.
        while (digits < 3 && i < in.size() && in[i] >= '0' && in[i] <= '7') {
          v = v * 8 + (in[i] - '0');
          ++i;
          ++digits;
        }
        // The loop above stopped one past the last digit, and the for loop steps again; without
        // this the next character would be lost.
        --i;
        out += static_cast<char>(v & 0xff);
        break;
      }
      default: out += e; break;  // \" \\ and anything GDB might add
    }
  }
  return out;
}

void ParseMiLine(std::string_view line, MiRecord& rec) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The record may still hold an earlier line, so its fields are reset before any of the early
  // returns below.
  rec.type = MiRecordType::unknown;
  rec.hasToken = false;
  rec.token = 0;
  rec.malformed = false;
  rec.cls.clear();
  rec.results.kind = MiValue::Kind::tuple;
  rec.results.text.clear();
  rec.results.results.clear();
  rec.text.clear();
  rec.line.assign(line.data(), line.size());
  if (line.empty()) return;

  if (line[0] == '(') {
    if (IsPrompt(line)) rec.type = MiRecordType::prompt;
    return;
  }

  std::size_t i = 0;
  std::uint64_t token = 0;
  // Nineteen digits always fit in 64 bits. With a twentieth, that digit is taken as the kind and
  // the line stays unknown.
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i < 19) {
    token = token * 10 + static_cast<unsigned>(line[i] - '0');
    ++i;
  }
  if (i >= line.size()) return;  // digits only: the debuggee's output
  char kind = line[i];
  MiRecordType type;
  switch (kind) {
    case '^': type = MiRecordType::result; break;
    case '*': type = MiRecordType::exec; break;
    case '+': type = MiRecordType::status; break;
    case '=': type = MiRecordType::notify; break;
    case '~': type = MiRecordType::console; break;
    case '@': type = MiRecordType::target; break;
    case '&': type = MiRecordType::log; break;
    default: return;
  }
  // Set only once the kind is known, so "42 apples" stays unknown without a token, while "42^done"
  // is a result with token 42.
  rec.type = type;
  rec.hasToken = i > 0;
  rec.token = token;
  Parser p(line);
  p.pos = i + 1;

  if (rec.isStream()) {
    // Anything after the closing quote marks the record malformed, but the text read is kept.
    if (!p.CString(rec.text) || !p.AtEnd()) rec.malformed = true;
    return;
  }
  // The class: up to the first ',' (or the end of the line).
  std::size_t begin = p.pos;
  // Without a comma, as in "^done", the class runs to the end of the line and Results succeeds at
  // once with no members.
  std::size_t comma = line.find(',', begin);
  std::size_t end = comma == std::string_view::npos ? line.size() : comma;
  rec.cls.assign(line.data() + begin, end - begin);
  if (rec.cls.empty()) rec.malformed = true;
  p.pos = end;
  if (!p.Results(rec.results)) rec.malformed = true;
}

MiRecord ParseMiLine(std::string_view line) {
  MiRecord rec;
  ParseMiLine(line, rec);
  return rec;
}

bool ParseMiValue(std::string_view text, MiValue& value) {
  value = MiValue();
  Parser p(text);
  return p.Value(value, 0);
}

bool ParseMiResults(std::string_view text, MiValue& tuple) {
  tuple = MiValue();
  tuple.kind = MiValue::Kind::tuple;
  if (text.empty()) return true;
  Parser p(text);
  while (true) {
    // A comma must be followed by a member: a="1", returns false, leaving a and an empty member in
    // the tuple.
    if (!p.Member(tuple, 1)) return false;
    if (p.AtEnd()) return true;
    if (p.Peek() != ',') return false;
    ++p.pos;
  }
}

}  // namespace vide::mi

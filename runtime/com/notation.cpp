/*
 * Turns text into objects and objects into text for both notations. Reading runs a
 * recursive-descent Parser over the whole text to get a Json tree, and ApplyDocument then sets
 * that tree on an object and collects warnings. Writing an object needs no tree: WriteObjectTo
 * drives a TextWriter, which lays out the lines as the calls arrive. One flag in the parser and
 * one in the writer tell VXON from JSON, so both notations share the same code. A ReadReport, when
 * given, carries the outcome of a read back to the caller.
 */
#include "runtime/com/notation.h"

#include <charconv>
#include <cmath>

#include "runtime/com/jsonbuilder.h"
#include "runtime/sys/atomicfile.h"
#include "runtime/sys/file.h"
#include "runtime/sys/text.h"

namespace vardo::com {

namespace {

// ------------------------------------------------------------ number text

template <class F>
std::string ShortestNumber(F v) {
  if (!std::isfinite(v)) return "null";  // neither notation has infinities or NaN
  char buf[64];
  // Without a precision to_chars gives the fewest digits that read back as the same F, so 0.2f
  // becomes 0.2. The suffix added below matters on reading: Parser::Number takes 12 as an integer
  // and 12.0 as floating.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, ec == std::errc() ? end : buf);
  // Keep a floating value recognisable as one: 12 is written 12.0.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// ------------------------------------------------------------ text writer

bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// The three words at the end are refused because Parser::Value turns them into a boolean or null;
// a text or name spelled like one must be quoted to stay text.
bool IsBareIdentifier(std::string_view s) {
  if (s.empty() || !IsIdentifierStart(s[0])) return false;
  for (char c : s)
    if (!IsIdentifierChar(c)) return false;
  return s != "true" && s != "false" && s != "null";
}

// Escapes what the parser refuses raw, plus 0x7F. Bytes from 0x80 up go out unchanged, which
// depends on c being unsigned: as a signed char they would be negative and pass the test for
// control characters.
void AppendQuoted(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Each element of an open container starts on its own line, and the comma is written by the
// element that follows, so nothing has to be taken back at the end. Inside an object each value
// needs a Key call first.
class TextWriter final : public Emitter {
 public:
  // A negative indent counts as 0; converted to the unsigned base_ it would become a huge
  // indentation.
  TextWriter(Notation n, int indent) : vxon_(n == Notation::vxon), base_(indent < 0 ? 0 : indent) {}

  void Null() override { Scalar("null"); }
  void Bool(bool b) override { Scalar(b ? "true" : "false"); }
  void Int(std::int64_t v) override { Scalar(std::to_string(v)); }
  void UInt(std::uint64_t v) override { Scalar(std::to_string(v)); }
  void Double(double v) override { Scalar(ShortestNumber(v)); }
  void Float(float v) override { Scalar(ShortestNumber(v)); }
  void String(std::string_view s) override {
    BeforeValue();
    AppendQuoted(out_, s);
  }
  void Identifier(std::string_view name) override {
    if (vxon_ && IsBareIdentifier(name)) {
      Scalar(name);
    } else {
      String(name);
    }
  }
  void BeginObject() override { Open('{'); }
  void EndObject() override { Close('}'); }
  void BeginArray() override { Open('['); }
  void EndArray() override { Close(']'); }
  // The key starts the element with comma, line break and indentation; afterKey_ then keeps the
  // value on the same line.
  void Key(std::string_view key) override {
    NewElement();
    if (vxon_ && IsBareIdentifier(key)) out_ += key;
    else AppendQuoted(out_, key);
    out_ += ": ";
    afterKey_ = true;
  }

  std::string Take() { return std::move(out_); }

 private:
  // Two spaces a level. With base_ 1 and one open container an element gets 4 spaces, and the
  // closing bracket, written after the pop, gets 2.
  void Indent(std::size_t depth) { out_.append(2 * (base_ + depth), ' '); }
  // Starts a new element of the enclosing container on its own line.
  void NewElement() {
    if (counts_.empty()) return;
    // The count is tested before it is raised, so the first element sees 0 and writes no comma.
    if (counts_.back()++ > 0) out_ += ',';
    out_ += '\n';
    Indent(counts_.size());
  }
  void BeforeValue() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    NewElement();
  }
  void Scalar(std::string_view text) {
    BeforeValue();
    out_ += text;
  }
  // BeforeValue must run before the push, so that the bracket is laid out as an element of the
  // outer container and not of its own.
  void Open(char c) {
    BeforeValue();
    out_ += c;
    counts_.push_back(0);
  }
  void Close(char c) {
    // An empty container closes on the line it was opened on; one with elements closes on a new
    // line at the outer level.
    bool empty = counts_.back() == 0;
    counts_.pop_back();
    if (!empty) {
      out_ += '\n';
      Indent(counts_.size());
    }
    out_ += c;
  }

  bool vxon_;
  std::size_t base_;
  std::string out_;
  std::vector<std::size_t> counts_;
  bool afterKey_ = false;
};

// ------------------------------------------------------------------ parser

constexpr int kMaxDepth = 512;

// Works on a borrowed view, so the text must outlive the parser, and one parser serves one Run. A
// parsing method starts with pos_ on the first character of its item and, on success, leaves it
// just after the last; white space around the item is the caller's business. False means that an
// error is recorded, and callers pass it straight up.
class Parser {
 public:
  Parser(std::string_view text, bool vxon) : s_(text), vxon_(vxon) {}

  std::optional<Json> Run(ParseError* error) {
    std::optional<Json> result;
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    SkipSpace();
    // SkipSpace returns nothing, so an unterminated comment shows only in failed_. Each call needs
    // this test after it.
    if (failed_) return Fail(error);
    if (pos_ >= s_.size()) {
      Error("empty document");
      return Fail(error);
    }
    Json v;
    if (!Value(v, 0)) return Fail(error);
    SkipSpace();
    if (failed_) return Fail(error);
    if (pos_ < s_.size()) {
      Error("unexpected text after the end of the document");
      return Fail(error);
    }
    return v;
  }

 private:
  std::nullopt_t Fail(ParseError* error) {
    if (error) {
      error->line = 1;
      error->column = 1;
      for (std::size_t i = 0; i < errorPos_ && i < s_.size(); ++i) {
        if (s_[i] == '\n') {
          ++error->line;
          error->column = 1;
        } else {
          ++error->column;
        }
      }
      error->message = errorMessage_;
    }
    return std::nullopt;
  }

  bool Error(std::string message) { return ErrorAt(pos_, std::move(message)); }
  // The first error stays and later ones are ignored. The result is always false, so that a method
  // can record an error and leave in one statement.
  bool ErrorAt(std::size_t pos, std::string message) {
    if (!failed_) {
      failed_ = true;
      errorPos_ = pos;
      errorMessage_ = std::move(message);
    }
    return false;
  }

  bool AtEnd() const { return pos_ >= s_.size(); }
  // Gives NUL at the end, so callers can compare without a bounds test. A real NUL byte looks the
  // same, so use AtEnd where the difference matters.
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

  // In JSON a slash is left in place and the caller reports it as unexpected. A line comment stops
  // at its line break, which the next round skips as white space.
  void SkipSpace() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (vxon_ && c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else if (vxon_ && c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
        std::size_t start = pos_;
        std::size_t end = s_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) {
          ErrorAt(start, "unterminated comment");
          pos_ = s_.size();
          return;
        }
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  std::string Describe() const {
    if (AtEnd()) return "end of the document";
    unsigned char c = static_cast<unsigned char>(Peek());
    if (c >= 0x21 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
    return buf;
  }

  // The first character decides the kind of value. A VXON bare word becomes ordinary text, the
  // same as if quoted. The three literals match in exact case, so True is text in VXON and an
  // error in JSON.
  bool Value(Json& out, int depth) {
    // Containers recurse, so this bounds the stack. The outermost value has depth 0 and depth 512
    // still passes; in [[1]] the 1 is at depth 2.
    if (depth > kMaxDepth) return Error("nesting too deep");
    if (AtEnd()) return Error("unexpected end of the document, expected a value");
    char c = Peek();
    switch (c) {
      case '{': return Object(out, depth);
      case '[': return Array(out, depth);
      case '"': {
        std::string s;
        if (!String(s)) return false;
        out = std::move(s);
        return true;
      }
      default: break;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return Number(out);
    if (IsIdentifierStart(c)) {
      std::size_t start = pos_;
      while (pos_ < s_.size() && IsIdentifierChar(s_[pos_])) ++pos_;
      std::string_view word = s_.substr(start, pos_ - start);
      if (word == "true") out = true;
      else if (word == "false") out = false;
      else if (word == "null") out = nullptr;
      else if (vxon_) out = std::string(word);
      else return ErrorAt(start, "unexpected word '" + std::string(word) + "'");
      return true;
    }
    return Error("unexpected " + Describe() + ", expected a value");
  }

  // A bare VXON key may be any identifier, true and null included, since only values are matched
  // against the literals.
  bool Object(Json& out, int depth) {
    out = Json::object();
    ++pos_;  // '{'
    SkipSpace();
    if (failed_) return false;
    if (Peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      std::string key;
      if (Peek() == '"') {
        if (!String(key)) return false;
      } else if (vxon_ && IsIdentifierStart(Peek())) {
        std::size_t start = pos_;
        while (pos_ < s_.size() && IsIdentifierChar(s_[pos_])) ++pos_;
        key = std::string(s_.substr(start, pos_ - start));
      } else {
        return Error("unexpected " + Describe() + ", expected a key");
      }
      SkipSpace();
      if (failed_) return false;
      if (Peek() != ':') return Error("unexpected " + Describe() + ", expected ':'");
      ++pos_;
      SkipSpace();
      if (failed_) return false;
      Json v;
      if (!Value(v, depth + 1)) return false;
      // A repeated key replaces the earlier value: {"a":1,"a":2} gives a as 2.
      out[key] = std::move(v);
      SkipSpace();
      if (failed_) return false;
      if (Peek() == ',') {
        ++pos_;
        SkipSpace();
        if (failed_) return false;
        // Only VXON may close after a comma. In JSON the loop goes on and refuses the brace
        // because it is not a key.
        if (vxon_ && Peek() == '}') {
          ++pos_;
          return true;
        }
        continue;
      }
      if (Peek() == '}') {
        ++pos_;
        return true;
      }
      return Error("unexpected " + Describe() + ", expected ',' or '}'");
    }
  }

  bool Array(Json& out, int depth) {
    out = Json::array();
    ++pos_;  // '['
    SkipSpace();
    if (failed_) return false;
    if (Peek() == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      Json v;
      if (!Value(v, depth + 1)) return false;
      out.push_back(std::move(v));
      SkipSpace();
      if (failed_) return false;
      if (Peek() == ',') {
        ++pos_;
        SkipSpace();
        if (failed_) return false;
        if (vxon_ && Peek() == ']') {
          ++pos_;
          return true;
        }
        continue;
      }
      if (Peek() == ']') {
        ++pos_;
        return true;
      }
      return Error("unexpected " + Describe() + ", expected ',' or ']'");
    }
  }

  bool Hex4(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (AtEnd()) return Error("unterminated \\u escape");
      char c = s_[pos_];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return Error("invalid \\u escape");
      v = v * 16 + static_cast<std::uint32_t>(d);
      ++pos_;
    }
    return true;
  }

  // Appends to out, so callers pass an empty string. A text cut off by a line break or the end of
  // the document is reported at its opening quote.
  bool String(std::string& out) {
    std::size_t start = pos_;
    ++pos_;  // '"'
    for (;;) {
      if (AtEnd()) return ErrorAt(start, "unterminated text");
      char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        if (c == '\n') return ErrorAt(start, "unterminated text");
        return Error("control character in a text");
      }
      if (c != '\\') {
        out += c;
        ++pos_;
        continue;
      }
      std::size_t escape = pos_;
      ++pos_;
      if (AtEnd()) return ErrorAt(start, "unterminated text");
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low;
            if (s_.substr(pos_, 2) != "\\u") return ErrorAt(escape, "unpaired surrogate in \\u escape");
            pos_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return ErrorAt(escape, "unpaired surrogate in \\u escape");
            // Joins a surrogate pair into one code point: D83D and DE00 give 0x10000 + 0xF400 +
            // 0x200, which is 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return ErrorAt(escape, "unpaired surrogate in \\u escape");
          }
          vardo::sys::AppendUtf8(out, cp);
          break;
        }
        default: return ErrorAt(escape, "invalid escape '\\" + std::string(1, e) + "'");
      }
    }
  }

  // The grammar is checked by hand because from_chars is looser: it would accept 007, and in 12abc
  // it would stop after 12 without an error.
  bool Number(Json& out) {
    std::size_t start = pos_;
    auto digits = [&] {
      std::size_t n = 0;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_, ++n;
      return n;
    };
    bool floating = false;
    if (Peek() == '-') ++pos_;
    if (Peek() == '0') {
      ++pos_;
      if (Peek() >= '0' && Peek() <= '9') return ErrorAt(start, "invalid number (leading zero)");
    } else if (digits() == 0) {
      return ErrorAt(start, "invalid number");
    }
    if (Peek() == '.') {
      ++pos_;
      floating = true;
      if (digits() == 0) return ErrorAt(start, "invalid number (no digit after '.')");
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      floating = true;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (digits() == 0) return ErrorAt(start, "invalid number (no digit in the exponent)");
    }
    if (!AtEnd() && IsIdentifierChar(Peek())) return ErrorAt(start, "invalid number");
    const char* b = s_.data() + start;
    const char* e = s_.data() + pos_;
    // Integer text stays exact where 64 bits allow. Negative text is tried as signed, other text
    // as unsigned; what does not fit, such as 18446744073709551616, falls through to the double.
    if (!floating) {
      if (*b == '-') {
        std::int64_t i;
        auto r = std::from_chars(b, e, i);
        if (r.ec == std::errc() && r.ptr == e) {
          out = i;
          return true;
        }
      } else {
        std::uint64_t u;
        auto r = std::from_chars(b, e, u);
        if (r.ec == std::errc() && r.ptr == e) {
          // Up to 9223372036854775807 the value is stored signed, so the unsigned kind appears
          // only for numbers that need it.
          if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            out = static_cast<std::int64_t>(u);
          else out = u;
          return true;
        }
      }
    }
    double d;
    auto r = std::from_chars(b, e, d);
    // Text such as 1e999 is refused here and does not become infinity.
    if (r.ec == std::errc::result_out_of_range) return ErrorAt(start, "number out of range");
    if (r.ec != std::errc() || r.ptr != e) return ErrorAt(start, "invalid number");
    out = d;
    return true;
  }

  std::string_view s_;
  bool vxon_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::size_t errorPos_ = 0;
  std::string errorMessage_;
};

void SetParseFailure(ReadReport* report, const ParseError& e) {
  if (!report) return;
  report->error = e;
  report->message = report->path.empty() ? e.ToString()
                                          : report->path + ":" + std::to_string(e.line) + ":" +
                                                std::to_string(e.column) + ": " + e.message;
}

// Leaves report->error alone; that field is for text that did not parse.
void SetFailure(ReadReport* report, const std::string& what) {
  if (!report) return;
  report->message = report->path.empty() ? what : report->path + ": " + what;
}

}  // namespace

void JsonBuilder::Float(float v) {
  // Through the float's shortest text, so that 0.2f stays 0.2 in the tree.
  if (!std::isfinite(v)) return Put(nullptr);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  // The plain widening is only the fallback: for 0.2f it is about 0.200000003, while the text 0.2
  // read as a double gives 0.2.
  double d = v;
  if (ec == std::errc()) std::from_chars(buf, end, d);
  Put(d);
}

// With an object open, Key must have run first, since the value goes in under the last key given.
// A repeated key replaces the earlier value.
void JsonBuilder::Put(Json v) {
  if (stack_.empty()) {
    root_ = std::move(v);
  } else if (stack_.back().value.is_array()) {
    stack_.back().value.push_back(std::move(v));
  } else {
    stack_.back().value[stack_.back().key] = std::move(v);
  }
}

std::string ParseError::ToString() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

std::optional<Json> ParseJSON(std::string_view text, ParseError* error) {
  return Parser(text, false).Run(error);
}

std::optional<Json> ParseVXON(std::string_view text, ParseError* error) {
  return Parser(text, true).Run(error);
}

std::optional<Json> Parse(std::string_view text, Notation notation, ParseError* error) {
  return Parser(text, notation == Notation::vxon).Run(error);
}

std::string WriteObject(const ClassInfo& cls, const void* object, Notation notation, int indent) {
  TextWriter w(notation, indent);
  WriteObjectTo(w, cls, object);
  return w.Take();
}

std::string WriteJSONObject(const ClassInfo& cls, const void* object, int indent) {
  return WriteObject(cls, object, Notation::json, indent);
}

std::string WriteVXONObject(const ClassInfo& cls, const void* object, int indent) {
  return WriteObject(cls, object, Notation::vxon, indent);
}

std::string WriteJSONValue(const Json& value, int indent) {
  TextWriter w(Notation::json, indent);
  w.Value(value);
  return w.Take();
}

std::string WriteVXONValue(const Json& value, int indent) {
  TextWriter w(Notation::vxon, indent);
  w.Value(value);
  return w.Take();
}

// Runs the same WriteObjectTo as the text writers, so tree and text hold the same properties.
Json ObjectToJson(const ClassInfo& cls, const void* object) {
  JsonBuilder b;
  WriteObjectTo(b, cls, object);
  return b.Take();
}

namespace {

// True means that the document had the right form, not that each value was accepted: a property
// that refuses its value does not make the result false. Warnings are handed over on failure too,
// since they hold the reason.
bool ApplyDocument(const ClassInfo& cls, void* object, const Json& doc, ReadReport* report) {
  ReadContext context;
  if (report) context.onUnknownKey = [report](const std::string& path) { report->unknownKeys.push_back(path); };
  bool ok = ReadObjectFrom(doc, cls, object, context);
  if (report) {
    for (std::string& w : context.warnings) report->warnings.push_back(std::move(w));
  }
  if (!ok) SetFailure(report, "the document is not an object of class " + cls.name);
  return ok;
}

}  // namespace

// Parsing comes before create, so refused text never makes an object. If the tree is refused,
// reset destroys the new object through ObjectDeleter.
ObjectPtr GetObject(const ClassInfo& cls, std::string_view text, Notation notation, ReadReport* report) {
  ParseError e;
  std::optional<Json> doc = Parse(text, notation, &e);
  if (!doc) {
    SetParseFailure(report, e);
    return ObjectPtr(nullptr, ObjectDeleter{&cls});
  }
  if (!cls.create) {
    SetFailure(report, "objects of class " + cls.name + " cannot be created");
    return ObjectPtr(nullptr, ObjectDeleter{&cls});
  }
  ObjectPtr object(cls.create(), ObjectDeleter{&cls});
  if (!ApplyDocument(cls, object.get(), *doc, report)) object.reset();
  return object;
}

bool ReadObject(const ClassInfo& cls, void* object, std::string_view text, Notation notation,
                ReadReport* report) {
  ParseError e;
  std::optional<Json> doc = Parse(text, notation, &e);
  if (!doc) {
    SetParseFailure(report, e);
    return false;
  }
  return ApplyDocument(cls, object, *doc, report);
}

bool WriteObjectFile(std::string_view path, const ClassInfo& cls, const void* object, Notation notation,
                     std::string* error) {
  std::string text = WriteObject(cls, object, notation, 0);
  text += '\n';
  return vardo::sys::AtomicWriteFile(path, text, error);
}

std::optional<std::string> ReadTextFile(std::string_view path, ReadReport* report, std::uint64_t sizeLimit) {
  std::string why;
  std::optional<std::string> data = vardo::sys::ReadRegularFile(path, sizeLimit, &why);
  if (!data && report) report->message = std::string(path) + ": " + why;
  return data;
}

// The path goes into the report first, because the messages set during GetObject take it from
// there.
ObjectPtr ReadObjectFile(std::string_view path, const ClassInfo& cls, Notation notation, ReadReport* report) {
  if (report) report->path = std::string(path);
  std::optional<std::string> text = ReadTextFile(path, report);
  if (!text) return ObjectPtr(nullptr, ObjectDeleter{&cls});
  return GetObject(cls, *text, notation, report);
}

}  // namespace vardo::com

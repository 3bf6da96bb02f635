// GDB's machine-interface output as records. One output line becomes one
// MiRecord: a result record ("^done,..."), an async record ("*stopped,...",
// "=library-loaded,...", "+download,..."), a stream record ("~", "@", "&"
// with its c-string unescaped), the "(gdb)" prompt, or an unknown line (the
// debuggee's own output shares GDB's pipe). Parsing never fails: a broken
// line keeps what could be read and is marked malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vide::mi {

struct MiResult;

// A value of the MI grammar: a c-string constant, a tuple {a=..,b=..} or a
// list [..]. A list holds either values or results (GDB writes both, e.g.
// stack=[frame={..},frame={..}]); both kinds land in `results`, values with
// an empty name. Tuples may hold values without a name too: GDB's mi2
// answer of a breakpoint with several locations writes bare tuples.
struct MiValue {
  enum class Kind : std::uint8_t { string, tuple, list };

  Kind kind = Kind::string;
  std::string text;              // the unescaped constant (strings)
  std::vector<MiResult> results;  // the members (tuples and lists)

  bool isString() const { return kind == Kind::string; }
  bool isTuple() const { return kind == Kind::tuple; }
  bool isList() const { return kind == Kind::list; }

  // The first member of that name, or null.
  const MiValue* Find(std::string_view name) const;
  // The text of the first string member of that name; "" when there is none.
  std::string_view Get(std::string_view name) const;
  // The integer value of a string member (leading digits, optional sign); `fallback` without one.
  long long GetInt(std::string_view name, long long fallback = 0) const;
  std::size_t size() const;
};

struct MiResult {
  std::string name;  // empty for a bare value
  MiValue value;
};

// Out of the class: the vector's size needs the complete member type.
inline std::size_t MiValue::size() const { return results.size(); }

enum class MiRecordType : std::uint8_t {
  unknown,   // not MI: the debuggee's output, an empty line, or noise
  prompt,    // "(gdb)"
  result,    // '^'
  exec,      // '*'
  status,    // '+'
  notify,    // '='
  console,   // '~'
  target,    // '@'
  log,       // '&'
};

struct MiRecord {
  MiRecordType type = MiRecordType::unknown;
  bool hasToken = false;
  std::uint64_t token = 0;
  bool malformed = false;  // the line broke the grammar; `results` holds what came before
  std::string cls;         // result or async class: "done", "stopped", "library-loaded"
  MiValue results;         // the results after the class (a tuple)
  std::string text;        // stream records: the unescaped text
  std::string line;        // the line as GDB wrote it (without its line end)

  bool isAsync() const {
    return type == MiRecordType::exec || type == MiRecordType::status || type == MiRecordType::notify;
  }
  bool isStream() const {
    return type == MiRecordType::console || type == MiRecordType::target || type == MiRecordType::log;
  }
};

// Parses one line (without its "\n"; a trailing '\r' is ignored).
MiRecord ParseMiLine(std::string_view line);
// The same into an existing record, reusing its storage.
void ParseMiLine(std::string_view line, MiRecord& record);

// Parses a value as GDB writes it ("\"x\"", "{a=\"1\"}", "[..]"). Trailing
// text is ignored; false when the text does not start a value or breaks off.
bool ParseMiValue(std::string_view text, MiValue& value);
// Parses the inside of a tuple without its braces (a=\"1\",b={..}) as a tuple.
bool ParseMiResults(std::string_view text, MiValue& tuple);

// The contents of a c-string with its escapes resolved: \n \t \r \" \\ \a
// \b \f \v \e and octal \NNN; an unknown escape keeps the character.
std::string UnescapeMiString(std::string_view inside);

// Cuts a byte stream into lines: text after the last '\n' is carried over
// to the next Feed; "\r\n" loses its '\r'; an empty line is handed over as
// an empty text.
class MiLineSplitter {
 public:
  template <typename F>
  void Feed(std::string_view bytes, F&& onLine) {
    std::size_t start = 0;
    while (true) {
      std::size_t nl = bytes.find('\n', start);
      if (nl == std::string_view::npos) break;
      std::string_view piece = bytes.substr(start, nl - start);
      if (carry_.empty()) {
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        onLine(piece);
      } else {
        carry_.append(piece);
        if (!carry_.empty() && carry_.back() == '\r') carry_.pop_back();
        onLine(std::string_view(carry_));
        carry_.clear();
      }
      start = nl + 1;
    }
    carry_.append(bytes.substr(start));
  }
  // What is left without a line end (handed over at the end of the stream).
  const std::string& carry() const { return carry_; }
  void Clear() { carry_.clear(); }

 private:
  std::string carry_;
};

}  // namespace vide::mi

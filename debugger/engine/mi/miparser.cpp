/*
 * Fills frame and breakpoint structures from parsed MI trees, and holds the text helpers for MI
 * lists and for texts put into GDB commands. The overloads that take raw text build a tree with
 * ParseMiResults and pass it to the overload that takes a MiValue, so field names are matched in
 * one place. Members with other names or kinds are skipped, and an absent member leaves its field
 * as it was. Nothing here keeps state between calls.
 */
#include "debugger/engine/mi/miparser.h"


namespace vide::mi {

// Reads blanks, one sign and digits, and ignores what follows: "12abc" gives 12, "x" gives 0.
int MiInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Clamping inside the loop also keeps v from overflowing on long digit runs: "99999999999"
    // stops at its tenth digit and gives 2147483647.
    if (v > 0x7fffffffLL) return negative ? -0x7fffffff : 0x7fffffff;
  }
  return static_cast<int>(negative ? -v : v);
}

// The tokens are views into the given text, which must outlive them. For example a="1,2",b={c,d},e
// gives three tokens: a="1,2" and b={c,d} and e.
std::vector<std::string_view> TokenizeList(std::string_view string) {
  std::vector<std::string_view> tokens;
  if (string.empty()) {
    tokens.emplace_back();
    return tokens;
  }
  int depth = 0;
  bool inQuotes = false;
  bool escape = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < string.size(); ++i) {
    char c = string[i];
    if (inQuotes) {
      // A backslash makes the next character plain, so the quote in \" does not end the run and
      // expose the commas after it.
      if (escape)
        escape = false;
      else if (c == '\\')
        escape = true;
      else if (c == '"')
        inQuotes = false;
      continue;
    }
    switch (c) {
      case '"': inQuotes = true; break;
      case '[': case '{': case '(': case '<': ++depth; break;
      case ']': case '}': case ')': case '>': --depth; break;
      case ',':
        if (depth == 0) {
          tokens.push_back(string.substr(start, i - start));
          start = i + 1;
        }
        break;
      default: break;
    }
  }
  if (start < string.size()) tokens.push_back(string.substr(start));
  return tokens;
}

std::string StripQuotes2(std::string_view string) {
  std::string out;
  out.reserve(string.size());
  bool inQuotes = false;
  for (std::size_t i = 0; i < string.size(); ++i) {
    char c = string[i];
    // Both characters are copied in one step, so an escaped quote neither toggles inQuotes nor
    // disappears: "a\"b",c becomes a\"b,c.
    if (inQuotes && c == '\\' && i + 1 < string.size()) {
      out += c;
      out += string[++i];
      continue;
    }
    if (c == '"') {
      inQuotes = !inQuotes;
      continue;
    }
    out += c;
  }
  return out;
}

namespace {
std::string_view StripPair(std::string_view s, char open, char close) {
  // The size test comes first because front() and back() need a non-empty text.
  if (s.size() > 1 && s.front() == open && s.back() == close) return s.substr(1, s.size() - 2);
  return s;
}
}  // namespace

std::string_view StripBrackets(std::string_view string) { return StripPair(string, '[', ']'); }
std::string_view StripCurlies(std::string_view string) { return StripPair(string, '{', '}'); }

std::string UnescapeString(std::string_view string) { return UnescapeMiString(string); }

std::string StripQuotes(std::string_view string) {
  // The length test turns away a lone quote, which is front and back at once and would make size()
  // - 2 wrap. A text without the pair is returned with its escapes unresolved.
  if (string.size() >= 2 && string.front() == '"' && string.back() == '"')
    return UnescapeMiString(string.substr(1, string.size() - 2));
  return std::string(string);
}

std::string CopyUnescapedUnixPath(std::string_view path) { return UnescapeString(path); }

std::string EscapeCString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c; break;
    }
  }
  return out;
}

bool HasControlCharacters(std::string_view text) {
  // The bytes must be unsigned: where char is signed, the bytes of a UTF-8 letter are negative and
  // would count as below 0x20.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

std::optional<std::string> QuoteForCommand(std::string_view text) {
  // This has to run on the raw text, since EscapeCString would turn a line break into \n and hide
  // it. What passes needs just the quote and backslash forms: a"b becomes "a\"b".
  if (HasControlCharacters(text)) return std::nullopt;
  std::string quoted;
  quoted.reserve(text.size() + 8);
  quoted += '"';
  quoted += EscapeCString(text);
  quoted += '"';
  return quoted;
}

namespace {

void ParseArgs(Frame& frame, const MiValue& list) {
  // Clearing first lets a frame be filled again without piling up the arguments of the previous
  // fill.
  frame.args.clear();
  for (const auto& item : list.results) {
    Argument a;
    // With values, an argument is a tuple such as {name="x",value="1"}; without them the list
    // holds name="x" directly and val stays empty.
    if (item.value.isTuple()) {
      a.name = std::string(item.value.Get("name"));
      a.val = std::string(item.value.Get("value"));
    } else if (item.name == "name" && item.value.isString()) {
      a.name = item.value.text;  // names only (print-values 0)
    } else {
      continue;
    }
    frame.args.push_back(std::move(a));
  }
  frame.argsCount = static_cast<int>(frame.args.size());
}

}  // namespace

// Overwrites just the fields the tuple carries, so a reused frame keeps older values in the others
// unless it is reset with Free() first.
void ParseFrame(Frame& frame, const MiValue& tuple, const SourcePathMapper& mapper) {
  for (const auto& item : tuple.results) {
    const std::string& name = item.name;
    const MiValue& v = item.value;
    if (name == "args") {
      if (v.isList() || v.isTuple()) ParseArgs(frame, v);
      continue;
    }
    if (!v.isString()) continue;
    if (name == "level")
      frame.level = MiInt(v.text);
    else if (name == "addr")
      frame.addr = v.text;
    else if (name == "func")
      frame.func = v.text;
    else if (name == "from")
      frame.from = v.text;
    else if (name == "file")
      frame.file = v.text;
    else if (name == "line")
      frame.line = MiInt(v.text);
    else if (name == "fullname") {
      if (mapper) {
        std::string shown = mapper(v.text);
        // The mapped path replaces GDB's "file". This relies on "file" standing before "fullname"
        // in the tuple; a later "file" would overwrite the mapped path again.
        if (!shown.empty() && (frame.file.empty() || shown != frame.file)) frame.file = std::move(shown);
      }
      frame.absoluteFile = v.text;
    }
  }
}

void ParseFrame(Frame& frame, std::string_view string, const SourcePathMapper& mapper) {
  MiValue tuple;
  ParseMiResults(string, tuple);  // what parsed before a fault still counts
  ParseFrame(frame, tuple, mapper);
}

GdbDataBreakpoint ParseBreakpoint(const MiValue& bkpt, const MiValue* record) {
  GdbDataBreakpoint bp;
  for (const auto& item : bkpt.results) {
    const std::string& name = item.name;
    const MiValue& v = item.value;
    if (name == "locations" && v.isList()) {
      // The list counts while the address read so far is "<MULTIPLE>" or still empty; after a real
      // address it is ignored. Each location goes through this same function, without a record.
      if (bp.addr == "<MULTIPLE>" || bp.addr.empty())
        for (const auto& loc : v.results)
          if (loc.value.isTuple()) bp.multipleBPs.push_back(ParseBreakpoint(loc.value));
      continue;
    }
    if (!v.isString()) continue;
    if (name == "number") {
      bp.number = v.text;
      // A location number such as "2.1" must not set id: MiInt would cut it to 2, the id of the
      // breakpoint it belongs to.
      if (v.text.find('.') == std::string::npos) bp.id = MiInt(v.text);
    } else if (name == "type") {
      bp.type = v.text;
    } else if (name == "disp") {
      bp.disp = v.text;
    } else if (name == "func") {
      bp.func = v.text;
    } else if (name == "at") {
      bp.at = v.text;
    } else if (name == "file") {
      bp.file = v.text;  // unescaped once already, by the MI parser
    } else if (name == "fullname") {
      bp.fullname = v.text;
    } else if (name == "enabled") {
      bp.enabled = v.text.size() == 1 && (v.text[0] == 'y' || v.text[0] == 'Y');
    } else if (name == "addr") {
      bp.addr = v.text;
    } else if (name == "line") {
      bp.line = MiInt(v.text);
    } else if (name == "times") {
      bp.count = MiInt(v.text);
    }
  }
  // Skipped when a "locations" list already gave entries, so no location is added twice.
  if (bp.addr == "<MULTIPLE>" && bp.multipleBPs.empty() && record) {
    // mi2: the locations follow the "bkpt" tuple as bare tuples.
    bool afterBkpt = false;
    for (const auto& item : record->results) {
      // The match is by address, so bkpt must be the element inside record itself. With a copy,
      // afterBkpt would stay false and no location would be found.
      if (&item.value == &bkpt) {
        afterBkpt = true;
        continue;
      }
      if (afterBkpt && item.name.empty() && item.value.isTuple())
        bp.multipleBPs.push_back(ParseBreakpoint(item.value));
    }
  }
  return bp;
}

GdbDataBreakpoint ParseBreakpoint(std::string_view string, bool withLocations) {
  MiValue whole;
  ParseMiResults(string, whole);
  // Find returns a pointer into whole, which satisfies the comparison by address in the other
  // overload.
  if (const MiValue* b = whole.Find("bkpt"); b && b->isTuple())
    return ParseBreakpoint(*b, withLocations ? &whole : nullptr);
  // A single tuple, with or without its braces.
  MiValue tuple;
  std::string_view inner = StripCurlies(string);
  ParseMiResults(inner, tuple);
  return ParseBreakpoint(tuple, nullptr);
}

std::optional<CodeLocation> ParseCodeLocation(std::string_view location, const SourcePathResolver& resolver) {
  std::size_t colon = location.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  int line = MiInt(location.substr(colon + 1));
  // MiInt gives 0 without digits, so "a.c:" and "a.c:main" are turned away here too.
  if (line <= 0) return std::nullopt;
  CodeLocation loc;
  loc.line = line;
  loc.file = std::string(location.substr(0, colon));
  if (resolver) loc.absoluteFile = resolver(loc.file);
  return loc;
}

}  // namespace vide::mi

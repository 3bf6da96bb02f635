#include "projectview/errorline.h"

#include <cctype>

namespace vide {

namespace {

constexpr auto npos = std::string_view::npos;

// The decimal number at `at` (leading blanks skipped, as atoi does); 0 when none.
int NumberAt(std::string_view s, std::size_t at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  long n = 0;
  bool digits = false;
  while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) {
    digits = true;
    n = n * 10 + (s[at] - '0');
    if (n > 100000000) break;
    ++at;
  }
  return digits ? static_cast<int>(n) : 0;
}

std::string Cut(std::string_view s) { return std::string(s.substr(0, errorLinePathMax)); }

}  // namespace

ErrorLineLocation ParseErrorLine(std::string_view l) {
  while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
  std::size_t skip = 0;
  while (skip < l.size() && std::isspace(static_cast<unsigned char>(l[skip]))) ++skip;
  l.remove_prefix(skip);

  ErrorLineLocation out;
  auto noLocation = [&] {
    out = {};
    out.fileText = Cut(l);
    return out;
  };

  const std::size_t c1 = l.find(':');
  if (c1 == npos) return noLocation();
  std::size_t start = 0;
  std::size_t p = c1;
  char e = c1 + 1 < l.size() ? l[c1 + 1] : '\0';
  if (e == ' ') {
    p = l.find(':', c1 + 1);
    if (p == npos) return noLocation();
    if (p + 1 >= l.size()) {
      // "file: context:" - a file, then a context such as a function.
      out.fileText = Cut(l.substr(0, c1));
      out.hasLocation = true;
      return out;
    }
    if (!std::isdigit(static_cast<unsigned char>(l[p + 1]))) {
      // "tool: error: file: message": the file follows the second colon.
      start = p + 1;
      while (start < l.size() && l[start] == ' ') ++start;
      p = l.find(':', start);
      if (p == npos) return noLocation();
      e = p + 1 < l.size() ? l[p + 1] : '\0';
    }
  }
  if (e == '/' || e == '\\') {
    // A drive letter and a separator: the path goes on to the next colon.
    p = l.find(':', p + 1);
    if (p == npos) return noLocation();
  }
  out.line = NumberAt(l, p + 1);
  const std::size_t c3 = l.find(':', p + 1);
  out.column = c3 == npos ? 1 : NumberAt(l, c3 + 1);

  // An include chain names the file after its lead-in.
  for (std::string_view lead : {std::string_view("In file included from "), std::string_view("from ")}) {
    const std::size_t at = l.find(lead);
    if (at != npos) {
      if (at + lead.size() <= p) start = std::max(start, at + lead.size());
      break;
    }
  }
  out.fileText = Cut(l.substr(start, p - start));
  out.hasLocation = true;
  return out;
}

}  // namespace vide

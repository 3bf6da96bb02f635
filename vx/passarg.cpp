/*
 * Builds one shell word by checking each character against a plain set and, when one falls outside
 * it, copying the text between single quotes.
 */
#include "vx/passarg.h"

namespace vide {

namespace {

bool IsPlain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
         c == '%' || c == '+' || c == '=' || c == ':' || c == ',' || c == '.' || c == '/' || c == '-';
}

}  // namespace

std::string QuoteShellArgument(std::string_view argument) {
  if (argument.empty()) return "''";
  bool plain = true;
  for (char c : argument) plain = plain && IsPlain(c);
  if (plain) return std::string(argument);
  std::string out;
  out.reserve(argument.size() + 8);
  out += '\'';
  for (char c : argument) {
    // A backslash is literal inside single quotes, so the quote closes, escapes and reopens: a'b
    // gives 'a'\''b'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += '\'';
  return out;
}

}  // namespace vide

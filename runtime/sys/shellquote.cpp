/*
 * Turns one argument into one POSIX shell word, leaving it bare only when it is non-empty and each
 * byte passes IsPlain.
 */
#include "runtime/sys/shellquote.h"

namespace vardo::sys {

namespace {

bool IsPlain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
         c == '%' || c == '+' || c == '=' || c == ':' || c == ',' || c == '.' || c == '/' || c == '-';
}

}  // namespace

std::string ShellSingleQuote(std::string_view argument) {
  std::string out;
  out.reserve(argument.size() + 8);
  out += '\'';
  for (char c : argument) {
    // Nothing can be escaped inside single quotes, so the quote is closed, \' adds the character
    // and a new quote opens: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

std::string ShellQuote(std::string_view argument) {
  if (argument.empty()) return "''";
  bool plain = true;
  for (char c : argument) plain = plain && IsPlain(c);
  return plain ? std::string(argument) : ShellSingleQuote(argument);
}

}  // namespace vardo::sys

// Quoting of arguments for a POSIX shell: what gdb hands the debugged
// program's arguments to, what make hands a recipe to, and what a command
// line shown to the user is read as. Depends on nothing else, so the
// compiler library stand-in can carry it too.
#pragma once

#include <string>
#include <string_view>

namespace vardo::sys {

// The argument as one shell word: unchanged when it holds only characters
// the shell treats as plain ([A-Za-z0-9_@%+=:,./-]); otherwise enclosed in
// single quotes, each ' written as '\''. The empty argument is ''.
std::string ShellQuote(std::string_view argument);
// The same, always in single quotes.
std::string ShellSingleQuote(std::string_view argument);

}  // namespace vardo::sys

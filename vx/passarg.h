// Quoting of one program argument for a POSIX shell (gdb starts the debugged
// program through /bin/sh, so its argument text is read by a shell).
#pragma once

#include <string>
#include <string_view>

namespace vide {

// The argument as one shell word: unchanged when it holds only characters
// the shell treats as plain ([A-Za-z0-9_@%+=:,./-]); otherwise enclosed in
// single quotes, each ' written as '\''. The empty argument is ''.
std::string QuoteShellArgument(std::string_view argument);

}  // namespace vide

// The lines of C-family code that the preprocessor is sure to leave out:
// branches of #if, #ifdef, #elif and #else whose conditions are decided by
// what the file itself defines and by the Linux target's own macros. A
// condition on anything else (a macro of a header or of the project's
// options) is undecided, and its branches count as code.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace vide {

// 0-based first and last line of each run of inactive lines, in order.
using LineRanges = std::vector<std::pair<int, int>>;
LineRanges InactiveLines(std::string_view text);

}  // namespace vide

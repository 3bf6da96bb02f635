// Loads the stand-in compiler library once and parses marked Vx sources:
// each '|' in a fixture marks a caret position and is stripped before the
// parse.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/memberlist.h"
#include "editor/vxparser.h"
#include "vx/compilerlibrary.h"
#include "vx/core/ast.h"

namespace vide::test {

struct Caret {
  int line = 0;     // 1-based
  int charPos = 0;  // 1-based: the character after the caret
};

struct MarkedSource {
  std::string text;
  std::vector<Caret> carets;
  std::vector<std::size_t> offsets;  // byte offset of each caret in `text`
};

inline MarkedSource StripMarks(std::string_view source) {
  MarkedSource m;
  int line = 1, charPos = 1;
  for (char c : source) {
    if (c == '|') {
      m.carets.push_back({line, charPos});
      m.offsets.push_back(m.text.size());
      continue;
    }
    m.text += c;
    if (c == '\n') {
      ++line;
      charPos = 1;
    } else {
      ++charPos;
    }
  }
  return m;
}

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(VARDO_TEST_FIXTURES) + "/editor/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool LoadLibraryOnce() {
  static const bool loaded = [] {
    return compilerLibrary().Load(VX_STANDIN_PATH, {}, [](const std::string&) {});
  }();
  return loaded;
}

// Parses a marked source and keeps the result while the test runs.
class ParsedSource {
 public:
  // With `completionCaret`, the text is parsed as the completion parses it
  // with the caret there.
  explicit ParsedSource(std::string_view marked, std::string fileName = "unit.vx", int completionCaret = -1)
      : marked_(StripMarks(marked)), parser_(compilerLibrary()) {
    const std::string text = completionCaret < 0
                                 ? marked_.text
                                 : CompletionText(marked_.text, marked_.offsets.at(static_cast<std::size_t>(completionCaret)));
    result_ = parser_.Parse(nullptr, fileName, text);
  }
  ~ParsedSource() { parser_.Release(std::move(result_)); }
  const vx::AST* ast() const { return result_ ? reinterpret_cast<const vx::AST*>(result_->ast) : nullptr; }
  const ParseResult& result() const { return *result_; }
  const std::vector<Caret>& carets() const { return marked_.carets; }
  Caret caret(std::size_t i = 0) const { return marked_.carets.at(i); }
  VxCodeParser& parser() { return parser_; }

 private:
  MarkedSource marked_;
  VxCodeParser parser_;
  std::unique_ptr<ParseResult> result_;
};

}  // namespace vide::test

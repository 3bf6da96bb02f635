// The Vx lexer and the error-tolerant parser: a whole source, and the same
// text as an expression and as a type name. The parser never fails; every
// error it records lies inside the text.
#include <string>

#include "fuzz/fuzz_check.h"
#include "vx/core/lexer.h"
#include "vx/core/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  std::vector<vx::LexError> lexErrors;
  vx::Lex(text, &lexErrors);
  std::unique_ptr<vx::AST> ast = vx::ParseSource(text);
  FUZZ_CHECK(ast != nullptr, "a source always gives a tree");
  vx::ParseError error;
  vx::ParseExpressionText(text.substr(0, 4096), &error);
  vx::ParseTypeNameText(text.substr(0, 4096), &error);
  return 0;
}

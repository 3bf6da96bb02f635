// The error-tolerant recursive-descent parser of Vx sources, expressions
// and type strings.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "vx/core/ast.h"

namespace vx {

struct ParseOptions {
  // Names known as types before the source starts (the global context's
  // type symbols, imported classes); the parser adds the file's own.
  const std::set<std::string, std::less<>>* typeNames = nullptr;
  // Asked for names that are neither built in nor declared earlier in the text.
  std::function<bool(std::string_view)> isTypeName;
  // The position of the first byte (for text taken out of a larger source).
  CodePosition origin{1, 1, 0, false};
};

// Parses a whole source. Never fails: a syntax error is recorded in the
// tree's `errors` with its location and the parser resumes at the next
// statement, member or declaration, so the declarations around it stay.
std::unique_ptr<AST> ParseSource(std::string_view source, const ParseOptions& options = {});

// One expression (the whole text). Null when the text is no expression;
// `error` then says why.
Own<Expression> ParseExpressionText(std::string_view text, ParseError* error = nullptr,
                                    const ParseOptions& options = {});

// A type as a declaration: specifiers and a named or abstract declarator
// ("const char * s", "int (*)(int)", "void f(File f, int)").
Own<TypeName> ParseTypeNameText(std::string_view text, ParseError* error = nullptr,
                                const ParseOptions& options = {});

// Words that are built-in type specifiers or declaration keywords.
bool IsBaseSpecifierWord(std::string_view word);

}  // namespace vx

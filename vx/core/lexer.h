// The Vx lexer: identifiers and keywords, numbers, characters and strings
// (with their escapes, and the translatable $"..." form), operators,
// comments, and preprocessor lines kept whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vx/core/location.h"

namespace vx {

enum class Tok : std::uint8_t {
  End,
  Identifier,    // also keywords: the parser tells them by their text
  Integer,       // text as written, suffixes included
  Float,
  Char,          // text with its quotes
  String,        // text with its quotes; a leading '$' marks it translatable
  Punct,         // `op` holds the operator code
  Preprocessor,  // a whole '#' line (continuations joined), text without the '#'
  Bad,           // a character that starts no token; `text` holds it
};

// Operator codes: one-character operators are their character; the others
// count from 256 (sizeof keeps its own code 261, which the evaluator reads).
enum Op : int {
  kOpIncrement = 256,   // ++
  kOpDecrement = 257,   // --
  kOpShiftLeft = 258,   // <<
  kOpShiftRight = 259,  // >>
  kOpArrow = 260,       // ->
  kOpSizeof = 261,
  kOpLessEqual = 262,
  kOpGreaterEqual = 263,
  kOpEqual = 264,
  kOpNotEqual = 265,
  kOpAnd = 266,         // &&
  kOpOr = 267,          // ||
  kOpMulAssign = 268,
  kOpDivAssign = 269,
  kOpModAssign = 270,
  kOpAddAssign = 271,
  kOpSubAssign = 272,
  kOpShlAssign = 273,
  kOpShrAssign = 274,
  kOpAndAssign = 275,
  kOpXorAssign = 276,
  kOpOrAssign = 277,
  kOpScope = 278,       // ::
  kOpEllipsis = 279,    // ...
  kOpPostIncrement = 280,  // in the tree only: x++
  kOpPostDecrement = 281,
  kOpDelete = 282,         // delete x
};

// The text of an operator code ("+=", "sizeof", "++").
std::string_view OpText(int op);

struct Token {
  Tok kind = Tok::End;
  int op = 0;
  std::string_view text;  // into the source
  Location loc;
};

struct LexError {
  std::string message;
  Location loc;
};

// Splits the whole `source` into tokens (the last one is End). Comments are
// dropped. Problems (an unterminated comment, string or character, a stray
// character) are listed in `errors`; lexing goes on after each.
std::vector<Token> Lex(std::string_view source, std::vector<LexError>* errors = nullptr);

// The inside of a Vx string literal for `s`: quotes, backslashes and control
// characters escaped so the lexer reads the same bytes back; a line break
// after the 30th character also ends the literal piece and starts the next on
// a new line, as forms are written.
void WriteEscapedString(std::string& out, std::string_view s);

}  // namespace vx

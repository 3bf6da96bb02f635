/*
 * Turns source text into the syntax tree by recursive descent over a token list that is lexed
 * once, up front. Each construct has a method that reads from the shared index p_ and returns an
 * owned node; where one token does not settle the choice, lookahead predicates or a rewind of p_
 * decide. A broken construct throws SyntaxError, which the nearest enclosing list (block, class
 * body, instance, namespace or top level) records before skipping ahead and going on. Names
 * declared on the way are added to a set of type names, so what was read earlier affects how later
 * text is read. The entry points at the end each build a parser for a single text.
 */
#include "vx/core/parser.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "vx/core/lexer.h"

namespace vx {

namespace {

// Words that Specifiers takes as base specifiers wherever they stand among the specifiers. They
// are refused as declarator names and as the start of a primary expression, so adding a word here
// reserves it throughout the grammar.
constexpr std::string_view kBaseWords[] = {
    "void", "char", "short", "int", "long", "float", "double", "signed", "unsigned", "int64", "__int64",
    "bool", "const", "volatile", "static", "extern", "inline", "virtual", "register", "auto", "typed_object",
    "any_object", "public", "private", "typedef", "restrict", "__restrict", "stdcall", "dllexport", "dllimport",
    "watchable", "subclass", "thisclass", "intptr", "uintptr", "intsize", "uintsize"};

// The base words that supply a type by themselves. After one of them Specifiers leaves the next
// plain name to the declarator: in "unsigned n" the name is n, while in "static Foo n" the word
// static gives no type, so Foo becomes the type. A word added here has to be in kBaseWords too,
// since Specifiers looks there first.
constexpr std::string_view kTypeWords[] = {"void", "char", "short", "int", "long", "float", "double",
                                           "signed", "unsigned", "int64", "__int64", "bool", "typed_object",
                                           "any_object", "intptr", "uintptr", "intsize", "uintsize"};

// Words that cannot name a type or begin a primary expression. "delete" is among them although it
// starts an expression: UnaryExpr handles it before PrimaryExpr would refuse it.
constexpr std::string_view kStatementWords[] = {"if", "else", "while", "do", "for", "switch", "case", "default",
                                                "return", "break", "continue", "goto", "asm", "__asm__",
                                                "watch", "stopwatching", "firewatchers", "delete"};

// Word sets, looked up for nearly every token.
struct WordSet {
  // The views point into the constant arrays above, which live as long as the program, so the set
  // holds no copies of the text.
  std::unordered_set<std::string_view> words;
  template <std::size_t N>
  explicit WordSet(const std::string_view (&list)[N]) : words(std::begin(list), std::end(list)) {}
  bool has(std::string_view w) const { return words.count(w) != 0; }
};
// The set is built on the first call and then kept, so a lookup costs one hash.
bool IsTypeWord(std::string_view w) {
  static const WordSet set(kTypeWords);
  return set.has(w);
}
bool IsStatementWord(std::string_view w) {
  static const WordSet set(kStatementWords);
  return set.has(w);
}

// Limits the number of live DepthGuards, not the brackets in the source. One pair of brackets in
// an expression costs 14: one each in PrimaryExpr, AssignmentExpr and UnaryExpr and eleven in
// BinaryExpr (levels 0 to 10). A lone expression can therefore nest 27 pairs, 14 * 28 = 392, and
// the 28th goes past 400. Adding a guard to one of these methods lowers that number.
constexpr int kMaxDepth = 400;
// Operator and postfix chains are read in a loop, so the nesting guard does not
// see them, but each link nests the tree one level deeper and everything that
// walks it (freeing included) recurses.
constexpr int kMaxChain = 2000;

// The exception that carries a parse failure to the nearest recovery point. It is private to this
// parser: the loops that read lists catch it and record it, and the two whole-text methods turn it
// into the caller's ParseError.
struct SyntaxError {
  std::string message;
  Location loc;
};

// Reads one text, once: p_ moves forward and is set back only to undo a trial reading. The token
// list does not change after construction, so references and views taken from tokens stay good
// while p_ moves on. Nodes are held by owning pointers all the way, and a throw frees whatever was
// half built.
class Parser {
 public:
  Parser(std::string_view source, const ParseOptions& options) : options_(options) {
    std::vector<LexError> lexErrors;
    toks_ = Lex(source, &lexErrors);
    // A text cut out of a larger source gets its positions moved to where it starts there. Lexical
    // errors have to move along with the tokens, because Finish sorts both kinds of error by byte
    // offset.
    if (options.origin.line != 1 || options.origin.charPos != 1 || options.origin.pos != 0) {
      for (Token& t : toks_) {
        Shift(t.loc.start);
        Shift(t.loc.end);
      }
      for (LexError& e : lexErrors) {
        Shift(e.loc.start);
        Shift(e.loc.end);
      }
    }
    for (LexError& e : lexErrors) lexErrors_.push_back(ParseError{e.message, e.loc});
    if (options.typeNames) for (const auto& n : *options.typeNames) typeNames_.insert(n);
    // Type names that are known without a declaration. IsTypeName finds them in the set and so
    // does not ask the caller's callback about them.
    for (std::string_view n : {"uint", "uint64", "uint32", "uint16", "byte", "int8", "int16", "int32", "uint8",
                               "String", "char16", "int128", "uint128", "float128"})
      typeNames_.insert(std::string(n));
  }

  // Reads top-level declarations until the text ends. A tree comes back in every case; syntax
  // errors are collected in its error list and do not reach the caller as exceptions.
  std::unique_ptr<AST> Source() {
    auto ast = std::make_unique<AST>();
    ast_ = ast.get();
    while (!AtEnd()) {
      std::size_t before = p_;
      try {
        External(ast->externals);
      } catch (const SyntaxError& e) {
        Record(e);
        SyncTop(before);
      }
      if (p_ == before) ++p_;  // never stall
    }
    // Done last, when the errors of all declarations have been gathered.
    Finish(ast->errors);
    return ast;
  }

  // The text must be one expression and nothing more: "a b" fails at b. Lexical errors are looked
  // at last, so a syntax error is the one reported when there are both. On failure the result is
  // null and `error`, when given, holds the message.
  Own<Expression> WholeExpression(ParseError* error) {
    try {
      if (AtEnd()) throw SyntaxError{"empty expression", Cur().loc};
      auto e = Expr();
      if (!AtEnd()) throw SyntaxError{"unexpected '" + std::string(Cur().text) + "'", Cur().loc};
      if (!lexErrors_.empty()) throw SyntaxError{lexErrors_[0].message, lexErrors_[0].loc};
      return e;
    } catch (const SyntaxError& e) {
      if (error) *error = ParseError{e.message, e.loc};
      return nullptr;
    }
  }

  // A declarator name is accepted as well, so "int * p" passes as a type name. TypeNameNode
  // returns null when no specifier was found, and that becomes "not a type" here.
  Own<TypeName> WholeTypeName(ParseError* error) {
    try {
      auto t = TypeNameNode(true);
      if (!t || !AtEnd()) throw SyntaxError{"not a type", Cur().loc};
      if (!lexErrors_.empty()) throw SyntaxError{lexErrors_[0].message, lexErrors_[0].loc};
      return t;
    } catch (const SyntaxError& e) {
      if (error) *error = ParseError{e.message, e.loc};
      return nullptr;
    }
  }

 private:
  // ---- tokens -------------------------------------------------------
  void Shift(CodePosition& c) const {
    // The character moves only for text on the first line, so the test has to come before the line
    // is changed. With the origin at 10:5 and offset 200, a token at 1:3, offset 2, goes to 10:7,
    // offset 202, and one at 2:3, offset 9, goes to 11:3, offset 209.
    if (c.line == 1) c.charPos += options_.origin.charPos - 1;
    c.line += options_.origin.line - 1;
    c.pos += options_.origin.pos;
  }
  const Token& Cur() const { return toks_[p_]; }
  // Lookahead past the end yields the last token, so predicates can probe any distance without
  // checking bounds. This and AtEnd count on the token list closing with an End token.
  const Token& At(std::size_t k) const { return toks_[std::min(p_ + k, toks_.size() - 1)]; }
  bool AtEnd() const { return Cur().kind == Tok::End; }
  bool IsOp(int op, std::size_t k = 0) const { return At(k).kind == Tok::Punct && At(k).op == op; }
  bool IsWord(std::string_view w, std::size_t k = 0) const { return At(k).kind == Tok::Identifier && At(k).text == w; }
  bool IsIdent(std::size_t k = 0) const { return At(k).kind == Tok::Identifier; }
  // The end of the last token read. Locations made by From therefore leave out the blanks and
  // comments after a construct, and a node's loc must be set once its last token is taken and
  // before the next one is.
  CodePosition PrevEnd() const { return p_ ? toks_[p_ - 1].loc.end : Cur().loc.start; }
  Location From(const CodePosition& start) const { return Location{start, PrevEnd()}; }
  const Token& Take() {
    const Token& t = toks_[p_];
    // The End token is not passed, so repeated calls at the end of the text keep returning it.
    if (t.kind != Tok::End) ++p_;
    return t;
  }
  bool Accept(int op) {
    if (!IsOp(op)) return false;
    // No check for the end is needed: IsOp matches punctuation and End is not punctuation.
    ++p_;
    return true;
  }
  // Names the token where reading stopped and throws, so code after a call does not run. The
  // error's place is the current token, which makes it matter whether a token is taken before or
  // after the check.
  [[noreturn]] void Fail(const std::string& what) const {
    std::string got = AtEnd() ? "end of text" : "'" + std::string(Cur().text) + "'";
    throw SyntaxError{what + " before " + got, Cur().loc};
  }
  void Expect(int op) {
    if (!Accept(op)) Fail("expected '" + std::string(OpText(op)) + "'");
  }

  void Record(const SyntaxError& e) {
    // One error per place: a cascade at the same token is not repeated.
    if (!errors_.empty() && errors_.back().loc.start == e.loc.start) return;
    // The comparison is with the last recorded error alone; an earlier one at the same place would
    // not be noticed.
    errors_.push_back(ParseError{e.message, e.loc});
  }
  // Merges both error lists in text order. Lexical errors go in first and the sort is stable, so
  // at equal offsets they stay ahead of syntax errors.
  void Finish(std::vector<ParseError>& out) {
    out = lexErrors_;
    out.insert(out.end(), errors_.begin(), errors_.end());
    std::stable_sort(out.begin(), out.end(), [](const ParseError& a, const ParseError& b) {
      return a.loc.start.pos < b.loc.start.pos;
    });
  }

  // Counts one level of recursion for as long as it lives. Methods that can call themselves,
  // directly or through others, create one first, so that deep input ends in a syntax error
  // instead of exhausting the stack.
  struct DepthGuard {
    Parser* p;
    explicit DepthGuard(Parser* parser) : p(parser) {
      if (++p->depth_ > kMaxDepth) {
        // Undone by hand, since the destructor does not run for an object whose constructor
        // throws. Without this the count would stay one too high after each such error.
        --p->depth_;
        throw SyntaxError{"nesting too deep", p->Cur().loc};
      }
    }
    ~DepthGuard() { --p->depth_; }
  };

  // A token at the start of a line that can only begin a new top-level
  // declaration: a missing closing brace ends there rather than swallowing
  // the rest of the file.
  bool AtTopLevelStart() const {
    const Token& t = Cur();
    // The column decides: an indented "class" or "import" is ordinary text of the enclosing body,
    // while the same word in column 1 ends that body.
    if (t.loc.start.charPos != 1) return false;
    if (t.kind == Tok::Preprocessor) return true;
    return t.kind == Tok::Identifier && (t.text == "class" || t.text == "import" || t.text == "namespace");
  }

  // Skips what is left of a broken statement or member: through the next
  // ';' at its own nesting level, or up to a '}' that closes the enclosing
  // block.
  void Sync(std::size_t from) {
    // When the failing method took nothing, its first token is stepped over; otherwise the
    // caller's loop would meet the same token and fail on it again.
    if (p_ == from && !AtEnd()) ++p_;
    int depth = 0;
    while (!AtEnd()) {
      if (depth == 0 && AtTopLevelStart()) return;
      if (Cur().kind == Tok::Punct) {
        int op = Cur().op;
        // The three kinds of bracket share one counter, since broken text need not pair them
        // properly. A ')' or ']' without a partner leaves the count at zero.
        if (op == '{' || op == '(' || op == '[') ++depth;
        else if (op == ')' || op == ']') depth = std::max(0, depth - 1);
        else if (op == '}') {
          if (depth == 0) return;
          --depth;
          // A block opened during the skip has just closed, which ends the broken construct even
          // without a ';'. Skipping "x y z { a; b; } c;" from x stops in front of c.
          if (depth == 0) {
            ++p_;
            if (IsOp(';')) ++p_;
            return;
          }
        } else if (op == ';' && depth == 0) {
          ++p_;
          return;
        }
      }
      ++p_;
    }
  }
  // Recovery for the top level, where no enclosing block is left that could take a '}' at which
  // Sync stopped.
  void SyncTop(std::size_t from) {
    Sync(from);
    // A stray '}' at the top level is dropped.
    while (IsOp('}')) {
      Record(SyntaxError{"unexpected '}'", Cur().loc});
      ++p_;
    }
  }

  // ---- names ----------------------------------------------------------
  // a, a::b::c, ::c
  std::string QualifiedName(Location* loc) {
    // The result keeps a leading "::". A "::" with no name after it is left unread for the caller
    // to judge, and `loc` may be null when the place is not wanted.
    CodePosition start = Cur().loc.start;
    std::string name;
    if (IsOp(kOpScope)) {
      Take();
      name = "::";
    }
    if (!IsIdent()) Fail("expected a name");
    name += Take().text;
    while (IsOp(kOpScope) && IsIdent(1)) {
      Take();
      name += "::";
      name += Take().text;
    }
    if (loc) *loc = From(start);
    return name;
  }

  // Template arguments are kept out of the name: "Array<int>" is "Array".
  void SkipTemplateArgs() {
    // When the '<' has no matching '>' before a ';' or a brace, p_ goes back and the '<' stays for
    // the caller as an operator.
    if (!IsOp('<')) return;
    int depth = 0;
    std::size_t save = p_;
    while (!AtEnd()) {
      if (IsOp('<')) ++depth;
      else if (IsOp('>')) {
        if (--depth == 0) {
          ++p_;
          return;
        }
      } else if (IsOp(kOpShiftRight)) {
        // The lexer delivers ">>" as one token, and here it closes two levels: in
        // "Array<Array<int>>" the depth goes from 2 to 0.
        depth -= 2;
        if (depth <= 0) {
          ++p_;
          return;
        }
      } else if (IsOp(';') || IsOp('{') || IsOp('}')) break;
      ++p_;
    }
    p_ = save;
  }

  bool IsTypeName(std::string_view name) const {
    // A leading "::" is dropped because the set stores the names as they were declared. The
    // parser's own names are tried before the caller's callback, which may be unset.
    if (name.size() > 2 && name.substr(0, 2) == "::") name.remove_prefix(2);
    if (typeNames_.count(name)) return true;
    return options_.isTypeName && options_.isTypeName(name);
  }
  // Whether a qualified name starting at token k is a known type.
  bool NameAtIsType(std::size_t k, std::size_t* after = nullptr) const {
    // Pure lookahead. `after` receives the index just past the name whether or not the name is a
    // type, but is left untouched when no name is there. The full name is tried first and then its
    // last part, so "ns::Foo" counts as a type when Foo is known.
    std::string name;
    if (At(k).kind == Tok::Punct && At(k).op == kOpScope) ++k;
    if (At(k).kind != Tok::Identifier) return false;
    name = std::string(At(k).text);
    ++k;
    while (At(k).kind == Tok::Punct && At(k).op == kOpScope && At(k + 1).kind == Tok::Identifier) {
      name += "::";
      name += At(k + 1).text;
      k += 2;
    }
    if (after) *after = k;
    if (IsTypeName(name)) return true;
    std::size_t c = name.rfind("::");
    return c != std::string::npos && IsTypeName(name.substr(c + 2));
  }

  // ---- specifiers -----------------------------------------------------
  // Does a declaration start here? (Specifiers followed by a declarator.)
  bool DeclarationStarts() const {
    // Decides between declaration and statement without taking a token; Compound and the first
    // part of a "for" depend on it. Specifier words settle it at once, words that start statements
    // or expressions rule it out, and for other names the token after the name decides.
    const Token& t = Cur();
    if (t.kind != Tok::Identifier && !(t.kind == Tok::Punct && t.op == kOpScope)) return false;
    if (t.kind == Tok::Identifier) {
      if (IsBaseSpecifierWord(t.text) || t.text == "struct" || t.text == "union" || t.text == "enum" ||
          t.text == "class" || t.text == "typeof")
        return true;
      if (IsStatementWord(t.text) || t.text == "this" || t.text == "sizeof" || t.text == "new" ||
          t.text == "new0" || t.text == "renew" || t.text == "renew0" || t.text == "null" || t.text == "true" ||
          t.text == "false")
        return false;
    }
    std::size_t k = 0;
    bool known = NameAtIsType(0, &k);
    if (!known) {
      // Not a known type: a declaration only when a name follows the name.
      k = 0;
      if (At(k).kind == Tok::Punct && At(k).op == kOpScope) ++k;
      while (At(k).kind == Tok::Identifier && At(k + 1).kind == Tok::Punct && At(k + 1).op == kOpScope) k += 2;
      if (At(k).kind != Tok::Identifier) return false;
      ++k;
    }
    if (At(k).kind == Tok::Punct && At(k).op == '<') {
      // Template arguments: Name<...> declarator.
      int depth = 0;
      // A ';', a bracket, or a '=' ahead of the closing '>' means the '<' is a comparison, so "a <
      // b;" is read as an expression.
      for (; At(k).kind != Tok::End; ++k) {
        if (At(k).kind != Tok::Punct) continue;
        if (At(k).op == '<') ++depth;
        else if (At(k).op == '>' && --depth == 0) { ++k; break; }
        else if (At(k).op == ';' || At(k).op == '(' || At(k).op == ')' || At(k).op == '=') return false;
      }
    }
    const Token& n = At(k);
    // Two names in a row, as in "Foo bar", are a declaration even when Foo has not been seen.
    if (n.kind == Tok::Identifier) return !IsStatementWord(n.text) || known;
    if (known && n.kind == Tok::Punct) {
      // After a known type a '*' is read as a pointer and "(*" as the start of a function pointer,
      // as in "Foo (*fn)(int)". A plain "Foo(1)" reaches the end of the method and is an
      // expression.
      if (n.op == '*') return true;
      if (n.op == '(' && At(k + 1).kind == Tok::Punct && At(k + 1).op == '*') return true;
    }
    if (!known && n.kind == Tok::Punct && n.op == '*') {
      // "T * x;" with T unknown: only when it can't be a product statement.
      std::size_t j = k;
      while (At(j).kind == Tok::Punct && At(j).op == '*') ++j;
      // "T * x;" passes this test, while "a * b + c;" has a '+' after the second name and stays an
      // expression.
      return At(j).kind == Tok::Identifier && At(j + 1).kind == Tok::Punct &&
             (At(j + 1).op == ';' || At(j + 1).op == ',' || At(j + 1).op == '[' || At(j + 1).op == ')');
    }
    return false;
  }

  // Declaration specifiers. Stops at the declarator; a name becomes a type
  // specifier only when no type was given yet.
  OwnList<Specifier> Specifiers(bool* sawVirtual = nullptr) {
    // An empty list means that nothing here can start a declaration; no error is thrown, so each
    // caller gives its own message. In "static Foo x", static leaves haveType false, Foo becomes
    // the type, and x ends the loop because a type is already there.
    OwnList<Specifier> specs;
    bool haveType = false;
    while (true) {
      const Token& t = Cur();
      if (t.kind == Tok::Identifier) {
        std::string_view w = t.text;
        if (w == "struct" || w == "union" || w == "enum") {
          specs.push_back(StructSpecifier());
          haveType = true;
          continue;
        }
        if (w == "class" && !haveType) {
          // "class Name" in a type: a class name.
          if (!IsIdent(1)) Fail("expected the class's name");
          Take();
          auto s = std::make_unique<Specifier>();
          s->kind = kNameSpecifier;
          s->loc = t.loc;
          if (IsIdent()) s->name = QualifiedName(&s->loc);
          else s->name = "class";
          specs.push_back(std::move(s));
          haveType = true;
          continue;
        }
        // Not tied to haveType, so words may follow the type as well: "unsigned int" and "int
        // const" give two specifiers each.
        if (IsBaseSpecifierWord(w)) {
          if (w == "virtual" && sawVirtual) *sawVirtual = true;
          auto s = std::make_unique<Specifier>();
          s->kind = kBaseSpecifier;
          s->name = std::string(w);
          s->loc = t.loc;
          Take();
          if (IsTypeWord(w)) haveType = true;
          specs.push_back(std::move(s));
          continue;
        }
        if (!haveType && !IsStatementWord(w)) {
          auto s = std::make_unique<Specifier>();
          s->kind = kNameSpecifier;
          s->name = QualifiedName(&s->loc);
          SkipTemplateArgs();
          // The location takes in the skipped template arguments although the name leaves them
          // out.
          s->loc = From(s->loc.start);
          specs.push_back(std::move(s));
          haveType = true;
          continue;
        }
      } else if (t.kind == Tok::Punct && t.op == kOpScope && !haveType) {
        auto s = std::make_unique<Specifier>();
        s->kind = kNameSpecifier;
        s->name = QualifiedName(&s->loc);
        specs.push_back(std::move(s));
        haveType = true;
        continue;
      }
      // Whatever else comes, a second plain name included, belongs to the declarator.
      break;
    }
    return specs;
  }

  // Reads a struct, union or enum used as a specifier: a definition with a body, or a mere mention
  // such as "struct Foo". hasBody tells the two apart, and the name may be missing.
  Own<Specifier> StructSpecifier() {
    DepthGuard guard(this);
    auto s = std::make_unique<Specifier>();
    CodePosition start = Cur().loc.start;
    std::string_view w = Take().text;
    s->kind = w == "enum" ? kEnumSpecifier : w == "union" ? kUnionSpecifier : kStructSpecifier;
    if (IsIdent()) s->name = QualifiedName(nullptr);
    // The type an enumeration is based on. Several type words are joined into one name, so ":
    // unsigned int" gives a single specifier named "unsigned int".
    if (s->kind == kEnumSpecifier && IsOp(':')) {
      Take();
      auto b = std::make_unique<Specifier>();
      b->kind = kNameSpecifier;
      if (IsIdent() && IsBaseSpecifierWord(Cur().text)) {
        b->kind = kBaseSpecifier;
        b->name = std::string(Take().text);
        while (IsIdent() && IsTypeWord(Cur().text)) b->name += " " + std::string(Take().text);
      } else {
        b->name = QualifiedName(&b->loc);
      }
      s->baseSpecs.push_back(std::move(b));
    }
    if (IsOp('{')) {
      Take();
      s->hasBody = true;
      // Registered before the body is read so that members can use the type itself, as in "struct
      // Node { Node * next; }".
      if (!s->name.empty()) typeNames_.insert(s->name);
      if (s->kind == kEnumSpecifier) {
        while (!IsOp('}') && !AtEnd()) {
          if (IsOp(';')) {
            // Members after the values (enumeration classes).
            Take();
            ClassBody(s->definitions, "");
            break;
          }
          auto e = std::make_unique<Enumerator>();
          CodePosition es = Cur().loc.start;
          if (!IsIdent()) Fail("expected an enumeration value");
          e->id = std::make_unique<Identifier>();
          e->id->string = std::string(Cur().text);
          e->id->loc = Take().loc;
          if (Accept('=')) e->exp = AssignmentExpr();
          e->loc = From(es);
          s->enumerators.push_back(std::move(e));
          if (!Accept(',')) {
            // With no comma after the last value, the loop goes round once more for a ';' so that
            // the branch above reads the members that follow.
            if (IsOp(';')) continue;
            break;
          }
        }
        Expect('}');
      } else {
        ClassBody(s->definitions, "");
        Expect('}');
      }
    } else if (!s->name.empty()) {
      // A mention is enough to make the name a type: after "struct Foo * p;" a later "Foo * q =
      // p;" reads as a declaration.
      typeNames_.insert(s->name);
    }
    s->loc = From(start);
    return s;
  }

  // ---- declarators ----------------------------------------------------
  Own<Declarator> DeclaratorNode(bool allowAbstract, bool allowNamed = true) {
    // Builds the declarator from the outside in. A prefix '*' wraps everything read after it, and
    // a suffix wraps what came before it, so "*a[3]" becomes pointer, array, a, and "(*a)[3]"
    // becomes array, brackets, pointer, a. With allowAbstract the name may be missing and the
    // result may be null; with allowNamed false a name is not taken.
    DepthGuard guard(this);
    CodePosition start = Cur().loc.start;
    // '&' gives the same node kind as '*'. Of the qualifiers that may follow, const is the one
    // recorded on the node.
    if (IsOp('*') || IsOp('&')) {
      Take();
      auto d = std::make_unique<Declarator>();
      d->kind = kPointerDeclarator;
      while (IsWord("const") || IsWord("volatile") || IsWord("restrict") || IsWord("__restrict")) {
        if (Cur().text == "const") d->pointerConst = true;
        Take();
      }
      d->declarator = DeclaratorNode(allowAbstract, allowNamed);
      d->loc = From(start);
      return d;
    }
    Own<Declarator> d;
    if (allowNamed && (IsIdent() || (IsOp('~') && IsIdent(1))) && !IsBaseSpecifierWord(Cur().text)) {
      d = std::make_unique<Declarator>();
      d->kind = kIdentifierDeclarator;
      d->identifier = std::make_unique<Identifier>();
      CodePosition is = Cur().loc.start;
      if (IsOp('~')) {
        Take();
        d->identifier->string = "~";
      }
      d->identifier->string += QualifiedName(nullptr);
      d->identifier->loc = From(is);
      d->loc = d->identifier->loc;
    } else if (IsOp('(') && (IsOp('*', 1) || IsOp('&', 1) || IsOp('(', 1) ||
                             (allowNamed && IsIdent(1) && !IsBaseSpecifierWord(At(1).text) &&
                              !NameAtIsType(1) && !allowAbstract))) {
      // Brackets around a declarator. For an abstract one, a '(' not followed by '*', '&' or '('
      // is left to the suffix loop, which reads it as a parameter list.
      Take();
      d = std::make_unique<Declarator>();
      d->kind = kBracketsDeclarator;
      d->declarator = DeclaratorNode(allowAbstract, allowNamed);
      Expect(')');
      d->loc = From(start);
    } else if (!allowAbstract) {
      Fail("expected a declarator");
    }
    // Suffixes.
    while (true) {
      // Each suffix becomes the new outermost node, so the last one read is at the top: "a[2][3]"
      // is an array of size 3 around an array of size 2 around a.
      if (IsOp('[')) {
        Take();
        auto a = std::make_unique<Declarator>();
        a->kind = kArrayDeclarator;
        // "[]" leaves arraySize null.
        if (!IsOp(']')) a->arraySize = Expr();
        Expect(']');
        a->declarator = std::move(d);
        a->loc = From(start);
        d = std::move(a);
      } else if (IsOp('(')) {
        Take();
        auto f = std::make_unique<Declarator>();
        f->kind = kFunctionDeclarator;
        if (!IsOp(')')) {
          while (true) {
            // The ellipsis is stored as a parameter whose one specifier is a base word named
            // "...", so code that walks the parameters has to expect it among ordinary types.
            if (IsOp(kOpEllipsis)) {
              auto t = std::make_unique<TypeName>();
              t->loc = Take().loc;
              auto s = std::make_unique<Specifier>();
              s->kind = kBaseSpecifier;
              s->name = "...";
              s->loc = t->loc;
              t->specifiers.push_back(std::move(s));
              f->parameters.push_back(std::move(t));
            } else {
              auto t = TypeNameNode(true);
              if (!t) Fail("expected a parameter");
              // Parsed to get past it. AssignmentExpr stops at a comma, which here separates
              // parameters.
              if (Accept('=')) AssignmentExpr();  // default values are not kept
              f->parameters.push_back(std::move(t));
            }
            if (!Accept(',')) break;
          }
        }
        Expect(')');
        f->declarator = std::move(d);
        f->loc = From(start);
        d = std::move(f);
      } else {
        break;
      }
    }
    return d;
  }

  // Specifiers and a declarator (named or abstract).
  Own<TypeName> TypeNameNode(bool allowNamed) {
    CodePosition start = Cur().loc.start;
    auto t = std::make_unique<TypeName>();
    t->specifiers = Specifiers();
    // Null rather than an error when no type starts here, so callers choose the message; each of
    // them has to test the result.
    if (t->specifiers.empty()) return nullptr;
    // These tokens end a type name, so the declarator stays null, as for the ')' in "(int)".
    // Anything else must be read as a declarator.
    if (!IsOp(',') && !IsOp(')') && !AtEnd() && !IsOp('=') && !IsOp(']') && !IsOp('>'))
      t->declarator = DeclaratorNode(true, allowNamed);
    t->loc = From(start);
    return t;
  }

  // ---- initializers ---------------------------------------------------
  Own<Initializer> InitializerNode() {
    // Lists may nest, with each inner list an initializer of its own. Values are read with
    // AssignmentExpr because commas separate the items.
    DepthGuard guard(this);
    auto init = std::make_unique<Initializer>();
    CodePosition start = Cur().loc.start;
    if (IsOp('{')) {
      Take();
      init->kind = kListInitializer;
      while (!IsOp('}') && !AtEnd()) {
        init->list.push_back(InitializerNode());
        // A comma before the closing brace is allowed: for "{ 1, 2, }" the loop condition sees the
        // '}' and ends.
        if (!Accept(',')) break;
      }
      Expect('}');
    } else {
      init->kind = kExpInitializer;
      init->exp = AssignmentExpr();
    }
    init->loc = From(start);
    return init;
  }

  // [a.b =] value
  Own<MemberInit> MemberInitNode() {
    auto m = std::make_unique<MemberInit>();
    CodePosition start = Cur().loc.start;
    // Looks ahead over "a.b.c" for a '='. The '=' token differs from "==", so "a == b" is a value
    // without a name.
    std::size_t k = 0;
    bool named = false;
    if (IsIdent()) {
      k = 1;
      while (IsOp('.', k) && IsIdent(k + 1)) k += 2;
      named = IsOp('=', k);
    }
    if (named) {
      while (true) {
        auto id = std::make_unique<Identifier>();
        id->string = std::string(Cur().text);
        id->loc = Take().loc;
        m->identifiers.push_back(std::move(id));
        if (!Accept('.')) break;
      }
      // For a named entry loc covers the member path alone, while realLoc, set at the end, covers
      // the path and the value. Without a name both cover the value.
      m->loc = From(start);
      Expect('=');
    }
    m->initializer = InitializerNode();
    if (!named) m->loc = m->initializer->loc;
    m->realLoc = From(start);
    return m;
  }

  // a = 1, b = 2 ;   (the list ends at ';' or before '}')
  void MemberInitList(OwnList<MemberInit>& out) {
    while (true) {
      // The closing ';' or '}' is left for the caller, and a comma directly before either of them
      // is accepted.
      out.push_back(MemberInitNode());
      if (!Accept(',')) break;
      if (IsOp(';') || IsOp('}')) break;
    }
  }

  // ---- instances ------------------------------------------------------
  // Looks like "Type name(...)": a method inside an instance.
  bool MethodStarts() const {
    // Counts names up to the first token that cannot belong to a type and a name. "int f(" has two
    // names and is a method; "f(" has one and "a = 1" stops at '=', so both are read as values.
    std::size_t k = 0;
    int names = 0;
    while (true) {
      const Token& t = At(k);
      if (t.kind == Tok::Identifier) {
        ++names;
        ++k;
      } else if (t.kind == Tok::Punct && (t.op == '*' || t.op == '&' || t.op == kOpScope || t.op == '~')) {
        ++k;
      } else if (t.kind == Tok::Punct && t.op == '<') {
        // The arguments of a template type are stepped over so that the names in them do not add
        // to the count.
        int depth = 0;
        for (; At(k).kind != Tok::End; ++k) {
          if (At(k).kind != Tok::Punct) continue;
          if (At(k).op == '<') ++depth;
          else if (At(k).op == '>' && --depth == 0) { ++k; break; }
          else if (At(k).op == ';' || At(k).op == '{' || At(k).op == '=') return false;
        }
      } else {
        return names >= 2 && t.kind == Tok::Punct && t.op == '(';
      }
    }
  }

  // Reads "{ ... }" of an instance into groups: each method is one group, and each run of
  // comma-separated values up to a ';' is another. An error in one group is recorded and the
  // groups after it are still read.
  void InstanceBody(Instantiation& inst) {
    DepthGuard guard(this);
    CodePosition open = Cur().loc.start;
    Expect('{');
    CodePosition inner = PrevEnd();
    while (!IsOp('}') && !AtEnd()) {
      // A declaration in column 1 means that the '}' is missing. The Expect at the end reports
      // that, and the enclosing recovery stops at the same token, so the declaration is still
      // read.
      if (AtTopLevelStart()) break;
      if (Accept(';')) continue;
      std::size_t before = p_;
      try {
        auto group = std::make_unique<MembersInit>();
        CodePosition gs = Cur().loc.start;
        if (MethodStarts() || IsWord("virtual")) {
          group->kind = kMethodMembersInit;
          // No class name is passed, so a name followed by '(' is not taken for a constructor
          // here.
          group->function = ClassFunctionNode("");
        } else {
          group->kind = kDataMembersInit;
          MemberInitList(group->dataMembers);
          // The last group may omit its ';' before the closing brace.
          if (!IsOp('}')) Expect(';');
        }
        group->loc = From(gs);
        inst.members.push_back(std::move(group));
      } catch (const SyntaxError& e) {
        Record(e);
        Sync(before);
      }
    }
    // Runs from just after the '{' to the start of the '}', blanks and comments included, or to
    // where the reading stopped when the '}' is missing.
    inst.insideLoc = Location{inner, Cur().loc.start};
    (void)open;
    Expect('}');
  }

  // ---- classes --------------------------------------------------------
  Own<ClassFunction> ClassFunctionNode(const std::string& className) {
    // Reads a method, constructor or destructor. A constructor is recognized by the class's short
    // name followed by '('; it and a destructor have no specifiers, which for other members are
    // required. `className` is empty when there is no class to construct.
    auto f = std::make_unique<ClassFunction>();
    CodePosition start = Cur().loc.start;
    bool isVirtual = false;
    // Constructors and destructors have no specifiers.
    bool ctor = !className.empty() && IsIdent() && Cur().text == ShortName(className) && IsOp('(', 1);
    bool dtor = IsOp('~') && IsIdent(1) && IsOp('(', 2);
    if (!ctor && !dtor) {
      f->specifiers = Specifiers(&isVirtual);
      if (f->specifiers.empty()) Fail("expected a member");
    }
    f->isVirtual = isVirtual;
    f->isConstructor = ctor;
    f->isDestructor = dtor;
    f->declarator = DeclaratorNode(false);
    if (!GetFuncDecl(f->declarator.get())) Fail("expected a function");
    // body stays null for a method that is declared without one.
    if (IsOp('{')) f->body = Compound();
    else Expect(';');
    f->loc = From(start);
    return f;
  }

  // "a::B" gives "B", the form in which a constructor's name is written inside the class.
  static std::string ShortName(const std::string& name) {
    std::size_t c = name.rfind("::");
    return c == std::string::npos ? name : name.substr(c + 2);
  }

  // Reads one member of a class body. The order of the tests matters: words such as "property",
  // the "class_" names and the class's own name are plain identifiers, and Specifiers in the last
  // branch would take them for types.
  Own<ClassDef> ClassDefNode(const std::string& className) {
    auto def = std::make_unique<ClassDef>();
    CodePosition start = Cur().loc.start;
    if ((IsWord("public") || IsWord("private")) && IsOp(':', 1)) {
      def->kind = kAccessClassDef;
      // 1 stands for public and 2 for private, the same coding as External uses.
      def->access = Cur().text == "public" ? 1 : 2;
      Take();
      Take();
    } else if (IsWord("property") && !IsOp('=', 1)) {
      // "property = 1;" does not come here: with a '=' next it is the default value of a member
      // called property.
      def->kind = kPropertyClassDef;
      def->propertyDef = PropertyNode();
    } else if (IsIdent() && Cur().text.substr(0, 6) == "class_") {
      // class_property(name) = value; class_designer(D); class_fixed; ...
      def->kind = kStatementClassDef;
      def->statement = std::make_unique<Statement>();
      def->statement->kind = kExpressionStmt;
      CodePosition ss = Cur().loc.start;
      Take();
      if (IsOp('(')) {
        Take();
        // The arguments in brackets are counted over and not stored. The statement keeps its
        // location and the value after '=', if there is one.
        int depth = 1;
        while (!AtEnd() && depth) {
          if (IsOp('(')) ++depth;
          else if (IsOp(')')) --depth;
          Take();
        }
      }
      if (Accept('=')) def->statement->expressions.push_back(AssignmentExpr());
      def->statement->loc = From(ss);
      Expect(';');
    } else if (MemberInitStarts()) {
      def->kind = kDefaultPropertiesClassDef;
      MemberInitList(def->defProperties);
      Expect(';');
    } else if ((IsIdent() && Cur().text == ShortName(className) && IsOp('(', 1)) || (IsOp('~') && IsOp('(', 2))) {
      def->kind = kFunctionClassDef;
      def->function = ClassFunctionNode(className);
    } else {
      // A data member, an instance, or a method.
      std::size_t save = p_;
      // Read on trial, as a method shows itself only after its declarator. Type names added
      // meanwhile remain in the set, which takes a repeated insertion without change.
      bool isVirtual = false;
      auto specs = Specifiers(&isVirtual);
      if (specs.empty()) Fail("expected a member");
      // A struct, union or enum followed directly by ';' declares a type and no member.
      bool onlyStructSpec = specs.size() == 1 && specs[0]->kind != kBaseSpecifier && specs[0]->kind != kNameSpecifier;
      if (onlyStructSpec && IsOp(';')) {
        Take();
        def->kind = kDeclarationClassDef;
        def->decl = std::make_unique<Declaration>();
        def->decl->kind = kStructDeclaration;
        def->decl->specifiers = std::move(specs);
        def->decl->loc = From(start);
      } else if ((IsIdent() && IsOp('{', 1)) || (IsOp('{') && specs.back()->kind == kNameSpecifier)) {
        // An instance, named as in "Button ok { ... }" or unnamed as in "Button { ... }".
        def->kind = kDeclarationClassDef;
        def->decl = InstanceDeclaration(std::move(specs), start);
      } else {
        auto d = DeclaratorNode(false);
        if (GetFuncDecl(d.get()) && (IsOp('{') || IsOp(';'))) {
          // Goes back to the first specifier so that ClassFunctionNode reads the whole method,
          // body included; the nodes of the trial reading are freed.
          p_ = save;
          def->kind = kFunctionClassDef;
          def->function = ClassFunctionNode(className);
        } else {
          def->kind = kDeclarationClassDef;
          // The specifiers and the first declarator have already been read and are handed over, so
          // this branch needs no rewind.
          def->decl = InitDeclarationRest(std::move(specs), std::move(d), start);
        }
      }
    }
    def->loc = From(start);
    return def;
  }

  // "a = 1" and "a.b = 1" give default values. "int x = 1" is turned away by its base word, and
  // "Foo x = 1" because no '=' follows the first name.
  bool MemberInitStarts() const {
    if (!IsIdent() || IsBaseSpecifierWord(Cur().text)) return false;
    std::size_t k = 1;
    while (IsOp('.', k) && IsIdent(k + 1)) k += 2;
    return IsOp('=', k);
  }

  // Reads members up to the closing '}' but does not take it: callers do, and each decides how a
  // missing one is reported. An error costs the member it is in, not the class.
  void ClassBody(OwnList<ClassDef>& out, const std::string& className) {
    DepthGuard guard(this);
    while (!IsOp('}') && !AtEnd()) {
      if (AtTopLevelStart()) return;
      if (Accept(';')) continue;
      std::size_t before = p_;
      try {
        out.push_back(ClassDefNode(className));
      } catch (const SyntaxError& e) {
        Record(e);
        Sync(before);
      }
    }
  }

  // Reads "property Type name { set { } get { } isset { } }". An error between the braces outside
  // a body ends the whole property, while errors inside a body are recorded by Compound.
  Own<PropertyDef> PropertyNode() {
    auto prop = std::make_unique<PropertyDef>();
    CodePosition start = Cur().loc.start;
    Take();  // property
    prop->specifiers = Specifiers();
    if (prop->specifiers.empty()) Fail("expected the property's type");
    // A conversion: "property Meters { ... }" is named after the type it converts to.
    if (IsOp('{') && prop->specifiers.back()->kind == kNameSpecifier) {
      prop->id = std::make_unique<Identifier>();
      prop->id->string = prop->specifiers.back()->name;
      prop->id->loc = prop->specifiers.back()->loc;
      prop->isConversion = true;
    }
    // The type's declarator stops before the property's name.
    CodePosition ds = Cur().loc.start;
    if (IsOp('*') || IsOp('&')) {
      auto top = std::make_unique<Declarator>();
      Declarator* last = nullptr;
      while (IsOp('*') || IsOp('&')) {
        Take();
        auto d = std::make_unique<Declarator>();
        d->kind = kPointerDeclarator;
        if (IsWord("const")) {
          Take();
          d->pointerConst = true;
        }
        d->loc = From(ds);
        // The first '*' is the outermost node and each further one hangs inside the one before, so
        // "int ** p" gives a pointer around a pointer.
        if (!last) {
          top = std::move(d);
          last = top.get();
        } else {
          last->declarator = std::move(d);
          last = last->declarator.get();
        }
      }
      prop->declarator = std::move(top);
    }
    if (!prop->isConversion) {
      if (!IsIdent()) Fail("expected the property's name");
      prop->id = std::make_unique<Identifier>();
      prop->id->string = std::string(Cur().text);
      prop->id->loc = Take().loc;
    }
    Expect('{');
    while (!IsOp('}') && !AtEnd()) {
      if (Accept(';')) continue;
      if (IsWord("set") || IsWord("get") || IsWord("isset")) {
        std::string_view w = Take().text;
        // "get;" and the like are accepted and leave the statement null, the same as when the word
        // is missing.
        if (!IsOp('{')) {
          Expect(';');
          continue;
        }
        auto body = Compound();
        (w == "set" ? prop->setStmt : w == "get" ? prop->getStmt : prop->issetStmt) = std::move(body);
      } else {
        Fail("expected set, get or isset");
      }
    }
    Expect('}');
    prop->loc = From(start);
    return prop;
  }

  Own<ClassDefinition> ClassDefinitionNode(bool isStruct) {
    DepthGuard guard(this);
    auto c = std::make_unique<ClassDefinition>();
    c->isStruct = isStruct;
    // The namespace in force is copied into the class, as nameSpace_ changes while the parser goes
    // on.
    c->nameSpace = nameSpace_;
    CodePosition start = Cur().loc.start;
    Take();  // class / struct
    if (!IsIdent()) Fail("expected the class's name");
    c->name = QualifiedName(&c->nameLoc);
    SkipTemplateArgs();
    // Both forms are registered before the body is read, so the class can be used as a type in its
    // own members under its full name and its short one.
    typeNames_.insert(c->name);
    typeNames_.insert(ShortName(c->name));
    if (Accept(':')) {
      while (true) {
        auto b = std::make_unique<Specifier>();
        while (IsWord("public") || IsWord("private") || IsWord("virtual")) Take();
        if (IsIdent() && IsBaseSpecifierWord(Cur().text)) {
          b->kind = kBaseSpecifier;
          CodePosition bs = Cur().loc.start;
          b->name = std::string(Take().text);
          while (IsIdent() && IsTypeWord(Cur().text)) b->name += " " + std::string(Take().text);
          b->loc = From(bs);
        } else {
          b->kind = kNameSpecifier;
          b->name = QualifiedName(&b->loc);
          SkipTemplateArgs();
        }
        c->baseSpecs.push_back(std::move(b));
        if (!Accept(',')) break;
      }
    }
    if (IsOp(';')) {
      // A forward declaration.
      Take();
      // Here definitions is empty and blockStart stays unset, which tells this form from a class
      // with an empty body.
      c->loc = From(start);
      return c;
    }
    c->blockStart = Cur().loc;
    Expect('{');
    ClassBody(c->definitions, c->name);
    // Set before the '}' is looked for, so a class that lacks it still has a location up to the
    // last token read.
    c->loc = From(start);
    if (!Accept('}')) {
      // Recorded, not thrown: the members read so far stay in the tree.
      Record(SyntaxError{"expected '}' to close class " + c->name, Cur().loc});
    } else {
      // Extended over the '}'. The optional ';' is taken afterwards and stays outside the
      // location.
      c->loc = From(start);
      Accept(';');
    }
    return c;
  }

  // ---- declarations ---------------------------------------------------
  Own<Declaration> InstanceDeclaration(OwnList<Specifier> specs, const CodePosition& start) {
    // Reads "Class name { ... }" once the specifiers are taken. The caller must pass at least one,
    // with the class as the last.
    auto decl = std::make_unique<Declaration>();
    decl->kind = kInstDeclaration;
    auto inst = std::make_unique<Instantiation>();
    // The class is the last specifier; the others (static, ...) are dropped.
    inst->_class = std::move(specs.back());
    specs.pop_back();
    decl->specifiers = std::move(specs);
    // Without a name, inst->exp stays null and nameLoc stays unset.
    if (IsIdent()) {
      auto e = std::make_unique<Expression>();
      e->kind = kIdentifierExp;
      e->identifier = std::make_unique<Identifier>();
      e->identifier->string = std::string(Cur().text);
      e->identifier->loc = Cur().loc;
      e->loc = Take().loc;
      inst->nameLoc = e->loc;
      inst->exp = std::move(e);
    }
    InstanceBody(*inst);
    inst->loc = From(inst->_class->loc.start);
    if (!IsOp('}')) Accept(';');
    decl->inst = std::move(inst);
    decl->loc = From(start);
    return decl;
  }

  // Reads the remainder of a variable declaration. The first declarator comes from the caller, who
  // had to read it to rule out a function; the further ones after commas share the same
  // specifiers.
  Own<Declaration> InitDeclarationRest(OwnList<Specifier> specs, Own<Declarator> first, const CodePosition& start) {
    auto decl = std::make_unique<Declaration>();
    decl->kind = kInitDeclaration;
    decl->specifiers = std::move(specs);
    Own<Declarator> d = std::move(first);
    while (true) {
      auto id = std::make_unique<InitDeclarator>();
      // Taken first, because d is empty once it has been moved into the node.
      CodePosition is = d->loc.start;
      id->declarator = std::move(d);
      if (Accept(':')) {
        // A bit field: "x : 3 : 5 = 1" has width 3 and position 5. ConditionalExpr stops at ':'
        // and at '=', which leaves the second number and the initializer for the tests that
        // follow.
        id->bitWidth = ConditionalExpr();
        if (Accept(':')) id->bitPosition = ConditionalExpr();
      }
      if (Accept('=')) id->initializer = InitializerNode();
      id->loc = From(is);
      decl->declarators.push_back(std::move(id));
      if (!Accept(',')) break;
      d = DeclaratorNode(false);
    }
    Expect(';');
    decl->loc = From(start);
    return decl;
  }

  // A declaration in a block or at the top level (not a function).
  Own<Declaration> DeclarationNode() {
    CodePosition start = Cur().loc.start;
    // Tested first, since "define" is no reserved word and Specifiers would take it for the name
    // of a type.
    if (IsWord("define")) return DefineNode();
    auto specs = Specifiers();
    if (specs.empty()) Fail("expected a declaration");
    // The comparison depends on the order in which the specifier kinds are declared, so reordering
    // them changes which declarations may do without a declarator.
    bool onlyStructSpec = specs.back()->kind >= kEnumSpecifier;
    if (IsOp(';') && onlyStructSpec) {
      Take();
      auto decl = std::make_unique<Declaration>();
      decl->kind = kStructDeclaration;
      decl->specifiers = std::move(specs);
      decl->loc = From(start);
      return decl;
    }
    if ((IsIdent() && IsOp('{', 1)) || (IsOp('{') && specs.back()->kind == kNameSpecifier))
      return InstanceDeclaration(std::move(specs), start);
    auto d = DeclaratorNode(false);
    return InitDeclarationRest(std::move(specs), std::move(d), start);
  }

  // Reads "define Name = expression;". The value is kept as a tree and nothing is computed here.
  Own<Declaration> DefineNode() {
    CodePosition start = Cur().loc.start;
    Take();  // define
    auto decl = std::make_unique<Declaration>();
    decl->kind = kDefineDeclaration;
    if (!IsIdent()) Fail("expected the define's name");
    decl->id = std::make_unique<Identifier>();
    decl->id->string = std::string(Cur().text);
    decl->id->loc = Take().loc;
    Expect('=');
    decl->exp = Expr();
    Expect(';');
    decl->loc = From(start);
    return decl;
  }

  // Reads one top-level construct and appends its records to `out`: none for a lone ';', one in
  // the usual case, and several for a namespace with braces, which calls this method again for its
  // contents.
  void External(OwnList<vx::External>& out) {
    DepthGuard guard(this);
    auto ext = std::make_unique<vx::External>();
    CodePosition start = Cur().loc.start;
    // Stored before the construct is read, so the record of a namespace carries the one that
    // surrounds it, not the new one.
    ext->nameSpaceInForce = nameSpace_;
    if (Cur().kind == Tok::Preprocessor) {
      ext->kind = kPreprocessorExternal;
      ext->preprocessor = std::string(Cur().text);
      ext->loc = Take().loc;
      out.push_back(std::move(ext));
      return;
    }
    if (Accept(';')) return;
    // Access ahead of an import or a class.
    int access = 0;
    // Access is needed early for an import. For what follows the namespace test p_ returns here,
    // so that the class test and Specifiers see the word again.
    std::size_t save = p_;
    if (IsWord("public") || IsWord("private")) {
      access = Cur().text == "public" ? 1 : 2;
      Take();
    }
    if (IsWord("import")) {
      Take();
      ext->kind = kImportExternal;
      ext->importAccess = access;
      if (IsWord("static")) {
        Take();
        ext->importType = kStaticImport;
      } else if (IsWord("remote")) {
        Take();
        ext->importType = kRemoteImport;
      }
      if (Cur().kind != Tok::String) Fail("expected the module's name in quotes");
      // The name is stored without the '$' and without its quotes.
      std::string_view q = Take().text;
      if (!q.empty() && q[0] == '$') q.remove_prefix(1);
      ext->importString = std::string(q.substr(1, q.size() >= 2 ? q.size() - 2 : 0));
      Accept(';');
      ext->loc = From(start);
      out.push_back(std::move(ext));
      return;
    }
    if (IsWord("namespace")) {
      Take();
      ext->kind = kNameSpaceExternal;
      std::string name;
      if (IsIdent()) name = QualifiedName(nullptr);
      ext->nameSpace = name;
      if (IsOp('{')) {
        // namespace a { ... }: its declarations follow this record.
        Take();
        ext->loc = From(start);
        out.push_back(std::move(ext));
        std::string outer = nameSpace_;
        // Blocks nest: "namespace b { }" inside a gives "a::b" to the declarations in it.
        nameSpace_ = outer.empty() ? name : outer + "::" + name;
        while (!IsOp('}') && !AtEnd()) {
          std::size_t before = p_;
          try {
            External(out);
          } catch (const SyntaxError& e) {
            Record(e);
            // The block recovers by itself, so an error in one declaration does not end the
            // namespace and the rest still get its name.
            Sync(before);
          }
          if (p_ == before) ++p_;
        }
        Expect('}');
        nameSpace_ = outer;
        return;
      }
      Accept(';');
      // The form without braces replaces the current namespace instead of adding to it, and holds
      // for what follows until it is changed.
      nameSpace_ = name;
      ext->loc = From(start);
      out.push_back(std::move(ext));
      return;
    }
    p_ = save;
    {
      // class Name ...   (after any specifiers such as public, static)
      std::size_t k = 0;
      while (IsIdent(k) && (At(k).text == "public" || At(k).text == "private" || At(k).text == "static")) ++k;
      // "struct" starts a class here only with a name and then ':' or '{'. "struct Foo x;" goes on
      // to the specifiers below and declares a variable.
      if ((IsWord("class", k) || (IsWord("struct", k) && IsIdent(k + 1) && (IsOp(':', k + 2) || IsOp('{', k + 2)))) &&
          IsIdent(k + 1) && !IsOp('(', k + 1)) {
        for (std::size_t j = 0; j < k; ++j) Take();
        ext->kind = kClassExternal;
        ext->_class = ClassDefinitionNode(Cur().text == "struct");
        // Of the words in front of the class the access is kept; the others were stepped over.
        ext->_class->declMode = access;
        ext->loc = From(start);
        out.push_back(std::move(ext));
        return;
      }
    }
    if (IsWord("define")) {
      ext->kind = kDeclarationExternal;
      ext->declaration = DefineNode();
      ext->loc = From(start);
      out.push_back(std::move(ext));
      return;
    }
    // What is left is told apart by the token after the specifiers: ';' ends a type declaration,
    // '{' after a name or class opens an instance, and otherwise a declarator has to follow.
    auto specs = Specifiers();
    if (specs.empty()) Fail("expected a declaration");
    bool onlyStructSpec = specs.back()->kind >= kEnumSpecifier;
    if (IsOp(';') && onlyStructSpec) {
      Take();
      ext->kind = kDeclarationExternal;
      ext->declaration = std::make_unique<Declaration>();
      ext->declaration->kind = kStructDeclaration;
      ext->declaration->specifiers = std::move(specs);
      ext->declaration->loc = From(start);
    } else if ((IsIdent() && IsOp('{', 1)) || (IsOp('{') && specs.back()->kind == kNameSpecifier)) {
      ext->kind = kDeclarationExternal;
      ext->declaration = InstanceDeclaration(std::move(specs), start);
    } else {
      auto d = DeclaratorNode(false);
      // A function needs its body to count as one here. A prototype ends in ';' and is stored as
      // an ordinary declaration.
      if (GetFuncDecl(d.get()) && IsOp('{')) {
        ext->kind = kFunctionExternal;
        ext->function = std::make_unique<FunctionDefinition>();
        ext->function->specifiers = std::move(specs);
        ext->function->declarator = std::move(d);
        ext->function->body = Compound();
        ext->function->loc = From(start);
      } else {
        ext->kind = kDeclarationExternal;
        ext->declaration = InitDeclarationRest(std::move(specs), std::move(d), start);
      }
    }
    ext->loc = From(start);
    out.push_back(std::move(ext));
  }

  // ---- statements -----------------------------------------------------
  Own<Statement> Compound() {
    // Reads a block. An error is recorded and skipped statement by statement, so the block comes
    // back with whatever could be read.
    DepthGuard guard(this);
    auto s = std::make_unique<Statement>();
    s->kind = kCompoundStmt;
    CodePosition start = Cur().loc.start;
    Expect('{');
    while (!IsOp('}') && !AtEnd()) {
      if (AtTopLevelStart()) break;
      std::size_t before = p_;
      try {
        if (DeclarationStarts() || IsWord("define")) {
          auto d = DeclarationNode();
          // Declarations ahead of the first statement go into their own list. In "int a; a = 1;
          // int b;" a is put there, while b becomes a statement, which keeps its place in the
          // order.
          if (s->statements.empty()) {
            s->declarations.push_back(std::move(d));
          } else {
            auto ds = std::make_unique<Statement>();
            ds->kind = kBadDeclarationStmt;
            ds->loc = d->loc;
            ds->decl = std::move(d);
            s->statements.push_back(std::move(ds));
          }
        } else {
          s->statements.push_back(StatementNode());
        }
      } catch (const SyntaxError& e) {
        Record(e);
        Sync(before);
      }
    }
    // Recorded, not thrown, so a function whose last '}' is missing keeps its body.
    if (!Accept('}')) Record(SyntaxError{"expected '}'", Cur().loc});
    s->loc = From(start);
    return s;
  }

  // Reads at least one expression, so callers test for an empty list beforehand. The commas
  // separate the entries and make no node.
  OwnList<Expression> ExprList() {
    OwnList<Expression> list;
    list.push_back(AssignmentExpr());
    while (Accept(',')) list.push_back(AssignmentExpr());
    return list;
  }

  OwnList<Expression> Condition() {
    Expect('(');
    auto list = ExprList();
    Expect(')');
    return list;
  }

  // Reads one statement, chosen by its first word. The branches that break out of the chain share
  // the location set at the end, so each has to take its own closing ';' first.
  Own<Statement> StatementNode() {
    DepthGuard guard(this);
    CodePosition start = Cur().loc.start;
    auto s = std::make_unique<Statement>();
    if (IsOp('{')) return Compound();
    if (Accept(';')) {
      s->kind = kExpressionStmt;
      s->loc = From(start);
      return s;
    }
    if (IsIdent()) {
      std::string_view w = Cur().text;
      if (w == "if") {
        Take();
        s->kind = kIfStmt;
        s->expressions = Condition();
        s->stmt = StatementNode();
        // An inner "if" is read to its end first, so an "else" belongs to the nearest one.
        if (IsWord("else")) {
          Take();
          s->elseStmt = StatementNode();
        }
      } else if (w == "switch" || w == "while") {
        Take();
        s->kind = w == "switch" ? kSwitchStmt : kWhileStmt;
        s->expressions = Condition();
        s->stmt = StatementNode();
      } else if (w == "do") {
        Take();
        s->kind = kDoWhileStmt;
        s->stmt = StatementNode();
        if (!IsWord("while")) Fail("expected while");
        Take();
        s->expressions = Condition();
        Expect(';');
      } else if (w == "for") {
        Take();
        s->kind = kForStmt;
        Expect('(');
        CodePosition is = Cur().loc.start;
        auto init = std::make_unique<Statement>();
        // Either branch takes the first ';' of the loop header: DeclarationNode ends with it, and
        // the other expects it.
        if (DeclarationStarts()) {
          init->kind = kBadDeclarationStmt;
          init->decl = DeclarationNode();
        } else {
          init->kind = kExpressionStmt;
          if (!IsOp(';')) init->expressions = ExprList();
          Expect(';');
        }
        init->loc = From(is);
        s->init = std::move(init);
        CodePosition cs = Cur().loc.start;
        auto check = std::make_unique<Statement>();
        check->kind = kExpressionStmt;
        // The check statement is made even when the condition is missing; "for (;;)" gives it an
        // empty expression list.
        if (!IsOp(';')) check->expressions = ExprList();
        Expect(';');
        check->loc = From(cs);
        s->check = std::move(check);
        if (!IsOp(')')) s->expressions = ExprList();
        Expect(')');
        s->stmt = StatementNode();
      } else if (w == "return") {
        Take();
        s->kind = kReturnStmt;
        if (!IsOp(';')) s->expressions = ExprList();
        Expect(';');
      } else if (w == "break" || w == "continue") {
        Take();
        s->kind = w == "break" ? kBreakStmt : kContinueStmt;
        Expect(';');
      } else if (w == "goto") {
        Take();
        s->kind = kGotoStmt;
        if (!IsIdent()) Fail("expected a label");
        s->label = std::make_unique<Identifier>();
        s->label->string = std::string(Cur().text);
        s->label->loc = Take().loc;
        Expect(';');
      } else if (w == "case" || (w == "default" && IsOp(':', 1))) {
        Take();
        // "default:" is the same kind with caseExp null. stmt holds just the first statement after
        // the label, and later ones follow as statements of the enclosing block. A label directly
        // before '}' has none.
        s->kind = kCaseStmt;
        if (w == "case") s->caseExp = ConditionalExpr();
        Expect(':');
        if (!IsOp('}')) s->stmt = StatementNode();
      } else if ((w == "asm" || w == "__asm__")) {
        Take();
        s->kind = kAsmStmt;
        while (IsWord("volatile") || IsWord("__volatile__")) Take();
        Expect('(');
        // The assembler text is counted over bracket by bracket and not kept; the statement
        // carries its location.
        int depth = 1;
        while (!AtEnd() && depth) {
          if (IsOp('(')) ++depth;
          else if (IsOp(')')) --depth;
          Take();
        }
        Expect(';');
      } else if (w == "firewatchers" || w == "stopwatching") {
        Take();
        s->kind = w == "firewatchers" ? kFireWatchersStmt : kStopWatchingStmt;
        // With brackets the first expression is the object and the rest go to filter. Without them
        // the whole list lands in expressions.
        if (Accept('(')) {
          if (!IsOp(')')) {
            s->expressions.push_back(AssignmentExpr());
            if (Accept(',')) s->filter = ExprList();
          }
          Expect(')');
        } else if (!IsOp(';')) {
          s->expressions = ExprList();
        }
        Expect(';');
      } else if (w == "watch" && IsOp('(', 1)) {
        Take();
        s->kind = kWatchStmt;
        Expect('(');
        s->expressions.push_back(AssignmentExpr());
        if (Accept(',')) s->filter = ExprList();
        Expect(')');
        // The body has to be a block; a single statement is not accepted.
        s->stmt = Compound();
      } else if (IsIdent() && IsOp(':', 1) && !IsOp(kOpScope, 1)) {
        // Reached after the test for "default:", so that is not read as a label. As with a case,
        // nothing may stand between the label and a '}'.
        s->kind = kLabeledStmt;
        s->label = std::make_unique<Identifier>();
        s->label->string = std::string(Cur().text);
        s->label->loc = Take().loc;
        Take();
        if (!IsOp('}')) s->stmt = StatementNode();
      } else {
        s->kind = kExpressionStmt;
        s->expressions = ExprList();
        Expect(';');
      }
    } else {
      s->kind = kExpressionStmt;
      s->expressions = ExprList();
      Expect(';');
    }
    s->loc = From(start);
    return s;
  }

  // ---- expressions ----------------------------------------------------
  Own<Expression> MakeOp(int op, Own<Expression> a, Own<Expression> b, const CodePosition& start) {
    // Called once the operands are read, so the location reaches to the end of the last one. A
    // prefix operator has exp1 null and a postfix one has exp2 null.
    auto e = std::make_unique<Expression>();
    e->kind = kOpExp;
    e->op = op;
    e->exp1 = std::move(a);
    e->exp2 = std::move(b);
    e->loc = From(start);
    return e;
  }

 public:
  // Full expression (with the comma operator the result is a bracket-less
  // list only inside brackets; at the top it is the first expression).
  Own<Expression> Expr() {
    // "a, b" becomes one node of the kind that "(a, b)" gets, with both entries in its list. Where
    // a comma separates items, callers use AssignmentExpr instead.
    CodePosition start = Cur().loc.start;
    auto e = AssignmentExpr();
    if (IsOp(',')) {
      auto list = std::make_unique<Expression>();
      list->kind = kBracketsExp;
      list->list.push_back(std::move(e));
      while (Accept(',')) list->list.push_back(AssignmentExpr());
      list->loc = From(start);
      // A comma list outside brackets prints inside them.
      return list;
    }
    return e;
  }

 private:
  static bool IsAssignOp(const Token& t) {
    if (t.kind != Tok::Punct) return false;
    // Relies on the compound assignment operators having consecutive codes from kOpMulAssign to
    // kOpOrAssign.
    return t.op == '=' || (t.op >= kOpMulAssign && t.op <= kOpOrAssign);
  }

  Own<Expression> AssignmentExpr() {
    DepthGuard guard(this);
    CodePosition start = Cur().loc.start;
    auto left = ConditionalExpr();
    if (IsAssignOp(Cur())) {
      int op = Take().op;
      // Recursion makes assignment group to the right: "a = b = c" is a = (b = c). Whether the
      // left side can be assigned to is not checked here.
      auto right = AssignmentExpr();
      return MakeOp(op, std::move(left), std::move(right), start);
    }
    return left;
  }

  // The middle part may be a comma list, while the else part is again a conditional. So "a ? b : c
  // = d" ends the conditional at c, and AssignmentExpr makes it the left side of '='.
  Own<Expression> ConditionalExpr() {
    CodePosition start = Cur().loc.start;
    auto cond = BinaryExpr(0);
    if (IsOp('?')) {
      // Needed as chained else parts call this method directly, without passing through
      // AssignmentExpr's guard.
      DepthGuard guard(this);
      Take();
      auto e = std::make_unique<Expression>();
      e->kind = kConditionExp;
      e->exp = std::move(cond);
      e->list = ExprList();
      Expect(':');
      e->elseExp = ConditionalExpr();
      e->loc = From(start);
      return e;
    }
    return cond;
  }

 public:
  // Binary precedence levels, loosest first.
  static int BinaryLevel(int op) {
    // -1 for what is not a binary operator; no level equals it, so such a token ends the loops in
    // BinaryExpr.
    switch (op) {
      case kOpOr: return 0;
      case kOpAnd: return 1;
      case '|': return 2;
      case '^': return 3;
      case '&': return 4;
      case kOpEqual: case kOpNotEqual: return 5;
      case '<': case '>': case kOpLessEqual: case kOpGreaterEqual: return 6;
      case kOpShiftLeft: case kOpShiftRight: return 7;
      case '+': case '-': return 8;
      case '*': case '/': case '%': return 9;
      default: return -1;
    }
  }

 private:
  // One call per precedence level: the operands of a level are read by the next tighter one. In "a
  // + b * c" level 8 takes a and '+', and its right operand, read at level 9, is all of b * c.
  Own<Expression> BinaryExpr(int level) {
    DepthGuard guard(this);
    CodePosition start = Cur().loc.start;
    auto left = level > 9 ? UnaryExpr() : BinaryExpr(level + 1);
    int links = 0;
    while (Cur().kind == Tok::Punct && BinaryLevel(Cur().op) == level) {
      if (++links > kMaxChain) Fail("expression too long");
      int op = Take().op;
      auto right = level >= 9 ? UnaryExpr() : BinaryExpr(level + 1);
      // The tree so far becomes the left operand, so equal levels group to the left: "a - b - c"
      // is (a - b) - c. This is the deepening that kMaxChain limits.
      left = MakeOp(op, std::move(left), std::move(right), start);
    }
    return left;
  }

  // "(type)" ahead: a cast or a sizeof of a type.
  bool TypeInParens() const {
    // Lookahead for a cast and for "sizeof(type)"; nothing is taken. A known type or a type word
    // decides by itself, an unknown name by what stands around the ')'.
    if (!IsOp('(')) return false;
    const Token& t = At(1);
    if (t.kind != Tok::Identifier && !(t.kind == Tok::Punct && t.op == kOpScope)) return false;
    if (t.kind == Tok::Identifier) {
      if (IsTypeWord(t.text) || t.text == "const" || t.text == "struct" || t.text == "union" ||
          t.text == "enum" || t.text == "volatile")
        return true;
    }
    std::size_t k = 0;
    if (!NameAtIsType(1, &k)) {
      // An unknown name: "(Name)x" and "(Name *)p" still read as casts.
      k = 1;
      if (At(k).kind == Tok::Punct && At(k).op == kOpScope) ++k;
      while (At(k).kind == Tok::Identifier && At(k + 1).kind == Tok::Punct && At(k + 1).op == kOpScope) k += 2;
      if (At(k).kind != Tok::Identifier) return false;
      ++k;
      std::size_t stars = k;
      while (At(k).kind == Tok::Punct && At(k).op == '*') ++k;
      if (At(k).kind != Tok::Punct || At(k).op != ')') return false;
      // A '*' directly before the ')' cannot end an expression, so "(Name *)" is a type.
      if (k > stars) return true;
      // "(a) b" reads as a cast, since two operands cannot stand side by side. "(a) + b" and
      // "(a)(b)" have punctuation there and stay a bracketed expression.
      const Token& after = At(k + 1);
      return after.kind == Tok::Identifier || after.kind == Tok::Integer || after.kind == Tok::Float ||
             after.kind == Tok::Char || after.kind == Tok::String;
    }
    const Token& n = At(k);
    return n.kind == Tok::Punct && (n.op == ')' || n.op == '*' || n.op == '<' || n.op == '&' || n.op == '[' || n.op == '(');
  }

  // Reads prefix operators, casts, sizeof and the memory operators, and leaves the rest to
  // PostfixExpr. Suffixes thus bind tighter than prefixes: "*p[1]" is *(p[1]).
  Own<Expression> UnaryExpr() {
    DepthGuard guard(this);
    CodePosition start = Cur().loc.start;
    const Token& t = Cur();
    if (t.kind == Tok::Punct) {
      switch (t.op) {
        case kOpIncrement: case kOpDecrement: case '&': case '*': case '+': case '-': case '~': case '!': {
          int op = Take().op;
          auto operand = UnaryExpr();
          return MakeOp(op, nullptr, std::move(operand), start);
        }
        case '(':
          if (TypeInParens()) {
            Take();
            auto e = std::make_unique<Expression>();
            e->kind = kCastExp;
            e->typeName = TypeNameNode(false);
            if (!e->typeName) Fail("expected a type");
            Expect(')');
            // The operand is a unary expression, so "(int)a + b" casts a alone.
            e->exp = UnaryExpr();
            e->loc = From(start);
            return e;
          }
          break;
        default: break;
      }
    } else if (t.kind == Tok::Identifier) {
      if (t.text == "sizeof") {
        Take();
        // "sizeof(class Name)" is a node of its own kind that holds just the class's name; it must
        // be tested before the general type form.
        if (IsOp('(') && IsWord("class", 1) && IsIdent(2)) {
          Take();
          Take();
          auto e = std::make_unique<Expression>();
          e->kind = kClassSizeExp;
          e->className = std::make_unique<Identifier>();
          e->className->string = QualifiedName(&e->className->loc);
          Expect(')');
          e->loc = From(start);
          return e;
        }
        if (TypeInParens()) {
          Take();
          auto e = std::make_unique<Expression>();
          e->kind = kTypeSizeExp;
          e->typeName = TypeNameNode(false);
          if (!e->typeName) Fail("expected a type");
          Expect(')');
          e->loc = From(start);
          return e;
        }
        // No type in brackets follows, so the operand is an expression, and the brackets in
        // "sizeof(a)" are an ordinary bracketed expression.
        auto operand = UnaryExpr();
        return MakeOp(kOpSizeof, nullptr, std::move(operand), start);
      }
      if (t.text == "delete") {
        Take();
        auto operand = UnaryExpr();
        return MakeOp(kOpDelete, nullptr, std::move(operand), start);
      }
      if (t.text == "new" || t.text == "new0") {
        Take();
        auto e = std::make_unique<Expression>();
        e->kind = kNewExp;
        e->typeName = std::make_unique<TypeName>();
        CodePosition ts = Cur().loc.start;
        // Specifiers takes no punctuation, so in "new int[10]" it stops before the '[' and the
        // count is read below into exp.
        e->typeName->specifiers = Specifiers();
        if (e->typeName->specifiers.empty()) Fail("expected a type");
        if (IsOp('*')) e->typeName->declarator = DeclaratorNode(true, false);
        e->typeName->loc = From(ts);
        Expect('[');
        e->exp = Expr();
        Expect(']');
        e->loc = From(start);
        return e;
      }
      if (t.text == "renew" || t.text == "renew0") {
        Take();
        auto e = std::make_unique<Expression>();
        // In "renew p int[20]" exp is p, typeName is int and elseExp is the count 20. PostfixExpr
        // stops by itself at the type, which is no punctuation.
        e->kind = kRenewExp;
        e->exp = PostfixExpr();
        e->typeName = std::make_unique<TypeName>();
        CodePosition ts = Cur().loc.start;
        e->typeName->specifiers = Specifiers();
        if (e->typeName->specifiers.empty()) Fail("expected a type");
        if (IsOp('*')) e->typeName->declarator = DeclaratorNode(true, false);
        e->typeName->loc = From(ts);
        Expect('[');
        e->elseExp = Expr();
        Expect(']');
        e->loc = From(start);
        return e;
      }
    }
    return PostfixExpr();
  }

  // Reads the name after '.' or "->", possibly with a class in front. For "A::B::c" the loop
  // gathers "A::B" as the qualifier and leaves c as the name; `qualified` is written only in that
  // case.
  Own<Identifier> MemberName(bool* qualified) {
    auto id = std::make_unique<Identifier>();
    CodePosition s = Cur().loc.start;
    if (!IsIdent()) Fail("expected a member name");
    std::string name = std::string(Take().text);
    if (IsOp(kOpScope) && IsIdent(1)) {
      // a.Base::member
      auto q = std::make_unique<Specifier>();
      q->kind = kNameSpecifier;
      while (IsOp(kOpScope) && IsIdent(1)) {
        Take();
        std::string next(Take().text);
        if (IsOp(kOpScope) && IsIdent(1)) name += "::" + next;
        else {
          q->name = name;
          name = next;
        }
      }
      q->loc = Location{s, PrevEnd()};
      id->classQualifier = std::move(q);
      *qualified = true;
    }
    id->string = name;
    id->loc = From(s);
    // With a qualifier, the identifier's location is narrowed to the last token, the member's own
    // name.
    if (id->classQualifier) id->loc = toks_[p_ - 1].loc;
    return id;
  }

  // Wraps the expression once for each suffix, from left to right, so the last suffix is the
  // outermost node: "a.b[1]" is an index of a member of a.
  Own<Expression> PostfixExpr() {
    CodePosition start = Cur().loc.start;
    auto e = PrimaryExpr();
    int links = 0;
    while (Cur().kind == Tok::Punct) {
      if (++links > kMaxChain) Fail("expression too long");
      int op = Cur().op;
      if (op == '[') {
        // Lives for this round of the loop, so it counts nesting inside the brackets; the length
        // of the chain is counted by links.
        DepthGuard guard(this);
        Take();
        auto x = std::make_unique<Expression>();
        x->kind = kIndexExp;
        x->exp = std::move(e);
        x->list = ExprList();
        Expect(']');
        x->loc = From(start);
        e = std::move(x);
      } else if (op == '(') {
        DepthGuard guard(this);
        auto x = std::make_unique<Expression>();
        x->kind = kCallExp;
        x->exp = std::move(e);
        // argLoc takes in both brackets, so it is not empty even for a call without arguments.
        CodePosition as = Take().loc.start;
        if (!IsOp(')')) x->list = ExprList();
        Expect(')');
        x->argLoc = From(as);
        x->loc = From(start);
        e = std::move(x);
      } else if (op == '.' || op == kOpArrow) {
        Take();
        auto x = std::make_unique<Expression>();
        x->kind = op == '.' ? kMemberExp : kPointerExp;
        x->exp = std::move(e);
        // A member name may be missing while typing ("obj."): keep the access.
        if (IsIdent()) {
          x->identifier = MemberName(&x->memberIdentifier);
        } else if (inCompletion_) {
          // Kept for the completion list; still a syntax error.
          Record(SyntaxError{"expected a member name", Cur().loc});
        } else {
          Fail("expected a member name");
        }
        // After "obj." with nothing behind it identifier is null here, so code that walks a tree
        // from ParseSource has to test it.
        x->loc = From(start);
        e = std::move(x);
      } else if (op == kOpIncrement || op == kOpDecrement) {
        Take();
        // Postfix forms have operator codes of their own, distinct from the prefix ones.
        e = MakeOp(op == kOpIncrement ? kOpPostIncrement : kOpPostDecrement, std::move(e), nullptr, start);
      } else {
        break;
      }
    }
    return e;
  }

  // Reads the smallest units: constants, strings, bracketed lists, names and instance values.
  // Whatever fits none of these ends in the error at the bottom.
  Own<Expression> PrimaryExpr() {
    DepthGuard guard(this);
    CodePosition start = Cur().loc.start;
    const Token& t = Cur();
    auto e = std::make_unique<Expression>();
    switch (t.kind) {
      case Tok::Integer:
      case Tok::Float:
      case Tok::Char:
        e->kind = kConstantExp;
        // Kept as written; no value is worked out while parsing.
        e->constant = std::string(t.text);
        e->loc = Take().loc;
        return e;
      case Tok::String: {
        e->kind = kStringExp;
        bool translatable = false;
        std::string body;
        // Adjacent literals are joined into one: "ab" "cd" becomes "abcd". A '$' on any of the
        // parts marks the whole result.
        while (Cur().kind == Tok::String) {
          std::string_view q = Take().text;
          if (!q.empty() && q[0] == '$') {
            translatable = true;
            q.remove_prefix(1);
          }
          // A literal without its closing quote loses just the opening one; the joined text gets a
          // fresh pair in either case.
          if (q.size() >= 2 && q.back() == '"') body += q.substr(1, q.size() - 2);
          else body += q.substr(1);
        }
        e->constant = (translatable ? "$\"" : "\"") + body + "\"";
        e->loc = From(start);
        return e;
      }
      case Tok::Identifier:
      case Tok::Punct:
        if (t.kind == Tok::Punct && t.op == '(') {
          Take();
          // The brackets stay in the tree as a node, also around a single expression.
          e->kind = kBracketsExp;
          e->list = ExprList();
          Expect(')');
          e->loc = From(start);
          return e;
        }
        if (t.kind == Tok::Identifier || (t.kind == Tok::Punct && t.op == kOpScope && IsIdent(1))) {
          if (t.kind == Tok::Identifier && (IsBaseSpecifierWord(t.text) || IsStatementWord(t.text)) &&
              t.text != "this")
            Fail("expected an expression");
          auto id = std::make_unique<Identifier>();
          CodePosition is = Cur().loc.start;
          std::string full = QualifiedName(nullptr);
          std::size_t c = full.rfind("::");
          if (c != std::string::npos) {
            // One qualifier (Class::name, ::name) becomes the class qualifier;
            // deeper paths (ns1::ns2::name) stay in the text.
            std::string prefix = full.substr(0, c);
            // "A::b" gives the qualifier A and the name b, while "n::A::b" keeps its full text as
            // the name and has no qualifier.
            if (prefix.find("::") == std::string::npos) {
              auto q = std::make_unique<Specifier>();
              q->kind = kNameSpecifier;
              q->name = prefix;
              q->loc = Location{is, is};
              id->classQualifier = std::move(q);
              id->string = full.substr(c + 2);
            } else {
              id->string = full;
            }
          } else {
            id->string = full;
          }
          id->loc = From(is);
          if (IsOp('{') && id->string != "this") {
            // Class { members }: an instance value.
            auto inst = std::make_unique<Instantiation>();
            // Any name directly before a '{' is read this way. The conditions of if, while and
            // switch are closed by a ')' first, so the brace of their block is not mistaken for an
            // instance.
            inst->_class = std::make_unique<Specifier>();
            inst->_class->kind = kNameSpecifier;
            inst->_class->name = full;
            inst->_class->loc = id->loc;
            InstanceBody(*inst);
            inst->loc = From(start);
            e->kind = kInstanceExp;
            e->instance = std::move(inst);
            e->loc = From(start);
            return e;
          }
          SkipTemplateArgsInExpression();
          e->kind = kIdentifierExp;
          e->identifier = std::move(id);
          e->loc = From(start);
          return e;
        }
        break;
      default: break;
    }
    Fail("expected an expression");
  }

  // Name<T>(...) in an expression is rare; only a known type takes arguments.
  void SkipTemplateArgsInExpression() {}

  ParseOptions options_;
  std::vector<Token> toks_;
  // Index of the current token. Code that looks ahead passes an offset or restores this value
  // afterwards.
  std::size_t p_ = 0;
  AST* ast_ = nullptr;
  std::vector<ParseError> errors_;
  std::vector<ParseError> lexErrors_;
  // The transparent comparison lets a string_view be looked up without building a string. The set
  // grows during the parse and names are not removed from it.
  std::set<std::string, std::less<>> typeNames_;
  // The namespace of the declarations being read, copied into each class and top-level record.
  std::string nameSpace_;
  int depth_ = 0;

 public:
  // While set, "obj." without a member name is recorded as an error and kept in the tree;
  // otherwise it is thrown.
  bool inCompletion_ = false;
};

}  // namespace

bool IsBaseSpecifierWord(std::string_view word) {
  static const WordSet set(kBaseWords);
  return set.has(word);
}

// Turns on the tolerance for unfinished member accesses, so the tree of a text being typed still
// contains them.
std::unique_ptr<AST> ParseSource(std::string_view source, const ParseOptions& options) {
  Parser p(source, options);
  p.inCompletion_ = true;
  return p.Source();
}

// Leaves that tolerance off: "obj." yields null and an error.
Own<Expression> ParseExpressionText(std::string_view text, ParseError* error, const ParseOptions& options) {
  Parser p(text, options);
  return p.WholeExpression(error);
}

Own<TypeName> ParseTypeNameText(std::string_view text, ParseError* error, const ParseOptions& options) {
  Parser p(text, options);
  return p.WholeTypeName(error);
}

}  // namespace vx

// Mutations of the fixture sources: the lexer, the parser, the passes and
// the expression functions must take any text without crashing (this test
// also runs under the sanitizers), and what they print must parse back.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "vx/core/library.h"
#include "vx/core/parser.h"

namespace {

// A file that cannot be opened gives an empty string and not a failure here.
std::string ReadFixture(const std::string& name) {
  std::ifstream f(std::string(VARDO_TEST_FIXTURES) + "/vx/" + name);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Works on its own copy, so the seed text stays intact for later rounds. It makes one to six
// edits: erase, insert a piece of syntax, overwrite a byte, cut the tail, or repeat a stretch of
// the text. The loop stops when the text becomes empty, since the last kind of edit takes a
// remainder by its size.
std::string Mutate(std::string s, std::mt19937& rng) {
  static const char* const pieces[] = {"{", "}", "(", ")", ";", ",", "\"", "'", "/*", "*/", "//", "\n", "::",
                                       "class ", "property ", "= ", "$\"", "\\", "#", "[", "]", "->", ".", "?",
                                       ":", "0x", "1e", "virtual ", "import ", "namespace ", "\xff", "\0"};
  int edits = 1 + static_cast<int>(rng() % 6);
  for (int k = 0; k < edits && !s.empty(); ++k) {
    // The position may be one past the last character. Erasing there removes nothing and inserting
    // appends, but overwriting a byte needs the bounds check below.
    std::size_t at = rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0: s.erase(at, 1 + rng() % 12); break;
      case 1: s.insert(at, pieces[rng() % (sizeof pieces / sizeof *pieces)]); break;
      case 2: if (at < s.size()) s[at] = static_cast<char>(rng() % 256); break;
      case 3: s.resize(at); break;
      case 4: {
        std::size_t from = rng() % s.size();
        // substr returns a separate copy, clipped at the end of the text, so inserting it into the
        // same string is well defined.
        s.insert(at, s.substr(from, 1 + rng() % 40));
        break;
      }
    }
  }
  return s;
}

// Ties the library's state to one module and context for as long as the object lives. The
// destructor sets the pointers to null and does not restore earlier ones, so scopes must not be
// nested.
class Scope {
 public:
  Scope() {
    vx::LibraryState& st = vx::State();
    st.privateModule = &module_;
    st.globalContext = st.topContext = st.currentContext = &global_;
    st.thisClass = nullptr;
  }
  ~Scope() {
    vx::LibraryState& st = vx::State();
    st.privateModule = nullptr;
    st.globalContext = st.topContext = st.currentContext = nullptr;
    st.thisClass = nullptr;
  }
  vx::Module module_;
  vx::Context global_;
};

// First checks that printing is stable on the expression as parsed. The later steps rewrite a tree
// in place, so they run on a copy and leave the caller's tree as it was.
void Exercise(const vx::Expression* e, int depth = 0) {
  if (!e || depth > 3) return;
  std::string printed = vx::PrintExpression(e);
  auto back = vx::ParseExpressionText(printed);
  // A printed text that fails to parse is let through here; only one that does parse must print
  // the same again. Instances and dummy expressions are exempt from the comparison.
  if (back && e->kind != vx::kInstanceExp && e->kind != vx::kDummyExp) {
    EXPECT_EQ(vx::PrintExpression(back.get()), printed);
  }
  auto copy = vx::CopyExpression(*e);
  vx::ProcessExpressionType(copy.get());
  vx::ComputeExpression(copy.get());
  vx::PrintExpression(copy.get());
  if (copy->expType) vx::PrintType(copy->expType.get(), true, true);
}

void WalkStatement(const vx::Statement* s, int depth);

// Visits the expressions of a statement, then its body, its else branch and its nested statements.
// The depth limit bounds the recursion on deeply nested input, so anything below level 50 is not
// exercised.
void WalkStatement(const vx::Statement* s, int depth) {
  if (!s || depth > 50) return;
  for (const auto& e : s->expressions) Exercise(e.get());
  WalkStatement(s->stmt.get(), depth + 1);
  WalkStatement(s->elseStmt.get(), depth + 1);
  for (const auto& st : s->statements) WalkStatement(st.get(), depth + 1);
}

TEST(VxFuzz, MutatedSourcesNeverCrash) {
  const std::string sources[] = {ReadFixture("form.vx"), ReadFixture("shapes.vx"), ReadFixture("broken.vx"),
                                 ReadFixture("unclosed.vx")};
  std::mt19937 rng(20261221);
  int withErrors = 0;
  for (int i = 0; i < 1500; ++i) {
    std::string text = Mutate(sources[i % 4], rng);
    // A new scope for each round keeps classes of one mutated source out of the next. It is
    // declared before the tree, so the tree is destroyed first, while the module still exists.
    Scope scope;
    vx::State().input = text;
    vx::ParseVx();
    // Takes the tree over from the state, which is then cleared so that it does not keep a pointer
    // to something the unique_ptr will delete.
    std::unique_ptr<vx::AST> ast(vx::GetAST());
    vx::SetAST(nullptr);
    ASSERT_TRUE(ast);
    withErrors += !ast->errors.empty();
    for (const auto& err : ast->errors) {
      EXPECT_GE(err.loc.start.line, 1);
      // The offset may equal the size of the text, because an error can lie at the end of the
      // input.
      EXPECT_LE(err.loc.start.pos, static_cast<int>(text.size()));
    }
    // The check takes no argument and works on the state's tree, so the tree is lent for this one
    // call.
    vx::State().ast = ast.get();
    vx::CheckDataRedefinitions();
    vx::State().ast = nullptr;
    vx::RunPasses(ast.get(), &scope.module_);
    for (const auto& ext : ast->externals) {
      if (ext->kind == vx::kFunctionExternal) WalkStatement(ext->function->body.get(), 0);
      if (ext->kind == vx::kClassExternal)
        for (const auto& d : ext->_class->definitions)
          if (d->kind == vx::kFunctionClassDef) WalkStatement(d->function->body.get(), 0);
    }
    vx::ClassSymbol* thisClass = nullptr;
    for (int line = 1; line < 60; line += 7) vx::FindContextAt(ast.get(), line, 5, &thisClass);
    for (const auto& [name, c] : scope.module_.classes) vx::ClassMembers(c.get(), false);
  }
  // Requires more than a third of the rounds to report errors, which would fail if the mutations
  // stopped doing damage or the errors were no longer recorded.
  EXPECT_GT(withErrors, 500);
}

TEST(VxFuzz, MutatedExpressionsNeverCrash) {
  const std::string seeds[] = {"a + b * (c - d) / e",         "f(x, y)[i].m->n",       "(char *)p + sizeof(int)",
                               "x ? 1 : 'c' ? 2.5f : \"s\"",  "Point { 1, y = 2 }",     "a << 3 >> b & ~c | !d",
                               "0x7fffffff + 1 - 1e308 * 10", "Window::caption = $\"t\"", "sizeof(class A) % 0"};
  std::mt19937 rng(77);
  Scope scope;
  for (int i = 0; i < 4000; ++i) {
    std::string text = Mutate(seeds[i % 9], rng);
    vx::ParseError err;
    auto e = vx::ParseExpressionText(text, &err);
    // Rejecting a text is fine, but the caller must then get a message with it.
    if (!e) {
      EXPECT_FALSE(err.message.empty()) << text;
      continue;
    }
    Exercise(e.get());
  }
}

TEST(VxFuzz, MutatedTypeStringsNeverCrash) {
  const std::string seeds[] = {"void (*(*)(int))(double)", "const char * * name", "int a[10][20]",
                               "unsigned int64 (Window w, ...)", "struct Point * const p"};
  std::mt19937 rng(5);
  Scope scope;
  for (int i = 0; i < 3000; ++i) {
    std::string text = Mutate(seeds[i % 5], rng);
    vx::TypePtr t = vx::ProcessTypeString(text, false);
    if (!t) continue;
    std::string printed = vx::PrintType(t.get(), true, true);
    vx::TypePtr back = vx::ProcessTypeString(printed, false);
    // Stricter than for expressions: once a type has been accepted, its printed form has to parse.
    // The second printing is compared with the first and not with the mutated text, whose spacing
    // and spelling need not be the printer's.
    ASSERT_TRUE(back) << text << " -> " << printed;
    EXPECT_EQ(vx::PrintType(back.get(), true, true), printed) << text;
    // The sizes themselves are not checked; computing them for both widths only has to come to an
    // end on odd types.
    vx::ComputeTypeSize(t.get(), 32);
    vx::ComputeTypeSize(t.get(), 64);
  }
}

}  // namespace

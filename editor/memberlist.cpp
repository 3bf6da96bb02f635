/*
 * Collects the names a completion list offers and prepares unfinished text for the parser. The
 * builders walk class chains, enumerations, the module's class table and the library's contexts,
 * and put what they find into a CompletionRows, where the first entry for a name wins; the order
 * of the calls therefore decides which icon a name gets. FillContextList combines the builders for
 * an identifier position, from narrow sources to wide ones. It reads the context finder's results
 * and the library's current class and contexts, so these must be set up before it is called.
 */
#include "editor/memberlist.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "editor/finders.h"
#include "vx/compilerlibrary.h"
#include "vx/standin/handles.h"

namespace vide {

namespace {

using namespace vx;
using Icon = CodeObjectType;

const CompilerLibrary& Lib() { return compilerLibrary(); }
// The library's entry points may be absent, so this and the wrappers below test the pointer first
// and then act as if there were nothing in scope. The handle returned is read directly as the
// symbol.
const ClassSymbol* ThisClass() {
  auto f = Lib().core().GetThisClass;
  return f ? reinterpret_cast<const ClassSymbol*>(f()) : nullptr;
}
const Context* CurrentContext() {
  auto f = Lib().core().GetCurrentContext;
  return f ? reinterpret_cast<const Context*>(f()) : nullptr;
}
const Context* TopContext() {
  auto f = Lib().core().GetTopContext;
  return f ? reinterpret_cast<const Context*>(f()) : nullptr;
}
void SetThis(const ClassSymbol* c) {
  if (auto f = Lib().core().SetThisClass) f(reinterpret_cast<VxClass*>(const_cast<ClassSymbol*>(c)));
}
// Wraps both types in handles that live only for the call. A null type or an absent entry point
// counts as no match.
bool Match(const TypePtr& source, const TypePtr& dest) {
  auto f = Lib().core().MatchTypes;
  if (!f || !source || !dest) return false;
  VxType s{source}, d{dest};
  return f(&s, &d) != 0;
}

// Gives an enumeration or class symbol the form of a type so that Match can compare it. `c` must
// not be null.
TypePtr MakeTypeForClass(const ClassSymbol* c) {
  auto t = std::make_shared<Type>();
  t->kind = kClassType;
  t->className = c->fullName;
  t->classSymbol = const_cast<ClassSymbol*>(c);
  return t;
}

bool IsEnumClass(const ClassSymbol* c) { return c && c->kind == kEnumClass; }

Icon MemberIcon(const MemberSymbol& m) {
  // Everything except private counts as public here, protected members included.
  const bool isPublic = m.access != kPrivateAccess;
  switch (m.kind) {
    case kMethodSymbol:
      // Tested before access, so a private virtual method also gets the event icon.
      if (m.isVirtual) return Icon::typeEvent;
      return isPublic ? Icon::typeMethod : Icon::typeMethodPrivate;
    case kPropertySymbol:
      return isPublic ? Icon::typeProperty : Icon::typePropertyPrivate;
    default:
      return isPublic ? Icon::typeData : Icon::typeDataPrivate;
  }
}

// A member is listed when it is public or belongs to the unit being edited.
bool Visible(const MemberSymbol& m) {
  // A private member with no owner is hidden, since it cannot be shown to belong to this unit.
  return m.access != kPrivateAccess || (m.owner && !m.owner->imported);
}

// Calls `f` on the class and then on each base, stopping before a system class. The limit of 256
// ends the walk if the base links form a circle. A null start visits nothing.
template <class F>
void WalkClasses(const ClassSymbol* c, F&& f) {
  for (int guard = 0; c && guard < 256 && c->kind != kSystemClass; c = c->base, ++guard) f(*c);
}

}  // namespace

// ---- rows ------------------------------------------------------------------------
void CompletionRows::Add(std::string_view text, CodeObjectType icon) {
  // The insertion into names_ is also the test for duplicates, which is case-sensitive: "size" and
  // "Size" are two rows. A later Add of a listed name does not change its icon.
  if (text.empty() || !names_.insert(std::string(text)).second) return;
  rows_.push_back({std::string(text), icon});
}

// Letters are compared without case first, and bytes only break ties, which gives "Abs", "abs",
// "Bar". Row indices obtained before the sort no longer hold after it.
void CompletionRows::Sort() {
  std::stable_sort(rows_.begin(), rows_.end(), [](const CompletionRow& a, const CompletionRow& b) {
    const int c = strcasecmp(a.text.c_str(), b.text.c_str());
    return c != 0 ? c < 0 : a.text < b.text;
  });
}

// Both containers go together: a name left in names_ would be refused by Add though no row shows
// it.
void CompletionRows::Clear() {
  rows_.clear();
  names_.clear();
}

// Passing the last hit as `after` finds the next one; -1 starts at row 0. An empty word matches
// the first row looked at.
int CompletionRows::FindSubString(std::string_view word, int after) const {
  for (int i = after + 1; i < static_cast<int>(rows_.size()); ++i)
    if (std::string_view(rows_[static_cast<std::size_t>(i)].text).substr(0, word.size()) == word) return i;
  return -1;
}

int CompletionRows::FindSubStringi(std::string_view word) const {
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    const std::string& t = rows_[static_cast<std::size_t>(i)].text;
    // The word is copied because strncasecmp needs no view but a C string, and a string_view need
    // not end in a null.
    if (t.size() >= word.size() && strncasecmp(t.c_str(), std::string(word).c_str(), word.size()) == 0) return i;
  }
  return -1;
}

std::vector<std::size_t> CompletionRows::Longest(std::size_t count) const {
  std::vector<std::size_t> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto longer = [this](std::size_t a, std::size_t b) {
    // Equal lengths fall back to the row index, so the choice does not vary. For "ab", "abcd",
    // "abc" and a count of 2 the result is 1, 2.
    return rows_[a].text.size() != rows_[b].text.size() ? rows_[a].text.size() > rows_[b].text.size() : a < b;
  };
  // Clamped because partial_sort's middle must not lie beyond the end.
  count = std::min(count, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(), longer);
  order.resize(count);
  return order;
}

std::vector<std::string> CompletionRows::Texts() const {
  std::vector<std::string> out;
  for (const auto& r : rows_) out.push_back(r.text);
  return out;
}

// ---- builders --------------------------------------------------------------------------
void AddClassMembers(CompletionRows& rows, const ClassSymbol* start, bool methodsOnly) {
  // The most derived definition of each name is listed: the walk starts at
  // the class itself and skips names already listed.
  WalkClasses(start, [&](const ClassSymbol& c) {
    // Methods come before data within each class. A hidden private member is not listed and so
    // does not block a visible base member of the same name.
    for (const auto& m : c.members)
      if (m->kind == kMethodSymbol && Visible(*m) && !rows.Listed(m->name)) rows.Add(m->name, MemberIcon(*m));
    // Leaves only the lambda; the walk goes on with the base class.
    if (methodsOnly) return;
    for (const auto& m : c.members)
      if (m->kind != kMethodSymbol && Visible(*m) && !rows.Listed(m->name)) rows.Add(m->name, MemberIcon(*m));
  });
}

// Unlike AddClassMembers it does not ask Visible, so private members are listed too. Methods must
// be virtual, and `exceptName` is compared with the other members only.
void AddOverridableMembers(CompletionRows& rows, const ClassSymbol* start, std::string_view exceptName) {
  WalkClasses(start, [&](const ClassSymbol& c) {
    for (const auto& m : c.members) {
      if (m->kind == kMethodSymbol) {
        if (m->isVirtual) rows.Add(m->name, MemberIcon(*m));
      } else if (m->name != exceptName) {
        rows.Add(m->name, MemberIcon(*m));
      }
    }
  });
}

void AddStructTypeMembers(CompletionRows& rows, const Type& type) {
  for (const auto& m : type.members) {
    if (!m) continue;
    // A member without a name that is itself a struct or union has its members reached as if they
    // were the outer type's own, hence the recursion: struct { union { int a; }; int b; } lists a
    // and b.
    if (!m->name.empty()) rows.Add(m->name, Icon::typeData);
    else if (m->kind == kStructType || m->kind == kUnionType) AddStructTypeMembers(rows, *m);
  }
}

// Types other than class, struct and union add nothing, pointers included, so a caller with a
// pointer has to pass the type it points to.
void AddTypeMembers(CompletionRows& rows, const TypePtr& type) {
  if (!type) return;
  if (type->kind == kClassType) {
    const ClassSymbol* c = type->classSymbol;
    // A type may carry just its class name; the symbol is then looked up. If that fails too,
    // AddClassMembers gets null and adds nothing.
    if (!c && Lib().core().FindClass && !type->className.empty())
      c = reinterpret_cast<const ClassSymbol*>(Lib().core().FindClass(type->className.c_str()));
    AddClassMembers(rows, c, false);
  } else if (type->kind == kStructType || type->kind == kUnionType) {
    AddStructTypeMembers(rows, *type);
  }
}

void AddEnumValues(CompletionRows& rows, const ClassSymbol* c) {
  std::vector<const ClassSymbol*> chain;
  // Gathered from the derived enumeration to its base and listed in reverse, so the inherited
  // values come first. The chain ends at the first class that is not an enumeration.
  for (const ClassSymbol* k = c; k && chain.size() < 256 && IsEnumClass(k); k = k->base) chain.push_back(k);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& v : (*it)->enumValues) rows.Add(v.name, Icon::typeEnumValue);
}

bool AddMatchingEnums(CompletionRows& rows, const Module* module, const TypePtr& dest) {
  if (!module || !dest || dest->kind == kPointerType || dest->kind == kEllipsisType) return false;
  if (dest->kind == kClassType && dest->classObjectType != 0) return false;
  // The result tells whether rows were really added: an enumeration that matches but whose values
  // are all listed already does not count.
  const std::size_t before = rows.size();
  for (const auto& [name, c] : module->classes) {
    if (!IsEnumClass(c.get())) continue;
    // The destination's own enumeration is left to the caller; FillContextList adds it in its
    // third step.
    if (dest->kind == kClassType && dest->classSymbol == c.get()) continue;
    if (c->dataTypeString == "char *" || c->name == "bool") continue;
    TypePtr t = MakeTypeForClass(c.get());
    if (Match(t, dest)) AddEnumValues(rows, c.get());
  }
  return rows.size() != before;
}

void AddMatchingMethods(CompletionRows& rows, const ClassSymbol* start, const TypePtr& functionType) {
  WalkClasses(start, [&](const ClassSymbol& c) {
    for (const auto& m : c.members) {
      // The cheap tests come first, so no function type is built for a member that cannot be
      // listed anyway.
      if (m->kind != kMethodSymbol || !Visible(*m) || rows.Listed(m->name)) continue;
      TypePtr t = FunctionTypeOf(MemberTypeOf(m.get()));
      if (t && functionType && Match(t, functionType)) rows.Add(m->name, MemberIcon(*m));
    }
  });
}

// The module's classes carry their full name space, and the levels below are derived from those
// strings, so a name space without classes does not appear.
void AddNameSpace(CompletionRows& rows, const Module* module, std::string_view qualifier, bool withClasses,
                  bool nested) {
  if (!module) return;
  std::string ns(qualifier);
  for (std::size_t dot; (dot = ns.find('.')) != std::string::npos;) ns.replace(dot, 1, "::");
  for (const auto& [name, c] : module->classes) {
    if (c->kind == kSystemClass) continue;
    const std::string& cns = c->nameSpace;
    if (withClasses && cns == ns)
      rows.Add(c->name, c->kind == kUnitClass || c->kind == kEnumClass ? Icon::typeDataType : Icon::typeClass);
    // Name spaces one level below `ns`.
    if (cns.size() > ns.size() && (ns.empty() || (cns.compare(0, ns.size(), ns) == 0 && cns.compare(ns.size(), 2, "::") == 0))) {
      // With `ns` "a::b", a class in "a::b::c::d" leaves "c::d", cut to "c". The test for "::"
      // right after the prefix keeps "a::bc" from passing as a child of "a::b".
      std::string rest = cns.substr(ns.empty() ? 0 : ns.size() + 2);
      const std::size_t sep = rest.find("::");
      if (sep != std::string::npos) rest.resize(sep);
      if (withClasses && !rows.Listed(rest)) rows.Add(rest, Icon::typeNameSpace);
      (void)nested;
    }
  }
}

// Each step either returns, when its source is the whole answer, or adds rows and lets the next
// one run. `fromTrigger` holds back the wide listing of everything in scope.
void FillContextList(CompletionRows& rows, const Module* module, const Expression* exp, bool fromTrigger,
                     std::string_view word, const Identifier* id) {
  const FindCtxState& ctx = FindCtxResults();
  // Null when the type is flagged as carrying no expectation, which turns off steps 2 and 3. Step
  // 5 reads exp->destType itself and is not affected.
  TypePtr dest = exp && exp->destType && !(exp->destType->flags & kTypeNoExpectation) ? exp->destType : nullptr;
  bool emptyQualifier = false;

  // 1. Qualified names.
  if (exp && (exp->kind == kIdentifierExp || (exp->kind == kMemberExp && exp->identifier))) {
    const Identifier* qid = exp->kind == kIdentifierExp ? id : exp->identifier.get();
    if (qid && qid->classQualifier) {
      // A named qualifier settles the list: values for an enumeration, methods for another class.
      // It returns even if the class is not found, so names that cannot follow the qualifier are
      // not offered.
      if (!qid->classQualifier->name.empty()) {
        const ClassSymbol* c = nullptr;
        if (Lib().core().FindClass)
          c = reinterpret_cast<const ClassSymbol*>(Lib().core().FindClass(qid->classQualifier->name.c_str()));
        if (c && IsEnumClass(c)) AddEnumValues(rows, c);
        else if (c) AddClassMembers(rows, c, true);
        return;
      }
      // An empty qualifier, as in "::x", means the outermost scope: the current class is cleared
      // before steps 5 and 7 ask for it, and the context walk starts at the top.
      SetThis(nullptr);
      emptyQualifier = true;
    } else if (qid) {
      // The last separator is the one that counts: "a::b::Fo" lists the name space "a::b".
      const std::size_t sep = qid->string.rfind("::");
      if (sep != std::string::npos) {
        AddNameSpace(rows, module, std::string_view(qid->string).substr(0, sep), true, false);
        return;
      }
    }
  }

  // 2. Destination type: the enumerations whose values fit.
  bool filled = false;
  if (module && dest) {
    const TypeKind k = dest->kind;
    if (k == kClassType || k == kStructType || k == kUnionType || k == kEnumType || k == kDummyType ||
        k == kTemplateType || k == kBoolType || (k == kPointerType && dest->type && dest->type->kind != kVoidType))
      AddMatchingEnums(rows, module, dest);
  }
  // 3. An enumeration destination lists its values.
  if (dest && dest->kind == kClassType && IsEnumClass(dest->classSymbol)) {
    AddEnumValues(rows, dest->classSymbol);
    if (ctx.ctxMemberClass) AddOverridableMembers(rows, ctx.ctxMemberClass, {});
    // Holds only while the typed word begins one of the rows. With Red and Green listed and "x"
    // typed, step 4 clears it and the scope is added after all, so a variable can be completed
    // where an enumeration is expected.
    filled = true;
  } else if (dest && dest->kind == kEnumType) {
    for (const auto& v : dest->enumValues) rows.Add(v.name, Icon::typeEnumValue);
    if (ctx.ctxMemberClass) AddOverridableMembers(rows, ctx.ctxMemberClass, {});
    filled = true;
  } else if (!fromTrigger && ctx.ctxMemberClass) {
    AddOverridableMembers(rows, ctx.ctxMemberClass, word);
  }
  // 4.
  if (!word.empty() && rows.FindSubString(word) < 0) filled = false;
  // 5.
  if (ctx.ctxMemberClass) return;
  // Where a function is expected, methods of the current class with a matching type are the whole
  // answer. Without a current class the wider steps still run.
  if (exp && exp->destType && exp->destType->kind == kFunctionType && ThisClass()) {
    AddMatchingMethods(rows, ThisClass(), exp->destType);
    return;
  }
  // 6.
  if (filled || fromTrigger) return;
  // 7. Everything in scope.
  if (const ClassSymbol* k = ThisClass()) AddClassMembers(rows, k, false);
  const Context* top = TopContext();
  int guard = 0;
  // From the innermost context outwards, so a local name is listed with its own icon before an
  // outer one it shadows. The limit guards against parent links that form a circle.
  for (const Context* c = emptyQualifier ? top : CurrentContext(); c && guard < 1000; c = c->parent, ++guard) {
    for (const auto& s : c->symbols) {
      if (!s || rows.Listed(s->string)) continue;
      Icon icon = Icon::typeData;
      if (s->type && s->type->kind == kFunctionType) icon = Icon::typeMethod;
      else if (s->type && s->type->kind == kEnumType) icon = Icon::typeEnumValue;
      rows.Add(s->string, icon);
    }
    if (!emptyQualifier)
      for (const auto& s : c->types) {
        if (!s || rows.Listed(s->string)) continue;
        Icon icon = Icon::typeDataType;
        if (s->type && s->type->kind == kFunctionType) icon = Icon::typeMethod;
        else if (s->type && s->type->kind == kClassType)
          icon = s->registered && (s->registered->kind == kUnitClass || s->registered->kind == kEnumClass)
                     ? Icon::typeDataType
                     : Icon::typeClass;
        rows.Add(s->string, icon);
      }
    // The top context is the last one read, even if it has a parent.
    if (c == top) break;
  }
  // 8. Name spaces and classes.
  AddNameSpace(rows, module, {}, !emptyQualifier, false);
  // 9.
  for (const char* builtin : {"Min", "Max", "Abs", "Sgn"}) rows.Add(builtin, Icon::typeMethod);
}

int WordStart(std::string_view line, int pos) {
  // A position past the end is clamped to the line's length. For "x = foo" and 7 the result is 4;
  // when no word ends at the position, the position itself comes back.
  int start = std::min(pos, static_cast<int>(line.size()));
  while (start > 0) {
    const unsigned char c = static_cast<unsigned char>(line[static_cast<std::size_t>(start - 1)]);
    if (!std::isalnum(c) && c != '_') break;
    --start;
  }
  return start;
}

std::string CompletionText(std::string_view text, std::size_t caret) {
  caret = std::min(caret, text.size());
  std::size_t p = caret;
  while (p > 0 && (text[p - 1] == ' ' || text[p - 1] == '\t')) --p;
  // At the start of the text a newline stands in, which is not among the characters that call for
  // an operand.
  const unsigned char prev = p > 0 ? static_cast<unsigned char>(text[p - 1]) : '\n';
  // Brackets the statement left open, innermost last.
  std::string open;
  int depth = 0;
  // Scans backwards to the start of the statement. `depth` counts brackets already closed, so
  // their openers are not taken as open, and a ';' or brace inside such a pair does not end the
  // scan.
  for (std::size_t i = p; i > 0; --i) {
    const char c = text[i - 1];
    if (c == ')' || c == ']') ++depth;
    else if (c == '(' || c == '[') {
      if (depth > 0) --depth;
      else open += c;
    } else if ((c == ';' || c == '{' || c == '}') && depth == 0) {
      break;
    }
  }
  // The last character before the caret decides; '>' covers "->" and ':' covers "::". For "f(a, "
  // it is the comma, and the result is "f(a, __vx_caret);".
  const bool operandMissing = std::string_view(".>:(,=?[+-*/%&|^!<~").find(static_cast<char>(prev)) != std::string_view::npos;
  if (!operandMissing && open.empty()) return std::string(text);
  std::size_t lineEnd = text.find('\n', caret);
  if (lineEnd == std::string_view::npos) lineEnd = text.size();
  // Closers and ';' are added only if the rest of the line is blank, since text after the caret
  // may already hold them.
  bool restBlank = true;
  for (std::size_t i = caret; i < lineEnd; ++i) restBlank &= text[i] == ' ' || text[i] == '\t' || text[i] == '\r';
  std::string out(text.substr(0, caret));
  if (operandMissing) out += completionPlaceholder;
  if (restBlank) {
    // The backward scan met the innermost bracket first, so going front to back closes them in the
    // right order: "f(a[" has "[(" in `open` and gets "])".
    for (auto it = open.begin(); it != open.end(); ++it) out += *it == '(' ? ')' : ']';
    out += ';';
  }
  // What follows the caret moves by the length inserted, but no newline is added, so line numbers
  // stay valid throughout.
  out += text.substr(caret);
  return out;
}

// WordStart does not make this test itself, so a caller has to ask here about the word it found.
// The whole word is compared, with case.
bool IsKeywordWord(std::string_view w) {
  return w == "case" || w == "return" || w == "delete" || w == "new" || w == "renew";
}

}  // namespace vide

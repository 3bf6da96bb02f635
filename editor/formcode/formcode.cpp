/*
 * Turns form designer changes into edits of the source text, so that everything outside the
 * touched spans stays byte for byte as written. WriteFormChanges takes the changes one at a time:
 * a Planner looks up the class and object in the syntax tree and records edits at tree positions,
 * ApplyTextEdits carries them out, and the result is parsed again. Positions belong to exactly one
 * text, so a tree must never outlive the text it was parsed from. Any error drops the whole batch
 * and hands back the original source. The free functions near the end produce names and literals
 * in source form.
 */
#include "editor/formcode/formcode.h"

#include "vx/core/lexer.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

namespace vide {
namespace {

using vx::ClassDef;
using vx::ClassDefinition;
using vx::ClassFunction;
using vx::Instantiation;
using vx::MemberInit;
using vx::MembersInit;

// The cast matters: std::isspace is undefined for negative values, which a plain char holds for
// bytes above 127 where char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Words that can never name an object.
bool IsReservedWord(std::string_view w) {
  // The views point at string literals, which live as long as the program, so the static set never
  // dangles.
  static const std::set<std::string_view> words = {
      "this", "null", "true", "false", "class", "struct", "enum", "union", "property", "public", "private",
      "import", "namespace", "define", "return", "if", "else", "while", "do", "for", "switch", "case",
      "default", "break", "continue", "goto", "new", "renew", "delete", "sizeof", "virtual", "static",
      "typed_object", "any_object", "watch", "firewatchers", "stopwatching", "asm"};
  return words.count(w) != 0 || vx::IsBaseSpecifierWord(w);
}

// The result of one planning pass. Edit positions all refer to the text before any of the pass's
// edits; a non-empty error means the edits are to be ignored.
struct Plan {
  std::vector<TextEdit> edits;
  bool again = false;  // the change needs another pass over the re-parsed text
  std::string error;
};

// Plans a single change against one text and its tree and changes neither. It holds a view and a
// reference, so both must outlive it. The planning methods look things up and check names first
// and then record edits; they report failure through Fail, and Run reads the outcome from
// plan_.error rather than from their return values.
class Planner {
 public:
  Planner(std::string_view text, const vx::AST& ast) : text_(text), ast_(ast) {}

  Plan Run(const FormChange& c);

 private:
  std::string_view text_;
  const vx::AST& ast_;
  Plan plan_;

  // Returns false so that a planning method can record the message and leave in one statement.
  bool Fail(std::string message) {
    plan_.error = std::move(message);
    return false;
  }
  // Start is inclusive and end exclusive; equal positions make an insertion and empty text a
  // deletion. Edits of one plan must not overlap, because they are applied independently from back
  // to front.
  void Replace(int start, int end, std::string text) { plan_.edits.push_back({start, end, std::move(text)}); }
  void Insert(int at, std::string text) { Replace(at, at, std::move(text)); }
  std::string Text(const vx::Location& loc) const {
    return std::string(text_.substr(loc.start.pos, loc.end.pos - loc.start.pos));
  }
  // Yields a NUL character outside the text, so callers can look at a neighbouring position
  // without a bounds check of their own.
  char At(int pos) const { return pos >= 0 && pos < static_cast<int>(text_.size()) ? text_[pos] : '\0'; }
  // Start of the white space run that ends at `pos`.
  int SpaceBefore(int pos) const {
    while (pos > 0 && IsSpace(text_[pos - 1])) --pos;
    return pos;
  }
  // The line break before `pos` when only blanks stand between them, so
  // that removing from there takes the member's line and keeps blank lines
  // around it; otherwise the white space before `pos`.
  int LineStart(int pos) const {
    int p = pos;
    while (p > 0 && (text_[p - 1] == ' ' || text_[p - 1] == '\t')) --p;
    // Something other than blanks shares the line, or the text starts here, so there is no line
    // break of its own to take.
    if (p == 0 || text_[p - 1] != '\n') return SpaceBefore(pos);
    --p;
    // Takes the carriage return along with the line feed, otherwise a lone one would stay behind
    // in CRLF text.
    return p > 0 && text_[p - 1] == '\r' ? p - 1 : p;
  }
  int SpaceAfter(int pos) const {
    while (pos < static_cast<int>(text_.size()) && IsSpace(text_[pos])) ++pos;
    return pos;
  }

  // A definition without a block, such as a forward declaration, is passed over, since the edits
  // need a body to work in. The first match wins.
  const ClassDefinition* FindClass(std::string_view name) const {
    for (auto& e : ast_.externals)
      if (e->kind == vx::kClassExternal && e->_class && e->_class->name == name && !e->_class->blockStart.empty())
        return e->_class.get();
    return nullptr;
  }
  // Null for every member that is not an object instance, which makes it both the test and the
  // accessor for instances.
  static const Instantiation* InstanceOf(const ClassDef& d) {
    if (d.kind != vx::kDeclarationClassDef || !d.decl || d.decl->kind != vx::kInstDeclaration) return nullptr;
    return d.decl->inst.get();
  }
  // Empty for an unnamed instance; callers rely on this to tell the two kinds apart.
  static std::string InstanceName(const Instantiation& inst) {
    return inst.exp && inst.exp->identifier ? inst.exp->identifier->string : std::string();
  }
  // The check for an empty name keeps a blank request from matching the first unnamed instance.
  static const ClassDef* FindInstanceDef(const ClassDefinition& cls, std::string_view name) {
    for (auto& d : cls.definitions)
      if (auto* inst = InstanceOf(*d); inst && !name.empty() && InstanceName(*inst) == name) return d.get();
    return nullptr;
  }
  // The index counts instances alone, from zero: with a method, object A, a data member and object
  // B, index 1 is B. The counter drops only on instances because the test for one comes first. A
  // negative index finds nothing.
  static const ClassDef* InstanceDefAt(const ClassDefinition& cls, int index) {
    for (auto& d : cls.definitions)
      if (InstanceOf(*d) && index-- == 0) return d.get();
    return nullptr;
  }
  // A name takes precedence over the index; the index is how unnamed instances are reached.
  const ClassDef* Target(const ClassDefinition& cls, const FormChange& c) const {
    return c.object.empty() ? InstanceDefAt(cls, c.objectIndex) : FindInstanceDef(cls, c.object);
  }
  static std::string FunctionName(const ClassFunction& f) {
    const vx::Identifier* id = vx::GetDeclId(f.declarator.get());
    return id ? id->string : std::string();
  }
  // On a match, `def` also receives the enclosing member, whose location is what callers delete
  // when the whole function has to go. It is left untouched when nothing matches.
  static const ClassFunction* FindClassFunction(const ClassDefinition& cls, std::string_view name, const ClassDef** def = nullptr) {
    for (auto& d : cls.definitions)
      if (d->kind == vx::kFunctionClassDef && d->function && FunctionName(*d->function) == name) {
        if (def) *def = d.get();
        return d->function.get();
      }
    return nullptr;
  }
  static const MembersInit* FindInstanceFunction(const Instantiation& inst, std::string_view name) {
    for (auto& g : inst.members)
      if (g->kind == vx::kMethodMembersInit && g->function && FunctionName(*g->function) == name) return g.get();
    return nullptr;
  }
  // Names used in the class: its instances, data members and functions.
  static std::set<std::string> UsedNames(const ClassDefinition& cls) {
    std::set<std::string> names;
    for (auto& d : cls.definitions) {
      if (auto* inst = InstanceOf(*d)) {
        names.insert(InstanceName(*inst));
      } else if (d->kind == vx::kDeclarationClassDef && d->decl) {
        for (auto& id : d->decl->declarators)
          if (auto* i = vx::GetDeclId(id->declarator.get())) names.insert(i->string);
      } else if (d->kind == vx::kFunctionClassDef && d->function) {
        names.insert(FunctionName(*d->function));
      } else if (d->kind == vx::kPropertyClassDef && d->propertyDef && d->propertyDef->id) {
        names.insert(d->propertyDef->id->string);
      }
    }
    // Unnamed instances and functions without an identifier put an empty string in the set.
    names.erase("");
    return names;
  }

  // Points into the FormChange being run, so it is valid only during Run.
  const std::vector<std::string>* taken_ = nullptr;

  // Accepts a name that is well formed, not reserved, and unused by the caller's taken names, the
  // class's members and the class itself. `except` is the object's present name, so renaming to
  // the same name passes before the clash tests can find the object itself.
  bool CheckNewName(const ClassDefinition& cls, std::string_view name, std::string_view except) {
    if (!IsValidObjectName(name) || IsReservedWord(name)) return Fail("invalid name: " + std::string(name));
    if (name == except) return true;
    if (taken_)
      for (auto& t : *taken_)
        if (t == name) return Fail("the name " + std::string(name) + " is already used");
    if (UsedNames(cls).count(std::string(name)) || name == cls.name)
      return Fail("the name " + std::string(name) + " is already used in " + cls.name);
    return true;
  }

  // Where an assignment of `name` lives.
  struct Assignment {
    const std::vector<std::unique_ptr<MemberInit>>* list = nullptr;
    std::size_t index = 0;
    vx::Location group;  // the whole block or data group
    bool classBlock = false;
  };
  // Matches a single identifier only: an assignment to a dotted path such as `font.size` has two
  // and does not count as one of `size` or of `font`.
  static bool Names(const MemberInit& m, std::string_view name) {
    return m.identifiers.size() == 1 && m.identifiers[0]->string == name;
  }
  // Without an instance it searches the class's default property blocks, otherwise the data groups
  // of the instance. The first match is returned with its list and position, so that
  // RemoveAssignment can see the neighbours. The list pointer leads into the tree and is good only
  // as long as the tree.
  std::optional<Assignment> FindAssignment(const ClassDefinition& cls, const Instantiation* inst,
                                           const std::function<bool(const MemberInit&)>& match) const {
    if (!inst) {
      for (auto& d : cls.definitions)
        if (d->kind == vx::kDefaultPropertiesClassDef)
          for (std::size_t i = 0; i < d->defProperties.size(); ++i)
            if (match(*d->defProperties[i])) return Assignment{&d->defProperties, i, d->loc, true};
      return std::nullopt;
    }
    for (auto& g : inst->members)
      if (g->kind == vx::kDataMembersInit)
        for (std::size_t i = 0; i < g->dataMembers.size(); ++i)
          if (match(*g->dataMembers[i])) return Assignment{&g->dataMembers, i, g->loc, false};
    return std::nullopt;
  }

  // Removes one assignment together with exactly one separator. From `a = 1, b = 2`, dropping a
  // cuts up to the start of b and leaves `b = 2`; dropping b cuts from the end of a and leaves `a
  // = 1`. A sole assignment takes its whole group with it, since an empty group would leave a
  // stray terminator.
  void RemoveAssignment(const Assignment& a) {
    const auto& list = *a.list;
    if (list.size() == 1) {
      Replace(SpaceBefore(a.group.start.pos), a.group.end.pos, "");
    } else if (a.index + 1 < list.size()) {
      Replace(list[a.index]->realLoc.start.pos, list[a.index + 1]->realLoc.start.pos, "");
    } else {
      Replace(list[a.index - 1]->realLoc.end.pos, list[a.index]->realLoc.end.pos, "");
    }
  }

  bool SetProperty(const ClassDefinition& cls, const Instantiation* inst, const std::string& name, const std::string& value);
  bool ClearProperty(const ClassDefinition& cls, const Instantiation* inst, const std::string& name);
  bool AddObject(const ClassDefinition& cls, const FormChange& c);
  bool RenameObject(const ClassDefinition& cls, const FormChange& c);
  bool DeleteObject(const ClassDefinition& cls, const FormChange& c);
  bool AddMethod(const ClassDefinition& cls, const Instantiation* inst, const FormChange& c);
  bool DeleteMethod(const ClassDefinition& cls, const Instantiation* inst, const FormChange& c);
  bool DetachMethod(const ClassDefinition& cls, const Instantiation* inst, const FormChange& c);
  bool OverrideMethod(const ClassDefinition& cls, const Instantiation* inst, const FormChange& c);
  void AddToInstance(const Instantiation& inst, const std::string& member);
  int ClassEnd(const ClassDefinition& cls) const;
  std::string FunctionText(const ClassFunction& f, const std::string& newName, int indentDelta) const;
};

// The point after the last member, or just after the opening brace when the class is empty. New
// members go here, ahead of whatever white space precedes the closing brace.
int Planner::ClassEnd(const ClassDefinition& cls) const {
  if (!cls.definitions.empty()) return cls.definitions.back()->loc.end.pos;
  return cls.blockStart.end.pos;
}

// Overwrites the value where the property is already assigned, and otherwise adds an assignment.
// `value` goes into the text verbatim, so it must already be source code, with quotes and suffixes
// in place. An empty value is refused because it would leave an assignment with no right side.
bool Planner::SetProperty(const ClassDefinition& cls, const Instantiation* inst, const std::string& name,
                          const std::string& value) {
  if (value.empty()) return Fail("no value for " + name);
  if (auto a = FindAssignment(cls, inst, [&](const MemberInit& m) { return Names(m, name); })) {
    const MemberInit& m = *(*a->list)[a->index];
    Replace(m.initializer->loc.start.pos, m.initializer->loc.end.pos, value);
    return true;
  }
  // A new class property becomes a statement of its own directly after the opening brace, ahead of
  // all other members.
  if (!inst) {
    Insert(cls.blockStart.end.pos, "\n   " + name + " = " + value + ";");
    return true;
  }
  // Joining an existing group needs just a comma: `{ x = 1 }` becomes `{ x = 1, y = 2 }`.
  // Inserting right after the last assignment keeps a terminating semicolon behind the new one.
  for (auto& g : inst->members)
    if (g->kind == vx::kDataMembersInit && !g->dataMembers.empty()) {
      Insert(g->dataMembers.back()->realLoc.end.pos, ", " + name + " = " + value);
      return true;
    }
  // Reached only when there is no data group to join, so members still present here mean that
  // something else follows the new assignment, and a semicolon has to part them.
  bool methods = !inst->members.empty();
  int open = inst->insideLoc.start.pos;
  bool multiLine = Text(inst->insideLoc).find('\n') != std::string::npos;
  std::string text = (multiLine ? "\n      " : " ") + name + " = " + value + (methods ? ";" : "");
  // `{}` has no blank before its brace, so one is added to give `{ x = 1 }`; in `{ }` the existing
  // blank already serves.
  if (!multiLine && At(open) == '}') text += " ";
  Insert(open, text);
  return true;
}

// A property that is not assigned counts as success with no edits, so clearing twice does no harm.
bool Planner::ClearProperty(const ClassDefinition& cls, const Instantiation* inst, const std::string& name) {
  auto a = FindAssignment(cls, inst, [&](const MemberInit& m) { return Names(m, name); });
  if (!a) return true;  // already the default
  RemoveAssignment(*a);
  return true;
}

// Here `name` is the class of the new object and `value` its own name; without one, a free name is
// generated. The object goes after the one named in `after`, or else last in the class.
bool Planner::AddObject(const ClassDefinition& cls, const FormChange& c) {
  if (!IsValidObjectName(c.name)) return Fail("invalid class name: " + c.name);
  std::string name = c.value.empty() ? FreeObjectName(cls, c.name) : c.value;
  if (!CheckNewName(cls, name, {})) return false;
  int at = ClassEnd(cls);
  // The first object after other members stands apart from them by a blank line.
  std::string separator = "\n   ";
  if (!c.after.empty()) {
    const ClassDef* d = FindInstanceDef(cls, c.after);
    if (!d) return Fail("no object " + c.after + " in " + cls.name);
    at = d->loc.end.pos;
  } else if (!cls.definitions.empty() && !InstanceOf(*cls.definitions.back())) {
    separator = "\n\n   ";
  }
  Insert(at, separator + c.name + " " + name + " { };");
  return true;
}

// With neither an object name nor an index the class itself is renamed, otherwise one of its
// instances. Only the declared name is edited; mentions elsewhere in the text stay as they are.
bool Planner::RenameObject(const ClassDefinition& cls, const FormChange& c) {
  if (c.object.empty() && c.objectIndex < 0) {
    if (c.value.empty() || c.value == cls.name) return true;
    if (!IsValidObjectName(c.value) || IsReservedWord(c.value)) return Fail("invalid name: " + c.value);
    if (FindClass(c.value)) return Fail("the name " + c.value + " is already used by a class");
    Replace(cls.nameLoc.start.pos, cls.nameLoc.end.pos, c.value);
    return true;
  }
  const ClassDef* d = Target(cls, c);
  if (!d) return Fail("no object " + c.object + " in " + cls.name);
  const Instantiation& inst = *InstanceOf(*d);
  if (inst.nameLoc.empty()) {
    // An unnamed instance gets its name after the class name.
    if (c.value.empty()) return true;
    if (!CheckNewName(cls, c.value, {})) return false;
    Insert(inst._class->loc.end.pos, " " + c.value);
    return true;
  }
  // An empty value turns a named instance into an unnamed one. One blank after the name goes too,
  // so `Button b { }` becomes `Button { }` and not a version with two blanks.
  if (c.value.empty()) {
    int end = inst.nameLoc.end.pos;
    if (At(end) == ' ' || At(end) == '\t') ++end;
    Replace(inst.nameLoc.start.pos, end, "");
    return true;
  }
  if (!CheckNewName(cls, c.value, c.object)) return false;
  Replace(inst.nameLoc.start.pos, inst.nameLoc.end.pos, c.value);
  return true;
}

// Cuts from the line break before the object, so its line disappears while blank lines around it
// remain. Methods and assignments elsewhere that mention the object are not touched.
bool Planner::DeleteObject(const ClassDefinition& cls, const FormChange& c) {
  const ClassDef* d = Target(cls, c);
  if (!d) return Fail("no object " + c.object + " in " + cls.name);
  Replace(LineStart(d->loc.start.pos), d->loc.end.pos, "");
  return true;
}

namespace {
std::string Indent(int n) { return std::string(n, ' '); }
}  // namespace

// "Type Name(params)\n{\n\n<body>}" at `indent`.
std::string MethodText(const std::string& name, const MethodSignature& s, int indent) {
  std::string t = s.returnType + " ";
  if (!s.thisClass.empty() && !s.isStatic) t += s.thisClass + "::";
  t += name + "(";
  std::string args;
  for (std::size_t i = 0; i < s.parameters.size(); ++i) {
    if (i) t += ", ";
    t += s.parameters[i].first;
    if (!s.parameters[i].second.empty()) t += " " + s.parameters[i].second;
    // Collects the argument names for the base call. `void` and unnamed parameters have nothing to
    // pass on.
    if (s.parameters[i].first != "void" && !s.parameters[i].second.empty()) {
      if (!args.empty()) args += ", ";
      args += s.parameters[i].second;
    }
  }
  t += ")\n" + Indent(indent) + "{\n\n";
  bool isVoid = s.returnType == "void";
  // A base method is called with the same arguments and its result returned, so a fresh override
  // behaves like the inherited method. Without a base, non-void methods need some return value:
  // true for bool and 0 for the rest.
  if (!s.baseClass.empty())
    t += Indent(indent + 3) + (isVoid ? "" : "return ") + s.baseClass + "::" + name + "(" + args + ");\n";
  else if (s.returnType == "bool")
    t += Indent(indent + 3) + "return true;\n";
  else if (!isVoid)
    t += Indent(indent + 3) + "return 0;\n";
  t += Indent(indent) + "}";
  return t;
}

// Puts `member` (already indented for its first line at 6) last in the
// instance's block; a one-line block becomes a multi-line one.
void Planner::AddToInstance(const Instantiation& inst, const std::string& member) {
  int open = inst.insideLoc.start.pos - 1;
  int close = inst.insideLoc.end.pos;
  int contentStart = SpaceAfter(open + 1);
  int contentEnd = SpaceBefore(close);
  bool multiLine = Text(inst.insideLoc).find('\n') != std::string::npos;
  bool unterminated = false;
  // A trailing data group may lack its semicolon when it was last in the block. Now that a method
  // follows it, one must be supplied.
  if (!inst.members.empty()) {
    const MembersInit& last = *inst.members.back();
    unterminated = last.kind == vx::kDataMembersInit && At(last.loc.end.pos - 1) != ';';
  }
  if (!multiLine && contentEnd > contentStart) {
    int before = SpaceBefore(open);
    // The brace moves to a line of its own unless a line break already stands before it.
    if (text_.substr(before, open - before).find('\n') == std::string_view::npos) Replace(before, open, "\n   ");
    Replace(open + 1, contentStart, "\n      ");
  }
  // Nothing but white space lies between the braces: scanning forward from the opening brace meets
  // or passes the point reached by scanning back from the closing one. The whole gap is replaced
  // at once.
  if (contentEnd <= contentStart) {
    int before = SpaceBefore(open);
    if (!multiLine && text_.substr(before, open - before).find('\n') == std::string_view::npos)
      Replace(before, open, "\n   ");
    Replace(open + 1, close, "\n      " + member + "\n   ");
    return;
  }
  Replace(contentEnd, close, std::string(unterminated ? ";" : "") + "\n\n      " + member + "\n   ");
}

// Adding a method that exists already succeeds without edits, so existing bodies are never
// overwritten. A class method is appended after the last member at indent 3, an instance method
// inside the object's block at indent 6.
bool Planner::AddMethod(const ClassDefinition& cls, const Instantiation* inst, const FormChange& c) {
  if (!IsValidObjectName(c.name)) return Fail("invalid method name: " + c.name);
  if (!inst) {
    if (FindClassFunction(cls, c.name)) return true;  // already implemented
    Insert(ClassEnd(cls), "\n\n   " + MethodText(c.name, c.signature, 3));
    return true;
  }
  if (FindInstanceFunction(*inst, c.name)) return true;
  AddToInstance(*inst, MethodText(c.name, c.signature, 6));
  return true;
}

// The function's text, its declared name replaced and every line after the
// first shifted by `indentDelta` columns (a negative delta removes at most
// that many leading spaces).
std::string Planner::FunctionText(const ClassFunction& f, const std::string& newName, int indentDelta) const {
  const vx::Identifier* id = vx::GetDeclId(f.declarator.get());
  int start = f.loc.start.pos;
  std::string t = Text(f.loc);
  // Offsets are made relative to the function's own text. A qualifier in front of the name is
  // replaced with it, so `newName` must bring its own if one is wanted.
  if (id && !newName.empty()) {
    int s = (id->classQualifier && !id->classQualifier->loc.empty() ? id->classQualifier->loc.start.pos : id->loc.start.pos) - start;
    int e = id->loc.end.pos - start;
    t.replace(s, e - s, newName);
  }
  std::string out;
  std::size_t i = 0;
  bool first = true;
  while (i <= t.size()) {
    std::size_t nl = t.find('\n', i);
    std::string line = t.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
    if (!first) {
      // Empty lines stay empty instead of gaining trailing blanks. When shifting left the loop
      // stops at the first character that is not a space, so with a delta of -3 a line indented by
      // two loses just those two.
      if (indentDelta > 0 && !line.empty()) line.insert(0, Indent(indentDelta));
      for (int k = 0; k < -indentDelta && !line.empty() && line[0] == ' '; ++k) line.erase(0, 1);
    }
    out += line;
    first = false;
    if (nl == std::string::npos) break;
    out += '\n';
    i = nl + 1;
  }
  return out;
}

// For the class, removes the function and the assignments that use it as a handler; for an
// instance, removes the method in its block alone. Each pass takes out one assignment and asks for
// another pass, because removing several from the same list with old positions could make the
// edits overlap. With two handlers it takes three passes, the last deleting the function itself.
bool Planner::DeleteMethod(const ClassDefinition& cls, const Instantiation* inst, const FormChange& c) {
  const std::string& fn = c.function;
  // The assignments that name the function go first, one per pass.
  auto handles = [&](const MemberInit& m) {
    if (m.identifiers.size() != 1 || !m.initializer || !m.initializer->exp) return false;
    const vx::Expression& e = *m.initializer->exp;
    if (e.kind == vx::kIdentifierExp && e.identifier) return e.identifier->string == fn;
    return e.kind == vx::kMemberExp && e.identifier && e.identifier->string == fn;
  };
  if (!inst) {
    if (auto a = FindAssignment(cls, nullptr, handles)) {
      RemoveAssignment(*a);
      plan_.again = true;
      return true;
    }
    for (auto& d : cls.definitions)
      if (auto* i = InstanceOf(*d))
        if (auto a = FindAssignment(cls, i, handles)) {
          RemoveAssignment(*a);
          plan_.again = true;
          return true;
        }
    const ClassDef* def = nullptr;
    if (!FindClassFunction(cls, fn, &def)) return Fail("no function " + fn + " in " + cls.name);
    Replace(SpaceBefore(def->loc.start.pos), def->loc.end.pos, "");
    return true;
  }
  const MembersInit* g = FindInstanceFunction(*inst, fn);
  if (!g) return Fail("no function " + fn + " in " + c.object);
  Replace(SpaceBefore(g->loc.start.pos), g->loc.end.pos, "");
  return true;
}

// Two operations in one: an empty `value` removes the handler assignment called `name`, while a
// filled one keeps the function's body as a class method under that new name.
bool Planner::DetachMethod(const ClassDefinition& cls, const Instantiation* inst, const FormChange& c) {
  if (c.value.empty()) {
    // The handler assignment alone goes.
    auto a = FindAssignment(cls, inst, [&](const MemberInit& m) { return Names(m, c.name); });
    if (!a) return Fail("no handler of " + c.name + " on " + (inst ? c.object : cls.name));
    RemoveAssignment(*a);
    return true;
  }
  // The object's own body stays as an ordinary method of the class.
  std::string shortName = c.value.substr(c.value.rfind(':') == std::string::npos ? 0 : c.value.rfind(':') + 1);
  if (!IsValidObjectName(shortName)) return Fail("invalid method name: " + c.value);
  if (!inst) {
    const ClassFunction* f = FindClassFunction(cls, c.name);
    if (!f) return Fail("no function " + c.name + " in " + cls.name);
    if (!CheckNewName(cls, shortName, {})) return false;
    const vx::Identifier* id = vx::GetDeclId(f->declarator.get());
    // The edit starts at the old qualifier if there is one, otherwise the new name would be
    // written behind it.
    int s = id->classQualifier && !id->classQualifier->loc.empty() ? id->classQualifier->loc.start.pos : id->loc.start.pos;
    Replace(s, id->loc.end.pos, c.value);
    return true;
  }
  const MembersInit* g = FindInstanceFunction(*inst, c.name);
  if (!g) return Fail("no function " + c.name + " in " + c.object);
  if (!CheckNewName(cls, shortName, {})) return false;
  // Both edits use positions in the unchanged text. The function leaves the instance, and its copy
  // goes to the end of the class, three columns further left to suit the shallower nesting.
  Replace(SpaceBefore(g->loc.start.pos), g->loc.end.pos, "");
  Insert(ClassEnd(cls), "\n\n   " + FunctionText(*g->function, c.value, -3));
  return true;
}

// The reverse of detaching: an existing class function becomes the implementation of method
// `name`. For the class this is a rename in place; for an instance the body moves into the
// object's block. A method already implemented there is an error, so no body is lost or doubled.
bool Planner::OverrideMethod(const ClassDefinition& cls, const Instantiation* inst, const FormChange& c) {
  const ClassDef* def = nullptr;
  const ClassFunction* f = FindClassFunction(cls, c.function, &def);
  if (!f) return Fail("no function " + c.function + " in " + cls.name);
  std::string newName = (!c.signature.thisClass.empty() && !c.signature.isStatic ? c.signature.thisClass + "::" : "") + c.name;
  if (!inst) {
    // When both names are equal the function found is the one being renamed, so it must not count
    // as a clash.
    if (c.function != c.name && FindClassFunction(cls, c.name)) return Fail(cls.name + " already implements " + c.name);
    const vx::Identifier* id = vx::GetDeclId(f->declarator.get());
    int s = id->classQualifier && !id->classQualifier->loc.empty() ? id->classQualifier->loc.start.pos : id->loc.start.pos;
    Replace(s, id->loc.end.pos, newName);
    return true;
  }
  // The body moves into the instance.
  if (FindInstanceFunction(*inst, c.name)) return Fail(c.object + " already implements " + c.name);
  Replace(SpaceBefore(def->loc.start.pos), def->loc.end.pos, "");
  // Three columns are added to all lines but the first, whose indentation AddToInstance writes
  // itself.
  AddToInstance(*inst, FunctionText(*f, newName, 3));
  return true;
}

// Finds the class and, where needed, the instance, then hands over to the method for the kind of
// change. An `inst` of null means that the change concerns the class itself. The plan is moved
// out, so a Planner serves for one Run only.
Plan Planner::Run(const FormChange& c) {
  taken_ = &c.takenNames;
  const ClassDefinition* cls = FindClass(c.className);
  if (!cls) {
    plan_.error = "no class " + c.className;
    return std::move(plan_);
  }
  // Guards against a tree from another text: its positions would cut in the wrong places. The
  // bounds are tested first so that the name is compared only when its end lies within the text.
  if (cls->nameLoc.end.pos > static_cast<int>(text_.size()) || cls->loc.end.pos > static_cast<int>(text_.size()) ||
      Text(cls->nameLoc) != cls->name) {
    plan_.error = "the syntax tree is not the tree of this text";
    return std::move(plan_);
  }
  const Instantiation* inst = nullptr;
  // These three kinds look up their object themselves, since for them a missing object can be
  // valid: a rename without one applies to the class.
  bool objectChange = c.kind == FormChangeKind::kRenameObject || c.kind == FormChangeKind::kDeleteObject ||
                      c.kind == FormChangeKind::kAddObject;
  if ((!c.object.empty() || c.objectIndex >= 0) && !objectChange) {
    const ClassDef* d = Target(*cls, c);
    if (!d) {
      plan_.error = "no object " + c.object + " in " + cls->name;
      return std::move(plan_);
    }
    inst = InstanceOf(*d);
  }
  switch (c.kind) {
    case FormChangeKind::kSetProperty: SetProperty(*cls, inst, c.name, c.value); break;
    case FormChangeKind::kClearProperty: ClearProperty(*cls, inst, c.name); break;
    case FormChangeKind::kAddObject: AddObject(*cls, c); break;
    case FormChangeKind::kRenameObject: RenameObject(*cls, c); break;
    case FormChangeKind::kDeleteObject: DeleteObject(*cls, c); break;
    case FormChangeKind::kAddMethod: AddMethod(*cls, inst, c); break;
    case FormChangeKind::kDeleteMethod: DeleteMethod(*cls, inst, c); break;
    // Attaching is setting the event property to the function's name, or to `value` when the
    // caller needs another expression for it. For the class itself the function must exist first.
    case FormChangeKind::kAttachMethod:
      if (!inst && !FindClassFunction(*cls, c.function)) {
        plan_.error = "no function " + c.function + " in " + cls->name;
        break;
      }
      SetProperty(*cls, inst, c.name, c.value.empty() ? c.function : c.value);
      break;
    case FormChangeKind::kDetachMethod: DetachMethod(*cls, inst, c); break;
    case FormChangeKind::kOverrideMethod: OverrideMethod(*cls, inst, c); break;
  }
  // A failed change must leave no partial edits behind.
  if (!plan_.error.empty()) plan_.edits.clear();
  return std::move(plan_);
}

// Adds a carriage return only where one is missing, because moved function bodies already carry
// the line ends of the source.
std::string WithCrLf(std::string_view t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) out += '\r';
    out += t[i];
  }
  return out;
}

}  // namespace

// Works from the last edit to the first, so that no replacement shifts the positions of those
// still to come. The stable sort keeps insertions at the same position in the order they were
// recorded: the later one is put in first and the earlier one then lands ahead of it. Positions
// outside the text are clamped to it.
std::string ApplyTextEdits(std::string_view source, std::vector<TextEdit> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.start < b.start; });
  std::string out(source);
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    int start = std::clamp(it->start, 0, static_cast<int>(out.size()));
    int end = std::clamp(it->end, start, static_cast<int>(out.size()));
    out.replace(start, end - start, it->text);
  }
  return out;
}

// ASCII-style identifier rule: a letter or underscore, then letters, digits or underscores.
// Qualified names fail because of their colons. Reserved words pass here and are checked
// separately.
bool IsValidObjectName(std::string_view name) {
  if (name.empty()) return false;
  unsigned char first = static_cast<unsigned char>(name[0]);
  if (!std::isalpha(first) && first != '_') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

std::string WriteEscapedString(std::string_view s) {
  std::string out;
  vx::WriteEscapedString(out, s);
  return out;
}

std::string StringValueText(std::string_view value, bool translatable) {
  return std::string(translatable ? "$\"" : "\"") + WriteEscapedString(value) + "\"";
}

// Adds the float suffix only where there is a decimal point: `0.5` becomes `0.5f` and `2` stays as
// it is. The text must not carry the suffix already.
std::string FloatValueText(std::string_view text) {
  std::string t(text);
  if (t.find('.') != std::string::npos) t += 'f';
  return t;
}

// Drops any namespace, lowers the first letter and appends the first free number from 1: `Button`
// gives `button1`, or `button2` if that is in use. The loop ends because the class has finitely
// many members.
std::string FreeObjectName(const vx::ClassDefinition& cls, std::string_view className) {
  std::string base(className.substr(className.rfind(':') == std::string_view::npos ? 0 : className.rfind(':') + 1));
  if (!base.empty()) base[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(base[0])));
  std::set<std::string> used;
  for (auto& d : cls.definitions) {
    if (d->kind == vx::kDeclarationClassDef && d->decl && d->decl->kind == vx::kInstDeclaration && d->decl->inst &&
        d->decl->inst->exp && d->decl->inst->exp->identifier)
      used.insert(d->decl->inst->exp->identifier->string);
    else if (d->kind == vx::kDeclarationClassDef && d->decl)
      for (auto& id : d->decl->declarators)
        if (auto* i = vx::GetDeclId(id->declarator.get())) used.insert(i->string);
    if (d->kind == vx::kFunctionClassDef && d->function)
      if (auto* i = vx::GetDeclId(d->function->declarator.get())) used.insert(i->string);
  }
  for (int n = 1;; ++n) {
    std::string name = base + std::to_string(n);
    if (!used.count(name)) return name;
  }
}

// Applies the changes in order, each one planned on the text left by those before it. The caller's
// tree may be null and otherwise serves the first pass only. On failure the result holds the error
// and the untouched source; on success the new text and a single edit that leads to it.
FormEditResult WriteFormChanges(std::string_view source, const vx::AST* ast, const std::vector<FormChange>& changes,
                                const vx::ParseOptions& options) {
  FormEditResult result;
  std::string text(source);
  std::unique_ptr<vx::AST> own;
  if (!ast) {
    own = vx::ParseSource(text, options);
    ast = own.get();
  }
  // The source may already have syntax errors, as it can while being typed. Only a rise above this
  // count stops the batch.
  const std::size_t errorsBefore = ast->errors.size();
  // New lines follow the text's own line ends.
  std::size_t firstBreak = source.find('\n');
  // Judged by the first line break alone; a text without any gets plain line feeds.
  const bool crlf = firstBreak != std::string_view::npos && firstBreak > 0 && source[firstBreak - 1] == '\r';
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // A change that spans several passes (a method and its handler
    // assignments) is bounded by the size of the text.
    for (int pass = 0;; ++pass) {
      // The Planner is a temporary that ends with this statement, and the plan owns its strings,
      // so replacing the text and the tree below leaves nothing dangling.
      Plan plan = Planner(text, *ast).Run(changes[i]);
      if (!plan.error.empty()) {
        result.error = plan.error;
        result.text = std::string(source);
        return result;
      }
      if (crlf)
        for (TextEdit& e : plan.edits) e.text = WithCrLf(e.text);
      text = ApplyTextEdits(text, std::move(plan.edits));
      // Every pass moves positions, so the next pass or change needs a fresh tree.
      own = vx::ParseSource(text, options);
      ast = own.get();
      if (ast->errors.size() > errorsBefore) {
        result.error = "the change would break the code: " + ast->errors.front().message;
        result.text = std::string(source);
        return result;
      }
      if (!plan.again || pass > static_cast<int>(source.size())) break;
    }
  }
  // One replacement from the first to the last changed byte.
  std::size_t prefix = 0;
  while (prefix < source.size() && prefix < text.size() && source[prefix] == text[prefix]) ++prefix;
  std::size_t suffix = 0;
  // Counting only what lies beyond the prefix keeps the two from overlapping: from `aa` to `aaa`
  // the prefix is 2 and the suffix 0, which gives an insertion of `a` at 2. If nothing changed,
  // the edit is empty and sits at the end of the text.
  while (suffix < source.size() - prefix && suffix < text.size() - prefix &&
         source[source.size() - 1 - suffix] == text[text.size() - 1 - suffix])
    ++suffix;
  result.edit.start = static_cast<int>(prefix);
  result.edit.end = static_cast<int>(source.size() - suffix);
  result.edit.text = text.substr(prefix, text.size() - prefix - suffix);
  result.text = std::move(text);
  result.ok = true;
  return result;
}

}  // namespace vide

// Classes, members, symbols and scopes of the compiler library.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vx/core/location.h"
#include "vx/core/type.h"

namespace vx {

struct ClassDefinition;
struct AST;

// Class kinds (the runtime's numbering).
enum ClassKind : int {
  kNormalClass = 0,
  kStructClass = 1,
  kBitClass = 2,
  kUnitClass = 3,
  kEnumClass = 4,
  kNoHeadClass = 5,
  kSystemClass = 1000,
};

enum MemberSymbolKind : int { kDataMemberSymbol = 0, kPropertySymbol = 1, kMethodSymbol = 2 };
enum Access : int { kDefaultAccess = 0, kPublicAccess = 1, kPrivateAccess = 2 };

struct MemberSymbol {
  MemberSymbolKind kind = kDataMemberSymbol;
  std::string name;
  std::string typeString;  // as written ("char *", "int (int a)")
  TypePtr type;            // processed on demand
  Access access = kPublicAccess;
  bool isVirtual = false;
  bool hasGet = false, hasSet = false, hasIsSet = false;
  int offset = -1;  // data members, after layout
  Location loc;
  ClassSymbol* owner = nullptr;
  // Members of bit classes: the width and position written ("bool bold:1",
  // "uint size:8:16"; 0 and -1 when not written), and after layout the
  // member's bits within the class's value.
  int bitSize = 0;
  int bitPos = -1;
  std::uint64_t mask = 0;
};

struct ClassSymbol {
  std::string fullName;   // with its name space: "gui::Button"
  std::string name;       // short name: "Button"
  std::string nameSpace;  // "gui"
  std::string baseName;   // as written
  ClassSymbol* base = nullptr;
  ClassKind kind = kNormalClass;
  std::string dataTypeString;  // bit, unit and enumeration classes
  TypePtr dataType;
  std::vector<std::unique_ptr<MemberSymbol>> members;  // declaration order
  std::vector<EnumValue> enumValues;
  const ClassDefinition* definition = nullptr;
  Location loc;
  bool imported = false;  // not from the parsed source
  int structSize = -1;    // after layout: bytes of the members (with the base's)
  int alignment = 1;

  // The member of that name in this class or up its bases; the offset of a
  // data member counts from the start of the outermost class's data.
  const MemberSymbol* FindMember(std::string_view memberName, MemberSymbolKind kind) const;
  const MemberSymbol* FindAnyMember(std::string_view memberName) const;
  // Whether this class is `other` or derives from it.
  bool DerivesFrom(const ClassSymbol* other) const;
};

// The member a positional value after `current` goes to: the next public
// data member or property in declaration order, the bases' members before
// the class's own; the first one for a null `current`; null after the last.
const MemberSymbol* FindNextMember(const ClassSymbol* c, const MemberSymbol* current);

struct Symbol {
  std::string string;  // the name
  TypePtr type;
  Location loc;
  bool isDefine = false;
  std::string defineValue;  // defines: the value's text
  ClassSymbol* registered = nullptr;  // type symbols of classes
};

// One scope: its symbols and type names, and the scope around it.
struct Context {
  Context* parent = nullptr;
  Location loc;  // the block's range; empty for the global context
  std::vector<std::unique_ptr<Symbol>> symbols;
  std::vector<std::unique_ptr<Symbol>> types;
  std::map<std::string, Symbol*, std::less<>> symbolIndex;
  std::map<std::string, Symbol*, std::less<>> typeIndex;
  ClassSymbol* thisClass = nullptr;  // function bodies of methods

  Symbol* AddSymbol(std::unique_ptr<Symbol> s);
  Symbol* AddType(std::unique_ptr<Symbol> s);
  Symbol* FindSymbolHere(std::string_view name) const;
  Symbol* FindTypeHere(std::string_view name) const;
  // Looks outwards through the parents.
  Symbol* FindSymbol(std::string_view name) const;
  Symbol* FindType(std::string_view name) const;
  void Clear();
};

// The classes one unit sees, by full name.
struct Module {
  std::map<std::string, std::unique_ptr<ClassSymbol>, std::less<>> classes;
  std::map<std::string, std::vector<ClassSymbol*>, std::less<>> byShortName;

  ClassSymbol* AddClass(std::unique_ptr<ClassSymbol> c);
  // The enumeration classes (kept until a class is added or kinds change).
  const std::vector<ClassSymbol*>& EnumClasses() const;
  void KindsChanged() { enumsValid_ = false; }
  // By full name; then, unless the name is qualified with "::" at its start,
  // relative to `nameSpace` and its outer name spaces; then by short name
  // when exactly one class has it.
  ClassSymbol* FindClass(std::string_view name, std::string_view nameSpace = {}) const;
  // The declaration trees of the modules imported into this one (their
  // classes' definitions point into them) and the modules' names.
  std::vector<std::shared_ptr<AST>> importedTrees;
  std::vector<std::string> importedModules;
  void Clear() {
    classes.clear();
    byShortName.clear();
    importedTrees.clear();
    importedModules.clear();
    enumsValid_ = false;
  }

 private:
  mutable std::vector<ClassSymbol*> enums_;
  mutable bool enumsValid_ = false;
};

}  // namespace vx

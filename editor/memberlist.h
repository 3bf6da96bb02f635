// What the completion list offers at a position: rows built from the
// finders' results and the compiler library's symbol tables. Building is
// independent of the list window so it can be read and tested as data.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "editor/designer/codeobjecttype.h"
#include "vx/core/ast.h"
#include "vx/core/symbols.h"

namespace vide {


struct CompletionRow {
  std::string text;
  CodeObjectType icon = CodeObjectType::typeData;
  bool operator==(const CompletionRow&) const = default;
};

class CompletionRows {
 public:
  void Add(std::string_view text, CodeObjectType icon);
  bool Listed(std::string_view text) const { return names_.count(text) != 0; }
  // Ascending by text; equal names keep their order.
  void Sort();
  void Clear();
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }
  const std::vector<CompletionRow>& rows() const { return rows_; }
  // The first row whose text begins with `word` (case-sensitive or not), -1 none.
  int FindSubString(std::string_view word, int after = -1) const;
  int FindSubStringi(std::string_view word) const;
  std::vector<std::string> Texts() const;
  // The indices of the `count` longest texts, longest first: the widest
  // rows are among them, so measuring these stands for measuring all.
  std::vector<std::size_t> Longest(std::size_t count) const;

 private:
  std::vector<CompletionRow> rows_;
  std::set<std::string, std::less<>> names_;
};

// The builders (one row per name; names already listed are skipped).
void AddTypeMembers(CompletionRows& rows, const vx::TypePtr& type);
void AddClassMembers(CompletionRows& rows, const vx::ClassSymbol* c, bool methodsOnly);
void AddOverridableMembers(CompletionRows& rows, const vx::ClassSymbol* c, std::string_view exceptName);
void AddStructTypeMembers(CompletionRows& rows, const vx::Type& type);
void AddEnumValues(CompletionRows& rows, const vx::ClassSymbol* c);
bool AddMatchingEnums(CompletionRows& rows, const vx::Module* module, const vx::TypePtr& dest);
void AddMatchingMethods(CompletionRows& rows, const vx::ClassSymbol* c, const vx::TypePtr& functionType);
// Classes and name spaces of the module: `qualifier` "" for the top level,
// else "a::b" (also written "a.b") for what lies in that name space.
void AddNameSpace(CompletionRows& rows, const vx::Module* module, std::string_view qualifier, bool withClasses,
                  bool nested);
// Fills the rows for an identifier position from the context finder's
// results and the library scope in force (ShowMemberList's access mode 0).
void FillContextList(CompletionRows& rows, const vx::Module* module, const vx::Expression* exp, bool fromTrigger,
                     std::string_view word, const vx::Identifier* id);

// The word of identifier characters that ends at byte `pos` of `line`
// (0-based); its start. "case", "return", "delete", "new" and "renew" count as
// no word.
int WordStart(std::string_view line, int pos);

// The text the completion parses: what is being typed at `caret` (a byte
// offset) is mostly an unfinished statement ("c.", "f(a, ", "x = "), which
// the parser skips whole. A placeholder name goes in at the caret when an
// operand is missing there, with the brackets the statement left open and a
// ';' when the line ends there, so the statement keeps its tree. Positions
// before the caret are unchanged.
std::string CompletionText(std::string_view text, std::size_t caret);
inline constexpr std::string_view completionPlaceholder = "__vx_caret";
bool IsKeywordWord(std::string_view word);

}  // namespace vide

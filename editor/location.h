// Positions in a source text as the compiler library reports them: 1-based
// lines and characters, a byte position, and whether the position lies in
// an included file. A Location spans from its start to its end inclusive.
#pragma once

namespace vide {

struct CodePosition {
  int line = 0;      // from 1; 0: none
  int charPos = 0;   // from 1
  int pos = 0;       // byte offset from the start of the text
  bool included = false;

  bool operator==(const CodePosition&) const = default;

  // Text was inserted at `where` (0-based `pos`), `count` bytes over `lines`
  // line breaks ending at `endCharPos` on the last new line; positions at or
  // after the insertion point move with it.
  void AdjustAdd(const CodePosition& where, int count, int lines, int endCharPos);
  // Text from `start` to `end` (exclusive) was deleted; positions inside the
  // deleted range collapse onto its start.
  void AdjustDelete(const CodePosition& start, const CodePosition& end);
};

struct Location {
  CodePosition start;
  CodePosition end;

  bool operator==(const Location&) const = default;
  bool empty() const { return start.line == 0; }
  // True when (line, charPos) lies from start through end, both 1-based.
  bool Inside(int line, int charPos) const;
};

}  // namespace vide

// Source positions of the compiler library: 1-based lines and characters
// (a character is one byte of the line), the byte offset from the start of
// the text, and whether the position lies in an included file. A location's
// end is the position just after its last character.
#pragma once

namespace vx {

struct CodePosition {
  int line = 0;     // from 1; 0: none
  int charPos = 0;  // from 1
  int pos = 0;      // byte offset
  bool included = false;

  bool operator==(const CodePosition&) const = default;
  // Text of `count` bytes holding `lines` line breaks was inserted at
  // `where`; the new text's last line ends at `endCharPos` (1-based, after
  // its last character). Positions at or after `where` move with it.
  void AdjustAdd(const CodePosition& where, int count, int lines, int endCharPos);
  // The text from `start` to `end` (end excluded) was deleted; positions
  // inside collapse onto `start`.
  void AdjustDelete(const CodePosition& start, const CodePosition& end);
};

struct Location {
  CodePosition start;
  CodePosition end;

  bool operator==(const Location&) const = default;
  bool empty() const { return start.line == 0; }
  // start <= (line, charPos) <= end, both ends inclusive, never for text
  // from an included file.
  bool Inside(int line, int charPos) const;
  // start < (line, charPos) < end.
  bool InsideStrict(int line, int charPos) const;
};

}  // namespace vx

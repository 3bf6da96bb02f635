#include "editor/location.h"

namespace vide {

namespace {
bool Before(int l1, int c1, int l2, int c2) { return l1 < l2 || (l1 == l2 && c1 < c2); }
}  // namespace

bool Location::Inside(int line, int charPos) const {
  if (empty()) return false;
  if (Before(line, charPos, start.line, start.charPos)) return false;
  if (Before(end.line, end.charPos, line, charPos)) return false;
  return true;
}

void CodePosition::AdjustAdd(const CodePosition& where, int count, int lines, int endCharPos) {
  if (line == 0 || pos < where.pos) return;
  if (line == where.line) {
    // On the insertion line the column shifts: onto the last new line when
    // line breaks were inserted, else by the inserted characters.
    charPos = lines ? endCharPos + (charPos - where.charPos) : charPos + (endCharPos - where.charPos);
  }
  line += lines;
  pos += count;
}

void CodePosition::AdjustDelete(const CodePosition& start, const CodePosition& end) {
  if (line == 0 || pos < start.pos) return;
  if (pos < end.pos) {
    line = start.line;
    charPos = start.charPos;
    pos = start.pos;
    return;
  }
  if (line == end.line) charPos = start.charPos + (charPos - end.charPos);
  line -= end.line - start.line;
  pos -= end.pos - start.pos;
}

}  // namespace vide

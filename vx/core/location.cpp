/*
 * Keeps stored positions in step with text edits and tests whether a point lies in a location.
 * Both rest on Cmp, which orders by line first and by character second.
 */
#include "vx/core/location.h"

namespace vx {

namespace {
int Cmp(int l1, int c1, int l2, int c2) {
  if (l1 != l2) return l1 < l2 ? -1 : 1;
  if (c1 != c2) return c1 < c2 ? -1 : 1;
  return 0;
}
}  // namespace

void CodePosition::AdjustAdd(const CodePosition& where, int count, int lines, int endCharPos) {
  if (line == 0 || Cmp(line, charPos, where.line, where.charPos) < 0) return;
  if (line == where.line) {
    // On the insertion line: the rest of the line follows the new text.
    charPos = lines ? endCharPos + (charPos - where.charPos) : charPos + (endCharPos - where.charPos);
  }
  line += lines;
  pos += count;
}

void CodePosition::AdjustDelete(const CodePosition& start, const CodePosition& end) {
  if (line == 0 || Cmp(line, charPos, start.line, start.charPos) <= 0) return;
  if (Cmp(line, charPos, end.line, end.charPos) < 0) {
    line = start.line;
    charPos = start.charPos;
    pos = start.pos;
    return;
  }
  if (line == end.line) charPos = start.charPos + (charPos - end.charPos);
  line -= end.line - start.line;
  pos -= end.pos - start.pos;
}

bool Location::Inside(int l, int c) const {
  if (start.included || empty()) return false;
  return Cmp(start.line, start.charPos, l, c) <= 0 && Cmp(l, c, end.line, end.charPos) <= 0;
}

bool Location::InsideStrict(int l, int c) const {
  // At 2:4 to 2:8, 2:4 itself is inside for Inside but not here.
  if (start.included || empty()) return false;
  return Cmp(start.line, start.charPos, l, c) < 0 && Cmp(l, c, end.line, end.charPos) < 0;
}

}  // namespace vx

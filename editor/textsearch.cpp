/*
 * Finds, replaces and marks text in an EditBox through Scintilla messages. The find, replace and
 * highlight functions share Search, which sets Scintilla's search flags and target range and
 * returns the match as byte offsets into the UTF-8 text. Finding turns a match into the selection,
 * replacing edits the range, and highlighting paints it with searchIndicator. Offsets past an edit
 * must therefore be computed from UTF-8 sizes, not from QString lengths.
 */
#include "editor/textsearch.h"

#include <QColor>

#include <algorithm>

#include "editor/editbox.h"

namespace vide {

namespace {

using Sci = QsciScintillaBase;

long Send(const EditBox& box, unsigned msg, long w = 0, long l = 0) {
  return box.SendScintilla(msg, static_cast<unsigned long>(w), l);
}

long Length(const EditBox& box) { return Send(box, Sci::SCI_GETLENGTH); }

// A match at offset 0 is valid, so "none" is a negative start.
struct Match {
  long start = -1, end = -1;
  explicit operator bool() const { return start >= 0; }
};

int Flags(SearchOptions o) { return (o.matchCase ? Sci::SCFIND_MATCHCASE : 0) | (o.wholeWord ? Sci::SCFIND_WHOLEWORD : 0); }

// The first match inside [from, to); from > to searches backwards for the
// last one. The document is UTF-8, as is the needle.
Match Search(const EditBox& box, const QByteArray& needle, SearchOptions o, long from, long to) {
  if (needle.isEmpty()) return {};
  Send(box, Sci::SCI_SETSEARCHFLAGS, Flags(o));
  Send(box, Sci::SCI_SETTARGETSTART, from);
  Send(box, Sci::SCI_SETTARGETEND, to);
  const long at = box.SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<uintptr_t>(needle.size()), needle.constData());
  if (at < 0) return {};
  // A successful search moves the target onto the match, so its ends are read back from there.
  return {Send(box, Sci::SCI_GETTARGETSTART), Send(box, Sci::SCI_GETTARGETEND)};
}

// Without a match the selection and scroll position stay as they were, and the result is notFound
// even after a wrapped search.
SearchResult Select(EditBox& box, Match m, bool wrapped) {
  if (!m) return SearchResult::notFound;
  // The caret goes to the match's end, as it would after typing it.
  Send(box, Sci::SCI_SETSEL, m.start, m.end);
  Send(box, Sci::SCI_SCROLLCARET);
  return wrapped ? SearchResult::wrapped : SearchResult::found;
}

void DefineIndicator(EditBox& box) {
  const QColor c(0xFF, 0xB0, 0x30);
  Send(box, Sci::SCI_INDICSETSTYLE, searchIndicator, Sci::INDIC_ROUNDBOX);
  // Scintilla wants red in the low byte: FF, B0, 30 becomes 0x30B0FF.
  Send(box, Sci::SCI_INDICSETFORE, searchIndicator, c.red() | (c.green() << 8) | (c.blue() << 16));
  Send(box, Sci::SCI_INDICSETALPHA, searchIndicator, 110);
  Send(box, Sci::SCI_INDICSETOUTLINEALPHA, searchIndicator, 220);
  Send(box, Sci::SCI_INDICSETUNDER, searchIndicator, 1);
}

}  // namespace

// Starts beyond the current selection so that a repeated search moves on, then tries the whole
// document. In "ab ab" with the first "ab" selected, the forward search covers 2 to 5 and finds 3
// to 5. The next one finds nothing from 5 on and wraps to 0 to 2. A sole match that is already
// selected is found again as wrapped.
SearchResult FindText(EditBox& box, const QString& what, SearchOptions options, bool forward) {
  const QByteArray needle = what.toUtf8();
  const long selStart = Send(box, Sci::SCI_GETSELECTIONSTART), selEnd = Send(box, Sci::SCI_GETSELECTIONEND);
  const long length = Length(box);
  if (forward) {
    if (Match m = Search(box, needle, options, selEnd, length)) return Select(box, m, false);
    return Select(box, Search(box, needle, options, 0, length), true);
  }
  if (Match m = Search(box, needle, options, selStart, 0)) return Select(box, m, false);
  return Select(box, Search(box, needle, options, length, 0), true);
}

SearchResult FindTextFrom(EditBox& box, const QString& what, SearchOptions options, int from) {
  const QByteArray needle = what.toUtf8();
  const long length = Length(box);
  // An offset outside the document is moved to its nearest end.
  const long start = std::clamp<long>(from, 0, length);
  if (Match m = Search(box, needle, options, start, length)) return Select(box, m, false);
  return Select(box, Search(box, needle, options, 0, length), true);
}

bool SelectionMatches(EditBox& box, const QString& what, SearchOptions options) {
  const long selStart = Send(box, Sci::SCI_GETSELECTIONSTART), selEnd = Send(box, Sci::SCI_GETSELECTIONEND);
  if (selStart == selEnd) return false;
  const Match m = Search(box, what.toUtf8(), options, selStart, selEnd);
  // The match must fill the selection: with "abc" selected, a search for "ab" ends one byte early
  // and gives false. An empty needle gives -1 and never matches.
  return m.start == selStart && m.end == selEnd;
}

// Replaces only when the selection is itself a match, otherwise returns false and changes nothing.
// True tells of the replacement, whether or not a further match was found.
bool ReplaceSelection(EditBox& box, const QString& what, const QString& with, SearchOptions options) {
  if (!SelectionMatches(box, what, options)) return false;
  const QByteArray text = with.toUtf8();
  const long selStart = Send(box, Sci::SCI_GETSELECTIONSTART), selEnd = Send(box, Sci::SCI_GETSELECTIONEND);
  box.EditAsPaste([&] { box.ReplaceRange(static_cast<int>(selStart), static_cast<int>(selEnd), text); });
  // The search goes on after what was put in.
  const long after = selStart + text.size();
  Send(box, Sci::SCI_SETSEL, after, after);
  FindText(box, what, options, true);
  return true;
}

// Returns the number of replacements, grouped into one undo step. An empty needle returns before
// that step is opened.
int ReplaceAll(EditBox& box, const QString& what, const QString& with, SearchOptions options) {
  const QByteArray needle = what.toUtf8(), text = with.toUtf8();
  if (needle.isEmpty()) return 0;
  int count = 0;
  long pos = 0;
  box.beginUndoAction();
  box.EditAsPaste([&] {
    // The length is read anew each round because replacements change it.
    while (Match m = Search(box, needle, options, pos, Length(box))) {
      box.ReplaceRange(static_cast<int>(m.start), static_cast<int>(m.end), text);
      // Continuing behind the inserted text keeps it from being matched again. Replacing "a" by
      // "ab" in "aa" matches at 0, then at 2, and stops at 4 with a count of 2.
      pos = m.start + text.size();
      ++count;
    }
  });
  box.endUndoAction();
  return count;
}

// Old marks go first, so an empty needle just clears them. The count stops at maxSearchHighlights
// even when more matches exist.
int HighlightMatches(EditBox& box, const QString& what, SearchOptions options) {
  ClearHighlights(box);
  const QByteArray needle = what.toUtf8();
  if (needle.isEmpty()) return 0;
  DefineIndicator(box);
  Send(box, Sci::SCI_SETINDICATORCURRENT, searchIndicator);
  int count = 0;
  long pos = 0;
  const long length = Length(box);
  while (count < maxSearchHighlights) {
    const Match m = Search(box, needle, options, pos, length);
    if (!m) break;
    Send(box, Sci::SCI_INDICATORFILLRANGE, m.start, m.end - m.start);
    // Matches do not overlap: "aa" in "aaa" is marked once.
    pos = m.end;
    ++count;
  }
  return count;
}

void ClearHighlights(EditBox& box) {
  // The clear message works on the current indicator, so that is chosen first.
  Send(box, Sci::SCI_SETINDICATORCURRENT, searchIndicator);
  Send(box, Sci::SCI_INDICATORCLEARRANGE, 0, Length(box));
}

std::vector<std::pair<int, int>> HighlightedRanges(const EditBox& box) { return IndicatorRanges(box, searchIndicator); }

// Walks the runs of equal indicator value and returns the marked ones as start and length, not
// start and end. With 10 bytes and a mark from 2 to 5, the runs end at 2, 5 and 10, and the result
// is (2, 3). Matches that touch form one run and come back as one range.
std::vector<std::pair<int, int>> IndicatorRanges(const EditBox& box, int indicator) {
  std::vector<std::pair<int, int>> ranges;
  const long length = Length(box);
  long pos = 0;
  while (pos < length) {
    const long end = Send(box, Sci::SCI_INDICATOREND, indicator, pos);
    const bool marked = Send(box, Sci::SCI_INDICATORVALUEAT, indicator, pos) != 0;
    // A run end that does not advance would loop forever, so the rest of the document is taken as
    // a single run.
    if (end <= pos) {
      if (marked) ranges.emplace_back(static_cast<int>(pos), static_cast<int>(length - pos));
      break;
    }
    if (marked) ranges.emplace_back(static_cast<int>(pos), static_cast<int>(end - pos));
    pos = end;
  }
  return ranges;
}

}  // namespace vide

// Finding and replacing plain text in an edit box, as the editor's find bar
// does: optionally matching case or whole words only, wrapping around the
// ends, with every match marked by a highlight under the text. Replacements
// go in as pastes (the typing handlers leave them alone), and Replace All
// is one undo step.
#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace vide {

class EditBox;

struct SearchOptions {
  bool matchCase = false;
  bool wholeWord = false;
};

enum class SearchResult { found, wrapped, notFound };

// Selects and shows the next match after the selection (or the previous one
// before it), wrapping around once; notFound leaves the selection alone.
SearchResult FindText(EditBox& box, const QString& what, SearchOptions options, bool forward);
// Selects the first match that starts at byte `from` or after it, wrapping
// around once: the find bar's search as the text is typed.
SearchResult FindTextFrom(EditBox& box, const QString& what, SearchOptions options, int from);
// Whether the selection is exactly one match.
bool SelectionMatches(EditBox& box, const QString& what, SearchOptions options);
// Replaces the selection when it is a match, then selects the next match.
// True when something was replaced.
bool ReplaceSelection(EditBox& box, const QString& what, const QString& with, SearchOptions options);
// Replaces every match, front to back, as one undo step; the count. The
// replacement is never searched again, so "a" → "aa" ends.
int ReplaceAll(EditBox& box, const QString& what, const QString& with, SearchOptions options);

// The highlight indicator (one of Scintilla's container indicators).
inline constexpr int searchIndicator = 9;
// Marks at most this many matches; the count says how many were marked.
inline constexpr int maxSearchHighlights = 10000;
// Marks every match of `what`, replacing earlier marks; the count marked.
int HighlightMatches(EditBox& box, const QString& what, SearchOptions options);
void ClearHighlights(EditBox& box);
// The marked ranges as (byte start, byte length), front to back.
std::vector<std::pair<int, int>> HighlightedRanges(const EditBox& box);
// The same of any indicator.
std::vector<std::pair<int, int>> IndicatorRanges(const EditBox& box, int indicator);

}  // namespace vide

// Finding a text in lines of a file: case-sensitive or not (ASCII letters),
// optionally as a whole word. Works on a whole buffer at once so that a file
// without the text costs one scan.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vide {

// A byte that continues a word: ASCII letters, digits, '_' and every byte of
// a multi-byte UTF-8 sequence (so "café" is one word).
bool IsWordByte(unsigned char c);

// ASCII-only case folding; other bytes stay as they are.
inline char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string FoldCase(std::string_view text);
// `text` contains `part`, ignoring ASCII case. An empty part is contained everywhere.
bool ContainsIgnoreCase(std::string_view text, std::string_view part);

class TextMatcher {
 public:
  TextMatcher(std::string_view needle, bool matchCase, bool wholeWord);

  // Prepares `haystack` for Find (folds it when case does not matter). The
  // matcher keeps a view of it (or of its folded copy) until the next Prepare.
  void Prepare(std::string_view haystack);
  // The first occurrence at or after `from` that ends at or before `limit`
  // (npos for the end of the haystack); npos when none. Occurrences do not
  // overlap when the caller continues from the end of the previous one.
  std::size_t Find(std::size_t from, std::size_t limit = std::string_view::npos) const;

  std::size_t size() const { return needle_.size(); }
  // A needle that can never be found in a line (empty, or holding a line break).
  bool matchesNothing() const { return never_; }

 private:
  bool WordBoundaryAt(std::size_t pos) const;

  std::string needle_;  // folded when !matchCase_
  bool matchCase_;
  bool wholeWord_;
  bool never_;
  std::string folded_;   // folded copy of the prepared haystack
  std::string_view hay_;  // what Find searches (original or folded)
  std::string_view original_;
};

}  // namespace vide

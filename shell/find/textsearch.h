// Finding a text in lines of a file: case-sensitive or not (ASCII letters),
// optionally as a whole word. Works on a whole buffer at once, in place (no
// folded copy), so that a file without the text costs one scan.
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

// The number of '\n' bytes in [data, data + size).
std::size_t CountLineBreaks(const char* data, std::size_t size);
// The number of UTF-8 characters in `text`, as the editor counts columns:
// continuation bytes are not counted.
long long CountCharacters(std::string_view text);

class TextMatcher {
 public:
  TextMatcher(std::string_view needle, bool matchCase, bool wholeWord);

  // The haystack Find searches; the matcher keeps a view of it (no copy)
  // until the next Prepare.
  void Prepare(std::string_view haystack) { hay_ = haystack; }
  // The first occurrence at or after `from` that ends at or before `limit`
  // (npos for the end of the haystack); npos when none. Occurrences do not
  // overlap when the caller continues from the end of the previous one.
  std::size_t Find(std::size_t from, std::size_t limit = std::string_view::npos) const;

  std::size_t size() const { return needle_.size(); }
  // A needle that can never be found in a line (empty, or holding a line break).
  bool matchesNothing() const { return never_; }

  // The scan the search runs on this processor ("avx2", "sse2" or "bytes").
  static const char* ScanKind();
  // Turns the 32-byte scan off (or back on, where the processor has it);
  // false when that scan cannot be had here.
  static bool UseWideScanForTesting(bool on);

 private:
  bool WordBoundaryAt(std::size_t pos) const;
  bool MatchesAt(const char* at) const;
  std::size_t FindCandidate(const char* hay, std::size_t from, std::size_t end) const;

  std::string needle_;  // folded when !matchCase_
  bool matchCase_;
  bool wholeWord_;
  bool never_;
  // The two bytes the scan looks for at once, chosen as the rarest in
  // source text, with their offsets in the needle. `fold` is 0x20 for an
  // ASCII letter compared ignoring case ((byte | fold) == the lower case).
  std::size_t offset1_ = 0, offset2_ = 0;
  unsigned char byte1_ = 0, byte2_ = 0, fold1_ = 0, fold2_ = 0;
  std::string_view hay_;
};

}  // namespace vide

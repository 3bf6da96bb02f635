// Replacing every occurrence of a text in a text that arrives in pieces, so
// that a file of any size is rewritten with a few buffers of memory, however
// long its lines: the new text goes out as it is made, and each replacement
// is reported with the line and column where it starts in the new text and
// that line's text (as much of it as the log's line form shows).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/find/textsearch.h"

namespace vide {

class ReplaceStream {
 public:
  // Takes the next piece of the new text; false stops the stream (a failed write).
  using Write = std::function<bool(std::string_view)>;
  // A replacement: 1-based line and column (characters) in the new text,
  // and the text of that line (its first bytes only when it is long).
  using OnHit = std::function<void(long long line, long long column, std::string_view lineText)>;
  // A replacement: the offset of the replaced text in the old text.
  using OnMatch = std::function<void(std::size_t offset)>;

  // The old text is taken `pieceBytes` at a time (tests make it small to
  // try every boundary).
  ReplaceStream(TextMatcher matcher, std::string replacement, Write write, OnHit onHit, OnMatch onMatch = {},
                std::size_t pieceBytes = std::size_t{1} << 20);

  // The next piece of the old text. False once a write has failed.
  bool Feed(std::string_view data);
  // The end of the old text: writes what is left. False when a write failed.
  bool Finish();

  int replacements() const { return replacements_; }

  // How much of a line is kept for the report: one byte more than the log
  // shows, so that a cut line is known to be cut.
  static constexpr std::size_t shownLineBytes = 1025;

 private:
  void Process(bool end);
  void Emit(std::string_view text);
  void AddToLine(std::string_view text);
  void EndLine();
  void ReportHits(bool lineEnded);
  bool FlushOut();

  TextMatcher matcher_;
  std::string replacement_;
  Write write_;
  OnHit onHit_;
  OnMatch onMatch_;
  std::size_t pieceBytes_;

  std::string buf_;           // old text not yet written; with context_, buf_[0] was written already
  bool context_ = false;      // buf_[0] is the byte before, kept for the whole-word test
  std::size_t consumed_ = 0;  // offset in the old text of the first byte not yet written
  std::string out_;
  bool failed_ = false;
  int replacements_ = 0;

  long long line_ = 1;    // the new text's current line
  long long column_ = 0;  // characters written on it so far
  std::string lineStart_;  // its first shownLineBytes bytes
  std::vector<std::pair<long long, long long>> waiting_;  // replacements on it, not reported yet
};

}  // namespace vide

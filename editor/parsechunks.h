// The text as the last full parse cut it: one piece per top-level
// declaration, from its first byte to the next one's, every byte in exactly
// one piece. Edits mark the pieces they touch; the completion re-parses
// those pieces only, every other piece blanked (lines kept, so positions
// stay), over the last full parse's classes and symbols.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vide {

class ParseChunks {
 public:
  // After a full parse of a text of `size` bytes: a piece starts at each
  // of `starts` (byte offsets, ascending); the bytes before the first
  // belong to it. Pieces flagged in `keep` are never blanked (name-space
  // lines, which decide how the pieces after them read).
  void Reset(const std::vector<int>& starts, const std::vector<bool>& keep, int size);
  void Invalidate() { chunks_.clear(); }
  bool valid() const { return !chunks_.empty(); }

  // `length` bytes were inserted at / deleted from `pos` of the current text.
  void Inserted(int pos, int length);
  void Deleted(int pos, int length);
  // The piece holding `pos` is re-read from now on (it is kept at every
  // re-parse until the next full parse); at a piece's start, the pieces on
  // both sides are.
  void Touch(int pos);

  // The text with every untouched piece blanked: its bytes are spaces but
  // its line breaks stay. Empty when the pieces no longer cover the text.
  std::string Masked(std::string_view text) const;
  // The same for the span from the first to the last piece re-read, which
  // starts at *start; empty when nothing is re-read or the pieces do not
  // cover the text.
  std::string MaskedSpan(std::string_view text, int* start) const;

  struct Chunk {
    int start = 0;
    int size = 0;
    bool dirty = false;
    bool keep = false;
  };
  const std::vector<Chunk>& chunks() const { return chunks_; }
  int size() const;
  // The bytes of the pieces an edit touched.
  int dirtyBytes() const;

 private:
  // The piece an edit at `pos` belongs to: the one it falls in; an edit
  // right at a piece's start extends the piece before it.
  std::size_t IndexAt(int pos) const;
  std::vector<Chunk> chunks_;
};

}  // namespace vide

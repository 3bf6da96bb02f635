/*
 * Keeps a list of adjoining pieces that covers the whole text and moves their bounds along with
 * each insertion and deletion. Reset builds the list after a full parse, the edit calls mark
 * pieces dirty, and the masking calls then blank whatever is neither dirty nor kept. An edit that
 * does not fit the covered range empties the list, and nothing can be masked until the next Reset.
 */
#include "editor/parsechunks.h"

#include <algorithm>

namespace vide {

// Builds clean pieces whose sizes add up to `size`. With starts 4, 10, 10 and size 20 the first
// piece is pulled back to 0, the second 10 is skipped, and the result is 0..10 and 10..20. A
// negative size leaves the list invalid, and a `keep` shorter than `starts` reads as false.
void ParseChunks::Reset(const std::vector<int>& starts, const std::vector<bool>& keep, int size) {
  chunks_.clear();
  if (size < 0) return;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const int s = std::clamp(starts[i], 0, size);
    if (!chunks_.empty() && s <= chunks_.back().start) continue;  // not ascending: joined
    Chunk c;
    c.start = chunks_.empty() ? 0 : s;
    c.keep = i < keep.size() && keep[i];
    chunks_.push_back(c);
  }
  // Without a usable start the whole text is one piece, so a valid list is never empty.
  if (chunks_.empty()) chunks_.push_back(Chunk{});
  for (std::size_t i = 0; i < chunks_.size(); ++i)
    chunks_[i].size = (i + 1 < chunks_.size() ? chunks_[i + 1].start : size) - chunks_[i].start;
}

int ParseChunks::dirtyBytes() const {
  int n = 0;
  for (const Chunk& c : chunks_)
    if (c.dirty) n += c.size;
  return n;
}

int ParseChunks::size() const { return chunks_.empty() ? 0 : chunks_.back().start + chunks_.back().size; }

std::size_t ParseChunks::IndexAt(int pos) const {
  // The first piece starting after pos, then one back; at a piece's start, the one before.
  auto it = std::upper_bound(chunks_.begin(), chunks_.end(), pos,
                             [](int p, const Chunk& c) { return p < c.start; });
  // With pieces starting at 0 and 10, position 12 gives index 1, while position 10 gives 0 because
  // the edit extends the piece before it.
  std::size_t i = it == chunks_.begin() ? 0 : static_cast<std::size_t>(it - chunks_.begin()) - 1;
  if (i > 0 && chunks_[i].start == pos) --i;
  return i;
}

void ParseChunks::Inserted(int pos, int length) {
  if (chunks_.empty() || length <= 0) return;
  if (pos < 0 || pos > size()) {
    Invalidate();
    return;
  }
  const std::size_t i = IndexAt(pos);
  chunks_[i].size += length;
  chunks_[i].dirty = true;
  for (std::size_t k = i + 1; k < chunks_.size(); ++k) chunks_[k].start += length;
}

void ParseChunks::Deleted(int pos, int length) {
  if (chunks_.empty() || length <= 0) return;
  if (pos < 0 || pos + length > size()) {
    Invalidate();
    return;
  }
  // The pieces the deleted span touches become one.
  std::size_t first = IndexAt(pos);
  // IndexAt names the piece before when the deletion begins exactly at a boundary. That piece
  // loses no bytes, so the span starts one later.
  if (chunks_[first].start + chunks_[first].size <= pos && first + 1 < chunks_.size()) ++first;
  std::size_t last = first;
  while (last + 1 < chunks_.size() && chunks_[last + 1].start < pos + length) ++last;
  Chunk merged = chunks_[first];
  for (std::size_t k = first + 1; k <= last; ++k) {
    merged.size += chunks_[k].size;
    merged.keep = merged.keep || chunks_[k].keep;
  }
  // Pieces of 10 bytes at 0, 10 and 20, with 10 bytes deleted at 5: the first two merge to 20 - 10
  // = 10 bytes, and the third moves from 20 to 10.
  merged.size -= length;
  merged.dirty = true;
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                chunks_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  chunks_[first] = merged;
  for (std::size_t k = first + 1; k < chunks_.size(); ++k) chunks_[k].start -= length;
}

void ParseChunks::Touch(int pos) {
  if (chunks_.empty()) return;
  const std::size_t i = IndexAt(std::clamp(pos, 0, size()));
  chunks_[i].dirty = true;
  // A caret right at a piece's start stands between two pieces: both are read.
  if (i + 1 < chunks_.size() && chunks_[i + 1].start == pos) chunks_[i + 1].dirty = true;
}

std::string ParseChunks::Masked(std::string_view text) const {
  if (chunks_.empty() || size() != static_cast<int>(text.size())) return {};
  std::string out(text);
  for (const Chunk& c : chunks_) {
    if (c.dirty || c.keep) continue;
    for (int p = c.start; p < c.start + c.size; ++p)
      if (out[static_cast<std::size_t>(p)] != '\n' && out[static_cast<std::size_t>(p)] != '\r')
        out[static_cast<std::size_t>(p)] = ' ';
  }
  return out;
}

// A kept piece counts like a dirty one when the span is measured, so kept pieces alone give a
// non-empty result. `*start` is written only on success; on an empty return the caller's value is
// unchanged.
std::string ParseChunks::MaskedSpan(std::string_view text, int* start) const {
  if (chunks_.empty() || size() != static_cast<int>(text.size())) return {};
  std::size_t first = chunks_.size(), last = 0;
  for (std::size_t i = 0; i < chunks_.size(); ++i)
    if (chunks_[i].dirty || chunks_[i].keep) {
      first = std::min(first, i);
      last = i;
    }
  if (first == chunks_.size()) return {};
  const int from = chunks_[first].start, to = chunks_[last].start + chunks_[last].size;
  std::string out(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
  for (std::size_t i = first; i <= last; ++i) {
    const Chunk& c = chunks_[i];
    if (c.dirty || c.keep) continue;
    for (int p = c.start - from; p < c.start - from + c.size; ++p)
      if (out[static_cast<std::size_t>(p)] != '\n' && out[static_cast<std::size_t>(p)] != '\r')
        out[static_cast<std::size_t>(p)] = ' ';
  }
  if (start) *start = from;
  return out;
}

}  // namespace vide

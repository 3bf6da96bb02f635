#include "shell/find/replacestream.h"

#include <algorithm>
#include <cstring>

namespace vide {

namespace {

constexpr std::size_t outBytes = 256u << 10;

}  // namespace

ReplaceStream::ReplaceStream(TextMatcher matcher, std::string replacement, Write write, OnHit onHit,
                             OnMatch onMatch, std::size_t pieceBytes)
    : matcher_(std::move(matcher)),
      replacement_(std::move(replacement)),
      write_(std::move(write)),
      onHit_(std::move(onHit)),
      onMatch_(std::move(onMatch)),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {}

bool ReplaceStream::Feed(std::string_view data) {
  while (!data.empty() && !failed_) {
    const std::size_t room = buf_.size() < pieceBytes_ ? pieceBytes_ - buf_.size() : 1;
    const std::size_t take = std::min(room, data.size());
    buf_.append(data.substr(0, take));
    data.remove_prefix(take);
    if (buf_.size() >= pieceBytes_) Process(false);
  }
  return !failed_;
}

bool ReplaceStream::Finish() {
  if (!failed_) Process(true);
  ReportHits(true);
  FlushOut();
  return !failed_;
}

void ReplaceStream::Process(bool end) {
  const std::size_t n = matcher_.size();
  const std::size_t start = context_ ? 1 : 0;
  // Before the end, a match must leave one byte after it (the whole-word
  // test looks at it), and only starts that such a match could have are
  // settled; the rest waits for the next piece.
  const std::size_t limit = end ? buf_.size() : (buf_.empty() ? 0 : buf_.size() - 1);
  std::size_t cut = end ? buf_.size() : (buf_.size() > n ? buf_.size() - n : start);
  if (cut < start) cut = start;
  matcher_.Prepare(buf_);
  std::size_t pos = start;
  if (!matcher_.matchesNothing()) {
    for (std::size_t m = matcher_.Find(pos, limit); m != std::string_view::npos && m < cut;
         m = matcher_.Find(m + n, limit)) {
      Emit(std::string_view(buf_).substr(pos, m - pos));
      waiting_.emplace_back(line_, column_ + 1);
      ++replacements_;
      if (onMatch_) onMatch_(consumed_ + (m - start));
      Emit(replacement_);
      pos = m + n;
    }
  }
  if (pos < cut) {
    Emit(std::string_view(buf_).substr(pos, cut - pos));
    pos = cut;
  }
  consumed_ += pos - start;
  if (end) {
    buf_.clear();
    context_ = false;
    return;
  }
  // Keep what is not written yet, with the byte before it.
  if (pos >= 1) {
    buf_.erase(0, pos - 1);
    context_ = true;
  }
}

void ReplaceStream::Emit(std::string_view text) {
  if (text.empty()) return;
  out_.append(text);
  for (;;) {
    const void* nl = std::memchr(text.data(), '\n', text.size());
    if (!nl) {
      AddToLine(text);
      break;
    }
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data());
    AddToLine(text.substr(0, at));
    EndLine();
    text.remove_prefix(at + 1);
  }
  if (out_.size() >= outBytes) FlushOut();
}

void ReplaceStream::AddToLine(std::string_view text) {
  if (text.empty()) return;
  column_ += CountCharacters(text);
  if (lineStart_.size() < shownLineBytes) lineStart_.append(text.substr(0, shownLineBytes - lineStart_.size()));
  // Once the kept start is full, it is all the report will show of this line.
  if (lineStart_.size() >= shownLineBytes) ReportHits(false);
}

void ReplaceStream::EndLine() {
  ReportHits(true);
  ++line_;
  column_ = 0;
  lineStart_.clear();
}

void ReplaceStream::ReportHits(bool lineEnded) {
  if (waiting_.empty()) return;
  std::string_view text = lineStart_;
  // As the find results show lines: without the '\r' of a "\r\n" line end.
  if (lineEnded && text.size() < shownLineBytes && !text.empty() && text.back() == '\r') text.remove_suffix(1);
  for (const auto& [line, column] : waiting_)
    if (onHit_) onHit_(line, column, text);
  waiting_.clear();
}

bool ReplaceStream::FlushOut() {
  if (!out_.empty() && !failed_ && write_ && !write_(out_)) failed_ = true;
  out_.clear();
  return !failed_;
}

}  // namespace vide

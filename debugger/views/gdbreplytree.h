// GDB's reply lines of one command as a tree of rows for the GDB command
// window: each line classified by its record kind, results split into
// key-value rows, frames, breakpoints, stacks and paths opened up. Plain
// data, so the window only copies it into its tree widget.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vide {

struct ReplyRow {
  std::string text;
  std::vector<ReplyRow> children;

  ReplyRow& Add(std::string rowText) {
    children.push_back(ReplyRow{std::move(rowText), {}});
    return children.back();
  }
  // The first child with that text, or null.
  const ReplyRow* Find(std::string_view rowText) const;
};

// At most this many pieces are split out of one record.
inline constexpr std::size_t maxReplyPieces = 3200;

// The root row "Output" with the rows of every non-empty line.
ReplyRow BuildReplyTree(const std::vector<std::string>& outputs);
// The rows of one line under `root`.
void AddReplyLine(ReplyRow& root, std::string_view line);
// A frame tuple ("{level=..,addr=..,func=..,args=[..]}") as a row.
ReplyRow FrameRow(std::string_view tuple);

}  // namespace vide

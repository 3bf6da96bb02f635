/*
 * Turns raw reply lines into a tree of plain text rows. BuildReplyTree passes the lines in order
 * to AddReplyLine, which drops a leading token, picks a branch by the first character and adds at
 * most one row under the root per line. Pieces and SplitField cut records into views of the line,
 * while AddDone and FrameRow open up nested values. ReplyRow::Add returns a reference into the
 * parent's vector, so it holds only until the next Add to that same parent.
 */
#include "debugger/views/gdbreplytree.h"

#include <cctype>

#include "debugger/engine/mi/miparser.h"

namespace vide {

namespace {

// The pieces point into `text`, which must outlive them. Pieces beyond the cap are dropped without
// a mark in the tree.
std::vector<std::string_view> Pieces(std::string_view text) {
  std::vector<std::string_view> pieces = mi::TokenizeList(text);
  if (pieces.size() > maxReplyPieces) pieces.resize(maxReplyPieces);
  return pieces;
}

struct Field {
  bool ok = false;
  std::string_view key;
  std::string_view value;
};

Field SplitField(std::string_view piece) {
  // Only the first '=' splits, so later ones stay in the value: cond="a=1" gives the key cond and
  // the value "a=1", still in its quotes.
  std::size_t eq = piece.find('=');
  if (eq == std::string_view::npos) return {};
  return {true, piece.substr(0, eq), piece.substr(eq + 1)};
}

std::string KeyValue(std::string_view key, std::string_view value) {
  return std::string(key) + ": " + mi::StripQuotes2(value);
}

// A stream record's c-string as text, without its final line end.
std::string StreamText(std::string_view text) {
  std::string s = mi::StripQuotes(text);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Empty parts add no row: "/bin::/lib" gives "/bin" and "/lib". For the last part end is
// text.size(), so start becomes one more than the size and the loop ends, for an empty text too.
void AddSplit(ReplyRow& row, std::string_view text, char separator) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) row.Add(std::string(text.substr(start, end - start)));
    start = end + 1;
  }
}

void AddTupleFields(ReplyRow& row, std::string_view tuple) {
  for (std::string_view piece : Pieces(mi::StripCurlies(tuple))) {
    Field f = SplitField(piece);
    row.Add(f.ok ? KeyValue(f.key, f.value) : "Bad");
  }
}

std::string Lower(std::string_view text) {
  std::string s(text);
  // tolower is undefined for negative values other than EOF, so bytes above 127 need the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void AddDone(ReplyRow& row, const std::vector<std::string_view>& pieces) {
  // Piece 0 is the record name "^done" itself.
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    Field f = SplitField(pieces[i]);
    if (!f.ok) {
      row.Add("Bad");
    } else if (f.key == "bkpt") {
      AddTupleFields(row.Add("bkpt"), f.value);
    } else if (f.key == "stack") {
      ReplyRow& stack = row.Add("stack");
      for (std::string_view frame : Pieces(mi::StripBrackets(f.value))) {
        Field ff = SplitField(frame);
        // An element of the form frame={...} passes on its value; one without '=' is passed whole.
        stack.children.push_back(FrameRow(ff.ok ? ff.value : frame));
      }
    } else if (f.key == "path") {
      AddSplit(row.Add("path"), mi::StripQuotes(f.value), ':');
    } else {
      row.Add(KeyValue(f.key, f.value));
    }
  }
}

}  // namespace

// Looks at direct children only and needs the exact text. The pointer is good until `children`
// changes.
const ReplyRow* ReplyRow::Find(std::string_view rowText) const {
  for (const ReplyRow& c : children)
    if (c.text == rowText) return &c;
  return nullptr;
}

// The row's own text grows as fields arrive: the level goes in front and the address behind, so
// their order does not matter. level="0" and addr="0x10" turn "frame" into "0 frame (0x10)".
// Arguments and other fields become child rows.
ReplyRow FrameRow(std::string_view tuple) {
  ReplyRow row{"frame", {}};
  for (std::string_view piece : Pieces(mi::StripCurlies(tuple))) {
    Field f = SplitField(piece);
    if (!f.ok) {
      row.Add("Bad");
    } else if (f.key == "level") {
      row.text = std::to_string(mi::MiInt(mi::StripQuotes2(f.value))) + " " + row.text;
    } else if (f.key == "addr") {
      row.text += " (" + mi::StripQuotes2(f.value) + ")";
    } else if (f.key == "args") {
      ReplyRow& args = row.Add("args");
      for (std::string_view arg : Pieces(mi::StripBrackets(f.value))) {
        // The text starts as "arg" and grows in field order: {name="n",value="5"} reads "arg n =
        // 5".
        ReplyRow& a = args.Add("arg");
        for (std::string_view field : Pieces(mi::StripCurlies(arg))) {
          Field af = SplitField(field);
          if (!af.ok) continue;
          if (af.key == "name") a.text += " " + mi::StripQuotes2(af.value);
          else if (af.key == "value") a.text += " = " + mi::StripQuotes2(af.value);
        }
      }
    } else {
      row.Add(KeyValue(f.key, f.value));
    }
  }
  return row;
}

void AddReplyLine(ReplyRow& root, std::string_view line) {
  if (line.empty()) return;
  // Replies to the window's commands carry the session's MI token in front.
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // The digits go only when one of these four marks follows: "12^done" becomes "^done", while "12
  // items" stays whole and ends as unknown output. The bound check covers a line of digits alone.
  if (digits && digits < line.size() && std::string_view("^*+=").find(line[digits]) != std::string_view::npos)
    line.remove_prefix(digits);

  switch (line.front()) {
    case '&': {
      std::string s = StreamText(line.substr(1));
      // A message that was only a line end is empty by now and adds no row.
      if (!s.empty()) root.Add(std::move(s));
      return;
    }
    case '(': {
      // Lower case serves the comparison only; the row keeps the prompt as it was written.
      std::string lower = Lower(line);
      if (lower == "(gdb) " || lower == "(gdb)")
        root.Add(std::string(line));
      else
        root.Add("Unknown prompt").Add(std::string(line));
      return;
    }
    case '*': {
      std::vector<std::string_view> pieces = Pieces(line);
      ReplyRow& row = root.Add(std::string(pieces[0]));
      if (pieces[0] == "*stopped") {
        for (std::size_t i = 1; i < pieces.size(); ++i) {
          Field f = SplitField(pieces[i]);
          if (!f.ok) {
            row.Add("Bad");
            continue;
          }
          ReplyRow& kv = row.Add(KeyValue(f.key, f.value));
          // The frame shows twice, as flat text in this row and opened up in the row below it.
          if (f.key == "frame") kv.children.push_back(FrameRow(f.value));
        }
      } else {
        ReplyRow& unknown = row.Add("Unknown exec-async-output");
        if (pieces.size() > 1) unknown.Add(std::string(pieces[1]));
      }
      return;
    }
    case '+': {
      std::vector<std::string_view> pieces = Pieces(line);
      // No record of this kind is told apart, so the name is simply repeated under the unknown
      // row.
      root.Add(std::string(pieces[0])).Add("Unknown status-async-output").Add(std::string(pieces[0]));
      return;
    }
    case '=': {
      std::vector<std::string_view> pieces = Pieces(line);
      ReplyRow& row = root.Add(std::string(pieces[0]));
      if (pieces[0] == "=thread-group-created" || pieces[0] == "=thread-created" || pieces[0] == "=library-loaded") {
        for (std::size_t i = 1; i < pieces.size(); ++i) row.Add(std::string(pieces[i]));
      } else {
        row.Add("Unknown notify-async-output").Add(std::string(pieces[0]));
      }
      return;
    }
    case '^': {
      std::vector<std::string_view> pieces = Pieces(line);
      ReplyRow& row = root.Add(std::string(pieces[0]));
      if (pieces[0] == "^done") {
        AddDone(row, pieces);
      } else if (pieces[0] == "^running" || pieces[0] == "^exit" || pieces[0] == "^error") {
        if (pieces.size() > 1) row.Add(std::string(pieces[1]));
      } else {
        ReplyRow& unknown = row.Add("Unknown output");
        if (pieces.size() > 1) unknown.Add(std::string(pieces[1]));
      }
      return;
    }
    case '~': {
      std::string s = StreamText(line.substr(1));
      if (s.empty()) return;
      std::string text(mi::StripBrackets(s));
      static constexpr std::string_view pathPrefix = "Executable and object file path: ";
      // The label drops the prefix's last two characters, the colon and the space, and the text
      // after the prefix becomes one row per directory.
      if (text.rfind(pathPrefix, 0) == 0)
        AddSplit(root.Add(std::string(pathPrefix.substr(0, pathPrefix.size() - 2))),
                 std::string_view(text).substr(pathPrefix.size()), ':');
      else
        root.Add(std::move(text));
      return;
    }
    default:
      root.Add("Unknown output").Add(std::string(line));
      return;
  }
}

ReplyRow BuildReplyTree(const std::vector<std::string>& outputs) {
  ReplyRow root{"Output", {}};
  for (const std::string& line : outputs) AddReplyLine(root, line);
  return root;
}

}  // namespace vide

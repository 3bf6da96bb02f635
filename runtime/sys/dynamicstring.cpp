/*
 * Keeps text in a vector of characters whose last element is a terminating zero, so a view and a C
 * string can both be taken from the same storage. The appending methods all end in Insert, which
 * places new text in front of that zero; formatted text and lines are first built as a separate
 * string. CopyCollapsedBlanks and Clear replace the content and write the zero anew.
 */
#include "runtime/sys/dynamicstring.h"

#include "runtime/sys/format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vardo::sys {

DynamicString::DynamicString() { data_.push_back('\0'); }

DynamicString::DynamicString(std::string_view text) : DynamicString() {
  data_.assign(text.begin(), text.end());
  data_.push_back('\0');
}

DynamicString DynamicString::FromText(const char* text) {
  return text ? DynamicString(std::string_view(text)) : DynamicString();
}

void DynamicString::Insert(std::string_view text, bool grow) {
  if (text.empty()) return;
  if (data_.empty()) data_.push_back('\0');
  std::size_t at = data_.size() - 1;
  // With 1000 bytes held, a minimum of 1024 and 100 bytes to add, 1024 < 1100 raises the minimum
  // to 100 + 1024 + 512 = 1636, which the reserve below then uses.
  if (grow && minAllocSize_ < text.size() + data_.size())
    minAllocSize_ = text.size() + minAllocSize_ + minAllocSize_ / 2;
  std::size_t needed = data_.size() + text.size();
  if (needed > data_.capacity()) data_.reserve(std::max(needed, minAllocSize_));
  data_.insert(data_.begin() + static_cast<std::ptrdiff_t>(at), text.begin(), text.end());
}

void DynamicString::Append(std::string_view text) { Insert(text, true); }
void DynamicString::AppendNoGrow(std::string_view text) { Insert(text, false); }

void DynamicString::AppendFormat(const char* format, ...) {
  // Paths and command lines may be longer than any fixed buffer.
  va_list args;
  va_start(args, format);
  std::string text = VStringPrintf(format, args);
  va_end(args);
  Append(text);
}

void DynamicString::AppendLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  Append(line);
}

void DynamicString::CopyCollapsedBlanks(std::string_view text, char replacement, bool trim, std::size_t maxLength) {
  if (maxLength < text.size()) text = text.substr(0, maxLength);
  std::vector<char> out;
  out.reserve(text.size() + 1);
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < text.size()) {
    if (!blank(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    char first = text[i];
    // Nothing has been written yet only when this run opens the text.
    bool atStart = out.empty();
    while (i < text.size() && blank(text[i])) ++i;
    if (trim && atStart) continue;
    out.push_back(replacement ? replacement : first);
  }
  // One pop is enough, as each run has already shrunk to one character.
  if (trim && !out.empty() && blank(out.back())) out.pop_back();
  out.push_back('\0');
  // The result is built aside, so `text` may view this object's own buffer.
  data_ = std::move(out);
}

void DynamicString::Clear() {
  data_.clear();
  data_.push_back('\0');
}

}  // namespace vardo::sys

#include "shell/find/textsearch.h"

#include <cstring>

namespace vide {

bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldCase(c);
  return out;
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < part.size() && FoldCase(text[i + k]) == FoldCase(part[k])) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

TextMatcher::TextMatcher(std::string_view needle, bool matchCase, bool wholeWord)
    : needle_(matchCase ? std::string(needle) : FoldCase(needle)),
      matchCase_(matchCase),
      wholeWord_(wholeWord),
      never_(needle.empty() || needle.find_first_of("\r\n") != std::string_view::npos) {}

void TextMatcher::Prepare(std::string_view haystack) {
  original_ = haystack;
  if (matchCase_) {
    hay_ = haystack;
    return;
  }
  folded_.resize(haystack.size());
  const char* in = haystack.data();
  char* out = folded_.data();
  for (std::size_t i = 0, n = haystack.size(); i < n; ++i) out[i] = FoldCase(in[i]);
  hay_ = folded_;
}

bool TextMatcher::WordBoundaryAt(std::size_t pos) const {
  if (pos > 0 && IsWordByte(static_cast<unsigned char>(original_[pos - 1]))) return false;
  const std::size_t end = pos + needle_.size();
  if (end < original_.size() && IsWordByte(static_cast<unsigned char>(original_[end]))) return false;
  return true;
}

std::size_t TextMatcher::Find(std::size_t from, std::size_t limit) const {
  if (never_) return std::string_view::npos;
  if (limit > hay_.size()) limit = hay_.size();
  const std::size_t n = needle_.size();
  while (from + n <= limit) {
    const void* hit = memmem(hay_.data() + from, limit - from, needle_.data(), n);
    if (!hit) return std::string_view::npos;
    const std::size_t pos = static_cast<const char*>(hit) - hay_.data();
    if (!wholeWord_ || WordBoundaryAt(pos)) return pos;
    from = pos + 1;
  }
  return std::string_view::npos;
}

}  // namespace vide

// A growable text buffer for makefile fragments, tool command lines and log
// lines. count() includes the terminating zero, as the buffer always holds one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/sys/printargs.h"

namespace vardo::sys {

class DynamicString {
 public:
  DynamicString();                               // empty text, count 1, minAllocSize 1024
  explicit DynamicString(std::string_view text);  // count = length + 1
  // A null text leaves the empty buffer.
  static DynamicString FromText(const char* text);

  operator std::string() const { return std::string(view()); }
  std::string_view view() const { return std::string_view(data_.data(), data_.empty() ? 0 : data_.size() - 1); }
  const char* c_str() const { return data_.empty() ? "" : data_.data(); }
  std::size_t count() const { return data_.size(); }
  std::size_t length() const { return data_.empty() ? 0 : data_.size() - 1; }
  bool empty() const { return length() == 0; }

  std::size_t minAllocSize() const { return minAllocSize_; }
  void setMinAllocSize(std::size_t n) { minAllocSize_ = n; }

  // Appends `text`; when the buffer would outgrow minAllocSize, minAllocSize
  // becomes length + minAllocSize + minAllocSize / 2 (fewer reallocations
  // for long makefile texts).
  void Append(std::string_view text);
  // As Append, leaving minAllocSize alone.
  void AppendNoGrow(std::string_view text);
  // printf-style; the whole formatted text is appended, however long.
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendLine(std::string_view text);
  // Prints the values one after another (see printargs.h).
  template <typename... Args>
  void AppendPrint(const Args&... args) {
    Append(PrintArgs(args...));
  }
  template <typename... Args>
  void AppendPrintLine(const Args&... args) {
    AppendLine(PrintArgs(args...));
  }

  // Replaces the content with `text` (at most `maxLength` characters of it)
  // where each run of blanks (space, tab) becomes one character: `replacement`
  // when it is not zero, else the run's first blank. `trim` drops a run at
  // the start and a blank at the end.
  void CopyCollapsedBlanks(std::string_view text, char replacement, bool trim,
                           std::size_t maxLength = std::string_view::npos);

  void Clear();  // back to the empty text (count 1)

 private:
  void Insert(std::string_view text, bool grow);
  std::vector<char> data_;
  std::size_t minAllocSize_ = 1024;
};

}  // namespace vardo::sys

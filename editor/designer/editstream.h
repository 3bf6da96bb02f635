// A file view of an editor's text for the form-code writers: seeking moves
// through the text, writing inserts at the current position, deleting
// removes a span. The code editor implements it over its edit box;
// StringEditStream serves everything that works on a plain text.
#pragma once

#include <string>
#include <string_view>

namespace vide {

class EditStream {
 public:
  virtual ~EditStream() = default;
  virtual int Tell() const = 0;
  virtual int size() const = 0;
  // Moves by `delta` bytes from the current place, kept inside the text.
  virtual void Seek(int delta) = 0;
  // The byte at `pos`, or -1 outside the text.
  virtual int CharAt(int pos) const = 0;
  // Removes [start, end); the current place moves with the text.
  virtual void Delete(int start, int end) = 0;
  // Inserts at the current place and moves past the text.
  virtual void Write(std::string_view text) = 0;
  virtual std::string Text(int start, int end) const = 0;
};

class StringEditStream : public EditStream {
 public:
  explicit StringEditStream(std::string text = {}) : text_(std::move(text)) {}
  int Tell() const override { return pos_; }
  int size() const override { return static_cast<int>(text_.size()); }
  void Seek(int delta) override {
    long p = static_cast<long>(pos_) + delta;
    pos_ = p < 0 ? 0 : p > size() ? size() : static_cast<int>(p);
  }
  int CharAt(int pos) const override {
    return pos < 0 || pos >= size() ? -1 : static_cast<unsigned char>(text_[pos]);
  }
  void Delete(int start, int end) override {
    if (start < 0) start = 0;
    if (end > size()) end = size();
    if (start >= end) return;
    text_.erase(start, end - start);
    if (pos_ >= end) pos_ -= end - start;
    else if (pos_ > start) pos_ = start;
  }
  void Write(std::string_view t) override {
    text_.insert(pos_, t);
    pos_ += static_cast<int>(t.size());
  }
  std::string Text(int start, int end) const override {
    if (start < 0) start = 0;
    if (end > size()) end = size();
    return start < end ? text_.substr(start, end - start) : std::string();
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  int pos_ = 0;
};

}  // namespace vide

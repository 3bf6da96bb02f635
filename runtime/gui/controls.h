// The designable window classes. Each is registered with the object model by
// name ("Window", "Button", "Label", "EditBox", and the value classes "Point",
// "Size") so that the form designer reflects on them: their properties in
// registration order, base class first, with getters, setters and set-tests.
// Call RegisterDesignableClasses() once before a by-name look-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/com/objectmodel.h"

namespace vardo::gui {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
  static const com::ClassInfo& Class();
};

struct Size {
  int w = 0;
  int h = 0;
  bool operator==(const Size&) const = default;
  static const com::ClassInfo& Class();
};

enum class Alignment : int { left = 0, right = 1, center = 2 };
const com::EnumInfo& EnumInfoOf(Alignment);

enum class BorderStyle : int { none = 0, contour = 1, fixed = 2, sizable = 3 };
const com::EnumInfo& EnumInfoOf(BorderStyle);

// Colours are 0xRRGGBB.
using Color = std::uint32_t;
inline constexpr Color formColor = 0xD4D0C8;
inline constexpr Color black = 0x000000;
inline constexpr Color white = 0xFFFFFF;

class Window {
 public:
  Window() = default;
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The registered class of the most derived type, and the object's address
  // as that class's properties expect it.
  virtual const com::ClassInfo& GetClass() const { return Class(); }
  virtual void* Address() { return this; }
  const void* Address() const { return const_cast<Window*>(this)->Address(); }

  const std::string& caption() const { return caption_; }
  void setCaption(std::string_view text) { caption_ = std::string(text); }
  Point position() const { return position_; }
  void setPosition(Point p) { position_ = p; }
  Size size() const { return size_; }
  void setSize(Size s) { size_ = {s.w < 0 ? 0 : s.w, s.h < 0 ? 0 : s.h}; }
  Color background() const { return background_; }
  void setBackground(Color c) { background_ = c & 0xFFFFFF; }
  Color foreground() const { return foreground_; }
  void setForeground(Color c) { foreground_ = c & 0xFFFFFF; }
  BorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(BorderStyle b) { borderStyle_ = b; }
  bool visible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  bool hasClose() const { return hasClose_; }
  void setHasClose(bool v) { hasClose_ = v; }
  // Moves the window by (dx, dy).
  void Move(int dx, int dy) { position_ = {position_.x + dx, position_.y + dy}; }

  // The window this one is placed in at design time (not owned); null for a form.
  Window* master = nullptr;

  static const com::ClassInfo& Class();

 protected:
  std::string caption_;
  Point position_;
  Size size_{400, 300};
  Color background_ = formColor;
  Color foreground_ = black;
  BorderStyle borderStyle_ = BorderStyle::sizable;
  bool visible_ = true;
  bool hasClose_ = true;
};

// Derived classes name their own registered class and address.
#define VARDO_GUI_CLASS(T)                                                     \
  const com::ClassInfo& GetClass() const override { return Class(); }          \
  void* Address() override { return static_cast<void*>(this); }                \
  static const com::ClassInfo& Class();

class Button : public Window {
 public:
  Button() {
    size_ = {80, 21};
    borderStyle_ = BorderStyle::none;
    hasClose_ = false;
  }
  VARDO_GUI_CLASS(Button)
  bool isDefault() const { return isDefault_; }
  void setIsDefault(bool v) { isDefault_ = v; }
  bool isCheckbox() const { return isCheckbox_; }
  void setIsCheckbox(bool v) { isCheckbox_ = v; }
  bool checked() const { return checked_; }
  void setChecked(bool v) { checked_ = v; }

 private:
  bool isDefault_ = false;
  bool isCheckbox_ = false;
  bool checked_ = false;
};

class Label : public Window {
 public:
  Label() {
    size_ = {80, 16};
    borderStyle_ = BorderStyle::none;
    hasClose_ = false;
  }
  VARDO_GUI_CLASS(Label)
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a) { alignment_ = a; }

 private:
  Alignment alignment_ = Alignment::left;
};

class EditBox : public Window {
 public:
  EditBox() {
    size_ = {120, 19};
    background_ = white;
    borderStyle_ = BorderStyle::contour;
    hasClose_ = false;
  }
  VARDO_GUI_CLASS(EditBox)
  const std::string& contents() const { return contents_; }
  void setContents(std::string_view text);
  bool multiLine() const { return multiLine_; }
  void setMultiLine(bool v) { multiLine_ = v; }
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool v) { readOnly_ = v; }
  // 0: no limit. Setting a limit cuts the contents to it.
  int maxLineSize() const { return maxLineSize_; }
  void setMaxLineSize(int n);

 private:
  std::string contents_;
  bool multiLine_ = false;
  bool readOnly_ = false;
  int maxLineSize_ = 0;
};

// Registers every designable class and its designer information; idempotent.
void RegisterDesignableClasses();

}  // namespace vardo::gui

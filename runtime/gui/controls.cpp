/*
 * Describes the value types, enums and window classes to the object model, and holds the EditBox
 * setters that keep its text within its limit. Each registration is a function-local static, so it
 * runs once, on the first call, and later calls return the same reference. The control classes
 * name Window as their base and add only their own properties.
 */
#include "runtime/gui/controls.h"

#include "runtime/gui/designinfo.h"

namespace vardo::gui {

using com::ClassBuilder;

const com::ClassInfo& Point::Class() {
  static const com::ClassInfo& info = ClassBuilder<Point>("Point").Member("x", &Point::x).Member("y", &Point::y).Register();
  return info;
}

const com::ClassInfo& Size::Class() {
  static const com::ClassInfo& info = ClassBuilder<Size>("Size").Member("w", &Size::w).Member("h", &Size::h).Register();
  return info;
}

const com::EnumInfo& EnumInfoOf(Alignment) {
  static const com::EnumInfo& info = com::RegisterEnum<Alignment>(
      "Alignment", {{"left", Alignment::left}, {"right", Alignment::right}, {"center", Alignment::center}});
  return info;
}

const com::EnumInfo& EnumInfoOf(BorderStyle) {
  static const com::EnumInfo& info = com::RegisterEnum<BorderStyle>(
      "BorderStyle", {{"none", BorderStyle::none},
                      {"contour", BorderStyle::contour},
                      {"fixed", BorderStyle::fixed},
                      {"sizable", BorderStyle::sizable}});
  return info;
}

// Registers the setters rather than the fields, so a value set through reflection is corrected
// just as in a direct call: a size of (-5, 20) is stored as (0, 20), and a colour keeps only its
// low 24 bits.
const com::ClassInfo& Window::Class() {
  static const com::ClassInfo& info =
      ClassBuilder<Window>("Window")
          .Property("caption", &Window::caption, &Window::setCaption, com::whenNotEmpty)
          .Property("background", &Window::background, &Window::setBackground)
          .Property("foreground", &Window::foreground, &Window::setForeground)
          .Property("borderStyle", &Window::borderStyle, &Window::setBorderStyle)
          .Property("position", &Window::position, &Window::setPosition)
          .Property("size", &Window::size, &Window::setSize)
          .Property("visible", &Window::visible, &Window::setVisible)
          .Property("hasClose", &Window::hasClose, &Window::setHasClose)
          .Register();
  return info;
}

const com::ClassInfo& Button::Class() {
  static const com::ClassInfo& info = ClassBuilder<Button>("Button")
                                          .Base<Window>()
                                          .Property("isDefault", &Button::isDefault, &Button::setIsDefault)
                                          .Property("isCheckbox", &Button::isCheckbox, &Button::setIsCheckbox)
                                          .Property("checked", &Button::checked, &Button::setChecked)
                                          .Register();
  return info;
}

const com::ClassInfo& Label::Class() {
  static const com::ClassInfo& info = ClassBuilder<Label>("Label")
                                          .Base<Window>()
                                          .Property("alignment", &Label::alignment, &Label::setAlignment)
                                          .Register();
  return info;
}

void EditBox::setContents(std::string_view text) {
  contents_ = std::string(text);
  // The limit counts chars of the std::string, that is bytes. The test for > 0 keeps a limit of 0
  // from emptying the text.
  if (maxLineSize_ > 0 && contents_.size() > static_cast<std::size_t>(maxLineSize_)) contents_.resize(maxLineSize_);
}

void EditBox::setMaxLineSize(int n) {
  // A negative limit is stored as 0 and so removes the limit.
  maxLineSize_ = n < 0 ? 0 : n;
  // Runs the present text through the setter again to apply the new limit: with 4, "abcdef"
  // becomes "abcd". Raising the limit later does not bring the cut part back.
  setContents(std::string(contents_));
}

// The order in which contents and maxLineSize are set on a new EditBox does not change the
// outcome, because both setters apply the limit.
const com::ClassInfo& EditBox::Class() {
  static const com::ClassInfo& info =
      ClassBuilder<EditBox>("EditBox")
          .Base<Window>()
          .Property("contents", &EditBox::contents, &EditBox::setContents, com::whenNotEmpty)
          .Property("multiLine", &EditBox::multiLine, &EditBox::setMultiLine)
          .Property("readOnly", &EditBox::readOnly, &EditBox::setReadOnly)
          .Property("maxLineSize", &EditBox::maxLineSize, &EditBox::setMaxLineSize)
          .Register();
  return info;
}

}  // namespace vardo::gui

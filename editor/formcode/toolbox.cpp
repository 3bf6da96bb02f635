/*
 * Keeps the button list, the checked button and the class of the next drop in step, and passes
 * them on through hooks, which may be left empty and are tested before each call. Button 0 is the
 * pointer, made by the constructor and kept from then on. The class buttons are rebuilt when the
 * selected class changes: SetSelectedClass calls listClasses, and the answer arrives through
 * AddControl.
 */
#include "editor/formcode/toolbox.h"

namespace vide {

ToolBoxModel::ToolBoxModel(Hooks hooks, std::string pointerText) : hooks_(std::move(hooks)) {
  buttons_.push_back({std::move(pointerText), {}, ":others/mousePointer.png", kPointerTop, true});
}

void ToolBoxModel::Check(std::size_t index) {
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i].checked = i == index;
}

void ToolBoxModel::SetControlClass(std::string_view) {
  Check(0);
  controlClass_.clear();
  if (hooks_.hasActiveDesigner && hooks_.hasActiveDesigner() && hooks_.setObjectClass) hooks_.setObjectClass(nullptr);
  if (hooks_.notifyWatchers) hooks_.notifyWatchers();
}

void ToolBoxModel::SetSelectedClass(const void* classNode, bool hasInstance) {
  // The same class again keeps its buttons and the checked one; a rebuild would put the pointer
  // back.
  if (classNode == selectedClass_) {
    if (hooks_.notifyWatchers) hooks_.notifyWatchers();
    return;
  }
  hasPrevious_ = false;
  previousClass_.clear();
  selectedClass_ = classNode;
  // The checked class is remembered so that it stays chosen when the next
  // designer offers it too.
  for (std::size_t i = 1; i < buttons_.size(); ++i)
    if (buttons_[i].checked) {
      previousClass_ = buttons_[i].id;
      hasPrevious_ = true;
    }
  buttons_.resize(1);
  Check(0);
  if (classNode && hasInstance) {
    // Tops start again at 25 and grow by 20 with each AddControl: 25, 45, 65.
    nextButtonTop_ = kFirstClassTop;
    if (hooks_.listClasses) hooks_.listClasses(classNode);
  }
  if (hooks_.notifyWatchers) hooks_.notifyWatchers();
}

void ToolBoxModel::AddControl(std::string className, std::string icon) {
  buttons_.push_back({className, className, std::move(icon), nextButtonTop_, false});
  nextButtonTop_ += kButtonHeight;
  // The class that was checked before the rebuild is offered again, so it is checked once more and
  // handed back to the designer.
  if (hasPrevious_ && previousClass_ == className) {
    Check(buttons_.size() - 1);
    controlClass_ = className;
    if (hooks_.hasActiveDesigner && hooks_.hasActiveDesigner() && hooks_.setObjectClass)
      hooks_.setObjectClass(&controlClass_);
  }
}

void ToolBoxModel::Push(std::size_t index) {
  if (index >= buttons_.size()) return;
  Check(index);
  controlClass_ = buttons_[index].text;
  if (!hooks_.hasActiveDesigner || !hooks_.hasActiveDesigner()) return;
  if (hooks_.setObjectClass) hooks_.setObjectClass(index == 0 ? nullptr : &controlClass_);
  if (hooks_.setDragging) hooks_.setDragging(true);
}

bool ToolBoxModel::DoubleClick(std::size_t index) {
  if (index > 0 && index < buttons_.size() && hooks_.startAddingObject) hooks_.startAddingObject();
  return false;
}

bool ToolBoxModel::Release() {
  if (!hooks_.hasActiveDesigner || !hooks_.hasActiveDesigner()) return false;
  // Without a drag under way the result is false and the drag state is left alone.
  if (!hooks_.isDragging || !hooks_.isDragging()) return false;
  if (hooks_.setDragging) hooks_.setDragging(false);
  return true;
}

}  // namespace vide

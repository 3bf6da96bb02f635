// The toolbox's state without its window: the "Pointer" button and one
// radio button per class the current class designer offers, which class a
// drop creates, and what survives a change of the selected object. The
// window draws `buttons()` and forwards clicks; the designer side is
// reached through the hooks only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vide {

class ToolBoxModel {
 public:
  struct Button {
    std::string text;  // the class name, or the pointer's text
    std::string id;    // the class name; empty for the pointer
    std::string icon;  // bitmap file; empty: none
    int top = 0;
    bool checked = false;
  };
  struct Hooks {
    // The active designer, when there is one.
    std::function<bool()> hasActiveDesigner;
    // The class the designer's next drop creates; null: none (the pointer).
    std::function<void(const std::string* objectClass)> setObjectClass;
    std::function<bool()> isDragging;
    std::function<void(bool)> setDragging;
    // Asks the selected class's designer for its classes; it answers with AddControl.
    std::function<void(const void* classNode)> listClasses;
    // The code editor adds an object of the chosen class at once.
    std::function<void()> startAddingObject;
    std::function<void()> notifyWatchers;
  };

  static constexpr int kPointerTop = 5;
  static constexpr int kFirstClassTop = 25;
  static constexpr int kButtonHeight = 20;

  explicit ToolBoxModel(Hooks hooks, std::string pointerText = "Pointer");

  const std::string& controlClass() const { return controlClass_; }
  // Whatever the value: back on the pointer, and the designer creates nothing.
  void SetControlClass(std::string_view);
  // The class node whose designer the buttons belong to; null: none.
  void SetSelectedClass(const void* classNode, bool hasInstance);
  void AddControl(std::string className, std::string icon = {});
  // Button `index` pushed (0: the pointer).
  void Push(std::size_t index);
  // Double-click: false (the handler's result) in every case.
  bool DoubleClick(std::size_t index);
  // Left button released while the toolbox holds the capture: true when a
  // drag ended and the release is to be delivered to the root window.
  bool Release();

  const std::vector<Button>& buttons() const { return buttons_; }
  int nextButtonTop() const { return nextButtonTop_; }

 private:
  void Check(std::size_t index);

  Hooks hooks_;
  std::vector<Button> buttons_;
  std::string controlClass_;
  std::string previousClass_;
  bool hasPrevious_ = false;
  const void* selectedClass_ = nullptr;
  int nextButtonTop_ = kFirstClassTop;
};

}  // namespace vide

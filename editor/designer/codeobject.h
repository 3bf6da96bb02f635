// The rows of the sheet's object drop box (one per class and per instance)
// and of its method list (one per virtual method): what each row draws, how
// rows sort, and what a row owns. GUI thread only.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

#include "runtime/com/objectmodel.h"
#include "runtime/gui/designerbase.h"
#include "editor/designer/codeobjecttype.h"
#include "vx/core/ast.h"

class QPainter;

namespace vide {

const vardo::com::EnumInfo& EnumInfoOf(CodeObjectType);

// The display flag of a row drawn in a closed drop box.
inline constexpr int displayInClosedDropBox = 0x10;

// What rows take from the linked code editor to draw themselves.
struct CodeObjectStyle {
  const QPixmap* kindIcons = nullptr;  // codeObjectTypeCount icons, or null
  QFont boldFont;
  QFont normalFont;
};

// A function a method row could be attached to. Records made only for the
// row (not of the parsed source) are owned here.
struct CompatibleFunction {
  const vx::ClassFunction* function = nullptr;
  std::unique_ptr<vx::ClassFunction> owned;
};

// Where a row's parts are drawn.
struct CodeObjectLayout {
  QString text;
  bool bold = false;
  const QPixmap* icon = nullptr;
  QPoint iconPos;
  QRect textRect;
  QString className;  // object rows
  QRect classRect;
  QString attachedTo;  // attached methods
  QRect attachedRect;
};

struct CodeObject {
  std::string name;
  CodeObjectType type = CodeObjectType::typeData;
  int indent = 0;                                      // 1 for instance rows
  const vardo::gui::DesignMethod* method = nullptr;    // method rows
  int overridden = 0;                                  // 0 not defined, 1 defined, 2 attached
  std::vector<CompatibleFunction> compatible;          // method rows
  QPixmap bitmap;                                      // object rows: the class's own icon
  vardo::gui::ObjectInfo* object = nullptr;            // object rows
  const vx::ClassFunction* function = nullptr;         // defining or attached-to function
  std::unique_ptr<vx::ClassFunction> ownedFunction;    // when `function` was made for this row
  QPointer<QPushButton> attachBtn, detachBtn, deleteBtn;
  bool eventsFirst = false;

  CodeObject() = default;
  CodeObject(const CodeObject&) = delete;
  CodeObject& operator=(const CodeObject&) = delete;
  ~CodeObject() { OnFree(); }

  bool isObjectRow() const { return object != nullptr; }
  CodeObjectLayout Layout(const CodeObjectStyle& style, int x, int y, int width, int height, Qt::Alignment alignment,
                          int displayFlags) const;
  void OnDisplay(QPainter& surface, int x, int y, int width, int height, const CodeObjectStyle& style,
                 Qt::Alignment alignment, int displayFlags) const;
  // Negative: this row first.
  int OnCompare(const CodeObject& other) const;
  std::string OnGetString() const { return name; }
  // Frees what the row owns: its own function records and its buttons.
  void OnFree();
};

// The length of `s` in bytes (0 for null).
int mystrlen(const char* s);

}  // namespace vide

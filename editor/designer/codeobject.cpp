/*
 * Lays out, paints, orders and cleans up the rows of the sheet's lists. Layout works out text,
 * fonts and rectangles without painting, and OnDisplay draws from that result, so measuring and
 * drawing cannot disagree. A row with an object shows its class beside the name, while an attached
 * method shows the function it is attached to. OnFree also runs from the destructor, so it has to
 * cope with a row that was already freed.
 */
#include "editor/designer/codeobject.h"

#include <QFontMetrics>
#include <QPainter>

#include <cctype>
#include <cstring>

#include "runtime/sys/translate.h"
#include "vx/compilerlibrary.h"

namespace vide {

const vardo::com::EnumInfo& EnumInfoOf(CodeObjectType) {
  // The static reference makes the registration run once, on the first call; later calls return
  // the same record.
  static const vardo::com::EnumInfo& info = vardo::com::RegisterEnum<CodeObjectType>(
      "CodeObjectType", {{"typeClass", CodeObjectType::typeClass},
                         {"typeData", CodeObjectType::typeData},
                         {"typeMethod", CodeObjectType::typeMethod},
                         {"typeEvent", CodeObjectType::typeEvent},
                         {"typeProperty", CodeObjectType::typeProperty},
                         {"typeNameSpace", CodeObjectType::typeNameSpace},
                         {"typeDataType", CodeObjectType::typeDataType},
                         {"typeEnumValue", CodeObjectType::typeEnumValue},
                         {"typeDataPrivate", CodeObjectType::typeDataPrivate},
                         {"typeMethodPrivate", CodeObjectType::typeMethodPrivate},
                         {"typePropertyPrivate", CodeObjectType::typePropertyPrivate}});
  return info;
}

namespace {

// The name comes from the compiler library's reading of the declarator. No function, no library
// entry or no identifier all give an empty string, which leaves the attached label undrawn.
std::string FunctionName(const vx::ClassFunction* f) {
  auto get = vide::compilerLibrary().core().GetDeclId;
  if (!f || !get) return {};
  const auto* id = reinterpret_cast<const vx::Identifier*>(get(reinterpret_cast<const VxDeclarator*>(f->declarator.get())));
  return id ? id->string : std::string();
}

int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The casts keep bytes above 127 from reaching tolower as negative values.
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one name is the beginning of the other, the shorter sorts first, so "Item" precedes
  // "item2".
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

CodeObjectLayout CodeObject::Layout(const CodeObjectStyle& style, int x, int y, int width, int height,
                                    Qt::Alignment alignment, int displayFlags) const {
  CodeObjectLayout l;
  if (isObjectRow()) {
    l.text = object->hasName ? QString::fromStdString(object->name)
                             : QString::fromStdString(vardo::sys::GetTranslatedString("(unnamed)"));
  } else {
    l.text = QString::fromStdString(name);
  }
  // The row's own bitmap wins over the style's icon for its kind. The layout only points at either
  // one, so it must not outlive the row or the style's icons.
  if (!bitmap.isNull()) l.icon = &bitmap;
  else if (style.kindIcons) {
    int i = static_cast<int>(type);
    if (i >= 0 && i < codeObjectTypeCount && !style.kindIcons[i].isNull()) l.icon = &style.kindIcons[i];
  }
  l.bold = isObjectRow() || overridden != 0;
  int step = (displayFlags & displayInClosedDropBox) ? 0 : 10;
  // Each indent level takes 10 pixels, none in a closed box. With x 0, indent 1 and an icon 16
  // wide, left is 10, the icon sits at 12 and the text starts at 30.
  int left = x + indent * step;
  int textX = left + (l.icon ? 20 : 0);
  if (l.icon) l.iconPos = QPoint(left + (20 - l.icon->width()) / 2, y + 2);
  QFontMetrics fm(l.bold ? style.boldFont : style.normalFont);
  int room = x + width - textX;
  QString shown = fm.elidedText(l.text, Qt::ElideRight, room > 0 ? room : 0);
  l.textRect = QRect(textX, y + 2, std::max(0, room), std::max(0, height - 2));
  (void)alignment;
  // Measured from the elided text, so that the class name or attached function starts after what
  // is really drawn.
  int nameEnd = textX + fm.horizontalAdvance(shown);
  l.text = shown;
  if (isObjectRow()) {
    if (object->instance) l.className = QString::fromStdString(object->instance->GetClass().name);
    int cx = nameEnd + 10;
    l.classRect = QRect(cx, y + 2, std::max(0, x + width - cx), std::max(0, height - 2));
  } else if (overridden == 2) {
    l.attachedTo = QString::fromStdString(FunctionName(function));
    int ax = nameEnd + 10;
    // The last 16 pixels of the row stay free of the attached name. Widths are held at 0 or more
    // when the name already fills the row.
    l.attachedRect = QRect(ax, y + 2, std::max(0, x + width - 16 - ax), std::max(0, height - 2));
  }
  return l;
}

void CodeObject::OnDisplay(QPainter& surface, int x, int y, int width, int height, const CodeObjectStyle& style,
                           Qt::Alignment alignment, int displayFlags) const {
  CodeObjectLayout l = Layout(style, x, y, width, height, alignment, displayFlags);
  if (l.icon) surface.drawPixmap(l.iconPos, *l.icon);
  surface.setFont(l.bold ? style.boldFont : style.normalFont);
  surface.drawText(l.textRect, static_cast<int>(alignment | Qt::AlignTop), l.text);
  // The secondary texts are never bold, so they are drawn and elided with the normal font's
  // metrics even on a bold row.
  surface.setFont(style.normalFont);
  QFontMetrics fm(style.normalFont);
  if (!l.className.isEmpty())
    surface.drawText(l.classRect, Qt::AlignLeft | Qt::AlignTop,
                     fm.elidedText(l.className, Qt::ElideRight, l.classRect.width()));
  if (!l.attachedTo.isEmpty())
    surface.drawText(l.attachedRect, Qt::AlignRight | Qt::AlignTop,
                     fm.elidedText(l.attachedTo, Qt::ElideRight, l.attachedRect.width()));
}

int CodeObject::OnCompare(const CodeObject& other) const {
  using T = CodeObjectType;
  // Kind decides before name: events and methods form separate groups, and eventsFirst says which
  // leads. The two tests mirror each other, which the sort needs for a consistent order.
  if (type == T::typeEvent && other.type == T::typeMethod) return eventsFirst ? -1 : 1;
  if (type == T::typeMethod && other.type == T::typeEvent) return eventsFirst ? 1 : -1;
  std::string a = OnGetString(), b = other.OnGetString();
  // Rows without a name go last instead of first, where a plain string comparison would put them.
  if (a.empty() != b.empty()) return a.empty() ? 1 : -1;
  return CompareNoCase(a, b);
}

void CodeObject::OnFree() {
  // Records of the parsed source belong to its tree; only the row's own go.
  if (ownedFunction) {
    // The plain pointer is cleared before its record is destroyed, or it would be left dangling. A
    // function from the parsed source is left as it is.
    if (function == ownedFunction.get()) function = nullptr;
    ownedFunction.reset();
  }
  // Qt may already have deleted a button along with its parent. The QPointer is null then, and
  // deleting null does nothing.
  delete deleteBtn.data();
  delete detachBtn.data();
  delete attachBtn.data();
  compatible.clear();
}

int mystrlen(const char* s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

}  // namespace vide

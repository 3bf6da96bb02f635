#include "editor/editorhost.h"

namespace vide {

const QPixmap& CodeEditorHost::MarginBitmap(CodeMark) const {
  static const QPixmap none;
  return none;
}

CodeEditorHost& NullEditorHost() {
  static CodeEditorHost host;
  return host;
}

}  // namespace vide

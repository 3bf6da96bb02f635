/*
 * Supplies the default host behaviours that need complete Qt or editor types, fills editor options
 * from the IDE settings, and provides one shared default host.
 */
#include "editor/editorhost.h"

#include <QWidget>

#include "editor/codeeditor.h"
#include "settings/idesettings.h"

namespace vide {

const QPixmap& CodeEditorHost::MarginBitmap(CodeMark) const {
  // The function returns a reference, so the null pixmap must outlive the call.
  static const QPixmap none;
  return none;
}

void CodeEditorHost::ShowDesigner(CodeEditor& editor, QWidget* designer) {
  (void)editor;
  if (designer) designer->show();
}

void CodeEditorHost::ActivateEditor(CodeEditor& editor) {
  editor.show();
  editor.setFocus();
}

EditorOptions EditorOptionsFrom(const IDESettings& settings, std::shared_ptr<const IDEColorScheme> activeScheme,
                                const QFont& codeFont) {
  EditorOptions o;
  o.showLineNumbers = settings.showLineNumbers;
  o.useFreeCaret = settings.useFreeCaret;
  o.caretFollowsScrolling = settings.caretFollowsScrolling;
  o.font = codeFont;
  o.colorScheme = std::move(activeScheme);
  return o;
}

CodeEditorHost& NullEditorHost() {
  // Built on the first call; later callers get the same object.
  static CodeEditorHost host;
  return host;
}

}  // namespace vide

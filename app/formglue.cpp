// The form designer joined to the shell: the sheet and the toolbox in the
// workspace window's docks, following the active code editor, and the
// editor host's form-designer calls.
#include <QMdiSubWindow>

#include <algorithm>

#include "app/editorglue.h"
#include "editor/codeeditor.h"
#include "editor/designer/designer.h"
#include "editor/editbox.h"
#include "shell/formdocks.h"
#include "editor/formeditor.h"
#include "editor/sheet/sheet.h"
#include "editor/sheet/toolbox.h"
#include "editor/vxparser.h"
#include "project/project.h"
#include "project/workspace.h"
#include "runtime/gui/designinfo.h"
#include "runtime/sys/path.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "shell/workspacehost.h"

namespace vide {

namespace {

// A designer window stands for the code editor behind it, so the sheet and the toolbox keep the
// same form whichever of the two is in front. Null for no document and for documents of other
// kinds.
CodeEditor* EditorOf(Document* document) {
  if (!document) return nullptr;
  if (document->DocumentKind() == Document::Kind::designer) document = document->CodeEditorDocument();
  return dynamic_cast<CodeEditor*>(document);
}

// Matches whole entries, case included; a list that is not set contains nothing.
bool Contains(const OptStrings& list, std::string_view value) {
  return list && std::find(list->begin(), list->end(), value) != list->end();
}

// Adds behind what `out` already holds, so the order of calls is the order of the search. Empty
// entries are dropped, and a list that is not set adds nothing.
void Append(const OptStrings& list, std::vector<std::string>& out) {
  if (list)
    for (const std::string& s : *list)
      if (!s.empty()) out.push_back(s);
}

}  // namespace

// -------------------------------------------------------------- the host

Sheet* ShellEditorHost::sheet() const { return dynamic_cast<Sheet*>(ide().sheet); }
// Null when there is no such dock or it is of another class; callers must test for it.
ToolBox* ShellEditorHost::toolBox() const { return dynamic_cast<ToolBox*>(ide().toolBox); }

bool ShellEditorHost::SheetLinkedTo(const CodeEditor& editor) const {
  Sheet* s = sheet();
  // The sheet keeps a pointer to the editor's form, the same object its editorOf callback hands
  // out, so comparing addresses is enough.
  return s && s->editor() == static_cast<const SheetEditor*>(&editor.form());
}

void ShellEditorHost::SheetSelectObject(CodeEditor& editor, ObjectInfo* object) {
  // The form remembers its selection in any case, but the sheet follows only when it is linked to
  // this editor. Otherwise an editor in the background would replace what the sheet shows for
  // another one.
  editor.form().SetSelectedObject(object);
  if (Sheet* s = sheet(); s && SheetLinkedTo(editor)) s->SelectObject(object);
}

void ShellEditorHost::UnlinkSheetAndToolBox(CodeEditor& editor) {
  // The sheet's link decides for both docks. An editor that is not linked must leave them alone,
  // as they may be serving another form.
  if (!SheetLinkedTo(editor)) return;
  if (Sheet* s = sheet()) s->setCodeEditor(nullptr);
  if (ToolBox* t = toolBox()) t->setCodeEditor(nullptr);
}

void ShellEditorHost::ShowDesigner(CodeEditor& editor, QWidget* designer) {
  (void)editor;
  if (!designer) return;
  // A design is made with the sheet and the toolbox at hand.
  if (FormDock* box = ide().toolBox) box->Show();
  if (FormDock* sheet = ide().sheet) sheet->Show();
  QMdiSubWindow* frame = IDEWorkSpace::WindowOf(designer);
  // A designer without a subwindow has not been shown yet: the workspace window takes it in as a
  // new document. Later calls bring the existing window back, even when it was hidden.
  if (!frame) {
    ide().AddDocument(designer);
    return;
  }
  frame->show();
  ide().setActiveSubWindow(frame);
}

void ShellEditorHost::ActivateEditor(CodeEditor& editor) {
  if (QMdiSubWindow* frame = IDEWorkSpace::WindowOf(&editor)) {
    frame->show();
    ide().setActiveSubWindow(frame);
  }
  // The focus is asked for even when the editor has no subwindow of its own.
  editor.setFocus();
}

// The project the file belongs to (else the shell's current one), its
// active configuration, the workspace's compiler and bit depth.
ParseSettings ShellEditorHost::FormParseSettings(const std::string& fileName) const {
  ParseSettings s;
  Workspace* ws = app_.workspaceHost().workspace();
  // Without a workspace the default settings are returned, with `workspace` left as it was made.
  if (!ws) return s;
  s.workspace = true;
  s.bitDepth = ws->bitDepth;
  const Project* chosen = nullptr;
  if (!fileName.empty())
    for (const auto& p : ws->projects) {
      // The path is made relative to each project's own top node. With a top node at /p/app,
      // /p/app/src/a.vx is looked up as src/a.vx. The first project that has the file wins, so for
      // a file in two projects their order in the workspace counts.
      const std::string relative = vardo::sys::MakePathRelative(fileName, p->topNode().path());
      if (p->topNode().FindByRelativePath(relative, false)) {
        chosen = p.get();
        break;
      }
    }
  if (!chosen) {
    chosen = ide().CurrentProject();
  }
  // Last resort, when neither the file nor the shell names a project: the main one. If there is
  // none either, only the workspace flag and the bit depth are filled in.
  if (!chosen && !ws->projects.empty()) chosen = ws->projects.front().get();
  if (!chosen) return s;
  const ProjectConfig* config = chosen->config();
  if (auto dir = chosen->GetObjDirExpression(app_.workspaceHost().ActiveCompiler(), config, ws->bitDepth, &app_.ideSettings()))
    s.objectsDir = vardo::sys::PathCatSlash(chosen->topNode().path(), dir->dir());
  s.defaultNameSpace = chosen->GetDefaultNameSpace(config);
  // The project's directories come before those of its configuration, and the lists are joined
  // without removing duplicates.
  if (chosen->options()) Append(chosen->options()->includeDirs(), s.includeDirs);
  if (config && config->options()) Append(config->options()->includeDirs(), s.includeDirs);
  // Only the main project's active configuration says whether the runtime's core is being built.
  const Project& main = *ws->projects.front();
  if (const ProjectConfig* mainConfig = main.config(); mainConfig && mainConfig->options())
    s.buildingVardoCom = Contains(mainConfig->options()->preprocessorDefinitions, "BUILDING_VARDO_COM");
  return s;
}

// ------------------------------------------------------------ new forms

CodeEditor* OpenNewForm(IDEApp& app, const std::string& path, const std::string& className,
                        const std::string& baseClass) {
  IDEWorkSpace& ide = app.ide();
  const QString file = QString::fromStdString(path);
  CodeEditor* editor = ide.DocumentOfFile<CodeEditor>(file, true);
  // A file that is open already is only brought up; no class is written into it, so `className`
  // and `baseClass` have no effect then.
  if (editor) {
    ide.OpenFile(file, false, true, QString(), OpenCreateIfFails::no, OpenMethod::normal, false);
  } else {
    const vardo::gui::DesignClassInfo* base = vardo::gui::FindDesignClass(baseClass);
    const std::string designerName = vardo::gui::vClass_GetDesigner(base);
    vardo::gui::ClassDesignerBase* designer = vardo::gui::ClassDesignerPrototype(designerName);
    // Tested before the file is opened, so a base class without a designer leaves no empty
    // document behind.
    if (!designer) return nullptr;
    editor = dynamic_cast<CodeEditor*>(
        ide.OpenFile(file, false, false, QString(), OpenCreateIfFails::whatever, OpenMethod::normal, false));
    if (!editor) return nullptr;
    // The designer writes the source of the new class and is given the size of the workspace's
    // visible area to go by.
    const std::string code = designer->CreateNew(className, baseClass, ide.viewport()->width(), ide.viewport()->height());
    editor->editBox->append(QString::fromStdString(code));
    // The form is a file of the project from the start.
    editor->MenuFileSave();
  }
  // Both ways meet here. The code is marked as changed before it is brought up to date, and the
  // designer is asked for last, so that it works from the text as it now stands.
  editor->codeModified = true;
  editor->EnsureUpToDate();
  editor->ViewDesigner();
  return editor;
}

// ---------------------------------------------------------- installing

void InstallFormDesigner(IDEApp& app, CodeParser* parser) {
  // Must come before a form is made, as OpenNewForm looks up the base class and its designer by
  // name.
  vardo::gui::RegisterDesignableClasses();
  // The test is set only on a Vx parser; with a null parser or one of another class the cast gives
  // null and the step is skipped.
  if (auto* vx = dynamic_cast<VxCodeParser*>(parser)) vx->SetDesignableTest(VxCodeParser::RuntimeClassIsDesignable);
  IDEWorkSpace& ide = app.ide();
  auto* sheet = new Sheet();
  // The sheet and the toolbox each see their own interface of one and the same form object, and
  // find it by the document given to them.
  sheet->editorOf = [](Document* d) -> SheetEditor* {
    CodeEditor* e = EditorOf(d);
    return e ? &e->form() : nullptr;
  };
  auto* toolBox = new ToolBox();
  toolBox->editorOf = [](Document* d) -> ToolBoxEditor* {
    CodeEditor* e = EditorOf(d);
    return e ? &e->form() : nullptr;
  };
  // Both callbacks are set before the docks are handed over, so the workspace window can use them
  // from the first document on.
  ide.SetFormDocks(sheet, toolBox);
  // The main File menu's Save and Save As stand for the designer's own.
  ide.AddDocumentItemsLookup([](QWidget* document) -> std::optional<IDEWorkSpace::DocumentItems> {
    auto* designer = qobject_cast<Designer*>(document);
    if (!designer) return std::nullopt;
    IDEWorkSpace::DocumentItems items;
    // Only the two save items are filled in; the debug items stay unset, as a designer has no
    // lines to run to or break at.
    items.save = designer->saveItem();
    items.saveAs = designer->saveAsItem();
    return items;
  });
  // With the workspace window as context, Qt drops the connection when either the sheet or the
  // window is destroyed.
  QObject::connect(sheet, &Sheet::escapePressed, &ide, [&ide] { ide.ReturnFocusToDocument(); });
}

}  // namespace vide

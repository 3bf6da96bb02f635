// The code editor's form-designer side: it owns the editor's Designer, is
// what the designer, the sheet and the toolbox call back into, keeps the
// selection and the pending method edit, and writes every change of the
// design into the source through WriteFormChanges, one undo step each. A
// change the writer refuses is reported and leaves the code as it was; the
// re-parse that follows every write-back rebuilds the design from the code.
#pragma once

#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/designer/designereditor.h"
#include "editor/editorhost.h"
#include "editor/formcode/formcode.h"
#include "editor/sheet/sheeteditor.h"
#include "editor/sheet/toolbox.h"

namespace vide {

class CodeEditor;
class Designer;

class FormEditor : public DesignerEditor, public SheetEditor, public ToolBoxEditor {
 public:
  explicit FormEditor(CodeEditor& editor);
  ~FormEditor() override;

  // The editor's designer window, made on first use.
  Designer& EnsureDesigner();
  Designer* designer() const;
  void ViewDesigner();
  // The editor goes: the designer goes with it.
  void Destroy();

  // Around every parse of the text: the selection is remembered by name,
  // the designer and the sheet let go of the old objects; afterwards the
  // sheet is filled again and the selection restored.
  void BeforeParse();
  void AfterParse();

  // The write-back: the design's changes into the source as one edit.
  void UpdateFormCode();
  // A change was made: the write-back runs once the current event is done.
  void ScheduleWriteBack();
  bool writeBackPending() const { return writeBackQueued_; }

  // The sheet and the toolbox linked to this editor, or null.
  class Sheet* LinkedSheet() const;
  ToolBox* LinkedToolBox() const;

  // DesignerEditor.
  const std::vector<std::unique_ptr<vardo::gui::ObjectInfo>>& designClasses() const override;
  bool RenameObject(vardo::gui::ObjectInfo* object, const std::string* name) override;
  void SelectObjectFromDesigner(vardo::gui::ObjectInfo* object) override;
  vardo::gui::ObjectInfo* AddObject(std::shared_ptr<vardo::gui::Window> instance) override;
  void DeleteObject(vardo::gui::ObjectInfo* object) override;
  void MarkFormModified() override;
  void RefreshProperties() override;
  void EnsureUpToDate() override;
  void AddMethod(const vardo::gui::DesignMethod& method) override;
  bool hasFileName() const override;
  bool isEditorVisible() const override;
  bool isEditorClosing() const override;
  bool inUseByDebugger() const override;
  bool CloseConfirmation(bool parentClosing) override;
  bool DestroyEditor() override;
  bool MenuFileSave() override;
  bool MenuFileSaveAs() override;
  void Undo() override;
  void Redo() override;
  void ActivateEditor() override;
  void SheetAddObject(vardo::gui::ObjectInfo* object) override;
  bool SheetKeyHit(int key, int character) override;
  void ToolBoxAddClass(const vardo::gui::DesignClassInfo* cls) override;
  Document* EditorDocument() override;

  // SheetEditor.
  void FillObjectBox(Sheet& sheet) override;
  void SetSelectedObject(vardo::gui::ObjectInfo* object) override;
  void RedrawDesign() override;
  void PrepareTestObject(vardo::gui::Window* test) override;
  int FindMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction** function) override;
  std::vector<CompatibleFunction> ListAttachableMethods(const vardo::gui::DesignMethod& method) override;
  std::string FunctionName(const vx::ClassFunction& function) const override;
  bool IsFunctionEmpty(const vx::ClassFunction& function, const vardo::gui::DesignMethod& method,
                       const vardo::gui::ObjectInfo& object) override;
  void GoToMethod(const std::string& name) override;
  void AttachMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction& function) override;
  void ReattachMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction& function) override;
  void DetachMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction* function, int found) override;
  void DeleteMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction& function) override;

  // ToolBoxEditor.
  void ListToolBoxClasses() override;
  void StartAddingObject() override;
  bool DroppedOnCode(const QPoint& globalPos) override;
  const vardo::gui::ObjectInfo* SelectedClass() const override;

  // How the selected object implements a method: 0 not at all, 1 by a
  // body, 2 by a handler assignment (whose location `assignment` gets).
  int FindMethod(const std::string& name, const vx::ClassFunction** function, vx::Location* assignment);
  // A toolbox class dropped on the text at a 0-based line and column.
  void NotifyDropped(int column, int line);
  // The name a detached body keeps, asked for when the body is the
  // object's own (null: the question is asked with a dialog).
  std::function<std::optional<std::string>(const std::string& proposed)> askDetachedName;
  // Whether an unused function moves inside the instance it is attached to
  // (null: asked with the editor's prompter).
  std::function<bool(const std::string& caption, const std::string& text)> askMoveInside;

  // The changes the next write-back makes, as the writer receives them.
  std::vector<FormChange> PendingChanges() const;

 private:
  struct PendingMethod {
    MethodAction action = MethodAction::none;
    const vardo::gui::DesignMethod* method = nullptr;
    std::string function;     // the function's declared name
    std::string newName;      // detach: the name the body keeps
    bool moveAttached = false;
    std::string objectName;   // the object it applies to: its name in the code (empty: the class)
    int objectIndex = -1;     // or its place among the class's instance declarations
    std::string className;
  };
  void QueueMethodEdit(PendingMethod edit, const std::string& goTo = {});
  void UndoOrRedo(bool undo);
  bool WriteChanges(const std::vector<FormChange>& changes);
  void ParseNow();
  vardo::gui::ObjectInfo* ObjectByCodeName(const std::string& className, const std::string& name, int index) const;
  const vx::ClassFunction* ClassFunctionNamed(const vardo::gui::ObjectInfo& classObject, const std::string& name) const;
  void Identify(const vardo::gui::ObjectInfo& object, std::string* className, std::string* name, int* index) const;

  CodeEditor& editor_;
  QPointer<Designer> designer_;
  PendingMethod pending_;
  bool writeBackQueued_ = false;
  bool writing_ = false;
  // The selection as the parse before the last one left it.
  struct RememberedSelection {
    bool any = false;
    std::string className;
    bool isClass = false;
    std::string name;
    int position = 0;
  } remembered_;
  std::vector<std::unique_ptr<vx::ClassFunction, void (*)(vx::ClassFunction*)>> placeholders_;
};

}  // namespace vide

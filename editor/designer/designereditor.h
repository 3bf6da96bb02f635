// What the designer window needs of the code editor that owns it, of the
// sheet and of the toolbox. The code editor implements DesignerEditor;
// tests fake it. Header only, so the designer does not link the editor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/gui/designerbase.h"

namespace vide {

class Document;

class DesignerEditor {
 public:
  virtual ~DesignerEditor() = default;

  // The class objects of the last parse, each with its instances.
  virtual const std::vector<std::unique_ptr<vardo::gui::ObjectInfo>>& designClasses() const = 0;
  // Validates the name as an identifier and renames (null: the name is removed).
  virtual bool RenameObject(vardo::gui::ObjectInfo* object, const std::string* name) = 0;
  // The selection becomes the object; the sheet selects it.
  virtual void SelectObjectFromDesigner(vardo::gui::ObjectInfo* object) = 0;
  // Makes the object node of an instance the class designer just created,
  // among the edited class's instances, named and selected.
  virtual vardo::gui::ObjectInfo* AddObject(std::shared_ptr<vardo::gui::Window> instance) = 0;
  virtual void DeleteObject(vardo::gui::ObjectInfo* object) = 0;
  virtual void MarkFormModified() = 0;
  virtual void RefreshProperties() = 0;
  virtual void EnsureUpToDate() = 0;
  // Creates the method for the selected object unless it has it, and moves the caret there.
  virtual void AddMethod(const vardo::gui::DesignMethod& method) = 0;

  virtual bool hasFileName() const = 0;
  virtual bool isEditorVisible() const = 0;
  virtual bool isEditorClosing() const = 0;
  virtual bool inUseByDebugger() const = 0;
  // The editor's save prompt; true when closing may go on.
  virtual bool CloseConfirmation(bool parentClosing) = 0;
  // Destroys the editor window; false when it refused (its own save prompt cancelled).
  virtual bool DestroyEditor() = 0;
  virtual bool MenuFileSave() = 0;
  virtual bool MenuFileSaveAs() = 0;
  // The last change of the form undone or redone in its code; the design follows.
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual void ActivateEditor() = 0;

  // The sheet linked to the editor.
  virtual void SheetAddObject(vardo::gui::ObjectInfo* object) = 0;  // typeData, selected
  // The sheet's key handler; true when it has none.
  virtual bool SheetKeyHit(int key, int character) = 0;
  // The IDE's toolbox.
  virtual void ToolBoxAddClass(const vardo::gui::DesignClassInfo* cls) = 0;
  // The code editor as the shell's document; null when it is none.
  virtual Document* EditorDocument() { return nullptr; }
};

}  // namespace vide

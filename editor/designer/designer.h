// The form-designer document window of one code editor. Class designers
// call back into it (DesignerBase); it turns each call into an operation
// of its code editor, the sheet or the toolbox. The code editor reaches a
// class designer only through the Designer_ functions below.
#pragma once

#include <QMainWindow>

#include <memory>
#include <string>

#include "editor/designer/designereditor.h"
#include "editor/editorhost.h"
#include "runtime/gui/designerbase.h"
#include "shell/services.h"

class QAction;
class QMenu;

namespace vide {

class Designer : public QMainWindow, public DesignerWindow, public vardo::gui::DesignerBase, public Document {
  Q_OBJECT
 public:
  explicit Designer(QWidget* parent = nullptr);
  ~Designer() override;

  DesignerEditor* codeEditor = nullptr;  // not owned

  // DesignerWindow.
  void SetFileName(const std::string& fileName) override;
  void SetModifiedDocument(bool modified) override;
  bool IsVisible() const override { return isVisible(); }
  bool IsClosing() const override { return closing_; }
  void ShowAndActivate() override;

  bool modifiedDocument() const { return modifiedDocument_; }
  vardo::gui::ClassDesignerBase* classDesigner() const { return classDesigner_.get(); }
  QAction* saveItem() const { return saveItem_; }
  QAction* saveAsItem() const { return saveAsItem_; }
  QMenu* fileMenu() const { return fileMenu_; }
  QAction* undoItem() const { return undoItem_; }
  QAction* redoItem() const { return redoItem_; }

  // DesignerBase.
  bool FindObject(std::shared_ptr<vardo::gui::Window>* instance, const std::string& name) override;
  bool RenameObject(vardo::gui::ObjectInfo* object, const std::string* name) override;
  void SelectObjectFromDesigner(vardo::gui::ObjectInfo* object) override;
  void CodeAddObject(std::shared_ptr<vardo::gui::Window> instance, vardo::gui::ObjectInfo** object) override;
  void SheetAddObject(vardo::gui::ObjectInfo* object) override;
  void AddToolBoxClass(const vardo::gui::DesignClassInfo* cls) override;
  void AddDefaultMethod(vardo::gui::Window* instance, vardo::gui::Window* classInstance) override;
  void DeleteObject(vardo::gui::ObjectInfo* object) override;
  bool ObjectContainsCode(vardo::gui::ObjectInfo* object) override;
  void ModifyCode() override;
  void UpdateProperties() override;
  QWidget* designArea() override { return centralWidget(); }
  bool DropObjectAt(const QPoint& globalPos) override;
  void PlaceNextObject() override;

  // Document: the shell's document window of the form; saving, closing and
  // the compiler library's state are its code editor's.
  Kind DocumentKind() const override { return Kind::designer; }
  std::string FileName() const override { return fileName_; }
  bool IsModified() const override { return modifiedDocument_; }
  // Undo and Redo: the last form change, through the code.
  QMenu* EditMenu() override { return editMenu_; }
  // The code editor asks about its own changes; the form has none of its own.
  bool CloseConfirmation(bool parentClosing) override {
    (void)parentClosing;
    return true;
  }
  void UpdateFormCode() override;
  Document* CodeEditorDocument() override { return codeEditor ? codeEditor->EditorDocument() : nullptr; }
  void* PrivateModule() override;
  void* GlobalContext() override;
  void* Defines() override;
  void* Imports() override;
  void* DesignerHandle() override { return static_cast<vardo::gui::DesignerBase*>(this); }
  // The window the user sees: the document frame around the designer, else the designer.
  QWidget* Frame();

  // Window behaviour.
  bool OnActivate(bool active);
  bool OnKeyHit(int key, int character);
  // True lets the window close.
  bool OnClose(bool parentClosing);
  bool MenuFileSave();
  bool MenuFileSaveAs();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend void Designer_Reset(Designer* designer);
  friend void Designer_SelectObject(Designer* designer, vardo::gui::ObjectInfo* object,
                                    vardo::gui::Window* instance);
  void UpdateSaveItem();
  void DropClassDesigner();

  std::unique_ptr<vardo::gui::ClassDesignerBase> classDesigner_;
  QMenu* fileMenu_ = nullptr;
  QAction* saveItem_ = nullptr;
  QAction* saveAsItem_ = nullptr;
  QMenu* editMenu_ = nullptr;
  QAction* undoItem_ = nullptr;
  QAction* redoItem_ = nullptr;
  bool closing_ = false;
  bool modifiedDocument_ = false;
  std::string fileName_;
};

// The class-level operations go to the designer class registered for the
// instance's class; without one they do nothing.
void Designer_CreateObject(Designer* designer, vardo::gui::Window* instance, vardo::gui::ObjectInfo* object,
                           bool isClass, vardo::gui::Window* classInstance);
void Designer_PostCreateObject(vardo::gui::Window* instance, vardo::gui::ObjectInfo* object, bool isClass,
                               vardo::gui::Window* classInstance);
void Designer_DroppedObject(vardo::gui::Window* instance, vardo::gui::ObjectInfo* object, bool isClass,
                            vardo::gui::Window* classInstance);
void Designer_DestroyObject(vardo::gui::Window* instance);
bool Designer_FixProperty(const vardo::com::PropertyInfo& property, vardo::gui::Window* instance);
void Designer_PrepareTestObject(Designer* designer, vardo::gui::Window* test);
// The others act on the designer's current class designer.
void Designer_Reset(Designer* designer);
void Designer_ListToolBoxClasses(Designer* designer);
void Designer_SelectObject(Designer* designer, vardo::gui::ObjectInfo* object, vardo::gui::Window* instance);
void Designer_AddObject(Designer* designer);
// Redraws the current class designer's design.
void Designer_Refresh(Designer* designer);

}  // namespace vide

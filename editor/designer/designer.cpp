/*
 * Provides the window in which a form is designed and stands between the class designer shown in
 * it and the linked code editor. User actions and requests from the class designer mostly pass
 * through to the editor, and do nothing or return a neutral value when none is linked. The free
 * functions at the end go the other way, from object to class designer. Some use the prototype
 * registered for the instance's class, others the live class designer, which exists only between a
 * selection and its drop. A flag marks a close in progress, because closing the editor and closing
 * this window can call each other.
 */
#include "editor/designer/designer.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollArea>

#include "runtime/sys/translate.h"
#include "vx/core/ast.h"

namespace vide {

using vardo::gui::ClassDesignerBase;
using vardo::gui::ClassDesignerPrototype;
using vardo::gui::DesignClassInfo;
using vardo::gui::DesignClassOf;
using vardo::gui::vInstance_GetDesigner;
using vardo::gui::Window;

namespace {
QString Tr(const char* text) { return QString::fromStdString(vardo::sys::GetTranslatedString(text)); }
}  // namespace

Designer::Designer(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(Tr("Designer"));
  // The class designer fills the window; the frame scrolls when the form is larger.
  auto* area = new QWidget(this);
  area->setObjectName("designArea");
  setCentralWidget(area);
  // The keys go to the design: the class designer makes its form the area's proxy.
  setFocusProxy(area);
  // The main window's File items stand for these (its Save runs this Save),
  // so the menu is in no bar of its own: a second live Ctrl+S would make
  // the key ambiguous and neither would save.
  fileMenu_ = new QMenu(Tr("&File"), this);
  saveItem_ = fileMenu_->addAction(Tr("&Save"));
  saveItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  saveAsItem_ = fileMenu_->addAction(Tr("Save &As..."));
  connect(saveItem_, &QAction::triggered, this, [this] { MenuFileSave(); });
  connect(saveAsItem_, &QAction::triggered, this, [this] { MenuFileSaveAs(); });
  // The main Edit menu shows these; their keys work wherever the focus is in the designer.
  editMenu_ = new QMenu(Tr("&Edit"), this);
  undoItem_ = editMenu_->addAction(Tr("&Undo"));
  undoItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redoItem_ = editMenu_->addAction(Tr("&Redo"));
  redoItem_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  for (QAction* item : {undoItem_, redoItem_}) {
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context works only through a widget that holds the action, so both are
    // added to the designer itself and not just to the menu.
    addAction(item);
  }
  connect(undoItem_, &QAction::triggered, this, [this] {
    // The link is tested when the action fires, since the editor can be gone by then.
    if (codeEditor) codeEditor->Undo();
  });
  connect(redoItem_, &QAction::triggered, this, [this] {
    if (codeEditor) codeEditor->Redo();
  });
  UpdateSaveItem();
}

Designer::~Designer() {
  // The active designer is a global pointer, so it is cleared before this object disappears. The
  // class designer is then dropped while the window it was created for still exists.
  if (vardo::gui::GetActiveDesigner() == this) vardo::gui::SetActiveDesigner(nullptr);
  DropClassDesigner();
}

void Designer::SetFileName(const std::string& fileName) {
  fileName_ = fileName;
  setWindowFilePath(QString::fromStdString(fileName));
  UpdateSaveItem();
}

void Designer::SetModifiedDocument(bool modified) {
  modifiedDocument_ = modified;
  setWindowModified(modified);
  UpdateSaveItem();
}

void Designer::UpdateSaveItem() {
  // A file that was never saved can always be saved.
  bool hasName = codeEditor ? codeEditor->hasFileName() : !fileName_.empty();
  saveItem_->setEnabled(modifiedDocument_ || !hasName);
}

void Designer::ShowAndActivate() {
  QWidget* frame = Frame();
  show();
  frame->show();
  frame->raise();
  // Within an MDI area the active window is the area's to choose, so raising the frame alone would
  // not make it current.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
  frame->activateWindow();
  setFocus();
}

// Showing, hiding and raising must act on the MDI subwindow when there is one; otherwise its empty
// frame would stay behind.
QWidget* Designer::Frame() {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  return sub ? static_cast<QWidget*>(sub) : this;
}

void Designer::UpdateFormCode() {
  if (Document* editor = CodeEditorDocument()) editor->UpdateFormCode();
}

// This accessor and the three below hand out the document's own pointers, or null without an
// editor.
void* Designer::PrivateModule() {
  Document* e = CodeEditorDocument();
  return e ? e->PrivateModule() : nullptr;
}
void* Designer::GlobalContext() {
  Document* e = CodeEditorDocument();
  return e ? e->GlobalContext() : nullptr;
}
void* Designer::Defines() {
  Document* e = CodeEditorDocument();
  return e ? e->Defines() : nullptr;
}
void* Designer::Imports() {
  Document* e = CodeEditorDocument();
  return e ? e->Imports() : nullptr;
}

void Designer::PlaceNextObject() {
  if (classDesigner_) classDesigner_->ObjectClassChanged();
}

bool Designer::DropObjectAt(const QPoint& globalPos) {
  return classDesigner_ && classDesigner_->DropAt(globalPos);
}

// Names are searched class by class, each class before its instances, and the first match ends the
// search. The result is true only for an instance: a class match fills *instance but returns
// false. When nothing matches, *instance is left untouched.
bool Designer::FindObject(std::shared_ptr<Window>* instance, const std::string& name) {
  if (!codeEditor) return false;
  for (const auto& cls : codeEditor->designClasses()) {
    if (cls->hasName && cls->name == name) {
      if (instance) *instance = cls->instance;
      return false;
    }
    for (const auto& child : cls->instances) {
      if (child->hasName && child->name == name) {
        if (instance) *instance = child->instance;
        return true;
      }
    }
  }
  return false;
}

bool Designer::RenameObject(vardo::gui::ObjectInfo* object, const std::string* name) {
  // A null name is accepted for an instance but refused for a class.
  if (!object || (!name && object->isClass())) return false;
  return codeEditor && codeEditor->RenameObject(object, name);
}

void Designer::SelectObjectFromDesigner(vardo::gui::ObjectInfo* object) {
  if (codeEditor) codeEditor->SelectObjectFromDesigner(object);
}

void Designer::CodeAddObject(std::shared_ptr<Window> instance, vardo::gui::ObjectInfo** object) {
  vardo::gui::ObjectInfo* added = codeEditor ? codeEditor->AddObject(std::move(instance)) : nullptr;
  // The output is written even without an editor, so the caller gets null and not a stale pointer.
  if (object) *object = added;
}

void Designer::SheetAddObject(vardo::gui::ObjectInfo* object) {
  if (codeEditor) codeEditor->SheetAddObject(object);
}

void Designer::AddToolBoxClass(const DesignClassInfo* cls) {
  if (codeEditor) codeEditor->ToolBoxAddClass(cls);
}

// Climbs from the instance's class towards its bases and stops at the first class that offers a
// suitable method. Within that class the lowest vid wins: with candidates 7 and 4 it adds 4, even
// if a base has a 2.
void Designer::AddDefaultMethod(Window* instance, Window* classInstance) {
  if (!instance || !classInstance || !codeEditor) return;
  const DesignClassInfo& designed = DesignClassOf(*classInstance);
  for (const DesignClassInfo* c = &DesignClassOf(*instance); c; c = c->base) {
    const vardo::gui::DesignMethod* chosen = nullptr;
    for (const vardo::gui::DesignMethod& m : c->methods) {
      // For the class object itself every method qualifies. For another instance the method must
      // name a this-class from which the designed class derives, since the new method is written
      // into the designed class; an unknown this-class rules it out.
      bool candidate = instance == classInstance;
      if (!candidate && !m.thisClass.empty()) {
        const DesignClassInfo* thisClass = vardo::gui::FindDesignClass(m.thisClass);
        candidate = thisClass && designed.IsDerivedFrom(*thisClass);
      }
      if (candidate && (!chosen || m.vid < chosen->vid)) chosen = &m;
    }
    if (chosen) {
      codeEditor->AddMethod(*chosen);
      return;
    }
  }
}

void Designer::DeleteObject(vardo::gui::ObjectInfo* object) {
  if (codeEditor) codeEditor->DeleteObject(object);
}

// Only method members count as code; an object with nothing but property values gives false.
bool Designer::ObjectContainsCode(vardo::gui::ObjectInfo* object) {
  if (!object || !object->instantiation) return false;
  for (const auto& group : object->instantiation->members)
    if (group && group->kind == vx::kMethodMembersInit) return true;
  return false;
}

void Designer::ModifyCode() {
  if (codeEditor) codeEditor->MarkFormModified();
}

void Designer::UpdateProperties() {
  if (codeEditor) codeEditor->RefreshProperties();
}

bool Designer::OnActivate(bool active) {
  if (active && codeEditor) codeEditor->EnsureUpToDate();
  return true;
}

// True means the key was not used and normal handling goes on, which is also the answer without an
// editor.
bool Designer::OnKeyHit(int key, int character) { return codeEditor ? codeEditor->SheetKeyHit(key, character) : true; }

// The result says whether the window may really close. A closing parent is never held up, and
// neither is a designer without an editor. In the other cases the order of the tests matters:
// debugger first, then a close already under way, then a visible editor.
bool Designer::OnClose(bool parentClosing) {
  if (parentClosing || !codeEditor) return true;
  if (codeEditor->inUseByDebugger() && !closing_) {
    // The debugger holds the editor: offer to save, hide, and keep everything alive.
    closing_ = true;
    if (codeEditor->CloseConfirmation(false)) Frame()->hide();
    closing_ = false;
    return false;
  }
  // Reached when the editor started the close or when this function is entered again from its own
  // call below; refusing here would block that outer close.
  if (codeEditor->isEditorClosing() || closing_) return true;
  // With the editor still on screen the designer is merely hidden, so the design stays alive and
  // can be shown again.
  if (codeEditor->isEditorVisible()) {
    Frame()->hide();
    return false;
  }
  // The editor closes for good now: it must not take the designer for one
  // that keeps it open.
  closing_ = true;
  const bool destroyed = codeEditor->DestroyEditor();
  closing_ = false;
  if (destroyed) {
    // The editor no longer exists, so the link is cleared before anything else can use it. If it
    // refused to go, the link stays and the window remains open.
    codeEditor = nullptr;
    return true;
  }
  return false;
}

bool Designer::MenuFileSave() { return codeEditor && codeEditor->MenuFileSave(); }
bool Designer::MenuFileSaveAs() { return codeEditor && codeEditor->MenuFileSaveAs(); }

void Designer::closeEvent(QCloseEvent* event) {
  if (OnClose(false)) event->accept();
  else event->ignore();
}

void Designer::changeEvent(QEvent* event) {
  // Sent on gaining and on losing activation, so the current state is passed along; only gaining
  // it brings the editor up to date.
  if (event->type() == QEvent::ActivationChange) OnActivate(isActiveWindow());
  QMainWindow::changeEvent(event);
}

void Designer::keyPressEvent(QKeyEvent* event) {
  // Only the first UTF-16 unit of the text is passed on; keys that produce no text, such as the
  // arrows, give 0.
  int ch = event->text().isEmpty() ? 0 : event->text().at(0).unicode();
  if (!OnKeyHit(event->key(), ch)) event->accept();
  else QMainWindow::keyPressEvent(event);
}

void Designer::DropClassDesigner() {
  if (!classDesigner_) return;
  // The selection is cleared while the class designer still exists, so it can let go of the object
  // before it is destroyed.
  classDesigner_->SelectObject(nullptr, nullptr);
  classDesigner_.reset();
}

// ------------------------------------------------------------- dispatch

namespace {
// Finds the shared prototype by the designer name of the instance's class. An empty name gives
// null, and the callers below then do nothing.
ClassDesignerBase* PrototypeFor(const Window* instance) {
  std::string name = vInstance_GetDesigner(instance);
  return name.empty() ? nullptr : ClassDesignerPrototype(name);
}
}  // namespace

// This and the next few functions go through the prototype and not the designer's live class
// designer, so they also work for objects that are not selected or shown.
void Designer_CreateObject(Designer* designer, Window* instance, vardo::gui::ObjectInfo* object, bool isClass,
                           Window* classInstance) {
  if (auto* p = PrototypeFor(instance)) p->CreateObject(designer, instance, object, isClass, classInstance);
}

void Designer_PostCreateObject(Window* instance, vardo::gui::ObjectInfo* object, bool isClass, Window* classInstance) {
  if (auto* p = PrototypeFor(instance)) p->PostCreateObject(instance, object, isClass, classInstance);
}

void Designer_DroppedObject(Window* instance, vardo::gui::ObjectInfo* object, bool isClass, Window* classInstance) {
  if (auto* p = PrototypeFor(instance)) p->DroppedObject(instance, object, isClass, classInstance);
}

void Designer_DestroyObject(Window* instance) {
  if (auto* p = PrototypeFor(instance)) p->DestroyObject(instance);
}

bool Designer_FixProperty(const vardo::com::PropertyInfo& property, Window* instance) {
  auto* p = PrototypeFor(instance);
  // Without a prototype nothing was corrected, so the answer is false.
  return p && p->FixProperty(property, instance);
}

void Designer_PrepareTestObject(Designer* designer, Window* test) {
  if (auto* p = PrototypeFor(test)) p->PrepareTestObject(designer, test);
}

void Designer_Reset(Designer* designer) {
  if (!designer || !designer->classDesigner_) return;
  // Reset has to come before the drop, which destroys the class designer.
  designer->classDesigner_->Reset();
  designer->DropClassDesigner();
}

void Designer_ListToolBoxClasses(Designer* designer) {
  if (designer && designer->classDesigner()) designer->classDesigner()->ListToolBoxClasses(designer);
}

// Keeps one live class designer and replaces it only when the designer name changes. Two instances
// with the same designer name share it, and the second selection merely moves it to the new
// object. A null instance drops it and leaves nothing selected.
void Designer_SelectObject(Designer* designer, vardo::gui::ObjectInfo* object, Window* instance) {
  if (!designer) return;
  std::string wanted = instance ? vInstance_GetDesigner(instance) : std::string();
  if (designer->classDesigner_ && (!instance || wanted != designer->classDesigner_->designerName()))
    designer->DropClassDesigner();
  // An instance whose class names no designer ends here as well, after the previous class designer
  // was dropped above.
  if (!instance || wanted.empty()) return;
  if (!designer->classDesigner_) {
    designer->classDesigner_ = vardo::gui::CreateClassDesigner(wanted);
    // Creation can fail; the pointer then stays null and the next selection tries again.
    if (!designer->classDesigner_) return;
    // Called once for each new class designer, before its first selection, so that it is attached
    // to this window by then.
    designer->classDesigner_->Create(designer);
  }
  designer->classDesigner_->SelectObject(object, instance);
}

void Designer_Refresh(Designer* designer) {
  if (designer && designer->classDesigner()) designer->classDesigner()->Refresh();
}

void Designer_AddObject(Designer* designer) {
  if (!designer) return;
  if (designer->classDesigner()) designer->classDesigner()->AddObject();
  // After the object is added, the focus goes to the designer if it is on screen and otherwise to
  // the code editor, so a hidden designer is not forced open.
  if (designer->isVisible()) designer->ShowAndActivate();
  else if (designer->codeEditor) designer->codeEditor->ActivateEditor();
}

}  // namespace vide

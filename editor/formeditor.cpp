/*
 * Keeps the text of a code editor and its visual design in step. Changes made in the designer, the
 * property sheet or the toolbox alter the ObjectInfo tree or fill pending_, and a zero timer then
 * runs UpdateFormCode. That compares the tree with the code it came from, turns the differences
 * into FormChange records, lets WriteFormChanges compute one replacement and parses again.
 * BeforeParse and AfterParse carry the selection over the parse by name or position, because the
 * old objects go away with the old tree. Pointers to objects or functions must therefore not be
 * kept across a parse.
 */
#include "editor/formeditor.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "editor/codeeditor.h"
#include "editor/designer/codemodel.h"
#include "editor/designer/designer.h"
#include "editor/editbox.h"
#include "editor/editorrules.h"
#include "editor/sheet/sheet.h"
#include "runtime/gui/valuetext.h"
#include "vx/compilerlibrary.h"
#include "vx/core/symbols.h"

namespace vide {

namespace com = vardo::com;
namespace gui = vardo::gui;

namespace {

// The compiler core is reached through a table of function pointers with its own type names, hence
// the casts in both directions. If the table has no GetDeclId the result is null, and DeclName
// turns that into an empty name.
const vx::Identifier* DeclId(const vx::ClassFunction& f) {
  auto get = compilerLibrary().core().GetDeclId;
  return get ? reinterpret_cast<const vx::Identifier*>(get(reinterpret_cast<const VxDeclarator*>(f.declarator.get())))
             : nullptr;
}

std::string DeclName(const vx::ClassFunction& f) {
  const vx::Identifier* id = DeclId(f);
  return id ? id->string : std::string();
}

std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(" \t");
  // A string of blanks alone has no first character to keep; without this return, substr would be
  // called with npos and throw.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// "bool (Button button, int x)" as the writer takes it. The designable
// classes' type strings are ours: a return type and named parameters.
MethodSignature SignatureOf(const gui::DesignMethod& m) {
  // For "bool (Button button, int x)" the parenthesis is at 5, so the return type is "bool" and
  // the parameter text is "Button button, int x". That text is cut at its commas into
  // Button/button and int/x.
  MethodSignature s;
  const std::size_t open = m.typeString.find('(');
  const std::size_t close = m.typeString.rfind(')');
  // With no parenthesis, open is npos and substr takes the whole string, so a bare type is read as
  // the return type with no parameters.
  s.returnType = Trim(m.typeString.substr(0, open));
  if (s.returnType.empty()) s.returnType = "void";
  if (open == std::string::npos || close == std::string::npos || close < open) return s;
  const std::string params = m.typeString.substr(open + 1, close - open - 1);
  std::size_t start = 0;
  // The test is <= so that an empty list or a trailing comma still gives one last, empty piece,
  // which the check below skips.
  while (start <= params.size()) {
    std::size_t comma = params.find(',', start);
    std::string p = Trim(params.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!p.empty() && p != "void") {
      // n walks back over the identifier at the end. For "Button button" it goes from 13 to 7,
      // which leaves "button" as the name and "Button" as the type.
      std::size_t n = p.size();
      while (n > 0 && (std::isalnum(static_cast<unsigned char>(p[n - 1])) || p[n - 1] == '_')) --n;
      const std::string name = p.substr(n);
      std::string type = Trim(p.substr(0, n));
      // A single word such as "int" is consumed whole by the walk and leaves no type. It is then
      // the type itself, stored with an empty name.
      if (type.empty()) s.parameters.emplace_back(name, "");
      else s.parameters.emplace_back(type, name);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return s;
}

// The registered methods of a class and its bases, most derived first.
const gui::DesignMethod* FindDesignMethod(const gui::Window& instance, std::string_view name) {
  for (const gui::DesignClassInfo* c = &gui::DesignClassOf(instance); c; c = c->base)
    for (const gui::DesignMethod& m : c->methods)
      if (m.name == name) return &m;
  return nullptr;
}

// Names an object of the class must not take: the class's own members,
// which only the runtime knows.
std::vector<std::string> MemberNames(const gui::Window* instance) {
  std::vector<std::string> out;
  if (!instance) return out;
  for (const gui::DesignClassInfo* c = &gui::DesignClassOf(*instance); c; c = c->base) {
    for (const gui::DesignProperty& p : c->properties) out.push_back(p.property->name);
    for (const gui::DesignMethod& m : c->methods) out.push_back(m.name);
  }
  return out;
}

// Deleter of the placeholder records that FindMethod gets from MkClassFunction. The core made
// them, so they are handed back to the core instead of being deleted here.
void FreePlaceholder(vx::ClassFunction* f) {
  if (auto free = compilerLibrary().core().FreeClassFunction) free(reinterpret_cast<VxClassFunction*>(f));
}

}  // namespace

FormEditor::FormEditor(CodeEditor& editor) : editor_(editor) {}

FormEditor::~FormEditor() { Destroy(); }

Designer* FormEditor::designer() const { return designer_.data(); }

// ------------------------------------------------------------- designer

Designer& FormEditor::EnsureDesigner() {
  if (!designer_) {
    designer_ = new Designer();
    designer_->codeEditor = this;
    designer_->hide();
    Designer* made = designer_;
    // The designer can be destroyed by Qt without going through Destroy, and the editor's pointer
    // must not outlive it. The lambda compares with the designer it was made for, so a newer one
    // is left in place. With editor_ as context, the connection ends when the editor does.
    QObject::connect(made, &QObject::destroyed, &editor_, [this, made] {
      if (editor_.designer_ == static_cast<DesignerWindow*>(made)) editor_.designer_ = nullptr;
    });
    editor_.SetDesigner(made);
    // What the editor selected before the designer existed.
    if (editor_.selected) Designer_SelectObject(made, editor_.selected, editor_.selected->instance.get());
  }
  return *designer_;
}

void FormEditor::ViewDesigner() {
  // The parse comes first because it replaces the objects; a selection read before it could point
  // into the old tree.
  EnsureUpToDate();
  Designer& d = EnsureDesigner();
  if (!editor_.selected) {
    // With nothing selected the first class of the file is taken. A file without classes shows the
    // designer with no object.
    const auto& classes = designClasses();
    if (!classes.empty()) SetSelectedObject(classes.front().get());
  } else {
    Designer_SelectObject(&d, editor_.selected, editor_.selected->instance.get());
  }
  editor_.host().ShowDesigner(editor_, &d);
  d.ShowAndActivate();
}

void FormEditor::Destroy() {
  if (!designer_) return;
  Designer* d = designer_;
  // Both links are cut before the reset. Whatever runs during the teardown finds designer_ null
  // and skips the designer, and a second Destroy returns at once.
  designer_ = nullptr;
  d->codeEditor = nullptr;
  Designer_Reset(d);
  if (editor_.designer_ == static_cast<DesignerWindow*>(d)) editor_.designer_ = nullptr;
  // Its document frame may be in a list the workspace window is going through.
  QWidget* frame = d->Frame();
  // A designer without a document frame returns itself from Frame() and is deleted directly; a
  // real frame goes once control is back in the event loop.
  if (frame != d) frame->deleteLater();
  else delete d;
}

Sheet* FormEditor::LinkedSheet() const {
  // The host's sheet works for one editor at a time. The result is null while it serves another,
  // so a design in the background does not disturb the list shown for that editor; callers must
  // test for null.
  Sheet* s = editor_.host().sheet();
  return s && s->editor() == static_cast<const SheetEditor*>(this) ? s : nullptr;
}

ToolBox* FormEditor::LinkedToolBox() const {
  ToolBox* t = editor_.host().toolBox();
  return t && t->editor() == static_cast<const ToolBoxEditor*>(this) ? t : nullptr;
}

// --------------------------------------------------------------- parse

const std::vector<std::unique_ptr<gui::ObjectInfo>>& FormEditor::designClasses() const {
  // The result is a reference, so the time before the first parse needs an empty list that
  // outlives the call.
  static const std::vector<std::unique_ptr<gui::ObjectInfo>> none;
  return editor_.parse_ ? editor_.parse_->classes : none;
}

void FormEditor::BeforeParse() {
  // The selection is stored as names and a position, not as pointers, since the coming parse
  // replaces the objects. AfterParse reads it back.
  remembered_ = {};
  if (gui::ObjectInfo* s = editor_.selected) {
    gui::ObjectInfo* cls = s->classObject ? s->classObject : s;
    remembered_.any = true;
    remembered_.className = cls->name;
    if (s == cls) {
      remembered_.isClass = true;
      // -1 stands for the class itself; an unnamed instance gets a position from 0.
      remembered_.position = -1;
    } else if (s->hasName) {
      remembered_.name = s->name;
    } else {
      // The place in the tree's instance list, which is the one identity an unnamed object has. An
      // object not in the list leaves i equal to the list's size.
      int i = 0;
      for (; i < static_cast<int>(cls->instances.size()) && cls->instances[static_cast<std::size_t>(i)].get() != s; ++i) {
      }
      remembered_.position = i;
    }
  }
  // The sheet, the designer and the toolbox let go of their objects while these still exist; the
  // editor's own pointers follow.
  if (Sheet* sheet = LinkedSheet()) sheet->ClearObjects();
  if (designer_) Designer_Reset(designer_);
  if (ToolBox* t = LinkedToolBox()) t->SetSelectedClass(nullptr);
  editor_.selected = nullptr;
  editor_.classObject = nullptr;
  // Functions handed out by FindMethod may be placeholders owned here, so they too end with the
  // parse.
  placeholders_.clear();
}

void FormEditor::AfterParse() {
  const auto& classes = designClasses();
  gui::ObjectInfo* cls = nullptr;
  gui::ObjectInfo* sel = nullptr;
  if (remembered_.any)
    for (const auto& c : classes)
      if (!cls && c->name == remembered_.className) cls = c.get();
  // The remembered class may have been renamed or removed in the text; the first class takes its
  // place. If nothing was remembered, as on a first parse, its first instance is selected, or the
  // class when it has none.
  if (!cls && !classes.empty()) {
    cls = classes.front().get();
    if (!remembered_.any) sel = cls->instances.empty() ? cls : cls->instances.front().get();
  }
  if (cls && !sel) {
    // A named object is looked up by name, and if the name is gone the first instance is chosen.
    // An unnamed one goes by position: 2 selects the third of three instances, but with two left
    // it falls back to the first.
    if (!remembered_.name.empty()) {
      for (const auto& o : cls->instances)
        if (!sel && o->hasName && o->name == remembered_.name) sel = o.get();
      if (!sel) sel = cls->instances.empty() ? cls : cls->instances.front().get();
    } else if (remembered_.position < 0 || cls->instances.empty()) {
      sel = cls;
    } else if (remembered_.position < static_cast<int>(cls->instances.size())) {
      sel = cls->instances[static_cast<std::size_t>(remembered_.position)].get();
    } else {
      sel = cls->instances.front().get();
    }
  }
  // A form file has its designer from the start: the toolbox and the
  // shell reach the design through it.
  if (!classes.empty()) EnsureDesigner();
  // FillObjectBox ends by selecting editor_.selected, which BeforeParse cleared. The sheet is
  // therefore told again below, once the new selection is set.
  if (Sheet* sheet = LinkedSheet()) FillObjectBox(*sheet);
  SetSelectedObject(sel);
  if (Sheet* sheet = LinkedSheet()) sheet->SelectObject(sel);
}

void FormEditor::EnsureUpToDate() { editor_.EnsureUpToDate(); }

void FormEditor::ParseNow() {
  // The flag marks the current tree as out of date, so a parse follows even when the text did not
  // change. That is how a design is put back to what the code says.
  editor_.codeModified = true;
  editor_.EnsureUpToDate();
}

// ----------------------------------------------------------- selection

void FormEditor::SetSelectedObject(gui::ObjectInfo* object) {
  editor_.selected = object;
  // An object without a classObject is the class itself. The sheet is not told here; callers that
  // need it do so themselves.
  editor_.classObject = object ? (object->classObject ? object->classObject : object) : nullptr;
  if (designer_) Designer_SelectObject(designer_, object, object ? object->instance.get() : nullptr);
  if (ToolBox* t = LinkedToolBox()) t->SetSelectedClass(editor_.classObject);
}

// The counterpart of SetSelectedObject for a selection made in the designer: the sheet is told and
// the designer is not, so the choice does not come back to its source.
void FormEditor::SelectObjectFromDesigner(gui::ObjectInfo* object) {
  editor_.selected = object;
  editor_.classObject = object ? (object->classObject ? object->classObject : object) : nullptr;
  if (Sheet* sheet = LinkedSheet()) sheet->SelectObject(object);
  if (ToolBox* t = LinkedToolBox()) t->SetSelectedClass(editor_.classObject);
}

void FormEditor::FillObjectBox(Sheet& sheet) {
  for (const auto& cls : designClasses()) {
    // A class that could not be instantiated is left out together with its instances.
    if (!cls->instance) continue;
    sheet.AddObject(cls.get(), cls->hasName ? cls->name : cls->instance->GetClass().name, CodeObjectType::typeClass,
                    false);
    for (const auto& o : cls->instances)
      if (!o->deleted)
        sheet.AddObject(o.get(), o->hasName ? o->name : (o->instance ? o->instance->GetClass().name : std::string()),
                        CodeObjectType::typeData, false);
  }
  sheet.SelectObject(editor_.selected);
}

void FormEditor::RefreshProperties() {
  if (Sheet* sheet = LinkedSheet()) {
    sheet->ListProperties(false);
    sheet->update();
  }
}

void FormEditor::RedrawDesign() {
  if (designer_) Designer_Refresh(designer_);
  editor_.update();
}

void FormEditor::PrepareTestObject(gui::Window* test) { Designer_PrepareTestObject(designer_, test); }

// -------------------------------------------------------------- objects

void FormEditor::MarkFormModified() {
  editor_.moveCaretToSelection = true;
  if (gui::ObjectInfo* s = editor_.selected) {
    // PendingChanges reads properties of marked objects. The class is marked as well, which costs
    // nothing in the text: values equal to those read at the parse are skipped there.
    s->modified = true;
    if (s->classObject) s->classObject->modified = true;
  }
  editor_.setModifiedDocument(true);  // the designer's mark with it
  editor_.formModified = true;
  ScheduleWriteBack();
}

void FormEditor::ScheduleWriteBack() {
  // Changes made before the timer fires share one write-back, so five property changes in one
  // event become one undo step.
  if (writeBackQueued_) return;
  writeBackQueued_ = true;
  // The caller (a mouse handler, a sheet cell) still holds the objects the
  // re-parse after the write-back frees: it runs once the event is done.
  QTimer::singleShot(0, &editor_, [this] {
    // Cleared before the work starts, so that a change arriving from here on can queue another
    // run.
    writeBackQueued_ = false;
    UpdateFormCode();
  });
}

gui::ObjectInfo* FormEditor::AddObject(std::shared_ptr<gui::Window> instance) {
  gui::ObjectInfo* cls = editor_.classObject;
  if (!cls || !instance) return nullptr;
  // The new record has no instantiation, which is how PendingChanges, Identify and DeleteObject
  // recognise an object that is not in the code yet.
  auto object = std::make_unique<gui::ObjectInfo>();
  object->instance = std::move(instance);
  object->classObject = cls;
  object->name = NewObjectName(*cls, object->instance->GetClass().name);
  object->hasName = true;
  object->modified = true;
  object->instance->master = cls->instance.get();
  gui::ObjectInfo* raw = object.get();
  // The object goes right behind the selected instance, or to the front when the class is
  // selected. With button1 selected in the list button1, button2 it gets index 1.
  auto at = cls->instances.begin();
  if (editor_.selected && editor_.selected != cls)
    for (auto it = cls->instances.begin(); it != cls->instances.end(); ++it)
      if (it->get() == editor_.selected) at = it + 1;
  cls->instances.insert(at, std::move(object));
  // The toolbox returns to the pointer and the designer forgets its class, so one pick creates one
  // object.
  if (ToolBox* t = LinkedToolBox()) t->SetControlClass({});
  if (gui::DesignerBase* d = designer_) d->addingClass = nullptr;
  // The selection must change before MarkFormModified, which marks whatever is selected.
  editor_.selected = raw;
  MarkFormModified();
  return raw;
}

void FormEditor::DeleteObject(gui::ObjectInfo* object) {
  if (!object || object->isClass() || !object->classObject) return;
  gui::ObjectInfo* cls = object->classObject;
  // The instance goes at once, but the record stays with its deleted mark: PendingChanges needs
  // its instantiation to name the object that is to be removed from the code.
  object->instance.reset();
  object->deleted = true;
  object->modified = true;
  cls->modified = true;
  // The selection moves to the nearest remaining object before this one. If there is none, the
  // second loop runs to the end and takes the last. Of a, b, c, deleting b selects a and deleting
  // a selects c; with nothing left the class is selected.
  if (editor_.selected == object) {
    gui::ObjectInfo* next = nullptr;
    for (const auto& o : cls->instances) {
      if (o.get() == object) break;
      if (!o->deleted) next = o.get();
    }
    if (!next)
      for (const auto& o : cls->instances)
        if (!o->deleted) next = o.get();
    editor_.selected = next ? next : cls;
    editor_.classObject = cls;
    if (Sheet* sheet = LinkedSheet()) sheet->SelectObject(editor_.selected);
  }
  if (Sheet* sheet = LinkedSheet()) sheet->DeleteObject(object);
  if (!object->instantiation) {
    // Never written: nothing in the code to remove.
    cls->instances.erase(std::remove_if(cls->instances.begin(), cls->instances.end(),
                                        [object](const auto& o) { return o.get() == object; }),
                         cls->instances.end());
  }
  // From here on `object` may be freed by the erase above and must not be used. The flag is set
  // directly because MarkFormModified would mark the newly selected object as changed.
  editor_.formModified = true;
  ScheduleWriteBack();
}

// Changes the record and the sheet's entry; the caller starts the write-back. PendingChanges later
// finds the rename by comparing this name with the one in the code. Only the form of the name is
// checked here, since clashes are refused by the writer. An invalid name returns false and changes
// nothing; null or empty makes an instance unnamed.
bool FormEditor::RenameObject(gui::ObjectInfo* object, const std::string* name) {
  if (!object) return false;
  if (!name || name->empty()) {
    if (object->isClass()) return true;  // a class keeps its name
    object->name.clear();
    object->hasName = false;
    object->modified = true;
    if (Sheet* sheet = LinkedSheet()) sheet->RenameObject(object, object->instance ? object->instance->GetClass().name : "");
    return true;
  }
  if (!IsValidObjectName(*name)) return false;
  object->name = *name;
  object->hasName = true;
  object->modified = true;
  if (Sheet* sheet = LinkedSheet()) sheet->RenameObject(object, *name);
  return true;
}

void FormEditor::SheetAddObject(gui::ObjectInfo* object) {
  if (Sheet* sheet = LinkedSheet(); sheet && object)
    sheet->AddObject(object, object->hasName ? object->name : std::string(), CodeObjectType::typeData, true);
}

bool FormEditor::SheetKeyHit(int key, int character) {
  (void)key, (void)character;
  return true;
}

void FormEditor::ToolBoxAddClass(const gui::DesignClassInfo* cls) {
  if (ToolBox* t = LinkedToolBox(); t && cls) t->AddControl(cls->name());
}

Document* FormEditor::EditorDocument() { return &editor_; }

// ------------------------------------------------------ editor as seen

bool FormEditor::hasFileName() const { return !editor_.fileName_.empty(); }
bool FormEditor::isEditorVisible() const { return editor_.Frame()->isVisible(); }
bool FormEditor::isEditorClosing() const { return editor_.closing; }
bool FormEditor::inUseByDebugger() const { return editor_.inUseDebug; }
bool FormEditor::CloseConfirmation(bool parentClosing) { return editor_.CloseConfirmation(parentClosing); }
bool FormEditor::DestroyEditor() { return editor_.Frame()->close(); }
bool FormEditor::MenuFileSave() { return editor_.MenuFileSave(); }
bool FormEditor::MenuFileSaveAs() { return editor_.MenuFileSaveAs(); }
void FormEditor::Undo() { UndoOrRedo(true); }
void FormEditor::Redo() { UndoOrRedo(false); }

void FormEditor::UndoOrRedo(bool undo) {
  // The key's or the menu's widgets may go with the design the re-parse
  // rebuilds, and a refused write-back asks a question: it runs once they are done.
  QTimer::singleShot(0, &editor_, [this, undo] {
    // A change not written yet is the last one: it goes into the code first.
    UpdateFormCode();
    EditBox* box = editor_.editBox;
    // Asked after the write-back, because the change just written is itself an undo step. Undo
    // then takes back exactly that change, while a redo is no longer available, as a new edit ends
    // the redo history.
    if (undo ? !box->isUndoAvailable() : !box->isRedoAvailable()) return;
    if (undo) box->undo();
    else box->redo();
    // The text is now ahead of the design. The flag sends UpdateFormCode to the parse instead of
    // writing the old design over the text just restored.
    editor_.codeModified = true;
    UpdateFormCode();
    if (designer_) designer_->SetModifiedDocument(editor_.IsModified());
  });
}
void FormEditor::ActivateEditor() { editor_.host().ActivateEditor(editor_); }

// --------------------------------------------------------- the toolbox

void FormEditor::ListToolBoxClasses() {
  gui::ObjectInfo* cls = editor_.classObject;
  if (!cls || !cls->instance) return;
  Designer& d = EnsureDesigner();
  // A designer that already works with a class designer lists the classes through it. Before that,
  // the prototype registered for the class is asked.
  if (d.classDesigner()) {
    Designer_ListToolBoxClasses(&d);
  } else if (gui::ClassDesignerBase* p = gui::ClassDesignerPrototype(gui::vInstance_GetDesigner(cls->instance.get()))) {
    p->ListToolBoxClasses(&d);
  }
}

void FormEditor::StartAddingObject() {
  Designer& d = EnsureDesigner();
  ToolBox* t = LinkedToolBox();
  // Must be set before Designer_AddObject; without a linked toolbox there is no class to add.
  d.addingClass = t ? gui::FindDesignClass(t->controlClass()) : nullptr;
  Designer_AddObject(&d);
}

const gui::ObjectInfo* FormEditor::SelectedClass() const { return editor_.classObject; }

bool FormEditor::DroppedOnCode(const QPoint& globalPos) {
  EditBox* box = editor_.editBox;
  // Only where the user sees the text, not under a window over it.
  QWidget* under = QApplication::widgetAt(globalPos);
  // widgetAt gives the topmost widget at that point, so the viewport or one of its children must
  // be the one hit.
  if (!under || (under != box->viewport() && !box->viewport()->isAncestorOf(under))) return false;
  const QPoint p = box->viewport()->mapFromGlobal(globalPos);
  const long pos = box->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(p.x()),
                                      static_cast<long>(p.y()));
  const int line = box->LineOf(static_cast<int>(pos));
  // Scintilla returns a byte position in the whole document, and the column is its distance from
  // the line's start: position 134 in a line that starts at 120 is column 14.
  NotifyDropped(static_cast<int>(pos) - box->LineStart(line), line);
  return true;
}

void FormEditor::NotifyDropped(int column, int line) {
  ToolBox* t = LinkedToolBox();
  if (!t || t->controlClass().empty()) return;
  const std::string className = t->controlClass();
  EditBox* box = editor_.editBox;
  // The inner max keeps the upper bound at 0 or more, since std::clamp needs its bounds in order.
  line = std::clamp(line, 0, std::max(0, box->lines() - 1));
  column = std::clamp(column, 0, box->LineLengthNoEol(line));
  box->GoToPosition(line, column);
  EnsureUpToDate();
  // The editor counts lines and columns from 0, and ObjectAtCaret is given them counted from 1.
  gui::ObjectInfo* at = ObjectAtCaret(designClasses(), line + 1, column + 1);
  if (!at) return;
  // A drop in the class body outside its instances counts as a drop on the last one, because
  // AddObject inserts behind the selected object.
  if (at->isClass() && !at->instances.empty()) at = at->instances.back().get();
  editor_.selected = at;
  editor_.classObject = at->classObject;
  std::shared_ptr<gui::Window> instance = gui::CreateInstance(className);
  if (!instance) return;
  gui::ObjectInfo* object = AddObject(instance);
  if (!object) return;
  Designer& d = EnsureDesigner();
  // The write-back queued by AddObject has not run yet, so `object` is still valid for the
  // designer and the sheet.
  Designer_CreateObject(&d, instance.get(), object, false, object->classObject->instance.get());
  Designer_DroppedObject(instance.get(), object, false, object->classObject->instance.get());
  SheetAddObject(object);
}

// -------------------------------------------------------------- methods

void FormEditor::Identify(const gui::ObjectInfo& object, std::string* className, std::string* name, int* index) const {
  // Gives the identity an object has in the code, not in the design. A class has an empty name and
  // index -1, an instance its name as written even if it was renamed since, and an unnamed
  // instance its place. An object not written yet has its design name.
  const gui::ObjectInfo* cls = object.classObject ? object.classObject : &object;
  *className = cls->classDefinition ? cls->classDefinition->name : cls->name;
  name->clear();
  *index = -1;
  if (&object == cls) return;
  if (!object.instantiation) {
    *name = object.name;
    return;
  }
  const vx::Instantiation* inst = object.instantiation;
  if (inst->exp && inst->exp->identifier) {
    *name = inst->exp->identifier->string;
    return;
  }
  int i = 0;
  if (cls->classDefinition)
    for (const auto& d : cls->classDefinition->definitions) {
      // Only instance declarations are counted, as the writer does. In a class holding a function,
      // an instance, a property and another instance, the second instance has index 1.
      if (!d || d->kind != vx::kDeclarationClassDef || !d->decl || d->decl->kind != vx::kInstDeclaration) continue;
      if (d->decl->inst.get() == inst) {
        *index = i;
        return;
      }
      ++i;
    }
}

const vx::ClassFunction* FormEditor::ClassFunctionNamed(const gui::ObjectInfo& classObject, const std::string& name) const {
  if (!classObject.classDefinition) return nullptr;
  for (const auto& d : classObject.classDefinition->definitions)
    if (d && d->kind == vx::kFunctionClassDef && d->function && DeclName(*d->function) == name) return d->function.get();
  return nullptr;
}

// Looks up how the selected object handles `name`: 0 means not at all, 1 by a function of that
// name, 2 by an assignment that names a function. `assignment` is set for 2 alone. The returned
// function belongs to the tree or to placeholders_, so it is good until the next parse or
// GoToMethod.
int FormEditor::FindMethod(const std::string& name, const vx::ClassFunction** function, vx::Location* assignment) {
  gui::ObjectInfo* object = editor_.selected;
  if (function) *function = nullptr;
  if (!object || name.empty()) return 0;
  gui::ObjectInfo* cls = object->classObject ? object->classObject : object;
  auto handlerName = [](const vx::MemberInit& m, const std::string& wanted) -> std::string {
    // Counts only an assignment to the plain name whose value is a single expression. A path of
    // several identifiers or a braced initializer gives an empty result and the search goes on.
    if (m.identifiers.size() != 1 || m.identifiers[0]->string != wanted || !m.initializer ||
        m.initializer->kind != vx::kExpInitializer || !m.initializer->exp)
      return {};
    const vx::Expression& e = *m.initializer->exp;
    if ((e.kind == vx::kIdentifierExp || e.kind == vx::kMemberExp) && e.identifier) return e.identifier->string;
    return {};
  };
  auto handler = [&](const std::string& fn) {
    if (!function) return;
    *function = ClassFunctionNamed(*cls, fn);
    if (*function) return;
    // The class defines no such function: a placeholder record stands for it.
    auto make = compilerLibrary().core().MkClassFunction;
    if (!make) return;
    auto* f = reinterpret_cast<vx::ClassFunction*>(make(fn.c_str(), nullptr));
    // Owned by placeholders_, so callers treat it like a function of the tree and do not free it.
    placeholders_.emplace_back(f, FreePlaceholder);
    *function = f;
  };
  // A member assignment that names the handler: the method is attached there.
  auto assigned = [&](const auto& assignments) {
    for (const auto& m : assignments) {
      const std::string fn = handlerName(*m, name);
      if (fn.empty()) continue;
      if (assignment) *assignment = m->realLoc;
      handler(fn);
      return true;
    }
    return false;
  };
  if (!object->isClass()) {
    // An object not written yet has no code that could handle anything.
    if (!object->instantiation) return 0;
    // For an instance, bodies and assignments are tried in the order they are written, and the
    // first match decides.
    for (const auto& g : object->instantiation->members) {
      if (g->kind == vx::kMethodMembersInit && g->function && DeclName(*g->function) == name) {
        if (function) *function = g->function.get();
        return 1;
      }
      if (g->kind == vx::kDataMembersInit && assigned(g->dataMembers)) return 2;
    }
    return 0;
  }
  if (!cls->classDefinition) return 0;
  for (const auto& d : cls->classDefinition->definitions) {
    if (d->kind == vx::kFunctionClassDef && d->function && DeclName(*d->function) == name) {
      if (function) *function = d->function.get();
      return 1;
    }
  }
  // For the class, assignments are tried after all its functions, so an override is reported as 1
  // even when an assignment stands above it.
  for (const auto& d : cls->classDefinition->definitions) {
    if (d->kind == vx::kDefaultPropertiesClassDef && assigned(d->defProperties)) return 2;
  }
  return 0;
}

int FormEditor::FindMethod(const gui::DesignMethod& method, const vx::ClassFunction** function) {
  return FindMethod(method.name, function, nullptr);
}

std::string FormEditor::FunctionName(const vx::ClassFunction& function) const { return DeclName(function); }

bool FormEditor::IsFunctionEmpty(const vx::ClassFunction& function, const gui::DesignMethod& method,
                                 const gui::ObjectInfo& object) {
  MethodInfo info;
  info.name = method.name;
  info.type = function.type;
  return Code_IsFunctionEmpty(function, info, object);
}

std::vector<CompatibleFunction> FormEditor::ListAttachableMethods(const gui::DesignMethod& method) {
  std::vector<CompatibleFunction> out;
  gui::ObjectInfo* object = editor_.selected;
  gui::ObjectInfo* cls = editor_.classObject;
  if (!object || !cls || !cls->classDefinition || !object->instance || !cls->instance) return out;
  auto* thisClass = reinterpret_cast<vx::ClassSymbol*>(
      compilerLibrary().core().FindClass ? compilerLibrary().core().FindClass(object->instance->GetClass().name.c_str())
                                         : nullptr);
  for (const auto& d : cls->classDefinition->definitions) {
    // A function without a body is not offered.
    if (d->kind != vx::kFunctionClassDef || !d->function || !d->function->body) continue;
    const std::string name = DeclName(*d->function);
    // An override of the base's or the object's own methods handles nothing else.
    if (name.empty() || FindDesignMethod(*cls->instance, name) || FindDesignMethod(*object->instance, name)) continue;
    // The type must fit the event. The flag says whether the class itself is selected, and
    // thisClass is the selected object's class, or null when the core cannot look it up.
    if (!MatchFunctionToMethodType(method.typeString, d->function->type.get(), object == cls, thisClass)) continue;
    CompatibleFunction c;
    c.function = d->function.get();
    out.push_back(std::move(c));
  }
  return out;
}

void FormEditor::GoToMethod(const std::string& name) {
  const vx::ClassFunction* function = nullptr;
  vx::Location assignment;
  const int found = FindMethod(name, &function, &assignment);
  const bool inInstance = editor_.selected && !editor_.selected->isClass();
  // The column at which the first statement stands: 9 for a body inside an instance, 6 for one in
  // the class.
  const int indent = found == 1 && inInstance ? 9 : 6;
  EditBox* box = editor_.editBox;
  int caret = -1;
  if (found == 1 && function && function->body && !function->body->loc.empty()) {
    const QByteArray text = box->Bytes();
    // Offsets from the tree index the editor's bytes, so they fit only while the text is the one
    // that was parsed.
    int p = function->body->loc.start.pos + 1;  // after '{'
    auto lineBreak = [&](int at) { return at < text.size() && (text[at] == '\n' || text[at] == '\r'); };
    // Takes "\r\n", "\n" or "\r" as one line break, so a blank line after it is not skipped.
    auto skipBreak = [&](int at) {
      if (at < text.size() && text[at] == '\r') ++at;
      if (at < text.size() && text[at] == '\n') ++at;
      return at;
    };
    // If the brace ends its line, the search starts on the line below. In "{\r\n   x" p goes from
    // 1 to 3, passes three blanks and stops at 6. For "{ }" the caret lands on the closing brace.
    if (lineBreak(p)) p = skipBreak(p);
    for (; p < text.size(); ++p) {
      if (lineBreak(p)) {
        // An empty first line: the caret goes where its first statement will stand.
        const int line = box->LineOf(p);
        // The column is limited by the line's length: with an indent of 6, a line of 4 blanks puts
        // the caret at column 4.
        caret = box->LineStart(line) + std::min(indent, box->LineLengthNoEol(line));
        break;
      }
      if (text[p] != ' ' && text[p] != '\t') {
        caret = p;
        break;
      }
    }
  } else if (found == 2 && !assignment.empty()) {
    caret = assignment.start.pos;
  }
  // `function` may be one of these records and is not used past this point.
  placeholders_.clear();
  if (caret < 0) return;
  box->SetCaretPos(caret);
  box->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
  ActivateEditor();
}

void FormEditor::QueueMethodEdit(PendingMethod edit, const std::string& goTo) {
  // pending_ holds one edit, which the next UpdateFormCode turns into a change and then clears.
  pending_ = std::move(edit);
  MarkFormModified();
  if (goTo.empty()) return;
  QTimer::singleShot(0, &editor_, [this, goTo] {
    // Makes sure the code is written before the caret looks for the method. If the queued
    // write-back ran first, both flags are clear and this call does nothing.
    UpdateFormCode();
    GoToMethod(goTo);
  });
}

void FormEditor::AddMethod(const gui::DesignMethod& method) {
  gui::ObjectInfo* object = editor_.selected;
  if (!object) return;
  PendingMethod edit;
  // The address is used when the write-back runs, so `method` must still exist then.
  edit.method = &method;
  Identify(*object, &edit.className, &edit.objectName, &edit.objectIndex);
  if (FindMethod(method.name, nullptr, nullptr) == 0) {
    edit.action = MethodAction::actionAddMethod;
    QueueMethodEdit(std::move(edit), method.name);
    return;
  }
  // Implemented already: only the caret moves.
  const std::string name = method.name;
  QTimer::singleShot(0, &editor_, [this, name] { GoToMethod(name); });
}

void FormEditor::DeleteMethod(const gui::DesignMethod& method, const vx::ClassFunction& function) {
  gui::ObjectInfo* object = editor_.selected;
  if (!object) return;
  PendingMethod edit;
  edit.action = MethodAction::actionDeleteMethod;
  edit.method = &method;
  // Kept by name, because a parse before the write-back would free the function's record.
  edit.function = DeclName(function);
  Identify(*object, &edit.className, &edit.objectName, &edit.objectIndex);
  QueueMethodEdit(std::move(edit));
}

void FormEditor::AttachMethod(const gui::DesignMethod& method, const vx::ClassFunction& function) {
  gui::ObjectInfo* object = editor_.selected;
  gui::ObjectInfo* cls = editor_.classObject;
  if (!object || !cls) return;
  PendingMethod edit;
  edit.action = MethodAction::actionAttachMethod;
  edit.method = &method;
  edit.function = DeclName(function);
  Identify(*object, &edit.className, &edit.objectName, &edit.objectIndex);
  // The offer to move the body into the instance is made when nothing else uses the function: no
  // event is attached to it, it has a body, it overrides no method of the designed class, and an
  // instance is selected.
  const bool unused = function.attached.empty() && function.body && cls->instance &&
                      !FindDesignMethod(*cls->instance, edit.function) && !object->isClass();
  if (!unused) {
    QueueMethodEdit(std::move(edit));
    return;
  }
  // The question is modal: it is asked once the sheet's click is done.
  QTimer::singleShot(0, &editor_, [this, edit]() mutable {
    const std::string caption = "Attach " + edit.function;
    const std::string text = QObject::tr("Method is unused. Move method inside instance?").toStdString();
    bool move = false;
    // A callback, when set, answers in place of the message box. With neither of them the answer
    // stays no, and the event is attached by an assignment.
    if (askMoveInside) {
      move = askMoveInside(caption, text);
    } else if (Prompter* p = editor_.host().prompter()) {
      move = p->Ask(caption, text, PromptButtons::yesNo) == PromptAnswer::yes;
    }
    edit.moveAttached = move;
    QueueMethodEdit(std::move(edit));
  });
}

// Like AttachMethod, but without the question: the event is pointed at the other function and its
// body stays where it is.
void FormEditor::ReattachMethod(const gui::DesignMethod& method, const vx::ClassFunction& function) {
  gui::ObjectInfo* object = editor_.selected;
  if (!object) return;
  PendingMethod edit;
  edit.action = MethodAction::actionReattachMethod;
  edit.method = &method;
  edit.function = DeclName(function);
  Identify(*object, &edit.className, &edit.objectName, &edit.objectIndex);
  QueueMethodEdit(std::move(edit));
}

void FormEditor::DetachMethod(const gui::DesignMethod& method, const vx::ClassFunction* function, int found) {
  gui::ObjectInfo* object = editor_.selected;
  gui::ObjectInfo* cls = editor_.classObject;
  if (!object || !cls) return;
  PendingMethod edit;
  edit.action = MethodAction::actionDetachMethod;
  edit.method = &method;
  edit.function = function ? DeclName(*function) : std::string();
  Identify(*object, &edit.className, &edit.objectName, &edit.objectIndex);
  // `found` is the result of FindMethod. Unless the object has a body of its own, nothing needs a
  // new name and the assignment alone is removed.
  if (found != 1) {
    QueueMethodEdit(std::move(edit));
    return;
  }
  // The body stays as an ordinary method: it needs a name of its own.
  const std::string proposed = (object->hasName ? object->name : std::string("object")) + "_" + method.name;
  const std::string thisClass = method.thisClass;
  const std::string instanceClass = object->instance ? object->instance->GetClass().name : std::string();
  const bool classSelected = object->isClass();
  // The values are copied out now, since the objects may be gone by the time the timer fires.
  const gui::DesignClassInfo* designed = cls->instance ? &gui::DesignClassOf(*cls->instance) : nullptr;
  QTimer::singleShot(0, &editor_, [this, edit, proposed, thisClass, instanceClass, classSelected, designed]() mutable {
    std::optional<std::string> typed;
    if (askDetachedName) {
      typed = askDetachedName(proposed);
    } else {
      QDialog dialog(editor_.host().dialogParent());
      dialog.setWindowTitle(QObject::tr("Name detached method"));
      dialog.setMinimumSize(300, 55);
      auto* layout = new QVBoxLayout(&dialog);
      auto* line = new QLineEdit(QString::fromStdString(proposed), &dialog);
      layout->addWidget(line);
      auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
      QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
      QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
      layout->addWidget(buttons);
      if (dialog.exec() == QDialog::Accepted) typed = line->text().toStdString();
    }
    if (!typed || typed->empty()) return;  // cancelled: the method stays attached
    std::string name = *typed;
    // The class before "::" tells which object the body works on. A method without thisClass,
    // detached from a Button, becomes "Button::button1_go". With a thisClass, the prefix is left
    // out if the designed class derives from it, and written if it does not or if the class is not
    // registered.
    if (classSelected) {
      if (!thisClass.empty()) name = thisClass + "::" + name;
    } else if (thisClass.empty()) {
      name = instanceClass + "::" + name;
    } else {
      const gui::DesignClassInfo* t = gui::FindDesignClass(thisClass);
      if (!(designed && t && designed->IsDerivedFrom(*t))) name = thisClass + "::" + name;
    }
    edit.newName = name;
    // For a detach this flag says that newName is to be used; PendingChanges passes an empty name
    // without it.
    edit.moveAttached = true;
    QueueMethodEdit(std::move(edit));
  });
}

// ------------------------------------------------------------ write-back

std::vector<FormChange> FormEditor::PendingChanges() const {
  // The changes are collected by kind, because the order in which they are applied differs from
  // the order in which the tree is walked.
  std::vector<FormChange> props, methods, deletions, additions, classRenames;
  for (const auto& clsPtr : designClasses()) {
    const gui::ObjectInfo& cls = *clsPtr;
    if (!cls.classDefinition) continue;
    const std::string className = cls.classDefinition->name;
    const std::vector<std::string> taken = MemberNames(cls.instance.get());
    // The changed properties of an object, named by `identity`.
    auto properties = [&](const gui::ObjectInfo& object, const FormChange& identity, bool isNew) {
      if (!object.instance) return;
      // A fresh object of the same class shows the default values. If it cannot be created, no
      // value counts as default and every changed one is written out.
      std::shared_ptr<gui::Window> test = gui::CreateInstance(object.instance->GetClass().name);
      if (test && object.isClass() && designer_) Designer_PrepareTestObject(designer_, test.get());
      for (const gui::DesignProperty& dp : gui::DesignClassOf(*object.instance).properties) {
        const com::PropertyInfo& p = *dp.property;
        // A value has to be readable and writable to be compared and restored. The name is left
        // out because it is written as a rename further down.
        if (p.readerOnly || !p.hasGetter() || !p.hasSetter() || p.name == "name") continue;
        if (Code_IsPropertyDisabled(object, p.name)) continue;
        const com::Json value = gui::GetPropertyValue(*object.instance, p);
        if (!isNew) {
          // A value equal to the one read at the parse leaves its code untouched, however it was
          // written there.
          auto read = object.readValues.find(p.name);
          if (read != object.readValues.end() && read->second == value) continue;
        }
        const bool isDefault = test && gui::GetPropertyValue(*test, p) == value;
        if (isNew && isDefault) continue;
        FormChange c = identity;
        c.name = p.name;
        // Back at the default, the assignment is removed instead of written. With 10 read from the
        // code and a default of 0, setting 5 writes 5, setting 0 removes the line, and setting 10
        // again changes nothing.
        if (isDefault) {
          c.kind = FormChangeKind::kClearProperty;
        } else {
          const bool translatable = object.untranslatedStrings.count(p.name) == 0;
          std::optional<std::string> text = gui::ValueText(p, value, dp.form, translatable);
          // A value that has no form as code is skipped, and the text keeps what it had.
          if (!text) continue;
          c.kind = FormChangeKind::kSetProperty;
          c.value = *text;
        }
        props.push_back(std::move(c));
      }
    };
    FormChange base;
    base.className = className;
    if (cls.modified) properties(cls, base, false);
    std::string previousName;  // the object a new one goes after
    for (const auto& o : cls.instances) {
      std::string codeName;
      int index = -1;
      std::string ignored;
      Identify(*o, &ignored, &codeName, &index);
      const std::string newName = o->hasName ? o->name : std::string();
      if (o->deleted) {
        // A deleted object is dropped from the walk here, so it is never used as the place after
        // which a new one goes.
        if (o->instantiation) {
          FormChange c = base;
          c.kind = FormChangeKind::kDeleteObject;
          c.object = codeName;
          c.objectIndex = index;
          deletions.insert(deletions.begin(), std::move(c));  // last first: places before stay
        }
        continue;
      }
      if (!o->instantiation) {
        FormChange add = base;
        add.kind = FormChangeKind::kAddObject;
        add.name = o->instance ? o->instance->GetClass().name : std::string();
        add.value = newName;
        add.after = previousName;
        add.takenNames = taken;
        additions.push_back(add);
        FormChange identity = base;
        identity.object = newName;
        // The lambda appends to props, so the new object's entries are the ones from this index
        // on. They move behind its kAddObject: with 3 entries before and 2 added, entries 3 and 4
        // move and props shrinks to 3 again.
        const std::size_t before = props.size();
        properties(*o, identity, true);
        // A new object's properties are written once it exists.
        additions.insert(additions.end(), std::make_move_iterator(props.begin() + static_cast<std::ptrdiff_t>(before)),
                         std::make_move_iterator(props.end()));
        props.resize(before);
        // The next new object follows this one. After a, new objects b and c are written as b
        // after a and c after b, which works because additions are applied in order. Unnamed
        // objects cannot be referred to and leave the previous name in place.
        if (!newName.empty()) previousName = newName;
        continue;
      }
      FormChange identity = base;
      identity.object = codeName;
      identity.objectIndex = codeName.empty() ? index : -1;
      if (o->modified) properties(*o, identity, false);
      // Also covers giving a name to an unnamed object and taking one away. The rename is listed
      // after the object's properties, which still address it by its old name.
      if (newName != codeName) {
        FormChange c = identity;
        c.kind = FormChangeKind::kRenameObject;
        c.value = newName;
        c.takenNames = taken;
        props.push_back(std::move(c));
      }
      if (!newName.empty()) previousName = newName;
    }
    if (cls.hasName && cls.name != className) {
      FormChange c = base;
      c.kind = FormChangeKind::kRenameObject;
      c.value = cls.name;
      classRenames.push_back(std::move(c));
    }
  }
  if (pending_.action != MethodAction::none && pending_.method) {
    // The object as it is named once the renames above are written.
    FormChange c;
    c.className = pending_.className;
    c.object = pending_.objectName;
    c.objectIndex = pending_.objectName.empty() ? pending_.objectIndex : -1;
    // Method changes are applied after the renames in props, so the object is found by its name in
    // the code and then addressed by its name in the design.
    if (const gui::ObjectInfo* o = ObjectByCodeName(pending_.className, pending_.objectName, pending_.objectIndex);
        o && !o->isClass() && o->hasName)
      c.object = o->name, c.objectIndex = -1;
    c.name = pending_.method->name;
    c.function = pending_.function;
    c.signature = SignatureOf(*pending_.method);
    switch (pending_.action) {
      case MethodAction::actionAddMethod: c.kind = FormChangeKind::kAddMethod; break;
      case MethodAction::actionDeleteMethod: c.kind = FormChangeKind::kDeleteMethod; break;
      case MethodAction::actionAttachMethod:
      case MethodAction::actionReattachMethod:
        // Moving the body makes the function an override inside the object; otherwise an
        // assignment names it.
        c.kind = pending_.moveAttached ? FormChangeKind::kOverrideMethod : FormChangeKind::kAttachMethod;
        if (c.kind == FormChangeKind::kOverrideMethod && !c.object.empty()) c.signature.thisClass.clear();
        break;
      case MethodAction::actionDetachMethod:
        c.kind = FormChangeKind::kDetachMethod;
        c.value = pending_.moveAttached ? pending_.newName : std::string();
        break;
      default: break;
    }
    methods.push_back(std::move(c));
  }
  std::vector<FormChange> all;
  // The order matters. Properties, renames and methods come first, while the places counted in the
  // present text still hold. Deletions and additions shift those places and follow. Class renames
  // come last, since the changes before them name the class as the code does now.
  for (auto* list : {&props, &methods, &deletions, &additions, &classRenames})
    for (FormChange& c : *list) all.push_back(std::move(c));
  return all;
}

// The reverse of Identify: an empty name with a negative index means the class, an empty name with
// an index an unnamed instance.
gui::ObjectInfo* FormEditor::ObjectByCodeName(const std::string& className, const std::string& name, int index) const {
  for (const auto& cls : designClasses()) {
    if (!cls->classDefinition || cls->classDefinition->name != className) continue;
    if (name.empty() && index < 0) return cls.get();
    for (const auto& o : cls->instances) {
      std::string codeName, ignored;
      int i = -1;
      Identify(*o, &ignored, &codeName, &i);
      if ((!name.empty() && codeName == name) || (name.empty() && i == index)) return o.get();
    }
  }
  return nullptr;
}

bool FormEditor::WriteChanges(const std::vector<FormChange>& changes) {
  if (changes.empty()) {
    // Parsing even without changes renews the tree, so its records match the text again.
    ParseNow();
    return true;
  }
  const QByteArray bytes = editor_.editBox->Bytes();
  // A view into `bytes`, which must stay alive until the writer is done.
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // The writer's re-parses know the types this file's parse knows.
  vx::ParseOptions options;
  const ParseResult* parse = editor_.parse_.get();
  const auto* module = parse ? static_cast<const vx::Module*>(parse->privateModule) : nullptr;
  const auto* global = parse ? static_cast<const vx::Context*>(parse->globalContext) : nullptr;
  // The lambda holds plain pointers into the current parse. It must not be used after ParseNow
  // below, which replaces that parse.
  options.isTypeName = [module, global](std::string_view name) {
    return (module && module->FindClass(name)) || (global && global->FindType(name));
  };
  const FormEditResult result = WriteFormChanges(text, nullptr, changes, options);
  if (!result.ok) {
    // A refused change changes nothing: the selected object is found again
    // by the name the code gives it, and the document is as modified as its text.
    if (gui::ObjectInfo* selected = editor_.selected; selected && (selected->isClass() || selected->instantiation)) {
      std::string className, codeName;
      int index = -1;
      // BeforeParse remembers the selection by its design name. After a refused rename of button1
      // to the taken name button2, it would look for button2 and select the wrong object, so the
      // name in the code is put back first.
      Identify(*selected, &className, &codeName, &index);
      selected->name = selected->isClass() ? className : codeName;
      selected->hasName = !selected->name.empty();
    }
    editor_.host().ShowMessage(
        QObject::tr("Designer").toStdString(),
        QObject::tr("The change cannot be written into the code: %1\nThe code is left as it was.")
            .arg(QString::fromStdString(result.error))
            .toStdString());
    ParseNow();  // the design goes back to what the code says
    const bool modified = editor_.editBox->isModified();
    editor_.setModifiedDocument(modified);
    return false;
  }
  // An empty replacement means the text is already right, and no undo step is added for it.
  if (result.edit.start != result.edit.end || !result.edit.text.empty()) {
    ++editor_.updatingCode;
    // The undo group joins whatever steps the replacement consists of, so a single undo takes the
    // whole change back.
    editor_.editBox->beginUndoAction();
    editor_.editBox->ReplaceRange(result.edit.start, result.edit.end, QByteArray::fromStdString(result.edit.text));
    editor_.editBox->endUndoAction();
    --editor_.updatingCode;
  }
  ParseNow();
  return true;
}

void FormEditor::UpdateFormCode() {
  // writing_ stops a second entry while a write is under way, for example from a timer that fires
  // during a message box. Where the editor does not parse, the flags stay as they are.
  if (writing_ || !editor_.parsing()) return;
  writing_ = true;
  // Design changes not written yet, a pending method edit among them, are dropped in this case.
  if (editor_.codeModified) {
    // The text changed under the design: the code wins.
    ParseNow();
  } else if (editor_.formModified) {
    WriteChanges(PendingChanges());
  }
  // Cleared after the work, because ParseNow sets codeModified itself. Left set, it would make the
  // next design change lose to the code.
  editor_.codeModified = false;
  editor_.formModified = false;
  pending_ = {};
  writing_ = false;
}

}  // namespace vide

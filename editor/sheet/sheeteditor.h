// What the sheet needs of the code editor it is linked to. The code editor
// implements SheetEditor; tests fake it. Header only, so the sheet does not
// link the editor.
#pragma once

#include <QFont>

#include <string>
#include <string_view>
#include <vector>

#include "editor/designer/codemodel.h"
#include "editor/designer/codeobject.h"
#include "runtime/gui/designerbase.h"

namespace vide {

class Sheet;

class SheetEditor {
 public:
  virtual ~SheetEditor() = default;

  // Adds a row for each class of the edited file and each of its instances
  // (Sheet::AddObject) and selects the editor's current object.
  virtual void FillObjectBox(Sheet& sheet) = 0;
  // The editor's selection becomes the object; the designer shows it.
  virtual void SetSelectedObject(vardo::gui::ObjectInfo* object) = 0;
  // Brings the parse up to date.
  virtual void EnsureUpToDate() = 0;
  // Renames the object (null or empty: an instance loses its name); false
  // when the name is no identifier.
  virtual bool RenameObject(vardo::gui::ObjectInfo* object, const std::string* name) {
    (void)object, (void)name;
    return false;
  }
  // A design change the editor writes back into the source.
  virtual void MarkFormModified() = 0;
  // The designer and the editor repaint after a stored value.
  virtual void RedrawDesign() {}
  // A class object's test instance is prepared by its class designer.
  virtual void PrepareTestObject(vardo::gui::Window* test) { (void)test; }

  // Values shown bold differ from the class's defaults.
  virtual QFont boldFont() const {
    QFont f;
    f.setBold(true);
    return f;
  }
  virtual QFont normalFont() const { return QFont(); }

  virtual bool IsPropertyDisabled(const vardo::gui::ObjectInfo& object, std::string_view name) {
    return Code_IsPropertyDisabled(object, name);
  }
  virtual bool IsPropertyModified(vardo::gui::Window& test, const vardo::gui::ObjectInfo& object,
                                  const vardo::com::PropertyInfo& property) {
    return Code_IsPropertyModified(test, object, property);
  }

  // Methods of the selected object. FindMethod: 0 not defined, 1 defined by
  // a function of the edited class, 2 attached to another function; the
  // function is the defining or attached-to one.
  virtual int FindMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction** function) = 0;
  // The class's functions the method could be attached to.
  virtual std::vector<CompatibleFunction> ListAttachableMethods(const vardo::gui::DesignMethod& method) = 0;
  virtual std::string FunctionName(const vx::ClassFunction& function) const = 0;
  // The number of methods attached to the function besides the one it defines.
  virtual int AttachedCount(const vx::ClassFunction& function) const {
    return static_cast<int>(function.attached.size());
  }
  virtual bool IsFunctionEmpty(const vx::ClassFunction& function, const vardo::gui::DesignMethod& method,
                               const vardo::gui::ObjectInfo& object) = 0;
  // Creates the method unless it is defined, and moves the caret to it.
  virtual void AddMethod(const vardo::gui::DesignMethod& method) = 0;
  virtual void GoToMethod(const std::string& name) = 0;
  virtual void AttachMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction& function) = 0;
  virtual void ReattachMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction& function) = 0;
  virtual void DetachMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction* function,
                            int overridden) = 0;
  virtual void DeleteMethod(const vardo::gui::DesignMethod& method, const vx::ClassFunction& function) = 0;
};

}  // namespace vide

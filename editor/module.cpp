/*
 * Registers the enumerations and classes of the code editor, designer, sheet and toolbox with the
 * runtime's object model under fixed string names. Each function stands for one module and holds
 * no state of its own. The enumerations go through EnumInfoOf overloads or direct RegisterEnum
 * calls, the classes through ClassBuilder.
 */
#include "editor/module.h"

#include "editor/codeeditor.h"
#include "editor/designer/codeobject.h"
#include "editor/designer/designer.h"
#include "editor/editfiledialog.h"
#include "editor/editorhost.h"
#include "editor/sheet/sheet.h"
#include "editor/sheet/toolbox.h"
#include "runtime/com/objectmodel.h"
#include "shell/formdocks.h"

namespace vide {

namespace com = vardo::com;


const com::EnumInfo& EnumInfoOf(MethodAction) {
  // The static makes the registration run once, at the first call; later calls return the same
  // table. The unnamed parameter only picks the overload, so its value plays no part.
  static const com::EnumInfo& info = com::RegisterEnum<MethodAction>(
      "MethodAction", {{"actionAddMethod", MethodAction::actionAddMethod},
                       {"actionDeleteMethod", MethodAction::actionDeleteMethod},
                       {"actionDetachMethod", MethodAction::actionDetachMethod},
                       {"actionAttachMethod", MethodAction::actionAttachMethod},
                       {"actionReattachMethod", MethodAction::actionReattachMethod}});
  return info;
}

// The windows are known by name; their owners make them, never the registry.
void RegisterCodeEditorModule() {
  com::RegisterEnum<SheetType>("SheetType", {{"methods", SheetType::methods}, {"properties", SheetType::properties}});
  // The Run To Cursor items carry these bits as their id.
  com::RegisterEnum<RTCMenuBitValue>(
      "RTCMenuBits", {{"ignoreBreakpoints", RTCMenuBitValue::ignoreBreakpoints},
                      {"atSameLevel", RTCMenuBitValue::atSameLevel},
                      {"oldImplementation", RTCMenuBitValue::oldImplementation}});
  com::ClassBuilder<EditFileDialog>("EditFileDialog").Register();
  // Called for its side effect: the returned table is dropped, and MethodAction is registered here
  // unless an earlier call did it.
  EnumInfoOf(MethodAction{});
  com::ClassBuilder<CodeEditor>("CodeEditor").Register();
}

void RegisterCodeObjectModule() {
  // As with MethodAction, the zero-initialised argument selects the overload and the call forces
  // the registration before CodeObject is registered.
  EnumInfoOf(CodeObjectType{});
  com::ClassBuilder<CodeObject>("CodeObject").Register();
}

void RegisterDesignerModule() { com::ClassBuilder<Designer>("Designer").Register(); }

void RegisterFindCtxModule() {}
void RegisterFindExpModule() {}
void RegisterFindParamsModule() {}

void RegisterSheetModule() {
  com::ClassBuilder<Sheet>("Sheet").Register();
  com::ClassBuilder<PropertyInfo>("PropertyInfo").Register();
  com::ClassBuilder<Category>("Category").Register();
}

void RegisterToolBoxModule() { com::ClassBuilder<ToolBox>("ToolBox").Register(); }

}  // namespace vide

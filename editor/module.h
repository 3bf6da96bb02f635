// The code editor's and the form designer's modules: what each registers
// with the object model, called once at start-up in the modules' order.
#pragma once

namespace vardo::com {
struct EnumInfo;
}

namespace vide {

enum class MethodAction : int;
const vardo::com::EnumInfo& EnumInfoOf(MethodAction);

// SheetType, RTCMenuBits, EditFileDialog, MethodAction, CodeEditor; run
// before CreateCodeEditorFileDialogs.
void RegisterCodeEditorModule();
// CodeObjectType, CodeObject.
void RegisterCodeObjectModule();
// Designer.
void RegisterDesignerModule();
// The designer's code, expression and parameter searches are functions the
// editor calls directly: they register nothing, their places in the order stay.
void RegisterFindCtxModule();
void RegisterFindExpModule();
void RegisterFindParamsModule();
// Sheet, PropertyInfo, Category.
void RegisterSheetModule();
// ToolBox.
void RegisterToolBoxModule();

}  // namespace vide

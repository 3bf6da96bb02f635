#include "shell/vxcontext.h"

#include "runtime/gui/designerbase.h"
#include "vx/compilerlibrary.h"

namespace vide {

void VxCompilerContext::SetPrivateModule(void* module) {
  compilerLibrary().SetPrivateModule(static_cast<VxModule*>(module));
}
void VxCompilerContext::SetCurrentContext(void* context) {
  compilerLibrary().SetCurrentContext(static_cast<VxContext*>(context));
}
void VxCompilerContext::SetTopContext(void* context) {
  compilerLibrary().SetTopContext(static_cast<VxContext*>(context));
}
void VxCompilerContext::SetGlobalContext(void* context) {
  compilerLibrary().SetGlobalContext(static_cast<VxContext*>(context));
}
void VxCompilerContext::SetDefines(void* defines) { compilerLibrary().SetDefines(static_cast<VxList*>(defines)); }
void VxCompilerContext::SetImports(void* imports) { compilerLibrary().SetImports(static_cast<VxList*>(imports)); }
// The handle is the runtime's designer of the active document: the toolbox
// drives it, and the library is told of it too.
void VxCompilerContext::SetActiveDesigner(void* designer) {
  vardo::gui::SetActiveDesigner(static_cast<vardo::gui::DesignerBase*>(designer));
  compilerLibrary().SetActiveDesigner(static_cast<VxDesigner*>(designer));
}
void VxCompilerContext::SetInIDE(bool inIDE) { compilerLibrary().SetInIDE(inIDE); }

}  // namespace vide

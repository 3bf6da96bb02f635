#include "shell/vxcontext.h"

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
void VxCompilerContext::SetActiveDesigner(void* designer) {
  compilerLibrary().SetActiveDesigner(static_cast<VxDesigner*>(designer));
}
void VxCompilerContext::SetInIDE(bool inIDE) { compilerLibrary().SetInIDE(inIDE); }

}  // namespace vide

// The compiler library's current-state calls, made on the one binding that
// the IDE loads at start-up. A library that did not load makes them do nothing.
#pragma once

#include "shell/services.h"

namespace vide {

class VxCompilerContext : public CompilerContext {
public:
  void SetPrivateModule(void* module) override;
  void SetCurrentContext(void* context) override;
  void SetTopContext(void* context) override;
  void SetGlobalContext(void* context) override;
  void SetDefines(void* defines) override;
  void SetImports(void* imports) override;
  void SetActiveDesigner(void* designer) override;
  void SetInIDE(bool inIDE) override;
};

}  // namespace vide

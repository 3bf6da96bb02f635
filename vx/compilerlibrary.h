// The Vx compiler library, loaded by name at start-up. Each entry point is
// bound by name; a missing library or entry point leaves that binding empty
// (calls on it do nothing) and one warning line says so.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vx/vxapi.h"

namespace vide {

class CompilerLibrary {
 public:
  enum EntryPoint {
    kSetInIDE,
    kSetSourceDirs,
    kPassArg,
    kSetPrivateModule,
    kSetCurrentContext,
    kSetTopContext,
    kSetGlobalContext,
    kSetDefines,
    kSetImports,
    kSetActiveDesigner,
#define VX_ENUM_ENTRY(name, ret, params) k##name,
    VX_CORE_ENTRY_POINTS(VX_ENUM_ENTRY)
#undef VX_ENUM_ENTRY
    kEntryPointCount
  };

  // The parser, scope, type and expression entry points, each null when the
  // library lacks it.
  struct CoreEntryPoints {
#define VX_CORE_SLOT(name, ret, params) Vx##name##Fn name = nullptr;
    VX_CORE_ENTRY_POINTS(VX_CORE_SLOT)
#undef VX_CORE_SLOT
  };
  static const char* EntryPointName(EntryPoint e);

  // Receives the one warning line of a load; the default prints it to stdout.
  using WarningSink = std::function<void(const std::string& line)>;

  CompilerLibrary() = default;
  ~CompilerLibrary();
  CompilerLibrary(const CompilerLibrary&) = delete;
  CompilerLibrary& operator=(const CompilerLibrary&) = delete;

  // "libvx.so", or the value of VARDO_VX_LIBRARY when that is set.
  static std::string DefaultLibraryName();
  // The executable's folder and its ../lib.
  static std::vector<std::string> DefaultSearchDirs();

  // Loads `name`: a path (it holds a '/') is opened as it is; a bare name is
  // looked for in `searchDirs` in order, then by the dynamic loader's own
  // search. Any earlier library is unloaded first. Returns true when the
  // library was loaded, even with entry points missing; on a missing library
  // or missing entry points exactly one line starting "warning: " goes to
  // `warn`. The working directory is never searched.
  bool Load(std::string_view name, const std::vector<std::string>& searchDirs, const WarningSink& warn = {});
  bool Load() { return Load(DefaultLibraryName(), DefaultSearchDirs()); }
  void Unload();

  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  bool Has(EntryPoint e) const;

  void SetInIDE(bool inIDE) const;
  // nullptr hands over "no list".
  void SetSourceDirs(const std::vector<std::string>* dirs) const;
  // The argument in the form that passes it as one word through /bin/sh.
  // Uses the library's PassArg when it has one, else our own quoting.
  std::string PassArg(std::string_view argument) const;
  void SetPrivateModule(VxModule* module) const;
  void SetCurrentContext(VxContext* context) const;
  void SetTopContext(VxContext* context) const;
  void SetGlobalContext(VxContext* context) const;
  void SetDefines(VxList* defines) const;
  void SetImports(VxList* imports) const;
  void SetActiveDesigner(VxDesigner* designer) const;

  // Typed access to every other entry point (check for null before a call).
  const CoreEntryPoints& core() const { return core_; }
  // Whether the library can parse: the entry points of a source parse are there.
  bool CanParse() const;
  // SetFileInput, resetScanner and ParseVx on `text`; false when the source
  // had syntax errors or the library cannot parse. The tree is GetAST's.
  bool ParseSource(std::string_view text) const;
  // Null when the text is no expression or the library lacks the entry point.
  VxExpression* ParseExpressionString(std::string_view text) const;
  // Texts of the library's printers; empty when the entry point is missing.
  std::string PrintExpression(VxExpression* exp) const;
  std::string PrintType(VxType* type, bool printName, bool fullName) const;
  std::string PrintTypeNoConst(VxType* type, bool printName, bool fullName) const;
  // The syntax errors of a tree: message and location each.
  struct SyntaxError {
    std::string message;
    VxLocation loc;
  };
  std::vector<SyntaxError> ParseErrors(VxAST* ast) const;

 private:
  void* handle_ = nullptr;
  std::string path_;
  VxSetInIDEFn setInIDE_ = nullptr;
  VxSetSourceDirsFn setSourceDirs_ = nullptr;
  VxPassArgFn passArg_ = nullptr;
  VxSetPrivateModuleFn setPrivateModule_ = nullptr;
  VxSetContextFn setCurrentContext_ = nullptr;
  VxSetContextFn setTopContext_ = nullptr;
  VxSetContextFn setGlobalContext_ = nullptr;
  VxSetListFn setDefines_ = nullptr;
  VxSetListFn setImports_ = nullptr;
  VxSetActiveDesignerFn setActiveDesigner_ = nullptr;
  CoreEntryPoints core_;
};

// The application's one binding, loaded by the shell at start-up.
CompilerLibrary& compilerLibrary();

}  // namespace vide

// The editor's parser over the Vx compiler library: one unit's parse in the
// library's pass order, leaving the tree, the global context and the private
// module for the finders, the completion list and the tips.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "editor/codeparser.h"

namespace vide {

class CompilerLibrary;

class VxCodeParser : public CodeParser {
 public:
  explicit VxCodeParser(const CompilerLibrary& library);
  ~VxCodeParser() override;

  bool available() const override;
  std::unique_ptr<ParseResult> Parse(std::unique_ptr<ParseResult> previous, std::string_view fileName,
                                     std::string_view text) override;
  std::unique_ptr<ParseResult> Parse(std::unique_ptr<ParseResult> previous, std::string_view fileName,
                                     std::string_view text, const ParseSettings& settings) override;
  void* ParseOverlay(ParseResult& base, std::string_view fileName, std::string_view text, Origin origin) override;
  void Activate(const ParseResult& result) override;
  void Release(std::unique_ptr<ParseResult> result) override;
  void ReleaseOffThread(std::unique_ptr<ParseResult> result) override;
  bool parsesOffThread() const override { return true; }

  const CompilerLibrary& library() const { return lib_; }

  // Whether a class of that name has a visual designer (the designable
  // window classes); the shell installs the runtime's answer. Without one
  // no class is designable and the object tree stays empty.
  using DesignableTest = std::function<bool(std::string_view className)>;
  void SetDesignableTest(DesignableTest test) { designable_ = std::move(test); }
  // The runtime's answer: its designable window classes.
  static bool RuntimeClassIsDesignable(std::string_view className);

  // Files of the runtime's core module: parsed with the core-module flag.
  static bool IsCoreModuleFile(std::string_view fileName);

 private:
  // `finders`: the GUI thread's position finders let go of the trees freed.
  void ResetParse(ParseResult& result, bool finders = true);
  void BuildObjectTree(ParseResult& result);
  void ImportRuntimeModule(ParseResult& result, const char* name);
  DesignableTest designable_;
  const CompilerLibrary& lib_;
};

}  // namespace vide

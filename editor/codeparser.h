// The editor's view of the Vx parser. The compiler library's parser
// implements CodeParser; until one is installed (or when the library did
// not load) parsing is off and the editor works as a plain source editor.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/location.h"
#include "runtime/gui/designerbase.h"

namespace vide {

// One designed class object or one of its instances, as the last parse
// found it: the runtime's design record, with its live instance.
using ObjectInfo = vardo::gui::ObjectInfo;

// What the form-code parse takes from the project and the workspace the
// file belongs to.
struct ParseSettings {
  bool workspace = false;  // a workspace is open
  int bitDepth = 0;        // the workspace's bit depth; 0: the host's
  // The chosen project's intermediate-objects folder (absolute), where the
  // tool chain leaves the symbol files; empty: the tool chain's default.
  std::string objectsDir;
  std::string defaultNameSpace;
  std::vector<std::string> includeDirs, sysIncludeDirs;
  // The main project's active configuration defines BUILDING_VARDO_COM.
  bool buildingVardoCom = false;
};

// What a parse of one unit leaves behind. The handles belong to the
// compiler library; the shell hands them back to it when the editor
// becomes the active document.
struct ParseResult {
  std::vector<std::unique_ptr<ObjectInfo>> classes;
  void* privateModule = nullptr;
  void* globalContext = nullptr;
  void* defines = nullptr;
  void* imports = nullptr;
  void* ast = nullptr;
  void* globalData = nullptr;
  void* excludedSymbols = nullptr;
  // Trees of later re-reads of parts of the text over this parse's classes
  // and symbols (ParseOverlay); they go with it.
  std::vector<void*> overlays;
};

class CodeParser {
 public:
  virtual ~CodeParser() = default;
  // False when the compiler library has no parser.
  virtual bool available() const = 0;
  // Parses `text` of the file `fileName`; the previous result of the same
  // editor is handed back first so the library can free it.
  virtual std::unique_ptr<ParseResult> Parse(std::unique_ptr<ParseResult> previous, std::string_view fileName,
                                             std::string_view text) = 0;
  // The same with the project's settings (a parser that has no use for them
  // parses as above).
  virtual std::unique_ptr<ParseResult> Parse(std::unique_ptr<ParseResult> previous, std::string_view fileName,
                                             std::string_view text, const ParseSettings& settings) {
    (void)settings;
    return Parse(std::move(previous), fileName, text);
  }
  // Re-reads `text` (the current text with the unchanged parts blanked)
  // over `base`'s classes and symbols and returns its tree, which `base`
  // keeps; the object tree is not rebuilt. Null when the parser cannot.
  // `text` starts at `origin` of the file (1-based line and character, byte offset).
  struct Origin {
    int line = 1, charPos = 1, pos = 0;
  };
  virtual void* ParseOverlay(ParseResult& base, std::string_view fileName, std::string_view text, Origin origin) {
    (void)base, (void)fileName, (void)text, (void)origin;
    return nullptr;
  }
  // Points the compiler library's scope back at `result` (its global
  // context, private module, defines and imports) before a search reads it;
  // another editor's parse may have moved it.
  virtual void Activate(const ParseResult& result) { (void)result; }
  // Hands the result to the library to be freed.
  virtual void Release(std::unique_ptr<ParseResult> result) { (void)result; }
  // The same on another thread than the GUI's: nothing of the GUI thread's
  // state is touched (its finders let go of the result before).
  virtual void ReleaseOffThread(std::unique_ptr<ParseResult> result) { (void)result; }
  // Whether Parse may run on another thread than the GUI's.
  virtual bool parsesOffThread() const { return false; }
};

}  // namespace vide

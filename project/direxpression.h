#pragma once
// Directory expressions: a target or objects folder template such as
// "obj/$(CONFIG).$(PLATFORM)" that gives a different folder per configuration,
// compiler and bit depth.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/sys/pathtext.h"

namespace vide {

class CompilerConfig;
class IDESettings;

enum class DirExpressionType : int { unknown = 0, targetDir = 1, intermediateObjectsDir = 2 };

// Limits of one evaluation. A result, reference name or environment value
// beyond them is refused: a folder name cut short would point a build (or a
// clean) somewhere else.
inline constexpr std::size_t dirExpressionMaxResult = 796;
inline constexpr std::size_t dirExpressionMaxName = 511;
inline constexpr std::size_t dirExpressionMaxEnvValue = 2047;

// What an evaluation depends on; the Project fills it from itself.
struct DirExpressionInputs {
  // The configuration's name; none (or empty) is the project level, "Common".
  std::optional<std::string> configName;
  // The project's module name; "" without a project.
  std::string moduleName;
  const CompilerConfig* compiler = nullptr;
  int bitDepth = 0;  // 0, 32 or 64; anything else counts as 0
  // Supplies the fallback for an empty expression; may be null.
  const IDESettings* settings = nullptr;
};

// The keywords an expression's references are matched against, in matching
// order. A reference is a keyword when its name is, ignoring case, the
// keyword or a leading part of it ("conf" is the configuration).
enum class DirKeyword { none, config, module, project, platform, compiler, debugSuffix, compilerSuffix };
DirKeyword MatchDirKeyword(std::string_view name);

class DirExpression {
 public:
  DirExpressionType type = DirExpressionType::unknown;

  const std::string& dir() const { return dir_; }
  void setDir(std::optional<std::string_view> v) { dir_ = v ? std::string(*v) : std::string(); }

  // Expands `expression` into dir(). Returns false, with dir() emptied, when
  // the result would exceed the limits above.
  bool Evaluate(std::optional<std::string_view> expression, const DirExpressionInputs& in);

 private:
  std::string dir_;
};

// Evaluates `raw` (from GetRaw...Directory) as a directory of `type`: what
// Project::GetObjDirExpression / GetTargetDirExpression return. nullopt when
// the result is refused as too long.
std::optional<DirExpression> EvaluateDirExpression(DirExpressionType type, std::string_view raw,
                                                   const DirExpressionInputs& in);

using vardo::sys::CamelCase;

// The unevaluated objects (or target) folder of a configuration: the
// configuration's own text, else the project's, else the IDE's default
// intermediate objects folder, else defaultObjDirExpression. Empty texts count
// as absent. The target folder falls back to the objects default on purpose:
// a project that names no target folder builds into its objects folder.
std::string GetRawObjectsDirectory(std::string_view configObjectsDir, std::string_view projectObjectsDir,
                                   const IDESettings* settings);
std::string GetRawTargetDirectory(std::string_view configTargetDir, std::string_view projectTargetDir,
                                  const IDESettings* settings);

}  // namespace vide

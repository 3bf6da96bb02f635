/*
 * Expands directory patterns with $(name) references and chooses which raw pattern applies. The
 * GetRaw functions pick the first non-empty pattern and leave its references alone; Evaluate then
 * replaces them from the keywords, the compiler's variables and the process environment, in that
 * order. Inserted values are not scanned again, so a reference inside a value stays as text.
 * Passing a size limit refuses the whole expression.
 */
#include "project/direxpression.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "runtime/com/types.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"
#include "runtime/sys/text.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace vide {

namespace {

// A reference matches a keyword when it is, ignoring case, the keyword or a
// leading part of it: "conf" is the configuration.
bool IsLeadingPartOf(std::string_view name, std::string_view keyword) {
  // The length test comes first so that the comparison cannot run past the keyword. An empty name
  // would match everything, which is why MatchDirKeyword turns it away beforehand.
  return name.size() <= keyword.size() && strncasecmp(name.data(), keyword.data(), name.size()) == 0;
}

std::string Slashed(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Exact name first; names are case-sensitive here, so a differently cased
// variable is only the fallback.
std::optional<std::string> LookUpEnvironment(std::string_view name) {
  // getenv needs a terminated string, which a view does not promise.
  std::string key(name);
  if (const char* v = getenv(key.c_str())) return std::string(v);
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (vardo::sys::EqualsNoCase(entry.substr(0, eq), name)) return std::string(entry.substr(eq + 1));
  }
  return std::nullopt;
}

const char* PlatformText(Platform p) { return p == Platform::unknown ? "" : vardo::com::PlatformName(p); }

}  // namespace

DirKeyword MatchDirKeyword(std::string_view name) {
  // The order settles ambiguous short forms, since the first match wins: "C" is Config, "Com" is
  // Compiler, "P" is Project, and Platform needs at least "Pl". Moving an entry changes the
  // meaning of existing patterns.
  static constexpr std::pair<std::string_view, DirKeyword> keywords[] = {
      {"Config", DirKeyword::config},         {"Module", DirKeyword::module},
      {"Project", DirKeyword::project},       {"Platform", DirKeyword::platform},
      {"Compiler", DirKeyword::compiler},     {"Debug_Suffix", DirKeyword::debugSuffix},
      {"Compiler_Suffix", DirKeyword::compilerSuffix}};
  if (name.empty()) return DirKeyword::none;
  for (const auto& [keyword, value] : keywords)
    if (IsLeadingPartOf(name, keyword)) return value;
  return DirKeyword::none;
}

bool DirExpression::Evaluate(std::optional<std::string_view> expression, const DirExpressionInputs& in) {
  std::string_view text = expression ? *expression : std::string_view();
  if (text.empty()) {
    if (in.settings) {
      if (type == DirExpressionType::targetDir) text = in.settings->projectDefaultTargetDir();
      else if (type == DirExpressionType::intermediateObjectsDir) text = in.settings->projectDefaultIntermediateObjDir();
    }
    // Reached without settings, with an empty setting, or for a type that has no setting of its
    // own.
    if (text.empty()) text = defaultObjDirExpression;
  }

  const std::string configName = in.configName && !in.configName->empty() ? *in.configName : std::string("Common");
  const std::string compilerName =
      in.compiler && in.compiler->name() ? *in.compiler->name() : std::string(defaultCompilerName);
  const std::string platformName =
      in.compiler && in.compiler->targetPlatform != Platform::unknown ? PlatformText(in.compiler->targetPlatform) : "";
  // Other depths become 0, which adds no suffix.
  const int bitDepth = in.bitDepth == 32 || in.bitDepth == 64 ? in.bitDepth : 0;

  // An empty string is a found value and ends the search; only nullopt lets it go on. So $(Debug),
  // a short form of Debug_Suffix, expands to nothing even if the environment has a DEBUG variable.
  auto keywordValue = [&](std::string_view name) -> std::optional<std::string> {
    switch (MatchDirKeyword(name)) {
      case DirKeyword::config: return CamelCase(configName);
      case DirKeyword::module:
      case DirKeyword::project: return in.moduleName;
      case DirKeyword::platform: return CamelCase(platformName);
      case DirKeyword::compiler: return CompilerNameForMake(compilerName);
      case DirKeyword::debugSuffix: return std::string();
      case DirKeyword::compilerSuffix: {
        std::string s;
        // The default compiler adds no name, so at 64 bits its suffix is just ".x64".
        if (!compilerName.empty() && !vardo::sys::EqualsNoCase(compilerName, "default")) s = "." + CompilerNameForMake(compilerName);
        if (bitDepth == 32) s += ".x32";
        else if (bitDepth == 64) s += ".x64";
        return s;
      }
      case DirKeyword::none: break;
    }
    return std::nullopt;
  };

  std::string out;
  bool refused = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '$' || i + 1 >= text.size() || text[i + 1] != '(') {
      out += c;
      ++i;
      continue;
    }
    const std::size_t start = i + 2;
    std::size_t end = start;
    while (end < text.size() && text[end] != ')' && text[end] != '/' && text[end] != '\\') ++end;
    if (end >= text.size()) {  // unfinished reference: copied as it stands
      out += c;
      ++i;
      continue;
    }
    if (text[end] != ')') {  // a separator inside: not a reference
      // Copies up to the separator, which the next pass handles as plain text: "$(a/b)" comes out
      // unchanged.
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    std::string_view name = text.substr(start, end - start);
    if (name.empty()) {
      out.append("$()");
      i = end + 1;
      continue;
    }
    if (name.size() > dirExpressionMaxName) {
      refused = true;
      break;
    }
    std::optional<std::string> value = keywordValue(name);
    if (!value && in.compiler) {
      // Entries with an empty name or value are skipped, so the process environment still gets its
      // turn. There, a variable set to "" does count as found.
      for (const NamedString& v : in.compiler->environmentVars())
        if (v.name && !v.name->empty() && v.string && !v.string->empty() && vardo::sys::EqualsNoCase(*v.name, name)) {
          value = Slashed(*v.string);
          break;
        }
    }
    if (!value) {
      if (auto env = LookUpEnvironment(name)) {
        if (env->size() > dirExpressionMaxEnvValue) {
          refused = true;
          break;
        }
        value = Slashed(std::move(*env));
      }
    }
    if (!value) {  // unknown: the "$" stands and the rest is copied as text
      // Only the "$" is consumed, so a reference further in is still seen: with "a$(Config"
      // unknown, "$(a$(Config)" keeps "$(a" and expands $(Config).
      out += c;
      ++i;
      continue;
    }
    out += *value;
    i = end + 1;
    // Stops early when inserted values grow too large; literal text is measured after the loop.
    if (out.size() > dirExpressionMaxResult) {
      refused = true;
      break;
    }
  }
  if (refused || out.size() > dirExpressionMaxResult) {
    // A refusal leaves no earlier result behind.
    dir_.clear();
    return false;
  }
  if (dir_ != out) dir_ = std::move(out);
  return true;
}

std::optional<DirExpression> EvaluateDirExpression(DirExpressionType type, std::string_view raw,
                                                   const DirExpressionInputs& in) {
  DirExpression e;
  e.type = type;
  // An empty raw text is not an error; Evaluate puts the default in its place.
  if (!e.Evaluate(raw, in)) return std::nullopt;
  return e;
}

std::string GetRawObjectsDirectory(std::string_view configObjectsDir, std::string_view projectObjectsDir,
                                   const IDESettings* settings) {
  if (!configObjectsDir.empty()) return std::string(configObjectsDir);
  if (!projectObjectsDir.empty()) return std::string(projectObjectsDir);
  if (settings && !settings->projectDefaultIntermediateObjDir().empty())
    return std::string(settings->projectDefaultIntermediateObjDir());
  return defaultObjDirExpression;
}

std::string GetRawTargetDirectory(std::string_view configTargetDir, std::string_view projectTargetDir,
                                  const IDESettings* settings) {
  // The last fallback is therefore the IDE's objects folder. Evaluate, given an empty targetDir
  // expression, asks for projectDefaultTargetDir instead, so the two routes can differ.
  return GetRawObjectsDirectory(configTargetDir, projectTargetDir, settings);
}

}  // namespace vide

// The two files every generated makefile includes from the compiler
// configurations folder: "crossplatform.mk" (host and target detection, the
// text, path and shell functions) and one compiler make include per target
// platform and compiler configuration ("<platform>-<compiler>.cf"), which
// turns a CompilerConfig into make variables.
//
// Both are written through the atomic writer, so a build running at the same
// time includes either the old file or the new one, never half of one.
#pragma once

#include <string>
#include <string_view>

#include "settings/compilerconfig.h"

namespace vide {

class CompilerConfig;
class IDESettings;
class LogSink;
class Project;

// The folder the project's own compilerConfigsDir names: the project folder
// joined with it (the project folder alone when unset). With `relative`, the
// path relative to the project folder; a '/' is appended to a non-empty
// result; with `escapeSpaces`, the result is make text. Returns true when the
// project names a folder.
bool GetCompilerConfigsDir(const Project& project, std::string& out, bool escapeSpaces, bool relative);

// The folder the IDE setting names (".configs" when unset), joined to the
// project folder. With `relative`, made relative when it lies inside the
// project folder. Trailing '/' and escaping as above. `settings` null means
// the project host's settings. Always returns true.
bool GetIDECompilerConfigsDir(const Project& project, std::string& out, bool escapeSpaces, bool relative,
                              const IDESettings* settings = nullptr);

// The folder both files are written to (absolute when the project folder is).
std::string CompilerConfigsDirectory(const Project& project, const IDESettings* settings = nullptr);


// "<platform>-<compiler>.cf": the compiler's target platform by its runtime
// name (the host's for none) and CompilerNameForMake of its name.
std::string CompilerCfFileName(const CompilerConfig& compiler);

// The text of crossplatform.mk built into the program.
std::string_view CrossPlatformMkText();

// The text of the compiler make include. Options with a line break are
// left out and logged.
std::string CompilerCfText(const CompilerConfig& compiler, bool hasVxSources, LogSink* log = nullptr);

// Writes crossplatform.mk into the compiler configurations folder, from
// `source` when given (the application's open copy), else from the built-in
// text. Creates the folder when missing. False, with `error`, on failure.
bool GenerateCrossPlatformMk(const Project& project, const std::string* source = nullptr,
                             const IDESettings* settings = nullptr, std::string* error = nullptr);

// Writes the compiler make include of `compiler` into the compiler
// configurations folder. False, with `error`, on failure.
bool GenerateCompilerCf(const Project& project, const CompilerConfig& compiler, bool hasVxSources,
                        const IDESettings* settings = nullptr, LogSink* log = nullptr,
                        std::string* error = nullptr);

// The message the caller logs when either writer fails.
inline constexpr const char* kCompilerConfigErrorMessage =
    "Error generating compiler configuration (Is the project/config directory writable?)";

}  // namespace vide

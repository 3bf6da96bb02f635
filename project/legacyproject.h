// Readers of the two project formats that came before the JSON project file:
// a binary one ("VPJ" signature) and a line-oriented text one ("VARDO
// Project File"). Both only read; a project read from them is saved as JSON.
//
// These files come from outside, so every reader refuses a file that does
// not parse completely — with a one-line reason — instead of handing back a
// project built half-way. Lengths and counts in the binary format are checked
// against the bytes that remain before anything is read or allocated, and
// folder nesting is bounded in both formats.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "project/project.h"

namespace vide {

// The eight bytes a binary project file starts with.
inline constexpr std::string_view legacyBinarySignature{"VPJ\x04\x01\x12\x03\x12", 8};
// Deepest folder nesting either reader accepts.
inline constexpr int legacyMaxFolderDepth = 256;

bool IsLegacyBinaryProject(std::string_view bytes);

// The binary reader. Null when the bytes do not start with the signature
// (`error` untouched: the file is for the next reader) or when the file is
// damaged (`error` says where and why). `filePath` is joined onto the working
// directory when it is relative; an empty path leaves the file path unset.
std::unique_ptr<Project> LegacyBinaryLoadProject(std::string_view bytes, std::string_view filePath,
                                                 std::string* error = nullptr);

// The text reader. Null, with `error` set, when the text has no Target line,
// holds a zero byte, nests folders deeper than legacyMaxFolderDepth or starts
// a second project. Runs SplitPlatformLibraries and, after a "Configurations"
// section, CombineIdenticalConfigOptions.
std::unique_ptr<Project> LegacyAsciiLoadProject(std::string_view text, std::string_view filePath,
                                                std::string* error = nullptr);

// Moves each library written name:platform into the platform record of that
// name (created when missing) of the configuration — or of the project, for
// project-level libraries. Entries without a colon stay.
void SplitPlatformLibraries(Project& project);

// The old format repeated every setting in every configuration. A plain
// option that all configurations other than static libraries set to one
// value moves to the project level; so do equal platform arrays. Every
// static library ends with an empty libraries list so that it links nothing
// from the project level.
void CombineIdenticalConfigOptions(Project& project);

// True for "True" in any letter case.
bool ParseTrueFalseValue(std::string_view text);
// Appends the comma-separated items of `text` to `array`, each trimmed of
// blanks; empty items are dropped.
void ParseArrayValue(StringArray& array, std::string_view text);

// The text form of a node subtree (the "Files" and "Resources" parts of a
// text project file). `insidePath` is the folder path the node's files are
// written relative to.
std::string LegacyAsciiSaveNode(const ProjectNode& node, std::string indentation = std::string(),
                                std::string insidePath = std::string());

// Plugs both readers into LoadProject (the binary one before the JSON
// reader, the text one after it). Idempotent; call once at start-up.
void RegisterLegacyProjectReaders();

}  // namespace vide

// The project file (.vpj): JSON written from the registered members of
// Project and the classes it holds. Older formats are read by the legacy
// readers, which plug in here; nothing writes them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "project/project.h"

namespace vide {

// Reads a project file. Null when the file cannot be read or is not a whole
// project file: a document that does not parse completely is refused, never
// taken half-way. `error`, when given, receives one line saying why (the
// caller shows it). `activeConfigName` selects the active configuration
// (ignoring case; the first one when none matches).
std::unique_ptr<Project> LoadProject(std::string_view filePath, std::string_view activeConfigName,
                                     std::string* error = nullptr);

// Parses the text of a project file as LoadProject does, for a project whose
// file is `filePath`.
std::unique_ptr<Project> LoadProjectFromText(std::string_view text, std::string_view filePath,
                                             std::string_view activeConfigName, std::string* error = nullptr);

// The text Project::Save writes (with its final line end); sets the version to 0.2.
std::string ProjectFileText(Project& project);

// A reader of an older project format: a project from the file's bytes, or
// null. Null with `error` untouched means "not my format" (the next reader
// is tried); null with `error` set refuses the file.
using LegacyProjectReader =
    std::function<std::unique_ptr<Project>(std::string_view bytes, std::string_view filePath, std::string* error)>;
// The binary reader is tried before the JSON reader; the text reader after
// it, for files that are not JSON at all.
void SetLegacyProjectReaders(LegacyProjectReader binaryReader, LegacyProjectReader textReader);

// The completion every reader's project gets: options, the active
// configuration, the resources node, the module name and the target name.
void CompleteLoadedProject(Project& project, std::string_view activeConfigName);

}  // namespace vide

/*
 * Gives the object model the names of the view's enumerations and class, and holds one shared set
 * of filter rows and menu texts behind a file-local pointer. Registration touches none of that
 * set, so the two have no order between them here. The accessors hand out references into the set,
 * so they need it created first and not yet destroyed. The filter rows keep plain extension lists,
 * and a separate pass over them builds the string Qt's file dialogs take.
 */
#include "projectview/module.h"

#include <memory>

#include "buildsystem/driver/buildlog.h"
#include "project/workspace.h"
#include "projectview/projectview.h"
#include "runtime/com/objectmodel.h"

namespace vide {

namespace com = vardo::com;

namespace {

// Null before creation and again after destruction; the accessors dereference it without a test.
std::unique_ptr<ProjectViewModuleInstances> instances;

std::vector<FileFilterRow> Rows(std::initializer_list<std::pair<const char*, const char*>> rows) {
  std::vector<FileFilterRow> out;
  // The name goes through Tr while the row is built, so a row holds finished text and is not
  // translated again when read.
  for (const auto& [name, extensions] : rows) out.push_back({Tr(name), extensions});
  return out;
}

}  // namespace

void RegisterProjectViewModule() {
  com::RegisterEnum<PrepareMakefileMethod>("PrepareMakefileMethod", {{"normal", PrepareMakefileMethod::normal},
                                                                     {"force", PrepareMakefileMethod::force},
                                                                     {"forceExists", PrepareMakefileMethod::forceExists}});
  com::RegisterEnum<CleanType>("CleanType", {{"clean", CleanType::clean},
                                             {"realClean", CleanType::realClean},
                                             {"cleanTarget", CleanType::cleanTarget}});
  com::RegisterEnum<BuildType>("BuildType", {{"build", BuildType::build},
                                             {"rebuild", BuildType::rebuild},
                                             {"relink", BuildType::relink},
                                             {"run", BuildType::run},
                                             {"start", BuildType::start},
                                             {"restart", BuildType::restart},
                                             {"clean", BuildType::clean},
                                             {"install", BuildType::install}});
  com::RegisterEnum<BuildState>("BuildState", {{"none", BuildState::none},
                                               {"buildingMainProject", BuildState::buildingMainProject},
                                               {"buildingSecondaryProject", BuildState::buildingSecondaryProject},
                                               {"compilingFile", BuildState::compilingFile}});
  com::RegisterEnum<BuildOutputMode>("BuildOutputMode", {{"normal", BuildOutputMode::normal},
                                                         {"raw", BuildOutputMode::raw},
                                                         {"verbose", BuildOutputMode::verbose},
                                                         {"justPrint", BuildOutputMode::justPrint}});
  // Known by name; the shell makes the view, never the registry.
  com::ClassBuilder<ProjectView>("ProjectView").ReadOnly("workspace", &ProjectView::workspace).Register();
}

void CreateProjectViewModuleInstances() {
  auto made = std::make_unique<ProjectViewModuleInstances>();
  made->fileFilters = Rows({{"Vx/C/C++ Files (*.vx, *.vxh, *.c, *.cpp, *.cc, *.cxx, *.h, *.hpp, *.hh, *.hxx)",
                             "vx, vxh, c, cpp, cc, cxx, h, hpp, hh, hxx"},
                            {"Vx/C/C++ Source Files (*.vx, *.c, *.cpp, *.cc, *.cxx)", "vx, vxh, c, cpp, cc, cxx"},
                            {"Header Files for Vx/C/C++ (*.vxh, *.h, *.hpp, *.hh, *.hxx)", "vxh, h, hpp, hh, hxx"},
                            {"All files", ""}});
  made->resourceFilters = Rows({{"Image Files (*.jpg, *.jpeg, *.bmp, *.pcx, *.png, *.gif)", "jpg, jpeg, bmp, pcx, png, gif"},
                                {"3D Studio Model Files (*.3ds)", "3ds"},
                                {"Translations (*.mo)", "mo"},
                                {"All files", ""}});
  made->buildMenuTexts = MakeBuildMenuTexts();
  // The set is filled completely before it is published here. A second call replaces the old set,
  // which ends every reference taken from it.
  instances = std::move(made);
}

void DestroyProjectViewModuleInstances() { instances.reset(); }

const ProjectViewModuleInstances& ProjectViewModule() { return *instances; }

const BuildMenuTexts& GetBuildMenuTexts() { return ProjectViewModule().buildMenuTexts; }

std::string QtFilterText(const std::vector<FileFilterRow>& rows) {
  std::string text;
  for (const FileFilterRow& row : rows) {
    std::string patterns;
    // Each pass takes the piece up to the next comma, or to the end of the text. An empty list
    // makes no pass and leaves the patterns empty.
    for (std::size_t at = 0; at < row.extensions.size();) {
      std::size_t end = row.extensions.find(',', at);
      if (end == std::string::npos) end = row.extensions.size();
      std::string extension = row.extensions.substr(at, end - at);
      extension.erase(0, extension.find_first_not_of(' '));
      // For a blank piece the line above has already erased everything; npos + 1 then wraps to 0,
      // a valid position in an empty string, and the piece is skipped below.
      extension.erase(extension.find_last_not_of(' ') + 1);
      if (!extension.empty()) patterns += (patterns.empty() ? "*." : " *.") + extension;
      at = end + 1;
    }
    // Drops the bracketed part of the name, since the patterns built above take its place; a name
    // without " (" is kept whole.
    const std::string name = row.name.substr(0, row.name.find(" ("));
    // Qt separates filters with ";;". A row "Headers (x)" with "vxh, h" gives "Headers (*.vxh
    // *.h)", and "All files" with no extensions gives "All files (*)".
    text += (text.empty() ? "" : ";;") + name + " (" + (patterns.empty() ? "*" : patterns) + ")";
  }
  return text;
}

}  // namespace vide

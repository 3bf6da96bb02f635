// What the user does to the project tree: the popup menus, opening files,
// the properties and settings windows, new files and folders, importing a
// folder, adding files, new forms, removing nodes and saving a project.
//
// Nothing here deletes a file on disk: removing a node only takes it out of
// the project. Files are created only when the user asks for one that does
// not exist, and never over an existing one.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "buildsystem/driver/buildlog.h"
#include "project/editor_iface.h"
#include "project/project.h"
#include "runtime/sys/prompter.h"
#include "project/workspace.h"
#include "projectview/buildtexts.h"
#include "projectview/module.h"
#include "projectview/projectview.h"
#include "runtime/sys/file.h"
#include "runtime/sys/fsiterator.h"
#include "runtime/sys/path.h"

namespace vide {

namespace sys = vardo::sys;

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsFolder(const ProjectNode& node) {
  return node.type == NodeTypes::folder || node.type == NodeTypes::folderOpen;
}
// Rows that can hold children.
bool IsContainer(const ProjectNode& node) {
  return node.type == NodeTypes::project || node.type == NodeTypes::resources || IsFolder(node);
}

// The extensions handed to the desktop instead of an editor.
constexpr std::array<const char*, 28> kShellOpenExtensions = {
    "wav", "mp3", "flac", "ogg", "mid", "avi", "mkv",  "mpg", "mpeg", "7z", "zip", "gz",   "bz2",  "xz",
    "rar", "z",   "tar",  "vak", "pdf", "odp", "ods",  "odt", "ppt",  "doc", "xls", "pptx", "docx", "xlsx"};

bool IsShellOpenExtension(const std::string& extension) {
  const std::string ext = Lower(extension);
  return std::any_of(kShellOpenExtensions.begin(), kShellOpenExtensions.end(),
                     [&](const char* e) { return ext == e; });
}

// A name a file or folder of the project can have: not empty, not "." or
// "..", no separator and no control characters anywhere in the path (they
// would end up in the project file, the makefile and make's command lines).
bool IsSafeNodeName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}
bool HasControlCharacters(std::string_view path) {
  return std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The first of `parent`'s children after which a new node goes: the last of
// the leading folders (folders), or the last file or folder (files).
const ProjectNode* PlaceForFolder(const ProjectNode& parent) {
  const ProjectNode* after = nullptr;
  for (const auto& child : parent.files) {
    if (!IsFolder(*child)) break;
    after = child.get();
  }
  return after;
}
const ProjectNode* PlaceForFile(const ProjectNode& parent) {
  const ProjectNode* after = nullptr;
  for (const auto& child : parent.files)
    if (child->type == NodeTypes::file || IsFolder(*child)) after = child.get();
  return after;
}

// The folder a node stands for on disk.
std::string NodeFolderPath(const ProjectNode& node) {
  const Project* p = node.project();
  if (!p) return {};
  if (node.type == NodeTypes::project) return p->projectDir();
  if (node.type == NodeTypes::file) return sys::PathCatSlash(p->projectDir(), node.path());
  return node.path().empty() ? p->projectDir() : sys::PathCatSlash(p->projectDir(), node.path());
}

// `path` shortened one component at a time until it names an existing folder; "" when none does.
std::string ExistingFolderOf(std::string path) {
  while (!path.empty()) {
    if (sys::FileExists(path) & sys::isDirectory) return path;
    const std::string up = sys::StripLastDirectory(path);
    if (up == path) break;
    path = up;
  }
  return {};
}

// The question with the node's name in place of its "%s" (the name is never a format).
std::string WithName(std::string question, const std::string& name) {
  if (const std::size_t at = question.find("%s"); at != std::string::npos) question.replace(at, 2, name);
  return question;
}

// The child of `parent` that is the node `id` (null once it was taken back).
ProjectNode* ChildWithId(const ProjectNode& parent, std::uint64_t id) {
  for (const auto& child : parent.files)
    if (child->id() == id) return child.get();
  return nullptr;
}

// Creates an empty file, never replacing one that appeared meanwhile.
bool CreateEmptyFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

// Walks a chosen folder into the tree: folders found or added below the
// node on top of the stack, files added to it.
class ImportFolderFSI : public sys::NormalFileSystemIterator {
 public:
  ImportFolderFSI(ProjectView& view, ProjectNode& into) : projectView(view) { folders.push_back(&into); }

  bool OnFolder(const std::string& folderPath) override {
    ProjectNode& top = *folders.back();
    const std::string name = sys::GetLastDirectory(folderPath);
    ProjectNode* node = top.FindChildByName(name, false, true, true);
    if (node && !IsContainer(*node)) node = nullptr;  // a file of that name: the folder cannot be added
    if (!node) node = projectView.NewFolder(top, &name, false);
    if (!node) {
      Conflict(folderPath, true);
      return false;  // its content is not added
    }
    folders.push_back(node);
    return true;
  }

  bool OnFile(const std::string& filePath) override {
    // A symbolic link to a folder arrives here as an entry of its own; only
    // regular files (a link to one included) become nodes.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(filePath, ec)) return true;
    ProjectNode& top = *folders.back();
    if (!projectView.AddFile(top, filePath, top.isInResources(), false)) Conflict(filePath, false);
    return true;
  }

  void OutFolder(const std::string&, bool) override {
    if (!folders.empty()) folders.pop_back();
  }

 private:
  void Conflict(const std::string& path, bool folder) {
    const std::string text = Tr(folder ? "This folder can't be imported due to a conflict.\n\n"
                                       : "This file can't be imported due to a conflict.\n\n") +
                             path +
                             Tr("\n\nThis occurs with identical file paths and with conflicting file names.\n");
    projectView.host().prompter().Ask(Tr("Import File Conflict"), text, PromptButtons::ok);
  }

  ProjectView& projectView;
  std::vector<ProjectNode*> folders;
};

}  // namespace

// --------------------------------------------------------- host defaults

std::optional<std::vector<std::string>> ProjectViewHost::ChooseFilesToAdd(const std::string& title, bool resources,
                                                                          const std::string& folder) {
  const ProjectViewModuleInstances& module = ProjectViewModule();
  const QString filters = QString::fromStdString(QtFilterText(resources ? module.resourceFilters : module.fileFilters));
  const QStringList chosen = QFileDialog::getOpenFileNames(QApplication::activeWindow(), QString::fromStdString(title),
                                                           QString::fromStdString(folder), filters);
  if (chosen.isEmpty()) return std::nullopt;
  std::vector<std::string> out;
  for (const QString& path : chosen) out.push_back(path.toStdString());
  return out;
}

std::optional<std::string> ProjectViewHost::ChooseFolderToImport(const std::string& folder) {
  const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(),
                                                           QString::fromStdString(Tr("Import Folder")),
                                                           QString::fromStdString(folder));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

// ------------------------------------------------------------ popup menu

namespace {
// Marks on the popup's items that follow the build state while it is open.
constexpr const char* kFollowsBuildState = "vardoFollowsBuildState";
constexpr const char* kBuildItem = "vardoBuildText";

// The build item reads "Stop Build" (and stops the running build) while one runs.
void ShowStopBuild(QAction& build, bool building) {
  const QString text = building ? QString::fromStdString(Tr("Stop Build")) : build.property(kBuildItem).toString();
  QString label = text;
  if (const int at = label.indexOf('B'); at >= 0) label.insert(at, '&');
  build.setText(label);
  build.setShortcut(building ? QKeySequence(Qt::CTRL | Qt::Key_Pause) : QKeySequence("F7"));
  build.setEnabled(true);
}
}  // namespace

void ProjectView::UpdatePopupMenu() {
  if (!popupMenu_) return;
  const bool building = Busy();
  for (QAction* a : popupMenu_->actions()) {
    if (a->property(kBuildItem).isValid()) ShowStopBuild(*a, building);
    if (a->property(kFollowsBuildState).toBool()) a->setEnabled(!building);
  }
}

bool ProjectView::NotifyRightClick(QTreeWidgetItem* row, QPoint globalPos, Qt::KeyboardModifiers modifiers) {
  ProjectNode* node = NodeOf(row);
  if (!node) return true;
  if (popupMenu_) popupMenu_->close();
  std::unique_ptr<QMenu> menu = MakePopupMenu(*node, modifiers);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  popupMenu_ = menu.release();
  popupMenu_->popup(globalPos);
  return true;
}

std::unique_ptr<QMenu> ProjectView::MakePopupMenu(ProjectNode& node, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
  const BuildOutputMode mode = ctrl && shift ? BuildOutputMode::justPrint
                               : ctrl        ? BuildOutputMode::verbose
                               : shift       ? BuildOutputMode::raw
                                             : BuildOutputMode::normal;
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("projectViewPopup");
  AddPopupItems(*menu, node, modifiers, mode);
  popupBuildOutputMode_ = mode;
  return menu;
}

void ProjectView::AddPopupItems(QMenu& menu, ProjectNode& node, Qt::KeyboardModifiers modifiers,
                                BuildOutputMode mode) {
  const bool ctrlShift = (modifiers & Qt::ShiftModifier) && (modifiers & Qt::ControlModifier);
  const bool building = Busy();
  const BuildMenuTexts& texts = GetBuildMenuTexts();
  const MenuItem item = mode;
  // `text` carries its hot key as '&'; `command` runs with the item's mode.
  auto add = [&](const std::string& text, char hotKey, const char* accelerator, auto command,
                 const char* icon = nullptr, bool disabledWhileBuilding = false) {
    QString label = QString::fromStdString(text);
    if (hotKey) {
      const int at = label.indexOf(QChar(hotKey), 0, Qt::CaseInsensitive);
      if (at >= 0) label.insert(at, '&');
    }
    QAction* a = menu.addAction(label);
    if (accelerator) a->setShortcut(QKeySequence(QString::fromLatin1(accelerator)));
    // The shell's Project menu icons, when the program carries them.
    if (icon && QFile::exists(QString(":/") + icon)) a->setIcon(QIcon(QString(":/") + icon));
    if (disabledWhileBuilding) {
      a->setProperty(kFollowsBuildState, true);
      if (building) a->setEnabled(false);
    }
    // The command runs once the popup has closed and Qt has finished with its
    // click: a build, a dialog or a question inside the popup's own signal
    // would turn the event loop while the popup is deleted under it.
    connect(a, &QAction::triggered, this, [this, command] { QTimer::singleShot(0, this, command); });
    return a;
  };
  auto rule = [&] { menu.addSeparator(); };
  auto settings = [&] { add(Tr("Settings..."), 'S', "Alt+F7", [this] { ShowProjectSettings(MenuItem(BuildOutputMode::normal)); }); };
  auto properties = [&](const char* text) {
    add(Tr(text), 'P', "Alt+Return", [this] { ShowNodeProperties(MenuItem(BuildOutputMode::normal)); });
  };
  auto browse = [&] { add(Tr("Browse Folder"), 'W', nullptr, [this] { BrowseFolder(MenuItem(BuildOutputMode::normal)); }); };
  auto newItems = [&](ProjectNode* target) {
    add(Tr("New File..."), 'L', "Ctrl+L", [this] { NewFile(MenuItem(BuildOutputMode::normal)); });
    // The node is found again when the command runs: it may be gone by then.
    const std::uint64_t id = target->id();
    add(Tr("New Folder..."), 'N', "Ctrl+F", [this, id] {
      if (ProjectNode* node = NodeWithId(id)) NewFolder(*node, nullptr, true);
    });
    add(Tr("Import Folder..."), 'I', nullptr, [this, id] {
      if (ProjectNode* node = NodeWithId(id)) ImportFolder(*node);
    });
  };
  auto addNewForm = [&] {
    add(Tr("Add New Form..."), 'O', nullptr, [this] {
      if (CodeEditorIface* editor = AddNewForm("Form", "form", "Window")) host_.FinishNewForm(*editor);
    });
  };
  auto cleanCompile = [&] {
    add(BuildModeText(texts.cleanTexts, mode), 'L', nullptr, [this, item] { CleanSelectedFiles(item); },
        "actions/clean.svg", true);
    add(BuildModeText(texts.compileTexts, mode), 'C', "Ctrl+F7", [this, item] { CompileSelectedFiles(item); },
        "actions/build.svg", true);
  };
  ProjectNode* target = &node;

  switch (node.type) {
    case NodeTypes::project: {
      Project* p = node.project();
      QAction* build = add(BuildModeText(texts.buildTexts, mode), 'B', "F7", [this, item] { ProjectBuild(item); },
                           "actions/build.svg");
      build->setProperty(kBuildItem, QString::fromStdString(BuildModeText(texts.buildTexts, mode)));
      if (building) ShowStopBuild(*build, true);
      add(BuildModeText(texts.relinkTexts, mode), 'L', nullptr, [this, item] { ProjectLink(item); },
          "actions/relink.svg", true);
      add(BuildModeText(texts.rebuildTexts, mode), 'R', "Shift+F7", [this, item] { ProjectRebuild(item); },
          "actions/rebuild.svg", true);
      add(BuildModeText(texts.cleanTargetTexts, mode), 'G', nullptr, [this, item] { ProjectCleanTarget(item); },
          "actions/clean.svg", true);
      add(BuildModeText(texts.cleanTexts, mode), 'C', nullptr, [this, item] { ProjectClean(item); },
          "actions/clean.svg", true);
      add(BuildModeText(texts.realCleanTexts, mode), 0, nullptr, [this, item] { ProjectRealClean(item); },
          "actions/clean.svg", true);
      add(Tr("Regenerate Makefile"), 'M', nullptr, [this, item] { ProjectRegenerateMakefile(item); },
          "actions/regMakefile.svg", true);
      if (ctrlShift) {
        add(Tr("Install"), 'T', nullptr, [this, item] { ProjectInstall(item); },
            "status/software-update-available.svg", true);
        if (p && p->topNode().ContainsFilesWithExtension("vx", p->config())) {
          rule();
          add(Tr("Debug Generate Symbols"), 'L', nullptr, [this, item] { DebugGenerateSymbols(item); }, nullptr, true);
          add(Tr("Debug Precompile"), 'L', nullptr, [this, item] { DebugPrecompile(item); }, nullptr, true);
          add(Tr("Debug Compile"), 'L', nullptr, [this, item] { DebugCompile(item); }, nullptr, true);
        }
      }
      rule();
      newItems(target);
      add(Tr("Add Files to Project..."), 'F', nullptr, [this] { AddFiles(false); });
      rule();
      addNewForm();
      rule();
      if (p && p != MainProject()) {
        add(Tr("Remove project from workspace"), 'R', nullptr,
            [this] {
              ProjectNode* current = GetSelectedNode(true);
              if (current && current->type == NodeTypes::project) RemoveSelectedNodes();
            },
            nullptr, true);
        rule();
      }
      settings();
      rule();
      browse();
      rule();
      QAction* save = add(Tr("Save"), 'V', "Ctrl+S", [this] { SaveProject(MenuItem(BuildOutputMode::normal)); });
      save->setEnabled(node.modified);
      rule();
      properties("Properties...");
      break;
    }
    case NodeTypes::resources:
      newItems(target);
      add(Tr("Add Resources to Project..."), 'F', nullptr, [this] { AddFiles(true); });
      browse();
      rule();
      settings();
      properties("Properties...");
      break;
    case NodeTypes::file: {
      add(Tr("Open"), 'O', nullptr, [this] {
        const Qt::KeyboardModifiers m = QApplication::keyboardModifiers();
        OpenSelectedNodes((m & Qt::ShiftModifier) && (m & Qt::ControlModifier));
      });
      rule();
      cleanCompile();
      if (ctrlShift && Lower(sys::GetExtension(node.name)) == "vx") {
        rule();
        add(Tr("Debug Precompile"), 'L', nullptr, [this, item] { DebugPrecompile(item); }, nullptr, true);
        add(Tr("Debug Compile"), 'L', nullptr, [this, item] { DebugCompile(item); }, nullptr, true);
      }
      rule();
      add(Tr("Remove"), 'R', nullptr, [this] { RemoveSelectedNodes(); });
      rule();
      browse();
      rule();
      settings();
      properties("Properties..");
      break;
    }
    case NodeTypes::folder:
    case NodeTypes::folderOpen: {
      newItems(target);
      const bool inResources = node.isInResources();
      if (inResources) {
        add(Tr("Add Resources to Folder..."), 'F', nullptr, [this] { AddFiles(true); });
      } else {
        add(Tr("Add Files to Folder..."), 'F', nullptr, [this] { AddFiles(false); });
        rule();
        addNewForm();
      }
      rule();
      cleanCompile();
      rule();
      add(Tr("Remove"), 'R', nullptr, [this] { RemoveSelectedNodes(); });
      rule();
      browse();
      rule();
      settings();
      properties("Properties...");
      break;
    }
  }
}

// ------------------------------------------------------------ opening

bool ProjectView::OpenNode(ProjectNode& node, bool noParsing) {
  const std::string path = node.GetFullFilePath(true, true);
  if (IsShellOpenExtension(sys::GetExtension(path))) {
    host_.ShellOpen(path);
    return true;
  }
  return host_.OpenNodeFile(path, noParsing) != nullptr;
}

bool ProjectView::ShowNodeProperties(MenuItem, unsigned) {
  if (ProjectNode* node = GetSelectedNode(true)) ShowNodePropertiesFor(*node);
  return true;
}

void ProjectView::ShowNodePropertiesFor(ProjectNode& node) {
  const std::uint64_t id = node.id();
  Project* p = node.project();
  host_.ShowNodeProperties(*this, node, NodePropertiesMode::normal);
  // The window may have renamed the node: its row (and the project's mark) show it.
  if (ProjectNode* still = NodeWithId(id)) RefreshRow(*still);
  if (p && NodeWithId(p->topNode().id())) RefreshRow(p->topNode());
  host_.UpdateMenus();  // the Project menu names the active document's node
}

bool ProjectView::ShowProjectSettings(MenuItem item, unsigned) {
  ProjectNode* node = GetSelectedNode(item.has_value());
  Project* p = node ? node->project() : nullptr;
  if (!p) p = MainProject();
  if (!p) return true;
  if (!host_.ShowProjectSettings(*this, *p, node)) {
    ShowBuildLog(false);
    Logf(host_.buildLog(), "%s\n", Tr("Project settings: not available yet.").c_str());
    return true;
  }
  host_.UpdateToolBarActiveConfigs(false);
  Redraw();
  host_.UpdateMenus();
  return true;
}

bool ProjectView::IsFileNameInProject(const std::string& path) const {
  const Project* main = MainProject();
  return main && main->topNode().FindByFileName(sys::GetLastDirectory(path), false) != nullptr;
}

// ----------------------------------------------------- new nodes

void ProjectView::MarkProjectModified(Project& p) {
  modifiedDocument_ = true;
  p.topNode().modified = true;
  UpdateRowText(p.topNode());
}

void ProjectView::MakeCurrentRow(const ProjectNode& node) {
  if (QTreeWidgetItem* row = EnsureRow(node)) {
    fileList_->clearSelection();
    row->setSelected(true);
    fileList_->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
  }
}

ProjectNode* ProjectView::NewFolder(ProjectNode& parent, const std::string* name, bool showProperties) {
  Project* p = parent.project();
  if (!p || !IsContainer(parent)) return nullptr;
  const ProjectNode* after = PlaceForFolder(parent);
  ProjectNode* node = nullptr;
  if (name && !name->empty()) {
    if (!IsSafeNodeName(*name)) return nullptr;
    node = parent.Add(*p, *name, after, NodeTypes::folder, NodeIcons::folder, true);
  } else {
    const std::string base = Tr("New Folder");
    for (int n = 0; n < 100 && !node; ++n) {
      const std::string candidate = n == 0 ? base : base + " (" + std::to_string(n) + ")";
      node = parent.Add(*p, candidate, after, NodeTypes::folder, NodeIcons::folder, true);
    }
  }
  if (!node) return nullptr;
  AddNode(*node);
  if (QTreeWidgetItem* parentRow = RowOf(parent)) parentRow->setExpanded(true);
  MakeCurrentRow(*node);
  if (!showProperties) {
    MarkProjectModified(*p);
  } else {
    // The window names the folder; Escape in it takes the folder back.
    const std::uint64_t id = node->id();
    const bool shown = host_.ShowNodeProperties(*this, *node, NodePropertiesMode::newFolder);
    node = ChildWithId(parent, id);
    // Without a window to confirm it the folder is kept as added.
    if (node && !shown) MarkProjectModified(*p);
    if (node) RefreshRow(*node);
    RefreshRow(p->topNode());
  }
  Redraw();
  return node;
}

ProjectNode* ProjectView::AddFile(ProjectNode& parent, const std::string& path, bool isResource,
                                  bool keepUnmodified) {
  Project* p = parent.project();
  if (!p || !IsContainer(parent)) return nullptr;
  if (!IsSafeNodeName(sys::GetLastDirectory(path)) || HasControlCharacters(path)) return nullptr;
  ProjectNode* node =
      parent.Add(*p, path, PlaceForFile(parent), NodeTypes::file, SelectFileIcon(path), !isResource);
  if (!node) return nullptr;
  if (!keepUnmodified) {
    MarkProjectModified(*p);
    p->ModifiedAllConfigs(true, false, true, true);
  }
  AddNode(*node);
  Redraw();
  return node;
}

bool ProjectView::NewFile(MenuItem, unsigned) {
  ProjectNode* node = GetSelectedNode(true);
  if (!node) return true;
  if (node->type == NodeTypes::file && node->parent) node = node->parent;
  Project* p = node->project();
  if (!p || !IsContainer(*node)) return true;
  // A file made under a folder belongs in that folder, on disk as in the
  // project file (made when the user names the file); in the resources the
  // nearest folder that exists is taken.
  std::string folder;
  if (IsFolder(*node)) {
    folder = node->path();
  } else if (node->type != NodeTypes::project) {
    const std::string nearest = node->GetNearestExistingDirectory();
    folder = nearest.empty() ? std::string() : sys::CopyUnixPath(sys::MakePathRelative(nearest, p->projectDir()));
  }
  const bool resource = node->isInResources();
  const std::string name = Tr("Untitled") + " " + std::to_string(untitledNumber_);
  ProjectNode* added = AddFile(*node, name, resource, true);
  if (!added) return true;
  ++untitledNumber_;
  added->setPath(folder);
  UpdateRowText(*added);
  MakeCurrentRow(*added);
  const std::uint64_t id = added->id();
  const bool shown = host_.ShowNodeProperties(*this, *added, NodePropertiesMode::newFile);
  if (ProjectNode* kept = ChildWithId(*node, id)) {
    if (!shown) {
      MarkProjectModified(*p);
      p->ModifiedAllConfigs(true, false, true, true);
    }
    RefreshRow(*kept);
    MakeFolderOnDisk(*kept);
  }
  RefreshRow(p->topNode());
  Redraw();
  return true;
}

void ProjectView::MakeFolderOnDisk(const ProjectNode& file) {
  const Project* p = file.project();
  if (!p || file.path().empty()) return;
  const std::string folder = sys::StripLastDirectory(file.GetFullFilePath(true, true));
  // Only inside the project's own folder; nothing outside it is made.
  const std::string relative = sys::MakePathRelative(folder, p->projectDir());
  if (relative.empty() || sys::IsAbsolutePath(relative) || relative == ".." || relative.rfind("../", 0) == 0) return;
  sys::MakeDir(folder);
}

void ProjectView::ImportFolder(ProjectNode& node) {
  Project* p = node.project();
  if (!p || !IsContainer(node)) return;
  std::string start = ExistingFolderOf(NodeFolderPath(node));
  if (start.empty() && &node != &p->topNode()) start = ExistingFolderOf(p->projectDir());
  const std::optional<std::string> chosen = host_.ChooseFolderToImport(start);
  if (!chosen || chosen->empty()) return;
  ImportFolderFSI walker(*this, node);
  if (!walker.Iterate(*chosen) && !walker.unreadableFolders().empty()) {
    std::string text = Tr("These folders could not be read; their content was not imported:") + "\n";
    for (const std::string& folder : walker.unreadableFolders()) text += "\n" + folder;
    host_.prompter().Ask(Tr("Import Folder"), text, PromptButtons::ok);
  }
}

void ProjectView::AddFiles(bool resources) {
  ProjectNode* target = GetSelectedNode(true);
  if (target && target->type == NodeTypes::file) target = target->parent;
  if (!target || !IsContainer(*target)) return;
  const std::string title = resources ? Tr("Add Resources to Project") : Tr("Add Files to Project");
  // The dialog starts in the target folder's own directory when it has one,
  // so that a new file named there lands in it.
  std::string start = resources ? resourceFileDialogFolder_ : fileDialogFolder_;
  if (IsFolder(*target) || target->type == NodeTypes::project)
    if (const std::string own = NodeFolderPath(*target); !own.empty() && (sys::FileExists(own) & sys::isDirectory))
      start = own;
  const std::optional<std::vector<std::string>> chosen = host_.ChooseFilesToAdd(title, resources, start);
  if (!chosen) return;
  std::vector<std::string> refused;
  for (const std::string& path : *chosen) {
    if (path.empty()) continue;
    const unsigned attribs = sys::FileExists(path);
    if (attribs & sys::isDirectory) continue;
    if (!attribs && IsSafeNodeName(sys::GetLastDirectory(path)) && !HasControlCharacters(path)) {
      if (host_.prompter().Ask(path, Tr("File doesn't exist. Create?"), PromptButtons::yesNo) == PromptAnswer::yes &&
          !CreateEmptyFile(path)) {
        host_.prompter().Ask(path, Tr("Couldn't create file."), PromptButtons::ok);
        continue;
      }
    }
    if (!AddFile(*target, path, resources, false)) refused.push_back(path);
  }
  if (refused.empty()) return;
  std::string text = Tr("The following file") + (refused.size() == 1 ? Tr(" was ") : Tr("s were ")) +
                     Tr("not added because of identical file name conflict within the project.\n\n");
  for (const std::string& path : refused) text += path + "\n";
  host_.prompter().Ask(Tr("Name Conflict"), text, PromptButtons::ok);
}

CodeEditorIface* ProjectView::AddNewForm(const std::string& classPrefix, const std::string& filePrefix,
                                         const std::string& baseClass, std::string* className) {
  ProjectNode* parent = GetSelectedNode(true);
  if (parent && parent->type == NodeTypes::file) parent = parent->parent;
  if (!parent || !IsContainer(*parent) || parent->isInResources()) {
    Project* main = MainProject();
    parent = main ? &main->topNode() : nullptr;
  }
  Project* p = parent ? parent->project() : nullptr;
  if (!p) return nullptr;
  const ProjectNode* after = PlaceForFile(*parent);
  // The form's file lies in the folder of the node it is added to.
  const std::string folder = NodeFolderPath(*parent);
  ProjectNode* node = nullptr;
  int n = 1;
  for (; n < 100; ++n) {
    const std::string fileName = filePrefix + std::to_string(n) + ".vx";
    if (!IsSafeNodeName(fileName)) return nullptr;
    node = parent->Add(*p, sys::PathCatSlash(folder, fileName), after, NodeTypes::file, NodeIcons::genFile, true);
    if (node) break;
  }
  if (!node) return nullptr;
  MarkProjectModified(*p);
  Redraw();
  p->ModifiedAllConfigs(true, false, false, true);
  AddNode(*node);
  MakeCurrentRow(*node);
  const std::string path = node->GetFullFilePath(true, true);
  const std::string name = classPrefix + std::to_string(n);
  if (className) *className = name;
  return host_.OpenNewForm(path, name, baseClass);
}

// ------------------------------------------------------------ removing

void ProjectView::RemoveSelectedNodes() {
  std::vector<ProjectNode*> selected = SelectedNodes();
  // A node below another selected node goes with it.
  std::vector<ProjectNode*> nodes;
  for (ProjectNode* n : selected) {
    const bool below = std::any_of(selected.begin(), selected.end(), [&](ProjectNode* other) {
      return other != n && n->IsWithin(*other);
    });
    if (!below) nodes.push_back(n);
  }
  for (ProjectNode* node : nodes) {
    Project* p = node->project();
    if (!p) continue;
    switch (node->type) {
      case NodeTypes::file:
        RemoveNode(*node);
        MarkProjectModified(*p);
        p->ModifiedAllConfigs(true, false, true, true);
        break;
      case NodeTypes::folder:
      case NodeTypes::folderOpen: {
        const std::string question = WithName(
            Tr("Are you sure you want to remove the folder \"%s\"\nand all of its contents from the project?"),
            node->name);
        if (host_.prompter().Ask(Tr("Delete Folder"), question, PromptButtons::yesNo) != PromptAnswer::yes) break;
        if (node->containsFile()) p->ModifiedAllConfigs(true, false, true, true);
        RemoveNode(*node);
        MarkProjectModified(*p);
        break;
      }
      case NodeTypes::project: {
        if (p == MainProject() || Busy() || !workspace_) break;
        const std::string question =
            WithName(Tr("Are you sure you want to remove the \"%s\" project\nfrom this workspace?"), node->name);
        if (host_.prompter().Ask(Tr("Remove Project"), question, PromptButtons::yesNo) != PromptAnswer::yes) break;
        DeleteRows(*node);
        workspace_->RemoveProject(*p);  // frees the project and its nodes
        break;
      }
      case NodeTypes::resources: break;  // never removed
    }
  }
  Redraw();
}

// ------------------------------------------------------------- saving

bool ProjectView::SaveProject(MenuItem, unsigned) {
  Project* p = CurrentRowProject();
  if (!p) return true;
  std::string error;
  if (!SaveProjectFile(*p, &error)) {
    // The project stays modified, so that closing asks again.
    Logf(host_.buildLog(), "%s %s: %s\n", Tr("Unable to save project").c_str(), p->name().c_str(), error.c_str());
    ShowBuildLog(false);
  }
  Redraw();
  return true;
}

}  // namespace vide

/*
 * Builds a project in memory, wraps it in a workspace, writes both files and hands the workspace
 * to the host, which opens it in a view. The new project dialog splits this in two: OK only fills
 * in the project and its paths, and CreateAndOpenProject touches the disk after the dialog has
 * closed. The quick dialog does it all inside OK, in a fresh temporary folder that it has the host
 * remove when writing or opening fails. In both, the project moves into the workspace and the
 * workspace into the view, while a plain pointer to the project serves the remaining steps.
 */
#include "projectview/dialogs/newproject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "project/node.h"
#include "project/project.h"
#include "projectview/dialogs/module.h"
#include "projectview/dialogs/projectsettings.h"
#include "runtime/sys/path.h"
#include "runtime/sys/pathtext.h"
#include "settings/idesettings.h"

namespace vide::pdialogs {

namespace sys = vardo::sys;
using dialogs::Q;
using dialogs::S;
using dialogs::T;

namespace {

// Follows symbolic links, so a link to a folder counts as a folder. A path that cannot be read
// counts as none.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// Looks at the entry itself and not at what a link points to, so a dangling link also counts as
// existing and leads to the replace question.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Each item carries its enum value as data, and the OK handlers read that data and not the index.
// The items can therefore be reordered or translated freely.
void AddTargetTypes(QComboBox* box) {
  box->addItem(T("Executable"), int(TargetTypes::executable));
  box->addItem(T("Shared Library"), int(TargetTypes::sharedLibrary));
  box->addItem(T("Static Library"), int(TargetTypes::staticLibrary));
  box->setCurrentIndex(0);
}

// Empty when the host has no settings; the location box then starts out blank.
std::string ProjectDialogLocation(const ProjectDialogsHost& host) {
  const IDESettings* s = host.ideSettings();
  return s ? std::string(s->ideProjectFileDialogLocation()) : std::string();
}

// Takes over the project, so a caller that still needs it must take a plain pointer before the
// call. The workspace file lies beside the project file and differs from it in the extension only.
// File name and compiler are set before Init, and the project is added after it.
std::unique_ptr<Workspace> MakeWorkspace(ProjectDialogsHost& host, const std::string& projectFile,
                                         std::unique_ptr<Project> project) {
  auto ws = std::make_unique<Workspace>(host.workspaceEnv());
  ws->setWorkspaceFile(sys::ChangeExtension(projectFile, WorkspaceExtension));
  const IDESettings* s = host.ideSettings();
  ws->setActiveCompiler(s ? std::string(s->defaultCompiler()) : std::string("Default"));
  ws->Init();
  ws->AddProject(std::move(project));
  return ws;
}

// Writes the project and then the workspace; a failure is told to the user.
bool WriteProjectAndWorkspace(ProjectDialogsHost& host, Project& project, Workspace& ws) {
  // False means that the project file was not written, and the callers then give up the whole
  // creation.
  std::string error;
  if (!host.SaveProject(project, &error)) {
    host.prompter().Ask(project.filePath(), S(T("Error writing project file")) + (error.empty() ? "" : "\n" + error),
                        PromptButtons::ok);
    return false;
  }
  if (!ws.Save())
    // The project is there; the workspace stays modified and its autosave tries again.
    host.prompter().Ask(ws.workspaceFile(), S(T("Error writing workspace file")) + "\n" + ws.lastSaveError(),
                        PromptButtons::ok);
  return true;
}

}  // namespace

std::string ValidProjectNameBufCopy(std::string_view input) {
  std::string out;
  for (char c : input) {
    const auto u = static_cast<unsigned char>(c);
    // The test uses the unsigned value: where char is signed, the bytes of a UTF-8 character are
    // negative and would all be dropped as control characters.
    if (u < 0x20 || u == 0x7F) continue;
    switch (c) {
      case '*': case '|': case ':': case '"': case ',': case '<': case '>': case '?':
      case '\\': case '/': case '&': case '.': case ' ':
        continue;
      default:
        out += c;
    }
  }
  // Dashes go after the filter, since dropping a character can bring one to the front: " -x"
  // becomes "-x" and then "x". In the same way "--my app.v2" ends as "myappv2". Dashes further in
  // are kept, and a name of nothing but dropped characters comes back empty.
  size_t dash = 0;
  while (dash < out.size() && out[dash] == '-') ++dash;
  out.erase(0, dash);
  if (out.size() > 200) {
    // If a three-byte character fills bytes 199 to 201, byte 200 is a continuation byte, so the
    // cut moves back to 199 and the character is left out whole.
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    out.resize(cut);
  }
  return out;
}

// Nothing is written here; the caller saves the project. What both configurations share goes into
// the project's own options, and what differs between them into the options of each configuration.
std::unique_ptr<Project> MakeNewProject(const std::string& projectFile, const std::string& name, TargetTypes type) {
  auto project = std::make_unique<Project>();
  project->setFilePath(projectFile);
  project->moduleName = name;
  auto options = std::make_unique<ProjectOptions>();
  options->warnings = WarningsOption::all;
  options->targetType = type;
  options->setTargetFileName(name);
  if (type != TargetTypes::staticLibrary) options->libraries = StringArray{"vardo"};
  project->setOptions(std::move(options));

  // Debug turns debugging on and optimization and fast math off, and defines _DEBUG; Release is
  // the reverse, optimized for speed. All three modified marks start as true because nothing has
  // been generated or built for a new configuration yet.
  auto makeConfig = [](const char* configName, bool debug) {
    auto c = std::make_unique<ProjectConfig>();
    c->name = configName;
    auto o = std::make_unique<ProjectOptions>();
    o->debug = debug ? SetBool::true_ : SetBool::false_;
    o->optimization = debug ? OptimizationStrategy::none : OptimizationStrategy::speed;
    o->fastMath = debug ? SetBool::false_ : SetBool::true_;
    if (debug) o->preprocessorDefinitions = StringArray{"_DEBUG"};
    c->setOptions(std::move(o));
    c->makefileModified = c->compilerModified = c->linkerModified = true;
    return c;
  };
  ConfigList configs;
  configs.push_back(makeConfig("Debug", true));
  configs.push_back(makeConfig("Release", false));
  project->setConfigurations(std::move(configs));
  // The active configuration points into the project's own list, so the list must be handed over
  // first. The front entry is Debug.
  project->setConfig(project->configurations.front().get());
  project->EnsureResourcesNode();
  return project;
}

// ------------------------------------------------------------ new project

NewProjectDialog::NewProjectDialog(ProjectDialogsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setWindowTitle(T("New Project"));
  dialogs::SetDialogBackground(*this);
  projectName = new QLineEdit(this);
  auto* nameLabel = new QLabel(T("&Project Name"), this);
  nameLabel->setBuddy(projectName);
  createFormCheck = new QCheckBox(T("Create &Form"), this);
  createFormCheck->setChecked(true);
  locationEditBox = new dialogs::PathBox(dialogs::PathBox::Browse::directory, this);
  auto* locLabel = new QLabel(T("&Location"), this);
  locLabel->setBuddy(locationEditBox->lineEdit());
  targetType = new QComboBox(this);
  AddTargetTypes(targetType);
  auto* typeLabel = new QLabel(T("&Target Type"), this);
  typeLabel->setBuddy(targetType);
  okButton = new QPushButton(T("OK"), this);
  okButton->setDefault(true);
  // The name starts empty, so there is nothing to accept until UpdateOK finds both boxes filled.
  okButton->setEnabled(false);
  auto* cancel = new QPushButton(T("Cancel"), this);
  cancel->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 10, 10, 10);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(2);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(projectName, 1, 0);
  grid->addWidget(createFormCheck, 1, 1);
  grid->setRowMinimumHeight(2, 6);
  grid->addWidget(locLabel, 3, 0);
  grid->addWidget(locationEditBox, 4, 0, 1, 2);
  grid->setRowMinimumHeight(5, 6);
  grid->addWidget(typeLabel, 6, 0);
  grid->addWidget(targetType, 7, 0, Qt::AlignLeft);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 7, 1);
  grid->setColumnStretch(0, 1);
  setMinimumWidth(fontMetrics().averageCharWidth() * 52);
  grid->setSizeConstraint(QLayout::SetMinimumSize);

  location = ProjectDialogLocation(host);
  locationEditBox->setPath(Q(location));
  connect(locationEditBox, &dialogs::PathBox::modified, this, [this] { OnLocationModified(); });
  // The box browses with the module's folder dialog, once the click has returned.
  disconnect(locationEditBox->browseButton(), &QToolButton::clicked, locationEditBox, nullptr);
  connect(locationEditBox->browseButton(), &QToolButton::clicked, this, [this] {
    QTimer::singleShot(0, this, [this] { BrowseLocation(); });
  });
  // textEdited fires for the user's typing and not for setText. That lets OnProjectNameModified
  // write the cleaned name back into its box without calling itself again.
  connect(locationEditBox->lineEdit(), &QLineEdit::textEdited, this, [this] { UpdateOK(); });
  connect(projectName, &QLineEdit::textEdited, this, [this] { OnProjectNameModified(); });
  connect(okButton, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

NewProjectDialog::~NewProjectDialog() = default;

void NewProjectDialog::UpdateOK() {
  okButton->setEnabled(!locationEditBox->path().isEmpty() && !projectName->text().isEmpty());
}

// Writes the cleaned text back, then joins it to the folder from the settings and shows the
// result. The member location has to follow the box here, because OnProjectNameModified works on
// that member and not on the box.
bool NewProjectDialog::OnLocationModified() {
  const std::string cleaned = sys::BasicValidatePathText(S(locationEditBox->path()));
  locationEditBox->setPath(Q(cleaned));
  UpdateOK();
  location = sys::PathCatSlash(ProjectDialogLocation(host_), cleaned);
  locationEditBox->setPath(Q(location));
  return true;
}

// Keeps the last folder of the location in step with the name while the user types. If the last
// valid name and the last folder are both "ap" and the user types "app", the folder "ap" is
// dropped and "app" joined in its place. A last folder that differs from the last valid name was
// not put there by the name, so it stays and the new name is joined below it.
void NewProjectDialog::OnProjectNameModified() {
  const std::string typed = S(projectName->text());
  const std::string v = ValidProjectNameBufCopy(sys::GetLastDirectory(typed));
  const std::string d = sys::GetLastDirectory(location);
  auto showName = [&] {
    lastValidName = v;
    // setText moves the caret to the end, so its position is put back, limited to the length of
    // the cleaned text, which may be shorter than what was typed.
    const int caret = projectName->cursorPosition();
    projectName->setText(Q(v));
    projectName->setCursorPosition(std::min<int>(caret, Q(v).size()));
    UpdateOK();
  };
  auto dropLast = [&] {
    // A location that is nothing but its last folder has no parent to fall back to and is left
    // whole.
    if (location != d) location = sys::StripLastDirectory(location);
  };
  bool join = true;
  // With the name cleared, the folder that followed it goes too, and nothing is joined. A folder
  // the user chose stays.
  if (v.empty()) {
    if (lastValidName == d) {
      dropLast();
      locationEditBox->setPath(Q(location));
      join = false;
    } else if (v == d) {
      join = false;
    }
  } else if (location != d) {
    if (location.empty() || lastValidName == d) dropLast();
    else if (v == d) join = false;
  }
  // join is false where the location is already right, for example when its last folder equals the
  // new name; joining would then double that folder.
  if (join) {
    location = v.empty() ? location : sys::PathCatSlash(location, v);
    locationEditBox->setPath(Q(location));
  }
  // Must come last: it overwrites lastValidName, which the branches above compare with the folder.
  showName();
}

// Only gathers the input and builds the project in memory. With an empty name or location it
// returns without closing the dialog, so the user can go on editing.
void NewProjectDialog::OnOK() {
  locationEditBox->Commit();
  createdLocation = sys::MakeSlashPath(S(locationEditBox->path()));
  // The name is cleaned once more, since it becomes the file name, the module name and the target
  // file name.
  const std::string name = ValidProjectNameBufCopy(S(projectName->text()));
  if (name.empty() || createdLocation.empty()) return;
  lastValidName = name;
  projectFile = sys::PathCatSlash(createdLocation, name) + "." + ProjectExtension;
  project = MakeNewProject(projectFile, name, TargetTypes(targetType->currentData().toInt()));
  createForm = createFormCheck->isChecked();
  done(QDialog::Accepted);
}

// Questions come before anything is written, so a refusal leaves no project files behind. A null
// project means that OK was not given or that an earlier call has already handed the project on;
// each OK thus serves one call.
bool NewProjectDialog::CreateAndOpenProject() {
  if (!project) return false;
  Prompter& ask = host_.prompter();
  if (!IsFolder(createdLocation)) {
    if (ask.Ask(S(T("Directory doesn't exist")), S(T("Create directory?")), PromptButtons::yesNo) != PromptAnswer::yes)
      return false;
    std::error_code ec;
    // Makes missing parent folders as well. The error code form does not throw, and the folder is
    // checked again afterwards so that later steps can count on it.
    std::filesystem::create_directories(createdLocation, ec);
    if (ec || !IsFolder(createdLocation)) {
      ask.Ask(createdLocation, S(T("Error creating directory")), PromptButtons::ok);
      return false;
    }
  }
  // The workspace file beside it is replaced too: either counts as the project.
  const std::string wsFile = sys::ChangeExtension(projectFile, WorkspaceExtension);
  if (Exists(projectFile) || Exists(wsFile)) {
    if (ask.Ask(S(T("Project Already Exists")), S(T("Replace existing project?")), PromptButtons::yesNo) !=
        PromptAnswer::yes)
      return false;
  }
  // Taken before the move, which leaves the member null. From here on the project lives as long as
  // the workspace that owns it.
  Project* created = project.get();
  std::unique_ptr<Workspace> ws = MakeWorkspace(host_, projectFile, std::move(project));
  host_.AddFindInFilesProject(*created);
  if (!WriteProjectAndWorkspace(host_, *created, *ws)) {
    ws->modified = false;  // nothing of it may be written later
    return false;
  }
  // Ownership passes to the host here. On false the steps below are skipped, because they use the
  // project inside the workspace.
  if (!host_.CreateProjectView(std::move(ws), sys::GetSystemPathBuffer(projectFile))) return false;
  host_.UpdateFileDialogsLocation(createdLocation, false);
  // The parent folder is passed on, not the project's own, so that a following project can be
  // placed beside this one and not inside it.
  host_.UpdateProjectFileDialogLocation(sys::StripLastDirectory(createdLocation));
  host_.ShowToolBox();
  // The form changes the project after its first save, so it is saved again. A failure is reported
  // but does not undo the creation: the view is open by now, and the modified mark stays.
  if (createForm && host_.AddNewForm(*created)) {
    std::string error;
    if (!host_.SaveProject(*created, &error))
      ask.Ask(created->filePath(), S(T("Error writing project file")) + "\n" + error, PromptButtons::ok);
    else
      created->topNode().modified = false;
  }
  host_.PrepareCreatedProject(*created, false);
  return true;
}

void NewProjectDialog::BrowseLocation() {
  // Shown without the IDE's modules around it, the dialog is made for this one browse.
  const bool own = !ProjectDirectoryDialog();
  if (own) CreateNewProjectDialogModuleInstances();
  QFileDialog& dialog = *ProjectDirectoryDialog();
  dialog.setDirectory(locationEditBox->path());
  // The folder dialog has no parent window, so it is made modal to the whole application to block
  // the new project dialog as well.
  dialog.setWindowModality(Qt::ApplicationModal);
  QString chosen;
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().front();
  // The choice has been copied by now, so the dialog may go. A cancelled browse leaves the copy
  // empty and the location unchanged.
  if (own) DestroyNewProjectDialogModuleInstances();
  if (chosen.isEmpty()) return;
  locationEditBox->lineEdit()->setText(Q(sys::MakeSlashPath(S(chosen))));
  locationEditBox->Commit();
}

// ---------------------------------------------------------- quick project

QuickProjectDialog::QuickProjectDialog(ProjectDialogsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setWindowTitle(T("Quick Project"));
  dialogs::SetDialogBackground(*this);
  auto* question = new QLabel(T("Do you want to quickly create a temporary project?"), this);
  targetType = new QComboBox(this);
  AddTargetTypes(targetType);
  auto* typeLabel = new QLabel(T("&Target Type"), this);
  typeLabel->setBuddy(targetType);
  okButton = new QPushButton(T("OK"), this);
  okButton->setDefault(true);
  auto* cancel = new QPushButton(T("Cancel"), this);
  cancel->setAutoDefault(false);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 10, 10, 10);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(2);
  grid->addWidget(question, 0, 0, 1, 2);
  grid->setRowMinimumHeight(1, 12);
  grid->addWidget(typeLabel, 2, 0);
  grid->addWidget(targetType, 3, 0, Qt::AlignLeft);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 3, 1);
  grid->setColumnStretch(1, 1);
  grid->setSizeConstraint(QLayout::SetMinimumSize);
  okButton->setFocus();
  connect(okButton, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// On each return of false the dialog stays open, as done is not reached; another OK then starts
// over with a new folder.
bool QuickProjectDialog::OnOK() {
  Prompter& ask = host_.prompter();
  // mkdtemp replaces the six X characters in this buffer and creates the folder in the same step,
  // so the name cannot collide with an existing one. It returns null on failure, which leaves
  // folder empty.
  std::string pattern = S(QDir::tempPath()) + "/vardoideXXXXXX";
  const char* made = ::mkdtemp(pattern.data());
  folder = made ? std::string(made) : std::string();
  if (folder.empty() || !IsFolder(folder)) {
    ask.Ask(folder, S(T("Temporary directory does not exist.")), PromptButtons::ok);
    return false;
  }
  host_.SetTemporaryProjectDir(folder);
  std::string name = sys::GetLastDirectory(folder);
  // The project takes the folder's name, for example "vardoideAb12Cd". A dot in it would be taken
  // for the start of an extension, so it becomes an underscore.
  if (auto dot = name.find('.'); dot != std::string::npos) name[dot] = '_';
  projectFile = sys::GetSystemPathBuffer(sys::PathCatSlash(folder, name) + "." + ProjectExtension);
  auto project = MakeNewProject(projectFile, name, TargetTypes(targetType->currentData().toInt()));
  Project* created = project.get();

  // The open code editors' files join the project; a web document is saved
  // into the folder first.
  const std::vector<std::string> files = host_.CodeEditorFiles();
  bool added = false;
  // The index must stay the position in the host's list, since SaveCodeEditorAs finds the document
  // by it. Skipped entries therefore still count.
  for (size_t i = 0; i < files.size(); ++i) {
    std::string file = files[i];
    // rfind with position 0 tests for a prefix only. A web document that cannot be saved is left
    // out of the project, and the rest go on.
    if (file.rfind("http://", 0) == 0 || file.rfind("https://", 0) == 0) {
      const std::string saved = sys::PathCatSlash(folder, sys::GetLastDirectory(file));
      if (!host_.SaveCodeEditorAs(i, saved)) continue;
      file = saved;
    }
    if (file.empty()) continue;
    ProjectNode& top = created->topNode();
    // Finds the last child that is not the resources node, so that each file is inserted behind
    // the one before it. It stays null while there is no such child.
    const ProjectNode* after = nullptr;
    for (const auto& child : top.files)
      if (child.get() != created->resourcesNode()) after = child.get();
    if (top.Add(*created, file, after, NodeTypes::file, SelectFileIcon(file), true)) {
      top.modified = true;
      added = true;
    }
  }

  std::unique_ptr<Workspace> ws = MakeWorkspace(host_, projectFile, std::move(project));
  host_.AddFindInFilesProject(*created);
  if (!WriteProjectAndWorkspace(host_, *created, *ws)) {
    // The mark is cleared and the workspace destroyed before its folder is removed, so that it
    // cannot write into that folder any more.
    ws->modified = false;
    ws.reset();
    host_.DestroyTemporaryProjectDir();
    return false;
  }
  if (!host_.CreateProjectView(std::move(ws), projectFile)) {
    host_.DestroyTemporaryProjectDir();
    return false;
  }
  host_.ShowToolBox();
  // Without any file taken from the editors the project would be empty, so it gets a form.
  // Untitled documents do not count as files.
  if (!added) host_.AddNewForm(*created);
  std::string error;
  // This second save takes in the form, if one was made. The modified mark is cleared only when it
  // succeeds.
  if (host_.SaveProject(*created, &error)) created->topNode().modified = false;
  else ask.Ask(created->filePath(), S(T("Error writing project file")) + "\n" + error, PromptButtons::ok);
  // Hidden before the build so that the dialog does not stand in front of it. exec returns only
  // after this handler does, and by then done has set the result to Accepted.
  hide();
  host_.PrepareCreatedProject(*created, true);
  done(QDialog::Accepted);
  return true;
}

// ------------------------------------------------------------ entry points

bool RunNewProjectDialog(ProjectDialogsHost& host, QWidget* parent, const std::string& name,
                         const std::string& location) {
  NewProjectDialog dialog(host, parent);
  // The location goes first, because the name is joined to it. Both handlers are called by hand,
  // as setText does not fire textEdited. A location that already ends in the name is kept as it
  // is.
  if (!location.empty()) {
    dialog.locationEditBox->setPath(Q(location));
    dialog.OnLocationModified();
  }
  if (!name.empty()) {
    dialog.projectName->setText(Q(name));
    dialog.OnProjectNameModified();
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  return dialog.CreateAndOpenProject();
}

bool RunQuickProjectDialog(ProjectDialogsHost& host, QWidget* parent) {
  QuickProjectDialog dialog(host, parent);
  // OK has done all the work by the time exec returns, so the result alone tells whether a project
  // was made.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vide::pdialogs

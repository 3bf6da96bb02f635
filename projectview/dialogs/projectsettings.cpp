/*
 * Runs a modal dialog of three pages over a project, its build options and the workspace. A page
 * is asked to close when it is left, and a refusal brings it back, so unsettled edits belong to
 * the page on view. The project and workspace pages hold edits in their widgets until saved, while
 * build options go straight into the records and have to be restored on cancel. Saving a page
 * changes objects in memory; the project file is written on OK, if a page kept changes. Page
 * switch, finish and destructor share the duty of calling the build page's OnDestroy.
 */
#include "projectview/dialogs/projectsettings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <unordered_map>

#include "project/node.h"
#include "project/project.h"
#include "runtime/sys/path.h"
#include "settings/dialogs/stringsbox.h"

namespace vide::pdialogs {

namespace sys = vardo::sys;
using dialogs::Q;
using dialogs::S;
using dialogs::T;

// ------------------------------------------------------------ host defaults

bool ProjectDialogsHost::SaveProject(Project& project, std::string* error) {
  return project.Save(project.filePath(), error);
}

// The top node has no parent to be deleted from, so it is left alone.
void ProjectDialogsHost::DeleteNode(ProjectNode& node) {
  if (node.parent) node.DeleteFromParent();
}

// ---------------------------------------------------------------- snapshot

namespace {
// Maps the id of each live node to its snapshot. A zero snapshotOf() marks a node that stands for
// no live one and is skipped, though its children are still visited. The map points into the
// snapshot tree, which must outlive it.
void IndexSnapshot(const ProjectNode& s, std::unordered_map<std::uint64_t, const ProjectNode*>& index) {
  if (s.snapshotOf()) index.emplace(s.snapshotOf(), &s);
  for (const auto& child : s.files) IndexSnapshot(*child, index);
}
}  // namespace

// Pairs nodes by id, not by position, so a node that moved within the tree still gets its own
// settings back. Nodes without a snapshot keep what they have, and no node is added or removed.
void RestoreSnapshotExactly(ProjectNode& live, const ProjectNode& snapshot) {
  std::unordered_map<std::uint64_t, const ProjectNode*> index;
  IndexSnapshot(snapshot, index);
  // The lambda receives itself as `self` to recurse. The explicit void is needed: a deduced return
  // type would not be known yet at the inner call.
  auto restore = [&](auto& self, ProjectNode& node) -> void {
    if (auto it = index.find(node.id()); it != index.end()) {
      const ProjectNode& s = *it->second;
      // Copies are assigned so that the snapshot keeps its own records; a node that had no options
      // then loses those created since.
      node.setOptions(s.options() ? s.options()->Copy() : nullptr);
      // Records added since the snapshot go as well: assigned, not merged.
      if (s.platforms()) node.platforms() = CopyPlatformList(*s.platforms());
      else node.platforms().reset();
      // Without configurations in the snapshot, a child goes back to having no list at all, while
      // the top node gets an empty list.
      if (s.ownConfigurations()) node.setConfigurations(CopyConfigList(*s.ownConfigurations()));
      else node.setConfigurations(node.parent ? std::optional<ConfigList>() : std::optional<ConfigList>(ConfigList()));
    }
    for (auto& child : node.files) self(self, *child);
  };
  restore(restore, live);
}

// -------------------------------------------------------------- ProjectTab

namespace {
// Puts "&" before the first letter that matches, ignoring the case of the text but not of `key`,
// which must be lower case. "Command Line Arguments" with 'a' gives "Comm&and Line Arguments". A
// text without the letter comes back without a mnemonic.
QString Mnemonic(const char* text, char key) {
  QString t = T(text);
  for (int i = 0; i < t.size(); ++i)
    if (t[i].toLower() == QChar(key)) return t.left(i) + "&" + t.mid(i);
  return t;
}
// Adds `box` to `column` under its label (mnemonic `key`), a little apart from the box before.
QLabel* AddLabelled(QVBoxLayout* column, QWidget* parent, const char* text, char key, QWidget* box, QWidget* buddy,
                    int stretch = 0) {
  // `buddy` is the widget that takes the focus for the mnemonic; for a path box it is the inner
  // line edit, not `box` itself. It also gets the plain text, without "&", as its accessible name.
  auto* l = new QLabel(Mnemonic(text, key), parent);
  l->setBuddy(buddy);
  buddy->setAccessibleName(T(text));
  // An empty column gets no gap, so the first label stays at the top margin; with PageColumn's
  // spacing of 2, later ones get 4 pixels extra.
  if (column->count()) column->addSpacing(column->spacing() * 2);
  column->addWidget(l);
  column->addWidget(box, stretch);
  return l;
}
QVBoxLayout* PageColumn(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(8, 8, 8, 8);
  v->setSpacing(2);
  return v;
}
}  // namespace

ProjectTab::ProjectTab(ProjectDialogsHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("Project");
  dialogs::SetDialogBackground(*this);
  auto* column = PageColumn(this);
  moduleNameBox = new QLineEdit(this);
  AddLabelled(column, this, "Module Name", 'm', moduleNameBox, moduleNameBox);
  moduleVersionBox = new QLineEdit(this);
  AddLabelled(column, this, "Module Version", 'v', moduleVersionBox, moduleVersionBox);
  compilerConfigsDirBox = new dialogs::PathBox(dialogs::PathBox::Browse::directory, this);
  AddLabelled(column, this, "Compiler Configurations Directory", 'c', compilerConfigsDirBox,
              compilerConfigsDirBox->lineEdit());
  descriptionBox = new QPlainTextEdit(this);
  AddLabelled(column, this, "Description", 'd', descriptionBox, descriptionBox, 1);
  licenseBox = new QPlainTextEdit(this);
  AddLabelled(column, this, "License", 'l', licenseBox, licenseBox, 1);
  // Room for three lines plus the frame above and below: a line spacing of 16 and a frame of 1
  // give 50 pixels.
  for (QPlainTextEdit* box : {descriptionBox, licenseBox})
    box->setMinimumHeight(box->fontMetrics().lineSpacing() * 3 + 2 * box->frameWidth());
  auto mark = [this] { modifiedDocument = true; };
  // textEdited reports typing but not setText, so filling the boxes in OnCreate does not mark the
  // page.
  connect(moduleNameBox, &QLineEdit::textEdited, this, mark);
  connect(moduleVersionBox, &QLineEdit::textEdited, this, mark);
  connect(compilerConfigsDirBox, &dialogs::PathBox::modified, this, mark);
  // Unlike textEdited, textChanged also fires when the program sets the text, so the document's
  // own modified flag decides whether this was an edit.
  connect(descriptionBox, &QPlainTextEdit::textChanged, this, [this] {
    if (descriptionBox->document()->isModified()) modifiedDocument = true;
  });
  connect(licenseBox, &QPlainTextEdit::textChanged, this, [this] {
    if (licenseBox->document()->isModified()) modifiedDocument = true;
  });
}

void ProjectTab::OnCreate() {
  if (!project) return;
  moduleNameBox->setText(Q(project->moduleName));
  moduleVersionBox->setText(Q(project->moduleVersion()));
  compilerConfigsDirBox->setPath(Q(project->compilerConfigsDir()));
  descriptionBox->setPlainText(Q(project->description()));
  licenseBox->setPlainText(Q(project->license()));
  // Comes last, so that nothing raised by filling the boxes counts as an edit.
  ClearModified();
}

// The documents' flags have to go together with modifiedDocument: one left set would let the next
// textChanged mark the page again, even without typing.
void ProjectTab::ClearModified() {
  moduleNameBox->setModified(false);
  moduleVersionBox->setModified(false);
  descriptionBox->document()->setModified(false);
  licenseBox->document()->setModified(false);
  modifiedDocument = false;
}

bool ProjectTab::anyModified() const { return modifiedDocument; }

// Moves the page into the project in memory and marks it modified; the file is written later by
// ProjectSettings::OnOK. Does nothing without a project or an edit.
void ProjectTab::Save() {
  if (!project || !anyModified()) return;
  compilerConfigsDirBox->Commit();
  project->moduleName = S(moduleNameBox->text());
  project->setModuleVersion(S(moduleVersionBox->text()));
  project->setDescription(S(descriptionBox->toPlainText()));
  project->setLicense(S(licenseBox->toPlainText()));
  project->setCompilerConfigsDir(sys::MakeSlashPath(S(compilerConfigsDirBox->path())));
  project->topNode().modified = true;
  // Outlives the reset of modifiedDocument, so the dialog still learns on leaving the page that
  // the project file has to be written.
  changesKept = true;
  project->ModifiedAllConfigs(true, false, true, false);
  host_.SetProjectViewModified();
  host_.RedrawProjectView();
}

bool ProjectTab::OnClose() {
  if (!modifiedDocument) return true;
  const PromptAnswer a = host_.prompter().Ask(S(T("Save changes to project options?")),
                                              S(T("Would you like to save changes made to the project options?")),
                                              PromptButtons::yesNoCancel);
  // The prompt has no OK button, so that answer is treated like cancel: the page stays open with
  // its edits.
  if (a == PromptAnswer::cancel || a == PromptAnswer::ok) return false;
  if (a == PromptAnswer::yes) Save();
  else OnCreate();  // the page shows the project again
  ClearModified();
  return true;
}

// ------------------------------------------------------------ WorkspaceTab

WorkspaceTab::WorkspaceTab(ProjectDialogsHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("Workspace");
  dialogs::SetDialogBackground(*this);
  auto* column = PageColumn(this);
  debugDirBox = new dialogs::PathBox(dialogs::PathBox::Browse::directory, this);
  AddLabelled(column, this, "Debug Working Directory", 'u', debugDirBox, debugDirBox->lineEdit());
  commandLineBox = new QLineEdit(this);
  AddLabelled(column, this, "Command Line Arguments", 'a', commandLineBox, commandLineBox);
  // The two lists share the rest of the page.
  environmentBox = new dialogs::NamedStringsBox(this);
  AddLabelled(column, this, "Environment Variables", 'e', environmentBox, environmentBox, 1);
  ShowRows(environmentBox, 3);
  sourceDirsBox = new dialogs::DirectoriesBox(this);
  AddLabelled(column, this, "Source Files Directories", 's', sourceDirsBox, sourceDirsBox, 1);
  ShowRows(sourceDirsBox, 3);

  connect(debugDirBox, &dialogs::PathBox::modified, this, [this] { OnDebugDirModified(); });
  // Each field has its own flag beside modifiedDocument, so Save writes back just the fields that
  // were touched.
  connect(commandLineBox, &QLineEdit::textEdited, this, [this] {
    commandLineModified_ = true;
    modifiedDocument = true;
  });
  environmentBox->NotifyModified = [this](dialogs::ListEditBox&) {
    environmentModified_ = true;
    modifiedDocument = true;
    return true;
  };
  sourceDirsBox->NotifyModified = [this](dialogs::ListEditBox&) {
    sourceDirsModified_ = true;
    modifiedDocument = true;
    return true;
  };
}

// Loads once and then keeps the widgets as they are on later visits; OnClose sets needsLoad again
// to force a reload.
void WorkspaceTab::OnCreate() {
  if (!needsLoad) return;
  needsLoad = false;
  Workspace* ws = host_.workspace();
  if (!ws) return;
  sourceDirsBox->setStrings(ws->sourceDirs);
  // The stored folder is joined to the project folder for display; with none stored, the project
  // folder itself is shown, which Save turns back into none.
  const std::string dir = ws->debugDir() ? sys::PathCat(ws->projectDir(), *ws->debugDir()) : ws->projectDir();
  debugDirBox->setPath(Q(dir));
  commandLineBox->setText(Q(ws->commandLineArgs().value_or(std::string())));
  environmentBox->setNamedStrings(ws->environmentVars);
}

void WorkspaceTab::OnDebugDirModified() {
  Workspace* ws = host_.workspace();
  const std::string typed = S(debugDirBox->path());
  if (ws) {
    const std::string full = sys::PathCat(ws->projectDir(), typed);
    // The box is rewritten only when joining changed the text, so a path that is already full
    // stays as typed.
    if (full != typed) debugDirBox->setPath(Q(full));
  }
  debugDirModified_ = true;
  modifiedDocument = true;
}

void WorkspaceTab::Save() {
  Workspace* ws = host_.workspace();
  if (!ws) return;
  // Pending edits of the list controls count.
  environmentBox->OnActivate(false);
  // Both lists are settled before the flags below are tested, so an edit reported through
  // NotifyModified at this point is still stored.
  sourceDirsBox->OnActivate(false);
  bool any = false;
  if (debugDirModified_) {
    std::string dir = sys::MakeSlashPath(S(debugDirBox->path()));
    // The project folder itself is the default: stored as none. Linux
    // folders differ by case, so only the exact folder counts.
    std::string projectDir = ws->projectDir();
    // Trailing slashes must not make equal folders differ: "/work/app/" becomes "/work/app",
    // equals the project folder and is stored as empty. The size test keeps the root "/" from
    // becoming empty.
    auto strip = [](std::string& s) {
      while (s.size() > 1 && s.back() == '/') s.pop_back();
    };
    strip(dir);
    strip(projectDir);
    if (dir == projectDir) dir.clear();
    ws->setDebugDir(dir);
    any = true;
  }
  if (commandLineModified_) {
    const QString text = commandLineBox->text();
    // Stores only what stands before the first line break.
    ws->setCommandLineArgs(S(text.section('\n', 0, 0)));
    any = true;
  }
  if (environmentModified_) {
    ws->environmentVars = environmentBox->namedStrings();
    any = true;
  }
  if (sourceDirsModified_) {
    ws->UpdateSourceDirsArray(sourceDirsBox->strings());
    any = true;
  }
  debugDirModified_ = commandLineModified_ = environmentModified_ = sourceDirsModified_ = false;
  if (any) ws->modified = true;
}

bool WorkspaceTab::OnClose() {
  if (!modifiedDocument) return true;
  const PromptAnswer a =
      host_.prompter().Ask(S(T("Save changes to workspace options?")),
                           S(T("Would you like to save changes made to the workspace options?")), PromptButtons::yesNoCancel);
  if (a == PromptAnswer::cancel || a == PromptAnswer::ok) return false;
  if (a == PromptAnswer::yes) Save();
  else {
    debugDirModified_ = commandLineModified_ = environmentModified_ = sourceDirsModified_ = false;
    // Without this OnCreate would return at once and the rejected edits would stay in the widgets.
    needsLoad = true;
    OnCreate();
  }
  modifiedDocument = false;
  return true;
}

// --------------------------------------------------------- ProjectSettings

ProjectSettings::ProjectSettings(ProjectDialogsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setWindowTitle(T("Project Settings"));
  dialogs::SetDialogBackground(*this);
  setSizeGripEnabled(true);
  tabs = new QTabWidget(this);
  projectTab = new ProjectTab(host, tabs);
  buildTab = new BuildTab(level_, host, tabs);
  workspaceTab = new WorkspaceTab(host, tabs);
  tabs->addTab(projectTab, T("Project"));
  tabs->addTab(buildTab, T("Build"));
  tabs->addTab(workspaceTab, T("Workspace"));
  // The title names the selected node, configuration and platform, so it follows each selection.
  buildTab->onSelectionChanged = [this] { UpdateTitle(); };

  cancelButton = new QPushButton(T("Cancel"), this);
  okButton = new QPushButton(T("OK"), this);
  okButton->setDefault(true);
  okButton->setAutoDefault(true);
  // Keeps Cancel from becoming the default button when it has the focus; Enter still means OK.
  cancelButton->setAutoDefault(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 8);
  layout->addWidget(tabs, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  connect(okButton, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
  // Connected after the pages are added, because adding the first tab already emits
  // currentChanged.
  connect(tabs, &QTabWidget::currentChanged, this, [this](int i) { OnPageChanged(i); });
  // The layout sets the least size; this is the first one, larger with a larger font.
  const QFontMetrics fm = fontMetrics();
  // About 96 average characters by 34 lines, but not below the layout's minimum: with characters 7
  // wide and 16 high, 672 by 544.
  resize(minimumSizeHint().expandedTo(QSize(fm.averageCharWidth() * 96, fm.height() * 34)));
}

// Covers a dialog destroyed without passing through Finish. The pages are still alive here, since
// child widgets are deleted later, by the base class.
ProjectSettings::~ProjectSettings() {
  if (!finished_ && shownIndex_ == tabs->indexOf(buildTab)) buildTab->OnDestroy();
}

void ProjectSettings::setProject(Project* project) {
  level_.currentProject = project;
  level_.currentNode = nullptr;
  projectTab->project = project;
  buildTab->LoadProject();
  buildTab->SelectNode(project ? &project->topNode() : nullptr, false);
  // The Build tab is the page on view when the dialog opens.
  {
    // With signals blocked, OnPageChanged does not run and no page is asked to close; shownIndex_
    // and OnPostCreate below do its work by hand.
    QSignalBlocker block(tabs);
    tabs->setCurrentWidget(buildTab);
  }
  shownIndex_ = tabs->indexOf(buildTab);
  buildTab->OnPostCreate();
  // The include and library lists browse from the project folder.
  UpdateTitle();
}

// Call it after setProject, which selects the top node.
void ProjectSettings::setProjectNode(ProjectNode* node) { buildTab->SelectNode(node, false); }

// A top node "app.x", its child "main.c" and configuration "Debug" give "Project Settings - app -
// main.c (Debug)". The slash appears only when a platform is selected too, and the top node's name
// is not repeated.
void ProjectSettings::UpdateTitle() {
  std::string title = S(T("Project Settings"));
  Project* project = level_.currentProject;
  if (project && !project->topNode().name.empty()) {
    title += " - " + sys::StripExtension(project->topNode().name);
    if (level_.currentNode && level_.currentNode->parent) title += " - " + level_.currentNode->name;
    const std::string cfg = buildTab->selectedConfigName();
    const std::string plt = buildTab->selectedPlatformName();
    if (!cfg.empty() || !plt.empty()) title += " (" + cfg + (!cfg.empty() && !plt.empty() ? "/" : "") + plt + ")";
  }
  setWindowTitle(Q(title));
}

// The switch runs OnPageChanged before setCurrentIndex returns, and the old page may refuse to
// close; comparing the index afterwards tells whether the new page stayed.
bool ProjectSettings::ShowPage(QWidget* page) {
  const int index = tabs->indexOf(page);
  if (index < 0) return false;
  tabs->setCurrentIndex(index);
  return tabs->currentIndex() == index;
}

// The tab widget has already switched when this runs, so shownIndex_ is what still tells which
// page is being left.
void ProjectSettings::OnPageChanged(int index) {
  if (switching_) return;
  QWidget* old = shownIndex_ >= 0 ? tabs->widget(shownIndex_) : nullptr;
  bool closed = true;
  if (old == buildTab) {
    closed = buildTab->OnClose();
    if (closed) {
      if (buildTab->changesKept) projectChanged_ = true;
      buildTab->OnDestroy();
    }
  } else if (old == projectTab) {
    closed = projectTab->OnClose();
    if (closed && projectTab->changesKept) projectChanged_ = true;
  } else if (old == workspaceTab) {
    // Workspace edits do not set projectChanged_: they mark the workspace modified and are not
    // part of the project file.
    closed = workspaceTab->OnClose();
  }
  if (!closed) {
    // Going back emits currentChanged again; the guard keeps that from closing and reloading
    // pages.
    switching_ = true;
    tabs->setCurrentIndex(shownIndex_);
    switching_ = false;
    return;
  }
  shownIndex_ = index;
  QWidget* now = tabs->widget(index);
  if (now == buildTab) {
    // The build page starts over at the top node on each return; the node selected before is not
    // kept.
    level_.currentNode = nullptr;
    buildTab->SelectNode(level_.currentProject ? &level_.currentProject->topNode() : nullptr, false);
    buildTab->OnPostCreate();
  } else if (now == projectTab) {
    projectTab->OnCreate();
  } else if (now == workspaceTab) {
    workspaceTab->OnCreate();
  }
  UpdateTitle();
}

void ProjectSettings::OnOK() {
  // An edit still in its box (Enter pressed the default button) is taken first.
  if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) f->clearFocus();
  QWidget* page = tabs->currentWidget();
  Project* project = level_.currentProject;
  // Only the page on view can have open edits, as the others were settled when they were left. No
  // question is asked: OK means save.
  if (page == buildTab && buildTab->modifiedDocument) {
    buildTab->modifiedDocument = false;
    buildTab->ApplyChanges();
    projectChanged_ = true;
  } else if (page == workspaceTab && workspaceTab->modifiedDocument) {
    workspaceTab->Save();
    workspaceTab->modifiedDocument = false;
  } else if (page == projectTab && projectTab->modifiedDocument) {
    projectTab->Save();
    projectTab->modifiedDocument = false;
    projectChanged_ = true;
  }
  // Also true when an earlier page kept changes, even if the current page has none.
  if (projectChanged_ && project) {
    std::string error;
    // A failed write is reported, but the dialog still closes as accepted, with the message kept
    // in saveError_.
    if (!host_.SaveProject(*project, &error)) {
      // The project stays modified; the project view saves it later.
      saveError_ = error.empty() ? S(T("Error writing project file")) : error;
      host_.prompter().Ask(project->filePath(), S(T("Error writing project file")) + "\n" + saveError_,
                           PromptButtons::ok);
      project->topNode().modified = true;
      host_.SetProjectViewModified();
    } else {
      saveError_.clear();
      project->topNode().modified = false;
    }
    host_.RedrawProjectView();
  }
  Finish(QDialog::Accepted);
}

void ProjectSettings::OnCancel() {
  QWidget* page = tabs->currentWidget();
  const bool modified = (page == buildTab && buildTab->modifiedDocument) ||
                        (page == projectTab && projectTab->modifiedDocument) ||
                        (page == workspaceTab && workspaceTab->modifiedDocument);
  if (modified) {
    const PromptAnswer a =
        host_.prompter().Ask(S(T("Lose Changes?")), S(T("Are you sure you wish to discard changes made to the build options?")),
                             PromptButtons::yesNo);
    // Here OK counts as consent, unlike in the pages' OnClose; any other answer leaves the dialog
    // open.
    if (a != PromptAnswer::yes && a != PromptAnswer::ok) return;
    if (page == buildTab) {
      // Build edits are already in the records and must be undone; the other pages' edits live in
      // their widgets, so dropping the flag is enough.
      buildTab->RestoreSettings();
      buildTab->modifiedDocument = false;
    } else if (page == projectTab) {
      projectTab->modifiedDocument = false;
    } else {
      workspaceTab->modifiedDocument = false;
    }
  }
  Finish(QDialog::Rejected);
}

// The common end of OK, Cancel and CloseConfirmation. finished_ keeps a second call, or the
// destructor, from running the build page's OnDestroy again.
void ProjectSettings::Finish(int result) {
  if (!finished_ && tabs->currentWidget() == buildTab) buildTab->OnDestroy();
  finished_ = true;
  done(result);
}

// Lets the page on view ask about its edits, and returns false if the dialog must stay. The result
// is Rejected even when the answer was to save; a finished dialog agrees at once.
bool ProjectSettings::CloseConfirmation(bool /*parentClosing*/) {
  if (finished_) return true;
  QWidget* page = tabs->currentWidget();
  bool closed = true;
  if (page == buildTab) {
    closed = buildTab->OnClose();
  } else if (page == projectTab) {
    closed = projectTab->OnClose();
  } else if (page == workspaceTab) {
    closed = workspaceTab->OnClose();
  }
  if (!closed) return false;
  Finish(QDialog::Rejected);
  return true;
}

int ShowProjectSettings(ProjectDialogsHost& host, Project& project, ProjectNode* node, QWidget* parent,
                        ProjectSettings** current) {
  ProjectSettings dialog(host, parent);
  dialog.setProject(&project);
  if (node) dialog.setProjectNode(node);
  // `*current` is valid only while exec runs its event loop. It is cleared before the dialog, a
  // local object, goes away, so the caller is not left with a dangling pointer.
  if (current) *current = &dialog;
  const int result = dialog.exec();
  if (current) *current = nullptr;
  return result;
}

}  // namespace vide::pdialogs

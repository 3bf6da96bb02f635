/*
 * Lets the user set up a search or replacement over files and hands it to a worker thread. The
 * widgets themselves hold the criteria; StartSearch reads them, refuses incomplete ones, ends the
 * previous search, lists project files on the GUI thread and starts the SearchThread with a
 * finished SearchJob. What the worker writes goes to poster_, which applies it to the host's log
 * on the GUI thread, so stopping the thread has to be followed by a flush to bring in its last
 * lines. Project rows carry raw Project pointers, so RemoveProjectItem has to run before a project
 * is destroyed.
 */
#include "shell/find/findinfilesdialog.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "project/project.h"
#include "runtime/sys/translate.h"

namespace vide {

namespace {

QString TrQ(const char* text) { return vardo::sys::GetTranslatedQString(text); }
std::string TrS(const char* text) { return vardo::sys::GetTranslatedString(text); }

// Compared as a whole string with each filter's extensions in setFilters, so the same extensions
// in another order or spacing are not recognized.
constexpr const char* preferredFilter = "vx, vxh, c, cpp, cc, cxx, h, hpp, hh, hxx";
// Must match the order of the addItem calls in the constructor. Project rows follow from row 2,
// hence the tests against workspaceRow + 1.
constexpr int directoryRow = 0, workspaceRow = 1;

QString ProjectRowText(const Project& project) {
  // The project's name is an argument, never part of the format.
  return TrQ("%s Project").replace(QStringLiteral("%s"), QString::fromStdString(project.name()));
}

}  // namespace

// poster_ has to exist before thread_, which is given a reference to it. Members are initialized
// in the order the class declares them, so the two must not be swapped there.
FindInFilesDialog::FindInFilesDialog(FindInFilesHost& host, Prompter& prompter, QWidget* parent)
    : QDialog(parent), host_(host), prompter_(prompter), poster_(host.FindLog(), this), thread_(poster_) {
  setModal(false);
  thread_.SetOpenDocuments(&host_, this);
  // Each progress line replaces the one before: a few a second are all anyone sees.
  thread_.SetProgressInterval(40);
  auto* page = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  page->addLayout(form);

  findIn_ = new QComboBox(this);
  findIn_->addItem(TrQ("Directory"));
  findIn_->addItem(TrQ("Workspace"));
  form->addRow(TrQ("Find in:"), findIn_);

  auto* whereRow = new QHBoxLayout;
  where_ = new QLineEdit(this);
  browse_ = new QToolButton(this);
  browse_->setText(QStringLiteral("..."));
  whereRow->addWidget(where_, 1);
  whereRow->addWidget(browse_);
  form->addRow(TrQ("Find where:"), whereRow);
  connect(browse_, &QToolButton::clicked, this, &FindInFilesDialog::Browse);

  subDirs_ = new QCheckBox(TrQ("Include Subdirectories"), this);
  subDirs_->setChecked(true);
  form->addRow(QString(), subDirs_);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  form->addRow(line);

  filterBox_ = new QComboBox(this);
  form->addRow(TrQ("Filter:"), filterBox_);
  name_ = new QLineEdit(this);
  form->addRow(TrQ("File name:"), name_);
  what_ = new QLineEdit(this);
  form->addRow(TrQ("Find what:"), what_);
  // The label is created by hand, not by addRow from a string, so that UpdateTexts can hide it
  // together with its edit.
  replaceLabel_ = new QLabel(TrQ("Replace with:"), this);
  replace_ = new QLineEdit(this);
  form->addRow(replaceLabel_, replace_);
  wholeWord_ = new QCheckBox(TrQ("Whole word only"), this);
  matchCase_ = new QCheckBox(TrQ("Match case"), this);
  form->addRow(QString(), wholeWord_);
  form->addRow(QString(), matchCase_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  action_ = new QPushButton(this);
  action_->setDefault(true);
  cancel_ = new QPushButton(TrQ("Cancel"), this);
  buttons->addWidget(action_);
  buttons->addWidget(cancel_);
  page->addLayout(buttons);
  connect(action_, &QPushButton::clicked, this, [this] { StartSearch(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  // Both calls use widgets made above, so they come last: setFilters gives the still empty box its
  // single row, and UpdateTexts sets the action button's text.
  setFilters({});
  UpdateTexts();
}

FindInFilesDialog::~FindInFilesDialog() {
  // The worker has to end first: discarding earlier would let it post more lines afterwards.
  thread_.StopAndWait();
  // The log may already be going away with the shell: what is left is dropped.
  poster_.Discard();
}

// ---------------------------------------------------------------- properties

QString FindInFilesDialog::searchString() const { return what_->text(); }
void FindInFilesDialog::setSearchString(const QString& text) { what_->setText(text); }
QString FindInFilesDialog::replaceString() const { return replace_->text(); }
void FindInFilesDialog::setReplaceString(const QString& text) { replace_->setText(text); }
QString FindInFilesDialog::fileNameText() const { return name_->text(); }
void FindInFilesDialog::setFileNameText(const QString& text) { name_->setText(text); }
bool FindInFilesDialog::contentWholeWord() const { return wholeWord_->isChecked(); }
void FindInFilesDialog::setContentWholeWord(bool on) { wholeWord_->setChecked(on); }
bool FindInFilesDialog::contentMatchCase() const { return matchCase_->isChecked(); }
void FindInFilesDialog::setContentMatchCase(bool on) { matchCase_->setChecked(on); }
bool FindInFilesDialog::subDirs() const { return subDirs_->isChecked(); }
void FindInFilesDialog::setSubDirs(bool on) { subDirs_->setChecked(on); }
std::string FindInFilesDialog::currentDirectory() const {
  return QDir::fromNativeSeparators(where_->text()).toStdString();
}
void FindInFilesDialog::setCurrentDirectory(const std::string& dir) { where_->setText(QString::fromStdString(dir)); }

// Rebuilds the box so that row i stands for filters_[i], which StartSearch relies on when it turns
// the current row into a filter. With an empty list the one row has no entry behind it.
void FindInFilesDialog::setFilters(std::vector<SearchFileFilter> filters) {
  filters_ = std::move(filters);
  filterBox_->clear();
  if (filters_.empty()) {
    filterBox_->addItem(TrQ("All files"));
    return;
  }
  int selected = 0;
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    filterBox_->addItem(QString::fromStdString(filters_[i].name));
    if (filters_[i].extensions == preferredFilter && selected == 0) selected = static_cast<int>(i);
  }
  filterBox_->setCurrentIndex(selected);
}

int FindInFilesDialog::filter() const { return filterBox_->currentIndex(); }
void FindInFilesDialog::setFilter(int index) {
  // An index outside the rows is ignored and the selection kept; passing -1 on would leave the box
  // with nothing selected.
  if (index >= 0 && index < filterBox_->count()) filterBox_->setCurrentIndex(index);
}

FindInFilesMode FindInFilesDialog::mode() const {
  const int row = findIn_->currentIndex();
  if (row == directoryRow) return FindInFilesMode::directory;
  if (row == workspaceRow) return FindInFilesMode::workspace;
  return FindInFilesMode::project;
}

void FindInFilesDialog::setMode(FindInFilesMode mode) {
  switch (mode) {
    case FindInFilesMode::directory: findIn_->setCurrentIndex(directoryRow); break;
    case FindInFilesMode::workspace: findIn_->setCurrentIndex(workspaceRow); break;
    case FindInFilesMode::project:
      // Without a project row the selection stays as it was, so mode() may then differ from the
      // mode asked for.
      if (findIn_->count() > workspaceRow + 1) findIn_->setCurrentIndex(workspaceRow + 1);
      break;
  }
}

void FindInFilesDialog::setReplaceMode(bool on) {
  replaceMode_ = on;
  UpdateTexts();
}

QWidget* FindInFilesDialog::replaceRow() const { return replace_; }

void FindInFilesDialog::UpdateTexts() {
  setWindowTitle(replaceMode_ ? TrQ("Replace In Files") : TrQ("Find In Files"));
  action_->setText(replaceMode_ ? TrQ("Replace") : TrQ("Find"));
  replaceLabel_->setVisible(replaceMode_);
  replace_->setVisible(replaceMode_);
}

// Compares the stored address, not the name, so two projects with the same name keep separate
// rows. Gives -1 when the project has no row.
int FindInFilesDialog::ProjectRow(const Project& project) const {
  for (int row = workspaceRow + 1; row < findIn_->count(); ++row)
    if (findIn_->itemData(row).value<void*>() == &project) return row;
  return -1;
}

void FindInFilesDialog::AddProjectItem(Project& project) {
  if (ProjectRow(project) >= 0) return;
  findIn_->addItem(ProjectRowText(project), QVariant::fromValue(static_cast<void*>(&project)));
}

void FindInFilesDialog::RemoveProjectItem(Project& project) {
  const int row = ProjectRow(project);
  if (row >= 0) findIn_->removeItem(row);
  // The project is going: nothing may point at it any more.
  if (findProject_ == &project) findProject_ = nullptr;
  // This reads the node to find its project, so it must run while the project's tree still exists.
  if (projectNode_ && projectNode_->project() == &project) projectNode_ = nullptr;
}

void FindInFilesDialog::Show() {
  UpdateTexts();
  // The dialog is not modal and may already be open behind another window, where show() alone
  // would not bring it forward.
  show();
  raise();
  activateWindow();
  what_->setFocus();
  what_->selectAll();
}

void FindInFilesDialog::Browse() {
  const QString dir = QFileDialog::getExistingDirectory(this, TrQ("Select Search Location..."), where_->text());
  // A cancelled chooser returns an empty string; the folder already entered is then kept.
  if (!dir.isEmpty()) where_->setText(dir);
}

// ------------------------------------------------------------------ search

bool FindInFilesDialog::StartSearch() {
  const std::string title = windowTitle().toStdString();
  SearchJob job;
  SearchCriteria& c = job.criteria;
  c.nameCriteria = name_->text().toStdString();
  c.contentCriteria = what_->text().toStdString();
  // The refusals from here to the project check come before StopAndWait, so a search that is still
  // running goes on undisturbed.
  if (c.nameCriteria.empty() && c.contentCriteria.empty()) {
    prompter_.Ask(title, TrS("Nothing to be found. Please specify at least one criteria."), PromptButtons::ok);
    return false;
  }
  c.mode = mode();
  // Trailing slashes are then cut: "/src//" becomes "/src", while "/" stays, because the loop
  // needs more than one character.
  c.dir = currentDirectory();
  while (c.dir.size() > 1 && c.dir.back() == '/') c.dir.pop_back();
  if (c.mode == FindInFilesMode::directory && c.dir.empty()) {
    prompter_.Ask(title, TrS("You must specify a search location."), PromptButtons::ok);
    return false;
  }
  Project* project = nullptr;
  if (c.mode == FindInFilesMode::project) {
    project = static_cast<Project*>(findIn_->currentData().value<void*>());
    if (!project) return false;
  }

  // The previous search ends and its last lines land before the log is emptied.
  thread_.StopAndWait();
  poster_.Flush();

  c.subDirs = subDirs_->isChecked();
  c.contentMatchCase = matchCase_->isChecked();
  c.contentWholeWord = wholeWord_->isChecked();
  c.contentReplace = replace_->text().toStdString();
  c.replaceMode = replaceMode_;
  const int f = filterBox_->currentIndex();
  // With no filters set the box still reports row 0; 0 < 0 fails, so the fallback is used instead
  // of indexing an empty vector.
  c.filter = f >= 0 && f < static_cast<int>(filters_.size()) ? filters_[static_cast<std::size_t>(f)]
                                                             : SearchFileFilter{TrS("All files"), ""};
  // Cleared outside directory mode, as findProject_ is null outside project mode, so neither keeps
  // a value from an earlier search.
  findDir_ = c.mode == FindInFilesMode::directory ? c.dir : std::string();
  findProject_ = project;

  // Project trees are read here, on the GUI thread; the search gets the list.
  if (c.mode == FindInFilesMode::workspace) {
    const std::vector<Project*> projects = host_.WorkspaceProjects();
    for (std::size_t i = 0; i < projects.size(); ++i)
      AppendProjectWalk(*projects[i], nullptr, c.subDirs, i > 0, job.items, c.replaceMode);
  } else if (project) {
    // The stored node may belong to another project than the one chosen in the box; it is then
    // ignored and the whole project is walked.
    const ProjectNode* start = projectNode_ && projectNode_->project() == project ? projectNode_ : nullptr;
    AppendProjectWalk(*project, start, c.subDirs, false, job.items, c.replaceMode);
    job.projectName = project->name();
  }
  // Asked before the log is cleared, so Cancel leaves the earlier results readable. In directory
  // mode the item list is empty here and no question comes up.
  if (c.replaceMode && !ConfirmOutsideFiles(title, job.items)) return false;

  // Open documents are named as their editors name them; the search knows
  // them by the file they are, whatever path leads there.
  if (c.replaceMode) {
    for (std::string& path : host_.OpenDocumentFiles()) {
      OpenDocumentFile doc;
      struct stat st;
      // stat follows symbolic links, so a link and its target give the same device and inode. When
      // it fails, the document is still listed by path. The call must precede the move of path
      // below.
      if (::stat(path.c_str(), &st) == 0) {
        doc.dev = st.st_dev;
        doc.ino = st.st_ino;
      }
      doc.path = std::move(path);
      job.openDocuments.push_back(std::move(doc));
    }
  }

  // Cleared before the worker starts, so that no line of the new search can be emptied along with
  // the old ones.
  host_.ShowClearFindLog();
  thread_.Start(std::move(job));
  hide();
  return true;
}

// A project may list files beyond its folder (shared sources, system
// files): the user says whether a replacement reaches them too, and No
// leaves them out of the run.
bool FindInFilesDialog::ConfirmOutsideFiles(const std::string& title, std::vector<SearchItem>& items) {
  // Counts the outside files and keeps the first as the example in the question: with three of
  // them, outside ends at 3 and first points at the earliest in the list. The pointer goes into
  // items, so the text is built before anything is erased.
  std::size_t outside = 0;
  const SearchItem* first = nullptr;
  for (const SearchItem& item : items)
    if (item.kind == SearchItem::Kind::file && item.outside && outside++ == 0) first = &item;
  if (outside == 0) return true;
  const std::string text =
      FormatText(TrS("%s of the files this replacement would change lie outside the project folder, such as "
                     "%s.\n\nReplace in them too? (No replaces only in the files inside the project folder.)"),
                 {std::to_string(outside), first->fullPath});
  switch (prompter_.Ask(title, text, PromptButtons::yesNoCancel)) {
    case PromptAnswer::yes:
      return true;
    case PromptAnswer::no:
      // Only outside files are removed; items of other kinds stay, whatever their outside flag
      // says.
      std::erase_if(items, [](const SearchItem& item) { return item.kind == SearchItem::Kind::file && item.outside; });
      return true;
    default:
      return false;
  }
}

void FindInFilesDialog::RequestStop() {
  // Nothing is flushed here, unlike in StopAndWait: lines already posted arrive through the
  // poster's queued wake-up.
  if (thread_.active()) thread_.Abort();
}

void FindInFilesDialog::StopAndWait() {
  thread_.StopAndWait();
  // On return the log holds everything the ended search wrote. Flush writes to the log directly,
  // so this belongs on the GUI thread.
  poster_.Flush();
}

}  // namespace vide

/*
 * Builds the IDE's long-lived objects and ties the workspace window to settings, projects,
 * documents and Find in Files through borrowed pointers and callbacks. The IDEApp constructor
 * creates and wires them, Init loads the settings, applies them, fills the language menu and shows
 * the main window, and OnPostCreate then carries out the command line. Later settings changes come
 * back through hooks to ApplySettingsToWindows. The destructor withdraws the project host, the
 * view and the borrowed pointers before the objects behind them go, so a pointer newly handed to
 * the window usually needs a matching step there.
 */
#include "shell/ideapp.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMdiSubWindow>
#include <QScreen>
#include <QMenu>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "buildsystem/driver/buildenv.h"
#include "runtime/sys/dualpipe.h"
#include "runtime/sys/file.h"
#include "buildsystem/driver/projectbuild.h"
#include "project/legacyproject.h"
#include "settings/dialogs/codefont.h"
#include "settings/dialogs/language.h"
#include "shell/commandline.h"
#include "shell/find/findinfilesdialog.h"
#include "shell/idemainframe.h"
#include "shell/idetoolbar.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/translate.h"
#include "shell/vxcontext.h"
#include "shell/workspacehost.h"
#include "settings/dialogs/fontpicker.h"
#include "settings/dialogs/globalsettingsdialog.h"
#include "vx/compilerlibrary.h"

namespace vide {

// Neither global owns its object. The IDEApp constructor sets both and its destructor clears them,
// so code that can run outside that span has to test for null.
IDEApp* app = nullptr;
IDEWorkSpace* ide = nullptr;

namespace {
InstanceTraceHook& TraceHook() {
  // A function-local static is built on first use, so the hook can be set or called even while
  // other globals are still being initialised.
  static InstanceTraceHook hook;
  return hook;
}

std::vector<FileFilter> Filters(std::initializer_list<std::pair<const char*, const char*>> rows) {
  std::vector<FileFilter> filters;
  for (auto [name, extensions] : rows) {
    FileFilter f{vide::tr(name), {}};
    // "vx, vxh" becomes the two entries "vx" and "vxh": the split leaves a leading space on the
    // second, which trimmed() removes.
    for (const QString& e : QString(extensions).split(',', Qt::SkipEmptyParts)) f.extensions << e.trimmed();
    filters.push_back(f);
  }
  return filters;
}

// The order matters beyond the file dialog: findInFilesFileFilters takes the first three rows by
// index. The names stay untranslated here and pass through tr when Filters builds the entries.
const std::pair<const char*, const char*> documentFilterRows[] = {
    {"C/C++/Vx Files (*.vx, *.vxh, *.c, *.cpp, *.cc, *.cxx, *.h, *.hpp, *.hh, *.hxx)",
     "vx, vxh, c, cpp, cc, cxx, h, hpp, hh, hxx"},
    {"Header Files for Vx/C/C++ (*.vxh, *.h, *.hpp, *.hh, *.hxx)", "vxh, h, hpp, hh, hxx"},
    {"C/C++/Vx Source Files (*.vx, *.c, *.cpp, *.cc, *.cxx)", "vx, c, cpp, cc, cxx"},
    {"Text files (*.txt, *.text, *.nfo, *.info)", "txt, text, nfo, info"},
    {"Web files (*.html, *.htm, *.xhtml, *.css, *.php, *.js, *.jsi, *.rb, *.xml)",
     "html, htm, xhtml, css, php, js, jsi, rb, xml"},
    {"Image Files (*.jpg, *.jpeg, *.bmp, *.pcx, *.png, *.gif)", "jpg, jpeg, bmp, pcx, png, gif"},
    {"3D Studio Model Files (*.3ds)", "3ds"},
    {"All files", ""},
};

// The live compiler list as the tool bar sees it.
class ConfigCompilerList : public CompilerList {
public:
  explicit ConfigCompilerList(IDEConfigHolder& config) : config_(config) {}
  // Reads the configuration afresh on each call, so later changes show up. Entries that are null
  // or unnamed are skipped, so a position in this list need not be the same position in
  // compilers().
  std::vector<std::string> Names() const override {
    std::vector<std::string> names;
    for (const auto& c : config_.compilers())
      if (c && c->name()) names.push_back(*c->name());
    return names;
  }

private:
  IDEConfigHolder& config_;
};

// The starting value of both shared fonts, until ApplySettingsToWindows assigns the font from the
// settings.
QFont NewLogFont() { return dialogs::CodeEditorFont({}, 10); }
}  // namespace

// Questions asked through whatever prompter the workspace window has now.
class ForwardingPrompter : public Prompter {
public:
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons buttons) override {
    // Looks the prompter up for each question instead of keeping it. The one instance is a
    // function-local static that outlives the window, so with no window left the answer is cancel.
    return vide::ide ? vide::ide->prompter()->Ask(title, text, buttons) : PromptAnswer::cancel;
  }
};

// The find dialog's side of the shell: the Find log and the open workspace's projects.
class ShellFindInFilesHost : public FindInFilesHost {
public:
  explicit ShellFindInFilesHost(IDEApp& app) : app_(app) {}
  void ShowClearFindLog() override { app_.ide().outputView->ShowClearSelectTab(OutputViewTab::find); }
  StatusLogSink& FindLog() override { return *app_.ide().outputView->findBox(); }
  // The pointers are borrowed from the workspace and hold only as long as its projects do. Without
  // an open workspace the list is empty.
  std::vector<Project*> WorkspaceProjects() override {
    std::vector<Project*> projects;
    if (Workspace* ws = app_.workspaceHost().workspace())
      for (const auto& p : ws->projects) projects.push_back(p.get());
    return projects;
  }
  // Replace in Files reaches open code editors through their documents' text face.
  std::vector<std::string> OpenDocumentFiles() override {
    std::vector<std::string> files;
    for (Document* d : app_.ide().Documents())
      if (IsTextDocument(d)) files.push_back(d->FileName());
    return files;
  }
  std::optional<std::string> OpenDocumentText(const std::string& path) override {
    Document* d = DocumentFor(path);
    // Nothing comes back either when no code editor holds the file or when the document itself
    // offers no text.
    return d ? d->DocumentText() : std::nullopt;
  }
  bool ReplaceInOpenDocument(const std::string& path, const std::vector<TextRange>& ranges,
                             std::string_view text) override {
    // Only the form of the ranges changes, to pairs of start and length; their order is kept. With
    // an editor open, the document's own answer is passed on.
    Document* d = DocumentFor(path);
    if (!d) return false;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const TextRange& r : ranges) spans.emplace_back(r.start, r.length);
    return d->ReplaceTextRanges(spans, text);
  }

private:
  static bool IsTextDocument(const Document* d) {
    // A document without a file name is left out, since these methods find documents by path and
    // it has none to be found by.
    return d && d->DocumentKind() == Document::Kind::codeEditor && !d->FileName().empty();
  }
  // Another letter case names another file here: only the exact name is replaced in.
  Document* DocumentFor(const std::string& path) {
    // The filter passes over windows that show the same file in something other than a code
    // editor. For a widget that is no Document the cast gives null, which IsTextDocument refuses.
    QMdiSubWindow* w = app_.ide().WindowOfFile(QString::fromStdString(path), true, [](QWidget* document) {
      return IsTextDocument(dynamic_cast<Document*>(document));
    });
    return IDEWorkSpace::DocumentOf(w);
  }

  IDEApp& app_;
};

void SetInstanceTraceHook(InstanceTraceHook hook) { TraceHook() = std::move(hook); }
void TraceInstance(std::string_view event) {
  if (TraceHook()) TraceHook()(event);
}

// Shell module -------------------------------------------------------------------

ShellModuleInstances::ShellModuleInstances()
    : shellOpenExtensions("shellOpenExtensions",
                          [] {
                            // A std::set compares exactly, so a lookup has to use the same form as
                            // the entries: lower case, without the dot.
                            return std::make_unique<std::set<std::string>>(std::set<std::string>{
                                "wav", "mp3", "flac", "ogg", "mid", "avi", "mkv", "mpg", "mpeg", "7z",
                                "zip", "gz",  "bz2",  "xz",  "rar", "z",   "tar", "vak", "pdf",  "odp",
                                "ods", "odt", "ppt",  "doc", "xls", "pptx", "docx", "xlsx"});
                          }),
      logFont("logFont", [] { return std::make_unique<QFont>(NewLogFont()); }),
      editorFont("editorFont", [] { return std::make_unique<QFont>(NewLogFont()); }),
      settingsContainer("settingsContainer", [] { return std::make_unique<SettingsContext>(); }),
      documentFileFilters("documentFileFilters",
                          [] {
                            auto f = std::make_unique<std::vector<FileFilter>>();
                            // Filters takes a braced list, which cannot be made from an array, so
                            // each row goes through alone and its single result is taken with [0].
                            for (auto [n, e] : documentFilterRows) f->push_back(Filters({{n, e}})[0]);
                            return f;
                          }),
      documentFileTypes("documentFileTypes",
                        [] {
                          return std::make_unique<std::vector<FileType>>(std::vector<FileType>{
                              {vide::tr("Based on extension"), ""},
                              {vide::tr("Text"), "txt"},
                              {vide::tr("Image"), "jpg"},
                              {vide::tr("3D Studio Model"), "3ds"}});
                        }),
      projectFileFilters("projectFileFilters",
                         [] {
                           return std::make_unique<std::vector<FileFilter>>(
                               Filters({{"Project Files (*.vpj)", "vpj"}}));
                         }),
      projectFileTypes("projectFileTypes",
                       [] {
                         return std::make_unique<std::vector<FileType>>(
                             std::vector<FileType>{{vide::tr("Project File"), "vpj"}});
                       }),
      findInFilesFileFilters("findInFilesFileFilters",
                             [] {
                               auto f = std::make_unique<std::vector<FileFilter>>(
                                   Filters({{"Vx Files (*.vx, *.vxh)", "vx, vxh"}}));
                               // Rows 0 to 2 are the combined, header and source filters. With the
                               // Vx entry before them and the two after, the dialog gets six
                               // filters.
                               for (int i = 0; i < 3; ++i)
                                 f->push_back(Filters({documentFilterRows[i]})[0]);
                               f->push_back(Filters({{"Text files (*.txt)", "txt"}})[0]);
                               f->push_back(Filters({{"All files", ""}})[0]);
                               return f;
                             }),
      documentFileDialog("documentFileDialog", [] { return std::make_unique<QString>(vide::tr("Open")); }),
      projectFileDialog("projectFileDialog", [] { return std::make_unique<QString>(); }),
      ideMainFrame("ideMainFrame", [] { return std::make_unique<IDEMainFrame>(); }) {}

// IDEApp ---------------------------------------------------------------------------

IDEApp::IDEApp(QStringList arguments, ModuleInstanceStepsByName moduleSteps)
    : arguments_(std::move(arguments)),
      moduleSteps_(std::move(moduleSteps)),
      shell_(std::make_unique<ShellModuleInstances>()),
      compilerContext_(std::make_unique<VxCompilerContext>()),
      compilerList_(std::make_unique<ConfigCompilerList>(shell_->settingsContainer->ideConfig())),
      workspaceHost_(std::make_unique<ShellWorkspaceHost>(*shell_->ideMainFrame->ideWorkSpace,
                                                          shell_->settingsContainer->ideSettings(),
                                                          shell_->settingsContainer->ideConfig())) {
  // Inside IDEApp the plain name `ide` means the member function, which is why the global is
  // written vide::ide throughout.
  app = this;
  // The older project formats are read through LoadProject from the first load on.
  static std::once_flag legacyReaders;
  // Keeps the readers from being registered twice when a second IDEApp is made in the same
  // process.
  std::call_once(legacyReaders, [] { RegisterLegacyProjectReaders(); });
  objectFiles_ = std::make_unique<BuildObjectFileLocator>(&ideConfig().compilers(), &ideSettings());
  // The environment holds plain pointers only. objectFiles_ has to be created before its pointer
  // is stored here, and the settings and compilers must outlive each use of the environment.
  workspaceEnv_.host = workspaceHost_.get();
  workspaceEnv_.settings = &ideSettings();
  workspaceEnv_.compilers = &ideConfig().compilers();
  workspaceEnv_.objectFiles = objectFiles_.get();
  vide::ide = shell_->ideMainFrame->ideWorkSpace;
  vide::ide->SetCompilerContext(compilerContext_.get());
  vide::ide->SetCompilerList(compilerList_.get());
  InstallSettingsHooks();
  SetProjectHost(workspaceHost_.get());
  // Document services go in before Find in Files: this call hands over a fresh struct without a
  // find dialog, and InstallFindInFiles then writes its dialog into the installed one.
  InstallDocumentServices();
  InstallFindInFiles();
}

void IDEApp::InstallDocumentServices() {
  IDEWorkSpace::DocumentServices s;
  s.settings = &ideSettings();
  s.container = &settingsContainer();
  s.config = &ideConfig();
  s.compilers = &ideConfig().compilers();
  // A function rather than a pointer, because the open workspace changes while the IDE runs. The
  // host is captured directly and asked anew on each call.
  s.workspace = [host = workspaceHost_.get()] { return host->workspace(); };
  s.workspaceEnv = &workspaceEnv_;
  s.documentFileFilters = shell_->documentFileFilters.get();
  s.documentFileTypes = shell_->documentFileTypes.get();
  s.projectFileFilters = shell_->projectFileFilters.get();
  s.execute = [](const std::vector<std::string>& argv) {
    vardo::sys::DualPipeOptions options;
    // Only whether Execute gave a result is passed on; the result itself is dropped.
    return vardo::sys::Execute(argv, options).has_value();
  };
  s.shellOpen = [](const QString& target) { return vardo::sys::ShellOpen(target.toStdString()); };
  s.shellOpenExtensions = shell_->shellOpenExtensions.get();
  s.programPath = QCoreApplication::applicationFilePath().toStdString();
  // When Qt cannot tell the executable's path, the bare program name stands in, so programPath is
  // never left empty.
  if (s.programPath.empty()) s.programPath = "vardo-ide";
  ide().SetDocumentServices(std::move(s));
}

void IDEApp::InstallFindInFiles() {
  // The host comes first because the dialog is built on a reference to it. The forwarding prompter
  // is static for the same reason: its reference holds for a dialog of any IDEApp.
  findHost_ = std::make_unique<ShellFindInFilesHost>(*this);
  static ForwardingPrompter forwarding;
  findDialog_ = std::make_unique<FindInFilesDialog>(*findHost_, forwarding, &mainFrame());
  std::vector<SearchFileFilter> filters;
  for (const FileFilter& f : *shell_->findInFilesFileFilters)
    filters.push_back({f.name.toStdString(), f.extensions.join(", ").toStdString()});
  findDialog_->setFilters(std::move(filters));
  findDialog_->setCurrentDirectory(QDir::currentPath().toStdString());
  IDEWorkSpace& w = ide();
  w.SetFindInFiles(findDialog_.get());
  w.documentServices().findDialog = findDialog_.get();
  w.findInFilesCommand = [this](bool replace) {
    // The mode is set before showing, so the dialog comes up in the asked-for form whichever one
    // it had last.
    findDialog_->setReplaceMode(replace);
    findDialog_->Show();
  };
  // The dialog's project rows never outlive their projects.
  workspaceHost_->removeFindProject = [this](Project& p) { findDialog_->RemoveProjectItem(p); };
  w.onProjectViewClosing = [this] {
    // The search is stopped and waited for before any project is withdrawn, so none is under way
    // while the rows go. The dialog then falls back to searching the current directory, as no
    // project is left to choose.
    findDialog_->StopAndWait();
    if (Workspace* ws = workspaceHost_->workspace())
      for (const auto& p : ws->projects) findDialog_->RemoveProjectItem(*p);
    findDialog_->setMode(FindInFilesMode::directory);
    findDialog_->setCurrentDirectory(QDir::currentPath().toStdString());
  };
  // Evaluated at each call, so the caller gets the project and folder chosen in the dialog at that
  // moment.
  w.SetFindScope([this]() -> std::pair<const Project*, std::string> {
    return {findDialog_->findProject(), findDialog_->findDir()};
  });
}

void IDEApp::InstallSettingsHooks() {
  // Installed from the constructor, so the hooks are in place before Init first loads the
  // settings. Those that capture nothing go through the global and do nothing while it is null.
  IDESettingsContainer& c = settingsContainer();
  c.onLoadCompilerConfigs = [] {
    if (vide::ide) vide::ide->UpdateCompilerConfigs(true);
  };
  // The recent lists' menus come with document management.
  c.onLoadRecentFiles = [] {
    if (vide::ide) vide::ide->UpdateRecentFilesMenu();
  };
  c.onLoadRecentProjects = [] {
    if (vide::ide) vide::ide->UpdateRecentProjectsMenu();
  };
  c.onLoad = [this] { ApplySettingsToWindows(); };
}

void IDEApp::OnGlobalSettingChange(GlobalSettingsChange change) {
  // Brings the open windows up to date after the settings dialog reports a change: editor settings
  // reapply colours and fonts, compiler settings refresh the configurations.
  switch (change) {
    case GlobalSettingsChange::editorSettings: ApplySettingsToWindows(); break;
    case GlobalSettingsChange::compilerSettings: ide().UpdateCompilerConfigs(true); break;
    default: break;  // project options change no window
  }
}

void IDEApp::ApplySettingsToWindows() {
  // Runs at start, after a settings load and after an editor settings change, so every step here
  // must bear repeating. Without a colour scheme the colours stay as they are, but the font is
  // still applied.
  IDESettings& settings = ideSettings();
  IDEWorkSpace& w = ide();
  // The active colour scheme, then the code editor font.
  if (std::shared_ptr<IDEColorScheme> scheme = CompleteColorSchemes(settings, settingsContext().module().builtInSchemes)) {
    settingsContext().setColorScheme(scheme);
    // Takes the colour apart as 0xRRGGBB: 0x1E90FF gives red 30, green 144 and blue 255. Higher
    // bits are masked away.
    auto c = [](Color rgb) { return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); };
    w.ApplyOutputColors(c(scheme->outputBackground), c(scheme->outputText), c(scheme->selectionColor),
                        c(scheme->selectionText));
    w.ApplyDebugViewsColorScheme(*scheme);
  }
  // An unset font becomes a null string, the same face NewLogFont passes, which leaves the choice
  // of face to CodeEditorFont.
  const QString face = settings.codeEditorFont() ? QString::fromStdString(*settings.codeEditorFont()) : QString();
  const QFont font = dialogs::CodeEditorFont(face, settings.codeEditorFontSize);
  *shell_->logFont = font;
  *shell_->editorFont = font;
  w.ApplyFont(face, settings.codeEditorFontSize);
  // Documents come last, when the colour scheme and both shared fonts already hold the new values.
  w.ApplySettingsToDocuments();
}

IDEApp::~IDEApp() {
  // The members go in reverse: the settings module, then the shell's instances
  // (the main frame first), then the earlier modules.
  if (GetProjectHost() == workspaceHost_.get()) SetProjectHost(nullptr);
  // The project view (and its workspace) goes before the host it calls.
  if (shell_->ideMainFrame.get() && shell_->ideMainFrame->ideWorkSpace)
    shell_->ideMainFrame->ideWorkSpace->SetProjectView(nullptr);
  // Comes after the project view is gone, so onProjectViewClosing is still installed while the
  // view is being removed. The window then gives up its pointers to the dialog, the compiler
  // context and the compiler list, which are about to be destroyed.
  if (shell_->ideMainFrame.get() && shell_->ideMainFrame->ideWorkSpace) {
    // The find dialog goes before the workspace window.
    shell_->ideMainFrame->ideWorkSpace->onProjectViewClosing = {};
    shell_->ideMainFrame->ideWorkSpace->SetFindInFiles(nullptr);
    shell_->ideMainFrame->ideWorkSpace->SetFindScope({});
    shell_->ideMainFrame->ideWorkSpace->SetCompilerContext(nullptr);
    shell_->ideMainFrame->ideWorkSpace->SetCompilerList(nullptr);
  }
  // Members are destroyed after this body, so a settings hook or forwarded question that fires
  // during their destruction finds null and does nothing or answers cancel.
  vide::ide = nullptr;
  app = nullptr;
}

IDEWorkSpace& IDEApp::ide() { return *shell_->ideMainFrame->ideWorkSpace; }

int IDEApp::CountArgFiles(const QStringList& arguments) {
  std::vector<std::string> args;
  for (const QString& a : arguments) args.push_back(a.toStdString());
  // The qualified name is needed to reach the free function, which this member of the same name
  // hides.
  return vide::CountArgFiles(args);
}

bool IDEApp::LoadCrossPlatformMk() {
  QFile entry(":/crossplatform.mk");
  if (!entry.open(QIODevice::ReadOnly)) return false;
  // Cleared only once the resource is open, so a failed open leaves the earlier text in place.
  crossPlatformMkFile_.clear();
  while (!entry.atEnd()) {
    const QByteArray block = entry.read(4096);
    // An empty block before the end means that reading failed; without this exit the loop would
    // never finish. A file of 10000 bytes arrives as 4096, 4096 and 1808.
    if (block.isEmpty()) break;
    crossPlatformMkFile_.append(block.constData(), static_cast<size_t>(block.size()));
  }
  return true;
}

void IDEApp::ApplyLanguage(const std::string& code) {
  // The stored language applies to this process at once: no restart.
  for (auto* t : {&translator_, &toolkitTranslator_})
    if (*t) {
      // The old translators go before the new code is looked at, so that changing to English,
      // which returns just below, leaves none of them installed.
      QCoreApplication::removeTranslator(t->get());
      t->reset();
    }
  if (code.empty() || code == "en") return;
  // The toolkit's buttons, file dialogs and context menus; the IDE's own texts have no catalogue yet.
  if ((toolkitTranslator_ = dialogs::LoadToolkitTranslation(code)))
    QCoreApplication::installTranslator(toolkitTranslator_.get());
  auto t = std::make_unique<QTranslator>();
  // Installed after the toolkit's translator, and Qt asks the latest one first, so the IDE's own
  // wording wins where both know a text. If loading fails, translator_ stays null and the source
  // texts show.
  if (t->load(QString(":/translations/vardo-ide_%1.qm").arg(QString::fromStdString(code)))) {
    QCoreApplication::installTranslator(t.get());
    translator_ = std::move(t);
  }
}

bool IDEApp::Init() {
  // The numbered steps depend on their order: settings are read before anything uses them, and the
  // window appears only when menus and compilers are filled. Problems on the way are reported, and
  // the start goes on regardless.
  IDEWorkSpace& w = ide();
  IDESettingsContainer& container = settingsContainer();

  // 2. Settings (a file that cannot be read is reported by the container and kept).
  container.Load();
  IDESettings& settings = ideSettings();

  // 3. The stored language, applied directly.
  if (settings.language()) ApplyLanguage(*settings.language());

  // 4. Fonts and colours.
  ApplySettingsToWindows();

  // 5. Compiler configurations, then the recent lists (each read and watched).
  container.ReadFromDirectory(ideConfig().compilers());
  // Runs after the stored configurations are read, so defaults fill only the gaps that they leave.
  ideConfig().compilers().FillMissingDefaults();
  container.ReadAndMonitor(ideConfig().recentFilesPtr());
  container.ReadAndMonitor(ideConfig().recentProjectsPtr());

  // 6. Plain arguments.
  argFilesCount_ = CountArgFiles(arguments_);

  // 7. Display driver.
  if (argFilesCount_ >= 1 && arguments_.size() > 1 &&
      QFileInfo(arguments_[1]).suffix().compare("3ds", Qt::CaseInsensitive) == 0)
    w.SetDisplayDriver("OpenGL");
  else
    w.SetDisplayDriver(settings.displayDriver && *settings.displayDriver == "OpenGL" ? "OpenGL" : "GDI");
  // Connected only after the driver was chosen above. A start with a 3ds file therefore uses
  // OpenGL without storing it; only later changes reach the settings.
  QObject::connect(&w, &IDEWorkSpace::DriverChanged, &w, [this](const QString& value) {
    ideSettings().displayDriver = value.toStdString();
    if (settingsContainer().Save() != SettingsResult::success)
      ide().SetStatusText(vide::tr("The settings could not be saved."));
  });

  // 8. The rubber duck's model, where the installation has it.
  if (auto duck = GetInstalledFileOrFolder("samples", "3D/Pelomir/models/duck/duck.3DS", vardo::sys::isFile))
    w.SetRubberDuckModel(QString::fromStdString(*duck));
  // 9. The compiler library runs inside the IDE.
  compilerContext_->SetInIDE(true);

  // 10. Caption: the main window's title carries the IDE's name. Qt's
  // display name is left unset: the platform would append it to every
  // title, and the main window's would name the IDE twice.

  // 11. A first start stores the environment's language; English is stored as "en".
  if (!settings.language()) {
    std::string code = dialogs::GetLanguageString();
    // "C" and "POSIX" name no language, so they count as English. Storing a code here also gives
    // the language menu below an entry to check.
    if (code.empty() || code == "C" || code == "POSIX") code = "en";
    settings.setLanguage(std::string_view(code));
    if (container.Save() != SettingsResult::success)
      w.SetStatusText(vide::tr("The settings could not be saved."));
  }

  // 12. Default dialog folders.
  if (settings.ideProjectFileDialogLocation().empty()) {
    // Taken only when it names an existing folder. The file dialog's folder is filled along with
    // the project one, but a folder already chosen for it is kept.
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty() && QFileInfo(QString::fromLocal8Bit(home)).isDir()) {
      settings.setIdeProjectFileDialogLocation(std::string_view(home.constData()));
      if (settings.ideFileDialogLocation().empty()) settings.setIdeFileDialogLocation(std::string_view(home.constData()));
    }
  }

  // 13. The cross-platform make file from the resources.
  if (!LoadCrossPlatformMk())
    std::printf("%s\n", vide::tr("error: unable to load :crossplatform.mk file inside ide binary.").toLocal8Bit().constData());

  // 14-16. Language menu.
  // The stored language was applied above; only a choice made here restarts the IDE.
  const auto& languages = dialogs::Languages();
  // Items are added in the order of Languages(), so one index serves the list, the menu items and
  // MenuLanguage. Sorting or skipping items here would break that.
  w.languageItems.clear();
  for (size_t i = 0; i < languages.size(); ++i) {
    QAction* item =
        w.languageMenu->addAction(dialogs::LanguageFlag(languages[i]), QString::fromStdString(languages[i].name));
    item->setCheckable(true);
    item->setData(static_cast<int>(i));
    w.languageGroup()->addAction(item);
    w.languageItems.push_back(item);
    // A restart asks about unsaved documents: not inside the item's own signal.
    QObject::connect(item, &QAction::triggered, &w,
                     [this, i] { QTimer::singleShot(0, &ide(), [this, i] { MenuLanguage(i); }); });
  }
  // FindLanguage gives a position in Languages(), which is the item's position too.
  w.languageItems[static_cast<size_t>(dialogs::FindLanguage(settings.language() ? *settings.language() : std::string()))]
      ->setChecked(true);
  w.languageMenu->addSeparator();
  QAction* helpTranslate = w.languageMenu->addAction("Help Translate");
  QObject::connect(helpTranslate, &QAction::triggered, &w,
                   [&w] { w.ShellOpen(QStringLiteral("https://vardo-ide.invalid/translate")); });

  w.globalSettingsCommand = [this] {
    IDEWorkSpace& ws = ide();
    // The open workspace's active compiler is preferred, then the default compiler if one is set.
    // With neither, the dialog opens without a preselection.
    std::optional<std::string> preselected;
    if (WorkspaceModel* m = ws.workspace()) preselected = m->ActiveCompiler();
    if (!preselected && ideSettings().defaultCompilerIsSet()) preselected = std::string(ideSettings().defaultCompiler());
    dialogs::ShowGlobalSettingsDialog(&mainFrame(), settingsContext(), *ws.prompter(), preselected,
                                      [this](GlobalSettingsChange change) { OnGlobalSettingChange(change); });
  };
  w.UpdateRecentMenus();

  // 17. The main window; the command line is acted on as it appears.
  IDEMainFrame& frame = mainFrame();
  // Without a window manager "maximized" means nothing: fill the screen ourselves.
  if (QScreen* screen = QGuiApplication::primaryScreen()) frame.setGeometry(screen->availableGeometry());
  frame.showMaximized();
  // Called with the window already shown, so files opened from the command line and questions
  // about them appear over a visible IDE. It also relies on argFilesCount_ from step 6.
  OnPostCreate();

  // 18. Several documents are tiled.
  if (argFilesCount_ > 1) w.tileSubWindows();
  w.UpdateMenus();

  // 19. Settings files kept aside as broken or refused are told in a window
  // once the main window is up, and so are those met later.
  auto tell = [this](const std::string& text) {
    // A zero timer puts the question off until the event loop runs, so it never opens inside the
    // container's callback. The text is captured by copy to last until then, and the timer is
    // dropped if the workspace window goes first.
    QTimer::singleShot(0, &ide(), [this, text] {
      ide().prompter()->Ask(vide::tr("Settings").toStdString(), text, PromptButtons::ok);
    });
  };
  std::string problems;
  // Problems met so far are joined by blank lines into a single window; those reported later
  // through onProblem get one each. Nothing is shown when the list is empty.
  for (const std::string& p : container.TakeProblems()) problems += (problems.empty() ? "" : "\n\n") + p;
  if (!problems.empty()) tell(problems);
  container.onProblem = tell;
  return true;
}

// Returns true only when the restart was started. An index out of range and the language already
// stored both end here without one.
bool IDEApp::MenuLanguage(size_t index) {
  const auto& languages = dialogs::Languages();
  if (index >= languages.size()) return false;
  const std::string& code = languages[index].code;
  const std::optional<std::string> stored = ideSettings().language();
  if (stored && dialogs::FindLanguage(*stored) == static_cast<int>(index)) return false;  // no change: no restart
  std::vector<std::string> arguments;
  arguments.push_back(QCoreApplication::applicationFilePath().isEmpty()
                          ? std::string("vardo-ide")
                          : QCoreApplication::applicationFilePath().toStdString());
  // Starts at 1 because the program's own name is already in place above. The restarted IDE thus
  // gets the same files and options as this one.
  for (int i = 1; i < arguments_.size(); ++i) arguments.push_back(arguments_[i].toStdString());
  if (!dialogs::LanguageRestart(code, arguments, &ideSettings(), &settingsContainer(), &ide().languageRestartHost(), false,
                                 languageLauncher_)) {
    // The click has already moved the check mark to the new item, so a failed restart has to move
    // it back.
    ide().SetStatusText(vide::tr("The IDE was not restarted in the chosen language."));
    // The checked item goes back to the language in use.
    const std::optional<std::string> now = ideSettings().language();
    const int current = dialogs::FindLanguage(now ? *now : std::string());
    // The cast turns a negative index into a huge number, so this one test refuses it as well as
    // one that is too large.
    if (static_cast<size_t>(current) < ide().languageItems.size()) ide().languageItems[current]->setChecked(true);
    return false;
  }
  return true;
}

void IDEApp::OnPostCreate() {
  IDEWorkSpace& w = ide();
  std::vector<std::string> args;
  for (const QString& a : arguments_) args.push_back(a.toStdString());
  // The parser reaches the file system and the compiler library only through these functions. It
  // returns a plan, and everything that changes the IDE happens below.
  CommandLineEnv env;
  env.workingDir = QDir::currentPath().toStdString();
  env.isFile = [](const std::string& p) { return QFileInfo(QString::fromStdString(p)).isFile(); };
  env.isFolder = [](const std::string& p) { return QFileInfo(QString::fromStdString(p)).isDir(); };
  env.exists = [](const std::string& p) { return vardo::sys::FileExists(p) != 0; };
  env.passArg = [](const std::string& a) { return compilerLibrary().PassArg(a); };
  const CommandLinePlan plan = ParseCommandLine(args, env);
  // Both flags are set before any file is opened, so they already hold for the files of this
  // command line.
  if (plan.noParsing) w.noParsing = 1;
  if (plan.debugStart) w.debugStart = 1;
  for (const CommandLinePlan::Open& open : plan.opens)
    w.OpenFile(QString::fromStdString(open.path), argFilesCount_ > 1, true, open.text ? "txt" : QString(),
               OpenCreateIfFails::yes, OpenMethod::normal, false);
  // Program arguments and working directory from the command line are meant for a project opened
  // above, so making a new project turns them off.
  bool applyDebugSettings = true;
  if (plan.newProject) {
    applyDebugSettings = false;
    if (w.projectView()) {
      // If the user refuses to close the open project, it stays and the new one is not made.
      if (!w.projectView()->CloseConfirmation(false)) return;
      w.SetProjectView(nullptr);
    }
    if (w.newProjectCommand)
      w.newProjectCommand(QString::fromStdString(plan.newProject->name), QString::fromStdString(plan.newProject->location));
    else
      w.SetStatusText(vide::tr("The project %1 does not exist.").arg(QString::fromStdString(plan.newProject->name)));
    w.UpdateRecentMenus();
  }
  // Fetched only now, because opening a project file above may have changed which workspace is
  // open.
  Workspace* ws = workspaceHost_->workspace();
  if (applyDebugSettings && ws && w.project()) {
    if (plan.programArgs) ws->setCommandLineArgs(std::string_view(*plan.programArgs));
    if (plan.debugWorkDir) ws->setDebugDir(std::string_view(*plan.debugWorkDir));
    // Each value replaces the workspace's own only when it was given, and the workspace is saved
    // once, and only if one of them was.
    if (plan.programArgs || plan.debugWorkDir) ws->Save();
  }
  // The tool bar is brought up to date last, when the command line has settled which project is
  // open.
  w.UpdateToolBarActiveConfigs(false);
  w.UpdateToolBarCompilers();
}

}  // namespace vide

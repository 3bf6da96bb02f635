#include "shell/ideapp.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QScreen>
#include <QMenu>
#include <QTranslator>
#include <QUrl>
#include <QDesktopServices>

#include <cstdio>
#include <cstdlib>

#include "shell/idemainframe.h"
#include "shell/idetoolbar.h"
#include "shell/ideworkspace.h"
#include "shell/interimprojectview.h"
#include "shell/logbox.h"
#include "shell/translate.h"
#include "shell/vxcontext.h"
#include "shell/workspacehost.h"
#if VARDO_HAVE_SETTINGS_DIALOGS
#include "settings/dialogs/globalsettingsdialog.h"
#endif

namespace vide {

IDEApp* app = nullptr;
IDEWorkSpace* ide = nullptr;

namespace {
InstanceTraceHook& TraceHook() {
  static InstanceTraceHook hook;
  return hook;
}

std::vector<FileFilter> Filters(std::initializer_list<std::pair<const char*, const char*>> rows) {
  std::vector<FileFilter> filters;
  for (auto [name, extensions] : rows) {
    FileFilter f{vide::tr(name), {}};
    for (const QString& e : QString(extensions).split(',', Qt::SkipEmptyParts)) f.extensions << e.trimmed();
    filters.push_back(f);
  }
  return filters;
}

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
  std::vector<std::string> Names() const override {
    std::vector<std::string> names;
    for (const auto& c : config_.compilers())
      if (c && c->name()) names.push_back(*c->name());
    return names;
  }

private:
  IDEConfigHolder& config_;
};

QFont NewLogFont() {
  QFont f(vide::tr("Courier New"), 10);
  f.setStyleHint(QFont::Monospace);
  return f;
}
}  // namespace

void SetInstanceTraceHook(InstanceTraceHook hook) { TraceHook() = std::move(hook); }
void TraceInstance(std::string_view event) {
  if (TraceHook()) TraceHook()(event);
}

// Shell module -------------------------------------------------------------------

ShellModuleInstances::ShellModuleInstances()
    : shellOpenExtensions("shellOpenExtensions",
                          [] {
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
                               for (int i = 0; i < 3; ++i)
                                 f->push_back(Filters({documentFilterRows[i]})[0]);
                               f->push_back(Filters({{"Text files (*.txt)", "txt"}})[0]);
                               f->push_back(Filters({{"All files", ""}})[0]);
                               return f;
                             }),
      documentFileDialog("documentFileDialog", [] { return std::make_unique<QString>(vide::tr("Open")); }),
      projectFileDialog("projectFileDialog", [] { return std::make_unique<QString>(); }),
      ideMainFrame("ideMainFrame", [] { return std::make_unique<IDEMainFrame>(); }) {}

// Languages ------------------------------------------------------------------------

const std::vector<LanguageOption>& Languages() {
  static const std::vector<LanguageOption> languages = {
      {"English", "en"},
      {"汉语", "zh_CN"},
      {"Español", "es"},
      {"Português (Brazil)", "pt_BR"},
      {"Русский (43%)", "ru"},
      {"Nederlandse (13%)", "nl"},
      {"Tiếng Việt (12%)", "vi"},
      {"मराठी (10%)", "mr"},
      {"Hebrew (8%)", "he"},
      {"Magyar (8%)", "hu"},
  };
  return languages;
}

std::string GetLanguageString() {
  for (const char* name : {"VARDO_LANGUAGE", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value) continue;
    std::string v(value);
    if (auto colon = v.find(':'); colon != std::string::npos) v.erase(colon);
    if (auto dot = v.find('.'); dot != std::string::npos) v.erase(dot);
    return v;
  }
  return {};
}

int LanguageItemFor(const std::optional<std::string>& stored) {
  if (!stored) return 0;
  const auto& languages = Languages();
  auto search = [&](const std::string& code) -> int {
    for (size_t i = 0; i < languages.size(); ++i)
      if (QString::fromUtf8(languages[i].code).compare(QString::fromStdString(code), Qt::CaseInsensitive) == 0)
        return static_cast<int>(i);
    return -1;
  };
  if (int i = search(*stored); i >= 0) return i;
  std::string cut = stored->substr(0, 255);
  if (auto u = cut.find('_'); u != std::string::npos) cut.erase(u);
  if (QString::fromStdString(cut).compare("zh", Qt::CaseInsensitive) == 0) cut = "zh_CN";
  if (cut == *stored) return 0;
  const int i = search(cut);
  return i >= 0 ? i : 0;
}

// IDEApp ---------------------------------------------------------------------------

IDEApp::IDEApp(QStringList arguments)
    : arguments_(std::move(arguments)),
      shell_(std::make_unique<ShellModuleInstances>()),
      compilerContext_(std::make_unique<VxCompilerContext>()),
      compilerList_(std::make_unique<ConfigCompilerList>(shell_->settingsContainer->ideConfig())),
      workspaceHost_(std::make_unique<ShellWorkspaceHost>(*shell_->ideMainFrame->ideWorkSpace,
                                                          shell_->settingsContainer->ideSettings(),
                                                          shell_->settingsContainer->ideConfig())) {
  app = this;
  vide::ide = shell_->ideMainFrame->ideWorkSpace;
  vide::ide->SetCompilerContext(compilerContext_.get());
  vide::ide->SetCompilerList(compilerList_.get());
  InstallSettingsHooks();
  SetProjectHost(workspaceHost_.get());
}

void IDEApp::InstallSettingsHooks() {
  IDESettingsContainer& c = settingsContainer();
  c.onLoadCompilerConfigs = [] {
    if (vide::ide) vide::ide->UpdateCompilerConfigs(true);
  };
  // The recent lists' menus come with document management.
  c.onLoadRecentFiles = [] {};
  c.onLoadRecentProjects = [] {};
  c.onLoad = [this] { ApplySettingsToWindows(); };
}

void IDEApp::OnGlobalSettingChange(GlobalSettingsChange change) {
  switch (change) {
    case GlobalSettingsChange::editorSettings: ApplySettingsToWindows(); break;
    case GlobalSettingsChange::compilerSettings: ide().UpdateCompilerConfigs(true); break;
    default: break;  // project options change no window
  }
}

void IDEApp::ApplySettingsToWindows() {
  IDESettings& settings = ideSettings();
  IDEWorkSpace& w = ide();
  // The active colour scheme, then the code editor font.
  if (std::shared_ptr<IDEColorScheme> scheme = CompleteColorSchemes(settings, settingsContext().module().builtInSchemes)) {
    settingsContext().setColorScheme(scheme);
    auto c = [](Color rgb) { return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); };
    w.ApplyOutputColors(c(scheme->outputBackground), c(scheme->outputText), c(scheme->selectionColor),
                        c(scheme->selectionText));
  }
  const QString face = settings.codeEditorFont() ? QString::fromStdString(*settings.codeEditorFont()) : "Courier New";
  QFont font(face);
  font.setStyleHint(QFont::Monospace);
  if (settings.codeEditorFontSize > 0) font.setPointSizeF(settings.codeEditorFontSize);
  *shell_->logFont = font;
  *shell_->editorFont = font;
  w.ApplyFont(face, settings.codeEditorFontSize);
}

IDEApp::~IDEApp() {
  // The members go in reverse: the settings module, then the shell's instances
  // (the main frame first), then the earlier modules.
  if (GetProjectHost() == workspaceHost_.get()) SetProjectHost(nullptr);
  // The project view (and its workspace) goes before the host it calls.
  if (shell_->ideMainFrame.get() && shell_->ideMainFrame->ideWorkSpace)
    shell_->ideMainFrame->ideWorkSpace->SetProjectView(nullptr);
  if (shell_->ideMainFrame.get() && shell_->ideMainFrame->ideWorkSpace) {
    shell_->ideMainFrame->ideWorkSpace->SetCompilerContext(nullptr);
    shell_->ideMainFrame->ideWorkSpace->SetCompilerList(nullptr);
  }
  vide::ide = nullptr;
  app = nullptr;
}

IDEWorkSpace& IDEApp::ide() { return *shell_->ideMainFrame->ideWorkSpace; }

int IDEApp::CountArgFiles(const QStringList& arguments) {
  int count = 0;
  bool workDirNext = false;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == "-@") break;
    if (workDirNext) {
      workDirNext = false;
      continue;
    }
    if (a == "-debug-work-dir") {
      workDirNext = true;
      continue;
    }
    if (a == "-t" || a == "-no-parsing" || a == "-debug-start") continue;
    ++count;
  }
  return count;
}

bool IDEApp::LoadCrossPlatformMk() {
  QFile entry(":/crossplatform.mk");
  if (!entry.open(QIODevice::ReadOnly)) return false;
  crossPlatformMkFile_.clear();
  while (!entry.atEnd()) {
    const QByteArray block = entry.read(4096);
    if (block.isEmpty()) break;
    crossPlatformMkFile_.append(block.constData(), static_cast<size_t>(block.size()));
  }
  return true;
}

void IDEApp::ApplyLanguage(const std::string& code) {
  // The stored language applies to this process at once: no restart.
  if (translator_) {
    QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
  }
  if (code.empty() || code == "en") return;
  auto t = std::make_unique<QTranslator>();
  if (t->load(QString(":/translations/vardo-ide_%1.qm").arg(QString::fromStdString(code)))) {
    QCoreApplication::installTranslator(t.get());
    translator_ = std::move(t);
  }
}

bool IDEApp::Init() {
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
  QObject::connect(&w, &IDEWorkSpace::DriverChanged, &w, [this](const QString& value) {
    ideSettings().displayDriver = value.toStdString();
    if (settingsContainer().Save() != SettingsResult::success)
      ide().SetStatusText(vide::tr("The settings could not be saved."));
  });

  // 8. No duck model ships with the IDE: the Rubber Duck item stays disabled.
  // 9. The compiler library runs inside the IDE.
  compilerContext_->SetInIDE(true);

  // 10. Caption.
  QGuiApplication::setApplicationDisplayName(vide::tr("Vardo IDE"));

  // 11. A first start stores the environment's language; English is stored as "en".
  if (!settings.language()) {
    std::string code = GetLanguageString();
    if (code.empty() || code == "C" || code == "POSIX") code = "en";
    settings.setLanguage(std::string_view(code));
    if (container.Save() != SettingsResult::success)
      w.SetStatusText(vide::tr("The settings could not be saved."));
  }

  // 12. Default dialog folders.
  if (settings.ideProjectFileDialogLocation().empty()) {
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
  const auto& languages = Languages();
  w.languageItems.clear();
  for (size_t i = 0; i < languages.size(); ++i) {
    QAction* item = w.languageMenu->addAction(QString::fromUtf8(languages[i].name));
    item->setCheckable(true);
    item->setData(static_cast<int>(i));
    w.languageGroup()->addAction(item);
    w.languageItems.push_back(item);
    QObject::connect(item, &QAction::triggered, &w, [this, i] {
      ideSettings().setLanguage(std::string_view(Languages()[i].code));
      if (settingsContainer().Save() != SettingsResult::success)
        ide().SetStatusText(vide::tr("The settings could not be saved."));
      else
      ide().SetStatusText(vide::tr("The interface language changes at the next start."));
    });
  }
  w.languageItems[static_cast<size_t>(LanguageItemFor(settings.language()))]->setChecked(true);
  w.languageMenu->addSeparator();
  QAction* helpTranslate = w.languageMenu->addAction("Help Translate");
  QObject::connect(helpTranslate, &QAction::triggered, [] {
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://vardo-ide.invalid/translate")));
  });

#if VARDO_HAVE_SETTINGS_DIALOGS
  w.globalSettingsCommand = [this] {
    IDEWorkSpace& ws = ide();
    std::optional<std::string> preselected;
    if (WorkspaceModel* m = ws.workspace()) preselected = m->ActiveCompiler();
    if (!preselected && ideSettings().defaultCompilerIsSet()) preselected = std::string(ideSettings().defaultCompiler());
    dialogs::ShowGlobalSettingsDialog(&mainFrame(), settingsContext(), *ws.prompter(), preselected,
                                      [this](GlobalSettingsChange change) { OnGlobalSettingChange(change); });
  };
#endif
  QObject::connect(w.projectOpenItem, &QAction::triggered, &w, [this] {
    const QString path = QFileDialog::getOpenFileName(&ide(), vide::tr("Open Project"), QString(),
                                                      vide::tr("Project Files (*.vpj *.vws)"));
    if (!path.isEmpty() && !ide().DontTerminateDebugSession(vide::tr("Open Project"))) OpenProjectFile(path);
  });

  // 17. The main window; the command line is acted on as it appears.
  IDEMainFrame& frame = mainFrame();
  // Without a window manager "maximized" means nothing: fill the screen ourselves.
  if (QScreen* screen = QGuiApplication::primaryScreen()) frame.setGeometry(screen->availableGeometry());
  frame.showMaximized();
  OnPostCreate();

  // 18. Several documents are tiled.
  if (argFilesCount_ > 1) w.tileSubWindows();
  w.UpdateMenus();
  return true;
}

bool IDEApp::OpenProjectFile(const QString& path) {
  IDEWorkSpace& w = ide();
  WorkspaceEnv env;
  env.host = workspaceHost_.get();
  env.settings = &ideSettings();
  env.compilers = &ideConfig().compilers();
  WorkspaceLoadReport report;
  std::unique_ptr<Workspace> workspace = OpenWorkspaceFile(path.toStdString(), env, &report);
  if (!workspace) {
    w.outputView->buildBox()->Logf("%s: %s\n", path.toUtf8().constData(),
                                   report.message.empty() ? "cannot be opened" : report.message.c_str());
    w.outputView->Show();
    return false;
  }
  Workspace* ws = workspace.get();
  // The old view (and its workspace) goes before the new one comes.
  w.SetProjectView(nullptr);
  if (projectViewFactory_) {
    w.SetProjectView(projectViewFactory_(std::move(workspace)));
  } else {
    auto view = std::make_unique<InterimProjectView>(std::move(workspace));
    view->SetBuildLog(w.outputView->buildBox());
    view->SetOpenDocument([this, &w](const QString& file) {
      if (!workspaceHost_->OpenFile(file.toStdString(), w.noParsing != 0))
        w.SetStatusText(vide::tr("Unable to open %1").arg(file));
    });
    view->onShowBuildLog = [&w] {
      w.outputView->Show();
      w.outputView->SelectTab(OutputViewTab::build);
    };
    w.SetProjectView(std::move(view));
  }
  ws->OpenPreviouslyOpenedFiles(w.noParsing != 0);
  ws->StartTimer();
  w.outputView->buildBox()->Logf("%s\n", vide::tr("Opened %1").arg(path).toUtf8().constData());
  w.outputView->Show();
  return true;
}

void IDEApp::OnPostCreate() {
  IDEWorkSpace& w = ide();
  bool text = false, workDirNext = false, programArgs = false;
  for (int i = 1; i < arguments_.size(); ++i) {
    const QString& a = arguments_[i];
    if (programArgs) continue;  // handed to the workspace once it opens
    if (workDirNext) {
      workDirNext = false;
      continue;
    }
    if (a == "-@") {
      programArgs = true;
    } else if (a == "-debug-work-dir") {
      workDirNext = true;
    } else if (a == "-t") {
      text = true;
    } else if (a == "-no-parsing") {
      w.noParsing = 1;
    } else if (a == "-debug-start") {
      w.debugStart = 1;
    } else {
      const QString full = QDir::current().absoluteFilePath(a);
      const QString ext = QFileInfo(a).suffix().toLower();
      if (!text && (ext == "vpj" || ext == "vws")) {
        OpenProjectFile(full);
        continue;
      }
      if (!QFileInfo(QFileInfo(full).absolutePath()).isDir()) continue;
      if (!w.OpenTextDocument(full))
        w.outputView->buildBox()->Logf("Unable to open %s\n", full.toLocal8Bit().constData());
    }
  }
  w.UpdateToolBarActiveConfigs(false);
  w.UpdateToolBarCompilers();
}

}  // namespace vide

/*
 * Code strings such as "pt_BR" tie these functions together: GetLanguageString cuts one out of the
 * environment, FindLanguage turns it into an index in the fixed table, and LoadToolkitTranslation
 * picks a catalogue by it. LanguageRestart goes the other way and writes the chosen code to
 * VARDO_LANGUAGE for the child, the variable GetLanguageString reads first. A restart keeps a
 * strict order: ask the documents, store the language, launch, then quit; a failed launch puts the
 * stored language back.
 */
#include "settings/dialogs/language.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cctype>

#include "runtime/sys/dualpipe.h"
#include "settings/idesettings.h"
#include "settings/settingscontainer.h"
#include "runtime/sys/text.h"

// The resource list is linked into the program from a static library: it is
// registered by hand before its first use.
static void InitFlagsQrc() { Q_INIT_RESOURCE(flags); }

namespace vide::dialogs {

// Built on the first call and kept until the program ends, so references into it stay valid. The
// order matters: FindLanguage returns positions in this list and falls back to 0, so English must
// stay first.
const std::vector<LanguageOption>& Languages() {
  static const std::vector<LanguageOption> languages = {
      {"English", ":countryCode/gb.svg", englishLanguageCode},
      {"汉语", ":countryCode/cn.svg", "zh_CN"},
      {"Español", ":countryCode/es.svg", "es"},
      {"Português (Brazil)", ":countryCode/br.svg", "pt_BR"},
      {"Русский (43%)", ":countryCode/ru.svg", "ru"},
      {"Nederlandse (13%)", ":countryCode/nl.svg", "nl"},
      {"Tiếng Việt (12%)", ":countryCode/vn.svg", "vi"},
      {"मराठी (10%)", ":countryCode/in.svg", "mr"},
      {"Hebrew (8%)", ":countryCode/il.svg", "he"},
      {"Magyar (8%)", ":countryCode/hu.svg", "hu"},
  };
  return languages;
}

// LANGUAGE may hold a list: "pt_BR.UTF-8:en" loses ":en", then ".UTF-8", and gives "pt_BR". An '@'
// part without a dot before it stays, as in "de_DE@euro"; FindLanguage copes with it.
std::string GetLanguageString(const vardo::sys::Environment& env) {
  for (const char* name : {"VARDO_LANGUAGE", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = env.Get(name);
    // An empty variable is unset for the C library too; LC_ALL= must not hide LANG.
    if (!value || value->empty()) continue;
    std::string v = std::move(*value);
    if (auto colon = v.find(':'); colon != std::string::npos) v.erase(colon);
    if (auto dot = v.find('.'); dot != std::string::npos) v.erase(dot);
    return v;
  }
  return {};
}

QIcon LanguageFlag(const LanguageOption& language) {
  // The static's initialiser runs the registration once, on the first call, before any resource
  // path is looked up.
  static const bool registered = (InitFlagsQrc(), true);
  (void)registered;
  const QString path = QString::fromStdString(language.bitmap);
  return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

QString ToolkitTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

std::unique_ptr<QTranslator> LoadToolkitTranslation(std::string_view code, const QString& folder) {
  if (code.empty() || vardo::sys::EqualsNoCase(code, englishLanguageCode) || code == "C" || code == "POSIX")
    return nullptr;
  // "pt_BR" finds qtbase_pt_BR.qm, "es_ES" falls back to qtbase_es.qm.
  const QLocale locale(QString::fromStdString(std::string(code)));
  auto translator = std::make_unique<QTranslator>();
  // QLocale turns a name it can't parse into the C locale, so that result means an unknown code
  // and no catalogue is searched for.
  if (locale.language() == QLocale::C || !translator->load(locale, "qtbase", "_", folder, ".qm")) return nullptr;
  return translator;
}

// Tries three matches, from strict to loose: the whole code, its language part, then that part
// against the language part of each offered code. "zh_TW" fails as itself and as "zh", then meets
// "zh" of "zh_CN" and gives 1.
int FindLanguage(std::string_view code) {
  const auto& languages = Languages();
  auto search = [&](std::string_view c) -> int {
    for (size_t i = 0; i < languages.size(); ++i)
      if (vardo::sys::EqualsNoCase(languages[i].code, c)) return static_cast<int>(i);
    return -1;
  };
  if (int i = search(code); i >= 0) return i;
  // "de_DE@euro" and "es_ES" name their language before the '_' or '@'.
  std::string_view base = code.substr(0, code.find_first_of("_@"));
  if (int i = search(base); i >= 0) return i;
  for (size_t i = 0; i < languages.size(); ++i) {
    std::string_view offered = languages[i].code;
    if (vardo::sys::EqualsNoCase(offered.substr(0, offered.find('_')), base)) return static_cast<int>(i);
  }
  return 0;
}

void setVardoLanguageInWinRegEnvironment(std::string_view) {}

// The program is looked up in the PATH of `env`, the child's block, not in that of this process.
// Without `wait`, true means only that it was started; with `wait`, the call blocks until the
// child ends, and its exit status doesn't affect the result.
bool LaunchProgram(const std::vector<std::string>& argv, const vardo::sys::Environment& env, bool wait) {
  // A program that is not there must say so before the running IDE quits.
  if (argv.empty() || vardo::sys::FindProgramInPath(argv.front(), env.Get("PATH").value_or("")).empty()) return false;
  vardo::sys::DualPipeOptions options;
  options.environment = env;
  if (!wait) return vardo::sys::Execute(argv, options).has_value();
  auto child = vardo::sys::DualPipeOpen(0, argv, options);
  if (!child) return false;
  child->Wait();
  return true;
}

bool LanguageRestart(std::string_view code, const std::vector<std::string>& arguments, IDESettings* settings,
                     IDESettingsContainer* container, LanguageRestartHost* ide, bool wait,
                     const ProgramLauncher& launcher, const vardo::sys::Environment& environment) {
  if (arguments.empty()) return false;
  std::vector<std::string> argv{arguments.front()};
  std::vector<RestartDocument*> closing;

  if (ide) {
    const std::vector<RestartDocument*> documents = ide->documents();
    // All documents are asked before anything is stored or started, so one refusal ends the
    // restart with the settings untouched.
    for (RestartDocument* d : documents)
      if (!d->CloseConfirmation()) return false;
    closing = documents;
    if (RestartDocument* view = ide->projectView()) {
      const bool agreed = view->CloseConfirmation();
      if (!agreed) return false;
      // With a project open only the project's file goes on the command line; the documents are
      // still asked and closed, but their files aren't passed.
      if (std::string file = view->fileName(); !file.empty()) argv.push_back(std::move(file));
      closing.push_back(view);
    } else {
      for (RestartDocument* d : documents)
        if (std::string file = d->fileName(); !file.empty()) argv.push_back(std::move(file));
    }
  } else {
    argv.insert(argv.end(), arguments.begin() + 1, arguments.end());
  }

  vardo::sys::Environment childEnvironment = environment;
  childEnvironment.Set("VARDO_LANGUAGE", code);

  std::optional<std::string> previous;
  if (ide && settings) {
    // Saved before the new instance starts: it applies the stored language.
    previous = settings->language();
    settings->setLanguage(code);
    if (container) container->Save();
    setVardoLanguageInWinRegEnvironment(code);
  }
  if (!launcher(argv, childEnvironment, wait)) {
    if (ide && settings) {
      // A language that was not set before goes back as nullopt, not as an empty code.
      settings->setLanguage(previous ? std::optional<std::string_view>(*previous) : std::nullopt);
      if (container) container->Save();
    }
    return false;
  }
  if (ide) {
    // Marked only once the new process has started, so a failed launch leaves the documents' marks
    // alone, and before the quit, which closes their windows.
    for (RestartDocument* d : closing) d->MarkUnmodified();
    ide->QuitApplication();
  }
  return true;
}

}  // namespace vide::dialogs

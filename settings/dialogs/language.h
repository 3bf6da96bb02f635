#pragma once
// The user-interface languages: the list offered, the code taken from the
// environment, and the restart of the IDE in another language when the user
// chooses one. The stored language is applied at start-up directly; only a
// choice made by the user restarts.

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/sys/environment.h"

class QTranslator;

namespace vide {
class IDESettings;
class IDESettingsContainer;
}  // namespace vide

namespace vide::dialogs {

struct LanguageOption {
  std::string name;    // in the language itself; not translated
  std::string bitmap;  // resource path of the flag picture
  std::string code;    // "en" for English: stored as a real value
};
inline constexpr const char* englishLanguageCode = "en";

// The languages offered, in menu order; English first.
const std::vector<LanguageOption>& Languages();
// The flag of a language for its menu item (our own pictures); null when it is missing.
QIcon LanguageFlag(const LanguageOption& language);

// The toolkit's own catalogue (its buttons, file dialogs, context menus) for a
// language code, from the toolkit's translations folder: qtbase_<code>.qm, or
// that of the language without its country. Null for English and for a
// language the toolkit has no catalogue of. The IDE's own texts are not in it.
QString ToolkitTranslationsFolder();
std::unique_ptr<QTranslator> LoadToolkitTranslation(std::string_view code,
                                                    const QString& folder = ToolkitTranslationsFolder());

// The first of VARDO_LANGUAGE, LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set
// and not empty, cut at the first ':' and then at the first '.'; "" when none.
std::string GetLanguageString(const vardo::sys::Environment& env = vardo::sys::Environment::FromProcess());
// The index in Languages() of a code: an exact match ignoring case, else the
// part before '_' ("es_ES" -> "es"); English for "", "C", "POSIX" and codes
// not offered.
int FindLanguage(std::string_view code);

// Stores the code for the user's later sessions outside the settings. There
// is no such store on this system: the settings file is the one place.
void setVardoLanguageInWinRegEnvironment(std::string_view languageCode);

// A document window (or the project view) that the restart closes.
class RestartDocument {
 public:
  virtual ~RestartDocument() = default;
  // Asks the user to save or discard unsaved changes; false: keep it open.
  virtual bool CloseConfirmation() = 0;
  // The file it shows, "" for an unnamed document.
  virtual std::string fileName() const = 0;
  virtual void MarkUnmodified() = 0;
};

// What the restart needs of the running IDE's main window.
class LanguageRestartHost {
 public:
  virtual ~LanguageRestartHost() = default;
  // The document windows, in window order.
  virtual std::vector<RestartDocument*> documents() = 0;
  // The project view of the open project, null when none is open.
  virtual RestartDocument* projectView() = 0;
  // Closes every window and ends the main loop.
  virtual void QuitApplication() = 0;
};

// Starts argv with the environment block; waits for its end when `wait`.
using ProgramLauncher =
    std::function<bool(const std::vector<std::string>& argv, const vardo::sys::Environment& env, bool wait)>;
bool LaunchProgram(const std::vector<std::string>& argv, const vardo::sys::Environment& env, bool wait);

// Restarts the IDE in the language `code`. `arguments` are the program's
// own (the first being its path). With a main window the documents (or the
// project view) are asked first and the new instance reopens them; the
// choice is stored in `settings` and saved through `container`. The new
// process gets VARDO_LANGUAGE=code in its environment block. False, with
// nothing changed, when a document refuses or the new process cannot start.
bool LanguageRestart(std::string_view code, const std::vector<std::string>& arguments, IDESettings* settings,
                     IDESettingsContainer* container, LanguageRestartHost* ide, bool wait,
                     const ProgramLauncher& launcher = LaunchProgram,
                     const vardo::sys::Environment& environment = vardo::sys::Environment::FromProcess());

}  // namespace vide::dialogs

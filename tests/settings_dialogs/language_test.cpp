// The interface language: the code from the environment, the offered list,
// and the restart with an argument vector when the user picks a language.
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

#include "fakes.h"
#include "runtime/sys/environment.h"
#include "settings/dialogs/language.h"

using namespace vide;
using namespace vide::dialogs;
using vardo::sys::Environment;

TEST(Language, CodeFromTheEnvironment) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> vars;
    const char* code;
  };
  // The rows fix the precedence: VARDO_LANGUAGE goes before LANGUAGE, LANGUAGE before LANG, LC_ALL
  // before LC_MESSAGES, and that before LANG. The value is cut at the first "." or ":", so
  // "de:en_US" gives "de" and "a.b:c" gives "a". The country stays, as in "es_ES".
  const Case cases[] = {
      {{}, ""},
      {{{"LANG", "es_ES.UTF-8"}}, "es_ES"},
      {{{"LANGUAGE", "de:en_US"}, {"LANG", "fr_FR.UTF-8"}}, "de"},
      {{{"LANGUAGE", "fr:en"}}, "fr"},
      {{{"VARDO_LANGUAGE", "pt_BR.UTF-8"}, {"LANGUAGE", "de"}}, "pt_BR"},
      {{{"LC_ALL", "ru_RU.KOI8-R"}, {"LC_MESSAGES", "hu_HU"}}, "ru_RU"},
      {{{"LC_MESSAGES", "hu_HU"}, {"LANG", "nl_NL"}}, "hu_HU"},
      {{{"LANGUAGE", "a.b:c"}}, "a"},
      {{{"LANG", "C"}}, "C"},
      // An empty variable is unset: LC_ALL= does not hide LANG.
      {{{"VARDO_LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "vi_VN.UTF-8"}}, "vi_VN"},
  };
  for (const Case& c : cases) {
    // Each row starts with an empty environment, so neither the previous row nor the variables of
    // the test process can influence the result.
    Environment env;
    std::string what;
    for (auto [name, value] : c.vars) env.Set(name, value), what += std::string(name) + "=" + value + " ";
    EXPECT_EQ(GetLanguageString(env), c.code) << what;
  }
}

TEST(Language, OfferedLanguagesAndTheCodesThatFindThem) {
  ASSERT_EQ(Languages().size(), 10u);
  EXPECT_EQ(Languages()[0].name, "English");
  EXPECT_EQ(Languages()[0].code, "en");  // a real value, not ""
  EXPECT_EQ(Languages()[3].code, "pt_BR");
  struct Case {
    const char* code;
    const char* found;
  };
  // Case does not matter, and a country that is not offered falls back to the same language:
  // "pt_PT" finds "pt_BR" and "zh_TW" finds "zh_CN". A code whose language is not in the list, an
  // empty one included, finds English.
  for (Case c : {Case{"es", "es"}, Case{"es_ES", "es"}, Case{"PT_br", "pt_BR"}, Case{"pt_PT", "pt_BR"},
                 Case{"zh_TW", "zh_CN"}, Case{"ru_RU@euro", "ru"}, Case{"C", "en"}, Case{"POSIX", "en"},
                 Case{"", "en"}, Case{"de", "en"}, Case{"en_GB", "en"}}) {
    EXPECT_EQ(Languages()[static_cast<size_t>(FindLanguage(c.code))].code, c.found) << c.code;
  }
}

// Our own pictures: one per language, each drawn, no two the same.
TEST(Language, EveryLanguageHasAFlagOfItsOwn) {
  std::vector<QImage> seen;
  for (const LanguageOption& language : Languages()) {
    const QIcon flag = LanguageFlag(language);
    ASSERT_FALSE(flag.isNull()) << language.bitmap;
    // Icons cannot be compared by content, so each is drawn at the same size and the images are
    // compared.
    const QImage picture = flag.pixmap(QSize(24, 16)).toImage();
    ASSERT_FALSE(picture.isNull()) << language.bitmap;
    // Comparing with the pictures seen so far covers each pair once.
    for (const QImage& other : seen) EXPECT_NE(picture, other) << language.bitmap;
    seen.push_back(picture);
  }
  // A missing picture must give a null icon rather than an empty drawing.
  EXPECT_TRUE(LanguageFlag({"Klingon", ":countryCode/xx.svg", "tlh"}).isNull());
}

// The toolkit's own texts follow the language where the toolkit has a catalogue of it.
TEST(Language, TheToolkitsCatalogueTranslatesItsOwnTexts) {
  const struct {
    const char* code;
    const char* cancel;  // the standard Cancel button; null: no catalogue, the text stays English
  } cases[] = {{"es", "Cancelar"},        {"es_ES", "Cancelar"}, {"pt_BR", "Cancelar"}, {"ru", "Отмена"},
               {"nl", "Annuleren"},       {"he", "ביטול"},       {"hu", "Mégse"},       {"zh_CN", "取消"},
               {"vi", nullptr},           {"mr", nullptr},       {"en", nullptr},       {"", nullptr},
               {"C", nullptr},            {"xx_YY", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<QTranslator> catalogue = LoadToolkitTranslation(c.code);
    ASSERT_EQ(catalogue != nullptr, c.cancel != nullptr) << ToolkitTranslationsFolder().toStdString();
    // Qt keeps only a pointer to an installed translator, so `catalogue` must live as long as it
    // is in use. It is taken out again at the end of the row, or its texts would be in effect
    // beyond it.
    if (catalogue) QCoreApplication::installTranslator(catalogue.get());
    // Built after the translator is installed, because the button gets its text when it is
    // created.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    // The standard text may contain "&" to mark a shortcut letter, which is no part of the word
    // compared.
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&').toStdString(), c.cancel ? c.cancel : "Cancel");
    if (catalogue) QCoreApplication::removeTranslator(catalogue.get());
  }
  // A folder without catalogues gives none.
  EXPECT_EQ(LoadToolkitTranslation("es", "/nonexistent-folder"), nullptr);
}

namespace {

// `modified` starts as true so that a call of MarkUnmodified() can be seen; `agrees` is the fixed
// answer to the question whether the document may close.
struct FakeDocument : RestartDocument {
  std::string file;
  bool agrees = true;
  bool modified = true;
  int asked = 0;
  FakeDocument(std::string f, bool a = true) : file(std::move(f)), agrees(a) {}
  bool CloseConfirmation() override { return ++asked, agrees; }
  std::string fileName() const override { return file; }
  void MarkUnmodified() override { modified = false; }
};

struct FakeIde : LanguageRestartHost {
  std::vector<FakeDocument*> docs;
  // Null stands for an IDE without an open project.
  FakeDocument* view = nullptr;
  int quits = 0;
  // A vector of derived pointers does not convert to one of base pointers, so a new one is built
  // element by element.
  std::vector<RestartDocument*> documents() override { return {docs.begin(), docs.end()}; }
  RestartDocument* projectView() override { return view; }
  void QuitApplication() override { ++quits; }
};

// Records each launch instead of starting a program. The launcher captures this object, which must
// therefore outlive it. With `succeed` false the call is still recorded, but reported as failed.
struct Launches {
  std::vector<std::vector<std::string>> argvs;
  std::vector<std::string> languages;
  bool succeed = true;
  ProgramLauncher launcher() {
    return [this](const std::vector<std::string>& argv, const Environment& env, bool) {
      argvs.push_back(argv);
      // The language reaches the new process through its environment, not its arguments. The
      // marker tells a missing variable from an empty one.
      languages.push_back(env.Get("VARDO_LANGUAGE").value_or("<unset>"));
      return succeed;
    };
  }
};

struct RestartFixture : ::testing::Test {
  vide::testing::TempSettings files;
  FakeIde ide;
  Launches launches;
  IDESettings& settings() { return files.context->ideSettings(); }
  // A known start value, so a test can tell an unchanged language from a stored one.
  void SetUp() override { settings().setLanguage(std::string_view("en")); }
};

}  // namespace

TEST_F(RestartFixture, ARefusedDocumentChangesNothing) {
  // The first document agrees and the second refuses. That the first stays modified shows that
  // nothing is marked until all have agreed.
  FakeDocument a("/w/a.vx"), b("/w/b.vx", false);
  ide.docs = {&a, &b};
  const std::string before = vide::testing::ReadFile(files.settingsFile());
  EXPECT_FALSE(LanguageRestart("es", {"/usr/bin/vardo-ide"}, &settings(), &files.context->settingsContainer(), &ide,
                               false, launches.launcher()));
  EXPECT_TRUE(launches.argvs.empty());
  EXPECT_EQ(settings().language().value_or(""), "en");
  EXPECT_EQ(ide.quits, 0);
  EXPECT_TRUE(a.modified);
  EXPECT_EQ(vide::testing::ReadFile(files.settingsFile()), before);
}

TEST_F(RestartFixture, OpenDocumentsAreReopenedByTheNewInstance) {
  FakeDocument a("/w/my file.vx"), unnamed(""), b("/w/-b.c");
  ide.docs = {&a, &unnamed, &b};
  EXPECT_TRUE(LanguageRestart("pt_BR", {"/usr/bin/vardo-ide", "-t"}, &settings(),
                              &files.context->settingsContainer(), &ide, false, launches.launcher()));
  ASSERT_EQ(launches.argvs.size(), 1u);
  // Only the program path is taken from the old arguments: "-t" is gone and the open files follow.
  // The unnamed document has no path to reopen and is left out, though it too is marked unmodified
  // below.
  EXPECT_EQ(launches.argvs[0], (std::vector<std::string>{"/usr/bin/vardo-ide", "/w/my file.vx", "/w/-b.c"}));
  EXPECT_EQ(launches.languages[0], "pt_BR");
  EXPECT_EQ(settings().language().value_or(""), "pt_BR");
  EXPECT_NE(vide::testing::ReadFile(files.settingsFile()).find("pt_BR"), std::string::npos);
  EXPECT_FALSE(a.modified);
  EXPECT_FALSE(unnamed.modified);
  EXPECT_EQ(ide.quits, 1);
}

TEST_F(RestartFixture, WithAProjectTheNewInstanceOpensTheProject) {
  FakeDocument a("/w/a.vx"), view("/w/app.vws");
  ide.docs = {&a};
  ide.view = &view;
  // Without a settings container the language is still set in memory, as the last check of this
  // test relies on.
  EXPECT_TRUE(LanguageRestart("ru", {"/usr/bin/vardo-ide"}, &settings(), nullptr, &ide, false, launches.launcher()));
  // The project file alone is passed; the open document is not listed beside it, yet it is marked
  // unmodified as well.
  EXPECT_EQ(launches.argvs.at(0), (std::vector<std::string>{"/usr/bin/vardo-ide", "/w/app.vws"}));
  EXPECT_FALSE(view.modified);
  EXPECT_FALSE(a.modified);

  FakeDocument refusing("/w/app.vws", false);
  ide.view = &refusing;
  // The first restart cleared the flag, so it is set again to show that the refused one leaves it
  // alone.
  a.modified = true;
  EXPECT_FALSE(LanguageRestart("hu", {"/usr/bin/vardo-ide"}, &settings(), nullptr, &ide, false, launches.launcher()));
  EXPECT_EQ(launches.argvs.size(), 1u);
  EXPECT_TRUE(a.modified);
  EXPECT_EQ(settings().language().value_or(""), "ru");
}

TEST_F(RestartFixture, WithoutAWindowTheArgumentsPassUnchanged) {
  // With no host there are no documents to ask about or reopen, so the arguments go on whole. They
  // travel as separate strings, which is why spaces and the quote need no escaping.
  EXPECT_TRUE(LanguageRestart("es", {"/opt/vardo ide/vardo-ide", "my project.vws", "-t", "a\"b"}, &settings(),
                              nullptr, nullptr, false, launches.launcher()));
  EXPECT_EQ(launches.argvs.at(0),
            (std::vector<std::string>{"/opt/vardo ide/vardo-ide", "my project.vws", "-t", "a\"b"}));
  EXPECT_EQ(launches.languages.at(0), "es");
  EXPECT_EQ(settings().language().value_or(""), "en");  // left alone
}

TEST_F(RestartFixture, ANewProcessThatCannotStartKeepsEverything) {
  FakeDocument a("/w/a.vx");
  ide.docs = {&a};
  // Storing the language, marking documents and quitting all depend on a successful launch;
  // otherwise the user would lose the running instance without getting a new one.
  launches.succeed = false;
  EXPECT_FALSE(LanguageRestart("nl", {"/usr/bin/vardo-ide"}, &settings(), &files.context->settingsContainer(), &ide,
                               false, launches.launcher()));
  EXPECT_EQ(settings().language().value_or(""), "en");
  EXPECT_TRUE(a.modified);
  EXPECT_EQ(ide.quits, 0);
}

TEST(Language, TheRealLauncherPassesArgumentsAndTheLanguage) {
  QTemporaryDir tmp;
  const std::string root = tmp.path().toStdString();
  const std::string program = root + "/fake ide";
  const std::string out = root + "/out.txt";
  // The script writes the language, then each argument in brackets on its own line, so an argument
  // split at a space would show. Its own path contains a space as well, and mode 0755 makes it
  // executable.
  vide::testing::WriteFile(program,
                           "#!/bin/sh\n{ echo \"$VARDO_LANGUAGE\"; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + out +
                               "'\n",
                           0755);
  Environment env = Environment::FromProcess();
  // The script's output is read right after this call, so it must have finished by then; this is
  // the one call here that passes true. The text "$(x);y" has to arrive literally, where a shell
  // would have tried to run it.
  EXPECT_TRUE(LanguageRestart("es", {program, "a b", "$(x);y"}, nullptr, nullptr, nullptr, true, LaunchProgram, env));
  EXPECT_EQ(vide::testing::ReadFile(out), "es\n[a b]\n[$(x);y]\n");
  // A program that does not exist must be reported as a failed start.
  EXPECT_FALSE(LanguageRestart("es", {root + "/missing"}, nullptr, nullptr, nullptr, false, LaunchProgram, env));
}

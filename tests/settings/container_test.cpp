/*
 * Runs loading, saving and conversion of the settings against real files in a temporary directory.
 * Home points the user's folder and the folder for all users into that directory, and a
 * SettingsContext made from it does the work. Load must come first: it reads, converts or creates
 * config.vxon, after which the compiler configurations and recent lists are read from files of
 * their own. A second context on the same locations plays a later start or another running
 * instance. CapturedMessages has to exist before the call whose message is checked. The
 * OldIDESettings tests try the INI format without a container.
 */
#include <gtest/gtest.h>

#include "runtime/com/notation.h"
#include "settings/oldidesettings.h"
#include "settings/settingscontext.h"
#include "settingstest_util.h"

using namespace vide;
using namespace vide::test;

namespace {

// The executable path is an ordinary system one, which keeps portable mode off, and no runtime
// folder is given. Tests that need either replace the field before making the context.
SettingsLocations Home(const TempDir& d) {
  SettingsLocations l;
  l.configHome = d / "config";
  l.globalDirs = {d / "etc"};
  l.executablePath = "/usr/bin/vardo-ide";
  return l;
}

std::string Fixture(const std::string& name) { return std::string(VARDO_TEST_FIXTURES) + "/settings/" + name; }

// Keeps the list's order, so comparing the result checks the order of loading as well as the
// names.
std::vector<std::string> Names(const CompilerConfigs& list) {
  std::vector<std::string> names;
  for (const auto& c : list) names.emplace_back(c->nameText());
  return names;
}

// The path and the configuration's name are independent, which lets a test store "gcc" in x.vxon.
// The assertion ends just this helper when it fails; the calling test carries on.
void WriteConfig(const std::string& path, const char* name, int jobs = 1) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  auto c = MakeDefaultCompiler(name, false);
  c->numJobs = jobs;
  ASSERT_TRUE(vardo::com::WriteObjectFile(path, *c, vardo::com::Notation::vxon));
}

// Start-up as the application does it.
void StartUp(SettingsContext& ctx) {
  // Load goes first because it settles the folder and writes out the files of a converted or new
  // layout, which the three reads below then pick up.
  ctx.settingsContainer().Load();
  ctx.settingsContainer().ReadFromDirectory(ctx.ideConfig().compilers());
  ctx.settingsContainer().ReadAndMonitor(ctx.ideConfig().recentFilesPtr());
  ctx.settingsContainer().ReadAndMonitor(ctx.ideConfig().recentProjectsPtr());
}

}  // namespace

TEST(SettingsContainer, FirstStartCreatesTheFiles) {
  TempDir d;
  SettingsContext ctx(Home(d));
  int loads = 0;
  ctx.settingsContainer().onLoadCompilerConfigs = [&] { ++loads; };
  // fileNotFound describes what was found at the start, not a failure: by the time Load returns,
  // the default files have been created.
  EXPECT_EQ(ctx.settingsContainer().Load(), SettingsResult::fileNotFound);
  EXPECT_FALSE(ctx.settingsContainer().oldLayout());
  const std::string folder = d / "config/VardoIDE";
  EXPECT_EQ(ctx.settingsContainer().settingsFilePath(), folder + "/config.vxon");
  for (const char* f : {"config.vxon", "compilerConfigs/Default.vxon", "recentFiles.vxon", "recentWorkspaces.vxon"})
    EXPECT_TRUE(Exists(folder + "/" + f)) << f;
  EXPECT_TRUE(ctx.ideSettings().showLineNumbers);
  EXPECT_EQ(ctx.ideSettings().activeColorScheme(), "Classic Dark");
  EXPECT_EQ(ctx.colorScheme(), ctx.module().builtInSchemes[0]);
  // Configurations are kept in files of their own, so the list inside the settings stays empty and
  // ReadFromDirectory fills the one in ideConfig().
  EXPECT_TRUE(ctx.ideSettings().compilerConfigs().empty());

  ASSERT_TRUE(ctx.settingsContainer().ReadFromDirectory(ctx.ideConfig().compilers()));
  EXPECT_EQ(loads, 1);
  ASSERT_EQ(Names(ctx.ideConfig().compilers()), (std::vector<std::string>{"Default"}));
  EXPECT_TRUE(ctx.ideConfig().compilers()[0]->readOnly);
  EXPECT_EQ(ctx.ideConfig().compilers()[0]->makeCommand(), "make");

  // a second start reads what the first wrote
  SettingsContext again(Home(d));
  // The result turns from fileNotFound to success because the first context left its files behind.
  EXPECT_EQ(again.settingsContainer().Load(), SettingsResult::success);
  EXPECT_FALSE(again.settingsContainer().oldLayout());
}

TEST(SettingsContainer, SavedSettingsLoadBack) {
  TempDir d;
  {
    // The inner scope destroys this context before the next one is made, so the values checked
    // below can have come only from the file.
    SettingsContext ctx(Home(d));
    ctx.settingsContainer().Load();
    ctx.ideSettings().setDefaultCompiler("arm");
    ctx.ideSettings().setCompilerConfigsDir("C:\\cf");
    ctx.ideSettings().codeEditorFontSize = 10.5f;
    ctx.ideSettings().setActiveColorScheme("Green");
    EXPECT_EQ(ctx.settingsContainer().Save(), SettingsResult::success);
  }
  SettingsContext ctx(Home(d));
  EXPECT_EQ(ctx.settingsContainer().Load(), SettingsResult::success);
  EXPECT_EQ(ctx.ideSettings().defaultCompiler(), "arm");
  EXPECT_EQ(ctx.ideSettings().compilerConfigsDir(), "C:/cf") << "stored with '/'";
  EXPECT_FLOAT_EQ(ctx.ideSettings().codeEditorFontSize, 10.5f);
  EXPECT_EQ(ctx.colorScheme()->name(), "Green");
}

TEST(SettingsContainer, OlderSingleFileConverts) {
  TempDir d;
  std::filesystem::create_directories(d / "config");
  // Works on a copy in the temporary folder, so the conversion runs without touching the fixture.
  std::filesystem::copy_file(Fixture("VardoIDE.json"), d / "config/VardoIDE.json");
  SettingsContext ctx(Home(d));
  ctx.settingsContainer().Load();
  const std::string folder = d / "config/VardoIDE";
  EXPECT_TRUE(Exists(folder + "/config.vxon"));
  EXPECT_TRUE(Exists(folder + "/compilerConfigs/Default.vxon"));
  EXPECT_TRUE(Exists(folder + "/compilerConfigs/arm.vxon"));
  EXPECT_TRUE(Exists(d / "config/VardoIDE.json")) << "the older file is only read";
  // The conversion moves these lists into separate files and then empties them in the settings;
  // leaving them would store the same data twice.
  EXPECT_TRUE(ctx.ideSettings().compilerConfigs().empty());
  EXPECT_TRUE(ctx.ideSettings().recentFiles().empty());
  EXPECT_TRUE(ctx.ideSettings().recentProjects().empty());
  EXPECT_FALSE(ctx.ideSettings().showLineNumbers);
  EXPECT_EQ(ctx.ideSettings().codeEditorFont(), "Monospace");
  EXPECT_EQ(ctx.ideSettings().projectDefaultIntermediateObjDir(), "obj/$(CONFIG)");

  // Load runs a second time here and now meets the converted folder, so this also shows that what
  // the conversion wrote can be read.
  StartUp(ctx);
  ASSERT_EQ(Names(ctx.ideConfig().compilers()), (std::vector<std::string>{"Default", "arm"}));
  EXPECT_EQ(ctx.ideConfig().compilers()[0]->numJobs, 2);
  EXPECT_EQ(ctx.ideConfig().compilers()[1]->gnuToolchainPrefix(), "arm-linux-gnueabi-");
  EXPECT_EQ(ctx.ideConfig().compilers()[1]->vxpCommand(), "vxp") << "filled in";
  EXPECT_EQ(ctx.ideConfig().recentFiles().paths(), (std::vector<std::string>{"/home/u/a.vx", "/home/u/b.vx"}));
  EXPECT_EQ(ctx.ideConfig().recentProjects().paths(), (std::vector<std::string>{"/home/u/w.vws"}));
  // Neither key may appear in config.vxon, since both lists now have files of their own.
  const std::string saved = ReadText(folder + "/config.vxon");
  EXPECT_EQ(saved.find("compilerConfigs"), std::string::npos);
  EXPECT_EQ(saved.find("recentFiles"), std::string::npos);
}

TEST(SettingsContainer, LegacyIniConverts) {
  TempDir d;
  std::filesystem::create_directories(d / "config");
  std::filesystem::copy_file(Fixture("VardoIDE.ini"), d / "config/VardoIDE.ini");
  SettingsContext ctx(Home(d));
  // Converting an INI counts as success, unlike a start with no settings, which reports
  // fileNotFound.
  EXPECT_EQ(ctx.settingsContainer().Load(), SettingsResult::success);
  EXPECT_TRUE(ctx.ideSettings().useFreeCaret);
  EXPECT_FALSE(ctx.ideSettings().showLineNumbers);
  EXPECT_EQ(ctx.ideSettings().ideFileDialogLocation(), "/home/u/docs");
  EXPECT_EQ(ctx.ideSettings().projectDefaultTargetDir(), "obj/$(CONFIG).$(PLATFORM)$(COMPILER_SUFFIX)$(DEBUG_SUFFIX)");
  StartUp(ctx);
  ASSERT_EQ(Names(ctx.ideConfig().compilers()), (std::vector<std::string>{"Default", "arm", "mips"}));
  const auto& def = ctx.ideConfig().compilers()[0];
  EXPECT_EQ(def->numJobs, 4);
  EXPECT_EQ(def->includeDirs(), (std::vector<std::string>{"/usr/local/include"}));
  const auto& arm = ctx.ideConfig().compilers()[1];
  EXPECT_EQ(arm->ccCommand(), "arm-gcc");
  EXPECT_EQ(arm->cxxCommand(), "arm-g++");
  EXPECT_EQ(arm->makeCommand(), "make");
  EXPECT_EQ(arm->targetPlatform, Platform::linux_);
  // The job count of 4 goes to Default, and the other configurations start at 1.
  EXPECT_EQ(arm->numJobs, 1);
  EXPECT_EQ(ctx.ideConfig().compilers()[2]->targetPlatform, Platform::win32);
  EXPECT_EQ(ctx.ideConfig().compilers()[2]->makeCommand(), "mips-make");
  EXPECT_EQ(ctx.ideConfig().recentFiles().paths(), (std::vector<std::string>{"/home/u/old.vx", "/home/u/older.vx"}));
}

TEST(SettingsContainer, ConfigurationsLoadDefaultFirstThenByFileName) {
  TempDir d;
  const std::string cc = d / "config/VardoIDE/compilerConfigs";
  std::filesystem::create_directories(cc);
  WriteText(d / "config/VardoIDE/config.vxon", "{ }\n");
  WriteConfig(cc + "/b.vxon", "b");
  WriteConfig(cc + "/a.vxon", "a");
  WriteConfig(cc + "/Default.vxon", "Default");
  // Two files hold the same name. They are read in order of file name, so x.vxon with 2 jobs wins
  // and y.vxon with 3 is dropped.
  WriteConfig(cc + "/x.vxon", "gcc", 2);
  WriteConfig(cc + "/y.vxon", "gcc", 3);
  // Has another extension than .vxon and must be passed over without becoming a configuration.
  WriteText(cc + "/notes.txt", "not a configuration");
  SettingsContext ctx(Home(d));
  StartUp(ctx);
  ASSERT_EQ(Names(ctx.ideConfig().compilers()), (std::vector<std::string>{"Default", "a", "b", "gcc"}));
  EXPECT_EQ(ctx.ideConfig().compilers()[3]->numJobs, 2) << "the configuration of x.vxon";
}

TEST(SettingsContainer, WritingDeletesOnlyWhatThisSessionRemoved) {
  TempDir d;
  const std::string cc = d / "config/VardoIDE/compilerConfigs";
  std::filesystem::create_directories(cc);
  WriteText(d / "config/VardoIDE/config.vxon", "{ }\n");
  WriteConfig(cc + "/Default.vxon", "Default");
  WriteConfig(cc + "/arm.vxon", "arm");
  WriteConfig(cc + "/b.vxon", "b");
  // Cut off in the middle of a value, so it cannot be parsed and gives no configuration.
  WriteText(cc + "/broken.vxon", "{ name: ");
  SettingsContext ctx(Home(d));
  StartUp(ctx);
  ASSERT_EQ(Names(ctx.ideConfig().compilers()), (std::vector<std::string>{"Default", "arm", "b"}));
  // Written after StartUp, so this context has not read it and must not take its absence from the
  // list for a deletion.
  WriteConfig(cc + "/later.vxon", "later");  // another instance adds one meanwhile

  // The edit is made on a copy, as the list in ideConfig() is to stay unchanged. After Remove(1)
  // takes out arm, index 1 is b.
  CompilerConfigs edited = ctx.ideConfig().compilers().Copy();
  edited.Remove(1);  // the user deletes arm
  edited[1]->numJobs = 7;
  const std::string defaultBefore = ReadText(cc + "/Default.vxon");
  // The set limits which configurations are rewritten, not which are deleted: arm.vxon goes
  // although arm is not named in it.
  std::set<std::string> only{"b"};
  ASSERT_TRUE(ctx.settingsContainer().WriteToDirectory(edited, &only));
  EXPECT_FALSE(Exists(cc + "/arm.vxon"));
  bool kept = false;  // a file that could not be read is kept aside, never deleted
  // The name given to the kept file ends in a part that is not known beforehand, so the folder is
  // searched by prefix, and the content must be unchanged.
  for (const std::string& n : List(cc)) kept = kept || (n.starts_with("broken.vxon.corrupt-") && ReadText(cc + "/" + n) == "{ name: ");
  EXPECT_TRUE(kept);
  EXPECT_TRUE(Exists(cc + "/later.vxon")) << "not ours to delete";
  EXPECT_EQ(ReadText(cc + "/Default.vxon"), defaultBefore) << "only b is rewritten";
  EXPECT_EQ(ctx.settingsContainer().ReadCompilerConfig(cc + "/b.vxon")->numJobs, 7);

  // a configuration added and removed again within the session loses its file
  edited.Add(MakeDefaultCompiler("tmp", false));
  // Without the set, the whole list is written. The container has to remember that it wrote
  // tmp.vxon, as the file was not there at start-up, or the next write would leave it behind.
  ASSERT_TRUE(ctx.settingsContainer().WriteToDirectory(edited));
  EXPECT_TRUE(Exists(cc + "/tmp.vxon"));
  edited.Remove(edited.size() - 1);
  ASSERT_TRUE(ctx.settingsContainer().WriteToDirectory(edited));
  EXPECT_FALSE(Exists(cc + "/tmp.vxon"));
}

TEST(SettingsContainer, UnsafeConfigurationNamesAreRefused) {
  struct Case { const char* name; bool safe; };
  // A space or hyphen inside a name is fine. Refused are the empty name, either kind of slash, a
  // leading dot, ".." anywhere and control characters.
  for (const Case& k : {Case{"gcc-12", true}, Case{"My GCC", true}, Case{"", false}, Case{"a/b", false},
                        Case{"..", false}, Case{"../x", false}, Case{"a..b", false}, Case{".hidden", false},
                        Case{"a\\b", false}, Case{"tab\there", false}, Case{"new\nline", false}})
    EXPECT_EQ(IsSafeConfigFileName(k.name), k.safe) << k.name;

  TempDir d;
  SettingsContext ctx(Home(d));
  ctx.settingsContainer().Load();
  CapturedMessages messages;
  CompilerConfigs list;
  list.Add(MakeDefaultCompiler("Default", true));
  // From config/VardoIDE/compilerConfigs, "../../escape" would lead to config/escape.vxon. The
  // checks below look there and one folder higher.
  list.Add(MakeDefaultCompiler("../../escape", false));
  // One refused name makes the whole call return false, so a caller can't take true to mean that
  // merely some were written.
  EXPECT_FALSE(ctx.settingsContainer().WriteToDirectory(list));
  EXPECT_TRUE(messages.Contains("cannot be used as a file name"));
  EXPECT_FALSE(Exists(d / "config/escape.vxon"));
  EXPECT_FALSE(Exists(d / "escape.vxon"));
  EXPECT_TRUE(Exists(d / "config/VardoIDE/compilerConfigs/Default.vxon"));
}

TEST(SettingsContainer, ACorruptSettingsFileIsKeptAndReported) {
  TempDir d;
  const std::string file = d / "config/VardoIDE/config.vxon";
  // Ends inside the word "true", as a write that was broken off would leave it.
  WriteText(file, "{ useFreeCaret: tru");
  CapturedMessages messages;
  SettingsContext ctx(Home(d));
  EXPECT_EQ(ctx.settingsContainer().Load(), SettingsResult::notParsable);
  EXPECT_TRUE(messages.Contains("could not be read and was kept as " + file + ".corrupt-"));
  bool kept = false;
  // The suffix after "corrupt-" varies, so the kept copy is found by its prefix and then compared
  // with the original text.
  for (const std::string& n : List(d / "config/VardoIDE"))
    if (n.starts_with("config.vxon.corrupt-")) {
      kept = true;
      EXPECT_EQ(ReadText(d / ("config/VardoIDE/" + n)), "{ useFreeCaret: tru");
    }
  EXPECT_TRUE(kept);
  EXPECT_TRUE(ctx.ideSettings().showLineNumbers) << "defaults in memory";
  // The unreadable file has been moved aside, so saving the defaults does not destroy what the
  // user had.
  EXPECT_EQ(ctx.settingsContainer().Save(), SettingsResult::success);
}

TEST(SettingsContainer, AReloadOfAnUnreadableFileKeepsTheLiveSettings) {
  TempDir d;
  SettingsContext ctx(Home(d));
  ctx.settingsContainer().Load();
  ctx.ideSettings().setDocDir("/live");
  ASSERT_EQ(ctx.settingsContainer().Save(), SettingsResult::success);
  int reloads = 0;
  ctx.settingsContainer().onLoad = [&] { ++reloads; };

  const std::string file = ctx.settingsContainer().settingsFilePath();
  WriteText(file, "{ docDir: ");
  CapturedMessages messages;
  // The new text has to be parsed completely before the live settings change. A failed reload
  // keeps "/live" and does not call onLoad.
  ctx.settingsContainer().OnAskReloadSettings();
  EXPECT_EQ(ctx.ideSettings().docDir(), "/live");
  EXPECT_EQ(reloads, 0);
  EXPECT_TRUE(messages.Contains("could not be read"));

  // The address is remembered because a reload must assign into the existing object; replacing it
  // would leave references held elsewhere dangling.
  const IDESettings* live = &ctx.ideSettings();
  WriteText(file, "{ docDir: \"/other\" }");
  ctx.settingsContainer().OnAskReloadSettings();
  EXPECT_EQ(ctx.ideSettings().docDir(), "/other");
  EXPECT_EQ(&ctx.ideSettings(), live) << "references to the settings stay valid";
  EXPECT_EQ(reloads, 1);
}

TEST(SettingsContainer, ASettingsFileHeldByAnotherInstanceIsNotOverwritten) {
  TempDir d;
  {
    // Leaves a file with "/mine" in it, which the second context must not lose although it could
    // not read it.
    SettingsContext first(Home(d));
    first.settingsContainer().Load();
    first.ideSettings().setDocDir("/mine");
    ASSERT_EQ(first.settingsContainer().Save(), SettingsResult::success);
  }
  const std::string file = d / "config/VardoIDE/config.vxon";
  const std::string before = ReadText(file);
  SettingsContext ctx(Home(d));
  CapturedMessages messages;
  {
    // Takes an exclusive lock on the settings folder, as another instance would while writing.
    // Load and Save report an error while it is held, and it is released at the end of the block.
    HeldLock other(d / "config/VardoIDE", LOCK_EX);
    ASSERT_TRUE(other.locked());
    EXPECT_EQ(ctx.settingsContainer().Load(), SettingsResult::error);
    EXPECT_EQ(ctx.settingsContainer().Save(), SettingsResult::error) << "the lock stays busy";
  }
  // Unread, the file counts as holding the defaults: a save changes only
  // what this instance changed, and takes in the rest.
  EXPECT_EQ(ctx.settingsContainer().Save(), SettingsResult::success);
  // Nothing was changed in this context, so the save leaves the text as it was and takes "/mine"
  // from the file into memory.
  EXPECT_EQ(ReadText(file), before);
  EXPECT_EQ(ctx.ideSettings().docDir(), "/mine");
  // A single change of its own: the save must merge it with the stored docDir, and the Load that
  // follows has to find both.
  ctx.ideSettings().useFreeCaret = true;
  EXPECT_EQ(ctx.settingsContainer().Save(), SettingsResult::success);
  EXPECT_EQ(ctx.settingsContainer().Load(), SettingsResult::success);
  EXPECT_EQ(ctx.ideSettings().docDir(), "/mine");
  EXPECT_TRUE(ctx.ideSettings().useFreeCaret);
}

TEST(SettingsContainer, SettingsForAllUsersSeedTheUsersOwn) {
  TempDir d;
  // The settings for all users lie in the global folder while the user has none yet, so Load takes
  // them as the starting values and writes the user's own copy, configurations included.
  WriteText(d / "etc/VardoIDE/config.vxon", "{ docDir: \"/usr/share/doc/vardo\" }\n");
  WriteConfig(d / "etc/VardoIDE/compilerConfigs/cross.vxon", "cross");
  SettingsContext ctx(Home(d));
  ctx.settingsContainer().Load();
  EXPECT_EQ(ctx.ideSettings().docDir(), "/usr/share/doc/vardo");
  // Later saves go to the user's file, not to the one shared by all users.
  EXPECT_EQ(ctx.settingsContainer().settingsFilePath(), d / "config/VardoIDE/config.vxon");
  EXPECT_TRUE(Exists(d / "config/VardoIDE/config.vxon"));
  EXPECT_TRUE(Exists(d / "config/VardoIDE/compilerConfigs/cross.vxon"));
}

TEST(SettingsContainer, UnreadableSettingsForAllUsersAreLeftAlone) {
  TempDir d;
  WriteText(d / "etc/VardoIDE/config.vxon", "{ docDir: ");
  CapturedMessages messages;
  SettingsContext ctx(Home(d));
  ctx.settingsContainer().Load();
  EXPECT_EQ(ReadText(d / "etc/VardoIDE/config.vxon"), "{ docDir: ");
  // The list must hold this one name. Unlike a broken file of the user's own, a shared one is
  // neither renamed nor given a kept copy beside it.
  EXPECT_EQ(List(d / "etc/VardoIDE"), (std::vector<std::string>{"config.vxon"}));
  EXPECT_TRUE(messages.Contains("settings for all users could not be read"));
  EXPECT_TRUE(Exists(d / "config/VardoIDE/config.vxon"));
}

TEST(SettingsContainer, PortablePaths) {
  struct Case { const char* path; bool toAbsolute; const char* expected; };
  // A path inside this folder is stored without it, so ".../bin/samples" becomes "samples", and
  // the folder itself becomes "./". Paths outside stay absolute in both directions.
  const char* base = "/media/usb/Tools/App/VardoSDK/bin";
  const Case cases[] = {
      {"/media/usb/Tools/App/VardoSDK/bin/samples", false, "samples"},
      {"/media/usb/Tools/App/VardoSDK/bin", false, "./"},
      {"/home/u/src", false, "/home/u/src"},
      {"samples", true, "/media/usb/Tools/App/VardoSDK/bin/samples"},
      {"/home/u/src", true, "/home/u/src"},
  };
  for (const Case& k : cases) EXPECT_EQ(ConvertPortablePath(k.path, base, k.toAbsolute), k.expected) << k.path;
  // rfind from position 0 tests for a prefix, so whatever may follow the base folder in the result
  // is left open.
  EXPECT_EQ(ConvertPortablePath("./", base, true).rfind(base, 0), 0u);
}

TEST(SettingsContainer, PortableInstallationKeepsItsSettingsBesideIt) {
  TempDir d;
  const std::string root = d / "Tools";
  std::filesystem::create_directories(root + "/App/VardoSDK/bin/samples");
  WriteText(root + "/App/DefaultData/VardoIDE.ini", "[Editing]\nUseFreeCaret=1\n");
  SettingsLocations l = Home(d);
  // An executable under App/VardoSDK/bin is what makes the installation portable; the settings
  // then go to Data, next to App.
  l.executablePath = root + "/App/VardoSDK/bin/vardo-ide";
  SettingsContext ctx(l);
  ASSERT_TRUE(ctx.settingsContainer().portable());
  EXPECT_EQ(ctx.settingsContainer().settingsLocation(), root + "/Data");
  // Checked before Load, so the copying is already done when the context is constructed.
  EXPECT_TRUE(Exists(root + "/Data/VardoIDE.ini")) << "the default INI is copied into place";
  ctx.settingsContainer().Load();
  EXPECT_TRUE(ctx.ideSettings().useFreeCaret);
  EXPECT_EQ(ctx.settingsContainer().settingsFilePath(), root + "/Data/VardoIDE/config.vxon");
  // Nothing may be left in the user's own folder, or a portable copy would leave traces on the
  // host.
  EXPECT_FALSE(Exists(d / "config/VardoIDE"));

  ctx.ideSettings().setDocDir(root + "/App/VardoSDK/bin/samples");
  ctx.ideSettings().setIdeFileDialogLocation("/home/u/src");
  ASSERT_EQ(ctx.settingsContainer().Save(), SettingsResult::success);
  const std::string saved = ReadText(root + "/Data/VardoIDE/config.vxon");
  // Inside the installation the path is stored relative, so it still holds when the whole tree
  // moves; the folder outside is stored as it is.
  EXPECT_NE(saved.find("docDir: \"samples\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"/home/u/src\""), std::string::npos);
  EXPECT_EQ(ctx.ideSettings().docDir(), root + "/App/VardoSDK/bin/samples") << "absolute again in memory";

  SettingsLocations plain = Home(d);
  // The same root without App/VardoSDK in the path is an ordinary installation.
  plain.executablePath = root + "/bin/vardo-ide";
  EXPECT_FALSE(SettingsContext(plain).settingsContainer().portable());
}

TEST(SettingsContainer, RecentListsRoundTrip) {
  TempDir d;
  SettingsContext ctx(Home(d));
  StartUp(ctx);
  // Each added path goes to the front: "/a.vx" and then "/b.vx" reads back as b, a.
  ctx.ideConfig().recentFiles().AddRecent("/a.vx");
  ctx.ideConfig().recentFiles().AddRecent("/b.vx");
  ctx.ideConfig().recentProjects().AddRecent("/w.vws");
  ASSERT_TRUE(ctx.settingsContainer().WriteToFile(ctx.ideConfig().recentFiles()));
  ASSERT_TRUE(ctx.settingsContainer().WriteToFile(ctx.ideConfig().recentProjects()));
  EXPECT_EQ(ctx.ideConfig().recentFiles().size(), 2u) << "writing leaves the list as it is";

  SettingsContext other(Home(d));
  StartUp(other);
  EXPECT_EQ(other.ideConfig().recentFiles().paths(), (std::vector<std::string>{"/b.vx", "/a.vx"}));
  EXPECT_EQ(other.ideConfig().recentProjects().paths(), (std::vector<std::string>{"/w.vws"}));
  // Compares pointers: the container must hold the very list that ideConfig() uses, not a copy
  // that could drift from it.
  EXPECT_EQ(other.settingsContainer().loadedRecentFiles(), other.ideConfig().recentFilesPtr());
}

TEST(OldIDESettings, Load) {
  TempDir d;
  // Configs appears twice with the same value, and the target directory has a key but no text.
  WriteText(d / "a.ini",
            "[Compilers]\nConfigs=arm\nConfigs=arm\n[arm Compiler Config]\nC Compiler Command=arm-gcc\n"
            "[Building]\nNumParallelJobs=4\n[Project Options]\nDefault Target Directory=\n");
  OldIDESettings old;
  ASSERT_EQ(old.Load(d / "a.ini"), SettingsResult::success);
  // Default is put in front although the file does not list it, and a repeated key adds an entry
  // each time, so duplicates survive at this level.
  ASSERT_EQ(Names(old.compilerConfigs), (std::vector<std::string>{"Default", "arm", "arm"}));
  const auto& arm = old.compilerConfigs[1];
  EXPECT_EQ(arm->ccCommand(), "arm-gcc");
  // Commands missing from the section take their defaults.
  EXPECT_EQ(arm->cxxCommand(), "g++");
  EXPECT_EQ(arm->makeCommand(), "make");
  EXPECT_EQ(arm->targetPlatform, Platform::linux_);
  EXPECT_EQ(arm->numJobs, 1);
  EXPECT_EQ(old.compilerConfigs[0]->numJobs, 4);
  // An empty value counts like a missing one, so both directories get the default expression.
  EXPECT_EQ(old.projectDefaultTargetDir(), defaultObjDirExpression);
  EXPECT_EQ(old.projectDefaultIntermediateObjDir(), defaultObjDirExpression);
  EXPECT_EQ(old.GetCompilerConfigByName("")->nameText(), "Default");

  OldIDESettings missing;
  EXPECT_EQ(missing.Load(d / "none.ini"), SettingsResult::fileNotFound);
  EXPECT_TRUE(missing.compilerConfigs.empty()) << "untouched when the file cannot be read";
  // Text outside any section is an error of its own, distinct from a file that is not there.
  WriteText(d / "bad.ini", "no section here\n");
  EXPECT_EQ(missing.Load(d / "bad.ini"), SettingsResult::notParsable);
}

TEST(OldIDESettings, SaveAndLoadAgree) {
  TempDir d;
  OldIDESettings a;
  a.compilerConfigs.Add(MakeDefaultCompiler("Default", true));
  auto arm = MakeDefaultCompiler("arm", false);
  arm->setCcCommand("arm-gcc");
  arm->targetPlatform = Platform::win32;
  arm->setArCommand(std::nullopt);  // the format has no key for it
  // Two folders, so that the round trip also covers a list with several entries and their order.
  arm->setLibraryDirs({"/opt/arm/lib", "/opt/arm/lib2"});
  a.compilerConfigs.Add(arm);
  a.compilerConfigs[0]->setIncludeDirs({"/inc"});
  a.recentFiles = {"/r1", "/r2"};
  a.recentProjects = {"/p.vws"};
  a.ideFileDialogLocation = "/docs";
  a.useFreeCaret = true;
  a.showLineNumbers = false;
  a.displayDriver = "X11";
  a.docDir = "/help";
  a.setProjectDefaultTargetDir("bin");
  ASSERT_TRUE(a.Save(d / "s.ini"));

  OldIDESettings b;
  ASSERT_EQ(b.Load(d / "s.ini"), SettingsResult::success);
  ASSERT_EQ(Names(b.compilerConfigs), Names(a.compilerConfigs));
  // Compares the whole configuration at once, so a compared field that the format failed to store
  // would show up here.
  EXPECT_EQ(b.compilerConfigs[1]->OnCompare(*arm), 0);
  EXPECT_EQ(b.compilerConfigs[0]->includeDirs(), (std::vector<std::string>{"/inc"}));
  EXPECT_EQ(b.recentFiles, a.recentFiles);
  EXPECT_EQ(b.recentProjects, a.recentProjects);
  EXPECT_EQ(b.ideFileDialogLocation, "/docs");
  EXPECT_TRUE(b.useFreeCaret);
  EXPECT_FALSE(b.showLineNumbers);
  EXPECT_EQ(b.displayDriver, "X11");
  EXPECT_EQ(b.docDir, "/help");
  EXPECT_EQ(b.projectDefaultTargetDir(), "bin");
}

TEST(SettingsContainer, TheDefaultConfigurationFindsTheRuntimeTheIDECarries) {
  TempDir d;
  // an installation: <prefix>/bin/vardo-ide, <prefix>/lib/libvardo.so, <prefix>/include/vardo/vardo_abi.h
  const std::string prefix = d / "opt";
  // Empty files are enough for these checks, which depend on where the runtime lies and not on its
  // content.
  WriteText(prefix + "/bin/vardo-ide", "");
  WriteText(prefix + "/lib/libvardo.so", "");
  WriteText(prefix + "/include/vardo/vardo_abi.h", "");
  // another copy of the runtime, whose folders an older start stored
  WriteText(d / "old/lib/libvardo.so", "");
  WriteText(d / "old/include/vardo/vardo_abi.h", "");
  EXPECT_EQ(SettingsLocations::RuntimeFolderFor(prefix + "/bin/vardo-ide"), prefix + "/lib");
  // No library exists near this path, and the answer is an empty string.
  EXPECT_EQ(SettingsLocations::RuntimeFolderFor(d / "elsewhere/vardo-ide"), "");
  WriteText(d / "flat/vardo-ide", "");
  WriteText(d / "flat/libvardo.so", "");
  EXPECT_EQ(SettingsLocations::RuntimeFolderFor(d / "flat/vardo-ide"), d / "flat") << "beside the program";

  const std::string cc = d / "config/VardoIDE/compilerConfigs";
  WriteText(d / "config/VardoIDE/config.vxon", "{ }\n");
  auto stored = MakeDefaultCompiler("Default", true);
  // The old folder is recognised as a runtime's and replaced, while /usr/local/include is the
  // user's own and must stay, in its place before the new one.
  stored->setIncludeDirs({"/usr/local/include", d / "old/include"});
  stored->setLibraryDirs({d / "old/lib"});
  // Carries the old run path as a linker flag. It has to go, while the unrelated "--as-needed"
  // stays.
  stored->setLinkerFlags({"-rpath," + (d / "old/lib"), "--as-needed"});
  std::filesystem::create_directories(cc);
  ASSERT_TRUE(vardo::com::WriteObjectFile(cc + "/Default.vxon", *stored, vardo::com::Notation::vxon));
  WriteConfig(cc + "/mine.vxon", "mine");
  const std::string before = ReadText(cc + "/Default.vxon");

  SettingsLocations l = Home(d);
  // Given explicitly, because the executable path from Home does not lead to this installation.
  l.runtimeFolder = prefix + "/lib";
  SettingsContext ctx(l);
  StartUp(ctx);
  const auto def = ctx.ideConfig().compilers().GetCompilerConfigByName("Default");
  ASSERT_TRUE(def);
  EXPECT_EQ(def->includeDirs(), (std::vector<std::string>{"/usr/local/include", prefix + "/include"}));
  EXPECT_EQ(def->libraryDirs(), std::vector<std::string>{prefix + "/lib"});
  // The run path is no flag of every target: only targets that link the runtime get it.
  EXPECT_EQ(def->linkerFlags(), (std::vector<std::string>{"--as-needed"}));
  // The folder is kept in a separate field, from which the run path can be given to just those
  // targets that link the runtime.
  EXPECT_EQ(def->runtimeLibraryDir, prefix + "/lib");
  EXPECT_TRUE(ctx.ideConfig().compilers().GetCompilerConfigByName("mine")->libraryDirs().empty()) << "only Default";
  // The folders are worked out anew at each start and changed in memory alone, so a moved
  // installation is not tied to stale paths.
  EXPECT_EQ(ReadText(cc + "/Default.vxon"), before) << "nothing of it is stored";

  // without a runtime beside the program, nothing is added
  SettingsContext bare(Home(d));
  StartUp(bare);
  // The file still names the old library folder, yet the list is empty: a stored runtime folder is
  // taken out even when there is none to put in its place.
  EXPECT_EQ(bare.ideConfig().compilers().GetCompilerConfigByName("Default")->libraryDirs(),
            std::vector<std::string>{});
  EXPECT_EQ(bare.ideConfig().compilers().GetCompilerConfigByName("Default")->runtimeLibraryDir, "");
}

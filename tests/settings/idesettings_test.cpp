/*
 * Checks the in-memory settings: how recent path lists order, merge and cap their entries, how
 * IDESettings setters treat empty and old-style values, and how colour schemes are completed. The
 * lists and setters normalise what they are given, so many checks compare the stored form with a
 * differently written input. The last test makes sure that two SettingsContext objects share no
 * state.
 */
#include <gtest/gtest.h>

#include "settings/idesettings.h"
#include "settings/settingscontext.h"

using namespace vide;

TEST(RecentPaths, AddRecentMovesAnEqualPathToTheTop) {
  RecentPaths list;
  // AddRecent puts each path in front, so counting down leaves /p/1 first and /p/8 last. The next
  // path makes nine, which fills the list without pushing anything out.
  for (int i = 8; i >= 1; --i) list.AddRecent("/p/" + std::to_string(i));
  list.AddRecent("/home/a/b.vx");
  ASSERT_EQ(list.size(), 9u);
  list.AddRecent("/p/5");
  EXPECT_EQ(list.size(), 9u);
  EXPECT_EQ(list[0], "/p/5");
  // The old entry has to go when the path moves up, otherwise /p/5 would be listed twice.
  EXPECT_EQ(std::count(list.begin(), list.end(), "/p/5"), 1);
  EXPECT_EQ(list[1], "/home/a/b.vx");
}

TEST(RecentPaths, AddRecentCapsTheListAtNine) {
  RecentPaths list;
  for (int i = 9; i >= 1; --i) list.AddRecent("/p/" + std::to_string(i));
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(list[8], "/p/9");
  // The list is full, so /p/9 drops off the end and /p/8 shifts from index 7 to 8.
  list.AddRecent("/new");
  ASSERT_EQ(list.size(), MaxRecent);
  EXPECT_EQ(list[0], "/new");
  EXPECT_EQ(list[8], "/p/8") << "the oldest went";
}

TEST(RecentPaths, PathsDifferingInCaseAreDifferentFiles) {
  RecentPaths list;
  list.AddRecent("/home/a/B.vx");
  list.AddRecent("/home/a/b.vx");
  EXPECT_EQ(list.size(), 2u);
  // Separators are converted before the path is stored.
  list.AddRecent("C:\\a\\b.vx");
  EXPECT_EQ(list[0], "C:/a/b.vx");
}

TEST(RecentPaths, AddKeepsTheLastDuplicateAtTheEnd) {
  RecentPaths list;
  list.Add("/a");
  list.Add("/b");
  // Becomes /a before the comparison, so it counts as a duplicate. Add removes the earlier entry
  // and appends at the end, where AddRecent would insert in front.
  list.Add("\\a");
  EXPECT_EQ(list.paths(), (std::vector<std::string>{"/b", "/a"}));
}

TEST(IDESettings, SetRules) {
  IDESettings s;
  // S1
  s.setDocDir("");
  EXPECT_FALSE(s.docDirIsSet());
  EXPECT_EQ(s.docDir(), "");
  s.setDefaultCompiler("");
  EXPECT_EQ(s.defaultCompiler(), "Default");
  EXPECT_FALSE(s.defaultCompilerIsSet());
  s.setDefaultCompiler("arm");
  EXPECT_EQ(s.defaultCompiler(), "arm");
  // S2
  s.setProjectDefaultTargetDir("obj/$(Configuration)");
  EXPECT_EQ(s.projectDefaultTargetDir(), "obj/$(CONFIG)");
  s.setProjectDefaultIntermediateObjDir("$(Project)/$(Target_Platform)");
  EXPECT_EQ(s.projectDefaultIntermediateObjDir(), "$(MODULE)/$(PLATFORM)");
  s.setProjectDefaultTargetDir("");
  EXPECT_FALSE(s.projectDefaultTargetDirIsSet());
  // S4
  s.setLanguage("");
  EXPECT_TRUE(s.languageIsSet()) << "the empty language is English and is written";
  EXPECT_EQ(s.language(), "");
  s.setLanguage(std::nullopt);
  EXPECT_FALSE(s.languageIsSet());
  EXPECT_EQ(s.codeEditorFont(), "monospace") << "the system's fixed-pitch face";
}

TEST(IDESettings, SettingListsToThemselvesKeepsThem) {
  IDESettings s;
  s.compilerConfigs().Add(MakeDefaultCompiler("Default", true));
  s.recentFiles().AddRecent("/a");
  // The argument refers to the very list being replaced, so a setter that cleared its member
  // before reading the argument would lose every entry.
  s.setCompilerConfigs(s.compilerConfigs());
  s.setRecentFiles(s.recentFiles());
  s.setRecentProjects(s.recentProjects());
  EXPECT_EQ(s.compilerConfigs().size(), 1u);
  EXPECT_EQ(s.recentFiles().size(), 1u);
  s.setColorSchemes(MakeBuiltInColorSchemes());
  s.setColorSchemes(s.colorSchemes());
  ASSERT_TRUE(s.colorSchemes());
  EXPECT_EQ(s.colorSchemes()->size(), 4u);

  IDEConfigHolder holder;
  holder.recentFiles().AddRecent("/x");
  // The same rule for the holder, which is handed its own list back through recentFilesPtr().
  holder.setRecentFiles(holder.recentFilesPtr());
  EXPECT_EQ(holder.recentFiles().size(), 1u);
  holder.compilers().Add(MakeDefaultCompiler("Default", true));
  holder.setCompilers(holder.compilers());
  EXPECT_EQ(holder.compilers().size(), 1u);
}

TEST(IDESettings, PathSeparators) {
  IDESettings s;
  s.compilerConfigs().Add(MakeDefaultCompiler("Default", true));
  s.compilerConfigs()[0]->setLibraryDirs({"C:\\lib"});
  s.recentProjects().Add("C:/w.vws");
  s.setDocDir("C:\\doc");
  // True converts to forward slashes and false to backslashes, reaching into the compiler
  // configurations and recent lists as well as plain strings.
  s.SetPathSeparators(true);
  EXPECT_EQ(s.compilerConfigs()[0]->libraryDirs()[0], "C:/lib");
  EXPECT_EQ(s.docDir(), "C:/doc");
  s.SetPathSeparators(false);
  EXPECT_EQ(s.recentProjects()[0], "C:\\w.vws");
  EXPECT_EQ(s.docDir(), "C:\\doc");
}

TEST(IDEColorScheme, BuiltInSchemes) {
  // The order is part of the contract: completion falls back to the first scheme, and the tests
  // below pick built-ins by index.
  ColorSchemeList list = MakeBuiltInColorSchemes();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->name(), "Classic Dark");
  EXPECT_EQ(list[3]->name(), "Gray & Orange");
  EXPECT_EQ(list[1]->selectionColor, 0x0A246Au);
  EXPECT_EQ(list[3]->codeEditorBG, 0x202020u);
  EXPECT_EQ(list[2]->lineNumbersColor, 0x00FF00u);
  ASSERT_TRUE(list[3]->syntaxColors());
  EXPECT_EQ(list[3]->syntaxColors()->stringLiteralColor, 0x707070u);
  EXPECT_EQ(list[3]->syntaxColors()->keywordColors, (std::vector<Color>{0xFF9800, 0xFF9800}));
}

TEST(IDEColorScheme, Completion) {
  const ColorSchemeList builtIns = MakeBuiltInColorSchemes();
  {
    IDESettings s;
    // With no schemes stored, the built-ins are taken over and the first becomes active. The
    // pointer comparison shows that the built-in object itself is returned, not a copy.
    auto active = CompleteColorSchemes(s, builtIns);
    ASSERT_TRUE(s.colorSchemes());
    EXPECT_EQ(s.colorSchemes()->size(), 4u);
    EXPECT_EQ(active, builtIns[0]);
    EXPECT_EQ(s.activeColorScheme(), "Classic Dark");
  }
  {
    IDESettings s;
    s.setActiveColorScheme("Green");
    EXPECT_EQ(CompleteColorSchemes(s, builtIns), builtIns[2]);
    // The list is already filled by the call above, so the unmatched name falls back to its first
    // entry.
    s.setActiveColorScheme("green");
    EXPECT_EQ(CompleteColorSchemes(s, builtIns), builtIns[0]) << "names match exactly";
  }
  {
    IDESettings s;
    auto mine = std::make_shared<IDEColorScheme>();
    mine->setName("Mine");
    s.setColorSchemes(ColorSchemeList{mine});
    s.setActiveColorScheme("Other");
    // A non-empty user list is searched alone. The unknown name "Other" selects its first scheme,
    // and that scheme's name is written back to the settings.
    EXPECT_EQ(CompleteColorSchemes(s, builtIns), mine);
    EXPECT_EQ(s.activeColorScheme(), "Mine");
    EXPECT_EQ(s.colorSchemes()->size(), 1u) << "built-ins are not added to user schemes";
  }
}

TEST(SettingsContext, FreshContextsAreIndependent) {
  SettingsContext a;
  SettingsContext b;
  // Only the first context is changed, so anything appearing in the second would reveal shared
  // state.
  a.ideConfig().recentFiles().AddRecent("/a");
  a.ideSettings().setDocDir("/doc");
  EXPECT_TRUE(b.ideConfig().recentFiles().empty());
  EXPECT_FALSE(b.ideSettings().docDirIsSet());
  EXPECT_EQ(a.module().compilerTypeLongNames.size(), 6u);
  EXPECT_EQ(a.module().compilerTypeLongNames[0], "GNU Compiler Collection (GCC) / GNU Make");
  EXPECT_TRUE(a.ideSettings().showLineNumbers) << "fresh settings show line numbers";
}

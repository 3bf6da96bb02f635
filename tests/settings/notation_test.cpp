// What the settings classes put into their files, and what they read back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/com/notation.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"

using namespace vide;
using vardo::com::Notation;

namespace {

// Copies the stream buffer as it stands. A fixture that cannot be opened gives an empty string, so
// it shows up as a failed comparison in the calling test.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(VARDO_TEST_FIXTURES) + "/settings/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts the parser's own message into the test failure. ASSERT_TRUE returns without a value and so
// cannot be used in a function that returns one; callers must therefore assert on the pointer
// themselves before they use it.
std::unique_ptr<CompilerConfig> ReadConfig(std::string_view text) {
  vardo::com::ReadReport report;
  auto c = vardo::com::GetObject<CompilerConfig>(text, Notation::vxon, &report);
  EXPECT_TRUE(c) << report.message;
  return c;
}

}  // namespace

TEST(SettingsNotation, DefaultCompilerFile) {
  auto c = MakeDefaultCompiler("Default", true);
  // The fixture ends in a line break that the writer does not put out, so one is added before the
  // texts are compared character by character.
  EXPECT_EQ(vardo::com::WriteVXONObject(*c) + "\n", Fixture("default-compiler.vxon"));
}

TEST(SettingsNotation, CompilerConfigRoundTrip) {
  auto c = MakeDefaultCompiler("arm", false);
  // A file without these keys reads as gcc and 1 job, so other values are chosen here: a key lost
  // on the way out or in would then show up as a difference.
  c->type = CompilerType::tcc;
  c->numJobs = 6;
  c->setObjectFileExt("obj");
  c->setIncludeDirs({"/opt/arm/include"});
  c->setEnvironmentVars({NamedString("SDK", "/opt/sdk")});
  c->distccEnabled = true;
  auto back = ReadConfig(vardo::com::WriteVXONObject(*c));
  ASSERT_TRUE(back);
  EXPECT_EQ(c->OnCompare(*back), 0);
  // Looks at the variable by name, so that the test does not rest on OnCompare looking into the
  // list.
  EXPECT_EQ(back->environmentVars()[0].name, "SDK");
}

TEST(SettingsNotation, OlderKeysAreReadButNotWritten) {
  // The first three keys must arrive under their newer names. The last two only have to leave the
  // read successful: the true given for hasDocumentOutput is not taken over.
  auto c = ReadConfig(R"({ name: "old", gccPrefix: "arm-", execPrefixCommand: "qemu-arm",
                           outputFileExt: "elf", supportsBitDepth: false, hasDocumentOutput: true })");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->gnuToolchainPrefix(), "arm-");
  EXPECT_EQ(c->executableLauncher(), "qemu-arm");
  EXPECT_EQ(c->executableFileExt(), "elf");
  EXPECT_FALSE(c->hasDocumentOutput());
  const std::string text = vardo::com::WriteVXONObject(*c);
  // The search is for bare substrings, which works because none of the older keys is part of a
  // newer one or of a value used here.
  for (const char* key : {"gccPrefix", "execPrefixCommand", "outputFileExt", "supportsBitDepth", "hasDocumentOutput"})
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  for (const char* key : {"gnuToolchainPrefix", "executableLauncher", "executableFileExt"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
}

TEST(SettingsNotation, ObjectExtensionIsWrittenOnlyWhenNotTheDefault) {
  CompilerConfig c;
  c.setName("x");
  // Setting "o" explicitly still leaves the key out: what counts is the value, not whether the
  // setter was called.
  c.setObjectFileExt("o");
  EXPECT_EQ(vardo::com::WriteVXONObject(c).find("objectFileExt"), std::string::npos);
  c.setObjectFileExt("obj");
  EXPECT_NE(vardo::com::WriteVXONObject(c).find("objectFileExt"), std::string::npos);
}

TEST(SettingsNotation, ValuesOutOfRangeFallBackToDefaults) {
  // Each row gives a text and all three values expected from it, so the columns a row does not
  // mention also check the defaults. Job counts below 1 become 1, while 3 is kept. Unknown names
  // and plain numbers fall back to gcc or unknown, "VS9" matches in upper case, and linux is read
  // without quotes.
  struct Case { const char* text; CompilerType type; Platform platform; int jobs; };
  const Case cases[] = {
      {R"({ numJobs: 0 })", CompilerType::gcc, Platform::unknown, 1},
      {R"({ numJobs: -4 })", CompilerType::gcc, Platform::unknown, 1},
      {R"({ numJobs: 3 })", CompilerType::gcc, Platform::unknown, 3},
      {R"({ type: "clang" })", CompilerType::gcc, Platform::unknown, 1},
      {R"({ type: 42 })", CompilerType::gcc, Platform::unknown, 1},
      {R"({ type: "VS9" })", CompilerType::vs9, Platform::unknown, 1},
      {R"({ targetPlatform: "amiga" })", CompilerType::gcc, Platform::unknown, 1},
      {R"({ targetPlatform: 7 })", CompilerType::gcc, Platform::unknown, 1},
      {R"({ targetPlatform: linux })", CompilerType::gcc, Platform::linux_, 1},
  };
  for (const Case& k : cases) {
    auto c = ReadConfig(k.text);
    // A value out of range must not make the whole read fail; only that value falls back.
    ASSERT_TRUE(c) << k.text;
    EXPECT_EQ(c->type, k.type) << k.text;
    EXPECT_EQ(c->targetPlatform, k.platform) << k.text;
    EXPECT_EQ(c->numJobs, k.jobs) << k.text;
  }
}

TEST(SettingsNotation, IDESettingsKeys) {
  auto s = IDESettings::MakeFresh();
  s->setDefaultCompiler("");
  // An empty language is a value of its own: it is written as an empty string, while the empty
  // defaultCompiler above is left out.
  s->setLanguage("");
  // This list and the recent files are filled on purpose, so that their absence from the text
  // cannot be put down to their being empty.
  s->compilerConfigs().Add(MakeDefaultCompiler("Default", true));
  s->recentFiles().AddRecent("/a.vx");
  s->setColorSchemes(MakeBuiltInColorSchemes());
  s->setActiveColorScheme("Green");
  const std::string text = vardo::com::WriteVXONObject(*s);
  EXPECT_EQ(text.find("defaultCompiler"), std::string::npos);
  EXPECT_NE(text.find("language: \"\""), std::string::npos) << text;
  for (const char* key : {"compilerConfigs", "recentFiles", "recentProjects", "docDir", "displayDriver"})
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  // key order follows registration
  EXPECT_LT(text.find("useFreeCaret"), text.find("codeEditorFont"));
  EXPECT_LT(text.find("colorSchemes"), text.find("activeColorScheme"));

  auto back = vardo::com::GetObject<IDESettings>(text, Notation::vxon);
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->colorSchemes());
  ASSERT_EQ(back->colorSchemes()->size(), 4u);
  // Index 3 is the last of the four schemes. Its ampersand and a colour from its nested object
  // show that names and inner values survive the round trip.
  EXPECT_EQ((*back->colorSchemes())[3]->name(), "Gray & Orange");
  EXPECT_EQ((*back->colorSchemes())[3]->syntaxColors()->numberColor, 0xFF9800u);
  EXPECT_EQ(back->activeColorScheme(), "Green");
  EXPECT_TRUE(back->showLineNumbers);
  EXPECT_EQ(back->language(), "");
}

TEST(SettingsNotation, OlderSettingsCarryListsThatAreReadOnly) {
  // The literal needs the delimiter x because the text itself contains a closing parenthesis
  // followed by a quote, after Configuration, which would end a plain raw string there.
  auto s = vardo::com::GetObject<IDESettings>(R"x({
      "compilerConfigs": [ { "name": "Default", "numJobs": 0 }, { "name": "arm" } ],
      "recentFiles": [ "C:\\a.vx", "/b.vx", "/b.vx" ],
      "recentProjects": [ "/w.vws" ],
      "projectDefaultTargetDir": "bin/$(Configuration)" })x",
                                              Notation::json);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->compilerConfigs().size(), 2u);
  EXPECT_EQ(s->compilerConfigs()[0]->numJobs, 1);
  // Three entries become two: the backslash turns into a slash, and the second "/b.vx" is dropped
  // as a duplicate. The order of the file is kept.
  EXPECT_EQ(s->recentFiles().paths(), (std::vector<std::string>{"C:/a.vx", "/b.vx"}));
  EXPECT_EQ(s->recentProjects().size(), 1u);
  EXPECT_EQ(s->projectDefaultTargetDir(), "bin/$(CONFIG)");
}

TEST(SettingsNotation, RecentListRecord) {
  RecentFilesData d;
  // New entries go to the front, so adding "/b" and then "/a" gives "/a", "/b". Reading has to
  // keep that order; adding the entries again one by one would turn it round.
  d.recentFiles.AddRecent("/b");
  d.recentFiles.AddRecent("/a");
  const std::string text = vardo::com::WriteVXONObject(d);
  auto back = vardo::com::GetObject<RecentFilesData>(text, Notation::vxon);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->recentFiles.paths(), (std::vector<std::string>{"/a", "/b"}));
}

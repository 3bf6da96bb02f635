/*
 * Checks how build options, the platform wrappers around them and the configurations holding both
 * store, normalise, copy and serialise their values. Most cases set a value, read it back through
 * its getter, and then write the object as text, so the in-memory rules and the file format are
 * tested together. Tables of member pointers and lambdas run the same steps over properties that
 * share a rule. The difference between null, empty and filled values matters throughout: it
 * decides whether an object counts as empty and which keys reach the file.
 */
#include "project/options.h"

#include <gtest/gtest.h>

#include <functional>

#include "runtime/com/notation.h"

namespace com = vardo::com;
using com::Notation;
using com::SetBool;
using namespace vide;

namespace {

// The options are moved in, so the caller gives up ownership. A null pointer is accepted and gives
// a platform without options.
std::unique_ptr<PlatformOptions> MakePlatform(const char* name, std::unique_ptr<ProjectOptions> options) {
  auto p = std::make_unique<PlatformOptions>();
  p->name = name;
  p->setOptions(std::move(options));
  return p;
}

// One set flag makes isEmpty() false, which is what keeps a platform with these options in a list
// passed to setPlatforms.
std::unique_ptr<ProjectOptions> WithDebug() {
  auto o = std::make_unique<ProjectOptions>();
  o->debug = SetBool::true_;
  return o;
}

// setAllWarnings is a shorthand that writes to warnings: true stores all, while false and unset
// leave the earlier value alone. So normal with false stays normal, and unset with true becomes
// all.
TEST(ProjectOptions, AllWarningsOnlyEverRaisesToAll) {
  struct Case {
    WarningsOption before;
    SetBool value;
    WarningsOption after;
  } cases[] = {
      {WarningsOption::normal, SetBool::true_, WarningsOption::all},
      {WarningsOption::normal, SetBool::false_, WarningsOption::normal},
      {WarningsOption::normal, SetBool::unset, WarningsOption::normal},
      {WarningsOption::unset, SetBool::true_, WarningsOption::all},
      {WarningsOption::none, SetBool::false_, WarningsOption::none},
  };
  for (const Case& c : cases) {
    ProjectOptions o;
    o.warnings = c.before;
    o.setAllWarnings(c.value);
    EXPECT_EQ(o.warnings, c.after);
  }
}

// The setters treat "" differently: targetFileName turns it into null, whereas the two directory
// setters keep it as a value of its own. Macro names are rewritten on storing, so
// "obj/$(configuration).$(Target_Platform)" becomes "obj/$(CONFIG).$(PLATFORM)".
TEST(ProjectOptions, TextSetters) {
  struct Case {
    const char* name;
    // std::function takes a pointer to a member function and passes the object as the first
    // argument, so setters and getters fit in the table without lambdas.
    std::function<void(ProjectOptions&, TextArg)> set;
    std::function<const OptText&(const ProjectOptions&)> get;
    std::function<bool(const ProjectOptions&)> isSet;
    TextArg given;
    OptText stored;
    // Expected both of the IsSet method and of the key in the written JSON, so the two cannot
    // drift apart.
    bool written;
  } cases[] = {
      {"targetFileName empty", &ProjectOptions::setTargetFileName, &ProjectOptions::targetFileName,
       &ProjectOptions::targetFileNameIsSet, "", std::nullopt, false},
      {"targetFileName null", &ProjectOptions::setTargetFileName, &ProjectOptions::targetFileName,
       &ProjectOptions::targetFileNameIsSet, std::nullopt, std::nullopt, false},
      {"targetFileName", &ProjectOptions::setTargetFileName, &ProjectOptions::targetFileName,
       &ProjectOptions::targetFileNameIsSet, "app_$(configuration)", "app_$(CONFIG)", true},
      {"targetDirectory empty", &ProjectOptions::setTargetDirectory, &ProjectOptions::targetDirectory,
       &ProjectOptions::targetDirectoryIsSet, "", "", true},
      {"targetDirectory null", &ProjectOptions::setTargetDirectory, &ProjectOptions::targetDirectory,
       &ProjectOptions::targetDirectoryIsSet, std::nullopt, std::nullopt, false},
      {"targetDirectory", &ProjectOptions::setTargetDirectory, &ProjectOptions::targetDirectory,
       &ProjectOptions::targetDirectoryIsSet, "obj/$(configuration).$(Target_Platform)", "obj/$(CONFIG).$(PLATFORM)",
       true},
      {"objectsDirectory empty", &ProjectOptions::setObjectsDirectory, &ProjectOptions::objectsDirectory,
       &ProjectOptions::objectsDirectoryIsSet, "", "", true},
      {"objectsDirectory", &ProjectOptions::setObjectsDirectory, &ProjectOptions::objectsDirectory,
       &ProjectOptions::objectsDirectoryIsSet, "$(Project)/obj", "$(MODULE)/obj", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectOptions o;
    c.set(o, c.given);
    EXPECT_EQ(c.get(o), c.stored);
    EXPECT_EQ(c.isSet(o), c.written);
    std::string json = com::WriteJSONObject(o);
    std::string key = c.name;
    // A row name is the property name, optionally followed by a space and the variant:
    // "targetFileName empty" searches for "targetFileName" in quotes. Without a space, find
    // returns npos and substr keeps the whole name. The quotes prevent a match inside a longer
    // key.
    key = "\"" + key.substr(0, key.find(' ')) + "\"";
    EXPECT_EQ(json.find(key) != std::string::npos, c.written) << json;
    // A stored "" counts as set, so the options are not empty; isEmpty follows the storage.
    EXPECT_EQ(o.isEmpty(), !c.stored.has_value());
  }
}

using ArraySetter = void (ProjectOptions::*)(OptStrings);
using ArrayGetter = const OptStrings& (ProjectOptions::*)() const;
// Pairs a getter with its setter so that both array tests run over the same table. Another array
// property with the same rules needs just one more row.
struct ArrayProperty {
  const char* name;
  ArrayGetter get;
  ArraySetter set;
};
const ArrayProperty kArrayProperties[] = {
    {"includeDirs", &ProjectOptions::includeDirs, &ProjectOptions::setIncludeDirs},
    {"libraryDirs", &ProjectOptions::libraryDirs, &ProjectOptions::setLibraryDirs},
    {"prebuildCommands", &ProjectOptions::prebuildCommands, &ProjectOptions::setPrebuildCommands},
    {"postbuildCommands", &ProjectOptions::postbuildCommands, &ProjectOptions::setPostbuildCommands},
    {"installCommands", &ProjectOptions::installCommands, &ProjectOptions::setInstallCommands},
};

// These setters store an empty array as null, so "set but empty" cannot occur. The public member
// libraries differs: there an empty array is kept and written as [].
TEST(ProjectOptions, ArrayPropertiesAreNeverEmptyButSet) {
  for (const ArrayProperty& a : kArrayProperties) {
    SCOPED_TRACE(a.name);
    ProjectOptions o;
    (o.*a.set)(StringArray{"$(PROJECT)/x", "y"});
    // Macros are rewritten element by element; "y" holds none and stays as it is.
    EXPECT_EQ((o.*a.get)(), (StringArray{"$(MODULE)/x", "y"}));
    EXPECT_FALSE(o.isEmpty());
    (o.*a.set)(StringArray{});
    EXPECT_EQ((o.*a.get)(), std::nullopt);
    // Clearing the one property that was set makes the whole object empty again.
    EXPECT_TRUE(o.isEmpty());
    (o.*a.set)(StringArray{"z"});
    (o.*a.set)(std::nullopt);
    EXPECT_EQ((o.*a.get)(), std::nullopt);
    EXPECT_EQ(com::WriteJSONObject(o), "{}");
  }
}

// The getters return references to the stored values, so the argument comes from the very member
// being written. A setter must finish reading it before it overwrites that member. The array
// setters take OptStrings by value and so work on a copy.
TEST(ProjectOptions, SettingAPropertyToWhatItsGetterReturnedKeepsIt) {
  for (const ArrayProperty& a : kArrayProperties) {
    SCOPED_TRACE(a.name);
    ProjectOptions o;
    (o.*a.set)(StringArray{"one", "two", "three"});
    (o.*a.set)((o.*a.get)());
    EXPECT_EQ((o.*a.get)(), (StringArray{"one", "two", "three"}));
    (o.*a.set)((o.*a.get)());
    EXPECT_EQ((o.*a.get)(), (StringArray{"one", "two", "three"}));
  }
  ProjectOptions o;
  o.setTargetDirectory("$(configuration)/bin");
  // The text read back is already in its stored form, "$(CONFIG)/bin", so rewriting the macros a
  // second time must change nothing.
  o.setTargetDirectory(o.targetDirectory());
  EXPECT_EQ(o.targetDirectory(), "$(CONFIG)/bin");
  o.setTargetFileName("app");
  o.setTargetFileName(o.targetFileName());
  EXPECT_EQ(o.targetFileName(), "app");
  o.setObjectsDirectory("obj");
  // Dereferenced to pass the string inside the optional, which is another way of forming the
  // argument.
  o.setObjectsDirectory(*o.objectsDirectory());
  EXPECT_EQ(o.objectsDirectory(), "obj");
}

// Each row sets one member of a fresh object, then expects isEmpty() to be false, the key to be
// written, and both a read and a copy to give the same JSON. A member missing from one of these
// paths fails under its own name. A new option needs a row here.
TEST(ProjectOptions, EachMemberMakesTheOptionsNotEmpty) {
  // Some values look empty on purpose: debug false, defaultNameSpace "" and an empty libraries
  // array still count as set. The arrays with setters get an element, since an empty array would
  // be stored as null.
  struct Case {
    const char* name;
    std::function<void(ProjectOptions&)> set;
  } cases[] = {
      {"warnings", [](ProjectOptions& o) { o.warnings = WarningsOption::none; }},
      {"debug", [](ProjectOptions& o) { o.debug = SetBool::false_; }},
      {"memoryGuard", [](ProjectOptions& o) { o.memoryGuard = SetBool::true_; }},
      {"profile", [](ProjectOptions& o) { o.profile = SetBool::true_; }},
      {"noLineNumbers", [](ProjectOptions& o) { o.noLineNumbers = SetBool::true_; }},
      {"optimization", [](ProjectOptions& o) { o.optimization = OptimizationStrategy::size; }},
      {"preprocessorDefinitions", [](ProjectOptions& o) { o.preprocessorDefinitions = StringArray{}; }},
      {"includeDirs", [](ProjectOptions& o) { o.setIncludeDirs(StringArray{"i"}); }},
      {"defaultNameSpace", [](ProjectOptions& o) { o.defaultNameSpace = ""; }},
      {"strictNameSpaces", [](ProjectOptions& o) { o.strictNameSpaces = SetBool::true_; }},
      {"targetType", [](ProjectOptions& o) { o.targetType = TargetTypes::staticLibrary; }},
      {"targetFileName", [](ProjectOptions& o) { o.setTargetFileName("t"); }},
      {"targetDirectory", [](ProjectOptions& o) { o.setTargetDirectory(""); }},
      {"objectsDirectory", [](ProjectOptions& o) { o.setObjectsDirectory("o"); }},
      {"libraries", [](ProjectOptions& o) { o.libraries = StringArray{}; }},
      {"compilerOptions", [](ProjectOptions& o) { o.compilerOptions = StringArray{"-O"}; }},
      {"linkerOptions", [](ProjectOptions& o) { o.linkerOptions = StringArray{}; }},
      {"libraryDirs", [](ProjectOptions& o) { o.setLibraryDirs(StringArray{"l"}); }},
      {"console", [](ProjectOptions& o) { o.console = SetBool::true_; }},
      {"compress", [](ProjectOptions& o) { o.compress = SetBool::true_; }},
      {"excludeFromBuild", [](ProjectOptions& o) { o.excludeFromBuild = SetBool::true_; }},
      {"buildBitDepth", [](ProjectOptions& o) { o.buildBitDepth = BuildBitDepth::bits64; }},
      {"fastMath", [](ProjectOptions& o) { o.fastMath = SetBool::true_; }},
      {"prebuildCommands", [](ProjectOptions& o) { o.setPrebuildCommands(StringArray{"a"}); }},
      {"postbuildCommands", [](ProjectOptions& o) { o.setPostbuildCommands(StringArray{"b"}); }},
      {"installCommands", [](ProjectOptions& o) { o.setInstallCommands(StringArray{"c"}); }},
  };
  // The baseline: without it, an isEmpty() that returned false for everything would pass each row.
  EXPECT_TRUE(ProjectOptions().isEmpty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectOptions o;
    c.set(o);
    EXPECT_FALSE(o.isEmpty());
    // ...and it survives the project file and a copy.
    std::string json = com::WriteJSONObject(o);
    EXPECT_NE(json.find(std::string("\"") + c.name + "\""), std::string::npos) << json;
    auto back = com::GetObject<ProjectOptions>(json, Notation::json);
    // Stops the test here if reading failed, before the null result is dereferenced.
    ASSERT_TRUE(back);
    // Comparing the written text covers the registered properties together, so a lost or
    // additional key shows up too.
    EXPECT_EQ(com::WriteJSONObject(*back), json);
    EXPECT_EQ(com::WriteJSONObject(*o.Copy()), json);
  }
}

// The original is changed after copying, and the copy must still hold {"m"} and {"inc"}. A copy
// sharing its arrays would show "changed" as well.
TEST(ProjectOptions, CopyOwnsEverythingAndKeepsBitDepth) {
  ProjectOptions o;
  o.buildBitDepth = BuildBitDepth::bits64;
  // At this point the bit depth is the one value set, so it alone has to count as content.
  EXPECT_FALSE(o.isEmpty());
  o.libraries = StringArray{"m"};
  o.setIncludeDirs(StringArray{"inc"});
  o.defaultNameSpace = "ns";
  std::unique_ptr<ProjectOptions> c = o.Copy();
  EXPECT_EQ(c->buildBitDepth, BuildBitDepth::bits64);
  o.libraries->push_back("changed");
  o.setIncludeDirs(std::nullopt);
  EXPECT_EQ(c->libraries, (StringArray{"m"}));
  EXPECT_EQ(c->includeDirs(), (StringArray{"inc"}));
  EXPECT_EQ(c->defaultNameSpace, "ns");
  // Null must stay null instead of becoming an empty array, because for libraries the two are
  // written differently.
  EXPECT_EQ(CopyArrayString(std::nullopt), std::nullopt);
}

// Keys are written in registration order, so this list fixes the layout of saved project files.
// Moving a registration changes the text of files saved afterwards, though not their meaning.
TEST(ProjectOptions, FileKeysFollowTheRegistrationOrder) {
  const char* keys[] = {"warnings",         "debug",           "memoryGuard",      "profile",
                        "noLineNumbers",    "optimization",    "preprocessorDefinitions",
                        "includeDirs",      "defaultNameSpace", "strictNameSpaces", "targetType",
                        "targetFileName",   "targetDirectory", "objectsDirectory", "libraries",
                        "compilerOptions",  "linkerOptions",   "libraryDirs",      "console",
                        "compress",         "excludeFromBuild", "buildBitDepth",   "fastMath",
                        "prebuildCommands", "postbuildCommands", "installCommands"};
  std::vector<std::string> written;
  // A property without a getter can be read from a file but not written, so it is left out of the
  // comparison.
  for (const com::PropertyInfo& p : ProjectOptions::Class().properties)
    if (p.hasGetter()) written.push_back(p.name);
  EXPECT_EQ(written, std::vector<std::string>(std::begin(keys), std::end(keys)));
  // allWarnings is input only: a file may contain it, but saving gives "warnings" instead.
  EXPECT_EQ(ProjectOptions::Class().properties.front().name, "allWarnings");
  EXPECT_FALSE(ProjectOptions::Class().properties.front().hasGetter());
}

// Input and output differ on purpose. allWarnings comes back as "warnings": "all" and the number 2
// as "sharedLibrary". includeDirs [] and targetFileName "" disappear, while libraries [] and
// targetDirectory "" are kept.
TEST(ProjectOptions, ReadsAProjectFileOptionsObject) {
  const char* text = R"({
    "allWarnings": true,
    "debug": true,
    "optimization": "speed",
    "includeDirs": [],
    "libraryDirs": ["$(configuration)/lib"],
    "libraries": [],
    "targetFileName": "",
    "targetDirectory": "",
    "buildBitDepth": "bits32",
    "targetType": 2
  })";
  com::ReadReport report;
  auto o = com::GetObject<ProjectOptions>(text, Notation::json, &report);
  ASSERT_TRUE(o) << report.message;
  EXPECT_TRUE(report.warnings.empty());
  EXPECT_EQ(o->warnings, WarningsOption::all);
  EXPECT_EQ(o->debug, SetBool::true_);
  EXPECT_EQ(o->optimization, OptimizationStrategy::speed);
  EXPECT_EQ(o->includeDirs(), std::nullopt);
  EXPECT_EQ(o->libraryDirs(), (StringArray{"$(CONFIG)/lib"}));
  EXPECT_EQ(o->libraries, StringArray{});
  EXPECT_EQ(o->targetFileName(), std::nullopt);
  EXPECT_EQ(o->targetDirectory(), "");
  EXPECT_EQ(o->buildBitDepth, BuildBitDepth::bits32);
  EXPECT_EQ(o->targetType, TargetTypes::sharedLibrary);
  EXPECT_EQ(com::WriteJSONObject(*o),
            "{\n  \"warnings\": \"all\",\n  \"debug\": true,\n  \"optimization\": \"speed\",\n"
            "  \"targetType\": \"sharedLibrary\",\n  \"targetDirectory\": \"\",\n  \"libraries\": [],\n"
            "  \"libraryDirs\": [\n    \"$(CONFIG)/lib\"\n  ],\n  \"buildBitDepth\": \"bits32\"\n}");
}

TEST(ProjectOptions, SettersNotifyWatchers) {
  ProjectOptions o;
  std::vector<std::string> seen;
  // The name is copied into a string because the view need not outlive the call. The returned id
  // is what Remove needs later.
  int id = o.watchers.Add([&](std::string_view p) { seen.emplace_back(p); });
  o.setTargetFileName("a");
  o.setIncludeDirs(StringArray{"i"});
  // The watcher gets the name of the property that was set, "allWarnings", although the value ends
  // up in warnings.
  o.setAllWarnings(SetBool::true_);
  EXPECT_EQ(seen, (std::vector<std::string>{"targetFileName", "includeDirs", "allWarnings"}));
  // A copy starts without watchers; otherwise changes to it would be reported to listeners of the
  // original.
  EXPECT_TRUE(o.Copy()->watchers.empty());
  o.watchers.Remove(id);
  o.setTargetFileName("b");
  EXPECT_EQ(seen.size(), 3u);
}

// setPlatforms drops entries whose options are null or empty and keeps the order of the others. Of
// the four given here, win32 and macos remain.
TEST(ProjectConfig, PlatformsWithoutOptionsAreDropped) {
  ProjectConfig c;
  PlatformList list;
  list.push_back(MakePlatform("win32", WithDebug()));
  list.push_back(MakePlatform("linux", std::make_unique<ProjectOptions>()));  // empty options
  list.push_back(MakePlatform("macos", WithDebug()));
  list.push_back(MakePlatform("linux", nullptr));  // no options
  c.setPlatforms(std::move(list));
  ASSERT_TRUE(c.platforms());
  ASSERT_EQ(c.platforms()->size(), 2u);
  EXPECT_EQ((*c.platforms())[0]->name, "win32");
  EXPECT_EQ((*c.platforms())[1]->name, "macos");
  EXPECT_TRUE(c.platformsIsSet());
  c.setPlatforms(std::nullopt);
  EXPECT_FALSE(c.platforms());
  c.setPlatforms(PlatformList{});
  ASSERT_TRUE(c.platforms());  // an empty array stays an (empty) array
  // platformsIsSet() asks for entries, not merely for a list that is not null.
  EXPECT_FALSE(c.platformsIsSet());
}

TEST(ProjectConfig, WritesOnlyWhatIsSetAndReadsItBack) {
  ProjectConfig c;
  c.name = "Debug";
  c.makefileModified = true;
  c.setOptions(std::make_unique<ProjectOptions>());  // empty: not written
  PlatformList list;
  list.push_back(MakePlatform("linux", WithDebug()));
  // Debug has to be set before this call, since a platform with empty options would be dropped
  // here. includeDirs can still be added afterwards through the stored platform.
  c.setPlatforms(std::move(list));
  (*c.platforms())[0]->options()->setIncludeDirs(StringArray{"inc"});
  std::string vxon = com::WriteVXONObject(c);
  EXPECT_EQ(vxon,
            "{\n  name: \"Debug\",\n  platforms: [\n    {\n      name: \"linux\",\n      options: {\n"
            "        debug: true,\n        includeDirs: [\n          \"inc\"\n        ]\n      }\n    }\n  ]\n}");
  std::string json = com::WriteJSONObject(c);
  // The marks are working state and must not reach the file. This substring covers
  // makefileModified as well as the compiler, linker and main file marks.
  EXPECT_EQ(json.find("Modified"), std::string::npos);
  for (Notation n : {Notation::json, Notation::vxon}) {
    com::ReadReport report;
    // Whichever notation is read, the result must write the same VXON text as the original.
    auto back = com::GetObject<ProjectConfig>(n == Notation::json ? json : vxon, n, &report);
    ASSERT_TRUE(back) << report.message;
    EXPECT_EQ(back->name, "Debug");
    EXPECT_FALSE(back->makefileModified);
    // Empty options are not written, so they come back as null and not as an empty object.
    EXPECT_FALSE(back->options());
    ASSERT_TRUE(back->platforms());
    ASSERT_EQ(back->platforms()->size(), 1u);
    EXPECT_EQ((*back->platforms())[0]->platform(), com::Platform::linux_);
    EXPECT_EQ(com::WriteVXONObject(*back), vxon);
  }
  // A file whose platform holds empty options reads without that platform.
  auto back = com::GetObject<ProjectConfig>(
      R"({"name": "R", "platforms": [{"name": "win32", "options": {}}, {"name": "linux", "options": {"console": true}}]})",
      Notation::json);
  ASSERT_TRUE(back);
  // Reading applies the same filter as setPlatforms, which moves linux from index 1 to index 0.
  ASSERT_EQ(back->platforms()->size(), 1u);
  EXPECT_EQ((*back->platforms())[0]->name, "linux");
}

// A platform owns its options: Copy() makes a second object with equal values, and takeOptions()
// hands the object to the caller and leaves null behind.
TEST(PlatformOptions, CopyAndOptionsOwnership) {
  auto p = MakePlatform("linux", WithDebug());
  std::unique_ptr<PlatformOptions> c = p->Copy();
  EXPECT_EQ(c->name, "linux");
  ASSERT_TRUE(c->options());
  EXPECT_NE(c->options(), p->options());
  EXPECT_EQ(c->options()->debug, SetBool::true_);
  PlatformOptions none;
  EXPECT_FALSE(none.Copy()->options());
  int notified = 0;
  // The comparison adds 1 for "options" and 0 for other names, so the count shows how often this
  // property was reported.
  none.watchers.Add([&](std::string_view prop) { notified += prop == "options"; });
  none.setOptions(WithDebug());
  EXPECT_EQ(notified, 1);
  std::unique_ptr<ProjectOptions> taken = none.takeOptions();
  EXPECT_TRUE(taken);
  EXPECT_FALSE(none.options());
}

}  // namespace

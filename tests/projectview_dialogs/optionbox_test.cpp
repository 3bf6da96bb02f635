// Option boxes against real project records: the effective value, the look,
// what an edit stores at which level, and what a revert removes.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "project/node.h"
#include "projectview/dialogs/optionbox.h"
#include "settings/dialogs/stringsbox.h"
#include "tests/projectview_dialogs/testhost.h"

namespace vide::pdialogs {
namespace {

using testing::TempProject;
using Strings = std::vector<std::string>;

struct Level {
  TempProject p;
  SettingsLevel level;
  QWidget parent;
  int modified = 0;
  explicit Level(const char* text) : p(text) {
    level.currentProject = p.project.get();
    level.currentNode = &p.top();
  }
  void At(ProjectNode& node, std::optional<std::string> config = std::nullopt,
          Platform platform = Platform::unknown) {
    level.currentNode = &node;
    level.currentConfig = std::move(config);
    level.currentPlatform = platform;
  }
  template <typename B>
  B& Wire(B* box) {
    box->onModified = [this] { ++modified; };
    box->label = new QLabel("label", &parent);
    box->setParent(&parent);
    return *box;
  }
};

const char* WarningsProject = R"({
  "version": 0.2, "moduleName": "proj",
  "options": { "warnings": "normal", "includeDirs": [ "inc", "/opt/x/include" ], "libraries": [ "m", "z" ] },
  "configurations": [ { "name": "Debug", "options": { "debug": true } }, { "name": "Release" } ],
  "files": [ { "fileName": "main.c", "configurations": [
      { "name": "Debug", "options": { "warnings": "all" } } ] },
    "other.c" ]
})";

TEST(OptionBox, NearestLevelWinsAndTheLookTellsWhere) {
  Level t(WarningsProject);
  auto& box = t.Wire(new WarningsDB(t.level, &t.parent));
  ProjectNode& main = t.p.node("main.c");

  t.At(main, "Debug");
  box.Load();
  EXPECT_EQ(box.dropBox()->currentData().toInt(), int(WarningsOption::all));
  EXPECT_EQ(box.style(), OptionStyle::setHere);
  EXPECT_TRUE(box.editor()->font().bold());
  EXPECT_TRUE(box.label->font().bold());

  t.At(main);
  box.Load();
  EXPECT_EQ(box.dropBox()->currentData().toInt(), int(WarningsOption::normal));
  EXPECT_EQ(box.style(), OptionStyle::inherited);
  EXPECT_FALSE(box.editor()->font().bold());
  EXPECT_EQ(box.editor()->palette().color(QPalette::Base), QColor(QRgb(inheritedBackground)));

  // At the project's own level a value that does not count shows as unset.
  t.p.project->options()->warnings = WarningsOption::none;
  t.At(t.p.top());
  box.Load();
  EXPECT_EQ(box.dropBox()->currentData().toInt(), int(WarningsOption::none));
  EXPECT_EQ(box.style(), OptionStyle::unset);
}

TEST(OptionBox, ValuesThatDoNotCountAtTheProjectLevelShowUnset) {
  // Executable, optimisation None, a false flag, an empty text.
  Level t(R"({ "version": 0.2, "moduleName": "p",
    "options": { "targetType": "executable", "optimization": "none", "console": false, "defaultNameSpace": "" } })");
  auto& type = t.Wire(new TargetTypeDB(t.level, &t.parent));
  auto& opt = t.Wire(new OptimizationDB(t.level, &t.parent));
  auto& console = t.Wire(new BoolOptionBox(t.level, "console", &t.parent));
  auto& ns = t.Wire(new StringOptionBox(t.level, "defaultNameSpace", &t.parent));
  for (OptionBox* b : std::vector<OptionBox*>{&type, &opt, &console, &ns}) {
    b->Load();
    EXPECT_EQ(b->style(), OptionStyle::unset) << b->optionMember;
  }
  t.p.project->options()->targetType = TargetTypes::sharedLibrary;
  type.Load();
  EXPECT_EQ(type.style(), OptionStyle::setHere);
  EXPECT_EQ(type.dropBox()->currentData().toInt(), int(TargetTypes::sharedLibrary));
}

TEST(OptionBox, MergedListStoresOnlyWhatTheLevelAdds) {
  Level t(WarningsProject);
  auto& box = t.Wire(new DirsArrayOptionBox(t.level, "includeDirs", &t.parent));
  ProjectNode& main = t.p.node("main.c");
  t.At(main);
  box.Load();
  EXPECT_EQ(box.GetStrings(), (Strings{"inc", "/opt/x/include"}));
  EXPECT_EQ(box.style(), OptionStyle::inherited);

  // Only what the project already has: nothing is stored at the file.
  box.SetStrings({"/opt/x/include", "inc"});
  box.OnEditorModified();
  ASSERT_NE(main.options(), nullptr);
  EXPECT_FALSE(main.options()->includeDirs());
  EXPECT_EQ(box.style(), OptionStyle::inherited);
  EXPECT_EQ(t.modified, 1);

  // One more folder: just that one at the file; the box shows the merge, bold.
  box.SetStrings({"inc", "/opt/x/include", "local"});
  box.OnEditorModified();
  EXPECT_EQ(main.options()->includeDirs(), (Strings{"local"}));
  EXPECT_EQ(box.style(), OptionStyle::setHere);
  EXPECT_EQ(box.GetStrings(), (Strings{"local", "inc", "/opt/x/include"}));
}

TEST(OptionBox, ConfigurationListReplacesTheCommonOne) {
  Level t(WarningsProject);
  auto& box = t.Wire(new StringArrayOptionBox(t.level, "libraries", &t.parent));
  box.configReplaces = true;
  box.setSwitchToKeep("l");
  t.At(t.p.top(), "Debug");
  box.Load();
  EXPECT_EQ(box.GetStrings(), (Strings{"m", "z"}));
  EXPECT_EQ(box.style(), OptionStyle::inherited);

  box.listBox()->setText("-lpthread m");
  box.Retrieve();
  ProjectConfig* debug = t.p.project->FindConfig("Debug");
  EXPECT_EQ(debug->options()->libraries, (Strings{"pthread", "m"}));
  // The configuration's list hides the common one instead of adding to it.
  EXPECT_EQ(box.GetStrings(), (Strings{"pthread", "m"}));
  EXPECT_EQ(box.style(), OptionStyle::setHere);

  // Emptied at the configuration level: an empty list, which still replaces.
  box.listBox()->setText("");
  box.Retrieve();
  ASSERT_TRUE(debug->options()->libraries);
  EXPECT_TRUE(debug->options()->libraries->empty());
  EXPECT_TRUE(box.GetStrings().empty());
  EXPECT_EQ(box.style(), OptionStyle::setHere);
}

TEST(OptionBox, UncheckedFlagIsUnsetAtTheProjectLevelAndFalseElsewhere) {
  Level t(WarningsProject);
  auto& box = t.Wire(new BoolOptionBox(t.level, "console", &t.parent));
  struct Case {
    const char* node;
    std::optional<std::string> config;
    Platform platform;
    SetBool stored;
  };
  const Case cases[] = {
      {nullptr, std::nullopt, Platform::unknown, SetBool::unset},
      {nullptr, "Release", Platform::unknown, SetBool::false_},
      {nullptr, std::nullopt, Platform::linux_, SetBool::false_},
      {"other.c", std::nullopt, Platform::unknown, SetBool::false_},
  };
  for (const Case& c : cases) {
    ProjectNode& n = c.node ? t.p.node(c.node) : t.p.top();
    t.At(n, c.config, c.platform);
    box.checkBox()->setChecked(true);
    box.Retrieve();
    box.checkBox()->setChecked(false);
    box.Retrieve();
    const ProjectOptions* o = nullptr;
    if (c.config) o = FindNodeConfig(n, *c.config)->options();
    else if (c.platform != Platform::unknown) o = FindPlatformRecord(n.platforms(), "linux")->options();
    else o = n.options();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->console, c.stored) << (c.node ? c.node : "project") << " " << c.config.value_or("common");
  }
}

TEST(OptionBox, SwitchListKeepsItsSwitchAndDropsOthers) {
  EXPECT_EQ(StripSwitch("-lfoo", "l"), "foo");
  EXPECT_EQ(StripSwitch("-Wall", "l"), std::nullopt);
  EXPECT_EQ(StripSwitch("bar", "l"), "bar");
  EXPECT_EQ(StripSwitch("-l", "l"), "");
  EXPECT_EQ(StripSwitch("-Wall", ""), "-Wall");

  Level t(R"({ "version": 0.2, "moduleName": "p" })");
  auto& box = t.Wire(new StringArrayOptionBox(t.level, "libraries", &t.parent));
  box.setSwitchToKeep("l");
  box.Load();
  box.listBox()->setText("-lfoo -lbar -Wall");
  box.Retrieve();
  EXPECT_EQ(t.p.project->options()->libraries, (Strings{"foo", "bar"}));
  EXPECT_EQ(box.listBox()->text().toStdString(), "foo bar");
}

TEST(OptionBox, DirectoryEntryTypedAsSwitchesSplits) {
  Level t(R"({ "version": 0.2, "moduleName": "p" })");
  auto& box = t.Wire(new DirsArrayOptionBox(t.level, "includeDirs", &t.parent));
  box.switchToKeep = "I";
  box.Load();
  box.SetStrings({"-I/opt/x -I/srv/y -DNOPE", "plain"});
  box.OnEditorModified();
  EXPECT_EQ(t.p.project->options()->includeDirs(), (Strings{"/opt/x", "/srv/y", "plain"}));
}

TEST(OptionBox, RevertRemovesTheLevelsValueAndEmptiedRecords) {
  Level t(WarningsProject);
  auto& box = t.Wire(new WarningsDB(t.level, &t.parent));
  ProjectNode& main = t.p.node("main.c");
  t.At(main, "Debug");
  box.Load();
  ASSERT_EQ(box.style(), OptionStyle::setHere);

  // Ctrl+Del in the editor.
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
  QApplication::sendEvent(box.editor(), &del);
  EXPECT_EQ(box.style(), OptionStyle::inherited);
  EXPECT_EQ(box.dropBox()->currentData().toInt(), int(WarningsOption::normal));
  // The file's Debug record held nothing else: it is gone, and so is the list.
  EXPECT_EQ(main.configurations(), nullptr);
  EXPECT_EQ(t.modified, 1);

  // A platform record emptied by a revert goes too.
  t.At(t.p.top(), std::nullopt, Platform::linux_);
  box.dropBox()->setCurrentIndex(2);
  box.Retrieve();
  ASSERT_TRUE(FindPlatformRecord(t.p.top().platforms(), "linux"));
  box.OnClearSelect();
  EXPECT_FALSE(t.p.top().platforms());

  // Reverting a level without a record only reloads.
  t.At(t.p.node("other.c"), "Release", Platform::macos);
  box.Unset();
  EXPECT_EQ(t.p.node("other.c").configurations(), nullptr);
  EXPECT_EQ(box.style(), OptionStyle::inherited);
}

TEST(OptionBox, EditsCreateTheRecordsOfTheLevel) {
  Level t(WarningsProject);
  auto& box = t.Wire(new StringOptionBox(t.level, "defaultNameSpace", &t.parent));
  ProjectNode& other = t.p.node("other.c");
  t.At(other, "Release", Platform::linux_);
  box.Load();
  box.edit()->setText("ns");
  box.Retrieve();
  ProjectConfig* c = FindNodeConfig(other, "release");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name, "Release");
  PlatformOptions* rec = FindPlatformRecord(c->platforms(), "LINUX");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->options()->defaultNameSpace, "ns");
  EXPECT_EQ(box.style(), OptionStyle::setHere);
  // Seen from the file's common level the value is not there.
  t.At(other);
  box.Load();
  EXPECT_EQ(box.edit()->text().toStdString(), "");
  EXPECT_EQ(box.style(), OptionStyle::unset);
}

TEST(OptionBox, OptionPathsRelativeToTheProjectWhenOnItsFirstFolder) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {"/home/me/proj/obj", "obj"},
      {"/home/me/lib/include/", "../lib/include"},
      {"/home/me/proj", "."},
      {"/usr/include", "/usr/include"},
      {"./", "."},
      {".", "."},
      {"../x/", "../x"},
      {"  rel/dir  ", "rel/dir"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeOptionPathRelative(c.typed, "/home/me/proj"), c.stored) << c.typed;
  EXPECT_TRUE(vString_IsPathRelatedTo("/home/a", "/home/b/c"));
  EXPECT_FALSE(vString_IsPathRelatedTo("/Home/a", "/home/b"));
  EXPECT_FALSE(vString_IsPathRelatedTo("", "/home"));
  EXPECT_FALSE(vString_IsPathRelatedTo("/", "/home"));
}

TEST(OptionBox, PathBoxCommitStoresTheRelativePath) {
  Level t(R"({ "version": 0.2, "moduleName": "p" })");
  auto& box = t.Wire(new PathOptionBox(t.level, "objectsDirectory", &t.parent));
  box.Load();
  box.pathBox()->setPath(QString::fromStdString(t.p.path() + "/build/$(Config)"));
  box.OnPathModified();
  EXPECT_EQ(t.p.project->options()->objectsDirectory(), "build/$(CONFIG)");
  EXPECT_EQ(box.style(), OptionStyle::setHere);
}

TEST(OptionBox, ConfigurationPlatformLevelMergesFromEveryLevel) {
  Level t(R"({ "version": 0.2, "moduleName": "p",
    "options": { "preprocessorDefinitions": [ "A" ] },
    "platforms": [ { "name": "linux", "options": { "preprocessorDefinitions": [ "L" ] } } ],
    "configurations": [ { "name": "Debug", "options": { "preprocessorDefinitions": [ "D" ] },
        "platforms": [ { "name": "linux", "options": { "preprocessorDefinitions": [ "DL" ] } } ] } ],
    "files": [ { "folder": "src", "options": { "preprocessorDefinitions": [ "S" ] }, "files": [ "a.c" ] } ] })");
  auto& box = t.Wire(new StringArrayOptionBox(t.level, "preprocessorDefinitions", &t.parent));
  t.At(t.p.node("a.c"), "Debug", Platform::linux_);
  box.Load();
  EXPECT_EQ(box.GetStrings(), (Strings{"S", "DL", "L", "D", "A"}));
  EXPECT_EQ(box.style(), OptionStyle::inherited);
  box.listBox()->setText("S DL L D A X");
  box.Retrieve();
  ProjectConfig* c = FindNodeConfig(t.p.node("a.c"), "Debug");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(FindPlatformRecord(c->platforms(), "linux")->options()->preprocessorDefinitions, (Strings{"X"}));
  EXPECT_EQ(box.style(), OptionStyle::setHere);
}

}  // namespace
}  // namespace vide::pdialogs

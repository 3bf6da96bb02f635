// The project dialogs' texts fit, at the application font and at 1.5 times
// it: project settings on every page, the node properties of a file, a
// folder and the project, and the new and quick project dialogs.
#include <QTabWidget>

#include <gtest/gtest.h>

#include "project/node.h"
#include "projectview/dialogs/newproject.h"
#include "projectview/dialogs/nodeproperties.h"
#include "projectview/dialogs/projectsettings.h"
#include "settings/idesettings.h"
#include "tests/projectview_dialogs/testhost.h"
#include "tests/settings_dialogs/textfit.h"

namespace vide::pdialogs {
namespace {

using testing::CreatingHost;
using testing::SampleProject;
using testing::TempProject;

std::string Lines(const std::vector<std::string>& problems) {
  std::string all;
  for (const std::string& p : problems) all += "\n  " + p;
  return all;
}

class SettingsHost : public CreatingHost {
 public:
  IDESettings settings;
  const IDESettings* ideSettings() const override { return &settings; }
};

class DialogTextFits : public ::testing::TestWithParam<double> {
 protected:
  textfit::FontScale scale{GetParam()};
};

TEST_P(DialogTextFits, ProjectSettingsOnEveryPage) {
  CreatingHost host;
  TempProject p(SampleProject);
  Workspace ws;
  host.openWorkspace = &ws;
  ProjectSettings d(host);
  d.setProject(p.project.get());
  d.show();
  const auto problems = textfit::ClippedOnEveryPage(d, [&](QTabWidget& tabs, int index) {
    if (&tabs == d.tabs) return d.ShowPage(tabs.widget(index));
    tabs.setCurrentIndex(index);
    return tabs.currentIndex() == index;
  });
  EXPECT_TRUE(problems.empty()) << Lines(problems);
  // A file's settings show the node's caption and the exclusion check box.
  d.ShowPage(d.buildTab);
  d.buildTab->tabControl->setCurrentIndex(0);
  d.setProjectNode(&p.node("main.c"));
  textfit::Settle();
  const auto fileProblems = textfit::Clipped(d);
  EXPECT_TRUE(fileProblems.empty()) << Lines(fileProblems);
}

TEST_P(DialogTextFits, NodePropertiesOfAFileAFolderAndTheProject) {
  for (const char* name : {"main.c", "src", ""}) {
    CreatingHost host;
    TempProject p(SampleProject);
    NodeProperties w(host);
    w.setNode(*name ? &p.node(name) : &p.top());
    w.show();
    const auto problems = textfit::ClippedOnEveryPage(w);
    EXPECT_TRUE(problems.empty()) << (*name ? name : "project") << Lines(problems);
  }
}

TEST_P(DialogTextFits, NewAndQuickProject) {
  SettingsHost host;
  {
    NewProjectDialog d(host);
    d.show();
    const auto problems = textfit::ClippedOnEveryPage(d);
    EXPECT_TRUE(problems.empty()) << "new project" << Lines(problems);
  }
  {
    QuickProjectDialog d(host);
    d.show();
    const auto problems = textfit::ClippedOnEveryPage(d);
    EXPECT_TRUE(problems.empty()) << "quick project" << Lines(problems);
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, DialogTextFits, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return info.param == 1.0 ? std::string("DefaultFont") : std::string("OneAndAHalf");
                         });

}  // namespace
}  // namespace vide::pdialogs

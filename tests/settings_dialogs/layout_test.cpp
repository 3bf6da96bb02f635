// The settings dialogs' texts fit, at the application font and at 1.5 times
// it: the global settings on every page and sub-page, the font picker at its
// smallest, and the compilers detection window.
#include <gtest/gtest.h>

#include "fakes.h"
#include "settings/dialogs/detectiondialog.h"
#include "settings/dialogs/fontpicker.h"
#include "settings/dialogs/globalsettingsdialog.h"
#include "settings/idesettings.h"
#include "tests/settings_dialogs/textfit.h"

namespace vide::dialogs {
namespace {

std::string Lines(const std::vector<std::string>& problems) {
  std::string all;
  for (const std::string& p : problems) all += "\n  " + p;
  return all;
}

class DialogTextFits : public ::testing::TestWithParam<double> {
 protected:
  textfit::FontScale scale{GetParam()};
};

// It opens at least at its least size, 560 × 542, with the face names whole.
TEST_P(DialogTextFits, GlobalSettingsOnEveryPage) {
  vide::testing::TempSettings files;
  vide::testing::ScriptedPrompter prompter;
  GlobalSettingsDialogOptions options;
  options.fontLister = [] {
    return std::vector<FontFaceInfo>{
        {"Mono A", true, true}, {"Nimbus Mono PS Condensed", true, true}, {"Sans B", false, true}};
  };
  options.detect = [](QWidget*) { return nullptr; };
  GlobalSettingsDialog d(*files.context, prompter, nullptr, options);
  d.OnCreate();
  d.show();
  EXPECT_GE(d.width(), 560);
  EXPECT_GE(d.height(), 542);
  EXPECT_GE(d.minimumWidth(), 560);
  EXPECT_GE(d.minimumHeight(), 542);
  const auto problems = textfit::ClippedOnEveryPage(d);
  EXPECT_TRUE(problems.empty()) << Lines(problems);
  // Made as small as it lets itself be, nothing is clipped either.
  d.resize(d.minimumSize());
  const auto smallest = textfit::ClippedOnEveryPage(d);
  EXPECT_TRUE(smallest.empty()) << Lines(smallest);
}

// Wherever the picker is placed, its smallest size still holds its texts.
TEST_P(DialogTextFits, FontPickerAtItsSmallestSize) {
  std::unique_ptr<IDESettings> settings = IDESettings::MakeFresh();
  FontPicker picker(*settings, nullptr, nullptr,
                    [] { return std::vector<FontFaceInfo>{{"Mono A", true, true}, {"Mono B", true, true}}; });
  picker.OnCreate();
  picker.show();
  picker.resize(picker.minimumSizeHint());
  const auto problems = textfit::ClippedOnEveryPage(picker);
  EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST_P(DialogTextFits, CompilersDetection) {
  CompilersDetectionDialog d(nullptr, vardo::sys::Environment{});
  d.compilersList->addItem("GNU Compiler Collection (gcc)");
  d.show();
  const auto problems = textfit::ClippedOnEveryPage(d);
  EXPECT_TRUE(problems.empty()) << Lines(problems);
}

INSTANTIATE_TEST_SUITE_P(Fonts, DialogTextFits, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return info.param == 1.0 ? std::string("DefaultFont") : std::string("OneAndAHalf");
                         });

}  // namespace
}  // namespace vide::dialogs

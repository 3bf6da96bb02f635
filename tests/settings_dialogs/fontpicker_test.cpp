// The font picker: size rows, the fixed pitch filter, choices reported to the
// owner, and nothing live changed by the picker itself.
#include <gtest/gtest.h>

#include "settings/colorscheme.h"
#include "settings/dialogs/fontpicker.h"
#include "settings/idesettings.h"

using namespace vide;
using namespace vide::dialogs;

namespace {

std::vector<FontFaceInfo> FakeFaces() {
  return {{"Mono A", true, true}, {"Sans B", false, true}, {"Mono C", true, true}, {"Hidden Mono", true, false}};
}
std::vector<FontFaceInfo> NoFaces() { return {}; }

struct PickerFixture : ::testing::Test {
  std::unique_ptr<IDESettings> settings = IDESettings::MakeFresh();
  ColorSchemeList schemes = MakeBuiltInColorSchemes();
  int changed = 0;
  std::unique_ptr<FontPicker> Make(FontLister lister = FakeFaces) {
    auto p = std::make_unique<FontPicker>(*settings, schemes[0], nullptr, std::move(lister));
    p->NotifyChanged = [this] { ++changed; };
    p->resize(400, 300);
    return p;
  }
};

}  // namespace

TEST(FontSizes, StoredSizeSelectsTheFirstRowAboveItLessAHalf) {
  struct Case {
    float stored;
    float row;  // 0: no row
  };
  for (Case c : {Case{8, 8.25f}, Case{12, 12}, Case{12.4f, 12}, Case{12.6f, 13}, Case{5, 6}, Case{96, 96}, Case{100, 0}}) {
    const int row = FontSizeRowFor(c.stored);
    if (c.row == 0)
      EXPECT_EQ(row, -1) << c.stored;
    else if (row < 0)
      ADD_FAILURE() << "no row for " << c.stored;
    else
      EXPECT_EQ(FontSizes()[static_cast<size_t>(row)], c.row) << c.stored;
  }
  EXPECT_EQ(FontSizes().size(), 31u);
}

TEST_F(PickerFixture, FixedPitchOnlyListsOnlyAvailableFixedFaces) {
  settings->setCodeEditorFont(std::string_view("Sans B"));
  settings->codeEditorFontSize = 100;
  auto p = Make();
  const int rowBefore = p->sizeBox->currentIndex();
  p->OnCreate();
  EXPECT_EQ(p->listedFaces(), (std::vector<std::string>{"Mono A", "Mono C"}));
  EXPECT_EQ(p->currentFaceRow(), -1);
  EXPECT_EQ(p->faceName(), "Sans B");  // the stored face, although not listed
  EXPECT_EQ(p->sizeBox->currentIndex(), rowBefore);  // 100 selects no row
  EXPECT_EQ(changed, 0);
  EXPECT_FALSE(p->modifiedDocument);
}

TEST_F(PickerFixture, ChoosingASizeShowsThePreviewAtItAndFaceRowsAtMostTwenty) {
  settings->setCodeEditorFont(std::string_view("Mono C"));
  auto p = Make();
  p->OnCreate();
  EXPECT_EQ(p->currentFaceRow(), 1);
  const int row48 = FontSizeRowFor(48);
  p->OnSizeSelected(row48);
  EXPECT_EQ(p->fontSize(), 48.0f);
  EXPECT_EQ(p->preview->font().pointSizeF(), 48.0);
  EXPECT_EQ(p->faceList->item(0)->font().pointSize(), 20);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(p->modifiedDocument);
  // The live settings are the dialog's to change.
  EXPECT_EQ(settings->codeEditorFontSize, 12.0f);
}

TEST_F(PickerFixture, WithoutListedFacesASizeLeavesTheListFontAlone) {
  auto p = Make(NoFaces);
  p->OnCreate();
  const QFont before = p->faceList->font();
  p->OnSizeSelected(FontSizeRowFor(20));
  EXPECT_EQ(p->faceList->font(), before);
  EXPECT_EQ(p->fontSize(), 20.0f);
}

TEST_F(PickerFixture, ChoosingAFaceReportsIt) {
  settings->setCodeEditorFont(std::string_view("Mono A"));
  auto p = Make();
  p->OnCreate();
  p->faceList->setCurrentRow(1);
  EXPECT_EQ(p->faceName(), "Mono C");
  EXPECT_EQ(p->preview->font().family(), "Mono C");
  EXPECT_EQ(changed, 1);
}

TEST_F(PickerFixture, FixedPitchToggleKeepsTheChoiceAndLeavesTheSettingToOk) {
  settings->setCodeEditorFont(std::string_view("Mono A"));
  auto p = Make();
  p->OnCreate();
  p->faceList->setCurrentRow(1);  // Mono C
  p->OnSizeSelected(FontSizeRowFor(14));
  p->fixedPitchBox->click();  // off: every available face
  EXPECT_EQ(p->listedFaces(), (std::vector<std::string>{"Mono A", "Sans B", "Mono C"}));
  EXPECT_EQ(p->faceName(), "Mono C");
  EXPECT_EQ(p->fontSize(), 14.0f);
  EXPECT_EQ(p->currentFaceRow(), 2);
  EXPECT_FALSE(p->fixedPitchOnly());
  EXPECT_TRUE(settings->showFixedPitchFontsOnly);  // not live before OK
}

TEST_F(PickerFixture, PreviewTakesTheSchemeColours) {
  auto p = Make();
  p->OnCreate();
  p->SetPreviewScheme(schemes[1]);
  const Color bg = schemes[1]->codeEditorBG;
  EXPECT_EQ(p->preview->palette().color(QPalette::Base).rgb() & 0xFFFFFF, bg);
  EXPECT_GE(std::string(FontPicker::SampleText()).size(), 300u);
}

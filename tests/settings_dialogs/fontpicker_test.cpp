// The font picker: size rows, the fixed pitch filter, choices reported to the
// owner, and nothing live changed by the picker itself.
#include <gtest/gtest.h>

#include "settings/colorscheme.h"
#include "settings/dialogs/fontpicker.h"
#include "settings/idesettings.h"

using namespace vide;
using namespace vide::dialogs;

namespace {

// The two flags cover both ways a face can drop out. Sans B is hidden only while the fixed pitch
// filter is on; Hidden Mono passes the filter but its second flag is false, so it is expected in
// neither list.
std::vector<FontFaceInfo> FakeFaces() {
  return {{"Mono A", true, true}, {"Sans B", false, true}, {"Mono C", true, true}, {"Hidden Mono", true, false}};
}
std::vector<FontFaceInfo> NoFaces() { return {}; }

// The picker works on these settings directly and its callback captures the fixture, so a picker
// must not outlive the fixture. The tests keep theirs in a local variable.
struct PickerFixture : ::testing::Test {
  std::unique_ptr<IDESettings> settings = IDESettings::MakeFresh();
  ColorSchemeList schemes = MakeBuiltInColorSchemes();
  int changed = 0;
  // OnCreate is left to the test, which can then set the stored font first or look at the picker
  // before it loads. The callback is already in place by then, so a report sent while loading
  // would be counted in `changed` too.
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
  // 12.4 less a half is 11.9, so row 12 is taken; 12.6 gives 12.1 and therefore 13. A stored 5
  // lands on the first row, 6, while 100 gives 99.5, above the last row of 96, and finds none.
  for (Case c : {Case{8, 8.25f}, Case{12, 12}, Case{12.4f, 12}, Case{12.6f, 13}, Case{5, 6}, Case{96, 96}, Case{100, 0}}) {
    const int row = FontSizeRowFor(c.stored);
    // The row is tested for -1 before it indexes the sizes, because the cast to size_t would turn
    // -1 into a huge index.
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
  // Taken before loading, since the check is that a size without a row leaves the box where it
  // stood, wherever that is.
  const int rowBefore = p->sizeBox->currentIndex();
  p->OnCreate();
  EXPECT_EQ(p->listedFaces(), (std::vector<std::string>{"Mono A", "Mono C"}));
  EXPECT_EQ(p->currentFaceRow(), -1);
  EXPECT_EQ(p->faceName(), "Sans B");  // the stored face, although not listed
  EXPECT_EQ(p->sizeBox->currentIndex(), rowBefore);  // 100 selects no row
  // Filling the controls from the settings must not pass for a choice of the user.
  EXPECT_EQ(changed, 0);
  EXPECT_FALSE(p->modifiedDocument);
}

TEST_F(PickerFixture, ChoosingASizeShowsThePreviewAtItAndFaceRowsAtMostTwenty) {
  settings->setCodeEditorFont(std::string_view("Mono C"));
  auto p = Make();
  p->OnCreate();
  // Mono C is third among the fake faces but second in the list, because the filter drops Sans B.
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
  // An empty list has no row whose font could be read, so the font of the list widget itself is
  // compared.
  const QFont before = p->faceList->font();
  p->OnSizeSelected(FontSizeRowFor(20));
  EXPECT_EQ(p->faceList->font(), before);
  EXPECT_EQ(p->fontSize(), 20.0f);
}

TEST_F(PickerFixture, ChoosingAFaceReportsIt) {
  settings->setCodeEditorFont(std::string_view("Mono A"));
  auto p = Make();
  p->OnCreate();
  // Qt signals a row change only when the row really differs. Mono A holds row 0 after loading, so
  // moving to row 1 produces exactly one report.
  p->faceList->setCurrentRow(1);
  EXPECT_EQ(p->faceName(), "Mono C");
  EXPECT_EQ(p->preview->font().family(), "Mono C");
  EXPECT_EQ(changed, 1);
}

TEST_F(PickerFixture, FixedPitchToggleStoresTheFilterAndReloadsTheStoredFont) {
  settings->setCodeEditorFont(std::string_view("Mono A"));
  auto p = Make();
  p->OnCreate();
  p->faceList->setCurrentRow(1);  // Mono C, not kept yet
  p->OnSizeSelected(FontSizeRowFor(14));
  p->SetPreviewScheme(schemes[2]);
  // Face, size and preview scheme chosen above exist only in the picker. The click reloads from
  // the settings, so they fall back to Mono A, 12 and schemes[0], while the filter itself is
  // written to the settings.
  p->fixedPitchBox->click();  // off: every available face
  EXPECT_FALSE(settings->showFixedPitchFontsOnly) << "the filter is stored at once";
  EXPECT_EQ(p->listedFaces(), (std::vector<std::string>{"Mono A", "Sans B", "Mono C"}));
  EXPECT_EQ(p->faceName(), "Mono A") << "the stored face is back";
  EXPECT_EQ(p->fontSize(), 12.0f);
  EXPECT_EQ(FontSizes()[static_cast<size_t>(p->sizeBox->currentIndex())], 12.0f);
  EXPECT_EQ(p->currentFaceRow(), 0);
  EXPECT_EQ(p->previewScheme(), schemes[0]);
  EXPECT_EQ(p->preview->font().family(), "Mono A");
}

TEST_F(PickerFixture, TheCurrentFaceIsSelectedAndAnAliasShowsTheFaceItStandsFor) {
  settings->setCodeEditorFont(std::string_view("Mono C"));
  auto p = Make();
  p->OnCreate();
  ASSERT_EQ(p->currentFaceRow(), 1);
  EXPECT_TRUE(p->faceList->item(1)->isSelected());
  EXPECT_EQ(p->faceList->selectedItems().size(), 1);

  // "monospace" (the default) is no face of the list: its row is the face
  // the system takes for it; the stored name stays until the user chooses.
  settings->setCodeEditorFont(std::string_view("monospace"));
  // The last argument turns a stored name into the face to select. Here only "monospace" is
  // mapped; other names come back as they are.
  auto q = std::make_unique<FontPicker>(*settings, schemes[0], nullptr, FakeFaces,
                                        [](const std::string& face) { return face == "monospace" ? "Mono C" : face; });
  q->OnCreate();
  EXPECT_EQ(q->currentFaceRow(), 1);
  EXPECT_TRUE(q->faceList->item(1)->isSelected());
  EXPECT_EQ(q->faceName(), "monospace");
  // a listed face that the filter hides is not replaced by another
  settings->setCodeEditorFont(std::string_view("Sans B"));
  // Loading the same picker again drops the earlier selection: Sans B resolves to itself and the
  // filter hides it, so no row remains current.
  q->OnCreate();
  EXPECT_EQ(q->currentFaceRow(), -1);
}

TEST(FontSizes, FaceRowHeightFollowsTheSizeAndTheTallestLetter) {
  struct Case {
    float z;
    std::vector<int> letters;
    int height;
  };
  // In the last row the cap is 128, far above the letters, so the tallest one decides: 24 + 5 =
  // 29, here listed first rather than last.
  const Case cases[] = {
      {12, {}, 17},          // no face: the least height
      {6, {30}, 17},         // 2.67 x 6 = 16 caps each face under the least
      {12, {10, 14}, 19},    // the tallest "W" plus 5
      {12, {40}, 32},        // capped at trunc(2.6666667 x 12)
      {48, {24, 20}, 29},
  };
  for (const Case& c : cases) EXPECT_EQ(FaceRowHeight(c.z, c.letters), c.height) << c.z;
}

TEST_F(PickerFixture, FaceRowsTakeTheirHeightFromTheChosenSize) {
  auto p = Make();
  p->OnCreate();
  ASSERT_GT(p->faceList->count(), 0);
  EXPECT_GE(p->faceRowHeight(), 17);
  EXPECT_EQ(p->faceList->item(0)->sizeHint().height(), p->faceRowHeight());
  p->OnSizeSelected(FontSizeRowFor(6));
  EXPECT_EQ(p->faceRowHeight(), 17) << "capped at 16 by the size, so the least height";
  EXPECT_EQ(p->faceList->item(0)->sizeHint().height(), 17);
}

TEST_F(PickerFixture, PreviewTakesTheSchemeColours) {
  auto p = Make();
  p->OnCreate();
  p->SetPreviewScheme(schemes[1]);
  const Color bg = schemes[1]->codeEditorBG;
  // QColor::rgb() carries the alpha in its top byte, 0xFF when opaque; the mask leaves the 24
  // colour bits that codeEditorBG is compared with.
  EXPECT_EQ(p->preview->palette().color(QPalette::Base).rgb() & 0xFFFFFF, bg);
  EXPECT_GE(std::string(FontPicker::SampleText()).size(), 300u);
}

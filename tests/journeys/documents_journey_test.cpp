// A user opens files through File > Open, the same one again and again.
#include "editor/codeeditor.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class DocumentsJourney : public Journey {};

TEST_F(DocumentsJourney, FileOpenOpensTheChosenFileAndBringsItBackWhenChosenAgain) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  CodeEditor* first = Open("hello.c");
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Open("hello.c"), first) << "open number " << i + 2;
    EXPECT_EQ(ActiveEditor(), first);
  }
}

}  // namespace
}  // namespace vide

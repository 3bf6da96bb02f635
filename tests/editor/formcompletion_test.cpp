// Completion and tips in a form file: the runtime's classes are known, an
// override is written when a virtual method is declared, and a method's tip
// names the method.
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "runtime/gui/designinfo.h"
#include "tests/editor/fakes.h"
#include "tests/editor/vxtestutil.h"

namespace vide::test {
namespace {

// Caret 0 is in the body of OnActivate, caret 1 between that method and the class's closing brace.
// Both lines are otherwise empty, so the typed texts bring their own indentation.
const char* const kForm = R"(import "vardo"

class Form1 : Window
{
   Button okButton { caption = $"OK" };

   bool OnActivate(bool active, Window previous, bool * goOnWithActivation, bool direct)
   {
|
      return true;
   }
|
}
)";

// The host and the parser live in the fixture because each editor holds pointers to them; the
// editors are locals of the tests and go first.
class FormCompletion : public ::testing::Test {
 protected:
  // The designable classes are registered before a test opens a form. A failed ASSERT here keeps
  // the test body from running.
  void SetUp() override {
    ASSERT_TRUE(LoadLibraryOnce());
    vardo::gui::RegisterDesignableClasses();
    parser.SetDesignableTest(VxCodeParser::RuntimeClassIsDesignable);
  }
  // Writes the form without its marks to a real file, loads it and puts the cursor at the chosen
  // mark.
  std::unique_ptr<CodeEditor> Open(int caret) {
    const MarkedSource m = StripMarks(kForm);
    const QString path = dir.filePath("form1.vx");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(m.text.data(), static_cast<qint64>(m.text.size()));
    // Closed before loading, so that buffered bytes are in the file when the editor reads it.
    f.close();
    auto e = std::make_unique<CodeEditor>(&host, &parser);
    EXPECT_TRUE(e->LoadFile(path.toStdString()));
    e->resize(700, 500);
    e->show();
    const Caret c = m.carets.at(static_cast<std::size_t>(caret));
    e->editBox->GoToPosition(c.line - 1, c.charPos - 1);
    QCoreApplication::processEvents();
    return e;
  }
  // Sends one key at a time, as a user would, then repaints and runs pending events so that the
  // checks see a settled editor.
  static void Type(CodeEditor& e, const char* text) {
    QTest::keyClicks(e.editBox, text);
    e.editBox->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  static std::vector<std::string> Rows(CodeEditor& e) {
    std::vector<std::string> out;
    for (int i = 0; i < e.memberListBox->count(); ++i) out.push_back(e.memberListBox->item(i)->text().toStdString());
    return out;
  }
  // Compares the whole row, so a longer name that merely contains the word does not count.
  static bool Has(const std::vector<std::string>& rows, const char* row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  }

  QTemporaryDir dir;
  FakeHost host;
  VxCodeParser parser{compilerLibrary()};
};

TEST_F(FormCompletion, TheRuntimeClassesMembersComplete) {
  // The absent names tell the two lists apart: okButton belongs to the form, isDefault to the
  // button.
  struct Case {
    const char* typed;
    std::vector<const char*> expected;
    std::vector<const char*> absent;
  } cases[] = {
      {"      okButton.", {"caption", "position", "isDefault", "NotifyClicked", "Move", "OnActivate"}, {"okButton"}},
      {"      this.", {"caption", "size", "OnCreate", "Move", "okButton"}, {"isDefault"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new editor for each case, so the text typed in one does not disturb the next.
    auto e = Open(0);
    Type(*e, c.typed);
    ASSERT_TRUE(e->memberListVisible);
    const auto rows = Rows(*e);
    for (const char* r : c.expected) EXPECT_TRUE(Has(rows, r)) << r;
    for (const char* r : c.absent) EXPECT_FALSE(Has(rows, r)) << r;
  }
}

// The form declares no Move, so the tip has to come from the runtime's class. Right after the
// parenthesis the first parameter is the bold one.
TEST_F(FormCompletion, AMethodsTipCarriesItsName) {
  auto e = Open(0);
  Type(*e, "      Move(");
  ASSERT_TRUE(e->tipVisible);
  EXPECT_EQ(e->TipText(), "void Move(int dx, int dy)");
  EXPECT_EQ(e->BoldTipText(), "int dx");
  // Ctrl+Shift+Space shows the tip and goes on to the edit box.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
  // Called directly with a hand-made event, so the test can check the return value as well as the
  // tip.
  EXPECT_TRUE(e->OnEditKeyDown(&key));
  EXPECT_TRUE(e->tipVisible);
}

// The opening parenthesis triggers the writing: the parameters and the body with its return are
// filled in around what was typed.
TEST_F(FormCompletion, DeclaringAVirtualMethodWritesItsOverride) {
  auto e = Open(1);
  Type(*e, "   bool OnClose(");
  EXPECT_FALSE(e->memberListVisible);
  const std::string text = e->editBox->Bytes().toStdString();
  EXPECT_NE(text.find("      return true;\n   }\n\n   bool OnClose(bool parentClosing)\n   {\n      \n      return true;\n   }\n}"),
            std::string::npos)
      << text;
  // The caret waits on the body's first line.
  EXPECT_EQ(e->editBox->LineBytes(e->editBox->lineNumber()).toStdString(), "      ");
  // Column 6 is the end of the six spaces, two levels of three, so typing continues at the body's
  // indentation.
  EXPECT_EQ(e->editBox->charPos(), 6);
  // One undo takes the whole override back.
  e->editBox->undo();
  // The declaration typed up to the parenthesis must outlast the undo.
  EXPECT_NE(e->editBox->Bytes().toStdString().find("   bool OnClose("), std::string::npos);
}

}  // namespace
}  // namespace vide::test

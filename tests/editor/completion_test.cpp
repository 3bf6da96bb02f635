// Completion list, parameter tips and typing triggers through the real
// edit box, offscreen.
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "tests/editor/fakes.h"
#include "tests/editor/vxtestutil.h"

namespace vide::test {
namespace {

const char* const kSource = R"(enum Color { red, green, blue };
enum Size { small, large };
class Shape
{
public:
   int x, y;
   Color color;
   virtual void Draw(int depth);
   void Move(int dx, int dy) { x += dx; }
};
class Circle : Shape
{
   int radius;
   void Grow(int by, const char * why) { radius += by; }
};
int Sum(int a, int b) { return a + b; }
int Absolute(int v) { return v; }
void F(Circle c, Circle * p)
{
   Color k;
   int number;
|
}
)";

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadLibraryOnce());
    parser = std::make_unique<VxCodeParser>(compilerLibrary());
  }
  std::unique_ptr<CodeEditor> Open(const char* marked) {
    const MarkedSource m = StripMarks(marked);
    const QString path = dir.filePath("unit.vx");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(m.text.data(), static_cast<qint64>(m.text.size()));
    f.close();
    auto e = std::make_unique<CodeEditor>(&host, parser.get());
    EXPECT_TRUE(e->LoadFile(path.toStdString()));
    e->resize(700, 500);
    e->show();
    if (!m.carets.empty()) e->editBox->GoToPosition(m.carets[0].line - 1, m.carets[0].charPos - 1);
    QCoreApplication::processEvents();
    return e;
  }
  static void Type(CodeEditor& e, const char* text) {
    QTest::keyClicks(e.editBox, text);
    QCoreApplication::processEvents();
  }
  static void Key(CodeEditor& e, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(e.editBox, key, mods);
    QCoreApplication::processEvents();
  }
  static std::string Line(CodeEditor& e) {
    return e.editBox->LineBytes(e.editBox->lineNumber()).toStdString();
  }
  static std::vector<std::string> Rows(CodeEditor& e) {
    std::vector<std::string> out;
    for (int i = 0; i < e.memberListBox->count(); ++i) out.push_back(e.memberListBox->item(i)->text().toStdString());
    return out;
  }

  QTemporaryDir dir;
  FakeHost host;
  std::unique_ptr<VxCodeParser> parser;
};

TEST_F(Completion, DotListsTheMembersOfTheClassAndItsBases) {
  auto e = Open(kSource);
  Type(*e, "   c.");
  ASSERT_TRUE(e->memberListVisible);
  EXPECT_EQ(Rows(*e), (std::vector<std::string>{"color", "Draw", "Grow", "Move", "radius", "x", "y"}));
}

}  // namespace
}  // namespace vide::test

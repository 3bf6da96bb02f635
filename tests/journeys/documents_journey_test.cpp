// A user opens files through File > Open, the same one again and again,
// chooses what a file is opened as, goes between maximised documents and
// closes some of them.
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMdiSubWindow>

#include "editor/codeeditor.h"
#include "shell/ideworkspace.h"
#include "shell/viewers/modelview.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

// Drives a running IDE by menu choices, keys and dialog answers, then checks which document
// windows exist, what they hold and how they are titled. The tests write their files before
// starting the IDE, and an answer to a dialog is set up before the menu choice that brings the
// dialog up. Editors are compared by pointer, so a second editor on the same file would be
// noticed.
class DocumentsJourney : public Journey {
 protected:
  // The duck the build made, under another name.
  void CopyDuck(const QString& as) {
    const QString duck = QString(VARDO_BUILD_ROOT) + "/samples/3D/Pelomir/models/duck/duck.3DS";
    // QFile::copy does not overwrite, so a file left under this name would make the copy fail.
    QFile::remove(Path(as));
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_TRUE(QFile::copy(duck, Path(as))) << duck.toStdString();
  }
  QWidget* FrontDocument() const { return IDEWorkSpace::WidgetOf(ide().CurrentWindow()); }
};

TEST_F(DocumentsJourney, FileOpenOpensTheChosenFileAndBringsItBackWhenChosenAgain) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  CodeEditor* first = Open("hello.c");
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 4; ++i) {
    // The open before the loop was number 1, so i = 0 reports number 2 and i = 3 number 5.
    EXPECT_EQ(Open("hello.c"), first) << "open number " << i + 2;
    EXPECT_EQ(ActiveEditor(), first);
  }
}

TEST_F(DocumentsJourney, FileOpenOffersItsFiltersAndOpensAFileAsTheChosenType) {
  WriteFile("mesh.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  WriteFile("code.obj", "v 0 0 0\n");
  CopyDuck("duck.3ds");
  CopyDuck("duck.model");
  ASSERT_TRUE(Start());

  QStringList filters, types;
  OnNextDialog([&](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    auto* filterBox = dialog->findChild<QComboBox*>("fileTypeCombo");
    auto* typeBox = dialog->findChild<QComboBox*>("openAsBox");
    // The boxes are found by object name, and a dialog lacking either is turned down before the
    // pointers are used.
    if (!files || !filterBox || !typeBox) return false;
    for (int i = 0; i < filterBox->count(); ++i) filters << filterBox->itemText(i);
    for (int i = 0; i < typeBox->count(); ++i) types << typeBox->itemText(i);
    // Rejected, so that no document opens; the empty window list expected below rests on this.
    files->reject();
    return true;
  });
  Choose("File/Open...");
  EXPECT_EQ(filters, (QStringList{"C/C++/Vx Files (*.vx, *.vxh, *.c, *.cpp, *.cc, *.cxx, *.h, *.hpp, *.hh, *.hxx)",
                                  "Header Files for Vx/C/C++ (*.vxh, *.h, *.hpp, *.hh, *.hxx)",
                                  "C/C++/Vx Source Files (*.vx, *.c, *.cpp, *.cc, *.cxx)",
                                  "Text files (*.txt, *.text, *.nfo, *.info)",
                                  "Web files (*.html, *.htm, *.xhtml, *.css, *.php, *.js, *.jsi, *.rb, *.xml)",
                                  "Image Files (*.jpg, *.jpeg, *.bmp, *.pcx, *.png, *.gif)",
                                  "3D Studio Model Files (*.3ds)", "All files"}));
  EXPECT_EQ(types, (QStringList{"Based on extension", "Text", "Image", "3D Studio Model"}));
  EXPECT_TRUE(ide().subWindowList().isEmpty());

  // The type chosen decides, whatever the extension says.
  struct Case {
    const char* file;
    // Has to be the text of an entry in the "open as" list checked above.
    const char* openAs;
    const char* shown;
  } cases[] = {
      {"mesh.obj", "Text", "text"},
      {"code.obj", "Based on extension", "code"},
      {"duck.3ds", "3D Studio Model", "model"},
      {"duck.model", "3D Studio Model", "model"},
  };
  for (const Case& c : cases) {
    // The answer comes first, since the menu choice brings up the dialog that uses it.
    ChooseFile(c.file, c.openAs);
    Choose("File/Open...");
    QWidget* front = FrontDocument();
    // Stays "nothing" when there is no front widget, when it is of another kind, or when a model
    // view has no model loaded. An editor counts as "text" or "code" by its noParsing flag, so
    // mesh.obj opened as Text must have it set.
    QString shown = "nothing";
    if (auto* editor = qobject_cast<CodeEditor*>(front))
      shown = editor->noParsing ? "text" : "code";
    else if (auto* model = qobject_cast<ModelView*>(front); model && model->scene().HasModel())
      shown = "model";
    EXPECT_EQ(shown, c.shown) << c.file << " as " << c.openAs;
  }
  EXPECT_TRUE(TextOf(Editor("mesh.obj")).startsWith("v 0 0 0\n"));
  ASSERT_TRUE(Exit());
}

TEST_F(DocumentsJourney, ClosingOneOfThreeMaximisedDocumentsLeavesTheOthersMaximised) {
  // Only the first letter of the name goes in, so one.c holds "int o;".
  for (const char* f : {"one.c", "two.c", "three.c", "four.c"}) WriteFile(f, std::string("int ") + f[0] + ";\n");
  ASSERT_TRUE(Start());
  for (const char* f : {"one.c", "two.c", "three.c"}) ASSERT_NE(Open(f), nullptr) << f;
  // Every document the user brings to the front (Window > Next) fills the area.
  auto expectMaximised = [&](const char* after) {
    // One key press for each window: with three open, three are checked and the last press leads
    // back to the first.
    for (int i = 0; i < ide().subWindowList().size(); ++i) {
      QMdiSubWindow* front = ide().CurrentWindow();
      ASSERT_NE(front, nullptr) << after;
      EXPECT_TRUE(front->isMaximized()) << front->windowTitle().toStdString() << " after " << after;
      // The maximised state alone does not prove that the window fills the area, so the sizes are
      // compared too.
      EXPECT_EQ(front->size(), ide().viewport()->size()) << front->windowTitle().toStdString() << " after " << after;
      Key(Qt::Key_F6);
    }
  };
  expectMaximised("opening three");

  // Closed from the menu, with Ctrl+F4, and once more after another opens.
  Choose("File/Close");
  EXPECT_EQ(ide().subWindowList().size(), 2);
  expectMaximised("File > Close");
  // Brings one.c to the front, so that Ctrl+F4 closes it and two.c is the one left.
  ClickInto(Editor("one.c"), 1);
  Key(QKeySequence("Ctrl+F4"));
  ASSERT_EQ(ide().subWindowList().size(), 1);
  expectMaximised("Ctrl+F4");
  ASSERT_NE(Open("four.c"), nullptr);
  Key(QKeySequence("Ctrl+F4"));
  ASSERT_EQ(ide().subWindowList().size(), 1);
  expectMaximised("a close after an open");
  // The counts above do not tell which document survived; this does.
  EXPECT_NE(Editor("two.c"), nullptr);

  // Restored, a document is a window that shows its text, not a title bar.
  ASSERT_NE(Open("four.c"), nullptr);
  ide().CurrentWindow()->showNormal();
  // The bound follows the font: at a height of 16 pixels a window must be taller than 64.
  for (QMdiSubWindow* w : ide().subWindowList())
    EXPECT_GT(w->height(), 4 * w->widget()->fontMetrics().height()) << w->windowTitle().toStdString();
  ASSERT_TRUE(Exit());
}

TEST_F(DocumentsJourney, WindowsListsTheDocumentsByNameWithTheirModifiedMarks) {
  WriteFile("left.c", "int left;\n");
  WriteFile("right.c", "int right;\n");
  ASSERT_TRUE(Start());
  CodeEditor* left = Open("left.c");
  CodeEditor* right = Open("right.c");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  ClickInto(left, 1);
  Type("/* edited */ ");
  QStringList listed;
  auto chooseFromList = [&](const QString& name) {
    // The name is copied into the handler, while the list is written back through a reference.
    OnNextDialog([&listed, name](QDialog* dialog) {
      auto* list = qobject_cast<QInputDialog*>(dialog);
      // The match is exact, so a modified document is found only with its star: "left.c" does not
      // match "left.c*".
      if (!list || list->comboBoxItems().indexOf(name) < 0) return false;
      listed = list->comboBoxItems();
      list->setTextValue(name);
      list->accept();
      return true;
    });
    Choose("Window/Windows...");
  };
  chooseFromList("right.c");
  EXPECT_EQ(listed, (QStringList{TitleOf(left), TitleOf(right)}));
  // The literal names pin down the titles themselves, which the comparison with TitleOf leaves
  // open.
  EXPECT_EQ(listed, (QStringList{"left.c*", "right.c"}));
  EXPECT_EQ(ActiveEditor(), right);
  // Saved, the mark goes from the list too.
  ClickInto(left, 1);
  Key(QKeySequence("Ctrl+S"));
  // If no list were shown, the earlier "left.c*" would still be held and the next check would
  // fail.
  chooseFromList("right.c");
  EXPECT_EQ(listed, (QStringList{"left.c", "right.c"}));
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide

// A user designs a form: a new form added to the project, a button placed
// from the toolbox and moved with the mouse, its caption set in the sheet,
// a handler for its click written, and the code following every step.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <iostream>

#include "editor/codeeditor.h"
#include "projectview/dialogs/newproject.h"
#include "settings/dialogs/dialogcommon.h"
#include "editor/designer/designer.h"
#include "editor/editbox.h"
#include "editor/formeditor.h"
#include "editor/sheet/sheet.h"
#include "editor/sheet/toolbox.h"
#include "runtime/gui/windowdesigner.h"
#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "tests/journeys/journey.h"
#include "vx/core/parser.h"

namespace vide {
namespace {

namespace gui = vardo::gui;

class DesignerJourney : public Journey {
 protected:
  Designer* ActiveDesigner() const {
    QMdiSubWindow* w = ide().activeSubWindow();
    return w ? dynamic_cast<Designer*>(w->widget()) : nullptr;
  }
  gui::WindowDesigner* Form(Designer* d) const {
    return d ? dynamic_cast<gui::WindowDesigner*>(d->classDesigner()) : nullptr;
  }
  bool FormShown() const { return ActiveDesigner() && Form(ActiveDesigner()) && Form(ActiveDesigner())->form(); }
  // Add New Form on the project's row, as the user does; true once its designer shows the form.
  bool AddNewFormFromTheTree() {
    ClickPopupItem(RightClickRow(Row(RowLabels().front())), "Add New Form...");
    return WaitFor([&] { return FormShown(); }, 20);
  }
  Sheet& TheSheet() const { return *dynamic_cast<Sheet*>(ide().sheet); }
  ToolBox& TheToolBox() const { return *dynamic_cast<ToolBox*>(ide().toolBox); }
  static std::string Code(CodeEditor* e) { return e->editBox->Bytes().toStdString(); }
  QTreeWidgetItem* PropertyRow(const QString& name) const {
    for (QTreeWidgetItemIterator it(TheSheet().propertyList); *it; ++it)
      if ((*it)->text(0) == name && (*it)->parent() && !(*it)->parent()->parent()) return *it;
    for (QTreeWidgetItemIterator it(TheSheet().propertyList); *it; ++it)
      if ((*it)->text(0) == name) return *it;
    return nullptr;
  }
  // Edits a sheet cell as the user does: the value cell clicked, the text typed, Enter.
  void EditCell(QTreeWidgetItem* row, const QString& text) {
    QTreeWidget* list = TheSheet().propertyList;
    list->scrollToItem(row);
    list->setCurrentItem(row, 1);
    Settle();
    // A row that becomes current opens its editor by itself.
    if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
      list->editItem(row, 1);
      Settle();
    }
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr) << "no editor in the cell";
    line->selectAll();
    Type(text);
    Key(Qt::Key_Return);
  }
  // The example workspace opened and a new form added from the tree: its designer in front.
  void StartWithANewForm(Designer** designer, CodeEditor** editor) {
    CopyTree("examples");
    ASSERT_TRUE(Start({"hello.vws"}));
    ASSERT_TRUE(AddNewFormFromTheTree());
    *designer = ActiveDesigner();
    *editor = Editor("form1.vx");
    ASSERT_NE(*editor, nullptr);
  }
  // A toolbox class double-clicked, as the user does; returns once `written` is in the code.
  void DoubleClickTool(const QString& name, CodeEditor* editor, const std::string& written) {
    QAbstractButton* tool = nullptr;
    for (QAbstractButton* b : TheToolBox().buttons())
      if (b->text() == name) tool = b;
    ASSERT_NE(tool, nullptr) << "no toolbox button " << name.toStdString();
    DoubleClick(tool, tool->rect().center());
    ASSERT_TRUE(WaitFor([&] { return Code(editor).find(written) != std::string::npos; }, 10)) << Code(editor);
  }
  // The object of the form's class named so in the last parse; null when none.
  static gui::ObjectInfo* Object(CodeEditor* e, const std::string& name) {
    for (const auto& o : e->parseResult()->classes.at(0)->instances)
      if (o->name == name) return o.get();
    return nullptr;
  }
  // The point of the form where the object's preview is, as the user sees it.
  QPoint On(Designer* d, CodeEditor* e, const std::string& name) const {
    gui::ObjectInfo* o = Object(e, name);
    QWidget* preview = o ? Form(d)->PreviewOf(o) : nullptr;
    EXPECT_NE(preview, nullptr) << name;
    return preview ? preview->geometry().center() : QPoint();
  }
  static std::string At(int x, int y) { return "position = { " + std::to_string(x) + ", " + std::to_string(y) + " }"; }
  static bool Parses(const std::string& text) {
    auto ast = vx::ParseSource(text);
    for (const auto& e : ast->errors) ADD_FAILURE() << e.message << " at " << e.loc.start.line << ":" << e.loc.start.charPos;
    return ast->errors.empty();
  }
};

TEST_F(DesignerJourney, AFormIsDesignedWithTheMouseTheSheetAndTheToolboxAndTheCodeFollows) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_NE(projectView(), nullptr);

  // Add New Form: the file is made with the form's class, the designer shows an empty form.
  ASSERT_FALSE(RowLabels().isEmpty());
  QMenu* popup = RightClickRow(Row(RowLabels().front()));
  ClickPopupItem(popup, "Add New Form...");
  ASSERT_TRUE(WaitFor([&] { return FormShown(); }, 20));
  ASSERT_TRUE(QFileInfo::exists(Path("form1.vx")));
  EXPECT_NE(ReadFile("form1.vx").find("class Form1 : Window"), std::string::npos) << ReadFile("form1.vx");
  EXPECT_NE(Row("form1.vx"), nullptr) << RowLabels().join(", ").toStdString();
  CodeEditor* editor = Editor("form1.vx");
  ASSERT_NE(editor, nullptr);
  Designer* designer = ActiveDesigner();
  EXPECT_TRUE(Form(designer)->form()->isVisible());
  EXPECT_TRUE(editor->parseResult()->classes.at(0)->instances.empty());
  EXPECT_TRUE(TheSheet().isVisible());
  EXPECT_EQ(TheSheet().dropBox->currentText().trimmed(), "Form1");
  Screenshot(&app().mainFrame(), "designer_empty");

  // A button from the toolbox, placed where the form is clicked.
  ASSERT_TRUE(TheToolBox().isVisible());
  QAbstractButton* buttonTool = nullptr;
  for (QAbstractButton* b : TheToolBox().buttons())
    if (b->text() == "Button") buttonTool = b;
  ASSERT_NE(buttonTool, nullptr) << TheToolBox().buttons().size();
  Click(buttonTool, buttonTool->rect().center());
  EXPECT_TRUE(buttonTool->isChecked());
  Click(Form(ActiveDesigner())->form(), QPoint(40, 60));
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("Button button1") != std::string::npos; }, 10)) << Code(editor);
  EXPECT_NE(Code(editor).find("   Button button1 { position = { 40, 60 } };"), std::string::npos) << Code(editor);
  EXPECT_TRUE(TheToolBox().buttons().front()->isChecked());  // back on the pointer
  std::vector<std::string> steps{Code(editor)};

  // Moved with the mouse.
  gui::WindowDesigner* form = Form(ActiveDesigner());
  ASSERT_NE(form, nullptr);
  gui::ObjectInfo* button = editor->selected;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->name, "button1");
  QWidget* preview = form->PreviewOf(button);
  ASSERT_NE(preview, nullptr);
  const QPoint grip = preview->geometry().center();
  Drag(form->form(), grip, grip + QPoint(30, 20));
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("position = { 70, 80 }") != std::string::npos; }, 10)) << Code(editor);
  steps.push_back(Code(editor));

  // The caption set in the sheet.
  ASSERT_EQ(TheSheet().dropBox->currentText().trimmed(), "button1");
  QTreeWidgetItem* caption = PropertyRow("caption");
  ASSERT_NE(caption, nullptr);
  EditCell(caption, "OK");
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("caption = $\"OK\"") != std::string::npos; }, 10)) << Code(editor);
  steps.push_back(Code(editor));
  Screenshot(&app().mainFrame(), "designer_button");

  // A new method for its click, from the sheet's method page: the caret lands in its body.
  Click(TheSheet().methodsButton, TheSheet().methodsButton->rect().center());
  QTreeWidgetItem* clicked = nullptr;
  for (int i = 0; i < TheSheet().methodList->topLevelItemCount(); ++i)
    if (TheSheet().methodList->topLevelItem(i)->text(0) == "NotifyClicked") clicked = TheSheet().methodList->topLevelItem(i);
  ASSERT_NE(clicked, nullptr);
  QTreeWidget* methods = TheSheet().methodList;
  DoubleClick(methods->viewport(), methods->visualItemRect(clicked).center());
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("bool NotifyClicked(") != std::string::npos; }, 10)) << Code(editor);
  ASSERT_TRUE(WaitFor([&] { return ActiveEditor() == editor; }, 10));
  const std::string withMethod = Code(editor);
  EXPECT_NE(withMethod.find("      bool NotifyClicked(Button button, int x, int y, Modifiers mods)\n      {\n\n"
                            "         return true;\n      }"),
            std::string::npos)
      << withMethod;
  {
    // The caret stands on the body's empty first line.
    const int bodyLine = static_cast<int>(std::count(withMethod.begin(), withMethod.begin() + static_cast<std::ptrdiff_t>(withMethod.find("         return true;")), '\n'));
    EXPECT_EQ(CaretLine(editor), bodyLine) << withMethod;
  }
  steps.push_back(withMethod);

  // In the code: every step is there and the file parses.
  for (const char* piece : {"class Form1 : Window", "Button button1", "position = { 70, 80 }", "caption = $\"OK\"",
                            "bool NotifyClicked(Button button, int x, int y, Modifiers mods)"})
    EXPECT_NE(withMethod.find(piece), std::string::npos) << piece;
  EXPECT_TRUE(Parses(withMethod)) << withMethod;

  // Undo steps back one change at a time, redo forward again.
  editor->setFocus();
  for (std::size_t i = steps.size() - 1; i > 0; --i) {
    Key(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(Code(editor), steps[i - 1]) << "undo to step " << i - 1;
  }
  for (std::size_t i = 1; i < steps.size(); ++i) {
    Key(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(Code(editor), steps[i]) << "redo to step " << i;
  }
  Screenshot(&app().mainFrame(), "designer_code");

  // A name that clashes is refused with a message and the code keeps every byte.
  Choose("View/View Designer");
  ASSERT_TRUE(WaitFor([&] { return ActiveDesigner() == designer && Form(designer) && Form(designer)->form(); }, 10));
  Click(TheSheet().propertiesButton, TheSheet().propertiesButton->rect().center());
  ASSERT_EQ(TheSheet().dropBox->currentText().trimmed(), "button1");
  const std::string beforeClash = Code(editor);
  Answer("OK");
  EditCell(PropertyRow("name"), "size");  // the form's own property
  ASSERT_TRUE(WaitFor([&] { return !MessagesSeen().isEmpty(); }, 10));
  EXPECT_TRUE(MessagesSeen().back().contains("already used")) << MessagesSeen().join(" | ").toStdString();
  EXPECT_EQ(Code(editor), beforeClash);
  EXPECT_EQ(TheSheet().dropBox->currentText().trimmed(), "button1");

  // A hand edit of the caption in the code: the form and the sheet show it.
  Choose("View/View Code");
  ASSERT_TRUE(WaitFor([&] { return ActiveEditor() == editor; }, 10));
  const std::string code = Code(editor);
  const std::size_t at = code.find("$\"OK\"");
  ASSERT_NE(at, std::string::npos);
  editor->editBox->SetCaretPos(static_cast<int>(at) + 2);
  for (int i = 0; i < 2; ++i) Key(Qt::Key_Delete);
  Type("Go");
  ASSERT_NE(Code(editor).find("$\"Go\""), std::string::npos) << Code(editor);
  Choose("View/View Designer");
  ASSERT_TRUE(WaitFor([&] { return ActiveDesigner() == designer && Form(designer) && Form(designer)->form(); }, 10));
  gui::ObjectInfo* edited = nullptr;
  for (const auto& o : editor->parseResult()->classes.at(0)->instances)
    if (o->name == "button1") edited = o.get();
  ASSERT_NE(edited, nullptr);
  auto* shownButton = qobject_cast<QPushButton*>(Form(designer)->PreviewOf(edited));
  ASSERT_NE(shownButton, nullptr);
  EXPECT_EQ(shownButton->text(), "Go");
  ASSERT_EQ(TheSheet().dropBox->currentText().trimmed(), "button1");
  EXPECT_EQ(PropertyRow("caption")->text(1), "Go");
  Screenshot(&app().mainFrame(), "designer_sheet");
  Screenshot(TheSheet().widget(), "sheet");
  Screenshot(TheToolBox().widget(), "toolbox");
  Screenshot(designer, "form");

  // Moved with the mouse, then deleted with the next key: its code is gone.
  QWidget* surface = Form(designer)->form();
  const QPoint from = Form(designer)->PreviewOf(edited)->geometry().center();
  Drag(surface, from, from + QPoint(10, 10));
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("position = { 80, 90 }") != std::string::npos; }, 10)) << Code(editor);
  Key(Qt::Key_Delete);
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("button1") == std::string::npos; }, 10)) << Code(editor);
  EXPECT_EQ(Code(editor).find("NotifyClicked"), std::string::npos) << Code(editor);
  EXPECT_TRUE(Parses(Code(editor))) << Code(editor);
  EXPECT_TRUE(editor->parseResult()->classes.at(0)->instances.empty());

  // Saved, the file on disk is the code.
  editor->MenuFileSave();
  EXPECT_EQ(ReadFile("form1.vx"), Code(editor));
}

// The toolbox's button dragged onto the form drops its class where the
// mouse is released; the sheet and the designer select together; F8 goes
// between the designer and the code.
TEST_F(DesignerJourney, AToolboxClassIsDraggedOntoTheFormAndTheSelectionFollowsTheSheet) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_TRUE(AddNewFormFromTheTree());
  Designer* designer = ActiveDesigner();
  CodeEditor* editor = Editor("form1.vx");
  ASSERT_NE(editor, nullptr);

  QAbstractButton* labelTool = nullptr;
  for (QAbstractButton* b : TheToolBox().buttons())
    if (b->text() == "Label") labelTool = b;
  ASSERT_NE(labelTool, nullptr);
  QWidget* surface = Form(designer)->form();
  const QPoint drop = labelTool->mapFromGlobal(surface->mapToGlobal(QPoint(100, 150)));
  // The button keeps the mouse while it is held: the release arrives there, over the form.
  QTest::mousePress(labelTool, Qt::LeftButton, {}, labelTool->rect().center());
  QTest::mouseMove(labelTool, drop);
  QTest::mouseRelease(labelTool, Qt::LeftButton, {}, drop);
  Settle();
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("Label label1 { position = { 100, 150 } };") != std::string::npos; }, 10))
      << Code(editor);

  // Chosen in the sheet's drop box: the designer selects it, and the other way round.
  QComboBox* box = TheSheet().dropBox;
  ASSERT_EQ(box->currentText().trimmed(), "label1");
  const int formRow = box->findText("Form1", Qt::MatchEndsWith);
  ASSERT_GE(formRow, 0);
  box->setCurrentIndex(formRow);
  emit box->activated(formRow);
  Settle();
  ASSERT_NE(Form(designer)->selected(), nullptr);
  EXPECT_TRUE(Form(designer)->selected()->isClass());
  gui::ObjectInfo* label = nullptr;
  for (const auto& o : editor->parseResult()->classes.at(0)->instances) label = o.get();
  ASSERT_NE(label, nullptr);
  Click(Form(designer)->form(), Form(designer)->PreviewOf(label)->geometry().center());
  EXPECT_EQ(TheSheet().dropBox->currentText().trimmed(), "label1");

  // F8: the code, and back to the designer.
  Key(Qt::Key_F8);
  ASSERT_TRUE(WaitFor([&] { return ActiveEditor() == editor; }, 10));
  Key(Qt::Key_F8);
  ASSERT_TRUE(WaitFor([&] { return ActiveDesigner() == designer; }, 10));
}

// Saving with the designer in front saves the form's file, by key and by
// the main File menu, as it does from the code.
TEST_F(DesignerJourney, CtrlSAndFileSaveInTheDesignerSaveTheFormsFile) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_TRUE(AddNewFormFromTheTree());
  Designer* designer = ActiveDesigner();
  CodeEditor* editor = Editor("form1.vx");
  ASSERT_NE(editor, nullptr);
  // The designer's File items stand behind the main window's: no menu bar of its own.
  for (QMenuBar* bar : designer->findChildren<QMenuBar*>()) EXPECT_FALSE(bar->isVisible());

  QAbstractButton* buttonTool = nullptr;
  for (QAbstractButton* b : TheToolBox().buttons())
    if (b->text() == "Button") buttonTool = b;
  ASSERT_NE(buttonTool, nullptr);
  Click(buttonTool, buttonTool->rect().center());
  Click(Form(designer)->form(), QPoint(40, 60));
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("Button button1") != std::string::npos; }, 10));
  EXPECT_TRUE(editor->IsModified());
  Click(Form(designer)->form(), QPoint(200, 200));  // the form itself, the designer in front
  ASSERT_EQ(ActiveDesigner(), designer);
  Key(QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_NE(ReadFile("form1.vx").find("Button button1"), std::string::npos) << ReadFile("form1.vx");
  EXPECT_FALSE(editor->IsModified());

  // The toolbox shows its buttons anew for the saved file: the one on screen now.
  for (QAbstractButton* b : TheToolBox().buttons())
    if (b->text() == "Button") buttonTool = b;
  Click(buttonTool, buttonTool->rect().center());
  Click(Form(designer)->form(), QPoint(40, 120));
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("Button button2") != std::string::npos; }, 10));
  ASSERT_EQ(ActiveDesigner(), designer);
  Choose("File/Save");
  ASSERT_TRUE(WaitFor([&] { return ReadFile("form1.vx").find("Button button2") != std::string::npos; }, 10))
      << ReadFile("form1.vx");
  EXPECT_FALSE(editor->IsModified());
}

// The keys the user presses in a row on the form each reach it, every one
// written back before the next: a double-click on the toolbox adds a
// button at once, Right three times moves it three pixels, a drag and then
// Delete removes it; a new label, which draws nothing itself, shows where it
// stands and is picked by a click.
TEST_F(DesignerJourney, KeysInARowReachTheFormAfterEveryWriteBack) {
  Designer* designer = nullptr;
  CodeEditor* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithANewForm(&designer, &editor));
  const gui::Size form = editor->parseResult()->classes.at(0)->instance->size();

  // Double-clicked in the toolbox: a button in the middle of the form, selected.
  const int x = (form.w - 80) / 2, y = (form.h - 21) / 2;
  ASSERT_NO_FATAL_FAILURE(DoubleClickTool("Button", editor, "Button button1 { " + At(x, y) + " };"));
  EXPECT_EQ(TheSheet().dropBox->currentText().trimmed(), "button1");
  EXPECT_TRUE(TheToolBox().buttons().front()->isChecked());  // back on the pointer
  ASSERT_EQ(ActiveDesigner(), designer);

  // Clicked, then Right three times.
  Click(Form(designer)->form(), On(designer, editor, "button1"));
  for (int i = 1; i <= 3; ++i) {
    Key(Qt::Key_Right);
    ASSERT_TRUE(WaitFor([&] { return Code(editor).find(At(x + i, y)) != std::string::npos; }, 10))
        << "Right " << i << ":\n" << Code(editor);
    EXPECT_FALSE(editor->form().writeBackPending());
  }
  EXPECT_EQ(TheSheet().dropBox->currentText().trimmed(), "button1");

  // Dragged, then Delete.
  const QPoint grip = On(designer, editor, "button1");
  Drag(Form(designer)->form(), grip, grip + QPoint(20, 10));
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find(At(x + 23, y + 10)) != std::string::npos; }, 10)) << Code(editor);
  Key(Qt::Key_Delete);
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find("button1") == std::string::npos; }, 10)) << Code(editor);
  EXPECT_TRUE(Parses(Code(editor))) << Code(editor);

  // A new label: no caption, yet its place is drawn on the form and a click there picks it.
  ASSERT_NO_FATAL_FAILURE(DoubleClickTool("Label", editor, "Label label1 {"));
  Click(Form(designer)->form(), QPoint(form.w - 10, form.h - 10));  // the form itself
  ASSERT_EQ(TheSheet().dropBox->currentText().trimmed(), "Form1");
  const QRect label = Form(designer)->PreviewOf(Object(editor, "label1"))->geometry();
  const QImage shown = Form(designer)->form()->grab().toImage();
  const QRgb background = shown.pixel(label.left() - 8, label.center().y());
  int drawn = 0;
  for (int i = label.left(); i <= label.right(); ++i) drawn += shown.pixel(i, label.top()) != background;
  for (int i = label.top(); i <= label.bottom(); ++i) drawn += shown.pixel(label.left(), i) != background;
  EXPECT_GT(drawn, (label.width() + label.height()) / 3) << "the new label cannot be seen";
  Screenshot(designer, "designer_new_label");
  Click(Form(designer)->form(), label.center());
  EXPECT_EQ(TheSheet().dropBox->currentText().trimmed(), "label1");
  ASSERT_NE(Form(designer)->selected(), nullptr);
  EXPECT_EQ(Form(designer)->selected()->name, "label1");
  // The keys move it too.
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find(At(label.x(), label.y() + 1)) != std::string::npos; }, 10))
      << Code(editor);
}

// Undo and Redo with the designer in front step through the form's changes
// in its code, by key and by the Edit menu, and the form follows.
TEST_F(DesignerJourney, UndoAndRedoInTheDesignerUndoTheLastFormChange) {
  Designer* designer = nullptr;
  CodeEditor* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithANewForm(&designer, &editor));
  const std::string empty = Code(editor);
  ASSERT_NO_FATAL_FAILURE(DoubleClickTool("Button", editor, "Button button1"));
  const std::string added = Code(editor);
  Click(Form(designer)->form(), On(designer, editor, "button1"));
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return Code(editor) != added; }, 10));
  const std::string moved = Code(editor);
  const gui::Point movedTo = Object(editor, "button1")->instance->position();
  ASSERT_EQ(ActiveDesigner(), designer);
  EXPECT_TRUE(Enabled("Edit/Undo"));
  EXPECT_TRUE(Enabled("Edit/Redo"));

  struct Step {
    std::function<void()> act;
    const char* what;
    const std::string* code;
  } steps[] = {{[&] { Key(QKeySequence(Qt::CTRL | Qt::Key_Z)); }, "Ctrl+Z", &added},
               {[&] { Key(QKeySequence(Qt::CTRL | Qt::Key_Z)); }, "Ctrl+Z", &empty},
               {[&] { Key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)); }, "Ctrl+Shift+Z", &added},
               {[&] { Key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)); }, "Ctrl+Shift+Z", &moved},
               {[&] { Choose("Edit/Undo"); }, "Edit > Undo", &added},
               {[&] { Choose("Edit/Redo"); }, "Edit > Redo", &moved}};
  for (const Step& step : steps) {
    step.act();
    ASSERT_TRUE(WaitFor([&] { return Code(editor) == *step.code; }, 10)) << step.what << ":\n" << Code(editor);
    ASSERT_EQ(ActiveDesigner(), designer) << step.what;
    // The form shows what the code says.
    gui::ObjectInfo* button = Object(editor, "button1");
    ASSERT_EQ(button != nullptr, step.code != &empty) << step.what;
    if (!button) continue;
    QWidget* preview = Form(designer)->PreviewOf(button);
    ASSERT_NE(preview, nullptr) << step.what;
    EXPECT_EQ(preview->pos() == QPoint(movedTo.x, movedTo.y), step.code == &moved) << step.what;
  }
  // The keys still reach the form after all that.
  Click(Form(designer)->form(), On(designer, editor, "button1"));
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return Code(editor).find(At(movedTo.x - 1, movedTo.y)) != std::string::npos; }, 10))
      << Code(editor);
}

// The form's modified mark follows its code's, wherever the undo is pressed:
// a change and Ctrl+Z back to the saved form, in the designer and then in
// the code, leave no mark anywhere, Redo brings every mark back, and Exit
// asks nothing.
TEST_F(DesignerJourney, UndoBackToTheSavedFormLeavesNoModifiedMarkAnywhere) {
  Designer* designer = nullptr;
  CodeEditor* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithANewForm(&designer, &editor));
  Choose("File/Save All");  // the form's file and the project that now lists it
  const std::string saved = ReadFile("form1.vx");
  ASSERT_EQ(Code(editor), saved);
  // Where the mark shows: the code's title and the file's row in the tree;
  // the designer's own decides whether closing the form asks.
  auto marks = [&] {
    QStringList shown;
    if (TitleOf(editor).contains('*')) shown << "code title " + TitleOf(editor);
    if (Row("form1.vx *")) shown << "tree row";
    if (designer->IsModified()) shown << "designer";
    return shown.join(", ").toStdString();
  };
  ASSERT_EQ(marks(), "");
  const std::string everywhere = "code title form1.vx*, tree row, designer";

  struct Place {
    const char* name;
    std::function<void()> bringToFront;
  } places[] = {{"designer", [&] {
                   if (ActiveDesigner() != designer) Key(Qt::Key_F8);
                   ASSERT_TRUE(WaitFor([&] { return ActiveDesigner() == designer; }, 10));
                 }},
                {"code", [&] {
                   if (ActiveEditor() != editor) Key(Qt::Key_F8);
                   ASSERT_TRUE(WaitFor([&] { return ActiveEditor() == editor; }, 10));
                 }}};
  for (int round = 1; round <= 2; ++round)
    for (const Place& place : places) {
      SCOPED_TRACE(std::string(place.name) + ", round " + std::to_string(round));
      if (ActiveDesigner() != designer) Key(Qt::Key_F8);
      ASSERT_TRUE(WaitFor([&] { return ActiveDesigner() == designer; }, 10));
      ASSERT_NO_FATAL_FAILURE(DoubleClickTool("Button", editor, "Button button1"));
      const std::string changed = Code(editor);
      ASSERT_TRUE(WaitFor([&] { return marks() == everywhere; }, 10)) << marks();

      ASSERT_NO_FATAL_FAILURE(place.bringToFront());
      Key(QKeySequence(Qt::CTRL | Qt::Key_Z));
      ASSERT_TRUE(WaitFor([&] { return Code(editor) == saved; }, 10)) << Code(editor);
      EXPECT_TRUE(WaitFor([&] { return marks().empty(); }, 10)) << marks();
      EXPECT_FALSE(editor->IsModified());
      // Redo is a change again, marked wherever the undo took the mark away.
      Key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
      ASSERT_TRUE(WaitFor([&] { return Code(editor) == changed; }, 10)) << Code(editor);
      EXPECT_TRUE(WaitFor([&] { return marks() == everywhere; }, 10)) << marks();
      Key(QKeySequence(Qt::CTRL | Qt::Key_Z));
      ASSERT_TRUE(WaitFor([&] { return Code(editor) == saved; }, 10)) << Code(editor);
      EXPECT_TRUE(WaitFor([&] { return marks().empty(); }, 10)) << marks();
    }
  const int asked = MessagesSeen().size();
  ASSERT_TRUE(Exit());
  EXPECT_EQ(MessagesSeen().size(), asked) << MessagesSeen().join(" | ").toStdString();
  EXPECT_EQ(ReadFile("form1.vx"), saved);
}

// A rename the code refuses (the name is another object's) changes nothing:
// the code keeps every byte, the saved form stays unmodified and the
// renamed object stays selected.
TEST_F(DesignerJourney, ARefusedRenameChangesNothing) {
  Designer* designer = nullptr;
  CodeEditor* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartWithANewForm(&designer, &editor));
  for (const char* name : {"Button button1", "Button button2"})
    ASSERT_NO_FATAL_FAILURE(DoubleClickTool("Button", editor, name));
  Key(QKeySequence(Qt::CTRL | Qt::Key_S));
  ASSERT_FALSE(editor->IsModified());
  const std::string saved = Code(editor);
  ASSERT_EQ(TheSheet().dropBox->currentText().trimmed(), "button2");

  Answer("OK");
  EditCell(PropertyRow("name"), "button1");
  ASSERT_TRUE(WaitFor([&] { return !MessagesSeen().isEmpty(); }, 10));
  EXPECT_TRUE(MessagesSeen().back().contains("already used")) << MessagesSeen().join(" | ").toStdString();
  Settle();
  EXPECT_EQ(Code(editor), saved);
  EXPECT_FALSE(editor->IsModified());
  EXPECT_FALSE(designer->IsModified());
  EXPECT_FALSE(TitleOf(editor).contains('*')) << TitleOf(editor).toStdString();
  EXPECT_EQ(TheSheet().dropBox->currentText().trimmed(), "button2");
  ASSERT_NE(Form(designer)->selected(), nullptr);
  EXPECT_EQ(Form(designer)->selected()->name, "button2");
  EXPECT_EQ(PropertyRow("name")->text(1), "button2");
  EXPECT_EQ(ReadFile("form1.vx"), saved);
}

// F8 on a form shows the designer with the sheet and the toolbox, the sheet
// tall enough to show its rows, neither with a menu bar of its own: after
// the workspace is opened again, and for a form opened from the tree.
TEST_F(DesignerJourney, F8ShowsTheSheetAndTheToolboxWithTheDesigner) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_TRUE(AddNewFormFromTheTree());
  Choose("File/Save All");
  Settle();
  ASSERT_TRUE(Exit());

  auto checkDocks = [&](const char* when) {
    ASSERT_TRUE(WaitFor([&] { return FormShown(); }, 10)) << when;
    EXPECT_TRUE(TheSheet().isVisible()) << when;
    EXPECT_TRUE(TheToolBox().isVisible()) << when;
    for (QDockWidget* dock : {static_cast<QDockWidget*>(&TheSheet()), static_cast<QDockWidget*>(&TheToolBox())})
      for (QMenuBar* bar : dock->findChildren<QMenuBar*>()) EXPECT_FALSE(bar->isVisible()) << when;
    EXPECT_EQ(TheSheet().dropBox->currentText().trimmed(), "Form1") << when;
    QTreeWidget* list = TheSheet().propertyList;
    const int rowHeight = list->visualItemRect(list->topLevelItem(0)).height();
    ASSERT_GT(rowHeight, 0) << when;
    EXPECT_GE(list->viewport()->height() / rowHeight, 10) << when << ": " << list->viewport()->height() << " / " << rowHeight;
    Screenshot(&app().mainFrame(), QString("designer_f8_") + when);
  };

  // The workspace opened again: the form's code is back; F8 shows its designer.
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_TRUE(WaitFor([&] { return Editor("form1.vx") != nullptr; }, 10));
  ClickInto(Editor("form1.vx"));
  Key(Qt::Key_F8);
  checkDocks("reopened");

  // Closed, then opened from the tree.
  ASSERT_TRUE(Exit());
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_TRUE(WaitFor([&] { return Editor("form1.vx") != nullptr; }, 10));
  ClickInto(Editor("form1.vx"));
  Choose("Window/Close All");
  ASSERT_TRUE(WaitFor([&] { return Editor("form1.vx") == nullptr; }, 10));
  DoubleClickRow(Row("form1.vx"));
  ASSERT_TRUE(WaitFor([&] { return ActiveEditor() == Editor("form1.vx") && ActiveEditor(); }, 10));
  Key(Qt::Key_F8);
  checkDocks("from the tree");
}

// A new project with "Create Form": the project, its first form (class and
// instance) in a saved file, the designer in front and the makefile written.
TEST_F(DesignerJourney, ANewProjectWithCreateFormHasItsFormAndItsMakefile) {
  ASSERT_TRUE(Start());
  const QString folder = Path("tools");
  OnNextDialog([&](QDialog* dialog) {
    auto* d = dynamic_cast<pdialogs::NewProjectDialog*>(dialog);
    if (!d) return false;
    d->projectName->setText("tools");
    d->OnProjectNameModified();
    d->locationEditBox->setPath(folder);
    d->OnLocationModified();
    EXPECT_TRUE(d->createFormCheck->isChecked());
    d->okButton->click();
    return true;
  });
  Answer("Yes");  // the folder does not exist yet: made
  Choose("Project/New...");
  ASSERT_TRUE(WaitFor([&] { return FormShown(); }, 30))
      << MessagesSeen().join(" | ").toStdString();
  ASSERT_NE(projectView(), nullptr);
  EXPECT_NE(Row("form1.vx"), nullptr) << RowLabels().join(", ").toStdString();
  const std::string form = ReadFile("tools/form1.vx");
  EXPECT_NE(form.find("class Form1 : Window"), std::string::npos) << form;
  EXPECT_NE(form.find("\nForm1 form1 {};\n"), std::string::npos) << form;
  EXPECT_TRUE(Parses(form)) << form;
  EXPECT_NE(ReadFile("tools/tools.vpj").find("form1.vx"), std::string::npos) << ReadFile("tools/tools.vpj");
  QStringList makefiles = QDir(folder).entryList({"*.Makefile"}, QDir::Files);
  EXPECT_FALSE(makefiles.isEmpty()) << QDir(folder).entryList().join(", ").toStdString();
  EXPECT_TRUE(TheToolBox().isVisible());
}

}  // namespace
}  // namespace vide

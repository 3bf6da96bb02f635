// Stand-ins for the views that other parts of the IDE supply later: the
// debugger's docked views, the property sheet and toolbox, and a plain text
// document that serves as the code editor until the real one exists. Each
// implements the same face the real view will.
#pragma once

#include <QDockWidget>
#include <QPlainTextEdit>

#include <string>

#include "project/editor_iface.h"
#include "shell/services.h"

class QLabel;

namespace vide {

// A docked view with a caption and a note; Clear/Show as the debug views have.
class PlaceholderDock : public QDockWidget {
  Q_OBJECT
public:
  PlaceholderDock(const QString& objectName, const QString& caption, const QString& note,
                  QWidget* parent = nullptr);
  virtual void Clear() {}
  // Visible, then the documents move out of the way.
  void Show();
  void SetParentClosing(bool closing) { parentClosing_ = closing; }

signals:
  void VisibilityChangedByUser();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  bool parentClosing_ = false;
};

enum class SheetType { methods = 0, properties = 1 };

class PlaceholderSheet : public PlaceholderDock {
  Q_OBJECT
public:
  explicit PlaceholderSheet(QWidget* parent = nullptr);
  SheetType sheetSelected() const { return sheetSelected_; }
  void setSheetSelected(SheetType type);
  Document* codeEditor() const { return codeEditor_; }
  void setCodeEditor(Document* editor) { codeEditor_ = editor; }

private:
  SheetType sheetSelected_ = SheetType::properties;
  Document* codeEditor_ = nullptr;
  QLabel* page_;
};

class PlaceholderToolBox : public PlaceholderDock {
  Q_OBJECT
public:
  explicit PlaceholderToolBox(QWidget* parent = nullptr);
  Document* codeEditor() const { return codeEditor_; }
  void setCodeEditor(Document* editor) { codeEditor_ = editor; }

private:
  Document* codeEditor_ = nullptr;
};

// A plain text document with the code editor's face: caret position and
// overwrite mode reach the status bar through the signals.
class PlainCodeEditor : public QPlainTextEdit, public Document, public CodeEditorIface {
  Q_OBJECT
public:
  explicit PlainCodeEditor(QWidget* parent = nullptr);
  bool LoadFile(const QString& path);
  bool Save();
  bool SaveAs(const QString& path);
  // Names a new, empty document.
  void SetFileName(const QString& path);

  Kind DocumentKind() const override { return Kind::codeEditor; }
  std::string FileName() const override { return fileName_.toStdString(); }
  bool IsModified() const override { return document()->isModified(); }
  bool CloseConfirmation(bool parentClosing) override;
  void SetModifiedDocument(bool modified) override { document()->setModified(modified); }
  bool Overwrite() const override { return overwriteMode(); }
  Document* CodeEditorDocument() override { return this; }
  QMenu* EditMenu() override { return editMenu_; }
  std::optional<std::string> DocumentText() const override { return toPlainText().toStdString(); }
  bool ReplaceTextRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                         std::string_view text) override;

  // CodeEditorIface (lines from 0)
  std::string fileName() const override { return FileName(); }
  OpenedFileInfo* openedFileInfo() const override { return openedFileInfo_; }
  void setOpenedFileInfo(OpenedFileInfo* info) override { openedFileInfo_ = info; }
  bool GoToLineNum(int lineIndex) override;
  int LineLength(int lineIndex) const override;
  void GoToPosition(int lineIndex, int column) override;
  void SetScroll(Point scroll) override;
  void RepaintMarginStrip() override {}

  // Answers the save question on close; null asks with a message box.
  void SetPrompter(Prompter* prompter) { prompter_ = prompter; }

signals:
  void CaretMoved(int line, int column);
  void OverwriteChanged(bool on);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  QString fileName_;
  QMenu* editMenu_ = nullptr;
  OpenedFileInfo* openedFileInfo_ = nullptr;
  Prompter* prompter_ = nullptr;
  bool parentClosing_ = false;
};

}  // namespace vide

// The shell's own editor when no code editor is linked: a plain text
// document with the code editor's face (the shell's tests, a file opened
// before the application installs the code editor).
#pragma once

#include <QPlainTextEdit>

#include <string>

#include "project/editor_iface.h"
#include "shell/services.h"

namespace vide {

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

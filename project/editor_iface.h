// What the workspace needs of a code editor: its file, the opened-file
// record it reports into, and the edit box's caret, scroll and margin. The
// code editor implements it; tests fake it.
#pragma once

#include <string>

#include "project/openedfile.h"

namespace vide {

class CodeEditorIface {
 public:
  virtual ~CodeEditorIface() = default;

  // The document's file path; "" for a new document never saved.
  virtual std::string fileName() const = 0;

  // The record the editor reports caret moves, scrolling and activation into.
  virtual OpenedFileInfo* openedFileInfo() const = 0;
  virtual void setOpenedFileInfo(OpenedFileInfo* info) = 0;

  // Edit box. Lines are counted from 0 here.
  // Moves the caret to the start of `lineIndex`; false when there is no such line.
  virtual bool GoToLineNum(int lineIndex) = 0;
  virtual int LineLength(int lineIndex) const = 0;
  virtual void GoToPosition(int lineIndex, int column) = 0;
  virtual void SetScroll(Point scroll) = 0;
  // Repaints the margin strip (x from 0 to 19, the whole height).
  virtual void RepaintMarginStrip() = 0;
};

}  // namespace vide

// The code editor's find bar, shown below the text: the text to find, and
// for Replace the text to put in, with Next, Previous, Replace and Replace
// All, match case and whole words. Every match is highlighted while the bar
// is open; the match found is selected. Typing in the find box searches as
// it goes, Enter finds the next match (Shift+Enter the previous), Enter in
// the replace box replaces, and Escape closes the bar and gives the focus
// back to the text.
#pragma once

#include <QWidget>

#include "editor/textsearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vide {

class EditBox;

class SearchBar : public QWidget {
  Q_OBJECT
 public:
  SearchBar(EditBox& box, QWidget* parent);

  // Shows the bar for finding, or for replacing as well; a selection within
  // one line becomes the text to find. The focus goes to the find box.
  void Open(bool replace);
  // Hides the bar, drops the highlights and gives the focus to the text.
  void Close();
  bool replacing() const;
  QString findText() const;
  SearchOptions options() const;

  // The commands; each says in the bar what came of it.
  SearchResult FindNext(bool forward);
  bool ReplaceOne();
  int ReplaceAllMatches();
  // Marks the matches again (after the text changed).
  int Highlight();

  QLabel* findLabel = nullptr;
  QLineEdit* findBox = nullptr;
  QPushButton* previousButton = nullptr;
  QPushButton* nextButton = nullptr;
  QCheckBox* matchCaseBox = nullptr;
  QCheckBox* wholeWordBox = nullptr;
  QLabel* statusLabel = nullptr;
  QToolButton* closeButton = nullptr;
  QLabel* replaceLabel = nullptr;
  QLineEdit* replaceBox = nullptr;
  QPushButton* replaceButton = nullptr;
  QPushButton* replaceAllButton = nullptr;

 signals:
  // The bar was shown, hidden or changed rows: the editor lays its children out again.
  void shownOrHidden();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetReplacing(bool on);
  void OnFindTextEdited();
  void ShowResult(SearchResult result);
  void HighlightSoon();

  EditBox& box_;
  // Where the search as-you-type starts: the selection's start when the bar
  // opened or the last match was stepped to.
  int anchor_ = 0;
  bool highlightPending_ = false;
};

}  // namespace vide

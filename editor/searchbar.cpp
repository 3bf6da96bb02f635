/*
 * Drives searching and replacing in one EditBox from a bar of Qt widgets, leaving the matching
 * itself to the text search functions. Typing, buttons and keys all end in a search or replace
 * call on box_, followed by a status text and, where the matches may differ, a new highlighting
 * pass. anchor_ ties these together: stepping to a match moves it, and typing searches from it
 * again. Text changes only schedule a highlighting pass, which runs from the event loop and does
 * nothing once the bar is hidden.
 */
#include "editor/searchbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "editor/editbox.h"

namespace vide {

SearchBar::SearchBar(EditBox& box, QWidget* parent) : QWidget(parent), box_(box) {
  // The editor's window takes the colour scheme's margin colour; the bar
  // keeps the desktop's colours, which its labels and boxes are drawn for.
  QPalette own;
  const QPalette desktop = QApplication::palette();
  for (int g = 0; g < QPalette::NColorGroups; ++g)
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto group = static_cast<QPalette::ColorGroup>(g);
      const auto role = static_cast<QPalette::ColorRole>(r);
      // Setting each brush one by one marks it as this widget's own, so the parent's palette
      // cannot show through by inheritance.
      own.setBrush(group, role, desktop.brush(group, role));
    }
  setPalette(own);
  // A plain child widget paints no background by itself; without this the editor's colour would
  // stay visible behind the labels.
  setAutoFillBackground(true);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);

  // Mnemonics keep clear of the main menu bar's letters.
  findLabel = new QLabel(tr("Find:"), this);
  findBox = new QLineEdit(this);
  findBox->setAccessibleName(tr("Find"));
  findBox->setClearButtonEnabled(true);
  findLabel->setBuddy(findBox);
  previousButton = new QPushButton(tr("P&revious"), this);
  nextButton = new QPushButton(tr("&Next"), this);
  matchCaseBox = new QCheckBox(tr("Match &case"), this);
  wholeWordBox = new QCheckBox(tr("Wh&ole word"), this);
  statusLabel = new QLabel(this);
  closeButton = new QToolButton(this);
  closeButton->setText(QStringLiteral("\u00D7"));
  closeButton->setToolTip(tr("Close"));
  closeButton->setAutoRaise(true);

  replaceLabel = new QLabel(tr("Replace wi&th:"), this);
  replaceBox = new QLineEdit(this);
  replaceBox->setAccessibleName(tr("Replace with"));
  replaceLabel->setBuddy(replaceBox);
  replaceButton = new QPushButton(tr("Rep&lace"), this);
  replaceAllButton = new QPushButton(tr("Replace &All"), this);

  // Tab focus only: a mouse click on a button or box leaves the focus in the text field, so typing
  // can go on.
  for (QWidget* w : std::initializer_list<QWidget*>{previousButton, nextButton, matchCaseBox, wholeWordBox,
                                                    replaceButton, replaceAllButton, closeButton})
    w->setFocusPolicy(Qt::TabFocus);
  for (QPushButton* b : {previousButton, nextButton, replaceButton, replaceAllButton}) b->setAutoDefault(false);

  grid->addWidget(findLabel, 0, 0);
  grid->addWidget(findBox, 0, 1);
  auto* findRow = new QHBoxLayout;
  findRow->setSpacing(6);
  findRow->addWidget(previousButton);
  findRow->addWidget(nextButton);
  findRow->addWidget(matchCaseBox);
  findRow->addWidget(wholeWordBox);
  findRow->addWidget(statusLabel, 1);
  findRow->addWidget(closeButton);
  grid->addLayout(findRow, 0, 2);
  grid->addWidget(replaceLabel, 1, 0);
  grid->addWidget(replaceBox, 1, 1);
  auto* replaceRow = new QHBoxLayout;
  replaceRow->setSpacing(6);
  replaceRow->addWidget(replaceButton);
  replaceRow->addWidget(replaceAllButton);
  replaceRow->addStretch(1);
  grid->addLayout(replaceRow, 1, 2);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(2, 3);
  setTabOrder(findBox, replaceBox);

  findBox->installEventFilter(this);
  replaceBox->installEventFilter(this);
  // textEdited reports the user's typing but not setText, so the selection that Open copies into
  // the box starts no search by itself.
  connect(findBox, &QLineEdit::textEdited, this, [this] { OnFindTextEdited(); });
  connect(previousButton, &QPushButton::clicked, this, [this] { FindNext(false); });
  connect(nextButton, &QPushButton::clicked, this, [this] { FindNext(true); });
  connect(replaceButton, &QPushButton::clicked, this, [this] { ReplaceOne(); });
  connect(replaceAllButton, &QPushButton::clicked, this, [this] { ReplaceAllMatches(); });
  for (QCheckBox* b : {matchCaseBox, wholeWordBox})
    connect(b, &QCheckBox::toggled, this, [this] {
      Highlight();
      // A changed option can make the present match wrong, so the search runs again from the
      // anchor rather than from the current selection.
      if (!findText().isEmpty()) ShowResult(FindTextFrom(box_, findText(), options(), anchor_));
    });
  // The button may go with the bar's owner: the close waits for its click to end.
  connect(closeButton, &QToolButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { Close(); }); });
  // Matches typed or removed while the bar is open are marked again.
  connect(&box_, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int type, const char*, int, int, int, int, int, int, int) {
    if (type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)) HighlightSoon();
  });

  SetReplacing(false);
  hide();
}

void SearchBar::Open(bool replace) {
  SetReplacing(replace);
  const long selStart = box_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long selEnd = box_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  // A selection across lines, or none, leaves the previous search text in place for another use.
  if (selEnd > selStart && box_.LineOf(static_cast<int>(selStart)) == box_.LineOf(static_cast<int>(selEnd)))
    findBox->setText(box_.selectedText());
  anchor_ = static_cast<int>(selStart);
  // The bar must be shown before Highlight is called below, because Highlight returns at once
  // while it is hidden.
  show();
  emit shownOrHidden();  // shown, or one row more or less
  findBox->setFocus(Qt::ShortcutFocusReason);
  findBox->selectAll();
  statusLabel->clear();
  Highlight();
}

void SearchBar::Close() {
  ClearHighlights(box_);
  statusLabel->clear();
  // isHidden tests the bar's own hidden flag, so the answer does not depend on whether the editor
  // window itself is on screen. The signal goes out only when the layout really changes.
  const bool wasShown = !isHidden();
  hide();
  if (wasShown) emit shownOrHidden();
  box_.setFocus(Qt::OtherFocusReason);
}

// Reads the replace box's own flag, which SetReplacing sets, so the mode is still known while the
// whole bar is hidden.
bool SearchBar::replacing() const { return !replaceBox->isHidden(); }

QString SearchBar::findText() const { return findBox->text(); }

SearchOptions SearchBar::options() const { return {matchCaseBox->isChecked(), wholeWordBox->isChecked()}; }

void SearchBar::SetReplacing(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{replaceLabel, replaceBox, replaceButton, replaceAllButton})
    w->setVisible(on);
}

SearchResult SearchBar::FindNext(bool forward) {
  const SearchResult result = FindText(box_, findText(), options(), forward);
  // A failed search keeps the old anchor, so correcting the text searches from the place where the
  // user last was.
  if (result != SearchResult::notFound)
    anchor_ = static_cast<int>(box_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
  ShowResult(result);
  return result;
}

// Replaces only when the selection already is a match; otherwise it steps to the next one and
// returns false. Pressing Replace repeatedly therefore shows each match before it is changed.
bool SearchBar::ReplaceOne() {
  const bool replaced = ReplaceSelection(box_, findText(), replaceBox->text(), options());
  if (!replaced) {
    FindNext(true);  // the first press finds what a second one replaces
    return false;
  }
  anchor_ = static_cast<int>(box_.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
  Highlight();
  statusLabel->setText(SelectionMatches(box_, findText(), options()) ? QString() : tr("No more matches"));
  return true;
}

int SearchBar::ReplaceAllMatches() {
  const int count = ReplaceAll(box_, findText(), replaceBox->text(), options());
  Highlight();
  statusLabel->setText(count ? tr("%n replaced", nullptr, count) : tr("Not found"));
  return count;
}

// Clearing the flag first cancels a pass that HighlightSoon has queued: its timer still fires but
// finds nothing to do. Returns the number HighlightMatches reports, or 0 while hidden.
int SearchBar::Highlight() {
  highlightPending_ = false;
  if (isHidden()) return 0;
  return HighlightMatches(box_, findText(), options());
}

// At most one pass is queued. A replacement that sends a hundred notifications before the event
// loop runs again leads to one pass, not a hundred.
void SearchBar::HighlightSoon() {
  if (highlightPending_ || isHidden()) return;
  highlightPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (highlightPending_) Highlight();
  });
}

void SearchBar::OnFindTextEdited() {
  const int count = Highlight();
  if (findText().isEmpty()) {
    statusLabel->clear();
    return;
  }
  // The anchor stays put while typing, so "a" extended to "ab" is looked for from the same place
  // and may still find the match just shown.
  ShowResult(FindTextFrom(box_, findText(), options(), anchor_));
  // Written after ShowResult so that the notice about the highlight limit replaces the ordinary
  // search status.
  if (count >= maxSearchHighlights) statusLabel->setText(tr("More than %1 matches").arg(maxSearchHighlights));
}

void SearchBar::ShowResult(SearchResult result) {
  switch (result) {
    case SearchResult::found: statusLabel->clear(); break;
    case SearchResult::wrapped: statusLabel->setText(tr("Wrapped around")); break;
    case SearchResult::notFound: statusLabel->setText(findText().isEmpty() ? QString() : tr("Not found")); break;
  }
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == findBox || watched == replaceBox)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == replaceBox) ReplaceOne();
      else FindNext(!(key->modifiers() & Qt::ShiftModifier));
      // Enter counts as handled here, so it reaches neither the line edit nor a default button
      // further up.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The line edits leave Escape unhandled, so it arrives here from them as well. Escape with a
// modifier goes on to the base class.
void SearchBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vide

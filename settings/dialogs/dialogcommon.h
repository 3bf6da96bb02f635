#pragma once
// Small pieces shared by the settings dialogs: translation, the path box and
// the one-line list editor.

#include <QFont>
#include <QLayout>
#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vide::dialogs {

// A user-visible text of the context "vardo-ide".
QString T(const char* text);
inline std::string S(const QString& q) { return q.toStdString(); }
inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The background colour of the settings dialogs and their tabs.
void SetDialogBackground(QWidget& w);

// Window systems cut a title that the window is too narrow for ("Direc...
// exist"): the layout of the window is given a least width that shows its
// title whole in a title bar, at most most of the screen's width. Call it
// once the title is set.
void KeepTitleWhole(QWidget& window, QLayout& layout);
// The width a title bar needs for `title` in `font`: the text in bold beside
// an icon and three buttons.
int TitleBarWidth(const QString& title, const QFont& font);

// A line edit with a browse button. `modified` fires when the user commits an
// edit (Enter or leaving the box, or a browsed choice), after the text was
// cleaned; programmatic setPath never fires it.
class PathBox : public QWidget {
  Q_OBJECT
 public:
  enum class Browse { none, directory, file };
  PathBox(Browse browse, QWidget* parent = nullptr);

  QString path() const { return edit_->text(); }
  void setPath(const QString& p);
  // A toolchain prefix is text put in front of tool names: its trailing '/'
  // is part of it and survives cleaning.
  void setKeepTrailingSeparator(bool keep) { keepTrailingSeparator_ = keep; }
  QLineEdit* lineEdit() const { return edit_; }
  QToolButton* browseButton() const { return browse_; }
  // The cleaning applied to a committed edit (BasicValidatePathBoxPath).
  std::string Clean(std::string_view text) const;
  // Cleans and takes the text as the user's edit (also when the focus has
  // not left the box, as when Enter presses the dialog's default button).
  void Commit();

 signals:
  void modified();

 private:
  void OnBrowse();

  Browse mode_;
  QLineEdit* edit_;
  QToolButton* browse_;
  bool keepTrailingSeparator_ = false;
  QString committed_;
};

// The one-line list editor: items shown joined by single blanks; read back
// split at blanks outside double quotes, empty pieces skipped.
class StringListBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit StringListBox(QWidget* parent = nullptr);
  std::vector<std::string> strings() const;
  void setStrings(const std::vector<std::string>& items);
  static std::vector<std::string> Split(std::string_view text);
  static std::string Join(const std::vector<std::string>& items);
};

}  // namespace vide::dialogs

namespace vide::dialogs {
// A flat picture button that takes no focus; shows `fallback` text when the
// picture is not among the program's resources.
QToolButton* MakePictureButton(QWidget* parent, const char* picture, const QString& fallback,
                               const QString& toolTip);
}  // namespace vide::dialogs

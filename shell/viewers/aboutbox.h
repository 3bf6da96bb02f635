// The about box and the licence window with the texts of the components
// the IDE is built on, read from the program's resources.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vide {

// The version compiled into the program (the project's version).
QString BuildVersion();
// The version without quotes, cut at the first '-', '+', '(' or blank.
std::string CutVersion(std::string_view version);
// The about box's version text for `version`.
QString AboutVersionText(const QString& version);

struct LicenceEntry {
  const char* caption;  // shown as written, never translated
  const char* source;   // resource path
};
// The licence tabs, in order.
const std::vector<LicenceEntry>& LicenceTabs();
// Makes the licence resources of this static library known to Qt.
void InitLicenceResources();

class LicenseTab : public QWidget {
  Q_OBJECT
 public:
  explicit LicenseTab(QWidget* parent = nullptr);
  // Loads the file's text; one that cannot be opened leaves the tab empty (false).
  bool setSourceFile(const QString& path);
  QPlainTextEdit* textBox() const { return textBox_; }

 private:
  QPlainTextEdit* textBox_ = nullptr;
};

class LicensesForm : public QDialog {
  Q_OBJECT
 public:
  // "I don't agree" closes the window and marks it disagreed; whoever opened it ends the IDE.
  explicit LicensesForm(QWidget* master = nullptr);
  QTabWidget* tabControl() const { return tabControl_; }
  LicenseTab* tab(int i) const { return tabs_.at(size_t(i)); }
  int tabCount() const { return int(tabs_.size()); }
  QPushButton* agreeButton() const { return agreeButton_; }
  QPushButton* disagreeButton() const { return disagreeButton_; }
  bool disagreed() const { return disagreed_; }

 private:
  QTabWidget* tabControl_ = nullptr;
  QLabel* introLabel_ = nullptr;
  QLabel* agreeLabel_ = nullptr;
  std::vector<LicenseTab*> tabs_;
  QPushButton* disagreeButton_ = nullptr;
  QPushButton* agreeButton_ = nullptr;
  bool disagreed_ = false;
};

class AboutIDE : public QDialog {
  Q_OBJECT
 public:
  explicit AboutIDE(QWidget* master = nullptr);
  // Fills the version box (the build's version unless one is given).
  void OnPostCreate(const QString& version = BuildVersion());

  QPlainTextEdit* versionBox() const { return versionBox_; }
  QPushButton* licensesButton() const { return licensesButton_; }
  QPushButton* okButton() const { return okButton_; }
  QPlainTextEdit* creditsBox() const { return creditsBox_; }
  QLabel* logo() const { return logo_; }
  // Opens the licence window modally; refusing the licences closes the box too.
  bool ShowLicenses();
  bool licencesRefused() const { return licencesRefused_; }
  static QString WebSite();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* versionBox_ = nullptr;
  QPushButton* licensesButton_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPlainTextEdit* creditsBox_ = nullptr;
  QLabel* logo_ = nullptr;
  bool licencesRefused_ = false;
};

}  // namespace vide

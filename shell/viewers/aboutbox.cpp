/*
 * Builds two dialogs, an about box and a licence window, whose texts come from the version macro,
 * translated strings and resource files. Both constructors register the licence resources first,
 * because the licence tabs read their texts through resource paths. The licence window leaves its
 * arrangement to layouts, while the about box works with fixed coordinates and finishes them in
 * its resize handler. A refusal travels as a flag: the licence window sets it and rejects, then
 * the about box records it and rejects itself.
 */
#include "shell/viewers/aboutbox.h"

#include <QDesktopServices>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/translate.h"

#ifndef VARDO_VERSION
#define VARDO_VERSION "unknown"
#endif

// Outside any namespace, as Qt's resource initialiser wants.
static void InitLicencesQrc() { Q_INIT_RESOURCE(licences); }

namespace vide {

void InitLicenceResources() {
  // The comma expression runs the registration while the static is initialised, so it happens once
  // however many dialogs are built.
  static const bool done = (InitLicencesQrc(), true);
  (void)done;
}

QString BuildVersion() { return QStringLiteral(VARDO_VERSION); }

// Quotes are dropped before the cut, so a quoted "1.4.2-rc1" gives 1.4.2. Text without a separator
// comes back whole, and text that starts with one gives an empty string.
std::string CutVersion(std::string_view version) {
  std::string v;
  for (char c : version)
    if (c != '"') v += c;
  const size_t cut = v.find_first_of("-+( \t");
  if (cut != std::string::npos) v.erase(cut);
  return v;
}

// Shows the version twice: 1.4.2-5 appears as v1.4.2 on the first line and in full on the Build
// line.
QString AboutVersionText(const QString& version) {
  const QString full = QString(version).remove('"');
  const QString cut = QString::fromStdString(CutVersion(version.toStdString()));
  QString text = QStringLiteral("Vardo Software Development Kit ");
  // "unknown" is the fallback of VARDO_VERSION and no number, so it gets no 'v'.
  if (cut != QLatin1String("unknown")) text += 'v';
  text += cut;
  // The pointer size tells the width of this program, not of the machine: 8 bytes give 64.
  text += vide::tr(" Linux (%1 bit)").arg(int(sizeof(void*) * 8));
  text += '\n' + vide::tr("Build %1").arg(full);
  text += '\n' + vide::tr("Copyright \u00a9 the Vardo IDE developers; GNU GPL version 3 or later.");
  text += '\n' + vide::tr("This program comes with ABSOLUTELY NO WARRANTY.");
  return text;
}

const std::vector<LicenceEntry>& LicenceTabs() {
  // Each path must name a file in the licences resource. A wrong one still gives a tab, but an
  // empty one, because the window ignores setSourceFile's result.
  static const std::vector<LicenceEntry> tabs = {
      {"Vardo IDE", ":/licenses/LICENSE"},
      {"Qt", ":/licenses/qt.LICENSE"},
      {"QScintilla", ":/licenses/qscintilla.LICENSE"},
      {"nlohmann-json", ":/licenses/nlohmann-json.LICENSE"},
      {"assimp", ":/licenses/assimp.LICENSE"},
  };
  return tabs;
}

// Takes a fractional size because the about box labels use 8.25 points, which the integer
// setPointSize could not hold.
static QFont BoldFont(const QString& family, qreal points) {
  QFont f(family);
  f.setPointSizeF(points);
  f.setBold(true);
  return f;
}

static void MakeReadOnlyText(QPlainTextEdit* box) {
  box->setReadOnly(true);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);  // no caret
  box->setFrameShape(QFrame::NoFrame);
}

// Licence tab --------------------------------------------------------------------

LicenseTab::LicenseTab(QWidget* parent) : QWidget(parent) {
  // Licence texts are laid out in columns: the system's fixed-pitch face,
  // as the code editor takes when no face is chosen.
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSize(10);
  // Set on the tab itself; the text box is its child and has no font of its own, so it inherits
  // this one.
  setFont(f);
  textBox_ = new QPlainTextEdit(this);
  textBox_->setReadOnly(true);
  textBox_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Wrapping would break up the columns, so long lines scroll sideways instead.
  textBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
  textBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  textBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  textBox_->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(textBox_);
}

// Reads the whole file at once and decodes it as UTF-8. On failure it returns before touching the
// box, so a text loaded earlier stays.
bool LicenseTab::setSourceFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  textBox_->setPlainText(QString::fromUtf8(file.readAll()));
  textBox_->moveCursor(QTextCursor::Start);
  return true;
}

// Licence window -----------------------------------------------------------------

LicensesForm::LicensesForm(QWidget* master) : QDialog(master) {
  // Must come before the tabs are filled below, or their resource paths would not open.
  InitLicenceResources();
  setWindowTitle(vide::tr("License Agreements"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(229, 234, 245));
  setPalette(pal);
  setMinimumSize(940, 556);
  setSizeGripEnabled(true);

  tabControl_ = new QTabWidget(this);
  tabControl_->setAutoFillBackground(false);
  introLabel_ = new QLabel(vide::tr("This program is based on these free open source software components."), this);
  agreeLabel_ =
      new QLabel(vide::tr("By using it you agree to the terms and conditions of their individual licenses."), this);
  for (QLabel* l : {introLabel_, agreeLabel_}) l->setFont(BoldFont(vide::tr("Tahoma"), 10));
  // One pass appends to both the tab control and tabs_, so index i means the same tab in each. The
  // tab control owns the widgets; tabs_ only points to them.
  for (const LicenceEntry& e : LicenceTabs()) {
    auto* tab = new LicenseTab(tabControl_);
    tab->setSourceFile(QString::fromLatin1(e.source));
    tabControl_->addTab(tab, QString::fromUtf8(e.caption));
    tabs_.push_back(tab);
  }
  disagreeButton_ = new QPushButton(vide::tr("I don't agree"), this);
  disagreeButton_->setMinimumSize(100, 20);
  // Push buttons in a dialog are auto-default: left so, this one would take the Enter key whenever
  // it had the focus. Switched off, Enter stays with the agree button.
  disagreeButton_->setAutoDefault(false);
  agreeButton_ = new QPushButton(vide::tr("I agree"), this);
  agreeButton_->setFont(BoldFont(QStringLiteral("Verdana"), 10));
  agreeButton_->setMinimumSize(80, 21);
  agreeButton_->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(introLabel_);
  layout->addWidget(agreeLabel_);
  layout->addSpacing(10);
  layout->addWidget(tabControl_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(agreeButton_);
  buttons->addStretch();
  buttons->addWidget(disagreeButton_);
  layout->addLayout(buttons);

  connect(agreeButton_, &QPushButton::clicked, this, &QDialog::accept);
  // Escape and the title bar also end in a rejected dialog but leave the flag false. A caller must
  // therefore ask disagreed() and not rely on the result code.
  connect(disagreeButton_, &QPushButton::clicked, this, [this] {
    disagreed_ = true;
    reject();
  });
  agreeButton_->setFocus();
}

// About box ----------------------------------------------------------------------

QString AboutIDE::WebSite() { return QStringLiteral("https://vardo-ide.invalid/"); }

// Paints the logo in code, so no picture file is needed. The size must match the fixed size the
// constructor gives the label.
static QPixmap ProductPicture() {
  QPixmap pixmap(318, 94);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 94);
  g.setColorAt(0, QColor(38, 84, 124));
  g.setColorAt(1, QColor(20, 45, 70));
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  // Inset by half a pixel on each side, so the smoothed edge stays within the pixmap.
  p.drawRoundedRect(QRectF(0.5, 0.5, 317, 93), 10, 10);
  p.setPen(QColor(255, 209, 102));
  p.setFont(BoldFont(QStringLiteral("Sans Serif"), 26));
  p.drawText(QRect(20, 8, 290, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vardo"));
  p.setPen(Qt::white);
  p.setFont(BoldFont(QStringLiteral("Sans Serif"), 11));
  p.drawText(QRect(22, 56, 290, 28), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Software Development Kit"));
  return pixmap;
}

AboutIDE::AboutIDE(QWidget* master) : QDialog(master) {
  InitLicenceResources();
  setWindowTitle(vide::tr("About the Vardo SDK"));
  setMinimumSize(462, 450);
  // The dialog is still hidden, so Qt holds the resize event back until it is shown. By then the
  // children that resizeEvent moves all exist.
  resize(462, 450);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  const QFont labelFont = BoldFont(vide::tr("Tahoma"), 8.25);

  logo_ = new QLabel(this);
  logo_->setPixmap(ProductPicture());
  logo_->setFixedSize(318, 94);
  logo_->setCursor(Qt::PointingHandCursor);
  logo_->setToolTip(WebSite());
  // QLabel has no clicked signal, so the dialog watches the logo's mouse events in eventFilter.
  logo_->installEventFilter(this);

  versionBox_ = new QPlainTextEdit(this);
  MakeReadOnlyText(versionBox_);
  versionBox_->setFont(labelFont);
  // No scroll bars are needed because OnPostCreate fits the box's height to its text.
  versionBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  versionBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  versionBox_->setFocusPolicy(Qt::NoFocus);

  struct Line {
    const char* role;
    const char* name;
    int y;
  };
  // The rows sit 20 pixels apart, at 194, 214 and 234 for the contributions line, and the credits
  // box starts at 252. Another row means moving everything below it.
  const Line lines[] = {
      {"Lead Architect and Developer", "The Vardo IDE maintainers", 194},
      {"Developer (IDE, build system, Dovra)", "The Vardo IDE developers", 214},
  };
  for (const Line& l : lines) {
    auto* role = new QLabel(vide::tr(l.role), this);
    auto* name = new QLabel(QString::fromUtf8(l.name), this);
    role->setFont(labelFont);
    name->setFont(labelFont);
    role->move(16, l.y);
    name->move(250, l.y);
  }
  auto* with = new QLabel(vide::tr("With contributions from..."), this);
  with->setFont(labelFont);
  with->move(16, 234);

  creditsBox_ = new QPlainTextEdit(this);
  MakeReadOnlyText(creditsBox_);
  creditsBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette cp = creditsBox_->palette();
  cp.setColor(QPalette::Base, QColor(250, 251, 255));
  creditsBox_->setPalette(cp);
  creditsBox_->setPlainText(vide::tr(
      "Everyone who reported a problem, tried a build, wrote a test or sent a change.\n\n"
      "Thanks to the people behind the components this program is built on: "
      "Qt, QScintilla, nlohmann-json and assimp, and behind GCC, GNU Make, GDB and Valgrind, "
      "which it drives."));

  licensesButton_ = new QPushButton(vide::tr("Software &Licenses"), this);
  licensesButton_->setAutoDefault(false);
  okButton_ = new QPushButton(vide::tr("OK"), this);
  okButton_->setFixedSize(80, 20);
  okButton_->setDefault(true);
  connect(licensesButton_, &QPushButton::clicked, this, [this] { ShowLicenses(); });
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  // Runs after the version box has its font, since the height is worked out from that font's line
  // spacing.
  OnPostCreate();
  okButton_->setFocus();
}

// Sets the text first, then the height from its line count. Four lines of 13 pixels give 4 * 13 +
// 8 = 60, so the box, placed at 128, ends at 188, above the first row of names at 194.
void AboutIDE::OnPostCreate(const QString& version) {
  versionBox_->setPlainText(AboutVersionText(version));
  const int lines = versionBox_->document()->lineCount();
  versionBox_->setFixedHeight(versionBox_->fontMetrics().lineSpacing() * std::max(1, lines) + 8);
}

// The licences button drops the returned value, so whoever opened the about box reads
// licencesRefused() once it has closed. Accepting, or closing the licence window without refusing,
// leaves this box open.
bool AboutIDE::ShowLicenses() {
  LicensesForm form(this);
  form.exec();
  if (form.disagreed()) {
    licencesRefused_ = true;
    reject();
  }
  return form.disagreed();
}

// Moves only what depends on the window's size or was not placed by the constructor; the rows of
// names stay put. At the minimum width of 462 the logo starts at (462 - 318) / 2 = 72.
void AboutIDE::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = width(), h = height();
  logo_->move((w - logo_->width()) / 2, 11);
  // Keeps the height OnPostCreate fixed and changes only the width.
  versionBox_->setGeometry(13, 128, w - 26, versionBox_->height());
  licensesButton_->adjustSize();
  licensesButton_->move(40, h - 10 - licensesButton_->height());
  okButton_->move(w - 13 - okButton_->width(), h - 10 - okButton_->height());
  // 252 is the top edge and 38 the strip left for the buttons. At the minimum height of 450 the
  // box is 160 high and ends at 412, 8 pixels above the OK button.
  creditsBox_->setGeometry(16, 252, w - 32, h - 252 - 38);
}

bool AboutIDE::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested before the cast, which is valid only for mouse events. Other buttons and
  // events go on to the base class.
  if (watched == logo_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    QDesktopServices::openUrl(QUrl(WebSite()));  // nothing to show when no browser is there
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vide

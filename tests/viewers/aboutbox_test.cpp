/*
 * Checks the about box and the licence window it opens, from the version strings up to the
 * decision to end the IDE. In the modal tests the order counts: exec() and ShowAboutBox block, so
 * what is to happen inside the window is armed first with OnNextModal, whose timer fires while the
 * window is up. A step that opens a second window arms the next step before it does so. ModalGuard
 * stands behind these tests and turns a window nobody closes into a failure.
 */
#include "shell/viewers/aboutbox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "shell/viewers/viewers.h"

namespace vide {
namespace {

// The cut falls at the first dash, plus sign, space or opening bracket, and quotes around the
// version are dropped: "2.0-7-g1234" gives 2.0, and the quoted 1.2.3+dirty gives 1.2.3. A suffix
// at the very start leaves an empty string.
TEST(AboutVersion, CutsAtTheFirstSuffix) {
  const struct {
    const char* in;
    const char* cut;
  } cases[] = {{"unknown", "unknown"}, {"2.0-7-g1234", "2.0"},     {"\"1.2.3+dirty\"", "1.2.3"},
               {"1.0 (beta)", "1.0"},  {"3.1(x)", "3.1"},          {"0.1.0", "0.1.0"},
               {"", ""},               {"-7-g1234", ""}};
  for (const auto& c : cases) EXPECT_EQ(CutVersion(c.in), c.cut) << c.in;
}

TEST(AboutVersion, TextShowsTheShortAndTheFullVersion) {
  const QStringList unknown = AboutVersionText("unknown").split('\n');
  EXPECT_TRUE(unknown[0].startsWith("Vardo Software Development Kit unknown")) << unknown[0].toStdString();
  EXPECT_EQ(unknown[1], "Build unknown");

  const QStringList suffixed = AboutVersionText("2.0-7-g1234").split('\n');
  EXPECT_TRUE(suffixed[0].startsWith("Vardo Software Development Kit v2.0 ")) << suffixed[0].toStdString();
  EXPECT_TRUE(suffixed[0].contains("(64 bit)"));
  EXPECT_EQ(suffixed[1], "Build 2.0-7-g1234");
}

TEST(AboutIDE, ShowsTheProjectVersion) {
  EXPECT_EQ(BuildVersion(), VARDO_EXPECTED_VERSION);
  AboutIDE box;
  EXPECT_EQ(box.windowTitle(), "About the Vardo SDK");
  EXPECT_TRUE(box.versionBox()->toPlainText().startsWith("Vardo Software Development Kit v" VARDO_EXPECTED_VERSION));
  EXPECT_TRUE(box.versionBox()->isReadOnly());
  EXPECT_TRUE(box.okButton()->isDefault());
  EXPECT_FALSE(box.creditsBox()->toPlainText().isEmpty());
  EXPECT_GE(box.minimumWidth(), 462);
  EXPECT_EQ(box.logo()->cursor().shape(), Qt::PointingHandCursor);
  // The version text fits above the role lines.
  box.show();
  QApplication::processEvents();
  EXPECT_LE(box.versionBox()->geometry().bottom(), 194);
  EXPECT_GT(box.creditsBox()->height(), 50);
}

TEST(LicensesForm, EveryTabHasItsText) {
  LicensesForm form;
  ASSERT_EQ(form.tabCount(), int(LicenceTabs().size()));
  // Both arrays run in tab order with one entry for each tab, so a new licence needs a caption and
  // a phrase at the same position.
  const char* captions[] = {"Vardo IDE", "Qt", "QScintilla", "nlohmann-json", "assimp"};
  const char* mentions[] = {"GNU GENERAL PUBLIC LICENSE", "GNU LESSER GENERAL PUBLIC LICENSE",
                            "GNU GENERAL PUBLIC LICENSE", "Permission is hereby granted", "BSD"};
  for (int i = 0; i < form.tabCount(); ++i) {
    EXPECT_EQ(form.tabControl()->tabText(i), captions[i]);
    EXPECT_TRUE(form.tab(i)->textBox()->toPlainText().contains(mentions[i])) << captions[i];
    EXPECT_TRUE(form.tab(i)->textBox()->isReadOnly());
  }
  EXPECT_TRUE(form.agreeButton()->isDefault());
  EXPECT_EQ(form.windowTitle(), "License Agreements");
}

// Not a face of another system: the fixed-pitch face this one offers.
TEST(LicenseTab, ShowsTheTextsInTheSystemsFixedPitchFace) {
  LicenseTab tab;
  const QFont font = tab.textBox()->font();
  EXPECT_EQ(font.family().toStdString(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toStdString());
  EXPECT_EQ(font.pointSize(), 10);
}

TEST(LicenseTab, AMissingSourceLeavesTheTabEmpty) {
  LicenseTab tab;
  EXPECT_FALSE(tab.setSourceFile(":/licenses/none.LICENSE"));
  EXPECT_TRUE(tab.textBox()->toPlainText().isEmpty());
}

// Closes whatever modal windows are still up after a while, so that a step
// that never comes fails the test instead of hanging the run.
class ModalGuard {
 public:
  ModalGuard() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      ADD_FAILURE() << "a modal window was left open";
      // Windows can be stacked, so it closes the topmost one and asks again until none is left.
      // reject() ends a dialog's exec() with Rejected, so the blocked test can go on.
      while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
        QApplication::processEvents();
      }
    });
    // A test that ends within these 30 seconds destroys the guard and the timer with it, so
    // nothing is reported.
    timer_.start(30000);
  }

 private:
  QTimer timer_;
};

// Runs `step` on the next modal window that opens, once it is active.
void OnNextModal(std::function<void(QWidget*)> step) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  // `before` is taken when the step is armed, not when the timer fires. Armed from inside the
  // about box it holds that box, so the step waits for the licence window on top of it; armed with
  // nothing open it is null, and the about box itself counts.
  QObject::connect(timer, &QTimer::timeout, [timer, before = QApplication::activeModalWidget(),
                                             step = std::move(step)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == before) return;
    // Stopped before the step runs, because the step may enter another event loop in which this
    // timer would fire again. The timer has no parent, so it has to see to its own deletion.
    timer->stop();
    timer->deleteLater();
    // Shortcuts and default buttons need the window to be the active one.
    EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
    step(modal);
  });
  timer->start();
}

TEST(AboutIDE, AltLOpensTheLicencesAndEnterAgrees) {
  ModalGuard guard;
  AboutIDE box;
  bool licencesSeen = false;
  OnNextModal([&](QWidget* about) {
    // A failed assertion leaves just this lambda, not the test; the box then stays open until the
    // guard rejects it.
    ASSERT_EQ(about, &box);
    OnNextModal([&](QWidget* licences) {
      licencesSeen = dynamic_cast<LicensesForm*>(licences) != nullptr;
      QTest::keyClick(licences, Qt::Key_Return);  // the default button: "I agree"
      // The 50 ms give the licence window time to close, and naming the box as context drops the
      // call if the box is gone by then.
      QTimer::singleShot(50, &box, [&box] {
        // Back in the about box, which is still open.
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        box.okButton()->click();
      });
    });
    QTest::keyClick(about, Qt::Key_L, Qt::AltModifier);
  });
  EXPECT_EQ(box.exec(), QDialog::Accepted);
  EXPECT_TRUE(licencesSeen);
  EXPECT_FALSE(box.licencesRefused());
}

TEST(AboutIDE, RefusingTheLicencesEndsTheIDE) {
  ModalGuard guard;
  QWidget mainWindow;
  int quits = 0;
  OnNextModal([&](QWidget* about) {
    OnNextModal([&](QWidget* licences) {
      auto* form = dynamic_cast<LicensesForm*>(licences);
      ASSERT_NE(form, nullptr);
      form->disagreeButton()->click();
    });
    // The IDE is not ended while the boxes are still up.
    EXPECT_EQ(quits, 0);
    static_cast<AboutIDE*>(about)->licensesButton()->click();
  });
  ShowAboutBox(&mainWindow, [&] {
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // both boxes are closed
    ++quits;
  });
  EXPECT_EQ(quits, 1);
}

TEST(AboutIDE, AgreeingEndsNothing) {
  ModalGuard guard;
  int quits = 0;
  OnNextModal([&](QWidget* about) {
    OnNextModal([](QWidget* licences) { static_cast<LicensesForm*>(licences)->agreeButton()->click(); });
    static_cast<AboutIDE*>(about)->licensesButton()->click();
    QTimer::singleShot(50, about, [about] { static_cast<AboutIDE*>(about)->okButton()->click(); });
  });
  ShowAboutBox(nullptr, [&] { ++quits; });
  EXPECT_EQ(quits, 0);
}

}  // namespace
}  // namespace vide

// The debug views' shares of the main window when they first show, and
// when they come back.
#include "debugger/views/docklayout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QHeaderView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>

#include "debugger/views/callstackview.h"
#include "debugger/views/threadsview.h"
#include "debugger/views/watchesview.h"
#include "tests/debugger_views/viewstest.h"

namespace vide {
namespace {

struct Models : CallStackModel, ThreadsModel, WatchesModel {
  void OnSelectFrame(int) override {}
  void OnToggleBreakpoint() override {}
  std::optional<CallStackMarks> GetCallStackCodeMarks() override { return std::nullopt; }
  void OnSelectThread(int) override {}
  std::optional<ThreadsInfo> OnGetThreadsInfo() override { return std::nullopt; }
  std::vector<Watch*> Watches() override { return {}; }
  Watch* AddWatch(std::string_view) override { return nullptr; }
  void ChangeWatch(Watch&, std::string_view) override {}
  void RemoveWatch(Watch&) override {}
  std::string WatchType(const Watch&) override { return {}; }
};

TEST(DebugDockLayout, TheViewsShareTheOutputPanelsPlaceAndComeBackAsTheyWent) {
  test::EnsureApp();
  for (int width : {800, 1024, 1600}) {
    SCOPED_TRACE(width);
    Models models;
    QMainWindow frame;
    auto* documents = new QPlainTextEdit;
    frame.setCentralWidget(documents);
    auto* output = new QDockWidget("Output", &frame);
    output->setWidget(new QPlainTextEdit);
    auto* callStack = new CallStackView(models, &frame);
    auto* threads = new ThreadsView(models, &frame);
    auto* watches = new WatchesView(models, &frame);
    // As the workspace window places them.
    frame.addDockWidget(Qt::BottomDockWidgetArea, output);
    frame.splitDockWidget(output, callStack, Qt::Vertical);
    frame.addDockWidget(Qt::BottomDockWidgetArea, watches);
    frame.splitDockWidget(callStack, threads, Qt::Horizontal);
    frame.resize(width, 760);
    for (QDockWidget* d : std::initializer_list<QDockWidget*>{callStack, threads, watches}) d->hide();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.resizeDocks({output}, {240}, Qt::Vertical);  // the panel's height in the IDE
    test::Settle();
    const QRect before = documents->geometry();
    auto session = [&](bool show) {
      for (QDockWidget* d : std::initializer_list<QDockWidget*>{threads, callStack, watches}) {
        d->setVisible(show);
        // As a debug session shows them: the sizes are asked for as they appear.
        SizeDebugDocks(frame, *callStack, *threads, *watches);
      }
      test::Settle();
    };
    session(true);
    EXPECT_EQ(documents->geometry(), before) << "the documents stay where they are";
    // The frames take four fifths beside the thread ids (all but the
    // threads view's least width where the window is narrow).
    const double pair = callStack->width() + threads->width();
    EXPECT_NEAR(threads->width(), std::max(pair * (1 - callStackShare), double(threads->minimumSizeHint().width())), 8)
        << callStack->width() << " / " << threads->width();
    EXPECT_EQ(callStack->geometry().left(), output->geometry().left()) << "below the output panel";
    EXPECT_GT(callStack->geometry().top(), output->geometry().bottom());
    // The Value column starts inside the list, with room to show a value.
    QTableWidget* list = watches->listBox();
    const int valueStart = list->horizontalHeader()->sectionViewportPosition(WatchesView::value);
    EXPECT_LT(valueStart + 80, list->viewport()->width()) << valueStart << " / " << list->viewport()->width();
    // Where the window has the room, the whole Value column shows.
    if (watches->PreferredWidth() <= frame.width() / 2)
      EXPECT_GE(list->viewport()->width() + 4, valueStart + WatchesView::columnWidths[WatchesView::value])
          << list->viewport()->width();
    EXPECT_GT(output->width(), frame.width() * 2 / 5);

    // Sized once: what the user does with them stays, across sessions.
    frame.resizeDocks({callStack}, {callStack->width() / 2}, Qt::Horizontal);
    test::Settle();
    const QSize stackSize = callStack->size(), watchesSize = watches->size(), outputSize = output->size();
    session(false);
    EXPECT_EQ(documents->geometry(), before);
    session(true);
    EXPECT_EQ(documents->geometry(), before);
    EXPECT_EQ(callStack->size(), stackSize);
    EXPECT_EQ(watches->size(), watchesSize);
    EXPECT_EQ(output->size(), outputSize);
  }
}

}  // namespace
}  // namespace vide

// The debug views' shares of the main window when they first show.
#include "debugger/views/docklayout.h"

#include <gtest/gtest.h>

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

TEST(DebugDockLayout, CallStackTakesFourFifthsAndTheWatchesShowTheirValueColumn) {
  test::EnsureApp();
  for (int width : {1024, 1600}) {
    SCOPED_TRACE(width);
    Models models;
    QMainWindow frame;
    frame.setCentralWidget(new QPlainTextEdit);
    auto* output = new QDockWidget("Output", &frame);
    output->setWidget(new QPlainTextEdit);
    auto* callStack = new CallStackView(models, &frame);
    auto* threads = new ThreadsView(models, &frame);
    auto* watches = new WatchesView(models, &frame);
    frame.addDockWidget(Qt::BottomDockWidgetArea, output);
    frame.addDockWidget(Qt::TopDockWidgetArea, callStack);
    frame.addDockWidget(Qt::BottomDockWidgetArea, watches);
    frame.addDockWidget(Qt::TopDockWidgetArea, threads);
    frame.resize(width, 760);
    for (QDockWidget* d : std::initializer_list<QDockWidget*>{callStack, threads, watches}) d->hide();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    test::Settle();
    // As a debug session shows them: the sizes are asked for as they appear.
    for (QDockWidget* d : std::initializer_list<QDockWidget*>{threads, callStack, watches}) d->show();
    SizeDebugDocks(frame, *callStack, *threads, *watches);
    test::Settle();
    const double share = double(callStack->width()) / (callStack->width() + threads->width());
    EXPECT_NEAR(share, callStackShare, 0.05) << callStack->width() << " / " << threads->width();
    // The Value column starts inside the list, with room to show a value.
    QTableWidget* list = watches->listBox();
    const int valueStart = list->horizontalHeader()->sectionViewportPosition(WatchesView::value);
    EXPECT_LT(valueStart + 100, list->viewport()->width()) << valueStart << " / " << list->viewport()->width();
    // Where the window has the room, the whole Value column shows.
    if (watches->PreferredWidth() <= frame.width() * 3 / 5)
      EXPECT_GE(list->viewport()->width() + 4, valueStart + WatchesView::columnWidths[WatchesView::value])
          << list->viewport()->width();
    EXPECT_GT(output->width(), frame.width() / 3);

    // Sized once: what the user does with them later stays.
    frame.resizeDocks({callStack}, {width / 2}, Qt::Horizontal);
    test::Settle();
    const int chosen = callStack->width();
    SizeDebugDocks(frame, *callStack, *threads, *watches);
    test::Settle();
    EXPECT_EQ(callStack->width(), chosen);
  }
}

}  // namespace
}  // namespace vide

/*
 * Checks a log sink that takes writes on any thread and hands them to a target sink on the thread
 * of a context object. Worker threads only call Log and Tell on the poster; the target sees the
 * text once the context thread turns its event loop or calls Flush. Both tests join their worker
 * before they look at the target.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

#include "shell/find/postinglogsink.h"
#include "tests/find/testtree.h"

namespace vide {
namespace {

using findtest::RecordingSink;

// Records which thread each write came on.
class ThreadCheckingSink : public RecordingSink {
 public:
  void Log(std::string_view text) override {
    // The |= keeps an earlier miss, so one write on the wrong thread marks the whole run.
    offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    RecordingSink::Log(text);
  }
  void Tell(std::string_view text) override {
    offThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    RecordingSink::Tell(text);
  }
  bool offThread = false;
};

TEST(PostingLogSink, WorkerWritesArriveInOrderOnTheContextThreadWithoutStaleStatusLines) {
  QObject context;
  ThreadCheckingSink target;
  PostingLogSink poster(target, &context);
  std::string expected;
  std::thread worker([&] {
    for (int i = 0; i < 10000; ++i) {
      poster.Tell("progress " + std::to_string(i));
      const std::string line = "line " + std::to_string(i) + "\n";
      poster.Log(line);
    }
    poster.Tell("last status");
  });
  for (int i = 0; i < 10000; ++i) expected += "line " + std::to_string(i) + "\n";
  worker.join();
  // The wait is bounded, so lost text shows as a failed comparison and not as a hang.
  QElapsedTimer timer;
  timer.start();
  while (target.Logged().size() < expected.size() && timer.elapsed() < 10000) QCoreApplication::processEvents();
  // One more turn: the loop above ends on the Log text alone, and the last Tell may still be
  // pending.
  QCoreApplication::processEvents();
  EXPECT_FALSE(target.offThread);
  EXPECT_EQ(target.Logged(), expected);
  // Each status line was followed by a write before it was applied, except the last.
  ASSERT_FALSE(target.writes.empty());
  EXPECT_TRUE(target.writes.back().tell);
  EXPECT_EQ(target.writes.back().text, "last status");
  int tells = 0;
  // 10001 status lines were sent; adding up the tell flags must leave 1.
  for (const auto& w : target.writes) tells += w.tell;
  EXPECT_EQ(tells, 1);
}

TEST(PostingLogSink, FlushAppliesAtOnceAndDiscardDrops) {
  QObject context;
  RecordingSink target;
  {
    PostingLogSink poster(target, &context);
    std::thread([&] { poster.Log("a\n"); }).join();
    poster.Flush();
    EXPECT_EQ(target.Logged(), "a\n");
    std::thread([&] { poster.Log("b\n"); }).join();
    poster.Discard();
  }
  // The queued wake-up of a sink that is gone does nothing.
  QCoreApplication::processEvents();
  EXPECT_EQ(target.Logged(), "a\n");
}

}  // namespace
}  // namespace vide

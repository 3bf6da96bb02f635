// Carries log writes from a worker thread to the thread of a QObject (the
// GUI thread) and applies them there, in the order they were made, to a sink
// that only that thread may touch. Status lines that a later write replaces
// anyway are dropped on the way, so a search over many files costs the GUI
// one write per result line, not one per file.
#pragma once

#include <QObject>
#include <QPointer>

#include <mutex>
#include <string>
#include <vector>

#include "buildsystem/driver/buildlog.h"  // StatusLogSink

namespace vide {

class PostingLogSink : public StatusLogSink {
 public:
  // `target` receives the writes on `context`'s thread. Both must outlive
  // this object, or `context` be destroyed first (writes then stop).
  PostingLogSink(StatusLogSink& target, QObject* context);
  ~PostingLogSink() override;

  // Any thread.
  void Log(std::string_view text) override;
  void Tell(std::string_view text) override;

  // On the context's thread: applies what was posted so far. Called by the
  // queued wake-up and by whoever must see every write now (before clearing
  // the log for a new search, after waiting for the old one).
  void Flush();
  // Drops what was posted and not yet applied.
  void Discard();

 private:
  struct Pending {
    bool tell;
    std::string text;
  };
  void Post(bool tell, std::string_view text);

  StatusLogSink& target_;
  QPointer<QObject> context_;
  std::mutex mutex_;
  std::vector<Pending> pending_;
  bool wakeQueued_ = false;
  std::shared_ptr<bool> alive_;
};

}  // namespace vide

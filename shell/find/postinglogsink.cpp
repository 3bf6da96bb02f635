#include "shell/find/postinglogsink.h"

#include <QMetaObject>
#include <QThread>

namespace vide {

PostingLogSink::PostingLogSink(StatusLogSink& target, QObject* context)
    : target_(target), context_(context), alive_(std::make_shared<bool>(true)) {}

PostingLogSink::~PostingLogSink() { *alive_ = false; }

void PostingLogSink::Log(std::string_view text) { Post(false, text); }
void PostingLogSink::Tell(std::string_view text) { Post(true, text); }

void PostingLogSink::Post(bool tell, std::string_view text) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    // A status line is replaced by whatever is written next, so one that is
    // still waiting when the next write comes would never be seen.
    if (!pending_.empty() && pending_.back().tell) pending_.pop_back();
    if (!tell && !pending_.empty() && !pending_.back().tell) {
      pending_.back().text.append(text);  // consecutive lines go in as one write
    } else {
      pending_.push_back({tell, std::string(text)});
    }
    if (!wakeQueued_) wake = wakeQueued_ = true;
  }
  if (!wake || !context_) return;
  std::weak_ptr<bool> alive = alive_;
  QMetaObject::invokeMethod(
      context_.data(),
      [this, alive] {
        if (auto a = alive.lock(); a && *a) Flush();
      },
      Qt::QueuedConnection);
}

void PostingLogSink::Flush() {
  std::vector<Pending> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(pending_);
    wakeQueued_ = false;
  }
  for (const Pending& p : batch) {
    if (p.tell)
      target_.Tell(p.text);
    else
      target_.Log(p.text);
  }
}

void PostingLogSink::Discard() {
  std::lock_guard lock(mutex_);
  pending_.clear();
}

}  // namespace vide

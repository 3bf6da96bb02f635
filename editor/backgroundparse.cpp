/*
 * Runs one parse job at a time on a worker thread and keeps its result under a lock until Take
 * moves it out.
 */
#include "editor/backgroundparse.h"

namespace vide {

BackgroundParse::~BackgroundParse() { Wait(); }

void BackgroundParse::Wait() {
  if (thread_.joinable()) thread_.join();
}

// A finished thread stays joinable after running_ drops, and assigning over a joinable std::thread
// ends the program, so Wait joins it first.
bool BackgroundParse::Start(Job job) {
  if (running_) return false;
  Wait();
  running_ = true;
  thread_ = std::thread([this, job = std::move(job)]() mutable {
    if (job.discard) parser_.ReleaseOffThread(std::move(job.discard));
    std::unique_ptr<ParseResult> r;
    if (job.parse) r = parser_.Parse(nullptr, job.fileName, job.text, job.settings);
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (r) {
        // An older result nobody took is freed here, off the GUI thread.
        if (result_) parser_.ReleaseOffThread(std::move(result_));
        result_ = std::move(r);
        resultVersion_ = job.version;
      }
    }
    running_ = false;
    if (onDone) onDone();
  });
  return true;
}

std::unique_ptr<ParseResult> BackgroundParse::Take(int* version) {
  std::lock_guard<std::mutex> hold(lock_);
  if (version) *version = resultVersion_;
  return std::move(result_);
}

}  // namespace vide

// A full parse of an editor's text off the GUI thread. The compiler
// library keeps one state per thread, so the parse there leaves the GUI
// thread's scope alone; the editor takes the result on the GUI thread and
// hands back the one it replaces, which is freed here too, so that neither
// the parse nor the freeing of a large tree stalls typing. One job at a time.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "editor/codeparser.h"

namespace vide {

class BackgroundParse {
 public:
  explicit BackgroundParse(CodeParser& parser) : parser_(parser) {}
  // Waits for a running job.
  ~BackgroundParse();
  BackgroundParse(const BackgroundParse&) = delete;
  BackgroundParse& operator=(const BackgroundParse&) = delete;

  struct Job {
    std::string fileName;
    std::string text;  // empty with parse false: nothing is parsed
    bool parse = false;
    ParseSettings settings;
    int version = 0;                      // what the text was, as the editor counts its changes
    std::unique_ptr<ParseResult> discard;  // freed first (the finders let go of it already)
  };
  // False (and nothing started) while a job runs.
  bool Start(Job job);
  bool running() const { return running_; }
  // Called on the worker thread when a job is done; it must post to the GUI thread.
  std::function<void()> onDone;
  // The result of the last job and the version of its text; null when none.
  std::unique_ptr<ParseResult> Take(int* version);
  // Waits for the running job (at shut-down).
  void Wait();

 private:
  CodeParser& parser_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::mutex lock_;
  std::unique_ptr<ParseResult> result_;
  int resultVersion_ = 0;
};

}  // namespace vide

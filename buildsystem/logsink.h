// The narrow way build code reaches the build log. The shell's output panel
// implements it; tests collect the lines. Build code never opens a dialog.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vide {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Appends `text` to the build log as it is (line ends included by the caller).
  virtual void Log(std::string_view text) = 0;
};

// Appends a text to the build log; does nothing without a sink.
inline void LogBuildMessage(LogSink* sink, std::string_view text) {
  if (sink) sink->Log(text);
}

// Passes on to `log` what `pass` lets through; `pass` may note what it sees.
class FilteringLogSink : public LogSink {
 public:
  FilteringLogSink(LogSink& log, std::function<bool(std::string_view)> pass) : log_(log), pass_(std::move(pass)) {}
  void Log(std::string_view text) override {
    if (pass_(text)) log_.Log(text);
  }

 private:
  LogSink& log_;
  std::function<bool(std::string_view)> pass_;
};

// A sink that keeps what it was given; used by tests and by callers that
// want to look at the messages before passing them on.
class CollectingLogSink : public LogSink {
 public:
  void Log(std::string_view text) override { lines.emplace_back(text); }
  std::string Joined() const {
    std::string all;
    for (const auto& l : lines) all += l;
    return all;
  }
  std::vector<std::string> lines;
};

}  // namespace vide

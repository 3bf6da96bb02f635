// Small file trees under a temporary folder, and a sink that keeps writes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "buildsystem/driver/buildlog.h"

namespace vide::findtest {

class TempTree {
 public:
  TempTree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vardo-find-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  void Write(const std::string& rel, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
    std::ofstream(Path(rel), std::ios::binary) << content;
  }
  void Dir(const std::string& rel) const { std::filesystem::create_directories(Path(rel)); }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string root_;
};

struct Write {
  bool tell;
  std::string text;
};

// Keeps every write; `onLog` and `onTell` run after each plain or status
// write (on the writing thread).
class RecordingSink : public StatusLogSink {
 public:
  void Log(std::string_view text) override {
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard lock(mutex);
      writes.push_back({false, std::string(text)});
      hook = onLog;
    }
    if (hook) hook(std::string(text));
  }
  void Tell(std::string_view text) override {
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard lock(mutex);
      writes.push_back({true, std::string(text)});
      hook = onTell;
    }
    if (hook) hook(std::string(text));
  }
  // The plain writes joined: what the log shows once status lines are gone.
  std::string Logged() const {
    std::lock_guard lock(mutex);
    std::string all;
    for (const auto& w : writes)
      if (!w.tell) all += w.text;
    return all;
  }
  // The log split into lines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    const std::string all = Logged();
    std::size_t start = 0;
    for (std::size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
      out.push_back(all.substr(start, nl - start));
    if (start < all.size()) out.push_back(all.substr(start));
    return out;
  }
  mutable std::mutex mutex;
  std::vector<Write> writes;
  std::function<void(const std::string&)> onLog;
  std::function<void(const std::string&)> onTell;
};

}  // namespace vide::findtest

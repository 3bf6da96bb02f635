// Watching files for changes made by others (another IDE instance saving
// the shared settings, an external editor). Reports on the thread that
// owns the monitor, through its event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace vardo::sys {

class FileMonitor {
 public:
  using Handler = std::function<void(const std::string& path)>;

  // `debounceMs`: changes arriving within this time are reported once.
  explicit FileMonitor(Handler handler = {}, int debounceMs = 100);
  ~FileMonitor();
  FileMonitor(const FileMonitor&) = delete;
  FileMonitor& operator=(const FileMonitor&) = delete;

  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Watches a file. A file that does not exist yet (or is being replaced by
  // a rename, as the atomic writer does) is picked up when it appears:
  // the folder is watched too, and the file is armed again. A folder that
  // does not exist yet is looked for again until it appears.
  bool Watch(std::string_view path);
  void Unwatch(std::string_view path);
  void UnwatchAll();
  std::vector<std::string> watched() const;

 private:
  struct Signature {
    bool exists = false;
    std::uint64_t inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const Signature&) const = default;
  };
  static Signature Read(const std::string& path);
  void OnFileSignal(const std::string& path);
  void OnFolderSignal(const std::string& folder);
  void Arm(const std::string& path);
  void WatchFolder(const std::string& folder);
  void RetryMissingFolders();
  void Flush();

  Handler handler_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
  std::unique_ptr<QTimer> debounce_;
  std::unique_ptr<QTimer> retry_;                // polls for folders that do not exist yet
  std::map<std::string, Signature> files_;       // watched file -> last seen state
  std::map<std::string, int> folders_;           // watched folder -> files in it
  std::vector<std::string> pending_;             // changed, not yet reported
  std::vector<std::string> missingFolders_;      // watched folders not there yet
};

// A timer on the owning thread's event loop.
class Timer {
 public:
  Timer(double delaySeconds, std::function<void()> handler, bool repeat = true);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void Start();
  void Stop();
  bool active() const;
  void SetDelay(double seconds);
  double delay() const { return delay_; }

 private:
  std::unique_ptr<QTimer> timer_;
  std::function<void()> handler_;
  double delay_;
};

}  // namespace vardo::sys

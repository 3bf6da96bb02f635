/*
 * Tells a handler when watched files change, appear or vanish: Qt's watcher signals only trigger a
 * fresh stat, which is compared with the state kept for that path. File and folder signals both
 * end in OnFileSignal, which queues a path in pending_ when its signature differs; Flush hands the
 * queue to the handler once the debounce timer runs out. Folders that cannot be watched yet wait
 * in missingFolders_ and are polled by the retry timer. Nothing is noticed or reported while the
 * event loop is not running. Timer wraps a QTimer for delays given in seconds.
 */
#include "runtime/sys/filemonitor.h"

#include <sys/stat.h>

#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "runtime/sys/path.h"

namespace vardo::sys {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// A bare name such as "a.txt" has no folder part, and an empty path cannot be watched, so the
// current folder "." stands in.
std::string FolderOf(const std::string& path) {
  std::string folder = StripLastDirectory(path);
  return folder.empty() ? std::string(".") : folder;
}
}  // namespace

FileMonitor::FileMonitor(Handler handler, int debounceMs)
    : handler_(std::move(handler)), watcher_(std::make_unique<QFileSystemWatcher>()),
      debounce_(std::make_unique<QTimer>()), retry_(std::make_unique<QTimer>()) {
  retry_->setInterval(250);
  QObject::connect(retry_.get(), &QTimer::timeout, [this] { RetryMissingFolders(); });
  debounce_->setSingleShot(true);
  debounce_->setInterval(std::max(0, debounceMs));
  QObject::connect(debounce_.get(), &QTimer::timeout, [this] { Flush(); });
  QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged,
                   [this](const QString& p) { OnFileSignal(p.toStdString()); });
  QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged,
                   [this](const QString& p) { OnFolderSignal(p.toStdString()); });
}

// Defined here, where the Qt classes are complete: the header only forward-declares them, and the
// unique_ptrs need the full types to delete them.
FileMonitor::~FileMonitor() = default;

// A failed stat leaves exists false and the rest zero, so a vanished file differs from its last
// seen state. The inode helps to tell a file replaced by a rename from the old one when the size
// is the same.
FileMonitor::Signature FileMonitor::Read(const std::string& path) {
  Signature s;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    s.exists = true;
    s.inode = st.st_ino;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  return s;
}

bool FileMonitor::Watch(std::string_view pathView) {
  std::string path(pathView);
  if (path.empty()) return false;
  if (files_.count(path)) return true;
  // The present state is the baseline: the handler hears of later differences, not of what is
  // found now.
  files_[path] = Read(path);
  std::string folder = FolderOf(path);
  // Counts the files per folder. Two files in /a take the count to 1 (watch added) and 2; Unwatch
  // drops the watch when it is back at 0.
  if (folders_[folder]++ == 0) WatchFolder(folder);
  Arm(path);
  return true;
}

void FileMonitor::WatchFolder(const std::string& folder) {
  if (watcher_->addPath(Q(folder))) return;
  // QFileSystemWatcher cannot watch what is not there: poll until it is.
  if (std::find(missingFolders_.begin(), missingFolders_.end(), folder) == missingFolders_.end())
    missingFolders_.push_back(folder);
  retry_->start();
}

void FileMonitor::RetryMissingFolders() {
  std::vector<std::string> appeared;
  std::erase_if(missingFolders_, [&](const std::string& folder) {
    if (!watcher_->addPath(Q(folder))) return false;
    appeared.push_back(folder);
    return true;
  });
  if (missingFolders_.empty()) retry_->stop();
  // A file may have been written into the folder before the watch took.
  for (const auto& folder : appeared) OnFolderSignal(folder);
}

void FileMonitor::Arm(const std::string& path) {
  if (!watcher_->files().contains(Q(path)) && Read(path).exists) watcher_->addPath(Q(path));
}

void FileMonitor::Unwatch(std::string_view pathView) {
  std::string path(pathView);
  auto it = files_.find(path);
  if (it == files_.end()) return;
  files_.erase(it);
  watcher_->removePath(Q(path));
  std::string folder = FolderOf(path);
  if (--folders_[folder] == 0) {
    folders_.erase(folder);
    watcher_->removePath(Q(folder));
    std::erase(missingFolders_, folder);
    if (missingFolders_.empty()) retry_->stop();
  }
  pending_.erase(std::remove(pending_.begin(), pending_.end(), path), pending_.end());
}

void FileMonitor::UnwatchAll() {
  // A copy of the names, because Unwatch erases from the map they come from.
  std::vector<std::string> all = watched();
  for (const auto& p : all) Unwatch(p);
}

std::vector<std::string> FileMonitor::watched() const {
  std::vector<std::string> result;
  for (const auto& [p, s] : files_) result.push_back(p);
  return result;
}

void FileMonitor::OnFileSignal(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return;
  // The watch dies with a replaced inode; arm the new file when it is there.
  Arm(path);
  Signature now = Read(path);
  // One save can raise both a file and a folder signal; the later one finds the same signature and
  // ends here.
  if (now == it->second) return;
  it->second = now;
  if (std::find(pending_.begin(), pending_.end(), path) == pending_.end()) pending_.push_back(path);
  // Starting a running timer restarts it: with 100 ms, changes at 0 and 80 ms give one report at
  // about 180 ms.
  debounce_->start();
}

void FileMonitor::OnFolderSignal(const std::string& folder) {
  std::vector<std::string> inFolder;
  for (const auto& [p, s] : files_)
    if (FolderOf(p) == folder) inFolder.push_back(p);
  for (const auto& p : inFolder) OnFileSignal(p);
}

void FileMonitor::Flush() {
  std::vector<std::string> changed;
  // Emptied before the handler runs, since the handler may call Unwatch, which edits pending_.
  changed.swap(pending_);
  for (const auto& p : changed) {
    // An earlier handler call in this loop may have unwatched the path.
    if (!files_.count(p)) continue;
    Arm(p);
    if (handler_) handler_(p);
  }
}

Timer::Timer(double delaySeconds, std::function<void()> handler, bool repeat)
    : timer_(std::make_unique<QTimer>()), handler_(std::move(handler)), delay_(delaySeconds) {
  timer_->setSingleShot(!repeat);
  SetDelay(delaySeconds);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (handler_) handler_();
  });
}

Timer::~Timer() = default;

void Timer::Start() { timer_->start(); }
void Timer::Stop() { timer_->stop(); }
bool Timer::active() const { return timer_->isActive(); }

void Timer::SetDelay(double seconds) {
  delay_ = seconds;
  // Negative delays become 0, and the result is rounded to whole milliseconds: 0.25 gives 250,
  // 0.0016 gives 2.
  timer_->setInterval(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0)));
}

}  // namespace vardo::sys

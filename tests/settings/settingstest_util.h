/*
 * Gives the settings tests a throwaway folder, plain file access, a record of messages and a rival
 * lock. Each class undoes its effect in its destructor, so scope decides how long a folder, a
 * message sink or a lock lasts. Declare the TempDir first: locals are destroyed in reverse order,
 * so its folder goes last.
 */
#pragma once
// Temporary folders and captured messages for the settings file tests.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/safefile.h"

namespace vide::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vide-settings-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, so it needs a writable buffer.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error code, a failed removal does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rest) const { return path_ + "/" + rest; }

 private:
  std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

inline std::vector<std::string> List(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Collects the settings messages while it lives.
class CapturedMessages {
 public:
  CapturedMessages() {
    // The sink captures this, so the object must stay where it is. Use one at a time, since the
    // destructor clears the sink and does not restore an earlier one.
    SetSettingsMessageSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~CapturedMessages() { SetSettingsMessageSink(nullptr); }
  bool Contains(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

// Holds the folder's settings lock the way another instance would.
class HeldLock {
 public:
  HeldLock(const std::string& folder, int operation) {
    fd_ = ::open((folder + "/" + settingsLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock ties the lock to this opening of the file, so it also conflicts with locks taken
    // elsewhere in the same process. LOCK_NB makes a refusal show in locked() at once.
    locked_ = fd_ >= 0 && flock(fd_, operation | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace vide::test

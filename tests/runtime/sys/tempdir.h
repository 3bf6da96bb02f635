// A fresh folder under $TMPDIR for one test, removed afterwards.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "runtime/sys/file.h"
#include "runtime/sys/path.h"

namespace vardo::sys::testing {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vardo-sys-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    if (!path_.empty()) DeleteFolderRecursive(path_);
  }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return PathCat(path_, name); }

  // Creates a file with `content`, making its folders.
  std::string Write(std::string_view name, std::string_view content = "x") const {
    std::string p = PathCat(path_, name);
    MakeDir(StripLastDirectory(p));
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
    return p;
  }

 private:
  std::string path_;
};

}  // namespace vardo::sys::testing

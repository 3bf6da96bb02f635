// A generated tree shaped like a real source tree: about 10,000 files in
// some 600 folders, most files under 20 KB (sizes spread as real sources
// are, a few large ones), C, C++, Vx, headers, make files and notes, with
// lines of code-like text. "memcpy" shows up in about one line in 400, in
// other cases now and then ("MEMCPY", "Memcpy") and inside longer words
// ("memcpy_s", "xmemcpy"), so that matching case and whole words change
// what is found. The same seed gives the same tree.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vardo::bench {

struct TreeStats {
  int files = 0;
  int folders = 0;
  std::uint64_t bytes = 0;
  int under20k = 0;
};

inline TreeStats GenerateSourceTree(const std::string& root, int files = 10000, unsigned seed = 42) {
  static const char* const words[] = {
      "int",    "return", "value",  "count",  "index",  "buffer", "struct", "const",  "void",   "static",
      "for",    "while",  "if",     "else",   "size_t", "data",   "node",   "list",   "next",   "prev",
      "Window", "Button", "caption", "=",     "+",      "(",      ")",      "{",      "}",      ";",
      "->",     "0",      "1",      "x",      "y",      "name",   "len",    "char",   "unsigned", "sizeof",
      "ptr",    "src",    "dst",    "result", "error",  "status", "free",   "malloc", "strlen", "printf"};
  static const char* const hits[] = {"memcpy(dst, src, len);", "memcpy(buffer, data, sizeof data);",
                                     "MEMCPY(a, b, n)",       "Memcpy(x, y)",
                                     "memcpy_s(dst, n, src, len);", "xmemcpy(p, q, 4);"};
  static const char* const extensions[] = {".c", ".c", ".c", ".h", ".h", ".h", ".cpp", ".vx", ".vxh", ".mk", ".txt"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> word(0, sizeof words / sizeof *words - 1), lineWords(2, 12), indent(0, 3);
  std::uniform_int_distribution<int> hitLine(0, 399), hitKind(0, 9), ext(0, sizeof extensions / sizeof *extensions - 1);
  // Sizes: log-normal around 5 KB (most under 20 KB), capped at 2 MB.
  std::lognormal_distribution<double> size(std::log(5000.0), 1.0);
  TreeStats stats;
  std::vector<std::string> folders;
  // Modules of folders two to four deep, about 16 files each.
  const int folderCount = std::max(1, files / 16);
  for (int i = 0; i < folderCount; ++i) {
    std::string f = root + "/mod" + std::to_string(i % 24);
    if (i >= 24) f += "/part" + std::to_string(i / 24 % 12);
    if (i >= 288) f += "/sub" + std::to_string(i / 288);
    folders.push_back(f);
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& f : folders) std::filesystem::create_directories(f);
  stats.folders = static_cast<int>(folders.size());
  for (int i = 0; i < files; ++i) {
    const std::size_t target = std::clamp<std::size_t>(static_cast<std::size_t>(size(rng)), 120, 2u << 20);
    std::string text;
    text.reserve(target + 128);
    while (text.size() < target) {
      text.append(static_cast<std::size_t>(indent(rng)) * 2, ' ');
      const int n = lineWords(rng);
      for (int k = 0; k < n; ++k) {
        text += words[word(rng)];
        text += ' ';
      }
      if (hitLine(rng) == 0) {
        const int kind = hitKind(rng);
        text += hits[kind < 6 ? 0 : kind < 7 ? 1 : kind - 5];
      }
      text += '\n';
    }
    const std::string& folder = folders[static_cast<std::size_t>(i) % folders.size()];
    std::ofstream(folder + "/file" + std::to_string(i) + extensions[ext(rng)], std::ios::binary) << text;
    stats.bytes += text.size();
    stats.under20k += text.size() < 20 * 1024;
    ++stats.files;
  }
  return stats;
}

}  // namespace vardo::bench

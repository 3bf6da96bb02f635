// Replays a fuzz target without libFuzzer: every file of the seed corpus
// folder, then deterministic mutations of each seed (bit flips, truncations,
// inserted and deleted bytes, duplicated chunks, splices, interesting values,
// values of another kind in place of names).
// The generator is seeded from the file name and the mutation number, so a
// failing case can be reproduced on its own (--only) and written out (--dump).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

struct Seed {
  std::string name;
  std::string bytes;
};

// What is running now, for the death message.
char g_current[512] = "";

void WriteCurrent() {
  const char head[] = "\nfuzz replay: died on ";
  ssize_t ignored = ::write(2, head, sizeof head - 1);
  ignored = ::write(2, g_current, std::strlen(g_current));
  ignored = ::write(2, "\n", 1);
  (void)ignored;
}

void OnFatalSignal(int sig) {
  WriteCurrent();
  std::raise(sig);  // SA_RESETHAND: the default action now
}

// splitmix64: small, fast and the same everywhere.
struct Rng {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
};

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

// Bytes that tend to matter to text parsers.
constexpr std::string_view interesting[] = {
    "{", "}", "[", "]", "\"", "'", ",", ":", "=", "\\", "\\u", "\\uD800", "/*", "*/", "//", "\n", "\r\n",
    "\t", " ", "\0", "\xFF", "\xEF\xBB\xBF", "\xC3", "-", "+", ".", "e", "1e999", "-0", "0x", "9999999999999999999",
    "true", "null", "^done,", "*stopped,", "=", "~\"", "(gdb)", "{a=\"1\"}", "[", "%", ":1:", ": error: ",
    "make: ***", "[Section]", "#", ";", "\"\"",
};

// Values of every kind, put where a value of another kind stood.
constexpr std::string_view otherKinds[] = {"null", "0", "-7", "1.5", "true", "{}", "[]", "\"\"", "[null]",
                                           "{\"a\": null}", "[1, \"x\"]", "{\"fileName\": 3}"};

// The end of the string literal starting at `open` (one past its closing quote), or npos.
std::size_t LiteralEnd(const std::string& s, std::size_t open) {
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == '"') return i + 1;
  }
  return std::string::npos;
}

// A string literal that is a value (not a key) replaced by a value of another
// kind: the text still parses, and the reader meets a null, a number or an
// object where a name belongs.
void ReplaceValueKind(std::string& s, Rng& rng) {
  std::vector<std::pair<std::size_t, std::size_t>> values;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '"') continue;
    const std::size_t end = LiteralEnd(s, i);
    if (end == std::string::npos) break;
    std::size_t next = end;
    while (next < s.size() && (s[next] == ' ' || s[next] == '\n' || s[next] == '\r' || s[next] == '\t')) ++next;
    if (next >= s.size() || s[next] != ':') values.emplace_back(i, end - i);
    i = end - 1;
  }
  if (values.empty()) return;
  const auto [at, length] = values[rng.Below(values.size())];
  const std::string_view with = otherKinds[rng.Below(std::size(otherKinds))];
  s.replace(at, length, with.data(), with.size());
}

std::string Mutate(const std::string& seed, const std::vector<Seed>& all, Rng& rng) {
  std::string s = seed;
  int rounds = 1 + static_cast<int>(rng.Below(4));
  for (int r = 0; r < rounds; ++r) {
    switch (rng.Below(10)) {
      case 0:  // flip a bit
        if (!s.empty()) s[rng.Below(s.size())] ^= static_cast<char>(1u << rng.Below(8));
        break;
      case 1:  // truncate
        s.resize(rng.Below(s.size() + 1));
        break;
      case 2: {  // insert random bytes
        std::size_t at = rng.Below(s.size() + 1);
        std::size_t n = 1 + rng.Below(8);
        std::string bytes;
        for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(rng.Next());
        s.insert(at, bytes);
        break;
      }
      case 3: {  // delete a chunk
        if (s.empty()) break;
        std::size_t at = rng.Below(s.size());
        s.erase(at, 1 + rng.Below(std::min<std::size_t>(s.size() - at, 64)));
        break;
      }
      case 4: {  // duplicate a chunk, sometimes many times (deep nesting, long lines)
        if (s.empty()) break;
        std::size_t at = rng.Below(s.size());
        std::size_t n = 1 + rng.Below(std::min<std::size_t>(s.size() - at, 64));
        std::string chunk = s.substr(at, n);
        std::size_t times = rng.Below(4) == 0 ? 1 + rng.Below(600) : 1;
        std::string many;
        for (std::size_t i = 0; i < times; ++i) many += chunk;
        s.insert(rng.Below(s.size() + 1), many);
        break;
      }
      case 5: {  // an interesting token
        std::string_view t = interesting[rng.Below(std::size(interesting))];
        s.insert(rng.Below(s.size() + 1), t.data(), t.size());
        break;
      }
      case 6: {  // overwrite with an interesting byte
        if (s.empty()) break;
        static const char bytes[] = {0, 1, '\x7F', '\x80', '\xFF', '\n', '"', '\\', '{', '[', ',', '0', '9'};
        s[rng.Below(s.size())] = bytes[rng.Below(sizeof bytes)];
        break;
      }
      case 7: {  // splice in a piece of another seed
        const std::string& other = all[rng.Below(all.size())].bytes;
        if (other.empty()) break;
        std::size_t at = rng.Below(other.size());
        std::size_t n = 1 + rng.Below(std::min<std::size_t>(other.size() - at, 256));
        std::size_t to = rng.Below(s.size() + 1);
        s.replace(to, rng.Below(std::min<std::size_t>(s.size() - to, 256) + 1), other, at, n);
        break;
      }
      case 8: {  // swap two bytes
        if (s.size() < 2) break;
        std::swap(s[rng.Below(s.size())], s[rng.Below(s.size())]);
        break;
      }
      case 9:  // a value of another kind
        ReplaceValueKind(s, rng);
        break;
    }
  }
  return s;
}

std::string MutationOf(const Seed& seed, long n, const std::vector<Seed>& all, std::uint64_t base) {
  Rng rng{base ^ Fnv1a(seed.name) ^ (static_cast<std::uint64_t>(n) * 0xD1B54A32D192ED03ull)};
  return Mutate(seed.bytes, all, rng);
}

void Run(const std::string& bytes, const std::string& label) {
  std::snprintf(g_current, sizeof g_current, "%s", label.c_str());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

int Usage() {
  std::fprintf(stderr,
               "usage: replay CORPUS_DIR [--mutations N] [--seed S] [--only FILE:N] [--dump FILE:N OUT]\n"
               "  runs every corpus file, then N mutations of each (N=0 for the files only)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (argc < 2) return Usage();
  std::filesystem::path dir = argv[1];
  long mutations = 2000;
  std::uint64_t base = 20261221;
  std::string only, dumpOut;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--mutations" && i + 1 < argc) mutations = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--seed" && i + 1 < argc) base = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a == "--dump" && i + 2 < argc) { only = argv[++i]; dumpOut = argv[++i]; }
    else return Usage();
  }

  std::vector<Seed> seeds;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.push_back({entry.path().filename().string(),
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  if (ec || seeds.empty()) {
    std::fprintf(stderr, "fuzz replay: no corpus files in %s\n", dir.c_str());
    return 1;
  }
  std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.name < b.name; });

  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(WriteCurrent);
  // Its own stack, so that a stack overflow is reported too.
  static std::vector<char> altStack(1 << 16);
  stack_t ss{};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  ::sigaltstack(&ss, nullptr);
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }

  if (!only.empty()) {
    std::size_t colon = only.rfind(':');
    std::string name = only.substr(0, colon);
    long n = colon == std::string::npos ? -1 : std::strtol(only.c_str() + colon + 1, nullptr, 10);
    for (const Seed& s : seeds) {
      if (s.name != name) continue;
      std::string bytes = n < 0 ? s.bytes : MutationOf(s, n, seeds, base);
      if (!dumpOut.empty()) {
        std::ofstream(dumpOut, std::ios::binary) << bytes;
        return 0;
      }
      Run(bytes, only);
      std::printf("fuzz replay: %s ran\n", only.c_str());
      return 0;
    }
    std::fprintf(stderr, "fuzz replay: no corpus file %s\n", name.c_str());
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  double slowest = 0;
  std::string slowestLabel;
  long runs = 0;
  for (const Seed& s : seeds) {
    for (long n = -1; n < mutations; ++n) {
      std::string label = n < 0 ? s.name : s.name + ":" + std::to_string(n);
      auto t0 = std::chrono::steady_clock::now();
      Run(n < 0 ? s.bytes : MutationOf(s, n, seeds, base), label);
      double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (took > slowest) { slowest = took; slowestLabel = label; }
      ++runs;
    }
  }
  double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("fuzz replay: %zu corpus files, %ld inputs in %.2f s (slowest %s, %.3f s)\n", seeds.size(), runs, total,
              slowestLabel.c_str(), slowest);
  return 0;
}

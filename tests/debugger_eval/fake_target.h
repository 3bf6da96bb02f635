// A stopped program made of a table of GDB answers and a block of memory.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "debugger/engine/eval/evaltarget.h"
#include "vx/core/library.h"
#include "vx/core/parser.h"

namespace evaltest {

// Answers text queries from a table and memory reads from one contiguous block, and logs them so
// that tests can check which queries an evaluation made.
class FakeTarget : public vide::eval::DebugTarget {
 public:
  // Only text queries look at this flag; the two memory reads work regardless.
  bool stopped = true;
  std::map<std::string, std::string> values;  // expression text -> GDB's value
  std::map<std::string, int> errors;          // expression text -> error kind
  std::uint64_t base = 0x1000;
  // Covers 0x1000 up to, but not including, 0x1100 unless a test resizes it.
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(256, 0);
  std::vector<std::string> log;  // every query, in order

  // The whole value must fit in the block from `address` on. Copying bytes puts no alignment
  // demand on the address.
  template <class T>
  void Put(std::uint64_t address, T v) {
    std::memcpy(&memory[address - base], &v, sizeof v);
  }
  void PutBytes(std::uint64_t address, std::string_view bytes) {
    std::memcpy(&memory[address - base], bytes.data(), bytes.size());
  }

  bool IsStopped() const override { return stopped; }
  std::optional<std::string> GdbEvaluateIfStopped(std::string_view text, int* kind) override {
    // Returns before logging, so a refused query leaves no trace in the log.
    if (!stopped) {
      *kind = vide::eval::kEvalNoDebugger;
      return std::nullopt;
    }
    log.push_back("eval " + std::string(text));
    auto v = values.find(std::string(text));
    if (v != values.end()) {
      *kind = vide::eval::kEvalNoError;
      return v->second;
    }
    // `values` wins over `errors`, and a text found in neither is a symbol error.
    auto e = errors.find(std::string(text));
    *kind = e != errors.end() ? e->second : vide::eval::kEvalSymbolError;
    return std::nullopt;
  }
  bool Readable(std::uint64_t address, int size) const {
    // The end is exclusive: four bytes at 0x10fc fit in the default block, four at 0x10fd do not.
    return address >= base && address + size <= base + memory.size();
  }
  std::optional<std::string> GdbReadMemoryValue(std::uint64_t address, int size, char format, int* kind) override {
    char buf[64];
    std::snprintf(buf, sizeof buf, "read 0x%" PRIx64 " %d %c", address, size, format);
    log.push_back(buf);
    if (!Readable(address, size)) {
      *kind = vide::eval::kEvalMemoryError;
      // A failed read still returns a text, so callers have to look at `kind`.
      return "N/A";
    }
    const std::uint8_t* p = &memory[address - base];
    std::int64_t s = 0;
    std::uint64_t u = 0;
    // Fills the low bytes of a zeroed integer, which relies on a little-endian host and a size of
    // at most 8.
    std::memcpy(&u, p, size);
    // Extends the sign: 0xfffffffc of size 4 gets its upper 32 bits set and becomes -4. Size 8 is
    // left out because shifting by 64 bits is undefined.
    if (size < 8 && (u >> (size * 8 - 1)) & 1) s = static_cast<std::int64_t>(u | (~0ULL << (size * 8)));
    else s = static_cast<std::int64_t>(u);
    *kind = vide::eval::kEvalNoError;
    switch (format) {
      case 'd': return std::to_string(s);
      case 'u': return std::to_string(u);
      case 'f': {
        double d;
        if (size == 4) {
          float f;
          std::memcpy(&f, p, 4);
          d = f;
        } else {
          std::memcpy(&d, p, 8);
        }
        std::snprintf(buf, sizeof buf, "%g", d);
        return std::string(buf);
      }
      // Pads to two digits per byte, so 42 in four bytes is "0x0000002a".
      default: std::snprintf(buf, sizeof buf, "0x%0*" PRIx64, size * 2, u); return std::string(buf);
    }
  }
  std::optional<std::vector<std::uint8_t>> GdbReadMemory(std::uint64_t address, int count) override {
    log.push_back("block " + std::to_string(count));
    if (!Readable(address, count)) return std::nullopt;
    return std::vector<std::uint8_t>(memory.begin() + (address - base), memory.begin() + (address - base) + count);
  }
};

// A clean compiler-library scope with the declarations of `source`.
class Scope {
 public:
  // Points the library's shared state at this object's module and context, so two scopes must not
  // be alive at once.
  Scope() {
    vx::LibraryState& st = vx::State();
    st.privateModule = &module;
    st.globalContext = st.topContext = st.currentContext = &global;
    st.thisClass = nullptr;
    vx::SetTargetBits(64);
  }
  ~Scope() {
    // The pointers are cleared while the members they refer to still exist.
    vx::LibraryState& st = vx::State();
    st.privateModule = nullptr;
    st.globalContext = st.topContext = st.currentContext = nullptr;
    st.thisClass = nullptr;
  }
  bool Declare(const std::string& source) {
    ast = vx::ParseSource(source);
    // `ast` is kept on failure, so the caller can read the errors from it.
    if (!ast->errors.empty()) return false;
    vx::RunPasses(ast.get(), &module);
    return true;
  }
  vx::Module module;
  vx::Context global;
  std::unique_ptr<vx::AST> ast;
};

}  // namespace evaltest

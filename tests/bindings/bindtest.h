// Helpers of the binding tests: an independent reading of the export table and of the naming
// rules, reading the exported globals by name, and running binutils.
#pragma once

#include "runtime/com/abi/vardo_abi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vardo::bindtest {

enum class Family {
  Initializer, Class, Method, VTblID, MethodFunction, Property, Set, Get, IsSet, From, To,
  FunctionRecord, Function, ThisModule
};
const char* FamilyName(Family family);

struct Entity {
  int line = 0;
  std::string init, group, cls, kind, name, access;
};

struct ExportName {
  std::string name;
  Family family;
  std::string init;
  const Entity* entity = nullptr;  // null for an initializer and __thisModule
};

const std::vector<Entity>& ReadEntities();  // the committed export table, read once
std::string LowerFirst(const std::string& name);
std::string ConversionPart(const std::string& typeName);
std::string FunctionName(const std::string& runtimeName);
// A library's exports for its initializers in order; a class that two initializers look up is
// exported once, under the first.
std::vector<ExportName> LibraryExports(const std::vector<Entity>& entities, const std::vector<std::string>& inits);

// The exported globals of a loaded library, read and written by name.
class Globals {
 public:
  Globals(const std::string& libraryPath, std::vector<ExportName> exports);
  uint64_t Read(const std::string& name) const;  // a vTblID is read as its 32-bit value
  void Write(const std::string& name, uint64_t value) const;
  void* Pointer(const std::string& name) const { return reinterpret_cast<void*>(Read(name)); }
  std::map<std::string, uint64_t> Snapshot() const;
  // Sets every global except the initializers to a marker that no initializer writes.
  void Poison() const;
  // Sets every global except the initializers to zero, as a fresh process has them: a test that
  // runs after another in the same process starts from what the first one wrote otherwise.
  void Clear() const;
  static constexpr uint64_t kPoison = 0x5a5a5a5a;
  const std::vector<ExportName>& exports() const { return exports_; }
  bool IsIndex(const std::string& name) const;

 private:
  void* Address(const std::string& name) const;
  void* handle_ = nullptr;
  std::vector<ExportName> exports_;
  std::map<std::string, Family> families_;
};

// Names whose value differs between two snapshots.
std::vector<std::string> Changed(const std::map<std::string, uint64_t>& before,
                                 const std::map<std::string, uint64_t>& after);

// Compares every global with what the runtime hands out for its entity, looked up the way the
// initializer does in the module `moduleOf(init)`: a class not found leaves its members' globals
// as `unwritten`, a record not found leaves its dependents so.
void ExpectGlobalsMatchRuntime(const Globals& globals, const std::function<vModule*(const std::string&)>& moduleOf,
                               uint64_t unwritten = 0);

// Runs a tool with an argument vector and returns its standard output; its standard error goes
// to `errors` when given.
std::string RunTool(const std::vector<std::string>& argv, int* exitCode = nullptr, std::string* errors = nullptr);
// Names of `nm -D --defined-only`.
std::vector<std::string> DefinedDynamicSymbols(const std::string& path);

}  // namespace vardo::bindtest

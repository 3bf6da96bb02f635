/*
 * Checks the exported globals of a binding library against the runtime, starting from a
 * tab-separated table. ReadEntities parses the table, LibraryExports expands its rows into export
 * names, and Globals finds those symbols in the running process to read or write them.
 * ExpectGlobalsMatchRuntime then looks the same entities up in the runtime and compares. Export
 * names made from a row point back to it, so the entity vector must outlive them. The library must
 * be loaded before a Globals is constructed. RunTool separately captures a program's output, from
 * which DefinedDynamicSymbols lists a library's symbols.
 */
#include "tests/bindings/bindtest.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

extern char** environ;

namespace vardo::bindtest {

const char* FamilyName(Family family) {
  switch (family) {
    case Family::Initializer: return "initializer";
    case Family::Class: return "class_<C>";
    case Family::Method: return "method_<C>_<m>";
    case Family::VTblID: return "<C>_<m>_vTblID";
    case Family::MethodFunction: return "<C>_<m>";
    case Family::Property: return "property_<C>_<p|T>";
    case Family::Set: return "<C>_set_<p>";
    case Family::Get: return "<C>_get_<p>";
    case Family::IsSet: return "<C>_isSet_<p>";
    case Family::From: return "<C>_from_<T>";
    case Family::To: return "<C>_to_<T>";
    case Family::FunctionRecord: return "function_<f>";
    case Family::Function: return "<f>";
    case Family::ThisModule: return "__thisModule";
  }
  return "?";
}

namespace {
std::vector<Entity> ReadTable() {
  std::ifstream in(std::string(VARDO_SOURCE_ROOT) + "/bindings/exports.tsv");
  std::vector<Entity> out;
  std::string line;
  // Counts skipped lines too, so that messages and Entity::line give the position in the file
  // itself.
  int number = 0;
  bool header = false;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      header = true;
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream s(line);
    // getline yields no cell after a trailing tab, so a row with an empty sixth cell counts as
    // five and is reported. An unused column needs a placeholder, such as the - for no class.
    for (std::string cell; std::getline(s, cell, '\t');) cells.push_back(cell);
    if (cells.size() != 6) {
      ADD_FAILURE() << "exports.tsv:" << number << ": " << cells.size() << " cells";
      continue;
    }
    out.push_back({number, cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
  }
  EXPECT_FALSE(out.empty()) << "bindings/exports.tsv";
  return out;
}
}  // namespace

// The static is filled on the first call and lives until the process ends, so Entity pointers into
// it stay valid. Failures from reading show up only in the test that calls first.
const std::vector<Entity>& ReadEntities() {
  static const std::vector<Entity> entities = ReadTable();
  return entities;
}

std::string LowerFirst(const std::string& name) {
  std::string out = name;
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

// A space and a star cannot occur in a C identifier, so char * has a fixed spelling. Otherwise
// everything up to the last :: is dropped: A::B gives B.
std::string ConversionPart(const std::string& typeName) {
  if (typeName == "char *") return "char_ptr";
  auto colons = typeName.rfind("::");
  return colons == std::string::npos ? typeName : typeName.substr(colons + 2);
}

// The exact runtime name is looked up before any letter is lowered: Print becomes _print, while
// GetExtension follows the general rule and becomes getExtension.
std::string FunctionName(const std::string& runtimeName) {
  static const std::map<std::string, std::string> exceptions = {
      {"Print", "_print"}, {"Log", "__v_log"}, {"Logf", "__v_logf"}, {"Sleep", "__sleep"}};
  auto it = exceptions.find(runtimeName);
  return it != exceptions.end() ? it->second : LowerFirst(runtimeName);
}

// The result follows the order of inits and, within each, the order of the rows. A property row
// for size of Array with access set,get yields property_Array_size, Array_set_size and
// Array_get_size.
std::vector<ExportName> LibraryExports(const std::vector<Entity>& entities, const std::vector<std::string>& inits) {
  std::vector<ExportName> out;
  // Shared by all initializers and consulted for class rows only: member rows under a second
  // initializer are still expanded.
  std::set<std::string> classes;
  for (const std::string& init : inits) {
    out.push_back({init + "_init", Family::Initializer, init, nullptr});
    for (const Entity& e : entities) {
      if (e.init != init) continue;
      // Keeps the address of the caller's row, which is why the loop variable must be a reference:
      // the address of a copy would dangle.
      auto add = [&](std::string name, Family family) { out.push_back({std::move(name), family, init, &e}); };
      const std::string& c = e.cls;
      if (e.kind == "class" || e.kind == "unwritten-class") {
        if (classes.insert("class_" + c).second) add("class_" + c, Family::Class);
      } else if (e.kind == "unwritten-method") {
        add("method_" + c + "_" + LowerFirst(e.name), Family::Method);
      } else if (e.kind == "method" || e.kind == "virtual") {
        std::string m = LowerFirst(e.name);
        add("method_" + c + "_" + m, Family::Method);
        if (e.kind == "virtual") add(c + "_" + m + "_vTblID", Family::VTblID);
        else add(c + "_" + m, Family::MethodFunction);
      } else if (e.kind == "property") {
        std::string p = LowerFirst(e.name);
        add("property_" + c + "_" + p, Family::Property);
        std::stringstream words(e.access);
        for (std::string w; std::getline(words, w, ',');)
          add(c + "_" + w + "_" + p, w == "set" ? Family::Set : w == "get" ? Family::Get : Family::IsSet);
      } else if (e.kind == "conversion") {
        std::string t = ConversionPart(e.name);
        add("property_" + c + "_" + t, Family::Property);
        // For a conversion, set produces a _from_ name and get a _to_ name: char * with get on
        // Array gives Array_to_char_ptr.
        std::stringstream words(e.access);
        for (std::string w; std::getline(words, w, ',');)
          add(c + (w == "set" ? "_from_" : "_to_") + t, w == "set" ? Family::From : Family::To);
      } else if (e.kind == "function") {
        std::string f = FunctionName(e.name);
        add("function_" + f, Family::FunctionRecord);
        add(f, Family::Function);
      } else {
        ADD_FAILURE() << "exports.tsv:" << e.line << ": kind " << e.kind;
      }
    }
    if (init == "Vx") out.push_back({"__thisModule", Family::ThisModule, init, nullptr});
  }
  return out;
}

// RTLD_NOLOAD returns a handle only if the library is already in the process, so constructing a
// Globals never loads it. With a null handle each later lookup fails the test, Read returns 0 and
// Write does nothing.
Globals::Globals(const std::string& libraryPath, std::vector<ExportName> exports) : exports_(std::move(exports)) {
  handle_ = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(handle_, nullptr) << libraryPath << ": " << dlerror();
  for (const ExportName& e : exports_) families_[e.name] = e.family;
}

// Looked up in the global scope, not in the library: where the program has its own copy of a
// global (a copy relocation), that copy is the live one.
void* Globals::Address(const std::string& name) const {
  void* address = handle_ ? dlsym(RTLD_DEFAULT, name.c_str()) : nullptr;
  EXPECT_NE(address, nullptr) << name;
  return address;
}

// Decides the width that Read and Write use: four bytes for a vTblID, a pointer for anything else,
// unknown names included. Writing an index as a pointer would overwrite the bytes after it.
bool Globals::IsIndex(const std::string& name) const {
  auto it = families_.find(name);
  return it != families_.end() && it->second == Family::VTblID;
}

uint64_t Globals::Read(const std::string& name) const {
  void* address = Address(name);
  if (!address) return 0;
  if (IsIndex(name)) {
    int32_t v;
    std::memcpy(&v, address, sizeof v);
    // The detour through uint32_t keeps the upper half zero: an index of -1 reads as 0xFFFFFFFF.
    // ExpectGlobalsMatchRuntime widens rec->vid the same way, so the two can be compared.
    return static_cast<uint32_t>(v);
  }
  void* p;
  std::memcpy(&p, address, sizeof p);
  return reinterpret_cast<uint64_t>(p);
}

void Globals::Write(const std::string& name, uint64_t value) const {
  void* address = Address(name);
  if (!address) return;
  if (IsIndex(name)) {
    int32_t v = static_cast<int32_t>(value);
    std::memcpy(address, &v, sizeof v);
  } else {
    void* p = reinterpret_cast<void*>(value);
    std::memcpy(address, &p, sizeof p);
  }
}

// Initializers are skipped here, in Poison and in Clear because their symbols are functions, not
// variables: a read would return code bytes and a write would hit program text.
std::map<std::string, uint64_t> Globals::Snapshot() const {
  std::map<std::string, uint64_t> out;
  for (const ExportName& e : exports_)
    if (e.family != Family::Initializer) out[e.name] = Read(e.name);
  return out;
}

// The marker fits in a positive int32_t, so Read returns the same number from an index and from a
// pointer global, and one unwritten value serves for both.
void Globals::Poison() const {
  for (const ExportName& e : exports_)
    if (e.family != Family::Initializer) Write(e.name, kPoison);
}

void Globals::Clear() const {
  for (const ExportName& e : exports_)
    if (e.family != Family::Initializer) Write(e.name, 0);
}

// Walks after, so a name found only in before is not reported, while one that is new in after is.
std::vector<std::string> Changed(const std::map<std::string, uint64_t>& before,
                                 const std::map<std::string, uint64_t>& after) {
  std::vector<std::string> out;
  for (const auto& [name, value] : after) {
    auto it = before.find(name);
    if (it == before.end() || it->second != value) out.push_back(name);
  }
  return out;
}

// A null record and an unwritten global are different outcomes. With poisoned globals, a missing
// method of a found class expects 0 in its record global, since the lookup result is stored, and
// 0x5a5a5a5a in its function or index global. If the class is missing, its own global expects 0
// and its members' globals the marker.
void ExpectGlobalsMatchRuntime(const Globals& globals, const std::function<vModule*(const std::string&)>& moduleOf,
                               uint64_t unwritten) {
  auto bits = [](const void* p) { return reinterpret_cast<uint64_t>(p); };
  std::map<std::string, vClass*> classRecords;  // "init/class" -> record
  int found = 0, missing = 0;
  for (const ExportName& e : globals.exports()) {
    if (!e.entity) continue;
    const Entity& en = *e.entity;
    vModule* m = moduleOf(e.init);
    vClass* cls = nullptr;
    if (en.cls != "-") {
      auto key = e.init + "/" + en.cls;
      auto it = classRecords.find(key);
      // Null results are cached as well. The initializer is part of the key because moduleOf may
      // give another module for the same class name.
      if (it == classRecords.end()) it = classRecords.emplace(key, vSystem_FindClass(m, en.cls.c_str())).first;
      cls = it->second;
    }
    uint64_t expected = unwritten;
    // Must precede the Class branch: an unwritten-class row also yields a class_ name, which that
    // branch would compare with the lookup result.
    if (en.kind == "unwritten-class" || en.kind == "unwritten-method") {
      expected = unwritten;
    } else if (e.family == Family::Class) {
      expected = bits(cls);
    } else if (en.kind == "method" || en.kind == "virtual") {
      vMethod* rec = cls ? vClass_FindMethod(cls, en.name.c_str(), m) : nullptr;
      if (e.family == Family::Method) expected = cls ? bits(rec) : unwritten;
      else if (!rec) expected = unwritten;
      else if (e.family == Family::VTblID) expected = static_cast<uint32_t>(rec->vid);
      else expected = bits(rec->function);
    } else if (en.kind == "property" || en.kind == "conversion") {
      vProperty* rec = cls ? vClass_FindProperty(cls, en.name.c_str(), m) : nullptr;
      if (e.family == Family::Property) expected = cls ? bits(rec) : unwritten;
      else if (!rec) expected = unwritten;
      else if (e.family == Family::Set || e.family == Family::From) expected = bits(rec->Set);
      else if (e.family == Family::Get || e.family == Family::To) expected = bits(rec->Get);
      else expected = bits(rec->IsSet);
    } else if (en.kind == "function") {
      vGlobalFunction* rec = vSystem_FindFunction(m, en.name.c_str());
      if (e.family == Family::FunctionRecord) expected = bits(rec);
      else expected = rec ? bits(rec->function) : unwritten;
    }
    uint64_t actual = globals.Read(e.name);
    EXPECT_EQ(actual, expected) << e.name << " (exports.tsv:" << en.line << ")";
    if (actual != unwritten && actual != 0) ++found;
    else ++missing;
  }
  // Both kinds must occur, or the comparison proves little.
  EXPECT_GT(found, 0);
  EXPECT_GT(missing, 0);
}

namespace {
std::string ReadAll(int fd) {
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  return out;
}
}  // namespace

// No shell is involved: the arguments reach the child unchanged, and argv[0] is searched for on
// PATH. A tool that could not be started, or that a signal ended, gives exit code -1.
std::string RunTool(const std::vector<std::string>& argv, int* exitCode, std::string* errors) {
  int out[2], err[2];
  if (pipe(out) != 0) return {};
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // File actions run in the order they were added, so the pipes are already duplicated onto 1 and
  // 2 when the originals close.
  for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends before reading, or ReadAll would wait for an end of file
  // that never comes.
  close(out[1]);
  close(err[1]);
  // The tools here write little to standard error, so reading it second cannot stall them.
  std::string text = rc == 0 ? ReadAll(out[0]) : std::string();
  std::string errorText = rc == 0 ? ReadAll(err[0]) : std::string();
  close(out[0]);
  close(err[0]);
  int status = -1;
  // Waiting comes after reading, because a child blocked on a full pipe would never exit.
  if (rc == 0) waitpid(pid, &status, 0);
  if (exitCode) *exitCode = rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (errors) *errors = errorText;
  return text;
}

std::vector<std::string> DefinedDynamicSymbols(const std::string& path) {
  int code = 0;
  std::string out = RunTool({"nm", "-D", "--defined-only", path}, &code);
  EXPECT_EQ(code, 0) << "nm " << path;
  std::vector<std::string> names;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // "<address> <type> <name>"; a versioned name carries "@..." which no binding export has.
    std::stringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.push_back(name);
  }
  return names;
}

}  // namespace vardo::bindtest

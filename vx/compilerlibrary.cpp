/*
 * Opens a shared library with dlopen, looks up its C functions by name and wraps them in calls
 * that take and return C++ strings and vectors. Load fills one pointer for each entry point, and
 * the wrappers test their pointer first, so a partly bound library still serves what it has. The
 * pointers are only good while the handle is open, which is why Unload clears them together with
 * it and Load begins with Unload. Texts come back through a size query followed by a second call
 * that fills a buffer.
 */
#include "vx/compilerlibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/sys/shellquote.h"

namespace vide {

namespace {

// Indexed by EntryPoint, so the first ten names must stand in the order of the enum; the rest
// follow by themselves, since both expand the same macro list. A name left out would shift the
// later ones and leave a null at the end without a compile error.
const char* const kNames[CompilerLibrary::kEntryPointCount] = {
    "SetInIDE",          "SetSourceDirs", "PassArg",    "SetPrivateModule", "SetCurrentContext",
    "SetTopContext",     "SetGlobalContext", "SetDefines", "SetImports",    "SetActiveDesigner",
#define VX_ENTRY_NAME(name, ret, params) #name,
    VX_CORE_ENTRY_POINTS(VX_ENTRY_NAME)
#undef VX_ENTRY_NAME
};

// A (buffer, size) text of the library, sized by its first answer.
template <class F>
std::string Text(F&& call) {
  // The first call has no buffer and only asks for the length; the second gets one byte more than
  // that. The result is cut to the smaller of the two answers: with 5 first and 7 second, 5
  // characters are kept.
  std::size_t n = call(nullptr, 0);
  if (n == 0 || n == VX_NO_TEXT) return std::string();
  std::string out(n + 1, '\0');
  std::size_t m = call(out.data(), out.size());
  out.resize(m < n ? m : n);
  return out;
}

bool IsFile(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file passes, while a directory of the same
  // name does not.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A missing symbol leaves the slot as it was, so slots must be null beforehand, which Load ensures
// through Unload. The cast checks no signature: the function types in the API header must agree
// with the library that is loaded.
template <class F>
void Bind(void* handle, const char* name, F& slot, std::vector<std::string>& missing) {
  ::dlerror();
  void* p = ::dlsym(handle, name);
  if (p) slot = reinterpret_cast<F>(p);
  else missing.emplace_back(name);
}

}  // namespace

const char* CompilerLibrary::EntryPointName(EntryPoint e) {
  return e >= 0 && e < kEntryPointCount ? kNames[e] : "";
}

CompilerLibrary::~CompilerLibrary() { Unload(); }

std::string CompilerLibrary::DefaultLibraryName() {
  const char* env = std::getenv("VARDO_VX_LIBRARY");
  // A variable that is set but empty counts as unset. A value with a '/' is later opened by Load
  // as a path, without a search.
  return env && *env ? std::string(env) : std::string("libvx.so");
}

std::vector<std::string> CompilerLibrary::DefaultSearchDirs() {
  std::vector<std::string> dirs;
  char buf[4096];
  // readlink writes no terminating null, so the string is built from the returned count. On
  // failure the list stays empty and a bare name is left to the loader's own search.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return dirs;
  std::string exe(buf, static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return dirs;
  // For "/opt/app/bin/ide" the folders are "/opt/app/bin" and "/opt/app/bin/../lib". A program
  // directly in the root has its slash at 0, where substr would give an empty folder.
  std::string dir = slash == 0 ? "/" : exe.substr(0, slash);
  dirs.push_back(dir);
  dirs.push_back(dir + "/../lib");
  return dirs;
}

// Does nothing harmful when no library is open, as dlclose is skipped. Each new pointer member has
// to be cleared here too: a stale one would pass the null tests of the wrappers and call into
// unloaded code.
void CompilerLibrary::Unload() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
  setInIDE_ = nullptr;
  setSourceDirs_ = nullptr;
  passArg_ = nullptr;
  setPrivateModule_ = nullptr;
  setCurrentContext_ = nullptr;
  setTopContext_ = nullptr;
  setGlobalContext_ = nullptr;
  setDefines_ = nullptr;
  setImports_ = nullptr;
  setActiveDesigner_ = nullptr;
  core_ = CoreEntryPoints{};
}

bool CompilerLibrary::Load(std::string_view nameView, const std::vector<std::string>& searchDirs,
                           const WarningSink& warn) {
  Unload();
  auto say = [&](const std::string& line) {
    if (warn) {
      warn(line);
    } else {
      std::fputs(line.c_str(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    }
  };
  std::string name(nameView);
  std::string error;
  auto open = [&](const std::string& path) {
    // RTLD_NOW makes unresolved functions fail here rather than at a first call later, and
    // RTLD_LOCAL keeps the library's symbols out of the lookup of others loaded afterwards.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h) {
      handle_ = h;
      path_ = path;
    } else if (const char* e = ::dlerror()) {
      // Copied at once, since the next dl call may overwrite the loader's text. Only the last
      // failure is kept for the warning.
      error = e;
    }
    return h != nullptr;
  };
  if (name.empty()) {
    error = "no library name";
  } else if (name.find('/') != std::string::npos) {
    open(name);
  } else {
    bool done = false;
    for (const std::string& dir : searchDirs) {
      if (dir.empty()) continue;  // never the working directory
      std::string candidate = dir + "/" + name;
      // The file test keeps folders without the library from setting the error. A file that exists
      // but cannot be opened does not end the search; the next folder is tried.
      if (IsFile(candidate) && open(candidate)) {
        done = true;
        break;
      }
    }
    if (!done) open(name);
  }
  // Tests the handle because all three branches above end here, the empty name included.
  if (!handle_) {
    say("warning: compiler library " + name + " not loaded (" + (error.empty() ? "not found" : error) +
        "); code parsing is off");
    return false;
  }
  std::vector<std::string> missing;
  Bind(handle_, kNames[kSetInIDE], setInIDE_, missing);
  Bind(handle_, kNames[kSetSourceDirs], setSourceDirs_, missing);
  Bind(handle_, kNames[kPassArg], passArg_, missing);
  Bind(handle_, kNames[kSetPrivateModule], setPrivateModule_, missing);
  Bind(handle_, kNames[kSetCurrentContext], setCurrentContext_, missing);
  Bind(handle_, kNames[kSetTopContext], setTopContext_, missing);
  Bind(handle_, kNames[kSetGlobalContext], setGlobalContext_, missing);
  Bind(handle_, kNames[kSetDefines], setDefines_, missing);
  Bind(handle_, kNames[kSetImports], setImports_, missing);
  Bind(handle_, kNames[kSetActiveDesigner], setActiveDesigner_, missing);
#define VX_BIND_CORE(name, ret, params) Bind(handle_, #name, core_.name, missing);
  VX_CORE_ENTRY_POINTS(VX_BIND_CORE)
#undef VX_BIND_CORE
  if (!missing.empty()) {
    std::string list;
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    say("warning: compiler library " + path_ + " lacks " + list);
  }
  return true;
}

// Has to list each entry point by hand for the first ten; the macro adds the others. The count
// value and unknown numbers give false.
bool CompilerLibrary::Has(EntryPoint e) const {
  switch (e) {
    case kSetInIDE: return setInIDE_;
    case kSetSourceDirs: return setSourceDirs_;
    case kPassArg: return passArg_;
    case kSetPrivateModule: return setPrivateModule_;
    case kSetCurrentContext: return setCurrentContext_;
    case kSetTopContext: return setTopContext_;
    case kSetGlobalContext: return setGlobalContext_;
    case kSetDefines: return setDefines_;
    case kSetImports: return setImports_;
    case kSetActiveDesigner: return setActiveDesigner_;
#define VX_HAS_CORE(name, ret, params) \
  case k##name:                        \
    return core_.name != nullptr;
      VX_CORE_ENTRY_POINTS(VX_HAS_CORE)
#undef VX_HAS_CORE
    default: return false;
  }
}

void CompilerLibrary::SetInIDE(bool inIDE) const {
  if (setInIDE_) setInIDE_(inIDE ? 1 : 0);
}

void CompilerLibrary::SetSourceDirs(const std::vector<std::string>* dirs) const {
  if (!setSourceDirs_) return;
  if (!dirs) {
    setSourceDirs_(nullptr, 0);
    return;
  }
  // The pointers borrow the strings of dirs, and the array itself is gone when this method
  // returns.
  std::vector<const char*> texts;
  texts.reserve(dirs->size());
  for (const std::string& d : *dirs) texts.push_back(d.c_str());
  setSourceDirs_(texts.data(), texts.size());
}

std::string CompilerLibrary::PassArg(std::string_view argument) const {
  if (!passArg_) return vardo::sys::ShellQuote(argument);
  // A string_view need not end in a null, but the entry point takes a C string, hence the copy.
  std::string arg(argument);
  std::size_t n = passArg_(nullptr, 0, arg.c_str());
  std::string out(n + 1, '\0');
  std::size_t m = passArg_(out.data(), out.size(), arg.c_str());
  out.resize(m < n ? m : n);
  return out;
}

void CompilerLibrary::SetPrivateModule(VxModule* module) const {
  if (setPrivateModule_) setPrivateModule_(module);
}
void CompilerLibrary::SetCurrentContext(VxContext* context) const {
  if (setCurrentContext_) setCurrentContext_(context);
}
void CompilerLibrary::SetTopContext(VxContext* context) const {
  if (setTopContext_) setTopContext_(context);
}
void CompilerLibrary::SetGlobalContext(VxContext* context) const {
  if (setGlobalContext_) setGlobalContext_(context);
}
void CompilerLibrary::SetDefines(VxList* defines) const {
  if (setDefines_) setDefines_(defines);
}
void CompilerLibrary::SetImports(VxList* imports) const {
  if (setImports_) setImports_(imports);
}
void CompilerLibrary::SetActiveDesigner(VxDesigner* designer) const {
  if (setActiveDesigner_) setActiveDesigner_(designer);
}

// GetAST and FreeASTTree are required although ParseSource calls neither: without them a caller
// could not fetch the tree or release it.
bool CompilerLibrary::CanParse() const {
  return core_.SetFileInput && core_.resetScanner && core_.ParseVx && core_.GetAST && core_.FreeASTTree;
}

bool CompilerLibrary::ParseSource(std::string_view text) const {
  if (!CanParse()) return false;
  // The text must be set before the scanner is reset and the parse runs. It is handed over by
  // pointer and length, not copied here, so the input is cleared afterwards, before the caller's
  // text can go away.
  core_.SetFileInput(text.data(), text.size());
  core_.resetScanner();
  bool ok = core_.ParseVx() != 0;
  core_.SetFileInput(nullptr, 0);
  return ok;
}

VxExpression* CompilerLibrary::ParseExpressionString(std::string_view text) const {
  if (!core_.ParseExpressionString) return nullptr;
  std::string t(text);
  return core_.ParseExpressionString(t.c_str());
}

std::string CompilerLibrary::PrintExpression(VxExpression* exp) const {
  if (!core_.PrintExpression) return std::string();
  // The lambda puts buffer and size where this printer expects them. Text may call it twice, so
  // the expression is printed once for the length and once for the characters.
  return Text([&](char* b, std::size_t n) { return core_.PrintExpression(exp, b, n); });
}

std::string CompilerLibrary::PrintType(VxType* type, bool printName, bool fullName) const {
  if (!core_.PrintType) return std::string();
  return Text([&](char* b, std::size_t n) { return core_.PrintType(type, b, n, printName, fullName); });
}

std::string CompilerLibrary::PrintTypeNoConst(VxType* type, bool printName, bool fullName) const {
  if (!core_.PrintTypeNoConst) return std::string();
  return Text([&](char* b, std::size_t n) { return core_.PrintTypeNoConst(type, b, n, printName, fullName); });
}

std::vector<CompilerLibrary::SyntaxError> CompilerLibrary::ParseErrors(VxAST* ast) const {
  std::vector<SyntaxError> out;
  if (!core_.GetASTErrorCount || !core_.GetASTError || !ast) return out;
  int n = core_.GetASTErrorCount(ast);
  for (int i = 0; i < n; ++i) {
    SyntaxError e{};
    // The location is filled by the same call as the message. An error with an empty message still
    // gets its entry, so index i here matches the library's.
    e.message = Text([&](char* b, std::size_t size) { return core_.GetASTError(ast, i, b, size, &e.loc); });
    out.push_back(std::move(e));
  }
  return out;
}

CompilerLibrary& compilerLibrary() {
  // Built on the first call with nothing loaded, and destroyed at program exit, which closes the
  // library.
  static CompilerLibrary library;
  return library;
}

}  // namespace vide

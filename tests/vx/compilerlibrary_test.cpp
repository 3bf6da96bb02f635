/*
 * Loads small test libraries through CompilerLibrary and checks which entry points get bound, what
 * reaches them and what is reported when something is absent. StandinLog opens the same library
 * file a second time; the loader maps a file once, so it reads the log that the calls through
 * CompilerLibrary wrote. Warnings collects the messages in place of standard output. The last two
 * tests leave the library aside and check the shell quoting, first against fixed strings and then
 * with a real shell.
 */
#include "vx/compilerlibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "runtime/sys/dualpipe.h"
#include "runtime/sys/shellquote.h"

using vide::CompilerLibrary;

namespace {

// The stand-in's record of the calls that reached it.
class StandinLog {
 public:
  // If the library cannot be opened, both function pointers stay null and ok() is false. Otherwise
  // the log is emptied here, so that it starts without calls from an earlier test.
  explicit StandinLog(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_) {
      log_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "VxStandin_CallLog"));
      reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "VxStandin_ResetLog"));
      reset_();
    }
  }
  ~StandinLog() {
    if (handle_) dlclose(handle_);
  }
  bool ok() const { return log_ && reset_; }
  // Needs ok() to be true. The text is copied before the reset, because log_ returns a pointer
  // into the library and reset_ clears what it recorded.
  std::string Take() {
    std::string s = log_();
    reset_();
    return s;
  }

 private:
  void* handle_;
  const char* (*log_)() = nullptr;
  void (*reset_)() = nullptr;
};

struct Warnings {
  std::vector<std::string> lines;
  // The sink holds a pointer to this object, which must stay in place for as long as the sink may
  // be called.
  CompilerLibrary::WarningSink sink() {
    return [this](const std::string& l) { lines.push_back(l); };
  }
};

TEST(CompilerLibrary, BindsEveryEntryPointOfTheLibrary) {
  StandinLog log(VX_STANDIN_PATH);
  ASSERT_TRUE(log.ok());
  CompilerLibrary lib;
  Warnings w;
  ASSERT_TRUE(lib.Load(VX_STANDIN_PATH, {}, w.sink()));
  EXPECT_TRUE(w.lines.empty());
  EXPECT_TRUE(lib.loaded());
  // The entry points are numbered from 0 without gaps, so counting up visits each one.
  for (int e = 0; e < CompilerLibrary::kEntryPointCount; ++e)
    EXPECT_TRUE(lib.Has(static_cast<CompilerLibrary::EntryPoint>(e))) << CompilerLibrary::EntryPointName(static_cast<CompilerLibrary::EntryPoint>(e));

  std::vector<std::string> dirs{"/src/a", "/src/b c"};
  lib.SetInIDE(true);
  lib.SetSourceDirs(&dirs);
  lib.SetSourceDirs(nullptr);
  lib.SetPrivateModule(nullptr);
  lib.SetCurrentContext(nullptr);
  lib.SetTopContext(nullptr);
  lib.SetGlobalContext(nullptr);
  lib.SetDefines(nullptr);
  lib.SetImports(nullptr);
  lib.SetActiveDesigner(nullptr);
  // A single quote cannot stand inside single quotes: the string is closed, an escaped quote added
  // and the string opened again.
  EXPECT_EQ(lib.PassArg("it's"), "'it'\\''s'");
  // The whole log is compared, so order, arguments and the passing on of null pointers are all
  // checked, and an extra call would fail too.
  EXPECT_EQ(log.Take(),
            "SetInIDE 1\n"
            "SetSourceDirs [/src/a] [/src/b c]\n"
            "SetSourceDirs null\n"
            "SetPrivateModule null\n"
            "SetCurrentContext null\n"
            "SetTopContext null\n"
            "SetGlobalContext null\n"
            "SetDefines null\n"
            "SetImports null\n"
            "SetActiveDesigner null\n"
            "PassArg it's\n");
  // A long argument is not cut: the buffer is sized by the library's answer.
  std::string longArg(5000, '\'');
  // Each quote grows to four characters, so the answer has 5000 * 4 + 2 = 20002.
  EXPECT_EQ(lib.PassArg(longArg), vardo::sys::ShellQuote(longArg));
}

TEST(CompilerLibrary, FindsABareNameInTheSearchFolders) {
  CompilerLibrary lib;
  Warnings w;
  // Folders without the library are passed over silently; a warning is due only if none has it.
  ASSERT_TRUE(lib.Load(VX_STANDIN_NAME, {"/nonexistent", "", VX_STANDIN_DIR}, w.sink()));
  EXPECT_EQ(lib.path(), std::string(VX_STANDIN_DIR) + "/" + VX_STANDIN_NAME);
  EXPECT_TRUE(w.lines.empty());
}

TEST(CompilerLibrary, AMissingLibraryLeavesEveryBindingEmptyWithOneWarning) {
  CompilerLibrary lib;
  Warnings w;
  EXPECT_FALSE(lib.Load("libvx-missing-for-test.so", {VX_STANDIN_DIR}, w.sink()));
  ASSERT_EQ(w.lines.size(), 1u);
  // rfind with position 0 tests for a prefix. The reason in the brackets comes from the system and
  // is not compared.
  EXPECT_EQ(w.lines[0].rfind("warning: compiler library libvx-missing-for-test.so not loaded (", 0), 0u) << w.lines[0];
  EXPECT_FALSE(lib.loaded());
  for (int e = 0; e < CompilerLibrary::kEntryPointCount; ++e)
    EXPECT_FALSE(lib.Has(static_cast<CompilerLibrary::EntryPoint>(e)));
  // Calls do nothing; PassArg still quotes.
  lib.SetInIDE(true);
  std::vector<std::string> dirs{"x"};
  lib.SetSourceDirs(&dirs);
  lib.SetImports(nullptr);
  EXPECT_EQ(lib.PassArg("a b"), "'a b'");
}

TEST(CompilerLibrary, TheDefaultSinkPrintsOneLineToStandardOutput) {
  CompilerLibrary lib;
  testing::internal::CaptureStdout();
  // No sink is passed, so the message goes to standard output.
  lib.Load("/nonexistent/libvx.so", {});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("warning: ", 0), 0u);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

// A library with gaps still loads. Calls to absent entry points do nothing, so SetDefines alone
// appears in the log, and PassArg quotes without the library's help.
TEST(CompilerLibrary, MissingEntryPointsStayEmptyAndAreNamedInOneWarning) {
  StandinLog log(VX_PARTIAL_PATH);
  ASSERT_TRUE(log.ok());
  CompilerLibrary lib;
  Warnings w;
  ASSERT_TRUE(lib.Load(VX_PARTIAL_PATH, {}, w.sink()));
  ASSERT_EQ(w.lines.size(), 1u);
  EXPECT_EQ(w.lines[0], std::string("warning: compiler library ") + VX_PARTIAL_PATH +
                            " lacks PassArg, SetImports, SetActiveDesigner");
  EXPECT_TRUE(lib.Has(CompilerLibrary::kSetDefines));
  EXPECT_FALSE(lib.Has(CompilerLibrary::kSetImports));
  lib.SetDefines(nullptr);
  lib.SetImports(nullptr);
  lib.SetActiveDesigner(nullptr);
  EXPECT_EQ(lib.PassArg("$HOME"), "'$HOME'");  // our own quoting
  EXPECT_EQ(log.Take(), "SetDefines null\n");
}

// The old bindings go even though the new load fails; there is no falling back to the first
// library.
TEST(CompilerLibrary, ReloadingUnbindsTheOldLibrary) {
  CompilerLibrary lib;
  Warnings w;
  ASSERT_TRUE(lib.Load(VX_STANDIN_PATH, {}, w.sink()));
  EXPECT_FALSE(lib.Load("/nonexistent/libvx.so", {}, w.sink()));
  EXPECT_FALSE(lib.Has(CompilerLibrary::kSetInIDE));
  EXPECT_TRUE(lib.path().empty());
}

// Words made of harmless characters stay bare. Others get single quotes, inside which the shell
// expands nothing, not even a backslash, so just the quote itself needs special treatment.
TEST(PassArg, QuotesForAPosixShell) {
  struct Case {
    const char* arg;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"path/to/file.txt", "path/to/file.txt"},
      {"--opt=a,b:c@d%e+f", "--opt=a,b:c@d%e+f"},
      {"", "''"},
      {"two words", "'two words'"},
      {"it's", "'it'\\''s'"},
      {"\"double\"", "'\"double\"'"},
      {"$HOME", "'$HOME'"},
      {"$(rm -rf x)", "'$(rm -rf x)'"},
      {"`id`", "'`id`'"},
      {"a;b|c&d>e<f", "'a;b|c&d>e<f'"},
      {"~user", "'~user'"},
      {"*.c", "'*.c'"},
      {"back\\slash", "'back\\slash'"},
      {"line\nbreak", "'line\nbreak'"},
      {"''", "''\\'''\\'''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(vardo::sys::ShellQuote(c.arg), c.quoted);
  }
}

// Unquoted, "two words" would print as [two] and [words]; the brackets also show where an argument
// with a line break ends.
TEST(PassArg, TheShellReadsEachQuotedArgumentBackUnchanged) {
  const std::vector<std::string> args = {"plain", "", "two words", "it's", "\"q\"", "$HOME", "$(echo hi)",
                                         "`echo hi`", "a;b", "~", "*", "tab\there", "new\nline", "\\"};
  std::string script = "for a in";
  for (const std::string& a : args) script += " " + vardo::sys::ShellQuote(a);
  // Here "$a" is in double quotes so that the loop does not split or expand the value a second
  // time.
  script += "; do printf '[%s]\\n' \"$a\"; done";
  // The script is a single argument of sh, so no other shell reads it first.
  auto pipe = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput, {"/bin/sh", "-c", script});
  ASSERT_TRUE(pipe);
  std::string out, line;
  char buf[4096];
  for (;;) {
    // A read may stop in the middle of a line, so the pieces are joined before comparing.
    std::ptrdiff_t n = pipe->Read(buf, sizeof buf, 10000);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  // The exit code is asked for after the output has been read, so the shell is not left waiting on
  // a full pipe.
  EXPECT_EQ(pipe->GetExitCode(), 0);
  std::string expected;
  for (const std::string& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(out, expected);
}

}  // namespace

/*
 * Runs BuildDriver against a scripted make and checks what reaches the log, the command line and
 * the programs it starts. A test writes a scenario that the fake make plays back, while the
 * arguments make received go to a record file. FakeContext takes the place of the IDE: it collects
 * the log, supplies the pump that can ask for a stop, and notes programs to be executed. Log text,
 * pump turns and executed commands add up over a test, so tests that run the driver several times
 * reset what they compare. The last test uses TerminalProgram directly, with a real program.
 */
#include "buildsystem/driver/driver.h"

#include "buildsystem/driver/buildlog.h"
#include "buildsystem/driver/consolerun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>

#include "runtime/sys/file.h"
#include "settings/compilerconfig.h"

namespace vide {
namespace {

namespace sys = vardo::sys;
using Clock = std::chrono::steady_clock;

const std::string fakeMake = std::string(VARDO_TEST_FIXTURES) + "/fakemake/fakemake";
const std::string showArgs = std::string(VARDO_TEST_FIXTURES) + "/fakemake/showargs";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A final newline adds no extra entry, but blank lines count: "a\n\n" gives "a" and "". The Run
// test needs this to see an empty argument.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

// Stands for the GUI's event loop. The driver calls ProcessInput while it waits for make, and the
// number of calls decides when a stop is requested, which makes cancelling repeatable without a
// user.
struct FakePump : BuildPump {
  int turns = 0;
  // A negative value means no stop is ever requested. With 3, StopRequested turns true once the
  // third turn has been counted and stays true until turns is reset.
  int stopAfterTurns = -1;
  // The longest wait between two turns when make is silent. It is kept short so that the tests
  // which count turns finish quickly.
  int timeoutMs = 50;
  bool ProcessInput() override {
    ++turns;
    return false;
  }
  bool StopRequested() const override { return stopAfterTurns >= 0 && turns >= stopAfterTurns; }
  int WaitTimeoutMs() const override { return timeoutMs; }
};

// Log text is joined without separators, so tests can compare exact line breaks. Tell messages are
// kept apart and do not show up in text.
struct StatusSink : StatusLogSink {
  std::string text;
  std::vector<std::string> tells;
  void Log(std::string_view t) override { text.append(t); }
  void Tell(std::string_view t) override { tells.emplace_back(t); }
};

struct FakeContext : BuildContext {
  StatusSink sink;
  FakePump fakePump;
  std::string debug;
  std::vector<std::string> otherTargets;
  // Each argv is stored as separate words, which lets tests see where arguments were split.
  std::vector<std::vector<std::string>> executed;
  std::vector<std::string> executedCwd;
  // False records a command without starting it, so tests can name programs that are not
  // installed.
  bool realExecute = false;
  LogSink& log() override { return sink; }
  BuildPump& pump() override { return fakePump; }
  std::string debugDir() const override { return debug; }
  std::vector<std::string> OtherProjectTargetDirs(const CompilerConfig&, int) const override { return otherTargets; }
  // The command and its folder are noted before anything is started, so they are there even if the
  // start fails.
  bool Execute(const std::vector<std::string>& argv, const sys::DualPipeOptions& options) override {
    executed.push_back(argv);
    executedCwd.push_back(options.workingDir);
    if (!realExecute) return true;
    // Wait for the started program so the test can read what it wrote.
    auto p = sys::DualPipeOpen(sys::pipeReadOutput, argv, options);
    // A program that could not be started gives a null pipe and counts as failed, just like a
    // nonzero exit code.
    return p && p->GetExitCode() == 0;
  }
};

// A project tree item whose behaviour is set by plain fields. The deletes counter shows whether
// the driver cleared old intermediates before compiling.
struct FakeNode : BuildNode {
  std::string nodeName;
  bool excluded = false;
  bool project = false;
  int deletes = 0;
  std::string name() const override { return nodeName; }
  bool isProjectNode() const override { return project; }
  bool IsExcludedForCompiler() const override { return excluded; }
  void DeleteIntermediateFiles(bool) override { ++deletes; }
  // A node named "a" adds "obj/a.o", the text the command line checks look for. It does not follow
  // the subject's objDir.
  void AppendMakeTargets(std::vector<std::string>& t) const override { t.push_back("obj/" + nodeName + ".o"); }
};

// Sets up a small project in a temporary folder with the fake make as its make command. Each test
// changes only the settings it is about.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/driver-testXXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    dir = pattern;
    // Without this, DestroyDir in TearDown would refuse the folder.
    RegisterCreatedFolder(dir);
    ::mkdir((dir + "/obj").c_str(), 0755);
    // The name reaches make in lower case, as COMPILER=default.
    compiler.setName("Default");
    compiler.setMakeCommand(fakeMake);
    subject.projectName = "demo";
    subject.projectDir = dir;
    subject.configName = "Debug";
    subject.makefileName = "demo-debug.Makefile";
    subject.cfDirMakeForm = "cf/";
    // This folder already exists in the project, so no extra make run is needed to create it.
    // MissingObjectsFolderIsMadeFirst changes the name to force that run.
    subject.objDir = "obj";
    subject.targetFileName = "demo";
    record = dir + "/record";
    ::setenv("FAKEMAKE_RECORD", record.c_str(), 1);
    ::unsetenv("FAKEMAKE_SCENARIO");
  }
  void TearDown() override {
    ::unsetenv("FAKEMAKE_RECORD");
    ::unsetenv("FAKEMAKE_SCENARIO");
    DestroyDir(dir);
  }
  // Has to be called before the build starts, since make inherits the variable at that moment. A
  // later call replaces the earlier scenario.
  void Scenario(const std::string& text) {
    std::string path = dir + "/scenario";
    std::ofstream(path) << text;
    ::setenv("FAKEMAKE_SCENARIO", path.c_str(), 1);
  }
  bool Build(BuildOutputMode mode = BuildOutputMode::normal, BuildType type = BuildType::build) {
    BuildDriver driver(ctx);
    bool ok = driver.Build(type, nullptr, compiler, subject, 0, mode, SingleFileCompileMode::normal);
    // The driver ends with this function, so its command line is copied for checks made after the
    // return.
    command = driver.lastCommand();
    return ok;
  }

  std::string dir, record;
  CompilerConfig compiler;
  BuildSubject subject;
  FakeContext ctx;
  CommandLine command;
};

TEST_F(Driver, PartialLinesJoinAcrossTurnsAndThePumpRuns) {
  // The first piece ends in the middle of "src" with no newline, and the rest arrives 0.3 s later.
  // Only when joined do they form the compile command that is shown as "a.c"; handled apart,
  // neither piece would name the file.
  Scenario("partial gcc -c sr\nsleep 0.3\nout c/a.c -o obj/a.o\nsleep 0.2\nout src/a.c:3:1: warning: w\n");
  compiler.setCcCommand("gcc");
  compiler.setCxxCommand("g++");
  EXPECT_TRUE(Build());
  EXPECT_EQ("Compiling...\na.c\n   src/a.c:3:1: warning: w\n\ndemo (Debug) - no error, 1 warning\n", ctx.sink.text);
  // The pauses are longer than the pump's 50 ms, so the pump must have been called again while
  // make was silent.
  EXPECT_GE(ctx.fakePump.turns, 2);
  // make got the command line that was composed, as separate arguments.
  std::vector<std::string> args = Lines(ReadFile(record));
  // The recorded arguments have no quotes, whereas the command text checked below has them: the
  // quotes belong to the readable form and are not passed on.
  ASSERT_GE(args.size(), 8u);
  EXPECT_EQ("CF_DIR=cf/", args[0]);
  EXPECT_EQ("COMPILER=default", args[1]);
  EXPECT_EQ("-j1", args[4]);
  EXPECT_EQ(fakeMake + " CF_DIR=\"cf/\" COMPILER=default GCC_CC_FLAGS=-fno-diagnostics-show-caret "
                       "GCC_CXX_FLAGS=-fno-diagnostics-show-caret -j1  -C \"" + dir + "\" -f \"" + dir +
                "/demo-debug.Makefile\"",
            command.text);
}

TEST_F(Driver, WaitWakesOnMakeOutputNotOnTheTimeout) {
  // The GUI's own wake-up would come only after 5 s: the output must end it first.
  ctx.fakePump.timeoutMs = 5000;
  Scenario("sleep 0.2\nout one\nsleep 0.2\nout two\n");
  auto start = Clock::now();
  EXPECT_TRUE(Build(BuildOutputMode::raw));
  // The script needs about 0.4 s. A single wait that ran its full 5 s would already break this
  // limit.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  EXPECT_NE(std::string::npos, ctx.sink.text.find("one\ntwo\n"));
}

TEST_F(Driver, StopTerminatesMake) {
  Scenario("out started\nsleep 30\nout never\n");
  // With waits of at most 50 ms the stop comes early in make's 30 s sleep. The 10 s limit below
  // therefore fails if the driver waits for make to finish by itself.
  ctx.fakePump.stopAfterTurns = 3;
  for (BuildOutputMode mode : {BuildOutputMode::normal, BuildOutputMode::raw}) {
    // The pump would otherwise still ask for a stop from the previous mode, before make had
    // printed anything.
    ctx.fakePump.turns = 0;
    ctx.sink.text.clear();
    auto start = Clock::now();
    EXPECT_FALSE(Build(mode));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    std::string cancel = "\nBuild cancelled by user.\n";
    // The first place the message is found must also be the end of the log, so it appears once and
    // no summary follows it.
    EXPECT_EQ(ctx.sink.text.size() - cancel.size(), ctx.sink.text.find(cancel)) << ctx.sink.text;
    EXPECT_EQ(std::string::npos, ctx.sink.text.find("never"));
  }
}

TEST_F(Driver, StopAlsoWorksAfterMakeClosedItsOutput) {
  // After "close" no more output can arrive, yet make is still running. The end of the output must
  // not be taken for the end of the process, or the driver would block in a plain wait and the
  // stop would go unseen.
  Scenario("out gcc -c src/a.c -o obj/a.o\nclose\nsleep 30\n");
  compiler.setCcCommand("gcc");
  ctx.fakePump.stopAfterTurns = 5;
  auto start = Clock::now();
  EXPECT_FALSE(Build());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  // The cancel message replaces the usual line with error and warning counts.
  EXPECT_EQ("Compiling...\na.c\n\nBuild cancelled by user.\n", ctx.sink.text);
}

TEST_F(Driver, FailedMakeIsNeverSuccess) {
  // The output looks like success and only the exit code says otherwise, so the result has to come
  // from the code in every mode.
  Scenario("out all done\nexit 2\n");
  for (BuildOutputMode mode :
       {BuildOutputMode::normal, BuildOutputMode::raw, BuildOutputMode::verbose, BuildOutputMode::justPrint})
    EXPECT_FALSE(Build(mode)) << static_cast<int>(mode);
  EXPECT_FALSE(Build(BuildOutputMode::normal, BuildType::run));
  // The same output with exit code 0 succeeds, which shows that the text played no part above.
  Scenario("out all done\n");
  EXPECT_TRUE(Build(BuildOutputMode::raw));
}

// make failing with no error the parser knows shows make's own last lines
// under the summary; with a recognised error the summary is enough.
TEST_F(Driver, AFailureWithoutAKnownErrorShowsMakesLastLines) {
  // Neither line is a compiler error the parser counts, so without the extra lines the user would
  // see a failure with no reason.
  const std::string makeSaid =
      "err fakemake: vxp: No such file or directory\nerr fakemake: *** [demo.Makefile:9: obj/form.sym] Error 127\n";
  Scenario("out mkdir -p obj\n" + makeSaid + "exit 2\n");
  EXPECT_FALSE(Build());
  EXPECT_NE(ctx.sink.text.find("Fatal Error: child process terminated unexpectedly\nmkdir -p obj\n"
                               "fakemake: vxp: No such file or directory\n"
                               "fakemake: *** [demo.Makefile:9: obj/form.sym] Error 127\n"),
            std::string::npos)
      << ctx.sink.text;

  ctx.sink.text.clear();
  compiler.setCcCommand("gcc");
  // The same make messages follow, but now a compiler error comes before them. That error explains
  // the failure, so make's own lines must stay out of the log.
  Scenario("out gcc -c src/a.c -o obj/a.o\nerr src/a.c:1:1: error: expected ';'\n" + makeSaid + "exit 2\n");
  EXPECT_FALSE(Build());
  EXPECT_NE(ctx.sink.text.find("1 error"), std::string::npos) << ctx.sink.text;
  EXPECT_EQ(ctx.sink.text.find("Error 127"), std::string::npos) << ctx.sink.text;
}

TEST_F(Driver, MakeThatDoesNotStart) {
  // Starting make fails before there is any output, so the log holds this one message and no
  // summary.
  compiler.setMakeCommand("/no/such/make");
  EXPECT_FALSE(Build());
  EXPECT_EQ("Error executing make (/no/such/make) command\n", ctx.sink.text);
}

TEST_F(Driver, ModesOtherThanNormalLogTheCommandLine) {
  Scenario("out gcc -c src/a.c -o obj/a.o\n");
  EXPECT_TRUE(Build(BuildOutputMode::verbose));
  std::vector<std::string> log = Lines(ctx.sink.text);
  // Exactly two lines: the command, then make's line unchanged. Normal mode would have shortened
  // the second to "a.c" and added a summary.
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(command.text, log[0]);
  EXPECT_NE(std::string::npos, log[0].find(" V=1 -f "));
  EXPECT_EQ("gcc -c src/a.c -o obj/a.o", log[1]);
}

// An excluded node is reported and then skipped entirely: its intermediates are not deleted and
// its object is not a make target. The other nodes are still built.
TEST_F(Driver, SelectedNodes) {
  Scenario("");
  FakeNode a, b, c;
  a.nodeName = "a";
  b.nodeName = "b";
  b.excluded = true;
  c.nodeName = "c";
  std::vector<BuildNode*> nodes = {&a, &b, &c};
  BuildDriver driver(ctx);
  EXPECT_TRUE(driver.Compile(nodes, compiler, subject, 0, BuildOutputMode::normal, SingleFileCompileMode::normal));
  EXPECT_EQ(1, a.deletes);
  EXPECT_EQ(0, b.deletes);
  EXPECT_EQ("File b is excluded from current build configuration.\nno error, no warning\n", ctx.sink.text);
  // Both remaining objects go into one make call, in the order of the nodes and without b.
  EXPECT_NE(std::string::npos, driver.lastCommand().text.find("-j1  obj/a.o obj/c.o -C"));

  ctx.sink.text.clear();
  std::vector<BuildNode*> excluded = {&b};
  // With every node excluded there is nothing to make, and this counts as a failure, not as an
  // empty success.
  EXPECT_FALSE(driver.Compile(excluded, compiler, subject, 0, BuildOutputMode::normal, SingleFileCompileMode::normal));
  EXPECT_EQ("File b is excluded from current build configuration.\nNo targets to compile.\n", ctx.sink.text);
}

TEST_F(Driver, MissingObjectsFolderIsMadeFirst) {
  Scenario("");
  // SetUp made only "obj", so this subfolder is missing and the driver has to ask make for it
  // first.
  subject.objDir = "obj/debug";
  FakeNode a;
  a.nodeName = "a";
  std::vector<BuildNode*> nodes = {&a};
  BuildDriver driver(ctx);
  EXPECT_TRUE(driver.Compile(nodes, compiler, subject, 0, BuildOutputMode::raw, SingleFileCompileMode::normal));
  std::vector<std::string> log = Lines(ctx.sink.text);
  // The objdir call is a make run of its own, so its command line is logged ahead of the one for
  // the compile.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(fakeMake + " CF_DIR=\"cf/\" COMPILER=default objdir -C \"" + dir + "\" -f \"" + dir +
                "/demo-debug.Makefile\"",
            log[0]);
}

// One listing that make prints in its dry run, and the command that should be picked from it.
struct ToolsDebugCase {
  const char* name;
  const char* listing;
  bool singleProjectNode;
  BuildOutputMode mode;
  bool result;
  // Compared with argv[1], since the first word is the IDE's own program name in each case that
  // starts something.
  const char* started;  // the started command's second word, or "" for none
};

class ToolsDebug : public Driver, public ::testing::WithParamInterface<ToolsDebugCase> {};

// In these modes make only lists its commands. The driver searches the list for one that starts
// the IDE and executes that command instead of compiling.
TEST_P(ToolsDebug, ChoosesTheCommand) {
  const ToolsDebugCase& c = GetParam();
  Scenario(c.listing);
  FakeNode n;
  n.nodeName = "a";
  n.project = c.singleProjectNode;
  std::vector<BuildNode*> nodes = {&n};
  // Turned on so that the missing CCACHE argument below means something: the driver must leave it
  // out in these modes.
  compiler.ccacheEnabled = true;
  BuildDriver driver(ctx);
  EXPECT_EQ(c.result, driver.Compile(nodes, compiler, subject, 0, c.mode, SingleFileCompileMode::debugCompile));
  EXPECT_EQ(0, n.deletes);  // intermediates are kept in the tools-debug modes
  if (*c.started) {
    ASSERT_EQ(1u, ctx.executed.size());
    EXPECT_EQ(c.started, ctx.executed[0][1]);
    // The command came from make's listing, so it runs in the project folder, where make would
    // have run it.
    EXPECT_EQ(dir, ctx.executedCwd[0]);
  } else {
    EXPECT_TRUE(ctx.executed.empty());
  }
  std::string args = ReadFile(record);
  EXPECT_NE(std::string::npos, args.find("VXC_DEBUG=y\n"));
  EXPECT_NE(std::string::npos, args.find("--always-make\n"));
  // The line breaks on both sides match -n as a whole argument and not as part of a longer one.
  EXPECT_NE(std::string::npos, args.find("\n-n\n"));
  EXPECT_EQ(std::string::npos, args.find("CCACHE"));
}

// A normal node takes the first IDE command, even behind other lines, while a single project node
// takes the last. The SDK message stops everything although a usable command follows it.
// Just-print succeeds without starting anything, which is why its started word is empty while its
// result is true.
INSTANTIATE_TEST_SUITE_P(
    Listing, ToolsDebug,
    ::testing::Values(
        ToolsDebugCase{"first", "out vxp x\nout vardo-ide -debug-start \"first one\"\nout vardo-ide -debug-start second\n",
                       false, BuildOutputMode::normal, true, "-debug-start"},
        ToolsDebugCase{"last_for_project_node",
                       "out vardo-ide first\nout vardo-ide second\n", true, BuildOutputMode::normal, true, "second"},
        ToolsDebugCase{"sdk_warning", "out echo Set VARDO_SDK_SRC first\nout vardo-ide x\n", false,
                       BuildOutputMode::normal, false, ""},
        ToolsDebugCase{"no_ide_command", "out gcc -c a.c\n", false, BuildOutputMode::normal, false, ""},
        ToolsDebugCase{"just_print", "out vardo-ide one\n", false, BuildOutputMode::justPrint, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Driver, ToolsDebugJustPrintShowsTheChoice) {
  Scenario("out gcc -c a.c\nout vardo-ide -debug-start one\n");
  FakeNode n;
  n.nodeName = "a";
  std::vector<BuildNode*> nodes = {&n};
  BuildDriver driver(ctx);
  EXPECT_TRUE(driver.Compile(nodes, compiler, subject, 0, BuildOutputMode::justPrint,
                             SingleFileCompileMode::debugPrecompile));
  std::string log = ctx.sink.text;
  // Everything up to the first newline is the make command line, which contains the temporary
  // folder. Cutting it off lets the rest be compared exactly.
  log = log.substr(log.find('\n') + 1);  // after the command line
  EXPECT_EQ("\nMake outputs the following list of commands to choose from:\ngcc -c a.c\nvardo-ide -debug-start one\n"
            "\nThe following command was chosen to be executed:\nvardo-ide -debug-start one\n",
            log);
}

TEST_F(Driver, CleanFiltersAndReports) {
  // Mixes the commands make echoes with real messages. Lines that start with the commands rm,
  // rmdir or mkdir and the directory notice are dropped, but "rm: cannot remove" is a message from
  // rm and must stay. Unknown text such as "left over" is kept too.
  Scenario("out rm -f obj/a.o demo\nout rmdir obj\nout mkdir -p obj\n"
           "out fakemake[1]: Entering directory '/x'\nout rm: cannot remove 'demo': Permission denied\n"
           "out rmdir: failed to remove 'obj': Directory not empty\nout mkdir -p x\n"
           "out fakemake: *** [demo.Makefile:9: clean] Error 1\nout left over\nexit 2\n");
  BuildDriver driver(ctx);
  EXPECT_FALSE(driver.Clean(compiler, subject, 0, CleanType::clean, BuildOutputMode::normal));
  // The progress note goes through Tell, so it is not part of the log text compared below.
  ASSERT_EQ(1u, ctx.sink.tells.size());
  EXPECT_EQ("Deleting target and object files...", ctx.sink.tells[0]);
  EXPECT_EQ("rm: cannot remove 'demo': Permission denied\nrmdir: failed to remove 'obj': Directory not empty\n"
            "fakemake: *** [demo.Makefile:9: clean] Error 1\n"
            "left over\nCleaning failed (exit code 2)\n",
            ctx.sink.text);
  EXPECT_NE(std::string::npos, driver.lastCommand().text.find(" clean -C "));

  ctx.sink.text.clear();
  ctx.sink.tells.clear();
  // The echoed rm is filtered out again, so on success only the closing message is left.
  Scenario("out rm -f demo\n");
  EXPECT_TRUE(driver.Clean(compiler, subject, 0, CleanType::clean, BuildOutputMode::normal));
  EXPECT_EQ("Target and object files deleted\n", ctx.sink.text);

  ctx.sink.text.clear();
  // Verbose mode does not filter: the command line and the echoed rm both appear before the
  // closing message.
  EXPECT_TRUE(driver.Clean(compiler, subject, 0, CleanType::realClean, BuildOutputMode::verbose));
  EXPECT_EQ(driver.lastCommand().text + "\nrm -f demo\nIntermediate objects directory deleted\n", ctx.sink.text);
  EXPECT_NE(std::string::npos, driver.lastCommand().text.find(" realclean -C "));

  ctx.sink.text.clear();
  EXPECT_TRUE(driver.Clean(compiler, subject, 0, CleanType::cleanTarget, BuildOutputMode::justPrint));
  // The -n makes this a dry run, so make only prints what it would delete.
  EXPECT_NE(std::string::npos, driver.lastCommand().text.find(" cleantarget -C \"" + dir + "\" -n -f "));
  // The notes of the earlier cleans are still in the list, so only the last one belongs to this
  // call.
  EXPECT_EQ("Deleting target...", ctx.sink.tells.back());
}

TEST_F(Driver, StopEndsACleanWhoseMakeHangsAndClaimsNothingDeleted) {
  Scenario("out rm -f demo\nsleep 30\nout never\n");
  // The rm line is printed before the stop, so the clean is interrupted after work has visibly
  // begun.
  ctx.fakePump.stopAfterTurns = 3;
  for (BuildOutputMode mode : {BuildOutputMode::normal, BuildOutputMode::raw}) {
    ctx.fakePump.turns = 0;
    ctx.sink.text.clear();
    BuildDriver driver(ctx);
    auto start = Clock::now();
    EXPECT_FALSE(driver.Clean(compiler, subject, 0, CleanType::clean, mode));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(std::string::npos, ctx.sink.text.find("cancelled by user")) << ctx.sink.text;
    // A cancelled clean cannot know what is gone, so neither closing message with "deleted" may
    // appear.
    EXPECT_EQ(std::string::npos, ctx.sink.text.find("deleted")) << ctx.sink.text;
    EXPECT_EQ(std::string::npos, ctx.sink.text.find("never")) << ctx.sink.text;
  }
}

// By the expected names, type 3 is a static library, 2 a shared library and 1 a program. Platform
// and type choose the prefix and the usual extension. A configured extension replaces only the
// ending: type 3 on Linux with "lib" gives "libfoo.lib", prefix kept.
TEST_F(Driver, TargetFileNames) {
  struct Case {
    int type;
    vardo::com::Platform platform;
    const char* ext;
    const char* expected;
  } cases[] = {
      {3, vardo::com::Platform::linux_, nullptr, "libfoo.a"},
      {3, vardo::com::Platform::linux_, "lib", "libfoo.lib"},
      {2, vardo::com::Platform::linux_, nullptr, "libfoo.so"},
      {2, vardo::com::Platform::win32, nullptr, "foo.dll"},
      {2, vardo::com::Platform::macos, nullptr, "libfoo.dylib"},
      {1, vardo::com::Platform::linux_, nullptr, "foo"},
      {1, vardo::com::Platform::win32, nullptr, "foo.exe"},
      {1, vardo::com::Platform::linux_, "bin", "foo.bin"},
  };
  for (const Case& c : cases) {
    CompilerConfig cc;
    cc.targetPlatform = c.platform;
    // Both extensions are set to the same text, so the type alone decides which one applies. A
    // null leaves the compiler's defaults in place.
    if (c.ext) {
      cc.setStaticLibFileExt(c.ext);
      cc.setExecutableFileExt(c.ext);
    }
    BuildSubject s;
    s.targetType = c.type;
    s.targetFileName = "foo";
    // An empty folder gives the bare name, with no leading slash.
    EXPECT_EQ(c.expected, AppendTargetFileName({}, cc, s));
    EXPECT_EQ(std::string("/t/") + c.expected, AppendTargetFileName("/t", cc, s));
  }
}

TEST_F(Driver, RunPassesArgumentsUnchangedInTheDebugFolder) {
  ::mkdir((dir + "/bin").c_str(), 0755);
  ::mkdir((dir + "/sub").c_str(), 0755);
  std::string target = dir + "/bin/demo";
  // The target is a link to a helper that writes down its folder, its library path and then one
  // argument per line.
  ASSERT_EQ(0, ::symlink(showArgs.c_str(), target.c_str()));
  std::string out = dir + "/run-record";
  ::setenv("SHOWARGS_RECORD", out.c_str(), 1);
  subject.targetDir = "bin";
  // A relative debug folder is taken from the project folder, not from where the test runs.
  ctx.debug = "sub";
  ctx.otherTargets = {"/ws/lib/bin"};
  ctx.realExecute = true;
  // A shell would split, expand or unquote most of these, so they arrive intact only if no shell
  // is involved. The empty one must arrive as well and not be dropped.
  std::vector<std::string> args = {"two words", "$HOME", "a;b|c", "'quoted'", "*", ""};
  BuildDriver driver(ctx);
  EXPECT_TRUE(driver.Run(args, compiler, subject, 0, false));
  std::vector<std::string> seen = Lines(ReadFile(out));
  // Two lines for the folder and the library path, plus one for each of the six arguments.
  ASSERT_EQ(8u, seen.size()) << ReadFile(out);
  EXPECT_EQ("cwd=" + dir + "/sub", seen[0]);
  // Checks only the start, since an inherited library path may follow the target folder.
  EXPECT_EQ(0u, seen[1].find("LD_LIBRARY_PATH=/ws/lib/bin"));
  EXPECT_EQ(args, std::vector<std::string>(seen.begin() + 2, seen.end()));

  // A launcher goes in front of the target and its arguments.
  ctx.realExecute = false;
  compiler.setExecutableLauncher("valgrind --quiet");
  EXPECT_TRUE(driver.Run({"x y"}, compiler, subject, 0, false));
  // The launcher text is split at its space into two words, while the argument "x y" stays in one
  // piece.
  EXPECT_EQ((std::vector<std::string>{"valgrind", "--quiet", target, "x y"}), ctx.executed.back());
  ::unsetenv("SHOWARGS_RECORD");
}

// With the IDE's console registered, the program runs on a terminal of the
// console (a document still opens on the desktop); without it, detached.
TEST_F(Driver, RunGoesToTheConsoleWhenThereIsOne) {
  // Records what it is asked to run and can be told to refuse, so both outcomes are tested without
  // a terminal.
  struct Console : ProgramConsole {
    std::vector<std::vector<std::string>> runs;
    std::string cwd;
    bool fail = false;
    bool RunOnTerminal(const std::vector<std::string>& argv, const sys::DualPipeOptions& options,
                       std::string* error) override {
      runs.push_back(argv);
      cwd = options.workingDir;
      if (fail && error) *error = "no terminal";
      return !fail;
    }
  } console;
  subject.targetDir = "bin";
  BuildDriver driver(ctx);
  // The console is registered for the whole process and not for this driver, so it has to be taken
  // back before the local object goes away.
  SetProgramConsole(&console);
  // A program that was never built is not started: the log says so.
  EXPECT_FALSE(driver.Run({"a b"}, compiler, subject, 0, false));
  EXPECT_TRUE(console.runs.empty());
  EXPECT_NE(ctx.sink.text.find("Cannot run the program: " + dir + "/bin/demo does not exist.\n"), std::string::npos)
      << ctx.sink.text;
  ::mkdir((dir + "/bin").c_str(), 0755);
  // The file need not be executable: the driver checks that it exists, and the fake console does
  // not start it.
  std::ofstream(dir + "/bin/demo") << "#!/bin/sh\n";
  EXPECT_TRUE(driver.Run({"a b"}, compiler, subject, 0, false));
  ASSERT_EQ(console.runs.size(), 1u);
  EXPECT_EQ(console.runs[0], (std::vector<std::string>{dir + "/bin/demo", "a b"}));
  // No debug folder is set, so the program runs in the project folder.
  EXPECT_EQ(console.cwd, dir);
  // The console takes the place of the detached start, so the program must not be launched twice.
  EXPECT_TRUE(ctx.executed.empty());
  console.fail = true;
  EXPECT_FALSE(driver.Run({}, compiler, subject, 0, false));
  EXPECT_NE(ctx.sink.text.find("Cannot run the program: no terminal\n"), std::string::npos) << ctx.sink.text;
  // Brings back the detached way for the next run and drops the pointer to the local console.
  SetProgramConsole(nullptr);
  EXPECT_TRUE(driver.Run({}, compiler, subject, 0, false));
  // The only entry comes from the last run, so the refused console run did not fall back to a
  // detached start.
  EXPECT_EQ(ctx.executed.size(), 1u);
}

// Runs "head -n 1" on a terminal: it waits for one line, prints it and exits, so input, output and
// end can each be checked. The mutex guards what the callbacks share with the test.
TEST(TerminalProgram, ShowsWhatItWritesTakesWhatIsTypedAndTellsItsEnd) {
  std::mutex mutex;
  std::condition_variable cv;
  std::string output;
  std::optional<sys::ExitStatus> end;
  std::string outputAtEnd;
  auto program = TerminalProgram::Start(
      {"head", "-n", "1"}, {},
      [&](std::string_view text) {
        std::lock_guard lock(mutex);
        output += text;
      },
      [&](const sys::ExitStatus& status) {
        std::lock_guard lock(mutex);
        end = status;
        // A copy taken at the moment the end is told. Text delivered later would be missing from
        // it, so the check below proves that all output comes first.
        outputAtEnd = output;
        cv.notify_all();
      });
  ASSERT_TRUE(program);
  EXPECT_GT(program->pid(), 0);
  // head is still waiting for its line, so the program cannot have ended yet.
  EXPECT_TRUE(program->running());
  // The count is in bytes: six characters and the newline.
  EXPECT_EQ(program->Write("a line\n"), 7u);
  std::unique_lock lock(mutex);
  // The condition looks at end itself, so a program that finished before the wait began is not
  // missed.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return end.has_value(); }));
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->code, 0);
  // The echo and the program's own line, before the end was told.
  EXPECT_EQ(outputAtEnd, "a line\na line\n");
  // Released before the program is used again and later destroyed, so that a callback needing the
  // mutex cannot be held up.
  lock.unlock();
  EXPECT_FALSE(program->running());

  std::string error;
  // A program that cannot be found gives a null result and an error text. No callbacks are needed
  // for this.
  EXPECT_FALSE(TerminalProgram::Start({"vardo-no-such-program"}, {}, {}, {}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vide

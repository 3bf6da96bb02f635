/*
 * Turns a project and a compiler configuration into a make, solution or run command and starts it;
 * output that comes back over pipes is carried into the build log. Build and Clean first set up
 * the child's environment, then fill a MakeInvocation, compose the command from it and open the
 * pipe. One of the pumps then reads to the end of the output through ReadLines, after which
 * WaitForExit collects the exit code. Both loops hand the GUI a turn through the context's
 * BuildPump and watch its stop request. Run takes a shorter way: it checks the built file and
 * hands it to the context without reading any output.
 */
#include "buildsystem/driver/driver.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <deque>

#include "buildsystem/driver/buildlog.h"
#include "buildsystem/driver/consolerun.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace sys = vardo::sys;
using Clock = std::chrono::steady_clock;

// Tells only whether a value came back; the result itself is dropped here, so the caller has no
// handle with which to follow the program.
bool BuildContext::Execute(const std::vector<std::string>& argv, const sys::DualPipeOptions& options) {
  return sys::Execute(argv, options).has_value();
}

bool BuildContext::ShellOpen(const std::string& target) { return sys::ShellOpen(target); }

bool BuildContext::RunProgram(const std::vector<std::string>& argv, const sys::DualPipeOptions& options) {
  ProgramConsole* console = GetProgramConsole();
  if (!console) return Execute(argv, options);
  std::string error;
  // A console that fails to start the program is not followed by a detached start through Execute:
  // the error goes to the log and the run counts as failed.
  if (console->RunOnTerminal(argv, options, &error)) return true;
  Logf(log(), "%s\n", (Tr("Cannot run the program: ") + error).c_str());
  return false;
}

namespace {

// Folders of the subject are relative to the project folder unless absolute.
std::string InProject(const BuildSubject& s, const std::string& dir) {
  // An empty folder setting means the project folder itself. Clean and Build depend on this when
  // no objects folder is configured.
  return dir.empty() ? s.projectDir : sys::PathCatSlash(s.projectDir, dir);
}

std::string MakefilePath(const BuildSubject& s) { return sys::PathCatSlash(s.projectDir, s.makefileName); }

// Paths of messages resolve against the built project and the workspace.
class ContextPaths : public BuildOutputPaths {
 public:
  // Keeps a reference to the context, which must outlive this object, but its own copy of the
  // project folder. ParseBuildOutput makes one on its stack for the length of a single build.
  ContextPaths(const BuildContext& ctx, std::string projectDir) : ctx_(ctx), projectDir_(std::move(projectDir)) {}
  std::string ProjectDir() const override { return projectDir_; }
  std::string MainProjectDir() const override {
    std::string main = ctx_.MainProjectDir();
    // Without a workspace project to name, the built project serves as the main one, so the parser
    // gets the built project's folder instead of an empty string.
    return main.empty() ? projectDir_ : main;
  }
  std::optional<std::string> FindNodeFile(const std::string& full, const std::string& modulePath) const override {
    return ctx_.FindNodeFile(full, modulePath);
  }

 private:
  const BuildContext& ctx_;
  std::string projectDir_;
};

}  // namespace

// Puts the target's file name behind `path`, or returns the bare name when `path` is empty. Run
// uses the first form to find the file on disk, ParseBuildOutput the second to name the target to
// the parser, so both follow the same naming rules. These must stay in step with the makefile's,
// or Run looks for a file that make did not write.
std::string AppendTargetFileName(std::string path, const CompilerConfig& compiler, const BuildSubject& subject) {
  using vardo::com::Platform;
  const bool win32 = compiler.targetPlatform == Platform::win32;
  const std::string& name = subject.targetFileName;
  auto join = [&](std::string_view leaf) { path = path.empty() ? std::string(leaf) : sys::PathCatSlash(path, leaf); };
  switch (subject.targetType) {
    case 3:  // static library
      // The "lib" prefix is used on every platform here, win32 included: "foo" becomes "libfoo.a"
      // unless another extension is configured.
      join("lib" + name);
      path += "." + compiler.staticLibFileExt().value_or("a");
      return path;
    case 2: {  // shared library
      join(win32 ? name : "lib" + name);
      // A configured extension replaces the platform's, but the version below is still added. With
      // the name foo, the extension "plugin" and module version 1.2, a Linux build on Linux gives
      // libfoo.plugin.1.2; with no extension configured it gives libfoo.so.1.2.
      if (compiler.sharedLibFileExtIsSet())
        path += "." + *compiler.sharedLibFileExt();
      else
        path += win32 ? ".dll" : compiler.targetPlatform == Platform::macos ? ".dylib" : ".so";
      // The makefile's $(VER): only a Linux library built on Linux is versioned.
      const Platform target =
          compiler.targetPlatform == Platform::unknown ? vardo::com::HostPlatform() : compiler.targetPlatform;
      // The target was resolved just above so that an unknown platform counts as the host: on
      // Linux such a library is versioned like an explicit Linux one. An empty module version adds
      // nothing, not even the dot.
      if (target == Platform::linux_ && vardo::com::HostPlatform() == Platform::linux_ &&
          !subject.moduleVersion.empty())
        path += "." + subject.moduleVersion;
      return path;
    }
    default:  // executable
      join(name);
      // The configured extension goes before the win32 default: foo with "bin" becomes foo.bin
      // even for win32, and foo.exe only when nothing is set. Other platforms get the plain name.
      if (compiler.executableFileExtIsSet())
        path += "." + *compiler.executableFileExt();
      else if (win32)
        path += ".exe";
      return path;
  }
}

// Collects what Build and Clean have in common. The targets and the two caret flags are left for
// Build to fill in before it composes the command.
MakeInvocation BuildDriver::Invocation(const CompilerConfig& compiler, const BuildSubject& subject, int bitDepth,
                                       BuildOutputMode outputMode, SingleFileCompileMode mode) const {
  MakeInvocation m;
  m.makeCommand = compiler.makeCommand().value_or(makeDefaultCommand);
  m.mode = mode;
  m.cfDir = subject.cfDirMakeForm;
  m.targetPlatform = TargetPlatformText(compiler);
  m.bitDepth = bitDepth;
  m.useValgrind = ctx_.useValgrind();
  m.compilerName = CompilerNameForMake(compiler.nameText());
  m.noStripTarget = compiler.noStripTarget;
  m.numJobs = compiler.numJobs;
  m.ccacheEnabled = compiler.ccacheEnabled;
  m.distccEnabled = compiler.distccEnabled;
  m.projectDir = subject.projectDir;
  m.outputMode = outputMode;
  m.makefilePath = MakefilePath(subject);
  return m;
}

std::unique_ptr<sys::DualPipe> BuildDriver::Start(const CommandLine& command, const PathBackup& env,
                                                  const std::string& workingDir) {
  // Recorded before the pipe is opened, so lastCommand() also shows a command that failed to
  // start. The result can be null, and callers must test it before they read.
  lastCommand_ = command;
  sys::DualPipeOptions options;
  options.environment = env.environment();
  options.workingDir = workingDir;
  return sys::DualPipeOpen(sys::pipeReadOutput | sys::pipeReadError | sys::pipeWriteInput, command.argv, options);
}

// The reading loop shared by the build and clean pumps. It alternates between a burst of
// non-waiting reads and a turn for the GUI, and sleeps only when neither had anything to do. True
// means the output ended, not that the child exited or succeeded; for that the callers go on to
// WaitForExit. After a stop it returns false with the child still running, so the caller has to
// terminate it.
template <typename OnLine>
bool BuildDriver::ReadLines(sys::DualPipe& pipe, bool checkStop, OnLine&& onLine) {
  BuildPump& pump = ctx_.pump();
  // With PEEK_RESOLUTION at 182 this is about 5.5 ms. The time is checked after each piece, so a
  // burst can run over by the handling of one 64 KB piece.
  const auto burst = std::chrono::duration<double>(1.0 / PEEK_RESOLUTION);
  // Pieces small enough that a burst of parsing ends close to its time.
  std::vector<char> buffer(64 << 10);
  LineSplitter split;
  // A view that is filled anew for each line: a handler that keeps the text has to copy it, as the
  // ones in this driver do.
  std::string_view line;
  bool eof = false;
  // make gets no input: a tool that asks for some sees the end at once.
  pipe.CloseInput();
  while (!eof) {
    if (checkStop && pump.StopRequested()) return false;
    auto start = Clock::now();
    bool idle = true;
    for (;;) {
      // The 0 asks for what is there now, without waiting. A result of 0 is the end of the output,
      // while a negative one only ends this burst and leaves the outer loop going.
      std::ptrdiff_t n = pipe.Read(buffer.data(), buffer.size(), 0);
      if (n == 0) {
        eof = true;
        break;
      }
      if (n < 0) break;
      split.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      while (split.Next(line)) {
        // Blank lines are dropped here, so no handler sees one. They also leave `idle` as it was,
        // since nothing was shown for them.
        if (line.empty()) continue;
        onLine(line);
        idle = false;
      }
      // Leaves the burst early, so that a make that writes without pause cannot delay a stop; the
      // test at the top of the outer loop then returns false.
      if (checkStop && pump.StopRequested()) break;
      if (Clock::now() - start > burst) break;
    }
    if (eof) break;
    // Input is often followed by more input, so after handling some the loop goes round again
    // without sleeping. make's output is still read in between, which keeps a busy GUI from
    // starving the log.
    if (pump.ProcessInput()) {
      pump.UpdateDisplay();
      continue;
    }
    pump.UpdateDisplay();
    if (!idle) continue;
    // Nothing came: sleep until make writes, the GUI has input or the time is up.
    pollfd fds[2] = {{pipe.outputFd(), POLLIN, 0}, {pump.GuiFd(), POLLIN, 0}};
    // The result of poll is not needed: whatever woke it, the next round tries both the pipe and
    // the GUI. A GUI without a descriptor is left out of the set by passing a count of 1, and is
    // then served when the time runs out, 50 ms by default.
    if (fds[0].fd >= 0) ::poll(fds, fds[1].fd >= 0 ? 2 : 1, pump.WaitTimeoutMs());
  }
  // The last line may come without a newline; it would be lost if the splitter were not emptied
  // here.
  if (split.Flush(line) && !line.empty()) onLine(line);
  return true;
}

// Needed after the output has ended, because a child can close its output before it exits. It
// waits in slices of the pump's timeout and serves the GUI between them. An exit is looked for
// before a stop, so a child that has already ended still yields its code.
std::optional<int> BuildDriver::WaitForExit(sys::DualPipe& pipe, bool checkStop) {
  BuildPump& pump = ctx_.pump();
  for (;;) {
    if (auto status = pipe.Wait(pump.WaitTimeoutMs())) return status->code;
    if (checkStop && pump.StopRequested()) {
      pipe.Terminate();
      return std::nullopt;
    }
    if (pump.ProcessInput()) pump.UpdateDisplay();
  }
}

namespace {
// A short child the driver waits for (objects folder, dry-run listing): ended
// after `limitMs` at the latest.
int WaitLimited(sys::DualPipe& pipe, int limitMs) {
  if (auto status = pipe.Wait(limitMs)) return status->code;
  // Past the limit the child is ended, and the code returned is the one the pipe reports after
  // that.
  pipe.Terminate();
  return pipe.GetExitCode();
}
// The solution build (or clean) of a VC compiler, which has no makefile.
CommandLine SolutionCommand(const MakeInvocation& m, const BuildSubject& subject, bool clean) {
  // For project foo and configuration Debug the arguments end in foo.sln and Debug|Win32. The
  // solution is named without a folder, so the command has to be started in the project folder, as
  // both callers do.
  CommandLine c;
  c.argv = {m.makeCommand, "/useenv"};
  if (clean) c.argv.push_back("/clean");
  for (const char* a : {"/nologo", "/logcommands"}) c.argv.push_back(a);
  c.argv.push_back(subject.projectName + ".sln");
  c.argv.push_back(subject.configName + "|Win32");
  c.text = sys::ComposeCommandLine(c.argv);
  return c;
}

}  // namespace

// Copies the output to the log line by line without interpreting it. Used for solution builds and
// for make in the output modes other than normal; success rests on the exit code alone.
bool BuildDriver::PumpBuildOutput(sys::DualPipe& pipe) {
  LogSink& log = ctx_.log();
  std::string text;
  bool finished = ReadLines(pipe, true, [&](std::string_view line) {
    text.assign(line);
    text += '\n';
    log.Log(text);
  });
  // An empty `exit` covers both kinds of stop: one seen while reading, where no wait is made, and
  // one seen while waiting for the child to exit.
  std::optional<int> exit = finished ? WaitForExit(pipe, true) : std::nullopt;
  if (!exit) {
    log.Log(Tr("\nBuild cancelled by user.\n"));
    pipe.Terminate();
    return false;
  }
  if (*exit != 0) {
    auto status = pipe.exitStatus();
    Logf(log, Tr("\nBuild failed (%s).\n").c_str(), status ? status->ToString().c_str() : "exit code -1");
    return false;
  }
  return true;
}

bool BuildDriver::ParseBuildOutput(sys::DualPipe& pipe, BuildType buildType, bool wholeBuild,
                                   const CompilerConfig& compiler, const BuildSubject& subject) {
  ContextPaths paths(ctx_, subject.projectDir);
  // The parser's writes are counted, so that the lines of make's output it showed nothing for are known.
  std::size_t writes = 0;
  // The filter lets everything through; it is there for the counting. The parser has to write to
  // this sink and not to the context's log directly, or shown lines would be taken for unshown
  // ones.
  FilteringLogSink log(ctx_.log(), [&writes](std::string_view) {
    ++writes;
    return true;
  });
  BuildOutputParser parser(ParserToolsFrom(compiler), paths, log);
  // make's own last words: when it fails with no error the parser knows,
  // they are the reason (a tool that is missing, a recipe that failed).
  constexpr std::size_t kUnshownKept = 6;
  std::deque<std::string> unshown;
  bool finished = ReadLines(pipe, true, [&](std::string_view line) {
    // An unchanged count after HandleLine means the parser wrote nothing for this line.
    const std::size_t before = writes;
    parser.HandleLine(line);
    if (writes != before) return;
    // Keeps the newest six: when a seventh unshown line arrives, the first is dropped and lines
    // two to seven remain.
    if (unshown.size() == kUnshownKept) unshown.pop_front();
    unshown.emplace_back(line);
  });
  std::optional<int> exit = finished ? WaitForExit(pipe, true) : std::nullopt;
  // The stop is asked about once more, because it can arrive just as make exits by itself; the
  // build then counts as cancelled even with an exit code in hand.
  if (!exit || ctx_.pump().StopRequested()) {
    parser.Cancel();
    pipe.Terminate();
    return false;
  }
  const bool ok = parser.Finish(*exit, buildType, wholeBuild, AppendTargetFileName({}, compiler, subject),
                                subject.configName);
  // Printed after Finish, so the kept lines follow the parser's closing report. If the parser
  // counted an error of its own, that already explains the failure and they are left out.
  if (*exit != 0 && parser.errors() == 0)
    for (const std::string& line : unshown) ctx_.log().Log(line + "\n");
  return ok;
}

bool BuildDriver::FilterCleanOutput(sys::DualPipe& pipe, const CompilerConfig& compiler) {
  std::string makeCommand = compiler.makeCommand().value_or(makeDefaultCommand);
  std::string baseName = sys::GetLastDirectory(makeCommand);
  LogSink& log = ctx_.log();
  std::string text;
  // Recognizes make's own messages, with or without a recursion level: for the name "make", both
  // "make: ..." and "make[1]: ..." match, while "makefile: ..." does not, since a colon must
  // follow directly.
  auto isMake = [](std::string_view line, const std::string& name) {
    if (name.empty() || line.substr(0, name.size()) != name) return false;
    std::size_t i = name.size();
    if (i < line.size() && line[i] == '[') {
      std::size_t close = line.find(']', i);
      if (close != std::string_view::npos) i = close + 1;
    }
    return i < line.size() && line[i] == ':';
  };
  // A Stop Build ends a clean as it ends a build: a make that hangs must not hold the IDE.
  const bool finished = ReadLines(pipe, true, [&](std::string_view line) {
    if (isMake(line, makeCommand) || isMake(line, baseName)) {
      // make's own messages go, except the ones that say something failed.
      if (line.find("***") == std::string_view::npos) return;
    } else if (line.substr(0, 5) == "mkdir" || line.substr(0, 3) == "del" || line.substr(0, 2) == "rm" ||
               line.substr(0, 14) == "Could Not Find") {
      // The echoed commands go; the tools' own messages ("rm: cannot remove
      // ...", "rmdir: failed to remove ...") say that something stayed.
      std::string_view word = line.substr(0, line.find(' '));
      // The first word tells an echoed command from a tool's message: "rm -f foo.o" has the word
      // "rm" and is dropped, while "rm: cannot remove" has "rm:" and is shown. "Could Not Find"
      // lines are dropped by the same test.
      if (word.empty() || word.back() != ':') return;
    }
    text.assign(line);
    text += '\n';
    log.Log(text);
  });
  if (!finished) pipe.Terminate();
  // Tells only that the output was read to its end. A failed clean also gives true; Clean gets the
  // exit code itself.
  return finished;
}

// Looks through make's listing for a line that starts the IDE as a tool, then starts that command,
// or just shows it in justPrint mode. False means no command was chosen.
bool BuildDriver::ChooseToolCommand(sys::DualPipe& pipe, BuildOutputMode outputMode, bool singleProjectNode,
                                    const sys::Environment& env, const std::string& workingDir) {
  LogSink& log = ctx_.log();
  const bool justPrint = outputMode == BuildOutputMode::justPrint;
  if (justPrint) log.Log(Tr("\nMake outputs the following list of commands to choose from:\n"));
  bool found = false;
  bool echoSeen = false;
  std::string command;
  std::string line;
  pipe.CloseInput();
  // The dry-run listing is short: read it in one go (a minute at most).
  auto deadline = Clock::now() + std::chrono::minutes(1);
  while (Clock::now() < deadline) {
    // Waits up to a second for a line. A timeout alone does not end the loop, as make may still be
    // working out the listing; the end of the output or the deadline does.
    if (!pipe.GetLine(line, 1000)) {
      if (pipe.Eof()) break;
      continue;
    }
    if (line.empty()) continue;
    if (justPrint) Logf(log, "%s\n", line.c_str());
    if (echoSeen) continue;
    // An echo line that mentions VARDO_SDK_SRC is a message meant for the user. When it comes
    // before any tool command it wins: its text after "echo " is logged below and nothing is
    // started.
    if (!found && line.rfind("echo ", 0) == 0 && line.find("VARDO_SDK_SRC") != std::string::npos) {
      command = line.substr(5);
      echoSeen = true;
      found = false;
    } else if (line.rfind("vardo-ide ", 0) == 0 && (!found || singleProjectNode)) {
      command = line;
      found = true;
    }
  }
  int code = WaitLimited(pipe, 1000);
  if (echoSeen) {
    Logf(log, "%s\n", command.c_str());
    return false;
  }
  if (!found) {
    if (code != 0) Logf(log, Tr("\nBuild failed (%s).\n").c_str(), pipe.exitStatus()->ToString().c_str());
    return false;
  }
  if (justPrint) {
    Logf(log, Tr("\nThe following command was chosen to be executed:\n%s\n").c_str(), command.c_str());
    return true;
  }
  std::vector<std::string> argv = SplitCommandWords(command);
  if (argv.empty()) return false;
  // The listing names the IDE by its program name; start this very program.
  if (std::string self = sys::PathCat(GetProgramFolder(), "vardo-ide"); sys::FileExists(self) & sys::isFile)
    argv[0] = self;
  sys::DualPipeOptions options;
  options.environment = env;
  options.workingDir = workingDir;
  // Keeps the command text as make listed it, but with the arguments as they are really started,
  // including the replaced program path.
  lastCommand_ = {command, argv};
  ctx_.Execute(argv, options);
  return true;
}

// Common path for a whole build, an install and the compiling of nodes. The nodes decide the
// targets; the compiler type decides between make and the solution command; tools-debug and the
// output mode decide which reader gets the pipe.
bool BuildDriver::Build(BuildType buildType, const std::vector<BuildNode*>* onlyNodes, const CompilerConfig& compiler,
                        const BuildSubject& subject, int bitDepth, BuildOutputMode outputMode,
                        SingleFileCompileMode mode) {
  LogSink& log = ctx_.log();
  const bool toolsDebug = Vx_ToolsDebug(mode);
  const bool singleProjectNode = onlyNodes && onlyNodes->size() == 1 && (*onlyNodes)[0]->isProjectNode();
  PathBackup env;
  // The same environment goes to the objects-folder command, the gcc probes and make, so they all
  // run under the same settings.
  SetBuildEnvironment(env, false, compiler, bitDepth, &ctx_);
  MakeInvocation m = Invocation(compiler, subject, bitDepth, outputMode, mode);
  const bool vc = CompilerTypeIsVC(compiler.type);

  if (buildType == BuildType::install) {
    m.targets.push_back("install");
  } else if (onlyNodes && !vc) {
    std::string objDir = InProject(subject, subject.objDir);
    // FileExists gives flag bits, so a plain file of that name does not pass for the folder. The
    // check is made only when nodes are compiled.
    if (!(sys::FileExists(objDir) & sys::isDirectory)) {
      CommandLine objdir = ComposeObjDirCommand(m);
      if (outputMode != BuildOutputMode::normal) Logf(log, "%s\n", objdir.text.c_str());
      lastCommand_ = objdir;
      sys::DualPipeOptions options;
      options.environment = env.environment();
      if (auto p = sys::DualPipeOpen(0, objdir.argv, options)) {
        // The folder must exist before the compile starts.
        WaitLimited(*p, 60000);
      }
    }
    for (BuildNode* node : *onlyNodes) {
      if (node->IsExcludedForCompiler()) {
        Logf(log, Tr("File %s is excluded from current build configuration.\n").c_str(), node->name().c_str());
        continue;
      }
      // Tools-debug only picks a command from a listing, so the files of earlier builds must stay
      // on disk.
      if (!toolsDebug) node->DeleteIntermediateFiles(mode == SingleFileCompileMode::cObject);
      node->AppendMakeTargets(m.targets);
    }
    // Reached when, for example, all selected nodes are excluded. Going on with an empty list
    // would look the same as a whole build, which also carries no targets.
    if (m.targets.empty()) {
      log.Log("No targets to compile.\n");
      return false;
    }
  } else if (onlyNodes && vc) {
    std::puts("compiling a single file is not yet supported");
  }

  if (vc) {
    CommandLine sln = SolutionCommand(m, subject, false);
    if (outputMode != BuildOutputMode::normal) Logf(log, "%s\n", sln.text.c_str());
    auto pipe = Start(sln, env, subject.projectDir);
    return pipe && PumpBuildOutput(*pipe);
  }

  const std::string cc = compiler.ccCommand().value_or("");
  const std::string cxx = compiler.cxxCommand().value_or("");
  // Both probes must come before ComposeMakeCommand, which takes the flags from `m`. The C and C++
  // compilers are probed separately because they can be set to different commands.
  m.ccNoCaret = ProbeGccVersion(compiler, cc, env.environment()) == GccVersionInfo::post4_8;
  m.cxxNoCaret = ProbeGccVersion(compiler, cxx, env.environment()) == GccVersionInfo::post4_8;
  CommandLine command = ComposeMakeCommand(m);
  if (outputMode != BuildOutputMode::normal) Logf(log, "%s\n", command.text.c_str());
  auto pipe = Start(command, env, {});
  if (!pipe) {
    Logf(log, Tr("Error executing make (%s) command\n").c_str(), m.makeCommand.c_str());
    return false;
  }
  // Tested before the output mode, because a tools-debug listing has to be searched for a command
  // and not parsed as a build, whatever the mode.
  if (toolsDebug) return ChooseToolCommand(*pipe, outputMode, singleProjectNode, env.environment(), subject.projectDir);
  if (outputMode == BuildOutputMode::normal)
    return ParseBuildOutput(*pipe, buildType, onlyNodes == nullptr, compiler, subject);
  return PumpBuildOutput(*pipe);
}

// Runs the clean and reports it in the log. The folder steps apply only to a real clean through
// make with `products` given, and not in justPrint mode.
bool BuildDriver::Clean(const CompilerConfig& compiler, const BuildSubject& subject, int bitDepth, CleanType cleanType,
                        BuildOutputMode outputMode, const BuildProducts* products) {
  LogSink& log = ctx_.log();
  PathBackup env;
  SetBuildEnvironment(env, false, compiler, bitDepth, &ctx_);
  MakeInvocation m = Invocation(compiler, subject, bitDepth, outputMode, SingleFileCompileMode::normal);
  CommandLine command;
  if (CompilerTypeIsVC(compiler.type)) {
    command = SolutionCommand(m, subject, true);
    if (outputMode != BuildOutputMode::normal) Logf(log, "%s\n", command.text.c_str());
    auto pipe = Start(command, env, subject.projectDir);
    return pipe && PumpBuildOutput(*pipe);
  }
  command = ComposeCleanCommand(m, cleanType);
  if (outputMode != BuildOutputMode::normal) Logf(log, "%s\n", command.text.c_str());
  std::vector<CleanedFolder> folders;
  if (products && cleanType == CleanType::realClean && outputMode != BuildOutputMode::justPrint) {
    const std::string objects = InProject(subject, subject.objDir);
    // The snapshot has to be taken before make starts, since FinishFolderClean needs to know what
    // the folders held. An empty objects folder is listed as ".".
    folders.push_back(SnapshotFolder(subject.objDir.empty() ? "." : subject.objDir, objects));
    const std::string target = InProject(subject, subject.targetDir);
    // The target folder gets its own entry only if it is neither the objects folder nor the
    // project folder; otherwise one folder would be handled twice, or the project's own folder
    // treated as a product.
    if (sys::MakePathRelative(target, objects) != "" && sys::MakePathRelative(target, subject.projectDir) != "")
      folders.push_back(SnapshotFolder(subject.targetDir, target));
  }
  auto pipe = Start(command, env, {});
  if (!pipe) {
    Logf(log, Tr("Error executing make (%s) command\n").c_str(), m.makeCommand.c_str());
    return false;
  }
  std::string what, what2;
  switch (cleanType) {
    case CleanType::clean: what = Tr("target"), what2 = Tr(" and object files"); break;
    case CleanType::realClean: what = Tr("intermediate objects directory"); break;
    case CleanType::cleanTarget: what = Tr("target"); break;
  }
  Tellf(log, Tr("Deleting %s%s...").c_str(), what.c_str(), what2.c_str());
  bool ok = outputMode == BuildOutputMode::normal ? FilterCleanOutput(*pipe, compiler) : PumpBuildOutput(*pipe);
  int code = WaitForExit(*pipe, true).value_or(-1);
  // The same things named again, now capitalized to begin the closing sentence; `what2` is kept,
  // giving "Target and object files deleted" for a plain clean.
  switch (cleanType) {
    case CleanType::clean: what = Tr("Target"); break;
    case CleanType::realClean: what = Tr("Intermediate objects directory"); break;
    case CleanType::cleanTarget: what = Tr("Target"); break;
  }
  if (code != 0 && ok && outputMode == BuildOutputMode::normal) {
    auto status = pipe->exitStatus();
    Logf(log, Tr("Cleaning failed (%s)\n").c_str(), status ? status->ToString().c_str() : "exit code -1");
    return false;
  }
  if (ctx_.pump().StopRequested()) {
    // Stopped: what make had removed by then is not known, so nothing is said
    // to be deleted. The raw output's pump has said it was cancelled already.
    if (outputMode == BuildOutputMode::normal) log.Log(Tr("\nClean cancelled by user.\n"));
    return false;
  }
  // From here on the exit code alone decides: 0 makes the result true and anything else false,
  // whatever the pump returned.
  if (!ok && code == 0) ok = true;
  if (code != 0) ok = false;
  // The folders are finished only after make succeeded. If that does not go through for all of
  // them, the message speaks of the intermediate objects and no longer of their directory.
  if (ok && !folders.empty() && !FinishFolderClean(folders, *products, log)) what = Tr("Intermediate objects");
  if (ok) Logf(log, Tr("%s%s deleted\n").c_str(), what.c_str(), what2.c_str());
  return ok;
}

bool BuildDriver::Run(const std::vector<std::string>& args, const CompilerConfig& compiler, const BuildSubject& subject,
                      int bitDepth, bool shellOpen) {
  std::string target = AppendTargetFileName(InProject(subject, subject.targetDir), compiler, subject);
  // Checked first, so that a target not yet built gives a clear message instead of a failed start.
  if (!(sys::FileExists(target) & sys::isFile)) {
    Logf(ctx_.log(), Tr("Cannot run the program: %s does not exist.\n").c_str(), target.c_str());
    return false;
  }
  std::string workingDir = subject.projectDir;
  // The debug folder is joined to the project folder; without one the program starts in the
  // project folder itself.
  if (std::string debugDir = ctx_.debugDir(); !debugDir.empty()) workingDir = sys::PathCatSlash(workingDir, debugDir);
  PathBackup env;
  SetBuildEnvironment(env, true, compiler, bitDepth, &ctx_);
  sys::DualPipeOptions options;
  options.environment = env.environment();
  options.workingDir = workingDir;

  std::vector<std::string> argv;
  // A configured launcher goes before shellOpen. Its text is split into words and the target and
  // arguments follow: "gdb --args" with target /p/foo and argument "a b" gives gdb, --args, /p/foo
  // and "a b", the last still one argument.
  if (compiler.executableLauncherIsSet()) {
    argv = SplitCommandWords(*compiler.executableLauncher());
    argv.push_back(target);
    argv.insert(argv.end(), args.begin(), args.end());
  } else if (shellOpen) {
    lastCommand_ = {target, {"xdg-open", target}};
    return ctx_.ShellOpen(target);
  } else {
    argv.push_back(target);
    argv.insert(argv.end(), args.begin(), args.end());
  }
  lastCommand_ = {sys::ComposeCommandLine(argv), argv};
  return ctx_.RunProgram(argv, options);
}

}  // namespace vide

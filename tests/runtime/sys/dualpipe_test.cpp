/*
 * Runs real system programs as children through DualPipeOpen and checks what comes back: lines,
 * raw bytes, exit codes, signals and start errors. The usual order is to open with the pipe flags,
 * feed or close the input if the child reads it, drain the output, and then ask for the exit code.
 * AllLines does the draining for line-based checks, while tests of partial or binary data call
 * GetLinePeek, GetLine or Read themselves. Most programs are named by absolute paths such as
 * /bin/sh, so they must exist there on the test machine.
 */
#include "runtime/sys/dualpipe.h"
#include "runtime/sys/shellquote.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "runtime/sys/thread.h"
#include "tempdir.h"

namespace vardo::sys {
namespace {

using testing::TempDir;

// Collects lines until GetLine returns false. That happens at the end of the stream but also on a
// time-out, so a child that hangs gives a short list instead of blocking the test. A child that
// waits for input must get it before this call.
std::vector<std::string> AllLines(DualPipe& p, DualPipe::Stream s = DualPipe::Stream::output) {
  std::vector<std::string> lines;
  std::string line;
  while (p.GetLine(line, 10000, s)) lines.push_back(line);
  return lines;
}

TEST(DualPipe, ReadsOutputAndExitCode) {
  auto p = DualPipeOpen(pipeReadOutput | pipeShowWindow, {"/bin/echo", "hello", "world"});
  ASSERT_TRUE(p);
  EXPECT_GT(p->GetProcessID(), 0);
  EXPECT_EQ(AllLines(*p), std::vector<std::string>{"hello world"});
  EXPECT_TRUE(p->Eof());
  EXPECT_EQ(p->GetExitCode(), 0);
  EXPECT_TRUE(p->exitStatus()->exited);
}

TEST(DualPipe, ExitCodesAndSignals) {
  // A child that exits by itself gives its own code and signal 0. One ended by a signal gives 128
  // plus the signal number, so SIGKILL (9) reads as 137, and only `exited` tells that from a real
  // exit code 137.
  struct Case {
    std::vector<std::string> argv;
    bool exited;
    int code;
    int signal;
  } cases[] = {
      {{"/bin/sh", "-c", "exit 3"}, true, 3, 0},
      {{"/bin/true"}, true, 0, 0},
      {{"/bin/sh", "-c", "exit 255"}, true, 255, 0},
      {{"/bin/sh", "-c", "kill -9 $$"}, false, 128 + SIGKILL, SIGKILL},
  };
  for (const auto& c : cases) {
    auto p = DualPipeOpen(pipeReadOutput, c.argv);
    ASSERT_TRUE(p) << c.argv.back();
    EXPECT_EQ(p->GetExitCode(), c.code) << c.argv.back();
    EXPECT_EQ(p->exitStatus()->exited, c.exited) << c.argv.back();
    EXPECT_EQ(p->exitStatus()->signal, c.signal) << c.argv.back();
  }
  auto p = DualPipeOpen(pipeReadOutput, {"/bin/sh", "-c", "kill -9 $$"});
  p->Wait();
  // rfind with position 0 is a starts-with test, which leaves the rest of the text free.
  EXPECT_EQ(p->exitStatus()->ToString().rfind("killed by signal 9", 0), 0u) << p->exitStatus()->ToString();
}

TEST(DualPipe, ErrorStreamSeparateOrMerged) {
  // The error line sits between two output lines, so a merged stream shows whether the order was
  // kept.
  std::vector<std::string> argv{"/bin/sh", "-c", "echo out1; echo err1 >&2; echo out2"};
  DualPipeOptions separate;
  separate.separateErrorStream = true;
  auto p = DualPipeOpen(pipeReadOutput | pipeReadError, argv, separate);
  ASSERT_TRUE(p);
  EXPECT_GE(p->errorFd(), 0);
  EXPECT_EQ(AllLines(*p), (std::vector<std::string>{"out1", "out2"}));
  EXPECT_EQ(AllLines(*p, DualPipe::Stream::error), std::vector<std::string>{"err1"});

  // Without the separate option both streams share one pipe. That keeps the order in which the
  // child wrote, and there is no error descriptor to hand out.
  auto merged = DualPipeOpen(pipeReadOutput | pipeReadError, argv);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->errorFd(), -1);
  EXPECT_EQ(AllLines(*merged), (std::vector<std::string>{"out1", "err1", "out2"}));

  auto quiet = DualPipeOpen(pipeReadOutput, argv);  // the error stream goes nowhere
  EXPECT_EQ(AllLines(*quiet), (std::vector<std::string>{"out1", "out2"}));

  auto errOnly = DualPipeOpen(pipeReadError, argv);
  // Eof() speaks of the output stream, which was not asked for here, so it is true although err1
  // is still unread.
  EXPECT_TRUE(errOnly->Eof());
  EXPECT_EQ(AllLines(*errOnly, DualPipe::Stream::error), std::vector<std::string>{"err1"});
}

TEST(DualPipe, PartialLinesAndCrLf) {
  // The child prints half a line, then waits for our go before the rest.
  auto p = DualPipeOpen(pipeReadOutput | pipeWriteInput,
                        {"/bin/sh", "-c", "printf abc; read go; printf 'def\\r\\nnext\\n\\nlast'"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->Peek(10000));
  std::string line;
  // One Peek may return before all three bytes have arrived, so this repeats until "abc" is
  // buffered, at most 100 times. GetLinePeek fills `line` with the partial text but returns false
  // until the line is complete.
  for (int i = 0; i < 100 && p->BufferedBytes() < 3; ++i) p->Peek(100), p->GetLinePeek(line);
  EXPECT_FALSE(p->GetLinePeek(line));
  EXPECT_EQ(line, "abc");
  EXPECT_FALSE(p->GetLine(line, 50));  // time-out: the partial line stays buffered
  EXPECT_EQ(p->BufferedBytes(), 3u);
  EXPECT_FALSE(p->Eof());
  // This ends the child's `read go`. The buffered "abc" then joins "def\r\n" to make "abcdef"
  // without the CR, the empty line is kept, and "last" counts as a line although no newline
  // follows it.
  ASSERT_TRUE(p->Write("go\n"));
  EXPECT_EQ(AllLines(*p), (std::vector<std::string>{"abcdef", "next", "", "last"}));
  EXPECT_TRUE(p->Eof());
}

TEST(DualPipe, ManyLinesArriveWholeAndInOrder) {
  auto p = DualPipeOpen(pipeReadOutput, {"/usr/bin/seq", "1", "200000"});
  ASSERT_TRUE(p);
  long expected = 1;
  std::string line;
  // Gathered in a flag so that one lost line does not report up to 200000 failures.
  bool ordered = true;
  while (!p->Eof()) {
    // GetLinePeek takes what is there without waiting, and Peek does the waiting only when no
    // whole line is left. `expected` is raised after each line, so it ends at 200001.
    if (p->GetLinePeek(line)) {
      ordered = ordered && line == std::to_string(expected);
      ++expected;
    } else {
      p->Peek(1000);
    }
  }
  EXPECT_TRUE(ordered);
  EXPECT_EQ(expected, 200001);
  EXPECT_EQ(p->GetExitCode(), 0);
}

TEST(DualPipe, WritesInputAndReadsRawBytes) {
  auto cat = DualPipeOpen(pipeReadOutput | pipeWriteInput, {"/bin/cat"});
  ASSERT_TRUE(cat);
  EXPECT_TRUE(cat->Write("line1\nline2\n"));
  // cat ends only when its input ends, so without this AllLines would run into its time-out.
  cat->CloseInput();
  EXPECT_FALSE(cat->Write("late"));
  EXPECT_EQ(AllLines(*cat), (std::vector<std::string>{"line1", "line2"}));
  EXPECT_EQ(cat->GetExitCode(), 0);

  auto bin = DualPipeOpen(pipeReadOutput, {"/usr/bin/printf", "a\\000b"});
  char data[16];
  std::string got;
  std::ptrdiff_t n;
  while ((n = bin->Read(data, sizeof data, 10000)) > 0) got.append(data, static_cast<std::size_t>(n));
  // Zero marks the end of the stream, so the loop did not stop on a negative result.
  EXPECT_EQ(n, 0);
  // The explicit length 3 is needed because the literal would otherwise end at its zero byte.
  EXPECT_EQ(got, std::string("a\0b", 3));
}

TEST(DualPipe, WritingToAnEndedChildFailsQuietly) {
  auto p = DualPipeOpen(pipeWriteInput, {"/bin/true"});
  ASSERT_TRUE(p);
  // Waiting first makes sure the reading end is gone before the write starts.
  p->Wait();
  // No SIGPIPE may end the test process.
  EXPECT_FALSE(p->Write(std::string(1 << 20, 'x')));
}

TEST(DualPipe, TerminateStopsTheChildAndItsGroup) {
  auto sleeper = DualPipeOpen(pipeReadOutput, {"/bin/sleep", "30"});
  ASSERT_TRUE(sleeper);
  double start = GetTime();
  EXPECT_TRUE(sleeper->Terminate(std::chrono::milliseconds(2000)));
  // Well under the 30 seconds of the sleep, so the child was stopped and not merely awaited.
  EXPECT_LT(GetTime() - start, 5.0);
  EXPECT_EQ(sleeper->exitStatus()->signal, SIGTERM);
  EXPECT_FALSE(sleeper->Running());

  // A child that ignores SIGTERM is killed after the grace time; so is its own child.
  auto stubborn = DualPipeOpen(pipeReadOutput, {"/bin/sh", "-c", "trap '' TERM; sleep 30 & echo $!; wait"});
  ASSERT_TRUE(stubborn);
  std::string pidText;
  ASSERT_TRUE(stubborn->GetLine(pidText, 10000));
  // The shell prints the process id of its background sleep, the only way for the test to find
  // that grandchild later.
  pid_t grandchild = static_cast<pid_t>(std::stol(pidText));
  EXPECT_TRUE(stubborn->Terminate(std::chrono::milliseconds(200)));
  EXPECT_EQ(stubborn->exitStatus()->signal, SIGKILL);
  bool gone = false;
  // The grandchild is not our child, so waitpid cannot serve and /proc is polled instead. It
  // counts as gone when its stat file cannot be read or its state, the third field, is Z: dead but
  // not yet reaped by its new parent.
  for (int i = 0; i < 200 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string pid, comm, state;
    gone = !(stat >> pid >> comm >> state) || state == "Z";
    if (!gone) Sleep(0.01);
  }
  EXPECT_TRUE(gone);
}

TEST(DualPipe, WorkingDirectoryIsTheChildsOwn) {
  TempDir t;
  // pwd prints the path with links resolved, so the temporary folder's path must be resolved as
  // well before comparing.
  char* real = realpath(t.path().c_str(), nullptr);
  std::string expected = real;
  free(real);
  std::string before = GetWorkingDir();
  DualPipeOptions o;
  o.workingDir = t.path();
  auto p = DualPipeOpen(pipeReadOutput, {"/bin/pwd"}, o);
  ASSERT_TRUE(p);
  EXPECT_EQ(AllLines(*p), std::vector<std::string>{expected});
  EXPECT_EQ(GetWorkingDir(), before);

  o.workingDir = t / "missing";
  std::string error;
  EXPECT_FALSE(DualPipeOpen(pipeReadOutput, {"/bin/pwd"}, o, &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(DualPipe, EnvironmentIsTheChildsOwn) {
  TempDir t;
  std::string tool = t.Write("bin/vardo-test-tool", "#!/bin/sh\necho \"tool sees $GREETING\"\n");
  chmod(tool.c_str(), 0755);

  // Starts empty, so /usr/bin/env must print exactly the two variables set here and nothing
  // inherited.
  Environment env;
  env.Set("GREETING", "hello");
  env.Set("PATH", t / "bin" + ":/usr/bin:/bin");
  DualPipeOptions o;
  o.environment = env;
  auto p = DualPipeOpen(pipeReadOutput, {"/usr/bin/env"}, o);
  ASSERT_TRUE(p);
  EXPECT_EQ(AllLines(*p), (std::vector<std::string>{"GREETING=hello", "PATH=" + t / "bin" + ":/usr/bin:/bin"}));
  EXPECT_FALSE(GetEnvironment("GREETING"));

  // The program is found through the child's PATH, not the IDE's.
  auto viaPath = DualPipeOpen(pipeReadOutput, {"vardo-test-tool"}, o);
  ASSERT_TRUE(viaPath);
  EXPECT_EQ(AllLines(*viaPath), std::vector<std::string>{"tool sees hello"});
  std::string error;
  // The same name with default options fails, since the tool's folder is only in the PATH of
  // `env`.
  EXPECT_FALSE(DualPipeOpen(pipeReadOutput, {"vardo-test-tool"}, {}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(DualPipe, ArgumentsReachTheChildUnchanged) {
  TempDir t;
  // A shell would act on most of these: run touch, expand * or $HOME, drop the empty one. Passed
  // straight to the program, they must come back byte for byte.
  std::vector<std::string> tricky{"a;touch semi", "$(touch dollar)", "`touch tick`", "it's", "\"quoted\"",
                                  "x && touch amp", "*", "$HOME", "line\nbreak", "", "-n"};
  // printf repeats its format for each remaining argument, so every one returns in its own
  // brackets and the empty one as "[]".
  std::vector<std::string> argv{"/usr/bin/printf", "[%s]\\n"};
  argv.insert(argv.end(), tricky.begin(), tricky.end());
  DualPipeOptions o;
  o.workingDir = t.path();
  auto p = DualPipeOpen(pipeReadOutput, argv, o);
  ASSERT_TRUE(p);
  std::string all;
  char data[256];
  std::ptrdiff_t n;
  while ((n = p->Read(data, sizeof data, 10000)) > 0) all.append(data, static_cast<std::size_t>(n));
  std::string expected;
  for (const auto& a : tricky) expected += "[" + a + "]\n";
  EXPECT_EQ(all, expected);
  EXPECT_EQ(p->GetExitCode(), 0);
  // The child runs in the temporary folder, so a touch that did run would leave its file here. The
  // empty listing below also catches files of other names.
  for (const char* f : {"semi", "dollar", "tick", "amp"}) EXPECT_EQ(FileExists(t / f), 0u) << f;
  EXPECT_TRUE(FileListing(t.path()).Find() == false);
}

TEST(DualPipe, StartFailures) {
  std::string error;
  EXPECT_FALSE(DualPipeOpen(pipeReadOutput, {"vardo-no-such-program"}, {}, &error));
  EXPECT_FALSE(error.empty());
  // An empty argument list is refused like an unknown program: by the open call itself, not by a
  // child that exits at once.
  EXPECT_FALSE(DualPipeOpen(pipeReadOutput, {}, {}, &error));
  EXPECT_FALSE(DualPipeOpen(pipeReadOutput, {"/nonexistent/prog"}, {}, &error));
}

TEST(DualPipe, DescriptorsServeAnOuterPollLoop) {
  auto p = DualPipeOpen(pipeReadOutput | pipeWriteInput, {"/bin/cat"});
  ASSERT_TRUE(p);
  ASSERT_GE(p->outputFd(), 0);
  ASSERT_GE(p->inputFd(), 0);
  // The descriptor works with plain poll: a zero time-out proves that it is idle, and after the
  // write it turns readable once cat echoes the line.
  pollfd pfd{p->outputFd(), POLLIN, 0};
  EXPECT_EQ(poll(&pfd, 1, 0), 0);  // nothing yet
  p->Write("ping\n");
  EXPECT_EQ(poll(&pfd, 1, 10000), 1);
  std::string line;
  EXPECT_TRUE(p->GetLinePeek(line));
  EXPECT_EQ(line, "ping");
  // GetExitCode needs cat to end, and cat ends only at the end of its input.
  p->CloseInput();
  EXPECT_EQ(p->GetExitCode(), 0);
}

TEST(DualPipe, ReleasingARunningChildStopsIt) {
  pid_t pid;
  {
    // `p` goes out of scope while the sleep still runs, so its release has to stop the child. The
    // process id is kept outside for the check.
    auto p = DualPipeOpen(pipeReadOutput, {"/bin/sleep", "30"});
    ASSERT_TRUE(p);
    pid = p->GetProcessID();
  }
  // Signal 0 sends nothing and only asks whether the process exists, which would still succeed for
  // a zombie.
  EXPECT_NE(kill(pid, 0), 0);  // reaped, not a zombie
}

TEST(DualPipe, CommandLineIsQuotedForDisplay) {
  // Quotes go only around arguments that need them. An inner ' closes the quotes, adds an escaped
  // quote and opens them again, and an empty argument becomes '' so that it does not vanish.
  EXPECT_EQ(ComposeCommandLine({"make", "-C", "/my dir", "CF_DIR=a'b", "", "-j4"}),
            "make -C '/my dir' 'CF_DIR=a'\\''b' '' -j4");
  EXPECT_EQ(ShellQuote("$(rm -rf x)"), "'$(rm -rf x)'");
  EXPECT_EQ(ShellQuote("plain/path-1.o"), "plain/path-1.o");
  auto p = DualPipeOpen(pipeReadOutput, {"/bin/echo", "a b"});
  EXPECT_EQ(p->commandLine(), "/bin/echo 'a b'");
}

TEST(DualPipe, ExecuteStartsDetached) {
  TempDir t;
  auto pid = Execute({"/usr/bin/touch", t / "made"});
  ASSERT_TRUE(pid);
  // There is no pipe to wait on, so the test polls for the file that the program makes.
  for (int i = 0; i < 500 && !FileExists(t / "made"); ++i) Sleep(0.01);
  EXPECT_TRUE(FileExists(t / "made"));
  EXPECT_FALSE(Execute({"vardo-no-such-program"}));
}

}  // namespace
}  // namespace vardo::sys

/*
 * Feeds build output to BuildOutputParser one line at a time and checks the rewritten log, the
 * error and warning counts and the result of Finish. Whole outputs pass through a LineSplitter
 * first, while single messages go straight to HandleLine; the log gathers in a CollectingLogSink,
 * and small path classes say where the project lies. Order matters: a tool call such as gcc -c
 * opens a phase, and the compiler or linker messages after it are read within that phase. Finish
 * comes last, with the exit code of make, and adds the summary.
 */
#include "buildsystem/driver/outputparser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "buildsystem/driver/buildlog.h"

namespace vide {
namespace {

// Keep this above projectDir: the two are initialised in the order they stand here, and projectDir
// is built from this one.
const std::string fixtures = std::string(VARDO_TEST_FIXTURES) + "/buildoutput";
const std::string projectDir = fixtures + "/proj";

// A file that can't be opened reads as an empty string, so a missing one shows up as a failed
// comparison and not as an error here. Binary mode keeps line ends as they are in the file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// isn't replaced again. The searched text must not be empty: it would match at every place and the
// loop would not end.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// gcc serves for preprocessing and compiling alike, and for linking too, so the arguments decide
// the phase: "gcc -c src/main.c" compiles, "gcc -o hello obj/main.o" links. The launchers stay off
// unless a test enables them.
ParserTools GccTools() {
  ParserTools t;
  t.makeCommand = "make";
  t.vxpCommand = "vxp";
  t.vxcCommand = "vxc";
  t.vxsCommand = "vxs";
  t.vakCommand = "vak";
  t.cppCommand = "gcc";
  t.ccCommand = "gcc";
  t.cxxCommand = "g++";
  t.arCommand = "ar";
  return t;
}

// The fixture project: its sources live in src/, which the workspace's
// node look-up finds by file name.
class FixturePaths : public BuildOutputPaths {
 public:
  std::string dir = projectDir;
  std::string ProjectDir() const override { return dir; }
  // Only a bare file name is looked up: util.h becomes src/util.h under the project if that file
  // exists. A path with a slash, or a name with no file there, gives nullopt.
  std::optional<std::string> FindNodeFile(const std::string&, const std::string& modulePath) const override {
    if (modulePath.find('/') != std::string::npos) return std::nullopt;
    std::string candidate = dir + "/src/" + modulePath;
    if (FileExists(candidate)) return candidate;
    return std::nullopt;
  }
};

// Holds copies, since the sink and the parser live only as long as the call of Parse.
struct Parsed {
  std::string log;
  bool result;
  int errors, warnings;
};

// Empty lines are dropped before the parser, and a last line without a line end comes out only
// through Flush. With whole set to false the summary has the counts alone, without the target and
// configuration.
Parsed Parse(const std::string& text, int exitCode, BuildType type = BuildType::build, bool whole = true,
             ParserTools tools = GccTools()) {
  FixturePaths paths;
  CollectingLogSink sink;
  BuildOutputParser parser(tools, paths, sink);
  LineSplitter split;
  split.Feed(text);
  std::string_view line;
  while (split.Next(line))
    if (!line.empty()) parser.HandleLine(line);
  if (split.Flush(line) && !line.empty()) parser.HandleLine(line);
  // Must run before the log is read, because Finish writes the summary into the sink.
  bool ok = parser.Finish(exitCode, type, whole, "hello", "Debug");
  return {sink.Joined(), ok, parser.errors(), parser.warnings()};
}

Parsed ParseFixture(const std::string& name) {
  // The captured logs carry @PROJECT@ in place of the project's folder. It becomes the real path
  // here so that file look-ups work, and the test turns it back before comparing, which keeps the
  // expected files the same on every machine.
  std::string text = ReplaceAll(ReadFile(fixtures + "/" + name + ".log"), "@PROJECT@", projectDir);
  int rc = std::atoi(ReadFile(fixtures + "/" + name + ".rc").c_str());
  return Parse(text, rc);
}

// The captured logs of the real tools give these counts and results; the
// whole rewritten log is compared with the reviewed <name>.expected.
struct FixtureCase {
  const char* name;
  int errors, warnings;
  // Not implied by the counts: the syntax case has no error and no warning and is still a failed
  // build.
  bool result;
};

class CapturedOutput : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(CapturedOutput, GivesReviewedLogAndCounts) {
  const FixtureCase& c = GetParam();
  Parsed p = ParseFixture(c.name);
  std::string expectedPath = fixtures + "/" + c.name + ".expected";
  std::string shown = ReplaceAll(p.log, projectDir, "@PROJECT@");
  // With the variable set, even to an empty value, the expected file is rewritten from the present
  // output before it is read, so the log comparison then proves nothing; the counts are still
  // checked against the table. The temporary stream closes at the end of this statement, so the
  // next line reads the finished file.
  if (std::getenv("VARDO_UPDATE_GOLDEN")) std::ofstream(expectedPath, std::ios::binary) << shown;
  EXPECT_EQ(ReadFile(expectedPath), shown);
  EXPECT_EQ(c.errors, p.errors);
  EXPECT_EQ(c.warnings, p.warnings);
  EXPECT_EQ(c.result, p.result);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CapturedOutput,
                         ::testing::Values(FixtureCase{"clean", 0, 0, true},              //
                                           FixtureCase{"warnings", 0, 5, true},           //
                                           FixtureCase{"errors", 1, 1, false},            //
                                           FixtureCase{"fatal", 1, 0, false},             //
                                           FixtureCase{"undefined", 2, 0, false},         //
                                           FixtureCase{"undefined-nodebug", 2, 0, false}, //
                                           FixtureCase{"ldmissing", 1, 0, false},         //
                                           FixtureCase{"norule", 1, 0, false},            //
                                           FixtureCase{"syntax", 0, 0, false},            //
                                           FixtureCase{"cxx", 3, 0, false},               //
                                           FixtureCase{"submake", 1, 1, false}),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in these names, so
                           // undefined-nodebug becomes undefined_nodebug.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// A count of zero reads "no error" and one reads "1 error"; from two on the plural is used. An
// install build ends with its last step and gets no summary.
TEST(BuildOutputParser, SummaryForms) {
  struct Case {
    std::string text;
    int exitCode;
    BuildType type;
    bool whole;
    std::string tail;  // the end of the log
  } cases[] = {
      {"gcc -c src/main.c -o obj/main.o\n", 0, BuildType::build, true, "\nhello (Debug) - no error, no warning\n"},
      {"gcc -c src/main.c -o obj/main.o\n", 0, BuildType::build, false, "main.c\nno error, no warning\n"},
      {"gcc -c src/main.c -o obj/main.o\nsrc/main.c:1:1: warning: a\nsrc/main.c:2:1: warning: b\n"
       "src/main.c:3:1: error: c\n",
       1, BuildType::build, true, "hello (Debug) - 1 error, 2 warnings\n"},
      {"gcc -c src/main.c -o obj/main.o\n", 0, BuildType::install, true, "Compiling...\nmain.c\n"},
      // A run of an up-to-date target shows nothing; one that compiled shows the summary.
      {"make: Nothing to be done for 'all'.\n", 0, BuildType::run, true, ""},
      {"gcc -c src/main.c -o obj/main.o\n", 0, BuildType::run, true, "no error, no warning\n"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text, c.exitCode, c.type, c.whole);
    // The sizes are unsigned: with a log shorter than the tail, the subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(p.log.size(), c.tail.size()) << c.text;
    EXPECT_EQ(c.tail, p.log.substr(p.log.size() - c.tail.size())) << c.text;
  }
}

// The last check uses 128 + 9 = 137, the code a shell gives for a process ended by signal 9; even
// with no output at all the result must be false.
TEST(BuildOutputParser, FailedMakeIsNeverSuccess) {
  // Nothing counted, yet make failed: also for a run build that compiled nothing.
  for (BuildType type : {BuildType::build, BuildType::run, BuildType::install}) {
    // The line from make is neither shown nor counted, so the exit code alone makes the result
    // false, and the fatal line takes the place of the summary.
    Parsed p = Parse("make: *** [Makefile:3: all] Error 1\n", 2, type);
    EXPECT_FALSE(p.result);
    EXPECT_EQ("Fatal Error: child process terminated unexpectedly\n", p.log);
  }
  // Killed by a signal.
  EXPECT_FALSE(Parse("", 128 + 9).result);
}

TEST(BuildOutputParser, ToolCallsAndPhases) {
  // In 'sub dir/it'\''s.c' the quote is closed, an escaped quote added and the quoting opened
  // again, which gives the one word sub dir/it's.c, shown as it's.c.
  Parsed p = Parse(
      "gcc  -Wall   -c   src/main.c -o obj/main.o\n"
      "gcc -c \"src/with space.c\" -o obj/ws.o\n"
      // The generated makefile's quoting: one shell word per path.
      "gcc -g -c 'src/quoted.c' -o 'obj/quoted.o'\n"
      "gcc -c 'sub dir/it'\\''s.c' -o x.o\n"
      "gcc -c sub\\ dir/esc\\ aped.c -o x.o\n"
      "ar rcs libx.a obj/main.o\n"
      "strip hello\n"
      "vak pack\n"
      "vxs -o loader.c\n"
      "mkdir -p obj\n"
      "cd obj && type nul > x && copy a b\n"
      "gcc -o hello obj/main.o\n"
      "vxp -c src/a.vx\n"
      "gcc -c src/b.c -o obj/b.o\n",
      0, BuildType::build, false);
  // A heading appears when the phase changes: the first five compile calls share one, and the
  // compile after vxp gets a new one. The strip, vak, mkdir and cd lines leave no trace in the
  // log.
  EXPECT_EQ(
      "Compiling...\nmain.c\nwith space.c\nquoted.c\nit's.c\nesc aped.c\nBuilding library...\nWriting symbol loader...\nLinking...\n"
      "Generating symbols...\na.vx\nCompiling...\nb.c\nno error, no warning\n",
      p.log);
}

TEST(BuildOutputParser, LauncherPrefixMustMatch) {
  ParserTools tools = GccTools();
  tools.ccacheEnabled = true;
  Parsed p = Parse("ccache gcc -c src/main.c -o obj/main.o\ngcc -c src/util.c -o obj/util.o\n", 0,
                   BuildType::build, false, tools);
  // With ccache enabled, a bare gcc call isn't taken as a compile step and passes through as it
  // came. ReplaceAll swaps that raw line for the short label src/util.c: to keep the expected text
  // readable.
  EXPECT_EQ("Compiling...\nmain.c\nsrc/util.c:\nno error, no warning\n",
            ReplaceAll(p.log, "gcc -c src/util.c -o obj/util.o\n", "src/util.c:\n"));
}

TEST(BuildOutputParser, MakeMessagesByBaseNameAndLevel) {
  ParserTools tools = GccTools();
  // The configured command has a folder, yet lines beginning with make:, make[1]: or
  // /usr/bin/make: are all recognised, since only the base name is compared. gmake is another
  // name, so its line stays as it is.
  tools.makeCommand = "/usr/bin/make";
  Parsed p = Parse(
      "make[2]: Entering directory '/x'\n"
      "/usr/bin/make: Leaving directory '/x'\n"
      "make: *** No rule to make target 'src/gone.c', needed by 'obj/gone.o'.  Stop.\n"
      "make[1]: *** No rule to make target `old.c', needed by `x'.  Stop.\n"
      "make: *** No rule to make target 'unterminated\n"
      "gmake: not make's own line\n"
      "obj/x.o: recipe for target 'x' failed\n",
      2, BuildType::build, false, tools);
  // Both quoting styles, 'x' and `x', give the missing file's name. The line with the open quote
  // yields no name: it is dropped without being counted, which leaves two errors.
  EXPECT_EQ(
      "   src/gone.c: No such file or directory\n   old.c: No such file or directory\n"
      "gmake: not make's own line\n2 errors, no warning\n",
      p.log);
}

TEST(BuildOutputParser, CompilerMessagesCountOnlyRealDiagnostics) {
  struct Case {
    const char* line;
    int errors, warnings;
  } cases[] = {
      {"src/main.c:12:5: warning: implicit declaration", 0, 1},
      {"src/main.c:12:5: error: expected ';'", 1, 0},
      {"src/main.c:1:10: fatal error: x.h: No such file or directory", 1, 0},
      {"src/main.c:3:1: note: declared here", 0, 0},
      {"src/main.c: In function 'main':", 0, 0},
      {"src/main.c: At top level:", 0, 0},
      {"In file included from src/main.c:1:", 0, 0},
      {"                 from src/util.c:2:", 0, 0},
      {"src/shape.cpp:16:16:   required from here", 0, 0},
      {"gcc: nothere.c: No such file or directory", 1, 0},
  };
  for (const Case& c : cases) {
    // The compile call opens the phase in which the row's line is read as a compiler message, and
    // the exit code is made to agree with the expected errors.
    Parsed p = Parse(std::string("gcc -c src/main.c -o obj/main.o\n") + c.line + "\n", c.errors ? 1 : 0,
                     BuildType::build, false);
    EXPECT_EQ(c.errors, p.errors) << c.line;
    EXPECT_EQ(c.warnings, p.warnings) << c.line;
  }
}

TEST(BuildOutputParser, MessagePathsLeadToSources) {
  Parsed p = Parse(
      "gcc -c src/main.c -o obj/main.o\n"
      "In file included from " + projectDir + "/src/main.c:2:\n"
      "                 from src/util.c:1:\n"
      "util.h:1:5: warning: w\n"
      "nowhere/x.c:3: warning: kept as it came\n"
      "gcc: error: nothere.c: No such file or directory\n"
      "compilation terminated.\n"
      "src/main.c:1:1: warning: after the phase ended\n",
      1, BuildType::build, false);
  EXPECT_EQ(
      "Compiling...\nmain.c\n"
      "   In file included from src/main.c:2:\n"
      "                    from src/util.c:1:\n"
      "   src/util.h:1:5: warning: w\n"
      "   nowhere/x.c:3: warning: kept as it came\n"
      "   gcc: error: nothere.c: No such file or directory\n"
      "compilation terminated.\n"
      "src/main.c:1:1: warning: after the phase ended\n"
      "1 error, 2 warnings\n",
      p.log);
}

TEST(BuildOutputParser, SystemHeadersAndOtherOutsidePathsReadTheSameEachTime) {
  // A project three folders below the root: a system header is three
  // levels up from it. Each line comes twice, as a build repeats them.
  struct OutsidePaths : BuildOutputPaths {
    // FindNodeFile keeps the base class's behaviour here, so the src/ look-up of FixturePaths
    // plays no part.
    std::string ProjectDir() const override { return "/nonexistent/a/proj"; }
  } paths;
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"/usr/include/string.h:43:39: note: expected 'void *'",
       "   ../../../usr/include/string.h:43:39: note: expected 'void *'\n"},
      {"In file included from /usr/include/stdio.h:27:", "   In file included from ../../../usr/include/stdio.h:27:\n"},
      {"/nowhere/h.h:1:1: warning: w", "   ../../../nowhere/h.h:1:1: warning: w\n"},
      {"/nonexistent/a/proj/src/x.c:2:3: error: e", "   src/x.c:2:3: error: e\n"},
      {"/usr/include/none.h:1:10: fatal: No such file or directory",
       "   ../../../usr/include/none.h:1:10: fatal: error: No such file or directory\n"},
      {"src/y.c:4:1: warning: w", "   src/y.c:4:1: warning: w\n"},
  };
  CollectingLogSink sink;
  // One parser serves both rounds, so anything it kept from the first that changed a path would
  // show in the second.
  BuildOutputParser parser(GccTools(), paths, sink);
  parser.HandleLine("gcc -c src/x.c -o obj/x.o");
  std::string expected = "Compiling...\nx.c\n";
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      parser.HandleLine(c.line);
      expected += c.shown;
    }
  EXPECT_EQ(expected, sink.Joined());
  // Each round has two errors, the "error: e" line and the "fatal:" line, and two warnings, from
  // h.h and y.c; two rounds make four of each.
  EXPECT_EQ(parser.errors(), 4);
  EXPECT_EQ(parser.warnings(), 4);
}

TEST(BuildOutputParser, ShownPathsAreRelativeToTheMainProject) {
  struct SubPaths : FixturePaths {
    // The project lies in proj below this folder, so src/main.c in a message is shown as
    // proj/src/main.c, while the compile step still shows the bare file name.
    std::string MainProjectDir() const override { return fixtures; }
  } paths;
  CollectingLogSink sink;
  BuildOutputParser parser(GccTools(), paths, sink);
  parser.HandleLine("gcc -c src/main.c -o obj/main.o");
  parser.HandleLine("src/main.c:4:1: warning: w");
  EXPECT_EQ("Compiling...\nmain.c\n   proj/src/main.c:4:1: warning: w\n", sink.Joined());
}

// A message with a source place is shown with that place and "error:" put in, and the object file
// in front of it is dropped. Others get a Linker Error, Warning or Message label; the Message
// ones, such as "in function", count as nothing.
TEST(BuildOutputParser, LinkerMessages) {
  struct Case {
    const char* line;
    const char* shown;
    int errors, warnings;
  } cases[] = {
      {"obj/undef.o:undef.c:(.text+0x5): undefined reference to `f'",
       "   src/undef.c:(.text+0x5): error: undefined reference to `f'\n", 1, 0},
      {"/usr/bin/ld: undef.c:(.text+0x11): undefined reference to `g'",
       "   src/undef.c:(.text+0x11): error: undefined reference to `g'\n", 1, 0},
      {"/usr/bin/ld: obj/undef.o: in function `parse_token':",
       "   Linker Message: /usr/bin/ld: obj/undef.o: in function `parse_token':\n", 0, 0},
      {"ld.exe: cannot find -lfoo", "   Linker Error: : cannot find -lfoo\n", 1, 0},
      {"/usr/bin/ld: cannot find -lfoo: No such file or directory",
       "   Linker Error: : cannot find -lfoo: No such file or directory\n", 1, 0},
      {"/usr/bin/ld: skipping incompatible /lib/libm.so when searching for -lm",
       "   Linker Message: /usr/bin/ld: skipping incompatible /lib/libm.so when searching for -lm\n", 0, 0},
      {"/usr/bin/ld: warning: x.o: missing .note.GNU-stack section",
       "   Linker Warning: /usr/bin/ld: warning: x.o: missing .note.GNU-stack section\n", 0, 1},
      {"/usr/bin/ld: obj/a.o: multiple definition of `x'; obj/b.o: first defined here",
       "   obj/a.o: error: multiple definition of `x'; obj/b.o: first defined here\n", 1, 0},
      {"collect2: error: ld returned 1 exit status", "   Linker Error: collect2: error: ld returned 1 exit status\n",
       1, 0},
      {"Warning: something odd", "   Linker Warning: something odd\n", 0, 1},
  };
  for (const Case& c : cases) {
    // Counts add up over a parser's life, so each row needs its own parser and sink.
    FixturePaths paths;
    CollectingLogSink sink;
    BuildOutputParser parser(GccTools(), paths, sink);
    parser.HandleLine("gcc -o undef obj/undef.o");
    parser.HandleLine(c.line);
    EXPECT_EQ(std::string("Linking...\n") + c.shown, sink.Joined()) << c.line;
    EXPECT_EQ(c.errors, parser.errors()) << c.line;
    EXPECT_EQ(c.warnings, parser.warnings()) << c.line;
  }
}

TEST(BuildOutputParser, OneUndefinedReferenceIsOneError) {
  FixturePaths paths;
  CollectingLogSink sink;
  BuildOutputParser parser(GccTools(), paths, sink);
  for (const char* line : {"gcc -o undef obj/undef.o", "/usr/bin/ld: obj/undef.o: in function `main':",
                           "undef.c:(.text+0xa): undefined reference to `missing_one'",
                           "collect2: error: ld returned 1 exit status"})
    parser.HandleLine(line);
  // The collect2 line counts as an error when it stands alone, as in the table above, but adds
  // none after an undefined reference that was already counted.
  EXPECT_EQ(1, parser.errors());
}

// A compiler line of 200 KB (a command with many defines, a warning that
// quotes a long expansion) reaches the parser whole, however the pipe cuts
// it: the command is one step, the warning one counted, whole log line.
TEST(BuildOutputParser, LongLinesStayWhole) {
  // The loop below names each define after the length so far, which grows every time, so no two
  // defines are alike.
  std::string command = "gcc -fmessage-length=0";
  while (command.size() < 200000) command += " -DVALUE_" + std::to_string(command.size()) + "=1";
  command += " -c 'src/main.c' -o 'obj/main.o'";
  std::string warning = "src/main.c:3:5: warning: '";
  warning += std::string(200000, 'x');
  warning += "' defined but not used [-Wunused-variable]";
  const std::string text = command + "\n" + warning + "\n" + "src/main.c:9:1: error: expected ';'\n";
  FixturePaths paths;
  CollectingLogSink sink;
  BuildOutputParser parser(GccTools(), paths, sink);
  LineSplitter split;
  std::string_view line;
  // In pieces of 4096 bytes the command alone spans about 49 of them, and Next gives nothing until
  // the piece with its line end arrives.
  for (std::size_t at = 0; at < text.size(); at += 4096) {
    split.Feed(std::string_view(text).substr(at, 4096));
    while (split.Next(line))
      if (!line.empty()) parser.HandleLine(line);
  }
  // No Flush is needed before this, because the text ends with a line end.
  EXPECT_FALSE(parser.Finish(1, BuildType::build, true, "hello", "Debug"));
  EXPECT_EQ(parser.warnings(), 1);
  EXPECT_EQ(parser.errors(), 1);
  // Heading, file name, warning, error and summary. The test has to stop here on another count,
  // since the lines below index into the vector; the cut to 300 characters keeps a failure
  // readable.
  ASSERT_EQ(sink.lines.size(), 5u) << sink.Joined().substr(0, 300);
  EXPECT_EQ(sink.lines[0], "Compiling...\n");
  EXPECT_EQ(sink.lines[1], "main.c\n");
  // The four extra characters are the three blanks of indent and the line end.
  EXPECT_EQ(sink.lines[2].size(), warning.size() + 4);
  EXPECT_NE(sink.lines[2].find("defined but not used [-Wunused-variable]\n"), std::string::npos);
  EXPECT_NE(sink.lines[3].find("error: expected ';'"), std::string::npos);
  EXPECT_EQ(sink.lines[4], "\nhello (Debug) - 1 error, 1 warning\n");
}

TEST(LineSplitter, JoinsPiecesAndCutsOverlongLines) {
  LineSplitter s;
  std::string_view line;
  s.Feed("gcc -c sr");
  EXPECT_FALSE(s.Next(line));
  // Completes the line begun by the first piece: "gcc -c sr" and "c/a.c" come out joined, without
  // the \r\n. "second" has no line end yet and waits.
  s.Feed("c/a.c\r\nsecond");
  ASSERT_TRUE(s.Next(line));
  EXPECT_EQ("gcc -c src/a.c", line);
  EXPECT_FALSE(s.Next(line));
  // The first line end finishes "second", the other makes an empty line. Next returns true for
  // that too, which is why the loops in these tests check for empty lines themselves.
  s.Feed("\n\n");
  ASSERT_TRUE(s.Next(line));
  EXPECT_EQ("second", line);
  ASSERT_TRUE(s.Next(line));
  EXPECT_EQ("", line);
  EXPECT_FALSE(s.Next(line));

  // An overlong line is cut, not shortened: the first maxLine characters come out as one line and
  // the other 10 as the next.
  s.Feed(std::string(LineSplitter::maxLine + 10, 'x') + "\n");
  ASSERT_TRUE(s.Next(line));
  EXPECT_EQ(LineSplitter::maxLine, line.size());
  ASSERT_TRUE(s.Next(line));
  EXPECT_EQ(10u, line.size());
  s.Feed("tail");
  EXPECT_FALSE(s.Next(line));
  // Next holds back text without a line end, so the last piece of an output can only be had
  // through Flush.
  ASSERT_TRUE(s.Flush(line));
  EXPECT_EQ("tail", line);
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

// Outside input: mangled fragments of the captured logs, cut at random
// places, must never crash the parser or the splitter (run under the
// sanitizer preset). The seed is fixed so a failure repeats.
TEST(BuildOutputParser, SurvivesMangledInput) {
  std::string all;
  for (const char* name : {"warnings", "errors", "cxx", "undefined", "ldmissing", "norule", "submake"})
    all += ReadFile(fixtures + "/" + name + ".log");
  std::uint32_t seed = 12345;
  // The 32-bit product wraps by design. The low eight bits are dropped because they repeat in
  // short cycles in such a generator; the lowest one just alternates.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  static const char specials[] = ":/\\\"'`()[] \t\r\n";
  FixturePaths paths;
  for (int round = 0; round < 200; ++round) {
    std::string text = all;
    for (int k = 0; k < 40; ++k) {
      // The text must not become empty, or this remainder would divide by zero. Forty erasures of
      // at most 15 characters take 600, so the logs together have to be longer than that.
      std::size_t at = next() % text.size();
      switch (next() % 3) {
        // The minus one leaves out the zero that ends the string literal.
        case 0: text[at] = specials[next() % (sizeof specials - 1)]; break;
        case 1: text.erase(at, next() % 16); break;
        default: text.insert(at, all.substr(next() % all.size(), next() % 64)); break;
      }
    }
    CollectingLogSink sink;
    ParserTools tools = GccTools();
    // Odd rounds expect the ccache prefix and even ones don't, so both ways of matching a command
    // meet mangled lines.
    tools.ccacheEnabled = round % 2;
    BuildOutputParser parser(tools, paths, sink);
    LineSplitter split;
    std::string_view line;
    for (std::size_t at = 0, n = 0; at < text.size(); at += n) {
      // At least one character is taken each time, so the loop moves on; pieces of 1 to 300 cut
      // lines at changing places.
      n = 1 + next() % 300;
      split.Feed(std::string_view(text).substr(at, n));
      while (split.Next(line))
        if (!line.empty()) parser.HandleLine(line);
    }
    if (split.Flush(line) && !line.empty()) parser.HandleLine(line);
    parser.Finish(static_cast<int>(next() % 3), BuildType::build, true, "t", "c");
    // Nothing exact can be expected of random text; the real check is that each round gets this
    // far.
    EXPECT_GE(parser.errors(), 0);
  }
}

}  // namespace
}  // namespace vide

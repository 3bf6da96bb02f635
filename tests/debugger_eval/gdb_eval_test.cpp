// The evaluator against a real gdb on a small C program: members of a
// struct and array elements are read through the evaluator's memory reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "debugger/engine/eval/compute.h"
#include "debugger/engine/eval/gdbtarget.h"
#include "debugger/engine/eval/printing.h"
#include "debugger/engine/eval/watch.h"
#include "fake_target.h"
#include "runtime/sys/dualpipe.h"

namespace {

using namespace vide;
using namespace vide::eval;

// stop_here gives the breakpoint a place where all globals already have their initial values.
const char* kProgram = R"(
struct Point { int x; int y; double w; };
struct Point pt = { 3, -4, 2.5 };
int values[4] = { 10, 20, 30, 40 };
char letter = 'A';
const char *name = "hello";
unsigned int count = 7;
struct Point *pp = &pt;
int empty_text[1] = { 0 };
static void stop_here(void) {}
int main(void) { stop_here(); return values[0] == 10 ? 0 : 1; }
)";

// The evaluator takes types from these declarations and values from gdb. Names and member layout
// must therefore match the C program, or members would be read at wrong offsets.
const char* kDeclarations =
    "struct Point { int x; int y; double w; };\n"
    "Point pt; int values[4]; char letter; char * name; uint count; Point * pp;\n";

// The flag is set by the stop record and not reset here, which is enough for the single stop each
// test makes.
class StopSink : public mi::MiRecordSink {
 public:
  void OnRecord(const mi::MiRecord& r) override {
    if (r.type == mi::MiRecordType::exec && r.cls == "stopped") stopped = true;
  }
  bool stopped = false;
};

class GdbEval : public ::testing::Test {
 protected:
  // Compiles the program, runs it under gdb up to the breakpoint and then declares its symbols for
  // the evaluator. Each step is asserted, since the next one depends on it.
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a modifiable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "vardo-eval-XXXXXX").string();
    if (!mkdtemp(pattern.data())) GTEST_SKIP() << "no temporary folder";
    dir_ = pattern;
    // The temporary stream is closed at the end of this statement, so the source is complete on
    // disk before gcc starts.
    std::ofstream(dir_ + "/prog.c") << kProgram;
    std::string error;
    auto gcc = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeReadError,
                                        {"gcc", "-g", "-O0", "-o", dir_ + "/prog", dir_ + "/prog.c"}, {}, &error);
    ASSERT_TRUE(gcc) << error;
    std::string line;
    // Reads the output to its end before waiting, so gcc can't block on a full pipe.
    while (gcc->GetLine(line, 30000)) {
    }
    auto status = gcc->Wait(30000);
    ASSERT_TRUE(status && status->exited && status->code == 0);

    // The sink is in place before gdb starts, so the stop record can't be missed.
    session_.SetSink(&sink_);
    session_.SetDefaultTimeout(10);
    mi::GdbStartOptions options;
    options.workingDir = dir_;
    ASSERT_TRUE(session_.Start(options, &error)) << error;
    ASSERT_TRUE(session_.WaitForPrompt(10));
    ASSERT_TRUE(session_.Execute("-file-exec-and-symbols " + dir_ + "/prog").ok());
    ASSERT_TRUE(session_.Execute("-break-insert stop_here").ok());
    // The command itself only answers "running"; the stop arrives later as a record of its own.
    ASSERT_EQ(session_.Execute("-exec-run").status, mi::CommandStatus::running);
    // Waits for the stop and for gdb's prompt, so the tests send their first command when gdb can
    // take it.
    ASSERT_TRUE(session_.WaitFor([&] { return sink_.stopped && session_.promptSeen(); }, 20));
    // The target is told about the stop explicitly; the sink only sets its own flag.
    target_.SetStopped(true);
    ASSERT_TRUE(scope_.Declare(kDeclarations));
  }
  void TearDown() override {
    // gdb ends before the folder with its program is removed.
    session_.Exit(5);
    std::error_code ec;
    // dir_ is still empty when SetUp was skipped, and the error code version of remove_all reports
    // failures without throwing.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string Eval(const std::string& text) {
    auto e = vx::ParseExpressionString(text);
    if (!e) return "<parse error>";
    vx::ProcessExpressionType(e.get());
    DebugComputeExpression(e.get(), &target_, nullptr);
    if (ExpressionIsError(e.get())) return "E" + std::to_string(e->kind);
    return e->constant;
  }

  std::string dir_;
  StopSink sink_;
  mi::GdbSession session_;
  // Holds on to session_, so it is declared after it and destroyed before it.
  GdbSessionTarget target_{session_};
  evaltest::Scope scope_;
};

// The values come from kProgram: values[0] + pt.x is 10 + 3, and sqrt(values[1] - 4) is the root
// of 16. count is unsigned, so 7 - 8 wraps to 4294967295. The last divisor is 3 - 3 = 0, known
// only after pt.x has been read.
TEST_F(GdbEval, StructMembersAndArrayElementsFromMemory) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"pt.x", "3"},          {"pt.y", "-4"},     {"pt.w", "2.5"},          {"values[2]", "30"},
      {"values[0] + pt.x", "13"}, {"letter", "65"}, {"count - 8", "4294967295"}, {"*(values + 3)", "40"},
      {"sqrt(values[1] - 4)", "4.0"}, {"nosuchthing", "E18"}, {"values[1] / (pt.x - 3)", "E39"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.value) << c.text;
}

TEST_F(GdbEval, MemoryReads) {
  int kind = 0;
  std::optional<std::string> address = target_.GdbEvaluateIfStopped("name", &kind);
  ASSERT_TRUE(address);
  EXPECT_EQ(kind, kEvalNoError);
  // gdb answers a char pointer with its address and the text, and only the address is wanted here.
  std::optional<std::uint64_t> a = ParseGdbAddress(*address);
  ASSERT_TRUE(a);
  std::optional<std::vector<std::uint8_t>> bytes = target_.GdbReadMemory(*a, 6);
  ASSERT_TRUE(bytes);
  // The length 6 is given explicitly, because the string would otherwise end before the
  // terminating zero that was read too.
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string("hello\0", 6));

  // An unmapped address: "N/A" and the memory error for one value, nothing for a block.
  std::optional<std::string> v = target_.GdbReadMemoryValue(8, 4, 'd', &kind);
  EXPECT_EQ(kind, kEvalMemoryError);
  EXPECT_FALSE(target_.GdbReadMemory(8, 16));

  EXPECT_FALSE(target_.GdbEvaluateIfStopped("nosuchthing", &kind));
  EXPECT_EQ(kind, kEvalSymbolError);
  // A control character never reaches GDB's command line.
  EXPECT_FALSE(target_.GdbEvaluateIfStopped("values[1]\n-gdb-exit", &kind));
  // The session is still open, so the second line of that text was not carried out as a command.
  EXPECT_TRUE(session_.IsOpen());
  // From here on even a known name such as count is refused.
  target_.SetStopped(false);
  EXPECT_FALSE(target_.GdbEvaluateIfStopped("count", &kind));
  EXPECT_EQ(kind, kEvalNoDebugger);
}

TEST_F(GdbEval, WatchesThroughGdb) {
  // No editor parse: the library's current scope (the declarations) is used.
  WatchEnvironment env;
  EditorParse editor{scope_.ast.get(), &scope_.module, &scope_.global, nullptr};
  // The environment keeps a plain pointer, so `editor` has to stay alive while `env` is used.
  env.editor = &editor;
  struct Case {
    const char* text;
    const char* value;
    bool plain;
  } cases[] = {
      {"pt.y", "-4", true},
      {"letter", "'A' (65)", true},
      {"pt", "{x = 3, y = -4, w = 2.5}", true},  // the struct as GDB shows it
      {"pp->w", "2.5", true},                     // left to GDB as a whole
      {"values[1] * 2", "40", true},
      {"missing + 1", "Symbol \"missing\" not found", false},
  };
  for (const Case& c : cases) {
    // The same environment serves all cases, so one failing watch must not disturb the next.
    WatchResolution r = ResolveWatchText(std::string(c.text), &target_, env);
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.plain, c.plain) << c.text;
  }
  // The address differs between runs, so only the text in parentheses and the leading "0x" are
  // checked.
  WatchResolution r = ResolveWatchText(std::string("name"), &target_, env);
  EXPECT_NE(r.value.find(" (hello)"), std::string::npos) << r.value;
  EXPECT_EQ(r.value.rfind("0x", 0), 0u);
}

}  // namespace

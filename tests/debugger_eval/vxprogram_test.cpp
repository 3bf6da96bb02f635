// Watches on a Vx program built with the Vx tool chain stand-in and stopped
// under the real gdb: the program's Vx text is parsed with the language
// library as the code editor parses it, the frame's scope is found from its
// line, and values of the runtime's classes are shown through them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "debugger/engine/eval/classservices.h"
#include "debugger/engine/eval/gdbtarget.h"
#include "debugger/engine/eval/watch.h"
#include "fake_target.h"
#include "runtime/com/dataclasses.h"
#include "runtime/sys/dualpipe.h"

namespace {

using namespace vide;
using namespace vide::eval;

// The C layout of the runtime's classes, for the C the stand-in vxc writes.
const char* kRuntimeHeader = R"(
typedef double Centimeters;
typedef double Meters;
typedef unsigned int Color;
typedef unsigned int Flags;
struct Point { int x, y; };
struct Size { int w, h; };
struct Box { int left, top, right, bottom; };
struct Date { int year, month, day; };
struct NodeData { int id; struct NodeData* next; };
typedef struct NodeData* Node;
)";

// The program's own classes that only Vx reads (C has their layout in the header).
const char* kVxClasses = R"(enum Kind { small, large = 5 };
class Flags : uint
{
   bool ready:1;
   uint level:3:4;
   Kind kind:4:8;
};
class Node
{
   int id;
   Node next;
};
)";

// The rest, both Vx and C; it stops on the line of stop_here().
const char* kProgram = R"(struct Shape { struct Point at; struct Size size; Color tint; Centimeters depth; };
struct Rec { int id; char * name; };
static struct NodeData nodeData = { 9, 0 };
static void stop_here(void) { }
int vx_main(int argc, char ** argv)
{
   Centimeters height = 1.5;
   Color tint = 0xD4D0C8;
   Flags flags = 0x551;
   struct Point at = { 3, -4 };
   struct Box box = { 2, 3, 12, 8 };
   struct Date day = { 2024, 5, 17 };
   struct Shape shape = { { 1, 2 }, { 3, 4 }, 0xFF0000, 0.25 };
   struct Rec rec = { 7, "seven" };
   Node node = &nodeData;
   stop_here();
   return at.x + height > 0 ? 0 : 1;
}
)";

class StopSink : public mi::MiRecordSink {
 public:
  void OnRecord(const mi::MiRecord& r) override {
    if (r.type == mi::MiRecordType::exec && r.cls == "stopped") stopped = true;
  }
  bool stopped = false;
};

bool RunTool(const std::vector<std::string>& args, std::string* output) {
  std::string error;
  auto child = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeReadError, args, {}, &error);
  if (!child) {
    *output = error;
    return false;
  }
  std::string line;
  while (child->GetLine(line, 30000)) *output += line + "\n";
  auto status = child->Wait(30000);
  return status && status->exited && status->code == 0;
}

class VxProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vardo-vxprog-XXXXXX").string();
    if (!mkdtemp(pattern.data())) GTEST_SKIP() << "no temporary folder";
    dir_ = pattern;
    // What importing the runtime module declares, hidden from the C compiler.
    std::string source =
        "#include \"vxruntime.h\"\n#if 0\n" + vardo::com::DataClassDeclarations() + kVxClasses + "#endif\n";
    int programStart = static_cast<int>(std::count(source.begin(), source.end(), '\n')) + 1;
    source += kProgram;
    std::string text(kProgram);
    int stopOffset = static_cast<int>(std::count(text.begin(), text.begin() + text.find("   stop_here();"), '\n'));
    stopLine_ = programStart + stopOffset;
    std::ofstream(dir_ + "/vxruntime.h") << kRuntimeHeader;
    std::ofstream(dir_ + "/prog.vx") << source;

    const std::string tools = VARDO_VXTOOLS_DIR;
    std::string out;
    ASSERT_TRUE(RunTool({tools + "/vxp", "-module", "prog", "-c", dir_ + "/prog.vx", "-o", dir_ + "/prog.sym"}, &out)) << out;
    ASSERT_TRUE(RunTool({tools + "/vxc", "-module", "prog", "-c", dir_ + "/prog.vx", "-o", dir_ + "/prog.c", "-symbols",
                     dir_},
                    &out))
        << out;
    std::ofstream(dir_ + "/prog.lst") << dir_ + "/prog.sym\n";
    ASSERT_TRUE(RunTool({tools + "/vxs", "@" + dir_ + "/prog.lst", "-symbols", dir_, "-o", dir_ + "/prog.main.c"}, &out))
        << out;
    ASSERT_TRUE(RunTool({"gcc", "-g", "-O0", "-I", dir_, "-o", dir_ + "/prog", dir_ + "/prog.c", dir_ + "/prog.main.c"},
                    &out))
        << out;

    session_.SetSink(&sink_);
    session_.SetDefaultTimeout(10);
    mi::GdbStartOptions options;
    options.workingDir = dir_;
    std::string error;
    ASSERT_TRUE(session_.Start(options, &error)) << error;
    ASSERT_TRUE(session_.WaitForPrompt(10));
    ASSERT_TRUE(session_.Execute("-file-exec-and-symbols " + dir_ + "/prog").ok());
    ASSERT_TRUE(session_.Execute("-break-insert " + dir_ + "/prog.vx:" + std::to_string(stopLine_)).ok());
    ASSERT_EQ(session_.Execute("-exec-run").status, mi::CommandStatus::running);
    ASSERT_TRUE(session_.WaitFor([&] { return sink_.stopped && session_.promptSeen(); }, 20));
    target_.SetStopped(true);

    // The editor's parse of the same file.
    ast_ = vx::ParseSource(source);
    ASSERT_TRUE(ast_->errors.empty()) << ast_->errors[0].message << " at line " << ast_->errors[0].loc.start.line;
    vx::LibraryState& st = vx::State();
    st.privateModule = &module_;
    st.globalContext = st.topContext = st.currentContext = &global_;
    vx::SetTargetBits(64);
    vx::RunPasses(ast_.get(), &module_);
    editor_ = {ast_.get(), &module_, &global_, nullptr};
  }
  void TearDown() override {
    session_.Exit(5);
    vx::LibraryState& st = vx::State();
    st.privateModule = nullptr;
    st.globalContext = st.topContext = st.currentContext = nullptr;
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  WatchResolution Resolve(const std::string& text) {
    WatchEnvironment env{&editor_, stopLine_};
    return ResolveWatchText(text, &target_, env, RuntimeClasses());
  }

  std::string dir_;
  int stopLine_ = 0;
  StopSink sink_;
  mi::GdbSession session_;
  GdbSessionTarget target_{session_};
  std::unique_ptr<vx::AST> ast_;
  vx::Module module_;
  vx::Context global_;
  EditorParse editor_;
};

TEST_F(VxProgram, WatchesOnTheRuntimesClassesAtAStop) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"height", "150.0"},  // kept in meters, shown in centimeters
      {"height.Meters", "1.5"},
      {"shape.depth", "25.0"},
      {"tint", "r = 212, g = 208, b = 200"},
      {"flags", "ready = true, level = 5, kind = large"},
      {"flags.level * 2", "10"},
      {"at", "{ x = 3, y = -4 }"},
      {"at.x - at.y", "7"},
      {"box.size", "w = 10, h = 5"},
      {"day", "{ 2024-05-17 }"},
      {"shape", "{ at = { x = 1, y = 2 }, size = { w = 3, h = 4 }, tint = { r = 255, g = 0, b = 0 }, depth = 0.25 }"},
      {"node.id", "9"},
      {"Box { left = at.x, width = 4 }", "left = 3, top = 0, right = 7, bottom = 0"},
      {"Color { g = 255 }", "r = 0, g = 255, b = 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.text).value, c.value) << c.text;
  // A structure with a pointer member is GDB's to show.
  std::string rec = Resolve("rec").value;
  EXPECT_NE(rec.find("id = 7"), std::string::npos) << rec;
  EXPECT_NE(rec.find("\"seven\""), std::string::npos) << rec;
  // The library's scope is back as it was.
  EXPECT_EQ(vx::State().currentContext, &global_);
  EXPECT_EQ(vx::State().thisClass, nullptr);
}

}  // namespace

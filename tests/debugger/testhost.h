// Shared pieces of the debugger tests: a temporary folder, gcc builds of
// the C fixtures, a one-project workspace whose target is the built
// fixture, and a host that records what the debugger shows and answers
// its questions from a script.
#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/engine/debugger.h"
#include "project/options.h"
#include "project/workspace.h"
#include "runtime/sys/dualpipe.h"
#include "settings/compilerconfig.h"
#include "tests/debugger/processes.h"

namespace vide::test {

inline void EnsureApp() {
  static int argc = 1;
  static char name[] = "debugger_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

inline std::string FixturePath(std::string_view name) {
  return std::string(VARDO_TEST_FIXTURES) + "/gdb/" + std::string(name);
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vardo-dbg-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// gcc -g -O0 [-pthread] -o <out> <sources...>; false on failure.
inline bool CompileAll(const std::vector<std::string>& sources, const std::string& out, bool threads = false) {
  std::vector<std::string> argv = {"gcc", "-g", "-O0", "-o", out};
  argv.insert(argv.end(), sources.begin(), sources.end());
  if (threads) argv.push_back("-pthread");
  auto p = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeReadError, argv, {}, nullptr);
  if (!p) return false;
  std::string line;
  while (p->GetLine(line, 60000)) {
  }
  auto status = p->Wait(60000);
  return status && status->exited && status->code == 0;
}

inline bool Compile(const std::string& source, const std::string& out, bool threads = false) {
  return CompileAll({source}, out, threads);
}

class TestHost : public DebuggerHost {
 public:
  void Log(std::string_view text) override {
    log += text;
    if (text.find("has exited") != std::string_view::npos) outputAtExitLine = programOutput.size();
  }
  void ShowDebugLog() override { ++debugLogShown; }
  void UpdateDockedViewsLayout(bool hide) override { hide ? ++layoutHides : ++layoutShows; }
  void ClearCallStack() override { callStack.clear(); }
  void ClearThreads() override { threads.clear(); }
  void AppendThreadLine(std::string_view line) override { threads += line; }
  void CallStackLog(std::string_view line) override { callStack += line; }
  void ProgramOutput(std::string_view text) override {
    programOutput += text;
    ++outputPieces;
  }
  void WakeAfter(double seconds) override { wakes.push_back(seconds); }
  bool OpenFile(const std::string& path, bool visible) override {
    opened.push_back(path);
    (void)visible;
    return openFiles && access(path.c_str(), R_OK) == 0;
  }
  bool GoToLine(const std::string& path, int line) override {
    caret = path + ":" + std::to_string(line);
    return true;
  }
  bool HoldCodeEditor(const std::string& path) override {
    if (!holdEditors) return false;
    held = path;
    return true;
  }
  void ReleaseCodeEditor() override { held.clear(); }
  std::optional<std::string> ChooseFolder(std::string_view title, std::string_view startDir) override {
    titles.push_back(std::string(title) + " @ " + std::string(startDir));
    if (folders.empty()) return std::nullopt;
    auto f = folders.front();
    folders.pop_front();
    return f;
  }
  bool AskYesNo(std::string_view text, std::string_view title) override {
    questions.push_back(std::string(title) + ": " + std::string(text));
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void AddBreakpointRow(Breakpoint&) override { ++rowsAdded; }
  void UpdateBreakpointRow(Breakpoint&) override { ++rowUpdates; }
  void EvaluateWatches() override { ++watchEvaluations; }
  void EvaluationAnswered() override { ++evaluationsAnswered; }

  std::string log, threads, callStack, programOutput, caret, held;
  std::vector<std::string> opened, titles, questions;
  std::vector<double> wakes;
  std::size_t outputPieces = 0;
  std::size_t outputAtExitLine = 0;  // the program's output shown when its end was logged
  std::deque<std::optional<std::string>> folders;
  std::deque<bool> answers;
  bool openFiles = true;
  bool holdEditors = true;
  int debugLogShown = 0, layoutHides = 0, layoutShows = 0, rowsAdded = 0, rowUpdates = 0, watchEvaluations = 0,
      evaluationsAnswered = 0;
};

// A host whose wake-ups go through Qt's event loop, as the IDE's do: the
// reader threads post a queued call, timers call ProcessPending again.
class EventLoopHost : public TestHost {
 public:
  void Attach(Debugger& d) {
    d_ = &d;
    d.SetWakeUp([this] {
      QMetaObject::invokeMethod(&context_, [this] { Pending(); }, Qt::QueuedConnection);
    });
  }
  void WakeAfter(double seconds) override {
    TestHost::WakeAfter(seconds);
    QTimer::singleShot(seconds <= 0 ? 0 : static_cast<int>(seconds * 1000) + 1, Qt::PreciseTimer, &context_,
                       [this] { Pending(); });
  }
  void StopPending() override {
    QTimer::singleShot(0, &context_, [this] { Pending(); });
  }
  // Runs the event loop until `done` holds; false after `seconds` (a
  // generous limit that only ends a stuck test).
  static bool Pump(const std::function<bool()>& done, int seconds = 60) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > seconds * 1000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }

 private:
  void Pending() {
    if (d_) d_->ProcessPending();
  }
  Debugger* d_ = nullptr;
  QObject context_;
};

// Counts the turns of the event loop (a zero-delay timer) while `counting` holds.
class TurnCounter {
 public:
  explicit TurnCounter(std::function<bool()> counting) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this, counting = std::move(counting)] {
      if (counting()) ++turns;
    });
    timer_.start();
  }
  int turns = 0;

 private:
  QTimer timer_;
};

// A workspace of one project in `dir` whose target is `dir`/obj/<program>.
struct TestWorkspace {
  TestWorkspace(const std::string& dir, const std::string& program) {
    EnsureApp();
    auto project = std::make_unique<Project>();
    project->setFilePath(dir + "/" + program + ".vxprj");
    auto options = std::make_unique<ProjectOptions>();
    options->setTargetDirectory("obj");
    options->setTargetFileName(program);
    project->setOptions(std::move(options));
    workspace.AddProject(std::move(project));
    compiler = MakeDefaultCompiler("Default", false);
  }
  Breakpoint& AddBreakpoint(const std::string& file, int line) {
    auto b = std::make_unique<Breakpoint>();
    b->type = BreakpointType::user;
    b->line = line;
    b->absoluteFilePath = file;
    b->relativeFilePath = file;
    workspace.breakpoints.push_back(std::move(b));
    return *workspace.breakpoints.back();
  }
  Workspace workspace;
  std::shared_ptr<CompilerConfig> compiler;
};

// A real GDB session on C fixtures built into `dir`/obj/<first fixture's
// name>, with the host the test needs.
template <class Host>
class GdbTestWith : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& fixtures, bool threads = false) {
    name = fixtures.front().substr(0, fixtures.front().find('.'));
    std::filesystem::create_directories(dir / "obj");
    std::vector<std::string> sources;
    for (const auto& f : fixtures) sources.push_back(FixturePath(f));
    ASSERT_TRUE(CompileAll(sources, dir / ("obj/" + name), threads));
    ws = std::make_unique<TestWorkspace>(dir.path(), name);
    d = std::make_unique<Debugger>(&host);
    Attach();
    d->SetWorkspace(&ws->workspace);
  }
  void Build(const char* fixture, bool threads = false) { Build(std::vector<std::string>{fixture}, threads); }
  virtual void Attach() {}
  void Start() { d->Start(ws->compiler.get(), nullptr, 0, false); }
  // The stop was handled and is shown.
  bool Shown() { return d->state == DebuggerState::stopped && !d->stopPending() && d->promptSeen; }
  int Line() { return d->activeFramePtr() ? d->activeFramePtr()->line : -1; }

  TempDir dir;
  std::string name;
  Host host;
  std::unique_ptr<TestWorkspace> ws;
  std::unique_ptr<Debugger> d;
};

// The owner loop is the debugger's own WaitFor.
class RealGdbTest : public GdbTestWith<TestHost> {
 protected:
  static constexpr double kWait = 60;  // generous: the suite may run under load

  void TearDown() override {
    if (d) d->Stop();
    if (d && d->state != DebuggerState::none) d->WaitFor([&] { return d->state == DebuggerState::none; }, kWait);
    d.reset();
  }
  bool WaitShown() { return d->WaitFor([&] { return Shown(); }, kWait); }
  bool WaitExit() {
    return d->WaitFor([&] { return d->state == DebuggerState::loaded && !d->stopPending(); }, kWait);
  }
};

// On the event loop, as the IDE runs it: the GUI's turns go on while the
// debugger waits for GDB.
class EventLoopGdbTest : public GdbTestWith<EventLoopHost> {
 protected:
  static constexpr int kWait = 60;

  void Attach() override { host.Attach(*d); }
  void TearDown() override {
    if (d) d->EndSession();
    d.reset();
  }
  bool Pump(const std::function<bool()>& done) { return EventLoopHost::Pump(done, kWait); }
  bool WaitShown() { return Pump([&] { return Shown(); }); }
  // Resolves a watch through GDB as a C frame's watches are: false while GDB works on it.
  bool Resolve(Watch& watch, std::string* type = nullptr) {
    d->BeginResolution();
    d->GdbResolveWatch(watch, type);
    return !d->resolutionWaits();
  }
  // The watch resolved, waiting for GDB's answers as the IDE does.
  bool ResolveWhenAnswered(Watch& watch, std::string* type = nullptr) {
    while (!Resolve(watch, type)) {
      const int answered = host.evaluationsAnswered;
      if (!Pump([&] { return host.evaluationsAnswered > answered; })) return false;
    }
    return true;
  }
};

}  // namespace vide::test

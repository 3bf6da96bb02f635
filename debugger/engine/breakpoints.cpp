// Breakpoints in GDB: inserting and deleting one, the pass before every
// execution command, toggling from the editor, following line edits and
// the margin marks.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "buildsystem/driver/projectbuild.h"
#include "debugger/engine/debugger.h"
#include "debugger/engine/mi/logtext.h"
#include "project/workspace.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace sys = vardo::sys;
using mi::LogText;

namespace {

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts matter for bytes above 127, since tolower is undefined for negative values other than EOF.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The user breakpoints of one file: the exact path when any breakpoint has
// it (file names are case-sensitive here), else the path ignoring case.
std::vector<Breakpoint*> UserBreakpointsOf(const Workspace& ws, std::string_view file) {
  // Both lists are filled in one pass, since an exact match may come after a folded one. With
  // /src/Main.c and /src/main.c stored, asking for /src/main.c returns only the second. The
  // workspace keeps ownership, and the separate vector lets callers remove breakpoints while they
  // walk it.
  std::vector<Breakpoint*> exact, folded;
  for (const auto& b : ws.breakpoints) {
    if (!IsUser(b->type)) continue;
    if (b->absoluteFilePath == file)
      exact.push_back(b.get());
    else if (EqualsIgnoringCase(b->absoluteFilePath, file))
      folded.push_back(b.get());
  }
  return exact.empty() ? folded : exact;
}

// An address as GDB writes it; anything else never goes into a command.
bool IsAddressText(std::string_view a) {
  // The size test also refuses a bare "0x", which has no digit behind the prefix.
  if (a.size() < 3 || a[0] != '0' || (a[1] != 'x' && a[1] != 'X')) return false;
  return std::all_of(a.begin() + 2, a.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A line of blanks becomes empty, which PrepareModulesLoadedBreakpoint needs to pass over it.
std::string TrimLeft(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

}  // namespace

// Sends one insert command and reads the outcome from members that are set while the command runs:
// bpItem for GDB's record and breakpointError for a refusal. Both are therefore cleared
// beforehand. The result is false when nothing could be sent, no answer came or GDB reported an
// error.
bool Debugger::SetBreakpoint(Breakpoint& b, bool removePath) {
  breakpointError = false;
  if (!symbols || !b.enabled) return false;
  bool pending = false;
  // The first project of the workspace is taken as the main program, so only the others can be
  // waiting to load. The code of a static library is part of the program that links it and has
  // nothing to wait for.
  if (b.project && workspace_ && !workspace_->projects.empty() && b.project != workspace_->projects.front().get()) {
    TargetTypes type = currentCompiler ? TargetTypeFor(*b.project, *currentCompiler, b.project->config())
                                       : b.project->GetTargetType(b.project->config());
    if (type != TargetTypes::staticLibrary) {
      auto it = loadedProjectTargets.find(b.project->name());
      // GDB does not stop when a library loads: a breakpoint of a library
      // not loaded yet waits in GDB as a pending one instead of being
      // left out until the next stop.
      pending = it == loadedProjectTargets.end() || !it->second;
    }
  }
  std::string command = pending ? "-break-insert -f " : "-break-insert ";
  // An address takes the place of file and line. GDB expects a star in front, as in *0x401000.
  if (b.address) {
    if (!IsAddressText(*b.address)) return false;
    command += "*" + *b.address;
  } else {
    std::optional<std::string> location = mi::QuoteForCommand(b.CopyLocationString(removePath));
    if (!location) return false;
    command += *location;
  }
  bpItem.reset();
  sentBreakInsert = true;
  mi::CommandReply reply = GdbExecute(command);
  sentBreakInsert = false;
  if (!reply.answered() || breakpointError) return false;

  // Moved out so that the next insert cannot pick up this record. When GDB answered without one,
  // b.bp is empty and the breakpoint counts as not inserted.
  b.bp = std::move(bpItem);
  bpItem.reset();
  std::vector<std::string> others;
  b.otherLocations.clear();
  b.otherLocationsProcess = 0;
  // One source line can have several addresses, for example in a template or an inlined function.
  // The location in the breakpoint's own file is preferred, first by exact path and then ignoring
  // case. When none fits, no location is collected for disabling.
  if (b.bp && !b.bp->multipleBPs.empty()) {
    const mi::GdbDataBreakpoint* own = nullptr;
    for (const auto& loc : b.bp->multipleBPs)
      if (loc.fullname == b.absoluteFilePath) {
        own = &loc;
        break;
      }
    if (!own)
      for (const auto& loc : b.bp->multipleBPs)
        if (EqualsIgnoringCase(loc.fullname, b.absoluteFilePath)) {
          own = &loc;
          break;
        }
    if (own) {
      // Only the place is copied. The record keeps its own number, so deleting by that number
      // removes the breakpoint with all its locations.
      b.bp->addr = own->addr;
      b.bp->func = own->func;
      b.bp->file = own->file;
      b.bp->fullname = own->fullname;
      b.bp->line = own->line;
      for (const auto& loc : b.bp->multipleBPs)
        if (&loc != own && !loc.number.empty()) others.push_back(loc.number);
    }
    b.bp->multipleBPs.clear();
  }
  b.inserted = b.bp && !b.bp->number.empty() && b.bp->number != "0";
  if (b.inserted) ValidateBreakpoint(b);
  // One location stops: the others are disabled in GDB rather than the
  // breakpoint being set again at a raw address, which GDB would not move
  // with the program's load address (position-independent programs). GDB
  // forgets a location's state when it places the locations for a new run,
  // so they are disabled once the program runs, in each run.
  for (const std::string& number : others)
    if (std::all_of(number.begin(), number.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }))
      b.otherLocations.push_back(number);
  // Often too early, as no process may exist yet. BreakpointsMaintenance calls it again on each
  // pass until it succeeds.
  DisableOtherLocations(b);
  return !breakpointError;
}

void Debugger::DisableOtherLocations(Breakpoint& b) {
  // otherLocationsProcess remembers the process for which the commands were sent. They go out once
  // per run, and a new process id makes them due again.
  if (!b.inserted || b.otherLocations.empty() || !targetProcessId || b.otherLocationsProcess == targetProcessId)
    return;
  // Leaves the process unrecorded while the program runs, so the work stays due for a later pass.
  if (state != DebuggerState::stopped) return;
  for (const std::string& number : b.otherLocations) GdbCommand(0, false, "-break-disable " + number);
  b.otherLocationsProcess = targetProcessId;
}

bool Debugger::ValidateBreakpoint(Breakpoint& b) {
  if (!modulesLoaded || b.line == 0 || !b.bp || b.bp->line == b.line) return true;
  if (b.bp->line == 0) return false;
  LogLine("Debugger Error: ValidateBreakpoint error\n");
  b.line = b.bp->line;
  return true;
}

void Debugger::UnsetBreakpoint(Breakpoint& b) {
  if (!symbols || !b.inserted) return;
  // Must come before the record is replaced below, since the number is taken from it.
  if (b.bp && !b.bp->number.empty()) GdbCommand(0, false, "-break-delete " + std::to_string(mi::MiInt(b.bp->number)));
  b.inserted = false;
  b.bp = mi::GdbDataBreakpoint();
}

// The second try gives the location without its path, for programs whose debug information records
// the file under another folder.
bool Debugger::InsertBreakpoint(Breakpoint& b) {
  if (SetBreakpoint(b, false)) return true;
  return SetBreakpoint(b, true);
}

// Looks for the first line with text after the module loading calls in the generated main file,
// because a stop there comes after those calls. The breakpoint is changed only when such a line is
// found.
bool Debugger::PrepareModulesLoadedBreakpoint(Breakpoint& b) {
  if (!workspace_ || workspace_->projects.empty()) return false;
  const Project& main = *workspace_->projects.front();
  if (main.moduleName.empty()) return false;
  auto objDir = main.GetObjDirExpression(currentCompiler, prjConfig, bitDepth);
  // The generated main file is opened here, not given to make: its path
  // needs no make escaping.
  std::string dir = sys::PathCatSlash(workspace_->projectDir(), objDir ? objDir->dir() : std::string());
  std::string path = sys::PathCatSlash(dir, main.moduleName + ".main.vx");
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  int number = 0;
  bool inLoads = false;
  int found = 0;
  while (std::getline(in, line)) {
    // Counted before any line is skipped, so the number matches GDB's count from 1.
    ++number;
    // Without this, a blank line in a file with CR LF endings would hold a carriage return and
    // pass for code.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string text = TrimLeft(line);
    if (text.rfind("vModule_Load", 0) == 0) {
      inLoads = true;
      continue;
    }
    if (inLoads && !text.empty()) {
      found = number;
      break;
    }
  }
  if (!found) return false;
  b.line = found;
  b.absoluteFilePath = path;
  b.relativeFilePath = sys::MakePathRelative(path, workspace_->projectDir());
  return true;
}

bool Debugger::PrepareModuleLoadBreakpoint(Breakpoint& b) {
  if (!workspace_) return false;
  for (const auto& p : workspace_->projects) {
    // The first project with this module name decides. If it lacks the file, no further project is
    // asked. The breakpoint's line is not set here.
    if (p->moduleName != "vardo") continue;
    ProjectNode* node = p->topNode().FindByFileName("instance.c", false);
    if (!node) return false;
    b.absoluteFilePath = node->GetFullFilePath(true, true);
    b.relativeFilePath = sys::MakePathRelative(b.absoluteFilePath, p->projectDir());
    return true;
  }
  return false;
}

// Brings GDB in line with the records: missing breakpoints are inserted and unwanted ones removed.
// Inserted records are skipped, so repeated passes act only on what differs and retry what failed
// before.
void Debugger::BreakpointsMaintenance() {
  if (!symbols || !gdb().IsOpen()) return;
  if (!mi::SuspendInternalBreakpoints(gdbExecution)) {
    for (auto& b : internalBreakpoints) {
      if (b->inserted) continue;
      switch (b->type) {
        case BreakpointType::internalModulesLoaded:
          if (PrepareModulesLoadedBreakpoint(*b)) InsertBreakpoint(*b);
          break;
        case BreakpointType::internalModuleLoad:
          if (modulesLoaded && PrepareModuleLoadBreakpoint(*b)) InsertBreakpoint(*b);
          break;
        case BreakpointType::internalWinMain:
          // Only a Windows program has that entry; elsewhere GDB refuses it,
          // and asking again before every command would only repeat that.
          if (b->enabled && currentCompiler && currentCompiler->targetPlatform == vardo::com::Platform::win32)
            InsertBreakpoint(*b);
          break;
        default:
          if (b->enabled) InsertBreakpoint(*b);
          break;
      }
    }
  } else {
    for (auto& b : internalBreakpoints)
      if (b->inserted) UnsetBreakpoint(*b);
  }
  for (auto& b : internalBreakpoints) DisableOtherLocations(*b);
  if (!workspace_) return;
  for (auto& b : workspace_->breakpoints) {
    DisableOtherLocations(*b);
    // Ignoring takes the breakpoints out of GDB but keeps the records and their enabled state, so
    // a pass after the flag is cleared inserts them again.
    if (ignoreBreakpoints) {
      if (b->inserted) UnsetBreakpoint(*b);
      continue;
    }
    if (b->type != BreakpointType::user || b->inserted) continue;
    // Drops old GDB data, so that GetBreakpointById cannot match a disabled breakpoint by an
    // earlier id.
    if (!b->enabled)
      b->bp = mi::GdbDataBreakpoint();
    else
      InsertBreakpoint(*b);
  }
}

// Internal breakpoints are searched first. `isInternal` may be null; otherwise it is set on every
// path, also when nothing is found.
Breakpoint* Debugger::GetBreakpointById(int id, bool* isInternal) {
  if (isInternal) *isInternal = false;
  if (id == 0) return nullptr;
  for (auto& b : internalBreakpoints)
    if (b->bp && b->bp->id == id) {
      if (isInternal) *isInternal = true;
      return b.get();
    }
  if (workspace_)
    for (auto& b : workspace_->breakpoints)
      if (b->bp && b->bp->id == id) return b.get();
  return nullptr;
}


// An enabled breakpoint on the line is removed, a disabled one is enabled again, and with none
// there a new one is made.
void Debugger::ToggleBreakpoint(const std::string& file, int line) {
  if (!workspace_) return;
  std::string path = sys::MakeSlashPath(file);
  Breakpoint* target = nullptr;
  for (Breakpoint* b : UserBreakpointsOf(*workspace_, path)) {
    if (b->line != line) continue;
    if (b->enabled) {
      // GDB's side comes first, because it needs the number held in the record that the next call
      // removes.
      DeleteBreakpoint(*b);
      workspace_->RemoveBreakpoint(*b);
      return;
    }
    b->enabled = true;
    target = b;
    host_->UpdateBreakpointRow(*b);
    break;
  }
  if (!target) {
    Project* owner = nullptr;
    std::string rel = workspace_->GetRelativePath(path, &owner, ObjectFileExt());
    // Asked only for a file that belongs to no project and is not on this disk. The known source
    // folders are tried first, then the user is asked until a chosen folder contains the path.
    // Giving up returns before any breakpoint is made.
    if (!owner && !(sys::FileExists(path) & sys::isFile)) {
      bool placed = false;
      for (const std::string& dir : workspace_->sourceDirs) {
        std::string rest;
        if (sys::IsPathInsideOf(path, dir, &rest)) {
          rel = rest;
          placed = true;
          break;
        }
      }
      while (!placed) {
        std::string title = LogText("Provide source files location directory for %s", {rel.empty() ? path : rel});
        std::optional<std::string> chosen = SourceDirDialog(title, sys::StripLastDirectory(path), nullptr);
        if (!chosen) return;
        std::string rest;
        if (sys::IsPathInsideOf(path, *chosen, &rest)) {
          AddSourceDir(*chosen);
          rel = rest;
          placed = true;
          break;
        }
        if (!host_->AskYesNo(LogText("You must provide a valid source directory in order to place a breakpoint in "
                                     "this file.\nWould you like to try again?"),
                             LogText("Invalid Source Directory")))
          return;
      }
    }
    auto b = std::make_unique<Breakpoint>();
    b->type = BreakpointType::user;
    b->enabled = true;
    b->level = -1;
    b->line = line;
    // A file of no project is credited to the first one, which SetBreakpoint takes as the main
    // program, so its breakpoint is not made pending.
    b->project = owner ? owner : (workspace_->projects.empty() ? nullptr : workspace_->projects.front().get());
    b->relativeFilePath = rel;
    b->absoluteFilePath = path;
    // Taken before the move below. The object stays where it is on the heap, also when the vector
    // grows.
    target = b.get();
    workspace_->breakpoints.push_back(std::move(b));
    workspace_->breakpointCount++;
    host_->AddBreakpointRow(*target);
  }
  // Later the record may be gone: the pass inserts whatever is missing.
  if (targeted) WhenGdbFree([this, target] { InsertBreakpoint(*target); }, [this] { BreakpointsMaintenance(); });
  workspace_->Save();
}

void Debugger::DeleteBreakpoint(Breakpoint& b) {
  if (!targeted || !b.inserted) return;
  // The record goes now; GDB's number is all the deletion needs later.
  std::function<void()> later;
  // `later` stays empty when there are no symbols or GDB gave no number. It captures a copied
  // number and not the record.
  if (const int number = b.bp ? mi::MiInt(b.bp->number) : 0; symbols && number > 0)
    later = [this, number] { GdbCommand(0, false, "-break-delete " + std::to_string(number)); };
  WhenGdbFree([this, &b] { UnsetBreakpoint(b); }, std::move(later));
  // Whatever GDB still has of it, the record is about to go.
  b.inserted = false;
}

void Debugger::ShiftBreakpointLines(const std::string& fileName, int lineNumber, int move, bool atLineStart) {
  if (!workspace_ || move == 0) return;
  bool changed = false;
  for (Breakpoint* b : UserBreakpointsOf(*workspace_, sys::MakeSlashPath(fileName))) {
    // Breakpoints above the edit stay. One on the edited line itself moves only when the edit was
    // at the line's start.
    if (!(b->line > lineNumber || (atLineStart && b->line == lineNumber))) continue;
    // Breakpoints on removed lines go away. With lineNumber 10 and a move of -3, those on 11 and
    // 12 are deleted, and one on 13 moves to 10.
    if (move < 0 && b->line < lineNumber - move) {
      DeleteBreakpoint(*b);
      workspace_->RemoveBreakpoint(*b);
      continue;
    }
    b->line += move;
    host_->UpdateBreakpointRow(*b);
    changed = true;
  }
  if (changed) workspace_->Save();
}

Debugger::CodeMarks Debugger::GetFileCodeMarks(const std::string& fileName, std::size_t max) const {
  CodeMarks marks;
  std::string path = sys::MakeSlashPath(fileName);
  if (workspace_)
    for (Breakpoint* b : UserBreakpointsOf(*workspace_, path)) {
      if (marks.breakpoints.size() >= max) break;
      marks.breakpoints.emplace_back(b->line, b->enabled);
    }
  // Without an active frame there is no cursor to show, so only the breakpoint marks are returned.
  if (activeFrameLevel == -1) return marks;
  marks.error = signalOn && activeThread == signalThread;
  const mi::Frame* active = activeFramePtr();
  if (active && active->absoluteFile == path) marks.lineCursor = active->line;
  // The stop gets its own mark only when another frame is being viewed, and not on the line that
  // already carries the cursor.
  if (state == DebuggerState::stopped && shownStop && active && shownStop->frame.level != active->level &&
      shownStop->frame.absoluteFile == path && shownStop->frame.line != marks.lineCursor)
    marks.lineTopFrame = shownStop->frame.line;
  return marks;
}

// Goes over every record, whether inserted or not, unlike UnsetBreakpoint, which passes over those
// GDB does not hold.
void Debugger::ResetAllBreakpoints() {
  for (auto& b : internalBreakpoints) {
    b->Reset();
  }
  if (workspace_)
    for (auto& b : workspace_->breakpoints) b->Reset();
}

}  // namespace vide

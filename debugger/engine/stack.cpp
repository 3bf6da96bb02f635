// The call stack of a stop: fetching and listing it, selecting a frame,
// showing its source, the source folders the user adds, the editor held
// for the active frame and the call stack view's marks.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "debugger/engine/debugger.h"
#include "debugger/engine/mi/logtext.h"
#include "project/workspace.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"

namespace vide {

namespace sys = vardo::sys;
using mi::LogText;

namespace {

constexpr int kWholeStack = 192;  // deeper stacks list their first and last 96 frames
// Must stay half of kWholeStack: GdbGetStack fetches this many frames from each end, and
// GetCallStackCodeMarks computes log lines from twice this value.
constexpr int kHalfStack = 96;

// A function name that begins with start is shown without it, through format. The three
// placeholders take the rest of the name, the file and the line number, which ListStack passes as
// text even for %d.
struct NamePrefix {
  const char* start;
  const char* format;
};
const NamePrefix kPrefixes[] = {
    {"__vardoMethod_", "%s Method, %s:%d\n"},
    {"__vardoProp_", "%s Property, %s:%d\n"},
    {"__vardoConstructor_", "%s Constructor, %s:%d\n"},
    {"__vardoDestructor_", "%s Destructor, %s:%d\n"},
};

}  // namespace

// Forgets the old stack, then asks for the depth before the frames, because the frame ranges
// depend on it. The code counts on GdbCommand having updated frameCount by the time it returns.
// activeFrameLevel is left as it was.
void Debugger::GdbGetStack() {
  activeFrame = -1;
  frames.clear();
  listedFrames_ = 0;
  frameCount = 0;
  GdbCommand(0, false, "-stack-info-depth");
  // A second try with a limit: GDB then stops counting at 192, so a depth obtained this way always
  // takes the branch that lists the stack whole.
  if (frameCount == 0) GdbCommand(0, false, "-stack-info-depth " + std::to_string(kWholeStack));
  if (frameCount <= 0) return;  // nothing to list (GDB refused the depth)
  if (frameCount <= kWholeStack) {
    // Levels start at 0 and the range includes both ends, so 10 frames are asked for as 0 to 9.
    GdbCommand(0, false, "-stack-list-frames 0 " + std::to_string(frameCount - 1));
  } else {
    // With 500 frames this asks for levels 0 to 95 and the next command for 404 to 499. From here
    // on a frame's index in frames can differ from its level: level 404 sits at index 96.
    GdbCommand(0, false, "-stack-list-frames 0 " + std::to_string(std::min(frameCount - 1, kHalfStack - 1)));
    GdbCommand(0, false,
               "-stack-list-frames " + std::to_string(std::max(frameCount - kHalfStack, kHalfStack)) + " " +
                   std::to_string(frameCount - 1));
  }
}

// Writes the frames not yet listed to the call stack log and picks the active frame if none is
// chosen. It can be called again as frames grows: listedFrames_ remembers how far the last call
// came, and the new part follows a "..." line. If frames has shrunk below that count, listing
// starts over at index 0.
void Debugger::ListStack() {
  std::size_t first = listedFrames_ <= frames.size() ? listedFrames_ : 0;
  if (first > 0)
    host_->CallStackLog("...\n");
  else
    activeFrame = -1;
  for (std::size_t i = first; i < frames.size(); ++i) {
    const mi::Frame& f = frames[i];
    char level[16];
    std::snprintf(level, sizeof level, "%3d ", f.level);
    std::string line = level;
    if (f.file.empty()) {
      if (!f.from.empty())
        line += LogText("inside %s, %s\n", {f.func, f.from});
      else if (!f.func.empty())
        line += f.func + "\n";
      else
        line += LogText("unknown source\n");
    } else {
      if (activeFrameLevel == -1) {
        // The first frame with a source is the one shown.
        activeFrameLevel = f.level;
        // GDB selects level 0 by itself at a stop, so that frame is active at once. A higher level
        // still has to be selected in GDB: breakType requests it, and activeFrame is set later by
        // GdbSelectFrame.
        if (f.level == 0)
          activeFrame = static_cast<int>(i);
        else
          breakType = DebuggerAction::selectFrame;
      }
      std::string lineNumber = std::to_string(f.line);
      bool named = false;
      for (const auto& p : kPrefixes) {
        std::string_view start(p.start);
        if (f.func.compare(0, start.size(), start) == 0) {
          line += LogText(p.format, {std::string_view(f.func).substr(start.size()), f.file, lineNumber});
          named = true;
          break;
        }
      }
      if (!named) line += LogText("%s Function, %s:%d\n", {f.func, f.file, lineNumber});
    }
    host_->CallStackLog(line);
  }
  listedFrames_ = frames.size();
  // No listed frame has a source, so the first one becomes active to give the views something to
  // refer to.
  if (activeFrameLevel == -1 && !frames.empty()) {
    activeFrameLevel = 0;
    activeFrame = 0;
  }
  host_->CallStackHome();
  host_->Refresh();
}

// Makes level the active frame here and in GDB. A negative level only clears the selection on this
// side and sends GDB nothing.
void Debugger::GdbSelectFrame(int level) {
  activeFrameLevel = level;
  if (level >= 0) {
    ForgetAnswers();  // evaluations belong to the frame they were made in
    GdbCommand(0, false, "-stack-select-frame " + std::to_string(level));
  }
  // The selection the listing asked the stop handling for is made.
  if (breakType == DebuggerAction::selectFrame) breakType = DebuggerAction::none;
  // activeFrame is an index into frames, not a level, so it has to be searched for. It stays -1
  // when the level lies in the part of a deep stack that was not fetched.
  activeFrame = -1;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].level == level) {
      activeFrame = static_cast<int>(i);
      break;
    }
}

bool Debugger::ShowFrameSource(int frameLevel, bool askForLocation, bool fromCallStack) {
  if (frameLevel == -1) return false;
  mi::Frame* frame = nullptr;
  for (auto& f : frames)
    if (f.level == frameLevel) {
      frame = &f;
      break;
    }
  if (!frame) return false;
  if (!fromCallStack) host_->ShowCallStackView();
  auto show = [&] {
    host_->UpdateDockedViewsLayout(false);
    host_->Refresh();
    if (frame->line == 0) return false;
    host_->GoToLine(frame->absoluteFile, frame->line);
    return true;
  };
  if (!frame->absoluteFile.empty() && host_->OpenFile(frame->absoluteFile, true)) return show();
  if (!frame->file.empty() && workspace_) {
    std::optional<std::string> absolute = workspace_->CopyAbsolutePathFromRelative(frame->file);
    // A file the user could not provide (a system library's build path) is
    // not asked for again this session.
    if (!absolute && askForLocation && !unfoundSources_.count(frame->file)) {
      std::string title = LogText("Provide source file location for %s", {frame->file});
      if (title.size() > 796) title.resize(796);
      if (std::optional<std::string> dir = SourceDirDialog(title, workspace_->projectDir(), &frame->file)) {
        AddSourceDir(*dir);
        // The lookup is repeated because AddSourceDir has just extended the folders of the
        // workspace.
        absolute = workspace_->CopyAbsolutePathFromRelative(frame->file);
      } else {
        unfoundSources_.insert(frame->file);
      }
    }
    if (absolute) {
      // Kept in the frame, so the next showing opens the file directly, without a lookup or a
      // question.
      frame->absoluteFile = *absolute;
      if (host_->OpenFile(frame->absoluteFile, true)) return show();
    }
  }
  host_->Refresh();
  return false;
}

// Asks until a folder passes the checks, or the user cancels the chooser or declines another try;
// both of these give nullopt. A null testFile skips the check that the folder contains the file.
std::optional<std::string> Debugger::SourceDirDialog(std::string_view title, std::string_view startDir,
                                                     const std::string* testFile) {
  const std::string invalid = LogText("Invalid Source Directory");
  while (true) {
    std::optional<std::string> chosen = host_->ChooseFolder(title, startDir);
    if (!chosen) return std::nullopt;
    // Trailing slashes are removed so that "/a/b/" and "/a/b" compare equal below; the root "/"
    // keeps its only one.
    std::string dir = sys::MakeSlashPath(*chosen);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Folders are compared as the file system names them (case matters here).
    if (workspace_ && dir == workspace_->projectDir()) {
      if (!host_->AskYesNo(LogText("This is the project directory.\nWould you like to try again?"), invalid))
        return std::nullopt;
      continue;
    }
    if (workspace_ && std::find(workspace_->sourceDirs.begin(), workspace_->sourceDirs.end(), dir) !=
                          workspace_->sourceDirs.end()) {
      if (!host_->AskYesNo(LogText("This source directory is already specified.\nWould you like to try again?"),
                           invalid))
        return std::nullopt;
      continue;
    }
    // testFile is joined with its relative path: for "lib/a.vx" the folder "/src" passes if
    // "/src/lib/a.vx" exists. The mask with isFile demands a file, not merely something of that
    // name.
    if (!testFile || (sys::FileExists(sys::PathCatSlash(dir, *testFile)) & sys::isFile)) return dir;
    if (!host_->AskYesNo(LogText("Unable to locate source file.\nWould you like to try again?"), invalid))
      return std::nullopt;
  }
}

// The folder is stored and saved before GDB is considered, so it is kept even without a target or
// when the path cannot be quoted for a command.
void Debugger::AddSourceDir(const std::string& dir) {
  if (!workspace_) return;
  workspace_->sourceDirs.push_back(dir);
  workspace_->Save();
  if (!targeted) return;
  std::optional<std::string> quoted = mi::QuoteForCommand(dir);
  if (!quoted) return;
  // The command text is captured by value because the lambda may run after this function has
  // returned.
  auto add = [this, command = "-environment-directory " + *quoted] { GdbCommand(0, false, command); };
  WhenGdbFree(add, add);
}

// At most one editor is held, and codeEditorFile names it; empty means none. An editor held for
// another file is released before the new one is requested, and if that request fails the name
// stays empty, so a later call tries again.
bool Debugger::HoldEditorFor(const mi::Frame* frame) {
  if (!frame || frame->absoluteFile.empty()) {
    ReleaseCodeEditor();
    return false;
  }
  if (!codeEditorFile.empty() && codeEditorFile != frame->absoluteFile) ReleaseCodeEditor();
  if (!codeEditorFile.empty()) return true;
  if (!host_->HoldCodeEditor(frame->absoluteFile)) return false;
  codeEditorFile = frame->absoluteFile;
  return true;
}

bool Debugger::OpenActiveFrameEditor() { return HoldEditorFor(activeFramePtr()); }

bool Debugger::activeFrameInVxSource() const {
  const mi::Frame* frame = activeFramePtr();
  if (!frame) return false;
  std::string ext = sys::GetExtension(frame->absoluteFile.empty() ? frame->file : frame->absoluteFile);
  // tolower is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes; hence the cast. Lowering makes "VX" count as "vx".
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "vx" || ext == "vxh";
}

void Debugger::ReleaseCodeEditor() {
  if (codeEditorFile.empty()) return;
  // Cleared before the host is called, so a nested call would return at once instead of releasing
  // twice.
  codeEditorFile.clear();
  host_->ReleaseCodeEditor();
}

bool Debugger::GoToCodeLocation(std::string_view location) {
  // Stays empty without a workspace. With one, a path that is not found is reported to the parser
  // as an empty string.
  mi::SourcePathResolver resolver;
  if (workspace_)
    resolver = [this](std::string_view rel) { return workspace_->CopyAbsolutePathFromRelative(rel).value_or(""); };
  std::optional<mi::CodeLocation> loc = mi::ParseCodeLocation(location, resolver);
  if (!loc) return false;
  std::string file = loc->absoluteFile.empty() ? loc->file : loc->absoluteFile;
  if (file.empty() || !host_->OpenFile(file, true)) return false;
  host_->GoToLine(file, loc->line);
  return true;
}

Debugger::CodeMarks Debugger::GetCallStackCodeMarks() const {
  CodeMarks marks;
  if (activeFrameLevel == -1) return marks;
  marks.error = signalOn && activeThread == signalThread;
  marks.lineCursor = frameCount <= kWholeStack || activeFrameLevel < kHalfStack
                         ? activeFrameLevel + 1
                         : activeFrameLevel - frameCount + 2 * kHalfStack + 2;
  marks.lineTopFrame = activeFrameLevel != 0 ? 1 : 0;
  return marks;
}

}  // namespace vide

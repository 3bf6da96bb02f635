/*
 * Turns the program's arguments into a plan of what to open, which project to create and how to
 * start debugging. ParseCommandLine walks them once from left to right, so a switch affects only
 * what follows it, and "-@" hands all the rest to the debugged program. Questions about the disk
 * go through the callbacks in env, each of which may be empty. CountArgFiles is a lighter walk
 * that counts file arguments without checking them.
 */
#include "shell/commandline.h"

#include <algorithm>
#include <cctype>

#include "runtime/sys/path.h"

namespace vide {

namespace {
bool IsSwitch(const std::string& a) {
  return a == "-t" || a == "-no-parsing" || a == "-debug-start" || a == "-debug-work-dir" || a == "-@";
}

std::string StripQuotes(std::string s) {
  std::erase(s, '"');
  return s;
}

std::string Join(const std::string& dir, const std::string& arg) {
  if (!arg.empty() && arg.front() == '/') return arg;
  if (dir.empty()) return arg;
  return dir.back() == '/' ? dir + arg : dir + "/" + arg;
}

std::string Extension(const std::string& arg) {
  const size_t slash = arg.find_last_of('/');
  const size_t dot = arg.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = arg.substr(dot + 1);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  // Keeps the root: "/x" lies in "/", not in an empty folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& arg) {
  const size_t slash = arg.find_last_of('/');
  std::string name = slash == std::string::npos ? arg : arg.substr(slash + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.erase(dot);
  return name;
}
}  // namespace

// Starts at 1 to skip the program name. The value after "-debug-work-dir" is no file:
// "-debug-work-dir /tmp a.cpp" counts 1.
int CountArgFiles(const std::vector<std::string>& arguments) {
  int count = 0;
  bool workDirNext = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-@") break;
    if (workDirNext) {
      workDirNext = false;
      continue;
    }
    if (a == "-debug-work-dir") workDirNext = true;
    if (IsSwitch(a)) continue;
    ++count;
  }
  return count;
}

CommandLinePlan ParseCommandLine(const std::vector<std::string>& arguments, const CommandLineEnv& env) {
  CommandLinePlan plan;
  bool text = false, workDirNext = false, programArgs = false;
  std::string joined;
  int joinedCount = 0;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (programArgs) {
      // Counting, not testing joined for emptiness, keeps the separator after an empty first
      // argument.
      if (joinedCount++ > 0) joined += ' ';
      joined += env.passArg ? env.passArg(a) : a;
      continue;
    }
    if (workDirNext) {
      workDirNext = false;
      plan.debugWorkDir = StripQuotes(a);
      continue;
    }
    if (a == "-@") {
      programArgs = true;
    } else if (a == "-debug-work-dir") {
      workDirNext = true;
    } else if (a == "-t") {
      text = true;
    } else if (a == "-no-parsing") {
      plan.noParsing = true;
    } else if (a == "-debug-start") {
      plan.debugStart = true;
    } else {
      const std::string full = Join(env.workingDir, a);
      const std::string folder = Folder(full);
      if (!text && Extension(a) == "vpj") {
        // Only the first argument, or the second after "-debug-start", is the project.
        if (!(i == 1 || (i == 2 && plan.debugStart))) continue;
        if ((env.isFile && env.isFile(full)) || (env.exists && env.exists(full))) {
          plan.opens.push_back({full, false});
          continue;
        }
        // With working folder "/w", "p/app.vpj" gives the name "app" and the folder "/w/p".
        plan.newProject = CommandLinePlan::NewProject{BaseName(a), folder};
        // The walk ends: later arguments and the program arguments are dropped.
        plan.programArgs.reset();
        plan.debugWorkDir.reset();
        return plan;
      }
      // Join may have put the working folder before a URL, so the bare argument is tested too and
      // passed on unchanged. For files only the folder must exist, so a name not there yet is
      // still planned.
      const bool http = full.rfind("http://", 0) == 0 || a.rfind("http://", 0) == 0;
      if (http || (env.isFolder && env.isFolder(folder))) plan.opens.push_back({http ? a : full, text});
    }
  }
  // A trailing "-@" gives an empty string, distinct from no "-@" at all.
  if (programArgs) plan.programArgs = joined;
  return plan;
}

}  // namespace vide

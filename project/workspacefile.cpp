/*
 * Turns a Workspace into the text of its file and back. Writing wraps the workspace in a
 * WorkspaceFile record and prints it as VXON. Loading reads the text, lets its first non-blank
 * line choose between the line-based LegacyReader and the object reader, then joins both paths for
 * the recent files, a fallback project and the messages. The workspace gets its file path before
 * any project or opened file is resolved, because those paths are joined to its folder. Missing
 * files and corrections are gathered in lists along the way and shown near the end, so one load
 * gives a few message boxes and not one per problem.
 */
#include "project/workspacefile.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "project/projectfile.h"
#include "project/workspace_host.h"
#include "runtime/com/notation.h"
#include "runtime/com/objectmodel.h"
#include "runtime/sys/format.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"

namespace vide {

namespace sys = vardo::sys;
using vardo::com::ClassBuilder;
using vardo::com::ClassInfo;
using vardo::com::Notation;

namespace {

std::string Tr(const char* text) { return sys::GetTranslatedString(text); }


// A fixed ASCII set: the result does not depend on the locale, and bytes above 127 need no cast as
// they would with std::isspace.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text, so that text must outlive it; the same holds for
// TrimRight and Trim.
std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// The copy supplies the terminating null that atoi needs and a view lacks. Text without a leading
// number gives 0, and what follows the digits is ignored: "12abc" gives 12.
int ToInt(std::string_view s) { return std::atoi(std::string(s).c_str()); }

// In bytes. The rest of a longer line is dropped, not read as a line of its own.
constexpr std::size_t maxLegacyLine = 65535;

void ShowMessage(const WorkspaceEnv& env, const std::string& caption, const std::string& text) {
  if (env.host) env.host->ShowMessage(caption, text);
}

// The separator depends on the text gathered so far, not on the index, so empty strings at the
// front leave no blank lines: {"", "a"} gives "a".
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  return text;
}

}  // namespace

// ------------------------------------------------------------- WorkspaceFile

const ClassInfo& WorkspaceFile::Class() {
  using F = WorkspaceFile;
  // The static reference makes the registration run once, on the first call. The setters of
  // "format" and "version" ignore their value, so both are written to the file but have no effect
  // when one is read. The "workspace" setter takes ownership of what the reader built, for
  // TakeWorkspace to hand on.
  static const ClassInfo& info =
      ClassBuilder<F>("WorkspaceFile")
          .Property(
              "format", [](const F&) { return std::string(F::format); },
              [](F&, std::optional<std::string_view>) {})
          .Property(
              "version", [](const F&) { return std::string(F::version); },
              [](F&, std::optional<std::string_view>) {})
          .Property(
              "workspace", [](const F& f) { return f.workspace(); },
              [](F& f, std::unique_ptr<Workspace> w) { f.setWorkspace(std::move(w)); })
          .Register();
  return info;
}

// The record only borrows the workspace and lives no longer than this call.
std::string WorkspaceFileText(const Workspace& workspace) {
  WorkspaceFile file(&workspace);
  return vardo::com::WriteVXONObject(file) + "\n";
}

void MakeFilesNotFoundMessage(const std::vector<std::string>& names, std::string& caption, std::string& text) {
  caption.clear();
  text.clear();
  if (names.empty()) return;
  const char* plural = names.size() > 1 ? "s" : "";
  // This line end and the one before each name together leave an empty line between the sentence
  // and the list.
  std::string list = "\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Reached only when there is a 16th name: 15 names are listed in full, 16 names become 15 and
    // the dots.
    if (i == 15) {
      list += "\n...";
      break;
    }
    list += "\n" + names[i];
  }
  // The translated text is itself the format string, so a translation must keep the same %s
  // placeholders in the same order.
  caption = sys::StringPrintf(Tr("File%s not found").c_str(), plural);
  text = sys::StringPrintf(Tr("The following file%s could not be re-opened.%s").c_str(), plural, list.c_str());
}

// --------------------------------------------------------------- the old text

bool LooksLikeLegacyWorkspace(std::string_view text) {
  // A UTF-8 byte order mark is not a blank, so it would otherwise hide the marker on the first
  // line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string_view rest = TrimLeft(text);
  // Nothing at all: nothing to lose either; read as an old file without content.
  if (rest.empty()) return true;
  std::size_t end = rest.find('\n');
  std::string_view first = Trim(rest.substr(0, end));
  static const char* const markers[] = {"VARDO Workspace File", "Workspace",  "Projects", "Execution Data",
                                        "Debugger Data",        "Opened Files"};
  // The whole trimmed line must match. "Projects" alone is the old form, while a line such as
  // "Projects: [" is left to the object reader.
  for (const char* m : markers)
    if (first == m) return true;
  return first.starts_with("Version ");
}

namespace {

// One project file however it is named: the path with every link and
// "." / ".." resolved.
std::string ProjectIdentity(const std::string& path) {
  std::error_code ec;
  // With an error code the call reports a failure instead of throwing, and it accepts a path whose
  // last parts do not exist. On failure the path as given serves as the identity.
  std::string identity = std::filesystem::weakly_canonical(path, ec).string();
  return ec || identity.empty() ? path : identity;
}

// How often each project file is listed, so that it is loaded once and each
// repeated one is named once, however long the list.
struct ProjectListing {
  struct Listed {
    std::size_t times = 0;
    std::string firstPath;  // as the kept entry lists it
  };
  // Must stay a container whose elements do not move on insertion: `repeated` points at its
  // values. For the same reason a copy of this struct would point into the original's map.
  std::map<std::string, Listed> byIdentity;
  // In the order in which each project was met for the second time.
  std::vector<const Listed*> repeated;

  // True the first time the project file at `path` is listed as `listedAs`.
  bool First(const std::string& path, std::string_view listedAs) {
    // A new key starts at 0 times. For a project listed three times the calls return true, false,
    // false; the second puts it in `repeated`, the third only raises the count, and Say names it
    // once with 3.
    Listed& listed = byIdentity[ProjectIdentity(path)];
    if (++listed.times == 1) listed.firstPath = std::string(listedAs);
    else if (listed.times == 2) repeated.push_back(&listed);
    return listed.times == 1;
  }
  // To be called after the last First, since the counts are final only then.
  void Say(std::vector<std::string>& corrections) const {
    for (const Listed* listed : repeated)
      corrections.push_back(sys::StringPrintf(Tr("The project %s is listed %zu times; it is loaded once.").c_str(),
                                              listed->firstPath.c_str(), listed->times));
  }
};

// A state machine fed one trimmed line at a time. The last headings (`section`, `subsection`)
// decide what a marked line or a key means, and the last project line decides which project the
// configuration keys go to. It holds references, so the workspace, the list and the environment
// must outlive it.
struct LegacyReader {
  LegacyReader(Workspace& w, std::vector<std::string>& n, const WorkspaceEnv& e) : ws(w), notFound(n), env(e) {}

  Workspace& ws;
  std::vector<std::string>& notFound;
  const WorkspaceEnv& env;
  std::string section;
  std::string subsection;
  double version = 0;
  Project* lastProject = nullptr;     // the project of the last project line
  // Also set when the project could not be loaded, in which case `lastProject` is null. It points
  // at the entry's own heap object, so it stays valid when the list of entries grows.
  AddedProjectInfo* lastEntry = nullptr;
  bool failed = false;
  ProjectListing listing;
  std::vector<std::string> corrections;  // what the projects' readers left out

  bool Version(double v) const { return std::fabs(version - v) < 1e-9; }

  void Line(std::string_view line) {
    if (line.empty()) return;
    char mark = line.front();
    // Tested before the headings, so an item whose text equals a heading, such as "- Workspace",
    // does not switch the section.
    if (mark == '-' || mark == '=' || mark == '~' || mark == '*') {
      Marked(mark, Trim(line.substr(1)));
      return;
    }
    if (line == "VARDO Workspace File") return;
    if (line == "Version 0a") {
      version = 0;
      return;
    }
    // The number matters to OpenedFile alone, which picks the layout of its lines by it; this line
    // must therefore come before the opened files.
    if (line.starts_with("Version ")) {
      version = std::strtod(std::string(line.substr(8)).c_str(), nullptr);
      return;
    }
    // A new section clears the subsection, so that items are not filed under a heading of the
    // section before.
    if (line == "Workspace" || line == "Projects" || line == "Execution Data" || line == "Debugger Data") {
      section = std::string(line);
      subsection.clear();
      return;
    }
    if (line == "Source Directories" || line == "Breakpoints" || line == "Watches" || line == "Environment Variables") {
      subsection = std::string(line);
      return;
    }
    if (line == "Opened Files") {
      section = std::string(line);
      subsection.clear();
      return;
    }
    // Split at the first '=', so a value may contain more of them: "CommandLineArgs=-o=x" has the
    // value "-o=x". A line without one is skipped and leaves the current section as it is.
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    KeyValue(TrimRight(line.substr(0, eq)), TrimLeft(line.substr(eq + 1)));
  }

  // Null when the last project line gave no project or the project has no configuration of that
  // name; the callers then ignore the line.
  ProjectConfig* LastProjectConfig(std::string_view name) const {
    if (!lastProject) return nullptr;
    for (auto& c : lastProject->configurations)
      if (c->name == name) return c.get();
    return nullptr;
  }

  // Three sections have keys of their own and return early. In any other section, or before the
  // first heading, the key alone decides, which is how both the per-project keys and keys such as
  // "Breakpoint" or "SourceDir" are reached.
  void KeyValue(std::string_view key, std::string_view value) {
    if (section == "Workspace") {
      if (key == "Active Compiler") {
        // Without a compiler list the name cannot be checked and is accepted. With one, an unknown
        // name is replaced by the default compiler.
        bool found = !env.compilers;
        if (env.compilers)
          for (const auto& c : *env.compilers)
            if (c && c->name() == value) found = true;
        ws.setActiveCompiler(found ? value : std::string_view(defaultCompilerName));
      } else if (key == "Active Bit Depth") {
        int depth = ToInt(value);
        // Any other number becomes 0: 16 gives 0. Unlike the object form, this adds no line to the
        // corrections.
        ws.bitDepth = depth == 32 || depth == 64 ? depth : 0;
        if (env.host) env.host->SelectToolBarBitDepth(ws.bitDepth);
      }
      return;
    }
    // "Environment Variables" followed by '=' empties the list read so far. The bare heading never
    // gets here: Line takes it as the subsection for the '~' lines.
    if (section == "Execution Data") {
      if (key == "Command Line Arguments") ws.setCommandLineArgs(value);
      else if (key == "Environment Variables") ws.environmentVars.clear();
      return;
    }
    if (section == "Debugger Data") {
      if (key == "Debug Working Directory") ws.setDebugDir(value);
      return;
    }
    // A loaded project switches to the named configuration. For an unavailable one there is
    // nothing to switch, so the name is stored on its entry.
    if (key == "Active Configuration") {
      if (ProjectConfig* c = LastProjectConfig(value)) lastProject->setConfig(c);
      else if (lastEntry && !lastEntry->available()) lastEntry->setActiveConfig(value);
    } else if (key == "Modified Compiler Config") {
      if (ProjectConfig* c = LastProjectConfig(value)) c->compilerModified = true;
    } else if (key == "Modified Linker Config") {
      if (ProjectConfig* c = LastProjectConfig(value)) c->linkerModified = true;
    } else if (key == "CommandLineArgs") {
      ws.setCommandLineArgs(value);
    } else if (key == "Breakpoint") {
      // enabled,line,(unused),location
      std::size_t c1 = value.find(',');
      std::size_t c2 = c1 == std::string_view::npos ? c1 : value.find(',', c1 + 1);
      std::size_t c3 = c2 == std::string_view::npos ? c2 : value.find(',', c2 + 1);
      if (c3 == std::string_view::npos) return;
      auto bp = std::make_unique<Breakpoint>();
      bp->type = BreakpointType::user;
      // An empty first field counts as enabled; only a leading '0' disables. The order of the
      // tests keeps front() off an empty value.
      bp->enabled = value.substr(0, c1).empty() || value.front() != '0';
      bp->line = ToInt(value.substr(c1 + 1, c2 - c1 - 1));
      bp->level = -1;
      bp->location = std::string(value.substr(c3 + 1));
      ws.breakpoints.push_back(std::move(bp));
    } else if (key == "Watch") {
      ws.watches.push_back(std::make_unique<Watch>(value));
    } else if (key == "SourceDir") {
      ws.sourceDirs.emplace_back(value);
    } else if (key == "DebugDir") {
      ws.setDebugDir(value);
    }
  }

  // '-' and '=' mean the same here. An item whose mark does not fit the current section and
  // subsection is dropped without a message.
  void Marked(char mark, std::string_view text) {
    if (mark == '-' || mark == '=') {
      if (section == "Debugger Data" && subsection == "Source Directories") ws.sourceDirs.emplace_back(text);
      else if (section == "Opened Files") OpenedFile(text);
      else if (section == "Projects") ProjectLine(text);
    } else if (mark == '~') {
      if (section == "Debugger Data" && subsection == "Watches") {
        ws.watches.push_back(std::make_unique<Watch>(text));
      } else if (section == "Execution Data" && subsection == "Environment Variables") {
        // Split at the first '=' so that the value may hold others; a line without one is skipped.
        std::size_t eq = text.find('=');
        if (eq != std::string_view::npos)
          ws.environmentVars.emplace_back(TrimRight(text.substr(0, eq)), TrimLeft(text.substr(eq + 1)));
      }
    } else if (mark == '*') {
      if (section == "Debugger Data" && subsection == "Breakpoints") BreakpointLine(text);
    }
  }

  void BreakpointLine(std::string_view text) {
    // enabled,ignore,level,line,path
    std::string_view fields[5];
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
      std::size_t comma = rest.find(',');
      if (comma == std::string_view::npos) return;
      fields[i] = rest.substr(0, comma);
      rest.remove_prefix(comma + 1);
    }
    fields[4] = Trim(rest);
    // One empty field drops the whole line, before a breakpoint is made. It also guarantees that
    // front() below has a character to read.
    for (auto& f : fields)
      if (f.empty()) return;
    auto bp = std::make_unique<Breakpoint>();
    bp->type = BreakpointType::user;
    // Only a leading '1' enables here, whereas the "Breakpoint" key takes everything but '0' as
    // enabled.
    bp->enabled = fields[0].front() == '1';
    bp->ignore = ToInt(fields[1]);
    bp->level = ToInt(fields[2]);
    bp->line = ToInt(fields[3]);
    bp->location = std::string(fields[4]);
    ws.breakpoints.push_back(std::move(bp));
  }

  // A line ends in one of three ways: the project is added, it is a repeat and skipped, or it
  // becomes an unavailable entry. Each way sets `lastProject` and `lastEntry`, so the
  // configuration lines that follow cannot reach an earlier project.
  void ProjectLine(std::string_view text) {
    if (text.empty()) return;
    std::string path = sys::PathCatSlash(ws.workspaceDir(), sys::MakeSlashPath(text));
    std::string error;
    std::unique_ptr<Project> project;
    // Tested before the listing counts the path, so a missing file is not counted as repeated:
    // listed twice, it leaves two unavailable entries.
    if (!sys::FileExists(path)) {
      error = Tr("the project file does not exist");
    } else if (!listing.First(path, text)) {
      // Listed again: the lines after it have no project to go to.
      lastProject = nullptr;
      lastEntry = nullptr;
      return;
    } else {
      project = LoadProject(path, "", &error);
    }
    if (project) {
      // Must be copied before the project is moved into the workspace on the next line.
      corrections.insert(corrections.end(), project->loadWarnings.begin(), project->loadWarnings.end());
      lastProject = &ws.AddProject(std::move(project));
      lastProject->StartMonitoring();
      // Relies on AddProject appending the entry of the new project at the end of the list.
      lastEntry = ws.addedProjects.back().get();
      return;
    }
    // Kept in the workspace: a project on an unmounted share comes back
    // when the share does.
    auto entry = std::make_unique<AddedProjectInfo>();
    // Stored relative to the workspace when that is possible, otherwise as the joined path.
    entry->setPath(ws.MakeRelativePath(path).value_or(path));
    entry->unavailableReason = error;
    lastProject = nullptr;
    // The pointer is taken before the move empties `entry`; the object itself stays where it is.
    lastEntry = entry.get();
    ws.addedProjects.push_back(std::move(entry));
  }

  void OpenedFile(std::string_view text) {
    OpenedFileState state = OpenedFileState::opened;
    int line = 0, column = 0;
    Point scroll;
    std::string_view path = text;
    if (Version(0.01)) {
      std::size_t comma = text.find(',');
      if (comma != std::string_view::npos) {
        line = ToInt(text.substr(0, comma));
        path = text.substr(comma + 1);
      }
    } else if (version >= 0.02 - 1e-9 && text.find(':') != std::string_view::npos) {
      std::size_t colon = text.find(':');
      std::string_view s = text.substr(0, colon);
      // A single 'O' in either case means opened; everything else, an empty state included, means
      // closed.
      state = s.size() == 1 && (s[0] == 'O' || s[0] == 'o') ? OpenedFileState::opened : OpenedFileState::closed;
      std::string_view rest = text.substr(colon + 1);
      int* fields[] = {&line, &column, &scroll.x, &scroll.y};
      for (int* field : fields) {
        std::size_t next = rest.find(':');
        if (next == std::string_view::npos) break;
        *field = ToInt(rest.substr(0, next));
        rest.remove_prefix(next + 1);
      }
      path = rest;
    }
    if (path.empty()) return;
    // The old form has no modification time, so the current time is passed in its place.
    ws.LoadOpenedFileInfo(sys::MakeSlashPath(path), state, line, column, scroll, ws.Now(), notFound);
  }
};

// Empty when no project is unavailable; LoadWorkspace uses that as its test for whether there is
// anything to say.
std::string UnavailableProjectsText(const Workspace& ws) {
  std::vector<const AddedProjectInfo*> missing = ws.UnavailableProjects();
  if (missing.empty()) return std::string();
  std::string list;
  for (const AddedProjectInfo* e : missing) {
    list += "\n" + e->path().value_or(std::string("?"));
    if (!e->unavailableReason.empty()) list += " (" + e->unavailableReason + ")";
  }
  const char* plural = missing.size() > 1 ? "s" : "";
  // The verb takes its "s" when the noun does not: "project ... stays", "projects ... stay".
  return sys::StringPrintf(Tr("The following project%s could not be loaded and stay%s in the workspace as unavailable:%s").c_str(),
                plural, missing.size() > 1 ? "" : "s", list.c_str());
}

}  // namespace

std::unique_ptr<Workspace> LoadLegacyWorkspaceFromText(std::string_view text, std::string_view filePath,
                                                       std::vector<std::string>& openedFilesNotFound,
                                                       const WorkspaceEnv& env, std::vector<std::string>* corrections) {
  auto ws = std::make_unique<Workspace>(env);
  // Set before the lines are read, so that an "Active Compiler" line can override it.
  ws->setActiveCompiler(env.settings ? env.settings->defaultCompiler() : std::string_view(defaultCompilerName));
  ws->setWorkspaceFile(filePath);
  // LoadWorkspace calls Init again once the workspace is filled, so Init has to tolerate a second
  // call that finds content.
  ws->Init();
  LegacyReader reader(*ws, openedFilesNotFound, env);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Moves past the whole line before it is cut to the limit, so the cut-off part is not met
    // again. A last line without a line end is still read, and Trim removes the '\r' of a CRLF
    // file.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.size() > maxLegacyLine) line = line.substr(0, maxLegacyLine);
    reader.Line(Trim(line));
  }
  // Done after the last line, when the repeat counts are final.
  if (corrections) {
    corrections->insert(corrections->end(), reader.corrections.begin(), reader.corrections.end());
    reader.listing.Say(*corrections);
  }
  return ws;
}

std::unique_ptr<Workspace> LoadLegacyWorkspace(std::string_view filePath, std::vector<std::string>& openedFilesNotFound,
                                               const WorkspaceEnv& env) {
  std::optional<std::string> text = sys::FileReadAll(filePath);
  if (!text) return nullptr;
  // Passes no list for corrections, so callers of this function do not learn what was left out.
  return LoadLegacyWorkspaceFromText(*text, filePath, openedFilesNotFound, env);
}

// ----------------------------------------------------------------- loading

std::unique_ptr<Workspace> LoadWorkspace(std::string_view givenPath, std::string_view fromProjectFile,
                                         const WorkspaceEnv& env, WorkspaceLoadReport* report) {
  // Every path of the file is relative to its folder: that folder must be known.
  const std::string absolutePath = sys::IsAbsolutePath(givenPath) || givenPath.empty()
                                       ? std::string(givenPath)
                                       : sys::PathCatSlash(sys::GetWorkingDir(), givenPath);
  const std::string_view filePath = absolutePath;
  WorkspaceLoadReport local;
  // With no report from the caller a local one takes the writes, so the code below needs no null
  // checks. The reset lets a caller reuse a report from an earlier load.
  WorkspaceLoadReport& rep = report ? *report : local;
  rep = WorkspaceLoadReport();
  const std::string loadError = Tr("Workspace Load File Error");
  std::unique_ptr<Workspace> ws;

  unsigned attribs = sys::FileExists(filePath);
  if (attribs == 0) {
    rep.status = WorkspaceLoadReport::Status::notFound;
    // No message box here: a missing file is told through the status alone.
    if (fromProjectFile.empty()) return nullptr;
    std::string error;
    // The project is loaded before the workspace is made, so a project that fails leaves no
    // workspace file behind. The reason goes into the report, not to the host.
    std::unique_ptr<Project> project = LoadProject(fromProjectFile, "", &error);
    if (!project) {
      rep.status = WorkspaceLoadReport::Status::noProject;
      rep.message = error;
      return nullptr;
    }
    if (!project->loadWarnings.empty()) ShowMessage(env, Tr("Project file corrected"), JoinLines(project->loadWarnings));
    project->StartMonitoring();
    ws = std::make_unique<Workspace>(env);
    ws->setWorkspaceFile(filePath);
    ws->Init();
    ws->AddProject(std::move(project));
    ws->Save();
    rep.status = WorkspaceLoadReport::Status::loaded;
  } else {
    // There is a file: whatever happens, it is never replaced by a
    // workspace that did not come from it.
    std::optional<std::string> text;
    vardo::com::ReadReport readReport;
    // A directory is not read at all. The read report then has no message, which is how the text
    // below comes to say that it is not a file.
    if (!(attribs & sys::isDirectory)) text = vardo::com::ReadTextFile(filePath, &readReport);
    if (!text) {
      rep.status = WorkspaceLoadReport::Status::unreadable;
      std::string why = readReport.message.empty() ? Tr("it is not a file") : readReport.message;
      rep.message = sys::StringPrintf(Tr("The workspace file %s cannot be read: %s").c_str(), std::string(filePath).c_str(), why.c_str());
      ShowMessage(env, loadError, rep.message);
      return nullptr;
    }
    std::vector<std::string> notFound;
    std::vector<std::string> corrections;
    if (LooksLikeLegacyWorkspace(*text)) {
      rep.legacy = true;
      ws = LoadLegacyWorkspaceFromText(*text, filePath, notFound, env, &corrections);
    } else {
      std::unique_ptr<WorkspaceFile> file = vardo::com::GetObject<WorkspaceFile>(*text, Notation::vxon, &readReport);
      // Moves the workspace out of the record, which is destroyed at the end of this block. Null
      // covers both text that does not parse and a record without a workspace.
      std::unique_ptr<Workspace> read = file ? file->TakeWorkspace() : nullptr;
      if (!read) {
        rep.status = WorkspaceLoadReport::Status::corrupt;
        std::string why = readReport.error ? readReport.error->ToString() : Tr("no workspace in it");
        rep.message = sys::StringPrintf(Tr("The workspace file %s is damaged and was not opened (it is left as it is): %s").c_str(),
                             std::string(filePath).c_str(), why.c_str());
        ShowMessage(env, loadError, rep.message);
        return nullptr;
      }
      ws = std::move(read);
      // The reader built the workspace without an environment. Both this and the file path must be
      // in place before the entries are resolved and loaded below.
      ws->SetEnvironment(env);
      ws->setWorkspaceFile(filePath);
      // What the reader corrects is said in one message at the end.
      if (ws->bitDepth != 0 && ws->bitDepth != 32 && ws->bitDepth != 64) {
        corrections.push_back(sys::StringPrintf(
            Tr("The bit depth %d is not one of 0 (automatic), 32 and 64; automatic is used.").c_str(), ws->bitDepth));
        ws->bitDepth = 0;
        // Marks the workspace as changed because it now differs from its file.
        ws->modified = true;
      }
      // What the reader could not take (a null or a number where a record belongs).
      for (const std::string& what : readReport.warnings)
        corrections.push_back(sys::StringPrintf(Tr("%s; it was left out.").c_str(), what.c_str()));
      // One project file is loaded once, however it is named and however often
      // it is listed: the list is compacted in one pass.
      ProjectListing listing;
      // The write position: everything before it is kept. With A, B, A again, C, the repeat leaves
      // `kept` at index 2, C is swapped into that place, and the repeat ends up behind it to be
      // erased.
      auto kept = ws->addedProjects.begin();
      for (auto it = ws->addedProjects.begin(); it != ws->addedProjects.end(); ++it) {
        AddedProjectInfo& entry = **it;
        bool keep = true;
        // An entry without a path, with a missing file or with a failed load is kept and only
        // given a reason; repeats alone are removed.
        if (!entry.path()) {
          entry.unavailableReason = Tr("no path");
        } else if (std::string path = sys::PathCatSlash(ws->workspaceDir(), *entry.path()); !sys::FileExists(path)) {
          entry.unavailableReason = Tr("the project file does not exist");
        } else if (!listing.First(path, *entry.path())) {
          keep = false;
        } else {
          std::string error;
          std::unique_ptr<Project> project = LoadProject(path, "", &error);
          if (!project) {
            entry.unavailableReason = error.empty() ? Tr("the project file cannot be read") : error;
          } else {
            corrections.insert(corrections.end(), project->loadWarnings.begin(), project->loadWarnings.end());
            // The existing entry is passed along because the loop holds iterators into
            // `addedProjects`: adding to that list here would invalidate them.
            ws->AddProject(std::move(project), &entry).StartMonitoring();
          }
        }
        if (keep) {
          // Swaps the owning pointers only, so the entries do not move and pointers to them stay
          // valid.
          if (kept != it) std::swap(*kept, *it);
          ++kept;
        }
      }
      if (kept != ws->addedProjects.end()) {
        ws->addedProjects.erase(kept, ws->addedProjects.end());
        ws->modified = true;
      }
      listing.Say(corrections);
      // Runs after the projects are loaded, because the owner of each file is looked up among what
      // the workspace holds by then.
      for (auto& bp : ws->breakpoints) {
        bp->type = BreakpointType::user;
        bp->absoluteFilePath = ws->CopyAbsolutePathFromRelative(bp->relativeFilePath).value_or(std::string());
        bp->project = bp->absoluteFilePath.empty() ? nullptr : ws->GetFileOwner(bp->absoluteFilePath, "");
      }
      if (!ws->openedFiles.empty()) {
        // The records are moved aside and the list is emptied, so that LoadOpenedFileInfo can
        // rebuild it without the loop walking the list being changed.
        OpenedFileList read = std::move(ws->openedFiles);
        ws->openedFiles.clear();
        for (const auto& r : read)
          ws->LoadOpenedFileInfo(r->path, r->state, r->lineNumber, r->position, r->scroll, r->modified, notFound);
      }
    }

    if (ws->recentFiles.empty())
      for (auto it = ws->openedFiles.rbegin(); it != ws->openedFiles.rend(); ++it)
        ws->recentFiles.AddRecent(sys::PathCatSlash(ws->workspaceDir(), (*it)->path));
    // Runs for both forms, after projects, breakpoints and opened files are in place.
    ws->Init();

    std::string unavailable = UnavailableProjectsText(*ws);
    if (ws->projects.empty()) {
      // With no project loaded, the caller's project is tried, or else the one named like the
      // workspace: "demo.vws" looks for "demo.vpj".
      std::string projectFile =
          !fromProjectFile.empty() ? std::string(fromProjectFile) : sys::ChangeExtension(ws->workspaceFile(), "vpj");
      std::string error;
      std::unique_ptr<Project> project = sys::FileExists(projectFile) ? LoadProject(projectFile, "", &error) : nullptr;
      if (project)
        corrections.insert(corrections.end(), project->loadWarnings.begin(), project->loadWarnings.end());
      if (!project) {
        rep.status = WorkspaceLoadReport::Status::noProject;
        rep.message = Tr("Workspace load file failed");
        std::string text = rep.message;
        if (!unavailable.empty()) text += "\n\n" + unavailable;
        ShowMessage(env, loadError, text);
        ws->modified = false;  // given up: nothing of it is written
        return nullptr;
      }
      project->StartMonitoring();
      // Copied first, since the project is moved away on the next line; the workspace then takes
      // the name.
      std::string name = project->name();
      ws->AddProject(std::move(project));
      ws->setName(name);
    }
    // The load still succeeds: the message is filled while the status stays `loaded`. Callers must
    // judge by the status, not by whether there is a message.
    if (!unavailable.empty()) {
      rep.message = unavailable;
      ShowMessage(env, Tr("Projects not available"), unavailable);
    }
    if (!notFound.empty()) {
      std::string caption, text;
      MakeFilesNotFoundMessage(notFound, caption, text);
      ShowMessage(env, caption, text);
    }
    if (!corrections.empty()) ShowMessage(env, Tr("Workspace file corrected"), JoinLines(corrections));
  }

  if (env.host) env.host->UpdateFileDialogsLocation(ws->workspaceDir(), false);
  // A workspace can arrive here without a compiler, for instance when its file names none, and it
  // is not handed out that way.
  if (!ws->activeCompiler()) ws->setActiveCompiler(defaultCompilerName);
  return ws;
}

}  // namespace vide

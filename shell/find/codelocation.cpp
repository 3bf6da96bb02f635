/*
 * Turns one line of log text into an existing file with a line and column, and decides how that
 * file is to be opened. ResolveCodeLocation drives the work: it takes the possible readings of the
 * text from CodeLocationCandidates, best first, picks a project for each, expands directory
 * expressions and asks FindFilePath until a reading names a regular file. The disk thus settles
 * which reading of an ambiguous line holds. Look-ups go through FileSearchWorkspace, so the search
 * itself needs no workspace model. DecideLocationAction is a separate last step that works from
 * the path and attributes found.
 */
#include "shell/find/codelocation.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "project/direxpression.h"
#include "project/node.h"
#include "project/project.h"
#include "project/workspace.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace sys = vardo::sys;
constexpr auto npos = std::string_view::npos;

CodeLocationTexts CodeLocationTexts::Translated() {
  CodeLocationTexts t;
  t.found = sys::GetTranslatedString("Found");
  t.replaced = sys::GetTranslatedString("Replaced");
  t.match = sys::GetTranslatedString("match");
  t.in = sys::GetTranslatedString("in");
  // The leading blank is part of the text: FindSummaryForm cuts this suffix off and then needs the
  // closing quote as the last character, so a translation has to keep the blank. The same goes for
  // the next one.
  t.beforeAborted = sys::GetTranslatedString(" before search was aborted");
  t.inOpenDocument = sys::GetTranslatedString(" in its open editor (not saved yet)");
  return t;
}

namespace {

// The blanks of the C locale's isspace, spelled out so that the result does not depend on the
// locale and a negative char needs no cast.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// atoi's reading (leading blanks, a sign, digits), kept within 0..INT_MAX:
// a negative or absurd line means "no line", never a wrapped number.
int ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // The sign is read and remembered rather than refused, so "-5" gives 0 and not 5. Text without
  // digits gives 0 as well.
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Clamping inside the loop keeps v small enough that the next v * 10 + 9 fits in a long long,
    // however many digits follow.
    if (v > INT_MAX) v = INT_MAX;
  }
  return negative ? 0 : static_cast<int>(v);
}

// Only line ends go; trailing blanks stay, as they may belong to a file name or follow the ">" of
// a result line.
std::string_view TrimLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A leading "(name)" naming a project moves the start past it.
void TakeProject(std::string_view text, std::size_t& start, const IsProjectName& isProject, CodeLocation& loc) {
  if (start >= text.size() || text[start] != '(') return;
  const std::size_t close = text.find(')', start + 1);
  if (close == npos) return;
  const std::string_view name = text.substr(start + 1, close - start - 1);
  // An empty isProject accepts whatever name stands in the parentheses. A refused name leaves
  // start alone, so "(x)a.c" stays a file name that begins with a parenthesis.
  if (isProject && !isProject(name)) return;
  loc.projectName = std::string(name);
  start = close + 1;
}

// Recognises a find summary by its words and its closing quote, and reports the quoted name as the
// half-open range quoteStart..quoteEnd. Both are written only on success. For 'Found 2 matches in
// "a:b.c"' they are 20 and 25, which cut out a:b.c.
bool FindSummaryForm(std::string_view text, const CodeLocationTexts& t, std::size_t& quoteStart,
                     std::size_t& quoteEnd) {
  std::string_view body = text;
  // The order matters when both suffixes are present: the aborted text is cut from the end first,
  // then the open-editor text before it. Once a quote ends the body nothing more is cut.
  for (const std::string* suffix : {&t.beforeAborted, &t.inOpenDocument})
    if (!body.empty() && body.back() != '"' && !suffix->empty() && body.ends_with(*suffix))
      body.remove_suffix(suffix->size());
  if (body.empty() || body.back() != '"') return false;
  const bool verb = (!t.found.empty() && text.find(t.found) != npos) ||
                    (!t.replaced.empty() && text.find(t.replaced) != npos);
  if (!verb || text.find(t.match) == npos || text.find(t.in) == npos) return false;
  const std::size_t first = text.find('"');
  // A lone quote at the very end is both the first and the last one, so there is no name between
  // quotes.
  if (first == npos || first + 1 >= body.size()) return false;
  quoteStart = first + 1;
  quoteEnd = body.size() - 1;
  return true;
}

}  // namespace

CodeLocation ParseCodeLocation(std::string_view text, const CodeLocationTexts& t, const IsProjectName& isProject) {
  text = TrimLineEnd(text);
  CodeLocation loc;
  std::size_t start = 0, sep = npos;
  enum class Form { valgrind, summary, general } form = Form::general;

  if (text.starts_with("==")) {
    // Process id between two "==" marks, then the address's colon, then the one before the line
    // number: "==12== at 0x40: main (a.c:5)" has its second colon after a.c. With fewer colons the
    // text falls through to the other forms.
    const std::size_t eq = text.find("==", 2);
    const std::size_t c1 = eq == npos ? npos : text.find(':', eq + 2);
    const std::size_t c2 = c1 == npos ? npos : text.find(':', c1 + 1);
    if (c2 != npos) {
      form = Form::valgrind;
      sep = c2;
      // Searching backwards from the colon finds the parenthesis nearest the file name, so one in
      // a function's parameter list, as in "f(int) (a.c:5)", is passed over.
      const std::size_t paren = text.rfind('(', c2);
      start = paren == npos ? 0 : paren + 1;
    }
  }
  std::size_t quoteStart = 0, quoteEnd = 0;
  if (form == Form::general && FindSummaryForm(text, t, quoteStart, quoteEnd)) {
    // The quoted name is taken whole: a ':' inside it is part of the name.
    form = Form::summary;
    start = quoteStart;
  }
  if (form == Form::general) {
    sep = text.find(':');
    if (sep != npos && sep + 1 < text.size() && (text[sep + 1] == '/' || text[sep + 1] == '\\')) {
      start = sep > 0 ? sep - 1 : 0;  // a drive letter
      sep = text.find(':', sep + 1);
    }
    if (start < text.size() && text[start] == '*') {
      const std::size_t other = text.find('*', start + 1);
      if (other != npos) start = other + 1;
    }
    while (start < text.size() && IsBlank(text[start])) ++start;
  }

  TakeProject(text, start, isProject, loc);
  // The colon found earlier may lie inside the project name. For "(a:b)x.c:3" sep is 2 while start
  // is now 5, so the search is repeated and finds 8.
  if (form == Form::general && loc.projectName && sep != npos && sep < start) sep = text.find(':', start);

  if (form == Form::summary) {
    loc.fileName = std::string(text.substr(start, quoteEnd - start));
  } else if (sep != npos && sep >= start) {
    loc.fileName = std::string(text.substr(start, sep - start));
    // ReadNumber stops at the first non-digit, so the rest of the line can be handed over. In
    // "a.c:5: error" the line is 5 and the column, read from " error", is 0.
    loc.line = ReadNumber(text.substr(sep + 1));
    const std::size_t next = text.find(':', sep + 1);
    if (next != npos) loc.column = ReadNumber(text.substr(next + 1));
  } else if (start > 0 && start <= text.size() && text[start - 1] == '"') {
    // Reached when a drive letter follows a quote and no line number comes after, as in '"C:\a
    // b.c"': start is 1, and the name runs to the closing quote.
    const std::size_t close = text.find('"', start);
    if (close != npos) loc.fileName = std::string(text.substr(start, close - start));
  } else if (start <= text.size()) {
    loc.fileName = std::string(text.substr(start));
  }
  return loc;
}

namespace {

// "   <path>:<line>:<column><blanks>> ": the first ":<digits>:<digits>" that
// is followed by blanks and "> ".
std::optional<CodeLocation> ResultLineForm(std::string_view text, const IsProjectName& isProject) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  for (std::size_t c = text.find(':', begin); c != npos; c = text.find(':', c + 1)) {
    std::size_t i = c + 1, lineDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++lineDigits;
    if (!lineDigits || i >= text.size() || text[i] != ':') continue;
    const std::size_t columnAt = ++i;
    std::size_t columnDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++columnDigits;
    if (!columnDigits) continue;
    while (i < text.size() && text[i] == ' ') ++i;
    // A ">" that ends the text also counts, which covers a result whose source line is empty and
    // has lost its trailing blank.
    const bool marker = text.substr(i, 2) == "> " || (i + 1 == text.size() && text[i] == '>');
    if (!marker) continue;
    CodeLocation loc;
    std::size_t start = begin;
    TakeProject(text, start, isProject, loc);
    // Nothing is left for the name, as in "(p):3:4> x" when p is a project. The caller still has
    // the other readings to try.
    if (start >= c) return std::nullopt;
    loc.fileName = std::string(text.substr(start, c - start));
    loc.line = ReadNumber(text.substr(c + 1));
    loc.column = ReadNumber(text.substr(columnAt));
    return loc;
  }
  return std::nullopt;
}

// The project name counts too, because the same file name can lead to different files in different
// projects.
bool SameLocation(const CodeLocation& a, const CodeLocation& b) {
  return a.fileName == b.fileName && a.line == b.line && a.column == b.column && a.projectName == b.projectName;
}

}  // namespace

std::vector<CodeLocation> CodeLocationCandidates(std::string_view text, const CodeLocationTexts& t,
                                                 const IsProjectName& isProject) {
  text = TrimLineEnd(text);
  std::vector<CodeLocation> out;
  // Keeps the first of equal readings, so the order of the add calls below is the order of
  // preference. A plain "src/a.c" parses to the same result as the whole text and is listed once.
  auto add = [&](CodeLocation loc) {
    if (loc.fileName.empty()) return;
    for (const auto& have : out)
      if (SameLocation(have, loc)) return;
    out.push_back(std::move(loc));
  };
  if (auto result = ResultLineForm(text, isProject)) add(std::move(*result));
  add(ParseCodeLocation(text, t, isProject));
  // A listed path that holds ':' reads as a name without a line.
  CodeLocation whole;
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  TakeProject(text, start, isProject, whole);
  whole.fileName = std::string(text.substr(std::min(start, text.size())));
  add(std::move(whole));
  return out;
}

// ------------------------------------------------------------ file search

unsigned FileSearchWorkspace::FileAttributes(const std::string& path) const { return sys::FileExists(path); }

WorkspaceFileSearch::WorkspaceFileSearch(const Workspace* workspace, const CompilerConfigs* compilers,
                                         std::function<Project*()> currentProject)
    : workspace_(workspace), compilers_(compilers), currentProject_(std::move(currentProject)) {}

// The pointers are borrowed from the workspace and hold only as long as its projects do. Without a
// workspace the list is empty.
std::vector<Project*> WorkspaceFileSearch::Projects() const {
  std::vector<Project*> out;
  if (workspace_)
    for (const auto& p : workspace_->projects) out.push_back(p.get());
  return out;
}

std::string WorkspaceFileSearch::ProjectFolder(const Project& project) const { return project.topNode().path(); }

// fullPath is written only when a node is found.
ProjectNode* WorkspaceFileSearch::FindByFileName(const Project& project, std::string_view fileName,
                                                 std::string* fullPath) const {
  ProjectNode* node = project.topNode().FindByFileName(fileName, false);
  if (node && fullPath) *fullPath = node->GetFullFilePath(true, true);
  return node;
}

ProjectNode* WorkspaceFileSearch::GetObjectFileNode(std::string_view fileName, Project** project,
                                                    std::string* fullPath, std::string_view objectFileExt) const {
  return workspace_ ? workspace_->GetObjectFileNode(fileName, project, fullPath, objectFileExt) : nullptr;
}

// An empty result means failure to ResolveCodeLocation, which then drops that reading.
std::string WorkspaceFileSearch::ExpandDirExpression(std::string_view text, const Project* project) const {
  CompilerConfigs::Item compiler;
  if (compilers_) compiler = compilers_->GetCompilerConfigByName(workspace_ && workspace_->activeCompiler()
                                                                      ? *workspace_->activeCompiler()
                                                                      : std::string());
  const int bits = workspace_ ? workspace_->bitDepth : 0;
  // A project brings its own configuration to the evaluation; without one, only the compiler and
  // the bit depth are supplied.
  if (project) return project->EvaluateDirExpression(text, compiler.get(), project->config(), bits);
  DirExpressionInputs in;
  in.compiler = compiler.get();
  in.bitDepth = bits;
  DirExpression expression;
  if (!expression.Evaluate(text, in)) return {};
  return expression.dir();
}

Project* WorkspaceFileSearch::CurrentProject() const {
  // A callback that is set has the last word, even when it returns null; the first project stands
  // in only when there is no callback.
  if (currentProject_) return currentProject_();
  return workspace_ && !workspace_->projects.empty() ? workspace_->projects.front().get() : nullptr;
}

FoundFile FindFilePath(const FileSearchWorkspace& ws, std::string_view fileName, std::string_view dir,
                       const Project* project, std::string_view objectFileExt) {
  FoundFile found;
  if (fileName.empty()) return found;
  // Tests one path and fills in found only on success, so after failed tries found is still empty
  // and converts to false.
  auto regular = [&](const std::string& path, ProjectNode* node) {
    if (path.empty()) return false;
    const unsigned attribs = ws.FileAttributes(path);
    if (!(attribs & sys::isFile) || (attribs & sys::isDirectory)) return false;
    found.attributes = attribs;
    found.path = path;
    found.node = node;
    return true;
  };
  // A given project takes precedence and dir is then ignored.
  const std::string base = project ? ws.ProjectFolder(*project) : std::string(dir);
  // Without a folder only an absolute name is taken: the IDE's own working
  // folder says nothing about where a log line's file is.
  if (!base.empty() || sys::IsAbsolutePath(fileName)) {
    if (regular(sys::PathCatSlash(base, fileName), nullptr)) return found;
  }
  if (!ws.HasWorkspace()) return found;
  const std::vector<Project*> projects = ws.Projects();
  for (const Project* p : projects)
    if (regular(sys::PathCatSlash(ws.ProjectFolder(*p), fileName), nullptr)) return found;
  // Reset for each project, so after the loop it speaks for the last one alone: true if that
  // project has a node of this name whose file is not on disk. The object file look-up is then
  // skipped.
  bool lastHadMissingNode = false;
  for (const Project* p : projects) {
    std::string full;
    ProjectNode* node = ws.FindByFileName(*p, fileName, &full);
    lastHadMissingNode = false;
    if (!node) continue;
    if (regular(full, node)) return found;
    lastHadMissingNode = true;
  }
  if (lastHadMissingNode) return found;
  Project* owner = nullptr;
  std::string full;
  if (ProjectNode* node = ws.GetObjectFileNode(fileName, &owner, &full, objectFileExt)) {
    if (full.empty()) full = node->GetFullFilePath(true, true);
    // The result needs no check: found is either filled in or still empty, and is returned in both
    // cases.
    regular(full, node);
  }
  return found;
}

std::optional<ResolvedLocation> ResolveCodeLocation(const FileSearchWorkspace& ws, std::string_view text,
                                                    const Project* project, std::string_view dir,
                                                    std::string_view objectFileExt, const CodeLocationTexts& texts) {
  const std::vector<Project*> projects = ws.Projects();
  // The first project of that name wins. The parser's project test uses this same look-up, so a
  // name it accepts gives a project below.
  auto byName = [&](std::string_view name) -> Project* {
    for (Project* p : projects)
      if (p->name() == name) return p;
    return nullptr;
  };
  for (const CodeLocation& loc :
       CodeLocationCandidates(text, texts, [&](std::string_view name) { return byName(name) != nullptr; })) {
    // A project named in the text comes before the caller's. The current project is used only if
    // the caller gave neither project nor folder; with just a folder, use stays null so that
    // FindFilePath searches from dir.
    const Project* use = project;
    if (loc.projectName)
      use = byName(*loc.projectName);
    else if (!project && dir.empty())
      use = ws.CurrentProject();
    std::string name = loc.fileName;
    if (name.find("$(") != std::string::npos) {
      // The expansion stands for the name (joined onto the unexpanded name
      // it would name a path that cannot exist).
      name = ws.ExpandDirExpression(name, use);
      if (name.empty()) continue;
    }
    const FoundFile file = FindFilePath(ws, name, loc.projectName ? std::string_view() : dir, use, objectFileExt);
    // Line and column come straight from the text and are not compared with the file's length; 0
    // still means none.
    if (file) return ResolvedLocation{file.path, file.attributes, loc.line, loc.column};
  }
  return std::nullopt;
}

LocationAction DecideLocationAction(const std::string& path, unsigned attributes,
                                    const std::set<std::string>& shellOpenExtensions) {
  // The vector argument selects the other overload, which holds the rules.
  return DecideLocationAction(path, attributes,
                              std::vector<std::string>(shellOpenExtensions.begin(), shellOpenExtensions.end()));
}

LocationAction DecideLocationAction(const std::string& path, unsigned attributes,
                                    const std::vector<std::string>& shellOpenExtensions) {
  LocationAction action;
  action.path = path;
  if (attributes & sys::isDirectory) {
    action.kind = LocationAction::Kind::shellOpenFolder;
    return action;
  }
  // Neither folder nor file: the kind stays none, though path is already set.
  if (!(attributes & sys::isFile)) return action;
  std::string ext = sys::GetExtension(path);
  // The lists below are compared in lower case, so "X.EXE" is treated like "x.exe". The unsigned
  // char parameter keeps tolower defined for bytes above 127.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // Comes before the built-in kinds, so an extension such as "exe" in the caller's list opens the
  // file itself and not its folder.
  if (std::find(shellOpenExtensions.begin(), shellOpenExtensions.end(), ext) != shellOpenExtensions.end()) {
    action.kind = LocationAction::Kind::shellOpenFile;
    return action;
  }
  // For libraries, object files and programs the containing folder is opened in place of the file.
  static const char* const folderKinds[] = {"a", "o", "bc", "lib", "dll", "exe"};
  for (const char* k : folderKinds) {
    if (ext == k) {
      action.kind = LocationAction::Kind::shellOpenFolder;
      action.path = sys::StripLastDirectory(path);
      return action;
    }
  }
  action.kind = LocationAction::Kind::openDocument;
  // The extension is already in lower case here: "main.CPP" gives "cpp", and "a.VPJ" gives "txt".
  action.fileType = ext == "vpj" ? "txt" : ext;
  return action;
}

}  // namespace vide

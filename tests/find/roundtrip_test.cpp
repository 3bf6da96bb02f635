// Every line the search writes that names a file reads back, through the
// code-location reader, to that file and (for result lines) to a line that
// holds what was searched for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "project/project.h"
#include "project/projectfile.h"
#include "project/workspace.h"
#include "shell/find/codelocation.h"
#include "shell/find/searchthread.h"
#include "tests/find/testtree.h"

namespace vide {
namespace {

using findtest::RecordingSink;
using findtest::TempTree;

std::string LineOf(const std::string& path, int line) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  for (int i = 0; i < line && std::getline(in, text); ++i) {
  }
  return text;
}

// Result lines start with three spaces, file summaries with "Found" or "Replaced".
bool NamesAFile(const std::string& line) {
  return line.starts_with("   ") || line.starts_with("Found ") || line.starts_with("Replaced ");
}

// Checks every file-naming line of `log`; returns how many were checked.
int CheckRoundTrip(const FileSearchWorkspace& ws, const std::vector<std::string>& log, const Project* project,
                   const std::string& dir, const std::string& lineMustHold, bool bareLinesAreFiles) {
  int checked = 0;
  for (const std::string& line : log) {
    const bool result = line.starts_with("   ");
    // A search by name logs bare paths without any mark of their own, so they are recognised by
    // not being one of the other kinds of line.
    const bool bare = bareLinesAreFiles && !line.empty() && !NamesAFile(line) && !line.starts_with("Searching ") &&
                      !line.starts_with("Completed ") && !line.starts_with("Aborted ");
    if (!NamesAFile(line) && !bare) continue;
    const auto at = ResolveCodeLocation(ws, line, project, dir, "o", {});
    // A failed check lets the loop go on to the other lines. ASSERT could not be used anyway,
    // because the function returns a value.
    EXPECT_TRUE(at) << "does not read back: " << line;
    if (!at) continue;
    // Counts only lines that were read back, and callers compare with an exact number, so a line
    // this function fails to recognise is noticed too.
    ++checked;
    if (result) {
      EXPECT_GT(at->line, 0) << line;
      EXPECT_THAT(LineOf(at->path, at->line), ::testing::HasSubstr(lineMustHold)) << line << " -> " << at->path;
      // The logged text is the text of that line.
      const std::string shownText = line.substr(line.find("> ") + 2);
      // Compares only as much as was logged, so a \r left at the end of the file's line, or a long
      // line logged in part, does not matter.
      EXPECT_EQ(LineOf(at->path, at->line).substr(0, shownText.size()), shownText) << line;
    }
  }
  return checked;
}

SearchJob DirJob(const std::string& dir) {
  SearchJob job;
  job.criteria.mode = FindInFilesMode::directory;
  job.criteria.dir = dir;
  job.criteria.subDirs = true;
  job.criteria.filter = {"All files", ""};
  return job;
}

// Paths and texts that use the log's own marks: colons and digits as in line and column, "> " as
// before the shown text, brackets as around a project name, besides spaces, UTF-8 and Windows line
// ends.
void WriteAwkwardTree(const TempTree& t) {
  t.Write("plain.c", "a\nneedle\n");
  t.Write("with space/my file.vx", "needle\n\nx needle y\n");
  t.Write("odd:name/a:1.c", "needle: 3:4 > tricky\n");
  t.Write("(paren)/p.c", "\n\nneedle\n");
  t.Write("caf\xC3\xA9/\xC3\xBC.c", "\xC3\xBC needle\n");
  t.Write("crlf.c", "x\r\nneedle\r\n");
}

TEST(FindRoundTrip, DirectoryModeResultsSummariesAndListedNames) {
  TempTree t;
  WriteAwkwardTree(t);
  const WorkspaceFileSearch noWorkspace(nullptr, nullptr);

  RecordingSink find;
  SearchThread one(find);
  SearchJob job = DirJob(t.root());
  job.criteria.contentCriteria = "needle";
  one.Run(job);
  // Seven lines hold the word, two of them in one file, and each of the six files adds a summary.
  EXPECT_EQ(CheckRoundTrip(noWorkspace, find.Lines(), nullptr, t.root(), "needle", false), 7 + 6);

  RecordingSink names;
  SearchThread two(names);
  job = DirJob(t.root());
  job.criteria.nameCriteria = ".c";
  two.Run(job);
  // Five of the six files have ".c" in their name; "my file.vx" does not.
  EXPECT_EQ(CheckRoundTrip(noWorkspace, names.Lines(), nullptr, t.root(), "", true), 5);

  // The replacing run has to come last, since it takes "needle" out of the tree the two runs
  // before it search for. Its lines are checked against the rewritten files, so they must hold
  // "pin".
  RecordingSink replace;
  SearchThread three(replace);
  job = DirJob(t.root());
  job.criteria.contentCriteria = "needle";
  job.criteria.contentReplace = "pin";
  job.criteria.replaceMode = true;
  three.Run(job);
  EXPECT_EQ(CheckRoundTrip(noWorkspace, replace.Lines(), nullptr, t.root(), "pin", false), 7 + 6);
}

TEST(FindRoundTrip, WorkspaceAndProjectModes) {
  TempTree t;
  t.Write("main/src/app.vx", "needle\n");
  t.Write("main/top.vx", "\nneedle\n");
  t.Write("lib/util.vx", "x\ny needle\n");
  t.Write("lib/parts/bit.vx", "needle\n");
  std::string error;
  auto mainProject = LoadProjectFromText(
      R"({ "version": 0.2, "files": [ "top.vx", { "folder": "src", "files": [ "app.vx" ] } ] })",
      t.Path("main/main.vpj"), "", &error);
  ASSERT_TRUE(mainProject) << error;
  auto libProject = LoadProjectFromText(
      R"({ "version": 0.2, "files": [ "util.vx", { "folder": "parts", "files": [ "bit.vx" ] } ] })",
      t.Path("lib/lib.vpj"), "", &error);
  ASSERT_TRUE(libProject) << error;
  Workspace workspace;
  // Ownership goes to the workspace, so from here on the projects are reached through the returned
  // references.
  Project& main = workspace.AddProject(std::move(mainProject));
  Project& lib = workspace.AddProject(std::move(libProject));
  const WorkspaceFileSearch ws(&workspace, nullptr);

  SearchJob job;
  job.criteria.mode = FindInFilesMode::workspace;
  job.criteria.subDirs = true;
  job.criteria.contentCriteria = "needle";
  job.criteria.filter = {"All files", ""};
  AppendProjectWalk(main, nullptr, true, false, job.items);
  // With the fourth argument true, the shown paths start with the project's name, as in
  // "(lib)util.vx"; without it a reader would look for them in the main project.
  AppendProjectWalk(lib, nullptr, true, true, job.items);
  RecordingSink all;
  SearchThread one(all);
  one.Run(job);
  EXPECT_THAT(all.Logged(), ::testing::HasSubstr("   (lib)util.vx:2:3"));
  // Four files with one result line and one summary each.
  EXPECT_EQ(CheckRoundTrip(ws, all.Lines(), nullptr, "", "needle", false), 8);

  // Project mode reads back against that project, even when it is not the main one.
  job.criteria.mode = FindInFilesMode::project;
  // AppendProjectWalk adds to the list, so the items of the first run have to go first.
  job.items.clear();
  AppendProjectWalk(lib, nullptr, true, false, job.items);
  RecordingSink one_project;
  SearchThread two(one_project);
  two.Run(job);
  // The paths carry no project name this time, and only &lib tells the reader where they belong.
  // Two files give two lines each.
  EXPECT_EQ(CheckRoundTrip(ws, one_project.Lines(), &lib, "", "needle", false), 4);
}

}  // namespace
}  // namespace vide

// The IDE's command line: switches, at most one project file, documents, and
// the arguments of the program to debug. Read into a plan first (no window
// is touched), then carried out by the application's post-create step.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vide {

// Counts the plain arguments: those that are not a switch, not the folder
// after "-debug-work-dir" and not after "-@".
int CountArgFiles(const std::vector<std::string>& arguments);

struct CommandLinePlan {
  struct Open {
    std::string path;  // the working folder joined with the argument
    bool text = false;  // "-t" came before it: opened as plain text
    bool operator==(const Open&) const = default;
  };
  bool noParsing = false;
  bool debugStart = false;
  std::vector<Open> opens;  // in command-line order; a project file opens its project
  // A project file that does not exist: the new project dialog is proposed
  // with this name and folder after the opens before it; the rest is dropped.
  // One that is there but is no regular file is opened, to be refused with its reason.
  struct NewProject {
    std::string name;
    std::string location;
    bool operator==(const NewProject&) const = default;
  };
  std::optional<NewProject> newProject;
  // Set when "-@" was seen: the program arguments, each escaped, joined by blanks.
  std::optional<std::string> programArgs;
  std::optional<std::string> debugWorkDir;
};

struct CommandLineEnv {
  std::string workingDir;
  std::function<bool(const std::string& path)> isFile;
  std::function<bool(const std::string& path)> isFolder;
  // Something of that name is there (a FIFO, a device, a folder), whatever it is.
  std::function<bool(const std::string& path)> exists;
  // Writes an argument in the form it is passed on a command line.
  std::function<std::string(const std::string& argument)> passArg;
};

// `arguments[0]` is the program.
CommandLinePlan ParseCommandLine(const std::vector<std::string>& arguments, const CommandLineEnv& env);

}  // namespace vide

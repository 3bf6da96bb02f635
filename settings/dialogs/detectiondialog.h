#pragma once
// Finding installed toolchains and turning the one the user picks into a new
// compiler configuration. Nothing found is ever run: GCC-family programs are
// looked up on PATH, and the Visual Studio batch file is read as text.

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/sys/environment.h"
#include "settings/compilerconfig.h"

namespace vide::dialogs {

struct DetectedToolchain {
  enum class Kind { gcc, clang, crossGcc, visualStudio };
  Kind kind = Kind::gcc;
  CompilerType type = CompilerType::gcc;
  std::string name;      // proposed configuration name ("GCC", "Clang", the triple, "VS9")
  std::string longName;  // the row's text
  std::string program;   // the C compiler found (or the batch file of Visual Studio)
  std::string prefix;    // a cross toolchain's prefix, "x86_64-w64-mingw32-"
};

// The Visual Studio tools variable of a compiler type, null for none.
const char* CompilerTypeToolsVariable(CompilerType t);
// The existing "vsvars32.bat" a type's tools variable leads to, "" when none.
std::string VsVarsBatchFile(CompilerType t, const vardo::sys::Environment& env);
// Reads a Visual Studio environment batch file into a configuration named
// after the type; null when the file cannot be read.
std::shared_ptr<CompilerConfig> ReadVsVarsBatch(CompilerType t, const std::string& batchFile);
// The target a toolchain triple builds for.
Platform PlatformOfTriple(std::string_view triple);

// Every toolchain found with `env`: gcc, clang, then cross gcc's of the PATH
// folders in PATH order, then Visual Studio versions whose variables are set.
std::vector<DetectedToolchain> DetectToolchains(const vardo::sys::Environment& env);
// The configuration for a detected toolchain; null when it vanished since.
std::shared_ptr<CompilerConfig> BuildDetectedConfig(const DetectedToolchain& t, const vardo::sys::Environment& env);

class CompilersDetectionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CompilersDetectionDialog(QWidget* parent = nullptr,
                                    vardo::sys::Environment env = vardo::sys::Environment::FromProcess());

  // Fills the list and selects its first row.
  void OnPostCreate();
  // A new configuration for the selected row, owned by the caller; null
  // without a selection or when the toolchain vanished.
  std::shared_ptr<CompilerConfig> compilerConfig() const;
  std::optional<CompilerType> selectedType() const;
  const std::vector<DetectedToolchain>& detected() const { return detected_; }
  void SelectRow(int row);

  QLabel* compilersLabel = nullptr;
  QListWidget* compilersList = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;

 private:
  vardo::sys::Environment env_;
  std::vector<DetectedToolchain> detected_;
  int selectedRow_ = -1;
};

}  // namespace vide::dialogs

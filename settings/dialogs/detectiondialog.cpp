/*
 * Finds the C and C++ compilers installed on this machine and turns the one the user picks into a
 * new compiler configuration. DetectToolchains searches an environment's PATH and Visual Studio
 * variables and returns one entry per tool chain; the dialog lists these entries and keeps them in
 * the same order as its rows. BuildDetectedConfig runs only when the configuration is asked for,
 * using the same stored environment, and looks the tool chain up again, so its result can be null
 * even for a listed row.
 */
#include "settings/dialogs/detectiondialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "settings/dialogs/dialogcommon.h"
#include "settings/idesettings.h"
#include "settings/settingscontainer.h"
#include "runtime/sys/text.h"

namespace vide::dialogs {

namespace fs = std::filesystem;
using vardo::sys::Environment;

namespace {

// Case-insensitive search that returns npos when nothing matches. The early size check covers a
// needle longer than the text, and an empty needle matches at 0 even in empty text.
size_t FindNoCase(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (vardo::sys::EqualsNoCase(hay.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// Strips spaces and tabs only; text made of nothing else becomes empty.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

std::string PathOf(const Environment& env) { return env.Get("PATH").value_or(""); }

// Resolves symbolic links, so two names for one program compare equal. When the path can't be
// resolved it comes back unchanged, which still works as a key.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::canonical(path, ec);
  return ec ? path : p.string();
}

bool IsFolder(const std::string& path) { return !path.empty() && (vardo::sys::FileExists(path) & 0x40) != 0; }
bool IsPlainFile(const std::string& path) { return !path.empty() && (vardo::sys::FileExists(path) & 1) != 0; }

}  // namespace

const char* CompilerTypeToolsVariable(CompilerType t) {
  switch (t) {
    case CompilerType::vs8: return "VS80COMNTOOLS";
    case CompilerType::vs9: return "VS90COMNTOOLS";
    case CompilerType::vs10: return "VS100COMNTOOLS";
    default: return nullptr;
  }
}

// An empty result means this version can't be used: the type has no tools variable, the variable
// is unset or names no folder, or the batch file is not there. DetectToolchains skips such types.
std::string VsVarsBatchFile(CompilerType t, const Environment& env) {
  const char* variable = CompilerTypeToolsVariable(t);
  if (!variable) return {};
  const std::string folder = env.Get(variable).value_or("");
  if (folder.empty() || !IsFolder(folder)) return {};
  std::string batch = vardo::sys::PathCatSlash(folder, "vsvars32.bat");
  return IsPlainFile(batch) ? batch : std::string();
}

// Reads the batch file as text and never runs it, so %NAME% references are not expanded. For
// example, "@set PATH=C:\VS\bin;%PATH%" adds the single executable folder C:\VS\bin. Returns null
// when the file can't be opened.
std::shared_ptr<CompilerConfig> ReadVsVarsBatch(CompilerType t, const std::string& batchFile) {
  std::ifstream in(batchFile, std::ios::binary);
  if (batchFile.empty() || !in) return nullptr;
  auto config = MakeDefaultCompiler(CompilerTypeShortName(t), false);
  config->type = t;
  if (CompilerTypeIsVC(t)) config->setMakeCommand("vcbuild");

  static const char* const environmentNames[] = {"VSINSTALLDIR",     "VCINSTALLDIR",    "FrameworkDir", "FrameworkVersion",
                                                 "FrameworkSDKDir", "DevEnvDir",       "LIBPATH"};
  std::string line;
  while (std::getline(in, line)) {
    // Files written on Windows end their lines with "\r\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t set = FindNoCase(line, "@SET ");
    if (set == std::string::npos) {
      // Reading stops at the first line that is exactly this text; assignments after it are not
      // taken.
      if (line == "@goto end") break;
      continue;
    }
    // 5 is the length of "@SET ", so the name starts right after it, wherever in the line the
    // match was.
    const size_t nameStart = set + 5;
    const size_t equals = line.find('=', nameStart);
    if (equals == std::string::npos) continue;
    const std::string name = Trim(std::string_view(line).substr(nameStart, equals - nameStart));
    const std::string value = line.substr(equals + 1);

    bool isEnvironment = false;
    for (const char* e : environmentNames) isEnvironment = isEnvironment || vardo::sys::EqualsNoCase(name, e);
    // These variables are stored whole, without splitting at semicolons, which is why LIBPATH does
    // not end up in a folder list.
    if (isEnvironment) {
      config->environmentVarsRef().emplace_back(name, value);
      continue;
    }
    std::vector<std::string>* list = nullptr;
    if (vardo::sys::EqualsNoCase(name, "PATH"))
      list = &config->executableDirsRef();
    else if (vardo::sys::EqualsNoCase(name, "LIB"))
      list = &config->libraryDirsRef();
    else if (vardo::sys::EqualsNoCase(name, "INCLUDE"))
      list = &config->includeDirsRef();
    if (!list) continue;
    const std::string earlier = "%" + name + "%";
    size_t start = 0;
    // With "A;%PATH%" (8 characters) the items are "A" at 0 and "%PATH%" at 2; the last one sets
    // start to 9, which ends the loop. An empty value gives one empty item, which is dropped.
    while (start <= value.size()) {
      size_t end = value.find(';', start);
      if (end == std::string::npos) end = value.size();
      const std::string item = value.substr(start, end - start);
      // The earlier value of the variable is not a folder; an empty item
      // would become a bare -I or -L.
      if (!item.empty() && !vardo::sys::EqualsNoCase(item, earlier)) list->push_back(item);
      start = end + 1;
    }
  }
  return config;
}

// Searches for words anywhere in the text, so a prefix with its trailing dash works too:
// "x86_64-w64-mingw32-" gives win32, while "arm-none-eabi-" gives unknown.
Platform PlatformOfTriple(std::string_view triple) {
  auto has = [&](std::string_view w) { return FindNoCase(triple, w) != std::string_view::npos; };
  if (has("mingw") || has("windows") || has("cygwin") || has("msvc")) return Platform::win32;
  if (has("darwin") || has("apple")) return Platform::macos;
  if (has("linux")) return Platform::linux_;
  return Platform::unknown;
}

// Rows come out as plain gcc, clang, cross compilers, then Visual Studio. The dialog preselects
// the first row, so this order also decides the default choice.
std::vector<DetectedToolchain> DetectToolchains(const Environment& env) {
  std::vector<DetectedToolchain> out;
  const std::string path = PathOf(env);
  std::set<std::string> seenPrograms;  // canonical paths: one row per program

  const std::string gcc = vardo::sys::FindProgramInPath("gcc", path);
  if (!gcc.empty()) {
    seenPrograms.insert(Canonical(gcc));
    out.push_back({DetectedToolchain::Kind::gcc, CompilerType::gcc, "GCC",
                   S(T("GNU C Compiler (%1)").arg(Q(gcc))), gcc, ""});
  }
  const std::string clang = vardo::sys::FindProgramInPath("clang", path);
  // The insert both tests and records the program: a clang that resolves to the same file as gcc
  // gets no second row.
  if (!clang.empty() && seenPrograms.insert(Canonical(clang)).second)
    out.push_back({DetectedToolchain::Kind::clang, CompilerType::gcc, "Clang",
                   S(T("Clang C Compiler (%1)").arg(Q(clang))), clang, ""});

  // Cross compilers: "<triple>-gcc" in the PATH folders, in PATH order; the
  // first folder that has a name wins, as it would when the name is run.
  std::set<std::string> seenPrefixes;
  for (const std::string& folder : vardo::sys::SplitPathList(path)) {
    std::error_code ec;
    std::vector<std::string> names;
    // The error_code forms keep a missing or unreadable PATH folder from throwing; the scan just
    // moves on to the next folder.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // The size test turns away a file named just "-gcc", which would leave no triple.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, "-gcc") == 0) names.push_back(name);
    }
    // Directory order is unspecified, so sorting keeps the rows the same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      // "arm-none-eabi-gcc" gives the prefix "arm-none-eabi-" and the triple "arm-none-eabi". The
      // prefix keeps its dash so that tool names can be appended directly.
      const std::string prefix = name.substr(0, name.size() - 3);
      const std::string triple = prefix.substr(0, prefix.size() - 1);
      // The triple becomes the configuration's name, so it must be usable as a file name. The
      // insert stands last, so only names that passed the other tests are recorded.
      if (triple.empty() || !IsSafeConfigFileName(triple) || !seenPrefixes.insert(prefix).second) continue;
      const std::string program = vardo::sys::FindProgramInPath(name, path);
      // A prefix is a tool chain only with more of it beside its gcc: Debian's
      // c89-gcc and c99-gcc are wrappers, and a configuration of "c89-"
      // could not link or archive anything.
      const std::string beside = fs::path(program).parent_path().string();
      // Passing the program's own folder as the search path limits the lookup to it; either g++ or
      // ar is enough.
      if (program.empty() || (vardo::sys::FindProgramInPath(prefix + "g++", beside).empty() &&
                              vardo::sys::FindProgramInPath(prefix + "ar", beside).empty()))
        continue;
      // The host's own triple names the plain gcc again.
      if (!seenPrograms.insert(Canonical(program)).second) continue;
      out.push_back({DetectedToolchain::Kind::crossGcc, CompilerType::gcc, triple,
                     S(T("GNU C Cross Compiler for %1 (%2)").arg(Q(triple), Q(program))), program, prefix});
    }
  }

  for (CompilerType t : {CompilerType::vs8, CompilerType::vs9, CompilerType::vs10}) {
    const std::string batch = VsVarsBatchFile(t, env);
    if (batch.empty()) continue;
    // For Visual Studio the program field holds the batch file, not a compiler.
    out.push_back({DetectedToolchain::Kind::visualStudio, t, CompilerTypeShortName(t),
                   TranslatedCompilerTypeLongName(t), batch, ""});
  }
  return out;
}

// Returns null when the tool chain can no longer be found. The gcc kinds are looked up by bare
// file name, since the configuration stores command names rather than the full path that was
// detected.
std::shared_ptr<CompilerConfig> BuildDetectedConfig(const DetectedToolchain& t, const Environment& env) {
  const std::string path = PathOf(env);
  if (t.kind == DetectedToolchain::Kind::visualStudio) return ReadVsVarsBatch(t.type, VsVarsBatchFile(t.type, env));
  const std::string ccName = fs::path(t.program).filename().string();
  if (vardo::sys::FindProgramInPath(ccName, path).empty()) return nullptr;
  auto config = MakeDefaultCompiler(t.name, false);
  config->type = CompilerType::gcc;
  switch (t.kind) {
    case DetectedToolchain::Kind::gcc:
      break;
    case DetectedToolchain::Kind::clang:
      config->setCcCommand("clang");
      config->setCppCommand("clang");
      // clang++ and llvm-ar are used only when present in PATH; otherwise the default
      // configuration's commands stay.
      if (!vardo::sys::FindProgramInPath("clang++", path).empty()) config->setCxxCommand("clang++");
      if (!vardo::sys::FindProgramInPath("llvm-ar", path).empty()) config->setArCommand("llvm-ar");
      break;
    case DetectedToolchain::Kind::crossGcc:
      config->setGnuToolchainPrefix(t.prefix);
      config->targetPlatform = PlatformOfTriple(t.prefix);
      break;
    // Already handled by the early return above; the case only completes the switch.
    case DetectedToolchain::Kind::visualStudio:
      break;
  }
  return config;
}

// ------------------------------------------------------------------------

CompilersDetectionDialog::CompilersDetectionDialog(QWidget* parent, Environment env)
    : QDialog(parent), env_(std::move(env)) {
  setWindowTitle(T("Compilers Detection"));
  SetDialogBackground(*this);
  setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  compilersLabel = new QLabel(T("Compilers"), this);
  layout->addWidget(compilersLabel);
  compilersList = new QListWidget(this);
  compilersList->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
  compilersList->setFrameShadow(QFrame::Sunken);
  compilersList->setSelectionMode(QAbstractItemView::SingleSelection);
  compilersLabel->setBuddy(compilersList);
  layout->addWidget(compilersList, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  okButton = new QPushButton(T("OK"), this);
  okButton->setDefault(true);
  // OK stays disabled until SelectRow accepts a row, so with nothing detected the dialog can only
  // be cancelled.
  okButton->setEnabled(false);
  cancelButton = new QPushButton(T("Cancel"), this);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  KeepTitleWhole(*this, *layout);

  // Connected before OnPostCreate fills the list, because selecting the first row there relies on
  // this signal to enable OK.
  connect(compilersList, &QListWidget::currentRowChanged, this, &CompilersDetectionDialog::SelectRow);
  connect(okButton, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { done(0); });
  OnPostCreate();
}

void CompilersDetectionDialog::OnPostCreate() {
  compilersList->clear();
  // Must be filled before a row is selected, since SelectRow checks the row against its size.
  detected_ = DetectToolchains(env_);
  for (const DetectedToolchain& t : detected_) compilersList->addItem(Q(t.longName));
  if (!detected_.empty()) compilersList->setCurrentRow(0);
}

// Any row outside the detected list is stored as -1, the one value the accessors below test before
// indexing.
void CompilersDetectionDialog::SelectRow(int row) {
  selectedRow_ = row >= 0 && row < static_cast<int>(detected_.size()) ? row : -1;
  okButton->setEnabled(selectedRow_ >= 0);
  // Setting the row emits currentRowChanged, which calls this method again; the comparison ends
  // that recursion and lets code select a row directly.
  if (compilersList->currentRow() != row) compilersList->setCurrentRow(row);
}

std::optional<CompilerType> CompilersDetectionDialog::selectedType() const {
  if (selectedRow_ < 0) return std::nullopt;
  return detected_[static_cast<size_t>(selectedRow_)].type;
}

// Builds a new configuration on each call. Null means that no row is selected or that the tool
// chain could not be found again.
std::shared_ptr<CompilerConfig> CompilersDetectionDialog::compilerConfig() const {
  if (selectedRow_ < 0) return nullptr;
  return BuildDetectedConfig(detected_[static_cast<size_t>(selectedRow_)], env_);
}

}  // namespace vide::dialogs

// Compiler detection on a fake PATH of scripts made here (which would leave
// a mark if anything ran them), and the Visual Studio batch file reader.
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

#include "fakes.h"
#include "settings/dialogs/detectiondialog.h"

using namespace vide;
using namespace vide::dialogs;
using vardo::sys::Environment;
using vide::testing::WriteFile;

namespace {

// Each test fills two folders of a temporary directory and passes a private environment naming
// them to the detection code, so the tools installed on the host play no part. The folder order in
// PATH matters, since a program in bin hides one of the same name in bin2, whose own name contains
// a space.
struct FakePath : ::testing::Test {
  QTemporaryDir tmp;
  std::string root, bin, bin2, mark;
  Environment env;
  void SetUp() override {
    root = tmp.path().toStdString();
    bin = root + "/bin";
    bin2 = root + "/later bin";
    mark = root + "/ran";
    std::filesystem::create_directory(bin);
    std::filesystem::create_directory(bin2);
    env.Set("PATH", bin + ":" + bin2);
  }
  void Program(const std::string& folder, const std::string& name, mode_t mode = 0755) {
    WriteFile(folder + "/" + name, "#!/bin/sh\necho ran > '" + mark + "'\n", mode);
  }
  std::vector<std::string> Names(const std::vector<DetectedToolchain>& found) {
    std::vector<std::string> out;
    for (const auto& t : found) out.push_back(t.name);
    return out;
  }
};

}  // namespace

TEST_F(FakePath, FindsGccClangAndCrossCompilersWithoutRunningThem) {
  Program(bin, "gcc");
  Program(bin, "clang");
  Program(bin, "clang++");
  Program(bin, "x86_64-w64-mingw32-gcc");
  // One companion tool beside the gcc is enough to make a tool chain: here a g++, for
  // arm-none-eabi an ar.
  Program(bin, "x86_64-w64-mingw32-g++");
  Program(bin, "arm-none-eabi-gcc");
  Program(bin, "arm-none-eabi-ar");
  Program(bin, "x86_64-linux-gnu-gcc-12");       // versioned: not a toolchain name
  Program(bin, "broken-gcc", 0644);                // not executable
  // With its ar present, only the missing execute permission keeps this tool chain out.
  Program(bin, "broken-ar");
  Program(bin, "c89-gcc");                         // wrappers with no tool chain beside them
  Program(bin, "c99-gcc");
  Program(bin2, "c99-ar");                         // not beside its gcc
  Program(bin2, "x86_64-w64-mingw32-gcc");       // hidden by the first folder
  Program(bin2, "aarch64-linux-gnu-gcc");
  Program(bin2, "aarch64-linux-gnu-ar");
  std::filesystem::create_symlink(bin + "/gcc", bin + "/x86_64-linux-gnu-gcc");  // the host gcc again
  // With an ar beside it, the link would qualify as a cross compiler; it is left out because it
  // leads to the gcc already listed.
  Program(bin, "x86_64-linux-gnu-ar");

  const auto found = DetectToolchains(env);
  // The host compilers come first, then the cross compilers folder by folder in PATH order. Within
  // a folder they are sorted by name: arm-none-eabi precedes x86_64-w64-mingw32 although it was
  // created later.
  EXPECT_EQ(Names(found), (std::vector<std::string>{"GCC", "Clang", "arm-none-eabi", "x86_64-w64-mingw32",
                                                    "aarch64-linux-gnu"}));
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[3].program, bin + "/x86_64-w64-mingw32-gcc");
  // The prefix keeps its final hyphen, so that putting it in front of "gcc" gives the program's
  // name.
  EXPECT_EQ(found[3].prefix, "x86_64-w64-mingw32-");

  auto mingw = BuildDetectedConfig(found[3], env);
  ASSERT_NE(mingw, nullptr);
  EXPECT_EQ(mingw->nameText(), "x86_64-w64-mingw32");
  EXPECT_EQ(mingw->gnuToolchainPrefix().value_or(""), "x86_64-w64-mingw32-");
  // The platform is derived from the tool chain's name: mingw32 gives win32, linux gives linux_,
  // and arm-none-eabi matches neither and stays unknown.
  EXPECT_EQ(mingw->targetPlatform, Platform::win32);
  EXPECT_FALSE(mingw->readOnly);
  EXPECT_EQ(BuildDetectedConfig(found[4], env)->targetPlatform, Platform::linux_);
  EXPECT_EQ(BuildDetectedConfig(found[2], env)->targetPlatform, Platform::unknown);

  auto clang = BuildDetectedConfig(found[1], env);
  EXPECT_EQ(clang->ccCommand().value_or(""), "clang");
  EXPECT_EQ(clang->cxxCommand().value_or(""), "clang++");
  EXPECT_EQ(clang->arCommand().value_or(""), "ar");  // no llvm-ar here
  auto gcc = BuildDetectedConfig(found[0], env);
  EXPECT_EQ(gcc->ccCommand().value_or(""), "gcc");
  EXPECT_EQ(gcc->type, CompilerType::gcc);

  // Checked last, so it covers building the configurations as well as the search.
  EXPECT_FALSE(std::filesystem::exists(mark));
}

TEST_F(FakePath, AToolchainThatVanishedGivesNoConfiguration) {
  Program(bin, "gcc");
  CompilersDetectionDialog dialog(nullptr, env);
  ASSERT_EQ(dialog.compilersList->count(), 1);
  EXPECT_EQ(dialog.compilersList->currentRow(), 0);
  EXPECT_TRUE(dialog.okButton->isEnabled());
  ASSERT_NE(dialog.compilerConfig(), nullptr);
  EXPECT_NE(dialog.compilerConfig(), dialog.compilerConfig());  // each read builds a new one
  // The dialog's list is already filled, so the row stays selected; the program has to be looked
  // for again when the configuration is read, which then gives null.
  std::filesystem::remove(bin + "/gcc");
  EXPECT_EQ(dialog.compilerConfig(), nullptr);
}

// Both PATH folders exist but are empty, so there is no row to select and every getter must cope
// with that.
TEST_F(FakePath, NothingFoundLeavesOkDisabled) {
  CompilersDetectionDialog dialog(nullptr, env);
  EXPECT_EQ(dialog.compilersList->count(), 0);
  EXPECT_FALSE(dialog.okButton->isEnabled());
  EXPECT_EQ(dialog.compilerConfig(), nullptr);
  EXPECT_FALSE(dialog.selectedType().has_value());
}

TEST_F(FakePath, VisualStudioOnlyWhenItsVariableNamesAFolderWithTheBatchFile) {
  const std::string tools = root + "/vs9tools";
  std::filesystem::create_directory(tools);
  WriteFile(tools + "/vsvars32.bat", "@SET VSINSTALLDIR=C:\\VS9\\\n@SET PATH=C:\\VS9\\bin;%PATH%\n");
  // One variable names a folder that does not exist and the next an existing folder without the
  // batch file; neither may produce an entry.
  env.Set("VS80COMNTOOLS", root + "/missing");
  env.Set("VS100COMNTOOLS", root + "/bin");  // a folder without the batch file
  env.Set("VS90COMNTOOLS", tools);
  const auto found = DetectToolchains(env);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].type, CompilerType::vs9);
  EXPECT_EQ(found[0].longName, TranslatedCompilerTypeLongName(CompilerType::vs9));
  CompilersDetectionDialog dialog(nullptr, env);
  ASSERT_EQ(dialog.compilersList->count(), 1);
  auto c = dialog.compilerConfig();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->nameText(), "VS9");
  EXPECT_EQ(c->type, CompilerType::vs9);
  EXPECT_EQ(c->makeCommand().value_or(""), "vcbuild");
  // The reference to the old PATH is dropped and only the literal folder is kept.
  EXPECT_EQ(c->executableDirs(), std::vector<std::string>{"C:\\VS9\\bin"});
  ASSERT_EQ(c->environmentVars().size(), 1u);
  // A variable that is not a folder list is stored as it stands, including its final backslash.
  EXPECT_EQ(c->environmentVars()[0], NamedString("VSINSTALLDIR", "C:\\VS9\\"));
}

TEST_F(FakePath, BatchFileLines) {
  const std::string batch = root + "/vsvars32.bat";
  // The lines mix letter case, indentation and CRLF endings. The SET without "=" and the unknown
  // variable store nothing. The upper-case GOTO does not end the reading, since the LIB line after
  // it still counts; the lower-case one does.
  WriteFile(batch,
            "@echo off\r\n"
            "   @SET  Include = C:\\inc a ;%INCLUDE%;;C:\\inc b\r\n"
            "@set PATH=C:\\tools;%path%\r\n"
            "@SET LIB\r\n"
            "@SET FrameworkDir=C:\\fw\r\n"
            "@SET Unknown=x\r\n"
            "@GOTO END\r\n"
            "@SET LIB=C:\\lib\r\n"
            "@goto end\r\n"
            "@SET LIBPATH=after the end\r\n");
  auto c = ReadVsVarsBatch(CompilerType::vs8, batch);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->nameText(), "VS8");
  // Blanks around the variable's name are dropped but those inside the value stay, hence " C:\inc
  // a ". The %INCLUDE% reference and the empty piece between the two semicolons give no entry.
  EXPECT_EQ(c->includeDirs(), (std::vector<std::string>{" C:\\inc a ", "C:\\inc b"}));
  EXPECT_EQ(c->executableDirs(), std::vector<std::string>{"C:\\tools"});
  EXPECT_EQ(c->libraryDirs(), std::vector<std::string>{"C:\\lib"});
  ASSERT_EQ(c->environmentVars().size(), 1u);
  EXPECT_EQ(c->environmentVars()[0], NamedString("FrameworkDir", "C:\\fw"));
  // A file that cannot be opened gives null, not an empty configuration.
  EXPECT_EQ(ReadVsVarsBatch(CompilerType::vs8, root + "/none.bat"), nullptr);
}

TEST_F(FakePath, LongBatchLinesAreReadWhole) {
  std::string many;
  // 300 folders of a little over 200 characters each make one line of more than 62,000 characters,
  // so reading it in pieces would split or lose entries.
  for (int i = 0; i < 300; ++i) many += "C:\\dir" + std::to_string(i) + std::string(200, 'x') + ";";
  WriteFile(root + "/vsvars32.bat", "@SET INCLUDE=" + many + "\n");
  auto c = ReadVsVarsBatch(CompilerType::vs10, root + "/vsvars32.bat");
  ASSERT_NE(c, nullptr);
  // The final semicolon must not add a 301st, empty entry.
  EXPECT_EQ(c->includeDirs().size(), 300u);
}

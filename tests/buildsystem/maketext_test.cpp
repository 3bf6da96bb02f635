/*
 * Pins the exact makefile text produced when file names, directory expressions, flags, libraries
 * and linker options are turned into GNU make syntax. Many tests walk a table of inputs and
 * expected strings, so one changed character shows up as a failing row. The writers append to the
 * caller's string, which is why tests begin with a fresh one or clear it between checks.
 * OutputFileList may split a list into numbered variables, and the action writers name those
 * variables from the part count. The last test runs a real make and shell on escaped names and
 * quoted flags.
 */
#include "buildsystem/maketext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "buildsystem/logsink.h"
#include "tests/buildsystem/testutil.h"

using namespace vide;

namespace {

// With hideSpace a space becomes the byte 0x7F instead of a backslash and a space. With allowVars
// a balanced $(...) passes through unchanged instead of being turned into text.
struct EscapeCase {
  const char* input;
  bool hideSpace;
  bool allowVars;
  const char* expected;
};

TEST(EscapeForMake, Table) {
  // The literal holding \x7f is split before the b, because b is a hex digit and would be read as
  // part of the escape. Allowing references does not switch off escaping around them: $(A B)c d
  // keeps its inner space and gets a backslash before the outer one, a ) without a partner becomes
  // $(rparen), and a lone trailing $ is doubled.
  const EscapeCase cases[] = {
      {"", false, false, ""},
      {"plain.c", false, false, "plain.c"},
      {"a b$x&y", false, false, "a\\ b$$x&y"},
      {"a b", true, false, "a\x7f" "b"},
      {"$(OBJ)a.o", false, true, "$(OBJ)a.o"},
      // Without references the dollar is doubled and the parentheses become variables.
      {"$(OBJ)a.o", false, false, "$$$(lparen)OBJ$(rparen)a.o"},
      {"a(1).c", false, true, "a$(lparen)1$(rparen).c"},
      {"$(call f,$(X))/y", false, true, "$(call f,$(X))/y"},
      {"$(OBJ)x)", false, true, "$(OBJ)x$(rparen)"},
      {"a#1.c", false, true, "a\\#1.c"},
      {"c,d.c", false, true, "c$(comma)d.c"},
      {"q\"x.c", false, true, "q\"x.c"},
      {"$(A B)c d", false, true, "$(A B)c\\ d"},
      {"50$", false, true, "50$$"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeForMake(c.input, c.hideSpace, c.allowVars), c.expected)
        << "input: " << c.input;
  }
}

// Directory expressions: what the IDE substitutes stays a make reference
// (its keywords as the makefile's own variables), the rest is text.
TEST(EscapeDirExpressionForMake, Table) {
  // A space, a slash, an empty name or a missing parenthesis rules out a plain variable name, so
  // $(shell touch x), $(b/c), $() and $(abc become text. In obj/$(eval $(CONFIG)) the outer call
  // is text while the inner reference survives with its own parenthesis, and the last one becomes
  // $(rparen). Braces are left alone, since the doubled dollar already stops ${shell x} from being
  // expanded.
  const std::pair<const char*, const char*> cases[] = {
      {"obj/$(CONFIG).$(PLATFORM)$(COMPILER_SUFFIX)$(DEBUG_SUFFIX)",
       "obj/$(CONFIG).$(PLATFORM)$(COMPILER_SUFFIX)$(DEBUG_SUFFIX)"},
      {"obj/$(conf)/$(Project)/$(c)", "obj/$(CONFIG)/$(MODULE)/$(CONFIG)"},
      {"$(DEBUG)", "$(DEBUG_SUFFIX)"},
      {"$(HOME)/build", "$(HOME)/build"},
      {"obj/$(shell touch x)", "obj/$$$(lparen)shell\\ touch\\ x$(rparen)"},
      {"obj/$(eval $(CONFIG))", "obj/$$$(lparen)eval\\ $(CONFIG)$(rparen)"},
      {"${shell x}", "$${shell\\ x}"},
      {"a$(b/c)d", "a$$$(lparen)b/c$(rparen)d"},
      {"$(abc", "$$$(lparen)abc"},
      {"$()x", "$$$(lparen)$(rparen)x"},
      {"a=b,c", "a$(equals)b$(comma)c"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(EscapeDirExpressionForMake(in), out) << in;
}

TEST(EscapeValueForMake, NeedsNoHelperVariables) {
  EXPECT_EQ(EscapeValueForMake("my app"), "my\\ app");
  EXPECT_EQ(EscapeValueForMake("$(shell x)#1"), "$$(shell\\ x)\\#1");
  EXPECT_EQ(EscapeValueForMake("a,b=(c)"), "a,b=(c)");
}

TEST(WhyMakeCannotExpress, Table) {
  // A null second value means the name can be written; otherwise it is a fragment the reason must
  // contain. Position matters for two characters: ~ is refused at the start but not in x~y, and a
  // backslash is refused before a space or at the end but not before a letter.
  const std::pair<const char*, const char*> cases[] = {
      {"ok name(1)#$x=,'\"@-.c", nullptr},
      {"a;b.c", "';'"},
      {"a:b.c", "':'"},
      {"100%.c", "'%'"},
      {"a|b", "'|'"},
      {"a*.c", "wildcard"},
      {"a?.c", "wildcard"},
      {"a[1].c", "wildcard"},
      {"a\nb.c", "control character (0x0A)"},
      {"a\x7f", "control character (0x7F)"},
      {"~root", "leading '~'"},
      {"x~y", nullptr},
      {"a\\b", nullptr},
      {"a\\ b", "backslash before ' '"},
      {"a\\", "backslash at the end"},
  };
  for (const auto& [in, why] : cases) {
    auto got = WhyMakeCannotExpress(in);
    if (!why) {
      EXPECT_EQ(got, std::nullopt) << in;
    } else {
      // Has to end the test when there is no reason, because the next check dereferences it.
      ASSERT_TRUE(got) << in;
      EXPECT_NE(got->find(why), std::string::npos) << in << ": " << *got;
    }
  }
  // Only the text of a directory expression is judged, not its references.
  EXPECT_EQ(WhyMakeCannotExpressDirExpression("obj/$(CONFIG)/~x"), std::nullopt);
  // Refused because the tilde opens the expression; in obj/$(CONFIG)/~x it stands further in and
  // does no harm.
  EXPECT_NE(WhyMakeCannotExpressDirExpression("~/obj"), std::nullopt);
  EXPECT_NE(WhyMakeCannotExpressDirExpression("obj;$(CONFIG)"), std::nullopt);
  CollectingLogSink log;
  // The message joins the kind, the name as given and the reason, so a caller can judge the bare
  // a;b.c and still show the longer src/a;b.c.
  EXPECT_FALSE(RefuseMakeName(&log, "file name", "src/a;b.c", *WhyMakeCannotExpress("a;b.c")));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "error: the file name src/a;b.c holds ';', which make reads as the start of a recipe; rename it to build "
            "the project\n");
}

// The whole leading run of capitals is lowered, not just the first letter: ABc loses A and B and
// stops at c, while MemoryGuard stops at e and keeps its G. A name starting with a digit stays as
// it is.
TEST(CamelCase, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"Debug", "debug"},   {"RELEASE", "release"}, {"MemoryGuard", "memoryGuard"},
      {"1Debug", "1Debug"}, {"debug", "debug"},     {"", ""},
      {"ABc", "abc"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CamelCase(in), out) << in;
}

// Unknown numbers give a marker word rather than null: platforms 0 and 7 give ERROR_BAD_TARGET,
// target type 0 gives unknown. The results are C strings, so they are compared by content and not
// by address.
TEST(MakeWords, PlatformsAndTargetTypes) {
  EXPECT_STREQ(PlatformToMakefileTargetVariable(vardo::com::Platform::win32), "WINDOWS_TARGET");
  EXPECT_STREQ(PlatformToMakefileTargetVariable(vardo::com::Platform::linux_), "LINUX_TARGET");
  EXPECT_STREQ(PlatformToMakefileTargetVariable(vardo::com::Platform::macos), "OSX_TARGET");
  EXPECT_STREQ(PlatformToMakefileTargetVariable(0), "ERROR_BAD_TARGET");
  EXPECT_STREQ(PlatformToMakefileTargetVariable(7), "ERROR_BAD_TARGET");
  EXPECT_STREQ(TargetTypeToMakefileVariable(1), "executable");
  EXPECT_STREQ(TargetTypeToMakefileVariable(2), "sharedlib");
  EXPECT_STREQ(TargetTypeToMakefileVariable(3), "staticlib");
  EXPECT_STREQ(TargetTypeToMakefileVariable(0), "unknown");
}

TEST(QuoteFlagForShell, Table) {
  // Two readers see the result. Make comes first, so $ is doubled and # gets a backslash; the
  // shell comes second, so a flag with special characters goes into single quotes. A quote inside
  // must close the string, add an escaped quote and open it again, which turns it's into
  // 'it'\''s'. DEBUG needs none of this and stays bare.
  const std::pair<const char*, const char*> cases[] = {
      {"DEBUG", "DEBUG"},
      {"X=1;cmd", "'X=1;cmd'"},
      {"MSG=a b", "'MSG=a b'"},
      {"it's", "'it'\\''s'"},
      {"P=$HOME", "'P=$$HOME'"},
      {"D=$(OBJ)", "'D=$$(OBJ)'"},
      {"D=$(shell touch x)", "'D=$$(shell touch x)'"},
      {"H=#1", "'H=\\#1'"},
      {"V=\"1.0\"", "'V=\"1.0\"'"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(QuoteFlagForShell(in), out) << in;
  // The user's own compiler configuration may name make variables.
  EXPECT_EQ(QuoteFlagForShell("D=$(OBJ)", FlagReferences::keep), "'D=$(OBJ)'");
  // Inside $(call ...) a bare comma would start the next argument and an unmatched parenthesis
  // could end the call, so this variant also replaces them with helper variables.
  EXPECT_EQ(QuoteFlagForFunctionArgument("D=f(a,b)"), "'D=f$(lparen)a$(comma)b$(rparen)'");
}

// The text is split into words as a shell would do it, which drops the user's quotes and extra
// blanks, and each word is then quoted again if it needs it: -DA='x y' is the word -DA=x y and
// comes out as '-DA=x y'. A line break or an unclosed quote gives nullopt, so a caller must check
// before using the text.
TEST(QuoteOptionTextForShell, SplitsWordsAndQuotesEach) {
  EXPECT_EQ(QuoteOptionTextForShell("-O2"), "-O2");
  EXPECT_EQ(QuoteOptionTextForShell("-include  my.h"), "-include my.h");
  EXPECT_EQ(QuoteOptionTextForShell("-DA='x y' -DB=\"1;2\""), "'-DA=x y' '-DB=1;2'");
  EXPECT_EQ(QuoteOptionTextForShell("-Dx;rm"), "'-Dx;rm'");
  EXPECT_EQ(QuoteOptionTextForShell("a\nb"), std::nullopt);
  EXPECT_EQ(QuoteOptionTextForShell("'open"), std::nullopt);
}

// ---- file lists ----

TEST(OutputFileList, EmptyListStillDefinesTheVariable) {
  // The return value is the number of parts. Even with 0 an assignment is written, and the
  // optional last argument then becomes its whole value.
  std::string f;
  std::vector<std::string> list;
  EXPECT_EQ(OutputFileList(f, "SOURCES", list, {}, "$(VXSOURCES)"), 0);
  EXPECT_EQ(f, "SOURCES = $(VXSOURCES)\n\n");
  f.clear();
  EXPECT_EQ(OutputFileList(f, "RESOURCES", list, {}), 0);
  EXPECT_EQ(f, "RESOURCES =\n\n");
}

TEST(OutputFileList, OnePart) {
  std::string f;
  std::vector<std::string> list = {"a.c", "b.c"};
  EXPECT_EQ(OutputFileList(f, "SOURCES", list, {}), 1);
  EXPECT_EQ(f, "SOURCES = \\\n\ta.c \\\n\tb.c\n\n");
  // The list comes back empty, so a caller that needs the entries afterwards must copy them first.
  EXPECT_TRUE(list.empty());
}

struct SplitCase {
  // Item sizes in characters; for withObj the size includes the $(OBJ) prefix.
  std::vector<int> itemLengths;
  bool withObj;  // items start with $(OBJ), measured 30 longer
  // Number of items in each part, in order; 0 is a part without items.
  std::vector<int> expectedParts;
};

// In the fourth row the items measure 768 and 769, and their sum of 1537 is one over the limit, so
// the second item opens a new part. In the row of 17, fifteen items of 100 reach 1500 and the
// sixteenth would make 1600.
TEST(OutputFileList, PartNumberingTable) {
  // Measured length: size + 3 (+30 for $(OBJ)); limit 1536; a new part's
  // running total starts at twice the first item's measured length.
  const SplitCase cases[] = {
      {{1533}, false, {1}},             // exactly at the limit
      {{1534}, false, {0, 1}},          // too long at the start: an empty first part
      {{765, 765}, false, {2}},         // 768 + 768 = 1536
      {{765, 766}, false, {1, 1}},
      {{97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97, 97}, false, {15, 2}},
      // second part starts at 200 and holds 13 more of 100 (200 + 1300 = 1500)
      {std::vector<int>(30, 97), false, {15, 14, 1}},
      {std::vector<int>(20, 67), true, {15, 5}},  // 67 + 3 + 30 = 100 each
  };
  for (const auto& c : cases) {
    std::vector<std::string> list;
    for (int len : c.itemLengths) {
      std::string item = c.withObj ? "$(OBJ)" : "";
      // Pads with x up to the full length, which is 61 of them for a 67 character item starting
      // with $(OBJ). A length below the prefix's 6 would wrap around in the unsigned subtraction
      // and ask for a huge string.
      item += std::string(len - item.size(), 'x');
      list.push_back(item);
    }
    // Extra length charged to an item that starts with the key. Rows without $(OBJ) get the same
    // map, where it has no effect.
    std::map<std::string, int> diffs = {{"$(OBJ)", 30}};
    EXPECT_EQ(SplitFileListParts(list, diffs), c.expectedParts);
  }
}

TEST(OutputFileList, SeveralPartsAreNumberedFromOne) {
  // Seventeen items measuring 100 each split into 15 and 2. The a and z items mark the first and
  // last entries, so the searches below can tell where the parts begin and end.
  std::vector<std::string> list(17, std::string(97, 'x'));
  list[0] = std::string(97, 'a');
  list[16] = std::string(97, 'z');
  std::string f;
  EXPECT_EQ(OutputFileList(f, "_OBJECTS", list, {}), 2);
  // The unnumbered variable joins the parts, so rules can go on using one name however often the
  // list was split.
  EXPECT_EQ(f.substr(0, f.find('\n')), "_OBJECTS = $(_OBJECTS1) $(_OBJECTS2)");
  EXPECT_NE(f.find("\n_OBJECTS1 = \\\n\t" + std::string(97, 'a')), std::string::npos);
  // Part two holds the sixteenth and seventeenth items: one of x, then the one of z.
  EXPECT_NE(f.find("\n_OBJECTS2 = \\\n\t" + std::string(97, 'x') + " \\\n\t" +
                   std::string(97, 'z') + "\n\n"),
            std::string::npos);
  EXPECT_EQ(f.substr(f.size() - 2), "\n\n");
}

TEST(OutputFileList, ActionsAndCleanLines) {
  std::string f;
  // The number is a part count as OutputFileList returns it: 0 writes nothing, 1 uses the plain
  // variable name, and 2 gives one line for each numbered variable.
  OutputFileListActions(f, "SYMBOLS", 0, "$(OBJ)symbols.lst");
  EXPECT_EQ(f, "");
  OutputFileListActions(f, "SYMBOLS", 1, "$(OBJ)symbols.lst");
  EXPECT_EQ(f, "\t$(call addtolistfile,$(SYMBOLS),$(OBJ)symbols.lst)\n");
  f.clear();
  OutputFileListActions(f, "_OBJECTS", 2, "$(OBJ)objects.lst");
  EXPECT_EQ(f,
            "\t$(call addtolistfile,$(_OBJECTS1),$(OBJ)objects.lst)\n"
            "\t$(call addtolistfile,$(_OBJECTS2),$(OBJ)objects.lst)\n");
  f.clear();
  // Unlike the list actions, the clean writer adds the leading underscore itself and still writes
  // a line for a count of 0.
  OutputCleanActions(f, "OBJECTS", 0);
  EXPECT_EQ(f, "\t$(call rm,$(_OBJECTS))\n");
  f.clear();
  OutputCleanActions(f, "SYMBOLS", 3);
  EXPECT_EQ(f,
            "\t$(call rm,$(_SYMBOLS1))\n\t$(call rm,$(_SYMBOLS2))\n\t$(call rm,$(_SYMBOLS3))\n");
}

// ---- flags and libraries ----

TEST(OutputFlags, PrefixesAndLineMethods) {
  struct Case {
    ToolchainFlag flag;
    // inPlace stays on the current line, newLine opens one continuation line for the whole group,
    // and lineEach opens one for each item.
    LineOutputMethod method;
    std::vector<std::string> items;
    const char* expected;
  };
  // Defines are quoted for the shell right after the prefix. Paths go through quote_path, so they
  // are escaped for make, and a comma becomes $(comma) because a bare one would start a second
  // argument. $(SDK) stays a reference. With any there is no prefix, and one item may hold several
  // words.
  const Case cases[] = {
      {ToolchainFlag::_D, LineOutputMethod::inPlace, {"A", "B=1"}, " -DA -DB=1"},
      {ToolchainFlag::_D, LineOutputMethod::inPlace, {"X=1;cmd"}, " -D'X=1;cmd'"},
      {ToolchainFlag::_I, LineOutputMethod::lineEach, {"inc", "my dir"},
       " \\\n\t -I$(call quote_path,inc) \\\n\t -I$(call quote_path,my\\ dir)"},
      {ToolchainFlag::_isystem, LineOutputMethod::newLine, {"a", "$(SDK)/b"},
       " \\\n\t -isystem $(call quote_path,a) -isystem $(call quote_path,$(SDK)/b)"},
      {ToolchainFlag::_L, LineOutputMethod::inPlace, {"lib,x"},
       " -L$(call quote_path,lib$(comma)x)"},
      {ToolchainFlag::_Wl, LineOutputMethod::inPlace, {"--as-needed"}, " -Wl,--as-needed"},
      {ToolchainFlag::any, LineOutputMethod::inPlace, {"-O2", "-include my.h"},
       " -O2 -include my.h"},
      {ToolchainFlag::any, LineOutputMethod::inPlace, {}, ""},
  };
  for (const auto& c : cases) {
    std::string f;
    EXPECT_TRUE(OutputFlags(f, c.flag, c.items, c.method));
    EXPECT_EQ(f, c.expected);
  }
}

// A line break would end the line being written and leave the rest of the flag to be read as
// makefile text. The bad item is skipped, the others are still written, and the false result with
// its log line tells the caller that something was left out.
TEST(OutputFlags, LineBreakIsRefused) {
  std::string f;
  CollectingLogSink log;
  EXPECT_FALSE(OutputFlags(f, ToolchainFlag::_D, {"A", "B\nall:;rm -rf /", "C"},
                           LineOutputMethod::inPlace, &log));
  EXPECT_EQ(f, " -DA -DC");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("line break"), std::string::npos);
}

TEST(OutputLibraries, Table) {
  // A bare name loses its lib prefix and shared library extension and goes through _L on its own
  // continuation line, so libfoo.so and foo give the same text. A .a or .o entry is a file to link
  // as it stands: it keeps its full name, goes through quote_path and stays on the current line.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"libfoo.so"}, " \\\n\t$(call _L,foo)"},
      {{"foo"}, " \\\n\t$(call _L,foo)"},
      {{"libbar.SO"}, " \\\n\t$(call _L,bar)"},  // extensions ignore case everywhere
      {{"libz.dylib"}, " \\\n\t$(call _L,z)"},
      {{"../lib/libx.a", "obj/y.o"}, " $(call quote_path,../lib/libx.a) $(call quote_path,obj/y.o)"},
      {{"my lib.a"}, " $(call quote_path,my\\ lib.a)"},
      // Names are text, and _L quotes its option for the shell.
      {{"$(shell x).a"}, " $(call quote_path,$$$(lparen)shell\\ x$(rparen).a)"},
      {{"`x`;y"}, " \\\n\t$(call _L,`x`;y)"},
      {{"m", "pthread"}, " \\\n\t$(call _L,m) \\\n\t$(call _L,pthread)"},
  };
  for (const auto& [libs, expected] : cases) {
    std::string f;
    OutputLibraries(f, libs);
    EXPECT_EQ(f, expected);
  }
}

// ---- linker split ----

TEST(LinkerSplit, DriverOptionsStayOutOfWl) {
  // False marks an option the compiler driver must see itself, because it acts on it, as with
  // -pthread, or because the option already carries -Wl. True marks one that has to be wrapped to
  // reach the linker.
  const std::pair<const char*, bool> cases[] = {
      {"-static-libstdc++", false}, {"-shared", false},    {"-Wl,--as-needed", false},
      {"-pthread", false},          {"-fsanitize=address", false},
      {"-flto", false},             {"-flto=auto", false}, {"-fopenmp", false},
      {"-m32", false},              {"-m64", false},       {"-L/opt/lib", false},
      {"-lm", false},               {"--no-undefined", true},
      {"-rpath=/x", true},          {"--gc-sections", true}, {"-Bstatic", true},
  };
  for (const auto& [option, linkerOnly] : cases)
    EXPECT_EQ(IsLinkerOnlyFlag(option), linkerOnly) << option;
  // The size is pinned, so adding or removing a driver flag fails here until the number is changed
  // as well.
  EXPECT_EQ(driverLinkFlags().size(), 15u);
}

TEST(LinkerSplit, Output) {
  std::string f;
  // Options for the driver come first in their given order, then the linker's own are gathered
  // into one -Wl word. That is why --no-undefined, first in the input, ends up behind -lm.
  EXPECT_TRUE(OutputLinkerOptions(
      f, {"--no-undefined", "-shared", "-Wl,-z,now", "--gc-sections", "-pthread", "-lm"}));
  EXPECT_EQ(f, " -shared -Wl,-z,now -pthread -lm -Wl,--no-undefined,--gc-sections");
  f.clear();
  EXPECT_TRUE(OutputLinkerOptions(f, {"-static-libstdc++"}));
  EXPECT_EQ(f, " -static-libstdc++");
  f.clear();
  // The dollar is doubled for make and the word is single-quoted for the shell, so the linker
  // receives a literal $ORIGIN, which the dynamic loader resolves at run time.
  EXPECT_TRUE(OutputLinkerOptions(f, {"-rpath=$ORIGIN/lib"}));
  EXPECT_EQ(f, " '-Wl,-rpath=$$ORIGIN/lib'");
}

TEST(MakefileNames, MakefileAndTarget) {
  // A null configuration drops the -Debug part. The makefile name is a plain file name with its
  // space unescaped, whereas the target name is make text with $(OUT) still to be expanded, and
  // $(LP) in front for types 2 and 3.
  std::string debug = "Debug";
  EXPECT_EQ(GetMakefileName("my app", &debug), "my app-Debug.Makefile");
  EXPECT_EQ(GetMakefileName("app", nullptr), "app.Makefile");
  EXPECT_EQ(GetMakefileTargetFileName(1, "app"), "app$(OUT)");
  EXPECT_EQ(GetMakefileTargetFileName(2, "foo"), "$(LP)foo$(OUT)");
  EXPECT_EQ(GetMakefileTargetFileName(3, "foo"), "$(LP)foo$(OUT)");
}

// ---- real make ----

// Escaped names and quoted flags must survive GNU make and the shell:
// every file is found, and a define with a shell separator reaches the
// program as one argument.
TEST(MakeTextWithRealMake, EscapedNamesAndQuotedFlags) {
  vide::testing::TempDir tmp;
  const std::vector<std::string> names = {"my file.c", "a#1.c", "c,d.c", "p(1).c", "q\"x&y.c",
                                          "it's.c"};
  // Make stops at a prerequisite that has no rule and does not exist, so with these files in place
  // its exit code tests the escaping. Each temporary stream closes at the end of its statement,
  // which puts the contents on disk before make runs.
  for (const auto& n : names) std::ofstream(tmp.path() / n) << "x\n";
  // The escaped names refer to these variables. The space sits between two empty references
  // because make strips blanks at the start of a value.
  std::string mk =
      "comma := ,\nequals := =\nlparen := (\nrparen := )\nempty :=\nspace := $(empty) $(empty)\n";
  std::vector<std::string> entries;
  for (const auto& n : names) entries.push_back(EscapeNameForMake(n));
  std::map<std::string, int> diffs;
  OutputFileList(mk, "SOURCES", entries, diffs);
  mk += "FLAGS =";
  OutputFlags(mk, ToolchainFlag::_D, {"X=1;touch pwned", "MSG=a b", "H=#1", "P=$HOME"},
              LineOutputMethod::inPlace);
  // printf repeats its format for each argument, so a flag that arrives whole gives one line in
  // flags.txt and a flag split by the shell gives more.
  mk += "\n\nall: $(SOURCES)\n\t@printf '%s\\n' $(FLAGS) > flags.txt\n";
  std::ofstream(tmp.path() / "Makefile") << mk;
  auto r = vide::testing::Run({"make", "-s"}, tmp.path());
  ASSERT_EQ(r.exitCode, 0) << r.output << "\n" << mk;
  // The file would appear if the semicolon in the first define reached the shell unquoted and
  // ended the printf command.
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "pwned"));
  // $HOME comes out literally: make reduces the doubled dollar to one, and the single quotes keep
  // the shell from expanding it.
  EXPECT_EQ(vide::testing::ReadFile(tmp.path() / "flags.txt"),
            "-DX=1;touch pwned\n-DMSG=a b\n-DH=#1\n-DP=$HOME\n");
}

}  // namespace

// The generator refuses a table that breaks the lookup order instead of sorting it.
#include "tests/bindings/bindtest.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vardo::bindtest {
namespace {

namespace fs = std::filesystem;

const char* kHeader = "init\tgroup\tclass\tkind\tname\taccess\n";

// A small, well-ordered table; each case changes it in one place.
const char* kGood =
    "Vx\tbase\tString\tclass\tString\t-\n"
    "Vx\tbase\tchar\tclass\tchar\t-\n"
    "Vx\tcom\tArray\tclass\tArray\t-\n"
    "Vx\tcom\tArray\tvirtual\tGetCount\t-\n"
    "Vx\tcom\tArray\tmethod\tTakeOut\t-\n"
    "Vx\tcom\tArray\tproperty\tsize\tset,get\n"
    "Vx\tcom\tArray\tconversion\tchar *\tget\n"
    "Vx\tcom\tModule\tclass\tModule\t-\n"
    "Vx\tsys\tFile\tclass\tFile\t-\n"
    "Vx\tcom\t-\tfunction\tPrint\t-\n"
    "Vx\tcom\t-\tfunction\tlog2i\t-\n"
    "Vx\tsys\t-\tfunction\tGetExtension\t-\n"
    "Vx\tcom\tbyte\tunwritten-class\tbyte\t-\n";

// Each test gets a fresh temporary folder for the generator's input and output. Within one test,
// every Generate call overwrites exports.tsv in that folder.
class Generator : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the string must be writable and dir can be taken
    // from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "vardo-bindgen-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::ofstream(dir / "ctypes.tsv") << "# none\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Exit code of the generator on `rows`; its error text goes to `error`.
  int Generate(const std::string& rows, std::string* error = nullptr) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the generator reads it.
    std::ofstream(dir / "exports.tsv") << kHeader << rows;
    int code = 0;
    RunTool({VARDO_PYTHON, VARDO_SOURCE_ROOT "/bindings/gen_bindings.py", "--data", (dir / "exports.tsv").string(),
             "--types", (dir / "ctypes.tsv").string(), "--lib", "t", "--inits", "Vx", "--out", (dir / "out").string()},
            &code, error);
    return code;
  }

  // Changes the first occurrence only. A fragment that is not in the table fails the test, since
  // the case would otherwise run on the unchanged good rows.
  static std::string Replace(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  fs::path dir;
};

TEST_F(Generator, AcceptsAnOrderedTable) {
  ASSERT_EQ(Generate(kGood), 0);
  for (const char* f : {"t.h", "t_tables.c", "t.map", "t.manifest"}) EXPECT_TRUE(fs::exists(dir / "out" / f)) << f;
  // Array_getCount_vTblID is expected under number 1: it first differs from Array_get_size at C
  // (0x43) against _ (0x5F), so the capital sorts first.
  std::ifstream manifest(dir / "out" / "t.manifest");
  std::stringstream s;
  s << manifest.rdbuf();
  // Byte order: upper case first, underscores between.
  EXPECT_NE(s.str().find("1\tArray_getCount_vTblID\tvTblID\tVx\n"), std::string::npos) << s.str();
  // This search and the next start at the tab after the number, so they check name, family and
  // initializer but not the position.
  EXPECT_NE(s.str().find("\t_print\tfunction\tVx\n"), std::string::npos);
  EXPECT_NE(s.str().find("\tArray_to_char_ptr\tto\tVx\n"), std::string::npos);
}

// Byte order puts capitals before small letters, so String (S is 0x53) belongs before char (c is
// 0x63), and Print before log2i. The class groups run base, com, sys, so a sys function ahead of a
// com one is refused. Properties size and Size collide because lowering the first letter gives
// property_Array_size for both.
TEST_F(Generator, RefusesEachTranscriptionSlip) {
  const std::string good = kGood;
  struct Case {
    const char* what;
    std::string rows;
    const char* message;
  } cases[] = {
      {"classes out of byte order", Replace(good, "Vx\tbase\tString\tclass\tString\t-\nVx\tbase\tchar\tclass\tchar\t-\n",
                                            "Vx\tbase\tchar\tclass\tchar\t-\nVx\tbase\tString\tclass\tString\t-\n"),
       "exports.tsv:3: class \"String\" is not in byte order after \"char\""},
      {"methods out of byte order",
       Replace(good, "Vx\tcom\tArray\tvirtual\tGetCount\t-\nVx\tcom\tArray\tmethod\tTakeOut\t-\n",
               "Vx\tcom\tArray\tmethod\tTakeOut\t-\nVx\tcom\tArray\tvirtual\tGetCount\t-\n"),
       "method \"GetCount\" of \"Array\" is not in byte order after \"TakeOut\""},
      {"method after a property",
       Replace(good, "Vx\tcom\tArray\tconversion\tchar *\tget\n",
               "Vx\tcom\tArray\tconversion\tchar *\tget\nVx\tcom\tArray\tmethod\tZap\t-\n"),
       "after the properties"},
      {"member away from its class", Replace(good, "Vx\tcom\tModule\tclass\tModule\t-\n",
                                             "Vx\tcom\tModule\tclass\tModule\t-\nVx\tcom\tArray\tmethod\tZap\t-\n"),
       "does not follow its class row"},
      {"class group resumed", Replace(good, "Vx\tsys\tFile\tclass\tFile\t-\n",
                                      "Vx\tsys\tFile\tclass\tFile\t-\nVx\tcom\tZ\tclass\tZ\t-\n"),
       "class group \"com\" resumed"},
      {"function groups out of the class groups' order",
       Replace(good, "Vx\tcom\t-\tfunction\tPrint\t-\nVx\tcom\t-\tfunction\tlog2i\t-\nVx\tsys\t-\tfunction\tGetExtension\t-\n",
               "Vx\tsys\t-\tfunction\tGetExtension\t-\nVx\tcom\t-\tfunction\tPrint\t-\n"),
       "out of the class groups' order"},
      {"functions out of byte order",
       Replace(good, "Vx\tcom\t-\tfunction\tPrint\t-\nVx\tcom\t-\tfunction\tlog2i\t-\n",
               "Vx\tcom\t-\tfunction\tlog2i\t-\nVx\tcom\t-\tfunction\tPrint\t-\n"),
       "function \"Print\" is not in byte order after \"log2i\""},
      {"class after the functions", good + "Vx\tsys\tZip\tclass\tZip\t-\n", "unwritten exports come after"},
      {"unknown accessor set", Replace(good, "size\tset,get", "size\tget,set"), "property accessors must be one of"},
      {"two names formed alike", Replace(good, "Vx\tcom\tArray\tconversion\tchar *\tget\n",
                                         "Vx\tcom\tArray\tconversion\tchar *\tget\nVx\tcom\tArray\tproperty\tSize\tget\n"),
       "export \"property_Array_size\" formed twice"},
      {"a cell missing", Replace(good, "Vx\tbase\tchar\tclass\tchar\t-\n", "Vx\tbase\tchar\tclass\tchar\n"),
       "exports.tsv:3: expected 6 tab-separated cells"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after one fails; the what text tells
  // them apart.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_NE(Generate(c.rows, &error), 0) << c.what;
    // A nonzero exit code alone proves too little, as RunTool also gives -1 for a tool that did
    // not start. The message shows that the intended rule refused the table.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace vardo::bindtest

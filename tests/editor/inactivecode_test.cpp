// Which lines of C code the editor dims as left out by the preprocessor,
// checked against gcc's own preprocessor: nothing gcc keeps is ever dimmed,
// whatever the macros the file cannot know are, and where the file decides
// everything, exactly what gcc drops is dimmed.
#include "editor/inactivecode.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vide {
namespace {

// One snippet and what is expected of it. Lines are numbered by their index in the list, so the
// dimmed numbers count the directives too: nested in if 0, the inner #ifdef and #endif are
// expected dimmed along with the code between them.
struct Case {
  // Labels a failure, and the gcc test also compares it to skip one case, so renaming "stray
  // directives" here means renaming it there.
  const char* name;
  std::vector<std::string> lines;  // "@" stands for a line of code of its own
  std::set<int> dimmed;            // 0-based
  std::vector<std::string> unknown;  // macros only the headers or the options could define
  // Only read when no macro is unknown. It is false where gcc can decide something the editor
  // leaves open, such as __has_include.
  bool exact = true;               // gcc drops exactly the dimmed code lines
};

// Numbering each code line makes it findable in gcc's output: "#if 0", "@", "#endif", "@" becomes
// a text whose code lines are line1 and line3.
std::string Source(const Case& c) {
  std::string text;
  for (std::size_t i = 0; i < c.lines.size(); ++i)
    text += (c.lines[i] == "@" ? "line" + std::to_string(i) : c.lines[i]) + "\n";
  return text;
}

std::set<int> Dimmed(const std::string& text) {
  std::set<int> lines;
  for (const auto& [first, last] : InactiveLines(text))
    for (int l = first; l <= last; ++l) lines.insert(l);
  return lines;
}

// Both tests run over this one table: the first holds the editor to the dimmed sets, the second
// holds those sets to gcc. A wrong expectation therefore fails too, not only a wrong editor.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"if 0", {"#if 0", "@", "#endif", "@"}, {1}, {}},
      {"another platform, Linux and the rest",
       {"#ifdef _WIN32", "@", "#elif defined(__linux__)", "@", "#else", "@", "#endif"}, {1, 5}, {}},
      {"a macro of a header decides nothing",
       {"#ifdef HAVE_UNISTD_H", "@", "#else", "@", "#endif"}, {}, {"HAVE_UNISTD_H"}},
      {"an undecided branch, then one sure to be taken",
       {"#if defined(HAVE_X)", "@", "#elif defined(__linux__)", "@", "#else", "@", "#endif"}, {5}, {"HAVE_X"},
       false},
      {"nested in if 0", {"#if 0", "#ifdef __linux__", "@", "#endif", "#endif", "@"}, {1, 2, 3}, {}},
      {"the file's own definitions",
       {"#define FEATURE 2", "#if FEATURE > 1 && !defined(_MSC_VER)", "@", "#else", "@", "#endif", "#undef FEATURE",
        "#ifdef FEATURE", "@", "#endif"},
       {4, 8}, {}},
      {"a header guard around a platform test",
       {"#ifndef GUARD_H", "#define GUARD_H", "#if defined(_WIN32) || defined(__APPLE__)", "@", "#endif", "@",
        "#endif"},
       {3}, {"GUARD_H"}, false},
      {"comments and continued lines",
       {"/* #if 0", "*/", "#if \\", "  0", "@", "#endif", "#if 1 // 0", "@", "#endif", "  #  if /* 1 */ 0", "@",
        "  #  endif"},
       {4, 10}, {}},
      {"tests the editor cannot make", {"#if __has_include(<stdio.h>)", "@", "#else", "@", "#endif"}, {}, {}, false},
      {"a taken branch leaves the rest out", {"#if 1", "@", "#elif 1", "@", "#else", "@", "#endif"}, {3, 5}, {}},
      {"arithmetic", {"#if (1 << 4) == 16 && 10 / 3 == 3 && -1 < 0 && 0x10 == 16 && 'A' == 65 && (2 ? 1 : 0)", "@",
                      "#else", "@", "#endif"}, {3}, {}},
      {"an unknown name compared", {"#if FOO == 0 || BAR", "@", "#endif"}, {}, {"FOO", "BAR"}},
      {"a short cut past an unknown", {"#if 0 && FOO", "@", "#endif", "#if 1 || FOO", "@", "#endif"}, {1}, {"FOO"}},
      {"a definition in an undecided branch is undecided",
       {"#ifdef HAVE_X", "#define MODE 1", "#else", "#define MODE 2", "#endif", "#if MODE == 1", "@", "#endif"},
       {}, {"HAVE_X"}},
      {"stray directives", {"#endif", "#else", "@", "#elif 0", "@"}, {}, {}, false},
      {"a definition of the same macro", {"#define LEVEL 3", "#if LEVEL >= 3", "@", "#endif", "#define LEVEL 1",
                                          "#if LEVEL >= 3", "@", "#endif"}, {6}, {}},
  };
  return cases;
}

TEST(InactiveCode, TheDimmedLines) {
  for (const Case& c : Cases()) EXPECT_EQ(Dimmed(Source(c)), c.dimmed) << c.name;
}

// The code lines gcc leaves out of the file with these macros defined.
std::set<int> DroppedByGcc(const Case& c, const QStringList& defines, QString* error) {
  // -E stops after preprocessing, -P leaves out the line markers, and -x c is needed because
  // standard input has no file extension to tell the language.
  QProcess gcc;
  QStringList args = {"-E", "-P", "-x", "c", "-"};
  // -D with a bare name defines the macro as 1, so FOO == 0 is false whenever FOO is among the
  // defines.
  for (const QString& d : defines) args << "-D" + d;
  gcc.start("gcc", args);
  if (!gcc.waitForStarted(30000)) {
    *error = "gcc did not start";
    return {};
  }
  gcc.write(QByteArray::fromStdString(Source(c)));
  // gcc reads up to the end of its input, so without closing the channel it would wait for more
  // until the timeout.
  gcc.closeWriteChannel();
  if (!gcc.waitForFinished(60000) || gcc.exitCode() != 0) {
    *error = QString::fromUtf8(gcc.readAllStandardError());
    return {};
  }
  const QString out = QString::fromUtf8(gcc.readAllStandardOutput());
  std::set<int> dropped;
  for (std::size_t i = 0; i < c.lines.size(); ++i)
    if (c.lines[i] == "@" && !out.contains(QString("line%1").arg(i))) dropped.insert(static_cast<int>(i));
  return dropped;
}

TEST(InactiveCode, NeverDimsWhatGccKeeps) {
  for (const Case& c : Cases()) {
    if (c.name == std::string("stray directives")) continue;  // gcc refuses the file
    SCOPED_TRACE(c.name);
    // Directives never reach gcc's output, so only the code lines can be compared: {1, 2, 3} of
    // the nested case shrinks to {2}.
    std::set<int> dimmedCode;
    for (int l : c.dimmed)
      if (c.lines[static_cast<std::size_t>(l)] == "@") dimmedCode.insert(l);
    // Every combination of the macros the file cannot know.
    const std::size_t combinations = std::size_t(1) << c.unknown.size();
    // Each bit stands for one macro: FOO and BAR give four runs, where bits 2 defines BAR alone.
    // With nothing unknown the loop still runs once, without defines.
    for (std::size_t bits = 0; bits < combinations; ++bits) {
      QStringList defines;
      for (std::size_t i = 0; i < c.unknown.size(); ++i)
        if (bits & (std::size_t(1) << i)) defines << QString::fromStdString(c.unknown[i]);
      QString error;
      const std::set<int> dropped = DroppedByGcc(c, defines, &error);
      // A failed run returns an empty set, which would read as gcc keeping everything, so the test
      // stops here.
      ASSERT_TRUE(error.isEmpty()) << error.toStdString();
      for (int l : dimmedCode) {
        EXPECT_TRUE(dropped.count(l)) << "line " << l << " with " << defines.join(' ').toStdString();
      }
      if (c.exact && c.unknown.empty()) {
        EXPECT_EQ(dropped, dimmedCode);
      }
    }
  }
}

}  // namespace
}  // namespace vide

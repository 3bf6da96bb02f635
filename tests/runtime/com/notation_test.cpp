/*
 * Checks that objects of registered classes survive writing to JSON and VXON text and reading
 * back, and that bad input is refused with a usable message. Small classes describe their members
 * once through a ClassBuilder; writing follows that description in order, and reading uses it to
 * convert values and call setters. FullSample fills an object by hand and two fixed texts hold its
 * expected form, so its values, the registration order and both texts must change in step. Later
 * tests cover name lookup, inheritance and files in a temporary directory. Class descriptions are
 * function-local statics, registered on first use.
 */
#include "runtime/com/notation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "runtime/com/types.h"
#include "runtime/sys/atomicfile.h"

namespace com = vardo::com;
using com::Notation;
using com::SetBool;

namespace {

// The gap before 7 keeps a value apart from its position in the list: highContrast is the third
// name, but a document that gives it as a number must say 7, not 2.
enum class Shade { light = 0, dark = 1, highContrast = 7 };

// Found by argument-dependent lookup from the codecs: declared in the enum's own namespace.
const com::EnumInfo& EnumInfoOf(Shade) {
  // The static reference makes registration run once, on the first call. Later calls return the
  // same object, which a lookup test relies on when it compares addresses.
  static const com::EnumInfo& info = com::RegisterEnum<Shade>(
      "Shade", {{"light", Shade::light}, {"dark", Shade::dark}, {"highContrast", Shade::highContrast}});
  return info;
}

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Point has no Class() member, unlike the other classes here, so its description is built by a
// free function and must be registered before a property of type Point is used. The order x, y is
// also the order in the written text.
const com::ClassInfo& PointClass() {
  static const com::ClassInfo& info =
      com::ClassBuilder<Point>("TestPoint").Member("x", &Point::x).Member("y", &Point::y).Register();
  return info;
}

// An element written as a plain string when it has nothing but a name.
struct Entry {
  // The name and the weight together decide the written form: {"plain", no weight} becomes the
  // bare text "plain", while {"heavy", 2} becomes an object with both keys.
  std::string name;
  std::optional<int> weight;
  static const com::ClassInfo& Class() {
    static const com::ClassInfo& info =
        com::ClassBuilder<Entry>("TestEntry")
            .Member("name", &Entry::name)
            .Member("weight", &Entry::weight, com::whenPresent)
            .TextForm(
                [](const Entry& e) -> std::optional<std::string> {
                  // Returning no text makes the writer fall back to the object form. Without this
                  // test a weight would be lost, since the text form carries the name alone.
                  if (e.weight) return std::nullopt;
                  return e.name;
                },
                [](Entry& e, std::string_view s) {
                  // Copies the characters, because the view does not own them. Only the name is
                  // set here, so an entry read from a plain text keeps its default of no weight.
                  e.name = std::string(s);
                  return true;
                })
            .Register();
    return info;
  }
};

struct Inner {
  std::string label;
  // The third state lets a document tell "not given" from an explicit false: unset is the default
  // and is left out, while false_ is written.
  SetBool flag = SetBool::unset;
  static const com::ClassInfo& Class() {
    static const com::ClassInfo& info = com::ClassBuilder<Inner>("TestInner")
                                            .Member("label", &Inner::label)
                                            .Member("flag", &Inner::flag, com::whenNotDefault)
                                            .Register();
    return info;
  }
};

// Holds one property of about every kind the codecs handle: numbers, enumerations, texts, lists,
// owned objects, computed and one-way properties. The unique_ptr members make it movable but not
// copyable.
struct Sample {
  int count = 0;
  double ratio = 0.0;
  float size = 0.0f;
  bool enabled = false;
  SetBool debug = SetBool::unset;
  Shade shade = Shade::light;
  std::string title;
  std::int64_t stamp = 0;
  Point origin;
  std::vector<Entry> entries;
  std::vector<std::unique_ptr<Inner>> children;
  // Counts calls of setPath and setDirs, so a test can tell that reading went through the setters.
  // It is not registered and therefore does not appear in documents; setInner and setBoost do not
  // raise it.
  int setterCalls = 0;

  const std::optional<std::string>& path() const { return path_; }
  void setPath(std::optional<std::string_view> p) {
    ++setterCalls;
    // Stores an owned copy of the viewed text and folds the empty text into null. An empty path
    // therefore fails pathIsSet and is left out when written.
    path_ = p && !p->empty() ? std::optional<std::string>(std::string(*p)) : std::nullopt;
  }
  bool pathIsSet() const { return path_.has_value(); }

  const std::optional<std::vector<std::string>>& dirs() const { return dirs_; }
  void setDirs(std::optional<std::vector<std::string>> d) {
    ++setterCalls;
    // An empty list becomes null, so dirs() yields either null or a list with at least one
    // element.
    if (d && d->empty()) d.reset();
    dirs_ = std::move(d);
  }

  const Inner* inner() const { return inner_.get(); }
  void setInner(std::unique_ptr<Inner> i) { inner_ = std::move(i); }

  // Write-only: turns the count up.
  void setBoost(SetBool b) {
    if (com::IsTrue(b)) count = 100;
  }

  static const com::ClassInfo& Class() {
    // The order of these calls is the order of keys in the written text, so moving a line breaks
    // both expected texts. The optional last argument decides whether a value is written at all; a
    // property without one, such as count, is written even when zero. An alias is accepted on
    // reading, but the text is written under the main name.
    static const com::ClassInfo& info =
        com::ClassBuilder<Sample>("TestSample")
            .WriteOnly("boost", &Sample::setBoost)
            .Member("count", &Sample::count)
            .Member("ratio", &Sample::ratio)
            .Member("size", &Sample::size)
            .Member("enabled", &Sample::enabled)
            .Member("debug", &Sample::debug, com::whenNotDefault)
            .Member("shade", &Sample::shade)
            .Property("path", &Sample::path, &Sample::setPath, &Sample::pathIsSet)
            .Member("title", &Sample::title, com::whenNotEmpty)
            .Property("dirs", &Sample::dirs, &Sample::setDirs, com::whenNotEmpty)
            .Property("inner", &Sample::inner, &Sample::setInner, com::whenPresent)
            .Member("stamp", &Sample::stamp)
            .Property(
                "origin", [](const Sample& s) -> const Point& { return s.origin; },
                [](Sample& s, Point p) { s.origin = p; })
            .Member("entries", &Sample::entries, com::whenNotEmpty)
            .Member("children", &Sample::children, com::whenNotEmpty)
            .ReadOnly("twice", [](const Sample& s) { return s.count * 2; })
            .Alias("oldPath", "path")
            .Alias("folders", "dirs")
            .Register();
    return info;
  }

 private:
  std::optional<std::string> path_;
  std::optional<std::vector<std::string>> dirs_;
  std::unique_ptr<Inner> inner_;
};

// Registered before any test looks TestPoint up by type.
const bool pointRegistered = (PointClass(), true);

// Gives values that differ from the defaults, so that a property lost on the way shows up as a
// difference. The second child entry is the exception in part: its flag stays unset to show that
// it is left out inside a nested object too.
Sample FullSample() {
  Sample s;
  s.count = 3;
  s.ratio = 0.2;
  s.size = 12.0f;
  s.enabled = true;
  s.debug = SetBool::false_;
  s.shade = Shade::highContrast;
  s.setPath("src/main.vx");
  // Mixes characters that need an escape (tab, quote, backslash) with a two-byte UTF-8 character
  // that must come out unescaped.
  s.title = "Tab\t\"quoted\" \\ and \xC3\xA9";
  s.setDirs(std::vector<std::string>{"a", "b c"});
  auto inner = std::make_unique<Inner>();
  inner->label = "in";
  inner->flag = SetBool::true_;
  s.setInner(std::move(inner));
  // Needs more than 32 bits, so a conversion through a narrower integer would change the digits.
  s.stamp = 1700000000123;
  s.origin = {4, -5};
  s.entries.push_back({"plain", std::nullopt});
  s.entries.push_back({"heavy", 2});
  s.children.push_back(std::make_unique<Inner>());
  s.children.back()->label = "kid";
  return s;
}

// Expected JSON of FullSample. In the raw literal \t and \" stay as two characters each, which is
// what the writer must emit; the two UTF-8 bytes sit in an ordinary literal because a raw one
// would not turn \xC3 into a byte. The last key, twice, is computed from count: 3 * 2 = 6. The kid
// has no flag because it is unset, and boost is missing because it cannot be read from the object.
const char* const kSampleJSON = R"({
  "count": 3,
  "ratio": 0.2,
  "size": 12.0,
  "enabled": true,
  "debug": false,
  "shade": "highContrast",
  "path": "src/main.vx",
  "title": "Tab\t\"quoted\" \\ and )"
                                "\xC3\xA9"
                                R"(",
  "dirs": [
    "a",
    "b c"
  ],
  "inner": {
    "label": "in",
    "flag": true
  },
  "stamp": 1700000000123,
  "origin": {
    "x": 4,
    "y": -5
  },
  "entries": [
    "plain",
    {
      "name": "heavy",
      "weight": 2
    }
  ],
  "children": [
    {
      "label": "kid"
    }
  ],
  "twice": 6
})";

// Same content in VXON: keys and the enumeration name stand without quotes, while texts keep
// theirs. Layout, numbers and escapes match the JSON form.
const char* const kSampleVXON = R"({
  count: 3,
  ratio: 0.2,
  size: 12.0,
  enabled: true,
  debug: false,
  shade: highContrast,
  path: "src/main.vx",
  title: "Tab\t\"quoted\" \\ and )"
                                "\xC3\xA9"
                                R"(",
  dirs: [
    "a",
    "b c"
  ],
  inner: {
    label: "in",
    flag: true
  },
  stamp: 1700000000123,
  origin: {
    x: 4,
    y: -5
  },
  entries: [
    "plain",
    {
      name: "heavy",
      weight: 2
    }
  ],
  children: [
    {
      label: "kid"
    }
  ],
  twice: 6
})";

TEST(ObjectNotation, WritesEveryPropertyInRegistrationOrder) {
  Sample s = FullSample();
  EXPECT_EQ(com::WriteJSONObject(s), kSampleJSON);
  EXPECT_EQ(com::WriteVXONObject(s), kSampleVXON);
}

// Writes, reads and writes again, then compares the two texts byte by byte. The document contains
// the read-only key twice; reading it must give no warning, and the second text shows it again
// because it is computed from the restored count.
TEST(ObjectNotation, RoundTripIsByteStable) {
  for (Notation n : {Notation::json, Notation::vxon}) {
    SCOPED_TRACE(n == Notation::json ? "json" : "vxon");
    Sample s = FullSample();
    std::string first = com::WriteObject(Sample::Class(), &s, n);
    com::ReadReport report;
    std::unique_ptr<Sample> back = com::GetObject<Sample>(first, n, &report);
    ASSERT_TRUE(back) << report.message;
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_EQ(com::WriteObject(Sample::Class(), back.get(), n), first);
    EXPECT_EQ(back->origin, (Point{4, -5}));
    ASSERT_EQ(back->entries.size(), 2u);
    EXPECT_EQ(back->entries[0].name, "plain");
    EXPECT_EQ(back->entries[1].weight, 2);
  }
}

// Numbers, enabled, shade and origin have no condition, so they appear with zero or default
// values. Properties with a condition vanish from a fresh object, as does path, which has its own
// set test.
TEST(ObjectNotation, LeavesOutPropertiesWhoseSetTestIsFalse) {
  Sample s;  // nothing set: path, title, dirs, inner, entries, children, debug are left out
  EXPECT_EQ(com::WriteJSONObject(s),
            "{\n  \"count\": 0,\n  \"ratio\": 0.0,\n  \"size\": 0.0,\n  \"enabled\": false,\n"
            "  \"shade\": \"light\",\n  \"stamp\": 0,\n  \"origin\": {\n    \"x\": 0,\n    \"y\": 0\n  },\n"
            "  \"twice\": 0\n}");
  s.setPath("");  // the setter stores null: still left out
  EXPECT_EQ(com::WriteVXONObject(s).find("path"), std::string::npos);
}

// One document reaches path and dirs through their old names, which gives two setter calls. The
// boost key raises count to 100, so twice is then written as 200, not as the 99 in the input. Only
// the key that no property or alias claims is listed as unknown.
TEST(ObjectNotation, ReadsThroughSettersAliasesAndWriteOnlyProperties) {
  com::ReadReport report;
  auto s = com::GetObject<Sample>(
      "{ oldPath: \"legacy/p\", folders: [\"x\"], boost: true, twice: 99, unknownKey: [1, {}], }",
      Notation::vxon, &report);
  ASSERT_TRUE(s) << report.message;
  EXPECT_EQ(s->path(), "legacy/p");
  EXPECT_EQ(s->dirs(), (std::vector<std::string>{"x"}));
  EXPECT_EQ(s->setterCalls, 2);
  EXPECT_EQ(s->count, 100);  // boost, write-only; twice is read-only and not set
  EXPECT_EQ(report.unknownKeys, (std::vector<std::string>{"unknownKey"}));
  std::string out = com::WriteVXONObject(*s);
  EXPECT_NE(out.find("path: \"legacy/p\""), std::string::npos);
  EXPECT_EQ(out.find("oldPath"), std::string::npos);
  EXPECT_EQ(out.find("folders"), std::string::npos);
  EXPECT_EQ(out.find("boost"), std::string::npos);
  EXPECT_NE(out.find("twice: 200"), std::string::npos);
}

// A value that does not fit costs only itself: its property keeps the default, a warning names the
// spot, and reading goes on with the next key. The index in dirs[1] is the position in the
// document; with the 7 dropped, "b" moves up from index 2 to 1. The inner object is still created
// although its only key was rejected.
TEST(ObjectNotation, SkipsValuesOfTheWrongTypeWithAWarning) {
  com::ReadReport report;
  auto s = com::GetObject<Sample>(
      R"({"count": "three", "ratio": 1.5, "shade": "purple", "dirs": ["a", 7, "b"], "inner": {"flag": 5}})",
      Notation::json, &report);
  ASSERT_TRUE(s) << report.message;
  EXPECT_EQ(s->count, 0);
  EXPECT_EQ(s->ratio, 1.5);
  EXPECT_EQ(s->shade, Shade::light);
  EXPECT_EQ(s->dirs(), (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(s->inner());
  EXPECT_EQ(s->inner()->flag, SetBool::unset);
  // Must stop the test on a mismatch, since the lines below index up to 3.
  ASSERT_EQ(report.warnings.size(), 4u);
  EXPECT_EQ(report.warnings[0], "count: expected an integer, found a text");
  EXPECT_EQ(report.warnings[1], "shade: unknown value name 'purple' of Shade");
  EXPECT_EQ(report.warnings[2], "dirs[1]: expected a text, found an integer");
  EXPECT_EQ(report.warnings[3], "inner.flag: value 5 is not one of SetBool");
}

// An enumeration accepts a name in any letter case or its numeric value, and SetBool also takes a
// JSON boolean. The number 1 is the trap: it selects the enumerator whose value is 1, which is
// false_, whereas the word true gives true_.
TEST(ObjectNotation, EnumerationsReadByNameIgnoringCaseByNumberAndAsBooleans) {
  struct Case {
    const char* text;
    Shade shade;
    SetBool debug;
  } cases[] = {
      {R"({"shade": "dark", "debug": true})", Shade::dark, SetBool::true_},
      {R"({"shade": "HIGHCONTRAST", "debug": "unset"})", Shade::highContrast, SetBool::unset},
      {R"({"shade": 7, "debug": 1})", Shade::highContrast, SetBool::false_},
      {R"({"shade": "light", "debug": false})", Shade::light, SetBool::false_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    com::ReadReport report;
    auto s = com::GetObject<Sample>(c.text, Notation::json, &report);
    ASSERT_TRUE(s) << report.message;
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_EQ(s->shade, c.shade);
    EXPECT_EQ(s->debug, c.debug);
  }
}

TEST(ObjectNotation, RefusesDocumentsThatDoNotParseCompletely) {
  struct Case {
    Notation notation;
    const char* text;
    // Line and column both count from 1. A premature end is reported one past the last character:
    // the third line of the second case has 14 characters, hence column 15. An unterminated text
    // or comment is reported where it opens, not where the input stops, and a bad escape at its
    // backslash.
    int line;
    int column;
    const char* message;
  } cases[] = {
      {Notation::json, "", 1, 1, "empty document"},
      {Notation::json, "{\n  \"count\": 3,\n  \"ratio\": 0.2", 3, 15, "unexpected end of the document, expected ',' or '}'"},
      {Notation::json, "{\"count\": 3,}", 1, 13, "unexpected '}', expected a key"},
      {Notation::json, "{count: 3}", 1, 2, "unexpected 'c', expected a key"},
      {Notation::json, "{\"count\": 3} // note", 1, 14, "unexpected text after the end of the document"},
      {Notation::json, "{\"shade\": dark}", 1, 11, "unexpected word 'dark'"},
      {Notation::json, "{\"title\": \"abc}", 1, 11, "unterminated text"},
      {Notation::json, "{\"title\": \"a\\qb\"}", 1, 13, "invalid escape '\\q'"},
      {Notation::json, "{\"count\": 012}", 1, 11, "invalid number (leading zero)"},
      {Notation::json, "{\"count\": 1e999}", 1, 11, "number out of range"},
      {Notation::json, "{\"count\": 3}}", 1, 13, "unexpected text after the end of the document"},
      {Notation::json, "[1, 2", 1, 6, "unexpected end of the document, expected ',' or ']'"},
      {Notation::json, "{\"title\": \"\\ud800\"}", 1, 12, "unpaired surrogate in \\u escape"},
      {Notation::vxon, "{\n  count: 3,\n  /* open comment\n", 3, 3, "unterminated comment"},
      {Notation::vxon, "{ count 3 }", 1, 9, "unexpected '3', expected ':'"},
      {Notation::vxon, "{ count: 3,, }", 1, 12, "unexpected ',', expected a key"},
      {Notation::vxon, "{ title: \"a\nb\" }", 1, 10, "unterminated text"},
      {Notation::vxon, "{ count: @ }", 1, 10, "unexpected '@', expected a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    com::ReadReport report;
    EXPECT_FALSE(com::GetObject<Sample>(c.text, c.notation, &report));
    // Guards the dereferences below: a refusal without a recorded error would otherwise read an
    // empty optional.
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->line, c.line);
    EXPECT_EQ(report.error->column, c.column);
    EXPECT_EQ(report.error->message, c.message);
    EXPECT_EQ(report.message, report.error->ToString());
  }
}

// Parsing has to finish before the first setter runs. Were values applied as they are met, count
// would already be 9 and path "changed" when the missing bracket is found. The text has 41
// characters, so its end is column 42.
TEST(ObjectNotation, AFailedParseLeavesTheObjectUntouched) {
  Sample s = FullSample();
  std::string before = com::WriteVXONObject(s);
  com::ReadReport report;
  // The first keys are fine; the document breaks later.
  EXPECT_FALSE(com::ReadObject(s, "{ count: 9, path: \"changed\", dirs: [ \"x\" ", Notation::vxon, &report));
  EXPECT_EQ(com::WriteVXONObject(s), before);
  EXPECT_EQ(report.message, "line 1, column 42: unexpected end of the document, expected ',' or ']'");
}

// This text parses, so the refusal comes from the step after parsing. Its message names the
// expected class and carries no line or column.
TEST(ObjectNotation, RefusesADocumentThatIsNotAnObject) {
  com::ReadReport report;
  EXPECT_FALSE(com::GetObject<Sample>("[1, 2]", Notation::json, &report));
  EXPECT_EQ(report.message, "the document is not an object of class TestSample");
}

TEST(ObjectNotation, RefusesDeepNestingInsteadOfOverflowingTheStack) {
  // Leaves all brackets open on purpose. The expected message shows that the depth limit stops the
  // parser before it reaches the end of the text, which would give a different error.
  std::string deep(100000, '[');
  com::ParseError e;
  EXPECT_FALSE(com::ParseJSON(deep, &e));
  EXPECT_EQ(e.message, "nesting too deep");
}

TEST(ObjectNotation, VXONReadsJSONAndItsOwnAdditions) {
  // Combines what VXON allows beyond JSON: line and block comments, keys and enumeration names
  // without quotes, and a comma after the last element. The same text must then fail as JSON,
  // while the JSON sample must pass as VXON.
  const char* vxon = R"(// settings
{
  /* block
     comment */
  count: 2,            // trailing comment
  "ratio": 0.5,
  shade: dark,
  dirs: [ "a", "b", ],
  entries: [ "e1", ],
}
)";
  com::ReadReport report;
  auto s = com::GetObject<Sample>(vxon, Notation::vxon, &report);
  ASSERT_TRUE(s) << report.message;
  EXPECT_EQ(s->count, 2);
  EXPECT_EQ(s->ratio, 0.5);
  EXPECT_EQ(s->shade, Shade::dark);
  EXPECT_EQ(s->dirs(), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(s->entries.size(), 1u);
  EXPECT_EQ(s->entries[0].name, "e1");
  // The same text is not JSON.
  EXPECT_FALSE(com::GetObject<Sample>(vxon, Notation::json, nullptr));
  // JSON is VXON.
  EXPECT_TRUE(com::GetObject<Sample>(kSampleJSON, Notation::vxon, nullptr));
}

// Compares the text as well as the value, because -0.0 equals 0.0 and a lost sign would pass the
// comparison of numbers. Whole values keep ".0", so 12.0 does not turn into the integer 12.
TEST(ObjectNotation, NumbersAreWrittenAsTheShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.2, "0.2"}, {0.1 + 0.2, "0.30000000000000004"}, {12.0, "12.0"}, {-0.0, "-0.0"},
      {1e21, "1e+21"}, {5e-324, "5e-324"}, {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(com::WriteJSONValue(com::Json(c.value)), c.text);
    std::optional<com::Json> back = com::ParseJSON(c.text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get<double>(), c.value);
  }
  Sample s;
  // As a double, 0.2f is about 0.200000003; writing it by way of the double would show those extra
  // digits.
  s.size = 0.2f;  // a float is written as the float's shortest text, not the double's
  EXPECT_NE(com::WriteJSONObject(s).find("\"size\": 0.2,"), std::string::npos);
  auto back = com::GetObject<Sample>(com::WriteJSONObject(s), Notation::json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size, 0.2f);
  // Large integers keep every digit.
  EXPECT_EQ(com::WriteJSONValue(*com::ParseJSON("[18446744073709551615, -9223372036854775808]")),
            "[\n  18446744073709551615,\n  -9223372036854775808\n]");
}

TEST(ObjectNotation, TextsKeepEveryCharacter) {
  std::string all;
  // Starts at 1 and so leaves out the zero byte. The bytes from 128 up do not form valid UTF-8 in
  // this order, yet they must come back unchanged in both notations.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  Sample s;
  s.title = all;
  for (Notation n : {Notation::json, Notation::vxon}) {
    std::string text = com::WriteObject(Sample::Class(), &s, n);
    auto back = com::GetObject<Sample>(text, n);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, all);
  }
  std::optional<com::Json> j = com::ParseJSON(R"(["\u00e9\u20ac\ud83d\ude00\/"])");
  ASSERT_TRUE(j);
  EXPECT_EQ((*j)[0].get<std::string>(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80/");
  EXPECT_EQ(com::WriteJSONValue(com::Json("\x01\x7F\n")), "\"\\u0001\\u007f\\n\"");
}

TEST(ObjectNotation, IndentStartsInnerLinesDeeper) {
  Inner in;
  in.label = "x";
  // The first line gets no indent because the caller has already placed it. With an indent of 1
  // the members stand at four spaces and the closing brace at two.
  EXPECT_EQ(com::WriteVXONObject(in, 1), "{\n    label: \"x\"\n  }");
  EXPECT_EQ(com::WriteVXONValue(com::Json::object()), "{}");
  // A key keeps its quotes in VXON when it contains a space or would read as a literal such as
  // true. The keys also stay in the order of the input, not sorted.
  EXPECT_EQ(com::WriteVXONValue(com::Json::parse(R"({"a b": [], "true": 1, "k": "v"})")),
            "{\n  \"a b\": [],\n  \"true\": 1,\n  k: \"v\"\n}");
}

TEST(ObjectNotation, MangledDocumentsAreReadOrRefusedNeverHalfRead) {
  // Deterministic mutations of a valid document: each result either parses
  // (and reads without crashing) or is refused with a position inside the text.
  const std::string original = std::string(kSampleVXON) + "\n// end\n";
  const char pieces[] = "{}[],:\"\\/*\n0-.eE+ax";
  // A fixed seed gives the same mutations on each run, so a failure can be repeated. The
  // multiplication wraps modulo 2^32, which is well defined for an unsigned type.
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    std::string text = original;
    int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) {
      // The modulo needs a text that is not empty, which is why an edit that erases everything is
      // followed by putting back a single "{".
      std::size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text.erase(at, 1 + next() % 8); break;
        // The "- 1" leaves out the terminating zero of the literal, so no zero byte is inserted.
        case 1: text.insert(at, 1, pieces[next() % (sizeof pieces - 1)]); break;
        default: text[at] = pieces[next() % (sizeof pieces - 1)]; break;
      }
      if (text.empty()) text = "{";
    }
    for (Notation n : {Notation::json, Notation::vxon}) {
      com::ReadReport report;
      // A new object for each attempt, since a mutated text that still parses may change it. After
      // a parse error it must still write exactly the sample text.
      Sample s = FullSample();
      bool ok = com::ReadObject(s, text, n, &report);
      if (report.error) {
        EXPECT_FALSE(ok);
        EXPECT_GE(report.error->line, 1);
        EXPECT_GE(report.error->column, 1);
        EXPECT_EQ(com::WriteVXONObject(s), kSampleVXON);
      }
    }
  }
}

struct Base {
  virtual ~Base() = default;
  int level = 1;
  static const com::ClassInfo& Class() {
    static const com::ClassInfo& info = com::ClassBuilder<Base>("TestBase").Member("level", &Base::level).Register();
    return info;
  }
};
struct Padding {
  char pad[24] = {};
};
// Only Base is named to the builder, and its properties come before those of Derived. Padding is
// not registered, so its bytes leave no trace in the document.
struct Derived : Padding, Base {
  std::string extra;
  static const com::ClassInfo& Class() {
    static const com::ClassInfo& info =
        com::ClassBuilder<Derived>("TestDerived").Base<Base>().Member("extra", &Derived::extra).Register();
    return info;
  }
};

TEST(ObjectModel, ADerivedClassHasItsBasePropertiesFirst) {
  Derived d;
  d.level = 4;
  d.extra = "e";
  EXPECT_EQ(com::WriteVXONObject(d), "{\n  level: 4,\n  extra: \"e\"\n}");
  auto back = com::GetObject<Derived>("{ level: 9, extra: \"f\" }", Notation::vxon);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->level, 9);
  EXPECT_EQ(back->extra, "f");
  EXPECT_TRUE(Derived::Class().IsDerivedFrom(Base::Class()));
  EXPECT_FALSE(Base::Class().IsDerivedFrom(Derived::Class()));
}

TEST(ObjectModel, ClassesAndPropertiesAreFoundByName) {
  // Registration happens inside the first call of Class(), so this must precede the lookup by
  // name. Otherwise the result would depend on which tests ran before.
  Sample::Class();
  const com::ClassInfo* cls = com::vSystem_FindClass("TestSample");
  ASSERT_EQ(cls, &Sample::Class());
  EXPECT_EQ(com::vSystem_FindClass("NoSuchClass"), nullptr);
  const com::PropertyInfo* p = com::vClass_FindProperty(cls, "dirs");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, com::PropertyKind::stringArray);
  // Property names are matched without regard to case. The addresses are compared because there is
  // one description object per enumeration.
  EXPECT_EQ(com::vClass_FindProperty(cls, "SHADE")->enumInfo, &EnumInfoOf(Shade{}));
  EXPECT_EQ(com::vClass_FindProperty(cls, "inner")->elementClass(), &Inner::Class());
  EXPECT_EQ(com::vClass_FindProperty(cls, "children")->kind, com::PropertyKind::objectArray);
  EXPECT_FALSE(com::vClass_FindProperty(cls, "boost")->hasGetter());
  EXPECT_FALSE(com::vClass_FindProperty(cls, "twice")->hasSetter());
  // A null class is a permitted argument and gives null, so a failed class lookup can be passed
  // straight on.
  EXPECT_EQ(com::vClass_FindProperty(nullptr, "x"), nullptr);

  Sample s = FullSample();
  EXPECT_EQ(p->Get(&s), com::Json::parse(R"(["a", "b c"])"));
  EXPECT_TRUE(com::vClass_FindProperty(cls, "shade")->Set(&s, "dark"));
  EXPECT_EQ(s.shade, Shade::dark);
  // Set reports failure for a property without a setter instead of ignoring the call.
  EXPECT_FALSE(com::vClass_FindProperty(cls, "twice")->Set(&s, 1));
  EXPECT_EQ(com::FindEnum("SetBool")->NameOf(2), std::string("true"));
  EXPECT_EQ(com::PlatformFromName("Linux"), com::Platform::linux_);
  // Expects Linux as the host, so this check holds on that platform only.
  EXPECT_STREQ(com::PlatformName(com::HostPlatform()), "linux");
}

class NotationFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array: mkdtemp replaces the six X characters in place and creates the
    // directory, so each test gets its own.
    char tmpl[] = "/tmp/vardo-com-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(NotationFiles, WritesAndReadsFiles) {
  std::string path = dir_ + "/sample.vxon";
  Sample s = FullSample();
  std::string error;
  ASSERT_TRUE(com::WriteObjectFile(path, s, Notation::vxon, &error)) << error;
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file ends with a newline that the text from WriteVXONObject does not have.
  EXPECT_EQ(content, std::string(kSampleVXON) + "\n");
  com::ReadReport report;
  auto back = com::ReadObjectFile<Sample>(path, Notation::vxon, &report);
  ASSERT_TRUE(back) << report.message;
  EXPECT_EQ(com::WriteVXONObject(*back), kSampleVXON);
}

TEST_F(NotationFiles, ReportsMissingAndBrokenFilesWithThePath) {
  com::ReadReport report;
  EXPECT_FALSE(com::ReadObjectFile<Sample>(dir_ + "/missing.vxon", Notation::vxon, &report));
  EXPECT_EQ(report.message, dir_ + "/missing.vxon: No such file or directory");

  std::string path = dir_ + "/broken.json";
  std::ofstream(path) << "{\n  \"count\": 1,\n  \"ratio\": \n";
  // Clears the result of the missing file, so the next check cannot pass or fail on old contents.
  report = {};
  EXPECT_FALSE(com::ReadObjectFile<Sample>(path, Notation::json, &report));
  EXPECT_EQ(report.message, path + ":4:1: unexpected end of the document, expected a value");
}

// Project and workspace names come from outside: what stands there may be a
// FIFO (whose open would wait for a writer forever), a device that never ends,
// or a file far larger than any document.
TEST_F(NotationFiles, ReadsOnlyRegularFilesOfAtMostTheSizeLimit) {
  const std::string regular = dir_ + "/plain.vxon";
  // Exactly 12 characters, which the case with limit 12 uses to show that the limit itself is
  // still allowed. The big file has 19 and is refused at 16.
  std::ofstream(regular) << "{ count: 1 }";
  const std::string link = dir_ + "/link.vxon";
  ASSERT_EQ(symlink(regular.c_str(), link.c_str()), 0);
  const std::string fifo = dir_ + "/fifo.vxon";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir_ + "/zero.vxon";
  // A link is judged by its target, so this one counts as the endless device, while the link to a
  // plain file is read.
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const std::string folder = dir_ + "/folder.vxon";
  std::filesystem::create_directory(folder);
  const std::string big = dir_ + "/big.vxon";
  std::ofstream(big) << "{ count: 12345678 }";

  struct Case {
    std::string path;
    std::uint64_t limit;
    const char* refusal;  // nullptr: read
  };
  const Case cases[] = {
      {regular, com::textFileSizeLimit, nullptr},
      {link, com::textFileSizeLimit, nullptr},  // a link to a regular file is read through
      {regular, 12, nullptr},                   // exactly the limit
      {fifo, com::textFileSizeLimit, "not a regular file"},
      {zero, com::textFileSizeLimit, "not a regular file"},
      {"/dev/null", com::textFileSizeLimit, "not a regular file"},
      {folder, com::textFileSizeLimit, "not a regular file"},
      {big, 16, "larger than 16 bytes"},
      {big, com::textFileSizeLimit, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
    com::ReadReport report;
    std::optional<std::string> text = com::ReadTextFile(c.path, &report, c.limit);
    if (!c.refusal) {
      ASSERT_TRUE(text) << report.message;
      EXPECT_EQ(text->front(), '{');
    } else {
      EXPECT_FALSE(text);
      EXPECT_EQ(report.message, c.path + ": " + c.refusal);
    }
  }
  EXPECT_EQ(com::textFileSizeLimit, 256u << 20);
  struct stat st;
  // Uses lstat to look at the path itself: the refused FIFO must still be there and still be a
  // FIFO.
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

TEST_F(NotationFiles, AFailedWriteKeepsTheOldFile) {
  std::string path = dir_ + "/keep.vxon";
  std::ofstream(path) << "old";
  Sample s = FullSample();
  std::string error;
  // This setting is shared by the whole process, so it is put back to 0 before any check runs. The
  // result is kept in a variable for that reason.
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(1);
  bool written = com::WriteObjectFile(path, s, Notation::vxon, &error);
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(0);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "old");
  // Exactly one entry may remain in the directory: the old file, with no half-written temporary
  // file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

}  // namespace

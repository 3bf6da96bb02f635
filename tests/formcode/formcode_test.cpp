/*
 * Runs lists of form changes through WriteFormChanges on short class sources and compares the
 * whole resulting text, so spacing, blank lines and line ends count as much as the code itself.
 * Most expected texts are cut from kForm with Replace, which ties them to its exact wording and
 * indentation. Accepted results are usually parsed again, and the table of cases also checks that
 * the reported single edit rebuilds the result. Refused changes must hand the source back
 * untouched. Some calls pass a tree parsed from the same text and others pass null, leaving the
 * call only the text to work from.
 */
#include "editor/formcode/formcode.h"

#include <gtest/gtest.h>

#include "vx/core/parser.h"

namespace vide {
namespace {

using K = FormChangeKind;

// A form with a default-property block, two buttons (one on one line, one
// multi-line with a handler method), a function and text around the class
// that must never move.
const char* const kForm =
    "import \"vardo\"\n"
    "// keep me\n"
    "class Form1 : Window\n"
    "{\n"
    "   caption = $\"Form1\";\n"
    "   size = { 400, 300 };\n"
    "\n"
    "   Button button1 { this, text = $\"OK\", position = { 10, 10 } };\n"
    "   Button button2\n"
    "   {\n"
    "      this, text = \"Cancel\";\n"
    "\n"
    "      bool NotifyClicked(Button button, int x, int y, Modifiers mods)\n"
    "      {\n"
    "         return true;\n"
    "      }\n"
    "   };\n"
    "\n"
    "   bool OnCreate(void)\n"
    "   {\n"
    "      return true;\n"
    "   }\n"
    "}\n"
    "\n"
    "Form1 form1 {};\n";

// The meaning of `value` depends on the kind: code text for a property or an attached handler, but
// the new name for a rename, an added object or a detached method. `name` is the property or
// method, or the type when an object is added, and `function` names a function already in the
// source. An empty `object` means the class itself unless a test also sets objectIndex.
FormChange Change(K kind, std::string object, std::string name, std::string value = {}, std::string function = {}) {
  FormChange c;
  c.kind = kind;
  c.className = "Form1";
  c.object = std::move(object);
  c.name = std::move(name);
  c.value = std::move(value);
  c.function = std::move(function);
  return c;
}

// Changes the first match only, so a pattern must be long enough to hit the right place. For
// example, "      return true;\n   }\n}" skips the handler in button2, whose closing brace is
// indented by six spaces, and finds the end of OnCreate. A missing pattern records a failure and
// returns the text unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

void ExpectParses(const std::string& text) {
  auto ast = vx::ParseSource(text);
  EXPECT_TRUE(ast->errors.empty()) << (ast->errors.empty() ? "" : ast->errors.front().message) << "\n" << text;
}

// The one replacement reproduces the result and lies inside the changed span.
void ExpectOneEdit(const std::string& source, const FormEditResult& r) {
  // The edit's offsets count in the source, not in the result. This also runs for cases that
  // change nothing, where the edit must reproduce the source.
  EXPECT_EQ(ApplyTextEdits(source, {r.edit}), r.text);
}

// One call's worth of changes: the list is passed to WriteFormChanges as a whole, and `expected`
// is the full text after the last of them. `what` labels failures through SCOPED_TRACE.
struct Case {
  const char* what;
  std::vector<FormChange> changes;
  std::string expected;
};

// Has the same return type and parameters as the handler written out in button2, so generated and
// existing headers read alike. The expected texts show a generated bool method without a base
// class ending in `return true;`.
MethodSignature Clicked() {
  MethodSignature s;
  s.returnType = "bool";
  s.parameters = {{"Button", "button"}, {"int", "x"}, {"int", "y"}, {"Modifiers", "mods"}};
  return s;
}

std::vector<Case> Cases() {
  const std::string f = kForm;
  std::vector<Case> cases;
  cases.push_back({"instance property replaced", {Change(K::kSetProperty, "button1", "text", "$\"Go\"")},
                   Replace(f, "text = $\"OK\"", "text = $\"Go\"")});
  // A new entry joins the end of the list after a comma, and the closing ` };` stays where it was.
  cases.push_back({"instance property added to the data list",
                   {Change(K::kSetProperty, "button1", "isDefault", "true")},
                   Replace(f, "position = { 10, 10 } };", "position = { 10, 10 }, isDefault = true };")});
  // The data list of button2 ends at the semicolon before its handler, so the new entry has to go
  // in front of that semicolon and not at the end of the block.
  cases.push_back({"instance property added before a method",
                   {Change(K::kSetProperty, "button2", "isDefault", "true")},
                   Replace(f, "text = \"Cancel\";", "text = \"Cancel\", isDefault = true;")});
  cases.push_back({"class property replaced", {Change(K::kSetProperty, "", "size", "{ 640, 480 }")},
                   Replace(f, "size = { 400, 300 };", "size = { 640, 480 };")});
  cases.push_back({"class property added after the brace", {Change(K::kSetProperty, "", "hasClose", "true")},
                   Replace(f, "{\n   caption", "{\n   hasClose = true;\n   caption")});
  // The line goes together with the line break before it, so the blank line that separates the
  // properties from the buttons survives.
  cases.push_back({"last class property cleared with its comma-free block",
                   {Change(K::kClearProperty, "", "size")}, Replace(f, "\n   size = { 400, 300 };", "")});
  // One comma has to go with the entry. Here it is the one after it; for the last entry, in the
  // next case, it is the one before it.
  cases.push_back({"middle instance property cleared", {Change(K::kClearProperty, "button1", "text")},
                   Replace(f, "text = $\"OK\", ", "")});
  cases.push_back({"last instance property cleared", {Change(K::kClearProperty, "button1", "position")},
                   Replace(f, ", position = { 10, 10 }", "")});
  cases.push_back({"clearing an unset property changes nothing", {Change(K::kClearProperty, "button1", "font")}, f});
  cases.push_back({"object renamed", {Change(K::kRenameObject, "button1", "", "okButton")},
                   Replace(f, "Button button1", "Button okButton")});
  cases.push_back({"object loses its name", {Change(K::kRenameObject, "button1", "", "")},
                   Replace(f, "Button button1 {", "Button {")});
  // The edit covers the name in the class header; the `Form1 form1 {};` line below the class is
  // expected to stay as it is.
  cases.push_back({"class renamed", {Change(K::kRenameObject, "", "", "MainForm")},
                   Replace(f, "class Form1 :", "class MainForm :")});
  cases.push_back({"object deleted with its line", {Change(K::kDeleteObject, "button1", "")},
                   Replace(f, "\n   Button button1 { this, text = $\"OK\", position = { 10, 10 } };", "")});
  {
    // With no `after` and no name given, the object goes behind the last member, set off by a
    // blank line. button1 and button2 are taken, so it becomes button3.
    FormChange add = Change(K::kAddObject, "", "Button");
    cases.push_back({"object added at the end with a free name", {add},
                     Replace(f, "      return true;\n   }\n}", "      return true;\n   }\n\n   Button button3 { };\n}")});
    // The earlier case holds its own copy of `add`, so it can be altered here. The second change
    // addresses `apply`, which exists only once the first has been carried out: later changes in a
    // list must see the outcome of earlier ones.
    add.after = "button1";
    add.value = "apply";
    cases.push_back({"object added after another",
                     {add, Change(K::kSetProperty, "apply", "text", "$\"Apply\"")},
                     Replace(f, "{ 10, 10 } };\n", "{ 10, 10 } };\n   Button apply { text = $\"Apply\" };\n")});
  }
  {
    // A method does not fit the one-line form, so the block is opened up: the data list gets its
    // own line ending in a semicolon, then a blank line, then the method one level deeper.
    FormChange m = Change(K::kAddMethod, "button1", "NotifyClicked");
    m.signature = Clicked();
    cases.push_back({"method added to a one-line instance reflows it",
                     {m},
                     Replace(f, "   Button button1 { this, text = $\"OK\", position = { 10, 10 } };\n",
                             "   Button button1\n   {\n      this, text = $\"OK\", position = { 10, 10 };\n\n"
                             "      bool NotifyClicked(Button button, int x, int y, Modifiers mods)\n"
                             "      {\n\n         return true;\n      }\n   };\n")});
    // No signature is needed, since the existing method is kept and the call still succeeds.
    cases.push_back({"adding a method the object has changes nothing",
                     {Change(K::kAddMethod, "button2", "NotifyClicked")}, f});
  }
  {
    // With baseClass set, the generated body returns the result of `Window::OnPostCreate()` in
    // place of `true`.
    FormChange m = Change(K::kAddMethod, "", "OnPostCreate");
    m.signature.returnType = "bool";
    m.signature.baseClass = "Window";
    cases.push_back({"method added to the class calls its base",
                     {m},
                     Replace(f, "      return true;\n   }\n}",
                             "      return true;\n   }\n\n   bool OnPostCreate()\n   {\n\n"
                             "      return Window::OnPostCreate();\n   }\n}")});
  }
  // The value is empty, so the function's own name is written on the right-hand side.
  cases.push_back({"handler assignment attached in the class",
                   {Change(K::kAttachMethod, "", "OnActivate", "", "OnCreate")},
                   Replace(f, "{\n   caption", "{\n   OnActivate = OnCreate;\n   caption")});
  // A given value is written as it stands, here `Form1::OnCreate`, while `function` still names
  // the plain function in the class.
  cases.push_back({"handler attached to an instance with its own code",
                   {Change(K::kAttachMethod, "button1", "NotifyClicked", "Form1::OnCreate", "OnCreate")},
                   Replace(f, "{ 10, 10 } };", "{ 10, 10 }, NotifyClicked = Form1::OnCreate };")});
  // The first change adds `OnActivate = OnCreate;` and the deletion must take it out again, since
  // it would name a function that is gone. What remains is the form without OnCreate.
  cases.push_back({"function deleted with the assignments naming it",
                   {Change(K::kAttachMethod, "", "OnActivate", "", "OnCreate"),
                    Change(K::kDeleteMethod, "", "", "", "OnCreate")},
                   Replace(f, "\n\n   bool OnCreate(void)\n   {\n      return true;\n   }", "")});
  cases.push_back({"instance body deleted",
                   {Change(K::kDeleteMethod, "button2", "", "", "NotifyClicked")},
                   Replace(f,
                           "\n\n      bool NotifyClicked(Button button, int x, int y, Modifiers mods)\n"
                           "      {\n         return true;\n      }",
                           "")});
  // Attaching and then detaching must give back the exact source, including the comma that the
  // assignment brought along.
  cases.push_back({"instance handler assignment detached",
                   {Change(K::kAttachMethod, "button1", "NotifyClicked", "Form1::OnCreate", "OnCreate"),
                    Change(K::kDetachMethod, "button1", "NotifyClicked")},
                   f});
  // The inner Replace takes the handler out of button2 and the outer one puts it at the end of the
  // class. Its return type, parameters and body are kept, but it is indented three spaces less and
  // takes the name given as the value.
  cases.push_back({"instance body detached into the class under a new name",
                   {Change(K::kDetachMethod, "button2", "NotifyClicked", "button2_NotifyClicked")},
                   Replace(Replace(f,
                                   "\n\n      bool NotifyClicked(Button button, int x, int y, Modifiers mods)\n"
                                   "      {\n         return true;\n      }",
                                   ""),
                           "      return true;\n   }\n}",
                           "      return true;\n   }\n\n"
                           "   bool button2_NotifyClicked(Button button, int x, int y, Modifiers mods)\n"
                           "   {\n      return true;\n   }\n}")});
  {
    // An override on the class renames the function where it stands and leaves its `(void)` and
    // body alone. With thisClass set, the second case also expects the `Window::` prefix.
    FormChange o = Change(K::kOverrideMethod, "", "OnLoad", "", "OnCreate");
    cases.push_back({"class function becomes an override", {o}, Replace(f, "bool OnCreate(void)", "bool OnLoad(void)")});
    o.signature.thisClass = "Window";
    cases.push_back({"override with the method's class", {o},
                     Replace(f, "bool OnCreate(void)", "bool Window::OnLoad(void)")});
  }
  return cases;
}

TEST(FormCode, ChangesGiveTheExpectedText) {
  const std::string source = kForm;
  auto ast = vx::ParseSource(source);
  // GoogleTest evaluates the streamed message only on failure, so front() is not called on an
  // empty error list.
  ASSERT_TRUE(ast->errors.empty()) << ast->errors.front().message;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    FormEditResult r = WriteFormChanges(source, ast.get(), c.changes);
    // This ends the whole test at the first refused case, so later rows are not run; the EXPECT
    // checks below let the loop go on.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.text, c.expected);
    ExpectParses(r.text);
    ExpectOneEdit(source, r);
    // The text outside the replacement is the old text.
    EXPECT_EQ(source.substr(0, r.edit.start), r.text.substr(0, r.edit.start));
  }
}

TEST(FormCode, RefusedChangesLeaveTheTextAlone) {
  const std::string source = kForm;
  // Each row is applied alone to a fresh copy of the form, so the reason for a refusal can only
  // come from that one change.
  struct Refused {
    const char* what;
    FormChange change;
  };
  // Change always fills in Form1, so the unknown class has to be set afterwards.
  FormChange badClass = Change(K::kSetProperty, "", "text", "1");
  badClass.className = "Nope";
  FormChange addClash = Change(K::kAddObject, "", "Button", "button2");
  // The class text assigns caption but does not declare it, so names inherited from the base class
  // are handed over in takenNames.
  FormChange baseClash = Change(K::kRenameObject, "button1", "", "caption");
  baseClash.takenNames = {"caption", "size"};
  const std::vector<Refused> refused = {
      {"name starting with a digit", Change(K::kRenameObject, "button1", "", "1abc")},
      {"name with a dash", Change(K::kRenameObject, "button1", "", "my-button")},
      {"name of another object", Change(K::kRenameObject, "button1", "", "button2")},
      {"name of a function", Change(K::kRenameObject, "button1", "", "OnCreate")},
      {"keyword", Change(K::kRenameObject, "button1", "", "this")},
      {"the class's own name", Change(K::kRenameObject, "button1", "", "Form1")},
      {"new object with a used name", addClash},
      {"name of a base class property", baseClash},
      {"unknown class", badClass},
      {"unknown object", Change(K::kSetProperty, "button9", "text", "1")},
      {"attaching a missing function", Change(K::kAttachMethod, "", "OnActivate", "", "Missing")},
      {"deleting a missing function", Change(K::kDeleteMethod, "", "", "", "Missing")},
      {"detaching with a clashing name", Change(K::kDetachMethod, "button2", "NotifyClicked", "OnCreate")},
      {"value that breaks the code", Change(K::kSetProperty, "button1", "text", "\"open")},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    FormEditResult res = WriteFormChanges(source, nullptr, {r.change});
    EXPECT_FALSE(res.ok);
    EXPECT_FALSE(res.error.empty());
    EXPECT_EQ(res.text, source);
  }
  // All or nothing: a refused second change drops the first.
  FormEditResult res = WriteFormChanges(source, nullptr,
                                        {Change(K::kSetProperty, "button1", "text", "$\"Go\""),
                                         Change(K::kRenameObject, "button1", "", "1abc")});
  EXPECT_FALSE(res.ok);
  EXPECT_EQ(res.text, source);
}

// Renaming button1 to button1 must succeed, so the object's own present name may not count as a
// clash. A leading underscore is valid too.
TEST(FormCode, RenamingToValidNames) {
  const std::string source = kForm;
  for (const char* name : {"_x1", "okButton", "button1"}) {
    FormEditResult r = WriteFormChanges(source, nullptr, {Change(K::kRenameObject, "button1", "", name)});
    ASSERT_TRUE(r.ok) << name << ": " << r.error;
    ExpectParses(r.text);
  }
}

TEST(FormCode, NewObjectsTakeTheSmallestFreeNumber) {
  const std::string source =
      "class Form1 : Window\n"
      "{\n"
      "}\n";
  FormChange add = Change(K::kAddObject, "", "Button");
  // Both additions travel in one call, so the second must already count button1 as taken and
  // become button2.
  FormEditResult r = WriteFormChanges(source, nullptr, {add, add});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text, "class Form1 : Window\n{\n   Button button1 { };\n   Button button2 { };\n}\n");
  // A deleted object's name is free again.
  r = WriteFormChanges(r.text, nullptr, {Change(K::kDeleteObject, "button1", ""), add});
  ASSERT_TRUE(r.ok) << r.error;
  // The reused number does not restore the old place: the new button1 is appended after button2.
  EXPECT_EQ(r.text, "class Form1 : Window\n{\n   Button button2 { };\n   Button button1 { };\n}\n");
  ExpectParses(r.text);
}

// These sources have no line breaks inside the class, so the expected texts show which breaks and
// spaces an insertion brings by itself. An empty `{}` gains inner spaces around a property, a
// method without a data list starts right after the brace with no blank line, and a class property
// gets a new line while the closing brace stays directly behind it.
TEST(FormCode, EmptyBlocksTakeMembers) {
  struct Row {
    const char* source;
    FormChange change;
    const char* expected;
  };
  FormChange m = Change(K::kAddMethod, "b", "NotifyClicked");
  m.signature = Clicked();
  const std::vector<Row> rows = {
      {"class Form1 : Window { Button b {}; }", Change(K::kSetProperty, "b", "text", "$\"x\""),
       "class Form1 : Window { Button b { text = $\"x\" }; }"},
      {"class Form1 : Window { Button b { }; }", m,
       "class Form1 : Window { Button b\n   {\n      bool NotifyClicked(Button button, int x, int y, Modifiers mods)\n"
       "      {\n\n         return true;\n      }\n   }; }"},
      {"class Form1 : Window {}", Change(K::kSetProperty, "", "caption", "$\"x\""),
       "class Form1 : Window {\n   caption = $\"x\";}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    FormEditResult r = WriteFormChanges(row.source, nullptr, {row.change});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.text, row.expected);
    ExpectParses(r.text);
  }
}

TEST(FormCode, EscapedStrings) {
  EXPECT_EQ(WriteEscapedString("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
  // With 31 characters before the newline and more text behind it, the literal is closed after
  // `\n` and reopened on the next line, indented by three spaces.
  std::string longText = std::string(31, 'x') + "\nend";
  EXPECT_EQ(WriteEscapedString(longText), std::string(31, 'x') + "\\n\"\n   \"end");
  // Here 30 characters precede the newline and nothing follows it, and no break is written.
  EXPECT_EQ(WriteEscapedString(std::string(30, 'x') + "\n"), std::string(30, 'x') + "\\n");
}

// Offsets refer to the original text and the end is exclusive, so equal offsets insert. The edits
// are given out of order on purpose of the check: taking the last position first gives `abcd-ef`,
// then `aXXcd-ef`, then `>aXXcd-ef`. Working from the front would shift the later offsets.
TEST(FormCode, EditsApplyFromTheEnd) {
  EXPECT_EQ(ApplyTextEdits("abcdef", {{1, 2, "XX"}, {4, 4, "-"}, {0, 0, ">"}}), ">aXXcd-ef");
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

TEST(FormCode, UnnamedInstancesByPlace) {
  const std::string source = "class Form1 : Window\n{\n   Label { text = $\"a\" };\n   Label second { };\n}\n";
  FormChange name = Change(K::kRenameObject, "", "", "first");
  // The index counts the instances in the class from zero, named ones included: the unnamed Label
  // is 0 and `second` is 1. It is what tells this change apart from one on the class, as `object`
  // is empty in both.
  name.objectIndex = 0;
  FormEditResult r = WriteFormChanges(source, nullptr, {name});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text, Replace(source, "Label {", "Label first {"));
  FormChange set = Change(K::kSetProperty, "", "text", "$\"b\"");
  set.objectIndex = 0;
  FormChange del = Change(K::kDeleteObject, "", "");
  del.objectIndex = 1;
  // Starts again from the original source, so the Label is still unnamed. Setting its text must
  // not disturb the index of the object deleted next.
  r = WriteFormChanges(source, nullptr, {set, del});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text, "class Form1 : Window\n{\n   Label { text = $\"b\" };\n}\n");
  // The index still points at the unnamed Label, and the new name already belongs to the other
  // one.
  name.value = "second";
  EXPECT_FALSE(WriteFormChanges(source, nullptr, {name}).ok);
}

// On an instance, an override moves the function instead of renaming it in place. The body goes
// into b under the method's name, three spaces deeper, the one-line block is opened up for it, and
// the function leaves the class together with the blank line before it.
TEST(FormCode, OverrideMovesAClassFunctionIntoAnInstance) {
  const std::string source =
      "class Form1 : Window\n{\n   Button b { text = $\"x\" };\n\n"
      "   bool Clicked(Button button)\n   {\n      return true;\n   }\n}\n";
  FormChange o = Change(K::kOverrideMethod, "b", "NotifyClicked", "", "Clicked");
  FormEditResult r = WriteFormChanges(source, nullptr, {o});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text,
            "class Form1 : Window\n{\n   Button b\n   {\n      text = $\"x\";\n\n"
            "      bool NotifyClicked(Button button)\n      {\n         return true;\n      }\n   };\n}\n");
  ExpectParses(r.text);
}

TEST(FormCode, StaleTreeIsRefused) {
  const std::string source = kForm;
  auto ast = vx::ParseSource(source);
  // The added line is nine characters long, so positions taken from the old tree would point nine
  // characters too early. The call must refuse rather than edit the wrong place.
  std::string edited = "// moved\n" + source;
  FormEditResult r = WriteFormChanges(edited, ast.get(), {Change(K::kSetProperty, "button1", "text", "1")});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, edited);
}

TEST(FormCode, ValueTexts) {
  // The second argument decides on the `$` prefix; quotes inside the text are escaped.
  EXPECT_EQ(StringValueText("a\"b", true), "$\"a\\\"b\"");
  EXPECT_EQ(StringValueText("plain", false), "\"plain\"");
  // A text with a decimal point gets the `f` suffix, while the whole number stays as it is.
  EXPECT_EQ(FloatValueText("1.5"), "1.5f");
  EXPECT_EQ(FloatValueText("2"), "2");
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

// Deleting `a` must take a complete `\r\n` with it, and the line added for caption must end in
// `\r\n` as well; a stray half of a pair would fail the comparison.
TEST(FormCode, CrLfTextsKeepTheirLineEnds) {
  const std::string source = "class Form1 : Window\r\n{\r\n   Button a { };\r\n   Button b { };\r\n}\r\n";
  FormEditResult r = WriteFormChanges(source, nullptr, {Change(K::kDeleteObject, "a", ""),
                                                        Change(K::kSetProperty, "", "caption", "$\"x\"")});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text, "class Form1 : Window\r\n{\r\n   caption = $\"x\";\r\n   Button b { };\r\n}\r\n");
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

// Every kind of change on every object of the form either is refused with
// the text untouched or gives a text that parses without errors.
TEST(FormCode, EveryChangeOnEveryObjectKeepsTheCodeParsable) {
  const std::string source = kForm;
  const std::vector<std::string> objects = {"", "button1", "button2"};
  std::vector<FormChange> changes;
  // Adds 14 changes per object, 42 in all. Many need not suit their object, such as clearing a
  // property it does not have, because the test accepts a clean refusal as well as a result.
  for (const auto& o : objects) {
    changes.push_back(Change(K::kSetProperty, o, "text", "$\"t\""));
    changes.push_back(Change(K::kClearProperty, o, "text"));
    changes.push_back(Change(K::kClearProperty, o, "caption"));
    changes.push_back(Change(K::kAddObject, o, "Label"));
    changes.push_back(Change(K::kRenameObject, o, "", "renamed"));
    changes.push_back(Change(K::kRenameObject, o, "", ""));
    changes.push_back(Change(K::kDeleteObject, o, ""));
    FormChange m = Change(K::kAddMethod, o, "OnRedraw");
    m.signature.parameters = {{"Surface", "surface"}};
    changes.push_back(m);
    changes.push_back(Change(K::kDeleteMethod, o, "", "", "NotifyClicked"));
    changes.push_back(Change(K::kDeleteMethod, o, "", "", "OnCreate"));
    changes.push_back(Change(K::kAttachMethod, o, "NotifyClicked", "", "OnCreate"));
    changes.push_back(Change(K::kDetachMethod, o, "NotifyClicked"));
    changes.push_back(Change(K::kDetachMethod, o, "NotifyClicked", "kept"));
    changes.push_back(Change(K::kOverrideMethod, o, "OnLoad", "", "OnCreate"));
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    FormEditResult r = WriteFormChanges(source, nullptr, {changes[i]});
    // A refusal is a valid outcome here; what matters is that the text comes back unchanged.
    if (!r.ok) {
      EXPECT_EQ(r.text, source);
      continue;
    }
    ExpectParses(r.text);
    // A second change on the result works on the new tree.
    FormEditResult again = WriteFormChanges(r.text, nullptr, {changes[(i + 7) % changes.size()]});
    if (again.ok) ExpectParses(again.text);
  }
}

}  // namespace
}  // namespace vide

// The debugger's records filled from GDB's output (a frame with its
// arguments, a breakpoint description, a stop, a code location), the small
// text helpers that work on MI lists, and the escaping of texts that go
// into a GDB command.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/engine/mi/mirecord.h"
#include "project/debugrecords.h"

namespace vide::mi {

// Turns GDB's "fullname" of a source file into the path the IDE shows
// (workspace-relative or absolute); the workspace supplies it. Empty:
// the frame's `file` keeps GDB's "file".
using SourcePathMapper = std::function<std::string(std::string_view fullname)>;
// Finds the absolute path of a relative source path; "" when unknown.
using SourcePathResolver = std::function<std::string(std::string_view relative)>;

struct Argument {
  std::string name;
  std::string val;
};

struct Frame {
  int level = 0;
  std::string addr;
  std::string func;
  int argsCount = 0;
  std::vector<Argument> args;
  std::string from;          // the library, for code without source
  std::string file;
  std::string absoluteFile;
  int line = 0;

  void Free() { *this = Frame(); }
};

enum class DebuggerReason : int {
  unknown = 0,
  endSteppingRange = 1,
  functionFinished = 2,
  signalReceived = 3,
  breakpointHit = 4,
  locationReached = 5,
};

struct GdbDataStop {
  DebuggerReason reason = DebuggerReason::unknown;
  int threadid = 0;
  int bkptno = 0;              // breakpointHit
  std::string gdbResultVar;    // functionFinished
  std::string returnValue;     // functionFinished
  std::string name;            // signalReceived: the signal's name
  std::string meaning;         // signalReceived
  // signalReceived: the IDE sent the signal (an interruption), or it stands
  // for one it sent.
  bool ownSignal = false;
  Frame frame;
};

struct CodeLocation {
  std::string file;
  std::string absoluteFile;
  int line = 0;
};

// --- text helpers on MI lists ----------------------------------------------

// Splits at the commas outside quotes and brackets ([], {}, (), <>). An
// empty text gives one empty token; a comma right at the end adds none.
std::vector<std::string_view> TokenizeList(std::string_view string);
// The text without the double quotes that open and close quoted runs;
// a backslash inside a run is kept and makes the next character plain.
std::string StripQuotes2(std::string_view string);
// The text inside surrounding [ ] or { }; the text itself otherwise.
std::string_view StripBrackets(std::string_view string);
std::string_view StripCurlies(std::string_view string);
// The text without one pair of surrounding double quotes, unescaped.
std::string StripQuotes(std::string_view string);
// Resolves C escapes (as GDB writes them).
std::string UnescapeString(std::string_view string);
// A path as GDB wrote it, unescaped. Backslashes stay: on this host they
// belong to the file name.
std::string CopyUnescapedUnixPath(std::string_view path);

// --- texts inside commands -------------------------------------------------

// C-escapes a text for a "..." argument of a GDB command: BEL..CR, the
// double quote and the backslash get their backslash forms.
std::string EscapeCString(std::string_view text);
// True when the text holds a character below 0x20 or DEL: such a text would
// end or corrupt the command line and is refused.
bool HasControlCharacters(std::string_view text);
// "\"" + EscapeCString(text) + "\""; nullopt for a text with a control
// character: a line break would end the command early and start another.
std::optional<std::string> QuoteForCommand(std::string_view text);

// --- records from MI values ------------------------------------------------

// Fills a frame from a frame tuple.
void ParseFrame(Frame& frame, const MiValue& tuple, const SourcePathMapper& mapper = {});
// The same from the text of a frame tuple without its braces.
void ParseFrame(Frame& frame, std::string_view string, const SourcePathMapper& mapper = {});

// A breakpoint description from a "bkpt" tuple. `record` is the whole
// reply: a "<MULTIPLE>" breakpoint's locations follow the tuple there as
// bare tuples (mi2), or sit in a "locations" list inside it (mi3).
GdbDataBreakpoint ParseBreakpoint(const MiValue& bkpt, const MiValue* record = nullptr);
// From the text of the reply after "^done," (bkpt={...},{...}) or of one tuple.
GdbDataBreakpoint ParseBreakpoint(std::string_view string, bool withLocations = true);

// "file:line": the last ':' splits; a line of 0 or none gives nullopt.
std::optional<CodeLocation> ParseCodeLocation(std::string_view location,
                                              const SourcePathResolver& resolver = {});

// The integer at the start of a text (optional sign); 0 without one.
int MiInt(std::string_view text);

}  // namespace vide::mi

// GDB's evaluation of an expression text and its reads of the program's
// memory, for the watches and the expression evaluator.
#include <cinttypes>
#include <cstdio>

#include "debugger/engine/debugger.h"
#include "debugger/engine/mi/logtext.h"
#include "project/debugrecords.h"

namespace vide {

namespace {
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
}  // namespace

// One command whose reply fills the evaluation result; `failure` is the
// debug-log line when no usable reply came.
static std::optional<std::string> Evaluate(Debugger& d, const std::string& command, const char* failure) {
  d.evaluationResult.reset();
  d.evaluationPending = true;
  d.evaluationError = DebuggerEvaluationError::none;
  d.evaluationMessage.clear();
  mi::CommandReply reply = d.GdbExecute(command);
  if (d.evaluationPending) {
    d.evaluationPending = false;
    // A GDB that stopped answering was reported once; a busy one is asked
    // nothing while the program runs.
    if (!d.gdbUnresponsive() && reply.status != mi::CommandStatus::busy) d.host()->Log(failure);
    return std::nullopt;
  }
  // GDB 13 reports an unreadable block as "Unable to read memory.".
  if (reply.status == mi::CommandStatus::error && d.evaluationError == DebuggerEvaluationError::unknown &&
      Contains(reply.record.results.Get("msg"), "Unable to read memory"))
    d.evaluationError = DebuggerEvaluationError::memoryCantBeRead;
  std::optional<std::string> result = std::move(d.evaluationResult);
  d.evaluationResult.reset();
  return result;
}

std::optional<std::string> Debugger::GdbEvaluateExpression(std::string_view expression) {
  std::optional<std::string> quoted = mi::QuoteForCommand(expression);
  if (!quoted) {
    evaluationError = DebuggerEvaluationError::unknown;
    LogLine("Debugger Error: GdbEvaluateExpression\n");
    return std::nullopt;
  }
  return Evaluate(*this, "-data-evaluate-expression " + *quoted, "Debugger Error: GdbEvaluateExpression\n");
}

std::optional<std::string> Debugger::GdbReadMemoryString(std::uint64_t address, int wordSize, char format, int rows,
                                                         int columns) {
  if (format != 'x' && format != 'd' && format != 'u' && format != 'f' && format != 'o' && format != 't' &&
      format != 'a' && format != 'c') {
    LogLine("Debugger Error: GdbReadMemoryString\n");
    return std::nullopt;
  }
  char command[128];
  std::snprintf(command, sizeof command, "-data-read-memory 0x%016" PRIx64 " %c, %d, %d, %d", address, format, wordSize,
                rows, columns);
  return Evaluate(*this, command, "Debugger Error: GdbReadMemoryString\n");
}

std::optional<std::string> Debugger::GdbReadMemoryValue(std::uint64_t address, int size, char format,
                                                        EvaluationKind* kind) {
  std::optional<std::string> text = GdbReadMemoryString(address, size, format, 1, 1);
  if (kind) *kind = text && *text != "N/A" ? EvaluationKind::noError : EvaluationKind::memoryError;
  return text;
}

std::optional<std::vector<std::uint8_t>> Debugger::GdbReadMemory(std::uint64_t address, int byteCount) {
  if (byteCount <= 0) return std::nullopt;
  char command[128];
  std::snprintf(command, sizeof command, "-data-read-memory 0x%016" PRIx64 " %c, 1, 1, %d", address, 'u', byteCount);
  std::optional<std::string> result = Evaluate(*this, command, "Debugger Error: GdbReadMemory\n");
  if (!result || *result == "N/A") return std::nullopt;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(byteCount), 0);
  std::string_view rest = *result;
  for (std::size_t i = 0; i < block.size(); ++i) {
    std::size_t comma = rest.find(',');
    block[i] = static_cast<std::uint8_t>(mi::MiInt(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return block;
}

EvaluationKind Debugger::EvaluationErrorKind() const {
  switch (evaluationError) {
    case DebuggerEvaluationError::symbolNotFound: return EvaluationKind::symbolError;
    case DebuggerEvaluationError::memoryCantBeRead: return EvaluationKind::memoryError;
    default: return EvaluationKind::unknownError;
  }
}

EvaluationKind Debugger::EvaluationResultKind(const std::optional<std::string>& result) const {
  return result ? EvaluationKind::noError : EvaluationErrorKind();
}

bool Debugger::GdbResolveWatch(Watch& watch, std::string* type) {
  if (type) type->clear();
  watch.value.reset();
  if (!watch.expression) {
    watch.value = std::string();
    return false;
  }
  const std::string& text = *watch.expression;
  if (!workspace_ || state != DebuggerState::stopped) {
    watch.value = mi::LogText("Debugger required for symbol evaluation in \"%s\"", {text});
    return false;
  }
  if (mi::HasControlCharacters(text)) {
    watch.value = mi::LogText("Invalid expression: \"%s\"", {text});
    return false;
  }
  std::optional<std::string> value = GdbEvaluateExpression(text);
  if (!value) {
    // GDB's own words say best what it could not do with its own syntax.
    watch.value = !evaluationMessage.empty() ? evaluationMessage
                                             : mi::LogText("Error evaluating \"%s\"", {text});
    return false;
  }
  watch.value = std::move(*value);
  if (type) *type = GdbTypeOf(text);
  return true;
}

std::string Debugger::GdbTypeOf(const std::string& expression) {
  std::optional<std::string> quoted = mi::QuoteForCommand(expression);
  if (!quoted) return {};
  // A variable object knows the expression's type; it lives for this question only.
  mi::CommandReply reply = GdbExecute("-var-create - * " + *quoted);
  if (reply.status != mi::CommandStatus::done) return {};
  std::string type(reply.record.results.Get("type"));
  std::string name(reply.record.results.Get("name"));
  if (auto n = mi::QuoteForCommand(name); n && !name.empty()) GdbCommand(0, false, "-var-delete " + *n);
  return type;
}

std::optional<std::string> Debugger::GdbEvaluateIfStopped(std::string_view expression, EvaluationKind* kind) {
  if (!workspace_ || state != DebuggerState::stopped) {
    if (kind) *kind = EvaluationKind::noDebuggerError;
    return std::nullopt;
  }
  std::optional<std::string> result = GdbEvaluateExpression(expression);
  if (kind) *kind = EvaluationResultKind(result);
  return result;
}

}  // namespace vide

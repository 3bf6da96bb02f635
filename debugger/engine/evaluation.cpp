// GDB's evaluation of an expression text and its reads of the program's
// memory, for the watches and the expression evaluator.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "debugger/engine/debugger.h"
#include "debugger/engine/mi/logtext.h"
#include "project/debugrecords.h"

namespace vide {

bool Debugger::evaluating() const { return askedToken_ != 0 && IsPosted(askedToken_); }

void Debugger::ForgetAnswers() {
  answers_.clear();
  ++answersEpoch_;
}

// One question to GDB for an evaluation, a memory read or a type. The
// answer is kept for the stop, so a resolution asked again (once a slow
// answer came, or at the next parse) is answered from here. GDB gets no
// time limit: a question it takes long over leaves the resolution waiting
// (resolutionWaits), and the answer, when it comes, has the watches
// resolved again. `failure` is the debug-log line when no usable answer came.
std::optional<std::string> Debugger::Evaluate(const std::string& command, const char* failure, bool console) {
  evaluationResult.reset();
  evaluationError = DebuggerEvaluationError::unknown;
  evaluationMessage.clear();
  auto it = answers_.find(command);
  if (it == answers_.end()) {
    // One question at a time; none after the one a resolution waits for.
    if (resolutionWaits_) return std::nullopt;
    if (evaluating()) {
      resolutionWaits_ = true;
      return std::nullopt;
    }
    // A GDB that stopped answering was reported once; a busy one is asked
    // nothing while the program runs.
    if (!gdbAnswers() || programMoving()) {
      if (!gdbUnresponsive() && !programMoving()) LogLine(failure);
      return std::nullopt;
    }
    auto stream = std::make_shared<std::string>();
    ReplyHandler onStream;
    if (console)
      onStream = [stream](const mi::MiRecord& r) {
        if (r.type == mi::MiRecordType::console) *stream += r.text;
      };
    const std::uint64_t epoch = answersEpoch_;
    const std::uint64_t token = GdbPostEvaluation(
        command,
        [this, command, epoch, console, stream](const mi::MiRecord& r) {
          const bool inPlace = r.token == answeredInPlace_;
          if (r.token == askedToken_) askedToken_ = 0;
          mi::EvaluationReply reply = mi::ParseEvaluationReply(r);
          if (console && r.cls == "done") {
            reply.answer = true;
            reply.result = *stream;
          }
          // An answer for an earlier stop, frame or thread is dropped.
          if (epoch == answersEpoch_) answers_[command] = std::move(reply);
          host_->UpdateDebugMenus();
          if (!inPlace) Defer([this] { EvaluationAnswered(); });
        },
        std::move(onStream));
    if (!token) {
      if (!gdbUnresponsive()) LogLine(failure);
      return std::nullopt;
    }
    askedToken_ = token;
    // Nearly every answer comes at once: it is waited for a moment in place.
    answeredInPlace_ = token;
    mi::DebuggerSession::WaitFor([&] { return askedToken_ != token || !gdbAnswers(); }, timeouts.evaluationMoment);
    answeredInPlace_ = 0;
    it = answers_.find(command);
    if (it == answers_.end()) {
      if (evaluating()) {
        resolutionWaits_ = true;
        host_->UpdateDebugMenus();  // Break can abandon it now
      } else if (!gdbUnresponsive()) {
        LogLine(failure);
      }
      return std::nullopt;
    }
  }
  const mi::EvaluationReply& answer = it->second;
  if (!answer.answer) {
    LogLine(failure);  // GDB answered with no usable record
    return std::nullopt;
  }
  evaluationError = answer.error;
  evaluationMessage = answer.message;
  memoryTotalBytes = answer.totalBytes;
  memoryNextRow = answer.nextRow;
  evaluationResult = answer.result;
  return answer.result;
}

void Debugger::EvaluationAnswered() {
  if (evaluating()) return;  // another question took its place
  if (interruptingEvaluation_) {
    interruptingEvaluation_ = false;
    breakDeadline_.reset();
    breakAttempts_ = 0;
  }
  if (pendingDecision_ && state == DebuggerState::stopped && !programMoving()) {
    // The stop that waited for its breakpoint's condition is decided now.
    mi::GdbDataStop stop = std::move(*pendingDecision_);
    pendingDecision_.reset();
    inStopHandling_ = true;
    BreakpointDecision(stop);
    inStopHandling_ = false;
    if (pendingDecision_) return;
  }
  // What the user asked meanwhile, in order.
  std::vector<std::function<void()>> commands = std::move(afterEvaluation_);
  afterEvaluation_.clear();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (evaluating()) {
      afterEvaluation_.insert(afterEvaluation_.begin(), std::make_move_iterator(commands.begin() + i),
                              std::make_move_iterator(commands.end()));
      return;
    }
    commands[i]();
  }
  // A stop the call itself made (a breakpoint in the function) is shown,
  // with its own evaluations, by the stop handling.
  if (state == DebuggerState::stopped && !programMoving() && !evaluating() && !stopPending_)
    host_->EvaluationAnswered();
}

bool Debugger::AfterEvaluation(std::function<void()> command) {
  if (!evaluating() || ending_ != Ending::none) return false;
  afterEvaluation_.push_back(std::move(command));
  return true;
}

void Debugger::AbandonEvaluation() {
  if (interruptingEvaluation_ || !targetProcessId) return;
  // GDB unwinds the call a watch made when the program takes a signal in it.
  if (BeginInterruption()) interruptingEvaluation_ = true;
}

std::optional<std::string> Debugger::GdbEvaluateExpression(std::string_view expression) {
  std::optional<std::string> quoted = mi::QuoteForCommand(expression);
  if (!quoted) {
    evaluationError = DebuggerEvaluationError::unknown;
    LogLine("Debugger Error: GdbEvaluateExpression\n");
    return std::nullopt;
  }
  return Evaluate("-data-evaluate-expression " + *quoted, "Debugger Error: GdbEvaluateExpression\n");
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
  return Evaluate(command, "Debugger Error: GdbReadMemoryString\n");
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
  std::optional<std::string> result = Evaluate(command, "Debugger Error: GdbReadMemory\n");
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
  if (resolutionWaits_) {
    watch.value = std::string();  // GDB works on it; the answer comes later
    return false;
  }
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
  // "whatis" names the type without evaluating: a watch calling a function
  // of the program calls it once.
  std::optional<std::string> command = mi::QuoteForCommand("whatis " + expression);
  if (!command) return {};
  std::optional<std::string> text =
      Evaluate("-interpreter-exec console " + *command, "Debugger Error: GdbTypeOf\n", true);
  if (!text) return {};
  std::string type = *text;
  if (type.rfind("type = ", 0) == 0) type.erase(0, 7);
  while (!type.empty() && (type.back() == '\n' || type.back() == ' ')) type.pop_back();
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

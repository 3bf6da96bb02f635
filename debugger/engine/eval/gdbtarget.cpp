/*
 * Turns the evaluator's requests into GDB/MI commands on a borrowed session, and the replies into
 * text or bytes. The three queries send nothing unless the program is stopped. Each builds its
 * command and hands it to Run, which digs the answer out of the reply and leaves the failure class
 * in error_. That field describes the latest command alone, so it must be read before the next
 * Run.
 */
#include "debugger/engine/eval/gdbtarget.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "debugger/engine/mi/miparser.h"

namespace vide::eval {

// Matches fragments, since the symbol name or address stands inside the message. Both symbol
// fragments are required: "No symbol table is loaded" has the first but not the second and becomes
// unknown.
EvaluationError ClassifyGdbError(std::string_view message) {
  auto has = [&](std::string_view part) { return message.find(part) != std::string_view::npos; };
  if (has("No symbol") && has("in current context")) return EvaluationError::symbolNotFound;
  // GDB 13 says "Unable to read memory." for an unreadable block.
  if (has("Cannot access memory at address") || has("Unable to read memory")) return EvaluationError::memoryCantBeRead;
  return EvaluationError::unknown;
}

// EvaluationError::none also lands in the default branch, so ask for a kind only after a failure.
int EvaluationErrorKind(EvaluationError error) {
  switch (error) {
    case EvaluationError::symbolNotFound: return kEvalSymbolError;
    case EvaluationError::memoryCantBeRead: return kEvalMemoryError;
    default: return kEvalUnknownError;
  }
}

std::optional<std::string> MemoryReplyData(const mi::MiRecord& record) {
  const mi::MiValue* memory = record.results.Find("memory");
  if (!memory || memory->results.empty()) return std::nullopt;
  const mi::MiValue* data = memory->results.front().value.Find("data");
  if (!data) return std::nullopt;
  std::string out;
  for (const mi::MiResult& r : data->results) {
    if (!out.empty()) out += ',';
    out += r.value.text;
  }
  return out;
}

// `memory` says where the answer sits: in the rows of a memory reply or in the "value" field. A
// done reply without that part ends as unknown, like a status that is neither done nor error.
std::optional<std::string> GdbSessionTarget::Run(const std::string& command, bool memory) {
  error_ = EvaluationError::none;
  mi::CommandReply reply = session_.Execute(command, timeout_);
  if (reply.status == mi::CommandStatus::done) {
    if (memory) {
      if (std::optional<std::string> data = MemoryReplyData(reply.record)) return data;
    } else if (reply.record.results.Find("value")) {
      return std::string(reply.record.results.Get("value"));
    }
  } else if (reply.status == mi::CommandStatus::error) {
    error_ = ClassifyGdbError(reply.record.results.Get("msg"));
    return std::nullopt;
  }
  error_ = EvaluationError::unknown;
  return std::nullopt;
}

std::optional<std::string> GdbSessionTarget::GdbEvaluateIfStopped(std::string_view expression, int* kind) {
  if (!IsStopped()) {
    if (kind) *kind = kEvalNoDebugger;
    return std::nullopt;
  }
  // The text goes inside a C string of the command: escaped, control characters refused.
  std::optional<std::string> quoted = mi::QuoteForCommand(expression);
  if (!quoted) {
    if (kind) *kind = kEvalUnknownError;
    return std::nullopt;
  }
  std::optional<std::string> result = Run("-data-evaluate-expression " + *quoted, false);
  if (kind) *kind = result ? kEvalNoError : EvaluationErrorKind(error_);
  return result;
}

std::optional<std::string> GdbSessionTarget::GdbReadMemoryValue(std::uint64_t address, int size, char format,
                                                                int* kind) {
  std::optional<std::string> text;
  if (IsStopped() && size > 0 && (format == 'x' || format == 'd' || format == 'u' || format == 'f')) {
    char command[128];
    std::snprintf(command, sizeof command, "-data-read-memory 0x%016" PRIx64 " %c, %d, 1, 1", address, format, size);
    text = Run(command, true);
  }
  // Every failure becomes the memory error, whatever error_ says, and so does a request refused
  // above for its size, its format or a running program.
  if (kind) *kind = text && *text != "N/A" ? kEvalNoError : kEvalMemoryError;
  return text;
}

std::optional<std::vector<std::uint8_t>> GdbSessionTarget::GdbReadMemory(std::uint64_t address, int byteCount) {
  if (!IsStopped() || byteCount <= 0) return std::nullopt;
  char command[128];
  // Asks for one row of `byteCount` one-byte cells in unsigned decimal, so the single row
  // MemoryReplyData returns covers the whole block.
  std::snprintf(command, sizeof command, "-data-read-memory 0x%016" PRIx64 " u, 1, 1, %d", address, byteCount);
  std::optional<std::string> result = Run(command, true);
  if (!result || *result == "N/A") return std::nullopt;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(byteCount), 0);
  const char* p = result->c_str();
  // For "1,2,255" strtoul stops at each comma and `p` steps over it, storing 1, 2 and 255.
  for (std::size_t i = 0; i < block.size(); ++i) {
    char* end = nullptr;
    unsigned long v = std::strtoul(p, &end, 10);
    if (end == p) break;  // "N/A" of an unreadable byte stays zero
    block[i] = static_cast<std::uint8_t>(v);
    if (*end != ',') break;
    p = end + 1;
  }
  return block;
}

}  // namespace vide::eval

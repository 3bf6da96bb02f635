// DebugTarget over a bare GDB/MI session: the evaluation and memory-read
// commands and the mapping of GDB's answers to result kinds. The IDE's
// debugger keeps its own (it shares one session with its state machine);
// this one serves tools and tests that drive GDB directly.
#pragma once

#include "debugger/engine/eval/evaltarget.h"
#include "debugger/engine/mi/gdbsession.h"

namespace vide::eval {

enum class EvaluationError { none = 0, symbolNotFound = 1, memoryCantBeRead = 2, unknown = 3 };

// GDB's error message mapped as the evaluator reads it.
EvaluationError ClassifyGdbError(std::string_view message);
int EvaluationErrorKind(EvaluationError error);
// The values of the first row of a "-data-read-memory" reply, comma-separated.
std::optional<std::string> MemoryReplyData(const mi::MiRecord& record);

class GdbSessionTarget : public DebugTarget {
 public:
  explicit GdbSessionTarget(mi::GdbSession& session, double timeoutSeconds = 10)
      : session_(session), timeout_(timeoutSeconds) {}
  // Whether the program is stopped; the owner says so.
  void SetStopped(bool stopped) { stopped_ = stopped; }

  bool IsStopped() const override { return stopped_ && session_.IsOpen(); }
  std::optional<std::string> GdbEvaluateIfStopped(std::string_view expression, int* kind) override;
  std::optional<std::string> GdbReadMemoryValue(std::uint64_t address, int size, char format, int* kind) override;
  std::optional<std::vector<std::uint8_t>> GdbReadMemory(std::uint64_t address, int byteCount) override;

  EvaluationError lastError() const { return error_; }

 private:
  std::optional<std::string> Run(const std::string& command, bool memory);

  mi::GdbSession& session_;
  double timeout_;
  bool stopped_ = false;
  EvaluationError error_ = EvaluationError::none;
};

}  // namespace vide::eval

// The debugger as the expression evaluator's target: GDB's evaluation and
// memory reads of the stopped program.
#pragma once

#include "debugger/engine/debugger.h"
#include "debugger/engine/eval/evaltarget.h"

namespace vide {

// Each call goes straight to the Debugger, held by reference, so that object must outlive this
// one. Evaluation kinds leave as plain ints, and a null `kind` is allowed.
class DebuggerEvalTarget : public eval::DebugTarget {
 public:
  explicit DebuggerEvalTarget(Debugger& debugger) : d_(debugger) {}

  bool IsStopped() const override { return d_.workspace() && d_.state == DebuggerState::stopped; }
  std::optional<std::string> GdbEvaluateIfStopped(std::string_view expression, int* kind) override {
    EvaluationKind k = EvaluationKind::noDebuggerError;
    std::optional<std::string> text = d_.GdbEvaluateIfStopped(expression, &k);
    if (kind) *kind = static_cast<int>(k);
    return text;
  }
  // A returned text is not proof of success: for unreadable memory the text can be "N/A" while
  // `kind` says memoryError, so a caller has to look at both.
  std::optional<std::string> GdbReadMemoryValue(std::uint64_t address, int size, char format, int* kind) override {
    EvaluationKind k = EvaluationKind::memoryError;
    std::optional<std::string> text = d_.GdbReadMemoryValue(address, size, format, &k);
    if (kind) *kind = static_cast<int>(k);
    return text;
  }
  std::optional<std::vector<std::uint8_t>> GdbReadMemory(std::uint64_t address, int byteCount) override {
    return d_.GdbReadMemory(address, byteCount);
  }

 private:
  Debugger& d_;
};

}  // namespace vide

// The debugger's enumerations and its two state properties in the object
// model, under the names the rest of the IDE looks them up by.
#include "debugger/engine/debugger.h"
#include "runtime/com/objectmodel.h"

namespace vide {

using vardo::com::EnumInfo;
using vardo::com::RegisterEnum;

// The parameter has no name because its value is not read: its type alone lets overload resolution
// pick this table.
const EnumInfo& EnumInfoOf(DebuggerState) {
  // A function-local static is initialised once, on the first call, and concurrent first calls
  // wait for that to finish. So this registration runs once, and later calls return the same
  // EnumInfo reference.
  static const EnumInfo& info = RegisterEnum<DebuggerState>(
      "DebuggerState", {{"none", DebuggerState::none},
                        {"prompt", DebuggerState::prompt},
                        {"loaded", DebuggerState::loaded},
                        {"running", DebuggerState::running},
                        {"stopped", DebuggerState::stopped},
                        {"terminated", DebuggerState::terminated},
                        {"error", DebuggerState::error}});
  return info;
}

const EnumInfo& EnumInfoOf(DebuggerEvent) {
  // Each string is paired with its enumerator by hand and the compiler does not check that the two
  // agree. An enumerator that is added or renamed needs its entry changed here as well.
  static const EnumInfo& info = RegisterEnum<DebuggerEvent>(
      "DebuggerEvent", {{"none", DebuggerEvent::none},
                        {"hit", DebuggerEvent::hit},
                        {"breakEvent", DebuggerEvent::breakEvent},
                        {"signal", DebuggerEvent::signal},
                        {"stepEnd", DebuggerEvent::stepEnd},
                        {"functionEnd", DebuggerEvent::functionEnd},
                        {"exit", DebuggerEvent::exit},
                        {"valgrindStartPause", DebuggerEvent::valgrindStartPause},
                        {"locationReached", DebuggerEvent::locationReached}});
  return info;
}

const EnumInfo& EnumInfoOf(DebuggerAction) {
  // The statement runs on the first call of this overload, not at program start; until then it has
  // registered nothing.
  static const EnumInfo& info = RegisterEnum<DebuggerAction>(
      "DebuggerAction", {{"none", DebuggerAction::none},
                         {"internal", DebuggerAction::internal},
                         {"restart", DebuggerAction::restart},
                         {"stop", DebuggerAction::stop},
                         {"selectFrame", DebuggerAction::selectFrame},
                         {"advance", DebuggerAction::advance}});
  return info;
}

// The names none, stop, restart and selectFrame also occur in DebuggerAction, so a name alone does
// not tell which enumeration is meant; the type name given at registration does.
const EnumInfo& EnumInfoOf(DebuggerUserAction) {
  using A = DebuggerUserAction;
  // break is a C++ keyword, hence the underscore in A::_break. The string carries it too, so
  // "_break" matches an entry of this table and "break" does not.
  static const EnumInfo& info = RegisterEnum<A>(
      "DebuggerUserAction", {{"none", A::none},
                             {"start", A::start},
                             {"resume", A::resume},
                             {"_break", A::_break},
                             {"stop", A::stop},
                             {"restart", A::restart},
                             {"selectThread", A::selectThread},
                             {"selectFrame", A::selectFrame},
                             {"stepInto", A::stepInto},
                             {"stepOver", A::stepOver},
                             {"stepUntil", A::stepUntil},
                             {"stepOut", A::stepOut},
                             {"runToCursor", A::runToCursor}});
  return info;
}

const EnumInfo& EnumInfoOf(GdbExecution) {
  using G = GdbExecution;
  // As with _break above, the underscore that keeps _continue clear of the keyword is part of the
  // registered string.
  static const EnumInfo& info = RegisterEnum<G>(
      "GdbExecution", {{"none", G::none},
                       {"run", G::run},
                       {"_continue", G::_continue},
                       {"next", G::next},
                       {"until", G::until},
                       {"advance", G::advance},
                       {"step", G::step},
                       {"finish", G::finish}});
  return info;
}

const EnumInfo& EnumInfoOf(DebuggerEvaluationError) {
  using E = DebuggerEvaluationError;
  static const EnumInfo& info = RegisterEnum<E>(
      "DebuggerEvaluationError", {{"none", E::none},
                                  {"symbolNotFound", E::symbolNotFound},
                                  {"memoryCantBeRead", E::memoryCantBeRead},
                                  {"unknown", E::unknown}});
  return info;
}

// The class description is built on the first call and shared by later ones, in the same way as
// the enumeration tables.
const vardo::com::ClassInfo& Debugger::Class() {
  // The lambdas capture nothing and call the getter on the object they are handed, so a read gives
  // the state at that moment, not at registration. No setter is supplied for either property.
  static const vardo::com::ClassInfo& info = vardo::com::ClassBuilder<Debugger>("Debugger")
                                                 .ReadOnly("isActive", [](const Debugger& d) { return d.isActive(); })
                                                 .ReadOnly("isPrepared", [](const Debugger& d) { return d.isPrepared(); })
                                                 .Register();
  return info;
}

}  // namespace vide

/*
 * Connects breakpoint and watch records to the object model and converts a breakpoint's fields to
 * and from location text. The class descriptions are built and registered on first use and then
 * shared, so a field takes part in reading and writing only if it is named there. MakeUserLocation
 * builds on CopyLocationString, and ParseLocationText takes the same "(project)path:line" form
 * apart, asking the given context to find the owning project.
 */
#include "project/debugrecords.h"

#include <cstdlib>

#include "runtime/com/objectmodel.h"
#include "runtime/sys/path.h"

namespace vide {

using vardo::com::ClassBuilder;
using vardo::com::ClassInfo;

// The argument only selects the overload; its value is ignored. The names are the text form of the
// values, so renaming one changes what text is understood.
const vardo::com::EnumInfo& EnumInfoOf(BreakpointType) {
  static const vardo::com::EnumInfo& info = vardo::com::RegisterEnum<BreakpointType>(
      "BreakpointType", {{"none", BreakpointType::none},
                         {"internalMain", BreakpointType::internalMain},
                         {"internalWinMain", BreakpointType::internalWinMain},
                         {"internalModulesLoaded", BreakpointType::internalModulesLoaded},
                         {"user", BreakpointType::user},
                         {"runToCursor", BreakpointType::runToCursor},
                         {"internalModuleLoad", BreakpointType::internalModuleLoad},
                         {"internalEntry", BreakpointType::internalEntry}});
  return info;
}

const ClassInfo& Watch::Class() {
  static const ClassInfo& info = ClassBuilder<Watch>("Watch").Member("expression", &Watch::expression).Register();
  return info;
}

namespace {

// These fields are plain strings, so an absent value becomes "", the same as an empty one.
void StoreText(std::string& to, std::optional<std::string_view> v) { to = v ? std::string(*v) : std::string(); }

}  // namespace

const ClassInfo& Breakpoint::Class() {
  using B = Breakpoint;
  // The last argument of a property decides whether it is written: an ignore count of 0 or a level
  // of -1 leaves no key, while level 0 is written. The WriteOnly entries have just a setter, so
  // they are accepted on reading but have nothing to write back.
  static const ClassInfo& info =
      ClassBuilder<B>("Breakpoint")
          .Property(
              "function", [](const B& b) -> const std::string& { return b.function; },
              [](B& b, std::optional<std::string_view> v) { StoreText(b.function, v); }, vardo::com::whenNotEmpty)
          .Property(
              "relativeFilePath", [](const B& b) -> const std::string& { return b.relativeFilePath; },
              [](B& b, std::optional<std::string_view> v) { StoreText(b.relativeFilePath, v); },
              vardo::com::whenNotEmpty)
          .Property("disabled", &B::disabled, &B::setDisabled, [](const B& b) { return b.disabled(); })
          .Property("ignore", &B::ignore, &B::ignore, [](const B& b) { return b.ignore > 0; })
          .Property("level", &B::level, &B::level, [](const B& b) { return b.level >= 0; })
          .Member("line", &B::line)
          .Member("condition", &B::condition, vardo::com::whenPresent)
          .WriteOnly("absoluteFilePath",
                     [](B& b, std::optional<std::string_view> v) { StoreText(b.absoluteFilePath, v); })
          .WriteOnly("address",
                     [](B& b, std::optional<std::string_view> v) {
                       // An empty text counts as no address, so the optional never holds "" after
                       // reading.
                       if (v && !v->empty()) b.address = std::string(*v);
                       else b.address.reset();
                     })
          .Register();
  return info;
}

std::string Breakpoint::CopyLocationString(bool removePath) const {
  // The absolute path stands in only when there is no relative one.
  std::string path = !relativeFilePath.empty() ? relativeFilePath : absoluteFilePath;
  if (removePath) path = vardo::sys::GetLastDirectory(path);
  // A function takes precedence over the line: "src/a.vx:Main" rather than "src/a.vx:12".
  if (function.empty()) return path + ":" + std::to_string(line);
  if (!path.empty()) return path + ":" + function;
  return function;
}

std::string Breakpoint::MakeUserLocation(const BreakpointLocationContext* context) const {
  std::string text = CopyLocationString(false);
  if (context && !absoluteFilePath.empty()) {
    std::string name = context->AddedProjectNameOf(absoluteFilePath);
    if (!name.empty()) text = "(" + name + ")" + text;
  }
  return text;
}

void Breakpoint::ParseLocationText(std::string_view text, const BreakpointLocationContext* context) {
  std::optional<std::string_view> projectName;
  if (text.size() > 2 && text.front() == '(') {
    std::size_t close = text.find(')');
    // The prefix needs a name inside and text behind it. "(Lib)a.vx:12" gives project "Lib", but
    // "()a.vx" and "(Lib)" stay whole as path text.
    if (close != std::string_view::npos && close > 1 && close + 1 < text.size()) {
      projectName = text.substr(1, close - 1);
      text.remove_prefix(close + 1);
    }
  }
  // A ':' in the first place is part of the path, not the separator.
  std::size_t colon = text.size() > 1 ? text.find(':', 1) : std::string_view::npos;
  if (colon != std::string_view::npos) {
    relativeFilePath = std::string(text.substr(0, colon));
    std::string_view after = text.substr(colon + 1);
    // With nothing after the colon, or no colon, the previous line number is kept.
    if (!after.empty()) line = std::atoi(std::string(after).c_str());
  } else {
    relativeFilePath = std::string(text);
  }
  std::string absolute;
  Project* owner = context ? context->ResolveRelativePath(projectName, relativeFilePath, absolute) : nullptr;
  if (owner) {
    absoluteFilePath = absolute;
    project = owner;
  } else {
    absoluteFilePath.clear();
  }
}

}  // namespace vide

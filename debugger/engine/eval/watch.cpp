/*
 * Turns the text of a watch into the value and type text shown for it. ResolveWatchText saves the
 * library's scope, switches to the frame's, parses, types and computes the expression, and lets
 * the value's class show itself where it can. What still ends as an error goes to GDB as text, and
 * a final switch on the expression's kind yields the value or a translated message. The steps
 * rewrite one expression in place, so its kind at each point decides what happens next.
 */
#include "debugger/engine/eval/watch.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "debugger/engine/eval/compute.h"
#include "debugger/engine/eval/printing.h"
#include "debugger/engine/eval/scopefinder.h"
#include "project/debugrecords.h"
#include "runtime/sys/text.h"
#include "runtime/sys/translate.h"

namespace vide::eval {

using namespace vx;

namespace {

std::string Tr(const char* text) { return vardo::sys::GetTranslatedString(text); }

// The translated format with one text argument, bounded as the message buffer is.
std::string Format(const char* format, const std::string& arg) {
  // The argument is spliced in, not passed through printf, so a watch such as "a % b" keeps its
  // percent sign. A translation without %s drops the argument.
  std::string f = Tr(format);
  std::string out;
  std::size_t at = f.find("%s");
  if (at == std::string::npos) out = f;
  else out = f.substr(0, at) + arg + f.substr(at + 2);
  if (out.size() > 1024) out.resize(1024);
  return out;
}
std::string Format2(const char* format, const std::string& a, const std::string& b) {
  std::string f = Tr(format);
  std::size_t first = f.find("%s");
  if (first == std::string::npos) return f;
  // Both places are looked up in the format itself, so a "%s" inside `a` is not filled in. With a
  // single %s `b` is dropped, which the memory error message relies on.
  std::size_t second = f.find("%s", first + 2);
  std::string out = f.substr(0, first) + a;
  if (second == std::string::npos) out += f.substr(first + 2);
  else out += f.substr(first + 2, second - first - 2) + b + f.substr(second + 2);
  if (out.size() > 1024) out.resize(1024);
  return out;
}

bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // `n` is the number of continuation bytes the lead byte asks for. C3 A9 passes; a lone E9 asks
    // for two more, runs past the end and fails, which makes RenderStringAt read the text as
    // ISO8859-1.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0) return false;
    for (int k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// The first code point of a UTF-8 text, or its first byte as a signed char.
std::int64_t DecodeFirst(const std::string& s) {
  // The text must not be empty; RenderConstant tests that first. For E2 82 AC, n is 2, the mask
  // 0x3F >> 2 keeps 2 of E2, and two shifts of six bits give 0x82 and then 0x20AC. A lone E9
  // returns -23.
  unsigned char c = static_cast<unsigned char>(s[0]);
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (n <= 0 || s.size() < static_cast<std::size_t>(n + 1)) return static_cast<signed char>(c);
  std::uint32_t cp = c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return cp;
}

// The runtime's unichar: a class type of that name, whether or not the
// program's module declares it.
bool IsUnichar(const Type* t) {
  if (!t || t->kind != kClassType) return false;
  if (ClassSymbol* c = ClassOf(t)) return c->fullName == "unichar";
  return t->className == "unichar";
}

bool IsCharPointer(const Type* t) {
  return t && (t->kind == kPointerType || t->kind == kArrayType) && t->type && t->type->kind == kCharType;
}

std::string MemberMessage(const Expression* e) {
  std::string member = e->identifier ? e->identifier->string : "";
  const Expression* object = e->exp.get();
  const Type* ot = object ? object->expType.get() : nullptr;
  if (!ot) return Format("Accessing member \"%s\" from unresolved expression", member);
  if (ot->kind == kStructType || ot->kind == kUnionType) {
    std::string name = !ot->tag.empty() ? ot->tag : PrintType(ot, false, true);
    std::string f = Tr("Member \"%s\" not found in %s \"%s\"");
    std::string kind = ot->kind == kStructType ? "struct" : "union";
    std::size_t a = f.find("%s"), b = f.find("%s", a + 2), c = f.find("%s", b + 2);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return f;
    return f.substr(0, a) + member + f.substr(a + 2, b - a - 2) + kind + f.substr(b + 2, c - b - 2) + name +
           f.substr(c + 2);
  }
  ClassSymbol* cls = nullptr;
  if (e->identifier && e->identifier->classQualifier && !e->identifier->classQualifier->name.empty())
    cls = FindClass(e->identifier->classQualifier->name);
  if (!cls) cls = ClassOf(ot);
  if (!cls) cls = FindClass(PrintTypeNoConst(ot, false, true));
  if (cls) return Format2("Member \"%s\" not found in class \"%s\"", member, cls->fullName);
  return Format2("Member \"%s\" not found in type \"%s\"", member, PrintTypeNoConst(ot, false, true));
}

// Restores the scope on every return, early ones included. `st` has to stay the first member,
// because the others are initialised from it in declaration order.
struct SavedScope {
  LibraryState& st = State();
  Module* module = st.privateModule;
  vx::Context* current = st.currentContext;
  vx::Context* top = st.topContext;
  vx::Context* global = st.globalContext;
  GlobalData* globalData = st.globalData;
  ClassSymbol* thisClass = st.thisClass;
  bool inDebugger = st.inDebugger;
  ~SavedScope() {
    st.privateModule = module;
    st.currentContext = current;
    st.topContext = top;
    st.globalContext = global;
    st.globalData = globalData;
    st.thisClass = thisClass;
    st.inDebugger = inDebugger;
  }
};

}  // namespace

void GDBFallBack(Expression* exp, const std::string& text, DebugTarget* target) {
  if (!exp || !target) return;
  int kind = kEvalNoDebugger;
  std::optional<std::string> value = target->GdbEvaluateIfStopped(text, &kind);
  // Without a value `exp` stays as it was, so an error kind and its message survive. isConstant is
  // false for GDB's text, which keeps the unit conversion in ResolveWatchText off it.
  if (!value) return;
  FreeExpContents(exp);
  exp->kind = kConstantExp;
  exp->constant = *value;
  exp->isConstant = false;
}

std::string RenderStringAt(std::uint64_t address, DebugTarget* target) {
  char prefix[32];
  if (address <= 0xFFFFFFFFull) std::snprintf(prefix, sizeof prefix, "0x%08" PRIx64 " ", address);
  else std::snprintf(prefix, sizeof prefix, "0x%016" PRIx64 " ", address);
  std::string value = prefix;
  if (address == 0) return value + Tr("Null string");
  std::string text;
  bool readAny = false;
  int offset = 0, chunk = 256;
  while (target) {
    std::optional<std::vector<std::uint8_t>> block = target->GdbReadMemory(address + offset, chunk);
    if (!block) {
      // A failed read halves the chunk, which never grows again, so the last bytes before
      // unreadable memory are still reached: with 100 readable bytes and no zero among them, 256
      // and 128 fail, then 64, 32 and 4 are read. A failure at one byte ends the loop.
      if (chunk == 1) break;
      chunk /= 2;
      continue;
    }
    readAny = true;
    bool zero = false;
    for (std::uint8_t b : *block) {
      if (b == 0) {
        zero = true;
        break;
      }
      text += static_cast<char>(b);
    }
    // The next block must still fit in 4096 bytes: at 256 a step, offset 3584 gives 3584 + 512 =
    // 4096 and goes on, while 3840 gives 4352 and stops after 16 blocks.
    if (chunk == 1 || zero || offset + chunk * 2 > 4096) break;
    offset += chunk;
  }
  if (text.size() > 4096) text.resize(4096);
  if (!readAny) return value + Tr("Couldn't read memory");
  if (text.empty()) return value + Tr("Empty string");
  if (ValidUtf8(text)) return value + "(" + text + ")";
  std::string converted;
  for (char c : text) converted += vardo::sys::Utf8Of(static_cast<unsigned char>(c));
  return value + "(" + converted + ") (ISO8859-1)";
}

std::string RenderCharacter(std::int64_t code, bool charType, bool isSigned) {
  char buf[256];
  switch (code) {
    case 0: return "'\\0' (0)";
    case 9: return "'\\t' (9)";
    case 10: return "'\\n' (10)";
    case 13: return "'\\r' (13)";
    default: break;
  }
  if (charType) {
    // The number follows the sign, the glyph only the low byte: code 233 shows U+00E9 with -23
    // when signed and with 233 when not.
    std::int64_t shown = isSigned ? static_cast<signed char>(code) : code;
    std::uint32_t cp = static_cast<std::uint32_t>(code) & 0xFF;
    std::snprintf(buf, sizeof buf, "'%s' (%d)", vardo::sys::Utf8Of(cp).c_str(), static_cast<int>(shown));
    return buf;
  }
  if (code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
    std::snprintf(buf, sizeof buf, "'%s' (U+%04X)", vardo::sys::Utf8Of(static_cast<std::uint32_t>(code)).c_str(),
                  static_cast<unsigned>(code));
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%s", Tr("Invalid Unicode Codepoint (0x%08X)").c_str());
  // snprintf must not read from the buffer it writes, so the format is copied out first. Negative
  // codes, surrogates such as 0xD800 and codes above 0x10FFFF come here.
  std::string f = buf;
  std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned>(code));
  return buf;
}

namespace {

// Kind 2: the constant's display.
WatchResolution RenderConstant(const Expression* e, const Type* watchType, DebugTarget* target) {
  WatchResolution r;
  // `t` is the computed expression's type, `watchType` the one found before computing, if there
  // was one. Enumerations and characters go by `watchType`, so a value that computing turned into
  // a plain number still shows as a name or a character.
  const Type* t = e->expType.get();
  ClassSymbol* watchClass = ClassOf(watchType);
  bool stringClass = watchClass && watchClass->kind == kNormalClass && watchClass->fullName == "String" && t;
  if (IsCharPointer(t) || stringClass) {
    if (t && t->kind == kArrayType && !e->hasAddress) return r;
    std::uint64_t address = 0;
    if (t && t->kind == kArrayType) address = e->address;
    else if (!GetUInt64(e, &address)) address = std::strtoull(e->constant.c_str(), nullptr, 0);
    r.value = RenderStringAt(address, target);
    return r;
  }
  if (watchClass && watchClass->kind == kEnumClass) {
    bool unsignedData = watchClass->dataTypeString == "uint64";
    // A uint64 goes through strtoull because strtoll would clamp large values:
    // 18446744073709551615 becomes -1 here, is compared in that form, and is cast back for the
    // invalid-value message.
    std::int64_t v = unsignedData ? static_cast<std::int64_t>(std::strtoull(e->constant.c_str(), nullptr, 0))
                                  : std::strtoll(e->constant.c_str(), nullptr, 0);
    r.plain = true;
    for (const ClassSymbol* c = watchClass; c; c = c->base == c ? nullptr : c->base)
      for (const EnumValue& ev : c->enumValues)
        if (ev.value == v) {
          r.value = ev.name;
          return r;
        }
    r.value = "Invalid Enum Value (" + (unsignedData ? std::to_string(static_cast<std::uint64_t>(v)) : std::to_string(v)) + ")";
    return r;
  }
  if ((watchType && watchType->kind == kCharType) || IsUnichar(watchType)) {
    std::int64_t code = 0;
    const std::string& s = e->constant;
    if (!s.empty() && s[0] == '\'') {
      // The single quotes are swapped for double ones so that ReadString resolves an escape: '\n'
      // becomes "\n" and then code 10. A lone quote gives an empty text and code 0.
      std::string inner = ReadString("\"" + s.substr(1, s.size() >= 2 ? s.size() - 2 : 0) + "\"");
      code = inner.empty() ? 0 : DecodeFirst(inner);
    } else {
      std::int64_t v = std::strtoll(s.c_str(), nullptr, 0);
      bool charType = watchType && watchType->kind == kCharType;
      // Narrowed to the watch's type: 200 becomes -56 for a signed char and stays 200 for an
      // unsigned one; a unichar keeps the whole number.
      code = charType ? (watchType->isSigned ? static_cast<signed char>(v) : static_cast<unsigned char>(v)) : v;
    }
    r.value = RenderCharacter(code, watchType && watchType->kind == kCharType, watchType && watchType->isSigned);
    r.plain = true;
    return r;
  }
  r.value = e->constant;
  r.plain = true;
  return r;
}

}  // namespace

WatchResolution ResolveWatchText(const std::optional<std::string>& expression, DebugTarget* target,
                                 const WatchEnvironment& env, ClassServices* services) {
  WatchResolution r;
  if (!expression) return r;
  if (target && target->IsStopped() && !env.editor) {
    r.value = Tr("No source file found for selected frame");
    return r;
  }
  // Taken before the first change to the library state. Since `e` is declared later, it is
  // destroyed while the watch's scope is still set.
  SavedScope saved;
  LibraryState& st = State();
  if (env.editor) {
    st.privateModule = env.editor->privateModule;
    st.currentContext = st.topContext = st.globalContext = env.editor->globalContext;
    st.globalData = env.editor->globalData;
  }
  const std::string& text = *expression;
  Own<Expression> e = ParseExpressionString(text);
  if (!e || GetParseError()) {
    r.value = Format("Invalid expression: \"%s\"", text);
    return r;
  }
  // Printed now because the steps below rewrite the expression, and GDB is to get the source form
  // if they end in an error.
  std::string printed = PrintExpression(e.get());
  if (printed.size() > 4095) printed.resize(4095);
  st.inDebugger = true;
  st.thisClass = nullptr;
  // The scope has to be set before ProcessExpressionType, so that names resolve in it. Without a
  // frame line no block is entered and there is no this-class.
  if (env.editor && env.frameLine > 0) DebugFindCtxTree(env.editor->ast, env.frameLine, 0);
  ProcessExpressionType(e.get());
  // Kept from before computing, which may replace expType; only an untyped expression takes the
  // computed type.
  TypePtr type = e->expType;
  DebugComputeExpression(e.get(), target, services);
  if (!type) type = e->expType;
  if (type) r.type = PrintType(type.get(), false, true);

  // Post-processing by class.
  ClassSymbol* cls = ClassOf(e->expType.get());
  if (e->kind == kConstantExp && e->isConstant && cls && cls->kind == kUnitClass && cls->base &&
      cls->base->kind == kUnitClass) {
    ApplyUnitConverters(e.get(), services);
  } else if (e->kind == kInstanceExp && !e->instanceData.empty()) {
    ClassSymbol* c = e->instance && e->instance->_class ? FindClass(e->instance->_class->name) : cls;
    std::optional<std::string> shown =
        services && c ? services->OnGetString(c, e->instanceData.data(), e->instanceData.size()) : std::nullopt;
    if (shown) {
      FreeExpContents(e.get());
      e->kind = kConstantExp;
      e->constant = *shown;
      e->isConstant = true;
    }
  } else if (cls && cls->kind == kBitClass && e->kind == kConstantExp) {
    Operand o = GetOperand(e.get());
    std::size_t size = ClassDataType(cls) ? static_cast<std::size_t>(ComputeTypeSize(ClassDataType(cls).get(), GetTargetBits())) : 0;
    if (services && size > 0 && size <= 8 &&
        (o.kind == kCharType || o.kind == kShortType || o.kind == kIntType || o.kind == kInt64Type)) {
      std::uint8_t bytes[8];
      // The low byte goes first: 0x1234 in a two-byte class is passed as 34 12. `size` is limited
      // to 8 above because `bytes` holds no more.
      for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(o.ui64 >> (8 * i));
      if (std::optional<std::string> shown = services->OnGetString(cls, bytes, size)) {
        FreeExpContents(e.get());
        e->kind = kConstantExp;
        e->constant = *shown;
        e->isConstant = true;
      }
    }
  } else if (cls && cls->kind == kStructClass && e->hasAddress && !ExpressionIsError(e.get())) {
    // Shown by the runtime when every member's class can show itself; GDB
    // shows the rest (pointers, references to objects).
    bool renders = services && cls->structSize > 0 && cls->structSize <= kMaxClassData;
    // The inner break leaves only one class's members; the `renders` test in the outer loop stops
    // the walk through the bases too. One member that can't be shown sends the whole value to GDB,
    // and no memory is read for it here.
    for (const ClassSymbol* c = cls; renders && c; c = c->base == c ? nullptr : c->base)
      for (const auto& m : c->members)
        if (m->kind == kDataMemberSymbol && !services->RendersMember(cls, m.get())) {
          renders = false;
          break;
        }
    std::optional<std::string> shown;
    if (renders)
      if (auto bytes = target ? target->GdbReadMemory(e->address, cls->structSize) : std::nullopt)
        shown = services->OnGetString(cls, bytes->data(), bytes->size());
    if (shown) {
      FreeExpContents(e.get());
      e->kind = kConstantExp;
      e->constant = "{ " + *shown + " }";
      e->isConstant = true;
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "0x%" PRIx64, e->address);
      GDBFallBack(e.get(), "*(struct " + FullClassNameCat(cls->fullName, true) + " *)" + address, target);
    }
  }
  // A second chance for errors: if GDB answers, the kind becomes a constant and the switch below
  // shows it; if not, the error kind picks the message. Function call errors skip GDB and keep
  // theirs.
  if (ExpressionIsError(e.get()) && e->kind != kFunctionCallErrorExp) GDBFallBack(e.get(), printed, target);

  switch (e->kind) {
    case kIdentifierExp: r.value = Format("Null type for \"%s\"", text); break;
    case kConstantExp: {
      WatchResolution c = RenderConstant(e.get(), type.get(), target);
      r.value = c.value;
      r.plain = c.plain;
      break;
    }
    case kStringExp: r.value = ReadString(e->constant); break;
    case kDereferenceErrorExp: r.value = Format("Dereferencing error evaluating \"%s\"", text); break;
    case kSymbolErrorExp:
      r.value = Format("Symbol \"%s\" not found", e->identifier ? e->identifier->string : text);
      break;
    case kMemberSymbolErrorExp: r.value = MemberMessage(e.get()); break;
    case kMemoryErrorExp: r.value = Format2("Memory can't be read at %s", e->constant, ""); break;
    case kUnknownErrorExp: r.value = Format("Error evaluating \"%s\"", text); break;
    case kNoDebuggerErrorExp: r.value = Format("Debugger required for symbol evaluation in \"%s\"", text); break;
    case kMemberPropertyErrorExp: {
      ClassSymbol* c = nullptr;
      if (e->identifier && e->identifier->classQualifier && !e->identifier->classQualifier->name.empty())
        c = FindClass(e->identifier->classQualifier->name);
      if (!c && e->exp) c = ClassOf(e->exp->expType.get());
      if (c && e->identifier && !e->identifier->string.empty())
        r.value = Format2("Missing property evaluation for \"%s\" in class \"%s\"", e->identifier->string, c->fullName);
      else
        r.value = Format("Missing property evaluation for \"%s\"", text);
      break;
    }
    case kFunctionCallErrorExp:
      if (e->exp && e->exp->kind == kIdentifierExp && e->exp->identifier)
        r.value = Format("Missing function evaluation for call to \"%s\"", e->exp->identifier->string);
      else
        r.value = Format("Missing function evaluation for \"%s\"", text);
      break;
    case kDivideBy0ErrorExp: r.value = Tr("Integer division by 0"); break;
    default: {
      const Type* t = e->expType.get();
      ClassSymbol* c = ClassOf(t);
      // Kinds without a case above end here. With an address, functions, arrays, pointers, methods
      // and objects of normal classes show that address; a plain struct type, for one, gets the
      // error message.
      bool addressed = t && e->hasAddress &&
                       (t->kind == kFunctionType || t->kind == kArrayType || t->kind == kPointerType ||
                        t->kind == kMethodType || t->kind == kThisClassType || t->kind == kTemplateType ||
                        (t->kind == kClassType && c && (c->kind == kNormalClass || c->kind == kNoHeadClass)));
      if (addressed) {
        r.value = PrintHexUInt64(e->address);
        r.plain = true;
      } else {
        r.value = Format("Error evaluating \"%s\"", text);
      }
    }
  }
  return r;
}

bool ResolveWatch(Watch& watch, DebugTarget* target, const WatchEnvironment& environment, ClassServices* services,
                  std::string* type) {
  WatchResolution r = ResolveWatchText(watch.expression, target, environment, services);
  // The old value is replaced even when the result is an error message. `type` may be null when
  // the caller does not need it.
  watch.value = std::move(r.value);
  if (type) *type = std::move(r.type);
  return r.plain;
}

}  // namespace vide::eval

// What the runtime stand-in really implements. Only these classes, members and functions are
// registered; everything else a binding looks up is simply not found.
#include "runtime/com/abi/runtime_classes.h"

#include "runtime/com/abi/registry.h"

#include <pthread.h>
#include <strings.h>
#include <time.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <string>

namespace vardo::com::abi {
namespace {

// ---- base types ----

struct BaseType {
  const char* name;
  int32_t size;
};

// Each size becomes the class's typeSize. bool takes 4 bytes because it is handled as an int32_t,
// which is also how FormatOne reads it.
constexpr BaseType kBaseTypes[] = {
    {"String", sizeof(char*)}, {"bool", 4},     {"byte", 1},    {"char", 1},
    {"class", sizeof(void*)},  {"double", 8},   {"enum", 4},    {"float", 4},
    {"int", 4},                {"int64", 8},    {"intptr", 8},  {"intsize", 8},
    {"short", 2},              {"struct", 0},   {"uint", 4},    {"uint16", 2},
    {"uint32", 4},             {"uint64", 8},   {"uintptr", 8}, {"uintsize", 8},
    {"unichar", 4},
};

double DoubleInf() { return std::numeric_limits<double>::infinity(); }
double DoubleNan() { return std::numeric_limits<double>::quiet_NaN(); }
// The getters for isNan, isInf and signBit receive the number itself, not a pointer to it, and
// answer 1 or 0. The float versions below work the same way.
int32_t DoubleIsNan(double v) { return std::isnan(v) ? 1 : 0; }
int32_t DoubleIsInf(double v) { return std::isinf(v) ? 1 : 0; }
int32_t DoubleSignBit(double v) { return std::signbit(v) ? 1 : 0; }
float FloatInf() { return std::numeric_limits<float>::infinity(); }
float FloatNan() { return std::numeric_limits<float>::quiet_NaN(); }
int32_t FloatIsNan(float v) { return std::isnan(v) ? 1 : 0; }
int32_t FloatIsInf(float v) { return std::isinf(v) ? 1 : 0; }
int32_t FloatSignBit(float v) { return std::signbit(v) ? 1 : 0; }

// ---- modules and the application ----

vClass* gModuleClass = nullptr;
vClass* gApplicationClass = nullptr;

// Placed after the Module data in an Application instance. argv is kept as the caller's pointer,
// not copied, so the array must outlive its use here.
struct ApplicationData {
  int32_t isGUIApp;
  int32_t argc;
  char** argv;
  int32_t exitCode;
};

// Default for slot 0 of every module instance; a class derived from Module can override it.
int32_t ModuleOnLoad(vModule*) { return 1; }
void ModuleOnUnload(vModule*) {}
void ApplicationMain(vInstance*) {}

// ---- containers ----
// Container is the abstract base: its own GetCount, Find and RemoveAll work through the
// iteration slots, which a concrete container overrides.

using Pointer = void*;  // IteratorPointer: an element's position

vClass* gContainerClass = nullptr;
vClass* gArrayClass = nullptr;

// Table indexes that RegisterRuntimeClasses stores while it registers Container. They stay -1
// until then, so the Slot functions below must not be called earlier.
int32_t gSlotGetFirst = -1, gSlotGetNext = -1, gSlotGetData = -1, gSlotRemove = -1;

// Each Slot function calls through the instance's own table, so the base code reaches the concrete
// container's version. The cast must match the signature of the functions registered for that
// slot.
Pointer SlotGetFirst(vInstance* self) {
  return reinterpret_cast<Pointer (*)(vInstance*)>(self->_vTbl[gSlotGetFirst])(self);
}
Pointer SlotGetNext(vInstance* self, Pointer p) {
  return reinterpret_cast<Pointer (*)(vInstance*, Pointer)>(self->_vTbl[gSlotGetNext])(self, p);
}
uint64_t SlotGetData(vInstance* self, Pointer p) {
  return reinterpret_cast<uint64_t (*)(vInstance*, Pointer)>(self->_vTbl[gSlotGetData])(self, p);
}
void SlotRemove(vInstance* self, Pointer p) {
  reinterpret_cast<void (*)(vInstance*, Pointer)>(self->_vTbl[gSlotRemove])(self, p);
}

// Placeholders for the abstract base. With none of them overridden a container looks empty:
// GetFirst gives null, so counting yields 0, Find finds nothing and RemoveAll ends at once.
Pointer ContainerNoPointer(vInstance*) { return nullptr; }
Pointer ContainerNoStep(vInstance*, Pointer) { return nullptr; }
uint64_t ContainerNoData(vInstance*, Pointer) { return 0; }
int32_t ContainerNoSetData(vInstance*, Pointer, uint64_t) { return 0; }
Pointer ContainerNoAdd(vInstance*, uint64_t) { return nullptr; }
void ContainerNoRemove(vInstance*, Pointer) {}

// Counts by walking all elements, which takes linear time; Array overrides it with its stored
// count.
int32_t ContainerGetCount(vInstance* self) {
  int32_t count = 0;
  for (Pointer p = SlotGetFirst(self); p; p = SlotGetNext(self, p)) ++count;
  return count;
}

// Compares the full 64-bit value and returns the position of the first match, or null. Array does
// not override it, so this loop serves arrays as well.
Pointer ContainerFind(vInstance* self, uint64_t value) {
  for (Pointer p = SlotGetFirst(self); p; p = SlotGetNext(self, p))
    if (SlotGetData(self, p) == value) return p;
  return nullptr;
}

void ContainerRemoveAll(vInstance* self) {
  // The first position is fetched anew each round, because a position may be stale after its
  // element is gone. A container that overrides GetFirst must also override Remove, or the loop
  // would not end.
  for (Pointer p; (p = SlotGetFirst(self));) SlotRemove(self, p);
}

void ContainerFree(vInstance* self) { ContainerRemoveAll(self); }

// Array of uint64 values, kept contiguous; `minAllocSize` is the capacity it never shrinks below.
struct ArrayData {
  uint64_t* array;
  // Elements in use; count never exceeds allocated between calls, and the slots after it hold no
  // meaningful data.
  uint32_t count;
  uint32_t minAllocSize;
  uint32_t allocated;
};

ArrayData* AD(vInstance* self) { return Data<ArrayData>(self, gArrayClass); }

// Capacity becomes exactly max(needed, minAllocSize).
void ArrayReserve(ArrayData* a, uint32_t needed) {
  uint32_t want = std::max(needed, a->minAllocSize);
  if (want == a->allocated) return;
  // Handled apart because realloc with a size of 0 does not behave the same everywhere.
  if (want == 0) {
    std::free(a->array);
    a->array = nullptr;
    a->allocated = 0;
    return;
  }
  auto* resized = static_cast<uint64_t*>(std::realloc(a->array, sizeof(uint64_t) * want));
  // A failed realloc leaves the old block valid, so the array stays as it was. Callers notice by
  // comparing with allocated.
  if (!resized) return;
  a->array = resized;
  a->allocated = want;
}

void ArrayDestructor(vInstance* self) {
  std::free(AD(self)->array);
  // Leaves no pointer to freed memory behind for the base destructors, which run after this one.
  AD(self)->array = nullptr;
}

// A position is the address of the element, so one kept across a call that resizes the array may
// point into a block that has been given back.
Pointer ArrayGetFirst(vInstance* self) {
  ArrayData* a = AD(self);
  return a->count ? a->array : nullptr;
}
Pointer ArrayGetLast(vInstance* self) {
  ArrayData* a = AD(self);
  return a->count ? a->array + a->count - 1 : nullptr;
}
Pointer ArrayGetNext(vInstance* self, Pointer p) {
  ArrayData* a = AD(self);
  auto* e = static_cast<uint64_t*>(p);
  // Null in gives null out, and the last element has no successor, which is what ends the walks in
  // the Container functions.
  return e && e + 1 < a->array + a->count ? e + 1 : nullptr;
}
Pointer ArrayGetPrev(vInstance* self, Pointer p) {
  ArrayData* a = AD(self);
  auto* e = static_cast<uint64_t*>(p);
  return e && e > a->array ? e - 1 : nullptr;
}
uint64_t ArrayGetData(vInstance*, Pointer p) { return p ? *static_cast<uint64_t*>(p) : 0; }
int32_t ArraySetData(vInstance*, Pointer p, uint64_t value) {
  if (!p) return 0;
  *static_cast<uint64_t*>(p) = value;
  return 1;
}
int32_t ArrayGetCount(vInstance* self) { return static_cast<int32_t>(AD(self)->count); }

Pointer ArrayAdd(vInstance* self, uint64_t value) {
  ArrayData* a = AD(self);
  // Without a minimum the capacity goes 0, 4, 8, 16. With minAllocSize 10 the first add reserves
  // 10 and the eleventh 20.
  if (a->count == a->allocated) ArrayReserve(a, std::max(4u, a->allocated * 2));
  // Still full means the reservation failed; the array is unchanged and null reports it.
  if (a->count == a->allocated) return nullptr;
  a->array[a->count] = value;
  // Returns the position of the new element and only then raises the count.
  return a->array + a->count++;
}

void ArrayRemove(vInstance* self, Pointer p) {
  ArrayData* a = AD(self);
  auto* e = static_cast<uint64_t*>(p);
  // Positions outside the elements in use are ignored, null included.
  if (!e || e < a->array || e >= a->array + a->count) return;
  // Closes the gap: removing index 1 of 5 moves 3 values. The same position then holds the next
  // element, and the capacity stays as it was.
  std::memmove(e, e + 1, sizeof(uint64_t) * (a->array + a->count - e - 1));
  --a->count;
}

void ArrayRemoveAll(vInstance* self) {
  ArrayData* a = AD(self);
  // The count goes to zero first, so ArrayReserve is free to drop the storage. It keeps
  // minAllocSize slots, or frees the block when that is 0.
  a->count = 0;
  ArrayReserve(a, 0);
}

void ArraySetSize(vInstance* self, uint32_t size) {
  ArrayData* a = AD(self);
  ArrayReserve(a, size);
  if (size > a->allocated) return;  // out of memory: the array keeps its size
  // New elements read as zero: going from 2 to 5 clears three slots, whose memory may hold
  // leftovers from realloc or removed elements.
  if (size > a->count) std::memset(a->array + a->count, 0, sizeof(uint64_t) * (size - a->count));
  a->count = size;
}
uint32_t ArrayGetSize(vInstance* self) { return AD(self)->count; }
void ArraySetMinAllocSize(vInstance* self, uint32_t size) {
  ArrayData* a = AD(self);
  a->minAllocSize = size;
  // Applies at once: a higher minimum grows the block now, and a lower one shrinks it to the
  // larger of count and the new minimum.
  ArrayReserve(a, a->count);
}
uint32_t ArrayGetMinAllocSize(vInstance* self) { return AD(self)->minAllocSize; }

// ---- Class and Platform ----

const char* ClassToString(vClass* cls) { return cls ? cls->name : nullptr; }

// The values index kPlatformNames, so both lists must keep the same order.
enum Platform : int32_t { unknownPlatform, win32, tux, apple };
constexpr const char* kPlatformNames[] = {"", "Win32", "Linux", "Apple"};

int32_t PlatformFromString(const char* name) {
  if (!name) return unknownPlatform;
  // Starts at win32, so unknownPlatform comes back only as the fallback. Case does not matter:
  // "LINUX" gives tux, which is 2.
  for (int32_t p = win32; p <= apple; ++p)
    if (strcasecmp(name, kPlatformNames[p]) == 0) return p;
  return unknownPlatform;
}
// unknownPlatform and values outside the enum have no name and give null.
const char* PlatformToString(int32_t platform) {
  return platform >= win32 && platform <= apple ? kPlatformNames[platform] : nullptr;
}
int32_t GetRuntimePlatform() { return tux; }

// ---- printing: pairs of (class, object) ended by a null class ----
// A String's object is the string itself; any other data type's object points to the value.

void FormatOne(std::string& out, vClass* cls, const void* object) {
  // Wide enough for every number formatted below; snprintf cuts a longer class name in the last
  // branch.
  char buffer[64];
  std::string_view name = cls->name;
  // Tested before the null check and the pointer reads, because here the object is the text itself
  // and not the address of a value.
  if (name == "String" || name == "char *") {
    out += object ? static_cast<const char*>(object) : "(null)";
    return;
  }
  if (!object) {
    out += "(null)";
    return;
  }
  // The class name decides how the memory is read, so the caller's value must have that exact
  // type. Types not listed, such as byte or enum, print as their name in brackets, for example
  // "(byte)".
  if (name == "int") std::snprintf(buffer, sizeof buffer, "%d", *static_cast<const int32_t*>(object));
  else if (name == "uint" || name == "uint32")
    std::snprintf(buffer, sizeof buffer, "%u", *static_cast<const uint32_t*>(object));
  else if (name == "int64")
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(*static_cast<const int64_t*>(object)));
  else if (name == "uint64")
    std::snprintf(buffer, sizeof buffer, "%llu",
                  static_cast<unsigned long long>(*static_cast<const uint64_t*>(object)));
  else if (name == "short") std::snprintf(buffer, sizeof buffer, "%d", *static_cast<const int16_t*>(object));
  else if (name == "uint16") std::snprintf(buffer, sizeof buffer, "%u", *static_cast<const uint16_t*>(object));
  else if (name == "char") std::snprintf(buffer, sizeof buffer, "%c", *static_cast<const char*>(object));
  else if (name == "double") std::snprintf(buffer, sizeof buffer, "%.15g", *static_cast<const double*>(object));
  else if (name == "float") std::snprintf(buffer, sizeof buffer, "%.7g", *static_cast<const float*>(object));
  else if (name == "bool") std::snprintf(buffer, sizeof buffer, "%s", *static_cast<const int32_t*>(object) ? "true" : "false");
  else std::snprintf(buffer, sizeof buffer, "(%s)", cls->name);
  out += buffer;
}

std::string FormatList(vClass* cls, const void* object, va_list args) {
  std::string out;
  while (cls) {
    FormatOne(out, cls, object);
    cls = va_arg(args, vClass*);
    // The object is read only after a non-null class. The list ends with a single null class, and
    // reading one more argument would go past what the caller passed.
    if (cls) object = va_arg(args, const void*);
  }
  return out;
}

void Print(vClass* cls, const void* object, ...) {
  va_list args;
  va_start(args, object);
  std::string text = FormatList(cls, object, args);
  va_end(args);
  // The text is built in full first, so one call goes out as a single write to stdout's buffer.
  std::fputs(text.c_str(), stdout);
}

void PrintLn(vClass* cls, const void* object, ...) {
  va_list args;
  va_start(args, object);
  std::string text = FormatList(cls, object, args);
  va_end(args);
  text += '\n';
  std::fputs(text.c_str(), stdout);
}

// Writes at most maxLen - 1 bytes and a terminator; returns the length written.
int32_t PrintBuf(char* buffer, int32_t maxLen, vClass* cls, const void* object, ...) {
  va_list args;
  va_start(args, object);
  std::string text = FormatList(cls, object, args);
  va_end(args);
  // Checked after formatting, once va_end has run. Without room even for the terminator, nothing
  // is written and 0 is returned.
  if (!buffer || maxLen <= 0) return 0;
  // With maxLen 5 and the text "abcdefg", 4 bytes are copied, the terminator goes to index 4 and
  // the result is 4. The return value does not show that text was cut.
  size_t n = std::min(text.size(), static_cast<size_t>(maxLen - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

// The power of two that reaches `number`: log2i(8) == 3, log2i(9) == 4.
uint32_t Log2i(uint32_t number) {
  // Counts up from 0, so inputs 0 and 1 both give 0. The limit of 31 keeps the shift inside 32
  // bits.
  uint32_t power = 0;
  while (power < 31 && (1u << power) < number) ++power;
  return power;
}
// Rounds up to a power of two: 9 becomes 16, 8 stays 8 and 0 becomes 1.
uint32_t Pow2i(uint32_t number) { return 1u << Log2i(number); }

// Works byte by byte, so the two blocks need no particular alignment; a size of 0 changes nothing.
void Memswap(void* a, void* b, size_t size) {
  auto* x = static_cast<unsigned char*>(a);
  auto* y = static_cast<unsigned char*>(b);
  for (size_t i = 0; i < size; ++i) std::swap(x[i], y[i]);
}

// ---- system utilities (paths use '/') ----

char* GetExtension(const char* string, char* output) {
  const char* dot = nullptr;
  for (const char* c = string; *c; ++c) {
    if (*c == '.') dot = c;
    else if (*c == '/') dot = nullptr;
  }
  std::strcpy(output, dot ? dot + 1 : "");
  return output;
}

int32_t StripExtension(char* string) {
  char* dot = nullptr;
  for (char* c = string; *c; ++c) {
    if (*c == '.') dot = c;
    else if (*c == '/') dot = nullptr;
  }
  // A dot that opens the file name is not an extension: "dir/.profile" is left alone and gives 0,
  // while "a.tar.gz" becomes "a.tar".
  if (!dot || dot == string || dot[-1] == '/') return 0;
  *dot = '\0';
  return 1;
}

char* GetLastDirectory(const char* string, char* output) {
  // Trailing slashes are dropped first, then the start moves back to the previous slash. For
  // "/usr/lib/" the length goes from 9 to 8 and start ends at 5, which gives "lib".
  size_t len = std::strlen(string);
  while (len > 1 && string[len - 1] == '/') --len;
  size_t start = len;
  while (start > 0 && string[start - 1] != '/') --start;
  // memmove allows output to be the same buffer as string, as in the two trim functions below.
  std::memmove(output, string + start, len - start);
  output[len - start] = '\0';
  return output;
}

char* TrimLSpaces(const char* string, char* output) {
  while (*string == ' ' || *string == '\t') ++string;
  // The extra byte carries the terminator along.
  std::memmove(output, string, std::strlen(string) + 1);
  return output;
}

char* TrimRSpaces(const char* string, char* output) {
  size_t len = std::strlen(string);
  while (len > 0 && (string[len - 1] == ' ' || string[len - 1] == '\t')) --len;
  std::memmove(output, string, len);
  // Written after the copy, so when both arguments are one buffer the text has already been
  // measured and moved.
  output[len] = '\0';
  return output;
}

int64_t GetCurrentThreadID() { return static_cast<int64_t>(pthread_self()); }

int32_t UTF8Validate(const char* source) {
  auto* s = reinterpret_cast<const unsigned char*>(source);
  while (*s) {
    // The leading bits of the first byte tell how many continuation bytes follow. A stray
    // continuation byte or an impossible lead byte matches no pattern and gives -1.
    int extra = *s < 0x80 ? 0 : (*s >> 5) == 0x6 ? 1 : (*s >> 4) == 0xE ? 2 : (*s >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) return 0;
    // Keeps only the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 following
    // bytes. C3 A9 starts with 3 and becomes 0xE9 after the loop.
    uint32_t code = extra == 0 ? *s : *s & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
      // The terminator fails this test too, so a sequence cut off at the end of the string is
      // rejected without reading past it.
      if ((s[i] & 0xC0) != 0x80) return 0;
      code = (code << 6) | (s[i] & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects forms longer than needed, such as C0 AF, which decodes to 0x2F but must be at least
    // 0x80 in two bytes, as well as surrogates and values above the Unicode range.
    if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    s += extra + 1;
  }
  return 1;
}

#ifndef VARDO_ABI_CORE_ONLY
// ---- beyond the core: a few GUI, graphics and system classes and functions ----

using Size = vSize;

struct WindowData {
  // A heap copy owned by the window, or null when no caption is set; the destructor frees it.
  char* caption;
  Size size;
  // Becomes 1 on the first WindowSetSize and stays so. It lets the property's isSet tell a size of
  // zero that was assigned from one that was not.
  int32_t sizeSet;
  int32_t visible;
};

vClass* gWindowClass = nullptr;
WindowData* WD(vInstance* w) { return Data<WindowData>(w, gWindowClass); }
void WindowDestructor(vInstance* w) { std::free(WD(w)->caption); }
void WindowSetCaption(vInstance* w, const char* caption) {
  std::free(WD(w)->caption);
  WD(w)->caption = caption ? strdup(caption) : nullptr;
}
// A window without a caption gives an empty string instead of null.
const char* WindowGetCaption(vInstance* w) { return WD(w)->caption ? WD(w)->caption : ""; }
void WindowSetSize(vInstance* w, Size size) {
  WD(w)->size = size;
  WD(w)->sizeSet = 1;
}
Size WindowGetSize(vInstance* w) { return WD(w)->size; }
int32_t WindowIsSetSize(vInstance* w) { return WD(w)->sizeSet; }
void WindowSetVisible(vInstance* w, int32_t visible) { WD(w)->visible = visible ? 1 : 0; }
int32_t WindowGetVisible(vInstance* w) { return WD(w)->visible; }

using Box = vBox;
using Point = vPoint;
// Both edges belong to the box, hence the 1 in all four functions: left 10 and width 5 give right
// 14, and 14 - 10 + 1 is 5 again. Left and top stay fixed when the size changes.
void BoxSetWidth(Box* b, int32_t w) { b->right = b->left + w - 1; }
int32_t BoxGetWidth(Box* b) { return b->right - b->left + 1; }
void BoxSetHeight(Box* b, int32_t h) { b->bottom = b->top + h - 1; }
int32_t BoxGetHeight(Box* b) { return b->bottom - b->top + 1; }
int32_t BoxIsPointInside(Box* b, Point p) {
  return p.x >= b->left && p.x <= b->right && p.y >= b->top && p.y <= b->bottom;
}
int32_t BoxOverlap(Box* b, const Box* o) {
  // Names the four ways two boxes can miss each other and negates them. As edges are inclusive,
  // boxes that share just one row or column do overlap.
  return !(o->right < b->left || o->left > b->right || o->bottom < b->top || o->top > b->bottom);
}
void BoxClip(Box* b, const Box* against) {
  // Takes the inner edge on each side. Boxes that do not meet end up with right below left or
  // bottom below top, and so with a width or height of zero or less.
  b->left = std::max(b->left, against->left);
  b->top = std::max(b->top, against->top);
  b->right = std::min(b->right, against->right);
  b->bottom = std::min(b->bottom, against->bottom);
}

// Units and colours: conversions to and from the named type.
double DegreesFromRadians(double r) { return r * 180.0 / M_PI; }
// Each pair is registered as one conversion: the From function is its setter and the To function
// its getter.
double DegreesToRadians(double d) { return d * M_PI / 180.0; }
double CentimetersFromMeters(double m) { return m * 100.0; }
double CentimetersToMeters(double cm) { return cm / 100.0; }
double FeetFromMeters(double m) { return m / 0.3048; }
double FeetToMeters(double ft) { return ft * 0.3048; }
uint16_t Color444FromColor(uint32_t c) {
  // Keeps the upper four bits of each colour byte and drops the alpha: 0xFFAABBCC becomes 0xABC.
  return static_cast<uint16_t>((((c >> 20) & 0xF) << 8) | (((c >> 12) & 0xF) << 4) | ((c >> 4) & 0xF));
}
uint32_t Color444ToColor(uint16_t c) {
  uint32_t r = (c >> 8) & 0xF, g = (c >> 4) & 0xF, b = c & 0xF;
  // Multiplying by 0x11 repeats the digit, so 0xA becomes 0xAA and 0xF reaches the full 0xFF. The
  // result is opaque: 0xABC gives 0xFFAABBCC.
  return 0xFF000000u | (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11);
}

float FastInvSqrt(float x) { return 1.0f / std::sqrt(x); }
double FastInvSqrtDouble(double x) { return 1.0 / std::sqrt(x); }

void Sleep(double seconds) {
  // Written as a negation so that NaN returns here as well as zero and negative times.
  if (!(seconds > 0)) return;
  // Splits the time into whole seconds and nanoseconds: 1.25 becomes 1 and 250000000.
  timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
  // When a signal interrupts the sleep, nanosleep stores the time left in t, so the next round
  // waits only for the rest.
  while (nanosleep(&t, &t) != 0) {
  }
}

// One state shared by all callers in the process; a seed of 0 is replaced by 1, the starting
// value.
uint32_t gRandom = 1;
void RandomSeed(uint32_t seed) { gRandom = seed ? seed : 1; }
// A value in [lo, hi]; the same seed gives the same sequence.
int32_t GetRandom(int32_t lo, int32_t hi) {
  gRandom = gRandom * 1103515245u + 12345u;
  // Comes after the step above, so even an empty range advances the sequence.
  if (hi <= lo) return lo;
  // Computed in 64 bits, because the span from the lowest to the highest int32_t does not fit in
  // 32.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  // The low bits of such a generator repeat quickly, so they are shifted out. From seed 1 the
  // state becomes 1103527590, shifted 4310654; for the range 1 to 6 the remainder is 2 and the
  // result 3.
  return static_cast<int32_t>(lo + static_cast<int64_t>((gRandom >> 8) % span));
}

void LogText(const char* text) { std::fputs(text ? text : "", stderr); }
void Logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
#endif

}  // namespace

// Runs after the instance was created. The offset of applicationClass places this data behind the
// Module part, which NewModuleInstance has already filled.
void InitApplication(vModule* app, vClass* applicationClass, int32_t guiApp, int32_t argc, char** argv) {
  auto* data = Data<ApplicationData>(app, applicationClass);
  data->isGUIApp = guiApp ? 1 : 0;
  data->argc = argc;
  data->argv = argv;
}

void RegisterRuntimeClasses(vClass*& moduleClass, vClass*& applicationClass) {
  // RegisterClass and RegisterFunction take null as the runtime module's record, whose instance is
  // created only after this function returns.
  vModule* const rt = nullptr;  // the runtime module itself

  for (const BaseType& t : kBaseTypes) {
    vClass* c = RegisterClass(rt, t.name, nullptr, 0, t.size);
    std::string_view name = t.name;
    if (name == "double") {
      RegisterMethod(c, "inf", Fn(DoubleInf));
      RegisterMethod(c, "nan", Fn(DoubleNan));
      RegisterProperty(c, "isNan", nullptr, Fn(DoubleIsNan));
      RegisterProperty(c, "isInf", nullptr, Fn(DoubleIsInf));
      RegisterProperty(c, "signBit", nullptr, Fn(DoubleSignBit));
    } else if (name == "float") {
      RegisterMethod(c, "inf", Fn(FloatInf));
      RegisterMethod(c, "nan", Fn(FloatNan));
      RegisterProperty(c, "isNan", nullptr, Fn(FloatIsNan));
      RegisterProperty(c, "isInf", nullptr, Fn(FloatIsInf));
      RegisterProperty(c, "signBit", nullptr, Fn(FloatSignBit));
    }
  }

  gModuleClass = RegisterClass(rt, "Module", nullptr, sizeof(vModuleData));
  RegisterVirtualMethod(gModuleClass, "OnLoad", Fn(ModuleOnLoad));
  RegisterVirtualMethod(gModuleClass, "OnUnload", Fn(ModuleOnUnload));
  // Registered after both Module methods, because the table is copied here; Application then has
  // OnLoad and OnUnload in the same slots as Module.
  gApplicationClass = RegisterClass(rt, "Application", gModuleClass, sizeof(ApplicationData));
  RegisterVirtualMethod(gApplicationClass, "Main", Fn(ApplicationMain));
  moduleClass = gModuleClass;
  applicationClass = gApplicationClass;

  vClass* cls = RegisterClass(rt, "Class", nullptr, 0, sizeof(void*));
  // Has a getter but no setter: a class can be turned into its name, not the other way round.
  RegisterConversion(cls, "char *", nullptr, Fn(ClassToString));
  vClass* platform = RegisterClass(rt, "Platform", nullptr, 0, sizeof(int32_t));
  RegisterConversion(platform, "char *", Fn(PlatformFromString), Fn(PlatformToString));

  gContainerClass = RegisterClass(rt, "Container", nullptr, 0);
  vClass* c = gContainerClass;
  RegisterVirtualMethod(c, "Add", Fn(ContainerNoAdd));
  RegisterVirtualMethod(c, "Find", Fn(ContainerFind));
  RegisterVirtualMethod(c, "Free", Fn(ContainerFree));
  RegisterVirtualMethod(c, "GetCount", Fn(ContainerGetCount));
  // The index is kept for the Slot functions. It also holds for derived classes, since an override
  // reuses the slot of its base.
  gSlotGetData = RegisterVirtualMethod(c, "GetData", Fn(ContainerNoData))->vid;
  gSlotGetFirst = RegisterVirtualMethod(c, "GetFirst", Fn(ContainerNoPointer))->vid;
  RegisterVirtualMethod(c, "GetLast", Fn(ContainerNoPointer));
  gSlotGetNext = RegisterVirtualMethod(c, "GetNext", Fn(ContainerNoStep))->vid;
  RegisterVirtualMethod(c, "GetPrev", Fn(ContainerNoStep));
  gSlotRemove = RegisterVirtualMethod(c, "Remove", Fn(ContainerNoRemove))->vid;
  RegisterVirtualMethod(c, "RemoveAll", Fn(ContainerRemoveAll));
  RegisterVirtualMethod(c, "SetData", Fn(ContainerNoSetData));

  // Must follow the last Container method, as the table is copied now. Find is the one slot Array
  // leaves alone, so ContainerFind runs on Array's own iteration functions.
  gArrayClass = RegisterClass(rt, "Array", gContainerClass, sizeof(ArrayData), 0, nullptr, ArrayDestructor);
  vClass* a = gArrayClass;
  RegisterVirtualMethod(a, "Add", Fn(ArrayAdd));
  RegisterVirtualMethod(a, "GetCount", Fn(ArrayGetCount));
  RegisterVirtualMethod(a, "GetData", Fn(ArrayGetData));
  RegisterVirtualMethod(a, "GetFirst", Fn(ArrayGetFirst));
  RegisterVirtualMethod(a, "GetLast", Fn(ArrayGetLast));
  RegisterVirtualMethod(a, "GetNext", Fn(ArrayGetNext));
  RegisterVirtualMethod(a, "GetPrev", Fn(ArrayGetPrev));
  RegisterVirtualMethod(a, "Remove", Fn(ArrayRemove));
  RegisterVirtualMethod(a, "RemoveAll", Fn(ArrayRemoveAll));
  RegisterVirtualMethod(a, "SetData", Fn(ArraySetData));
  // Free and RemoveAll do the same for an array; both replace the element-by-element versions of
  // Container.
  RegisterVirtualMethod(a, "Free", Fn(ArrayRemoveAll));
  RegisterProperty(a, "size", Fn(ArraySetSize), Fn(ArrayGetSize));
  RegisterProperty(a, "minAllocSize", Fn(ArraySetMinAllocSize), Fn(ArrayGetMinAllocSize));

  RegisterFunction(rt, "GetRuntimePlatform", Fn(GetRuntimePlatform));
  RegisterFunction(rt, "Print", Fn(Print));
  RegisterFunction(rt, "PrintBuf", Fn(PrintBuf));
  RegisterFunction(rt, "PrintLn", Fn(PrintLn));
  RegisterFunction(rt, "log2i", Fn(Log2i));
  RegisterFunction(rt, "memswap", Fn(Memswap));
  RegisterFunction(rt, "pow2i", Fn(Pow2i));

  RegisterFunction(rt, "GetCurrentThreadID", Fn(GetCurrentThreadID));
  RegisterFunction(rt, "GetExtension", Fn(GetExtension));
  RegisterFunction(rt, "GetLastDirectory", Fn(GetLastDirectory));
  RegisterFunction(rt, "StripExtension", Fn(StripExtension));
  RegisterFunction(rt, "TrimLSpaces", Fn(TrimLSpaces));
  RegisterFunction(rt, "TrimRSpaces", Fn(TrimRSpaces));
  RegisterFunction(rt, "UTF8Validate", Fn(UTF8Validate));

#ifndef VARDO_ABI_CORE_ONLY
  gWindowClass = RegisterClass(rt, "Window", nullptr, sizeof(WindowData), 0, nullptr, WindowDestructor);
  RegisterProperty(gWindowClass, "caption", Fn(WindowSetCaption), Fn(WindowGetCaption));
  // The third function is the isSet query; the other window properties have none.
  RegisterProperty(gWindowClass, "size", Fn(WindowSetSize), Fn(WindowGetSize), Fn(WindowIsSetSize));
  RegisterProperty(gWindowClass, "visible", Fn(WindowSetVisible), Fn(WindowGetVisible));

  // A data type without instance data: its methods get a pointer to the caller's own box, so Clip
  // and the setters change it in place.
  vClass* box = RegisterClass(rt, "Box", nullptr, 0, sizeof(Box));
  RegisterMethod(box, "Clip", Fn(BoxClip));
  RegisterMethod(box, "IsPointInside", Fn(BoxIsPointInside));
  RegisterMethod(box, "Overlap", Fn(BoxOverlap));
  RegisterProperty(box, "width", Fn(BoxSetWidth), Fn(BoxGetWidth));
  RegisterProperty(box, "height", Fn(BoxSetHeight), Fn(BoxGetHeight));
  RegisterClass(rt, "Point", nullptr, 0, sizeof(Point));

  // Radians and Meters carry no conversions themselves; Degrees, Centimeters and Feet convert to
  // and from them.
  RegisterClass(rt, "Radians", nullptr, 0, sizeof(double));
  RegisterClass(rt, "Meters", nullptr, 0, sizeof(double));
  RegisterConversion(RegisterClass(rt, "Degrees", nullptr, 0, sizeof(double)), "vardo::sys::Radians",
                     Fn(DegreesFromRadians), Fn(DegreesToRadians));
  RegisterConversion(RegisterClass(rt, "Centimeters", nullptr, 0, sizeof(double)), "vardo::sys::Meters",
                     Fn(CentimetersFromMeters), Fn(CentimetersToMeters));
  RegisterConversion(RegisterClass(rt, "Feet", nullptr, 0, sizeof(double)), "vardo::sys::Meters",
                     Fn(FeetFromMeters), Fn(FeetToMeters));
  RegisterClass(rt, "Color", nullptr, 0, sizeof(uint32_t));
  RegisterConversion(RegisterClass(rt, "Color444", nullptr, 0, sizeof(uint16_t)), "vardo::gfx::Color",
                     Fn(Color444FromColor), Fn(Color444ToColor));

  RegisterFunction(rt, "FastInvSqrt", Fn(FastInvSqrt));
  RegisterFunction(rt, "FastInvSqrtDouble", Fn(FastInvSqrtDouble));
  RegisterFunction(rt, "GetRandom", Fn(GetRandom));
  RegisterFunction(rt, "Log", Fn(LogText));
  RegisterFunction(rt, "Logf", Fn(Logf));
  RegisterFunction(rt, "RandomSeed", Fn(RandomSeed));
  RegisterFunction(rt, "Sleep", Fn(Sleep));
#endif
}

}  // namespace vardo::com::abi

// The loadable data-access module "Dovra" of the runtime stand-in: id lists and text folding.
#include "runtime/com/abi/registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace vardo::com::abi;

// Set by __vardo_Module_Load. LD needs it to find the list data inside an instance, so no list
// function may run before the class is registered.
vClass* gIdListClass = nullptr;

// A sorted set of ids.
struct IdListData {
  // Kept in ascending order without duplicates, which the binary searches in Add, Delete and
  // Includes rely on; null while allocated is 0.
  uint32_t* ids;
  int32_t count;
  int32_t allocated;
};

IdListData* LD(vInstance* list) { return Data<IdListData>(list, gIdListClass); }

void IdListDestructor(vInstance* list) { std::free(LD(list)->ids); }

// True when the id was not there before.
int32_t IdListAdd(vInstance* list, uint32_t id) {
  IdListData* l = LD(list);
  uint32_t* at = std::lower_bound(l->ids, l->ids + l->count, id);
  // lower_bound stops at the first id not below the new one, so a duplicate can sit only at this
  // position.
  if (at != l->ids + l->count && *at == id) return 0;
  if (l->count == l->allocated) {
    // Capacity grows 0, 8, 16, 32 and so on.
    int32_t grown = std::max(8, l->allocated * 2);
    auto* ids = static_cast<uint32_t*>(std::realloc(l->ids, sizeof(uint32_t) * grown));
    if (!ids) return 0;
    // realloc may move the block, so the insertion point is carried over as an index before l->ids
    // is replaced.
    at = ids + (at - l->ids);
    l->ids = ids;
    l->allocated = grown;
  }
  std::memmove(at + 1, at, sizeof(uint32_t) * (l->ids + l->count - at));
  *at = id;
  ++l->count;
  return 1;
}

int32_t IdListDelete(vInstance* list, uint32_t id) {
  IdListData* l = LD(list);
  uint32_t* at = std::lower_bound(l->ids, l->ids + l->count, id);
  if (at == l->ids + l->count || *at != id) return 0;
  std::memmove(at, at + 1, sizeof(uint32_t) * (l->ids + l->count - at - 1));
  --l->count;
  return 1;
}

int32_t IdListIncludes(vInstance* list, uint32_t id) {
  IdListData* l = LD(list);
  return std::binary_search(l->ids, l->ids + l->count, id) ? 1 : 0;
}

void IdListClear(vInstance* list) {
  IdListData* l = LD(list);
  // Zeroing the pointer and counts after the free lets the list be filled again and leaves the
  // destructor a null to free.
  std::free(l->ids);
  *l = {};
}

// Folds the accented Latin-1 letters of UTF-8 text to their base letters; any other non-ASCII
// character becomes '?'. Writes at most max - 1 bytes and a terminator.
char* ToASCII(const char* text, char* output, int32_t max) {
  static const char kFold[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
  if (!output || max <= 0) return output;
  auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
  int32_t n = 0;
  while (*s && n < max - 1) {
    if (*s < 0x80) {
      output[n++] = static_cast<char>(*s++);
    } else if (*s == 0xC3 && s[1] >= 0x80 && s[1] <= 0xBF) {
      // The second byte minus 0x80 is the index: capital E acute is C3 89, index 9, which holds
      // 'E'.
      output[n++] = kFold[s[1] - 0x80];
      s += 2;
    } else {
      output[n++] = '?';
      ++s;
      while ((*s & 0xC0) == 0x80) ++s;
    }
  }
  output[n] = '\0';
  return output;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool __vardo_Module_Load(vModule* module) {
  RegisterClass(module, "Id", nullptr, 0, sizeof(uint32_t));
  // The list starts as zeroed memory, which is a valid empty set, so no constructor is passed.
  gIdListClass = RegisterClass(module, "IdList", nullptr, sizeof(IdListData), 0, nullptr, IdListDestructor);
  RegisterMethod(gIdListClass, "Add", Fn(IdListAdd));
  RegisterMethod(gIdListClass, "Clear", Fn(IdListClear));
  RegisterMethod(gIdListClass, "Delete", Fn(IdListDelete));
  RegisterMethod(gIdListClass, "Includes", Fn(IdListIncludes));
  RegisterFunction(module, "ToASCII", Fn(ToASCII));
  return true;
}

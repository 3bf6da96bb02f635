/* A plain C program of the core binding: built as a PIE, it reads the globals directly. */
#define _POSIX_C_SOURCE 200809L

#include "vardoCOM_c.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int failures = 0;

#define CHECK(cond)                                                          \
  do {                                                                       \
    if (!(cond)) {                                                           \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                            \
    }                                                                        \
  } while (0)

typedef void* (*ContainerAdd)(vInstance* self, uint64_t value);
typedef int32_t (*ContainerGetCount)(vInstance* self);

/* What _print writes, read back from standard output. */
static void PrintedText(char* text, size_t size) {
  FILE* capture = tmpfile();
  int saved;
  size_t n;
  fflush(stdout);
  saved = dup(1);
  dup2(fileno(capture), 1);
  {
    int32_t answer = 42;
    double half = 0.5;
    _print(class_String, "answer ", class_int, &answer, class_String, ", half ", class_double, &half,
           (vClass*)NULL);
  }
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  rewind(capture);
  n = fread(text, 1, size - 1, capture);
  text[n] = '\0';
  fclose(capture);
}

int main(int argc, char** argv) {
  vInstance* app = Vx_init(NULL, 0, 0, argc, argv);
  CHECK(app != NULL);
  CHECK(__thisModule == app);
  if (!app || !class_Array || !property_Array_size || !method_Container_getCount || !function_log2i) {
    fprintf(stderr, "binding incomplete\n");
    return 1;
  }

  /* Non-virtual methods and getters of a base type. */
  CHECK(method_double_nan != NULL && double_nan != NULL);
  CHECK(isnan(double_nan()));
  CHECK(double_get_isNan(double_nan()) == 1);
  CHECK(double_get_isInf(double_inf()) == 1);
  CHECK(double_get_signBit(-1.0) == 1);

  {
    vInstance* array = vInstance_New(class_Array);
    ContainerAdd add = (ContainerAdd)array->_vTbl[Container_add_vTblID];
    ContainerGetCount getCount = (ContainerGetCount)array->_vTbl[Container_getCount_vTblID];
    /* Property setter and getter. */
    Array_set_size(array, 3);
    CHECK(Array_get_size(array) == 3);
    /* A virtual method through its index. */
    CHECK(getCount(array) == 3);
    add(array, 7);
    CHECK(getCount(array) == 4);
    CHECK(Array_get_size(array) == 4);
    vInstance_DecRef(array);
  }

  /* A conversion, both ways. */
  CHECK(strcmp(Platform_to_char_ptr(getRuntimePlatform()), "Linux") == 0);
  CHECK(Platform_from_char_ptr("Apple") == 3);
  CHECK(strcmp(Class_to_char_ptr(class_Array), "Array") == 0);

  CHECK(log2i(1) == 0);
  CHECK(log2i(8) == 3);
  CHECK(log2i(9) == 4);

  {
    char text[64];
    PrintedText(text, sizeof text);
    CHECK(strcmp(text, "answer 42, half 0.5") == 0);
  }

  /* Not implemented by the runtime: the record global is null and nothing depends on it. */
  CHECK(class_Window == NULL);
  CHECK(method_Container_sort == NULL);
  CHECK(Container_sort_vTblID == 0);
  CHECK(class_byte == NULL && method_Module_load == NULL);

  if (failures == 0) printf("core binding: all checks passed\n");
  return failures == 0 ? 0 : 1;
}

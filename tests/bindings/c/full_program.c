/* A plain C program of vardo_c and Dovra_c: the three initializers in their calling order, then
   the GUI, graphics, system and data-access entities through the filled globals. */
#include "Dovra_c.h"
#include "vardo_c.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(cond)                                                          \
  do {                                                                       \
    if (!(cond)) {                                                           \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                            \
    }                                                                        \
  } while (0)

int main(int argc, char** argv) {
  vInstance* app = Vx_init(NULL, 1, 1, argc, argv);
  vModule* dovra;
  CHECK(app != NULL);
  CHECK(vardo_init(__thisModule) == __thisModule);
  dovra = Dovra_init(__thisModule);
  CHECK(dovra != NULL);
  if (!app || !class_Window || !property_Window_size || !class_Box || !class_IdList || !function_toASCII) {
    fprintf(stderr, "binding incomplete\n");
    return 1;
  }

  {
    /* A window's properties, one with an is-set test. */
    vInstance* window = vInstance_New(class_Window);
    vSize size = {640, 480};
    CHECK(Window_isSet_size(window) == 0);
    Window_set_size(window, size);
    CHECK(Window_isSet_size(window) == 1);
    CHECK(Window_get_size(window).w == 640 && Window_get_size(window).h == 480);
    Window_set_caption(window, "Vardo");
    CHECK(strcmp(Window_get_caption(window), "Vardo") == 0);
    vInstance_DecRef(window);
  }
  {
    /* A data type's methods and properties. */
    vBox box = {10, 20, 0, 0};
    vBox other = {15, 25, 100, 100};
    vPoint inside = {12, 22};
    Box_set_width(&box, 11);
    Box_set_height(&box, 6);
    CHECK(box.right == 20 && box.bottom == 25);
    CHECK(Box_get_width(&box) == 11);
    CHECK(Box_isPointInside(&box, inside) == 1);
    CHECK(Box_overlap(&box, &other) == 1);
    Box_clip(&box, &other);
    CHECK(box.left == 15 && box.top == 25 && Box_get_height(&box) == 1);
  }
  /* Conversions. */
  CHECK(fabs(Degrees_to_Radians(180.0) - 3.14159265358979) < 1e-9);
  CHECK(fabs(Feet_to_Meters(10.0) - 3.048) < 1e-9);
  CHECK(Color444_from_Color(0xFF8040u) == 0xF84);
  CHECK(Color444_to_Color(0xF84) == 0xFFFF8844u);
  /* Functions, with the changed names. */
  __sleep(0.001);
  randomSeed(7);
  {
    int32_t first = getRandom(1, 6);
    randomSeed(7);
    CHECK(getRandom(1, 6) == first);
    CHECK(first >= 1 && first <= 6);
  }
  CHECK(fabsf(fastInvSqrt(4.0f) - 0.5f) < 1e-6f);
  CHECK(function___v_log != NULL && __v_log != NULL);
  {
    /* Data access, bound in the loaded module. */
    vInstance* list = vInstance_New(class_IdList);
    char ascii[16];
    CHECK(class_IdList->module == dovra);
    CHECK(IdList_add(list, 5) == 1);
    CHECK(IdList_includes(list, 5) == 1);
    CHECK(IdList_delete(list, 5) == 1);
    CHECK(IdList_includes(list, 5) == 0);
    IdList_add(list, 9);
    vInstance_DecRef(list);
    CHECK(strcmp(toASCII("caf\xC3\xA9", ascii, (int32_t)sizeof ascii), "cafe") == 0);
  }
  /* The core part still works in vardo_c. */
  CHECK(log2i(1024) == 10);
  /* Not implemented by the runtime: record null, nothing else written. */
  CHECK(class_Bitmap == NULL && method_Bitmap_load == NULL && Bitmap_load == NULL);
  CHECK(method_Window_create == NULL && Window_create == NULL);

  if (failures == 0) printf("vardo_c and Dovra_c: all checks passed\n");
  return failures == 0 ? 0 : 1;
}

// The core-only runtime variant: the same object model under the module name "vardoCOM",
// without the GUI, graphics and system classes and without loadable modules.
#include "runtime/com/abi/vardo_abi.h"

#include <gtest/gtest.h>

namespace {

TEST(RuntimeAbiCore, LoadsOnlyItsOwnModuleName) {
  vModule* app = __vardo_COM_Initialize(0, 0, nullptr);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(vModule_Load(app, "vardo", 1), nullptr);
  EXPECT_EQ(vModule_Load(app, "Dovra", 1), nullptr) << "no library modules in the core-only runtime";
  vModule* runtime = vModule_Load(app, "vardoCOM", 1);
  ASSERT_NE(runtime, nullptr);
  EXPECT_STREQ(vModule_GetName(runtime), "vardoCOM");
  EXPECT_NE(vSystem_FindClass(app, "Array"), nullptr);
  EXPECT_NE(vSystem_FindFunction(app, "log2i"), nullptr);
  for (const char* absent : {"Window", "Box", "Degrees"}) EXPECT_EQ(vSystem_FindClass(app, absent), nullptr) << absent;
  EXPECT_EQ(vSystem_FindFunction(app, "Sleep"), nullptr);
}

}  // namespace

// The library as the adapter meets it: the functions the device does not offer all answer -1.
#include <gtest/gtest.h>

#include "dactalgcap_sim.h"
#include "platform/dynlib.h"
#include "platform/module.h"

namespace {

template <typename Fn>
Fn Bound(const platform::DynamicLibrary& lib, const char* name) {
  Fn fn = nullptr;
  EXPECT_TRUE(lib.Bind(name, fn)) << name;
  return fn;
}

TEST(DactalgCapLibrary, TheFifteenFunctionsItDoesNotOfferFail) {
  static int anchor;
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.Open(platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("DactalgCap")))
      << lib.LastError();
  auto reset = Bound<DactalgCapSim_Reset_Fn>(lib, "DactalgCapSim_Reset");
  auto count = Bound<DactalgCapSim_CallCount_Fn>(lib, "DactalgCapSim_CallCount");
  ASSERT_TRUE(reset && count);
  reset();
  int value = 0, a = 0, b = 0, c = 0, d = 0;
  char text[64] = {};
  static unsigned char image[DACTALGCAP_IMAGE_BYTES];
  const int results[] = {
      Bound<LIVESCAN_GetChannelCount_Fn>(lib, "LIVESCAN_GetChannelCount")(),
      Bound<LIVESCAN_SetBright_Fn>(lib, "LIVESCAN_SetBright")(0, 1),
      Bound<LIVESCAN_SetContrast_Fn>(lib, "LIVESCAN_SetContrast")(0, 1),
      Bound<LIVESCAN_GetBright_Fn>(lib, "LIVESCAN_GetBright")(0, &value),
      Bound<LIVESCAN_GetContrast_Fn>(lib, "LIVESCAN_GetContrast")(0, &value),
      Bound<LIVESCAN_GetMaxImageSize_Fn>(lib, "LIVESCAN_GetMaxImageSize")(0, &a, &b),
      Bound<LIVESCAN_GetCaptWindow_Fn>(lib, "LIVESCAN_GetCaptWindow")(0, &a, &b, &c, &d),
      Bound<LIVESCAN_SetCaptWindow_Fn>(lib, "LIVESCAN_SetCaptWindow")(0, 0, 0, 256, 360),
      Bound<LIVESCAN_Setup_Fn>(lib, "LIVESCAN_Setup")(),
      Bound<LIVESCAN_GetFPBmpData_Fn>(lib, "LIVESCAN_GetFPBmpData")(0, image),
      Bound<LIVESCAN_IsSupportSetup_Fn>(lib, "LIVESCAN_IsSupportSetup")(),
      Bound<LIVESCAN_GetVersion_Fn>(lib, "LIVESCAN_GetVersion")(),
      Bound<LIVESCAN_GetDesc_Fn>(lib, "LIVESCAN_GetDesc")(text),
      Bound<LIVESCAN_GetErrorInfo_Fn>(lib, "LIVESCAN_GetErrorInfo")(1, text),
      Bound<LIVESCAN_SetBufferEmpty_Fn>(lib, "LIVESCAN_SetBufferEmpty")(image, 255),
  };
  for (int r : results) EXPECT_EQ(r, -1);
  EXPECT_EQ(count(DACTALGCAPSIM_OTHER), 15);
  EXPECT_EQ(value + a + b + c + d, 0);  // nothing written
  EXPECT_EQ(text[0], '\0');
}

}  // namespace

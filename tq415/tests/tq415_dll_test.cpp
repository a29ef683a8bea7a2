// TQ415_DLL as a host sees it: loaded by name from the folder beside the test, bound by name and
// called through stdcall function pointers, on a machine without the reader.
#include <gtest/gtest.h>

#include "platform/dynlib.h"
#include "platform/module.h"
#include "tq415.h"

namespace {

using HandleVar = int(PLATFORM_STDCALL*)(int*);
using NoArg = int(PLATFORM_STDCALL*)(int);
using Apdu = int(PLATFORM_STDCALL*)(int, int, const unsigned char*, int, unsigned char*, int*);
// The contact cards take the APDU's length ahead of its bytes.
using ContactApdu = int(PLATFORM_STDCALL*)(int, int, const unsigned char*, unsigned char*, int*);
using ZoneCode = int(PLATFORM_STDCALL*)(int, int, const unsigned char*);
using ZoneRead = int(PLATFORM_STDCALL*)(int, int, int, int, unsigned char*);

TEST(Tq415Dll, OpensWithNoReaderAndCommandsSayNoCaps) {
  static int anchor;
  platform::DynamicLibrary lib;
  const auto path = platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("TQ415_DLL");
  ASSERT_TRUE(lib.Open(path)) << lib.LastError();
  HandleVar open = nullptr, close = nullptr;
  NoArg detect = nullptr;
  Apdu apdu = nullptr;
  ASSERT_TRUE(lib.Bind("TQ415_OpenRU", open));
  ASSERT_TRUE(lib.Bind("TQ415_CloseRU", close));
  ASSERT_TRUE(lib.Bind("TQ415_S50DetectCard", detect));
  ASSERT_TRUE(lib.Bind("TQ415_TypeA_APDU", apdu));
  ContactApdu cpuT0 = nullptr, simT1 = nullptr;
  ASSERT_TRUE(lib.Bind("TQ415_CPUT0APDU", cpuT0));
  ASSERT_TRUE(lib.Bind("TQ415_SimT1APDU", simT1));
  ZoneCode writeCode = nullptr;
  ZoneRead zoneRead = nullptr;
  ASSERT_TRUE(lib.Bind("TQ415_AT88SC102WritePWD", writeCode));
  ASSERT_TRUE(lib.Bind("TQ415_AT88SC1608Read", zoneRead));
  int handle = -1;
  ASSERT_EQ(open(&handle), TQ415_OK);
  // A development machine could have the real reader plugged in; its answers are not ours to check.
  if (handle != -1) {
    EXPECT_EQ(close(&handle), TQ415_OK);
    GTEST_SKIP() << "a card reader is attached to this machine";
  }
  EXPECT_EQ(detect(handle), TQ415_NO_CAPS);
  EXPECT_EQ(detect(0), TQ415_NULL_HANDLE);
  int other = 5;
  EXPECT_EQ(open(&other), TQ415_ALREADY_OPEN);
  unsigned char in[1015] = {0}, out[1024];
  int len = -5;
  EXPECT_EQ(apdu(handle, 0, in, 1015, out, &len), TQ415_REFUSED);
  unsigned char longer[1016] = {0};
  for (ContactApdu contact : {cpuT0, simT1}) {
    EXPECT_EQ(contact(handle, 1016, longer, out, &len), TQ415_REFUSED);
    EXPECT_EQ(contact(handle, 1015, in, out, &len), TQ415_NO_CAPS);
  }
  EXPECT_EQ(len, -5);
  const unsigned char code[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};  // invented
  EXPECT_EQ(writeCode(handle, '3', code), TQ415_REFUSED);
  EXPECT_EQ(writeCode(handle, '1', code), TQ415_NO_CAPS);
  EXPECT_EQ(zoneRead(handle, 1, 2, 3, out), TQ415_NO_CAPS);
  EXPECT_EQ(close(&handle), TQ415_OK);
  EXPECT_EQ(close(&handle), TQ415_OK);
}

}  // namespace

// Stripex as a host sees it: loaded by name from the folder beside the test, bound by name and
// called through stdcall function pointers, on a machine without the reader.
#include <gtest/gtest.h>

#include "platform/dynlib.h"
#include "platform/module.h"
#include "stripex.h"

namespace {

using NoArg = unsigned char(PLATFORM_STDCALL*)(void);
using Buffer = unsigned char(PLATFORM_STDCALL*)(unsigned char*);
using IntArg = unsigned char(PLATFORM_STDCALL*)(int);

TEST(StripexDll, WithoutTheReaderEveryOperationSaysNotFound) {
  static int anchor;
  platform::DynamicLibrary lib;
  const auto path = platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("Stripex");
  ASSERT_TRUE(lib.Open(path)) << lib.LastError();
  NoArg ledOn = nullptr;
  Buffer version = nullptr, plain = nullptr;
  IntArg workMode = nullptr;
  ASSERT_TRUE(lib.Bind("redLedOn", ledOn));
  ASSERT_TRUE(lib.Bind("getVersion", version));
  ASSERT_TRUE(lib.Bind("getPlainData", plain));
  ASSERT_TRUE(lib.Bind("setWorkMode", workMode));
  // A development machine could have the real reader plugged in; its answers are not ours to check.
  unsigned char buf[STRIPEX_PLAIN_DATA_BYTES] = {0xEE};
  const unsigned char r = ledOn();
  if (r == STRIPEX_OK) GTEST_SKIP() << "a stripe reader is attached to this machine";
  EXPECT_EQ(r, STRIPEX_NOT_FOUND);
  EXPECT_EQ(version(buf), STRIPEX_NOT_FOUND);
  EXPECT_EQ(plain(buf), STRIPEX_NOT_FOUND);
  EXPECT_EQ(buf[0], 0xEE);
  EXPECT_EQ(workMode(1), STRIPEX_NOT_FOUND);
  EXPECT_EQ(version(nullptr), STRIPEX_REFUSED);
}

}  // namespace

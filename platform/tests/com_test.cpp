// The minimal COM below any server: apartments and their counts, creation refused outside an
// apartment or for a class no one registered, and the ANSI code page's conversions.
#include "platform/com.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace com = platform::com;

namespace {

// A class no test registers.
constexpr com::CLSID kNobody = {0x1B2C3D4E, 0x5F60, 0x7182, {0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9, 0x0A}};

void OnFreshThread(const std::function<void()>& body) {
  platform::Thread t;
  ASSERT_TRUE(t.Start(body));
  t.Join();
}

enum Call { kSta, kMta, kUninit };
struct ApartmentCase {
  const char* name;
  std::vector<Call> calls;
  std::vector<com::HRESULT> expected;  // one per call; ignored for kUninit
  com::HRESULT nextSta;                // a CoInitialize after the calls
};

TEST(ComApartment, CountsEachEntryAndRefusesTheOtherKind) {
  const ApartmentCase cases[] = {
      {"first STA", {kSta}, {com::kS_OK}, com::kS_FALSE},
      {"STA twice", {kSta, kSta}, {com::kS_OK, com::kS_FALSE}, com::kS_FALSE},
      {"MTA then STA", {kMta, kSta}, {com::kS_OK, com::kRPC_E_CHANGED_MODE}, com::kRPC_E_CHANGED_MODE},
      {"STA then MTA", {kSta, kMta}, {com::kS_OK, com::kRPC_E_CHANGED_MODE}, com::kS_FALSE},
      {"balanced", {kSta, kUninit}, {com::kS_OK, 0}, com::kS_OK},
      {"twice, once undone", {kSta, kSta, kUninit}, {com::kS_OK, com::kS_FALSE, 0}, com::kS_FALSE},
      {"twice, twice undone", {kSta, kSta, kUninit, kUninit}, {com::kS_OK, com::kS_FALSE, 0, 0}, com::kS_OK},
      {"MTA left, then STA", {kMta, kUninit}, {com::kS_OK, 0}, com::kS_OK},
      {"refused entry not counted", {kMta, kSta, kUninit}, {com::kS_OK, com::kRPC_E_CHANGED_MODE, 0}, com::kS_OK},
  };
  for (const ApartmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    OnFreshThread([&] {
      int entered = 0;
      for (size_t i = 0; i < c.calls.size(); ++i) {
        com::HRESULT hr = 0;
        if (c.calls[i] == kUninit) {
          com::CoUninitialize();
          --entered;
          continue;
        }
        hr = c.calls[i] == kSta ? com::CoInitialize(nullptr) : com::CoInitializeEx(nullptr, com::kCOINIT_MULTITHREADED);
        EXPECT_EQ(hr, c.expected[i]) << "call " << i;
        if (!com::Failed(hr)) ++entered;
      }
      const com::HRESULT next = com::CoInitialize(nullptr);
      EXPECT_EQ(next, c.nextSta);
      if (!com::Failed(next)) ++entered;
      for (; entered > 0; --entered) com::CoUninitialize();
    });
  }
}

TEST(ComCreate, RefusedOutsideAnApartmentAndForAClassNotRegistered) {
  OnFreshThread([] {
    void* out = &out;
    EXPECT_EQ(com::CoCreateInstance(kNobody, nullptr, com::kCLSCTX_INPROC_SERVER, com::IID_IUnknown, &out),
              com::kCO_E_NOTINITIALIZED);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(com::CoInitialize(nullptr), com::kS_OK);
    out = &out;
    EXPECT_EQ(com::CoCreateInstance(kNobody, nullptr, com::kCLSCTX_INPROC_SERVER, com::IID_IUnknown, &out),
              com::kREGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    // Unregistering what no one registered is no failure.
    EXPECT_EQ(com::UnregisterInprocServer(kNobody), com::kS_OK);
    com::CoUninitialize();
  });
}

TEST(ComGuid, EveryFieldCounts) {
  com::GUID a = kNobody;
  EXPECT_TRUE(com::IsSameGuid(a, kNobody));
  for (int field = 0; field < 11; ++field) {
    com::GUID b = kNobody;
    if (field == 0) b.Data1 ^= 0x80000000u;
    if (field == 1) b.Data2 ^= 1;
    if (field == 2) b.Data3 ^= 0x100;
    if (field >= 3) b.Data4[field - 3] ^= 0x40;
    EXPECT_FALSE(com::IsSameGuid(a, b)) << "field " << field;
  }
  EXPECT_FALSE(com::IsSameGuid(com::IID_IUnknown, com::IID_IDispatch));
}

// Code page 936, as the test runs it (under wine in a Chinese locale).
TEST(ComAnsi, CodePage936BothWays) {
  struct Case {
    const wchar_t* wide;
    const char* ansi;
  };
  const Case both[] = {
      {L"", ""},
      {L"abc 123", "abc 123"},
      {L"\x4E2D\x6587", "\xD6\xD0\xCE\xC4"},                        // 中文
      {L"\x5237\x7684\x4E0D\x9519", "\xCB\xA2\xB5\xC4\xB2\xBB\xB4\xED"},  // 刷的不错
      {L"A\x4E2D" L"B", "A\xD6\xD0" "B"},
  };
  for (const Case& c : both) {
    EXPECT_EQ(com::WideToAnsi(c.wide), std::string(c.ansi)) << c.ansi;
    EXPECT_EQ(com::AnsiToWide(c.ansi), std::wstring(c.wide)) << c.ansi;
  }
  // What the code page cannot hold: a Thai letter becomes '?'.
  EXPECT_EQ(com::WideToAnsi(L"a\x0E01" L"b"), "a?b");
  // Embedded zeros are kept: the length is the view's.
  EXPECT_EQ(com::WideToAnsi(std::wstring_view(L"a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
